#!/usr/bin/python3
"""Coverage of the fits' 95 % intervals over noise draws, for each error model with the noise it
assumes (run by hand; needs the built Python module and command line):

    PYTHONPATH=build/python bench/fit/fit_coverage.py build/bin/kestrevane-cli [draws]

Woodhull block (external, Kd 1e-4 M, z*delta 0.8, 1e-4 M blocker, 21 voltages, ohmic unblocked
current reversing at -30 mV) and the barrier fit of the example parameter file's list 2 (ion 1
energies free), each with:
  none      Gaussian noise of one SD at every point (1 % of the largest current),
  relative  noise proportional to the current (3 %, floored at 1 % of the largest current),
  sd n=10   10 replicates per voltage of noise 0.5 % of the largest current + 3 % of the
            current, averaged by `data --average` (SD of the mean) and fitted with sd weights,
  sd n=5    the same with 5 replicates: the case the report warns about.
Prints, per model and error model, the share of draws whose interval held each true value.
"""
import math
import os
import random
import subprocess
import sys
import tempfile

import kestrevane as kv

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PARAMS = os.path.join(ROOT, "examples", "param.def")
VOLTAGES = [-100.0 + 10.0 * i for i in range(21)]
FARADAY, GAS, KELVIN = 96485.33212, 8.314462618, 296.0


def woodhull_truth():
    kd, zd, blocker = 1e-4, 0.8, 1e-4
    unblocked = [2.0 * (v + 30.0) for v in VOLTAGES]
    blocked = []
    for v, i in zip(VOLTAGES, unblocked):
        kd_v = kd * math.exp(zd * FARADAY * v * 1e-3 / (GAS * KELVIN))
        blocked.append(i / (1.0 + blocker / kd_v))
    return unblocked, blocked, {"kd": kd, "zdelta": zd, "scale": 1.0}


def noise_sd(kind, current, largest):
    if kind == "none":
        return 0.01 * largest
    if kind == "relative":
        return max(0.03 * abs(current), 0.01 * largest)
    return 0.005 * largest + 0.03 * abs(current)


def write_curve(path, header, rows):
    with open(path, "w") as f:
        f.write(header + "\n")
        for row in rows:
            f.write(", ".join(f"{x:.9g}" for x in row) + "\n")


def averaged(cli, path, out):
    subprocess.run([cli, "data", path, "--average", "-o", out], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def draw_curve(kind, replicates, truth_currents, rng, tmp, name, header, extra):
    """The file of one draw: one noisy point per voltage, or `replicates` averaged."""
    largest = max(abs(c) for c in truth_currents)
    rows = []
    for k, v in enumerate(VOLTAGES):
        for _ in range(max(replicates, 1)):
            noisy = truth_currents[k] + rng.gauss(0.0, noise_sd(kind, truth_currents[k], largest))
            rows.append(extra(k, v, noisy))
    path = os.path.join(tmp, name)
    write_curve(path, header, rows)
    return path


def covered(report, truth):
    hits = {}
    for p in report["parameters"]:
        if not p["free"] or p["name"] not in truth:
            continue
        ci = p["ci95"]
        hits[p["name"]] = ci is not None and ci[0] <= truth[p["name"]] <= ci[1]
    return hits


def tally(results):
    names = sorted({n for r in results for n in r})
    return "  ".join(
        f"{n} {100.0 * sum(r.get(n, False) for r in results) / len(results):5.1f} %" for n in names)


def woodhull_case(cli, kind, replicates, draws, tmp):
    unblocked, blocked, truth = woodhull_truth()
    params = kv.load_params(PARAMS)
    params["woodhull_external_conc"] = 1e-4
    rng = random.Random(2026)
    results = []
    for d in range(draws):
        path = draw_curve(kind, replicates, blocked, rng, tmp, "wood.iv", "WOODHULL",
                          lambda k, v, noisy: (v / 1000.0, unblocked[k], noisy))
        weight = kind
        if replicates > 1:
            path = averaged(cli, path, os.path.join(tmp, "wood_avg.iv"))
            weight = "sd"
        report = kv.fit("woodhull", params, path, block="external", weight=weight, rng_seed=d + 1,
                        limits={"kd": (1e-7, 1e-2), "zdelta": (0.0, 3.0), "scale": (0.1, 10.0)},
                        seeds={"kd": 3e-4, "zdelta": 0.5, "scale": 1.0})
        results.append(covered(report, truth))
    return results


def barrier_case(cli, kind, replicates, draws, tmp):
    params = kv.load_params(PARAMS)
    names = ["barrier_ga1", "barrier_ga2", "barrier_ga3"]
    truth = {n: params[n] for n in names}
    current = [float(c) for c in kv.model_current("barrier", params, 2, VOLTAGES)]
    rng = random.Random(2027)
    results = []
    for d in range(draws):
        path = draw_curve(kind, replicates, current, rng, tmp, "na.iv", "MVPA",
                          lambda k, v, noisy: (v / 1000.0, noisy))
        weight = kind
        if replicates > 1:
            path = averaged(cli, path, os.path.join(tmp, "na_avg.iv"))
            weight = "sd"
        report = kv.fit("barrier", params, [f"{path}@2"], free=names, weight=weight,
                        rng_seed=d + 1)
        results.append(covered(report, truth))
    return results


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/bin/kestrevane-cli"
    draws = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    cases = [("none", 1), ("relative", 1), ("sd", 10), ("sd", 5)]
    with tempfile.TemporaryDirectory() as tmp:
        for model, run in (("woodhull", woodhull_case), ("barrier", barrier_case)):
            for kind, replicates in cases:
                label = kind if replicates == 1 else f"{kind} n={replicates}"
                results = run(cli, kind, replicates, draws, tmp)
                print(f"{model:9s} {label:9s} {draws} draws: {tally(results)}", flush=True)


if __name__ == "__main__":
    main()
