"""pat2d's exact runs from Python.

A Hopfield network of 250 neurons learns 25 x 10 pictures and restores
damaged copies. This package runs the project's own C++ engine, so that
every result is the one that pat2d-replay and pat2d-sweep give for the same
choices, as Python data:

    report(10, 50, 5, seed=4711)                    # pat2d-replay --report
    trace(10, 50, 5, random_pictures=6)             # pat2d-replay --csv, as a numpy array:
                                                    # six random pictures, not pat2d's six
    sweep(noise="0:100:5", rule="hebb,dense:3")     # pat2d-sweep --csv, as numpy columns

Options are the tools' options in Python's spelling; absent ones are the
tools' defaults. A choice that a tool refuses raises ValueError with the
tool's own line.
"""

import numbers
import os
import subprocess
import sys
import time

from . import _pat2d

__version__ = _pat2d.__version__
__all__ = ["PICTURES", "report", "trace", "sweep", "read_report"]

ROWS, COLUMNS = _pat2d.rows, _pat2d.columns

def _numpy():
    # numpy is imported when first needed: a sweep's worker processes never
    # need it and start faster without it.
    import numpy

    return numpy


def _bits_to_array(bits):
    np = _numpy()
    cells = np.frombuffer(bits.encode("ascii"), dtype=np.uint8) - ord("0")
    return cells.reshape(-1, ROWS, COLUMNS)


def __getattr__(name):
    # PICTURES: pat2d's six pictures, an array of shape (6, 25, 10), 1 black
    # and 0 white; made at first use.
    if name == "PICTURES":
        pictures = _bits_to_array(_pat2d.table_pictures())
        pictures.flags.writeable = False
        globals()["PICTURES"] = pictures
        return pictures
    raise AttributeError(f"module 'pat2d' has no attribute '{name}'")


def _is_whole(value):
    return isinstance(value, numbers.Integral) and not isinstance(value, bool)


# ---- options -----------------------------------------------------------------


def _whole(value, name):
    """One whole-number option as the tool's text, or None when not given.
    Numbers that are not whole (10.5, 10.0, NaN) and texts ("10") are bad
    values, refused alike with ValueError; other kinds are TypeError."""
    if value is None:
        return None
    if _is_whole(value):
        return str(value)
    if isinstance(value, (numbers.Number, str, bytes)) and not isinstance(value, bool):
        raise ValueError(f"{name} must be a whole number, not {value!r}")
    raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")


def _list(value, name):
    """A list option: the sweep's syntax as it stands, or a sequence of whole
    numbers joined as the tool's comma list."""
    if value is None or isinstance(value, str):
        return value
    if _is_whole(value):
        return str(value)
    try:
        items = list(value)
    except TypeError:
        raise TypeError(f"{name} must be a list in the tool's syntax or a sequence "
                        f"of whole numbers, not {type(value).__name__}") from None
    return ",".join(_whole(item, name) for item in items)


def _names(value, name):
    """A rule or update option: a name, or for the sweep a list of names."""
    if value is None or isinstance(value, str):
        return value
    try:
        return ",".join(str(item) for item in value)
    except TypeError:
        raise TypeError(f"{name} must be a name or a sequence of names") from None


