"""Recall at large networks against its bounds, in one run:

- the cost of one flip at 4096 and 16384 neurons (pat2d_recall_bench's
  BM_Flip) against a plain loop that only adds the flipped neuron's weight
  row into the fields (BM_FlipBound): the median of five repetitions, the
  two taking turns at random;
- pat2d-replay's whole run at 128 x 128 with 500 random pictures and no
  noise against numpy's W = X.T @ X then W @ S for the 1000 presented
  states, in float32: the best of two runs each;
- pat2d-sweep at 64 x 64 with 655 random pictures (past capacity), one
  trial, one job, against the same command of another build (the one before
  a change), the builds taking turns: the best of two runs each; and against
  its floor: its flips at the plain loop's cost and its steps at the cost of
  drawing their values alone (BM_Draw).

Usage: /usr/bin/python3 bench/recall_bench.py BUILD BENCH_BUILD [BEFORE_BUILD]
  (e.g. build/release build/bench ../before/build/release; without
  BEFORE_BUILD the sweep is timed with BUILD alone)
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
bench = sys.argv[2] if len(sys.argv) > 2 else "build/bench"
before = sys.argv[3] if len(sys.argv) > 3 else None
REPEATS = 2
N = 128 * 128


def best(run, repeats=REPEATS):
    """The shortest of repeats runs, in seconds."""
    times = []
    for _ in range(repeats):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return min(times)


def tool(folder, *args):
    subprocess.run([os.path.join(os.path.abspath(folder), args[0]), *args[1:]], check=True,
                   stdout=subprocess.DEVNULL)


# ---- one flip -------------------------------------------------------------------
measured = subprocess.run(
    [os.path.join(bench, "pat2d_recall_bench"), "--benchmark_filter=BM_Flip|BM_Draw",
     "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
     "--benchmark_format=json"],
    check=True, capture_output=True, text=True)
medians = {}
for run in json.loads(measured.stdout)["benchmarks"]:
    if run.get("aggregate_name") == "median":
        name, side = run["run_name"].split("/")[:2]
        medians[(name, int(side))] = run["real_time"]
print("one flip, median of 5 (ns): flip / plain add of the row")
for side in (64, 128):
    flip = medians[("BM_Flip", side)]
    bound = medians[("BM_FlipBound", side)]
    print(f"  N = {side * side:5}: {flip:7.0f} / {bound:7.0f} = {flip / bound:.2f}")
draw = medians[("BM_Draw", 64)]
print(f"one step's draw alone, median of 5: {draw:.2f} ns")

# ---- the replay at 128 x 128 against numpy ------------------------------------------
with tempfile.TemporaryDirectory() as folder:
    replay = best(lambda: tool(build, "pat2d-replay", "--size", "128x128", "--random-pictures",
                               "500", "--report", f"{folder}/r.txt", "1", "0", "1"))


def pictures(k):
    rng = np.random.default_rng(1)
    return np.where(rng.random((k, N)) < 0.5, -1, 1).astype(np.float32)


x = pictures(500)
states = np.concatenate([x, x])  # 1000 presented states: clean, then noisy (no noise)


def numpy_run():
    w = x.T @ x
    return w @ states.T


blas = best(numpy_run)
print(f"pat2d-replay --size 128x128 --random-pictures 500 --report F 1 0 1, best of 2: "
      f"{replay:.2f} s\n  numpy {np.__version__} float32 X.T @ X then W @ S (1000 states): "
      f"{blas:.2f} s; the replay takes {replay / blas:.2f} of numpy's time")
del x, states

# ---- the sweep past capacity against the build before ------------------------------
SWEEP = ["pat2d-sweep", "--size", "64x64", "--random-pictures", "655", "--iterations", "10",
         "--noise", "0", "--seeds", "1:1", "--jobs", "1", "--quiet"]
with tempfile.TemporaryDirectory() as folder:
    builds = [build] if before is None else [before, build]
    times = {b: [] for b in builds}
    for _ in range(REPEATS):
        for b in builds:
            started = time.perf_counter()
            tool(b, *SWEEP, "--csv", f"{folder}/s.csv")
            times[b].append(time.perf_counter() - started)
print(" ".join(SWEEP[:-1]) + ", best of 2:")
for b in builds:
    print(f"  {b}: {min(times[b]):.2f} s")
if before is not None:
    print(f"  {min(times[build]) / min(times[before]):.3f} of the build before")

# The sweep's floor: its flips at the plain add's cost and its steps at the
# draw's, counted by pat2d-replay, which makes the same trial (the same
# pictures, seed and recalls) and says each recall's changing steps and
# steps. A recall's quiet run at its end is skipped in one jump, not drawn.
summary = subprocess.run(
    [os.path.join(os.path.abspath(build), "pat2d-replay"), "--size", "64x64",
     "--random-pictures", "655", "--seed", "1", "10", "0", "1"],
    check=True, capture_output=True, text=True).stdout
flips = steps = recalls = 0
for line in summary.splitlines():
    found = re.match(r"(clean|noisy) \d+: (\d+) changing steps of (\d+)", line)
    if found:
        recalls += 1
        flips += int(found.group(2))
        steps += int(found.group(3)) - 10 * 64 * 64
floor = (flips * medians[("BM_FlipBound", 64)] + steps * draw) / 1e9
print(f"  its {recalls} recalls flip {flips} neurons and draw {steps} steps: at the plain "
      f"add and the draw alone, {floor:.2f} s; the sweep takes {min(times[build]) / floor:.2f} "
      "times that")
if before is not None:
    print(f"  a quarter of the build before would be {min(times[before]) / 4:.2f} s")
