"""Many fits or I-V curves at once, on the workers of a Dask cluster or in a local process pool.

Each job runs in a worker process with its own copy of the parameters; results come back in
the order of the jobs. A job that fails gives a ``JobError`` in its place and the others go on.

    from dask.distributed import Client, LocalCluster
    client = Client(LocalCluster(n_workers=2, threads_per_worker=1))
    results = kestrevane.batch.fit_many(jobs, client=client)

The same code runs on a cluster with ``Client("scheduler-address:8786")``; the workers need
the kestrevane module and the files the jobs name.
"""

import concurrent.futures
import multiprocessing
import os
import sys

from . import _core

__all__ = ["JobError", "fit_many", "iv_many"]


class JobError(Exception):
    """The error of one job, in its place among the results: the message of the exception the
    job raised, and that exception's type name in ``kind``."""

    def __init__(self, message, kind="KestrevaneError"):
        super().__init__(message, kind)
        self.message = message
        self.kind = kind

    def __str__(self):
        return self.message


def _guarded(function, *args, **kwargs):
    try:
        return function(*args, **kwargs)
    except KeyboardInterrupt:
        raise
    except Exception as error:  # every failure of a job is that job's result
        return JobError(str(error), type(error).__name__)


def _fit_job(job):
    return _guarded(_core.fit, **job)


def _iv_job(path, options):
    return _guarded(_core.iv, path, **options)


def _text_progress(done, total):
    sys.stderr.write(f"\r{done}/{total} done")
    if done == total:
        sys.stderr.write("\n")
    sys.stderr.flush()


def _local(function, arguments, workers, progress):
    workers = workers or os.cpu_count() or 1
    # Fresh interpreters, not forks: the parent may hold threads (a fit's, a cluster client's).
    context = multiprocessing.get_context("spawn")
    results = [None] * len(arguments)
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers, mp_context=context) as pool:
        futures = {pool.submit(function, *args): k for k, args in enumerate(arguments)}
        finished = concurrent.futures.as_completed(futures)
        bar = None
        if progress:
            try:
                from tqdm import tqdm

                bar = tqdm(total=len(arguments))
            except ImportError:
                pass
        for done, future in enumerate(finished, start=1):
            results[futures[future]] = future.result()
            if bar is not None:
                bar.update(1)
            elif progress:
                _text_progress(done, len(arguments))
        if bar is not None:
            bar.close()
    return results


def _on_cluster(client, function, arguments, progress):
    columns = list(zip(*arguments)) if arguments else []
    futures = client.map(function, *columns, pure=False)
    if progress:
        from distributed import progress as dask_progress

        dask_progress(futures)
    return client.gather(futures)


def _run(function, arguments, client, workers, progress):
    if not arguments:
        return []
    if client is not None:
        return _on_cluster(client, function, arguments, progress)
    return _local(function, arguments, workers, progress)


def fit_many(jobs, client=None, workers=None, progress=True):
    """Runs ``kestrevane.fit(**job)`` for every job (a dict of ``fit``'s arguments).

    client: a ``dask.distributed.Client``; without one the jobs run in a pool of ``workers``
    local processes (default: one per processor). Returns the results in job order, each a fit
    report or a ``JobError``. Parameters go to the workers as ``Params`` (pickled exactly) or as
    the path of a parameter file the workers can read."""
    jobs = [dict(job) for job in jobs]
    return _run(_fit_job, [(job,) for job in jobs], client, workers, progress)


def iv_many(paths, client=None, workers=None, progress=True, **options):
    """Runs ``kestrevane.iv(path, **options)`` for every path, as ``fit_many`` runs fits."""
    return _run(_iv_job, [(str(path), options) for path in paths], client, workers, progress)
