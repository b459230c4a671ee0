/*
 * Checks the conversion between Ambisonics formats, given here by number, through the sound that
 * comes out and the matrix behind it. Test signals go through process and are compared with an
 * independent encoding, the input or a second converter; weights are read from the matrix, which
 * is row-major with one row per output channel. One table of supported pairs drives the accuracy
 * test and, as its complement, the refusal test. setConversion reports a refusal by status and
 * keeps the old state, whereas the constructor throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "FieldTestUtil.h"
#include "engine/core/Zv_AmbiConverterImpl.h"
#include "engine/core/Zv_Exceptions.h"

using ZEV::AmbiConverterImpl;
using ZEV::AmbisonicsFormat;
using ZEV::AudioBufferList;
using FieldTest::Direction;
using FieldTest::F;

namespace {

// Takes a format number, not an order.
int channelsOf(int f) { return ZEV::AMBI::getNumChannels(F(f)); }
int orderOf(int f) { return ZEV::AMBI::getAmbisonicOrder(F(f)); }
// The bounds 1, 4 and 9 are the squares at which a new order begins: channel 3 gives 1, channel 4
// gives 2, channel 9 gives 3.
int orderOfChannel(int k) { return k < 1 ? 0 : k < 4 ? 1 : k < 9 ? 2 : 3; }
// The (2,0) component: ACN 6, FuMa R; the engine formats have none.
bool isZonalSecondOrder(int format, int k)
{
    // The conditional picks the index first: 4 for formats 2 and 3, 6 for the others; formats 0
    // and 1 then give false for any channel.
    return k == (format == 2 || format == 3 ? 4 : 6) && format != 0 && format != 1;
}

struct Pair {
    int in, out;
};

// The refusal test takes pairs not listed here as unsupported, so a pair missing from the table
// fails there if the converter accepts it.
Pair const kSupportedPairs[] = {
    { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 7, 7 },
    { 1, 2 }, { 1, 4 }, { 1, 5 }, { 1, 7 },
    { 2, 1 }, { 2, 5 }, { 2, 7 },
    { 3, 1 }, { 3, 5 }, { 3, 7 },
    { 4, 1 }, { 4, 5 }, { 4, 7 },
    { 5, 1 }, { 7, 1 }, { 5, 4 }, { 7, 4 }, { 5, 7 }, { 7, 5 },
};

} // namespace

// Every supported pair against independent truth: a plane wave encoded in the
// input format and converted equals the output format's own encoding of the
// same direction in every channel both formats carry; every other channel is
// silent.
TEST(AmbiConverter, PlaneWavesArriveInTheSameDirectionForEverySupportedPair)
{
    std::mt19937 rng(11);
    int const n = 16;
    std::vector<float> const signal = FieldTest::testSignal(n);
    for (Pair const p : kSupportedPairs) {
        AmbiConverterImpl converter(F(p.in), F(p.out), false);
        ASSERT_EQ(converter.getNumMatrixRows(), channelsOf(p.out));
        ASSERT_EQ(converter.getNumMatrixColumns(), channelsOf(p.in));
        AudioBufferList in(n, channelsOf(p.in)), out(n, channelsOf(p.out));
        for (int trial = 0; trial < 12; ++trial) {
            Direction const d = FieldTest::randomDirection(rng);
            FieldTest::fillPlaneWave(in, FieldTest::encode(d, F(p.in)), signal);
            ASSERT_EQ(converter.process(in, out, n), 0);
            std::vector<double> const truth = FieldTest::encode(d, F(p.out));
            for (int k = 0; k < channelsOf(p.out); ++k) {
                // A channel is carried if the input reaches its order and, for input 1, it is not
                // the zonal one that format lacks. For 1 -> 7 that leaves channels 0 to 5, 7 and
                // 8; 6 and 9 to 15 must be silent.
                bool const carried = orderOfChannel(k) <= orderOf(p.in)
                    && !(p.in == 1 && isZonalSecondOrder(p.out, k));
                double const expected = carried ? truth[k] : 0.0;
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(out.channels[k][i], expected * signal[i], 2e-6)
                        << p.in << "->" << p.out << " channel " << k;
            }
        }
    }
}

TEST(AmbiConverter, EveryOtherPairIsRefusedWithoutThrowingOrChangingTheConversion)
{
    AmbiConverterImpl converter(F(5), F(7), false);
    // A gain other than the default marks the matrix: a refused call that rebuilt it would lose
    // the -6 dB and show in the comparison.
    converter.setCrossOrderGain(-6.0f);
    float before[16 * 9];
    std::copy(converter.getFullConversionMatrix(), converter.getFullConversionMatrix() + 16 * 9, before);

    int const formats[] = { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 13 };
    int refused = 0;
    for (int in : formats)
        for (int out : formats) {
            bool supported = false;
            for (Pair const p : kSupportedPairs)
                supported = supported || (p.in == in && p.out == out);
            if (supported)
                continue;
            ++refused;
            // 1 is neither success nor refusal, so a call that throws fails the status check too.
            int status = 1;
            EXPECT_NO_THROW(status = converter.setConversion(F(in), F(out), false));
            EXPECT_EQ(status, -12) << in << "->" << out;
            // Not recorded: asking again still fails.
            EXPECT_EQ(converter.setConversion(F(in), F(out), false), -12) << in << "->" << out;
        }
    // 11 x 11 combinations less the 26 supported ones leave 95.
    EXPECT_GT(refused, 90);
    EXPECT_EQ(converter.getInputFormat(), F(5));
    EXPECT_EQ(converter.getOutputFormat(), F(7));
    float const* after = converter.getFullConversionMatrix();
    for (int i = 0; i < 16 * 9; ++i)
        ASSERT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(converter.setConversion(F(5), F(7), false), 0);
}

TEST(AmbiConverter, ConstructionThrowsTheLineOfTheInputFormat)
{
    // The expected line goes with the input format, not the output: 5 -> 3 and 5 -> 6 both give
    // 232, and inputs 0, 6 and -1 share 290. The message is compared in full.
    struct Case {
        int in, out, line;
    } const cases[] = { { 1, 3, 199 }, { 2, 4, 267 }, { 3, 4, 285 }, { 4, 2, 214 }, { 5, 3, 232 }, { 7, 2, 250 },
        { 0, 5, 290 }, { 6, 5, 290 }, { 5, 6, 232 }, { -1, -1, 290 } };
    for (Case const c : cases) {
        try {
            AmbiConverterImpl converter(F(c.in), F(c.out), false);
            ADD_FAILURE() << c.in << "->" << c.out << " was built";
        } catch (ZEV::BadAmbisonicsFormatException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad Ambisonics format. Line: " + std::to_string(c.line) + " at: setConversion");
        }
    }
}

TEST(AmbiConverter, SameFormatPassesEveryChannelAndResetsTheCrossOrderGain)
{
    for (int format : { 1, 5 }) {
        AmbiConverterImpl converter(F(format), F(7), false);
        // Set while the conversion is still to format 7. If the change to the same format kept it,
        // first-order channels would come out at about half the input instead of equal to it.
        converter.setCrossOrderGain(-6.0f);
        ASSERT_EQ(converter.setConversion(F(format), F(format), false), 0);
        int const c = channelsOf(format), n = 13;
        AudioBufferList in(n, c), out(n, c);
        FieldTest::fillRandom(in, 5);
        converter.process(in, out, n);
        for (int k = 0; k < c; ++k)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out.channels[k][i], in.channels[k][i]) << format << " " << k;
    }
}

TEST(AmbiConverter, CrossOrderGainScalesOrdersOneAndTwoOnly)
{
    float const g = std::pow(10.0f, -6.0f / 20.0f);
    // 1 -> 7: the hybrid input has eight channels, yet all five second-order
    // outputs, ACN 8 included, take the same weight.
    for (Pair const p : { Pair { 7, 7 }, Pair { 1, 7 }, Pair { 3, 5 }, Pair { 5, 1 } }) {
        AmbiConverterImpl plain(F(p.in), F(p.out), false), weighted(F(p.in), F(p.out), false);
        weighted.setCrossOrderGain(-6.0f);
        int const rows = plain.getNumMatrixRows(), cols = plain.getNumMatrixColumns();
        float const* a = plain.getFullConversionMatrix();
        float const* b = weighted.getFullConversionMatrix();
        for (int r = 0; r < rows; ++r) {
            int const order = orderOfChannel(r);
            // The weight goes with the row, the output order: about 0.501 for order 1, its square
            // 0.251 for order 2, and 1 for orders 0 and 3.
            float const w = order == 1 ? g : order == 2 ? g * g : 1.0f;
            for (int c = 0; c < cols; ++c)
                EXPECT_FLOAT_EQ(b[r * cols + c], a[r * cols + c] * w) << p.in << "->" << p.out << " " << r << "," << c;
        }
    }
}

TEST(AmbiConverter, EnvelopmentTiltsTheOrderWeights)
{
    // The weights fit 1 - (2n - 1)(level - 0.1) for order n, cut at 0. Level 0.6 gives 1.5 and
    // 0.5, then -0.5 and -1.5, which become 0; level 0.1 is neutral.
    struct Case {
        float level;
        float w[4];
    } const cases[] = { { 0.1f, { 1, 1, 1, 1 } }, { 0.6f, { 1.5f, 0.5f, 0, 0 } }, { 0.0f, { 0.9f, 1.1f, 1.3f, 1.5f } } };
    for (Case const& c : cases) {
        AmbiConverterImpl converter(F(7), F(7), false);
        converter.setEnvelopmentLevel(c.level);
        float const* m = converter.getFullConversionMatrix();
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(m[k * 16 + k], c.w[orderOfChannel(k)], 1e-6f) << c.level << " " << k;
    }
}

TEST(AmbiConverter, ReorderedHybridInputMatchesTheEngineOrder)
{
    // Row r of the reordering converter reads input channel inputOfRow[r]: row 3 reads 4 and row 7
    // reads 3. Writing the channels through the same table must therefore cancel the reordering
    // exactly.
    int const inputOfRow[8] = { 0, 2, 1, 4, 5, 6, 7, 3 };
    int const n = 11;
    for (int out : { 5, 7, 1 }) {
        AmbiConverterImpl direct(F(1), F(out), false), reordered(F(1), F(out), true);
        AudioBufferList engineOrder(n, 8), shuffled(n, 8), a(n, channelsOf(out)), b(n, channelsOf(out));
        FieldTest::fillRandom(engineOrder, 6);
        for (int r = 0; r < 8; ++r)
            std::copy(engineOrder.channels[r], engineOrder.channels[r] + n, shuffled.channels[inputOfRow[r]]);
        direct.process(engineOrder, a, n);
        reordered.process(shuffled, b, n);
        for (int k = 0; k < channelsOf(out); ++k)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(b.channels[k][i], a.channels[k][i]) << out << " " << k;
    }
    // With a four-channel output the flag has no effect.
    AmbiConverterImpl direct(F(1), F(4), false), flagged(F(1), F(4), true);
    float const* a = direct.getFullConversionMatrix();
    float const* b = flagged.getFullConversionMatrix();
    for (int i = 0; i < 4 * 8; ++i)
        EXPECT_EQ(a[i], b[i]);
}

TEST(AmbiConverter, TheStoredSelectionsOfAConversion)
{
    // Format 2 brings no second-order input, so that block has 5 rows and no columns; W is scaled
    // by the square root of 2, rounded to float.
    AmbiConverterImpl converter(F(2), F(5), false);
    EXPECT_EQ(converter.getFullConversionMatrix()[0], 1.41421354f);
    EXPECT_EQ(converter.getWChannelGain(), 1.41421354f);
    EXPECT_EQ(converter.getNumberOfSecondOrderMatrixRows(), 5);
    EXPECT_EQ(converter.getNumberOfSecondOrderMatrixColumns(), 0);
    ASSERT_EQ(converter.setConversion(F(1), F(5), false), 0);
    // Of the hybrid's eight channels, the four past first order.
    EXPECT_EQ(converter.getNumberOfSecondOrderMatrixColumns(), 4);
    EXPECT_EQ(converter.getFirstOrderMatrix()[0], -2.04665351f);
    EXPECT_EQ(converter.setConversion(F(1), F(5), false), 0); // unchanged: cheap
}
