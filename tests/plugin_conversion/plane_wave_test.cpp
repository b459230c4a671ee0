// A plane wave encoded in closed form at a known direction, through each
// output type: the output is the encoding of the direction the quaternion
// turns it to (engine frame x right, y up, z front; yaw +90 moves a front
// source to the right). Compared from the second block after a change: the
// rotator cross-fades over each block.
#include "ConversionRig.h"

#include "converter/FieldRotation.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/spatial/ZEV_Core.h"

#include <gtest/gtest.h>

namespace {

using namespace ConversionTest;
using ZEV::AmbisonicsFormat;

constexpr int kWaveFrames = 512;

// Gains of a direction in the engine's eight-channel form, through Corehall's
// own converter from the ambiX encoding.
std::vector<double> eightChannelForm(std::vector<double> const& ambiX, AmbisonicsFormat format)
{
    ZEV::CoreError error = ZEV::CoreError::UnknownError;
    auto converter = ZEV::CreateAmbiConverterUPtr(error, format, AmbisonicsFormat::Hybrid, false);
    EXPECT_EQ(error, ZEV::CoreError::Success);
    ZEV::AudioBufferList in(1, static_cast<int>(ambiX.size())), out(1, 8);
    for (size_t c = 0; c < ambiX.size(); ++c)
        in.channels[c][0] = static_cast<float>(ambiX[c]);
    (void)converter->process(in, out, 1);
    std::vector<double> gains;
    for (int c = 0; c < 8; ++c)
        gains.push_back(out.channels[c][0]);
    return gains;
}

struct Case {
    const char* name;
    int channels; // inputs, and outputs unless given
    int input; // page-chosen input format
    int output; // page-chosen output type
    double yaw, pitch, roll;
    double azimuth, elevation; // of the source, ambiX degrees
    int outputs = 0; // an asymmetric layout's outputs
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PlaneWave : public testing::TestWithParam<Case> {};

TEST_P(PlaneWave, OutputIsTheEncodingOfTheTurnedDirection)
{
    const Case c = GetParam();
    ConversionRig rig;
    const int outputs = c.outputs != 0 ? c.outputs : c.channels;
    ASSERT_EQ(rig.prepare(c.channels, outputs).error, ZEV::CoreError::Success);
    rig.conversion.setInputFormat(c.input);
    rig.conversion.setOutputType(c.output);
    rig.controls.yawDegrees = c.yaw;
    rig.controls.pitchDegrees = c.pitch;
    rig.controls.rollDegrees = c.roll;

    const Vector source = fromAzimuthElevation(c.azimuth, c.elevation);
    const Vector turned = rotate(ZEV::Formats::fieldRotation(c.yaw, c.pitch, c.roll, false), source);
    const int inputOrder = c.input == 3 ? 3 : 2;
    std::vector<double> inputGains = encodeAmbiX(source, inputOrder);
    if (c.input == 1)
        inputGains = eightChannelForm(inputGains, AmbisonicsFormat::AmbiX2nd);

    std::vector<double> expected;
    switch (c.output) {
    case 2: expected = encodeAmbiX(turned, 1); break;
    case 6: expected = encodeAmbiX(turned, 2); break;
    case 7: expected = encodeAmbiX(turned, 3); break;
    case 5:
        expected = eightChannelForm(encodeAmbiX(turned, inputOrder),
                                    inputOrder == 3 ? AmbisonicsFormat::AmbiX3rd : AmbisonicsFormat::AmbiX2nd);
        break;
    default: FAIL() << "no closed form for output " << c.output;
    }
    // Second-order and eight-channel inputs carry nothing above order 2.
    if (c.output == 7 && c.input != 3)
        std::fill(expected.begin() + 9, expected.end(), 0.0);

    const std::vector<float> signal = noise(kWaveFrames, 11);
    Block block(c.channels, outputs, kWaveFrames);
    for (int k = 0; k < 3; ++k) {
        block.fill(inputGains, signal);
        block.process(rig);
    }
    for (int ch = 0; ch < block.numChannels(); ++ch) {
        const double gain = ch < int(expected.size()) ? expected[size_t(ch)] : 0.0;
        for (int i = 0; i < kWaveFrames; ++i)
            ASSERT_NEAR(block.samples[size_t(ch)][size_t(i)], gain * signal[size_t(i)], 2e-5)
                << "channel " << ch << " frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    OutputTypes, PlaneWave,
    testing::Values(
        // A front source turned a quarter to the right; the rotator's own anchor.
        Case { "second_to_second_yaw90", 9, 2, 6, 90, 0, 0, 0, 0 },
        Case { "third_to_third_yaw90", 16, 3, 7, 90, 0, 0, 0, 0 },
        Case { "third_to_third_tilted", 16, 3, 7, 30, 20, -40, 70, 25 },
        Case { "second_to_third_upconverted", 16, 2, 7, -60, 10, 5, -30, 40 },
        Case { "second_to_first", 9, 2, 2, 45, -30, 15, 120, -20 },
        Case { "third_to_first", 16, 3, 2, 0, 90, 0, 0, 0 },
        Case { "third_to_second", 16, 3, 6, 0, 0, 90, 90, 10 },
        Case { "second_to_eight_channel", 9, 2, 5, 135, 0, 0, 20, 30 },
        Case { "third_to_eight_channel", 16, 3, 5, -90, 30, 0, 0, -35 },
        Case { "unturned_second", 9, 2, 6, 0, 0, 0, 50, 60 },
        // Each side judged by its own count: second order in, third order out.
        Case { "nine_in_sixteen_out_third", 9, 2, 7, 90, 0, 0, 0, 0, 16 },
        Case { "sixteen_in_nine_out_second", 16, 3, 6, 30, -20, 10, -45, 15, 9 }),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The eight-channel input converts to ambiX; its first order is exact.
TEST(PlaneWaveEightChannel, FirstOrderOfTheTurnedDirection)
{
    ConversionRig rig;
    ASSERT_EQ(rig.prepare(8, 9).error, ZEV::CoreError::Success);
    EXPECT_EQ(rig.conversion.getInputFormat(), 1);
    EXPECT_EQ(rig.conversion.getOutputType(), 6);
    rig.controls.yawDegrees = 90;
    const Vector source = fromAzimuthElevation(30, 20);
    const Vector turned = rotate(ZEV::Formats::fieldRotation(90, 0, 0, false), source);
    const auto inputGains = eightChannelForm(encodeAmbiX(source, 2), AmbisonicsFormat::AmbiX2nd);
    const auto expected = encodeAmbiX(turned, 1);

    const std::vector<float> signal = noise(kWaveFrames, 12);
    Block block(8, 9, kWaveFrames);
    for (int k = 0; k < 3; ++k) {
        block.fill(inputGains, signal);
        block.process(rig);
    }
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < kWaveFrames; ++i)
            ASSERT_NEAR(block.samples[size_t(ch)][size_t(i)], expected[size_t(ch)] * signal[size_t(i)], 2e-5)
                << "channel " << ch;
}

// Binaural: a source on the left is louder in the left ear; turning the
// field half round moves it to the right ear. Only the two ears sound.
TEST(PlaneWaveBinaural, LouderEarFollowsTheTurn)
{
    struct Case {
        int channels, input;
        double azimuth, yaw;
        bool leftLouder;
        int outputs = 0; // a headphone bus's two, or as many as the inputs
    };
    const Case cases[] = {
        { 9, 2, 90, 0, true }, { 9, 2, 90, 180, false }, { 16, 3, 90, 0, true },
        { 16, 3, 90, 180, false }, { 16, 3, -90, 0, false }, { 16, 2, -80, 180, true },
        { 9, 2, 0, -90, true }, // a front source turned a quarter to the left
        { 16, 3, 90, 180, false, 2 }, { 9, 2, 90, 0, true, 2 },
    };
    for (const auto& c : cases) {
        ConversionRig rig;
        const int outputs = c.outputs != 0 ? c.outputs : c.channels;
        ASSERT_EQ(rig.prepare(c.channels, outputs).error, ZEV::CoreError::Success);
        rig.conversion.setInputFormat(c.input);
        rig.conversion.setOutputType(1);
        rig.controls.yawDegrees = c.yaw;
        const auto gains = encodeAmbiX(fromAzimuthElevation(c.azimuth, 0), c.input == 3 ? 3 : 2);
        Block block(c.channels, outputs, kWaveFrames);
        double left = 0.0, right = 0.0;
        for (int k = 0; k < 6; ++k) {
            block.fill(gains, noise(kWaveFrames, 20 + unsigned(k)));
            block.process(rig);
            if (k < 2)
                continue;
            left += energy(block.samples[0]);
            right += energy(block.samples[1]);
            for (int ch = 2; ch < block.numChannels(); ++ch)
                ASSERT_EQ(energy(block.samples[size_t(ch)]), 0.0) << "channel " << ch;
        }
        const double ratioDb = 10.0 * std::log10(left / right);
        if (c.leftLouder)
            EXPECT_GT(ratioDb, 3.0) << c.azimuth << " yaw " << c.yaw;
        else
            EXPECT_LT(ratioDb, -3.0) << c.azimuth << " yaw " << c.yaw;
    }
}

} // namespace
