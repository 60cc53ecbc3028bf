"""pat2d's exact runs from Python.

A Hopfield network learns black-and-white pictures (pat2d's: 250 neurons,
25 x 10 pictures; here any size up to 128 x 128) and restores damaged
copies. This package runs the project's own C++ engine, so that every
result is the one that pat2d-replay and pat2d-sweep give for the same
choices, as Python data:

    report(10, 50, 5, seed=4711)                    # pat2d-replay --report
    trace(10, 50, 5, random_pictures=6)             # pat2d-replay --csv, as a numpy array:
                                                    # six random pictures, not pat2d's six
    sweep(noise="0:100:5", rule="hebb,dense:3")     # pat2d-sweep --csv, as numpy columns
    net = Network(pictures)                         # a network of your own pictures, kept
    net.recall(damaged).state                       # for recalls, energies and fields
    Network(pictures, rule="continuous").recall(damaged, beta=0.1).attention

Options are the tools' options in Python's spelling; absent ones are the
tools' defaults. A choice that the tools refuse raises ValueError in one
line that names the keyword, not the tool's option: "iterations: 0 is
outside 1 to 20000", "pictures excludes random_pictures". Storage that
cannot be had raises MemoryError("pat2d: ..."), any other failure of a
run RuntimeError("pat2d: ..."); Ctrl-C raises KeyboardInterrupt.
"""

import math
import numbers
import os
import sys
import threading
import time

from . import _pat2d

__version__ = _pat2d.__version__
__all__ = ["PICTURES", "RULES", "Network", "Recalled", "report", "trace", "sweep", "read_report"]

# The learning rules as the tools name them, a rule of degrees once a degree:
# ("hebb", "storkey", ..., "dense:2", ..., "exp").
RULES = _pat2d.rules()

ROWS, COLUMNS = _pat2d.rows, _pat2d.columns

def _numpy():
    # numpy is imported when first needed: a sweep's pieces on an executor's
    # worker processes never need it and start faster without it.
    import numpy

    return numpy


def _bits_to_array(bits, rows=ROWS, columns=COLUMNS):
    np = _numpy()
    cells = np.frombuffer(bits.encode("ascii"), dtype=np.uint8) - ord("0")
    return cells.reshape(-1, rows, columns)


def __getattr__(name):
    # PICTURES: pat2d's six pictures, an array of shape (6, 25, 10), 1 black
    # and 0 white; made at first use.
    if name == "PICTURES":
        pictures = _bits_to_array(_pat2d.table_pictures())
        pictures.flags.writeable = False
        globals()["PICTURES"] = pictures
        return pictures
    # theory: the replica-symmetric solution of the model (pat2d.theory),
    # imported at first use, as it needs numpy.
    if name == "theory":
        import importlib

        return importlib.import_module(".theory", __name__)
    raise AttributeError(f"module 'pat2d' has no attribute '{name}'")


def _is_whole(value):
    return isinstance(value, numbers.Integral) and not isinstance(value, bool)


# ---- options -----------------------------------------------------------------


def _whole(value, name):
    """One whole-number option as a Python int, or None when not given.
    Numbers that are not whole (10.5, 10.0, NaN) and texts ("10") are bad
    values, refused alike with ValueError; other kinds are TypeError. Whether
    the number is within its limits is the engine's check."""
    if value is None:
        return None
    if _is_whole(value):
        return int(value)
    if isinstance(value, (numbers.Number, str, bytes)) and not isinstance(value, bool):
        raise ValueError(f"{name} must be a whole number, not {value!r}")
    raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")


def _real(value, name):
    """A real option (a temperature, a beta): a real number (Python's or numpy's, whole ones too) as
    a float, or None when not given. Texts and other kinds are refused; its
    range is the engine's check."""
    if value is None:
        return None
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    if isinstance(value, (str, bytes)):
        raise ValueError(f"{name} must be a number, not {value!r}")
    raise TypeError(f"{name} must be a number, not {type(value).__name__}")


def _heat(temperature, sweeps, anneal):
    """The keywords of a recall's heat as the engine takes them."""
    return {"temperature": _real(temperature, "temperature"), "sweeps": _whole(sweeps, "sweeps"),
            "anneal": _real(anneal, "anneal")}


