"""A time limit on each test, so that a test that hangs fails by name instead of holding the whole run until
CI's own limit ends it.

    with watchdog.limit(seconds, "firefox: test_x", on_expiry=kill_the_browser):
        ...

Past the limit, the Python stack of every thread goes to standard error, on_expiry runs (it ends what the
test waits on: the browser), and TimedOut is raised in the main thread, wherever it stands: in a wait, a
socket read or a loop of pure Python. TimedOut is a BaseException, so that no `except Exception` of the
code under test takes it for a failure of its own. Until the block is left, TimedOut is raised again every
REPEAT_SECONDS, since a subtest records the first as its own failure and lets the test go on.

A main thread that never comes back to Python (a call into C that never returns) runs no signal handler:
for that, faulthandler's own thread prints the stacks once the grace period after the limit has passed too,
and ends the process with status 1. The run fails, and nothing waits for CI's limit. What the process
started is left to the caller to end (scripts/web-test.sh runs each engine in a process group of its own).

Only the main thread can take signals, and unittest runs every test there.
"""

import contextlib
import faulthandler
import os
import signal
import sys
import time

# After the limit, how often what still runs is interrupted again.
REPEAT_SECONDS = 10


def grace_seconds():
    """Past the limit, the time a test gets to end by itself (its clean-ups quit the browser) before the
    process ends: 60 s, or LOOPGRAPH_WATCHDOG_GRACE."""
    return float(os.environ.get("LOOPGRAPH_WATCHDOG_GRACE", "60"))


class TimedOut(BaseException):
    """A test that ran past its limit."""


@contextlib.contextmanager
def limit(seconds, name, on_expiry=None):
    """Runs the block under a limit of seconds; name says in the failure what ran over."""
    started = time.monotonic()

    expired = False

    def expire(signum, frame):
        nonlocal expired
        if expired:
            # A subtest takes the first interruption for its own failure and the test goes on: each later
            # step is interrupted too, until the block is left.
            raise TimedOut(f"{name} ran past its limit of {seconds:.0f} s, and is still running")
        expired = True
        print(f"\n== watchdog: {name} ran past its limit of {seconds:.0f} s; the stack of every thread:",
              file=sys.stderr, flush=True)
        faulthandler.dump_traceback(file=sys.stderr, all_threads=True)
        signal.setitimer(signal.ITIMER_REAL, REPEAT_SECONDS, REPEAT_SECONDS)
        if on_expiry:
            try:
                on_expiry()
            except Exception as error:  # what the test waits on may be gone already
                print(f"== watchdog: ending {name} failed: {error!r}", file=sys.stderr, flush=True)
        raise TimedOut(f"{name} ran past its limit of {seconds:.0f} s")

    previous = signal.signal(signal.SIGALRM, expire)
    signal.setitimer(signal.ITIMER_REAL, seconds)
    # The process itself is on a clock too, kept by a thread of faulthandler's own: a main thread that never
    # comes back to Python, where no signal handler can run, still ends the run.
    faulthandler.dump_traceback_later(seconds + grace_seconds(), exit=True, file=sys.stderr)
    try:
        yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
        faulthandler.cancel_dump_traceback_later()
        if time.monotonic() - started > seconds:
            print(f"== watchdog: {name} ended {time.monotonic() - started - seconds:.1f} s after its limit",
                  file=sys.stderr, flush=True)


def kill_descendants(keep=()):
    """Kills every process below this one, but the pids in keep and their own descendants: what a test
    started and may have left waiting (a browser, its driver)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    todo, doomed = list(children.get(os.getpid(), [])), []
    while todo:
        pid = todo.pop()
        if pid in keep:
            continue
        doomed.append(pid)
        todo += children.get(pid, [])
    for pid in doomed:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)
    return doomed
