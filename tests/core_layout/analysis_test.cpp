// The per-direction analysis: steady levels, direction of a plane wave, and
// values that do not depend on how the host cuts the stream into blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LayoutTestUtils.h"
#include "engine/core/Zv_AmbiAnalysisImpl.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_SpeakerConfigurator.h"

using namespace ZEV;
using LayoutTest::kPi;
using LayoutTest::kScale;
using LayoutTest::legendreSum;

namespace {

// Reads the current level of every vertex. The -1 prefill cannot be an RMS level, so a vertex that
// getVertexPowerValues leaves unwritten shows up in the comparison.
std::vector<float> values(AmbiAnalysis const& analysis)
{
    std::vector<float> v(std::size_t(analysis.getNumVertices()), -1.0f);
    analysis.getVertexPowerValues(v.data());
    return v;
}

// Fades in from silence over the first block of n frames: the RMS of 0.05 · i / n.
double firstBlockLevel(int n) { return kScale * std::sqrt((n - 1.0) * (2.0 * n - 1.0) / (6.0 * n * n)); }

// Plane wave from `source` (table frame) carrying the signal sig(i).
template <typename Signal>
void fillPlaneWave(AudioBufferList& in, ZvVector source, int order, int offset, Signal sig)
{
    // There are (order + 1)² gains and they are indexed by channel without a check, so the list
    // must not have more channels than that. The offset is the stream position of the block's
    // first frame, which keeps the phase continuous from one block to the next.
    std::vector<double> const gains = LayoutTest::sn3dOfTableDirection(source, order);
    for (int c = 0; c < in.numChannels; ++c)
        for (int i = 0; i < in.numFrames; ++i)
            in.channels[c][i] = float(gains[c] * sig(offset + i));
}

} // namespace

TEST(AmbiAnalysis, OmniInputReadsTheSameInEveryDirection)
{
    // The first harmonic is 1 in every direction, so a signal in channel 0 alone must give all 42
    // vertices the same level.
    int const m = 512;
    AmbiAnalysisImpl analysis(48000, m, AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Icosahedron42);
    ASSERT_EQ(analysis.getNumVertices(), 42);
    EXPECT_EQ(analysis.getAnalysisType(), AnalysisType::Rms);
    for (float v : values(analysis))
        EXPECT_EQ(v, 0.0f);

    AudioBufferList in(m, 9);
    LayoutTest::fillChannels(in, { 1.0 });
    // Over the fade the mean of (i / n)² is (n - 1)(2n - 1) / (6n²), close to 1/3 for long blocks.
    // The first reading is therefore about 0.05 / √3, and the full 0.05 appears with the second
    // block.
    EXPECT_EQ(analysis.process(in, m), 0);
    for (float v : values(analysis))
        EXPECT_NEAR(v, firstBlockLevel(m), 1e-6); // about 0.0289
    analysis.process(in, m);
    for (float v : values(analysis))
        EXPECT_NEAR(v, kScale, 1e-6);
}

// Each block is averaged over the frames it holds: a block of a quarter of the
// buffer size reads the steady 0.05 (not 0.025, which averaging over the whole
// buffer would give).
TEST(AmbiAnalysis, ShortBlocksReadTheSameLevel)
{
    int const m = 4096, n = m / 4;
    AmbiAnalysisImpl analysis(48000, m, AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Icosahedron42);
    AudioBufferList in(m, 9);
    LayoutTest::fillChannels(in, { 1.0 });
    // The fade spans the 1024 frames passed in, not the 4096 the analysis was built for; otherwise
    // this block would end at a quarter of the gain and read far lower.
    analysis.process(in, n);
    for (float v : values(analysis))
        EXPECT_NEAR(v, firstBlockLevel(n), 1e-6);
    for (int block = 0; block < 3; ++block) {
        analysis.process(in, n);
        for (float v : values(analysis))
            EXPECT_NEAR(v, kScale, 1e-6);
    }
}

