"""Ion permeation models, fits and voltage-clamp recordings of Kestrevane.

``run``, ``fit`` and ``iv`` do what the command line's commands of the same name do and return
result objects (``RunResult``, ``FitResult``, ``IvCurve``) whose columns are NumPy arrays and
whose ``to_dict()`` is the command line's ``--json`` report. ``Params`` holds the parameters of
every model as a mapping; ``kestrevane.batch`` runs many fits or I-V curves on a Dask cluster or
a local process pool.

Paths are str, bytes or os.PathLike. A file that cannot be opened raises the OSError of the file
system (FileNotFoundError, PermissionError, IsADirectoryError); a file that is read but cannot
be used raises KestrevaneError with the command line's message; a malformed request raises
ValueError, an argument of the wrong kind TypeError naming it. Sweeps and channels count from
0; parameter lists keep their numbers 1 to 9.
"""

from collections.abc import MutableMapping as _MutableMapping

from . import _core
from ._core import KestrevaneError, ParamList, Params, Recording
from .results import FitResult, IvCurve, NamedMatrix, Parameter, RunResult

__version__ = _core.__version__

# Params and its lists are mappings of fixed keys: values change, keys are neither added nor
# removed.
for _mapping in (Params, ParamList):
    for _name in ("items", "values", "get", "update", "setdefault", "__eq__", "__ne__"):
        setattr(_mapping, _name, getattr(_MutableMapping, _name))
    _MutableMapping.register(_mapping)
Params.__hash__ = None
ParamList.__hash__ = None

Params.__doc__ = """The parameters of every model; Params() holds the built-in values.

A mutable mapping of the model parameters by name (``keys()``, ``items()``, ``update()``, ...):
the parameter file's keys, with readable names for coded choices (``block_side``: "internal",
"external" or "permeant"; the file's ``woodhull_internal_external`` is accepted too).
``list(k)`` is parameter list k (1..9), a mapping with readable names for the PNP settings
(``grid_intervals``, ``cation_diffusion_cm2_s``, ``anion_diffusion_cm2_s``,
``relative_permittivity``, ``temperature_K``, ``newton_tolerance``, ``max_newton_iterations``;
the file's ``pnp_int1`` .. ``pnp_real5`` are accepted too) and ``use``. A value a parameter file
could not hold (not finite, beyond its field's range, a block side that is none) is refused
with ValueError; ``save(path)`` writes only files that ``load_params`` reads back."""


def load_params(path):
    """Reads a parameter file; values beyond physical sense are refused with the line and the
    field named (KestrevaneError)."""
    return _core.load_params(path)


def read_recording(path):
    """Reads an ABF (1 or 2) or ATF recording: ``len(recording)`` sweeps, ``recording[k]``
    (channels x samples of sweep k, from 0), ``sweeps(channel)`` (sweeps x samples),
    ``time_ms``, ``command(sweep)``, ``channels``, ``sample_interval_ms``."""
    return _core.read_recording(path)


def model_current(model, params, list, voltage_mV):
    """The current (pA, all channels) of the "barrier" or "pnp" model with the concentrations
    of parameter list ``list`` (1..9), at the voltages ``voltage_mV``: the curve the fits
    compare with data."""
    return _core.model_current(model, params, list, voltage_mV)


def run(model, params, lists=None, temperature=None, *, flux=False, profile=False):
    """Runs a model as ``kestrevane-cli run MODEL`` does; returns a RunResult.

    model: "ghk", "barrier", "woodhull" or "pnp". params: Params or the path of a parameter
    file. lists: the parameter lists that take part instead of the file's (barrier, pnp).
    temperature: K (default: the file's, 296.0). flux: flux-voltage curves instead of the
    current (ghk, barrier, pnp). profile: the PNP profiles along the pore instead of the ramp.
    No result files are written. The run releases the interpreter and stops on Ctrl+C."""
    return RunResult(_core.run(model, params, lists, temperature, flux, profile))


def fit(model, params, curves, *, free=None, hold=None, starts=None, rng_seed=1, limits=None,
        iterations=None, block=None, seeds=None, tolerance=None, temperature=None,
        weight="none", intervals=None, threads=None):
    """Fits a model to measured curves as ``kestrevane-cli fit`` does; returns a FitResult.

    model: "barrier" or "pnp" (curves: a list of (voltage_mV, current_pA, list) or of
    "FILE@LIST" / paths, each of at least 5 points), or "woodhull" (one curve: a path with
    blocked currents, or (voltage_mV, current_pA, blocked_current_pA), with the blocker's
    concentrations inside and outside (M) as two more columns where they vary).
    params: Params or the path of a parameter file. free, hold: variable names (a list or
    "a,b"). limits: {name: (low, high)}. starts: the default is the parameter file's.
    rng_seed: the seed of the random starts. weight: "none" (equal errors), "relative" (each
    point by 1/max(|I|, 1 % of the largest |I|)^2) or "sd" (by 1/SD^2 of the curve file's SD
    column). intervals: "profile" (the default) or "linear". threads: the threads the starts
    of a barrier or PNP fit run on (default 2; 1 inside batch workers). Woodhull only: block
    ("internal", "external", "permeant"), seeds ({"kd": ...}), tolerance, temperature (K).
    The fit releases the interpreter and stops on Ctrl+C."""
    found = _core.fit(model, params, curves, free, hold, starts, rng_seed, limits, iterations,
                      block, seeds, tolerance, temperature, weight, intervals, threads)
    return FitResult(model, found["report"], found["text"], found["fitted"])


def iv(path, *, window=None, baseline=None, sweeps=None, ramp=False, leak=None, channel=0,
       blocked=None, conc=None, blocker_side="external", ljp_mV=0.0):
    """The current-voltage curve of a voltage-clamp recording, as ``kestrevane-cli iv``;
    returns an IvCurve.

    window, baseline: (t0_ms, t1_ms) from the sweep's first sample; sweeps: a sweep index, a
    range of indices or (first, last), counted from 0; ramp: the current along the ramp epoch;
    leak: (v0_mV, v1_mV) of the line taken off; channel: the input channel, from 0; blocked:
    recordings with blocker (one gives a WOODHULL curve; with conc, one concentration (M) each,
    a MULTWOOD curve); blocker_side: "external" or "internal"; ljp_mV: the liquid-junction
    potential taken off the command, V_membrane = V_command - ljp_mV."""
    return IvCurve(_core.iv(path, window, baseline, sweeps, ramp, leak, channel, blocked, conc,
                            blocker_side, ljp_mV))


from . import batch  # noqa: E402  (batch imports the functions above)

__all__ = [
    "__version__",
    "batch",
    "FitResult",
    "IvCurve",
    "KestrevaneError",
    "NamedMatrix",
    "Parameter",
    "ParamList",
    "Params",
    "Recording",
    "RunResult",
    "fit",
    "iv",
    "load_params",
    "model_current",
    "read_recording",
    "run",
]
