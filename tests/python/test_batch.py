"""Batches of fits on a Dask cluster of worker processes and in a local process pool."""

import numpy as np
import pytest

import kestrevane as kv
from conftest import RECORDINGS, plain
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
