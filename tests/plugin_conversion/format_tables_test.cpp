// The format tables, the page's list indices, the block-time fallbacks, the
// formats each host layout selects, and the rotation's quaternion.
#include "converter/FieldRotation.h"
#include "converter/FormatConversion.h"
#include "converter/FormatTables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace ZEV;
using namespace ZEV::Formats;
using ZEV::Audio::FormatConversion;

TEST(FormatTables, ChannelCountsAndPageIndices)
{
    EXPECT_EQ(channelsOfInput(1), 8);
    EXPECT_EQ(channelsOfInput(2), 9);
    EXPECT_EQ(channelsOfInput(3), 16);
    for (int none : { -1, 0, 4, 5 })
        EXPECT_EQ(channelsOfInput(none), 0) << none;
    // Indexed by output type: type 5 has 8 channels and type 7 has 16. Entries 0, 8 and 9 are 0,
    // so only types 1 to 7 carry channels.
    const int outputChannels[] = { 0, 2, 4, 5, 7, 8, 9, 16, 0, 0 };
    for (int type = 0; type <= 9; ++type)
        EXPECT_EQ(channelsOfOutput(type), outputChannels[type]) << type;
    EXPECT_EQ(channelsOfOutput(-3), 0);

    // Input list: 0 second order, 1 third order, 2 eight-channel.
    EXPECT_EQ(inputToUiValue(2), 0);
    EXPECT_EQ(inputToUiValue(3), 1);
    EXPECT_EQ(inputToUiValue(1), 2);
    EXPECT_EQ(inputToUiValue(4), 0);
    // Output list: 0 binaural, 1 first, 2 second, 3 third order, 4 eight-channel.
    const int outputIndex[] = { 0, 0, 1, 0, 0, 4, 2, 3, 0 };
    for (int type = 0; type <= 8; ++type)
        EXPECT_EQ(outputToUiValue(type), outputIndex[type]) << type;

    // Back from the page: listed values map to themselves; an unknown input
    // index is ignored, an unknown output index means binaural.
    for (int input : { 1, 2, 3 })
        EXPECT_EQ(inputFromUiIndex(inputToUiValue(input)), input);
    // 3 is a valid input format but not a valid page index, as the list ends at 2; confusing the
    // two numberings would show here.
    for (int ignored : { -1, 3, 7 })
        EXPECT_FALSE(inputFromUiIndex(ignored).has_value()) << ignored;
    for (int type : { 1, 2, 5, 6, 7 })
        EXPECT_EQ(outputFromUiIndex(outputToUiValue(type)), type);
    // 5 and 7 are valid output types yet lie past the last index, 4, so they must yield 1 and not
    // themselves.
    for (int unknown : { -1, 5, 7, 100 })
        EXPECT_EQ(outputFromUiIndex(unknown), 1) << unknown;
    // Speaker types and none have no index: announced as 0, they come back binaural.
    for (int type : { 3, 4, 8 })
        EXPECT_EQ(outputFromUiIndex(outputToUiValue(type)), 1) << type;
}

