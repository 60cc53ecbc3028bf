"""Large networks: the tools at 128 x 128 against numpy on OpenBLAS, and the
peak memory of a sweep's worker.

- pat2d-replay's whole run at 128 x 128 with 500 random pictures and no
  noise (training, then 1000 presentations, each needing its fields, and
  the report) against numpy's W = X.T @ X and W @ S for the 1000 presented
  states, in float32;
- numpy's X.T @ X alone for 2000 pictures;
- the peak resident memory of one sweep worker at 128 x 128 with 2000
  random pictures under hebb (one trial, one job).

Each time is the best of a few runs. Needs Debian's libopenblas0-pthread:
without it numpy falls back to the reference BLAS, some 14 times slower.

Usage: /usr/bin/python3 bench/sizes_bench.py build/release
"""

import subprocess
import sys
import tempfile
import time

import numpy as np

build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
REPEATS = 2
N = 128 * 128


def best(run, repeats=REPEATS):
    times = []
    for _ in range(repeats):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return min(times)


def tool(*args):
    subprocess.run([f"{build}/{args[0]}", *args[1:]], check=True, stdout=subprocess.DEVNULL)


def pictures(k):
    rng = np.random.default_rng(1)
    return np.where(rng.random((k, N)) < 0.5, -1, 1).astype(np.float32)


print(f"numpy {np.__version__}")

with tempfile.TemporaryDirectory() as folder:
    replay = best(lambda: tool("pat2d-replay", "--size", "128x128", "--random-pictures", "500",
                               "--report", f"{folder}/r.txt", "1", "0", "1"))
print(f"pat2d-replay --size 128x128 --random-pictures 500 1 0 1, whole run: {replay:.2f} s")

x = pictures(500)
states = np.concatenate([x, x])  # 1000 presented states: clean, then noisy (no noise)
w = None


def weights():
    global w
    w = x.T @ x


product = best(weights)
fields = best(lambda: w @ states.T)
print(f"numpy float32, K = 500: X.T @ X {product:.2f} s, W @ S for 1000 states {fields:.2f} s, "
      f"together {product + fields:.2f} s")
del w

x = pictures(2000)
print(f"numpy float32, K = 2000: X.T @ X {best(lambda: x.T @ x, 1):.2f} s")
del x

with tempfile.TemporaryDirectory() as folder:
    # GNU time reports the largest resident set of the sweep and its worker.
    started = time.perf_counter()
    measured = subprocess.run(
        ["/usr/bin/time", "-f", "%M", f"{build}/pat2d-sweep", "--size", "128x128",
         "--random-pictures", "2000", "--seeds", "1", "--iterations", "1", "--noise", "0",
         "--jobs", "1", "--quiet", "--csv", f"{folder}/t.csv"],
        check=True, capture_output=True, text=True)
    seconds = time.perf_counter() - started
peak = int(measured.stderr.split()[-1]) / 1e6  # kilobytes to GB
print(f"pat2d-sweep at 128 x 128, 2000 pictures, one trial: {seconds:.1f} s, "
      f"the worker's peak memory {peak:.2f} GB")
