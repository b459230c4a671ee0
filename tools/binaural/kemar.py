"""Reading the MIT KEMAR measurements (SOFA, SimpleFreeFieldHRIR) for the design.

Data: Bill Gardner and Keith Martin, "HRTF Measurements of a KEMAR Dummy-Head
Microphone", MIT Media Lab, 1994 (normal pinna set, as installed by Debian's
libmysofa1). The data may be used freely provided the authors are cited.
"""
import h5py
import numpy as np

DEFAULT_SOFA = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa"


class Measurements:
    """Left-ear impulse responses made left-right symmetric.

    azimuth and elevation are in degrees, SOFA convention: azimuth counter-
    clockwise from the front (positive to the left), elevation positive up.
    weights are the areas of the sphere each direction stands for; the cap
    below the lowest ring has no measurement and no weight.
    """

    def __init__(self, rate, azimuth, elevation, left, weights):
        self.rate = rate
        self.azimuth = azimuth
        self.elevation = elevation
        self.left = left
        self.weights = weights


def mirror_indices(azimuth, elevation):
    """Index of the direction mirrored at the median plane, for every direction."""
    result = np.empty(len(azimuth), dtype=int)
    for i, (az, el) in enumerate(zip(azimuth, elevation)):
        daz = np.abs(((azimuth + az + 180.0) % 360.0) - 180.0)
        cost = daz + np.abs(elevation - el)
        j = int(np.argmin(cost))
        if cost[j] > 1e-6:
            raise ValueError("measurement grid is not symmetric at az %g el %g" % (az, el))
        result[i] = j
    return result


def ring_weights(elevation):
    """Area of the band reaching halfway to the neighbouring rings, shared by the ring's directions.

    The lowest ring's band reaches as far below it as halfway to the ring above.
    """
    rings = np.unique(elevation)
    weights = np.zeros(len(elevation))
    for k, el in enumerate(rings):
        below = (rings[k] - rings[k - 1]) if k > 0 else (rings[1] - rings[0])
        above = (rings[k + 1] - rings[k]) if k + 1 < len(rings) else 0.0
        lower = max(el - below / 2, -90.0)
        upper = min(el + above / 2, 90.0)
        area = 2 * np.pi * (np.sin(np.radians(upper)) - np.sin(np.radians(lower)))
        members = elevation == el
        weights[members] = area / members.sum()
    return weights


def load(path=DEFAULT_SOFA):
    with h5py.File(path, "r") as f:
        if f.attrs["SOFAConventions"] != b"SimpleFreeFieldHRIR":
            raise ValueError("not a SimpleFreeFieldHRIR file")
        ir = np.asarray(f["Data.IR"][:], dtype=np.float64)
        pos = np.asarray(f["SourcePosition"][:], dtype=np.float64)
        rate = float(f["Data.SamplingRate"][0])
        receivers = np.asarray(f["ReceiverPosition"][:]).reshape(-1, 3)
    # Receiver 0 must be the left ear (+y in SOFA's frame).
    if receivers[0, 1] <= 0 or receivers[1, 1] >= 0:
        raise ValueError("unexpected receiver order")
    azimuth = pos[:, 0] % 360.0
    azimuth[azimuth > 180.0] -= 360.0
    elevation = pos[:, 1]
    mirror = mirror_indices(azimuth, elevation)
    # The left ear at a direction and the right ear at its mirror image are
    # the same response for a symmetric head: their mean is that response.
    left = 0.5 * (ir[:, 0, :] + ir[mirror, 1, :])
    return Measurements(rate, azimuth, elevation, left, ring_weights(elevation))
