#!/usr/bin/env python3
"""Writes framework/resources/ProjectionSphereBlend.obj: the unit sphere onto
which the video views map the 360-degree frame.

A UV sphere of 128 segments and 64 rings, +y up, triangles wound
anticlockwise seen from outside, one normal per position (the position
itself). Texture coordinates: v = 0.5 + elevation / pi (1 at the top), and
u = 0.5 + atan2(x, z) / (2 pi), so that u = 0.5 lies on +z and u grows
towards +x; the seam (u = 0 and u = 1) lies on -z. Every ring column has
its own coordinate (129 per ring, the seam twice) and every pole triangle
one of its own at the middle of its segment.

Seen from outside along -z onto +z, the texture reads upright and
unmirrored. The video views flip v (their frames are stored top row first)
and u (they look from inside) and turn the sphere half round the vertical
axis, so the frame's centre appears straight ahead (-z) with its right half
on the viewer's right.
Run: /usr/bin/python3 tools/mesh/make_projection_sphere.py [output file]
"""
import math
import os
import sys

SEGMENTS = 128
RINGS = 64


def position(ring, column):
    """Point of an inner ring (1 .. RINGS-1) and column (0 .. SEGMENTS)."""
    polar = math.pi * ring / RINGS
    azimuth = 2.0 * math.pi * column / SEGMENTS - math.pi
    r = math.sin(polar)
    return (r * math.sin(azimuth), math.cos(polar), r * math.cos(azimuth))


def build():
    positions = [(0.0, 1.0, 0.0)]
    for ring in range(1, RINGS):
        for column in range(SEGMENTS):
            positions.append(position(ring, column))
    positions.append((0.0, -1.0, 0.0))
    top, bottom = 1, len(positions)

    def pos_index(ring, column):
        return 2 + (ring - 1) * SEGMENTS + column % SEGMENTS

    uvs = []
    for ring in range(1, RINGS):
        for column in range(SEGMENTS + 1):
            uvs.append((column / SEGMENTS, 1.0 - ring / RINGS))
    top_uv = len(uvs) + 1
    uvs += [((c + 0.5) / SEGMENTS, 1.0) for c in range(SEGMENTS)]
    bottom_uv = len(uvs) + 1
    uvs += [((c + 0.5) / SEGMENTS, 0.0) for c in range(SEGMENTS)]

    def uv_index(ring, column):
        return 1 + (ring - 1) * (SEGMENTS + 1) + column

    def corner(ring, column):
        p = pos_index(ring, column)
        return (p, uv_index(ring, column), p)

    faces = []
    for c in range(SEGMENTS):
        faces.append(((top, top_uv + c, top), corner(1, c), corner(1, c + 1)))
    for ring in range(1, RINGS - 1):
        for c in range(SEGMENTS):
            a, b = corner(ring, c), corner(ring + 1, c)
            d, e = corner(ring + 1, c + 1), corner(ring, c + 1)
            faces.append((a, b, d))
            faces.append((a, d, e))
    last = RINGS - 1
    for c in range(SEGMENTS):
        faces.append(((bottom, bottom_uv + c, bottom), corner(last, c + 1), corner(last, c)))
    return positions, uvs, faces


def check_winding(positions, faces):
    for face in faces:
        p = [positions[corner[0] - 1] for corner in face]
        u = [p[1][i] - p[0][i] for i in range(3)]
        w = [p[2][i] - p[0][i] for i in range(3)]
        n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        centre = [sum(q[i] for q in p) for i in range(3)]
        assert sum(n[i] * centre[i] for i in range(3)) > 0.0, face


def write(path):
    positions, uvs, faces = build()
    check_winding(positions, faces)
    assert (len(positions), len(uvs), len(faces)) == (8066, 8383, 16128)
    lines = [
        "# Orvane Ambiora projection sphere: 128 segments, 64 rings, unit radius",
        "# written by tools/mesh/make_projection_sphere.py",
        "mtllib ProjectionSphereBlend.mtl",
        "o ProjectionSphere",
    ]
    lines += ["v %.6f %.6f %.6f" % p for p in positions]
    lines += ["vt %.6f %.6f" % uv for uv in uvs]
    lines += ["vn %.6f %.6f %.6f" % p for p in positions]
    lines += ["usemtl Video", "s 1"]
    lines += ["f " + " ".join("%d/%d/%d" % corner for corner in face) for face in faces]
    text = "".join(line.replace("-0.000000", "0.000000") + "\r\n" for line in lines)
    with open(path, "w", newline="") as out:
        out.write(text)


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    default = os.path.join(root, "framework", "resources", "ProjectionSphereBlend.obj")
    write(sys.argv[1] if len(sys.argv) > 1 else default)
