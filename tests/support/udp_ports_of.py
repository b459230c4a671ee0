"""Prints the local UDP ports that a process and its descendants hold, one a line.

    /usr/bin/python3 udp_ports_of.py PID

Reads /proc only: a socket's inode from each process's open files, and its
port from /proc/net/udp and udp6. A DNS-SD daemon may hold services of other
processes under similar names; a test finds its own by the port.
"""
import os
import sys


def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                # The name in brackets may hold spaces: the parent follows the last ')'.
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def socket_inodes(pids):
    inodes = set()
    for pid in pids:
        folder = "/proc/%d/fd" % pid
        try:
            names = os.listdir(folder)
        except OSError:
            continue
        for name in names:
            try:
                target = os.readlink(os.path.join(folder, name))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[len("socket:["):-1])
    return inodes


def udp_ports(inodes):
    ports = set()
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            with open(table) as rows:
                next(rows)
                for row in rows:
                    fields = row.split()
                    if len(fields) > 9 and fields[9] in inodes:
                        ports.add(int(fields[1].rsplit(":", 1)[1], 16))
        except OSError:
            continue
    return ports


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for port in sorted(udp_ports(socket_inodes(process_tree(int(sys.argv[1]))))):
        print(port)
    return 0


if __name__ == "__main__":
    sys.exit(main())
