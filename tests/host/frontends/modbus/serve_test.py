# qvsim serve driven by real Modbus clients that no one here wrote: Debian's
# pymodbus and mbpoll, on the loopback interface. Each test class starts its
# own server on a free port and stops it.
#
#   /usr/bin/python3 serve_test.py QVSIM WORKDIR
import csv
import os
import re
import resource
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
    def __init__(self, *options, log=None, listen="127.0.0.1:0", **popen):
        args = [QVSIM, "serve", "--listen", listen, *options]
        if log:
            args += ["--log", log]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **popen)
        self.first = self.process.stdout.readline()
        found = re.search(r"listening on (127\.0\.0\.1|\[::1\]):(\d+) ", self.first)
        if not found:
            raise RuntimeError("the server did not start: " + self.first + self.process.stderr.read())
        self.host = found.group(1).strip("[]")
        self.port = int(found.group(2))

    def client(self):
        c = ModbusTcpClient(self.host, port=self.port, timeout=3)
        assert c.connect(), "cannot connect"
        return c

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        out, err = self.process.communicate(timeout=10)
        return self.process.returncode, out, err


NCOIL = len([r for r in ROWS if r["table"] == "coil"])
NDI = len([r for r in ROWS if r["table"] == "discrete input"])
NHOLD = len([r for r in ROWS if r["table"] == "holding register"])
NIR = max(int(r["address"]) + (2 if r["type"] == "REAL" else 4 if r["type"] == "UINT64" else 1)
          for r in ROWS if r["table"] == "input register")
NAME_AT = {(r["table"], int(r["address"])): r["name"] for r in ROWS}


def frame(pdu, tid=1, unit=1):
    return struct.pack(">HHHB", tid, 0, len(pdu) + 1, unit) + pdu


def receive(s, n):
    data = b""
    while len(data) < n:
        more = s.recv(n - len(data))
        if not more:
            raise ConnectionError("the server closed the connection")
        data += more
    return data


def reply_of(s, tid=1, unit=1):
    """The PDU of the next reply on a raw socket, its header checked."""
    t, protocol, length, u = struct.unpack(">HHHB", receive(s, 7))
    assert (t, protocol, u) == (tid, 0, unit), (t, protocol, u)
    return receive(s, length - 1)


def ask(s, pdu, tid=1, unit=1):
    s.sendall(frame(pdu, tid, unit))
    return reply_of(s, tid, unit)


def raw_client(server):
    return socket.create_connection((server.host, server.port), timeout=5)


def tables(s):
    """The coils and the holding registers, as the server has them."""
    coils = ask(s, struct.pack(">BHH", 1, 0, NCOIL))
    holding = ask(s, struct.pack(">BHH", 3, 0, NHOLD))
    return coils, holding


def text_of(path):
    with open(path) as f:
        return f.read()


def last_logged(path, name):
    value = None
    for line in text_of(path).splitlines():
        if line.startswith("set %s = " % name):
            value = line.split(" = ")[1].split()[0]
    return value


def cpu_seconds(pid):
    fields = text_of("/proc/%d/stat" % pid).rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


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


