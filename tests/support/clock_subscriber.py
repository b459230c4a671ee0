"""Subscribes to Helmix's OSC transport clock with liblo and prints what arrives.

    /usr/bin/python3 clock_subscriber.py PORT [--renew S] [--listen S] [--count N] [--period MS]

Sends "/zev/transport/subscribe" (period in ms, reply port) to 127.0.0.1:PORT
once a second for --renew seconds, then listens --listen seconds more
without renewing. Prints one line per message, "<seconds> <path> <types>
<arguments...>" (seconds since the start), and "renewals-stopped <seconds>"
when it stops renewing. Leaves after --count messages when given.
"""
import argparse
import sys
import time

import liblo


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--renew", type=float, default=5.0)
    parser.add_argument("--listen", type=float, default=0.0)
    parser.add_argument("--count", type=int, default=0)
    parser.add_argument("--period", type=int, default=4000)
    options = parser.parse_args()

    start = time.monotonic()
    server = liblo.Server()  # a free UDP port
    received = []

    def on_message(path, args, types, source):
        now = time.monotonic() - start
        print("%.4f %s %s %s" % (now, path, types, " ".join(str(a) for a in args)), flush=True)
        received.append(now)

    server.add_method(None, None, on_message)
    clock = liblo.Address("127.0.0.1", options.port, liblo.UDP)
    renew_until = start + options.renew
    end = renew_until + options.listen
    next_renewal = start
    stopped = False
    while time.monotonic() < end:
        now = time.monotonic()
        if now < renew_until and now >= next_renewal:
            liblo.send(clock, "/zev/transport/subscribe", ("i", options.period), ("i", server.port))
            next_renewal = now + 1.0
        elif now >= renew_until and not stopped:
            print("renewals-stopped %.4f" % (next_renewal - 1.0 - start), flush=True)
            stopped = True
        server.recv(10)
        if options.count and len(received) >= options.count:
            return 0
    return 0 if not options.count else 1


if __name__ == "__main__":
    sys.exit(main())
