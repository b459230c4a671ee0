/*
 * Loads the measured head responses once and serves them through kemar(). load() reads the SOFA
 * file, brings azimuths into the range above -180 up to 180, sorts the two receivers into left and
 * right, and has ringWeights give each direction its share of the sphere. A failed load leaves a
 * message in error and empty vectors, so callers must test error before using the data.
 */
#include "kemar_reference.h"

#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ZEVTest {

namespace {

constexpr char const* kPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
constexpr double kPi = 3.14159265358979323846;

// Each elevation ring stands for the band halfway to its neighbours (the lowest
// as far down as up); its directions share that band's area.
std::vector<double> ringWeights(std::vector<double> const& elevation)
{
    std::map<double, int> counts;
    for (double e : elevation)
        ++counts[e];
    std::vector<double> rings;
    for (auto const& kv : counts)
        rings.push_back(kv.first);
    std::map<double, double> area;
    for (size_t k = 0; k < rings.size(); ++k) {
        // Needs at least two rings. With rings 10 degrees apart, the one at 0 spans -5 to 5, an
        // area of 2 pi * 0.1743 = 1.095 shared among its directions. The top ring ends at its own
        // elevation.
        double const below = k > 0 ? rings[k] - rings[k - 1] : rings[1] - rings[0];
        double const above = k + 1 < rings.size() ? rings[k + 1] - rings[k] : 0.0;
        double const lo = std::max(rings[k] - below / 2, -90.0), hi = std::min(rings[k] + above / 2, 90.0);
        area[rings[k]] = 2 * kPi * (std::sin(hi * kPi / 180) - std::sin(lo * kPi / 180)) / counts[rings[k]];
    }
    std::vector<double> w;
    for (double e : elevation)
        w.push_back(area[e]);
    return w;
}

KemarSet load()
{
    KemarSet set;
    int err = 0;
    MYSOFA_HRTF* hrtf = mysofa_load(kPath, &err);
    if (!hrtf || err != MYSOFA_OK) {
        set.error = std::string("cannot read ") + kPath;
        return set;
    }
    if (mysofa_check(hrtf) != MYSOFA_OK || hrtf->R != 2) {
        set.error = "unexpected SOFA layout";
        mysofa_free(hrtf);
        return set;
    }
    // Receiver 0 sits at +y (cartesian, as stored), the left ear in SOFA's frame.
    bool const firstIsLeft = hrtf->ReceiverPosition.values[1] > 0;
    // Index 1 is y only while positions are cartesian, so the ear has to be read before this
    // conversion.
    mysofa_tospherical(hrtf); // source positions as (azimuth, elevation, radius)
    set.rate = hrtf->DataSamplingRate.values[0];
    unsigned const n = hrtf->N;
    for (unsigned m = 0; m < hrtf->M; ++m) {
        double az = std::fmod(hrtf->SourcePosition.values[3 * m] + 360.0, 360.0);
        if (az > 180.0)
            az -= 360.0;
        set.azimuth.push_back(az);
        set.elevation.push_back(hrtf->SourcePosition.values[3 * m + 1]);
        float const* a = hrtf->DataIR.values + size_t(m) * 2 * n;
        float const* b = a + n;
        set.left.emplace_back(firstIsLeft ? a : b, (firstIsLeft ? a : b) + n);
        set.right.emplace_back(firstIsLeft ? b : a, (firstIsLeft ? b : a) + n);
    }
    set.weight = ringWeights(set.elevation);
    mysofa_free(hrtf);
    return set;
}

} // namespace

int KemarSet::nearest(double az, double el) const
{
    int best = 0;
    double bestCost = 1e300;
    for (size_t i = 0; i < azimuth.size(); ++i) {
        // remainder wraps the difference: 179 against -179 gives 2, not 358. cos(el) shrinks
        // azimuth steps towards the poles, so 10 degrees at elevation 60 count as 5. On a tie the
        // earlier direction stays.
        double const daz = std::fabs(std::remainder(azimuth[i] - az, 360.0));
        double const cost = daz * std::cos(el * kPi / 180) + std::fabs(elevation[i] - el);
        if (cost < bestCost) {
            bestCost = cost;
            best = int(i);
        }
    }
    return best;
}

KemarSet const& kemar()
{
    static KemarSet const set = load();
    return set;
}

} // namespace ZEVTest
