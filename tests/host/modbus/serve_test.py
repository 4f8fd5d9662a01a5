# qvsim serve driven by real Modbus clients that no one here wrote: Debian's
# pymodbus and mbpoll, on the loopback interface. Each test class starts its
# own server on a free port and stops it.
#
#   /usr/bin/python3 serve_test.py QVSIM WORKDIR
import csv
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

from pymodbus.client import ModbusTcpClient

QVSIM = sys.argv[1] if len(sys.argv) > 1 else "qvsim"
WORK = sys.argv[2] if len(sys.argv) > 2 else "."
del sys.argv[1:]


def register_map():
    out = subprocess.run([QVSIM, "serve", "--print-map"], check=True, capture_output=True, text=True).stdout
    rows = list(csv.DictReader(out.splitlines()))
    return {(r["table"], r["name"]): int(r["address"]) for r in rows}, rows


MAP, ROWS = register_map()
HR = lambda name: MAP[("holding register", name)]
IR = lambda name: MAP[("input register", name)]
COIL = lambda name: MAP[("coil", name)]
DI = lambda name: MAP[("discrete input", name)]


class Server:
    def __init__(self, *options, log=None):
        args = [QVSIM, "serve", "--listen", "127.0.0.1:0", *options]
        if log:
            args += ["--log", log]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        if "listening on 127.0.0.1:" not in first:
            raise RuntimeError("the server did not start: " + first + self.process.stderr.read())
        self.port = int(first.split("127.0.0.1:")[1].split()[0])

    def client(self):
        c = ModbusTcpClient("127.0.0.1", port=self.port, timeout=3)
        assert c.connect(), "cannot connect"
        return c

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        out, err = self.process.communicate(timeout=10)
        return self.process.returncode, out, err


def real(registers):
    """A REAL from its two registers, high word first, as its bits."""
    return (registers[0] << 16) | registers[1]


def float_bits(text):
    return struct.unpack(">I", struct.pack(">f", float(text)))[0]


def closed(s, within):
    """Whether the server closes the connection within some seconds."""
    s.settimeout(within)
    try:
        return s.recv(100) == b""
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


def step(c, n):
    r = c.write_register(HR("STEP"), n, slave=1)
    assert not r.isError(), r


def u64(registers):
    v = 0
    for r in registers:
        v = (v << 16) | r
    return v


def trace_of(scenario_text, name, signals):
    """The trace of a scenario run of the same inputs: {cycle: {signal: text}}."""
    path = os.path.join(WORK, name + ".qvs")
    with open(path, "w") as f:
        f.write(scenario_text)
    csv_path = os.path.join(WORK, name + ".csv")
    subprocess.run([QVSIM, "run", "--signals", ",".join(signals), "--trace", csv_path, path], capture_output=True)
    with open(csv_path) as f:
        rows = [r for r in csv.reader(f) if r and not r[0].startswith("#")]
    head, body = rows[0], rows[1:]
    return [dict(zip(head, r)) for r in body]


