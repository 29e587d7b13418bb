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


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "example-report"
    out.mkdir(parents=True, exist_ok=True)

    # 1. The recordings and their current-voltage curves (steps measured in the second half of
    #    the stepping epoch; a ramp along the ramp epoch).
    steps = ["model_vc_step.abf", "14o16001_vc_pair_step.abf"]
    ivs = kv.batch.iv_many([RECORDINGS / name for name in steps], workers=2, progress=False)
    ramp = kv.iv(RECORDINGS / "model_vc_ramp.abf", ramp=True)
    recording = kv.read_recording(RECORDINGS / "model_vc_step.abf")
    print(recording, recording.channels)

    # 2. The barrier model's first peak and well of ion 1 fitted to the example curve (measured
    #    at list 2's concentrations: 140 mM outside, 10 mM inside) within the parameter file's
    #    limits. One curve determines two energies; the third peak stays as the file holds it.
    #    More "FILE@LIST" entries or (voltage_mV, current_pA, list) arrays make one global fit
    #    over several curves, which can determine more.
    params = kv.load_params(EXAMPLES / "param.def")
    result = kv.fit("barrier", params, [f"{EXAMPLES / 'na_mvpa.iv'}@2"],
                    free=["barrier_ga1", "barrier_ga2"])
    print(result.report())
    with open(out / "barrier_fit.json", "w") as f:
        json.dump(result.to_dict(), f, indent=2)

    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: the report is written without figures")
        return

    fig, ax = plt.subplots()
    for name, curve in zip(steps, ivs):
        if isinstance(curve, kv.batch.JobError):
            print(f"{name}: {curve}")
            continue
        ax.plot(curve.voltage_mV, curve.current_pA, "o-", label=name)
    ax.plot(ramp.voltage_mV, ramp.current_pA, "-", label="model_vc_ramp.abf (ramp)")
    ax.set(xlabel="Voltage (mV)", ylabel="Current (pA)", title="I-V curves of the recordings")
    ax.legend()
    fig.savefig(out / "iv_curves.png", dpi=120)

    points = result.fit_points
    voltage = points["voltage_mV"]
    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, height_ratios=[3, 1])
    top.plot(voltage, points["measured_pA"], "o", label="measured")
    fine = np.linspace(voltage.min(), voltage.max(), 200)
    top.plot(fine, result.eval(fine, list=2), "-", label="barrier model, fitted")
    top.set(ylabel="Current (pA)", title=f"Barrier fit: {result.message}")
    top.legend()
    bottom.plot(voltage, result.residual, "o")
    bottom.axhline(0.0, color="grey")
    bottom.set(xlabel="Voltage (mV)", ylabel="Residual (pA)")
    fig.savefig(out / "barrier_fit.png", dpi=120)
    print(f"report and figures in {out}")


if __name__ == "__main__":
    main()
