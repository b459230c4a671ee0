#!/usr/bin/env python3
"""Writes framework/widgets/PluginLogoPaths.h: the suite's logo artwork as JUCE path
data (the stream format of juce::Path::writePathToStream).

The letters are our own geometric face: 10 units tall, strokes 2 units wide,
straight stems with round bowls. Outlines run clockwise and counters
anticlockwise, so the paths fill with the non-zero winding rule.
Run: /usr/bin/python3 tools/logos/make_logo_paths.py
"""
import os
import struct

K = 0.5523  # cubic control distance for a quarter circle


class Shape:
    """One closed sub-path: a start point and a list of segments."""

    def __init__(self, start):
        self.start = start
        self.segments = []  # ('l', (x, y)) | ('q', c, p) | ('b', c1, c2, p)

    def line(self, p):
        self.segments.append(('l', p))
        return self

    def quad(self, c, p):
        self.segments.append(('q', c, p))
        return self

    def cubic(self, c1, c2, p):
        self.segments.append(('b', c1, c2, p))
        return self

    def points(self):
        pts = [self.start]
        for s in self.segments:
            pts.extend(s[1:])
        return pts

    def signed_area(self):
        pts = self.points()
        return sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(pts, pts[1:] + pts[:1])) / 2.0

    def reversed(self):
        ends = [self.start] + [s[-1] for s in self.segments]
        out = Shape(ends[-1])
        for i in range(len(self.segments) - 1, -1, -1):
            s, target = self.segments[i], ends[i]
            if s[0] == 'l':
                out.line(target)
            elif s[0] == 'q':
                out.quad(s[1], target)
            else:
                out.cubic(s[2], s[1], target)
        return out

    def oriented(self, clockwise):
        # y grows downwards: a positive shoelace sum is clockwise on screen.
        return self if (self.signed_area() > 0) == clockwise else self.reversed()

    def moved(self, dx, dy, scale=1.0):
        f = lambda p: (p[0] * scale + dx, p[1] * scale + dy)
        out = Shape(f(self.start))
        out.segments = [(s[0],) + tuple(f(p) for p in s[1:]) for s in self.segments]
        return out


def poly(*pts):
    s = Shape(pts[0])
    for p in pts[1:]:
        s.line(p)
    return s


def rect(x, y, w, h):
    return poly((x, y), (x + w, y), (x + w, y + h), (x, y + h))


def round_rect(x, y, w, h, r):
    k = r * K
    s = Shape((x + r, y))
    s.line((x + w - r, y)).cubic((x + w - r + k, y), (x + w, y + r - k), (x + w, y + r))
    s.line((x + w, y + h - r)).cubic((x + w, y + h - r + k), (x + w - r + k, y + h), (x + w - r, y + h))
    s.line((x + r, y + h)).cubic((x + r - k, y + h), (x, y + h - r + k), (x, y + h - r))
    s.line((x, y + r)).cubic((x, y + r - k), (x + r - k, y), (x + r, y))
    return s


def circle(cx, cy, r):
    return round_rect(cx - r, cy - r, 2 * r, 2 * r, r)


# Each glyph: (advance width, [outlines], [counters]).
def bowl(x0, top, bottom, right, stroke=2.0):
    """A D-shaped bowl from a stem at x0, with its counter."""
    r = (bottom - top) / 2.0
    outer = Shape((x0, top)).line((right - r, top)).quad((right, top), (right, top + r))
    outer.quad((right, bottom), (right - r, bottom)).line((x0, bottom))
    ri = r - stroke
    it, ib, ir = top + stroke, bottom - stroke, right - stroke
    inner = Shape((x0 + stroke, it)).line((ir - ri, it)).quad((ir, it), (ir, it + ri))
    inner.quad((ir, ib), (ir - ri, ib)).line((x0 + stroke, ib))
    return outer, inner


