# The debug adapter's two rows for floors.py: runs bench/dap_stops.py (the
# adapter and its floors side by side, interleaved, median of rounds) and
# prints its figures as one JSON list of rows.
#
#   python3 bench/dap_floors.py BIN_DIR [--rounds N] [--quick]
import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

BENCH = Path(__file__).resolve().parent

parser = argparse.ArgumentParser(description="qvsim dap beside its floors, as rows for floors.py")
parser.add_argument("bin_dir")
parser.add_argument("--rounds", type=int, default=5)
parser.add_argument("--quick", action="store_true")
args = parser.parse_args()
qvsim, echo = Path(args.bin_dir) / "qvsim", Path(args.bin_dir) / "dap_echo"
if not qvsim.exists() or not echo.exists():
    print("[]")  # nothing built: floors.py shows both rows as not measured
    sys.exit(0)
rounds = 1 if args.quick else max(1, args.rounds)
out = subprocess.run([sys.executable, str(BENCH / "dap_stops.py"), str(qvsim), str(echo), str(rounds)],
                     capture_output=True, text=True)
if out.returncode != 0:
    sys.exit(f"dap_floors: dap_stops.py failed: {out.stderr.strip()[-500:]}")


def number(pattern):
    found = re.search(pattern, out.stdout)
    if not found:
        sys.exit(f"dap_floors: dap_stops.py said nothing matching {pattern!r}:\n{out.stdout}")
    return float(found.group(1))


plain_ms = number(r"qvsim run of 10\^5 cycles: ([0-9.]+) ms")
echo_us = number(r"Content-Length echo: ([0-9.]+) us CPU per stop")
far_ms = number(r"now: qvsim dap, run to a breakpoint 10\^5 cycles ahead: ([0-9.]+) ms")
far_ratio = number(r"now: qvsim dap, run to a breakpoint 10\^5 cycles ahead: [^\n]*ratio ([0-9.]+)")
stop_us = number(r"now: qvsim dap, CPU per stepped stop: ([0-9.]+) us")
stop_ratio = number(r"now: qvsim dap, CPU per stepped stop: [^\n]*ratio ([0-9.]+)")
print(json.dumps([
    {"figure": "`qvsim dap`, run to a breakpoint 10^5 cycles ahead", "floor": "plain run", "unit": "ms",
     "value": far_ms, "floor_value": plain_ms, "ratio": far_ratio, "goal": "<= 1.1"},
    {"figure": "`qvsim dap`, CPU per stepped stop", "floor": "a Content-Length echo's", "unit": "us",
     "value": stop_us, "floor_value": echo_us, "ratio": stop_ratio, "goal": "<= 1.5"},
]))
