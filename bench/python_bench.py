"""import pat2d against the tools: a sweep from Python against
pat2d-sweep --csv for the same lists and jobs, a trace of 20000 100 100
against pat2d-replay --csv, and the recall written as the textbook numpy loop
against the engine's. Each figure is the best of several runs.

Usage: PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py build/release
"""

import subprocess
import sys
import tempfile
import time

import numpy as np

import pat2d

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
REPEATS = 3


def best(run):
    times = []
    for _ in range(REPEATS):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return min(times)


def tool(*args):
    subprocess.run([f"{build}/{args[0]}", *args[1:]], check=True, stdout=subprocess.DEVNULL)


with tempfile.TemporaryDirectory() as folder:
    lists = {"noise": "0:100:5", "seeds": "1:200", "rule": "hebb,dense:3"}
    for jobs in (1, 2):
        native = best(lambda: tool("pat2d-sweep", "--noise", lists["noise"], "--seeds",
                                   lists["seeds"], "--rule", lists["rule"], "--jobs", str(jobs),
                                   "--quiet", "--csv", f"{folder}/t.csv"))
        python = best(lambda: pat2d.sweep(**lists, jobs=jobs, progress=False, csv=True))
        print(f"sweep {lists}, jobs {jobs}: pat2d-sweep {native:.2f} s, "
              f"pat2d.sweep {python:.2f} s ({python / native:.2f} x)")

    native = best(lambda: tool("pat2d-replay", "20000", "100", "100", "--csv",
                               f"{folder}/t.csv"))
    python = best(lambda: pat2d.trace(20000, 100, 100))
    text = best(lambda: pat2d.trace(20000, 100, 100, csv=True))
    print(f"trace 20000 100 100: pat2d-replay --csv {native:.2f} s, pat2d.trace {python:.2f} s "
          f"({python / native:.2f} x), csv=True {text:.2f} s ({text / native:.2f} x)")


# The recall as the textbook writes it in numpy: Hebb's weights, then one
# random neuron a step, h = W[i] . s, until a quiet run of 10 x 250 steps.
def numpy_recalls(seconds):
    rng = np.random.default_rng(1)
    x = np.where(pat2d.PICTURES.reshape(6, 250) > 0, 1, -1)
    w = (x.T @ x).astype(np.int64)
    np.fill_diagonal(w, 0)
    recalls = 0
    started = time.perf_counter()
    while time.perf_counter() - started < seconds:
        s = x[recalls % 6].copy()
        for _ in range(5):  # noise 50 % in 5 rounds, as pat2d draws it
            cells = rng.integers(0, 250, 125)
            s[cells] = rng.choice((-1, 1), 125)
        quiet = 0
        while quiet < 2500:
            i = rng.integers(250)
            new = 1 if w[i] @ s >= 0 else -1
            quiet = quiet + 1 if new == s[i] else 0
            s[i] = new
        recalls += 1
    return recalls / (time.perf_counter() - started)


textbook = numpy_recalls(5)
started = time.perf_counter()
table = pat2d.sweep(iterations=10, noise=50, noise_iterations=5, seeds="1:5000", jobs=1,
                    progress=False)
engine = table["trials"].sum() / (time.perf_counter() - started)
print(f"noisy recalls per second on one core: numpy loop {textbook:.0f}, "
      f"pat2d.sweep {engine:.0f} ({engine / textbook:.0f} x)")
