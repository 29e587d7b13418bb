#!/usr/bin/python3
"""Process time of the Woodhull fit through the command line on 500 points, against the same fit
by scipy's Nelder-Mead in process (run by hand; needs python3-scipy):

    bench/fit/woodhull_cli_vs_scipy.py build/bin/kestrevane-cli [repeats]

The curve: an ohmic unblocked current reversing at -30 mV, -100 .. +99.6 mV, blocked from
outside by 1e-4 M with Kd(0) = 1e-4 M and z*delta = 0.8 at 296 K; the fit starts from Kd 3e-4 M.
The command's time is its whole process (start-up, files, fit, report) as CPU time; scipy's is
the minimisation alone. Also times `kestrevane-cli --help` and `dopnp --help`.
"""
import math
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import minimize

FARADAY, GAS = 96485.33212, 8.314462618  # C/mol, J/(mol K)
TEMPERATURE_K = 296.0
BLOCKER_M = 1e-4
POINTS = 500


def children_cpu_s():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_cpu_s(command, cwd, repeats, check=True):
    """Median process CPU time of a command, in seconds: perf's task clock where perf is
    installed (the kernel's user and system times may count whole scheduler ticks)."""
    times = []
    for _ in range(repeats):
        if shutil.which("perf"):
            out = subprocess.run(["perf", "stat", "-x,", "-e", "task-clock"] + command, cwd=cwd,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if check and out.returncode != 0:
                raise subprocess.CalledProcessError(out.returncode, command)
            line = [l for l in out.stderr.splitlines() if "task-clock" in l][-1]
            times.append(float(line.split(",")[0]) / 1e3)
            continue
        before = children_cpu_s()
        subprocess.run(command, cwd=cwd, check=check, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        times.append(children_cpu_s() - before)
    times.sort()
    return times[len(times) // 2]


def curve():
    v_mV = -100.0 + 0.4 * np.arange(POINTS)
    unblocked = 2.0 * (v_mV + 30.0)
    kd = 1e-4 * np.exp(0.8 * FARADAY * v_mV / (1000.0 * GAS * TEMPERATURE_K))
    return v_mV, unblocked, unblocked / (1.0 + BLOCKER_M / kd)


def scipy_fit_s(v_mV, unblocked, blocked, repeats):
    def sum_of_squares(p):
        kd0, zd, scale = p
        kd = abs(kd0) * np.exp(zd * FARADAY * v_mV / (1000.0 * GAS * TEMPERATURE_K))
        model = unblocked * scale / (1.0 + BLOCKER_M / kd)
        return float(np.sum((model - blocked) ** 2))

    times = []
    for _ in range(repeats):
        start = time.process_time()
        result = minimize(sum_of_squares, [3e-4, 3.0 * 0.8, 1.0], method="Nelder-Mead",
                          options={"xatol": 1e-10, "fatol": 1e-12, "maxfev": 20000})
        times.append(time.process_time() - start)
    times.sort()
    return times[len(times) // 2], result


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    v_mV, unblocked, blocked = curve()
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(root, "examples", "param.def"), work)
        with open(os.path.join(work, "block.iv"), "w") as out:
            out.write("WOODHULL\n")
            for v, i, b in zip(v_mV, unblocked, blocked):
                out.write(f"{v / 1000.0:.6f}, {i:.6f}, {b:.6f}\n")
        fit = [cli, "fit", "-d", "block.iv", "--block", "external", "--kd", "3e-4",
               "--temperature", str(TEMPERATURE_K), "--rng-seed", "1"]
        cli_s = run_cpu_s(fit, work, repeats)
        help_s = run_cpu_s([cli, "--help"], work, repeats)
        dopnp = os.path.join(os.path.dirname(cli), "dopnp")
        dopnp_help_s = run_cpu_s([dopnp, "--help"], work, repeats, False) if os.path.exists(dopnp) else math.nan
    scipy_s, result = scipy_fit_s(v_mV, unblocked, blocked, repeats)
    print(f"kestrevane-cli fit (500 points, whole process): {cli_s * 1e3:7.2f} ms CPU")
    print(f"scipy Nelder-Mead in process:                   {scipy_s * 1e3:7.2f} ms CPU "
          f"({result.nfev} evaluations, Kd {abs(result.x[0]):.4g} M)")
    print(f"ratio: {cli_s / scipy_s:.2f}")
    print(f"kestrevane-cli --help: {help_s * 1e3:.2f} ms CPU; dopnp --help: {dopnp_help_s * 1e3:.2f} "
          f"ms CPU; ratio {help_s / dopnp_help_s:.2f}")


if __name__ == "__main__":
    main()
