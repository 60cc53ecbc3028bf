"""import pat2d against the tools: its report, trace and sweep equal what
pat2d-replay and pat2d-sweep write for the same choices, at any size;
pictures in every form; refusals as ValueError with the tool's line; sweeps
in threads and on an executor; an interrupted sweep stops at once; a
Network's recalls equal the tools' and run side by side in threads."""

import concurrent.futures
import os
import signal
import subprocess
import platform
import sys
import sysconfig
import textwrap
import time

import numpy as np
import pytest

import pat2d

REPLAY = os.environ["PAT2D_REPLAY_EXE"]
SWEEP = os.environ["PAT2D_SWEEP_EXE"]


def tool(program, *args, cwd=None):
    return subprocess.run([program, *map(str, args)], capture_output=True, text=True, cwd=cwd)


def replay_report(tmp_path, *args):
    out = tool(REPLAY, *args, "--report", tmp_path / "report.txt")
    assert out.returncode == 0, out.stderr
    return (tmp_path / "report.txt").read_text()


def grids_text(pictures):
    return "".join("\n".join("".join(str(int(c)) for c in row) for row in p) + "\n\n"
                   for p in pictures)


# The answers, seed and choices of a run, as the tool's arguments and as
# pat2d's keywords.
RUNS = [
    ((10, 50, 5), [], {}),
    ((3, 20, 2), ["--seed", "17"], {"seed": 17}),
    ((10, 50, 5), ["--rule", "storkey"], {"rule": "storkey"}),
    ((5, 30, 3), ["--rule", "projection", "--update", "sync"],
     {"rule": "projection", "update": "sync"}),
    ((5, 40, 2), ["--rule", "dense:3", "--random-pictures", "24"],
     {"rule": "dense:3", "random_pictures": 24}),
    ((5, 40, 2), ["--rule", "dense:8", "--seed", "3"], {"rule": "dense:8", "seed": 3}),
    ((4, 25, 2), ["--rule", "exp", "--update", "random", "--random-pictures", "60"],
     {"rule": "exp", "update": "random", "pictures": 60}),
]


@pytest.mark.parametrize("answers,args,keywords", RUNS)
def test_report_and_trace_equal_the_replay(tmp_path, answers, args, keywords):
    assert pat2d.report(*answers, **keywords) == replay_report(tmp_path, *answers, *args)
    csv = tool(REPLAY, *answers, *args, "--csv", "-").stdout
    assert pat2d.trace(*answers, **keywords, csv=True) == csv

    steps = pat2d.trace(*answers, **keywords)
    assert steps.dtype.names == tuple(csv.splitlines()[0].split(","))
    rows = [line.split(",") for line in csv.splitlines()[1:]]
    assert len(steps) == len(rows)
    for name, k in (("presentation", 0), ("step", 1), ("neuron", 2), ("state", 3)):
        assert steps[name].tolist() == [int(r[k]) for r in rows]
    if "." in csv:
        assert steps["energy"].tolist() == [float(r[4]) for r in rows]
    else:
        assert [int(e) for e in steps["energy"]] == [int(r[4]) for r in rows]


def test_pictures_in_every_form_store_the_same(tmp_path):
    chosen = np.array(pat2d.PICTURES[[4, 1, 2]])
    file = tmp_path / "three.txt"
    file.write_text(grids_text(chosen))
    expected = replay_report(tmp_path, 5, 40, 2, "--pictures", file)
    for given in (grids_text(chosen), grids_text(chosen).encode(), file, chosen,
                  chosen.astype(bool), chosen.tolist()):
        assert pat2d.report(5, 40, 2, pictures=given) == expected, type(given)
    assert pat2d.report(5, 40, 2, pictures=pat2d.PICTURES) == pat2d.report(5, 40, 2)
    assert pat2d.report(5, 40, 2, pictures=24) == pat2d.report(5, 40, 2, random_pictures=24)


def test_pictures_is_pat2ds_six_and_read_report_gives_the_grids(tmp_path):
    assert pat2d.PICTURES.shape == (6, 25, 10)
    assert not pat2d.PICTURES.flags.writeable
    grids = pat2d.read_report(pat2d.report(10, 0, 1))
    assert grids.shape == (12, 2, 25, 10)
    assert (grids[:6, 0] == pat2d.PICTURES).all(), "clean presentations are the pictures"
    (tmp_path / "r.txt").write_text(pat2d.report(10, 50, 5, random_pictures=3))
    assert pat2d.read_report(tmp_path / "r.txt").shape == (6, 2, 25, 10)
    with pytest.raises(ValueError, match="4K grids"):
        pat2d.read_report(grids_text(pat2d.PICTURES[:3]))
    with pytest.raises(ValueError, match=r"^report:2: expected"):
        pat2d.read_report("0000000000\nx\n")


