# The cycle's timing of qvsim serve in real time under load: a server at a
# short period, several pymodbus clients writing and reading as fast as they
# can for a while, then the server's own figures (cycle start lateness
# against the wall clock, overruns) and the clients' request rate.
#
#   /usr/bin/python3 bench/serve_load.py build/release/bin/qvsim [SECONDS] [PERIOD] [CLIENTS]
import signal
import subprocess
import sys
import threading
import time

from pymodbus.client import ModbusTcpClient

qvsim = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
period = sys.argv[3] if len(sys.argv) > 3 else "10ms"
clients = int(sys.argv[4]) if len(sys.argv) > 4 else 4

server = subprocess.Popen([qvsim, "serve", "--listen", "127.0.0.1:0", "--period", period],
                          stdout=subprocess.PIPE, text=True)
port = int(server.stdout.readline().split("127.0.0.1:")[1].split()[0])
counts = [0] * clients
wrong = []
end = time.monotonic() + seconds


def load(k):
    c = ModbusTcpClient("127.0.0.1", port=port)
    c.connect()
    i = 0
    while time.monotonic() < end:
        value = (k * 7919 + i) % 65536
        c.write_register(1 + k % 15, value, slave=1)
        if c.read_holding_registers(1 + k % 15, 1, slave=1).registers != [value]:
            wrong.append((k, i))
        c.read_input_registers(0, 64, slave=1)
        i += 1
        counts[k] += 3
    c.close()


threads = [threading.Thread(target=load, args=(k,)) for k in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
time.sleep(max(0.0, end - time.monotonic()))
server.send_signal(signal.SIGINT)
out, _ = server.communicate()
print(f"{clients} clients, {sum(counts)} requests in {seconds:g} s ({sum(counts) / seconds:.0f}/s), {len(wrong)} wrong read-backs")
print(out.strip())
