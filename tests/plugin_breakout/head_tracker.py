"""A head tracker on UDP for the breakout tests, written with liblo.

    /usr/bin/python3 head_tracker.py LOG_FILE X Y Z W

Listens on a free port and writes "port N" to LOG_FILE. Each
"/zev/listener/subscribe" (period ms, reply port) is logged as
"subscribe PERIOD REPLY_PORT SENDER_HOST"; from then on the tracker sends
"/zev/listener/unityquat" X Y Z W to the subscriber ten times a second.
Ends after 60 s or on SIGTERM.
"""
import signal
import sys
import time

import liblo

log_path = sys.argv[1]
quat = [float(v) for v in sys.argv[2:6]]
subscribers = []


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


def on_subscribe(path, args, types, src):
    period, reply_port = args
    log("subscribe %d %d %s" % (period, reply_port, src.hostname))
    subscribers.append(liblo.Address(src.hostname, reply_port, liblo.UDP))


signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
server = liblo.Server(proto=liblo.UDP)
server.add_method("/zev/listener/subscribe", "ii", on_subscribe)
log("port %d" % server.port)
end = time.monotonic() + 60
while time.monotonic() < end:
    server.recv(100)
    for target in subscribers:
        liblo.send(target, "/zev/listener/unityquat", *[("f", v) for v in quat])
