#!/usr/bin/env python3
"""The finite-size figure of the README: the mean overlap after recall from
each stored picture against the load K / N, for networks of several sizes
under Hebb's rule, from real pat2d-sweep runs. Writes the figure as SVG and
the sweeps' tables beside it, and says how long the sweeps took.

    python3 bench/capacity_sizes.py build/release/pat2d-sweep docs/capacity-sizes.svg \
        [--sides 16,32,64] [--jobs N]
"""
import argparse
import csv
import io
import os
import subprocess
import time

# Loads tried, as K / N: dense around the Hebbian capacity, where the drop is.
LOADS = [0.02, 0.05, 0.08, 0.10, 0.11, 0.12, 0.13, 0.14, 0.15, 0.16, 0.18, 0.20, 0.24, 0.30]
# For 128 x 128, where a trial past the capacity takes minutes: the loads
# around the drop, with K at most the tools' 4000.
LARGE_LOADS = [0.10, 0.13, 0.14, 0.15, 0.16, 0.18, 0.20]
ALPHA_C = 0.138  # the capacity in theory for large N
M_C = 0.967      # the overlap just below it
COLOURS = ["#e69f00", "#56b4e9", "#009e73", "#0072b2", "#d55e00"]


def sweep(exe, side, jobs):
    """Runs one size's sweep; returns its rows (load, overlap) and seconds."""
    n = side * side
    loads = LARGE_LOADS if n >= 16384 else LOADS
    pictures = sorted({min(4000, max(1, round(a * n))) for a in loads})
    # About as many presentations at every size: more seeds for small networks.
    seeds = max(2, round(16384 / n)) if n < 16384 else 1
    args = [exe, "--size", f"{side}x{side}", "--random-pictures", ",".join(map(str, pictures)),
            "--iterations", "10", "--noise", "0", "--seeds", f"1:{seeds}", "--quiet", "--csv", "-"]
    if jobs:
        args += ["--jobs", str(jobs)]
    started = time.monotonic()
    table = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    seconds = time.monotonic() - started
    rows = [(int(r["pictures"]) / n, float(r["clean_overlap_mean"]))
            for r in csv.DictReader(io.StringIO(table))]
    return rows, seconds, seeds, table


def figure(curves):
    """The SVG line chart of the curves: [(label, colour, [(load, overlap)])]."""
    width, height = 720, 440
    left, right, top, bottom = 64, 24, 40, 56
    x_most, y_least = 0.30, 0.0

    def x(load):
        return left + (width - left - right) * load / x_most

    def y(m):
        return top + (height - top - bottom) * (1 - (m - y_least) / (1 - y_least))

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, sans-serif" font-size="12">',
           '<rect width="100%" height="100%" fill="#fff"/>',
           f'<text x="{left}" y="22" font-size="14" font-weight="bold">Mean overlap after recall '
           'from each stored picture, Hebb\'s rule</text>']
    for k in range(7):
        load = k * 0.05
        out.append(f'<line x1="{x(load):.1f}" y1="{top}" x2="{x(load):.1f}" y2="{height - bottom}" '
                   'stroke="#e5e7eb"/>')
        out.append(f'<text x="{x(load):.1f}" y="{height - bottom + 18}" text-anchor="middle" '
                   f'fill="#4b5563">{load:.2f}</text>')
    for k in range(6):
        m = k * 0.2
        out.append(f'<line x1="{left}" y1="{y(m):.1f}" x2="{width - right}" y2="{y(m):.1f}" '
                   'stroke="#e5e7eb"/>')
        out.append(f'<text x="{left - 8}" y="{y(m) + 4:.1f}" text-anchor="end" '
                   f'fill="#4b5563">{m:.1f}</text>')
    out.append(f'<text x="{(left + width - right) / 2}" y="{height - 16}" text-anchor="middle" '
               'fill="#111827">load \u03b1 = K / N</text>')
    out.append(f'<text x="18" y="{(top + height - bottom) / 2}" text-anchor="middle" '
               f'transform="rotate(-90 18 {(top + height - bottom) / 2})" '
               'fill="#111827">overlap m</text>')
    dash = 'stroke="#6b7280" stroke-dasharray="6 4"'
    out.append(f'<line x1="{x(ALPHA_C):.1f}" y1="{top}" x2="{x(ALPHA_C):.1f}" '
               f'y2="{height - bottom}" {dash}/>')
    out.append(f'<text x="{x(ALPHA_C) + 4:.1f}" y="{height - bottom - 8}" fill="#4b5563">'
               f'\u03b1c \u2248 {ALPHA_C}</text>')
    out.append(f'<line x1="{left}" y1="{y(M_C):.1f}" x2="{width - right}" y2="{y(M_C):.1f}" '
               f'{dash}/>')
    out.append(f'<text x="{width - right - 4}" y="{y(M_C) + 16:.1f}" text-anchor="end" '
               f'fill="#4b5563">m \u2248 {M_C}</text>')
    for k, (label, colour, points) in enumerate(curves):
        path = " ".join(f"{'M' if j == 0 else 'L'}{x(a):.1f},{y(m):.1f}"
                        for j, (a, m) in enumerate(points))
        out.append(f'<path d="{path}" fill="none" stroke="{colour}" stroke-width="2.5"/>')
        for a, m in points:
            out.append(f'<circle cx="{x(a):.1f}" cy="{y(m):.1f}" r="3" fill="{colour}"/>')
        lx, ly = left + 16, y(0.42) + 18 * k  # low and left, where no curve runs
        out.append(f'<line x1="{lx}" y1="{ly - 4}" x2="{lx + 24}" y2="{ly - 4}" '
                   f'stroke="{colour}" stroke-width="2.5"/>')
        out.append(f'<text x="{lx + 30}" y="{ly}" fill="#111827">{label}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sweep", help="the pat2d-sweep executable")
    parser.add_argument("svg", help="where the figure goes; the tables go beside it")
    parser.add_argument("--sides", default="16,32,64", help="square sizes' sides")
    parser.add_argument("--jobs", type=int, default=0, help="worker processes (default: cores)")
    parser.add_argument("--redraw", action="store_true",
                        help="draw the figure again from the tables beside it, without sweeping")
    options = parser.parse_args()
    curves = []
    total = 0.0
    tables = os.path.splitext(options.svg)[0]
    for k, side in enumerate(int(s) for s in options.sides.split(",")):
        name = f"{tables}-{side}x{side}.csv"
        if options.redraw:
            with open(name, encoding="utf-8") as table:
                rows = [(int(r["pictures"]) / side ** 2, float(r["clean_overlap_mean"]))
                        for r in csv.DictReader(table)]
        else:
            rows, seconds, seeds, table = sweep(options.sweep, side, options.jobs)
            total += seconds
            with open(name, "w", encoding="utf-8") as out:
                out.write(table)
            print(f"N = {side * side:5d} ({side} x {side}): {seeds} seeds, {seconds:.1f} s")
        curves.append((f"N = {side * side} ({side} \u00d7 {side})", COLOURS[k % len(COLOURS)], rows))
    with open(options.svg, "w", encoding="utf-8") as out:
        out.write(figure(curves))
    if not options.redraw:
        print(f"all sweeps: {total:.1f} s on {options.jobs or os.cpu_count()} workers")


if __name__ == "__main__":
    main()