def test_runs_and_sweeps_keep_pictures_and_reports_in_memory(tmp_path, monkeypatch, capfd):
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    assert pat2d.report(10, 50, 5, pictures=pat2d.PICTURES) == pat2d.report(10, 50, 5)
    pat2d.sweep(iterations=2, noise=20, seeds="1:4", pictures=pat2d.PICTURES[:3], jobs=2,
                progress=False)
    assert list(tmp_path.iterdir()) == [], "no file written, not even for a moment's use"
    assert capfd.readouterr() == ("", "")


def test_version_is_the_projects():
    assert pat2d.__version__ == tool(REPLAY, "--version").stdout.split()[-1]


def test_the_module_is_built_for_the_interpreter_that_imports_it():
    # Headers of another Python (the first on PATH) work only while the two
    # happen to agree; the suffix decides which interpreters load it at all.
    assert pat2d._pat2d.built_for == platform.python_version()
    assert pat2d._pat2d.__file__.endswith(sysconfig.get_config_var("EXT_SUFFIX"))


# Refusals: the keywords, and the tool's arguments that it refuses alike.
BAD_RUNS = [
    ({"noise_level": 101}, [10, 101, 5]),
    ({"iterations": 0}, [0, 50, 5]),
    ({"seed": -1}, [10, 50, 5, "--seed", "-1"]),
    ({"rule": "dense:9"}, [10, 50, 5, "--rule", "dense:9"]),
    ({"update": "async"}, [10, 50, 5, "--update", "async"]),
    ({"random_pictures": 4001}, [10, 50, 5, "--random-pictures", "4001"]),
]


# Answers that are not whole numbers, whatever their kind, are refused alike.
@pytest.mark.parametrize("answers", [("10", 20, 1), (10.0, 20, 1), (10, 50.5, 5),
                                     (10, float("nan"), 5), (10, 20, np.float64(1))])
def test_answers_must_be_whole_numbers(answers):
    with pytest.raises(ValueError, match=r"^\w+ must be a whole number, not "):
        pat2d.report(*answers)
    with pytest.raises(ValueError, match=r"^seed must be a whole number"):
        pat2d.report(10, 20, 1, seed="0x10")
    with pytest.raises(TypeError):
        pat2d.report(10, [20], 1)
    assert pat2d.report(np.int64(10), 20, 1) == pat2d.report(10, 20, 1)


@pytest.mark.parametrize("keywords,args", BAD_RUNS)
def test_refused_runs_raise_the_tools_line_and_print_nothing(capfd, keywords, args):
    answers = {"iterations": 10, "noise_level": 50, "noise_iterations": 5}
    answers.update(keywords)
    expected = tool(REPLAY, *args).stderr.strip()
    assert expected.startswith("pat2d-replay: ")
    with pytest.raises(ValueError) as raised:
        pat2d.report(**answers)
    assert str(raised.value) == expected
    assert capfd.readouterr() == ("", "")


