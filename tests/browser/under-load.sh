#!/usr/bin/env bash
# The page tests under load: runs the five browser tests of build/release
# (browser.replay_page, browser.sweep_page, browser.lab_page,
# browser.lab_measure, browser.lab_heat) several times in a row while two busy
# loops keep both cores of the machine busy, as on a loaded CI runner. A
# test that acts on a page or reads it while the page is still working (a
# recording on its way to the lab, a hash change not yet handled) passes on
# an idle machine and fails here now and then; the tests wait for the
# page's state instead, which this script is for checking.
#
# Needs build/release (pat2d-replay, pat2d-sweep) and build/wasm
# (pat2d-lab.html) built, and tests/browser's npm packages installed. Run it
# from anywhere:
#   bash tests/browser/under-load.sh [RUNS]
# RUNS is 5 by default; on two cores a run of the five tests takes some 5
# minutes under the load, five runs some 25. It prints each test's and each
# run's result and time, stops the busy loops whatever happens (an
# interrupt included), and exits non-zero if any run failed.
set -u
cd "$(dirname "$0")/../.." || exit 2
runs=${1:-5}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash tests/browser/under-load.sh [RUNS], RUNS a whole number from 1" >&2
  exit 2
fi

# Each background job in a process group of its own, so that stopping it
# stops what it started (ctest's node and chromium).
set -m
busy=()
tests=""
stop() {
  if [ -n "$tests" ]; then kill -- "-$tests" 2>/dev/null; wait "$tests" 2>/dev/null; fi
  for pid in "${busy[@]}"; do kill -- "-$pid" 2>/dev/null; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
  busy=()
}
trap stop EXIT
trap 'exit 130' INT TERM

# One busy loop per core, two cores.
for _ in 1 2; do
  (while :; do :; done) &
  busy+=("$!")
done
echo "busy loops: ${busy[*]}"

failed=0
started=$(date +%s)
for run in $(seq 1 "$runs"); do
  at=$(date +%s)
  # CI=true: a test that cannot run (no browser, the lab not built) fails
  # rather than being skipped.
  CI=true ctest --test-dir build/release -R '^browser\.' --no-tests=error --output-on-failure &
  tests=$!
  if wait "$tests"; then
    result=passed
  else
    result=FAILED
    failed=$((failed + 1))
  fi
  tests=""
  echo "== run $run of $runs: $result in $(($(date +%s) - at)) s"
done
echo "== $((runs - failed)) of $runs runs passed, in $(($(date +%s) - started)) s under load"
[ "$failed" -eq 0 ]
