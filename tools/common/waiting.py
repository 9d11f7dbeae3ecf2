"""Waiting on what a program shows: polls with a generous deadline, never a fixed sleep."""

import time

# Generous: a loaded machine (sanitizer builds, tests side by side) may take seconds where an
# idle one takes milliseconds.
TIMEOUT = 20.0
POLL = 0.03


class NotShown(Exception):
    """A window's pixels cannot be read now: it is unmapped, or partly off the screen, as for a
    moment while it changes size."""


def wait_until(predicate, timeout=TIMEOUT, what="the condition"):
    """Polls until predicate returns something true and returns it; fails with what was last seen.

    predicate returns (value, description): value is the outcome, description says what the
    last look found, for the failure message. A look that finds the window not shown counts as
    one that found nothing yet.
    """
    deadline = time.monotonic() + timeout
    while True:
        try:
            value, seen = predicate()
        except NotShown as hidden:
            value, seen = None, f"the window not shown ({hidden})"
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout:.0f} s for {what}; last seen: {seen}")
        time.sleep(POLL)
