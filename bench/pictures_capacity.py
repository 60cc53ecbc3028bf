#!/usr/bin/env python3
"""The table and figure of docs/pictures.md: how many letters and how many
pieces of clothing (pat2d-pictures' sets) each learning rule holds, against
random pictures of the same size, from real pat2d-sweep runs; and the
committed sets drawn as one SVG. Says how long it took.

A rule holds K pictures when, over seeds 1 to 20, every one of the first K
is a fixed point and at least 90 % of their noisy copies at noise 20 (one
round) come back exactly. The largest such K is found by bisection.

    python3 bench/pictures_capacity.py build/release docs
"""
import argparse
import csv
import io
import pathlib
import re
import subprocess
import time

RULES = ["hebb", "storkey", "projection"]
SEEDS = "1:20"
TEXT = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
EACH = 40  # clothing: the first 40 pictures of each class, taken in turns


def grids(text):
    """The grids of a picture file, each as its text with its empty line."""
    return [g + "\n\n" for g in text.strip("\n").split("\n\n")]


def held(sweep, rule, k, work, file=None, size=None):
    """Whether rule holds the first k pictures of file (or k random ones of size)."""
    args = [sweep, "--rule", rule, "--iterations", "10", "--noise", "20",
            "--noise-iterations", "1", "--seeds", SEEDS, "--quiet", "--csv", "-"]
    if file:
        path = work / f"first-{k}.txt"
        path.write_text("".join(grids(file.read_text())[:k]))
        args += ["--pictures", str(path)]
    else:
        args += ["--size", size, "--random-pictures", str(k)]
    rows = list(csv.DictReader(io.StringIO(
        subprocess.run(args, check=True, capture_output=True, text=True).stdout)))
    fixed = all(r["clean_restored"] == r["trials"] for r in rows)
    restored = sum(int(r["restored"]) for r in rows)
    return fixed and restored >= 0.9 * sum(int(r["trials"]) for r in rows)


def most(test, top):
    """The largest k from 0 to top for which test(k) holds, by bisection."""
    low, high = 0, top  # test(low) holds, or low is 0
    if test(top):
        return top
    while high - low > 1:
        middle = (low + high) // 2
        if test(middle):
            low = middle
        else:
            high = middle
    return low


def svg(sets):
    """The committed sets, one row of pictures each, with their titles."""
    scale, gap, left, width = 2, 6, 8, 0
    rows, y = [], 8
    for title, text in sets:
        pictures = [g.strip("\n").split("\n") for g in grids(text)]
        y += 16
        rows.append(f'<text x="{left}" y="{y}">{title}</text>')
        y += 6
        x = left
        for picture in pictures:
            # The black runs of each line, as one path.
            path = []
            for r, line in enumerate(picture):
                for run in re.finditer("1+", line):
                    path.append(f"M{x + run.start() * scale} {y + r * scale}"
                                f"h{len(run.group()) * scale}v{scale}h-{len(run.group()) * scale}z")
            rows.append(f'<path d="{"".join(path)}"/>')
            rows.append(f'<rect x="{x - 0.5}" y="{y - 0.5}" width="{len(picture[0]) * scale + 1}" '
                        f'height="{len(picture) * scale + 1}" fill="none" stroke="#bbb"/>')
            x += len(picture[0]) * scale + gap
        width = max(width, x)
        y += len(pictures[0]) * scale + 8
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{y}" '
            f'viewBox="0 0 {width} {y}" font-family="DejaVu Sans, sans-serif" font-size="12">'
            '<rect width="100%" height="100%" fill="#fff"/>' + "".join(rows) + "</svg>\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder with pat2d-pictures and pat2d-sweep")
    parser.add_argument("docs", help="the folder to write pictures-capacity.csv and pictures.svg")
    args = parser.parse_args()
    build, docs = pathlib.Path(args.build), pathlib.Path(args.docs)
    make, sweep = str(build / "pat2d-pictures"), str(build / "pat2d-sweep")
    source = pathlib.Path(__file__).resolve().parents[1] / "pictures"
    work = build / "pictures-capacity"
    work.mkdir(exist_ok=True)
    started = time.monotonic()

    letters = work / "letters.txt"
    subprocess.run([make, "letters", "--text", TEXT, "--out", letters], check=True)
    by_class = grids(subprocess.run([make, "fashion", "--first", str(EACH)], check=True,
                                    capture_output=True, text=True).stdout)
    clothing = work / "clothing.txt"  # picture n of every class, then picture n + 1
    clothing.write_text("".join(by_class[c * EACH + n] for n in range(EACH) for c in range(10)))

    table = []
    # Random pictures are tried up to as many as the network has neurons.
    for name, file, size, top, neurons in [("letters", letters, "20x10", len(TEXT), 200),
                                           ("clothing", clothing, "28x28", 10 * EACH, 784)]:
        for rule in RULES:
            own = most(lambda k: held(sweep, rule, k, work, file=file), top)
            random = most(lambda k: held(sweep, rule, k, work, size=size), neurons)
            table.append({"set": name, "size": size, "rule": rule, "tried": top, "held": own,
                          "random_tried": neurons, "random_held": random})
            print(table[-1], flush=True)
    with open(docs / "pictures-capacity.csv", "w", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=list(table[0]))
        writer.writeheader()
        writer.writerows(table)
    (docs / "pictures.svg").write_text(svg([
        ("letters-10x20.txt: A to Z of the font 10x20", (source / "letters-10x20.txt").read_text()),
        ("fashion-means.txt: the ten class means", (source / "fashion-means.txt").read_text()),
        ("fashion-first.txt: the first picture of each class",
         (source / "fashion-first.txt").read_text()),
    ]))
    print(f"{time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main()
