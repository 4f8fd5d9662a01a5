#!/bin/sh
# An interrupt (SIGINT, SIGTERM) ends a run as its results say: exit status
# 5 beside every other result, serially and with -j 2, the results so far
# kept in the output and the JUnit report. With -j the parent signalled
# alone stops its workers (none is left running), a Ctrl-C to the whole
# process group ends the same way, a worker that crashes is an error of its
# file (never interrupted or passed), and the workers' folder is private
# and gone afterwards.
#   check_interrupt.sh QVSIM SCENARIOS TESTS_HOST OUT
# Runs are paced (--real-time): the interrupted file makes a cycle a second,
# and every wait below is for something the run does (a trace row, a
# worker's file), bounded so that the test ends by itself.
set -u
QVSIM=$1 S=$2 H=$3 OUT=$4
PASS=$S/source_lost.qvs FAIL=$H/failing.qvs NOTHING=$H/empty.qvs
HALT=$H/status/halt_fast.qvs LONG=$H/status/long_slow.qvs
BREAK="--real-time --break-at Z_FS01_1oo2_R --break-cycles 300"
T=$OUT/tmp   # the TMPDIR of the -j runs
rm -rf "$OUT" && mkdir -p "$T" || exit 1
ulimit -c 0
pid=""
workers=""
# Whatever ends this script ends what it started (qvsim runs in a session
# of its own, out of reach of the test driver's own stopping).
trap '[ -n "$pid" ] && { pkill -KILL -P "$pid"; kill -KILL "$pid"; for w in $workers; do kill -KILL "$w"; done; } 2>/dev/null' EXIT
trap 'exit 1' INT TERM

fail() {
  echo "check_interrupt: $*" >&2
  [ -f "$OUT/out" ] && { echo "--- stdout:"; tail -c 3000 "$OUT/out"; } >&2
  [ -f "$OUT/err" ] && { echo "--- stderr:"; tail -c 3000 "$OUT/err"; } >&2
  for w in $workers; do kill -KILL "$w" 2>/dev/null; done  # left running by a parent that failed
  exit 1
}

# Waits until the shell condition holds (at most 120 s).
wait_for() {
  n=0
  until eval "$1"; do
    n=$((n + 1))
    [ $n -gt 1200 ] && fail "waited in vain for: $1"
    kill -0 "$pid" 2>/dev/null || fail "qvsim ended early, before: $1"
    sleep 0.1
  done
}

# Starts qvsim in the background with TMPDIR=$T, in a process group of its own.
start() {
  rm -f "$OUT/out" "$OUT/err" "$OUT/j.xml" "$OUT/r.html" "$OUT/t.csv"
  TMPDIR=$T setsid "$QVSIM" "$@" >"$OUT/out" 2>"$OUT/err" &
  pid=$!
}

# Waits for qvsim to end; its exit status in rc.
finish() {
  wait "$pid"
  rc=$?
  pid=""
}

expect_status() { [ "$rc" = "$1" ] || fail "$2: exit status $rc, expected $1"; }
expect_out() { grep -Eq "$1" "$OUT/out" || fail "$2: stdout has no line matching '$1'"; }
expect_junit() {
  grep -q "<testsuite name=\"qvsim QV_PI_Analog-RED\" $1" "$OUT/j.xml" || fail "$2: the JUnit report does not say $1: $(head -c 600 "$OUT/j.xml")"
}

