"""The module's arguments as Python code expects them: types refused with the argument's name,
numbers that are not finite refused, paths of every kind, the file system's errors, and the
parameters as a mapping that holds only what a parameter file can."""

import os
import pathlib
import shutil

import numpy as np
import pytest

import kestrevane as kv
from conftest import EXAMPLES, RECORDINGS
from test_module import barrier_curves, barrier_truth

PARAMS = EXAMPLES / "param.def"
STEP = RECORDINGS / "model_vc_step.abf"
V = np.linspace(-100.0, 100.0, 21)


@pytest.fixture(scope="module")
def truth():
    return barrier_truth()


@pytest.mark.parametrize(
    "call, named",
    [
        # Text where numbers belong once killed the interpreter.
        (lambda p: kv.fit("barrier", p, [(["a"] * 5, [1, 2, 3, 4, 5], 2)]), "curve 1 voltage_mV"),
        (lambda p: kv.model_current("barrier", p, 2, ["a", "b"]), "voltage_mV"),
        (lambda p: kv.model_current("barrier", p, "2", V), "list"),
        (lambda p: kv.fit("barrier", p, barrier_curves(p), starts="2"), "starts"),
        (lambda p: kv.fit("barrier", p, barrier_curves(p), starts=2.0), "starts"),
        (lambda p: kv.fit("barrier", p, barrier_curves(p), free=5), "free"),
        (lambda p: kv.fit("barrier", p, barrier_curves(p), limits={"barrier_ga1": "x"}),
         "limits['barrier_ga1']"),
        (lambda p: kv.fit("woodhull", PARAMS, str(EXAMPLES / "spermine_block.iv"),
                          seeds={"kd": "1e-4"}), "seeds['kd']"),
        (lambda p: kv.fit("barrier", 5, barrier_curves(p)), "params"),
        (lambda p: kv.run("barrier", p, lists="12"), "lists"),
        (lambda p: kv.run("barrier", p, temperature="300"), "temperature"),
        (lambda p: kv.run("barrier", p, flux=1), "flux"),
        (lambda p: kv.iv(STEP, window="0,1"), "window"),
        (lambda p: kv.iv(STEP, channel=0.0), "channel"),
        (lambda p: kv.read_recording(5), "path"),
        (lambda p: p.__setitem__("barrier_ga1", "seven"), "barrier_ga1"),
        (lambda p: p.list(1).__setitem__("grid_intervals", 400.5), "grid_intervals"),
    ],
)
def test_a_wrong_type_raises_type_error_naming_the_argument(truth, call, named):
    with pytest.raises(TypeError) as raised:
        call(truth.copy())
    assert str(raised.value).startswith(named + " takes")
    assert "Unable to cast" not in str(raised.value)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda p: kv.fit("woodhull", PARAMS, str(EXAMPLES / "spermine_block.iv"),
                          seeds={"kd": np.nan}), "seeds['kd'] takes a finite number"),
        (lambda p: kv.fit("woodhull", PARAMS, str(EXAMPLES / "spermine_block.iv"),
                          temperature=np.inf), "temperature takes a finite number"),
        (lambda p: kv.fit("woodhull", PARAMS, str(EXAMPLES / "spermine_block.iv"),
                          tolerance=np.inf), "tolerance takes a finite number"),
        (lambda p: kv.fit("barrier", p, barrier_curves(p), limits={"barrier_ga1": (0, np.inf)}),
         "limits['barrier_ga1'] takes a finite number"),
        (lambda p: kv.run("ghk", p, temperature=np.nan), "temperature takes a finite number"),
        (lambda p: kv.model_current("barrier", p, 1, [0.0, np.inf]), "voltage_mV takes finite"),
        (lambda p: p.__setitem__("barrier_ga1", np.nan), "barrier_ga1 takes a finite number"),
        (lambda p: p.__setitem__("barrier_ga1", -np.inf), "barrier_ga1 takes a finite number"),
        (lambda p: p.list(1).__setitem__("pore_radius", 2e4), "pore_radius takes 0 to 10000"),
        (lambda p: p.list(1).__setitem__("grid_intervals", -5), "grid_intervals is -5; it must be"),
        (lambda p: p.list(1).__setitem__("pnp_int1", 2**31 - 1), "grid_intervals is 2.14748e"),
        (lambda p: p.list(1).__setitem__("cation_diffusion_cm2_s", 1e9),
         r"cation_diffusion_cm2_s is 1e\+09"),
        (lambda p: p.__setitem__("block_side", 7), "block_side is 'internal', 'external'"),
        (lambda p: p.__setitem__("woodhull_internal_external", "inside"), "block_side is"),
        (lambda p: p.__setitem__("ion1_name", "Na+\nK+"), "ion1_name takes one line"),
        (lambda p: p.set_limits("barrier", "barrier_ga1", np.nan, 1.0), "low takes a finite"),
    ],
)
def test_values_a_file_could_not_hold_are_refused(truth, call, message):
    with pytest.raises(ValueError, match=message.replace("[", r"\[").replace("(", r"\(")):
        call(truth.copy())