def _clamp(value):
    """clamp: True or False, "on" or "off"; for the sweep also a sequence of
    them or the tool's comma list."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, (bool, numbers.Integral)):
        return "on" if value else "off"
    try:
        return ",".join(_clamp(item) for item in value)
    except TypeError:
        raise TypeError("clamp must be True, False, 'on', 'off' or a sequence of them") from None


def _cue(known, hide, clamp, sweep):
    """The keywords of a partial cue as the engine takes them."""
    return {"known": _list(known, "known") if sweep else _whole(known, "known"),
            "hide": hide, "clamp": _clamp(clamp)}


def _reals(value, name):
    """A sweep's list of reals (temperatures, betas): the tool's text as it
    stands, a number, or a sequence of numbers as a tuple of floats."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return (float(value),)
    try:
        items = list(value)
    except TypeError:
        raise TypeError(f"{name} must be a list in the tool's syntax or a sequence of "
                        f"numbers, not {type(value).__name__}") from None
    return tuple(_real(item, name) for item in items)


def _real_state(beta, steps, sweep):
    """The keywords of the continuous rule as the engine takes them."""
    return {"beta": _reals(beta, "beta") if sweep else _real(beta, "beta"),
            "steps": _whole(steps, "steps")}


def _required(value, name):
    """An answer that must be given: a whole number."""
    if value is None:
        raise ValueError(f"{name} must be a whole number, not None")
    return _whole(value, name)


def _list(value, name):
    """A list option: the sweep's syntax as it stands, or a sequence of whole
    numbers as a tuple of ints."""
    if value is None or isinstance(value, str):
        return value
    if _is_whole(value):
        return (int(value),)
    try:
        items = list(value)
    except TypeError:
        raise TypeError(f"{name} must be a list in the tool's syntax or a sequence "
                        f"of whole numbers, not {type(value).__name__}") from None
    return tuple(_whole(item, name) for item in items)


def _names(value, name):
    """A rule or update option: a name, or for the sweep a list of names."""
    if value is None or isinstance(value, str):
        return value
    try:
        return tuple(str(item) for item in value)
    except TypeError:
        raise TypeError(f"{name} must be a name or a sequence of names") from None


def _seeds(value):
    """seeds: "FIRST:LAST", a range of step 1, or a (first, last) pair."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, range) and value.step == 1 and len(value) > 0:
        return (value.start, value.stop - 1)
    if isinstance(value, (tuple, list)) and len(value) == 2:
        return (_whole(value[0], "seeds"), _whole(value[1], "seeds"))
    raise TypeError("seeds must be 'FIRST:LAST', a range of step 1 or a (first, last) pair")


def _pictures(pictures, random_pictures, size, listed):
    """The stored pictures as the engine takes them: a dict of pictures
    ((name, rows, columns, int8 cells as bytes) or None), random_pictures
    and size. pictures may be a picture file's text (str or bytes), a path
    (os.PathLike), an int K for K random pictures, or an array of shape
    (K, R, C) of 0/1, -1/+1 or booleans; size ("RxC" or (R, C)) is the
    random pictures'. Which of them go together is the engine's check."""
    random_given = (_list if listed else _whole)(random_pictures, "random_pictures")
    options = {"pictures": None, "random_pictures": random_given, "size": _size(size)}
    if pictures is None:
        return options
    if _is_whole(pictures):
        count = int(pictures)
        if random_given is not None:
            # Both ask for random pictures: the engine refuses the pair.
            options["pictures"] = ("pictures", 1, 1, b"")
        else:
            options["random_pictures"] = (count,) if listed else count
        return options
    if isinstance(pictures, (str, bytes)):
        if ("\n" if isinstance(pictures, str) else b"\n") not in pictures:
            # A picture file's text has a line per row: one without a line
            # break is most likely a file's name.
            raise ValueError(f"pictures: {pictures!r} is not a picture file's text (it has no "
                             f"line break); give a file's name as a pathlib.Path")
        options["pictures"] = _parsed(pictures, "pictures")
        return options
    if isinstance(pictures, os.PathLike):
        path = os.fspath(pictures)
        with open(path, "rb") as file:
            options["pictures"] = _parsed(file.read(), os.fsdecode(path))
        return options
    cells = _picture_array(pictures)
    options["pictures"] = ("pictures", cells.shape[1], cells.shape[2],
                           _bipolar_rows(cells).tobytes())
    return options


def _parsed(text, name):
    """A picture file's text as (name, rows, columns, int8 cells as bytes)."""
    if isinstance(text, bytes):
        text = text.decode("utf-8", errors="replace")
    rows, columns, cells = _pat2d.parse(text, name)
    return (name, rows, columns, cells)


