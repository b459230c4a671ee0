#!/usr/bin/python3
"""Checksums of whole HRTF tables, from an independent double-precision
implementation of the two generators (whole-buffer convolutions with numpy).
Prints the values that shared_data_test.cpp compares against; differences of
about 1e-6 relative come from the engine's single precision.
Run with Debian's interpreter: /usr/bin/python3 golden_checksums.py"""
import math
import numpy as np

UP = [-0.058270577, -0.092757426, -0.0794092, 0, 0.28373772, 0.5861884, 0.8444158, 1]
UP = UP + UP[-2::-1]
UP[11] = -7.59e-16
DOWN = [-6e-06, -2.5e-05, -4.1e-05, 5e-06, 0.000174, 0.00044, 0.000595, 0.000285, -0.000743, -0.002259,
        -0.003311, -0.002509, 0.001065, 0.006695, 0.011463, 0.011111, 0.002459, -0.013605, -0.030424,
        -0.036824, -0.021614, 0.020378, 0.083837, 0.152932, 0.206548, 0.226757]
DOWN = DOWN + DOWN[-2::-1]
T44 = [0, 6.22422e-05, -0.000140958, 0.000769264, 0.00245265, -0.000498251, -0.00808512, 0.0481793,
       -0.00645422, 0.0297874, 0.0803329, 0.099681, -0.406805, 1.16079]
T44 = T44 + T44[-2::-1]
T48 = [6.663413e-19, 0.00037461673, -0.0011454219, 0.0033513024, -0.00654103, 0.019860435, -0.038473934,
       0.057417832, -0.013713634, 0.053132463, -0.02838987, 0.14953811, 0.07153386, -0.47121194, 1.1082573,
       -0.044087313, -0.27371457, 0.3091854, -0.08591412, 0.09369329, -0.04215856, 0.07350854, -0.031876814,
       0.009392802, 0.00052783376, 0.00019456256, 0.0008810364, -0.0008337383, 0.00071392686, -0.00054317474]
LP = [-2e-06, 3.9e-05, 5.9e-05, -0.000218, -0.000399, 0.000588, 0.00154, -0.000902, -0.004275, 0.000232,
      0.00939, 0.003398, -0.017151, -0.013345, 0.026813, 0.035531, -0.036516, -0.086679, 0.043783, 0.311355,
      0.453515]
LP = LP + LP[-2::-1]
COMP = [0, 1e-06, 4e-06, 9e-06, 1.8e-05, 2.5e-05, 1.4e-05, -4e-05, -0.000239, -0.00025, -0.000462, -0.001034,
        -0.001225, -0.001347, -0.001988, -0.001514, -0.000826, -0.000847, -0.002567, 0.001054, 0.003664,
        0.002661, 0.009009, 0.015287, 0.015293, 0.042918, 0.054165, 0.063788, -0.022019, -0.123477, 1.009016]
COMP = COMP + COMP[-2:1:-1] + [0, 0]
assert (len(UP), len(DOWN), len(T44), len(T48), len(LP), len(COMP)) == (15, 51, 27, 30, 41, 61)


def fir(x, taps, m):
    """Filters the first m samples of x in place (zero history)."""
    y = x.copy()
    y[:m] = np.convolve(x, taps)[:m]
    return y


def fold(a):
    return 180 - a if a > 90 else (-180 - a if a < -90 else a)


def echoes(size, c, psi, f):
    h = np.zeros(size)
    h[0] = 1
    for rho, a, b, d in [(0.5, 1, 2, 1), (-1, 5, 4, .5), (.5, 5, 7, .5), (-.25, 5, 11, .5), (.25, 5, 13, .5)]:
        tau = (a * f) * c * math.sin((d * f) * psi) + b * f
        k = max(math.floor(tau), 0)
        fr = tau - k
        h[k - 1 if k >= 1 else 0] += rho * (1 - fr)
        h[k] += rho * fr
    return h


def standard(az, el, rate, n):
    f = rate / 44100
    size = 4 * n + 64
    psi = math.pi / 2 - el * math.pi / 180
    p = echoes(size, math.cos(fold(az) * math.pi / 360), psi, f)
    taps = T48 if rate >= 48000 else T44
    offset = 0
    if f < 1:
        q = fir(p, LP, n + 20)
        q[n + 20:] = 0
        p = np.zeros(size)
        p[:size - 20] = q[20:]
        offset = 13
    p = fir(p, taps, n + offset)
    q = np.zeros(size)
    q[:size - offset] = p[offset:]
    r = np.zeros(4 * size)
    r[0:4 * n:4] = q[:n]
    r = fir(r, UP, 4 * n + 32)
    r[:4 * n - 7] = r[7:4 * n].copy()
    r = fir(r, DOWN, 4 * n + 25)
    return r[25:25 + 4 * n:4]


def hq(az, el, rate, n):
    f = rate / 44100
    size = n + 64
    psi = math.pi / 2 - el * math.pi / 180
    h = echoes(size, math.cos(az * math.pi / 360), psi, f)
    t = fold(az)
    x = (180 / (t + 180)) * (el - 80)
    tau = abs((1 - 0.00004 * x * x) * 1.2 * (180 - t) / 180) / 1000 * rate
    h[min(int(tau), n - 1)] += 0.45
    u = np.zeros(4 * size)
    u[0:4 * n:4] = h[:n]
    u = fir(u, DOWN, 4 * n)
    h = np.zeros(size)
    h[:n] = u[25:25 + 4 * n:4]
    h = fir(h, COMP, n)
    g = h[30:30 + n]
    return g / g.sum()


def checksum(generate, rate, base):
    n = math.ceil(base * rate / 44100)
    s = s2 = w = 0.0
    for r in range(91):
        for c in range(180):
            taps = generate(-180 + 2 * c, -90 + 2 * r, rate, n)
            d = 180 * r + c
            s += taps.sum()
            s2 += (taps * taps).sum()
            w += (taps * (1 + np.arange(n))).sum() * (1 + d % 181)
    return s, s2, w


for name, gen, rate, base in [("STANDARD_48K", standard, 48000, 32), ("HQ_48K", hq, 48000, 91),
                              ("STANDARD_24K", standard, 24000, 32), ("HQ_24K", hq, 24000, 91),
                              ("STANDARD_44K", standard, 44100, 32)]:
    print(name, "{ %.10g, %.10g, %.10g }" % checksum(gen, rate, base))
