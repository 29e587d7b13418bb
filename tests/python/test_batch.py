"""Batches of fits on a Dask cluster of worker processes and in a local process pool."""

import _thread
import os
import signal
import threading
import time

import pytest

import kestrevane as kv
from conftest import RECORDINGS
from test_module import barrier_curves, barrier_truth


@pytest.fixture(scope="module")
def jobs():
    truth = barrier_truth()
    curves = barrier_curves(truth)
    fits = [dict(model="barrier", params=truth, curves=curves, free=free, starts=2, rng_seed=seed)
            for free, seed in [("barrier_ga1", 1), ("barrier_ga2", 2),
                               ("barrier_ga1,barrier_dd3", 3), ("barrier_gb1", 4)]]
    refused = dict(model="barrier", params=truth, curves=curves, free="barrier_x")
    return fits, refused


def test_four_fits_on_a_local_cluster_equal_the_same_fits_in_sequence(jobs):
    distributed = pytest.importorskip("distributed")
    fits, refused = jobs
    in_sequence = [kv.fit(**job) for job in fits]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            results = kv.batch.fit_many(fits[:2] + [refused] + fits[2:], client=client,
                                        progress=False)
    assert [r.to_dict() for r in results[:2] + results[3:]] == [r.to_dict() for r in in_sequence]
    error = results[2]
    assert isinstance(error, kv.batch.JobError) and error.kind == "ValueError"
    assert "unknown variable 'barrier_x'" in str(error)


def test_a_local_pool_gives_results_in_job_order(jobs):
    fits, refused = jobs
    paths = [str(RECORDINGS / name) for name in ("model_vc_step.abf", "missing.abf")]
    results = kv.batch.iv_many(paths, workers=2, progress=False)
    assert results[0].to_dict() == kv.iv(paths[0]).to_dict()
    assert isinstance(results[1], kv.batch.JobError) and "missing.abf" in str(results[1])
    fitted = kv.batch.fit_many([fits[0], refused], workers=2, progress=False)
    assert fitted[0].to_dict() == kv.fit(**fits[0]).to_dict()
    assert isinstance(fitted[1], kv.batch.JobError)
    assert kv.batch.fit_many([], progress=False) == []


def square_or_die(value):
    """A job for the pool that kills its worker when given "die"."""
    if value == "die":
        os.kill(os.getpid(), signal.SIGKILL)
    return value * value


def slow_job(value, marker_folder):
    open(os.path.join(marker_folder, f"{value}.ran"), "w").close()
    time.sleep(0.2)
    return value


def test_a_dead_local_worker_costs_only_its_own_job():
    # The jobs the dead worker's pool still held run again on new workers.
    values = [1, 2, "die", 3, 4, 5, 6]
    results = kv.batch._run(square_or_die, [(v,) for v in values], None, 2, False)
    assert results[:2] + results[3:] == [1, 4, 9, 16, 25, 36]
    assert isinstance(results[2], kv.batch.JobError) and results[2].kind == "WorkerDied"


def test_ctrl_c_cancels_the_jobs_not_yet_started(tmp_path):
    timer = threading.Timer(0.5, _thread.interrupt_main)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        kv.batch._run(slow_job, [(k, str(tmp_path)) for k in range(200)], None, 1, False)
    timer.join()
    assert len(list(tmp_path.glob("*.ran"))) < 200


def test_iv_many_takes_options_per_recording():
    step = RECORDINGS / "model_vc_step.abf"
    results = kv.batch.iv_many([step, {"path": step, "window": (150.0, 200.0)}], workers=2,
                               progress=False, baseline=(0.0, 10.0))
    assert [r.to_dict() for r in results] == [
        kv.iv(step, baseline=(0.0, 10.0)).to_dict(),
        kv.iv(step, window=(150.0, 200.0), baseline=(0.0, 10.0)).to_dict()]
