#!/usr/bin/env bash
# Instructions per cycle of the module, counted by valgrind's callgrind
# (counts do not drift with the machine's load; times do): the floor (the
# instrumentation compiled out), the gate closed, and the gate open with a
# do-nothing sink (with a context, and direct) and with the recording sink.
# Prints a Markdown table.
#   bash scripts/bench_instructions.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/release}/bin"
cycles=200
points=1940  # Enter and Exit calls of one cycle: 1293 + 647

count() {  # program mode -> instructions per cycle inside run_cycles
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=run_cycles \
    "$bin/$1" "$2" "$cycles" >/dev/null 2>&1
  local total
  total=$(grep -E '^summary:|^totals:' "$out" | head -1 | awk '{print $2}')
  rm -f "$out"
  echo $((total / cycles))
}

floor=$(count cycle_count_floor closed)
closed=$(count cycle_count closed)
noop=$(count cycle_count open-noop)
direct=$(count cycle_count open-direct)
recording=$(count cycle_count open-recording)
echo "| figure | instructions per cycle |"
echo "|---|---|"
echo "| floor (instrumentation compiled out) | $floor |"
echo "| gate closed | $closed |"
echo "| gate open, do-nothing sink | $noop |"
echo "| gate open, do-nothing direct sink | $direct |"
echo "| gate open, recording sink | $recording |"
awk -v f="$floor" -v c="$closed" -v o="$noop" -v d="$direct" -v p="$points" 'BEGIN {
  printf "| gate closed: extra per gate point over the floor | %.2f |\n", (c - f) / p
  printf "| gate open (do-nothing sink): extra per report over gate closed | %.2f |\n", (o - c) / p
  printf "| gate open (do-nothing direct sink): extra per report over gate closed | %.2f |\n", (d - c) / p
}'