def glyphs():
    g = {}
    g['I'] = (2, [rect(0, 0, 2, 10)], [])
    g['L'] = (6, [rect(0, 0, 2, 10), rect(0, 8, 6, 2)], [])
    g['E'] = (6, [rect(0, 0, 2, 10), rect(0, 0, 6, 2), rect(0, 4, 5, 2), rect(0, 8, 6, 2)], [])
    g['F'] = (6, [rect(0, 0, 2, 10), rect(0, 0, 6, 2), rect(0, 4, 5, 2)], [])
    g['T'] = (7, [rect(0, 0, 7, 2), rect(2.5, 0, 2, 10)], [])
    g['H'] = (7, [rect(0, 0, 2, 10), rect(5, 0, 2, 10), rect(0, 4, 7, 2)], [])
    u = Shape((0, 0)).line((0, 6.5)).quad((0, 10), (3.5, 10)).quad((7, 10), (7, 6.5)).line((7, 0))
    u.line((5, 0)).line((5, 6.5)).quad((5, 8), (3.5, 8)).quad((2, 8), (2, 6.5)).line((2, 0))
    g['U'] = (7, [u], [])
    g['O'] = (7, [round_rect(0, 0, 7, 10, 3.5)], [round_rect(2, 2, 3, 6, 1.5)])
    d_out, d_in = bowl(0, 0, 10, 7)
    g['D'] = (7, [d_out], [d_in])
    p_out, p_in = bowl(0, 0, 6.5, 7)
    g['P'] = (7, [rect(0, 0, 2, 10), p_out], [p_in])
    g['R'] = (7, [rect(0, 0, 2, 10), p_out, poly((3, 6.5), (5.2, 6.5), (7.2, 10), (5, 10))], [p_in])
    g['A'] = (7.5, [poly((2.6, 0), (4.9, 0), (7.5, 10), (5.5, 10), (5.0, 8), (2.5, 8), (2, 10), (0, 10))],
              [poly((3.75, 2.6), (4.5, 6), (3.0, 6))])
    g['N'] = (7, [rect(0, 0, 2, 10), rect(5, 0, 2, 10), poly((0, 0), (2.2, 0), (7, 10), (4.8, 10))], [])
    g['M'] = (8, [rect(0, 0, 2, 10), rect(6, 0, 2, 10), poly((0, 0), (2.2, 0), (5.1, 6.4), (4, 8.8)),
                  poly((8, 0), (5.8, 0), (2.9, 6.4), (4, 8.8))], [])
    g['X'] = (7, [poly((0, 0), (2.2, 0), (7, 10), (4.8, 10)), poly((7, 0), (4.8, 0), (0, 10), (2.2, 10))], [])
    s = Shape((7, 0)).line((2.5, 0)).quad((0, 0), (0, 2.5)).line((0, 3.5)).quad((0, 6), (2.5, 6))
    s.line((4.5, 6)).quad((5, 6), (5, 6.5)).line((5, 7.5)).quad((5, 8), (4.5, 8)).line((0, 8)).line((0, 10))
    s.line((4.5, 10)).quad((7, 10), (7, 7.5)).line((7, 6.5)).quad((7, 4), (4.5, 4)).line((2.5, 4))
    s.quad((2, 4), (2, 3.5)).line((2, 2.5)).quad((2, 2), (2.5, 2)).line((7, 2))
    g['S'] = (7, [s], [])
    return g


def word(text, spacing=1.6):
    g = glyphs()
    x, shapes = 0.0, []
    for ch in text:
        width, outlines, counters = g[ch]
        shapes += [o.oriented(True).moved(x, 0) for o in outlines]
        shapes += [c.oriented(False).moved(x, 0) for c in counters]
        x += width + spacing
    return shapes


def maker_mark():
    """A ring round a travelling wave."""
    shapes = [circle(6, 6, 6).oriented(True), circle(6, 6, 4.8).oriented(False)]
    wave = Shape((2.2, 6.6)).cubic((3.8, 2.6), (5.0, 3.2), (6, 6)).cubic((7.0, 8.8), (8.2, 9.4), (9.8, 5.4))
    wave.line((9.8, 7.0)).cubic((8.2, 11.0), (6.4, 10.4), (5.2, 7.4)).cubic((4.2, 5.0), (3.4, 4.8), (2.2, 8.2))
    shapes.append(wave.oriented(True))
    return shapes


def path_bytes(shapes, scale):
    out = bytearray(b'n')
    f = lambda p: struct.pack('<ff', p[0] * scale, p[1] * scale)
    for s in shapes:
        out += b'm' + f(s.start)
        for seg in s.segments:
            out += seg[0].encode() + b''.join(f(p) for p in seg[1:])
        out += b'c'
    out += b'e'
    return bytes(out)


TABLES = [
    ('kSpatialiserTextPath', 'Pannora', lambda: word('PANNORA')),
    ('kControlTextPath', 'Helmix', lambda: word('HELMIX')),
    ('kConverterTextPath', 'Formshift', lambda: word('FORMSHIFT')),
    ('kMixLoudnessTextPath', 'Mixlume', lambda: word('MIXLUME')),
    ('kStereoLoudnessTextPath', 'Duolume', lambda: word('DUOLUME')),
    ('kSonaviPath', "the maker's mark", maker_mark),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    lines = ['#pragma once',
             '// Generated by tools/logos/make_logo_paths.py; do not edit.',
             '// The logo artwork as juce::Path stream data (non-zero winding).',
             '', 'namespace ZEV {', 'namespace LogoPaths {', '']
    for name, what, make in TABLES:
        data = path_bytes(make(), 2.0)
        lines.append(f'// {what}')
        lines.append(f'inline constexpr unsigned char {name}[{len(data)}] = {{')
        for i in range(0, len(data), 16):
            lines.append('    ' + ', '.join(f'0x{b:02x}' for b in data[i:i + 16]) + ',')
        lines.append('};')
        lines.append('')
    lines += ['} // namespace LogoPaths', '} // namespace ZEV', '']
    with open(os.path.join(root, 'framework', 'widgets', 'PluginLogoPaths.h'), 'w') as out:
        out.write('\n'.join(lines))


if __name__ == '__main__':
    main()
