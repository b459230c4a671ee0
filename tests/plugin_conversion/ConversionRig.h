#pragma once
// Formshift's audio side registered with the real shell as the processor
// registers it, host-style blocks, and closed-form plane waves.
#include "converter/FormatConversion.h"

#include "engine/core/Zv_Types.h"
#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace ConversionTest {

using ZEV::Audio::FormatConversion;

constexpr double kPi = 3.14159265358979323846;

struct ConversionRig {
    FormatConversion conversion;
    FormatConversion::Controls controls;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       conversion.update(std::move(data));
                                   } };

    // The host's preparation: the shell first, then the rebuild.
    FormatConversion::Preparation prepare(int inputs, int outputs, float rate = 48000.0f, int size = 512)
    {
        (void)client.initialise(rate, size);
        FormatConversion::Layout layout;
        layout.totalInputs = inputs;
        layout.totalOutputs = outputs;
        return conversion.prepare(layout, controls);
    }
};

// A host buffer: max(inputs, outputs) planar channels, as JUCE hands them.
struct Block {
    int inputs;
    int outputs;
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;

    Block(int ins, int outs, int numFrames)
        : inputs(ins)
        , outputs(outs)
        , samples(static_cast<size_t>(std::max(ins, outs)), std::vector<float>(static_cast<size_t>(numFrames), 0.0f))
    {
        for (auto& channel : samples)
            pointers.push_back(channel.data());
    }
    int numChannels() const { return static_cast<int>(samples.size()); }
    int numFrames() const { return samples.empty() ? 0 : static_cast<int>(samples[0].size()); }
    void process(ConversionRig& rig)
    {
        rig.conversion.process(pointers.data(), numChannels(), numFrames(), inputs, outputs, rig.controls);
    }
    // Every input channel c holds gains[c] times the signal; others silent.
    void fill(std::vector<double> const& gains, std::vector<float> const& signal)
    {
        for (size_t c = 0; c < samples.size(); ++c)
            for (size_t i = 0; i < samples[c].size(); ++i)
                samples[c][i] = c < gains.size() ? static_cast<float>(gains[c]) * signal[i] : 0.0f;
    }
    void fillNoise(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (auto& channel : samples)
            for (float& v : channel)
                v = uniform(rng);
    }
};

inline std::vector<float> noise(int numFrames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> v(static_cast<size_t>(numFrames));
    for (float& s : v)
        s = uniform(rng);
    return v;
}

// A direction in the engine frame: x right, y up, z front.
struct Vector {
    double x, y, z;
};

inline Vector fromAzimuthElevation(double azimuthDegrees, double elevationDegrees)
{
    // ambiX azimuth: counter-clockwise from the front, so +90 is the left.
    const double a = azimuthDegrees * kPi / 180.0, e = elevationDegrees * kPi / 180.0;
    return { -std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a) };
}

// v' = q v q*, in double.
inline Vector rotate(ZEV::ZvQuat q, Vector v)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {
        (1 - 2 * (y * y + z * z)) * v.x + 2 * (x * y - z * w) * v.y + 2 * (x * z + y * w) * v.z,
        2 * (x * y + z * w) * v.x + (1 - 2 * (x * x + z * z)) * v.y + 2 * (y * z - x * w) * v.z,
        2 * (x * z - y * w) * v.x + 2 * (y * z + x * w) * v.y + (1 - 2 * (x * x + y * y)) * v.z,
    };
}

// Real SN3D spherical harmonics without Condon-Shortley phase, ACN order,
// orders 0 to 3, as polynomials of the unit vector (front, left, up).
inline std::vector<double> encodeAmbiX(Vector v, int order)
{
    const double x = v.z, y = -v.x, z = v.y;
    const double s3 = std::sqrt(3.0);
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

inline double energy(std::vector<float> const& channel)
{
    double sum = 0.0;
    for (float v : channel)
        sum += double(v) * v;
    return sum;
}

} // namespace ConversionTest
