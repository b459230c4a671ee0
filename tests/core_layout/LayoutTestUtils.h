#pragma once
// Independent references for the layout, decoder and analysis tests:
// closed-form SN3D harmonics, Legendre sums and small buffer helpers.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Types.h"

namespace LayoutTest {

constexpr float kScale = 0.05f;
constexpr double kPi = 3.14159265358979323846;

// Real SN3D spherical harmonics in ACN order without Condon-Shortley phase,
// up to order 3, from the ambiX unit vector (x front, y left, z up).
inline std::vector<double> sn3d(double x, double y, double z, int order)
{
    double const r3 = std::sqrt(3.0), r15 = std::sqrt(15.0);
    double const r58 = std::sqrt(5.0 / 8.0), r38 = std::sqrt(3.0 / 8.0);
    std::vector<double> all = {
        1.0,
        y, z, x,
        r3 * x * y, r3 * y * z, (3 * z * z - 1) / 2, r3 * x * z, r3 / 2 * (x * x - y * y),
        r58 * y * (3 * x * x - y * y), r15 * x * y * z, r38 * y * (5 * z * z - 1), z * (5 * z * z - 3) / 2,
        r38 * x * (5 * z * z - 1), r15 / 2 * z * (x * x - y * y), r58 * x * (x * x - 3 * y * y),
    };
    all.resize(std::size_t((order + 1) * (order + 1)));
    return all;
}

inline double norm(ZEV::ZvVector a) { return std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z); }

// Harmonics of a direction given in the speaker-table frame (x right, y front, z up).
inline std::vector<double> sn3dOfTableDirection(ZEV::ZvVector d, int order)
{
    double const n = norm(d);
    return sn3d(d.y / n, -d.x / n, d.z / n, order);
}

// Σ_{n ≤ order} P_n(t): by the addition theorem the SN3D gain product of two
// directions whose angle has cosine t.
inline double legendreSum(double t, int order)
{
    double const p[4] = { 1.0, t, (3 * t * t - 1) / 2, (5 * t * t * t - 3 * t) / 2 };
    double sum = 0.0;
    for (int n = 0; n <= order; ++n)
        sum += p[n];
    return sum;
}


inline double cosAngle(ZEV::ZvVector a, ZEV::ZvVector b)
{
    return (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) / (norm(a) * norm(b));
}

inline ZEV::ZvVector unit(double x, double y, double z)
{
    double const n = std::sqrt(x * x + y * y + z * z);
    return { float(x / n), float(y / n), float(z / n) };
}

// Every channel of the list set to one value per channel.
inline void fillChannels(ZEV::AudioBufferList& list, std::vector<double> const& values)
{
    for (int c = 0; c < list.numChannels; ++c)
        for (int i = 0; i < list.numFrames; ++i)
            list.channels[c][i] = c < int(values.size()) ? float(values[c]) : 0.0f;
}

inline void fillAll(ZEV::AudioBufferList& list, float value)
{
    for (int c = 0; c < list.numChannels; ++c)
        for (int i = 0; i < list.numFrames; ++i)
            list.channels[c][i] = value;
}

} // namespace LayoutTest
