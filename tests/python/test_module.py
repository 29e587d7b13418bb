"""The module against the command line it mirrors, and against known values."""

import _thread
import pickle
import threading

import numpy as np
import pytest

import kestrevane as kv
from conftest import EXAMPLES, RECORDINGS, plain

PARAMS = EXAMPLES / "param.def"


def cli_error(stderr):
    return stderr.strip().removeprefix("kestrevane-cli: ")


def test_params_read_set_save_and_pickle(tmp_path):
    p = kv.load_params(str(PARAMS))
    assert p.list(1)["pore_radius"] > 0
    p["barrier_ga1"] = 7.123456789012345
    p.list(2)["pore_radius"] = 4.25
    p.list(3)["use"] = True
    p["ion1_name"] = "K+"
    p.set_limits("barrier", "barrier_ga1", -2.5, 12.0)
    # The file keeps six digits; a pickle keeps every bit.
    p.save(str(tmp_path / "out.def"))
    back = kv.load_params(str(tmp_path / "out.def"))
    assert back["barrier_ga1"] == pytest.approx(7.123456789012345, rel=1e-6)
    assert (back.list(2)["pore_radius"], back.list(3)["use"], back["ion1_name"]) == (4.25, True, "K+")
    assert back.limits("barrier")["barrier_ga1"] == (-2.5, 12.0)
    same = pickle.loads(pickle.dumps(p))
    for name in p.keys():
        assert same[name] == p[name], name
    for k in range(1, 10):
        for name in p.list(k).keys():
            assert same.list(k)[name] == p.list(k)[name], (k, name)
    assert same.limits("pnp") == p.limits("pnp")
    with pytest.raises(KeyError, match="no parameter named 'nonsense'"):
        p["nonsense"]
    with pytest.raises(IndexError):
        p.list(10)


def test_a_bad_parameter_file_raises_the_command_line_message(tmp_path, cli):
    bad = tmp_path / "bad.def"
    bad.write_text("not a parameter file\n")
    status, _, err = cli("run", "ghk", "-p", bad)
    assert status == 1
    with pytest.raises(kv.KestrevaneError) as raised:
        kv.load_params(str(bad))
    assert str(raised.value) == cli_error(err)
    assert str(raised.value).startswith("cannot use the parameter file")


def test_a_value_beyond_physical_sense_names_line_and_field(tmp_path, cli):
    text = PARAMS.read_text().splitlines(keepends=True)
    at = next(i for i, line in enumerate(text) if line.startswith("[ Parameters(1) ]"))
    text[at + 3] = "50000\n"  # pore radius of list 1, Å
    bad = tmp_path / "radius.def"
    bad.write_text("".join(text))
    status, _, err = cli("run", "ghk", "-p", bad)
    with pytest.raises(kv.KestrevaneError, match="pore_radius 5.000000e\\+04 lies outside"):
        kv.load_params(str(bad))
    assert status == 1 and "pore_radius" in err


def test_a_bad_recording_raises_the_command_line_message(tmp_path, cli):
    broken = tmp_path / "broken.abf"
    broken.write_bytes((RECORDINGS / "model_vc_step.abf").read_bytes()[:700])
    status, _, err = cli("iv", broken)
    assert status == 1
    for call in (kv.iv, kv.read_recording):
        with pytest.raises(kv.KestrevaneError) as raised:
            call(str(broken))
        assert str(raised.value) == cli_error(err)


def assert_same_report(got, expected, rel=1e-12):
    """The same keys throughout, numbers within `rel` of each other."""
    if isinstance(expected, dict):
        assert isinstance(got, dict) and got.keys() == expected.keys()
        for key in expected:
            assert_same_report(got[key], expected[key], rel)
    elif isinstance(expected, list):
        assert len(got) == len(expected)
        for a, b in zip(got, expected):
            assert_same_report(a, b, rel)
    elif isinstance(expected, float):
        assert got == pytest.approx(expected, rel=rel, abs=0.0)
    else:
        assert got == expected


