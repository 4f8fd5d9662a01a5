# qvsim dap against its floors, side by side, interleaved, median of rounds:
#  - running to a breakpoint 10^5 cycles ahead (a scenario line after
#    "run 100000 cycles"), wall time from start to the stop, against
#    qvsim run of the same scenario from start to exit;
#  - CPU per stepped stop (stepIn, its stop, the stack a client then asks
#    for), against a Content-Length echo (bench/dap_echo) sent the same
#    requests: the CPU of a long session less that of a short one, per stop.
#
#   python3 bench/dap_stops.py build/release/bin/qvsim build/release/bin/dap_echo [ROUNDS] [BEFORE]
# BEFORE: another qvsim (an earlier build) measured in the same rounds.
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

qvsim, echo = sys.argv[1], sys.argv[2]
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
builds = {"now": qvsim}
if len(sys.argv) > 4:
    builds = {"before": sys.argv[4], "now": qvsim}
SHORT, LONG = 100, 1100  # stepped stops in the short and the long session


class Client:
    """A minimal Debug Adapter Protocol client over a child's pipes."""

    def __init__(self, argv):
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.buffer = b""
        self.seq = 0

    def send(self, command, arguments=None):
        self.seq += 1
        body = json.dumps({"seq": self.seq, "type": "request", "command": command, "arguments": arguments or {}}).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        return self.seq

    def read(self):
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                size = int(self.buffer[16:end])
                if len(self.buffer) >= end + 4 + size:
                    body = self.buffer[end + 4:end + 4 + size]
                    self.buffer = self.buffer[end + 4 + size:]
                    return json.loads(body)
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError("the adapter ended")
            self.buffer += chunk

    def until(self, done):
        while True:
            m = self.read()
            if done(m):
                return m

    def request(self, command, arguments=None):
        seq = self.send(command, arguments)
        return self.until(lambda m: m.get("type") == "response" and m.get("request_seq") == seq)

    def cpu(self):
        """Closes the input, waits for the end; the child's CPU seconds."""
        self.p.stdin.close()
        return wait_cpu(self.p)


def wait_cpu(p):
    _, _, usage = os.wait4(p.pid, 0)
    p.returncode = 0
    return usage.ru_utime + usage.ru_stime


def launched(qvsim, args, breakpoints=None):
    c = Client([qvsim, "dap"])
    c.request("initialize", {"adapterID": "qvsim"})
    seq = c.send("launch", args)
    c.until(lambda m: m.get("event") == "initialized" or (m.get("type") == "response" and m.get("request_seq") == seq))
    if breakpoints:
        c.request("setBreakpoints", breakpoints)
    c.send("configurationDone")
    c.until(lambda m: m.get("event") == "stopped")
    return c


def run_to_breakpoint(qvsim, scenario):
    """Wall seconds from the start to the stop, and the adapter's CPU seconds."""
    start = time.perf_counter()
    c = launched(qvsim, {"program": scenario}, {"source": {"path": scenario}, "breakpoints": [{"line": 3}]})
    took = time.perf_counter() - start
    c.send("disconnect")
    return took, c.cpu()


def plain_run(qvsim, scenario):
    start = time.perf_counter()
    p = subprocess.Popen([qvsim, "run", scenario], stdout=subprocess.DEVNULL)
    cpu = wait_cpu(p)
    return time.perf_counter() - start, cpu


def stepping(qvsim, stops):
    c = launched(qvsim, {"program": scenario, "stopOnEntry": True})
    for _ in range(stops):
        c.send("stepIn", {"threadId": 1})
        c.until(lambda m: m.get("event") == "stopped")
        c.request("stackTrace", {"threadId": 1})
    c.send("disconnect")
    return c.cpu()


def echoing(stops):
    c = Client([echo])
    for _ in range(stops):  # each reply is the request's own bytes
        c.send("stepIn", {"threadId": 1})
        c.read()
        c.send("stackTrace", {"threadId": 1})
        c.read()
    return c.cpu()


with tempfile.TemporaryDirectory() as folder:
    scenario = os.path.join(folder, "far_breakpoint.qvs")
    with open(scenario, "w") as f:
        f.write("# a breakpoint 10^5 cycles ahead, on the line after the run\nrun 100000 cycles\nexpect RAW_06 == 0\n")
    far = {b: [] for b in builds}
    step = {b: [] for b in builds}
    plain, floor = [], []
    for _ in range(rounds):
        for b, path in builds.items():
            far[b].append(run_to_breakpoint(path, scenario))
        plain.append(plain_run(qvsim, scenario))
        for b, path in builds.items():
            step[b].append((stepping(path, LONG) - stepping(path, SHORT)) / (LONG - SHORT))
        floor.append((echoing(LONG) - echoing(SHORT)) / (LONG - SHORT))
    m = statistics.median
    plain_wall, plain_cpu = m(p[0] for p in plain), m(p[1] for p in plain)
    print(f"qvsim run of 10^5 cycles: {plain_wall * 1e3:.1f} ms ({plain_cpu * 1e3:.1f} ms CPU); "
          f"Content-Length echo: {m(floor) * 1e6:.1f} us CPU per stop")
    for b in builds:
        wall, cpu = m(f[0] for f in far[b]), m(f[1] for f in far[b])
        print(f"{b}: qvsim dap, run to a breakpoint 10^5 cycles ahead: {wall * 1e3:.1f} ms ({cpu * 1e3:.1f} ms CPU), "
              f"ratio {wall / plain_wall:.2f} ({cpu / plain_cpu:.2f} in CPU)")
        print(f"{b}: qvsim dap, CPU per stepped stop: {m(step[b]) * 1e6:.1f} us, ratio {m(step[b]) / m(floor):.2f}")
    print(f"(median of {rounds} rounds, interleaved)")
