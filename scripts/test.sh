#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice: optimised, and under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
for preset in release asan; do
  echo "== ${preset} =="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
