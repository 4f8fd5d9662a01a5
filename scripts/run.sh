#!/usr/bin/env bash
# Sets up, builds and runs the simulator host on the shipped scenarios with
# their requirements list (the HTML report it writes beside the build and
# names shows each requirement with the checks that verify it); further
# arguments go to "qvsim run" instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
if [ $# -gt 0 ]; then
  exec build/release/bin/qvsim run "$@"
fi
report="$PWD/build/release/report.html"
status=0
build/release/bin/qvsim run --report "$report" --requirements scenarios/requirements.csv scenarios/*.qvs || status=$?
if [ -f "$report" ]; then
  echo "report: $report (open it in a browser)"
fi
exit "$status"