@pytest.mark.parametrize(
    "voltage, current, message",
    [
        ([], [], "only 0 points; a measured curve needs at least 5"),
        ([10.0], [1.0], "only 1 points"),
        (V[:4], V[:4], "only 4 points"),
        (V, V * 1e20, "point 1: the current -1e\\+22 pA lies outside -1e\\+09 to 1e\\+09 pA"),
        (V * 1e3, V, "point 1: the voltage -100000 mV lies outside -10000 to 10000 mV"),
    ],
)
def test_array_curves_need_what_a_curve_file_needs(truth, voltage, current, message):
    with pytest.raises(ValueError, match="curve 1: " + message):
        kv.fit("barrier", truth, [(voltage, current, 1)], free="barrier_ga1")


def test_a_saved_parameter_file_is_read_back(tmp_path, truth):
    p = truth.copy()
    # Values at the edges of what a file holds, and a coded choice in words.
    p.list(2)["pore_radius"] = 1e4
    p["block_side"] = "permeant"
    p["barrier_ga1"] = -1000.0
    p.save(tmp_path / "edge.def")
    back = kv.load_params(tmp_path / "edge.def")
    assert dict(back.items()) == pytest.approx(dict(p.items()), rel=1e-6)
    assert back["block_side"] == "permeant" and back["woodhull_internal_external"] == "permeant"


def test_params_is_a_mutable_mapping_with_readable_names():
    from collections.abc import MutableMapping

    p = kv.load_params(PARAMS)
    assert isinstance(p, MutableMapping) and isinstance(p.list(1), MutableMapping)
    assert len(p) == len(p.keys()) == len(dict(p.items())) == len(list(p))
    assert "block_side" in p and "woodhull_internal_external" not in p.keys()
    first = p.list(1)
    assert {"grid_intervals", "cation_diffusion_cm2_s", "temperature_K", "use"} <= set(first)
    assert not any(key.startswith("pnp_") for key in first.keys())
    # The file's keys name the same values.
    first["pnp_int1"] = 800
    assert first["grid_intervals"] == 800
    p.update({"barrier_ga1": 3.5, "block_side": "internal"})
    copy = p.copy()
    copy["barrier_ga1"] = 4.0
    assert (p["barrier_ga1"], copy["barrier_ga1"]) == (3.5, 4.0)
    assert copy != p and copy.copy() == copy
    with pytest.raises(TypeError, match="cannot be removed"):
        del p["barrier_ga1"]


def non_utf8_copy(folder, source):
    """The file under a name that is not UTF-8, given as bytes."""
    name = os.fsencode(folder) + b"/r\xe9cording" + os.fsencode(source.suffix)
    shutil.copyfile(source, name)
    return name


