"""The pytest plugin of qvsim: ``.qvs`` scenario files collected as tests
(one item per file, run by ``qvsim run``, a failure showing every failed
expectation with its ``file:line``), and the ``qvsim`` fixture, a fresh
:class:`~qvsim.Simulator` for each test.

Registered through the ``pytest11`` entry point once the package is
installed; from a checkout, ``PYTHONPATH=python pytest -p qvsim.pytest_plugin``.
Every item is its own process, so ``pytest -n 4`` (pytest-xdist) gives the
results of a serial run.
"""

from __future__ import annotations

import subprocess
from pathlib import Path
from typing import Iterator, List, Optional, Tuple

import pytest

from .locate import find_qvsim
from .simulator import Simulator

# qvsim run's exit statuses, as the README lists them.
_RESULTS = {0: "PASS", 1: "FAIL", 2: "bad input", 3: "HALTED", 4: "CHECKED NOTHING", 5: "INTERRUPTED"}


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("qvsim", "qvsim scenarios and simulations")
    group.addoption("--qvsim", default=None, help="the qvsim program (default: $QVSIM, the PATH, the checkout's build)")
    group.addoption("--qvsim-module", default=None, help="the code module (default: beside qvsim)")
    group.addoption("--qvsim-map", default=None, help="the variable map (default: beside the module)")
    parser.addini("qvsim_parts", "folder names whose .qvs files are included parts, not scenarios", type="args",
                  default=["parts"])


def _options(config: pytest.Config) -> List[str]:
    out: List[str] = []
    if config.getoption("qvsim_module"):
        out += ["--module", config.getoption("qvsim_module")]
    if config.getoption("qvsim_map"):
        out += ["--map", config.getoption("qvsim_map")]
    return out


def pytest_collect_file(file_path: Path, parent: pytest.Collector) -> Optional[pytest.Collector]:
    if file_path.suffix != ".qvs":
        return None
    parts = set(parent.config.getini("qvsim_parts"))
    if parts.intersection(file_path.parent.parts[-1:]):
        return None  # a part that scenarios include, with parameters
    return ScenarioFile.from_parent(parent, path=file_path)


class ScenarioFile(pytest.File):
    """A scenario file: one test, run whole."""

    def collect(self) -> Iterator[pytest.Item]:
        yield ScenarioItem.from_parent(self, name=self.path.name)


class ScenarioFailed(Exception):
    """A scenario that did not pass: qvsim run's result and what it printed."""

    def __init__(self, result: str, output: str) -> None:
        super().__init__(result)
        self.result = result
        self.output = output


class ScenarioItem(pytest.Item):
    """A scenario run by ``qvsim run``: passes only on PASS."""

    def runtest(self) -> None:
        program = find_qvsim(self.config.getoption("qvsim"))
        done = subprocess.run([program, "run", *_options(self.config), str(self.path)], capture_output=True,
                              encoding="utf-8", errors="replace", timeout=3600)
        if done.returncode != 0:
            result = _RESULTS.get(done.returncode, f"exit status {done.returncode}")
            # The banner (the module's path and version) aside: the failures, then the result line.
            lines = done.stdout.splitlines()[1:] + done.stderr.splitlines()
            raise ScenarioFailed(result, "\n".join(lines))

    def repr_failure(self, excinfo: pytest.ExceptionInfo[BaseException], style: Optional[str] = None) -> str:
        if isinstance(excinfo.value, ScenarioFailed):
            return f"{self.path.name}: {excinfo.value.result}\n{excinfo.value.output}"
        return super().repr_failure(excinfo)

    def reportinfo(self) -> Tuple[Path, Optional[int], str]:
        return self.path, None, f"scenario {self.path.name}"


@pytest.fixture
def qvsim(request: pytest.FixtureRequest) -> Iterator[Simulator]:
    """A fresh simulation for the test, in its own qvsim session, closed after it."""
    config = request.config
    with Simulator(qvsim=config.getoption("qvsim"), module=config.getoption("qvsim_module"),
                   map=config.getoption("qvsim_map")) as sim:
        yield sim
