#pragma once
// Driving the binaural renderer with whole signals, and a plain reference
// convolution in double precision to compare it with.
#include "engine/core/Zv_AmbiBinauralRendererImpl.h"
#include "engine/core/Zv_AmbiCoefGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace ZEVTest {

using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

struct Stereo {
    Signal left, right;
};

inline int channelsOf(int order) { return (order + 1) * (order + 1); }
inline ZEV::AmbisonicsFormat formatOf(int order) { return order == 3 ? ZEV::AmbisonicsFormat::AmbiX3rd : ZEV::AmbisonicsFormat::AmbiX2nd; }
inline int degreeOf(int acn) { return int(std::sqrt(double(acn))); }
inline int modeOf(int acn) { int const l = degreeOf(acn); return acn - l * l - l; }

// Feeds the channels through the renderer in blocks of the given sizes (cycled).
inline Stereo render(ZEV::AmbiBinauralRenderer& renderer, Channels const& in, std::vector<int> const& blockSizes, int maxBlock)
{
    int const total = int(in[0].size());
    ZEV::AudioBufferList inList(maxBlock, int(in.size()));
    ZEV::AudioBufferList outList(maxBlock, 2);
    Stereo out { Signal(total), Signal(total) };
    for (int pos = 0, b = 0; pos < total; ++b) {
        int const n = std::min(blockSizes[b % blockSizes.size()], total - pos);
        for (size_t c = 0; c < in.size(); ++c)
            std::copy(in[c].begin() + pos, in[c].begin() + pos + n, inList.channels[c]);
        renderer.process(inList, outList, n);
        std::copy(outList.channels[0], outList.channels[0] + n, out.left.begin() + pos);
        std::copy(outList.channels[1], outList.channels[1] + n, out.right.begin() + pos);
        pos += n;
    }
    return out;
}

// The ears by direct convolution with the set's responses: left = S + A, right = S - A.
inline std::vector<std::vector<double>> referenceEars(ZEV::AmbisonicIRContainer const& ir, Channels const& in)
{
    size_t const total = in[0].size();
    std::vector<double> symmetric(total), antisymmetric(total);
    for (int c = 0; c < ir.numChannels; ++c) {
        std::vector<double>& sum = modeOf(c) < 0 ? antisymmetric : symmetric;
        for (size_t j = 0; j < total; ++j) {
            double acc = 0.0;
            for (int k = 0; k < ir.numTaps[c] && size_t(k) <= j; ++k)
                acc += double(ir.coefs[c][k]) * double(in[c][j - k]);
            sum[j] += acc;
        }
    }
    std::vector<std::vector<double>> ears(2, std::vector<double>(total));
    for (size_t j = 0; j < total; ++j) {
        ears[0][j] = symmetric[j] + antisymmetric[j];
        ears[1][j] = symmetric[j] - antisymmetric[j];
    }
    return ears;
}

inline Signal noise(size_t n, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    Signal s(n);
    for (float& v : s)
        v = dist(gen);
    return s;
}

// ambiX gains of a plane wave; azimuth positive to the left, degrees.
inline std::vector<float> encodingGains(int order, double azimuthDeg, double elevationDeg)
{
    constexpr double kPi = 3.14159265358979323846;
    ZEV::AMBI::AmbiCoefGenerator gen(formatOf(order));
    gen.setThetaPhi(float(azimuthDeg * kPi / 180), float(kPi / 2 - elevationDeg * kPi / 180));
    return std::vector<float>(gen.getGains(), gen.getGains() + gen.getNumberOfHarmonics());
}

// The two ears' responses to a unit impulse arriving as a plane wave.
inline Stereo planeWaveResponse(float rate, int order, double azimuthDeg, double elevationDeg, int length)
{
    std::vector<float> const gains = encodingGains(order, azimuthDeg, elevationDeg);
    Channels in(gains.size(), Signal(length, 0.0f));
    for (size_t c = 0; c < gains.size(); ++c)
        in[c][0] = gains[c];
    ZEV::AmbiBinauralRendererImpl renderer(rate, length, formatOf(order));
    return render(renderer, in, { length }, length);
}

} // namespace ZEVTest