def _seeds(value):
    """--seeds: "FIRST:LAST", a range of step 1, or a (first, last) pair."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, range) and value.step == 1 and len(value) > 0:
        return f"{value.start}:{value.stop - 1}"
    if isinstance(value, (tuple, list)) and len(value) == 2:
        return f"{_whole(value[0], 'seeds')}:{_whole(value[1], 'seeds')}"
    raise TypeError("seeds must be 'FIRST:LAST', a range of step 1 or a (first, last) pair")


def _pictures(pictures, random_pictures, listed):
    """The stored pictures as (picture file text, its name, random count):
    pictures may be a picture file's text (str or bytes), a path
    (os.PathLike), an int K for K random pictures, or an array of shape
    (K, 25, 10) of 0/1 or booleans."""
    random_text = (_list if listed else _whole)(random_pictures, "random_pictures")
    if pictures is None:
        return None, "pictures", random_text
    if _is_whole(pictures):
        if random_text is not None:
            raise ValueError(f"{_tool(listed)}: --pictures excludes --random-pictures")
        return None, "pictures", str(pictures)
    if isinstance(pictures, (str, bytes)):
        if ("\n" if isinstance(pictures, str) else b"\n") not in pictures:
            # A picture file's text has a line per row: one without a line
            # break is most likely a file's name.
            raise ValueError(f"pictures: {pictures!r} is not a picture file's text (it has no "
                             f"line break); give a file's name as a pathlib.Path")
        return pictures, "pictures", random_text
    if isinstance(pictures, os.PathLike):
        path = os.fspath(pictures)
        with open(path, "rb") as file:
            return file.read(), os.fsdecode(path), random_text
    return _grids(pictures), "pictures", random_text


def _grids(pictures):
    """An array of shape (K, 25, 10) of 0/1 or booleans as a picture file's text."""
    np = _numpy()
    cells = np.asarray(pictures)
    most = _pat2d.picture_most
    if cells.ndim != 3 or cells.shape[1:] != (ROWS, COLUMNS) or not 1 <= len(cells) <= most:
        raise ValueError(f"pictures must have the shape (K, {ROWS}, {COLUMNS}) with K from 1 to "
                         f"{most}, not {cells.shape}")
    if cells.dtype != np.bool_:
        if not np.issubdtype(cells.dtype, np.number) or not np.isin(cells, (0, 1)).all():
            raise ValueError("pictures must hold 0 and 1 (or booleans) only")
    bits = np.where(cells.astype(bool), ord("1"), ord("0")).astype(np.uint8)
    return _pat2d.grids(bits.tobytes().decode("ascii"))


def _tool(listed):
    return "pat2d-sweep" if listed else "pat2d-replay"


def _run(kind, iterations, noise_level, noise_iterations, seed, pictures, random_pictures,
         rule, update):
    text, name, random_text = _pictures(pictures, random_pictures, False)
    return _pat2d.run(kind, _whole(iterations, "iterations"), _whole(noise_level, "noise_level"),
                      _whole(noise_iterations, "noise_iterations"), _whole(seed, "seed"), text,
                      random_text, name, _names(rule, "rule"), _names(update, "update"))


# ---- one run -----------------------------------------------------------------


def report(iterations, noise_level, noise_iterations, *, seed=None, pictures=None,
           random_pictures=None, rule=None, update=None):
    """What ``pat2d-replay --report`` writes: every presented and settled
    picture of the run as grids of 1 and 0.

    The first three are pat2d's answers: the quiet run that ends a recall
    (1..20000), the noise level in percent (0..100) and the noise iterations
    (1..100). seed is the random source's (pat2d's own run: 4711, the
    default); pictures the stored pictures (see the package); rule and
    update the learning rule and update order, as in the tool.
    """
    return _run("report", iterations, noise_level, noise_iterations, seed, pictures,
                random_pictures, rule, update)


def trace(iterations, noise_level, noise_iterations, *, seed=None, pictures=None,
          random_pictures=None, rule=None, update=None, csv=False):
    """Every step of the run that changed a neuron: the rows of
    ``pat2d-replay --csv`` as a numpy structured array with its columns
    presentation, step, neuron, state and energy, or with csv=True its
    exact text. Energies are whole numbers (int64, or Python ints beyond
    it) under hebb and dense:n, and float64 under the rules whose energies
    are reals (storkey, projection, exp; the CSV writes them with six
    decimals). Options as for report().
    """
    if csv:
        return _run("csv", iterations, noise_level, noise_iterations, seed, pictures,
                    random_pictures, rule, update)
    _run("trace", iterations, noise_level, noise_iterations, seed, pictures, random_pictures,
         rule, update)
    np = _numpy()
    presentation, step, neuron, state, energy, millionths = _pat2d.trace_columns()
    if isinstance(energy, bytes):
        energies, energy_type = np.frombuffer(energy, dtype=np.int64), np.int64
    elif millionths:
        energies, energy_type = np.array([float(e) for e in energy]), np.float64
    else:
        energies, energy_type = [int(e) for e in energy], object
    rows = np.empty(len(presentation) // 4, dtype=[
        ("presentation", np.int32), ("step", np.int64), ("neuron", np.int16),
        ("state", np.int8), ("energy", energy_type)])
    rows["presentation"] = np.frombuffer(presentation, dtype=np.int32)
    rows["step"] = np.frombuffer(step, dtype=np.int64)
    rows["neuron"] = np.frombuffer(neuron, dtype=np.int16)
    rows["state"] = np.frombuffer(state, dtype=np.int8)
    rows["energy"] = energies
    return rows


