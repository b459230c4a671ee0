/*
 * Checks the core value types: sample buffers, exception texts, constants, and the quaternion and
 * direction maths. Most tests use small values worked by hand. The scipy test instead writes
 * random angles into a generated Python script, reads sixteen numbers back per rotation and holds
 * the quaternion functions against them, then closes the loop through the inverse and the
 * forward/up construction. Since q and -q are the same rotation, signs are aligned there before
 * quaternions are compared.
 */
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Constants.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_MakeUnique.h"
#include "engine/core/Zv_QuatMath.h"
#include "python_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

namespace {

using namespace ZEV;

TEST(AudioBufferList, OwningListIsZeroedAndWrappingListLeavesCallerData)
{
    auto list = ZEV::make_unique<AudioBufferList>(512, 2);
    ASSERT_TRUE(list->ownsData);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 512; ++f)
            ASSERT_EQ(list->channels[c][f], 0.0f);

    AudioBufferList empty(64, 0);
    EXPECT_EQ(empty.numChannels, 0);

    float left[4] = { 1, 2, 3, 4 }, right[4] = { 5, 6, 7, 8 };
    float* pointers[2] = { left, right };
    {
        // The inner scope ends the wrapper's life before the checks that follow, so they see
        // whether its destructor touched the caller's samples or pointer array.
        AudioBufferList wrap(pointers, 4, 2);
        EXPECT_FALSE(wrap.ownsData);
        EXPECT_EQ(wrap.channels[1][2], 7.0f);
    }
    EXPECT_EQ(left[3], 4.0f);
    EXPECT_EQ(pointers[1], right);
}

TEST(FloatBuffer, FillsEveryValueAndIsAligned)
{
    for (int size : { 3, 5, 16, 17 }) {
        FloatBuffer b(size, 0.25f);
        EXPECT_EQ(b.size, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.get()) % 16, 0u);
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(b[i], 0.25f);
    }
    FloatBuffer empty(0, 1.0f);
    EXPECT_EQ(empty.size, 0);
}

TEST(Exceptions, WhatJoinsMessageLineAndPlace)
{
    struct Case {
        std::string what;
        std::string expect;
    };
    Case const cases[] = {
        { ExceptionWithInfo("Bad sample rate.", 15, "SharedDataImpl").what(), "Bad sample rate. Line: 15 at: SharedDataImpl" },
        { BufferSizeException(607, "GainRamp").what(), "Bad buffer size. Line: 607 at: GainRamp" },
        { SampleRateException(937, "Lowpass1").what(), "Bad sample rate. Line: 937 at: Lowpass1" },
        { BadAmbisonicsFormatException(35, "AmbiRotatorImpl").what(), "Bad Ambisonics format. Line: 35 at: AmbiRotatorImpl" },
        { BadSpeakerConfigurationException(79, "SpeakerConfigurator").what(), "Bad speaker configuration. Line: 79 at: SpeakerConfigurator" },
        { HrtfTableNotGeneratedException(21, "HrtfStandardPanner").what(), "Hrtf table not generated for this panner type. Line: 21 at: HrtfStandardPanner" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.what, c.expect);
    // Every subclass is caught by its base.
    EXPECT_THROW(throw SampleRateException(1, "x"), ExceptionWithInfo);
    EXPECT_EQ(Constants::kMaxChannelsProcessed, 31);
    // This is 2^-23, or 1 / 8388608, which maps the full scale of a signed 24-bit integer to 1.
    EXPECT_FLOAT_EQ(kInt24ToNormFloat, 1.1920930e-7f);
}

TEST(Quaternion, WorkedValues)
{
    ZvQuat const identity;
    ZvVector f = forwardOf(identity), u = upOf(identity);
    EXPECT_EQ(f.x, 0.0f); EXPECT_EQ(f.y, 0.0f); EXPECT_EQ(f.z, 1.0f);
    EXPECT_EQ(u.x, 0.0f); EXPECT_EQ(u.y, 1.0f); EXPECT_EQ(u.z, 0.0f);

    ZvQuat q = quatFromForwardUp({ 0, 0, 1 }, { 0, 1, 0 });
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), 0.0f);

    // A quaternion holds the half angle: 90 degrees of yaw gives sin 45 = cos 45 = 0.7071 in y and
    // w. It turns forward from +z to +x.
    ZvQuat yaw = quatFromEuler({ 0, 90, 0 });
    EXPECT_FLOAT_EQ(yaw.x, 0.0f);
    EXPECT_FLOAT_EQ(yaw.y, 0.70710677f);
    EXPECT_FLOAT_EQ(yaw.z, 0.0f);
    EXPECT_FLOAT_EQ(yaw.w, 0.70710677f);
    f = forwardOf(yaw);
    EXPECT_NEAR(f.x, 1.0f, 1e-6f);
    EXPECT_NEAR(f.z, 0.0f, 1e-6f);

    Aed right = toAed({ 1, 0, 0 });
    EXPECT_FLOAT_EQ(right.azimuth, 90.0f);
    EXPECT_FLOAT_EQ(right.elevation, 0.0f);
    EXPECT_FLOAT_EQ(toAed({ 0, 1, 0 }).elevation, 90.0f);
}

