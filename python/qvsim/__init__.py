"""Drive the qvsim simulator from Python.

A :class:`Simulator` is one ``qvsim session`` process: one simulation of the
application program, driven request by request, with the messages of
``qvsim run``::

    from qvsim import Simulator

    with Simulator() as sim:
        sim.set("RAW_06", 2234)
        sim.set("RAW_02", 2234)
        sim.run("1s")
        assert sim["OO2_1.VALUE"] == 50.0
        sim.wait("OO2_1.VALID == TRUE", within="1s")

The pytest plugin (:mod:`qvsim.pytest_plugin`) collects ``.qvs`` files as
tests and gives each test a fresh simulator as the ``qvsim`` fixture.
"""

from .errors import CheckFailed, QvsimError, RequestRefused, SessionEnded
from .locate import find_qvsim
from .simulator import Simulator, Snapshot
from .values import SimTime, Ticks, TICKS_PER_SECOND

__all__ = [
    "CheckFailed",
    "QvsimError",
    "RequestRefused",
    "SessionEnded",
    "SimTime",
    "Simulator",
    "Snapshot",
    "Ticks",
    "TICKS_PER_SECOND",
    "find_qvsim",
]