TEST(AmbiAnalysis, PlaneWavePeaksAtTheNearestVertexAndFollowsTheAdditionTheorem)
{
    // The signal is constant, so once the fade is over the RMS at a vertex is just the magnitude
    // of its decoded sum.
    int const n = 256;
    ZvVector const source = LayoutTest::unit(0.45, 0.6, 0.35);
    for (auto format : { AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX3rd }) {
        int const order = format == AmbisonicsFormat::AmbiX3rd ? 3 : 2;
        AmbiAnalysisImpl analysis(44100, n, format, SpeakerConfiguration::Icosahedron42);
        AudioBufferList in(n, AMBI::getNumChannels(format));
        fillPlaneWave(in, source, order, 0, [](int) { return 1.0; });
        analysis.process(in, n);
        // The second block overwrites the reading taken during the fade-in; the levels below hold
        // for settled gains.
        analysis.process(in, n);
        std::vector<float> const v = values(analysis);

        SpeakerConfigurator grid(SpeakerConfiguration::Icosahedron42);
        int peak = 0, nearest = 0;
        for (int k = 0; k < 42; ++k) {
            // The grid coordinates and the source are both in the table frame, so their angle
            // needs no conversion.
            double const c = LayoutTest::cosAngle(grid.getSpeakerCoord(k), source);
            EXPECT_NEAR(v[k], kScale * std::fabs(legendreSum(c, order)), 2e-6) << "vertex " << k;
            // Both searches use a strict comparison and keep the lower index on a tie. The
            // Legendre sum is largest at angle 0, where it equals order + 1, so a vertex exactly
            // on the source would read 0.15 at second order and 0.2 at third.
            if (v[k] > v[peak])
                peak = k;
            if (c > LayoutTest::cosAngle(grid.getSpeakerCoord(nearest), source))
                nearest = k;
        }
        EXPECT_EQ(peak, nearest);
    }
}

TEST(AmbiAnalysis, ValuesDoNotDependOnTheHostBlockSize)
{
    // The same 8192 samples are fed as 2, 16 or 128 blocks, while the buffer size given to the
    // constructor stays at 4096.
    int const bufferSize = 4096;
    ZvVector const source = LayoutTest::unit(-0.3, 0.2, -0.6);
    // 32 samples per period: every block length below holds whole periods.
    auto sine = [](int i) { return std::sin(2.0 * kPi * i / 32.0); };

    SpeakerConfigurator grid(SpeakerConfiguration::Icosahedron42);
    for (int block : { 4096, 512, 64 }) {
        SCOPED_TRACE(block);
        AmbiAnalysisImpl analysis(48000, bufferSize, AmbisonicsFormat::AmbiX3rd, SpeakerConfiguration::Icosahedron42);
        AudioBufferList in(block, 16);
        for (int start = 0; start < 2 * bufferSize; start += block) {
            // Passing the running start makes the sine continue across blocks, as a host's stream
            // would.
            fillPlaneWave(in, source, 3, start, sine);
            analysis.process(in, block);
        }
        // Just the last block is read, well clear of the fade-in for each block size. With 32
        // samples per period it holds 128, 16 or 2 whole periods, so the RMS is the peak divided
        // by √2 in each case.
        std::vector<float> const v = values(analysis);
        for (int k = 0; k < 42; ++k) {
            double const expected = kScale * std::fabs(legendreSum(LayoutTest::cosAngle(grid.getSpeakerCoord(k), source), 3)) / std::sqrt(2.0);
            EXPECT_NEAR(v[k], expected, 2e-6) << "vertex " << k;
        }
    }
}

// Every harmonic of the input is decoded even where the layout has fewer
// directions than the format has channels.
TEST(AmbiAnalysis, SmallLayoutsDecodeEveryHarmonic)
{
    // Third order brings 16 harmonics to 6 directions. Had the decode stopped after 6 channels,
    // the second-order sum would be incomplete and the third-order part absent, and the levels
    // would miss the addition theorem.
    int const n = 64;
    ZvVector const source = LayoutTest::unit(0.1, 0.9, 0.3);
    AmbiAnalysisImpl analysis(48000, n, AmbisonicsFormat::AmbiX3rd, SpeakerConfiguration::Axes6);
    ASSERT_EQ(analysis.getNumVertices(), 6);
    AudioBufferList in(n, 16);
    fillPlaneWave(in, source, 3, 0, [](int) { return 1.0; });
    analysis.process(in, n);
    analysis.process(in, n);
    std::vector<float> const v = values(analysis);
    for (int k = 0; k < 6; ++k) {
        // The direction comes straight from the speaker table, so vertex k of the analysis must be
        // entry k of that table.
        double const expected = kScale * std::fabs(legendreSum(LayoutTest::cosAngle(speakerArrayAxes6[k], source), 3));
        EXPECT_NEAR(v[k], expected, 2e-6) << "vertex " << k;
    }
}

