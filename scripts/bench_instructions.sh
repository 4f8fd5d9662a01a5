#!/usr/bin/env bash
# Instructions counted by valgrind's callgrind (counts do not drift with the
# machine's load; times do). The module, per cycle, with its record bound to
# the service as qvsim binds it: the floor (the instrumentation compiled
# out), the gate closed, and the gate open with a do-nothing sink (with a
# context, and direct) and with the recording sink. Then qvsim run over ten
# minutes of simulated time (6000 cycles), per cycle with the start-up taken
# off: plain, --gate-open and --coverage. Prints Markdown tables.
#   bash scripts/bench_instructions.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/release}/bin"
cycles=200
points=1940  # Enter and Exit calls of one cycle: 1293 + 647

total() {  # callgrind output file -> instructions
  grep -E '^summary:|^totals:' "$1" | head -1 | awk '{print $2}'
}

count() {  # program mode -> instructions per cycle inside run_cycles
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=run_cycles \
    "$bin/$1" "$2" "$cycles" >/dev/null 2>&1
  local n
  n=$(total "$out")
  rm -f "$out"
  echo $((n / cycles))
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

# qvsim run: a 1-cycle run is the start-up to take off.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs="set RAW_06 = 2234\nset RAW_02 = 2274\nset RAW_0E = 2240\n"
printf "${inputs}run 10min\nexpect OO2_1.STATUS == 16#08\n" >"$work/long.qvs"
printf "${inputs}run 1 cycle\nexpect OO2_1.STATUS == 16#00\n" >"$work/short.qvs"
run_count() {  # scenario, then qvsim run's options -> instructions
  local scenario=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bin/qvsim" run "$@" "$scenario" >/dev/null 2>&1 || true
  total "$work/cg.out"
}
per_cycle() {  # qvsim run's options -> instructions per cycle
  local long short
  long=$(run_count "$work/long.qvs" "$@")
  short=$(run_count "$work/short.qvs" "$@")
  echo $(((long - short) / 5999))
}
plain=$(per_cycle)
open=$(per_cycle --gate-open)
coverage=$(per_cycle --coverage "$work/cov.json")
echo
echo "| qvsim run, 10 min at 100 ms | instructions per cycle | ratio |"
echo "|---|---|---|"
awk -v p="$plain" -v o="$open" -v c="$coverage" 'BEGIN {
  printf "| plain | %d | |\n", p
  printf "| --gate-open | %d | %.2f of plain |\n", o, o / p
  printf "| --coverage | %d | %.2f of --gate-open |\n", c, c / o
}'