class LockStep(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.log = os.path.join(WORK, "serve_log.qvs")
        cls.server = Server("--lock-step", "--stall-timeout", "1s", log=cls.log)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_1_values_equal_a_scenario_run_bit_for_bit(self):
        c = self.server.client()
        signals = ["OO2_1.VALUE", "OO2_1.STATUS", "AI_01.VALUE", "MED_1.VALUE"]

        def read():
            regs = c.read_input_registers(0, 64, slave=1).registers
            return {
                "cycle": u64(regs[IR("CYCLE"):IR("CYCLE") + 4]),
                "time": u64(regs[IR("TIME_NS"):IR("TIME_NS") + 4]),
                "OO2_1.VALUE": real(regs[IR("OO2_1.VALUE"):]),
                "OO2_1.STATUS": regs[IR("OO2_1.STATUS")],
                "AI_01.VALUE": real(regs[IR("AI_01.VALUE"):]),
                "MED_1.VALUE": real(regs[IR("MED_1.VALUE"):]),
                "OO2_1.VALID": c.read_discrete_inputs(DI("OO2_1.VALID"), 1, slave=1).bits[0],
            }

        start = read()
        self.assertEqual(c.write_register(HR("RAW_06"), 2234, slave=1).isError(), False)
        self.assertEqual(c.write_register(HR("RAW_02"), 2274, slave=1).isError(), False)
        step(c, 1)
        after_1 = read()
        step(c, 80)
        after_81 = read()
        self.assertEqual(c.write_coil(COIL("ERR_04"), True, slave=1).isError(), False)
        self.assertEqual(c.write_register(HR("RAW_02"), 2234, slave=1).isError(), False)
        step(c, 1)
        after_82 = read()
        c.close()

        self.assertEqual(after_1["cycle"] - start["cycle"], 1)
        self.assertEqual(after_81["cycle"] - start["cycle"], 81)
        self.assertEqual(after_81["time"] - start["time"], 81 * 100_000_000)
        # The scenario that writes the same inputs at the same cycles.
        n = start["cycle"]
        text = (f"run {n} cycles\n" if n else "") + (
            "set RAW_06 = 2234\nset RAW_02 = 2274\nrun 81 cycles\n"
            "set ERR_04 = TRUE\nset RAW_02 = 2234\nrun 1 cycle\n")
        rows = trace_of(text, "lock_step_equivalent", signals)
        for seen, cycle in ((after_1, n + 1), (after_81, n + 81), (after_82, n + 82)):
            row = rows[cycle - 1]
            for name in ("OO2_1.VALUE", "AI_01.VALUE", "MED_1.VALUE"):
                self.assertEqual(seen[name], float_bits(row[name]), f"{name} at cycle {cycle}")
            self.assertEqual(seen["OO2_1.STATUS"], int(row["OO2_1.STATUS"]), f"STATUS at cycle {cycle}")
        # What the pair does: a discrepancy that stands for 8 s makes it invalid.
        self.assertEqual(after_1["OO2_1.STATUS"], 0x00)
        self.assertEqual(after_81["OO2_1.STATUS"], 0x08)
        self.assertEqual(struct.unpack(">f", struct.pack(">I", after_81["OO2_1.VALUE"]))[0], 1111.0)
        self.assertFalse(after_81["OO2_1.VALID"])
        self.assertTrue(after_82["OO2_1.STATUS"] & 0x04)  # ERR_04: a channel is not valid

        # The log repeats the run: its trace ends on the values read last.
        replay = trace_of(open(self.log).read(), "replayed_log", signals)
        self.assertEqual(len(replay), after_82["cycle"])
        self.assertEqual(float_bits(replay[-1]["OO2_1.VALUE"]), after_82["OO2_1.VALUE"])
        self.assertEqual(float_bits(replay[-1]["MED_1.VALUE"]), after_82["MED_1.VALUE"])

    def test_bad_addresses_get_exception_02_and_change_nothing(self):
        c = self.server.client()
        holding = len([r for r in ROWS if r["table"] == "holding register"])
        before = c.read_holding_registers(0, holding, slave=1).registers
        cases = [
            c.write_register(holding, 1, slave=1),
            c.write_registers(holding - 1, [7, 7], slave=1),  # runs past the end: nothing of it is written
            c.write_coil(len([r for r in ROWS if r["table"] == "coil"]), True, slave=1),
            c.read_input_registers(63, 2, slave=1),
            c.read_discrete_inputs(54, 1, slave=1),
        ]
        for r in cases:
            self.assertTrue(r.isError(), r)
            self.assertEqual(r.exception_code, 2, r)
        self.assertEqual(c.read_holding_registers(0, holding, slave=1).registers, before)
        # STEP is refused while RUN is cleared, and nothing runs.
        cycle = u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers)
        c.write_coil(COIL("RUN"), False, slave=1)
        r = c.write_register(HR("STEP"), 5, slave=1)
        self.assertTrue(r.isError())
        self.assertEqual(r.exception_code, 3)
        c.write_coil(COIL("RUN"), True, slave=1)
        self.assertEqual(u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers), cycle)
        c.close()

    def test_two_clients_at_once(self):
        a, b = self.server.client(), self.server.client()
        a.write_register(HR("RAW_0C"), 1000, slave=1)
        b.write_register(HR("RAW_0E"), 2000, slave=1)
        self.assertEqual(b.read_holding_registers(HR("RAW_0C"), 1, slave=1).registers, [1000])
        self.assertEqual(a.read_holding_registers(HR("RAW_0E"), 1, slave=1).registers, [2000])
        cycle = u64(a.read_input_registers(IR("CYCLE"), 4, slave=1).registers)
        step(a, 3)
        step(b, 4)
        self.assertEqual(u64(b.read_input_registers(IR("CYCLE"), 4, slave=1).registers), cycle + 7)
        a.close(), b.close()

    def test_a_killed_client_and_a_stalled_one_stop_nothing(self):
        # A client killed halfway through its request.
        killed = subprocess.Popen([sys.executable, "-c", (
            "import socket, os, signal\n"
            f"s = socket.create_connection(('127.0.0.1', {self.server.port}))\n"
            "s.sendall(bytes([0, 1, 0, 0, 0, 6, 1]))\n"
            "os.kill(os.getpid(), signal.SIGKILL)\n")])
        killed.wait(timeout=5)
        # One that sends half a frame and then waits.
        stalled = socket.create_connection(("127.0.0.1", self.server.port))
        stalled.sendall(bytes([0, 2, 0, 0, 0, 6, 1, 3]))
        # One that sends something that is not Modbus TCP.
        garbage = socket.create_connection(("127.0.0.1", self.server.port))
        garbage.sendall(b"GET / HTTP/1.0\r\n\r\n")
        # One whose header promises less than its function needs (a write of
        # ten registers without the values).
        short = socket.create_connection(("127.0.0.1", self.server.port))
        short.sendall(bytes([0, 3, 0, 0, 0, 6, 1, 0x10, 0, 1, 0, 10]))

        c = self.server.client()
        cycle = u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers)
        t0 = time.monotonic()
        step(c, 10)
        c.write_register(HR("RAW_12"), 1234, slave=1)
        self.assertEqual(c.read_holding_registers(HR("RAW_12"), 1, slave=1).registers, [1234])
        self.assertEqual(u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers), cycle + 10)
        # Held up by the stalled client, this would take its stall timeout (1 s).
        self.assertLess(time.monotonic() - t0, 0.9, "a stalled client held the others up")
        self.assertTrue(closed(garbage, 2), "the server kept a client that does not speak Modbus TCP")
        self.assertTrue(closed(short, 2), "the server kept a client whose request disagrees with its header")
        # The stalled one is dropped after the stall timeout (1 s here).
        self.assertTrue(closed(stalled, 3), "the stalled client was not dropped")
        c.close()

    def test_load_loses_no_write(self):
        names = ["RAW_14", "RAW_16", "RAW_18", "RAW_1E"]
        wrong = []

        def worker(k):
            c = self.server.client()
            for i in range(400):
                value = (k * 10000 + i) % 65536
                if c.write_register(HR(names[k]), value, slave=1).isError():
                    wrong.append((k, i, "write refused"))
                got = c.read_holding_registers(HR(names[k]), 1, slave=1).registers
                if got != [value]:
                    wrong.append((k, i, got))
                if k == 0 and i % 50 == 0:
                    step(c, 1)
            c.close()

        threads = [threading.Thread(target=worker, args=(k,)) for k in range(4)]
        t0 = time.monotonic()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        elapsed = time.monotonic() - t0
        self.assertEqual(wrong, [])
        # Every write is in the log, in order per client.
        lines = [l for l in open(self.log) if l.startswith("set RAW_14 ")]
        self.assertGreaterEqual(len(lines), 400)
        self.assertTrue(lines[-1].startswith("set RAW_14 = 399 "), lines[-1])
        print(f"load: 3200 requests from 4 clients in {elapsed:.2f} s", file=sys.stderr)