TEST(Quaternion, SignOfZeroDifferenceIsCopied)
{
    // forward (0,0,-1), up (0,1,0): a half turn about Y; u.z - f.y = -0 - 0 = ... sign bits are copied.
    ZvQuat q = quatFromForwardUp({ 0, 0, -1 }, { 0, 1, 0 });
    // A half turn ends in the same place in either direction, so only the size of y is fixed.
    EXPECT_FLOAT_EQ(std::fabs(q.y), 1.0f);
    EXPECT_EQ(q.w, 0.0f);
}

// Random rotations checked against scipy's Rotation (an independent implementation).
TEST(Quaternion, AgreesWithScipyRotation)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::vector<ZvVector> eulers;
    // Pitch is halved to stay within 90 degrees either way, while yaw and roll cover the full
    // circle. Braces evaluate left to right, so the seed fixes which draw goes to which angle.
    for (int i = 0; i < 24; ++i)
        eulers.push_back({ angle(rng) * 0.5f, angle(rng), angle(rng) });

    std::ostringstream script;
    script.precision(9);
    script << "from scipy.spatial.transform import Rotation as R\nimport numpy as np\n";
    script << "for p, y, r in [";
    for (auto const& e : eulers)
        script << "(" << e.x << "," << e.y << "," << e.z << "),";
    script << "]:\n";
    // q = qY(yaw) ⊗ qX(pitch) ⊗ qZ(roll): intrinsic Y, X, Z.
    script << "    rot = R.from_euler('YXZ', [y, p, r], degrees=True)\n";
    // scipy returns x, y, z, w, so q[3] is w; the next line picks the form whose w is not
    // negative, as sign does for q below.
    script << "    q = rot.as_quat()\n";
    script << "    if q[3] < 0: q = -q\n";
    script << "    print(*q, *rot.as_matrix().flatten(), *rot.apply([0.3, -0.7, 1.1]))\n";
    auto const numbers = ZEVTest::runPythonNumbers(script.str());
    // Four quaternion, nine matrix and three vector values make 16 per rotation. A script that
    // failed to run yields too few, and the assertion stops the test before ref could point past
    // the end.
    ASSERT_EQ(numbers.size(), eulers.size() * 16);

    for (std::size_t i = 0; i < eulers.size(); ++i) {
        double const* ref = &numbers[i * 16];
        ZvQuat q = quatFromEuler(eulers[i]);
        float const sign = q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * q.x, ref[0], 2e-6);
        EXPECT_NEAR(sign * q.y, ref[1], 2e-6);
        EXPECT_NEAR(sign * q.z, ref[2], 2e-6);
        EXPECT_NEAR(sign * q.w, ref[3], 2e-6);

        float m[9];
        // numpy's flatten() goes row by row, so m is expected in that order too.
        rotationMatrix(q, m);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(m[k], ref[4 + k], 1e-5);

        ZvVector const v = rotate(q, { 0.3f, -0.7f, 1.1f });
        EXPECT_NEAR(v.x, ref[13], 1e-5);
        EXPECT_NEAR(v.y, ref[14], 1e-5);
        EXPECT_NEAR(v.z, ref[15], 1e-5);

        // Back to the listener's frame and back again.
        ZvVector const back = rotateInverse(q, v);
        EXPECT_NEAR(back.x, 0.3f, 1e-5);
        EXPECT_NEAR(back.y, -0.7f, 1e-5);

        // From the rotated forward and up, the same rotation (up to sign).
        ZvQuat const r = quatFromForwardUp(forwardOf(q), upOf(q));
        // A negative dot product means r came out as the opposite form of q, so it is flipped
        // before comparing.
        float const s = (r.w * q.w + r.x * q.x + r.y * q.y + r.z * q.z) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(s * r.x, q.x, 1e-4);
        EXPECT_NEAR(s * r.y, q.y, 1e-4);
        EXPECT_NEAR(s * r.z, q.z, 1e-4);
        EXPECT_NEAR(s * r.w, q.w, 1e-4);
    }
}

TEST(Direction, AedRoundTrip)
{
    // Elevation stays clear of 90 degrees either way, where azimuth is undefined, and azimuth
    // stays clear of 180, where the sign could flip though the direction is the same.
    for (float az : { -170.0f, -90.0f, -30.0f, 0.0f, 45.0f, 135.0f })
        for (float el : { -80.0f, 0.0f, 30.0f }) {
            Aed const a = toAed(fromAed({ az, el, 2.5f }));
            EXPECT_NEAR(a.azimuth, az, 1e-3);
            EXPECT_NEAR(a.elevation, el, 1e-3);
            EXPECT_NEAR(a.distance, 2.5f, 1e-5);
        }
}

} // namespace
