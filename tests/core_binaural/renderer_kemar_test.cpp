// Physical checks of the designed filter sets against the KEMAR measurements
// they come from: plane waves are encoded in ambiX and rendered, and the ears'
// level and time differences and spectra are compared with the head's own.
//
// The sets are diffuse-field equalised for headphones, so spectra are compared
// relative to each side's diffuse-field average (the direction-dependent part
// that carries the cues); the renderer's diffuse-field response itself is
// checked for flatness.
#include "engine/core/Zv_AmbiBinauralRendererImpl.h"
#include "kemar_reference.h"
#include "render_helpers.h"
#include "spectrum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ZEVTest;

struct SetCase {
    int order;
    float rate;
};

std::vector<SetCase> const kSets = { { 2, 44100.0f }, { 2, 48000.0f }, { 2, 96000.0f }, { 2, 192000.0f },
    { 3, 44100.0f }, { 3, 48000.0f }, { 3, 96000.0f }, { 3, 192000.0f } };

int responseLength(float rate) { return int(std::ceil(rate * 0.0045)); } // longest filter is 4 ms

std::string name(SetCase const& s) { return "order " + std::to_string(s.order) + " at " + std::to_string(int(s.rate)) + " Hz"; }

class KemarTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kemar().error.empty()) << kemar().error; }
};

// Six third-octave bands from 2 to 8 kHz, twenty frequencies each.
constexpr size_t kIldBandSize = 20;
std::vector<double> const& ildFrequencies()
{
    static std::vector<double> const f = [] {
        std::vector<double> all;
        for (int b = 0; b < 6; ++b)
            for (double v : spacedFrequencies(2000.0 * std::pow(2.0, b / 3.0), 2000.0 * std::pow(2.0, (b + 1) / 3.0), kIldBandSize, true))
                all.push_back(v);
        return all;
    }();
    return f;
}

std::vector<double> const& itdFrequencies()
{
    static std::vector<double> const f = spacedFrequencies(20.0, 1500.0, 149, false);
    return f;
}

struct Cues {
    double ild, itd;
};

template <typename T> Cues cuesOf(std::vector<T> const& left, std::vector<T> const& right, double rate)
{
    return { ildDb(spectrum(left, rate, ildFrequencies()), spectrum(right, rate, ildFrequencies()), kIldBandSize),
        itdMs(spectrum(left, rate, itdFrequencies()), spectrum(right, rate, itdFrequencies()), itdFrequencies()) };
}

Cues kemarCues(double az, double el)
{
    int const i = kemar().nearest(az, el);
    return cuesOf(kemar().left[i], kemar().right[i], kemar().rate);
}

// Sources off the median plane: several dB louder and 0.3-0.8 ms earlier at
// the near ear, close to the head's own cues. The first design is within
// 2.1 dB of the head's level difference (order 2 at the sides: 13.8 dB where
// the head has 11.7) and within 0.07 ms of its time difference (order 2 at the
// sides: 0.635 ms where the head has 0.700); the limits leave a margin of
// about a third for later designs.
TEST_F(KemarTest, SideSourcesAreLouderAndEarlierAtTheNearEar)
{
    struct Dir {
        double az, el;
    };
    for (SetCase const& s : kSets)
        for (Dir const d : { Dir { 90, 0 }, Dir { -90, 0 }, Dir { 45, 0 }, Dir { -135, 20 }, Dir { 90, 40 } }) {
            SCOPED_TRACE(name(s) + " az " + std::to_string(int(d.az)) + " el " + std::to_string(int(d.el)));
            Stereo const r = planeWaveResponse(s.rate, s.order, d.az, d.el, responseLength(s.rate));
            Cues const got = cuesOf(r.left, r.right, s.rate);
            Cues const head = kemarCues(d.az, d.el);
            double const side = d.az > 0 ? 1.0 : -1.0; // positive azimuth: left
            EXPECT_GT(side * got.ild, 6.0);
            EXPECT_NEAR(got.ild, head.ild, 3.0);
            if (std::fabs(d.az) == 90 && d.el == 0) {
                EXPECT_GT(side * got.itd, 0.3);
                EXPECT_LT(side * got.itd, 0.8);
            }
            EXPECT_NEAR(got.itd, head.itd, 0.1);
        }
}

// Sources in the median plane reach both ears alike.
TEST_F(KemarTest, MedianPlaneSourcesHaveNoInterauralDifference)
{
    struct Dir {
        double az, el;
    };
    for (SetCase const& s : kSets)
        for (Dir const d : { Dir { 0, 0 }, Dir { 180, 0 }, Dir { 0, 90 }, Dir { 0, -60 }, Dir { 180, 45 } }) {
            SCOPED_TRACE(name(s) + " az " + std::to_string(int(d.az)) + " el " + std::to_string(int(d.el)));
            Stereo const r = planeWaveResponse(s.rate, s.order, d.az, d.el, responseLength(s.rate));
            Cues const got = cuesOf(r.left, r.right, s.rate);
            EXPECT_NEAR(got.ild, 0.0, 0.05);
            EXPECT_NEAR(got.itd, 0.0, 0.01);
        }
}

// Third-octave bands from 200 Hz to 2 kHz, six frequencies each.
struct Bands {
    std::vector<double> centres;
    std::vector<double> freqs; // band after band
    int perBand;
};

