/*
 * Pins the DSP helpers to small worked cases, with exact equality where the floats are exact and
 * tolerances where a function approximates. The inputs are mostly ramps whose value equals the
 * index, so an expected number names the sample it came from. Output buffers start with a marker
 * value, which shows the slots a call must leave alone. The cases are independent apart from the
 * noise check, which replays the generator from its starting seed and so needs that no earlier
 * code in the process has drawn noise.
 */
#include "engine/core/Zv_DspUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace ZEV::DSP;

std::vector<float> counting(int n)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = float(i);
    return v;
}

TEST(ChannelMoves, WorkedCases)
{
    auto const in = counting(20);
    std::vector<float> picked(5);
    // Five frames, stride 4, offset 2: output i comes from input 4 * i + 2.
    deve(picked.data(), in.data(), 5, 4, 2);
    EXPECT_EQ(picked, (std::vector<float> { 2, 6, 10, 14, 18 }));
    // The ramp holds no -1, so a slot still at -1 was not written.
    std::vector<float> back(20, -1.0f);
    ieve(back.data(), picked.data(), 5, 4, 2);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(back[std::size_t(i)], i % 4 == 2 ? float(i) : -1.0f);
    ieveAdd(back.data(), picked.data(), 5, 4, 2);
    // The slot held 6 from the plain write, and adding picked[1] = 6 gives 12.
    EXPECT_EQ(back[6], 12.0f);

    // The length counts samples, not frames: 10 and 11 samples both hold five whole stereo frames,
    // and the odd sample is dropped.
    for (int inLength : { 10, 11 }) {
        std::vector<float> out(15, 1.0f);
        auto const src = counting(inLength);
        ieve2ieve(out.data(), src.data(), inLength, 2, 1, 3, 0);
        EXPECT_EQ(out[0], 2.0f);   // 1 + in[1]
        EXPECT_EQ(out[12], 10.0f); // 1 + in[9]
        EXPECT_EQ(out[1], 1.0f);
        // This call replaces, while ieve2ieve adds: out[12] goes from 10 to in[9] = 9, where
        // adding would give 19.
        ieve2ieveAdd(out.data(), src.data(), inLength, 2, 1, 3, 0);
        EXPECT_EQ(out[12], 9.0f);
        EXPECT_EQ(out[14], 1.0f); // frame 5 never touched, even for 11 samples
    }

    std::vector<float> stereo = counting(12), wide(24, -1.0f);
    ieveStereoToN(wide.data(), stereo.data(), 6, 4);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(wide[std::size_t(4 * f)], float(2 * f));
        EXPECT_EQ(wide[std::size_t(4 * f + 1)], float(2 * f + 1));
        EXPECT_EQ(wide[std::size_t(4 * f + 2)], -1.0f);
        EXPECT_EQ(wide[std::size_t(4 * f + 3)], -1.0f);
    }

    std::vector<float> l(7), r(7), inter(14);
    auto const pairs = counting(14);
    deinterleave(pairs.data(), l.data(), r.data(), 7);
    EXPECT_EQ(l[6], 12.0f);
    EXPECT_EQ(r[6], 13.0f);
    interleave(l.data(), r.data(), inter.data(), 7);
    EXPECT_EQ(inter, pairs);
}

