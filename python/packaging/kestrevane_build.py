"""The package's build backend: setuptools' own, taken from the system's packages where the build
runs in an isolated environment that has none (pip's default without an index), so that
`pip install .` downloads nothing."""

import os
import sys


def _system_setuptools():
    try:
        from setuptools import build_meta
    except ImportError:
        version = f"python{sys.version_info.major}.{sys.version_info.minor}"
        for folder in (os.path.join(sys.base_prefix, "lib", "python3", "dist-packages"),
                       os.path.join(sys.base_prefix, "lib", version, "site-packages")):
            if os.path.isdir(os.path.join(folder, "setuptools")):
                sys.path.append(folder)
                break
        from setuptools import build_meta
    return build_meta


_setuptools = _system_setuptools()

build_wheel = _setuptools.build_wheel
build_sdist = _setuptools.build_sdist
prepare_metadata_for_build_wheel = _setuptools.prepare_metadata_for_build_wheel
build_editable = getattr(_setuptools, "build_editable", None)


def get_requires_for_build_wheel(config_settings=None):
    return []  # setuptools and wheel come from the system


def get_requires_for_build_sdist(config_settings=None):
    return []
