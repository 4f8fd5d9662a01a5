"""The exceptions of a session, each carrying qvsim's own message."""

from __future__ import annotations

from typing import List, Optional


class QvsimError(Exception):
    """Anything qvsim refused or reported; ``str()`` is qvsim's message."""


class RequestRefused(QvsimError):
    """A request qvsim did not apply (a bad name or value, a write it
    refuses, a duration that is no whole number of cycles...). The
    message is the one ``qvsim run`` gives for the same scenario line,
    at ``session:N`` (N: the request's line in the session)."""

    def __init__(self, message: str, messages: Optional[List[str]] = None) -> None:
        super().__init__(message)
        self.messages: List[str] = messages or [message]


class CheckFailed(QvsimError, AssertionError):
    """An expectation that did not hold (expect, wait, hold, expect
    errors): every failure as ``qvsim run`` prints it, with its
    ``session:N`` and time."""

    def __init__(self, failures: List[str]) -> None:
        super().__init__("\n".join(failures))
        self.failures: List[str] = failures


class SessionEnded(QvsimError):
    """The ``qvsim session`` process has ended (closed, or gone)."""
