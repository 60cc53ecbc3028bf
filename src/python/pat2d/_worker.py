"""A sweep's worker process: python -m pat2d._worker. It reads pieces of a
sweep (its options' texts, the first trial and the count) from standard
input and answers each with what the trials add to the table, or with the
reason they failed, until its input ends. Messages are
multiprocessing.connection's: a length, then a pickle."""

import os
import signal
import sys
from multiprocessing.connection import Connection

# Ctrl-C reaches every process of the terminal's group; the caller alone
# answers it, by ending its workers.
signal.signal(signal.SIGINT, signal.SIG_IGN)


def _end_with_parent():
    """Ends this worker when its parent ends, however it ends: killed in the
    middle of a piece, the parent closes no pipe that the worker would read
    before the piece is done. On Linux the kernel sends SIGKILL at the
    parent's death; elsewhere the closed pipe ends the worker between pieces."""
    if not sys.platform.startswith("linux"):
        return
    import ctypes

    pr_set_pdeathsig = 1
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)
    # The parent may have died before the line above: then this process has
    # a new parent already.
    if os.getppid() != int(os.environ.get("PAT2D_PARENT", os.getppid())):
        os._exit(1)


_end_with_parent()

import pat2d  # noqa: E402  (after the signal: importing takes a moment)


def main():
    tasks = Connection(os.dup(sys.stdin.fileno()), writable=False)
    answers = Connection(os.dup(sys.stdout.fileno()), readable=False)
    # Anything else written to standard output goes to standard error.
    os.dup2(sys.stderr.fileno(), sys.stdout.fileno())
    while True:
        try:
            options, first, count = tasks.recv()
        except EOFError:
            return
        try:
            answers.send((True, pat2d._run_piece(options, first, count)))
        except Exception as failure:  # handed to the caller, which raises it
            answers.send((False, f"{type(failure).__name__}: {failure}"))


main()
