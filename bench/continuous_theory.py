#!/usr/bin/env python3
"""The figures of docs/continuous.md: the continuous rule measured by
pat2d-sweep and set against pat2d.theory's softmax_overlap, softmax_settled
and softmax_nearest.

continuous.svg: random pictures of 32 x 32 (N = 1024), K = 50, 250 and 1000
of them, b = beta * N from 2 to 16, noise 20, seeds 1 to 8, 1 to 2 and 1 to 1
(400, 500 and 1000 presentations); the points are the table's
clean_raw_overlap_mean (the picture itself presented) and
noisy_raw_overlap_mean (its noisy copy) after one step (--steps 1) and where
the recall settles, the lines the theory's, for the noisy copies averaged
over the number of cells that pat2d's noise flips.

continuous-capacity.svg: 4 x 4, 4 x 5 and 5 x 5 cells (N = 16, 20, 25), K from
10 to 4000, beta 1 and 4, noise 20 (3, 4 and 5 cells drawn afresh), seeds 1
to 20 up to K = 200, seed 1 alone above; the points are the shares of noisy
copies restored, the bands the shares whose own picture is the stored
picture nearest them, ties lost and ties won.

Twelve pat2d-sweep runs measure them, on every core (about 8 min on two,
most of it K = 1000 and K = 4000). The tables are kept in the build folder as
continuous-theory.csv (with a leading column steps: 1 or settled) and
continuous-capacity.csv, and the figures, in the docs folder, are drawn from
them; the script prints the points beside the theory and how long the
measuring took.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/continuous_theory.py build/release docs

With --plot-only it measures nothing and redraws the figures from the tables
kept in the build folder (a few seconds).
"""
import argparse
import csv
import functools
import math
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
N = SIDE * SIDE
PICTURES = {50: "1:8", 250: "1:2", 1000: "1:1"}  # K: seeds
B = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16]
NOISE = 20
SIZES = ["4x4", "4x5", "5x5"]
FEW, MANY = [10, 20, 50, 100, 200], [500, 1000, 2000, 4000]  # seeds 1:20 and 1:1
BETAS = [1, 4]
COLOURS = ["#0072b2", "#009e73", "#d55e00"]


def sweep(tool, arguments):
    """One pat2d-sweep run's table as its CSV text."""
    return subprocess.run([tool, "--rule", "continuous", "--noise", str(NOISE), "--quiet",
                           "--csv", "-", *arguments], check=True, capture_output=True,
                          text=True).stdout


def measure(tool, table, capacity):
    """Runs the sweeps of both figures into the CSV files table and capacity."""
    betas = ",".join(repr(b / N) for b in B)  # b / 1024: exact in a few decimals
    with open(table, "w", newline="") as out:
        for steps in ("1", "settled"):
            for K, seeds in PICTURES.items():
                arguments = ["--size", f"{SIDE}x{SIDE}", "--random-pictures", str(K),
                             "--beta", betas, "--seeds", seeds]
                lines = sweep(tool, arguments + (["--steps", "1"] if steps == "1" else []))
                lines = lines.splitlines()
                if out.tell() == 0:
                    out.write("steps," + lines[0] + "\n")
                out.writelines(f"{steps},{line}\n" for line in lines[1:])
    with open(capacity, "w", newline="") as out:
        for size in SIZES:
            for counts, seeds in ((FEW, "1:20"), (MANY, "1:1")):
                lines = sweep(tool, ["--size", size, "--beta", ",".join(map(str, BETAS)),
                                     "--random-pictures", ",".join(map(str, counts)),
                                     "--seeds", seeds]).splitlines()
                if out.tell() == 0:
                    out.write(lines[0] + "\n")
                out.writelines(line + "\n" for line in lines[1:])


def read(path):
    with open(path, newline="") as source:
        return list(csv.DictReader(source))


