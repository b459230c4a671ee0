/*
 * Runs the VmDSP block kernels at both vector widths and compares the element-wise ones with plain
 * scalar loops, bit for bit. KernelWidth is instantiated once per Width: SetUp skips the 8-wide
 * run on processors that lack the features, and init prepares the dsp member that the test bodies
 * call. Random inputs are seeded by block length, so a failure repeats. The plain VmDSP tests
 * cover what construction itself does, which is to choose a width and set denormal handling for
 * the current thread.
 */
#include "support/HardwareSkip.h"
#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_VmDSP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using ZEV::VmDSP;

struct Width {
    char const* name;
    void (*init)(VmDSP*);
    bool needsAvx;
};

void PrintTo(Width const& w, std::ostream* os) { *os << w.name; }

class KernelWidth : public ::testing::TestWithParam<Width> {
protected:
    void SetUp() override
    {
        if (GetParam().needsAvx && !ZEV::CPU::can_use_intel_core_4th_gen_features())
            ZEV_SKIP_FOR_HARDWARE("processor lacks the 8-wide feature set");
        GetParam().init(&dsp);
    }
    VmDSP dsp;
};

std::vector<float> randomBlock(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// Stricter than ==: +0 and -0 differ here, while NaNs with equal bits match. The empty test keeps
// memcmp from being handed the possibly null data() of an empty vector.
bool sameBits(std::vector<float> const& a, std::vector<float> const& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST_P(KernelWidth, ElementWiseKernelsEqualAScalarLoopBitForBit)
{
    float const s = 0.7311f;
    // Lengths up to 40 leave every remainder for both widths; n = 13, for instance, is one group
    // of eight and five left over, or three groups of four and one.
    for (std::size_t n = 0; n <= 40; ++n) {
        auto const a = randomBlock(n, 1 + unsigned(n));
        auto const b = randomBlock(n, 100 + unsigned(n));
        auto const c = randomBlock(n, 200 + unsigned(n));
        // No result below can be -99, since inputs stay within 2 in magnitude, so an element the
        // first kernel left unwritten would show.
        std::vector<float> expect(n), got(n, -99.0f);

        for (std::size_t i = 0; i < n; ++i) expect[i] = a[i] * b[i];
        dsp.multiply(a.data(), b.data(), got.data(), n);
        EXPECT_TRUE(sameBits(expect, got)) << "multiply n=" << n;

        for (std::size_t i = 0; i < n; ++i) expect[i] = s * a[i];
        dsp.multiplyScalar(a.data(), s, got.data(), n);
        EXPECT_TRUE(sameBits(expect, got)) << "multiplyScalar n=" << n;

        for (std::size_t i = 0; i < n; ++i) expect[i] = a[i] + b[i];
        dsp.add(a.data(), b.data(), got.data(), n);
        EXPECT_TRUE(sameBits(expect, got)) << "add n=" << n;

        for (std::size_t i = 0; i < n; ++i) expect[i] = s + a[i];
        dsp.addScalar(a.data(), s, got.data(), n);
        EXPECT_TRUE(sameBits(expect, got)) << "addScalar n=" << n;

        for (std::size_t i = 0; i < n; ++i) {
            // The volatile store stops the compiler from fusing product and sum into one rounding,
            // which could change the last bit of the expected value.
            volatile float product = s * a[i]; // rounded before the sum
            expect[i] = product + c[i];
        }
        dsp.multiplyInputAndAdd(a.data(), s, c.data(), got.data(), n);
        EXPECT_TRUE(sameBits(expect, got)) << "multiplyInputAndAdd n=" << n;

        // In place: the output is the first input.
        std::vector<float> inPlace = a;
        dsp.multiplyInputAndAdd(inPlace.data(), s, c.data(), inPlace.data(), n);
        EXPECT_TRUE(sameBits(expect, inPlace)) << "in place n=" << n;
        inPlace = a;
        dsp.multiply(inPlace.data(), b.data(), inPlace.data(), n);
        for (std::size_t i = 0; i < n; ++i) expect[i] = a[i] * b[i];
        EXPECT_TRUE(sameBits(expect, inPlace)) << "multiply in place n=" << n;
    }
}

TEST_P(KernelWidth, ZeroLengthWritesNothing)
{
    float a = 1.0f, out = 42.0f;
    dsp.multiply(&a, &a, &out, 0);
    dsp.multiplyScalar(&a, 2.0f, &out, 0);
    dsp.add(&a, &a, &out, 0);
    dsp.addScalar(&a, 2.0f, &out, 0);
    dsp.multiplyInputAndAdd(&a, 2.0f, &a, &out, 0);
    EXPECT_EQ(out, 42.0f);
    EXPECT_TRUE(dsp.isBufferSilent(&a, 0));
}

TEST_P(KernelWidth, MultiplyInputAndAddWorkedExample)
{
    float const in[2] = { 1.0f, 2.0f }, add[2] = { 10.0f, 20.0f };
    float out[2];
    dsp.multiplyInputAndAdd(in, 0.5f, add, out, 2);
    EXPECT_EQ(out[0], 10.5f);
    EXPECT_EQ(out[1], 21.0f);
}

TEST_P(KernelWidth, SilenceThreshold)
{
    // A block exactly at the limit still counts as silent in either sign; one sample just above it
    // does not. The ten-sample case puts that sample at index 9, past the first group of eight.
    // NaN alone reads as silent, but must not hide a loud neighbour.
    struct Case {
        std::vector<float> block;
        bool silent;
    };
    float const nan = std::nanf("");
    std::vector<Case> const cases = {
        { std::vector<float>(17, 1.5848933e-5f), true },
        { std::vector<float>(17, -1.5848933e-5f), true },
        { { 0.0f, 0.0f, 1.6e-5f, 0.0f }, false },
        { { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.6e-5f }, false },
        { std::vector<float>(9, nan), true },
        { { nan, 1.0f }, false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(dsp.isBufferSilent(c.block.data(), c.block.size()), c.silent);
}

INSTANTIATE_TEST_SUITE_P(Widths, KernelWidth,
    ::testing::Values(Width { "eight", &ZEV::dspInitAVX, true }, Width { "four", &ZEV::dspInitSSE, false }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(VmDSP, ChoosesTheWidthTheProcessorSupports)
{
    VmDSP dsp;
    VmDSP four;
    ZEV::dspInitSSE(&four);
    VmDSP eight;
    if (ZEV::CPU::can_use_intel_core_4th_gen_features()) {
        ZEV::dspInitAVX(&eight);
        EXPECT_EQ(dsp.multiply, eight.multiply);
    } else {
        EXPECT_EQ(dsp.multiply, four.multiply);
    }
    // The cached answer agrees with a fresh test.
    EXPECT_EQ(ZEV::CPU::can_use_intel_core_4th_gen_features(), ZEV::CPU::testIntelCore4thGenFeatures());
}

TEST(VmDSP, ConstructionFlushesDenormalsOnTheCallingThread)
{
    float result = 1.0f;
    std::thread worker([&] {
        VmDSP dsp;
        // volatile keeps the product at run time, under the mode the constructor set. 1e-30 *
        // 1e-10 = 1e-40 lies below the smallest normal float, about 1.2e-38, so it becomes 0 only
        // when denormal results are flushed.
        volatile float a = 1e-30f, b = 1e-10f;
        result = a * b;
    });
    worker.join();
    EXPECT_EQ(result, 0.0f);

    float denormalInput = 0.0f;
    std::thread reader([&] {
        VmDSP dsp;
        // 256 * 2^-149 is about 3.6e-43; times 1e30 that would be 3.6e-13, a normal number, so a
        // zero result shows that the input itself was taken as zero.
        uint32_t const bits = 0x00000100u; // a denormal
        float d;
        std::memcpy(&d, &bits, sizeof d);
        volatile float v = d;
        denormalInput = v * 1e30f; // treated as zero on input
    });
    reader.join();
    EXPECT_EQ(denormalInput, 0.0f);
}

} // namespace