@pytest.mark.parametrize(
    "model, options, arguments",
    [
        ("ghk", {"temperature": 310.0}, ["--temperature", 310]),
        ("ghk", {"flux": True}, ["--flux"]),
        ("barrier", {}, []),
        ("barrier", {"lists": [1, 2], "flux": True}, ["-l", "1,2", "--flux"]),
        ("woodhull", {"temperature": 280.0}, ["--temperature", 280]),
        ("pnp", {}, []),
        ("pnp", {"lists": [2]}, ["-l", "2"]),
        ("pnp", {"profile": True}, ["--profile"]),
    ],
)
def test_run_equals_the_command_line(cli_json, tmp_path, monkeypatch, model, options, arguments):
    (tmp_path / "cli").mkdir()
    expected = cli_json("run", model, "-p", PARAMS, *arguments, cwd=tmp_path / "cli")
    monkeypatch.chdir(tmp_path)
    result = kv.run(model, PARAMS, **options)
    assert_same_report(result.to_dict(), expected)
    first = result.lists[0] if model == "pnp" else result.curve
    assert isinstance(first["position_A" if "profile" in options else "x_mV"], np.ndarray)
    # The module returns values: it writes none of the command line's PNP result files.
    assert [f.name for f in tmp_path.iterdir()] == ["cli"]


def test_run_errors_are_those_of_the_command_line(tmp_path, cli):
    p = kv.load_params(str(PARAMS))
    for k in range(1, 10):
        p.list(k)["use"] = False
    p.save(str(tmp_path / "none.def"))
    status, _, err = cli("run", "barrier", "-p", tmp_path / "none.def")
    assert status == 1
    with pytest.raises(kv.KestrevaneError) as raised:
        kv.run("barrier", p)
    assert str(raised.value) == cli_error(err)
    status, _, err = cli("run", "woodhull", "-p", PARAMS, "--flux")
    assert status == 2
    with pytest.raises(ValueError) as raised:
        kv.run("woodhull", PARAMS, flux=True)
    assert str(raised.value) == cli_error(err)
    with pytest.raises(ValueError, match="lists takes list numbers from 1 to 9"):
        kv.run("pnp", PARAMS, lists=[0])


def test_ctrl_c_stops_a_long_run():
    p = kv.load_params(str(PARAMS))
    for k in range(1, 10):
        # 500 voltages (the store's limit) on a fine grid: seconds of work uninterrupted.
        for name, value in [("use", True), ("initial_voltage", -0.5), ("final_voltage", 0.5),
                            ("voltage_step", 0.002), ("pnp_int1", 20000)]:
            p.list(k)[name] = value
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        kv.run("pnp", p)
    timer.join()


@pytest.mark.parametrize(
    "recording, options, arguments",
    [
        ("model_vc_step.abf", {}, []),
        ("14o16001_vc_pair_step.abf", {"window": (1300.0, 1400.0), "baseline": (20.0, 150.0),
                                       "sweeps": (1, 11), "channel": 1},
         ["--window", "1300,1400", "--baseline", "20,150", "--sweeps", "2-12", "--channel", "1"]),
        ("171116sh_0013.abf", {"ramp": True, "leak": (-100.0, -60.0)},
         ["--ramp", "--leak", "-100,-60"]),
    ],
)
def test_iv_equals_the_command_line(cli_json, recording, options, arguments):
    path = str(RECORDINGS / recording)
    assert kv.iv(path, **options).to_dict() == cli_json("iv", path, *arguments)


def test_iv_of_a_blocked_recording_equals_the_command_line(cli_json):
    # The control recording as its own blocked recording: every point pairs with itself.
    control = blocked = str(RECORDINGS / "model_vc_step.abf")
    expected = cli_json("iv", control, "--blocked", blocked, "--window", "150,200")
    assert expected["type"] == "WOODHULL"
    assert kv.iv(control, blocked=[blocked], window=(150.0, 200.0)).to_dict() == expected


