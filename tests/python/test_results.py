"""Result objects against the command line's JSON reports and independent computations, and the
type stubs against the module."""

import ast
import inspect
import os
import re

import numpy as np
import pytest

import kestrevane as kv
from conftest import EXAMPLES, RECORDINGS
from test_module import PARAMS


def write_mvpa(path, voltage_mV, current_pA):
    """A measured curve file: the MVPA tag, then volts and picoamperes."""
    lines = ["MVPA"] + [f"{v / 1000.0:.6f}, {i:.9g}" for v, i in zip(voltage_mV, current_pA)]
    path.write_text("\n".join(lines) + "\n")


@pytest.fixture(scope="module")
def pnp_curve(tmp_path_factory):
    """The PNP model's own curve of list 1 with a pore of 4.4 Å, written as a curve file."""
    p = kv.load_params(PARAMS)
    p.list(1)["pore_radius"] = 4.4
    v = np.linspace(-100.0, 100.0, 11)
    path = tmp_path_factory.mktemp("pnp") / "pnp.iv"
    write_mvpa(path, v, kv.model_current("pnp", p, 1, v))
    return path


FITS = {
    "barrier": (["na_mvpa.iv@2"], dict(free=["barrier_ga1", "barrier_ga2"], starts=2),
                ["--free", "barrier_ga1,barrier_ga2", "--starts", "2"]),
    "pnp": (None, dict(free="pore_radius", starts=1, intervals="linear"),
            ["--free", "pore_radius", "--starts", "1", "--intervals", "linear"]),
    "woodhull": ("spermine_block.iv", dict(weight="relative"), ["--weight", "relative"]),
}


@pytest.fixture(params=sorted(FITS))
def fitted(request, cli, cli_json, pnp_curve, monkeypatch):
    """A fit of each model through the module, with the command line's JSON and text."""
    model = request.param
    curves, options, arguments = FITS[model]
    if curves is None:
        curves = [f"{pnp_curve}@1"]
    data = [a for c in ([curves] if isinstance(curves, str) else curves) for a in ("-d", c)]
    command = ("fit", "--model", model, "-p", PARAMS, *data, *arguments)
    expected = cli_json(*command, cwd=EXAMPLES)
    _, text, _ = cli(*command, cwd=EXAMPLES)
    monkeypatch.chdir(EXAMPLES)  # the report names the curve as given
    return model, kv.fit(model, PARAMS, curves, **options), expected, text


def test_fit_result_fields_equal_the_command_line_report(fitted):
    model, result, expected, text = fitted
    assert result.to_dict() == expected
    assert result.report() == text
    outcome = expected["outcome"]
    assert (result.outcome, result.message) == (outcome["end"], outcome["summary"])
    assert result.success == (outcome["end"] == "converged")
    assert (result.weighting, result.intervals) == (expected["weighting"], expected["intervals"])
    assert list(result.params) == [p["name"] for p in expected["parameters"]]
    for entry in expected["parameters"]:
        p = result.params[entry["name"]]
        assert (p.value, p.stderr, p.free, p.on_limit) == (
            entry["value"], entry["se"], entry["free"], entry["on_limit"])
        assert p.ci95 == (tuple(entry["ci95"]) if entry["ci95"] else None)
        assert p.pieces == ([tuple(x) for x in entry["ci95_pieces"]]
                            if entry["ci95_pieces"] is not None else None)
    statistics = expected["statistics"]
    names = statistics["correlation_parameters"]
    assert result.correl.names == result.covar.names == names
    correl = np.array(statistics["correlation"], dtype=float).reshape(len(names), len(names))
    assert np.array_equal(np.asarray(result.correl), correl, equal_nan=True)
    # Covariance from the correlations and the standard errors, element by element.
    for i, a in enumerate(names):
        for j, b in enumerate(names):
            se = result.params[a].stderr * result.params[b].stderr
            assert result.covar[i, j] == pytest.approx(correl[i, j] * se, rel=1e-12)
    points = expected["residuals"]
    assert np.array_equal(result.residual,
                          [r["measured_pA"] - r["model_pA"] for r in points])
    assert len(result.residual) == statistics["points"]
    html = result._repr_html_()
    assert all(name in html for name in result.params)


def test_eval_gives_the_model_curve_of_the_fitted_values(fitted):
    model, result, _, _ = fitted
    if model == "woodhull":
        with pytest.raises(ValueError, match="gives no model curve"):
            result.eval([0.0])
        return
    # The fitted values written into the parameters by hand: the same curve as eval's.
    p = kv.load_params(PARAMS)
    for name, parameter in result.params.items():
        if parameter.free:
            if name == "pore_radius":
                p.list(1)[name] = parameter.value
            else:
                p[name] = parameter.value
    v = np.linspace(-80.0, 80.0, 7)
    listed = result.to_dict()["curves"][0]["list"]
    assert np.allclose(result.eval(v), kv.model_current(model, p, listed, v), rtol=1e-9, atol=0)
    # At the fit points eval gives the model current the residuals were taken from.
    at = result.fit_points["voltage_mV"]
    assert np.allclose(result.eval(at), result.fit_points["model_pA"], rtol=1e-9, atol=1e-12)


