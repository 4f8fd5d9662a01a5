#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice, optimised and under
# AddressSanitizer and UndefinedBehaviorSanitizer, then fuzzes each fuzz
# target for a few seconds (libFuzzer, with both sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
for preset in release asan; do
  echo "== ${preset} =="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "== fuzz =="
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