def closed_unread(s, within):
    """Whether the server closes a connection whose replies were never read."""
    s.settimeout(within)
    try:
        while s.recv(65536):
            pass
        return True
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


    def test_lock_step_counters_and_values_are_the_programs(self):
        server = Server("--lock-step", "--period", "50ms")
        self.addCleanup(server.stop)
        c = server.client()

        def counters():
            regs = c.read_input_registers(IR("CYCLE"), 8, slave=1).registers
            return u64(regs[0:4]), u64(regs[4:8])

        self.assertEqual(counters(), (0, 0))
        self.assertEqual(c.read_holding_registers(HR("STEP"), 1, slave=1).registers, [0])  # before any step
        step(c, 3)
        self.assertEqual(counters(), (3, 150_000_000))
        self.assertEqual(c.read_holding_registers(HR("STEP"), 1, slave=1).registers, [0])
        self.assertFalse(c.write_register(HR("STEP"), 0, slave=1).isError())  # a count of 0 runs nothing
        self.assertEqual(counters(), (3, 150_000_000))
        # STEP and two inputs in one request: the inputs reach the program before its cycle.
        self.assertEqual((HR("STEP"), HR("RAW_02"), HR("RAW_06")), (0, 1, 2))
        self.assertFalse(c.write_registers(0, [1, 2234, 2274], slave=1).isError())
        self.assertEqual(counters(), (4, 200_000_000))
        self.assertEqual(c.read_holding_registers(0, 3, slave=1).registers, [0, 2234, 2274])
        regs = c.read_input_registers(0, NIR, slave=1).registers
        row = trace_of("period 50ms\nrun 3 cycles\nset RAW_02 = 2234\nset RAW_06 = 2274\nrun 1 cycle\n",
                       "step_with_inputs", ["AI_01.VALUE", "OO2_1.VALUE"])[3]
        for name in ("AI_01.VALUE", "OO2_1.VALUE"):
            self.assertEqual(real(regs[IR(name):]), float_bits(row[name]), name)
        step(c, 65535)  # the largest count
        self.assertEqual(counters(), (4 + 65535, (4 + 65535) * 50_000_000))
        c.close()

    def test_a_fresh_server_shows_the_programs_host_inputs(self):
        server = Server("--lock-step")
        self.addCleanup(server.stop)
        s = raw_client(server)
        coils, holding = tables(s)
        s.close()
        # Host inputs keep their first values through a cycle that writes none (ALL_SOURCE_OK starts TRUE).
        names = [NAME_AT[("coil", a)] for a in range(1, NCOIL)] + [NAME_AT[("holding register", a)] for a in range(1, NHOLD)]
        first = trace_of("run 1 cycle\n", "first_values", names)[0]
        bits = int.from_bytes(coils[2:], "little")
        self.assertEqual([bits >> a & 1 for a in range(1, NCOIL)], [int(first[n]) for n in names[:NCOIL - 1]])
        self.assertIn(1, [bits >> a & 1 for a in range(1, NCOIL)])
        self.assertEqual(list(struct.unpack(">%dH" % NHOLD, holding[2:]))[1:], [int(first[n]) for n in names[NCOIL - 1:]])
        self.assertEqual(bits & 1, 1)  # RUN

    def test_clients_past_the_limit_are_turned_away(self):
        server = Server("--lock-step", "--max-clients", "2")
        try:
            a, b = server.client(), server.client()
            third = socket.create_connection(("127.0.0.1", server.port))
            third_port = third.getsockname()[1]
            self.assertTrue(closed(third, 3), "a third client was let in")
            step(a, 2)
            self.assertEqual(u64(b.read_input_registers(IR("CYCLE"), 4, slave=1).registers), 2)
            a.close(), b.close()
        finally:
            rc, out, err = server.stop()
        self.assertEqual(rc, 0, err)
        self.assertIn("1 turned away", out)
        # The server says so, with the client's address.
        self.assertIn("turned away client 127.0.0.1:%d" % third_port, err)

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

