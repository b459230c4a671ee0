#pragma once
// Helmix's audio side registered with the real shell as its processor
// registers it, and planar test blocks with ambiX plane waves.
#include "control/ControlAudio.h"

#include "shell/PluginShellClient.h"
#include "shell/ZEV_PluginShell.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace CompanionTest {

using ZEV::Audio::BlockSettings;
using ZEV::Audio::ControlAudio;

constexpr double kPi = 3.14159265358979323846;

struct ControlRig {
    // The loudness table is the shell's; any client reaches it.
    ZEV::PluginShellClient table { ZEV::PluginShell::get() };
    ControlAudio audio { table };
    ZEV::Audio::RoomSettings room;
    ZEV::PluginShellClient client { ZEV::PluginShell::get(), [this](ZEV::PluginShellClient::Data&& data) {
                                       audio.coreUpdated(std::move(data), room);
                                   } };

    // The processor's preparation: the shell first, then the audio side.
    ControlAudio::Prepared prepare(int channels, int hostBlockSize, double rate = 48000.0)
    {
        (void)client.initialise(static_cast<float>(rate), hostBlockSize);
        ControlAudio::Preparation preparation;
        preparation.totalInputs = channels;
        preparation.totalOutputs = channels;
        preparation.sampleRate = rate;
        preparation.maximumBlockSize = hostBlockSize;
        preparation.order = ZEV::Audio::orderForInputs(channels);
        return audio.prepare(preparation, ZEV::Audio::FocusSettings {});
    }
};

// numChannels planar channels of numFrames samples each.
struct Block {
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;

    Block(int numChannels, int numFrames)
        : samples(static_cast<size_t>(numChannels), std::vector<float>(static_cast<size_t>(numFrames), 0.0f))
    {
        for (auto& channel : samples)
            pointers.push_back(channel.data());
    }
    int numChannels() const { return static_cast<int>(samples.size()); }
    int numFrames() const { return samples.empty() ? 0 : static_cast<int>(samples[0].size()); }
    void process(ControlAudio& audio, BlockSettings const& settings = {})
    {
        audio.process(pointers.data(), numChannels(), numFrames(), settings);
    }
    double rms(int channel) const
    {
        double sum = 0.0;
        for (float s : samples[static_cast<size_t>(channel)])
            sum += double(s) * double(s);
        return std::sqrt(sum / std::max(numFrames(), 1));
    }
};

// Real SN3D spherical harmonics up to third order in ACN order, for a
// direction in ambiX axes (x front, y left, z up).
inline std::vector<double> sn3d(double azimuthDeg, double elevationDeg)
{
    const double az = azimuthDeg * kPi / 180.0, el = elevationDeg * kPi / 180.0;
    const double x = std::cos(el) * std::cos(az), y = std::cos(el) * std::sin(az), z = std::sin(el);
    const double s3 = std::sqrt(3.0);
    return { 1.0,
             y,
             z,
             x,
             s3 * x * y,
             s3 * y * z,
             0.5 * (3.0 * z * z - 1.0),
             s3 * x * z,
             s3 / 2.0 * (x * x - y * y),
             std::sqrt(5.0 / 8.0) * y * (3.0 * x * x - y * y),
             std::sqrt(15.0) * x * y * z,
             std::sqrt(3.0 / 8.0) * y * (5.0 * z * z - 1.0),
             0.5 * z * (5.0 * z * z - 3.0),
             std::sqrt(3.0 / 8.0) * x * (5.0 * z * z - 1.0),
             std::sqrt(15.0) / 2.0 * z * (x * x - y * y),
             std::sqrt(5.0 / 8.0) * x * (x * x - 3.0 * y * y) };
}

// Deterministic white noise in -amplitude..amplitude.
struct Noise {
    uint32_t state = 12345u;
    float next(float amplitude)
    {
        state = state * 1664525u + 1013904223u;
        return amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
};

// Fills the block with noise arriving from one direction, encoded up to
// the block's order (9 or 16 channels).
inline void planeWave(Block& block, Noise& noise, double azimuthDeg, double elevationDeg, float amplitude = 0.25f)
{
    const auto gains = sn3d(azimuthDeg, elevationDeg);
    for (int i = 0; i < block.numFrames(); ++i) {
        const float s = noise.next(amplitude);
        for (int c = 0; c < block.numChannels(); ++c)
            block.samples[static_cast<size_t>(c)][static_cast<size_t>(i)]
                = c < 16 ? static_cast<float>(gains[static_cast<size_t>(c)] * s) : 0.0f;
    }
}

} // namespace CompanionTest
