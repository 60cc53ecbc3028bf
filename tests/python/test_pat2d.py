"""import pat2d against the tools: its report, trace and sweep equal what
pat2d-replay and pat2d-sweep write for the same choices, at any size;
pictures in every form; refusals as ValueError in one line that names
Python's keyword; sweeps in threads and on an executor; an interrupted
sweep stops at once; a Network's recalls equal the tools' and run side by
side in threads, and Ctrl-C stops the main thread's call alone."""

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
    ((1, 30, 1), ["--temperature", "0.6", "--sweeps", "5"], {"temperature": 0.6, "sweeps": 5}),
    ((2, 30, 1), ["--rule", "storkey", "--update", "sync", "--temperature", "0.3"],
     {"rule": "storkey", "update": "sync", "temperature": 0.3}),
    ((2, 40, 1), ["--rule", "dense:3", "--anneal", "1.2", "--sweeps", "7"],
     {"rule": "dense:3", "anneal": 1.2, "sweeps": 7}),
    ((3, 20, 1), ["--temperature", "0"], {"temperature": 0}),
    # The continuous rule: every step of a real state, until it settles or
    # for the steps asked, with unknown cells held or free.
    ((1, 30, 2), ["--rule", "continuous"], {"rule": "continuous"}),
    ((1, 40, 1), ["--rule", "continuous", "--beta", "0.45", "--steps", "3", "--random-pictures",
                  "20", "--size", "8x8"],
     {"rule": "continuous", "beta": 0.45, "steps": 3, "random_pictures": 20, "size": (8, 8)}),
    ((1, 20, 1), ["--rule", "continuous", "--beta", "2", "--hide", "left"],
     {"rule": "continuous", "beta": 2, "hide": "left"}),
    ((1, 10, 1), ["--rule", "continuous", "--beta", "0.02", "--known", "60", "--clamp", "off"],
     {"rule": "continuous", "beta": 0.02, "known": 60, "clamp": False}),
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
    # Every column to the last bit: the CSV's reals read back exactly.
    for k, name in enumerate(steps.dtype.names):
        kind = float if steps[name].dtype == np.float64 else int
        assert [kind(v) for v in steps[name]] == [kind(r[k]) for r in rows], name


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


def refused(call, message):
    """Calls call, which must raise ValueError with message: the whole line,
    or its beginning where message ends in "...". The line names Python's
    keyword, never a tool's option or the tool."""
    with pytest.raises(ValueError) as raised:
        call()
    line = str(raised.value)
    if message.endswith("..."):
        assert line.startswith(message[:-3]), line
    else:
        assert line == message
    assert "\n" not in line and "--" not in line and "pat2d-" not in line, line


RULES = "hebb, storkey, projection, dense:N with N from 2 to 8, exp, or continuous"