TEST(FormatTables, BlockFallbacksByChannelCount)
{
    struct Case {
        int channels, chosen, input, output;
    };
    // Chosen input / output type kept when they fit, else the largest that does.
    const Case cases[] = {
        { 16, 3, 3, 7 }, { 16, 1, 1, 5 }, { 9, 3, 2, 6 }, { 9, 2, 2, 6 }, { 8, 2, 1, 5 },
        { 15, 3, 2, 6 }, { 7, 1, 4, 8 }, { 2, 2, 4, 8 }, { 0, 1, 4, 8 },
    };
    // In row { 15, 3, 2, 6 }, 15 channels cannot hold the 16 of input 3 or output 7, so both drop
    // to second order, which needs 9. In row { 7, 1, 4, 8 }, fewer than 8 channels give 4 and 8,
    // which have no channels: the fallback does not go on to first order, though its 4 would fit.
    for (const auto& c : cases) {
        EXPECT_EQ(inputSupportedByChannelCount(c.channels, c.chosen), c.input) << c.channels << " " << c.chosen;
        // The row's chosen input also picks the requested output of the same size: 3 asks for type
        // 7, 2 for 6 and 1 for 5.
        EXPECT_EQ(outputSupportedByChannelCount(c.channels, c.chosen == 3 ? 7 : c.chosen == 2 ? 6 : 5), c.output)
            << c.channels << " " << c.chosen;
    }
    // Types 1 and 2 are kept when requested and the channels suffice, although the rows above show
    // that they are not picked as fallbacks.
    EXPECT_EQ(outputSupportedByChannelCount(2, 1), 1);
    EXPECT_EQ(outputSupportedByChannelCount(9, 7), 6) << "third order on a 9-channel side falls back";
    EXPECT_EQ(outputSupportedByChannelCount(4, 2), 2);
    // Values without channels (none, or unknown from a state) are kept: such blocks pass through.
    EXPECT_EQ(inputSupportedByChannelCount(16, 4), 4);
    EXPECT_EQ(inputSupportedByChannelCount(16, 99), 99);
    EXPECT_EQ(outputSupportedByChannelCount(16, 8), 8);
    EXPECT_EQ(outputSupportedByChannelCount(16, -2), -2);
}

TEST(FormatTables, LayoutChoosesFormats)
{
    using F = AmbisonicsFormat;
    using A = FormatConversion::AaxInput;
    // With aax set, aaxInput decides the input and the flag decides the output, so nine inputs can
    // still give output 7. Without it the input count decides: 16 or more gives 3 and 7, 9 to 15
    // gives 2 and 6, 8 gives 1 and 6, and fewer gives no choice.
    struct Case {
        bool aax;
        A aaxInput;
        bool aaxOutputSecondOrder;
        int inputs;
        bool chosen;
        int input, output;
        // The source goes with the input and the working format with the output: input 1 and
        // output 6 expect Hybrid and AmbiX2nd.
        F source, working;
    };
    const Case cases[] = {
        { true, A::SecondOrder, true, 9, true, 2, 6, F::AmbiX2nd, F::AmbiX2nd },
        { true, A::SecondOrder, false, 9, true, 2, 7, F::AmbiX2nd, F::AmbiX3rd },
        { true, A::ThirdOrder, true, 16, true, 3, 6, F::AmbiX3rd, F::AmbiX2nd },
        { true, A::ThirdOrder, false, 16, true, 3, 7, F::AmbiX3rd, F::AmbiX3rd },
        { true, A::SevenOne, false, 8, true, 1, 6, F::Hybrid, F::AmbiX2nd },
        { true, A::Other, true, 16, false, 0, 0, F::None, F::None },
        { false, A::Other, false, 16, true, 3, 7, F::AmbiX3rd, F::AmbiX3rd },
        { false, A::Other, false, 20, true, 3, 7, F::AmbiX3rd, F::AmbiX3rd },
        { false, A::Other, false, 9, true, 2, 6, F::AmbiX2nd, F::AmbiX2nd },
        { false, A::Other, false, 15, true, 2, 6, F::AmbiX2nd, F::AmbiX2nd },
        { false, A::Other, false, 8, true, 1, 6, F::Hybrid, F::AmbiX2nd },
        { false, A::Other, false, 7, false, 0, 0, F::None, F::None },
        { false, A::Other, false, 0, false, 0, 0, F::None, F::None },
    };
    for (const auto& c : cases) {
        FormatConversion::Layout layout;
        layout.aax = c.aax;
        layout.aaxInput = c.aaxInput;
        layout.aaxOutputSecondOrder = c.aaxOutputSecondOrder;
        layout.totalInputs = c.inputs;
        // Both sides get the same count, so these rows do not cover layouts whose sides differ.
        layout.totalOutputs = c.inputs;
        const auto choice = FormatConversion::chooseFormats(layout);
        // A mismatch has to end the test here, because the choice is dereferenced below. Rows
        // without a choice hold zeros that are not compared.
        ASSERT_EQ(choice.has_value(), c.chosen) << c.inputs << " aax " << c.aax;
        if (!choice)
            continue;
        EXPECT_EQ(choice->input, c.input) << c.inputs;
        EXPECT_EQ(choice->output, c.output) << c.inputs;
        EXPECT_EQ(choice->source, c.source) << c.inputs;
        EXPECT_EQ(choice->working, c.working) << c.inputs;
    }
}

