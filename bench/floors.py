# Every figure of the benchmark table beside its floor, in one run: each
# round measures a figure and its floor one after the other (the order
# swapped from round to round), and the table shows the medians of the
# rounds and the median of the rounds' ratios.
#
#   /usr/bin/python3 bench/floors.py [--build build/release] [--rounds 5] [--quick]
#
# --quick: one short round of each (a smoke run: its numbers mean little).
# A figure whose benchmark is not built shows "not measured", never a pass.
#
# Where the figures come from:
#   start-up   `qvsim run` of a 1-cycle scenario / bench/load_one_cycle.c,
#              CPU time (user + system) of each process
#   serve      `qvsim serve --lock-step` / bench/modbus_floor.c (libmodbus),
#              driven by bench/modbus_load.c (libmodbus clients)
#   Google Benchmark rows: bench_cycle, bench_cycle_floor, bench_host, each
#              row's figure and floor found by their benchmark labels
#   DAP rows   a script bench/dap_floors.py, when there is one: run as
#              `python3 bench/dap_floors.py BIN_DIR --rounds N [--quick]`,
#              it prints one JSON list of rows
#              {"figure", "floor", "value", "floor_value", "ratio", "goal"}
import argparse
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from floors_table import Row, print_table

BENCH = Path(__file__).resolve().parent

# Google Benchmark rows: (figure, floor, goal, figure's binary and label,
# floor's binary and label). Labels are regular expressions matched whole.
GBENCH_ROWS = [
    ("module, gate open with a do-nothing direct sink", "gate closed", "<= 4.0",
     "bench_cycle", "gate open, do-nothing direct sink, record bound", "bench_cycle", "gate closed"),
    ("module, gate open with no sink installed", "gate open, do-nothing direct sink", "<= 1.0",
     "bench_cycle", "gate open, no sink, record bound", "bench_cycle", "gate open, do-nothing direct sink, record bound"),
    ("module, gate closed", "floor build (instrumentation compiled out)", "<= 2.8",
     "bench_cycle", "gate closed", "bench_cycle_floor", "gate closed"),
    ("`qvsim run --gate-open`", "plain run", "<= 4.0",
     "bench_host", "gate open all the way", "bench_host", "no trace"),
    ("`--coverage`", "`--gate-open`", "<= 1.3",
     "bench_host", "element coverage", "bench_host", "gate open all the way"),
    ("`--coverage --mcdc`", "`--coverage`", "<= 1.2",
     "bench_host", "element coverage with MC/DC", "bench_host", "element coverage"),
    ("block breakpoint that never stops", "`--gate-open`", "<= 1.2",
     "bench_host", "a block breakpoint that never stops", "bench_host", "gate open all the way"),
    ("field breakpoint that never stops", "`--gate-open`", "<= 1.2",
     "bench_host", "a field breakpoint that never stops", "bench_host", "gate open all the way"),
]
DAP_ROWS = [
    ("`qvsim dap`, run to a breakpoint 10^5 cycles ahead", "plain run", "<= 1.1"),
    ("`qvsim dap`, CPU per stepped stop", "a Content-Length echo's", "<= 1.5"),
]


def median_ratio(pairs):
    """(figure, floor) per round -> their medians and the median ratio."""
    ratios = [a / b for a, b in pairs]
    return statistics.median(a for a, _ in pairs), statistics.median(b for _, b in pairs), statistics.median(ratios)


def cpu_seconds(command):
    """Runs command; its user + system CPU time, and its exit status."""
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen(command, stdout=null, stderr=null)
        _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime, p.returncode


def startup_row(bin_dir, rounds, quick):
    qvsim, floor = bin_dir / "qvsim", bin_dir / "load_one_cycle"
    row = Row("1-cycle `qvsim run`", "a C program that loads the module and runs one cycle", "<= 1.3", "ms")
    if not qvsim.exists() or not floor.exists():
        return row
    with tempfile.TemporaryDirectory() as tmp:
        scenario = Path(tmp) / "one_cycle.qvs"
        scenario.write_text("run 1 cycle\nexpect ALL_SOURCE_OK == TRUE\n")
        commands = [[str(qvsim), "run", str(scenario)], [str(floor)]]
        runs = 3 if quick else 20
        pairs = []
        for r in range(rounds):
            times = [[], []]
            for k in range(runs):
                order = (0, 1) if (r + k) % 2 == 0 else (1, 0)
                for i in order:
                    seconds, status = cpu_seconds(commands[i])
                    if status != 0:
                        raise SystemExit(f"floors: {' '.join(commands[i])} ended with status {status}")
                    times[i].append(seconds * 1e3)
            pairs.append((statistics.median(times[0]), statistics.median(times[1])))
    row.set(*median_ratio(pairs))
    return row


