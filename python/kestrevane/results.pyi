from typing import Any

import numpy as np
import numpy.typing as npt

from . import Params

__all__ = ["FitResult", "Parameter", "RunResult", "IvCurve", "NamedMatrix"]

class NamedMatrix(np.ndarray[Any, np.dtype[np.float64]]):
    names: list[str]
    def __new__(cls, values: Any, names: list[str]) -> NamedMatrix: ...
    def to_dataframe(self) -> Any: ...

class Parameter:
    name: str
    unit: str
    value: float
    stderr: float | None
    ci95: tuple[float, float] | None
    pieces: list[tuple[float, float]] | None
    free: bool
    on_limit: bool
    determined: bool
    poorly_determined: bool
    limits: tuple[float, float]
    def __init__(self, entry: dict[str, Any]) -> None: ...

class FitResult:
    model: str
    params: dict[str, Parameter]
    success: bool
    outcome: str
    message: str
    weighting: str | None
    intervals: str | None
    statistics: dict[str, Any]
    fit_points: dict[str, npt.NDArray[Any]]
    residual: npt.NDArray[np.float64]
    correl: NamedMatrix
    covar: NamedMatrix
    fitted: Params | None
    def __init__(self, model: str, report: dict[str, Any], text: str, fitted: Params | None) -> None: ...
    def eval(self, v_mV: Any, list: int | None = None) -> npt.NDArray[np.float64]: ...
    def report(self) -> str: ...
    def to_dict(self) -> dict[str, Any]: ...

class RunResult:
    model: str
    curve: dict[str, Any] | None
    lists: list[dict[str, Any]]
    vrev_mV: float | None
    def __init__(self, report: dict[str, Any]) -> None: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_dataframe(self) -> Any: ...

class IvCurve:
    columns: dict[str, npt.NDArray[Any]]
    voltage_mV: npt.NDArray[np.float64]
    current_pA: npt.NDArray[np.float64]
    sd_pA: npt.NDArray[np.float64] | None
    sweeps_averaged: npt.NDArray[np.int32] | None
    blocked_current_pA: npt.NDArray[np.float64] | None
    conc_internal_M: npt.NDArray[np.float64] | None
    conc_external_M: npt.NDArray[np.float64] | None
    file: str
    format: str
    type: str
    sweeps: range
    window_ms: list[float]
    def __init__(self, made: Any = None, state: dict[str, Any] | None = None) -> None: ...
    def __len__(self) -> int: ...
    def to_dict(self) -> dict[str, Any]: ...
    def to_dataframe(self) -> Any: ...
