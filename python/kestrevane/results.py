"""The results of fits, runs and I-V curves: columns as NumPy arrays, parameters by name, and the
command line's JSON report through ``to_dict()``."""

import html

import numpy as np

__all__ = ["FitResult", "Parameter", "RunResult", "IvCurve", "NamedMatrix"]


def _plain(value):
    """A report with its NumPy arrays as lists: the JSON form."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, dict):
        return {key: _plain(item) for key, item in value.items()}
    if isinstance(value, list):
        return [_plain(item) for item in value]
    return value


def _dataframe(columns):
    try:
        import pandas
    except ImportError as missing:
        raise ImportError("to_dataframe() needs pandas (Debian: python3-pandas)") from missing
    return pandas.DataFrame(columns)


class NamedMatrix(np.ndarray):
    """A square matrix whose rows and columns are named parameters (``names``)."""

    def __new__(cls, values, names):
        matrix = np.asarray(values, dtype=float).view(cls)
        matrix.names = list(names)
        return matrix

    def __array_finalize__(self, obj):
        self.names = getattr(obj, "names", None)

    def to_dataframe(self):
        frame = _dataframe(np.asarray(self))
        frame.index = frame.columns = self.names
        return frame


class Parameter:
    """One parameter of a fit: ``value``, ``stderr`` (None where undetermined or held),
    ``ci95`` (low, high) or None, ``pieces`` (the 95 % region as intervals), ``free``,
    ``on_limit``, ``determined``, ``poorly_determined``, ``limits`` and ``unit``."""

    __slots__ = ("name", "unit", "value", "stderr", "ci95", "pieces", "free", "on_limit",
                 "determined", "poorly_determined", "limits")

    def __init__(self, entry):
        self.name = entry["name"]
        self.unit = entry["unit"]
        self.value = entry["value"]
        self.stderr = entry["se"]
        self.ci95 = tuple(entry["ci95"]) if entry["ci95"] is not None else None
        pieces = entry["ci95_pieces"]
        self.pieces = [tuple(piece) for piece in pieces] if pieces is not None else None
        self.free = entry["free"]
        self.on_limit = entry["on_limit"]
        self.determined = entry["determined"]
        self.poorly_determined = entry["poorly_determined"]
        self.limits = tuple(entry["limits"])

    def __repr__(self):
        se = "held" if not self.free else f"± {self.stderr:.4g}" if self.stderr else "± ?"
        return f"<Parameter {self.name} = {self.value:.6g} {self.unit} {se}>".replace("  ", " ")


class FitResult:
    """The result of ``kestrevane.fit``.

    params: {name: Parameter}; success (the fit converged); outcome ("converged",
    "iteration_cap", "stopped_by_user", "failed"); message (the outcome in a sentence);
    weighting; intervals; residual (measured − model current, pA, at every fit point);
    fit_points (curve, voltage_mV, measured_pA, model_pA as arrays); covar and correl
    (NamedMatrix over the free parameters); statistics (points, dof, sum of squares, ...);
    fitted (Params with the fitted values; barrier and PNP fits); eval(v_mV); report() (the
    command line's text); to_dict() (the command line's JSON report)."""

    def __init__(self, model, report, text, fitted):
        self.model = model
        self._report = report
        self._text = text
        self.fitted = fitted
        self.params = {entry["name"]: Parameter(entry) for entry in report.get("parameters", [])}
        outcome = report.get("outcome", {})
        self.outcome = outcome.get("end", str(report.get("result", "")).lower())
        self.success = self.outcome == "converged"
        self.message = outcome.get("summary", report.get("result"))
        self.weighting = report.get("weighting")
        self.intervals = report.get("intervals")
        self.statistics = dict(report.get("statistics", {}))
        residuals = report.get("residuals", [])
        self.fit_points = {key: np.array([r[key] for r in residuals])
                           for key in ("curve", "voltage_mV", "measured_pA", "model_pA")}
        self.residual = self.fit_points["measured_pA"] - self.fit_points["model_pA"]
        names = list(self.statistics.get("correlation_parameters", []))
        rows = self.statistics.get("correlation", [])
        correl = np.array([[np.nan if c is None else c for c in row] for row in rows], dtype=float)
        self.correl = NamedMatrix(correl.reshape(len(names), len(names)), names)
        se = np.array([np.nan if self.params[n].stderr is None else self.params[n].stderr
                       for n in names], dtype=float)
        self.covar = NamedMatrix(self.correl * np.outer(se, se), names)

    def __reduce__(self):
        return (FitResult, (self.model, self._report, self._text, self.fitted))

    def eval(self, v_mV, list=None):
        """The fitted model's current (pA) at the voltages ``v_mV``, with the concentrations of
        parameter list ``list`` (default: that of the first curve)."""
        if self.fitted is None:
            raise ValueError(f"the {self.model} fit gives no model curve to evaluate")
        from ._core import model_current

        if list is None:
            list = self._report["curves"][0]["list"]
        return model_current(self.model, self.fitted, list, v_mV)

    def report(self):
        """The fit's report as the command line prints it."""
        return self._text

    def to_dict(self):
        """The command line's JSON report (``fit --json``), as parsed JSON."""
        return _plain(self._report)

    def __str__(self):
        return self._text

    def __repr__(self):
        return f"<FitResult {self.model}: {self.outcome}, {len(self.params)} parameters>"

    def _repr_html_(self):
        rows = "".join(
            "<tr>" + "".join(f"<td>{html.escape(str(cell))}</td>" for cell in (
                p.name, f"{p.value:.6g}", p.unit,
                "held" if not p.free else "" if p.stderr is None else f"{p.stderr:.3g}",
                "" if p.ci95 is None else f"[{p.ci95[0]:.4g}, {p.ci95[1]:.4g}]",
                "on its limit" if p.on_limit else "")) + "</tr>"
            for p in self.params.values())
        head = "".join(f"<th>{h}</th>" for h in
                       ("parameter", "value", "unit", "SE", "95 % interval", "remark"))
        return (f"<p><b>{html.escape(self.model)} fit</b>: {html.escape(str(self.message))}</p>"
                f"<table><tr>{head}</tr>{rows}</table>"
                f"<pre>{html.escape(self._text)}</pre>")


