import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
RECORDINGS = ROOT / "tests" / "data" / "recordings"


def plain(value):
    """A report with its NumPy arrays as lists, to compare with parsed JSON."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, dict):
        return {key: plain(item) for key, item in value.items()}
    if isinstance(value, list):
        return [plain(item) for item in value]
    return value


@pytest.fixture(scope="session")
def cli_path():
    path = os.environ.get("KESTREVANE_CLI", str(ROOT / "build" / "bin" / "kestrevane-cli"))
    if not os.access(path, os.X_OK):
        pytest.fail(f"the command line is not built: {path}")
    return path


@pytest.fixture
def cli(cli_path, tmp_path):
    """Runs the command line in a scratch folder; returns (status, stdout, stderr)."""

    def run(*arguments, cwd=None):
        done = subprocess.run([cli_path, *map(str, arguments)], cwd=cwd or tmp_path,
                              capture_output=True, text=True, timeout=300)
        return done.returncode, done.stdout, done.stderr

    return run


@pytest.fixture
def cli_json(cli):
    def run(*arguments, cwd=None):
        status, out, err = cli(*arguments, "--json", cwd=cwd)
        assert status == 0, err
        return json.loads(out)

    return run
