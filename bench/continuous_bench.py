"""One step of the continuous rule at 128 x 128 with 4000 stored pictures
against numpy, in one run:

- pat2d_recall_bench's BM_ContinuousStep: the rule's step (the new state
  from the pictures' softmax weights, then the new state's scores and their
  weights), steps of a recall from picture 0 with every fifth cell flipped
  for some 2 s;
- numpy's float64 X @ softmax(beta * (X.T @ xi)) with the largest score
  subtracted before the exponential, X the same 4000 pictures as a 16384 x
  4000 array (524 MB) and xi the same cue: three products.

The two take turns five times, and each prints its median.

Both at b = beta N = 8, where the weights stay spread over many pictures and
the state falls into a blur, and b = 16, where the recall retrieves picture
0; the script prints the first step's overlap with picture 0, pat2d's and
numpy's, which agree, and pat2d's after its timed steps. numpy runs on
OpenBLAS as Debian's libopenblas0-pthread has it (every core); pat2d on one.

Usage: /usr/bin/python3 bench/continuous_bench.py [BENCH_BUILD]
  (default build/bench, from the bench preset); about a minute.
"""

import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
N = 128 * 128
K = 4000
CASES = (8, 16)
ROUNDS = 5  # pat2d's benchmark and numpy's products take turns
PRODUCTS = 3  # numpy's products a round and case

# ---- numpy ------------------------------------------------------------------------
def hashed_cells(count):
    """The cells of the pictures as pat2d_recall_bench makes them: the top bit
    of a hash of each cell's place mu * N + i."""
    h = np.arange(count, dtype=np.uint32)
    h *= np.uint32(0x9E3779B1)
    h ^= h >> np.uint32(15)
    h *= np.uint32(0x85EBCA77)
    h ^= h >> np.uint32(13)
    return np.where(h >> np.uint32(31) != 0, 1, -1).astype(np.int8)


x = np.ascontiguousarray(hashed_cells(K * N).reshape(K, N).T, dtype=np.float64)
xi = x[:, 0].copy()
xi[::5] = -xi[::5]


def numpy_step(beta):
    """One step from xi: X softmax(beta X^T xi), its largest score subtracted."""
    s = beta * (x.T @ xi)
    w = np.exp(s - s.max())
    return x @ (w / w.sum())


# ---- both, taking turns ---------------------------------------------------------------
steps = {b: [] for b in CASES}
products = {b: [] for b in CASES}
first = {}
last = {}
nonzero = {}
for _ in range(ROUNDS):
    measured = subprocess.run(
        [os.path.join(bench, "pat2d_recall_bench"), "--benchmark_filter=BM_ContinuousStep",
         "--benchmark_format=json"], check=True, capture_output=True, text=True)
    for run in json.loads(measured.stdout)["benchmarks"]:
        b = int(run["run_name"].split("/")[1])
        steps[b].append(run["real_time"])  # in milliseconds, the benchmark's unit
        first[b] = run["overlap1"]
        last[b] = run["overlap"]
        nonzero[b] = int(run["nonzero"])
    for b in CASES:
        for _ in range(PRODUCTS):
            started = time.perf_counter()
            numpy_step(b / N)
            products[b].append((time.perf_counter() - started) * 1e3)

print(f"one step at N = {N}, K = {K}, in ms: pat2d on one core (median of {ROUNDS} runs) / "
      f"numpy {np.__version__} float64 on OpenBLAS, {os.cpu_count()} cores (median of "
      f"{ROUNDS * PRODUCTS} products)")
for b in CASES:
    step = statistics.median(steps[b])
    blas = statistics.median(products[b])
    overlap = float(x[:, 0] @ numpy_step(b / N)) / N
    print(f"  b = beta N = {b:2}: {step:6.1f} / {blas:6.1f} = {step / blas:.2f}; the first step: "
          f"{nonzero[b]} nonzero weights, overlap with picture 0 {first[b]:.4f} (numpy "
          f"{overlap:.4f}); after the timed steps {last[b]:.4f}")
