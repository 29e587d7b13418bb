#!/usr/bin/env python3
"""A worked analysis in Python: the I-V curves of the bundled voltage-clamp recordings, a global
barrier fit of the example curves, and a figure of data, fit and residuals with the report.

Run from the repository after building (./test or ./run):

    PYTHONPATH=build/python /usr/bin/python3 examples/fit_recordings.py [OUTPUT_FOLDER]

It writes iv_curves.png, barrier_fit.png and barrier_fit.json into OUTPUT_FOLDER (default:
build/example-report).
"""

import json
import pathlib
import sys

import numpy as np

import kestrevane as kv

ROOT = pathlib.Path(__file__).resolve().parents[1]
RECORDINGS = ROOT / "tests" / "data" / "recordings"
EXAMPLES = ROOT / "examples"


def curve_columns(report):
    points = report["points"]
    return (np.array([p["voltage_mV"] for p in points]),
            np.array([p["current_pA"] for p in points]))


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "example-report"
    out.mkdir(parents=True, exist_ok=True)

    # 1. The recordings and their current-voltage curves (steps measured in the second half of
    #    the stepping epoch; a ramp along the ramp epoch).
    steps = ["model_vc_step.abf", "14o16001_vc_pair_step.abf"]
    ivs = kv.batch.iv_many([RECORDINGS / name for name in steps], workers=2, progress=False)
    ramp = kv.iv(str(RECORDINGS / "model_vc_ramp.abf"), ramp=True)
    recording = kv.read_recording(str(RECORDINGS / "model_vc_step.abf"))
    print(recording, recording.channels)

    # 2. The barrier model's well and inner barrier of ion 1 fitted to the example curve
    #    (measured at list 2's concentrations: 140 mM outside, 10 mM inside) within the parameter
    #    file's limits: the two energies the one curve determines (freeing the outer barrier too
    #    leaves all three undetermined). More "FILE@LIST" entries or (voltage_mV, current_pA,
    #    list) arrays make one global fit over several curves.
    params = kv.load_params(str(EXAMPLES / "param.def"))
    curves = [f"{EXAMPLES / 'na_mvpa.iv'}@2"]
    report = kv.fit("barrier", params, curves, free=["barrier_ga2", "barrier_ga3"])
    print(report["outcome"]["summary"])
    for p in report["parameters"]:
        if p["free"]:
            print(f'{p["name"]:14s} {p["value"]:10.4g} {p["unit"]:4s} SE {p["se"]}')

    with open(out / "barrier_fit.json", "w") as f:
        json.dump(report, f, indent=2, default=lambda a: a.tolist())

    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: the report is written without figures")
        return

    fig, ax = plt.subplots()
    for name, report_iv in zip(steps, ivs):
        if isinstance(report_iv, kv.batch.JobError):
            print(f"{name}: {report_iv}")
            continue
        ax.plot(*curve_columns(report_iv), "o-", label=name)
    ax.plot(*curve_columns(ramp), "-", label="model_vc_ramp.abf (ramp)")
    ax.set(xlabel="Voltage (mV)", ylabel="Current (pA)", title="I-V curves of the recordings")
    ax.legend()
    fig.savefig(out / "iv_curves.png", dpi=120)

    residuals = report["residuals"]
    voltage = np.array([r["voltage_mV"] for r in residuals])
    data = np.array([r["measured_pA"] for r in residuals])
    model = np.array([r["model_pA"] for r in residuals])
    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, height_ratios=[3, 1])
    top.plot(voltage, data, "o", label="measured")
    top.plot(voltage, model, "-", label="barrier model, fitted")
    top.set(ylabel="Current (pA)", title=f'Barrier fit: {report["outcome"]["end"]}')
    top.legend()
    bottom.plot(voltage, data - model, "o")
    bottom.axhline(0.0, color="grey")
    bottom.set(xlabel="Voltage (mV)", ylabel="Residual (pA)")
    fig.savefig(out / "barrier_fit.png", dpi=120)
    print(f"report and figures in {out}")


if __name__ == "__main__":
    main()
