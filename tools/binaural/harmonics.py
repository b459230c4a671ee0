"""Real spherical harmonics in ambiX form: ACN order, SN3D, no Condon-Shortley phase."""
from math import factorial

import numpy as np
from scipy.special import lpmv


def sn3d(n, m):
    am = abs(m)
    return np.sqrt((1.0 if m == 0 else 2.0) * factorial(n - am) / factorial(n + am))


def degree_of(acn):
    return int(np.floor(np.sqrt(acn)))


def encoding_matrix(order, azimuth_deg, elevation_deg):
    """Rows: directions, columns: ACN channels. Azimuth positive to the left (ambiX)."""
    az = np.radians(azimuth_deg)
    el = np.radians(elevation_deg)
    columns = []
    for n in range(order + 1):
        for m in range(-n, n + 1):
            am = abs(m)
            legendre = lpmv(am, n, np.sin(el)) * (-1.0) ** am  # undo scipy's Condon-Shortley phase
            angular = np.sin(am * az) if m < 0 else np.cos(am * az)
            columns.append(sn3d(n, m) * legendre * angular)
    return np.stack(columns, axis=1)


def diffuse_gram(order):
    """Full-sphere Gram matrix of the SN3D harmonics: 4 pi / (2n + 1) on the diagonal."""
    return np.diag([4 * np.pi / (2 * degree_of(c) + 1) for c in range((order + 1) ** 2)])