@functools.lru_cache
def flip_shares(cells, level):
    """The chances of 0, 1, ..., cells flipped cells in a noisy copy: pat2d's
    noise draws level * cells // 100 cells, each any cell, and gives each a
    sign drawn afresh, so that a cell drawn at least once is flipped with
    chance 1/2."""
    drawn = np.zeros(cells + 1)
    drawn[0] = 1.0
    for _ in range(level * cells // 100):
        old = drawn
        drawn = old * np.arange(cells + 1) / cells
        drawn[1:] += old[:-1] * (cells - np.arange(cells)) / cells
    flips = np.zeros(cells + 1)
    for u, chance in enumerate(drawn):
        if chance > 0:
            d = np.arange(u + 1)
            ways = [math.lgamma(u + 1) - math.lgamma(k + 1) - math.lgamma(u - k + 1) for k in d]
            flips[:u + 1] += chance * np.exp(np.array(ways) - u * math.log(2))
    return flips


def noisy(function, b, K, cells, level):
    """function(b, K, cells, m0) averaged over the noisy copies' overlaps m0."""
    shares = flip_shares(cells, level)
    d = np.flatnonzero(shares > 1e-12)
    m0 = 1 - 2 * d / cells
    values = function(np.asarray(b, dtype=float)[..., None], K, cells, m0)
    return values @ shares[d] / shares[d].sum()


def overlaps(rows):
    """The measured raw overlaps as {(steps, K, b): (clean, noisy)}."""
    return {(r["steps"], int(r["pictures"]), round(float(r["beta"]) * N, 6)):
            (float(r["clean_raw_overlap_mean"]), float(r["noisy_raw_overlap_mean"]))
            for r in rows}


def draw_overlaps(path, points):
    """Two panels, the picture itself and its noisy copy presented: the raw
    overlap over b after one step (open) and settled (filled), a colour for
    each K, with the theory's curves; a fixed salt and no date make the same
    points the same bytes."""
    plt.rcParams.update({"font.size": 10, "svg.fonttype": "none", "svg.hashsalt": "pat2d"})
    figure, panels = plt.subplots(1, 2, figsize=(9.6, 4.4), sharey=True)
    fine = np.linspace(1.0, 17.0, 641)
    for side, axes in enumerate(panels):
        for colour, K in zip(COLOURS, PICTURES):
            for steps, function, style, fill in (("1", theory.softmax_overlap, "--", "none"),
                                                 ("settled", theory.softmax_settled, "-", colour)):
                if side == 0:
                    curve = function(fine, K, N)
                else:
                    curve = noisy(function, fine, K, N, NOISE)
                axes.plot(fine, curve, style, color=colour, linewidth=1.1)
                axes.plot(B, [points[(steps, K, b)][side] for b in B], "o", color=colour,
                          markerfacecolor=fill, markersize=4.5)
        axes.set_xlim(1, 17)
        axes.set_ylim(-0.03, 1.03)
        axes.set_xlabel("b = β N")
        axes.set_title("the picture presented" if side == 0
                       else f"its copy with {NOISE} % noise (m₀ ≈ 0.82)")
    panels[0].set_ylabel("raw overlap ξ · x / N")
    handles = [matplotlib.lines.Line2D([], [], color=c, marker="o", label=f"K = {K}")
               for c, K in zip(COLOURS, PICTURES)]
    handles += [matplotlib.lines.Line2D([], [], color="#555", linestyle="--", marker="o",
                                        markerfacecolor="none", label="one step"),
                matplotlib.lines.Line2D([], [], color="#555", marker="o", label="settled")]
    panels[1].legend(handles=handles, title="lines: theory\npoints: measured", loc="center left",
                     bbox_to_anchor=(1.02, 0.5), fontsize=8, title_fontsize=8)
    figure.suptitle(f"N = {N}, one step and settled", fontsize=10)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})


def cells(size):
    rows, columns = map(int, size.split("x"))
    return rows * columns


def restored(rows):
    """The measured shares restored as {(size, beta, K): share}."""
    return {(r["size"], float(r["beta"]), int(r["pictures"])):
            int(r["restored"]) / int(r["trials"]) for r in rows}


