"""import pat2d against the tools: a sweep from Python against
pat2d-sweep --csv for the same lists and jobs, a trace of 20000 100 100
against pat2d-replay --csv, and the recall written as the textbook numpy loop
against the engine's. Each figure is the best of several runs; last, how soon
Ctrl-C ends a long training and a long recall, from first to last of five.

Usage: PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py build/release
"""

import os
import signal
import subprocess
import sys
import tempfile
import textwrap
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


# ---- a Network of one's own ------------------------------------------------------

# Building a network and taking its weights at 128 x 128, against numpy's
# X.T @ X in float32 on OpenBLAS: both make the N x N matrix of the sums
# over pictures of x(i) x(j).
rng = np.random.default_rng(2)
for count in (500, 2000):
    pictures = rng.integers(0, 2, (count, 128, 128)).astype(np.uint8)
    x = np.where(pictures.reshape(count, -1) > 0, 1, -1).astype(np.float32)
    blas = best(lambda: x.T @ x)
    network = best(lambda: pat2d.Network(pictures).weights)
    print(f"Network(X).weights, {count} pictures of 128 x 128: {network:.2f} s; "
          f"X.T @ X in float32 {blas:.2f} s ({network / blas:.2f} x)")
    del x

# A batch of 100 damaged 64 x 64 copies (10 % of cells flipped) of 200
# stored pictures: net.recall against the textbook loop, one random neuron
# a step, h = W[i] . s, until 10 x 4096 steps in a row change nothing.
pictures = rng.integers(0, 2, (200, 64, 64)).astype(np.uint8)
damaged = pictures[:100].copy()
flips = rng.random(damaged.shape) < 0.1
damaged[flips] = 1 - damaged[flips]
net = pat2d.Network(pictures)
batch = best(lambda: net.recall(damaged, iterations=10))


def textbook_recall(w, s):
    quiet = 0
    while quiet < 10 * len(s):
        i = rng.integers(len(s))
        new = 1 if w[i] @ s >= 0 else -1
        quiet = quiet + 1 if new == s[i] else 0
        s[i] = new
    return s


w = net.weights.astype(np.float32)
states = np.where(damaged.reshape(100, -1) > 0, 1, -1).astype(np.float32)
started = time.perf_counter()
for k in range(3):
    textbook_recall(w, states[k].copy())
loop = (time.perf_counter() - started) / 3 * 100
print(f"recall of 100 damaged 64 x 64 copies: net.recall {batch:.3f} s, textbook numpy loop "
      f"{loop:.1f} s (3 copies timed, times 100 / 3): {loop / batch:.0f} x")


# How soon Ctrl-C ends a long training and a long recall: SIGINT is sent a
# second into the call, and the child prints its clock when the
# KeyboardInterrupt arrives (the monotonic clock is the system's, shared).
def interruption(call):
    script = textwrap.dedent(f"""
        import time, numpy as np, pat2d
        rng = np.random.default_rng(1)
        net = pat2d.Network(rng.integers(0, 2, (1000, 64, 64)))
        print("ready", flush=True)
        try:
            {call}
        except KeyboardInterrupt:
            print(time.monotonic(), flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             start_new_session=True)
    child.stdout.readline()
    time.sleep(1)
    sent = time.monotonic()
    os.killpg(child.pid, signal.SIGINT)
    out, _ = child.communicate(timeout=60)
    return float(out) - sent


for what, call in (("storkey training of 2000 pictures of 64 x 64",
                    'pat2d.Network(rng.integers(0, 2, (2000, 64, 64)), rule="storkey")'),
                   ("recall of 2000 random 64 x 64 states by 1000 pictures' weights",
                    "net.recall(rng.integers(0, 2, (2000, 64, 64)))")):
    waits = sorted(interruption(call) for _ in range(5))
    print(f"Ctrl-C during a {what}: KeyboardInterrupt after {waits[0] * 1000:.0f} to "
          f"{waits[-1] * 1000:.0f} ms (5 runs)")
