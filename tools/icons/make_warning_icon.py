#!/usr/bin/env python3
"""Writes framework/resources/warning_icon.png: the framework's warning sign,
an amber triangle with a dark exclamation mark on a
transparent ground, 32 x 32 pixels, RGBA, edges smoothed by 4 x 4
supersampling. Only the standard library is used (zlib for the PNG stream).
Run: /usr/bin/python3 tools/icons/make_warning_icon.py [output file]
"""
import os
import struct
import sys
import zlib

SIZE = 32
SUB = 4
AMBER = (250, 183, 0)
MARK = (38, 38, 38)


def inside_triangle(x, y):
    # Apex at the top centre, base along the bottom, 1.5 px margin.
    top, bottom, left, right = 2.0, SIZE - 2.5, 1.5, SIZE - 1.5
    if y < top or y > bottom:
        return False
    half = (right - left) / 2.0 * (y - top) / (bottom - top)
    return abs(x - SIZE / 2.0) <= half


def inside_mark(x, y):
    cx = SIZE / 2.0
    if 11.0 <= y <= 21.5 and abs(x - cx) <= 1.6 - 0.05 * (y - 11.0):
        return True
    return (x - cx) ** 2 + (y - 25.2) ** 2 <= 1.9 ** 2


def pixel(px, py):
    tri = mark = 0
    for sy in range(SUB):
        for sx in range(SUB):
            x, y = px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB
            if inside_triangle(x, y):
                if inside_mark(x, y):
                    mark += 1
                else:
                    tri += 1
    n = SUB * SUB
    cover = tri + mark
    if cover == 0:
        return (0, 0, 0, 0)
    colour = [round((AMBER[i] * tri + MARK[i] * mark) / cover) for i in range(3)]
    return (colour[0], colour[1], colour[2], round(255 * cover / n))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    default = os.path.join(root, "framework", "resources", "warning_icon.png")
    with open(sys.argv[1] if len(sys.argv) > 1 else default, "wb") as out:
        out.write(png())
