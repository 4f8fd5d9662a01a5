"""The Python package over a real session: typed reads, refusals with
qvsim's messages, snapshots, traces, saved states, and one process per
simulator."""

import json
import math
import subprocess
import struct
from datetime import timedelta
from pathlib import Path

import pytest

from qvsim import RequestRefused, SessionEnded, Simulator, Ticks


def test_values_are_typed_and_exact(qvsim: Simulator) -> None:
    qvsim.set("RAW_06", 2235)
    qvsim.run(cycles=1)
    value = qvsim["AI_01.VALUE"]
    assert isinstance(value, float)
    assert struct.pack("<f", value) == qvsim.bits("AI_01.VALUE").to_bytes(4, "little")  # the float itself, no rounding
    delay = qvsim["OO2_1.DIFF_TIME"]
    assert isinstance(delay, Ticks) and delay.ticks == 9_545_456 and delay == timedelta(seconds=8)
    assert qvsim["OO2_1.VALID"] in (True, False) and isinstance(qvsim["AI_01.STATUS"], int)
    qvsim.force("AI_01.VALUE_SEL", math.nan)
    qvsim.run(cycles=1)
    assert math.isnan(qvsim["AI_01.VALUE"])


def test_time_is_written_exactly_or_refused(qvsim: Simulator) -> None:
    qvsim.force("OO2_1.DIFF_TIME", timedelta(seconds=2))
    qvsim.run(cycles=1)
    assert qvsim["OO2_1.DIFF_TIME"].ticks == 2 * 1_193_182
    qvsim.force("OO2_1.DIFF_TIME", Ticks(119_318))
    qvsim.run(cycles=1)
    assert qvsim["OO2_1.DIFF_TIME"].ticks == 119_318
    with pytest.raises(RequestRefused, match="'0.1s' is not a whole number of ticks .* write 119318ticks or 119319ticks"):
        qvsim.force("OO2_1.DIFF_TIME", timedelta(milliseconds=100))  # 119318.2 ticks: never rounded
    with pytest.raises(ValueError):
        qvsim.request("set", name="RAW_06", value=float("inf"))  # no JSON text for it: refused before sending


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda s: s.set("OO2_1.VALUE", 1.0), "write its host variables instead (ALL_NO_SUBST"),
        (lambda s: s.set("RAW_6", 1), "unknown name 'RAW_6' (did you mean RAW_06"),
        (lambda s: s.run("50ms"), "run 50ms is not a whole number of cycles at a period of 100ms"),
        (lambda s: s.release("RAW_06"), "RAW_06 is not forced here; release has nothing to do"),
        (lambda s: s.restore("never"), "no snapshot 'never' is taken before this line"),
    ],
)
def test_refusals_carry_qvsims_message_and_the_session_goes_on(qvsim: Simulator, call, message: str) -> None:
    with pytest.raises(RequestRefused) as refused:
        call(qvsim)
    assert message in str(refused.value) and str(refused.value).startswith("session:")
    assert qvsim.run(cycles=1).ns == 100_000_000


def test_snapshot_restores_on_exit_and_traces_return_rows(qvsim: Simulator) -> None:
    qvsim.set("RAW_06", 2234)
    qvsim.run(cycles=2)
    with qvsim.snapshot():
        qvsim.set("RAW_06", 0)
        rows = qvsim.trace(["RAW_06", "AI_01.STATUS"], cycles=2)
    assert [(r["time"].ns, r["cycle"], r["RAW_06"], r["AI_01.STATUS"]) for r in rows] == [
        (300_000_000, 3, 0, 1),
        (400_000_000, 4, 0, 1),
    ]
    assert qvsim.time.ns == 200_000_000 and qvsim["RAW_06"] == 2234
    assert qvsim.rows() == []  # tracing stopped with the run


def test_a_saved_state_loads_in_another_simulator(qvsim: Simulator, tmp_path: Path) -> None:
    qvsim.set("RAW_06", 669)
    qvsim.run("1s")
    qvsim.save_state(tmp_path / "state")
    with Simulator() as other:
        other.load_state(tmp_path / "state")
        assert other.time.ns == 1_000_000_000 and other["AI_01.STATUS"] == 0x01
    qvsim.set("RAW_06", 2234)
    qvsim.run(cycles=1)
    assert qvsim["AI_01.STATUS"] == 0x00  # the other process shared nothing with this one


def test_a_closed_simulator_says_so() -> None:
    sim = Simulator()
    sim.close()
    with pytest.raises(SessionEnded):
        sim.run(cycles=1)


def test_a_missing_module_or_a_program_that_ends_is_said(tmp_path: Path) -> None:
    with pytest.raises(RequestRefused, match="no_such_module"):
        Simulator(module=str(tmp_path / "no_such_module.so"), map=str(tmp_path / "no_such_module.vars"))
    with pytest.raises(SessionEnded, match=r"qvsim session ended \(exit status 1\)"):
        Simulator(qvsim="/bin/false")


def test_the_session_process_answers_each_line_and_ends_at_close(qvsim: Simulator) -> None:
    huge = '{"id": 2, "request": "echo", "text": "' + "x" * (1 << 20) + '"}'
    lines = f'{{"id": 1, "request": "run", "cycles": 1}}\n\nnot json\n{huge}\n{{"request": "close"}}\n{{"id": 9, "request": "status"}}\n'
    done = subprocess.run([qvsim.program, "session"], input=lines, capture_output=True, text=True, timeout=60)
    answers = [json.loads(line) for line in done.stdout.splitlines()]
    assert [(a.get("id"), a["ok"]) for a in answers] == [(1, True), (None, False), (None, False), (None, True)]
    assert answers[1]["error"] == "session:3: the request is not JSON (one object per line)"
    assert answers[2]["error"] == "session:4: the request is longer than 1 MiB; it was not read"
    assert done.returncode == 0, "nothing is read after close"
    bad = subprocess.run([qvsim.program, "session", "--bogus"], capture_output=True, text=True, timeout=60)
    assert bad.returncode == 2 and "qvsim: session: unknown option --bogus" in bad.stderr