# Refused runs: the keywords, the tool's arguments that it refuses alike
# (None: no command line says the same), and the message.
BAD_RUNS = [
    ({"noise_level": 101}, [10, 101, 5], "noise_level: 101 is outside 0 to 100"),
    ({"iterations": 0}, [0, 50, 5], "iterations: 0 is outside 1 to 20000"),
    ({"iterations": 2**64 + 10}, [2**64 + 10, 50, 5], "iterations: ..."),
    ({"noise_iterations": 101}, [10, 50, 101], "noise_iterations: 101 is outside 1 to 100"),
    ({"seed": -1}, [10, 50, 5, "--seed", "-1"], "seed: -1 is outside 0 to 4294967295"),
    ({"seed": 2**32}, [10, 50, 5, "--seed", 2**32], "seed: 4294967296 is outside 0 to 4294967295"),
    ({"rule": "dense:9"}, [10, 50, 5, "--rule", "dense:9"],
     f"rule: 'dense:9' is not a rule: {RULES}"),
    ({"rule": "hebb\0storkey"}, None, f"rule: 'hebb\\x00storkey' is not a rule: {RULES}"),
    ({"update": "async"}, [10, 50, 5, "--update", "async"],
     "update: 'async' is not an update order: random or sync"),
    ({"random_pictures": 4001}, [10, 50, 5, "--random-pictures", "4001"],
     "random_pictures: 4001 is outside 1 to 4000"),
    ({"pictures": np.ones((4001, 2, 2))}, None, "pictures: 4001 pictures, more than 4000"),
    ({"pictures": np.ones((1, 4, 4)), "random_pictures": 3}, None,
     "pictures excludes random_pictures"),
    ({"pictures": 3, "random_pictures": 3}, None, "pictures excludes random_pictures"),
    ({"size": "4x4"}, [10, 50, 5, "--size", "4x4"], "size requires random_pictures"),
    ({"pictures": np.ones((1, 4, 4)), "size": "4x4"}, None, "pictures excludes size"),
    # A value past its limit is quoted as given, never rounded into the range.
    ({"temperature": 1e9}, [1, 0, 1, "--temperature", "1e9"],
     "temperature: 1e9 is outside 0 to 10"),
    ({"temperature": 10.0000001}, [1, 0, 1, "--temperature", "10.0000001"],
     "temperature: 10.0000001 is outside 0 to 10"),
    # The continuous rule's beta and steps, and what goes with it.
    ({"rule": "continuous", "beta": 0}, [1, 0, 1, "--rule", "continuous", "--beta", "0"],
     "beta: 0 is outside 0 (not included) to 1000"),
    ({"rule": "continuous", "beta": float("nan")}, [1, 0, 1, "--rule", "continuous", "--beta",
                                                    "nan"],
     "beta: nan is outside 0 (not included) to 1000"),
    ({"rule": "continuous", "beta": float("inf")}, None,
     "beta: inf is outside 0 (not included) to 1000"),
    ({"rule": "continuous", "beta": 1001}, [1, 0, 1, "--rule", "continuous", "--beta", "1001"],
     "beta: 1001 is outside 0 (not included) to 1000"),
    ({"rule": "continuous", "steps": 0}, [1, 0, 1, "--rule", "continuous", "--steps", "0"],
     "steps: 0 is outside 1 to 1000"),
    ({"rule": "continuous", "steps": 1001}, [1, 0, 1, "--rule", "continuous", "--steps", "1001"],
     "steps: 1001 is outside 1 to 1000"),
    ({"rule": "continuous", "update": "random"},
     [1, 0, 1, "--rule", "continuous", "--update", "random"],
     "update random does not go with rule continuous, which updates in the sync order alone: "
     "every step replaces its whole real state at once"),
    ({"rule": "continuous", "temperature": 0.5},
     [1, 0, 1, "--rule", "continuous", "--temperature", "0.5"],
     "rule continuous recalls at no temperature above 0: its state is real and every step is "
     "the softmax's own, without chance"),
    ({"rule": "hebb", "beta": 0.5}, [1, 0, 1, "--rule", "hebb", "--beta", "0.5"],
     "beta is read under the rule continuous alone, not under hebb"),
    ({"steps": 5}, [1, 0, 1, "--steps", "5"],
     "steps is read under the rule continuous alone, not under hebb"),
    ({"rule": "continuous", "beta": "0.5"}, None, "beta must be a number, not '0.5'"),
    ({"rule": "continuous", "steps": 2.5}, None, "steps must be a whole number, not 2.5"),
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


@pytest.mark.parametrize("keywords,args,message", BAD_RUNS)
def test_refused_runs_raise_one_line_naming_the_keyword_and_print_nothing(capfd, keywords, args,
                                                                         message):
    answers = {"iterations": 10, "noise_level": 50, "noise_iterations": 5, **keywords}
    refused(lambda: pat2d.report(**answers), message)
    assert capfd.readouterr() == ("", "")
    if args is not None:
        out = tool(REPLAY, *args)
        assert out.returncode == 2 and out.stderr.startswith("pat2d-replay: "), out


def test_refused_pictures(tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_text("0101\n")
    # The parser's own line, as the tool writes it after its name.
    expected = tool(REPLAY, 10, 50, 5, "--pictures", bad).stderr.strip()
    refused(lambda: pat2d.report(10, 50, 5, pictures=bad),
            expected.removeprefix("pat2d-replay: "))
    for shape, message in [
            ((25, 10), "pictures must have the shape (K, R, C), not (25, 10)"),
            ((0, 25, 10), "pictures: no pictures were given"),
            ((2, 0, 10), "pictures: ..."),
            ((1, 129, 128), "pictures: pictures of 129 x 128 are not 1 to 16384 cells (128x128)")]:
        refused(lambda: pat2d.report(10, 50, 5, pictures=np.zeros(shape)), message)
    refused(lambda: pat2d.report(10, 50, 5, pictures=np.full((1, 25, 10), 2)),
            "pictures must hold 0 and 1, -1 and +1, or booleans only, ...")
    refused(lambda: pat2d.report(10, 50, 5, pictures="nope.txt"),
            "pictures: 'nope.txt' is not a picture file's text (it has no line break); give a "
            "file's name as a pathlib.Path")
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
    ({"random_pictures": 8, "size": (9, 9), "noise": 20, "iterations": 1, "seeds": (1, 3),
      "temperature": [0, 0.5, 1.25], "sweeps": 6, "update": "random,sync"},
     ["--random-pictures", "8", "--size", "9x9", "--noise", "20", "--iterations", "1",
      "--seeds", "1:3", "--temperature", "0,0.5,1.25", "--sweeps", "6", "--update",
      "random,sync"]),
    ({"random_pictures": 8, "size": (9, 9), "noise": 20, "iterations": 1, "seeds": (1, 3),
      "anneal": 1, "sweeps": 6}, ["--random-pictures", "8", "--size", "9x9", "--noise", "20",
                                  "--iterations", "1", "--seeds", "1:3", "--anneal", "1",
                                  "--sweeps", "6"]),
    # Temperatures in scientific forms are the same temperatures.
    ({"random_pictures": 4, "size": (8, 8), "noise": 20, "iterations": 1, "seeds": (1, 2),
      "temperature": "5e-1,1E0", "sweeps": 5},
     ["--random-pictures", "4", "--size", "8x8", "--noise", "20", "--iterations", "1",
      "--seeds", "1:2", "--temperature", "0.5,1", "--sweeps", "5"]),
    # Partial cues, held and free, cold and hot.
    ({"noise": 10, "iterations": 1, "seeds": (1, 3), "known": [20, 50], "clamp": [True, "off"],
      "temperature": [0, 0.3]},
     ["--noise", "10", "--iterations", "1", "--seeds", "1:3", "--known", "20,50", "--clamp",
      "on,off", "--temperature", "0,0.3"]),
    ({"noise": 10, "iterations": 1, "seeds": (1, 2), "hide": "left", "update": "sync"},
     ["--noise", "10", "--iterations", "1", "--seeds", "1:2", "--hide", "left", "--update",
      "sync"]),
    # The continuous rule: betas as a list, or its default beside another
    # rule, whose rows leave the beta empty.
    ({"rule": "continuous", "beta": [0.05, 0.2], "steps": 4, "noise": [10, 40], "seeds": (1, 5)},
     ["--rule", "continuous", "--beta", "0.05,0.2", "--steps", "4", "--noise", "10,40",
      "--seeds", "1:5"]),
    ({"rule": "continuous", "beta": "0.1:0.3:0.1", "random_pictures": 12, "size": (6, 6),
      "noise": 30, "seeds": (1, 4), "known": 70},
     ["--rule", "continuous", "--beta", "0.1:0.3:0.1", "--random-pictures", "12", "--size",
      "6x6", "--noise", "30", "--seeds", "1:4", "--known", "70"]),
    ({"rule": ["hebb", "continuous"], "random_pictures": "3,8", "size": (6, 6), "noise": 20,
      "seeds": (1, 4)},
     ["--rule", "hebb,continuous", "--random-pictures", "3,8", "--size", "6x6", "--noise", "20",
      "--seeds", "1:4"]),
]


def test_a_partial_cue_recalls_as_the_tools_report_and_holds_its_known_cells():
    expected = tool(REPLAY, "2", "10", "1", "--hide", "top", "--csv", "-").stdout
    assert pat2d.trace(2, 10, 1, hide="top", csv=True) == expected
    rng = np.random.default_rng(3)
    pictures = rng.choice([-1, 1], size=(4, 12, 12)).astype(np.int8)
    net = pat2d.Network(pictures)
    known = np.zeros((12, 12), dtype=bool)
    known[:, :4] = True
    cue = pictures[1].copy()
    cue[:, 0] = -cue[:, 0]  # damage among the known cells stays: they are held
    held = net.recall(cue, known=known)
    assert (held.state[:, 0] == cue[:, 0]).all()
    assert (held.state[:, 4:] == pictures[1][:, 4:]).all()
    # The same cue as 0 where unknown, and unclamped the damage is mended.
    assert (net.recall(cue * known).state == held.state).all()
    assert (net.recall(cue, known=known, clamp=False).state == pictures[1]).all()
    with pytest.raises(ValueError, match="takes no unknown cells"):
        pat2d.Network(pictures, rule="dense:3").recall(cue * known)


@pytest.mark.parametrize("keywords,args", SWEEPS)
def test_sweep_equals_the_tool_for_any_jobs(keywords, args):
    expected = tool(SWEEP, *args, "--jobs", "2", "--csv", "-", "--quiet").stdout
    assert pat2d.sweep(**keywords, progress=False, csv=True) == expected
    assert pat2d.sweep(**keywords, jobs=2, progress=False, csv=True) == expected
    table = pat2d.sweep(**keywords, progress=False)
    header, *rows = expected.splitlines()
    assert list(table) == header.split(",")
    for k, name in enumerate(table):
        cells = [row.split(",")[k] for row in rows]
        assert [str(v) for v in table[name].tolist()] == cells or \
            np.allclose(table[name], [float(c) if c else np.nan for c in cells],
                        equal_nan=True), name


def test_sweep_of_a_picture_file_and_a_thread_executor(tmp_path):
    file = tmp_path / "p.txt"
    file.write_text(grids_text(pat2d.PICTURES[:2]))
    expected = tool(SWEEP, "--pictures", file, "--seeds", "1:30", "--csv", "-", "--quiet").stdout
    with concurrent.futures.ThreadPoolExecutor(2) as executor:
        assert pat2d.sweep(pictures=file, seeds="1:30", executor=executor, progress=False,
                           csv=True) == expected


# Every rule of the engine's table reaches Python with no list of its own:
# RULES names every rule that the tool's refusal of an unknown name lists,
# each degree of a rule of degrees, and each runs as the tool runs it.
def test_every_rule_of_the_table_reaches_python(tmp_path):
    listed = tool(REPLAY, 1, 0, 1, "--rule", "oja").stderr.split("is not a rule: ")[1].strip()
    names = []
    for item in listed.replace(", or ", ", ").split(", "):
        name, _, degrees = item.partition(":N with N from ")
        low, _, high = degrees.partition(" to ")
        names += [f"{name}:{n}" for n in range(int(low), int(high) + 1)] if degrees else [name]
    assert pat2d.RULES == tuple(names)
    for rule in pat2d.RULES:
        expected = replay_report(tmp_path, 1, 20, 1, "--random-pictures", 3, "--size", "5x5",
                                 "--rule", rule)
        assert pat2d.report(1, 20, 1, random_pictures=3, size="5x5", rule=rule) == expected, rule
        assert pat2d.Network(np.ones((1, 2, 2)), rule=rule).rule == rule


# Refused sweeps: the keywords, pat2d-sweep's arguments that it refuses
# alike (None: no command line says the same), and the message.
BAD_SWEEPS = [
    ({"noise": "0:200"}, ["--noise", "0:200"], "noise: 200 is outside 0 to 100 in '0:200'"),
    ({"noise": [5, 200]}, ["--noise", "5,200"], "noise: 200 is outside 0 to 100"),
    ({"noise": "0:100:0"}, ["--noise", "0:100:0"],
     "noise: step 0 is outside 1 to 100 in '0:100:0'"),
    ({"noise_iterations": "x"}, ["--noise-iterations", "x"],
     "noise_iterations: 'x' is not a whole number (1 to 100) in 'x'"),
    ({"iterations": []}, None, "iterations: the list is empty"),
    ({"seeds": "5:1"}, ["--seeds", "5:1"], "seeds: seeds '5:1' run backwards: FIRST is above LAST"),
    ({"seeds": (5, 1)}, None, "seeds: seeds '5:1' run backwards: FIRST is above LAST"),
    ({"seeds": (-1, 3)}, None, "seeds: seed -1 is outside 0 to 4294967295"),
    ({"rule": "hebb,dense:1"}, ["--rule", "hebb,dense:1"],
     f"rule: 'dense:1' is not a rule: {RULES}"),
    ({"rule": ["hebb", ""]}, None, f"rule: '' is not a rule: {RULES}"),
    ({"rule": []}, None, "rule: the list is empty"),
    ({"update": ("random", "up")}, ["--update", "random,up"],
     "update: 'up' is not an update order: random or sync"),
    ({"random_pictures": [0]}, ["--random-pictures", "0"],
     "random_pictures: 0 is outside 1 to 4000"),
    ({"pictures": np.ones((1, 4, 4)), "random_pictures": 3}, None,
     "pictures excludes random_pictures"),
    ({"jobs": 0}, ["--jobs", "0"], "jobs: 0 is outside 1 to 1024"),
    ({"jobs": 2000}, ["--jobs", "2000"], "jobs: 2000 is outside 1 to 1024"),
    ({"rule": "continuous", "beta": [0.1, 0]}, ["--rule", "continuous", "--beta", "0.1,0"],
     "beta: 0 is outside 0 (not included) to 1000"),
    ({"rule": "continuous", "beta": []}, None, "beta: the list is empty"),
    ({"rule": "hebb,continuous", "beta": (0.1, 0.2)},
     ["--rule", "hebb,continuous", "--beta", "0.1,0.2"],
     "beta: the rule hebb does not read it, and its rows would repeat for each: give one, or "
     "sweep continuous alone"),
    ({"rule": "continuous", "iterations": "1,10"},
     ["--rule", "continuous", "--iterations", "1,10"],
     "iterations: the rule continuous does not read them, and its rows would repeat for each: "
     "give one at most"),
    ({"rule": "continuous", "update": "random,sync"},
     ["--rule", "continuous", "--update", "random,sync"],
     "update random does not go with rule continuous, which updates in the sync order alone: "
     "every step replaces its whole real state at once"),
    ({"steps": 3}, ["--steps", "3"], "steps is read under the rule continuous alone, not under hebb"),
]


@pytest.mark.parametrize("keywords,args,message", BAD_SWEEPS)
def test_refused_sweeps_raise_one_line_naming_the_keyword(keywords, args, message):
    refused(lambda: pat2d.sweep(**keywords, progress=False), message)
    if args is not None:
        out = tool(SWEEP, *args, "--quiet")
        assert out.returncode == 2 and out.stderr.startswith("pat2d-sweep: "), out


def test_sweep_takes_jobs_or_an_executor_not_both():
    with pytest.raises(ValueError, match="exclude each other"):
        with concurrent.futures.ThreadPoolExecutor(1) as executor:
            pat2d.sweep(jobs=2, executor=executor)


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


@pytest.mark.parametrize("call,message", [
    (lambda: pat2d.report(5, 30, 2, size="4x4"), "size requires random_pictures"),
    (lambda: pat2d.report(5, 30, 2, random_pictures=3, size="0x4"),
     "size: 0x4 has no cells: rows and columns begin at 1"),
    (lambda: pat2d.report(5, 30, 2, random_pictures=3, size=(0, 4)),
     "size: 0x4 has no cells: rows and columns begin at 1"),
    (lambda: pat2d.report(5, 30, 2, random_pictures=3, size="129x128"),
     "size: 129x128 is 16512 neurons, more than 16384 (128x128)"),
    (lambda: pat2d.report(5, 30, 2, random_pictures=3, size="9 x 9"), "size: '9 x 9' is not ..."),
    (lambda: pat2d.report(5, 30, 2, random_pictures=3, size="80x80", rule="storkey"),
     "rule storkey keeps real weights for at most 4096 neurons; size 80x80 has 6400"),
    (lambda: pat2d.report(5, 30, 2, pictures=random_pictures(2, 80, 80), rule="projection"),
     "rule projection keeps real weights for at most 4096 neurons; the pictures have 6400"),
    (lambda: pat2d.sweep(size="4x4", progress=False), "size requires random_pictures"),
    (lambda: pat2d.sweep(random_pictures=3, size="100x100", rule="hebb,storkey", progress=False),
     "rule storkey keeps real weights for at most 4096 neurons; size 100x100 has 10000"),
])
def test_sizes_the_tools_refuse_raise_value_error(call, message):
    refused(call, message)


# ---- a network of one's own -------------------------------------------------------


def tool_recall(tmp_path, pictures, seed, rule, update, iterations=3, heat=()):
    """What pat2d-replay does with stored picture 0 presented clean, no
    noise drawn: its draws begin at the seed's first value, as a Network's
    recall does. Returns the settled grid and the CSV's rows of it."""
    file = tmp_path / "p.txt"
    file.write_text(grids_text(pictures))
    args = [iterations, 0, 1, "--pictures", file, "--seed", seed, "--rule", rule,
            "--update", update, *heat]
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

# The same at a temperature, or annealed: the tool's options, the keywords.
HOT = [(["--temperature", "0.5", "--sweeps", "4"], {"temperature": 0.5, "sweeps": 4}),
       (["--anneal", "1.5", "--sweeps", "3"], {"anneal": 1.5, "sweeps": 3})]


@pytest.mark.parametrize("heat,keywords", [([], {})] + HOT)
@pytest.mark.parametrize("rule,update,shape", RECALLS)
def test_network_recall_equals_the_tools(tmp_path, rule, update, shape, heat, keywords):
    if rule == "exp" and heat:
        pytest.skip("exp recalls at no temperature")
    pictures = random_pictures(*shape)
    net = pat2d.Network(pictures, rule=rule)
    settled, rows = tool_recall(tmp_path, pictures, 7, rule, update, heat=heat)
    got = net.recall(pictures[0], update=update, seed=7, iterations=3, trace=True, **keywords)
    assert (got.state == settled).all()
    assert got.changes == len(rows)
    assert [[str(v) for v in (r["step"], r["neuron"], r["state"])] for r in got.trace] == \
        [r[:3] for r in rows]
    energies = [float(r[3]) for r in rows]
    assert np.allclose(got.trace["energy"].astype(float), energies)
    if rows:
        assert np.isclose(float(net.energy(got.state)), energies[-1])


# The continuous rule: a beta at which the presented picture wins, one at
# which a mixture does, and the default, 1/sqrt(N).
SOFT = [(0.3, (12, 8, 8)), (0.02, (30, 6, 9)), (None, (5, 10, 10))]


@pytest.mark.parametrize("beta,shape", SOFT)
def test_continuous_recall_equals_the_tool_and_each_step_the_softmax(tmp_path, beta, shape):
    pictures = random_pictures(*shape)
    net = pat2d.Network(pictures, rule="continuous")
    settled, rows = tool_recall(tmp_path, pictures, 7, "continuous", "sync",
                                heat=[] if beta is None else ["--beta", beta])
    got = net.recall(pictures[0], beta=beta, trace=True)
    assert (got.state == settled).all()
    # The tool's rows of the same recall, to the last bit, the overlaps
    # with the presented picture left out.
    assert [tuple(r) for r in got.trace[["step", "energy", "top_weight", "top_picture",
                                         "half_pictures"]].tolist()] == \
        [(int(r[0]), float(r[3]), float(r[4]), int(r[5]), int(r[6])) for r in rows]
    assert got.changes == got.steps == len(rows) - 1
    # Each step against numpy: the attention softmax(beta X^T xi) of the
    # state, the next state X times it.
    x = np.where(pictures.reshape(len(pictures), -1) > 0, 1.0, -1.0).T
    b = 1 / np.sqrt(x.shape[0]) if beta is None else beta
    walk = got.walk.reshape(got.steps + 1, -1)
    assert got.attention.shape == (got.steps + 1, len(pictures))
    assert np.allclose(got.attention.sum(axis=1), 1, rtol=0, atol=1e-12)
    for k, xi in enumerate(walk):
        score = b * (x.T @ xi)
        weights = np.exp(score - score.max())
        assert np.allclose(got.attention[k], weights / weights.sum(), rtol=0, atol=1e-12)
        if k > 0:
            assert np.allclose(xi, x @ got.attention[k - 1], rtol=0, atol=1e-12)
    assert (walk[0] == x[:, 0]).all() and (walk[-1] == got.values.reshape(-1)).all()


def test_continuous_step_of_a_small_cue_and_its_unknown_cell():
    pictures = np.array([[[1, 1, -1], [1, -1, -1]], [[-1, 1, 1], [1, 1, -1]],
                         [[1, -1, 1], [-1, 1, 1]]])
    cue = np.array([[1, 1, 1], [1, -1, 0]])  # the 0 is unknown
    x = pictures.reshape(3, 6).T.astype(float)
    score = 0.7 * (x.T @ cue.reshape(6))
    step = x @ (np.exp(score) / np.exp(score).sum())
    net = pat2d.Network(pictures, rule="continuous")
    free = net.recall(cue, beta=0.7, steps=1, clamp=False)
    assert np.allclose(free.values.reshape(6), step, rtol=0, atol=1e-12)
    # Held, the known cells keep their values and the unknown one moves alone.
    held = net.recall(cue, beta=0.7, steps=1)
    assert (held.values.reshape(6)[:5] == cue.reshape(6)[:5]).all()
    assert np.isclose(held.values[1, 2], step[5], rtol=0, atol=1e-12)
    assert held.attention.shape == (2, 3) and held.steps == held.changes == 1


def test_continuous_recalls_of_a_reports_presentations_settle_into_its_grids():
    # The report's settled grids are the signs of the real states, and a
    # batch gives what each of its states gives alone.
    pictures = random_pictures(6, 9, 9, seed=2)
    grids = pat2d.read_report(pat2d.report(1, 30, 2, pictures=pictures, rule="continuous",
                                           beta=0.08))
    net = pat2d.Network(pictures, rule="continuous")
    batch = net.recall(grids[:, 0], beta=0.08)
    assert (batch.state == grids[:, 1]).all()
    assert ((batch.values > 0) == (batch.state == 1)).all()
    for k in (0, 7, 11):
        alone = net.recall(grids[k, 0], beta=0.08)
        assert (alone.values == batch.values[k]).all() and alone.steps == batch.steps[k]
        assert (alone.attention == batch.attention[k]).all()
    assert batch.walk is None and net.recall(grids[:2, 0], trace=True).walk[1].ndim == 3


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
    # A batch of no states has the kinds of any batch.
    none = damaged[:0]
    assert net.recall(none).state.shape == (0, 10, 10)
    assert net.energy(none).shape == (0,)
    assert (net.fields(none).shape, net.fields(none).dtype) == ((0, 10, 10), np.int32)
    assert pat2d.Network(pictures, rule="storkey").fields(none).dtype == np.float64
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


def net4x4():
    return pat2d.Network(np.zeros((1, 4, 4)))


def soft4x4():
    return pat2d.Network(np.zeros((1, 4, 4)), rule="continuous")


STATE_SHAPE = "state must have the network's shape (4, 4) or (B, 4, 4), not "
VALUES = "must hold 0 and 1, -1 and +1, or booleans"

# Refused networks and recalls, and the message.
BAD_NETWORKS = [
    (lambda: pat2d.Network(np.zeros((25, 10))),
     "pictures must have the shape (K, R, C), not (25, 10)"),
    (lambda: pat2d.Network(np.zeros((0, 5, 5))), "pictures: no pictures were given"),
    (lambda: pat2d.Network(np.zeros((1, 0, 5))), "pictures: ..."),
    (lambda: pat2d.Network(np.zeros((1, 200, 100))),
     "pictures: pictures of 200 x 100 are not 1 to 16384 cells (128x128)"),
    (lambda: pat2d.Network(np.full((1, 4, 4), 2)), f"pictures {VALUES} only, ..."),
    (lambda: pat2d.Network(np.full((1, 4, 4), np.nan)), f"pictures {VALUES}, not NaN"),
    (lambda: pat2d.Network(np.array([[[0, -1], [1, 1]]])),
     f"pictures {VALUES} only, not a mix ..."),
    (lambda: pat2d.Network(np.zeros((1, 80, 80)), rule="storkey"),
     "rule storkey keeps real weights for at most 4096 neurons; the pictures have 6400"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4)), rule="dense:1"),
     f"rule: 'dense:1' is not a rule: {RULES}"),
    (lambda: pat2d.Network(np.zeros((1, 4, 4)), rule="hebb\n"),
     f"rule: 'hebb\\n' is not a rule: {RULES}"),
    (lambda: net4x4().recall(np.zeros((5, 4))), STATE_SHAPE + "(5, 4)"),
    (lambda: net4x4().recall(np.full((4, 4), 0.5)), f"state {VALUES} only, ..."),
    (lambda: net4x4().recall(np.zeros((4, 4)), update="up"),
     "update: 'up' is not an update order: random or sync"),
    (lambda: net4x4().recall(np.zeros((4, 4)), iterations=0),
     "iterations: 0 is outside 1 to 20000"),
    (lambda: net4x4().recall(np.zeros((4, 4)), iterations=20001),
     "iterations: 20001 is outside 1 to 20000"),
    (lambda: net4x4().recall(np.zeros((4, 4)), seed=-1), "seed: -1 is outside 0 to 4294967295"),
    (lambda: net4x4().recall(np.zeros((4, 4)), seed=2**64 + 7), "seed: ..."),
    (lambda: net4x4().energy(np.zeros((2, 3, 4, 4))), STATE_SHAPE + "(2, 3, 4, 4)"),
    (lambda: net4x4().recall(np.zeros((4, 4)), beta=1),
     "beta is read under the rule continuous alone, not under hebb"),
    (lambda: soft4x4().recall(np.zeros((4, 4)), beta=0),
     "beta: 0 is outside 0 (not included) to 1000"),
    (lambda: soft4x4().recall(np.zeros((4, 4)), steps=1001), "steps: 1001 is outside 1 to 1000"),
    (lambda: soft4x4().recall(np.zeros((4, 4)), update="random"), "update random does not go ..."),
    (lambda: soft4x4().recall(np.zeros((4, 4)), temperature=0.5),
     "rule continuous recalls at no temperature above 0: ..."),
]