class Server:
    """A server of the serve rows: started once, stopped at the end."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        found = re.search(r"127\.0\.0\.1:(\d+)", line)
        if not found:
            self.stop()
            raise SystemExit(f"floors: {command[0]} did not say where it listens: {line!r}")
        self.port, self.line = int(found.group(1)), line

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()


def load(bin_dir, port, what, n, seconds):
    out = subprocess.run([str(bin_dir / "modbus_load"), str(port), what, str(n), str(seconds)],
                         capture_output=True, text=True, timeout=seconds + 60)
    if out.returncode != 0:
        raise SystemExit(f"floors: modbus_load {what} {n} failed: {out.stderr.strip()}")
    return float(out.stdout.split()[0])


def serve_rows(bin_dir, rounds, quick):
    step = Row("`serve`, `STEP` = 1000, cycles/s", "a minimal libmodbus server running the same cycles",
               ">= 0.9", "cycles/s")
    clients = Row("`serve`, lock-step with 8 clients, requests/s", "a minimal libmodbus server", ">= 0.9",
                  "requests/s")
    if not all((bin_dir / n).exists() for n in ("qvsim", "modbus_floor", "modbus_load")):
        return [step, clients]
    qvsim = Server([str(bin_dir / "qvsim"), "serve", "--lock-step", "--listen", "127.0.0.1:0"])
    servers = [qvsim]
    try:
        sizes = re.search(r"(\d+) coils, (\d+) discrete inputs, (\d+) holding registers, (\d+) input registers",
                          qvsim.line)
        servers.append(Server([str(bin_dir / "modbus_floor"), str(bin_dir / "qv32code.so"), *sizes.groups()]))
        seconds = 0.2 if quick else 1.0
        for row, what, n in ((step, "step", 1000), (clients, "clients", 8)):
            pairs = []
            for r in range(rounds):
                rates = {}
                for s in servers if r % 2 == 0 else reversed(servers):
                    rates[s] = load(bin_dir, s.port, what, n, seconds)
                pairs.append((rates[servers[0]], rates[servers[1]]))
            row.set(*median_ratio(pairs))
    finally:
        for s in servers:
            s.stop()
    return [step, clients]


def gbench_results(binary, name_filter, quick):
    """label -> real time in ns, from one run of a Google Benchmark binary."""
    command = [str(binary), f"--benchmark_filter={name_filter}", "--benchmark_format=json"]
    if quick:
        command.append("--benchmark_min_time=0.01")
    out = subprocess.run(command, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"floors: {binary.name} failed: {out.stderr.strip()[-500:]}")
    units = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {b.get("label", b["name"]): b["real_time"] * units[b["time_unit"]] for b in json.loads(out.stdout)["benchmarks"]}


def gbench_rows(bin_dir, rounds, quick):
    hours = "1" if quick else "24"
    filters = {"bench_cycle": "^cycle/", "bench_cycle_floor": "^cycle/0/0$", "bench_host": f"^run_day/.*/{hours}/"}
    rows = [Row(f, fl, goal, "ns" if b == "bench_cycle" else "ms") for f, fl, goal, b, *_ in GBENCH_ROWS]
    present = [n for n in filters if (bin_dir / n).exists()]
    per_round = []
    for r in range(rounds):
        order = present if r % 2 == 0 else list(reversed(present))
        per_round.append({n: gbench_results(bin_dir / n, filters[n], quick) for n in order})
    for row, (_, _, _, fig_bin, fig_label, floor_bin, floor_label) in zip(rows, GBENCH_ROWS):
        pairs = []
        for results in per_round:
            a = find_label(results.get(fig_bin, {}), fig_label)
            b = find_label(results.get(floor_bin, {}), floor_label)
            if a is not None and b is not None:
                pairs.append((a, b))
        if pairs:
            scale = 1 if row.unit == "ns" else 1e-6
            a, b, ratio = median_ratio(pairs)
            row.set(a * scale, b * scale, ratio)
    return rows


def find_label(results, pattern):
    found = [t for label, t in results.items() if re.fullmatch(pattern, label)]
    return found[0] if len(found) == 1 else None


def dap_rows(bin_dir, rounds, quick):
    script = BENCH / "dap_floors.py"
    rows = [Row(f, fl, goal, "") for f, fl, goal in DAP_ROWS]
    if not script.exists():
        return rows
    command = [sys.executable, str(script), str(bin_dir), "--rounds", str(rounds)] + (["--quick"] if quick else [])
    out = subprocess.run(command, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"floors: {script.name} failed: {out.stderr.strip()[-500:]}")
    measured = []
    for d in json.loads(out.stdout):
        row = Row(d["figure"], d["floor"], d["goal"], d.get("unit", ""))
        row.set(d["value"], d["floor_value"], d["ratio"])
        measured.append(row)
    return measured or rows


def main():
    parser = argparse.ArgumentParser(description="Every benchmark figure beside its floor.")
    parser.add_argument("--build", default="build/release", help="the build folder (default build/release)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds, each figure and floor once (default 5)")
    parser.add_argument("--quick", action="store_true", help="one short round: a smoke run")
    args = parser.parse_args()
    bin_dir = Path(args.build).resolve() / "bin"
    rounds = 1 if args.quick else max(1, args.rounds)
    rows = gbench_rows(bin_dir, rounds, args.quick)
    rows += dap_rows(bin_dir, rounds, args.quick)
    rows.append(startup_row(bin_dir, rounds, args.quick))
    rows += serve_rows(bin_dir, rounds, args.quick)
    print_table(rows, rounds)


if __name__ == "__main__":
    main()