def test_every_path_argument_takes_str_bytes_pathlike_and_non_utf8_names(tmp_path, cli_json):
    step = non_utf8_copy(tmp_path, STEP)
    curve = non_utf8_copy(tmp_path, EXAMPLES / "spermine_block.iv")
    params = non_utf8_copy(tmp_path, PARAMS)
    expected_iv = kv.iv(str(STEP)).to_dict()
    for form in (str, os.fsencode, pathlib.Path):
        assert kv.iv(form(STEP)).to_dict() == expected_iv
        assert kv.read_recording(form(STEP)).sweep_count == 20
        assert kv.load_params(form(PARAMS))["barrier_ga1"] == kv.load_params(PARAMS)["barrier_ga1"]
    shown = os.fsdecode(step)  # the name as the os module shows it, with surrogate escapes
    curve_iv = kv.iv(step)
    assert curve_iv.file == shown and kv.read_recording(step).path == shown
    assert curve_iv.to_dict() == {**expected_iv, "file": shown}
    assert kv.load_params(params).path == os.fsdecode(params)
    fitted = kv.fit("woodhull", pathlib.Path(os.fsdecode(params)), curve, intervals="linear")
    assert fitted.to_dict() == kv.fit("woodhull", PARAMS, EXAMPLES / "spermine_block.iv",
                                      intervals="linear").to_dict()
    kv.load_params(params).save(step + b".def")
    assert kv.run("ghk", pathlib.Path(os.fsdecode(step + b".def"))).vrev_mV is not None


@pytest.mark.parametrize(
    "call",
    [kv.iv, kv.read_recording, kv.load_params,
     lambda path: kv.run("ghk", path),
     lambda path: kv.fit("barrier", PARAMS, [f"{os.fspath(path)}@1"])],
)
def test_files_that_cannot_be_opened_raise_the_file_system_error(tmp_path, call):
    missing = tmp_path / "missing.abf"
    with pytest.raises(FileNotFoundError) as raised:
        call(missing)
    assert raised.value.filename == str(missing)
    with pytest.raises(IsADirectoryError) as raised:
        call(tmp_path)
    assert raised.value.filename == str(tmp_path)
    if os.geteuid() != 0:  # the superuser reads every file
        locked = tmp_path / "locked.abf"
        shutil.copyfile(STEP, locked)
        locked.chmod(0)
        with pytest.raises(PermissionError):
            call(locked)


def test_saving_into_a_folder_or_a_missing_folder_raises_the_file_system_error(tmp_path):
    p = kv.Params()
    with pytest.raises(IsADirectoryError):
        p.save(tmp_path)
    with pytest.raises(FileNotFoundError):
        p.save(tmp_path / "no such folder" / "p.def")


def test_recordings_count_sweeps_and_channels_from_zero():
    r = kv.read_recording(STEP)
    assert len(r) == r.sweep_count == 20
    sweeps = r.sweeps(0)
    assert np.array_equal(np.stack([sweep[0] for sweep in r]), sweeps)
    assert np.array_equal(r[-1][0], sweeps[19])
    assert r.time_ms.shape == (r.samples_per_sweep,)
    assert r.time_ms[1] - r.time_ms[0] == pytest.approx(r.sample_interval_ms, rel=1e-12)
    assert r.command(19) is not None
    with pytest.raises(IndexError, match="has sweeps 0 to 19"):
        r.command(20)
    # Sweep k of the module is sweep k + 1 of the command line; a range counts as Python's do.
    curve = kv.iv(STEP, sweeps=range(2, 5))
    assert curve.sweeps == range(2, 5)
    assert curve.to_dict()["sweeps"] | {} == {"first": 3, "last": 5, "used": "3-5", "count": 3,
                                              "in_file": 20}
    assert kv.iv(STEP, sweeps=(2, 4)).to_dict() == curve.to_dict()
    # V_membrane = V_command - LJP: every voltage 10 mV lower, the currents as they were.
    shifted = kv.iv(STEP, sweeps=range(2, 5), ljp_mV=10)
    assert shifted.ljp_mV == 10
    assert np.array_equal(shifted.voltage_mV, curve.voltage_mV - 10)
    assert np.array_equal(shifted.current_pA, curve.current_pA)
    with pytest.raises(ValueError, match="ljp_mV"):
        kv.iv(STEP, ljp_mV=float("nan"))


@pytest.mark.parametrize("intervals", ["linear", "profile"])
def test_the_woodhull_fit_gives_the_intervals_asked_for(cli_json, intervals):
    expected = cli_json("fit", "--model", "woodhull", "-p", PARAMS, "-d", "spermine_block.iv",
                        "--intervals", intervals, cwd=EXAMPLES)
    here = os.getcwd()
    os.chdir(EXAMPLES)
    try:
        result = kv.fit("woodhull", PARAMS, "spermine_block.iv", intervals=intervals)
    finally:
        os.chdir(here)
    assert result.intervals == intervals
    assert result.to_dict() == expected
