"""A publisher for OscSubscriber tests, on python3-liblo.

Usage: subscription_log.py PREFIX SECONDS
Prints its UDP port, then logs every PREFIX/subscribe it receives for
SECONDS after the first one, answering each with PREFIX/data (int32 count)
sent to the sender's host at the reply port of the subscription. At the end
prints one line per subscription:
    subscribe <ms since the first> <types> <period> <reply port> <source port>
"""
import sys
import time

import liblo

prefix = sys.argv[1]
seconds = float(sys.argv[2])

server = liblo.Server()
print(server.port, flush=True)

log = []


def on_subscribe(path, args, types, src):
    log.append((time.monotonic(), types, args, src.port))
    if types == "ii":
        server.send(liblo.Address(src.hostname, args[1]), prefix + "/data", ("i", len(log)))


server.add_method(prefix + "/subscribe", None, on_subscribe)

give_up = time.monotonic() + 10.0
while time.monotonic() < give_up:
    server.recv(5)
    if log and time.monotonic() >= log[0][0] + seconds:
        break

for t, types, args, src_port in log:
    values = " ".join(str(a) for a in args)
    print("subscribe %.1f %s %s %d" % ((t - log[0][0]) * 1000.0, types, values, src_port), flush=True)