def atf_columns(path):
    """The numbers of an ATF text export, read independently: header lines, then a table."""
    lines = path.read_text().splitlines()
    header_records = int(lines[1].split()[0])
    table = np.loadtxt(lines[3 + header_records:], delimiter="\t")
    return lines[2 + header_records], table


def test_read_recording_sweeps_equal_the_text_export():
    abf = kv.read_recording(str(RECORDINGS / "model_vc_step.abf"))
    atf = kv.read_recording(str(RECORDINGS / "model_vc_step.atf"))
    titles, table = atf_columns(RECORDINGS / "model_vc_step.atf")
    sweeps = abf.sweeps(0)
    assert sweeps.shape == (abf.sweep_count, abf.samples_per_sweep) == (20, table.shape[0])
    # The text export: time, then one column per sweep of the first channel, to 3 decimals.
    assert np.allclose(atf.sweeps(0), sweeps, rtol=0, atol=1e-3)
    assert np.allclose(sweeps.T, table[:, 1:1 + 20], rtol=0, atol=1e-3)
    assert abf.channels[0]["unit"] == "pA" and abf.command_unit == "mV"
    assert atf.command(0) is None
    command = abf.command(0)
    assert command.shape == (abf.samples_per_sweep,)
    assert np.isclose(command.min(), -80.0)
    with pytest.raises(IndexError):
        abf.sweeps(5)


def barrier_truth():
    """Ion 1 (valence 1) with a well between two barriers; lists 1..3 at 30, 100 and 300 mM
    outside, 100 mM inside."""
    p = kv.Params()
    values = dict(barrier_ga1=8.0, barrier_ga2=-3.0, barrier_ga3=9.0, barrier_gb1=9.0,
                  barrier_gb2=-1.0, barrier_gb3=9.0, barrier_dd2=0.25, barrier_dd3=0.5,
                  barrier_dd4=0.75, barrier_valence1=1.0, barrier_valence2=1.0)
    for name, value in values.items():
        p[name] = value
    for name in p.limits("barrier"):
        low_high = (0.05, 0.95) if "dd" in name else (-15.0, 20.0)
        p.set_limits("barrier", name, *low_high)
    for k, outside in enumerate([0.03, 0.1, 0.3], start=1):
        p.list(k)["ion1_external_conc"] = outside
        p.list(k)["ion1_internal_conc"] = 0.1
        p.list(k)["use"] = True
    return p


def barrier_curves(p):
    v = np.linspace(-100.0, 100.0, 21)
    return [(v, kv.model_current("barrier", p, k, v), k) for k in (1, 2, 3)]


def test_global_barrier_fit_on_arrays_recovers_the_profile():
    truth = barrier_truth()
    curves = barrier_curves(truth)
    start = truth.copy()
    start["barrier_ga1"], start["barrier_ga2"], start["barrier_dd3"] = 5.0, 0.0, 0.4
    report = kv.fit("barrier", start, curves,
                    free=["barrier_ga1", "barrier_ga2", "barrier_dd3"]).to_dict()
    fitted = {p["name"]: p for p in report["parameters"]}
    assert report["outcome"]["end"] == "converged"
    assert [c["file"] for c in report["curves"]] == ["curve 1", "curve 2", "curve 3"]
    for name, value in [("barrier_ga1", 8.0), ("barrier_ga2", -3.0), ("barrier_dd3", 0.5)]:
        assert fitted[name]["value"] == pytest.approx(value, rel=1e-5), name
    assert fitted["barrier_ga3"]["value"] == 9.0 and not fitted["barrier_ga3"]["free"]
    assert report["statistics"]["free_parameters"] == 3