def _size(size):
    """size as the engine takes it: "RxC" or a pair (R, C) of ints."""
    if size is None or isinstance(size, str):
        return size
    if isinstance(size, (tuple, list)) and len(size) == 2:
        return (_whole(size[0], "size"), _whole(size[1], "size"))
    raise TypeError("size must be 'RxC' or a pair (rows, columns)")


def _picture_array(pictures, name="pictures"):
    """An array of shape (K, R, C) of 0/1, -1/+1 or booleans, as a boolean
    array; how many pictures of what size the engine takes is its check."""
    np = _numpy()
    cells = np.asarray(pictures)
    if cells.ndim != 3:
        raise ValueError(f"{name} must have the shape (K, R, C), not {cells.shape}")
    return _binary(cells, name)[0]


def _binary(cells, name):
    """cells (an array) as booleans, and the kind its values were given in:
    "bool", "01" (0 and 1) or "pm" (-1 and +1). Anything else is refused."""
    np = _numpy()
    if cells.dtype == np.bool_:
        return cells, "bool"
    if not (np.issubdtype(cells.dtype, np.integer) or np.issubdtype(cells.dtype, np.floating)):
        raise ValueError(f"{name} must hold 0 and 1, -1 and +1, or booleans, not "
                         f"{cells.dtype} values")
    if np.issubdtype(cells.dtype, np.floating) and np.isnan(cells).any():
        raise ValueError(f"{name} must hold 0 and 1, -1 and +1, or booleans, not NaN")
    ones = cells == 1
    if (ones | (cells == 0)).all():
        return ones, "01"
    if (ones | (cells == -1)).all():
        return ones, "pm"
    raise ValueError(f"{name} must hold 0 and 1, -1 and +1, or booleans only, not a mix or "
                     f"other values")


def _plus_minus(ones, dtype):
    """Booleans as -1 and +1 of dtype, made in place (no temporary of int64
    as large as the input times 8)."""
    out = ones.astype(dtype)
    out *= 2
    out -= 1
    return out


def _bipolar_rows(ones):
    """Booleans of shape (..., R, C) as int8 rows of -1 and +1, one a grid
    (counted, not inferred: grids of no cells are rows of none, for the
    engine to refuse)."""
    *grids, rows, columns = ones.shape
    return _plus_minus(ones, _numpy().int8).reshape(math.prod(grids), rows * columns)


def _run(kind, iterations, noise_level, noise_iterations, seed, pictures, random_pictures,
         rule, update, size, temperature=None, sweeps=None, anneal=None, known=None, hide=None,
         clamp=None, beta=None, steps=None):
    options = _pictures(pictures, random_pictures, size, False)
    options.update(_heat(temperature, sweeps, anneal))
    options.update(_cue(known, hide, clamp, False))
    options.update(_real_state(beta, steps, False))
    options.update(iterations=_required(iterations, "iterations"),
                   noise_level=_required(noise_level, "noise_level"),
                   noise_iterations=_required(noise_iterations, "noise_iterations"),
                   seed=_whole(seed, "seed"), rule=_names(rule, "rule"),
                   update=_names(update, "update"))
    for name in ("rule", "update"):
        if options[name] is not None and not isinstance(options[name], str):
            raise TypeError(f"{name} must be a name such as 'hebb', not a sequence")
    return _pat2d.run(kind, options)


# ---- one run -----------------------------------------------------------------


