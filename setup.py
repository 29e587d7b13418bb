"""Builds the compiled part of the kestrevane package with CMake and puts it beside the package's
Python files; the package's description is in pyproject.toml."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

ROOT = pathlib.Path(__file__).resolve().parent


class BuildWithCMake(build_py):
    """The package's files, and `kestrevane._core` built for the interpreter running the build."""

    def run(self):
        super().run()
        version = f"{sys.version_info.major}.{sys.version_info.minor}"
        environment = dict(os.environ)
        environment.setdefault("CCACHE_DIR", str(pathlib.Path.home() / ".cache/kestrevane-ccache"))
        # KESTREVANE_CMAKE_BUILD names a configured build of the project for this interpreter
        # (the tests use the one they run in); otherwise a build of its own is configured.
        given = os.environ.get("KESTREVANE_CMAKE_BUILD")
        build = pathlib.Path(given) if given else ROOT / "build" / f"pip-python{version}"
        if not given:
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), *generator,
                            # The flags of scripts/build.sh, so that the shared compiler cache serves.
                            "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG",
                            "-DKESTREVANE_BUILD_UI=OFF",
                            "-DKESTREVANE_BUILD_TESTS=OFF", "-DKESTREVANE_BUILD_BENCH=OFF",
                            f"-DPython_EXECUTABLE={sys.executable}"],
                           check=True, env=environment)
        subprocess.run(["cmake", "--build", str(build), "--target", "kestrevane_core",
                        "-j", str(os.cpu_count() or 1)], check=True, env=environment)
        built = sorted((build / "python" / "kestrevane").glob("_core*.so"))
        if not built:
            raise RuntimeError(f"CMake built no kestrevane._core in {build}")
        target = pathlib.Path(self.build_lib) / "kestrevane"
        target.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built[-1], target / built[-1].name)


class CompiledDistribution(Distribution):
    """A package with a compiled module: its wheel is for this platform and interpreter."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithCMake}, distclass=CompiledDistribution)