TEST(AmbiAnalysis, OtherTypesAndEmptyBlocksKeepTheLastValues)
{
    // The first reading is taken during the fade-in, about 0.0287 for 128 frames. It differs both
    // from silence and from the settled 0.05, so an unwanted update in either direction would be
    // noticed.
    int const n = 128;
    AmbiAnalysisImpl analysis(48000, n, AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Icosahedron42);
    AudioBufferList in(n, 9), silence(n, 9);
    LayoutTest::fillChannels(in, { 1.0 });
    analysis.process(in, n);
    std::vector<float> const first = values(analysis);

    analysis.setAnalysisType(static_cast<AnalysisType>(1));
    EXPECT_EQ(analysis.getAnalysisType(), static_cast<AnalysisType>(1));
    // Under another analysis type the block is accepted with return value 0 but not measured; the
    // silence would otherwise pull the readings down.
    EXPECT_EQ(analysis.process(silence, n), 0);
    EXPECT_EQ(values(analysis), first);
    EXPECT_EQ(analysis.process(in, 0), 0);
    EXPECT_EQ(values(analysis), first);

    analysis.setAnalysisType(AnalysisType::Rms);
    EXPECT_EQ(analysis.process(in, 0), 0);
    EXPECT_EQ(values(analysis), first);
    // The fade was used up by the very first block, so this one reads the steady level at once,
    // whatever was skipped in between.
    analysis.process(in, n);
    for (float v : values(analysis))
        EXPECT_NEAR(v, kScale, 1e-6);
}

TEST(AmbiAnalysis, TooFewInputChannelsReadZero)
{
    int const n = 64;
    AmbiAnalysisImpl analysis(48000, n, AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Icosahedron42);
    AudioBufferList full(n, 9), firstOrder(n, 4);
    LayoutTest::fillChannels(full, { 1.0 });
    LayoutTest::fillChannels(firstOrder, { 1.0 });
    // A valid block comes first so that the levels are nonzero. The 4-channel block, where second
    // order needs 9, then has to replace them with zeros instead of leaving them standing.
    analysis.process(full, n);
    analysis.process(firstOrder, n);
    for (float v : values(analysis))
        EXPECT_EQ(v, 0.0f);
}

TEST(AmbiAnalysis, VertexDirectionsAreInTheEngineFrame)
{
    AmbiAnalysisImpl analysis(48000, 64, AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Icosahedron42);
    // The first and last of the 42 vertices are the poles, which in this frame lie on +y and -y.
    // The table has z up, so a missing axis swap would fail here.
    ZvVector const top = analysis.getVertexCoords(0), bottom = analysis.getVertexCoords(41);
    EXPECT_NEAR(top.x, 0.0f, 1e-5f);
    EXPECT_NEAR(top.y, 1.0f, 1e-6f);
    EXPECT_NEAR(top.z, 0.0f, 1e-5f);
    EXPECT_NEAR(bottom.y, -1.0f, 1e-6f);
    // Vertex 16 is straight ahead (theta 0 on the horizon): +z in the engine frame.
    ZvVector const ahead = analysis.getVertexCoords(16);
    EXPECT_NEAR(ahead.z, 1.0f, 1e-6f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-6f);

    // The value 6 is one past the last configuration, and the constructor has to refuse it instead
    // of reading beyond the table.
    EXPECT_THROW(AmbiAnalysisImpl(48000, 64, AmbisonicsFormat::AmbiX2nd, static_cast<SpeakerConfiguration>(6)),
        BadSpeakerConfigurationException);
}
