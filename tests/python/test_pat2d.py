"""import pat2d against the tools: its report, trace and sweep equal what
pat2d-replay and pat2d-sweep write for the same choices; pictures in every
form; refusals as ValueError with the tool's line; sweeps in worker
processes and on an executor; an interrupted sweep leaves nothing running."""

import concurrent.futures
import os
import pathlib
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
    for shape in ((25, 10), (0, 25, 10), (2, 10, 25)):
        with pytest.raises(ValueError, match="shape"):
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


def test_a_script_without_a_main_guard_sweeps_in_workers(tmp_path):
    script = tmp_path / "script.py"
    script.write_text('import pat2d\nprint(pat2d.sweep(seeds="1:40", jobs=2, progress=False, '
                      'csv=True), end="")\n')
    run = subprocess.run([sys.executable, script], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout == tool(SWEEP, "--seeds", "1:40", "--csv", "-", "--quiet").stdout


def session_members(session):
    """The processes still alive in a session."""
    members = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[3]) == session and fields[0] != "Z":
                members.append(int(entry.name))
    return members


def test_an_interrupted_sweep_stops_its_workers_and_raises_keyboard_interrupt():
    script = textwrap.dedent("""
        import sys, pat2d
        try:
            pat2d.sweep(noise="0:100:1", seeds="1:100000", jobs=2)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True,
                             env={**os.environ, "PYTHONUNBUFFERED": "1"})
    try:
        child.stderr.read(1)  # the progress line: the workers run
        time.sleep(0.5)
        assert len(session_members(child.pid)) >= 3, "the caller and two workers"
        os.killpg(child.pid, signal.SIGINT)  # as Ctrl-C in a terminal
        out, _ = child.communicate(timeout=30)
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
    assert out.decode() == "KeyboardInterrupt\n"
    deadline = time.monotonic() + 5
    while session_members(child.pid) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert session_members(child.pid) == []


def test_workers_end_with_their_caller_however_it_ends():
    # SIGTERM to the caller alone: no Ctrl-C reaches the workers and no
    # handler of the caller runs to end them.
    script = 'import pat2d\npat2d.sweep(noise="0:100:1", seeds="1:100000", jobs=2)\n'
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, start_new_session=True)
    try:
        child.stderr.read(1)  # the progress line: the workers run
        time.sleep(0.5)
        assert len(session_members(child.pid)) >= 3, "the caller and two workers"
        child.terminate()
        child.wait(timeout=30)
        deadline = time.monotonic() + 5
        while session_members(child.pid) and time.monotonic() < deadline:
            time.sleep(0.1)
        assert session_members(child.pid) == []
    finally:
        for pid in session_members(child.pid):
            os.kill(pid, signal.SIGKILL)
