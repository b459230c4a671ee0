#pragma once
// Shared helpers of the field-processing tests: closed-form plane-wave
// encodings, buffer filling and quaternion sampling.
#include <cmath>
#include <random>
#include <vector>

#include "engine/core/Zv_AmbiCoefGenerator.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Types.h"

namespace FieldTest {

constexpr double kPi = 3.14159265358979323846;

// The format numbered as the tables number it.
inline ZEV::AmbisonicsFormat F(int f) { return static_cast<ZEV::AmbisonicsFormat>(f); }

// A direction as ambiX sees it: azimuth counter-clockwise from the front,
// elevation up, radians.
struct Direction {
    double azimuth;
    double elevation;
};

// Unit vector (x front, y left, z up).
inline void toCartesian(Direction d, double& x, double& y, double& z)
{
    x = std::cos(d.elevation) * std::cos(d.azimuth);
    y = std::cos(d.elevation) * std::sin(d.azimuth);
    z = std::sin(d.elevation);
}

inline Direction fromCartesian(double x, double y, double z)
{
    return { std::atan2(y, x), std::atan2(z, std::sqrt(x * x + y * y)) };
}

// Real SN3D spherical harmonics without Condon-Shortley phase, ACN order,
// orders 0 to 3, written out as polynomials of the unit vector.
inline std::vector<double> encodeAmbiX(Direction d, int order)
{
    double x, y, z;
    toCartesian(d, x, y, z);
    double const s3 = std::sqrt(3.0);
    std::vector<double> g = {
        1.0,
        y, z, x,
        s3 * x * y, s3 * y * z, 0.5 * (3.0 * z * z - 1.0), s3 * x * z, 0.5 * s3 * (x * x - y * y),
        std::sqrt(5.0 / 8.0) * y * (3.0 * x * x - y * y), std::sqrt(15.0) * x * y * z,
        std::sqrt(3.0 / 8.0) * y * (5.0 * z * z - 1.0), 0.5 * z * (5.0 * z * z - 3.0),
        std::sqrt(3.0 / 8.0) * x * (5.0 * z * z - 1.0), 0.5 * std::sqrt(15.0) * z * (x * x - y * y),
        std::sqrt(5.0 / 8.0) * x * (x * x - 3.0 * y * y),
    };
    g.resize(static_cast<size_t>((order + 1) * (order + 1)));
    return g;
}

// Furse-Malham first or second order: W X Y Z R S T U V.
inline std::vector<double> encodeFuMa(Direction d, int order)
{
    double const ce = std::cos(d.elevation), se = std::sin(d.elevation);
    double const a = d.azimuth;
    std::vector<double> g = {
        1.0 / std::sqrt(2.0),
        std::cos(a) * ce, std::sin(a) * ce, se,
        1.5 * se * se - 0.5, std::cos(a) * std::sin(2.0 * d.elevation), std::sin(a) * std::sin(2.0 * d.elevation),
        std::cos(2.0 * a) * ce * ce, std::sin(2.0 * a) * ce * ce,
    };
    g.resize(order == 1 ? 4 : 9);
    return g;
}

// The engine's own formats from the coefficient generator; their azimuth is
// the ambiX azimuth plus a quarter turn.
inline std::vector<double> encodeEngine(Direction d, ZEV::AmbisonicsFormat format)
{
    ZEV::AMBI::AmbiCoefGenerator generator(format);
    generator.setThetaPhi(float(d.azimuth + kPi / 2.0), float(kPi / 2.0 - d.elevation));
    float const* gains = generator.getGains();
    return std::vector<double>(gains, gains + generator.getNumberOfHarmonics());
}

inline std::vector<double> encode(Direction d, ZEV::AmbisonicsFormat format)
{
    switch (static_cast<int>(format)) {
    case 0:
    case 1: return encodeEngine(d, format);
    case 2: return encodeFuMa(d, 1);
    case 3: return encodeFuMa(d, 2);
    default: return encodeAmbiX(d, ZEV::AMBI::getAmbisonicOrder(format));
    }
}

// Every channel holds its gain times the same signal.
inline void fillPlaneWave(ZEV::AudioBufferList& list, std::vector<double> const& gains, std::vector<float> const& signal)
{
    for (int c = 0; c < list.numChannels; ++c)
        for (int i = 0; i < list.numFrames; ++i)
            list.channels[c][i] = c < int(gains.size()) ? float(gains[c]) * signal[i] : 0.0f;
}

inline std::vector<float> testSignal(int numFrames, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> s(numFrames);
    for (float& v : s)
        v = dist(rng);
    return s;
}

inline void fillRandom(ZEV::AudioBufferList& list, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int c = 0; c < list.numChannels; ++c)
        for (int i = 0; i < list.numFrames; ++i)
            list.channels[c][i] = dist(rng);
}

inline ZEV::ZvQuat randomRotation(std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, 1.0);
    double q[4];
    double norm = 0.0;
    for (double& c : q) {
        c = n(rng);
        norm += c * c;
    }
    norm = std::sqrt(norm);
    return { float(q[0] / norm), float(q[1] / norm), float(q[2] / norm), float(q[3] / norm) };
}

inline Direction randomDirection(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double x, y, z, r;
    do {
        x = u(rng);
        y = u(rng);
        z = u(rng);
        r = x * x + y * y + z * z;
    } while (r > 1.0 || r < 1e-3);
    return fromCartesian(x, y, z);
}

// The ambiX direction after the rotation q acts on it in the engine frame
// (x right, y up, z front): v' = q v q*, evaluated in double.
inline Direction rotated(ZEV::ZvQuat q, Direction d)
{
    double ax, ay, az;
    toCartesian(d, ax, ay, az);
    double const v[3] = { -ay, az, ax }; // engine right, up, front
    double const x = q.x, y = q.y, z = q.z, w = q.w;
    double const m[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),
        2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
        2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y),
    };
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
    return fromCartesian(r[2], -r[0], r[1]);
}

} // namespace FieldTest