def test_iv_curve_columns_equal_the_report_points():
    path = RECORDINGS / "14o16001_vc_pair_step.abf"
    curve = kv.iv(path, window=(1300.0, 1400.0), sweeps=(1, 11), channel=1)
    points = curve.to_dict()["points"]
    assert len(curve) == len(points)
    for column in ("voltage_mV", "current_pA"):
        assert np.array_equal(getattr(curve, column), [p[column] for p in points]), column
    assert (curve.type, curve.channel["number"], curve.sweeps) == ("MVPA", 1, range(1, 12))
    assert curve.blocked_current_pA is None
    # A ramp averaged over sweeps: SD NaN where a point is one sweep, as the report's null.
    ramp = kv.iv(RECORDINGS / "model_vc_ramp.abf", ramp=True)
    points = ramp.to_dict()["points"]
    assert np.array_equal(ramp.sweeps_averaged, [p["sweeps_averaged"] for p in points])
    assert np.array_equal(ramp.sd_pA, [np.nan if p["current_sd_pA"] is None else p["current_sd_pA"]
                                       for p in points], equal_nan=True)


def test_run_result_lists_are_columns_of_the_report():
    result = kv.run("barrier", PARAMS, lists=[1, 2])
    report = result.to_dict()
    assert [entry["list"] for entry in result.lists] == [1, 2]
    for entry, expected in zip(result.lists, report["lists"]):
        assert isinstance(entry["x_mV"], np.ndarray)
        assert entry["current_pA"].tolist() == expected["current_pA"]
    pandas = pytest.importorskip("pandas")
    frame = result.to_dataframe()
    assert isinstance(frame, pandas.DataFrame) and len(frame) == sum(
        len(entry["x_mV"]) for entry in report["lists"])


def stub_functions(tree):
    """{qualified name: ast.FunctionDef} of the stub's functions and methods."""
    found = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            found[node.name] = node
        elif isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and not item.decorator_list:
                    found[f"{node.name}.{item.name}"] = item
    return found


def stub_parameters(node):
    arguments = node.args
    names = [a.arg for a in arguments.posonlyargs + arguments.args]
    keyword_only = [a.arg for a in arguments.kwonlyargs]
    return names, keyword_only


def real_parameters(function):
    """The parameter names of a Python function, or of a compiled one from its signature line."""
    try:
        signature = inspect.signature(function)
    except ValueError:
        line = function.__doc__.splitlines()[0]
        inside = line[line.index("(") + 1:line.rindex(")")]
        names = [part.split(":")[0].strip() for part in re.split(r",\s*(?![^\[]*\])", inside)]
        return [n for n in names if n], []
    kinds = inspect.Parameter
    names = [n for n, p in signature.parameters.items()
             if p.kind in (kinds.POSITIONAL_ONLY, kinds.POSITIONAL_OR_KEYWORD)]
    keyword_only = [n for n, p in signature.parameters.items() if p.kind == kinds.KEYWORD_ONLY]
    return names, keyword_only


@pytest.mark.parametrize("module_name", ["kestrevane", "kestrevane.batch", "kestrevane.results"])
def test_type_stubs_match_the_module(module_name):
    module = __import__(module_name, fromlist=["_"])
    stub = os.path.splitext(module.__file__)[0] + ".pyi"
    functions = stub_functions(ast.parse(open(stub).read()))
    assert functions, stub
    for name, node in functions.items():
        owner, _, attribute = name.rpartition(".")
        real = getattr(getattr(module, owner) if owner else module, attribute, None)
        # Iteration goes through __getitem__ and __len__; compiled classes' __init__ and the
        # mapping's __eq__ carry no signature of their own to compare.
        if real is None or attribute in ("__iter__", "__eq__") or (
                attribute == "__init__" and not inspect.isfunction(real)):
            continue
        assert stub_parameters(node) == real_parameters(real), name
    # Every public function of the module has its stub.
    public = [n for n in getattr(module, "__all__", []) if inspect.isfunction(getattr(module, n))]
    assert set(public) <= set(functions), set(public) - set(functions)


def test_the_module_is_discoverable():
    assert re.fullmatch(r"\d+\.\d+(\.\d+)?", kv.__version__)
    assert kv.batch.__all__ == ["JobError", "fit_many", "iv_many"]
    assert "os" not in dir(kv.batch) and "sys" not in dir(kv.batch)
    signature = inspect.signature(kv.fit)
    assert signature.parameters["intervals"].default is None
    for field in ("params", "stderr", "ci95", "residual", "correl", "eval", "to_dict"):
        assert field in kv.FitResult.__doc__ + kv.Parameter.__doc__
