# qvsim dap as a Windows program (under Wine, through its emulator): a free
# run is paused while it runs, shows where it stands, and is terminated. The
# protocol's own test client cannot start a program through an emulator, so
# this small client speaks the framing itself.
#
#   python3 pause_a_free_run.py [EMULATOR] QVSIM
import json
import select
import subprocess
import sys
import time

p = subprocess.Popen(sys.argv[1:] + ["dap"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
seq = 0


def send(command, arguments=None):
    global seq
    seq += 1
    body = json.dumps({"seq": seq, "type": "request", "command": command, "arguments": arguments or {}}).encode()
    p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)


def until(test, what):
    while True:
        ready, _, _ = select.select([p.stdout], [], [], 60)
        if not ready:
            sys.exit(f"no {what} within 60 s")
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            header += p.stdout.read(1)
        length = int(header.split(b":")[1].split(b"\r")[0])
        body = b""
        while len(body) < length:
            body += p.stdout.read(length - len(body))
        m = json.loads(body)
        if m.get("type") == "response" and not m.get("success"):
            sys.exit(f"{m.get('command')} failed: {m.get('message')}")
        if test(m):
            return m


send("initialize")
until(lambda m: m.get("command") == "initialize", "initialize response")
send("launch", {"hostInputs": {"RAW_06": 2234}, "cycles": 100000000})
until(lambda m: m.get("event") == "initialized", "initialized event")
send("configurationDone")
until(lambda m: m.get("command") == "configurationDone", "configurationDone response")
time.sleep(0.5)
send("pause", {"threadId": 1})
stop = until(lambda m: m.get("event") == "stopped", "stop after the pause")
assert stop["body"]["reason"] == "pause", stop
send("stackTrace", {"threadId": 1})
frames = [f["name"] for f in until(lambda m: m.get("command") == "stackTrace", "stack")["body"]["stackFrames"]]
assert frames[-1] == "run 100000000 cycles" and "cycle" in frames[0], frames
send("evaluate", {"expression": "AI_01.VALUE == 50.0"})
assert until(lambda m: m.get("command") == "evaluate", "evaluate")["body"]["result"] == "TRUE"
send("terminate")
until(lambda m: m.get("event") == "terminated", "terminated event")
send("disconnect")
until(lambda m: m.get("command") == "disconnect", "disconnect response")
p.wait(timeout=30)
print("paused at", frames[0])
