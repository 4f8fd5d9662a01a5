"""Values as the program holds them, for Python: TIME as exact ticks that
also read as a ``timedelta``, simulated time as exact nanoseconds."""

from __future__ import annotations

import math
from datetime import timedelta
from typing import Any, Dict, Union

TICKS_PER_SECOND = 1193182

Value = Union[bool, int, float, timedelta, str]


class Ticks(timedelta):
    """A TIME value: exactly ``ticks`` runtime clock ticks; as a
    ``timedelta`` it is the nearest microsecond (a tick is 0.838 us)."""

    ticks: int

    def __new__(cls, ticks: int) -> "Ticks":
        # Nearest microsecond, halves away from zero, in whole numbers.
        scaled = abs(ticks) * 2_000_000 + TICKS_PER_SECOND
        us = scaled // (2 * TICKS_PER_SECOND)
        self = super().__new__(cls, microseconds=us if ticks >= 0 else -us)
        self.ticks = ticks
        return self

    def __repr__(self) -> str:
        return f"Ticks({self.ticks})"


class SimTime(timedelta):
    """Simulated time: exactly ``ns`` nanoseconds from t = 0; as a
    ``timedelta`` it is the nearest microsecond below or at it."""

    ns: int

    def __new__(cls, ns: int) -> "SimTime":
        self = super().__new__(cls, microseconds=ns // 1000)
        self.ns = ns
        return self

    def __repr__(self) -> str:
        return f"SimTime(ns={self.ns})"


def from_typed(type_name: str, value: Any) -> Value:
    """A value as a session answers it, in its Python type."""
    if type_name == "REAL":
        return float(value)  # an exact number, or "nan", "inf", "-inf"
    if type_name == "TIME":
        return Ticks(int(value))
    if type_name == "BOOL":
        return bool(value)
    return int(value)


def duration_text(duration: Union[str, timedelta]) -> str:
    """A duration as a scenario writes it: text as given, a timedelta as
    its exact decimal seconds ("0.1s")."""
    if isinstance(duration, str):
        return duration
    if isinstance(duration, timedelta):
        us = duration // timedelta(microseconds=1)
        sign, us = ("-" if us < 0 else ""), abs(us)
        fraction = f"{us % 1_000_000:06d}".rstrip("0")
        return f"{sign}{us // 1_000_000}{'.' + fraction if fraction else ''}s"  # exact decimal seconds
    raise TypeError(f"a duration is text ('8s', '100ms') or a timedelta, not {type(duration).__name__}")


def value_json(value: Value) -> Any:
    """A value to write, as the session takes it: a number, true or false,
    or its text ("16#08", "nan"); a timedelta as a duration."""
    if isinstance(value, bool) or isinstance(value, int):
        return value
    if isinstance(value, float):
        if math.isnan(value):
            return "nan"
        if math.isinf(value):
            return "inf" if value > 0 else "-inf"
        return value
    if isinstance(value, Ticks):
        return f"{value.ticks}ticks"
    if isinstance(value, (str, timedelta)):
        return duration_text(value)
    raise TypeError(f"cannot write a {type(value).__name__}: give a number, a bool, a timedelta or the value's text")


def described(entry: Dict[str, Any]) -> Value:
    """The typed value of one entry of a read answer."""
    return from_typed(entry["type"], entry["value"])