def test_refused_pictures(tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_text("0101\n")
    expected = tool(REPLAY, 10, 50, 5, "--pictures", bad).stderr.strip()
    with pytest.raises(ValueError) as raised:
        pat2d.report(10, 50, 5, pictures=bad)
    assert str(raised.value) == expected
    with pytest.raises(ValueError, match="excludes"):
        pat2d.report(10, 50, 5, pictures=pat2d.PICTURES, random_pictures=3)
    for shape in ((25, 10), (0, 25, 10), (2, 0, 10), (1, 129, 128)):
        with pytest.raises(ValueError, match="shape|cells"):
            pat2d.report(10, 50, 5, pictures=np.zeros(shape))
    with pytest.raises(ValueError, match="0 and 1"):
        pat2d.report(10, 50, 5, pictures=np.full((1, 25, 10), 2))
    with pytest.raises(ValueError, match="pathlib.Path"):
        pat2d.report(10, 50, 5, pictures="nope.txt")
    with pytest.raises(ValueError, match="NUL"):
        pat2d.report(10, 50, 5, rule="hebb\0storkey")
    with pytest.raises(FileNotFoundError):
        pat2d.report(10, 50, 5, pictures=tmp_path / "missing.txt")


# Sweeps: the keywords, and pat2d-sweep's arguments for the same table.
SWEEPS = [
    ({"noise": "0:100:25", "seeds": "1:20"}, ["--noise", "0:100:25", "--seeds", "1:20"]),
    ({"noise": [10, 40], "iterations": [1, 5], "seeds": range(3, 9), "rule": ["hebb", "dense:3"],
      "update": "random,sync"},
     ["--noise", "10,40", "--iterations", "1,5", "--seeds", "3:8", "--rule", "hebb,dense:3",
      "--update", "random,sync"]),
    ({"random_pictures": "10,40", "noise": 20, "seeds": (1, 4), "rule": "storkey"},
     ["--random-pictures", "10,40", "--noise", "20", "--seeds", "1:4", "--rule", "storkey"]),
]


@pytest.mark.parametrize("keywords,args", SWEEPS)
def test_sweep_equals_the_tool_for_any_jobs(keywords, args):
    expected = tool(SWEEP, *args, "--jobs", "2", "--csv", "-", "--quiet").stdout
    assert pat2d.sweep(**keywords, progress=False, csv=True) == expected
    assert pat2d.sweep(**keywords, jobs=2, progress=False, csv=True) == expected
    table = pat2d.sweep(**keywords, progress=False)
    header, *rows = expected.splitlines()
    assert list(table) == header.split(",")
    for k, name in enumerate(table):
        assert [str(v) for v in table[name].tolist()] == [row.split(",")[k] for row in rows] or \
            np.allclose(table[name], [float(row.split(",")[k]) for row in rows]), name


def test_sweep_of_a_picture_file_and_a_thread_executor(tmp_path):
    file = tmp_path / "p.txt"
    file.write_text(grids_text(pat2d.PICTURES[:2]))
    expected = tool(SWEEP, "--pictures", file, "--seeds", "1:30", "--csv", "-", "--quiet").stdout
    with concurrent.futures.ThreadPoolExecutor(2) as executor:
        assert pat2d.sweep(pictures=file, seeds="1:30", executor=executor, progress=False,
                           csv=True) == expected


BAD_SWEEPS = [
    ({"noise": "0:200"}, ["--noise", "0:200"]),
    ({"seeds": "5:1"}, ["--seeds", "5:1"]),
    ({"rule": "hebb,dense:1"}, ["--rule", "hebb,dense:1"]),
    ({"random_pictures": [0]}, ["--random-pictures", "0"]),
]


@pytest.mark.parametrize("keywords,args", BAD_SWEEPS)
def test_refused_sweeps_raise_the_tools_line(keywords, args):
    expected = tool(SWEEP, *args, "--quiet").stderr.strip()
    with pytest.raises(ValueError) as raised:
        pat2d.sweep(**keywords, progress=False)
    assert str(raised.value) == expected
    with pytest.raises(ValueError, match="exclude each other"):
        with concurrent.futures.ThreadPoolExecutor(1) as executor:
            pat2d.sweep(jobs=2, executor=executor)
    for jobs in (0, 2000):
        with pytest.raises(ValueError) as raised:
            pat2d.sweep(jobs=jobs)
        assert str(raised.value) == tool(SWEEP, "--jobs", jobs).stderr.strip()


def test_sweep_shows_the_tools_progress_line_unless_told_not_to(capfd, monkeypatch):
    monkeypatch.setitem(sys.modules, "tqdm", None)
    monkeypatch.setitem(sys.modules, "tqdm.auto", None)
    pat2d.sweep(noise="0:100:10", seeds="1:400", progress=False)
    assert capfd.readouterr().err == ""
    pat2d.sweep(noise="0:100:10", seeds="1:400")
    err = capfd.readouterr().err
    assert "pat2d-sweep: " in err and " trials, " in err
    assert err.endswith("\r\033[K")


@pytest.mark.filterwarnings("ignore::DeprecationWarning")
def test_sweep_on_a_dask_cluster_of_two_worker_processes():
    distributed = pytest.importorskip("distributed")
    args = ["--noise", "0:100:50", "--seeds", "1:10", "--rule", "hebb,exp"]
    expected = tool(SWEEP, *args, "--csv", "-", "--quiet").stdout
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        table = pat2d.sweep(noise="0:100:50", seeds="1:10", rule="hebb,exp",
                            executor=client.get_executor(), progress=False, csv=True)
    assert table == expected


def test_an_interrupted_sweep_raises_keyboard_interrupt_long_before_its_end():
    script = textwrap.dedent("""
        import pat2d
        try:
            pat2d.sweep(noise="0:100:1", seeds="1:100000", jobs=2)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True,
                             env={**os.environ, "PYTHONUNBUFFERED": "1"})
    try:
        child.stderr.read(1)  # the progress line: the threads run
        time.sleep(0.5)
        os.killpg(child.pid, signal.SIGINT)  # as Ctrl-C in a terminal
        out, _ = child.communicate(timeout=30)
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
    # The sweep would run for some ten minutes: the line within the guard's
    # half minute shows that it stopped between pieces, not at its end.
    assert out.decode().split() == ["KeyboardInterrupt"]


# ---- any size ------------------------------------------------------------------


def random_pictures(count, rows, columns, seed=1):
    return np.random.default_rng(seed).integers(0, 2, size=(count, rows, columns))


def test_pictures_and_random_pictures_of_any_size_equal_the_tools(tmp_path):
    pictures = random_pictures(5, 12, 7)
    file = tmp_path / "p.txt"
    file.write_text(grids_text(pictures))
    assert pat2d.report(5, 30, 2, pictures=pictures) == \
        replay_report(tmp_path, 5, 30, 2, "--pictures", file)
    grids = pat2d.read_report(pat2d.report(5, 30, 2, pictures=pictures))
    assert grids.shape == (10, 2, 12, 7)
    assert (grids[:5, 0] == pictures).all()
    for size in ("20x30", (20, 30)):
        assert pat2d.trace(5, 30, 2, random_pictures=9, size=size, csv=True) == \
            tool(REPLAY, 5, 30, 2, "--random-pictures", 9, "--size", "20x30", "--csv", "-").stdout
    args = ["--random-pictures", "4,8", "--size", "9x9", "--seeds", "1:6", "--noise", "0,30"]
    assert pat2d.sweep(random_pictures="4,8", size="9x9", seeds="1:6", noise="0,30",
                       progress=False, csv=True) == \
        tool(SWEEP, *args, "--csv", "-", "--quiet").stdout
    assert pat2d.sweep(pictures=pictures, seeds="1:6", jobs=2, progress=False, csv=True) == \
        tool(SWEEP, "--pictures", file, "--seeds", "1:6", "--csv", "-", "--quiet").stdout


@pytest.mark.parametrize("call", [
    lambda: pat2d.report(5, 30, 2, size="4x4"),
    lambda: pat2d.report(5, 30, 2, random_pictures=3, size="0x4"),
    lambda: pat2d.report(5, 30, 2, random_pictures=3, size="129x128"),
    lambda: pat2d.report(5, 30, 2, random_pictures=3, size="80x80", rule="storkey"),
    lambda: pat2d.report(5, 30, 2, pictures=random_pictures(2, 80, 80), rule="projection"),
    lambda: pat2d.sweep(size="4x4", progress=False),
    lambda: pat2d.sweep(random_pictures=3, size="100x100", rule="hebb,storkey", progress=False),
])
def test_sizes_the_tools_refuse_raise_value_error(call):
    with pytest.raises(ValueError, match=r"^pat2d-(replay|sweep): "):
        call()


# ---- a network of one's own -------------------------------------------------------


def tool_recall(tmp_path, pictures, seed, rule, update, iterations=3):
    """What pat2d-replay does with stored picture 0 presented clean, no
    noise drawn: its draws begin at the seed's first value, as a Network's
    recall does. Returns the settled grid and the CSV's rows of it."""
    file = tmp_path / "p.txt"
    file.write_text(grids_text(pictures))
    args = [iterations, 0, 1, "--pictures", file, "--seed", seed, "--rule", rule,
            "--update", update]
    settled = pat2d.read_report(replay_report(tmp_path, *args))[0, 1]
    csv = tool(REPLAY, *args, "--csv", "-").stdout.splitlines()[1:]
    return settled, [line.split(",")[1:] for line in csv if line.startswith("0,")]


# Rules, orders and sizes; enough pictures that clean copies move.
RECALLS = [
    ("hebb", "random", (30, 8, 8)), ("hebb", "sync", (40, 12, 10)),
    ("hebb", "random", (60, 25, 10)), ("storkey", "random", (20, 6, 9)),
    ("projection", "sync", (50, 7, 7)), ("dense:3", "random", (60, 5, 6)),
    ("exp", "random", (80, 4, 5)),
]


@pytest.mark.parametrize("rule,update,shape", RECALLS)
def test_network_recall_equals_the_tools(tmp_path, rule, update, shape):
    pictures = random_pictures(*shape)
    net = pat2d.Network(pictures, rule=rule)
    settled, rows = tool_recall(tmp_path, pictures, 7, rule, update)
    got = net.recall(pictures[0], update=update, seed=7, iterations=3, trace=True)
    assert (got.state == settled).all()
    assert got.changes == len(rows)
    assert [[str(v) for v in (r["step"], r["neuron"], r["state"])] for r in got.trace] == \
        [r[:3] for r in rows]
    energies = [float(r[3]) for r in rows]
    assert np.allclose(got.trace["energy"].astype(float), energies)
    if rows:
        assert np.isclose(float(net.energy(got.state)), energies[-1])


def test_network_batches_kinds_and_what_it_shows():
    pictures = random_pictures(12, 10, 10, seed=3)
    net = pat2d.Network(pictures)
    assert (len(net), net.shape, net.rule) == (12, (10, 10), "hebb")
    assert repr(net) == "pat2d.Network(12 pictures of 10 x 10, rule='hebb')"
    x = np.where(pictures.reshape(12, 100) > 0, 1, -1)
    assert (net.weights == x.T @ x - 12 * np.eye(100, dtype=int)).all()
    assert net.weights.dtype == np.int16
    # Trained in threads (from 512 neurons on), viewed in place: the same sums,
    # read-only, alive after the network.
    large = random_pictures(70, 32, 24, seed=9)
    y = np.where(large.reshape(70, -1) > 0, 1, -1)
    weights = pat2d.Network(large).weights
    assert (weights == y.T @ y - 70 * np.eye(768, dtype=int)).all()
    with pytest.raises(ValueError, match="read-only"):
        weights[0, 1] = 5
    damaged = pictures.copy()
    damaged[:, :3] = 1 - damaged[:, :3]
    batch = net.recall(damaged, seed=99)
    assert batch.state.shape == (12, 10, 10) and batch.state.dtype == damaged.dtype
    for k in range(12):
        alone = net.recall(damaged[k], seed=99)
        assert (alone.state == batch.state[k]).all()
        assert (alone.changes, alone.steps) == (batch.changes[k], batch.steps[k])
    # Each kind comes back in its own kind.
    as_bool = net.recall(damaged[0].astype(bool), seed=99).state
    as_pm = net.recall(damaged[0] * 2 - 1, seed=99).state
    assert as_bool.dtype == np.bool_ and (as_bool == batch.state[0].astype(bool)).all()
    assert (as_pm == batch.state[0] * 2 - 1).all()
    s = (damaged[0] * 2 - 1).reshape(100)
    assert (net.fields(damaged[0]).reshape(100) == net.weights.astype(int) @ s).all()
    assert net.energy(damaged[0]) == -(s @ net.weights.astype(int) @ s) // 2
    assert list(net.energy(damaged[:2])) == [net.energy(damaged[0]), net.energy(damaged[1])]
    dense = pat2d.Network(pictures, rule="dense:3")
    with pytest.raises(AttributeError, match="no weights"):
        dense.weights
    with pytest.raises(AttributeError, match="no local fields"):
        dense.fields(damaged[0])
    assert pat2d.Network(pictures, rule="storkey").weights.dtype == np.float64


def test_networks_in_two_threads_give_what_each_gives_alone():
    small = pat2d.Network(random_pictures(40, 16, 16, seed=4))
    large = pat2d.Network(random_pictures(90, 24, 24, seed=5), rule="dense:3")
    jobs = [(small, random_pictures(20, 16, 16, seed=6)), (large, random_pictures(8, 24, 24, seed=7)),
            (small, random_pictures(20, 16, 16, seed=8))]
    alone = [net.recall(states, seed=5).state for net, states in jobs]
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        side_by_side = list(pool.map(lambda job: job[0].recall(job[1], seed=5).state, jobs))
    for a, b in zip(alone, side_by_side):
        assert (a == b).all()



def test_traces_from_threads_at_once_are_each_their_own_run():
    # A thread switch right after one run and before its trace is read must
    # not hand it another thread's run: switch as often as the interpreter can.
    seeds = list(range(1, 9)) * 4
    alone = {seed: pat2d.trace(3, 40, 1, seed=seed) for seed in set(seeds)}
    before = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            at_once = list(pool.map(lambda seed: pat2d.trace(3, 40, 1, seed=seed), seeds))
    finally:
        sys.setswitchinterval(before)
    for seed, rows in zip(seeds, at_once):
        assert np.array_equal(rows, alone[seed])


BAD_NETWORKS = [
    (lambda: pat2d.Network(np.zeros((25, 10))), "shape"),
    (lambda: pat2d.Network(np.zeros((0, 5, 5))), "shape"),
    (lambda: pat2d.Network(np.zeros((1, 200, 100))), "cells"),
    (lambda: pat2d.Network(np.full((1, 4, 4), 2)), "0 and 1"),
    (lambda: pat2d.Network(np.full((1, 4, 4), np.nan)), "NaN"),
    (lambda: pat2d.Network(np.array([[[0, -1], [1, 1]]])), "mix"),
    (lambda: pat2d.Network(np.zeros((1, 80, 80)), rule="storkey"), "4096"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4)), rule="dense:1"), "rule"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4))).recall(np.zeros((5, 4))), "shape"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4))).recall(np.full((4, 4), 0.5)), "0 and 1"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4))).recall(np.zeros((4, 4)), update="up"), "update"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4))).recall(np.zeros((4, 4)), iterations=0), "1 to"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4))).recall(np.zeros((4, 4)), seed=-1), "seed"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4))).energy(np.zeros((2, 3, 4, 4))), "shape"),
]