@pytest.mark.parametrize("call,message", BAD_NETWORKS)
def test_bad_networks_and_states_raise_one_line_naming_the_keyword(call, message):
    refused(call, message)


@pytest.mark.parametrize("count", [4001, 40000])
def test_a_network_stores_at_most_4000_pictures_and_its_weights_stay_exact(count):
    # Hebb's weights are kept in 16 bits: 4000 equal pictures give the
    # largest weight there is, exactly; more pictures are refused by the
    # engine, which once wrapped their sums silently.
    weights = pat2d.Network(np.ones((4000, 2, 2), dtype=np.int8)).weights
    assert (weights == 4000 * (1 - np.eye(4, dtype=int))).all()
    refused(lambda: pat2d.Network(np.ones((count, 2, 2), dtype=np.int8)),
            f"pictures: {count} pictures, more than 4000")


def interrupted(script):
    """Runs script, which prints "ready" before its long call and
    "KeyboardInterrupt" when that raises, with SIGINT (as Ctrl-C) sent half a
    second after "ready"; returns the lines after that. The calls run for
    more than the minute's guard uninterrupted, so the line within it shows
    that the engine asks in between; their values take little of the half
    second in Python, so that the signal comes in the engine. How soon it
    answers is measured in bench/python_bench.py."""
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
    # 2000 states: checked in Python in some hundredths of a second (10000
    # took most of the half second before Ctrl-C), recalled for more than
    # the guard's minute.
    rest = interrupted("""
        import numpy as np, pat2d
        rng = np.random.default_rng(1)
        net = pat2d.Network(rng.integers(0, 2, (1000, 64, 64)))
        states = rng.integers(0, 2, (2000, 64, 64), dtype=np.int8)
        print("ready", flush=True)
        try:
            net.recall(states)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
        print(net.recall(np.zeros((64, 64), dtype=int)).state.shape, flush=True)
    """)
    assert rest == ["(64, 64)"]


