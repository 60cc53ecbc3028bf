#!/usr/bin/env python3
"""The figure of docs/completion.md: completion from partial cues measured by
pat2d-sweep and set against pat2d.theory.completion, the overlap on the free
cells that the cue holds at T = 0 under Hebb's rule.

Measured: random pictures of 32 x 32 at loads alpha = K / N from 0.05 to
0.4, a fraction of the cells of each picture known and held (--known 10 to
70), the others starting at 0, no noise, seeds 1 to 4; the point is the
table's clean_free_overlap_mean. One pat2d-sweep run measures them all, on
every core (25 to 35 s on two). The table is kept in the build folder as
completion-theory.csv, and the figure, completion.svg in the docs folder, is
drawn from it with the theory's curves over the points; the script prints
the points beside the theory and how long the measuring took.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/completion_theory.py build/release docs

With --plot-only it measures nothing and redraws the figure from the table
kept in the build folder (a few seconds).
"""
import argparse
import csv
import pathlib
import subprocess
import time

import numpy as np

import matplotlib
import matplotlib.lines

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import pat2d.theory as theory  # noqa: E402

SIDE = 32
LOADS = [0.05, 0.1, 0.14, 0.2, 0.3, 0.4]
KNOWN = [10, 20, 30, 50, 70]
SEEDS = "1:4"
COLOURS = ["#0072b2", "#009e73", "#d55e00", "#cc79a7", "#e69f00"]


def measure(sweep, table):
    """Runs the sweep of every load and cue into the CSV file table."""
    counts = ",".join(str(round(alpha * SIDE * SIDE)) for alpha in LOADS)
    subprocess.run([sweep, "--size", f"{SIDE}x{SIDE}", "--random-pictures", counts,
                    "--known", ",".join(map(str, KNOWN)), "--noise", "0", "--iterations", "1",
                    "--seeds", SEEDS, "--quiet", "--csv", str(table)], check=True)


def read(table):
    """The measured overlaps as {(K, percent known): clean_free_overlap_mean}."""
    with open(table, newline="") as source:
        return {(int(r["pictures"]), int(r["known"])): float(r["clean_free_overlap_mean"])
                for r in csv.DictReader(source)}


def draw(path, points):
    """The measured points over load, a colour for each cue, with the theory's
    curves; a fixed salt and no date make the same points the same bytes."""
    plt.rcParams.update({"font.size": 10, "svg.fonttype": "none", "svg.hashsalt": "pat2d"})
    figure, axes = plt.subplots(figsize=(7.2, 4.4))
    fine = np.linspace(0.0, 0.42, 841)
    n = SIDE * SIDE
    handles = []
    for colour, known in zip(COLOURS, KNOWN):
        axes.plot(fine, theory.completion(fine, known / 100), color=colour, linewidth=1.2)
        loads = [round(alpha * n) / n for alpha in LOADS]
        axes.plot(loads, [points[(round(alpha * n), known)] for alpha in LOADS], "o",
                  color=colour, markersize=4.5)
        handles.append(matplotlib.lines.Line2D([], [], color=colour, marker="o", markersize=4.5,
                                               label=f"{known} % known"))
    axes.axvline(theory.alpha_c(0.0), color="#999", linestyle=":", linewidth=1)
    axes.text(theory.alpha_c(0.0) + 0.003, 0.02, "α_c = 0.138", color="#666", fontsize=8)
    axes.set_xlim(0, 0.42)
    axes.set_ylim(-0.02, 1.03)
    axes.set_xlabel("load α = K / N")
    axes.set_ylabel("overlap on the free cells")
    axes.set_title(f"N = {n}: completion from a held cue, seeds {SEEDS.replace(':', ' to ')}")
    axes.legend(handles=handles, title="lines: theory\npoints: measured", loc="center left",
                bbox_to_anchor=(1.02, 0.5), fontsize=8, title_fontsize=8)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder with pat2d-sweep")
    parser.add_argument("docs", help="the folder to write completion.svg")
    parser.add_argument("--plot-only", action="store_true",
                        help="redraw from the table kept in the build folder, measuring nothing")
    args = parser.parse_args()
    build, docs = pathlib.Path(args.build), pathlib.Path(args.docs)
    table = build / "completion-theory.csv"
    if not args.plot_only:
        started = time.monotonic()
        measure(str(build / "pat2d-sweep"), table)
        seconds = time.monotonic() - started
    points = read(table)
    draw(docs / "completion.svg", points)
    n = SIDE * SIDE
    print("alpha   K  known  measured  theory")
    for alpha in LOADS:
        k = round(alpha * n)
        for known in KNOWN:
            print(f"{alpha:5.2f} {k:4d} {known:5d}  {points[(k, known)]:8.4f}"
                  f"  {theory.completion(k / n, known / 100):6.4f}")
    if not args.plot_only:
        print(f"measured in {seconds:.0f} s")


if __name__ == "__main__":
    main()
