#!/usr/bin/env python3
"""The phase diagram of the Hopfield model, measured and set against the
replica-symmetric theory (pat2d.theory).

Measured with pat2d.Network at temperature: for each load alpha = K / N, K
random pictures (numpy's generator, seed 1) of N = 4096 neurons are stored
once; then for each temperature T a sample of the stored pictures is
recalled from itself (no noise) at T for SWEEPS sweeps (at T = 0: recall as
pat2d's, to the quiet run), and the mean signed overlap of the states that
the recalls end in with their pictures is the point's m. The theory's lines
are drawn over it: T_g = 1 + sqrt(alpha) (spin glass), T_M (retrieval
exists) and T_c (retrieval is the global minimum). Then cuts m(T) at
alpha = 0.01, 0.05 and 0.10 at N = 16384 against the theory's curves.

Writes the measured points as CSV (phase-diagram-4096.csv,
phase-cuts-16384.csv) into the folder given (docs by default), then draws
phase-diagram.svg and phase-cuts.svg beside them from those CSV files, and
says how long the measuring took (some 7 minutes on two cores). Runs the
loads in as many threads as cores (the engine runs without the interpreter's
lock).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/phase_diagram.py docs

With --plot-only it measures nothing: it redraws the two SVG files from the
CSV files already in the folder and leaves those as they are, in some 10 to
20 s (matplotlib and pat2d.theory at work, not the engine's recall):

    PYTHONPATH=build/release/python /usr/bin/python3 bench/phase_diagram.py --plot-only docs
"""
import argparse
import concurrent.futures
import csv
import os
import sys
import time

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import pat2d  # noqa: E402
import pat2d.theory as theory  # noqa: E402

arguments = argparse.ArgumentParser(description="The phase diagram, measured and drawn.")
arguments.add_argument("folder", nargs="?", default="docs",
                       help="where the CSV files and the SVG files are (default docs)")
arguments.add_argument("--plot-only", action="store_true",
                       help="draw the SVG files from the CSV files in the folder, measuring nothing")
options = arguments.parse_args()
folder = options.folder
GRID_CSV = os.path.join(folder, "phase-diagram-4096.csv")
CUTS_CSV = os.path.join(folder, "phase-cuts-16384.csv")
SWEEPS = 50  # sweeps of a recall above 0: enough for the overlap to settle near its mean
LOADS = [0.005, 0.02, 0.035, 0.05, 0.065, 0.08, 0.095, 0.11, 0.125, 0.14, 0.16]
TEMPERATURES = [round(0.1 * k, 2) for k in range(14)]  # 0 to 1.3
CUT_LOADS = [0.01, 0.05, 0.10]
CUT_TEMPERATURES = [round(0.05 * k, 2) for k in range(27)]  # 0 to 1.3


def pictures(count, side, seed=1):
    """count random pictures of side x side, 0 and 1."""
    rng = np.random.default_rng(seed)
    return (rng.random((count, side, side)) < 0.5).astype(np.int8)


def overlaps(side, alpha, temperatures, sample):
    """The mean signed overlap of recalls from sample stored pictures with
    them, at each temperature, for load alpha at side x side neurons."""
    n = side * side
    count = max(1, round(alpha * n))
    stored = pictures(count, side)
    net = pat2d.Network(stored)
    chosen = stored[:sample]
    plus = 2 * chosen.astype(np.int64).reshape(len(chosen), -1) - 1
    means = []
    for t in temperatures:
        heat = {"temperature": t, "sweeps": SWEEPS} if t > 0 else {}
        settled = net.recall(chosen, seed=7, **heat).state
        s = 2 * settled.astype(np.int64).reshape(len(chosen), -1) - 1
        means.append(float(np.mean(np.sum(s * plus, axis=1)) / n))
    return count, means


def measure(side, loads, temperatures, sample):
    """The overlaps of every load, the loads in threads."""
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        runs = list(pool.map(lambda a: overlaps(side, a, temperatures, sample), loads))
    return runs


def write_points(path, loads, temperatures, runs):
    """Writes the measured runs as CSV, one row per load and temperature."""
    with open(path, "w", newline="") as out:
        table = csv.writer(out)
        table.writerow(["alpha", "pictures", "temperature", "overlap_mean"])
        for alpha, (count, means) in zip(loads, runs):
            for t, m in zip(temperatures, means):
                table.writerow([alpha, count, t, f"{m:.4f}"])


def read_points(path):
    """The loads, the temperatures and the runs (count, means) of a CSV file
    that write_points wrote, every load with every temperature in one order."""
    with open(path, newline="") as source:
        rows = list(csv.DictReader(source))
    loads = list(dict.fromkeys(float(r["alpha"]) for r in rows))
    temperatures = list(dict.fromkeys(float(r["temperature"]) for r in rows))
    runs = []
    for alpha in loads:
        mine = [r for r in rows if float(r["alpha"]) == alpha]
        if [float(r["temperature"]) for r in mine] != temperatures:
            sys.exit(f"{path}: the load {alpha} lacks temperatures or has them in another order")
        runs.append((int(mine[0]["pictures"]), [float(r["overlap_mean"]) for r in mine]))
    return loads, temperatures, runs


