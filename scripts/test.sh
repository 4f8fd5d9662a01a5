#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: optimised, under
# AddressSanitizer and UndefinedBehaviorSanitizer, and as Windows programs
# under Wine; then fuzzes each fuzz target for a few seconds (libFuzzer,
# with both sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
for preset in release asan; do
  echo "== ${preset} =="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "== windows =="
# Wine keeps its prefix in the build folder, and its server runs once for
# the whole suite (otherwise the first test waits for its services). The
# prefix needs neither .NET nor a browser engine: no installer is offered.
export WINEPREFIX="$PWD/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p >/dev/null 2>&1
wine wineboot -i >/dev/null 2>&1
cmake --preset windows
cmake --build --preset windows
ctest --preset windows
wineserver -k >/dev/null 2>&1 || true
trap - EXIT

echo "== fuzz =="
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
