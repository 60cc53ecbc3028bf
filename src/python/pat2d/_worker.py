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
