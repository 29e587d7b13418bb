"""Ion permeation models, fits and voltage-clamp recordings of Kestrevane.

The functions mirror the command line: ``run``, ``fit`` and ``iv`` return the report of its
``--json`` output (the same keys), with every array of numbers as a NumPy array.
``kestrevane.batch`` runs many fits or I-V curves on a Dask cluster or a local process pool.
"""

from . import batch
from ._core import (
    KestrevaneError,
    ParamList,
    Params,
    Recording,
    fit,
    iv,
    load_params,
    model_current,
    read_recording,
    run,
)

__all__ = [
    "batch",
    "KestrevaneError",
    "ParamList",
    "Params",
    "Recording",
    "fit",
    "iv",
    "load_params",
    "model_current",
    "read_recording",
    "run",
]
