/*
 * Checks the rotation of an ambisonic field along its two paths: a block-diagonal matrix for the
 * ambiX formats and a turn about the vertical axis for the hybrid format. Expected values come
 * from rotating a direction first and encoding it afterwards, which must equal rotating the
 * encoded field. setRotation changes the target at once, while processRotation moves towards it
 * over one block, so tests of the settled state process two blocks and look at the second. Other
 * tests pin the ramp itself, the return codes, the refused formats and the treatment of
 * quaternions that are not of unit length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "FieldTestUtil.h"
#include "engine/core/Zv_AmbiRotatorImpl.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_QuatMath.h"

using ZEV::AmbiRotatorImpl;
using ZEV::AmbisonicsFormat;
using ZEV::AudioBufferList;
using ZEV::ZvQuat;
using FieldTest::Direction;

namespace {

// Sine and cosine of 45 degrees, the half angle of a quarter turn, are both the square root of
// 0.5.
float const kHalf = std::sqrt(0.5f);
ZvQuat const kQuarterTurnAboutUp { 0.0f, kHalf, 0.0f, kHalf };

// Multiplies the row-major n x n matrix by v. Sums are kept in double, so the tolerance of the
// callers is left for the rounding already inside the float matrix.
std::vector<double> applyDense(float const* m, int n, std::vector<double> const& v)
{
    std::vector<double> out(n, 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            out[r] += double(m[r * n + c]) * v[c];
    return out;
}

// With a signal of ones each channel simply holds its gain, so a sample of the output can be
// compared directly with an encoded direction.
void fillConstant(AudioBufferList& list, std::vector<double> const& gains)
{
    FieldTest::fillPlaneWave(list, gains, std::vector<float>(list.numFrames, 1.0f));
}

} // namespace

// Rotating an encoded plane wave equals encoding the rotated direction, for
// the full matrix and for the processed signal once the fade-in is over.
TEST(AmbiRotator, RotatingAPlaneWaveEqualsEncodingTheRotatedDirection)
{
    std::mt19937 rng(21);
    for (AmbisonicsFormat format : { AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX3rd }) {
        int const order = ZEV::AMBI::getAmbisonicOrder(format);
        int const n = ZEV::AMBI::getNumChannels(format);
        AmbiRotatorImpl rotator(64, format);
        for (int trial = 0; trial < 200; ++trial) {
            ZvQuat const q = FieldTest::randomRotation(rng);
            // The matrix is read without processing a block: it shows the new target at once,
            // whatever the ramp of the signal path is doing.
            rotator.setRotation(q);
            for (int k = 0; k < 5; ++k) {
                Direction const d = FieldTest::randomDirection(rng);
                std::vector<double> const turned = applyDense(rotator.getFullRotationMatrix(), n, FieldTest::encodeAmbiX(d, order));
                std::vector<double> const truth = FieldTest::encodeAmbiX(FieldTest::rotated(q, d), order);
                for (int c = 0; c < n; ++c)
                    ASSERT_NEAR(turned[c], truth[c], 1e-5) << "order " << order << " trial " << trial << " channel " << c;
            }
        }

        // Through processRotation: second block with the same rotation.
        ZvQuat const q = FieldTest::randomRotation(rng);
        Direction const d = FieldTest::randomDirection(rng);
        AudioBufferList in(64, n), out(64, n);
        fillConstant(in, FieldTest::encodeAmbiX(d, order));
        rotator.setRotation(q);
        // The first block fades in from silence and is not compared; the second runs with a
        // settled matrix.
        ASSERT_EQ(rotator.processRotation(out, in, 64), 0);
        ASSERT_EQ(rotator.processRotation(out, in, 64), 0);
        std::vector<double> const truth = FieldTest::encodeAmbiX(FieldTest::rotated(q, d), order);
        for (int c = 0; c < n; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_NEAR(out.channels[c][i], truth[c], 1e-5) << c;
    }
}

TEST(AmbiRotator, DegreeBlocksAreOrthogonalAndTheFirstMatchesTheQuaternion)
{
    std::mt19937 rng(22);
    AmbiRotatorImpl rotator(16, AmbisonicsFormat::AmbiX3rd);
    for (int trial = 0; trial < 50; ++trial) {
        ZvQuat const q = FieldTest::randomRotation(rng);
        rotator.setRotation(q);
        float const* m = rotator.getFullRotationMatrix();

        // Order-1 block: the engine-frame matrix seen in ACN 1, 2, 3 (left, up, front).
        float e[9];
        ZEV::rotationMatrix(q, e);
        // The engine's x axis points right while ACN 1 points left, so x changes sign. An element
        // that mixes x with another axis is negated, and the x-x element keeps its sign because
        // the two factors cancel.
        float const sign[3] = { -1.0f, 1.0f, 1.0f };
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[(i + 1) * 16 + (j + 1)], sign[i] * sign[j] * e[3 * i + j], 1e-6f);

        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                // The degree of an ACN channel is the integer part of its square root: channel 8
                // belongs to degree 2 (channels 4 to 8), channel 9 already to degree 3.
                int const lr = int(std::sqrt(float(r))), lc = int(std::sqrt(float(c)));
                if (lr != lc) {
                    // Compared exactly, since a rotation never mixes degrees and these places must
                    // hold true zeros.
                    ASSERT_EQ(m[r * 16 + c], 0.0f) << r << "," << c;
                    continue;
                }
                double dot = 0.0;
                // Rows of one degree block must be orthonormal, so the product of a row with
                // itself is 1 and with another row of the block 0. This keeps the energy within
                // each degree unchanged.
                for (int k = lr * lr; k < (lr + 1) * (lr + 1); ++k)
                    dot += double(m[r * 16 + k]) * m[c * 16 + k];
                ASSERT_NEAR(dot, r == c ? 1.0 : 0.0, 1e-5) << r << "," << c;
            }
    }
    // The blocks of degree 0 to 3 hold 1 + 9 + 25 + 49 = 84 elements. The sparse matrix may hold
    // fewer, because exact zeros of the first-order block are left out.
    EXPECT_EQ(rotator.getRotationMatrix().numNonZeros <= 84, true);
    EXPECT_EQ(rotator.numRotationCoefs, 84);
}

TEST(AmbiRotator, QuarterTurnSenseOfTheMatrixPath)
{
    AmbiRotatorImpl rotator(8, AmbisonicsFormat::AmbiX2nd);
    rotator.setRotation(kQuarterTurnAboutUp);
    float const* m = rotator.getFullRotationMatrix();
    // Y' = -X, Z' = Z, X' = Y
    EXPECT_NEAR(m[1 * 9 + 3], -1.0f, 1e-6f);
    EXPECT_NEAR(m[2 * 9 + 2], 1.0f, 1e-6f);
    EXPECT_NEAR(m[3 * 9 + 1], 1.0f, 1e-6f);
    // A source in front moves to the right (ambiX azimuth -90 degrees).
    std::vector<double> const front = FieldTest::encodeAmbiX({ 0.0, 0.0 }, 2);
    std::vector<double> const right = FieldTest::encodeAmbiX({ -FieldTest::kPi / 2, 0.0 }, 2);
    std::vector<double> const turned = applyDense(m, 9, front);
    for (int c = 0; c < 9; ++c)
        EXPECT_NEAR(turned[c], right[c], 1e-6) << c;
    // Exact zeros of the first-order block store nothing; every higher-order
    // element is stored.
    float exactQuarterTurn[9] = { 0, 0, -1, 0, 1, 0, 1, 0, 0 };
    // The matrix overload is used because its zeros are exact, whereas a rounded quaternion can
    // leave tiny residues that would be stored.
    rotator.setRotation(exactQuarterTurn);
    ZEV::SparseMatrix<float> const sparse = rotator.getRotationMatrix();
    // Differences of row starts count stored elements: rows 1 to 3 keep one each, rows 4 to 8 keep
    // the full 5 x 5 block.
    EXPECT_EQ(sparse.rowStarts[4] - sparse.rowStarts[1], 3);
    EXPECT_EQ(sparse.rowStarts[9] - sparse.rowStarts[4], 25);
}

TEST(AmbiRotator, IdentityFadesInFromSilenceThenPassesTheField)
{
    int const n = 32;
    AmbiRotatorImpl rotator(n, AmbisonicsFormat::AmbiX2nd);
    AudioBufferList in(n, 9), out(n, 9);
    FieldTest::fillRandom(in, 8);
    rotator.processRotation(out, in, n);
    for (int c = 0; c < 9; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(out.channels[c][i], float(i) / float(n) * in.channels[c][i], 1e-6f);
    // Now settled, the identity must return the input exactly, without even a rounding error.
    rotator.processRotation(out, in, n);
    for (int c = 0; c < 9; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out.channels[c][i], in.channels[c][i]);
}

// A turn that lands on exact first-order zeros still moves every coefficient
// linearly from the old matrix to the new one: no part of the field jumps.
TEST(AmbiRotator, ChangingRotationCrossFadesEveryCoefficient)
{
    int const n = 40;
    AmbiRotatorImpl rotator(n, AmbisonicsFormat::AmbiX2nd);
    AudioBufferList in(n, 9), out(n, 9);
    FieldTest::fillRandom(in, 9);
    rotator.processRotation(out, in, n); // fade-in to the identity
    // Copied before the next setRotation, since the getter hands out a pointer and not a snapshot.
    std::vector<float> before(rotator.getFullRotationMatrix(), rotator.getFullRotationMatrix() + 81);
    float exactQuarterTurn[9] = { 0, 0, -1, 0, 1, 0, 1, 0, 0 };
    rotator.setRotation(exactQuarterTurn);
    std::vector<float> after(rotator.getFullRotationMatrix(), rotator.getFullRotationMatrix() + 81);

    // A zero-frame block changes nothing: the next block still ramps.
    rotator.processRotation(out, in, 0);
    rotator.processRotation(out, in, n);
    for (int r = 0; r < 9; ++r)
        for (int i = 0; i < n; ++i) {
            // An element that is 1 in the identity and 0 in the new matrix must still count 0.5 at
            // sample 20 of 40, although the new sparse matrix no longer stores it.
            float const t = float(i) / float(n);
            double expected = 0.0;
            for (int c = 0; c < 9; ++c)
                expected += ((1.0f - t) * before[r * 9 + c] + t * after[r * 9 + c]) * in.channels[c][i];
            ASSERT_NEAR(out.channels[r][i], expected, 2e-5) << r << " " << i;
        }
}

// The hybrid path turns about the vertical axis only, in the opposite sense
// of the matrix path for the same quaternion.
TEST(AmbiRotator, HybridQuarterTurnMovesAFrontSourceToTheLeft)
{
    int const n = 24;
    AmbiRotatorImpl rotator(n, AmbisonicsFormat::Hybrid);
    rotator.setRotation(kQuarterTurnAboutUp);
    EXPECT_NEAR(rotator.yaw, FieldTest::kPi / 2, 1e-6);

    for (double elevation : { 0.0, 0.5 }) {
        // A fresh rotator for each elevation, so that its first block really starts from no turn.
        AmbiRotatorImpl r(n, AmbisonicsFormat::Hybrid);
        r.setRotation(kQuarterTurnAboutUp);
        AudioBufferList in(n, 8), out(n, 8);
        fillConstant(in, FieldTest::encodeEngine({ 0.0, elevation }, AmbisonicsFormat::Hybrid));
        ASSERT_EQ(r.processRotation(out, in, n), 0); // ramps from no turn
        std::vector<double> const start = FieldTest::encodeEngine({ 0.0, elevation }, AmbisonicsFormat::Hybrid);
        for (int c = 0; c < 8; ++c)
            EXPECT_NEAR(out.channels[c][0], start[c], 1e-6) << c;
        ASSERT_EQ(r.processRotation(out, in, n), 0);
        // Only the azimuth changes; the source must keep its elevation, which is why 0.5 rad is
        // tested besides the horizontal plane.
        std::vector<double> const left = FieldTest::encodeEngine({ FieldTest::kPi / 2, elevation }, AmbisonicsFormat::Hybrid);
        for (int c = 0; c < 8; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(out.channels[c][i], left[c], 1e-6) << c;
    }
}

TEST(AmbiRotator, YawNearThePolesComesFromYAndW)
{
    AmbiRotatorImpl rotator(8, AmbisonicsFormat::Hybrid);
    for (float sign : { 1.0f, -1.0f }) {
        // t = x w - y z = 0.495 sign: past the 0.49 limit.
        ZvQuat const q { sign * 0.7f, 0.1f, 0.0f, 0.7071f };
        rotator.setRotation(q);
        // For the positive sign this is 2 · atan2(0.1, 0.7071) ≈ 0.281 rad. The sign of the result
        // follows t, not y, which is positive in both cases.
        EXPECT_FLOAT_EQ(rotator.yaw, sign * std::fabs(2.0f * std::atan2(0.1f, 0.7071f)));
    }
    // Away from the poles, from the unit quaternion (norm of these: sqrt(0.95)).
    ZvQuat const q { 0.3f, 0.2f, 0.1f, 0.9f };
    rotator.setRotation(q);
    // After scaling, t = (0.27 - 0.02) / 0.95 ≈ 0.263, well inside the limit, and the general
    // formula gives a yaw of about 0.547 rad.
    float const s = 1.0f / std::sqrt(0.95f);
    float const x = 0.3f * s, y = 0.2f * s, z = 0.1f * s, w = 0.9f * s;
    EXPECT_NEAR(rotator.yaw, std::atan2(x * z + w * y, 0.5f - (x * x + y * y)), 1e-6f);
}

TEST(AmbiRotator, HybridBoundsAndRefusedFormats)
{
    int const n = 16;
    AmbiRotatorImpl hybrid(64, AmbisonicsFormat::Hybrid);
    // Four-channel list: the turn is refused after the copy.
    AudioBufferList four(n, 4), fourOut(n, 4);
    FieldTest::fillRandom(four, 10);
    // Code 13 reports a list with too few channels for the hybrid turn. The out-of-place call
    // returns it too, yet its output already holds the unturned input.
    EXPECT_EQ(hybrid.processYawRotationInPlace(four, n), 13);
    EXPECT_EQ(hybrid.processRotation(fourOut, four, n), 13);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(fourOut.channels[c][i], four.channels[c][i]);

    // Fewer input than output channels, and a block shorter than the lists:
    // missing inputs give silence, samples past numFrames stay untouched.
    AudioBufferList in(64, 4), out(64, 8);
    FieldTest::fillRandom(in, 11);
    // The marker value 5 shows which samples were written: channels 4 to 7 must turn to 0 up to
    // sample 15, and the rest must keep the 5.
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 64; ++i)
            out.channels[c][i] = 5.0f;
    EXPECT_EQ(hybrid.processRotation(out, in, n), 0);
    for (int c = 0; c < 8; ++c) {
        for (int i = 0; i < n && c >= 4; ++i)
            EXPECT_EQ(out.channels[c][i], 0.0f);
        for (int i = n; i < 64; ++i)
            EXPECT_EQ(out.channels[c][i], 5.0f);
    }

    AmbiRotatorImpl firstOrder(n, AmbisonicsFormat::AmbiX1st);
    AudioBufferList in4(n, 4), out4(n, 4);
    FieldTest::fillRandom(in4, 12);
    // First order can be built, with 1 + 9 = 10 coefficients, but processing refuses it with -12.
    // The zero in the output relies on a new list starting out as silence.
    EXPECT_EQ(firstOrder.processRotation(out4, in4, n), -12);
    EXPECT_EQ(out4.channels[0][0], 0.0f);
    EXPECT_EQ(firstOrder.processYawRotationInPlace(in4, n), -12);
    EXPECT_EQ(firstOrder.numRotationCoefs, 10);

    // The cast lets numbers through that name no accepted format, so the constructor itself has to
    // reject them.
    for (int format : { -1, 0, 2, 3, 6, 8 }) {
        try {
            AmbiRotatorImpl refused(n, static_cast<AmbisonicsFormat>(format));
            ADD_FAILURE() << format;
        } catch (ZEV::BadAmbisonicsFormatException const& e) {
            EXPECT_EQ(std::string(e.what()), "Bad Ambisonics format. Line: 35 at: AmbiRotatorImpl");
        }
    }
}

// A quaternion of any usable norm turns the field as its unit quaternion
// does; one without a usable norm leaves the rotation as it was.
TEST(AmbiRotator, QuaternionsAreNormalisedBeforeUse)
{
    // Here n is the side of the third-order matrix, 16 channels, and not the block size, which is
    // 64.
    int const n = 16;
    AmbiRotatorImpl unit(64, AmbisonicsFormat::AmbiX3rd);
    AmbiRotatorImpl scaled(64, AmbisonicsFormat::AmbiX3rd);
    std::mt19937 rng(3);
    // Squaring components near 1e20 gives about 1e40, beyond the range of float, so a norm formed
    // in plain float would overflow to infinity.
    for (float scale : { 1e-3f, 0.5f, 2.0f, 1000.0f, 1e20f }) {
        ZvQuat const q = FieldTest::randomRotation(rng);
        unit.setRotation(q);
        scaled.setRotation(ZvQuat { q.x * scale, q.y * scale, q.z * scale, q.w * scale });
        for (int i = 0; i < n * n; ++i)
            ASSERT_NEAR(scaled.getFullRotationMatrix()[i], unit.getFullRotationMatrix()[i], 1e-5f) << "scale " << scale;
    }
    // The matrix still comes from the last random rotation, so a fallback to the identity would be
    // noticed as well as a broken result.
    std::vector<float> const before(unit.getFullRotationMatrix(), unit.getFullRotationMatrix() + n * n);
    float const inf = std::numeric_limits<float>::infinity();
    // The cases are a zero norm, a norm too small to divide by, an infinite one and a NaN.
    for (ZvQuat q : { ZvQuat { 0, 0, 0, 0 }, ZvQuat { 0, 0, 1e-7f, 0 }, ZvQuat { inf, 0, 0, 0 },
             ZvQuat { std::nanf(""), 0, 0, 1 } }) {
        unit.setRotation(q);
        EXPECT_EQ(std::vector<float>(unit.getFullRotationMatrix(), unit.getFullRotationMatrix() + n * n), before);
    }
}