def read_report(text):
    """A report's grids as an array of shape (2K, 2, 25, 10) of 1 and 0:
    for each presentation, its presented and its settled picture."""
    if isinstance(text, os.PathLike):
        with open(text, "rb") as file:
            text = file.read()
    bits = _pat2d.parse(text, "report").replace("\n", "")
    grids = _bits_to_array(bits)
    if len(grids) % 4 != 0:
        raise ValueError(f"report: a report holds 4K grids (2K presentations, each presented "
                         f"and settled), not {len(grids)}")
    return grids.reshape(-1, 2, ROWS, COLUMNS)


# ---- sweeps --------------------------------------------------------------------

# The sweep that this process runs pieces of, as a worker: its options and
# the engine's sweep, kept from one piece to the next.
_worker = (None, None)


def _run_piece(options, first, count):
    """Runs trials first .. first + count - 1 of the sweep that options (its
    lists and pictures as the tool's texts, in the order Sweep.begin takes
    them) describes, in this process, and returns what they add to the
    table: the text that the caller's sweep merges."""
    global _worker
    if _worker[0] != options:
        table = _pat2d.Sweep()
        table.begin(*options)
        _worker = (options, table)
    return _worker[1].run(first, count)


class _Progress:
    """The sweep's progress: tqdm's bar where it is installed, else the
    tool's own line on standard error."""

    def __init__(self, total, shown):
        self.total, self.done, self.bar = total, 0, None
        self.shown = shown
        self.started = self.last = time.monotonic()
        if shown:
            try:
                from tqdm.auto import tqdm
                self.bar = tqdm(total=total, unit="trials", desc="pat2d-sweep")
            except ImportError:
                pass

    def add(self, trials):
        self.done += trials
        if not self.shown:
            return
        if self.bar is not None:
            self.bar.update(trials)
            return
        now = time.monotonic()
        if now - self.last >= 0.1:
            self.last = now
            line = _pat2d.progress_text(self.done, self.total, now - self.started)
            sys.stderr.write("\r\033[K" + line)
            sys.stderr.flush()

    def close(self):
        if self.bar is not None:
            self.bar.close()
        elif self.shown:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()


