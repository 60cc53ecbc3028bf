#!/bin/sh
# pip install . from the source tree into a fresh virtual environment that
# sees the system's packages (numpy) and no package index: the wheel that the
# in-tree backend builds installs, and the module from it makes pat2d's run.
# Usage: pip_install.sh PYTHON SOURCE PAT2D-REPLAY
set -eu
python=$1
source=$2
replay=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install -q --no-build-isolation --no-index "$source"
cd "$work"
"$replay" 10 50 5 --report expected.txt >/dev/null
"$work/venv/bin/python" - "$work/venv/" <<'CHECK'
import sys
import pat2d
assert pat2d.__file__.startswith(sys.argv[1]), pat2d.__file__
assert pat2d.report(10, 50, 5) == open("expected.txt").read()
print("pat2d", pat2d.__version__, "installed from the source tree")
CHECK
