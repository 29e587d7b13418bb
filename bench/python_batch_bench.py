#!/usr/bin/env python3
"""100 barrier fits through kestrevane.batch.fit_many on a LocalCluster of 2 worker processes,
against the same 100 fits through the command line, one process each (2 at a time, as the
cluster has 2 workers).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_batch_bench.py [--fits 100]
"""

import argparse
import os
import pathlib
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

import distributed

import kestrevane as kv

ROOT = pathlib.Path(__file__).resolve().parents[1]
EXAMPLES = ROOT / "examples"
FIT = dict(free="barrier_ga1,barrier_ga2", starts=2)


def cli_fit(cli, seed):
    command = [cli, "fit", "--model", "barrier", "-p", "param.def", "-d", "na_mvpa.iv@2",
               "--free", FIT["free"], "--starts", str(FIT["starts"]), "--rng-seed", str(seed),
               "--json"]
    subprocess.run(command, cwd=EXAMPLES, check=True, capture_output=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--fits", type=int, default=100)
    parser.add_argument("--cli", default=str(ROOT / "build" / "bin" / "kestrevane-cli"))
    args = parser.parse_args()
    os.chdir(EXAMPLES)
    jobs = [dict(model="barrier", params="param.def", curves=["na_mvpa.iv@2"], rng_seed=seed + 1,
                 **FIT) for seed in range(args.fits)]

    started = time.perf_counter()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            ready = time.perf_counter()
            results = kv.batch.fit_many(jobs, client=client, progress=False)
            done = time.perf_counter()
    failed = [r for r in results if isinstance(r, kv.batch.JobError)]
    assert not failed, failed[0]

    cli_started = time.perf_counter()
    with ThreadPoolExecutor(max_workers=2) as pool:
        list(pool.map(lambda seed: cli_fit(args.cli, seed), range(1, args.fits + 1)))
    cli_done = time.perf_counter()

    cluster_s, total_s, cli_s = done - ready, done - started, cli_done - cli_started
    print(f"{args.fits} barrier fits")
    print(f"  fit_many on LocalCluster(2): {cluster_s:.2f} s fits, {total_s:.2f} s with start-up")
    print(f"  kestrevane-cli, 2 at a time: {cli_s:.2f} s")
    print(f"  command line / fit_many: {cli_s / cluster_s:.2f} (with start-up {cli_s / total_s:.2f})")


if __name__ == "__main__":
    main()