# The workers' folder of a -j run: one new folder in TMPDIR, for this user
# alone, its name not the parent's process id, its files for this user alone.
worker_folder() {
  wait_for '[ "$(ls "$T" | wc -l)" = 1 ]'
  d=$T/$(ls "$T")
  case "$d" in */qvsim-j-"$pid") fail "the workers' folder is named by the process id: $d" ;; esac
  [ "$(stat -c %a "$d")" = 700 ] || fail "the workers' folder has mode $(stat -c %a "$d"), not 700"
  for f in "$d"/*; do
    [ -L "$f" ] && fail "$f is a link"
    [ "$(stat -c %a "$f")" = 600 ] || fail "$f has mode $(stat -c %a "$f"), not 600"
  done
}

# After a -j run: no worker left running, no folder left behind.
no_leftovers() {
  for w in $workers; do
    if kill -0 "$w" 2>/dev/null; then
      for x in $workers; do kill -KILL "$x" 2>/dev/null; done
      fail "$1: worker $w still ran after the run ended"
    fi
  done
  workers=""
  [ -z "$(ls "$T")" ] || fail "$1: left behind in TMPDIR: $(ls "$T")"
}

# X, then the slow file interrupted: X's result is kept, the status is 5.
for kind in PASS FAIL HALT NOTHING; do
  eval file=\$$kind
  line=$(echo "$kind" | sed 's/^HALT$/HALTED/; s/^NOTHING$/CHECKED NOTHING/')
  case $kind in
    PASS) closing="1 passed, 0 failed, 1 interrupted" ;;
    FAIL) closing="0 passed, 1 failed, 1 interrupted" ;;
    HALT) closing="0 passed, 0 failed, 1 halted, 1 interrupted" ;;
    NOTHING) closing="0 passed, 0 failed, 1 checked nothing, 1 interrupted" ;;
  esac

  # Serially: interrupted once the slow file's first row is in the trace.
  start run $BREAK --junit "$OUT/j.xml" --signals all --trace "$OUT/t.csv" "$file" "$LONG"
  wait_for 'grep -q long_slow.qvs "$OUT/t.csv" 2>/dev/null'
  kill -INT "$pid"
  finish
  what="serial $kind then interrupted"
  expect_status 5 "$what"
  expect_out "^$line [^ ]*$(basename "$file"):" "$what"
  expect_out "^INTERRUPTED [^ ]*long_slow.qvs: " "$what"
  expect_out "^$closing\$" "$what"
  expect_junit 'tests="2"' "$what"

  # With -j 2: the parent alone gets SIGTERM once X's worker has ended.
  start run -j 2 $BREAK --junit "$OUT/j.xml" --report "$OUT/r.html" "$file" "$LONG"
  worker_folder
  wait_for 'grep -Eq "^(PASS|FAIL|HALTED|CHECKED NOTHING) " "$d/0.out" 2>/dev/null && [ -n "$(pgrep -P "$pid")" ]'
  workers=$(pgrep -P "$pid")
  kill -TERM "$pid"
  finish
  what="-j 2 $kind beside an interrupted file"
  expect_status 5 "$what"
  expect_out "^$line [^ ]*$(basename "$file"):" "$what"
  expect_out "^INTERRUPTED [^ ]*long_slow.qvs: " "$what"
  expect_out "^$closing\$" "$what"
  expect_junit 'tests="2"' "$what"
  [ -s "$OUT/r.html" ] || fail "$what: no report"
  no_leftovers "$what"
done

# Serially, the files after the interrupted one are not run.
start run --real-time --signals all --trace "$OUT/t.csv" "$LONG" "$PASS"
wait_for 'grep -q long_slow.qvs "$OUT/t.csv" 2>/dev/null'
kill -TERM "$pid"
finish
expect_status 5 "interrupted, then a file"
expect_out "^0 passed, 0 failed, 1 interrupted\$" "interrupted, then a file"
grep -q "source_lost" "$OUT/out" && fail "a file after the interrupt was run"

# Within one file: a failure, then the interrupt: INTERRUPTED, an error in JUnit.
start run --real-time --junit "$OUT/j.xml" --signals all --trace "$OUT/t.csv" "$H/status/fail_then_long.qvs"
wait_for 'rows=$(grep -c fail_then_long.qvs "$OUT/t.csv" 2>/dev/null); [ "${rows:-0}" -gt 25 ]'
kill -INT "$pid"
finish
expect_status 5 "a failure, then the interrupt"
expect_out "^INTERRUPTED [^ ]*fail_then_long.qvs: 1 expectations, 1 failed" "a failure, then the interrupt"
expect_junit 'tests="1" failures="0" errors="1"' "a failure, then the interrupt"

# Ctrl-C: SIGINT to the whole process group, two files interrupted.
start run -j 2 --real-time --junit "$OUT/j.xml" "$LONG" "$LONG"
worker_folder
wait_for '[ "$(pgrep -P "$pid" | wc -l)" = 2 ]'
workers=$(pgrep -P "$pid")
env kill -INT -- "-$(ps -o pgid= -p "$pid" | tr -d ' ')"
finish
expect_status 5 "Ctrl-C to -j 2"
expect_out "^0 passed, 0 failed, 2 interrupted\$" "Ctrl-C to -j 2"
expect_junit 'tests="2" failures="0" errors="2"' "Ctrl-C to -j 2"
no_leftovers "Ctrl-C to -j 2"

# A worker that crashes: an error of its file, whatever the others did
# (SIGSEGV, or SIGABRT from a sanitizer that caught it).
start run -j 2 --real-time --junit "$OUT/j.xml" --report "$OUT/r.html" --coverage "$OUT/c.json" --mcdc "$PASS" "$LONG"
worker_folder
wait_for 'grep -q "^PASS " "$d/0.out" 2>/dev/null && [ -n "$(pgrep -P "$pid")" ]'
workers=$(pgrep -P "$pid")
kill -SEGV $workers
finish
what="a crashed worker"
expect_status 1 "$what"
expect_out "^PASS [^ ]*source_lost.qvs: " "$what"
expect_out "^ERROR [^ ]*long_slow.qvs: its worker crashed: signal (11|6) " "$what"
expect_out "^1 passed, 0 failed, 1 error\$" "$what"
grep -q "INTERRUPTED" "$OUT/out" && fail "$what: reported as interrupted"
expect_junit 'tests="2" failures="0" errors="1"' "$what"
grep -q 'type="crashed"' "$OUT/j.xml" || fail "$what: the JUnit case does not say it crashed"
[ -e "$OUT/r.html" ] && fail "$what: a report without the crashed file was written"
grep -q "no report written" "$OUT/err" || fail "$what: no word on the missing report"
[ -e "$OUT/c.json" ] || [ -e "$OUT/c.txt" ] && fail "$what: coverage without the crashed file was written"
grep -q "no coverage written: [^ ]*long_slow.qvs (its worker crashed" "$OUT/err" || fail "$what: no word on the missing coverage"
no_leftovers "$what"
exit 0
