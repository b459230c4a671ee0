"""A head tracker on python3-liblo that serves one subscriber.

Usage: tracker.py
Prints its UDP port, waits for "/zev/listener/subscribe", prints
    subscribe <types> <period> <reply port> <source port>
then sends the orientation messages below to the subscriber's host at its
reply port, in order, and prints "sent".
"""
import time

import liblo

server = liblo.Server()
print(server.port, flush=True)

subscriber = []


def on_subscribe(path, args, types, src):
    if not subscriber:
        subscriber.append((types, args, src))


server.add_method("/zev/listener/subscribe", None, on_subscribe)

give_up = time.monotonic() + 10.0
while not subscriber and time.monotonic() < give_up:
    server.recv(5)
if not subscriber:
    raise SystemExit("no subscription")

types, args, src = subscriber[0]
print("subscribe %s %s %d" % (types, " ".join(str(a) for a in args), src.port), flush=True)
target = liblo.Address(src.hostname, args[1])

F = "f"
messages = [
    ("/zev/listener/unityquat", (F, 0.0), (F, 0.7071), (F, 0.0), (F, 0.7071)),
    ("/zev/listener/unityquat", (F, 0.1), (F, 0.2), (F, 0.3)),
    ("/zev/listener/p",),
    ("/zev/listener/p", (F, 10.0), (F, 20.0)),
    ("/zev/listener/unityquat", (F, 0.0), (F, 0.7071), ("i", 0), (F, 0.7071)),
    ("/zev/listener/y", (F, float("nan"))),
    ("/zev/listener/yaw", (F, 45.0)),
    ("/zev/listener/y", (F, 30.0)),
    ("/zev/listener/r", (F, 5.0)),
]
for message in messages:
    server.send(target, liblo.Message(*message))
print("sent", flush=True)
