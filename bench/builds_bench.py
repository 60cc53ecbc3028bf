"""Two builds side by side: the same commands, timed in one run, the builds
taking turns, so that what the machine does meanwhile falls on both alike.

For each command the median of five runs of each build (wall time), and the
second build's time as a fraction of the first's. The commands are pat2d's
own run at 25 x 10 (ten runs of the dialogue's answers 10 50 5, the C
library's rand()), pat2d-replay at 64 x 64 and at 128 x 128 with their
reports, and a sweep of one worker at 25 x 10 and at 64 x 64.

Usage: python3 bench/builds_bench.py BEFORE_BUILD AFTER_BUILD [RUNS]
  (e.g. build/release of the commit before a change, and of the change)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

before, after = sys.argv[1], sys.argv[2]
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 5


def commands(folder):
    """The commands, each a name and a list of (program, arguments, input)."""
    report = os.path.join(folder, "r.txt")
    return [
        ("pat2d 10 50 5, ten runs (25 x 10)",
         [("pat2d", [], "10\n50\n5\n")] * 10),
        ("pat2d-replay --size 64x64 --random-pictures 300 --report F 5 20 1",
         [("pat2d-replay", ["--size", "64x64", "--random-pictures", "300", "--report", report,
                            "5", "20", "1"], "")]),
        ("pat2d-replay --size 128x128 --random-pictures 500 --report F 1 0 1",
         [("pat2d-replay", ["--size", "128x128", "--random-pictures", "500", "--report", report,
                            "1", "0", "1"], "")]),
        ("pat2d-sweep --seeds 1:40 --jobs 1 (25 x 10)",
         [("pat2d-sweep", ["--seeds", "1:40", "--jobs", "1", "--quiet", "--csv",
                           os.path.join(folder, "s.csv")], "")]),
        ("pat2d-sweep --size 64x64 --random-pictures 100,300 --noise 20 --seeds 1:4 --jobs 1",
         [("pat2d-sweep", ["--size", "64x64", "--random-pictures", "100,300", "--noise", "20",
                           "--seeds", "1:4", "--jobs", "1", "--quiet", "--csv",
                           os.path.join(folder, "s.csv")], "")]),
    ]


def timed(build, runs, folder):
    """Seconds that the runs take with build's programs, run in folder."""
    started = time.perf_counter()
    for program, arguments, given in runs:
        subprocess.run([os.path.join(os.path.abspath(build), program), *arguments], cwd=folder,
                       input=given.encode(), stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - started


with tempfile.TemporaryDirectory() as folder:
    print(f"median of {RUNS} runs each, the builds taking turns")
    print(f"  before: {before}\n  after:  {after}")
    for name, runs in commands(folder):
        times = {before: [], after: []}
        for _ in range(RUNS):
            for build in (before, after):
                times[build].append(timed(build, runs, folder))
        first = statistics.median(times[before])
        second = statistics.median(times[after])
        print(f"{name}\n  before {first:.3f} s, after {second:.3f} s: "
              f"{second / first:.3f} of before")