@pytest.mark.parametrize("first", ["other", "main"])
def test_ctrl_c_stops_the_main_threads_call_on_a_network_not_the_other_threads(first):
    # Another thread's call on the same network runs while the main thread's
    # waits for it (first="other"), or waits while the main thread's runs
    # (first="main"). Ctrl-C ends the main thread's call alone: the other's
    # ends as it would have, never with the main thread's interruption. The
    # main thread's states are few enough that it is in the engine, past
    # their checks in Python, when Ctrl-C comes.
    rest = interrupted(f"""
        import threading, time
        import numpy as np, pat2d
        rng = np.random.default_rng(1)
        net = pat2d.Network(rng.integers(0, 2, (1000, 64, 64)))
        states = rng.integers(0, 2, (2000, 64, 64), dtype=np.int8)
        calling, ended = threading.Event(), []

        def other():
            if "{first}" == "main":
                time.sleep(0.2)  # the main thread's call has the network
            calling.set()
            try:
                ended.append(net.recall(states[:80]).state.shape)
            except BaseException as error:
                ended.append(repr(error))

        thread = threading.Thread(target=other)
        thread.start()
        if "{first}" == "other":
            calling.wait()
            time.sleep(0.2)  # the other thread's call has the network
        print("ready", flush=True)
        try:
            net.recall(states)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
        thread.join()
        print(*ended, flush=True)
    """)
    assert rest == ["(80, 64, 64)"]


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


