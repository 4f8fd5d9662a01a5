"""Finding the qvsim program: as given, the ``QVSIM`` environment variable,
``qvsim`` on the PATH, or the build folder of the checkout this package
sits in."""

from __future__ import annotations

import os
import shutil
from pathlib import Path
from typing import Optional

# The checkout's build folders, in the order they are tried.
_PRESETS = ("release", "debug", "asan", "coverage")


def find_qvsim(given: Optional[str] = None) -> str:
    """The path of the qvsim program to run; FileNotFoundError says where
    it was looked for when there is none."""
    if given:
        return given
    from_env = os.environ.get("QVSIM")
    if from_env:
        return from_env
    on_path = shutil.which("qvsim")
    if on_path:
        return on_path
    checkout = Path(__file__).resolve().parent.parent.parent
    names = ("qvsim.exe", "qvsim") if os.name == "nt" else ("qvsim",)
    for preset in _PRESETS:
        for name in names:
            candidate = checkout / "build" / preset / "bin" / name
            if candidate.is_file():
                return str(candidate)
    raise FileNotFoundError(
        "qvsim not found: give its path (Simulator(qvsim=...) or pytest --qvsim), set QVSIM, put it on the PATH, "
        f"or build the checkout ({checkout / 'build' / 'release' / 'bin' / 'qvsim'})"
    )
