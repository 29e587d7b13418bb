"""Many fits or I-V curves at once, on the workers of a Dask cluster or in a local process pool.

Each job runs in a worker process with its own copy of the parameters; results come back in
the order of the jobs. A job that fails gives a ``JobError`` in its place and the others go on;
a job whose local worker died is run once more on a new worker before it is given up. Ctrl+C
cancels the jobs not yet started and raises KeyboardInterrupt. A fit in a batch runs its starts
on one thread unless its job says ``threads=``, so that the workers share the processors.

    from dask.distributed import Client, LocalCluster
    client = Client(LocalCluster(n_workers=2, threads_per_worker=1))
    results = kestrevane.batch.fit_many(jobs, client=client)

The same code runs on a cluster with ``Client("scheduler-address:8786")``; the workers need
the kestrevane module and the files the jobs name.
"""

import concurrent.futures as _futures
import multiprocessing as _multiprocessing
import os as _os
import sys as _sys
from concurrent.futures.process import BrokenProcessPool as _BrokenProcessPool

__all__ = ["JobError", "fit_many", "iv_many"]


class JobError(Exception):
    """The error of one job, in its place among the results: the message of the exception the
    job raised, and that exception's type name in ``kind`` ("WorkerDied" when the worker
    process running it died twice)."""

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
    import kestrevane

    job = dict(job)
    job.setdefault("threads", 1)
    return _guarded(kestrevane.fit, **job)


def _iv_job(path, options):
    import kestrevane

    return _guarded(kestrevane.iv, path, **options)


class _Progress:
    """A line of text on standard error: "done/total done"."""

    def __init__(self, total, shown):
        self.total, self.shown, self.done = total, shown, 0

    def step(self):
        self.done += 1
        if not self.shown:
            return
        _sys.stderr.write(f"\r{self.done}/{self.total} done")
        if self.done == self.total:
            _sys.stderr.write("\n")
        _sys.stderr.flush()


def _context():
    # Fresh interpreters, not forks: the parent may hold threads (a fit's, a cluster client's).
    return _multiprocessing.get_context("spawn")


def _run_alone(function, args):
    """One job on a worker of its own; JobError when that worker dies too."""
    with _futures.ProcessPoolExecutor(max_workers=1, mp_context=_context()) as pool:
        try:
            return pool.submit(function, *args).result()
        except _BrokenProcessPool:
            return JobError("the worker process running this job died, twice", "WorkerDied")


def _local(function, arguments, workers, progress):
    workers = workers or _os.cpu_count() or 1
    results = [None] * len(arguments)
    lost = []
    pool = _futures.ProcessPoolExecutor(max_workers=workers, mp_context=_context())
    try:
        futures = {pool.submit(function, *args): k for k, args in enumerate(arguments)}
        for future in _futures.as_completed(futures):
            k = futures[future]
            try:
                results[k] = future.result()
                progress.step()
            except _BrokenProcessPool:
                lost.append(k)
    except KeyboardInterrupt:
        pool.shutdown(wait=False, cancel_futures=True)
        raise
    pool.shutdown(wait=True)
    # A dead worker takes the pool's queue with it: its jobs run again, each on a new worker.
    with _futures.ThreadPoolExecutor(max_workers=workers) as retries:
        again = {retries.submit(_run_alone, function, arguments[k]): k for k in sorted(lost)}
        for future in _futures.as_completed(again):
            results[again[future]] = future.result()
            progress.step()
    return results


def _on_cluster(client, function, arguments, progress):
    import distributed

    columns = list(zip(*arguments))
    futures = client.map(function, *columns, pure=False)
    try:
        for _ in distributed.as_completed(futures):
            progress.step()
        return client.gather(futures)
    except KeyboardInterrupt:
        client.cancel(futures)
        raise


def _run(function, arguments, client, workers, progress):
    if not arguments:
        return []
    shown = _Progress(len(arguments), progress)
    if client is not None:
        return _on_cluster(client, function, arguments, shown)
    return _local(function, arguments, workers, shown)


def fit_many(jobs, client=None, workers=None, progress=True):
    """Runs ``kestrevane.fit(**job)`` for every job (a dict of ``fit``'s arguments).

    client: a ``dask.distributed.Client``; without one the jobs run in a pool of ``workers``
    local processes (default: one per processor). Returns the results in job order, each a
    FitResult or a ``JobError``. Parameters go to the workers as ``Params`` (pickled exactly) or
    as the path of a parameter file the workers can read. progress: a line of text on standard
    error counting the jobs done."""
    return _run(_fit_job, [(dict(job),) for job in jobs], client, workers, progress)


def iv_many(recordings, client=None, workers=None, progress=True, **options):
    """Runs ``kestrevane.iv`` for every recording, as ``fit_many`` runs fits.

    Each recording is a path, or a dict of ``iv``'s arguments with its "path" (its own window,
    sweeps, ...); ``options`` are the arguments every recording shares."""
    arguments = []
    for item in recordings:
        own = dict(item) if isinstance(item, dict) else {"path": item}
        path = own.pop("path")
        arguments.append((_os.fspath(path), {**options, **own}))
    return _run(_iv_job, arguments, client, workers, progress)