def nearest(K, size, ties):
    """softmax_nearest averaged over the flips of pat2d's noise."""
    n = cells(size)
    shares = flip_shares(n, NOISE)
    d = np.flatnonzero(shares > 0)
    return theory.softmax_nearest(np.asarray(K)[..., None], n, d, ties=ties) @ shares[d]


def draw_capacity(path, points):
    """The shares restored over K on a logarithmic axis, a colour for each
    size, beta 4 filled and beta 1 open, over the theory's band between ties
    lost and ties won."""
    plt.rcParams.update({"font.size": 10, "svg.fonttype": "none", "svg.hashsalt": "pat2d"})
    figure, axes = plt.subplots(figsize=(7.2, 4.4))
    fine = np.unique(np.round(np.geomspace(2, 5000, 400)))
    counts = FEW + MANY
    handles = []
    for colour, size in zip(COLOURS, SIZES):
        axes.fill_between(fine, nearest(fine, size, False), nearest(fine, size, True),
                          color=colour, alpha=0.25, linewidth=0)
        for beta, fill in ((4.0, colour), (1.0, "none")):
            axes.plot(counts, [points[(size, beta, K)] for K in counts], "o-", color=colour,
                      markerfacecolor=fill, markersize=4.5, linewidth=0.8)
        label = f"{size.replace('x', ' × ')}, N = {cells(size)}"
        handles.append(matplotlib.lines.Line2D([], [], color=colour, marker="o", markersize=4.5,
                                               label=label))
    handles += [matplotlib.lines.Line2D([], [], color="#555", marker="o", label="β = 4"),
                matplotlib.lines.Line2D([], [], color="#555", marker="o", markerfacecolor="none",
                                        label="β = 1")]
    axes.set_xscale("log")
    axes.set_xlim(8, 5000)
    axes.set_ylim(-0.02, 1.02)
    axes.set_xlabel("stored pictures K")
    axes.set_ylabel("noisy copies restored")
    axes.set_title(f"Small networks, {NOISE} % noise: the own picture nearest the copy")
    axes.legend(handles=handles, title="bands: theory,\nties lost to won\npoints: measured",
                loc="center left", bbox_to_anchor=(1.02, 0.5), fontsize=8, title_fontsize=8)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder with pat2d-sweep")
    parser.add_argument("docs",
                        help="the folder to write continuous.svg and continuous-capacity.svg")
    parser.add_argument("--plot-only", action="store_true",
                        help="redraw from the tables kept in the build folder, measuring nothing")
    args = parser.parse_args()
    build, docs = pathlib.Path(args.build), pathlib.Path(args.docs)
    table, capacity = build / "continuous-theory.csv", build / "continuous-capacity.csv"
    if not args.plot_only:
        started = time.monotonic()
        measure(str(build / "pat2d-sweep"), table, capacity)
        seconds = time.monotonic() - started
    points = overlaps(read(table))
    draw_overlaps(docs / "continuous.svg", points)
    print("   K     b  steps    clean  theory    noisy  theory")
    for K in PICTURES:
        for b in B:
            for steps, function in (("1", theory.softmax_overlap),
                                    ("settled", theory.softmax_settled)):
                clean, noisy_copy = points[(steps, K, b)]
                print(f"{K:4d} {b:5.1f} {steps:>7}  {clean:6.4f}  {function(b, K, N):6.4f}"
                      f"   {noisy_copy:6.4f}  {float(noisy(function, b, K, N, NOISE)):6.4f}")
    shares = restored(read(capacity))
    draw_capacity(docs / "continuous-capacity.svg", shares)
    print("size     K  beta 1  beta 4  nearest: ties lost, won")
    for size in SIZES:
        for K in FEW + MANY:
            print(f"{size} {K:5d}  {shares[(size, 1.0, K)]:6.3f}  {shares[(size, 4.0, K)]:6.3f}"
                  f"  {float(nearest(K, size, False)):6.3f} {float(nearest(K, size, True)):6.3f}")
    if not args.plot_only:
        print(f"measured in {seconds:.0f} s")


if __name__ == "__main__":
    main()