Bands makeBands(double lo, double hi)
{
    Bands b;
    b.perBand = 6;
    for (double c = lo; c <= hi * 1.01; c *= std::pow(2.0, 1.0 / 3.0)) {
        b.centres.push_back(c);
        for (double f : spacedFrequencies(c * std::pow(2.0, -1.0 / 6), c * std::pow(2.0, 1.0 / 6), b.perBand, true))
            b.freqs.push_back(f);
    }
    return b;
}

std::vector<double> bandLevels(std::vector<Complex> const& s, Bands const& b)
{
    std::vector<double> levels;
    for (size_t k = 0; k < b.centres.size(); ++k)
        levels.push_back(db(meanPower(std::vector<Complex>(s.begin() + k * b.perBand, s.begin() + (k + 1) * b.perBand))));
    return levels;
}

// Left-ear band levels of the renderer at every measured direction, from the
// rendered response of each channel combined with the direction's gains.
std::vector<std::vector<double>> renderedLevels(SetCase const& s, Bands const& b)
{
    int const n = responseLength(s.rate), channels = channelsOf(s.order);
    std::vector<std::vector<Complex>> perChannel;
    for (int c = 0; c < channels; ++c) {
        Channels in(channels, Signal(n, 0.0f));
        in[c][0] = 1.0f;
        ZEV::AmbiBinauralRendererImpl renderer(s.rate, n, formatOf(s.order));
        perChannel.push_back(spectrum(render(renderer, in, { n }, n).left, s.rate, b.freqs));
    }
    std::vector<std::vector<double>> levels;
    for (size_t i = 0; i < kemar().azimuth.size(); ++i) {
        std::vector<float> const g = encodingGains(s.order, kemar().azimuth[i], kemar().elevation[i]);
        std::vector<Complex> sum(b.freqs.size());
        for (int c = 0; c < channels; ++c)
            for (size_t f = 0; f < sum.size(); ++f)
                sum[f] += double(g[c]) * perChannel[c][f];
        levels.push_back(bandLevels(sum, b));
    }
    return levels;
}

std::vector<std::vector<double>> kemarLevels(Bands const& b)
{
    std::vector<std::vector<double>> levels;
    for (auto const& ir : kemar().left)
        levels.push_back(bandLevels(spectrum(ir, kemar().rate, b.freqs), b));
    return levels;
}

std::vector<double> diffuseLevels(std::vector<std::vector<double>> const& levels)
{
    std::vector<double> out(levels[0].size());
    double total = 0.0;
    for (double w : kemar().weight)
        total += w;
    for (size_t k = 0; k < out.size(); ++k) {
        double p = 0.0;
        for (size_t i = 0; i < levels.size(); ++i)
            p += kemar().weight[i] * std::pow(10.0, levels[i][k] / 10.0);
        out[k] = db(p / total);
    }
    return out;
}

// Below 2 kHz the spectra at every measured direction follow the head's,
// relative to the diffuse field. The first design has an area-weighted rms
// error per third-octave band of at most 1.5 dB (order 3) and 1.9 dB (order 2),
// and up to 1.6 kHz no direction is more than 6.4 dB (order 3) or 6.7 dB
// (order 2) off; in the 2 kHz band single contralateral notches reach 11 and
// 13 dB, which a low order cannot follow, so only the rms counts there.
TEST_F(KemarTest, LowFrequencySpectraFollowTheHeadAtEveryMeasuredDirection)
{
    Bands const bands = makeBands(200.0, 2000.0);
    auto const head = kemarLevels(bands);
    auto const headDiffuse = diffuseLevels(head);
    double total = 0.0;
    for (double w : kemar().weight)
        total += w;
    for (SetCase const& s : kSets) {
        SCOPED_TRACE(name(s));
        auto const got = renderedLevels(s, bands);
        auto const gotDiffuse = diffuseLevels(got);
        double const rmsLimit = s.order == 3 ? 2.0 : 2.5, worstLimit = 8.0;
        for (size_t k = 0; k < bands.centres.size(); ++k) {
            double sq = 0.0, worst = 0.0;
            for (size_t i = 0; i < got.size(); ++i) {
                double const d = (got[i][k] - gotDiffuse[k]) - (head[i][k] - headDiffuse[k]);
                sq += kemar().weight[i] * d * d;
                worst = std::max(worst, std::fabs(d));
            }
            double const rms = std::sqrt(sq / total);
            EXPECT_LT(rms, rmsLimit) << "band " << bands.centres[k];
            if (bands.centres[k] < 1800.0) {
                EXPECT_LT(worst, worstLimit) << "band " << bands.centres[k];
            }
        }
    }
}

// Diffuse-field equalised: the average power over all directions is flat, at
// unity, from 100 Hz to 12.5 kHz (first design: within -0.8 and +0.3 dB).
TEST_F(KemarTest, DiffuseFieldResponseIsFlat)
{
    Bands const bands = makeBands(100.0, 12700.0);
    for (SetCase const& s : kSets) {
        SCOPED_TRACE(name(s));
        auto const diffuse = diffuseLevels(renderedLevels(s, bands));
        for (size_t k = 0; k < bands.centres.size(); ++k)
            EXPECT_NEAR(diffuse[k], 0.0, 1.5) << "band " << bands.centres[k];
    }
}

} // namespace