def test_fit_refusals_are_the_command_line_usage_errors():
    p = barrier_truth()
    curves = barrier_curves(p)
    with pytest.raises(ValueError, match="free: unknown variable 'barrier_x'"):
        kv.fit("barrier", p, curves, free="barrier_x")
    with pytest.raises(ValueError, match=r"limits takes \{name: \(low, high\)\} with name one of"):
        kv.fit("barrier", p, curves, limits={"pore_radius": (1, 2)})
    with pytest.raises(ValueError, match="block applies to the Woodhull fit only"):
        kv.fit("barrier", p, curves, block="external")
    with pytest.raises(ValueError, match="curve 1: point 2 is not a pair of finite numbers"):
        kv.fit("barrier", p, [([0.0, np.nan, 1.0, 2.0, 3.0], [1.0, 2.0, 3.0, 4.0, 5.0], 1)])


@pytest.mark.parametrize(
    "options, arguments",
    [
        ({"weight": "bad"}, ["--weight", "bad"]),
        ({"starts": 0}, ["--starts", "0"]),
        ({"iterations": 20000}, ["--iterations", "20000"]),
        ({"limits": {"barrier_ga1": (2.0, 1.0)}}, ["--limit", "barrier_ga1=2,1"]),
    ],
)
def test_fit_option_errors_are_those_of_the_command_line(cli, options, arguments):
    status, _, err = cli("fit", "--model", "barrier", "-p", PARAMS, "-d",
                         f"{EXAMPLES / 'na_mvpa.iv'}@1", *arguments)
    assert status == 2
    with pytest.raises(ValueError) as raised:
        kv.fit("barrier", PARAMS, [f"{EXAMPLES / 'na_mvpa.iv'}@1"], **options)
    # The same sentence, with the argument's name for the option's.
    expected = cli_error(err.splitlines()[0]).replace("--limit", "limits").replace("--", "")
    assert str(raised.value) == expected


@pytest.mark.parametrize(
    "model, curve, options, arguments",
    [
        ("barrier", "na_mvpa.iv@1", {"free": "barrier_ga1,barrier_ga2", "starts": 2},
         ["--free", "barrier_ga1,barrier_ga2", "--starts", "2"]),
        ("woodhull", "spermine_block.iv", {"rng_seed": 3}, ["--rng-seed", "3"]),
        ("barrier", "na_mvpa.iv@1",
         {"free": "barrier_ga1,barrier_ga2", "starts": 2, "weight": "relative",
          "intervals": "linear"},
         ["--free", "barrier_ga1,barrier_ga2", "--starts", "2", "--weight", "relative",
          "--intervals", "linear"]),
        ("woodhull", "spermine_block.iv", {"weight": "relative"}, ["--weight", "relative"]),
    ],
)
def test_fit_of_files_equals_the_command_line(cli_json, model, curve, options, arguments):
    expected = cli_json("fit", "--model", model, "-p", PARAMS, "-d", curve, *arguments,
                        cwd=EXAMPLES)
    import os

    here = os.getcwd()
    os.chdir(EXAMPLES)  # the report names the curve as given
    try:
        report = kv.fit(model, str(PARAMS), [curve], **options)
    finally:
        os.chdir(here)
    assert report.to_dict() == expected


def test_two_fits_in_two_threads_give_what_they_give_alone():
    truth = barrier_truth()
    curves = barrier_curves(truth)
    jobs = [dict(free="barrier_ga1,barrier_ga2", starts=3, rng_seed=seed) for seed in (1, 2)]
    alone = [kv.fit("barrier", truth, curves, **job) for job in jobs]
    together = [None, None]

    def work(k):
        together[k] = kv.fit("barrier", truth, curves, **jobs[k])

    threads = [threading.Thread(target=work, args=(k,)) for k in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [r.to_dict() for r in together] == [r.to_dict() for r in alone]


def test_ctrl_c_stops_a_long_fit():
    truth = barrier_truth()
    curves = barrier_curves(truth)
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        kv.fit("barrier", truth, curves, starts=2000, iterations=1000)
    timer.join()
