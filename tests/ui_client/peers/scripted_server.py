#!/usr/bin/python3
"""A scripted UI server peer for the client tests.

Listens on 127.0.0.1 (a free port), prints "PORT <n>", then runs the commands
read from standard input, one per line:
  ACCEPT          wait for the client's connection
  REQUEST         read up to the empty line; print "REQUEST <hex>"
  SEND <hex>      send these bytes (no delay: each SEND is its own segment)
  SLEEP <ms>
  READ <n>        read exactly n bytes; print "READ <hex>"
  CLOSE           close the connection
  END             print "END" and exit
Every wait is bounded (10 s).
"""
import socket
import sys
import time

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(4)
listener.settimeout(10)
print("PORT %d" % listener.getsockname()[1], flush=True)

conn = None
pending = b""


def read_some():
    global pending
    data = conn.recv(65536)
    if not data:
        raise EOFError()
    pending += data


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    cmd = words[0]
    try:
        if cmd == "ACCEPT":
            conn, _ = listener.accept()
            conn.settimeout(10)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        elif cmd == "REQUEST":
            while b"\r\n\r\n" not in pending:
                read_some()
            at = pending.index(b"\r\n\r\n") + 4
            print("REQUEST " + pending[:at].hex(), flush=True)
            pending = pending[at:]
        elif cmd == "SEND":
            conn.sendall(bytes.fromhex(words[1]))
        elif cmd == "SLEEP":
            time.sleep(int(words[1]) / 1000.0)
        elif cmd == "READ":
            n = int(words[1])
            while len(pending) < n:
                read_some()
            print("READ " + pending[:n].hex(), flush=True)
            pending = pending[n:]
        elif cmd == "CLOSE":
            conn.close()
            conn = None
        elif cmd == "END":
            break
    except (OSError, EOFError) as e:
        print("ERROR %s %s" % (cmd, type(e).__name__), flush=True)
        break
try:
    print("END", flush=True)
except BrokenPipeError:  # the test has already gone
    pass
