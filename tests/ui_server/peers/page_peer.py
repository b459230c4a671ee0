#!/usr/bin/python3
"""A web page of the UI server, played by the python3-websockets client.

Prints one line per event on standard output:
  OPEN | REFUSED <reason>        after the upgrade
  FRAME <uiid> <instance> <key> <value>
  READY                          after the replay frames were read
  RESULT ok <count> | RESULT bad <details>   (relay mode)
  QUIET | CLOSED                 (quiet mode)
"""
import argparse
import asyncio
import struct
import sys

import websockets

RECORD = struct.Struct("<HHHd")


def frame_line(data):
    uiid, instance, key, value = RECORD.unpack(data[:14])
    return "FRAME %d %d %d %r" % (uiid, instance, key, value)


async def read_frames(ws, count, timeout):
    for _ in range(count):
        data = await asyncio.wait_for(ws.recv(), timeout)
        print(frame_line(data), flush=True)


async def relay(ws, args):
    """Waits for GO on standard input, then sends its own key and checks that
    every expected key arrives complete and in order."""
    loop = asyncio.get_running_loop()
    line = await loop.run_in_executor(None, sys.stdin.readline)
    if line.strip() != "GO":
        print("RESULT bad no-go", flush=True)
        return
    keys = [int(k) for k in args.expect_keys.split(",")]
    nxt = {k: 0 for k in keys}
    bad = []

    async def send_all():
        for v in range(args.count):
            await ws.send(RECORD.pack(args.ui, args.idx, args.key, float(v)))

    async def receive_all():
        received = 0
        while any(n < args.count for n in nxt.values()):
            data = await asyncio.wait_for(ws.recv(), args.timeout)
            uiid, instance, key, value = RECORD.unpack(data[:14])
            received += 1
            if key in nxt:
                if value != float(nxt[key]):
                    bad.append("key %d got %r expected %d" % (key, value, nxt[key]))
                nxt[key] += 1
        return received

    _, received = await asyncio.gather(send_all(), receive_all())
    if bad:
        print("RESULT bad " + "; ".join(bad[:5]), flush=True)
    else:
        print("RESULT ok %d" % received, flush=True)


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--target", default=None, help="request target; default /controller/ws?ui=..&idx=..")
    p.add_argument("--ui", type=int, default=1)
    p.add_argument("--idx", type=int, default=0)
    p.add_argument("--origin", default=None)
    p.add_argument("--replay", type=int, default=0, help="frames to read right after the upgrade")
    p.add_argument("--send", action="append", default=[], help="uiid,instance,key,value")
    p.add_argument("--send-text", default=None)
    p.add_argument("--burst", type=int, default=0, help="send this many values 0.. on --key")
    p.add_argument("--read", type=int, default=0, help="frames to read after sending")
    p.add_argument("--quiet", type=float, default=0.0, help="seconds in which nothing may arrive")
    p.add_argument("--relay", action="store_true")
    p.add_argument("--key", type=int, default=5)
    p.add_argument("--count", type=int, default=0)
    p.add_argument("--expect-keys", default="")
    p.add_argument("--timeout", type=float, default=10.0)
    p.add_argument("--hold", action="store_true", help="stay connected until standard input ends")
    p.add_argument("--ping", default=None, help="ping with this payload; prints PONG when answered")
    args = p.parse_args()

    target = args.target or "/controller/ws?ui=%d&idx=%d" % (args.ui, args.idx)
    uri = "ws://127.0.0.1:%d%s" % (args.port, target)
    try:
        ws = await websockets.connect(uri, origin=args.origin, ping_interval=None, compression=None,
                                      open_timeout=args.timeout, close_timeout=2, max_queue=None)
    except Exception as e:  # refused upgrade, closed connection, time-out
        print("REFUSED %s" % type(e).__name__, flush=True)
        return
    print("OPEN", flush=True)
    try:
        await read_frames(ws, args.replay, args.timeout)
        print("READY", flush=True)
        if args.ping is not None:
            waiter = await ws.ping(args.ping.encode())
            await asyncio.wait_for(waiter, args.timeout)
            print("PONG", flush=True)
        if args.relay:
            await relay(ws, args)
        for s in args.send:
            u, i, k, v = s.split(",")
            await ws.send(RECORD.pack(int(u), int(i), int(k), float(v)))
        if args.send_text is not None:
            await ws.send(args.send_text)
        for v in range(args.burst):
            await ws.send(RECORD.pack(args.ui, args.idx, args.key, float(v)))
        await read_frames(ws, args.read, args.timeout)
        if args.quiet > 0:
            try:
                data = await asyncio.wait_for(ws.recv(), args.quiet)
                print(frame_line(data), flush=True)
            except asyncio.TimeoutError:
                print("QUIET", flush=True)
            except websockets.ConnectionClosed:
                print("CLOSED", flush=True)
        if args.hold:
            loop = asyncio.get_running_loop()
            await loop.run_in_executor(None, sys.stdin.read)
    except websockets.ConnectionClosed:
        print("CLOSED", flush=True)
    except asyncio.TimeoutError:
        print("TIMEOUT", flush=True)
    finally:
        await ws.close()
    print("DONE", flush=True)


asyncio.run(main())
