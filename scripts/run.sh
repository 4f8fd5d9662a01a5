#!/usr/bin/env bash
# Sets up, builds and runs the simulator host on a shipped scenario (the
# pair discrepancy by default); further arguments go to "qvsim run".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
if [ $# -eq 0 ]; then
  set -- scenarios/pair_discrepancy.qvs
fi
exec build/release/bin/qvsim run "$@"
