from collections.abc import Iterable, Mapping
from typing import Any

from . import FitResult, IvCurve, PathArg

__all__ = ["JobError", "fit_many", "iv_many"]

class JobError(Exception):
    message: str
    kind: str
    def __init__(self, message: str, kind: str = "KestrevaneError") -> None: ...

def fit_many(jobs: Iterable[Mapping[str, Any]], client: Any = None, workers: int | None = None,
             progress: bool = True) -> list[FitResult | JobError]: ...
def iv_many(recordings: Iterable[PathArg | Mapping[str, Any]], client: Any = None,
            workers: int | None = None, progress: bool = True,
            **options: Any) -> list[IvCurve | JobError]: ...