def _pieces(trials, workers):
    """Splits the trials into pieces: several per worker, so that the work
    balances and the progress moves."""
    count = max(1, min(trials, workers * 16))
    bounds = [trials * k // count for k in range(count + 1)]
    return [(bounds[k], bounds[k + 1] - bounds[k]) for k in range(count)
            if bounds[k + 1] > bounds[k]]


def _table(text):
    """pat2d-sweep's CSV as a mapping of its columns to numpy arrays."""
    np = _numpy()
    lines = text.splitlines()
    names = lines[0].split(",")
    cells = [line.split(",") for line in lines[1:]]
    table = {}
    for k, name in enumerate(names):
        column = [row[k] for row in cells]
        try:
            table[name] = np.array([int(c) for c in column], dtype=np.int64)
        except ValueError:
            try:
                table[name] = np.array([float(c) for c in column], dtype=np.float64)
            except ValueError:
                table[name] = np.array(column, dtype=str)
    return table


def sweep(*, iterations=None, noise=None, noise_iterations=None, seeds=None, pictures=None,
          random_pictures=None, rule=None, update=None, jobs=None, executor=None, progress=True,
          csv=False):
    """Recall measured over many answer sets and seeds: the table of
    ``pat2d-sweep --csv`` as a mapping from its column names to numpy arrays
    (``pandas.DataFrame(table)`` makes a frame of it), or with csv=True its
    exact text.

    Lists take the tool's syntax ("0:100:5", "10,100") or a sequence of
    whole numbers; seeds "FIRST:LAST", a range or a pair; rule and update a
    comma list or a sequence of names. The trials run in jobs worker
    processes (by default one per core; with 1, in this process), or as
    pieces handed to executor (any
    concurrent.futures.Executor, a cluster's included); the table is the
    same for any. progress=False hides the progress bar.
    """
    text, name, random_text = _pictures(pictures, random_pictures, True)
    options = (_list(iterations, "iterations"), _list(noise, "noise"),
            _list(noise_iterations, "noise_iterations"), _seeds(seeds), text, random_text,
            name, _names(rule, "rule"), _names(update, "update"))
    if executor is not None and jobs is not None:
        raise ValueError("pat2d-sweep: jobs= and executor= exclude each other: the executor "
                         "decides how many pieces run at once")
    if executor is None:
        # The tool's default: a worker for each core this process may use.
        jobs = len(os.sched_getaffinity(0)) if jobs is None else int(_whole(jobs, "jobs"))
        if not 1 <= jobs <= 1024:
            raise ValueError(f"pat2d-sweep: --jobs: {jobs} is outside 1 to 1024")
    table = _pat2d.Sweep()
    trials = table.begin(*options)[0]
    shown = _Progress(trials, progress)
    try:
        if executor is not None:
            _sweep_on(executor, options, table, shown)
        elif jobs == 1:
            for first, count in _pieces(trials, 4):
                table.run(first, count)
                shown.add(count)
        else:
            _sweep_in_workers(min(jobs, trials), options, table, shown)
    finally:
        shown.close()
    result = table.table("csv")
    return result if csv else _table(result)


def _sweep_in_workers(jobs, options, table, shown):
    """Runs the sweep's pieces in jobs worker processes (pat2d._worker):
    fresh interpreters that import this package, not forks of this one, and
    that never run the caller's own script again."""
    from multiprocessing.connection import Connection, wait

    package = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.environ.get("PYTHONPATH")
    env = {**os.environ, "PYTHONPATH": package + (os.pathsep + path if path else ""),
           "PAT2D_PARENT": str(os.getpid())}
    workers = []
    try:
        for _ in range(jobs):
            process = subprocess.Popen([sys.executable, "-m", "pat2d._worker"], env=env,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            workers.append((process,
                            Connection(os.dup(process.stdin.fileno()), readable=False),
                            Connection(os.dup(process.stdout.fileno()), writable=False)))
        pieces = _pieces(shown.total, jobs)
        busy = {}  # the answering end of each busy worker: its piece's count
        for worker in workers:
            if pieces:
                first, count = pieces.pop(0)
                worker[1].send((options, first, count))
                busy[worker[2]] = (worker, count)
        while busy:
            for ready in wait(list(busy)):
                worker, count = busy.pop(ready)
                try:
                    ok, answer = ready.recv()
                except EOFError:
                    raise RuntimeError("pat2d: a worker ended before its trials were done") \
                        from None
                if not ok:
                    raise RuntimeError(answer)
                table.merge(answer)
                shown.add(count)
                if pieces:
                    first, count = pieces.pop(0)
                    worker[1].send((options, first, count))
                    busy[ready] = (worker, count)
    except BaseException:
        for process, _, _ in workers:
            process.kill()
        raise
    finally:
        for process, tasks, answers in workers:
            tasks.close()
            answers.close()
            process.stdin.close()
            process.stdout.close()
            process.wait()


def _sweep_on(executor, options, table, shown):
    import concurrent.futures

    futures = {executor.submit(_run_piece, options, first, count): count
               for first, count in _pieces(shown.total, 8)}
    try:
        for future in concurrent.futures.as_completed(futures):
            table.merge(future.result())
            shown.add(futures[future])
    except BaseException:
        for future in futures:
            future.cancel()
        raise