@pytest.mark.parametrize("call", [
    # Hebb's weights at 128 x 128 take 512 MiB, the sweep's trial as much.
    'pat2d.Network(np.ones((2, 128, 128), dtype=np.int8))',
    'pat2d.report(1, 0, 1, size="128x128", random_pictures=2)',
    'pat2d.sweep(size="128x128", random_pictures=2, iterations=1, noise=0, noise_iterations=1,'
    ' seeds="1:1", jobs=1)',
])
def test_storage_that_cannot_be_had_raises_memory_error(call):
    # The child's address space is held to what it has and 128 MiB more,
    # after numpy and the module are in: the call's storage cannot be had.
    script = textwrap.dedent(f"""
        import resource, numpy as np, pat2d
        with open("/proc/self/status") as status:
            size = next(int(l.split()[1]) for l in status if l.startswith("VmSize:")) * 1024
        resource.setrlimit(resource.RLIMIT_AS, (size + (128 << 20), resource.RLIM_INFINITY))
        try:
            {call}
        except MemoryError as e:
            print("MemoryError", e)
        print(pat2d.report(10, 20, 1) == pat2d.report(10, 20, 1))
    """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=120)
    lines = run.stdout.splitlines()
    assert run.returncode == 0 and len(lines) == 2, run.stderr
    assert lines[0].startswith("MemoryError pat2d: cannot allocate "), lines[0]
    assert lines[1] == "True"
