"""One simulation of the program, driven through a ``qvsim session``
process: each method is one request, answered before it returns."""

from __future__ import annotations

import itertools
import json
import os
import subprocess
import tempfile
from datetime import timedelta
from types import TracebackType
from typing import Any, Dict, List, Optional, Sequence, Tuple, Type, Union

from .errors import CheckFailed, RequestRefused, SessionEnded
from .locate import find_qvsim
from .values import SimTime, Value, described, duration_text, from_typed, value_json

Duration = Union[str, timedelta]
Path = Union[str, "os.PathLike[str]"]


class Simulator:
    """One simulation in its own ``qvsim session`` process (the module is
    32-bit and keeps static state, so simulations never share one).

    ``qvsim`` is the program (found as :func:`find_qvsim` finds it);
    ``module`` and ``map`` as ``qvsim run`` takes them (default: the module
    beside qvsim, the map beside the module). Nothing runs a cycle unless
    asked: after construction the program is initialised at t = 0.
    """

    def __init__(self, qvsim: Optional[Path] = None, module: Optional[Path] = None, map: Optional[Path] = None) -> None:
        self.program = find_qvsim(None if qvsim is None else os.fspath(qvsim))
        self._ids = itertools.count(1)
        # Standard error into a file, which never fills up as a pipe would.
        self._stderr = tempfile.TemporaryFile()
        self._process: Optional[subprocess.Popen] = subprocess.Popen(
            [self.program, "session"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self._stderr,
            encoding="utf-8",
            errors="replace",
        )
        self.lines: List[str] = []  # what wait met, echo lines and notes, as qvsim run prints them
        load: Dict[str, Any] = {}
        if module is not None:
            load["module"] = os.fspath(module)
        if map is not None:
            load["map"] = os.fspath(map)
        try:
            self.info: Dict[str, Any] = self.request("load", **load)
        except BaseException:
            self.close()
            raise

    # The protocol.

    def request(self, kind: str, **fields: Any) -> Dict[str, Any]:
        """Sends one request and returns its answer; a refused one raises
        :class:`RequestRefused`, a failed check :class:`CheckFailed`."""
        process = self._process
        if process is None or process.stdin is None or process.stdout is None:
            raise SessionEnded("the session is closed")
        ident = next(self._ids)
        try:
            process.stdin.write(json.dumps({"id": ident, "request": kind, **fields}, allow_nan=False) + "\n")
            process.stdin.flush()
            line = process.stdout.readline()
        except (BrokenPipeError, OSError):
            line = ""
        if not line:
            raise SessionEnded(self._ended())
        answer = json.loads(line)
        if answer.get("id") != ident:
            raise SessionEnded(f"the session answered request {answer.get('id')!r} for {ident}")
        if not answer.get("ok"):
            raise RequestRefused(answer.get("error", "refused"), answer.get("errors"))
        self.lines.extend(answer.get("lines", []))
        if answer.get("passed") is False:
            raise CheckFailed(answer.get("failures", [answer.get("message", "")]))
        return answer

    def _ended(self) -> str:
        process = self._process
        self._process = None
        if process is None:
            return "the session is closed"
        try:
            process.wait(timeout=10)  # its output has ended: so, all but always, has it
        except subprocess.TimeoutExpired:
            process.kill()
        process.communicate()
        self._stderr.seek(0)
        err = self._stderr.read().decode("utf-8", "replace").strip()
        return f"qvsim session ended (exit status {process.returncode}){': ' + err if err else ''}"

    def close(self) -> None:
        """Ends the session and its process."""
        process = self._process
        if process is None:
            return
        try:
            self.request("close")
        except (SessionEnded, RequestRefused):
            pass
        self._process = None
        try:
            process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
        self._stderr.close()

    def __enter__(self) -> "Simulator":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException], tb: Optional[TracebackType]) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_process", None) is not None:
            self._process.kill()
            self._process.communicate()

    # Writes.

    def set(self, name: str, value: Value) -> None:
        """``set NAME = VALUE``: writes a host variable once."""
        self.request("set", name=name, value=value_json(value))

    def __setitem__(self, name: str, value: Value) -> None:
        self.set(name, value)

    def force(self, name: str, value: Value) -> None:
        """``force NAME = VALUE``: at its force point in every cycle, until released."""
        self.request("force", name=name, value=value_json(value))

    def release(self, name: Optional[str] = None) -> None:
        """``release NAME``, or ``release all`` without a name."""
        if name is None:
            self.request("release", all=True)
        else:
            self.request("release", name=name)

    def ramp(self, name: str, start: Value, end: Value, over: Duration) -> None:
        """``ramp NAME from START to END over DURATION``."""
        self.request("ramp", name=name, **{"from": value_json(start), "to": value_json(end)}, over=duration_text(over))

    def play(self, table: Path) -> None:
        """``play FILE.csv``: host inputs from a table, from now on."""
        self.request("play", file=os.fspath(table))

    # Time.

    def run(self, duration: Optional[Duration] = None, *, cycles: Optional[int] = None) -> SimTime:
        """``run 8s`` or ``run N cycles``; returns the simulated time after it."""
        if (duration is None) == (cycles is None):
            raise TypeError("run takes a duration or cycles=N")
        if cycles is not None:
            answer = self.request("run", cycles=cycles)
        else:
            answer = self.request("run", duration=duration_text(duration))
        return SimTime(answer["time_ns"])

    def init(self, reason: Union[int, str, None] = None) -> None:
        """``init``, ``init reason N``, ``init cold`` or ``init warm``."""
        self.request("init") if reason is None else self.request("init", reason=reason)

    def period(self, duration: Duration) -> None:
        """``period DURATION``: the cycle period from now on."""
        self.request("period", duration=duration_text(duration))

    def clock_start(self, ticks: int) -> None:
        """``clock start N ticks``: the runtime clock at t = 0 (before time passes)."""
        self.request("clock_start", ticks=ticks)

    @property
    def time(self) -> SimTime:
        """Simulated time now."""
        return SimTime(self.request("status")["time_ns"])

    @property
    def cycle(self) -> int:
        """Cycles run so far."""
        return int(self.request("status")["cycle"])

    # Reads.

    def read(self, *names: str) -> Dict[str, Dict[str, Any]]:
        """Each name's entry: ``type``, ``value`` (as sent), ``bits`` and ``text``."""
        return self.request("read", names=list(names))["values"]

    def __getitem__(self, name: str) -> Value:
        """The value in its Python type: REAL a float (exactly the float's
        value), BOOL a bool, TIME :class:`Ticks`, the others an int."""
        return described(self.read(name)[name])

    def bits(self, name: str) -> int:
        """The variable's exact bits (a REAL's IEEE 754 pattern)."""
        return int(self.read(name)[name]["bits"], 16)

    def errors(self) -> Dict[int, int]:
        """The module's error reports so far, by number (140: REAL division by zero)."""
        return {int(k): int(v) for k, v in self.request("errors")["total"].items()}

    # Checks: each raises CheckFailed when it does not hold.

    def expect(self, condition: str) -> None:
        """``expect COND``."""
        self.request("expect", condition=condition)

    def expect_errors(self, count: int = 0, op: str = "==", error: Optional[int] = None) -> None:
        """``expect errors [N] OP COUNT``: error reports since the last such check."""
        fields: Dict[str, Any] = {"op": op, "count": count}
        if error is not None:
            fields["error"] = error
        self.request("expect_errors", **fields)

    def wait(self, condition: str, within: Optional[Duration] = None,
             between: Optional[Tuple[Duration, Duration]] = None) -> SimTime:
        """``wait COND within D`` (or ``between A and B``); returns the time it held at."""
        if (within is None) == (between is None):
            raise TypeError("wait takes within= or between=")
        if within is not None:
            answer = self.request("wait", condition=condition, within=duration_text(within))
        else:
            answer = self.request("wait", condition=condition, between=[duration_text(d) for d in between])
        return SimTime(answer["time_ns"])

    def hold(self, condition: str, duration: Duration) -> None:
        """``hold COND for D``."""
        self.request("hold", condition=condition, **{"for": duration_text(duration)})

    def command(self, line: str) -> Dict[str, Any]:
        """Any one scenario line, as a scenario file would hold it."""
        return self.request("command", line=line)

    def echo(self, text: str) -> None:
        """``echo TEXT``: a line with the simulated time, into :attr:`lines`."""
        self.request("echo", text=text)

    # State.

    def snapshot(self, name: Optional[str] = None) -> "Snapshot":
        """``snapshot NAME`` now; ``with sim.snapshot():`` restores it on exit."""
        return Snapshot(self, name or f"python_{next(self._ids)}")

    def restore(self, name: str) -> None:
        """``restore NAME``."""
        self.request("restore", name=name)

    def save_state(self, path: Path) -> None:
        """The whole state into a file, as ``qvsim run --save-state`` writes it."""
        self.request("save_state", path=os.fspath(path))

    def load_state(self, path: Path) -> None:
        """Starts again from a saved state, as ``qvsim run --load-state`` does."""
        self.request("load_state", path=os.fspath(path))

    # Outputs.

    def coverage(self, on: bool = True) -> None:
        """Element coverage on (the debug gate opens) or off."""
        self.request("coverage", on=on)

    def coverage_report(self) -> Dict[str, Any]:
        """``summary`` (text, as qvsim run --coverage writes it) and ``report`` (its JSON)."""
        answer = self.request("coverage_report")
        return {"summary": answer["summary"], "report": answer["report"]}

    def trace(self, signals: Sequence[str], run: Optional[Duration] = None,
              cycles: Optional[int] = None) -> List[Dict[str, Value]]:
        """Traces the signals after every cycle from now on (an empty list
        stops). Given ``run`` or ``cycles``, runs that long, stops tracing
        and returns the rows of that run; otherwise returns the rows of the
        signals traced before, not fetched yet (none are dropped)."""
        earlier = _rows_of(self.request("trace", signals=list(signals)))
        if run is None and cycles is None:
            return earlier
        try:
            self.run(run, cycles=cycles)
            return self.rows()
        finally:
            self.request("trace", signals=[])

    def rows(self) -> List[Dict[str, Value]]:
        """The rows traced since the last call: ``time`` (:class:`SimTime`),
        ``cycle`` and each signal's value in its Python type."""
        return _rows_of(self.request("rows"))


def _rows_of(answer: Dict[str, Any]) -> List[Dict[str, Value]]:
    if answer["lost"]:
        raise RequestRefused(f"{answer['lost']} traced rows were not kept: fetch the rows more often")
    out: List[Dict[str, Value]] = []
    for row in answer["rows"]:
        entry: Dict[str, Value] = {"time": SimTime(row[0]), "cycle": row[1]}
        for name, type_name, value in zip(answer["signals"], answer["types"], row[2:]):
            entry[name] = from_typed(type_name, value)
        out.append(entry)
    return out


class Snapshot:
    """A snapshot taken when made; as a context manager, restored on exit."""

    def __init__(self, sim: Simulator, name: str) -> None:
        self.sim = sim
        self.name = name
        sim.request("snapshot", name=name)

    def restore(self) -> None:
        """Back to the snapshot: its time, state, forces and tables."""
        self.sim.restore(self.name)

    def __enter__(self) -> "Snapshot":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException], tb: Optional[TracebackType]) -> None:
        if self.sim._process is not None:
            self.restore()