def report(iterations, noise_level, noise_iterations, *, seed=None, pictures=None,
           random_pictures=None, rule=None, update=None, size=None, temperature=None,
           sweeps=None, anneal=None, known=None, hide=None, clamp=None, beta=None, steps=None):
    """What ``pat2d-replay --report`` writes: every presented and settled
    picture of the run as grids of 1 and 0.

    The first three are pat2d's answers: the quiet run that ends a recall
    (1..20000), the noise level in percent (0..100) and the noise iterations
    (1..100). seed is the random source's (pat2d's own run: 4711, the
    default); pictures the stored pictures: a picture file's text, a path,
    or an array of shape (K, R, C) of 0/1 or booleans, of any size up to
    128 x 128; random_pictures K random pictures instead, of size ("RxC" or
    (R, C); 25 x 10 when not given); rule and update the learning rule and
    update order, as in the tool. temperature (0 to 10; 0, pat2d's own
    recall, by default) makes each step take its neuron's state by chance,
    for sweeps sweeps (1 to 100000, default 100), the iterations unread;
    anneal (above 0, up to 10), in its place, cools from it to 0 over the
    sweeps and then recalls as at 0. known (1 to 100, default 100) presents
    only that percent of each picture's cells, drawn after all the noise,
    or hide ("top", "bottom", "left" or "right") hides that half: unknown
    cells start at 0 ('.' in the grids) and are free, and with clamp (True,
    the default, or "on"; False or "off") the known ones keep their values.
    Under rule="continuous" the state is real and every step replaces all
    of it by X softmax(beta X^T xi), X the stored pictures as columns: beta
    (above 0, up to 1000; 1/sqrt(R * C) by default) and steps (1 to 1000;
    by default until the state settles) choose the recall, the grids show
    its signs, and the iterations are unread.
    """
    return _run("report", iterations, noise_level, noise_iterations, seed, pictures,
                random_pictures, rule, update, size, temperature, sweeps, anneal, known, hide,
                clamp, beta, steps)


def trace(iterations, noise_level, noise_iterations, *, seed=None, pictures=None,
          random_pictures=None, rule=None, update=None, size=None, temperature=None,
          sweeps=None, anneal=None, known=None, hide=None, clamp=None, beta=None, steps=None,
          csv=False):
    """Every step of the run that changed a neuron: the rows of
    ``pat2d-replay --csv`` as a numpy structured array with its columns
    presentation, step, neuron, state and energy, or with csv=True its
    exact text. Energies are whole numbers (int64, or Python ints beyond
    it) under hebb and dense:n, and float64 under the rules whose energies
    are reals (storkey, projection, exp; the CSV writes them with six
    decimals). Under rule="continuous" every step, from step 0 as
    presented, with the CSV's columns presentation, step, raw_overlap and
    sign_overlap (the real state's and its signs' overlap with the
    presented picture), energy, top_weight and top_picture (the heaviest
    picture of the attention and its weight) and half_pictures (how few
    pictures, the heaviest first, carry half the weight), the same numbers
    as the CSV's to the last bit. Options as for report().
    """
    heat = (temperature, sweeps, anneal, known, hide, clamp, beta, steps)
    if csv:
        return _run("csv", iterations, noise_level, noise_iterations, seed, pictures,
                    random_pictures, rule, update, size, *heat)
    return _trace_rows(_run("trace", iterations, noise_level, noise_iterations, seed, pictures,
                            random_pictures, rule, update, size, *heat))


# The columns of a trace of real states, by name, and their types.
_WALK_TYPES = {"presentation": "int32", "step": "int64", "raw_overlap": "float64",
               "sign_overlap": "float64", "energy": "float64", "top_weight": "float64",
               "top_picture": "int32", "half_pictures": "int32"}


