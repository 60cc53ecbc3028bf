#!/bin/sh
# Builds pat2d-lab with the wasm preset, for the lab's tests. Without
# Emscripten the tests are skipped (status 77), except under CI, where that
# is a failure.
cd "$(dirname "$0")/../.." || exit 1
if ! command -v em++ >/dev/null 2>&1; then
  echo "Emscripten (em++) is not installed: bash .ci/deps installs it"
  [ "$CI" = true ] && exit 1
  exit 77
fi
cmake --preset wasm >/dev/null && cmake --build --preset wasm
