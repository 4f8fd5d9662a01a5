"""The README's worked examples as Python tests, each on a fresh simulator
(the ``qvsim`` fixture), and the calibration sweep as parametrised cases."""

from datetime import timedelta

import pytest

from qvsim import CheckFailed, Simulator

# Every channel a median group needs, at 50.0 %.
FIFTY_PERCENT = 2234
CHANNELS = ("RAW_06", "RAW_02", "RAW_0E", "RAW_24", "RAW_2A", "RAW_2E")


def test_a_wire_break_and_its_recovery(qvsim: Simulator) -> None:
    for name in CHANNELS:
        qvsim.set(name, FIFTY_PERCENT)
    qvsim.run("1s")
    qvsim.expect_errors(0)
    qvsim.hold("OO2_1.VALID == TRUE and OO2_1.VALUE == 50.0", "2s")
    qvsim.set("RAW_06", 0)  # the wire breaks
    qvsim.run(cycles=1)
    assert qvsim["AI_01.STATUS"] == 0x01 and qvsim["AI_01.LOW_OK"] is False
    assert qvsim["OO2_1.STATUS"] == 0x04 and qvsim["OO2_1.VALUE"] == 1111.0
    assert qvsim["MED_1.VALID"] is True  # the median group goes on with its two other channels
    qvsim.hold("OO2_1.VALID == FALSE", "5s")
    qvsim.set("RAW_06", FIFTY_PERCENT)  # mended
    mended = qvsim.time
    held = qvsim.wait("OO2_1.VALID == TRUE", between=("100ms", "100ms"))
    assert held - mended == timedelta(milliseconds=100)
    assert qvsim["OO2_1.VALUE"] == 50.0
    assert qvsim.errors() == {}  # no division by zero on the way


def test_two_transmitters_drifting_apart(qvsim: Simulator) -> None:
    qvsim.set("RAW_06", FIFTY_PERCENT)
    qvsim.set("RAW_02", FIFTY_PERCENT)
    qvsim.run(cycles=1)
    qvsim.ramp("RAW_02", 2234, 2334, over="10s")  # one count per cycle
    warned = qvsim.wait("OO2_1.WARN_DIFF == TRUE", between=("1.5s", "1.5s"))
    delayed = qvsim.wait("OO2_1.NO_WARN == FALSE", between=("8s", "8s"))
    assert (warned.ns, delayed.ns) == (1_600_000_000, 9_600_000_000)
    assert "OO2_1.NO_WARN == FALSE met at t = 9.600 s (80 cycles after 1.600 s)" in qvsim.lines[-1]
    qvsim.wait("OO2_1.STATUS == 16#08", between=("1.5s", "1.5s"))
    assert qvsim["OO2_1.VALUE"] == 1111.0


# The calibration sweep of AI_01: raw counts, the value and the status.
@pytest.mark.parametrize(
    "raw, percent, status",
    [
        (745, 0.0, 0x00),
        (1490, 25.0168, 0x00),
        (2234, 50.0, 0x00),
        (3723, 100.0, 0x00),
        (670, -2.51846886, 0x00),
        (669, 1111.0, 0x01),
        (3910, 1111.0, 0x02),
    ],
)
def test_calibration_point(qvsim: Simulator, raw: int, percent: float, status: int) -> None:
    qvsim.set("RAW_06", raw)
    qvsim.run(cycles=1)
    assert qvsim["AI_01.VALUE"] == pytest.approx(percent, abs=1e-4)
    assert qvsim["AI_01.STATUS"] == status


def test_a_failed_expectation_raises_with_its_line(qvsim: Simulator) -> None:
    qvsim.set("RAW_06", FIFTY_PERCENT)
    qvsim.run(cycles=1)
    with pytest.raises(CheckFailed) as failed:
        qvsim.expect("AI_01.VALUE == 40.0")
    assert str(failed.value).endswith(": expected AI_01.VALUE == 40.0, actual AI_01.VALUE = 50 (t = 0.100 s, cycle 1)")
    assert isinstance(failed.value, AssertionError)
