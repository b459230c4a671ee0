/*
 * Checks the chain that converts an ambisonic input format, rotates the field and applies the
 * focus, all folded into one matrix with a row per output channel and a column per input channel.
 * Setters take a flag: with true the combined matrix is rebuilt at once, with false the change
 * waits for a later rebuild. process then ramps from the matrix of the previous block to the
 * current one, so settled results appear in the second block. The tests compare the matrix with
 * its three factors, count allocations, and pin how deferred settings, indices out of range and
 * bad constructor arguments are handled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "FieldTestUtil.h"
#include "engine/core/Zv_AmbiTransformationImpl.h"
#include "engine/core/Zv_DspUtils.h"
#include "engine/core/Zv_Exceptions.h"
#include "support/AllocationCounter.h"


using ZEV::AmbisonicsFormat;
using ZEV::AmbiTransformationImpl;
using ZEV::AudioBufferList;
using ZEV::ZvQuat;
using FieldTest::Direction;
using FieldTest::F;

namespace {

ZvQuat const kTurn { 0.2f, 0.5f, -0.3f, 0.787401f }; // unit within float rounding

} // namespace

// A FuMa plane wave through a rotating 3 -> 5 transformation leaves as the
// ambiX encoding of the rotated direction once the fade-in block is over.
TEST(AmbiTransformation, RotatedFuMaPlaneWaveArrivesAsAmbiX)
{
    std::mt19937 rng(41);
    int const n = 64;
    std::vector<float> const signal = FieldTest::testSignal(n);
    // Format 3 brings nine FuMa channels and format 2 only four, while the output has nine
    // channels in both cases.
    for (int in : { 3, 2 }) {
        AmbiTransformationImpl t(F(in), F(5), 48000.0f, n);
        int const inChannels = in == 3 ? 9 : 4;
        ASSERT_EQ(t.getNumMatrixRows(), 9u);
        ASSERT_EQ(t.getNumMatrixColumns(), uint64_t(inChannels));
        for (int trial = 0; trial < 6; ++trial) {
            ZvQuat const q = FieldTest::randomRotation(rng);
            Direction const d = FieldTest::randomDirection(rng);
            AudioBufferList input(n, inChannels), output(n, 9);
            FieldTest::fillPlaneWave(input, FieldTest::encodeFuMa(d, in == 3 ? 2 : 1), signal);
            t.setRotation(q, true);
            // Two calls are needed in each trial: the first ramps from silence or from the
            // rotation of the previous trial, and only the second runs on a settled matrix.
            t.process(output, input, n);
            t.process(output, input, n);
            std::vector<double> const truth = FieldTest::encodeAmbiX(FieldTest::rotated(q, d), 2);
            for (int c = 0; c < 9; ++c) {
                // A first-order input has nothing to offer above degree 1, so output channels 4 to
                // 8 must stay silent.
                double const expected = (in == 3 || c < 4) ? truth[c] : 0.0;
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(output.channels[c][i], expected * signal[i], 1e-5) << in << " channel " << c;
            }
        }
    }
}

TEST(AmbiTransformation, StartsFromSilenceThenPassesTheField)
{
    int const n = 48;
    AmbiTransformationImpl t(F(5), F(5), 48000.0f, n);
    AudioBufferList in(n, 9), out(n, 9);
    FieldTest::fillRandom(in, 42);
    t.process(out, in, n);
    for (int c = 0; c < 9; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(out.channels[c][i], float(i) / float(n) * in.channels[c][i], 1e-5f);
    t.process(out, in, n);
    for (int c = 0; c < 9; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(out.channels[c][i], in.channels[c][i], 1e-6f);
}

TEST(AmbiTransformation, DeferredSettingsWaitForARecompute)
{
    int const n = 32;
    AmbiTransformationImpl t(F(5), F(5), 48000.0f, n);
    AudioBufferList in(n, 9), out(n, 9);
    FieldTest::fillRandom(in, 43);
    t.process(out, in, n); // fade-in
    // Copied, because combinedMatrix is rebuilt later in the test and this state is the start of
    // the expected ramp.
    std::vector<float> const identity(t.combinedMatrix.get(), t.combinedMatrix.get() + 81);

    // Both calls pass false, so the block processed next must still sound like the identity.
    t.setRotation(kTurn, false);
    t.setFocusAziEle(30.0f, 0.0f, -12.0f, 90.0f, false);
    t.process(out, in, n);
    for (int c = 0; c < 9; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(out.channels[c][i], in.channels[c][i], 1e-6f); // old setting

    // This step has to come while the two changes are pending: a rebuild triggered here would
    // bring them in and alter the matrix.
    t.setXYZOffset(1.0f, 2.0f, 3.0f, true); // changes nothing, even with recompute
    for (int i = 0; i < 81; ++i)
        ASSERT_EQ(t.combinedMatrix[i], identity[i]);

    t.setEnvelopmentLevel(0.1f, true); // applies both deferred changes
    std::vector<float> const changed(t.combinedMatrix.get(), t.combinedMatrix.get() + 81);
    // An empty block keeps the ramp's starting point.
    t.process(out, in, 0);
    t.process(out, in, n);
    for (int r = 0; r < 9; ++r)
        for (int i = 0; i < n; ++i) {
            // The ramp starts at the old matrix: sample 8 of 32 is 0.75 old plus 0.25 new.
            float const s = float(i) / float(n);
            double expected = 0.0;
            for (int c = 0; c < 9; ++c)
                expected += ((1.0f - s) * identity[r * 9 + c] + s * changed[r * 9 + c]) * in.channels[c][i];
            ASSERT_NEAR(out.channels[r][i], expected, 2e-5) << r << " " << i;
        }
}

// The combined matrix equals focus x (rotation x conversion) by the engine's
// matrix product, and rebuilding it allocates nothing.
TEST(AmbiTransformation, CombinedMatrixIsFocusTimesRotationTimesConversionWithoutAllocating)
{
    struct Case {
        int in, out;
    } const cases[] = { { 3, 5 }, { 2, 7 }, { 7, 5 }, { 5, 7 }, { 1, 7 } };
    for (Case const c : cases) {
        AmbiTransformationImpl t(F(c.in), F(c.out), 44100.0f, 128);
        int const rows = int(t.getNumMatrixRows()), cols = int(t.getNumMatrixColumns());
        int allocations;
        {
            // The counter lives in its own block and is read before that block ends, so the
            // buffers allocated below for the comparison are not counted.
            ZEVTest::AllocationScope counting;
            t.setRotation(kTurn, true);
            t.setFocusAziEle(-40.0f, 15.0f, -18.0f, 70.0f, true);
            t.setEnvelopmentLevel(0.3f, true);
            // Deferred and then replaced by the quaternion focus on the next line, so only the
            // latter shows in the final matrix.
            t.setFocusRPY(0.1f, 0.2f, 0.3f, -6.0f, 120.0f, false);
            t.setFocusQuat(kTurn, -12.0f, 100.0f, true);
            t.updateMatrices();
            allocations = int(counting.count());
        }
        EXPECT_EQ(allocations, 0) << c.in << "->" << c.out;

        std::unique_ptr<float[]> rc(new float[rows * cols]), expected(new float[rows * cols]);
        // Exact equality needs the same grouping as the engine: rotation times conversion first,
        // then the focus. Float products grouped differently round differently. For 2 -> 7 this is
        // 16 x 16 times 16 x 4.
        ZEV::DSP::matmul(rc.get(), t.rotator.getFullRotationMatrix(), t.converter.getFullConversionMatrix(), rows, rows, cols);
        ZEV::DSP::matmul(expected.get(), t.focus.getFullFocusMatrix(), rc.get(), rows, rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k)
                ASSERT_EQ(t.getMatrixValue(r, k), expected[r * cols + k]) << c.in << "->" << c.out << " " << r << "," << k;
    }

    AmbiTransformationImpl t(F(5), F(5), 48000.0f, 64);
    AudioBufferList in(64, 9), out(64, 9);
    FieldTest::fillRandom(in, 44);
    t.setRotation(kTurn, true);
    ZEVTest::AllocationScope counting;
    // The first call runs the ramp and the second the settled path; neither may allocate.
    t.process(out, in, 64);
    t.process(out, in, 64);
    EXPECT_EQ(counting.count(), 0);
}

TEST(AmbiTransformation, MatrixValuesAndBounds)
{
    AmbiTransformationImpl t(F(2), F(5), 48000.0f, 64);
    // FuMa carries W lower by a factor of √2, so the conversion to ambiX raises it by 1.41421354.
    EXPECT_EQ(t.getMatrixValue(0, 0), 1.41421354f);
    EXPECT_EQ(t.getMatrixValue(9, 0), 0.0f);
    // Row and column need separate limits: with four columns, flat index 4 would be row 1, column
    // 0. The largest unsigned value must also give 0, without a wrapped index.
    EXPECT_EQ(t.getMatrixValue(0, 4), 0.0f);
    EXPECT_EQ(t.getMatrixValue(~0ul, ~0ul), 0.0f);

    // The caller owns the object returned by create, hence the unique_ptr.
    std::unique_ptr<ZEV::AmbiTransformation> created(ZEV::AmbiTransformation::create(F(7), F(7), 48000.0f, 64));
    EXPECT_EQ(created->getNumMatrixRows(), 16u);
    EXPECT_EQ(created->getNumMatrixColumns(), 16u);
}

TEST(AmbiTransformation, ConstructionFailures)
{
    // Turns the outcome into text: the message of the exception, or "built" if construction
    // succeeds. Catching the common base by reference keeps the text of the derived type.
    auto message = [](int in, int out, float rate, int size) -> std::string {
        try {
            AmbiTransformationImpl t(F(in), F(out), rate, size);
        } catch (ZEV::ExceptionWithInfo const& e) {
            return e.what();
        }
        return "built";
    };
    // The name at the end of each message tells which stage refused: the transformation itself,
    // the rotator, the converter's setConversion or the focus. Changing the order of these checks
    // can change the message for the same arguments.
    EXPECT_EQ(message(5, 4, 48000.0f, 64), "Bad Ambisonics format. Line: 33 at: AmbiTransformationImpl");
    EXPECT_EQ(message(1, 1, 48000.0f, 64), "Bad Ambisonics format. Line: 33 at: AmbiTransformationImpl");
    EXPECT_EQ(message(2, 2, 48000.0f, 64), "Bad Ambisonics format. Line: 35 at: AmbiRotatorImpl");
    EXPECT_EQ(message(2, 4, 48000.0f, 64), "Bad Ambisonics format. Line: 267 at: setConversion");
    EXPECT_EQ(message(5, 5, 48000.0f, 0), "Bad buffer size. Line: 52 at: AmbiFocusImpl");
    EXPECT_THROW(AmbiTransformationImpl(F(5), F(5), 0.0f, 64), ZEV::SampleRateException);
    // create passes the constructor's exception on to the caller instead of returning null.
    EXPECT_THROW(ZEV::AmbiTransformation::create(F(5), F(4), 48000.0f, 64), ZEV::BadAmbisonicsFormatException);
}
