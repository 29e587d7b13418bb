"""The module as Python users get it: installed with pip into a fresh virtual environment, and the
worked notebook run from start to end."""

import os
import pathlib
import subprocess
import sys

import nbclient
import nbformat

from conftest import EXAMPLES, ROOT

NOTEBOOK = EXAMPLES / "analysis.ipynb"


def test_the_notebook_is_stored_without_outputs_and_runs_clean():
    notebook = nbformat.read(NOTEBOOK, as_version=4)
    code = [cell for cell in notebook.cells if cell.cell_type == "code"]
    assert code and all(not c.outputs and c.execution_count is None for c in code)
    nbclient.NotebookClient(notebook, timeout=600, kernel_name="python3",
                            resources={"metadata": {"path": str(EXAMPLES)}}).execute()
    errors = [o for c in code for o in c.outputs if o.output_type == "error"]
    assert not errors, errors
    printed = "".join(o.get("text", "") for c in code for o in c.outputs)
    assert "8 fits" in printed and "Converged." in printed


def test_pip_installs_the_module_without_an_index(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
    environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    environment["PIP_NO_INDEX"] = "1"
    subprocess.run([venv / "bin" / "pip", "install", "--quiet", ROOT], check=True,
                   env=environment, cwd=tmp_path, timeout=3000)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    done = subprocess.run([venv / "bin" / "python", "-c",
                           "import kestrevane as kv, pathlib; print(kv.__version__); "
                           "print(pathlib.Path(kv.__file__).parent.parent); "
                           f"print(kv.run('ghk', {str(EXAMPLES / 'param.def')!r}).vrev_mV is not None)"],
                          env=environment, cwd=elsewhere, capture_output=True, text=True,
                          check=True)
    version, folder, ran = done.stdout.split("\n")[:3]
    assert version == kv_version() and ran == "True"
    assert pathlib.Path(folder).is_relative_to(venv)


def kv_version():
    import kestrevane

    return kestrevane.__version__