def _trace_rows(columns):
    """The engine's trace columns as the trace's structured array: the
    changing steps, or (a dict of the columns' bytes) every step of real
    states."""
    np = _numpy()
    if isinstance(columns, dict):
        kinds = [(name, np.dtype(_WALK_TYPES[name])) for name in columns]
        rows = np.empty(len(columns["step"]) // 8, dtype=kinds)
        for name, kind in kinds:
            rows[name] = np.frombuffer(columns[name], dtype=kind)
        return rows
    presentation, step, neuron, state, energy, millionths = columns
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
    """A report's grids as an array of shape (2K, 2, R, C) of 1 and 0, R x C
    the report's own grid size (pat2d's: 25 x 10): for each presentation,
    its presented and its settled picture."""
    if isinstance(text, os.PathLike):
        with open(text, "rb") as file:
            text = file.read()
    if isinstance(text, bytes):
        text = text.decode("utf-8", errors="replace")
    np = _numpy()
    rows, columns, cells = _pat2d.parse(text, "report")
    grids = (np.frombuffer(cells, dtype=np.int8) > 0).astype(np.uint8).reshape(-1, rows, columns)
    if len(grids) % 4 != 0:
        raise ValueError(f"report: a report holds 4K grids (2K presentations, each presented "
                         f"and settled), not {len(grids)}")
    return grids.reshape(-1, 2, rows, columns)


# ---- sweeps --------------------------------------------------------------------

# The sweep that each thread runs pieces of, as an executor's worker: its
# options and the engine's sweep, kept from one piece to the next. Each
# thread has its own: the engine runs without the interpreter's lock.
_worker = threading.local()


def _run_piece(options, first, count):
    """Runs trials first .. first + count - 1 of the sweep that options (its
    keywords as plain values, as Sweep.begin takes them) describes, in this
    thread, and returns what they add to the table: the rows that the
    caller's sweep merges."""
    if getattr(_worker, "options", None) != options:
        _worker.sweep = None  # the last sweep's memory goes before the next one's comes
        table = _pat2d.Sweep()
        table.begin(options)
        _worker.options, _worker.sweep = options, table
    return _worker.sweep.run(first, count)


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


def _pieces(trials, workers, most=None):
    """Splits the trials into pieces: several per worker, so that the work
    balances and the progress moves, and with most given none of more
    trials than that."""
    count = max(1, min(trials, workers * 16))
    if most is not None:
        count = max(count, -(-trials // most))
    bounds = [trials * k // count for k in range(count + 1)]
    return [(bounds[k], bounds[k + 1] - bounds[k]) for k in range(count)
            if bounds[k + 1] > bounds[k]]


def _table(text):
    """pat2d-sweep's CSV as a mapping of its columns to numpy arrays. A
    column of numbers with empty cells (a row's beta under a rule without
    one, a mean over no free cells) is float64 with NaN in them."""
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
                if all(c == "" for c in column):
                    raise ValueError("no numbers")
                table[name] = np.array([float(c) if c else math.nan for c in column],
                                       dtype=np.float64)
            except ValueError:
                table[name] = np.array(column, dtype=str)
    return table


def sweep(*, iterations=None, noise=None, noise_iterations=None, seeds=None, pictures=None,
          random_pictures=None, size=None, rule=None, update=None, temperature=None,
          sweeps=None, anneal=None, known=None, hide=None, clamp=None, beta=None, steps=None,
          jobs=None, executor=None, progress=True, csv=False):
    """Recall measured over many answer sets and seeds: the table of
    ``pat2d-sweep --csv`` as a mapping from its column names to numpy arrays
    (``pandas.DataFrame(table)`` makes a frame of it), or with csv=True its
    exact text.

    Lists take the tool's syntax ("0:100:5", "10,100") or a sequence of
    whole numbers; seeds "FIRST:LAST", a range or a pair; rule and update a
    comma list or a sequence of names; temperature a list of temperatures
    (0 to 10) in the tool's syntax (numbers or FIRST:LAST:STEP), a number or
    a sequence of numbers, with the column temperature in the table; sweeps
    and anneal single values, as for report(). known is a list of percents
    of known cells and clamp True/False, "on"/"off" or a sequence of them,
    or hide a half, as for report(): the table then has the columns known
    and clamp, and the mean overlaps on the free cells. With
    rule="continuous" among the rules, beta is a list of betas as
    temperature is (1/sqrt(R * C) by default; several only where it is the
    only rule) and steps one value, as for report(): the table then has the
    column beta (NaN in the other rules' rows) and the mean raw overlaps of
    the settled real states with their pictures, clean_raw_overlap_mean and
    noisy_raw_overlap_mean, and one iterations value. The trials run in jobs
    threads of this process (by default one per core; with 1, in this
    thread), or as
    pieces handed to executor (any
    concurrent.futures.Executor, a cluster's included); the table is the
    same for any. progress=False hides the progress bar.
    """
    options = _pictures(pictures, random_pictures, size, True)
    options.update(iterations=_list(iterations, "iterations"), noise=_list(noise, "noise"),
                   noise_iterations=_list(noise_iterations, "noise_iterations"),
                   seeds=_seeds(seeds), rule=_names(rule, "rule"), update=_names(update, "update"),
                   temperature=_reals(temperature, "temperature"), sweeps=_whole(sweeps, "sweeps"),
                   anneal=_real(anneal, "anneal"), **_cue(known, hide, clamp, True),
                   **_real_state(beta, steps, True))
    if executor is not None and jobs is not None:
        raise ValueError("jobs= and executor= exclude each other: the executor decides how "
                         "many pieces run at once")
    if executor is None:
        # The tool's default: a worker for each core this process may use.
        jobs = len(os.sched_getaffinity(0)) if jobs is None else _whole(jobs, "jobs")
        if not 1 <= jobs <= 1024:
            raise ValueError(f"jobs: {jobs} is outside 1 to 1024")
    table = _pat2d.Sweep()
    trials = table.begin(options)[0]
    shown = _Progress(trials, progress)
    try:
        if executor is not None:
            _sweep_on(executor, options, table, shown)
        elif jobs == 1:
            for first, count in _pieces(trials, 4):
                table.run(first, count)
                shown.add(count)
        else:
            _sweep_in_threads(min(jobs, trials), options, table, shown)
    finally:
        shown.close()
    result = table.table()
    return result if csv else _table(result)


def _sweep_in_threads(jobs, options, table, shown):
    """Runs the sweep's pieces in jobs threads of this process, each with its
    own copy of the sweep; the engine runs without the interpreter's lock.
    (Threads start in no time and share the pictures: they beat worker
    processes at every size measured.) Pieces are small and handed out a
    few at a time, so that an interruption stops the sweep at once: it
    raises here while the pieces running end in the background."""
    import concurrent.futures

    stopped = threading.Event()

    def piece(first, count):
        return None if stopped.is_set() else _run_piece(options, first, count)

    pieces = iter(_pieces(shown.total, jobs, most=256))
    pool = concurrent.futures.ThreadPoolExecutor(jobs, thread_name_prefix="pat2d-sweep")
    running = {}
    try:
        for first, count in pieces:
            running[pool.submit(piece, first, count)] = count
            if len(running) < 2 * jobs:
                continue
            _merge_done(running, table, shown)
        while running:
            _merge_done(running, table, shown)
    except BaseException:
        stopped.set()
        pool.shutdown(wait=False, cancel_futures=True)
        raise
    pool.shutdown()


def _merge_done(running, table, shown):
    """Waits for one or more of the running pieces (futures: their counts)
    and merges what they added into the table."""
    import concurrent.futures

    done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
    for future in done:
        table.merge(future.result())
        shown.add(running.pop(future))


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


# ---- a network of one's own ----------------------------------------------------


class Recalled(tuple):
    """What Network.recall gives: the settled state(s), in the shape and
    kind of the states given; changes and steps, whole numbers for one
    state, arrays of them for a batch; and trace, the changing steps as a
    structured array (as trace() gives them, presentation the number of the
    state in the batch), or None.

    Under the continuous rule, whose state is real, also values, the real
    state(s) after the recall (float64, (R, C) or (B, R, C)); attention, the
    weight of each stored picture as presented and after each step (float64
    (steps + 1, K), for a batch a list of them); and with trace=True walk,
    the real states at each step ((steps + 1, R, C), for a batch a list), and
    trace every step's row. Under the other rules these three are None."""

    _fields = ("state", "changes", "steps", "trace")

    def __new__(cls, state, changes, steps, trace=None, values=None, attention=None, walk=None):
        recalled = super().__new__(cls, (state, changes, steps, trace))
        recalled._real = (values, attention, walk)
        return recalled

    state = property(lambda self: self[0], doc="the settled state(s)")
    changes = property(lambda self: self[1], doc="the steps that changed a neuron")
    steps = property(lambda self: self[2], doc="every step, the quiet run included")
    trace = property(lambda self: self[3], doc="the changing steps, with trace=True")
    values = property(lambda self: self._real[0], doc="the real state(s) after the recall")
    attention = property(lambda self: self._real[1],
                         doc="the stored pictures' weights at each step")
    walk = property(lambda self: self._real[2], doc="the real states at each step, with trace")

    def __repr__(self):
        real = ""
        if self.values is not None:
            real = f", values=<float64 array {self.values.shape}>"
        return (f"Recalled(state=<{self.state.dtype} array {self.state.shape}>, "
                f"changes={self.changes!r}, steps={self.steps!r}{real}"
                f"{'' if self.trace is None else f', trace=<{len(self.trace)} steps>'})")


class Network:
    """A network that has learned pictures, trained once and kept for as
    long as the object lives: recall damaged copies of your own, look at its
    weights, energies and local fields.

        net = pat2d.Network(pictures, rule="hebb")    # pictures: (K, R, C)
        settled = net.recall(damaged).state           # (R, C) or (B, R, C)

    pictures is an array of shape (K, R, C) of 0/1, -1/+1 or booleans
    (1 or +1 or True: black), K from 1 to 4000 and R x C up to 128 x 128
    (16384 neurons; storkey and projection up to 4096); rule is a learning
    rule as the tools take it: hebb, storkey, projection, dense:n (n from 2
    to 8), exp or continuous (a real state: see recall). Any number of
    networks live side by side. Calls on different networks run in
    parallel from threads (the engine runs without the interpreter's lock);
    calls on one network from several threads are safe and run one after
    another. Ctrl-C stops training or a
    recall of the main thread within some tens of milliseconds with
    KeyboardInterrupt, a call waiting for another thread's too; the calls
    of other threads go on.
    """

    def __init__(self, pictures, rule=None):
        if rule is not None and not isinstance(rule, str):
            raise TypeError(f"rule must be a name such as 'hebb', not {type(rule).__name__}")
        cells = _picture_array(pictures)
        count, rows, columns = cells.shape
        self._net = _pat2d.Network(_bipolar_rows(cells), rows, columns, rule)
        self._shape = (rows, columns)
        self._count = count
        self._rule = self._net.rule

    def __len__(self):
        """The number of stored pictures."""
        return self._count

    @property
    def shape(self):
        """The pictures' and the network's size, (rows, columns)."""
        return self._shape

    @property
    def rule(self):
        """The learning rule, as the tools name it."""
        return self._rule

    def __repr__(self):
        rows, columns = self._shape
        return (f"pat2d.Network({self._count} picture{'s' if self._count != 1 else ''} of "
                f"{rows} x {columns}, rule={self._rule!r})")

    @property
    def weights(self):
        """The weight matrix, (N, N) for N = rows * columns neurons, row i
        for neuron i (cell i // columns, i % columns), 0 on the diagonal:
        int16 under hebb (the sum over pictures of x(i) x(j), at most 4000),
        float64 under storkey and projection: a read-only view of the
        network's own, which lives as long as the view does (np.array(...)
        makes a copy to change). The dense rules (dense:n, exp) have no
        weights: AttributeError."""
        weights = self._net.weights()
        if weights is None:
            raise AttributeError(f"the rule {self._rule} has no weights: it sums over the "
                                 f"stored pictures themselves")
        return weights

    def _states(self, state, name="state"):
        """state as (int8 bipolar rows, kind, whether a batch, its dtype)."""
        np = _numpy()
        cells = np.asarray(state)
        rows, columns = self._shape
        if cells.shape == self._shape:
            batch = False
        elif cells.ndim == 3 and cells.shape[1:] == self._shape:
            batch = True
        else:
            raise ValueError(f"{name} must have the network's shape ({rows}, {columns}) or "
                             f"(B, {rows}, {columns}), not {cells.shape}")
        ones, kind = _binary(cells, name)
        return _bipolar_rows(ones), kind, batch, cells.dtype

    def recall(self, state, update=None, seed=None, iterations=10, trace=False,
               temperature=None, sweeps=None, anneal=None, known=None, clamp=True, beta=None,
               steps=None):
        """Recalls state, a damaged copy of shape (R, C), or each of a batch
        of shape (B, R, C), alone: as the lab recalls a copy damaged by
        hand, from the network as trained, its random draws beginning at the
        seed's first value, with no noise drawn, until iterations * R * C
        steps in a row change nothing (update="sync": every neuron at once,
        until a fixed point or a 2-cycle). Every state of a batch is
        recalled with the same seed and choices, exactly as if alone.
        Values are 0/1, -1/+1 or booleans, and the settled states come back
        in the same shape, kind and dtype (all ones read as 0/1). With
        temperature above 0 (up to 10) each step takes its neuron's state by
        chance, for sweeps sweeps (default 100) of R * C steps, the
        iterations unread; anneal in its place cools from it to 0 over the
        sweeps, then recalls as at 0. known, a mask of state's shape (True
        where a cell is known), makes the other cells unknown: they start at
        0 and are free, and with clamp (the default) the known ones keep
        their values; a cell at 0 in a -1/+1 state is unknown too.
        Returns a Recalled: state, changes, steps, and with trace=True
        trace; a cell that stays unknown comes back as 0 in a -1/+1 state.

        Under rule="continuous" the state is real: each step replaces all of
        it by X softmax(beta X^T xi), X the stored pictures as columns, with
        beta above 0 up to 1000 (default 1/sqrt(R * C)), for steps steps (1 to
        1000; by default until no value moves by more than 1e-12, at most
        1000), in the sync order, nothing drawn; an unknown cell starts at 0.
        state is then the signs of the real state (0 as -1), changes the
        steps, and the Recalled has values, attention and, with trace=True,
        walk; trace's rows are every step's step, energy, top_weight,
        top_picture and half_pictures, as trace() gives them (no overlaps:
        a state of one's own has no picture of its own)."""
        np = _numpy()
        given = np.asarray(state)
        if known is None and given.dtype != np.bool_ and (given == -1).any() and \
                (given == 0).any():
            # A -1/+1 state with cells at 0: those are unknown.
            known = given != 0
            state = np.where(known, given, 1).astype(given.dtype)
        bipolar, kind, batch, dtype = self._states(state)
        if known is not None:
            mask = np.asarray(known, dtype=bool)
            if mask.shape != np.shape(state):
                raise ValueError(f"known must have the state's shape {np.shape(state)}, "
                                 f"not {mask.shape}")
            bipolar = bipolar * mask.reshape(bipolar.shape).astype(bipolar.dtype)
        iterations = _required(iterations, "iterations")
        if update is not None and not isinstance(update, str):
            raise TypeError("update must be 'random' or 'sync'")
        answers = {"iterations": iterations, "seed": _whole(seed, "seed"), "update": update,
                   "clamp": _clamp(clamp), **_heat(temperature, sweeps, anneal),
                   **_real_state(beta, steps, False)}
        settled, steps, changes, columns, real = self._net.recall(bipolar, answers, bool(trace))
        ones = settled.reshape((-1,) + self._shape) > 0
        if kind == "bool":
            out = ones
        elif kind == "pm":
            out = _plus_minus(ones, dtype) * (settled.reshape(ones.shape) != 0).astype(dtype)
        else:
            out = ones.astype(dtype)
        steps_out, changes_out = steps.astype(np.int64), changes.astype(np.int64)
        if not batch:
            out, steps_out, changes_out = out[0], int(steps_out[0]), int(changes_out[0])
        values = attention = walk = None
        if real is not None:
            values, attention, walk = real
            values = values.reshape((-1,) + self._shape)
            if walk is not None:
                walk = [w.reshape((-1,) + self._shape) for w in walk]
            if not batch:
                values, attention = values[0], attention[0]
                walk = None if walk is None else walk[0]
        return Recalled(out, changes_out, steps_out, _trace_rows(columns) if trace else None,
                        values, attention, walk)

    def energy(self, state):
        """The energy of state (R, C), or of each of a batch (B, R, C), under
        the network's rule: a Python int under hebb and dense:n, a float
        under storkey, projection and exp (as the trace gives it)."""
        np = _numpy()
        bipolar, _, batch, _ = self._states(state)
        values = self._net.energy(bipolar)
        if not batch:
            return values[0]
        return np.array(values, dtype=np.float64 if any(isinstance(v, float) for v in values)
                        else (np.int64 if all(abs(v) < 2**63 for v in values) else object))

    def fields(self, state):
        """Every neuron's local field in state, sum over j of w(i, j) s(j),
        shaped as the state: int32 under hebb, float64 under storkey and
        projection. The dense rules have no fields: AttributeError."""
        bipolar, _, batch, _ = self._states(state)
        fields = self._net.fields(bipolar)
        if fields is None:
            raise AttributeError(f"the rule {self._rule} has no local fields: it compares "
                                 f"energies over the stored pictures")
        fields = fields.reshape((-1,) + self._shape)
        return fields if batch else fields[0]