def draw_diagram(path, loads, temps, grid):
    """The diagram: the measured overlap as colour over the plane, the
    theory's lines on it, their legend below the plane so that it hides
    neither a line nor a measured point."""
    figure, axes = plt.subplots(figsize=(7.2, 5.1))
    m = np.array([means for _, means in grid]).T  # [temperature][load]
    edges_a = [loads[0] - (loads[1] - loads[0]) / 2] + [
        (loads[k] + loads[k + 1]) / 2 for k in range(len(loads) - 1)] + [loads[-1] + 0.0075]
    edges_t = [-0.05] + [t + 0.05 for t in temps]
    mesh = axes.pcolormesh(edges_a, edges_t, m, cmap="viridis", vmin=0, vmax=1, shading="flat")
    figure.colorbar(mesh, ax=axes, label="measured mean overlap m")
    alphas = np.linspace(0.0, 0.165, 331)
    axes.plot(alphas, theory.T_g(alphas), color="white", linestyle=":", label="T_g = 1 + √α")
    # T_M and T_c drawn against T, whole, as the loads where they lie.
    temperatures = np.linspace(0.0, 0.999, 400)
    axes.plot(theory.alpha_c(temperatures), temperatures, color="#e69f00",
              label="T_M: retrieval exists")
    axes.plot(theory.alpha_global(temperatures), temperatures, color="#d55e00", linestyle="--",
              label="T_c: retrieval the global minimum")
    axes.set_xlim(0, 0.165)
    axes.set_ylim(-0.05, 1.35)
    axes.set_xlabel("load α = K / N")
    axes.set_ylabel("temperature T")
    axes.set_title(f"N = 4096: recall from the stored picture, {SWEEPS} sweeps")
    # The white dotted T_g needs a dark ground to be seen in the legend too.
    legend = axes.legend(loc="upper center", bbox_to_anchor=(0.5, -0.13), ncol=3, fontsize=8,
                         facecolor="#5a5a5a", labelcolor="white", framealpha=1)
    legend.get_frame().set_edgecolor("#5a5a5a")
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})


def draw_cuts(path, loads, temps, cuts):
    """The cuts: measured m(T) at N = 16384 against the theory's retrieval m."""
    figure, axes = plt.subplots(figsize=(7.2, 4.2))
    colours = ["#0072b2", "#009e73", "#d55e00"]
    fine = np.linspace(0.0, 1.3, 261)
    for colour, alpha, (count, means) in zip(colours, loads, cuts):
        axes.plot(fine, theory.solve(fine, alpha).m, color=colour,
                  label=f"theory, α = {alpha}")
        axes.plot(temps, means, "o", color=colour, markersize=4,
                  label=f"measured, α = {alpha} (K = {count})")
    axes.set_xlabel("temperature T")
    axes.set_ylabel("mean overlap m")
    axes.set_ylim(-0.05, 1.05)
    axes.set_title(f"N = 16384: m(T) at three loads, {SWEEPS} sweeps")
    axes.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})


if not options.plot_only:
    started = time.monotonic()
    grid = measure(64, LOADS, TEMPERATURES, 24)
    grid_seconds = time.monotonic() - started
    started = time.monotonic()
    cuts = measure(128, CUT_LOADS, CUT_TEMPERATURES, 8)
    cut_seconds = time.monotonic() - started
    write_points(GRID_CSV, LOADS, TEMPERATURES, grid)
    write_points(CUTS_CSV, CUT_LOADS, CUT_TEMPERATURES, cuts)

# Both figures from the CSV files, measured now or before, so that a redraw
# draws what a measurement drew; a fixed salt and no date make the same
# points give the same SVG bytes.
plt.rcParams.update({"font.size": 10, "svg.fonttype": "none", "svg.hashsalt": "pat2d"})
draw_diagram(os.path.join(folder, "phase-diagram.svg"), *read_points(GRID_CSV))
draw_cuts(os.path.join(folder, "phase-cuts.svg"), *read_points(CUTS_CSV))
if options.plot_only:
    sys.exit(0)

# One sweep of N steps at T = 0.5, N = 16384, K = 800, from a stored
# picture: the difference of recalls of 11 and of 1 sweep, over 10, median
# of five.
stored = pictures(800, 128, seed=2)
net = pat2d.Network(stored)
costs = []
for _ in range(5):
    lap = []
    for sweeps in (1, 11):
        started = time.monotonic()
        net.recall(stored[0], seed=7, temperature=0.5, sweeps=sweeps)
        lap.append(time.monotonic() - started)
    costs.append((lap[1] - lap[0]) / 10)
sweep_ms = 1000 * sorted(costs)[2]

print(f"the diagram at N = 4096 ({len(LOADS)} loads x {len(TEMPERATURES)} temperatures, "
      f"24 recalls a point): {grid_seconds:.0f} s")
print(f"the cuts at N = 16384 ({len(CUT_LOADS)} loads x {len(CUT_TEMPERATURES)} temperatures, "
      f"8 recalls a point): {cut_seconds:.0f} s")
print(f"a sweep of 16384 steps at T = 0.5 with 800 pictures, median of five: {sweep_ms:.1f} ms")