class Requests(unittest.TestCase):
    """Raw requests: every well-framed one answered, a write applied whole or refused whole."""

    @classmethod
    def setUpClass(cls):
        cls.log = os.path.join(WORK, "requests_log.qvs")
        cls.server = Server("--lock-step", "--stall-timeout", "1s", log=cls.log)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_refused_writes_get_their_exception_and_change_nothing(self):
        s = raw_client(self.server)
        cases = [
            ("a register one past the end", struct.pack(">BHH", 6, NHOLD, 7), 2),
            ("registers running one past the end", struct.pack(">BHHBHH", 0x10, NHOLD - 1, 2, 4, 7, 7), 2),
            ("a coil one past the end", struct.pack(">BHH", 5, NCOIL, 0xFF00), 2),
            ("coils running one past the end", struct.pack(">BHHBB", 0x0F, NCOIL - 1, 2, 1, 3), 2),
            ("a coil value neither ON nor OFF", struct.pack(">BHH", 5, 1, 0x1234), 3),
            ("coils with more bytes than the quantity needs", struct.pack(">BHHBBB", 0x0F, 1, 3, 2, 7, 0), 3),
            ("registers with more bytes than the quantity needs", struct.pack(">BHHBHH", 0x10, 1, 1, 4, 7, 7), 3),
            ("no register", struct.pack(">BHHB", 0x10, 1, 0, 0), 3),
            ("124 registers", struct.pack(">BHHB", 0x10, 0, 124, 246) + bytes(246), 3),
            ("1969 coils", struct.pack(">BHHB", 0x0F, 0, 1969, 247) + b"\xff" * 247, 3),
            # The largest quantities are quantities: only the table's end refuses them.
            ("123 registers, past the table's end", struct.pack(">BHHB", 0x10, 0, 123, 246) + bytes(246), 2),
            ("1968 coils, past the table's end", struct.pack(">BHHB", 0x0F, 0, 1968, 246) + b"\xff" * 246, 2),
            ("mask write", struct.pack(">BHHH", 0x16, 1, 0, 0x00FF), 1),
            ("write and read", struct.pack(">BHHHHBH", 0x17, 1, 1, 1, 1, 2, 9), 1),
        ]
        before, log_before = tables(s), text_of(self.log)
        for name, pdu, code in cases:
            with self.subTest(name):
                self.assertEqual(ask(s, pdu), bytes([pdu[0] | 0x80, code]))
        self.assertEqual(tables(s), before)
        self.assertEqual(text_of(self.log), log_before)
        s.close()

    def test_reads_end_at_each_tables_end(self):
        s = raw_client(self.server)
        for function, size, most in ((1, NCOIL, 2000), (2, NDI, 2000), (3, NHOLD, 125), (4, NIR, 125)):
            with self.subTest(function=function):
                whole = ask(s, struct.pack(">BHH", function, 0, size))
                self.assertEqual(whole[:2], bytes([function, (size + 7) // 8 if function <= 2 else 2 * size]))
                self.assertEqual(ask(s, struct.pack(">BHH", function, size - 1, 1))[0], function)
                for first, count, code in ((size, 1, 2), (size - 1, 2, 2), (0, 0, 3), (0, most + 1, 3)):
                    self.assertEqual(ask(s, struct.pack(">BHH", function, first, count)), bytes([function | 0x80, code]),
                                     (first, count))
        s.close()

    def test_writes_up_to_the_last_address_are_applied_and_logged(self):
        s = raw_client(self.server)
        last_coil, last_register = NAME_AT[("coil", NCOIL - 1)], NAME_AT[("holding register", NHOLD - 1)]
        before_last = NAME_AT[("holding register", NHOLD - 2)]
        writes = [
            (struct.pack(">BHH", 5, NCOIL - 1, 0xFF00), {last_coil: "TRUE"}),
            (struct.pack(">BHH", 6, NHOLD - 1, 4321), {last_register: "4321"}),
            (struct.pack(">BHHBHH", 0x10, NHOLD - 2, 2, 4, 111, 222), {before_last: "111", last_register: "222"}),
            (struct.pack(">BHHBB", 0x0F, NCOIL - 2, 2, 1, 0b01), {NAME_AT[("coil", NCOIL - 2)]: "TRUE", last_coil: "FALSE"}),
        ]
        for pdu, logged in writes:
            self.assertEqual(ask(s, pdu), pdu[:5])
            for name, value in logged.items():
                self.assertEqual(last_logged(self.log, name), value, name)
        coils, holding = tables(s)
        bits = int.from_bytes(coils[2:], "little")
        self.assertEqual((bits >> (NCOIL - 2)) & 3, 0b01)
        self.assertEqual(struct.unpack(">HH", holding[-4:]), (111, 222))
        s.close()

    def test_a_write_of_many_coils_lands_bit_for_bit(self):
        s = raw_client(self.server)
        count = NCOIL - 1  # every coil but RUN: more than a byte of them
        self.assertGreater(count, 8)
        for pattern in (0b101100111010110, 0b010011000101001):
            bits = pattern & ((1 << count) - 1)
            data = bits.to_bytes((count + 7) // 8, "little")
            pdu = struct.pack(">BHHB", 0x0F, 1, count, len(data)) + data
            self.assertEqual(ask(s, pdu), pdu[:5])
            coils = ask(s, struct.pack(">BHH", 1, 1, count))
            self.assertEqual(int.from_bytes(coils[2:], "little"), bits)
            for k in range(count):
                self.assertEqual(last_logged(self.log, NAME_AT[("coil", 1 + k)]), "TRUE" if bits >> k & 1 else "FALSE", k)
        s.close()

    def test_every_function_gets_an_answer(self):
        s = raw_client(self.server)
        not_served = {
            "read exception status": b"\x07",
            "diagnostics": b"\x08\x00\x00\x12\x34",
            "read file record": b"\x14\x07\x06\x00\x01\x00\x00\x00\x02",
            "read FIFO queue": b"\x18\x00\x01",
            "user-defined 0x41": b"\x41\x01\x02\x03",
            "user-defined 0x64": b"\x64",
            "CANopen general reference": b"\x2b\x0d\x00\x00",
        }
        for name, pdu in not_served.items():
            with self.subTest(name):
                self.assertEqual(ask(s, pdu, tid=7), bytes([pdu[0] | 0x80, 1]))
                self.assertEqual(ask(s, struct.pack(">BHH", 3, 0, 1))[:2], b"\x03\x02")  # still served
        for code in (0, 5):  # read device id codes 1 to 4 only
            self.assertEqual(ask(s, bytes([0x2B, 0x0E, code, 0])), b"\xab\x03")
        self.assertEqual(ask(s, bytes([0x2B, 0x0E, 4, 3])), b"\xab\x02")  # no such object
        s.close()

    def test_device_identification_is_qvsims_own(self):
        from pymodbus.mei_message import ReadDeviceInformationRequest
        from pymodbus.other_message import ReportSlaveIdRequest
        c = self.server.client()
        basic = c.execute(ReadDeviceInformationRequest(read_code=1, object_id=0, slave=1))
        self.assertFalse(basic.isError(), basic)
        self.assertEqual(basic.information[0], b"qvsim")
        self.assertEqual(basic.information[1], b"QV_PI_Analog-RED")
        self.assertRegex(basic.information[2].decode(), r"^qvsim \d+\.\d+\.\d+, module \S")
        one = c.execute(ReadDeviceInformationRequest(read_code=4, object_id=1, slave=1))
        self.assertEqual(one.information, {1: b"QV_PI_Analog-RED"})
        server_id = c.execute(ReportSlaveIdRequest(slave=1))
        self.assertFalse(server_id.isError(), server_id)
        self.assertEqual(server_id.identifier[:2], b"\x01\xff")  # server 1, running
        self.assertIn(b"qvsim QV_PI_Analog-RED qvsim ", server_id.identifier)
        c.close()

    def test_a_write_whose_reply_cannot_be_sent_is_in_table_and_log_alike(self):
        name = "RAW_1E"
        reader = raw_client(self.server)
        disagree = []
        for k in range(20):
            s = socket.create_connection(("127.0.0.1", self.server.port))
            s.sendall(frame(struct.pack(">BHH", 6, HR(name), 3000 + k)))
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()  # a reset, before the reply
            time.sleep(0.02)
            table = struct.unpack(">H", ask(reader, struct.pack(">BHH", 3, HR(name), 1))[2:])[0]
            logged = last_logged(self.log, name)
            if logged is not None and table != int(logged) or logged is None and table >= 3000:
                disagree.append((k, table, logged))
        reader.close()
        self.assertEqual(disagree, [])


    def test_a_client_that_never_reads_is_dropped_with_table_and_log_alike(self):
        name = "RAW_24"
        s = socket.create_connection(("127.0.0.1", self.server.port))
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.settimeout(10)
        # A write, then reads whose replies fill every buffer on the way.
        requests = b"".join(frame(struct.pack(">BHH", 6, HR(name), k // 10) if k % 10 == 0 else
                                  struct.pack(">BHH", 4, 0, 125 if NIR >= 125 else NIR), tid=k) for k in range(10, 40000))
        try:
            s.sendall(requests)  # until the server stops reading
        except (socket.timeout, ConnectionError):
            pass
        time.sleep(3)  # past the stall timeout (1 s)
        self.assertTrue(closed_unread(s, 5), "a client that takes no reply was kept")
        reader = raw_client(self.server)
        table = struct.unpack(">H", ask(reader, struct.pack(">BHH", 3, HR(name), 1))[2:])[0]
        reader.close()
        self.assertGreater(table, 0)
        self.assertEqual(str(table), last_logged(self.log, name))


class Robustness(unittest.TestCase):
    def test_bad_requests_never_make_the_server_wait(self):
        server = Server("--period", "10ms")
        self.addCleanup(server.stop)
        s = raw_client(server)
        cycle = lambda: u64(struct.unpack(">4H", ask(s, struct.pack(">BHH", 4, IR("CYCLE"), 4))[2:]))
        first, t0 = cycle(), time.monotonic()
        for k in range(4):
            self.assertEqual(ask(s, struct.pack(">BHH", 3, 0, 0)), b"\x83\x03")  # no register
            self.assertEqual(ask(s, b"\x41\x00"), b"\xc1\x01")                  # a function not served
            self.assertEqual(ask(s, struct.pack(">BHHBHH", 0x10, 1, 1, 4, 7, 7)), b"\x90\x03")
        later, elapsed = cycle(), time.monotonic() - t0
        s.close()
        # Cycles ran all along (a server that sleeps on each bad request runs none for seconds).
        self.assertGreaterEqual(later - first, 0.3 * elapsed / 0.01 - 2, (first, later, elapsed))

    def test_a_frame_no_modbus_request_has_drops_its_client_at_once(self):
        server = Server("--lock-step")
        self.addCleanup(server.stop)
        headers = {
            "protocol 1": struct.pack(">HHHB", 1, 1, 6, 1) + struct.pack(">BHH", 3, 0, 1),
            "length 0": struct.pack(">HHH", 1, 0, 0),
            "length 1": struct.pack(">HHHB", 1, 0, 1, 1),
            "length 255": struct.pack(">HHHB", 1, 0, 255, 1) + bytes(254),
            "length 65535": struct.pack(">HHHB", 1, 0, 65535, 1),
            # Well-formed headers whose length disagrees with what the function needs.
            "device identification a byte short": frame(bytes([0x2B, 0x0E, 1])),
            "device identification a byte long": frame(bytes([0x2B, 0x0E, 1, 0, 0])),
        }
        for name, data in headers.items():
            with self.subTest(name):
                s = raw_client(server)
                s.sendall(data)
                self.assertTrue(closed(s, 3), "the server kept the client")
                s.close()
        c = server.client()  # and serves the next one
        step(c, 1)
        self.assertEqual(u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers), 1)
        c.close()

    def test_half_a_request_costs_no_cpu(self):
        server = Server("--lock-step", "--stall-timeout", "5s")
        self.addCleanup(server.stop)
        half = raw_client(server)
        half.sendall(frame(struct.pack(">BHH", 3, 0, 1))[:9])
        time.sleep(0.2)
        cpu = cpu_seconds(server.process.pid)
        time.sleep(1.5)
        self.assertLess(cpu_seconds(server.process.pid) - cpu, 0.3, "the server spins while a request is half sent")
        c = server.client()
        step(c, 2)
        self.assertEqual(u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers), 2)
        c.close(), half.close()

    def test_a_flood_of_requests_waits_for_the_cycles(self):
        server = Server("--period", "10ms")
        self.addCleanup(server.stop)
        s = raw_client(server)
        n = 30000
        request = frame(struct.pack(">BHH", 4, IR("CYCLE"), 4))
        sender = threading.Thread(target=lambda: s.sendall(request * n))
        sender.start()
        cycles = [u64(struct.unpack(">4H", reply_of(s)[2:])) for _ in range(n)]
        sender.join()
        s.close()
        longest, run = 1, 1
        for a, b in zip(cycles, cycles[1:]):
            run = run + 1 if a == b else 1
            longest = max(longest, run)
        # At most 1,000 requests are served between two cycles.
        self.assertLessEqual(longest, 1000)
        self.assertEqual(cycles, sorted(cycles))

    def test_the_listen_backlog_is_the_systems(self):
        server = Server("--lock-step")
        self.addCleanup(server.stop)
        out = subprocess.run(["ss", "-ltnH", "sport = :%d" % server.port], capture_output=True, text=True,
                             check=True).stdout.split()
        self.assertGreaterEqual(int(out[2]), 128, out)  # a listening socket's Send-Q: its backlog

    def test_descriptors_past_1024(self):
        def many_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (8192, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
            for _ in range(3000):
                os.set_inheritable(os.open("/dev/null", os.O_RDONLY), True)

        server = Server("--lock-step", "--max-clients", "1000", preexec_fn=many_descriptors, close_fds=False)
        clients = [server.client() for _ in range(3)]
        for k, c in enumerate(clients):
            c.write_register(HR("RAW_02"), 100 + k, slave=1)
            step(c, 1)
        self.assertEqual(u64(clients[0].read_input_registers(IR("CYCLE"), 4, slave=1).registers), 3)
        self.assertEqual(clients[1].read_holding_registers(HR("RAW_02"), 1, slave=1).registers, [102])
        for c in clients:
            c.close()
        rc, out, err = server.stop()
        self.assertEqual(rc, 0, err)

    def test_a_host_name_that_resolves_to_loopback(self):
        server = Server("--lock-step", listen="localhost:0")
        self.addCleanup(server.stop)
        self.assertIn(":%d (localhost, lock-step" % server.port, server.first)
        c = server.client()
        step(c, 1)
        self.assertEqual(u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers), 1)
        c.close()

    def test_an_ipv6_loopback_address_in_brackets(self):
        server = Server("--lock-step", listen="[::1]:0")
        self.addCleanup(server.stop)
        self.assertEqual(server.host, "::1")
        c = server.client()
        step(c, 1)
        self.assertEqual(u64(c.read_input_registers(IR("CYCLE"), 4, slave=1).registers), 1)
        c.close()


class Log(unittest.TestCase):
    def test_a_log_on_a_full_device_is_refused_at_once(self):
        r = subprocess.run([QVSIM, "serve", "--listen", "127.0.0.1:0", "--log", "/dev/full"], capture_output=True,
                           text=True, timeout=10)
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot write the log /dev/full: No space left on device", r.stderr)

    def test_a_log_that_fills_up_stops_the_server_and_loses_no_acknowledged_write(self):
        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (3000, 3000))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        log = os.path.join(WORK, "full_log.qvs")
        server = Server("--lock-step", log=log, preexec_fn=small_files)
        c = server.client()
        acknowledged, refused = [], None
        for k in range(1, 200):
            r = c.write_register(HR("RAW_02"), k, slave=1)
            if r.isError():
                refused = r
                break
            acknowledged.append(str(k))
        c.close()
        rc, out, err = server.process.wait(timeout=10), server.process.stdout.read(), server.process.stderr.read()
        self.assertIsNotNone(refused, "every write was acknowledged")
        self.assertEqual(refused.exception_code, 4)
        self.assertEqual(rc, 1, err)
        self.assertIn("cannot write the log", err)
        logged = [l.split(" = ")[1].split()[0] for l in text_of(log).split("\n")[:-1] if l.startswith("set RAW_02 = ")]
        self.assertEqual(logged[:len(acknowledged)], acknowledged)

    def test_a_log_longer_than_any_expansion_limit_replays_whole(self):
        log = os.path.join(WORK, "long_log.qvs")
        server = Server("--lock-step", log=log)
        self.addCleanup(server.stop)
        s = raw_client(server)
        registers = NHOLD - 1  # every host register, in one request
        n = 13400  # 15 writes each: 201,000 set lines, past the 200,000 that repeat and include may make
        requests = b"".join(frame(struct.pack(">BHHB", 0x10, 1, registers, 2 * registers) +
                                  struct.pack(">%dH" % registers, *([k % 2 + 1] * registers)), tid=k % 65536)
                            for k in range(n))
        sender = threading.Thread(target=lambda: s.sendall(requests))
        sender.start()
        answers = [reply_of(s, tid=k % 65536)[0] for k in range(n)]
        sender.join()
        s.close()
        self.assertEqual(set(answers), {0x10})  # every write acknowledged
        rc, out, err = server.stop()
        commands = [l for l in text_of(log).splitlines() if l.strip() and not l.startswith("#")]
        self.assertEqual(len(commands), 1 + n * registers)  # the period, and every acknowledged write
        self.assertGreater(len(commands), 200000)
        # It replays, with the lines that make it a test.
        last = (n - 1) % 2 + 1
        with open(log, "a") as f:
            f.write("run 1 cycle\n" + "".join("expect %s == %d\n" % (NAME_AT[("holding register", a)], last)
                                                for a in range(1, NHOLD)))
        replay = subprocess.run([QVSIM, "run", log], capture_output=True, text=True, timeout=120)
        self.assertEqual(replay.returncode, 0, replay.stdout + replay.stderr)
        self.assertIn("PASS", replay.stdout)



if __name__ == "__main__":
    unittest.main(verbosity=2)