class RunResult:
    """The result of ``kestrevane.run``: ``model``, ``curve`` (the curve the command line
    shows, as arrays), ``lists`` (each list's curve or profiles, as arrays, with its number
    under "list"), ``vrev_mV``; ``to_dict()`` (the command line's JSON report) and
    ``to_dataframe()`` (one row per point, with the list's number)."""

    def __init__(self, report):
        self._report = report
        self.model = report["model"]
        self.curve = report.get("curve")
        self.lists = report.get("lists", [])
        self.vrev_mV = report.get("vrev_mV")

    def to_dict(self):
        return _plain(self._report)

    def to_dataframe(self):
        if not self.lists:
            return _dataframe(self.curve)
        columns = {}
        for entry in self.lists:
            arrays = {k: v for k, v in entry.items() if isinstance(v, np.ndarray)}
            n = len(next(iter(arrays.values()))) if arrays else 0
            for key, value in [("list", np.full(n, entry["list"]))] + list(arrays.items()):
                columns.setdefault(key, []).append(value)
        return _dataframe({key: np.concatenate(parts) for key, parts in columns.items()})

    def __repr__(self):
        return f"<RunResult {self.model}, {len(self.lists) or 1} curve(s)>"


class IvCurve:
    """The current-voltage curve of a recording (``kestrevane.iv``).

    Columns as NumPy arrays: voltage_mV, current_pA, sd_pA (the SD from sweep to sweep, NaN
    where a point is one sweep; None when no point is an average), sweeps_averaged, and with
    blocked recordings blocked_current_pA (and conc_internal_M, conc_external_M). Besides:
    file, format, type ("MVPA", "WOODHULL", "MULTWOOD"), channel, sweeps (a range of sweep
    indices from 0), window_ms, measured_epoch, protocol, leak; ``to_dict()`` gives the
    command line's JSON report, ``to_dataframe()`` the columns."""

    def __init__(self, made=None, state=None):
        self._made = made
        if state is not None:
            self.__dict__.update(state)
            return
        self.columns = made.columns()
        self._header = None
        self._report = None

    def __getattr__(self, name):
        columns = self.__dict__.get("columns", {})
        if name in columns:
            return columns[name]
        if name == "sd_pA":
            return columns.get("current_sd_pA")
        header = self._header_dict()
        if name == "sweeps":
            return range(header["sweeps"]["first"] - 1, header["sweeps"]["last"])
        if name in header:
            return header[name]
        if name in ("blocked_current_pA", "conc_internal_M", "conc_external_M", "leak",
                    "sweeps_averaged"):
            return None
        raise AttributeError(name)

    def _header_dict(self):
        if self.__dict__.get("_header") is None:
            self._header = self._made.header() if self._made is not None else {
                k: v for k, v in self._report.items() if k != "points"}
        return self._header

    def __len__(self):
        return len(self.columns["voltage_mV"])

    def to_dict(self):
        if self._report is None:
            self._report = self._made.report()
        return _plain(self._report)

    def to_dataframe(self):
        return _dataframe(self.columns)

    def __reduce__(self):
        self.to_dict()
        state = {"columns": self.columns, "_header": self._header_dict(),
                 "_report": self._report}
        return (IvCurve, (None, state))

    def __repr__(self):
        return f"<IvCurve {self.type} of {len(self)} points>"