TEST(Matrices, WorkedCases)
{
    float a[6] = { 1, 2, 3, 4, 5, 6 };     // 2 x 3
    float b[6] = { 7, 8, 9, 10, 11, 12 };  // 3 x 2
    float out[4];
    // The middle size is the shared one and storage is row by row: out[0] = 1*7 + 2*9 + 3*11 = 58.
    matmul(out, a, b, 2, 3, 2);
    EXPECT_EQ(out[0], 58.0f);
    EXPECT_EQ(out[1], 64.0f);
    EXPECT_EQ(out[2], 139.0f);
    EXPECT_EQ(out[3], 154.0f);

    float t[6] = { 1, 2, 3, 4, 5, 6 };
    mxpose(t, 2, 3);
    EXPECT_EQ(std::vector<float>(t, t + 6), (std::vector<float> { 1, 4, 2, 5, 3, 6 }));

    float id[9];
    mident(id, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(id[i], (i == 0 || i == 4 || i == 8) ? 1.0f : 0.0f);

    // mmulv over odd sizes against a plain loop
    for (int rows : { 1, 3, 4, 5, 9 })
        for (int cols : { 1, 3, 4, 7 }) {
            std::vector<float> m(static_cast<std::size_t>(rows * cols)), v(static_cast<std::size_t>(cols)), y(static_cast<std::size_t>(rows));
            // Entries are whole numbers from -2 to 2 and the vector holds halves, so the sums are
            // exact and the order of adding cannot matter.
            for (int i = 0; i < rows * cols; ++i)
                m[std::size_t(i)] = float((i * 7) % 5) - 2.0f;
            for (int c = 0; c < cols; ++c)
                v[std::size_t(c)] = float(c) + 0.5f;
            mmulv(y.data(), m.data(), v.data(), rows, cols);
            for (int r = 0; r < rows; ++r) {
                float s = 0;
                for (int c = 0; c < cols; ++c)
                    s += m[std::size_t(r * cols + c)] * v[std::size_t(c)];
                EXPECT_EQ(y[std::size_t(r)], s);
            }
        }
}

// Runs first in this program: the noise seed is process-wide and starts at 1.
TEST(Generators, NoiseFollowsTheCongruentialSeedThenTablesAndExponential)
{
    float first[3];
    uniformNoise(first, 3);
    uint32_t x = 1;
    for (float value : first) {
        x *= 663608941u;
        // The top 23 bits of the seed become the mantissa of a float in [2, 4), and subtracting 3
        // maps it to [-1, 1). The first draw has mantissa fraction 0.1545, so 2 * 1.1545 - 3 =
        // -0.691.
        uint32_t const bits = (x >> 9) | 0x40000000u;
        float expect;
        std::memcpy(&expect, &bits, 4);
        EXPECT_EQ(value, expect - 3.0f);
    }
    EXPECT_NEAR(first[0], -0.691f, 1e-3f);

    std::vector<float> table(64);
    generateAntiDenormalTable(table.data(), 64);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Even and odd entries have ranges that do not meet, so neighbours differ.
        if (i % 2 == 0) {
            EXPECT_GE(table[i], 1e-15f);
            EXPECT_LE(table[i], 1.5e-15f);
        } else {
            EXPECT_GE(table[i], -4.0001e-16f);
            EXPECT_LE(table[i], 1.0001e-16f);
        }
    }

    // At zero just the constant term is left, so the result is about 0.99988 and not 1.
    EXPECT_NEAR(quadExponential(0.0f), std::pow(0.99999636, 32), 1e-6);
    EXPECT_NEAR(quadExponential(1.0f), 2.7185f, 1e-3f);
    for (float v : { -8.0f, -2.5f, -0.1f, 0.7f, 3.0f }) {
        // The cubic approximates exp(v / 32), and its 32nd power exp(v). Comparing ratios keeps
        // the tolerance relative between v = -8 and v = 3.
        double const cubic = ((5.949053e-6 * v + 0.00048274797) * v + 0.031261317) * v + 0.99999636;
        EXPECT_NEAR(quadExponential(v) / std::pow(cubic, 32), 1.0, 1e-5) << v;
    }
    for (float v : { -1.0f, -0.3f, 0.4f, 1.0f })
        EXPECT_NEAR(quadExponential(v) / std::exp(v), 1.0, 1e-3) << v;

    std::vector<float> c { 1, 2, 3, 4 };
    complexConjugate(c.data(), 2);
    EXPECT_EQ(c, (std::vector<float> { 1, -2, 3, -4 }));
}

TEST(Generators, LinearCrossfade)
{
    std::vector<float> a { 1, 1 }, b { 5, 9 };
    linearCrossfade(a.data(), b.data(), 2);
    EXPECT_EQ(a, (std::vector<float> { 1, 9 }));

    std::vector<float> one { 2 }, target { 4 };
    // With one sample the weight i / (n - 1) has no value; the result is the midpoint of 2 and 4.
    linearCrossfade(one.data(), target.data(), 1);
    EXPECT_EQ(one[0], 3.0f);

    std::vector<float> ramp(5, 0.0f), full(5, 1.0f);
    linearCrossfade(ramp.data(), full.data(), 5);
    EXPECT_EQ(ramp, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }));
    // Length zero would make n - 1 negative; the call just has to return.
    linearCrossfade(ramp.data(), full.data(), 0);
}

} // namespace