@pytest.mark.parametrize("call,words", BAD_NETWORKS)
def test_bad_networks_and_states_raise_one_clear_line(call, words):
    with pytest.raises(ValueError, match=words) as raised:
        call()
    assert "\n" not in str(raised.value)


def interrupted(script):
    """Runs script, which prints "ready" before its long call and
    "KeyboardInterrupt" when that raises, with SIGINT (as Ctrl-C) sent half a
    second after "ready"; returns the lines after that. The calls run for
    minutes uninterrupted, so the line within the minute's guard shows that
    the engine asks in between; how soon it answers is measured in
    bench/python_bench.py."""
    child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(script)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True, text=True)
    try:
        assert child.stdout.readline() == "ready\n", child.stderr.read()
        time.sleep(0.5)
        os.killpg(child.pid, signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
    lines = out.splitlines()
    assert lines and lines[0] == "KeyboardInterrupt", err
    return lines[1:]


def test_ctrl_c_stops_a_long_recall_and_the_network_lives_on():
    rest = interrupted("""
        import numpy as np, pat2d
        rng = np.random.default_rng(1)
        net = pat2d.Network(rng.integers(0, 2, (1000, 64, 64)))
        states = rng.integers(0, 2, (10000, 64, 64), dtype=np.int8)
        print("ready", flush=True)
        try:
            net.recall(states)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
        print(net.recall(np.zeros((64, 64), dtype=int)).state.shape, flush=True)
    """)
    assert rest == ["(64, 64)"]


@pytest.mark.parametrize("call", ["report", "trace"])
def test_ctrl_c_stops_a_long_run_and_the_next_runs(call):
    rest = interrupted(f"""
        import pat2d
        print("ready", flush=True)
        try:
            pat2d.{call}(20000, 50, 100, size="64x64", random_pictures=1000)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
        print(pat2d.report(10, 20, 1) == pat2d.report(10, 20, 1), flush=True)
    """)
    assert rest == ["True"]


@pytest.mark.parametrize("rule,count", [("storkey", 2000), ("projection", 4000)])
def test_ctrl_c_stops_a_long_training(rule, count):
    rest = interrupted(f"""
        import numpy as np, pat2d
        pictures = np.random.default_rng(1).integers(0, 2, ({count}, 64, 64), dtype=np.int8)
        print("ready", flush=True)
        try:
            pat2d.Network(pictures, rule="{rule}")
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
    """)
    assert rest == []