class Limits(unittest.TestCase):
    def test_mbpoll(self):
        server = Server("--lock-step")
        self.addCleanup(server.stop)
        port = str(server.port)
        base = ["mbpoll", "-m", "tcp", "-a", "1", "-0", "-1", "-p", port]
        subprocess.run(base + ["-t", "4", "-r", str(HR("RAW_06")), "127.0.0.1", "2234"], check=True, capture_output=True)
        subprocess.run(base + ["-t", "4", "-r", str(HR("RAW_02")), "127.0.0.1", "2274"], check=True, capture_output=True)
        subprocess.run(base + ["-t", "4", "-r", str(HR("STEP")), "127.0.0.1", "1"], check=True, capture_output=True)
        out = subprocess.run(base + ["-t", "3:float", "-B", "-r", str(IR("OO2_1.VALUE")), "127.0.0.1"],
                             check=True, capture_output=True, text=True).stdout
        self.assertRegex(out, r"\[%d\]:\s+50\.67" % IR("OO2_1.VALUE"))
        out = subprocess.run(base + ["-t", "3:hex", "-r", str(IR("OO2_1.VALUE")), "-c", "2", "127.0.0.1"],
                             check=True, capture_output=True, text=True).stdout
        # 50.6715927 is 0x424AAFB6: the two registers, high word first.
        self.assertRegex(out, r"0x424A.*\n.*0xAFB6")
        bad = subprocess.run(base + ["-t", "4", "-r", "999", "127.0.0.1", "1"], capture_output=True, text=True)
        self.assertNotEqual(bad.returncode, 0)
        self.assertIn("Illegal data address", bad.stdout + bad.stderr)


    def test_clients_past_the_limit_are_turned_away(self):
        server = Server("--lock-step", "--max-clients", "2")
        try:
            a, b = server.client(), server.client()
            third = socket.create_connection(("127.0.0.1", server.port))
            self.assertTrue(closed(third, 3), "a third client was let in")
            step(a, 2)
            self.assertEqual(u64(b.read_input_registers(IR("CYCLE"), 4, slave=1).registers), 2)
            a.close(), b.close()
        finally:
            rc, out, err = server.stop()
        self.assertEqual(rc, 0, err)
        self.assertIn("1 turned away", out)

    def test_real_time_runs_on_the_wall_clock_and_refuses_step(self):
        server = Server("--period", "10ms")
        try:
            c = server.client()
            r = c.write_register(HR("STEP"), 1, slave=1)
            self.assertTrue(r.isError())
            self.assertEqual(r.exception_code, 3)
            first = u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers)
            t0 = time.monotonic()
            time.sleep(0.5)
            later = u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers)
            elapsed = time.monotonic() - t0
            c.close()
        finally:
            rc, out, err = server.stop()
        # A cycle every 10 ms of the wall clock: allow for a loaded machine, not for a stopped clock.
        self.assertTrue(0.6 * elapsed / 0.01 - 2 <= later - first <= elapsed / 0.01 + 3, (first, later, elapsed))
        self.assertIn("cycle start lateness", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