TEST(FieldRotation, QuarterTurnsGiveTheExpectedQuaternions)
{
    struct Case {
        double yaw, pitch, roll;
        ZvQuat expected;
    };
    // Sine and cosine of 45 degrees. A quaternion holds half the turn, so 90 degrees puts h in
    // both the axis part and w, while 180 gives 1 and 0. Positive pitch and roll come out as
    // negative x and z.
    const float h = 0.7071068f;
    const Case cases[] = {
        { 0, 0, 0, { 0, 0, 0, 1 } },
        { 90, 0, 0, { 0, h, 0, h } },
        { 0, 90, 0, { -h, 0, 0, h } },
        { 0, 0, 90, { 0, 0, -h, h } },
        { 180, 0, 0, { 0, 1, 0, 0 } },
    };
    for (const auto& c : cases) {
        const ZvQuat q = fieldRotation(c.yaw, c.pitch, c.roll, false);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f) << c.yaw << " " << c.pitch << " " << c.roll;
    }
}

// The product of the three axis quaternions, computed here by Hamilton's rule.
TEST(FieldRotation, IsTheProductOfYawThenNegatedPitchThenNegatedRoll)
{
    // Dividing by 360 rather than 180 gives the half angle in radians. Index 0 is x, 1 is y and 2
    // is z; w sits last, as multiply expects.
    auto axis = [](double degrees, int index) {
        const double half = degrees * 3.14159265358979323846 / 360.0;
        double q[4] = { 0, 0, 0, std::cos(half) };
        q[index] = std::sin(half);
        return std::array<double, 4> { q[0], q[1], q[2], q[3] };
    };
    auto multiply = [](std::array<double, 4> a, std::array<double, 4> b) {
        return std::array<double, 4> {
            a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2],
        };
    };
    // Each set turns about all three axes, so a swapped order of factors shows up, which the
    // single-axis turns above cannot reveal. Components are compared directly: a negated
    // quaternion would fail although it stands for the same rotation.
    for (const auto& angles : { std::array<double, 3> { 30, 20, 10 }, std::array<double, 3> { -120, 45, -170 },
                                std::array<double, 3> { 179.9, -89, 60 } }) {
        const auto expected = multiply(multiply(axis(angles[0], 1), axis(-angles[1], 0)), axis(-angles[2], 2));
        const ZvQuat q = fieldRotation(angles[0], angles[1], angles[2], false);
        EXPECT_NEAR(q.x, expected[0], 2e-6);
        EXPECT_NEAR(q.y, expected[1], 2e-6);
        EXPECT_NEAR(q.z, expected[2], 2e-6);
        EXPECT_NEAR(q.w, expected[3], 2e-6);
    }
}

TEST(FieldRotation, YawOnlyIgnoresPitchAndRoll)
{
    const ZvQuat full = fieldRotation(90, 0, 0, false);
    // Compared exactly, without a tolerance: with the flag set, 45 and -30 must leave no trace,
    // not even a rounding difference.
    const ZvQuat yawOnly = fieldRotation(90, 45, -30, true);
    EXPECT_EQ(yawOnly.x, full.x);
    EXPECT_EQ(yawOnly.y, full.y);
    EXPECT_EQ(yawOnly.z, full.z);
    EXPECT_EQ(yawOnly.w, full.w);
    // Degrees to radians in double with pi as a float holds it.
    EXPECT_EQ(degreesToRadians(180.0), static_cast<float>(3.1415927410125732));
    EXPECT_EQ(degreesToRadians(33.3), static_cast<float>(33.3 * 3.1415927410125732 / 180.0));
}

} // namespace
