// The ambisonic decoder: levels and directions against the addition theorem,
// the per-block gain ramp, rotation, field focus and the additional matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LayoutTestUtils.h"
#include "engine/core/Zv_AmbiCoefGenerator.h"
#include "engine/core/Zv_AmbiDecoderImpl.h"
#include "engine/core/Zv_Exceptions.h"
#include "engine/core/Zv_QuatMath.h"

using namespace ZEV;
using LayoutTest::kPi;
using LayoutTest::kScale;
using LayoutTest::legendreSum;

namespace {

// The axis must have unit length and the angle is in radians. A quarter turn about y gives roughly
// (0, 0.7071, 0, 0.7071).
ZvQuat axisQuat(ZvVector axis, float angle)
{
    float const s = std::sin(angle / 2);
    return { axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2) };
}

// The table has y to the front and z up, the listener frame y up and z to the front. Swapping the
// two is its own inverse, so both helpers do the same thing and their names just record the
// direction of travel.
ZvVector tableToListener(ZvVector d) { return { d.x, d.z, d.y }; }
ZvVector listenerToTable(ZvVector v) { return { v.x, v.z, v.y }; }

// A decoder with its input and output lists, driven by constant (DC) blocks.
struct Rig {
    Rig(AmbisonicsFormat format, SpeakerConfiguration configuration, int frames)
        : decoder(format, configuration, frames)
        , in(frames, AMBI::getNumChannels(format))
        , out(frames, decoder.getNumSpeakers())
    {
    }

    // Offers every input channel to the decoder; numFrames may be smaller than the lists, as the
    // empty-block test uses.
    int run(int numFrames) { return decoder.process(in, out, in.numChannels, numFrames); }

    // Speaker gains in use after the last block (the "next" gains of each row).
    std::vector<float> gainRow(int speaker)
    {
        // The gains change when a block is processed, so call run after a setter and before this,
        // or the row still shows the earlier state.
        std::vector<float> row;
        for (int h = 0; h < in.numChannels; ++h) {
            float previous, next;
            decoder.getDecodingGains(speaker, h, false, previous, next);
            row.push_back(next);
        }
        return row;
    }

    // The decoder must stay declared before the output list: members are initialised in
    // declaration order, and the size of out is asked from the decoder.
    AmbiDecoderImpl decoder;
    AudioBufferList in;
    AudioBufferList out;
};

// Output of every speaker for a plane wave from `source` (table frame) once the
// ramp has settled: 0.05 · Σ_n P_n(cos γ) by the addition theorem.
void expectAdditionTheorem(Rig& rig, ZvVector source, int order, float tolerance, char const* what)
{
    // Fills the input, then runs two blocks: the first absorbs any pending ramp and the second has
    // constant gains. Checking both its first and last sample would expose a ramp that is still
    // moving.
    LayoutTest::fillChannels(rig.in, LayoutTest::sn3dOfTableDirection(source, order));
    rig.run(rig.in.numFrames);
    ASSERT_EQ(rig.run(rig.in.numFrames), 0);
    for (int s = 0; s < rig.decoder.getNumSpeakers(); ++s) {
        double const expected = kScale * legendreSum(LayoutTest::cosAngle(rig.decoder.getSpeakerVectorPosition(s), source), order);
        EXPECT_NEAR(rig.out.channels[s][0], expected, tolerance) << what << ", speaker " << s;
        EXPECT_NEAR(rig.out.channels[s][rig.in.numFrames - 1], expected, tolerance) << what << ", speaker " << s;
    }
}

} // namespace

TEST(AmbiDecoder, PlaneWavesFollowTheAdditionTheoremOnEveryLayout)
{
    struct Case {
        AmbisonicsFormat format;
        int order;
    };
    // The sources include a direction exactly to the front and one almost to the left, beside two
    // general ones, so errors of axis or sign cannot cancel out everywhere.
    std::vector<ZvVector> const sources = {
        LayoutTest::unit(0.3, 0.8, 0.5), LayoutTest::unit(-0.7, -0.2, -0.4), LayoutTest::unit(0.0, 1.0, 0.0),
        LayoutTest::unit(-1.0, 0.1, 0.05),
    };
    for (int configuration = 0; configuration < 6; ++configuration)
        for (Case c : { Case { AmbisonicsFormat::AmbiX1st, 1 }, Case { AmbisonicsFormat::AmbiX2nd, 2 },
                 Case { AmbisonicsFormat::AmbiX3rd, 3 } }) {
            SCOPED_TRACE(testing::Message() << "configuration " << configuration << ", order " << c.order);
            // One decoder serves all four sources. A new source changes the input but not the
            // gains, so just the first one meets the initial fade.
            Rig rig(c.format, static_cast<SpeakerConfiguration>(configuration), 32);
            for (ZvVector source : sources)
                expectAdditionTheorem(rig, source, c.order, 2e-6f, "source");
        }
}

TEST(AmbiDecoder, OmniInputFadesInOverTheFirstBlockThenHolds)
{
    int const n = 256;
    Rig rig(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Layout5_0_1_1, n);
    ASSERT_EQ(rig.decoder.getNumSpeakers(), 7);
    LayoutTest::fillChannels(rig.in, { 1.0 });
    // The gains rise from zero as i / n: with 256 frames sample 128 carries 0.025, and the last
    // sample is still one step below 0.05.
    ASSERT_EQ(rig.run(n), 0);
    for (int s = 0; s < 7; ++s)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(rig.out.channels[s][i], kScale * i / n, 1e-8) << "speaker " << s << " sample " << i;
    // From the second block the gain is held, so the samples must equal 0.05 exactly, without ramp
    // rounding.
    ASSERT_EQ(rig.run(n), 0);
    for (int s = 0; s < 7; ++s)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(rig.out.channels[s][i], kScale);
}

TEST(AmbiDecoder, EmptyBlockNeitherWritesNorMovesTheRamp)
{
    int const n = 64;
    Rig rig(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Layout5_0_1_1, n);
    LayoutTest::fillChannels(rig.in, { 1.0 });
    // Zero and negative frame counts both return 0. Had either one consumed the fade, the later
    // block would start at the full gain instead of at 0.
    EXPECT_EQ(rig.run(0), 0);
    EXPECT_EQ(rig.decoder.processAndSum(rig.in, rig.out, 9, -5), 0);
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ(rig.out.channels[s][0], 0.0f);
    // The fade-in is still ahead.
    ASSERT_EQ(rig.run(n), 0);
    EXPECT_EQ(rig.out.channels[0][0], 0.0f);
    EXPECT_NEAR(rig.out.channels[0][n / 2], kScale / 2, 1e-8);
}

TEST(AmbiDecoder, TooFewChannelsReturn13)
{
    // This setup needs 9 inputs and 7 outputs; each list below is either full size or too small.
    int const n = 16;
    AmbiDecoderImpl decoder(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Layout5_0_1_1, n);
    AudioBufferList fullIn(n, 9), shortIn(n, 4), fullOut(n, 7), shortOut(n, 6);
    LayoutTest::fillAll(fullIn, 1.0f);
    LayoutTest::fillAll(shortIn, 1.0f);

    LayoutTest::fillAll(shortOut, 3.0f);
    // One output too few is an error for the whole block: no speaker is decoded, and the channels
    // that do exist are cleared so that the old 3.0 is not left to play.
    EXPECT_EQ(decoder.process(fullIn, shortOut, 9, n), 13);
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(shortOut.channels[c][i], 0.0f);

    LayoutTest::fillAll(fullOut, 3.0f);
    // The count of 9 is checked against the list itself, which holds 4 channels; trusting the
    // argument would read past the end of the list.
    EXPECT_EQ(decoder.process(shortIn, fullOut, 9, n), 13);
    for (int c = 0; c < 7; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(fullOut.channels[c][i], 0.0f);

    // processAndSum writes nothing.
    LayoutTest::fillAll(fullOut, 3.0f);
    // An output used for summing may already carry other signals, so here the error leaves it
    // alone instead of clearing it.
    EXPECT_EQ(decoder.processAndSum(shortIn, fullOut, 9, n), 13);
    EXPECT_EQ(fullOut.channels[6][n - 1], 3.0f);
}

TEST(AmbiDecoder, DecodesOnlyTheRequestedInputChannelsAndSumsIntoTheOutput)
{
    int const n = 32;
    std::vector<double> const field = LayoutTest::sn3dOfTableDirection(LayoutTest::unit(0.2, 0.5, 0.7), 2);
    std::vector<double> firstOrderOnly = field;
    for (int h = 4; h < 9; ++h)
        firstOrderOnly[h] = 0.0;

    // Asking for 4 channels of a full field must equal decoding a field whose channels 4 to 8 are
    // zero. The partial input keeps its higher harmonics nonzero, so that using them by mistake
    // would be heard.
    Rig partial(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Icosahedron42, n);
    Rig reference(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Icosahedron42, n);
    LayoutTest::fillChannels(partial.in, field);
    LayoutTest::fillChannels(reference.in, firstOrderOnly);
    for (int block = 0; block < 2; ++block) {
        ASSERT_EQ(partial.decoder.process(partial.in, partial.out, 4, n), 0);
        ASSERT_EQ(reference.decoder.process(reference.in, reference.out, 9, n), 0);
    }
    for (int s = 0; s < 42; ++s)
        EXPECT_EQ(partial.out.channels[s][n - 1], reference.out.channels[s][n - 1]);

    // processAndSum adds to what the output holds.
    LayoutTest::fillAll(reference.out, 1.0f);
    // The reference gains have settled by now, so the block adds a constant to the 1.0 already
    // there. The tolerance covers rounding near 1, which is coarser than at the small decoded
    // values.
    ASSERT_EQ(reference.decoder.processAndSum(reference.in, reference.out, 9, n), 0);
    for (int s = 0; s < 42; ++s)
        EXPECT_NEAR(reference.out.channels[s][0], 1.0f + partial.out.channels[s][0], 1e-6f);
}

TEST(AmbiDecoder, ListenerRotationTurnsTheDecodedField)
{
    int const n = 64;
    Rig rig(AmbisonicsFormat::AmbiX3rd, SpeakerConfiguration::Icosahedron42, n);
    ZvVector const front { 0, 1, 0 };
    expectAdditionTheorem(rig, front, 3, 2e-6f, "identity");
    std::vector<float> settled(42);
    // These outputs under no rotation are the starting point of the ramp examined further down.
    for (int s = 0; s < 42; ++s)
        settled[s] = rig.out.channels[s][0];

    // A default quaternion stands for no rotation, and setting it must reproduce the same samples
    // exactly.
    rig.decoder.setListenerRotation(ZvQuat {});
    rig.run(n);
    for (int s = 0; s < 42; ++s)
        EXPECT_EQ(rig.out.channels[s][0], settled[s]);

    // Turn 72 degrees about the vertical: speaker s now takes the gains of R·s,
    // so the source straight ahead peaks at the vertex R⁻¹·front.
    ZvQuat const q = axisQuat({ 0, 1, 0 }, float(72.0 * kPi / 180.0));
    rig.decoder.setListenerRotation(q);
    rig.run(n);
    std::vector<float> first(42), last(42);
    for (int s = 0; s < 42; ++s) {
        // The ends of the transition block are saved now because the next run overwrites the
        // output with settled values.
        first[s] = rig.out.channels[s][0];
        last[s] = rig.out.channels[s][n - 1];
    }
    rig.run(n);
    // Rotations act in the listener frame, so directions are converted, turned, and converted back
    // before they are compared with table positions.
    ZvVector const expectedPeak = listenerToTable(rotateInverse(q, tableToListener(front)));
    int peak = 0;
    for (int s = 0; s < 42; ++s) {
        ZvVector const turned = listenerToTable(rotate(q, tableToListener(rig.decoder.getSpeakerVectorPosition(s))));
        float const target = float(kScale * legendreSum(LayoutTest::cosAngle(turned, front), 3));
        EXPECT_NEAR(rig.out.channels[s][0], target, 2e-6f) << "speaker " << s;
        // The block after the change ramps linearly from the old to the new gains.
        EXPECT_NEAR(first[s], settled[s], 1e-7f);
        // The last sample has covered (n - 1) / n of the way, here 63/64; the new gain itself is
        // first reached in the following block.
        EXPECT_NEAR(last[s], settled[s] + (target - settled[s]) * (n - 1) / n, 2e-6f);
        if (rig.out.channels[s][0] > rig.out.channels[peak][0])
            peak = s;
    }
    // A cosine above 0.9999 allows less than one degree, so the peak must sit on a vertex in the
    // expected direction. On the axis all four Legendre terms are 1, which gives 4 * 0.05 = 0.2.
    EXPECT_GT(LayoutTest::cosAngle(rig.decoder.getSpeakerVectorPosition(peak), expectedPeak), 0.9999);
    EXPECT_NEAR(rig.out.channels[peak][0], 4 * kScale, 1e-4);
}

TEST(AmbiDecoder, RotationSettersAgree)
{
    ZvQuat const q = multiply(axisQuat({ 0, 1, 0 }, 0.7f), multiply(axisQuat({ 1, 0, 0 }, -0.4f), axisQuat({ 0, 0, 1 }, 0.25f)));
    // Each setter gets a fresh decoder, so no earlier rotation can leak into the comparison. The
    // result holds 29 rows of 9 gains.
    auto gainsAfter = [](auto setRotation) {
        Rig rig(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Layout29, 8);
        setRotation(rig.decoder);
        rig.run(8);
        std::vector<float> all;
        for (int s = 0; s < 29; ++s)
            for (float g : rig.gainRow(s))
                all.push_back(g);
        return all;
    };
    std::vector<float> const byQuat = gainsAfter([&](AmbiDecoderImpl& d) { d.setListenerRotation(q); });
    // Forward and up fix the whole rotation, the third axis following from them, so these two
    // vectors must carry the same information as the quaternion.
    std::vector<float> const byVectors = gainsAfter([&](AmbiDecoderImpl& d) { d.setListenerRotation(forwardOf(q), upOf(q)); });
    // Angles: q_y(gamma) · q_x(-alpha) · q_z(-beta) with alpha = 0.4, beta = -0.25, gamma = 0.7.
    std::vector<float> const byAngles = gainsAfter([&](AmbiDecoderImpl& d) { d.setListenerRotation(0.4f, -0.25f, 0.7f); });
    // Asserted before the loop, which indexes all three lists by the size of the first.
    ASSERT_EQ(byQuat.size(), byVectors.size());
    for (std::size_t i = 0; i < byQuat.size(); ++i) {
        EXPECT_NEAR(byVectors[i], byQuat[i], 2e-6f) << i;
        EXPECT_NEAR(byAngles[i], byQuat[i], 2e-6f) << i;
    }
}

TEST(AmbiDecoder, FieldFocusRaisesTheConeAndLowersTheRest)
{
    int const n = 16;
    // -24 dB is a gain of about 0.063, the lowest off-focus level; a request for less is held
    // there.
    float const floor24 = std::pow(10.0f, -24.0f / 20.0f);
    // Speaker gain s = W gain / 0.05 (W's harmonic is 1 in every direction).
    auto speakerGains = [&](Rig& rig) {
        // Processing one block brings the pending focus into the gains before they are read.
        rig.run(n);
        std::vector<float> g;
        for (int s = 0; s < rig.decoder.getNumSpeakers(); ++s)
            g.push_back(rig.gainRow(s)[0] / kScale);
        return g;
    };

    Rig rig(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Layout18, n);
    std::vector<float> const unfocused = speakerGains(rig);
    for (float g : unfocused)
        EXPECT_FLOAT_EQ(g, 1.0f);

    // 0 dB leaves every gain at 1 whatever the direction and width.
    rig.decoder.setFieldFocus(30.0f, 10.0f, 0.0f, 60.0f);
    // At 0 dB the level is 1, so the raised part, which scales with 1 - level, vanishes on and off
    // the axis alike.
    for (float g : speakerGains(rig))
        EXPECT_FLOAT_EQ(g, 1.0f);

    // Azimuth 90 is to the right (speaker 0, x = 1); -30 dB acts as -24 dB;
    // the neighbours at 45 degrees lie outside a 30-degree cone.
    rig.decoder.setFieldFocus(90.0f, 0.0f, -30.0f, 30.0f);
    std::vector<float> const right = speakerGains(rig);
    // On the axis the profile gives 2 * (1 - level) + level = 2 - level, about 1.937 here: the
    // focus is raised by as much as the rest is lowered.
    EXPECT_NEAR(right[0], 2.0f - floor24, 1e-6f);
    for (int s = 1; s < 18; ++s)
        EXPECT_NEAR(right[s], floor24, 1e-7f) << "speaker " << s;

    // Straight ahead with a wider cone: speaker 2 on the axis, speakers 1, 3 and 9
    // (45 and 40 degrees away) partly raised by the raised-cosine profile.
    rig.decoder.setFieldFocus(0.0f, 0.0f, -12.0f, 60.0f);
    std::vector<float> const ahead = speakerGains(rig);
    float const level = std::pow(10.0f, -12.0f / 20.0f);
    // The width is measured from the axis to the edge. With 60 degrees and a level of 0.251, a
    // speaker 45 degrees away gets 1 - cos(45°) = 0.293 times 0.749 plus 0.251, about 0.47; at 40
    // degrees it is about 0.63. The expression holds up to the edge, where it meets the level;
    // beyond that it would rise again, so outside speakers are expected at the plain level.
    auto profile = [&](double angleDeg) {
        return float((1 - std::cos((1 - angleDeg / 60.0) * kPi)) * (1 - level) + level);
    };
    EXPECT_NEAR(ahead[2], 2.0f - level, 1e-6f);
    EXPECT_NEAR(ahead[1], profile(45.0), 1e-5f);
    EXPECT_NEAR(ahead[3], profile(45.0), 1e-5f);
    EXPECT_NEAR(ahead[9], profile(40.0), 1e-5f);
    EXPECT_NEAR(ahead[6], level, 1e-7f);
}

TEST(AmbiDecoder, FieldFocusFromRotationsMatchesTheDirectForm)
{
    int const n = 8;
    // Builds a new decoder for every form of the call, so that each starts from the same unfocused
    // state.
    auto gainsAfter = [&](auto setFocus) {
        Rig rig(AmbisonicsFormat::AmbiX3rd, SpeakerConfiguration::Icosahedron42, n);
        setFocus(rig.decoder);
        rig.run(n);
        std::vector<float> g;
        for (int s = 0; s < 42; ++s)
            g.push_back(rig.gainRow(s)[0] / kScale);
        return g;
    };
    // A head turned 90 degrees to the right looks at azimuth 90.
    std::vector<float> const direct = gainsAfter([](AmbiDecoderImpl& d) { d.setFieldFocus(90.0f, 0.0f, -18.0f, 50.0f); });
    // A positive turn about y carries the forward axis +z to +x, which is to the right and so
    // matches a positive azimuth.
    std::vector<float> const byQuat = gainsAfter([](AmbiDecoderImpl& d) {
        d.setFieldFocus(axisQuat({ 0, 1, 0 }, float(kPi / 2)), -18.0f, 50.0f);
    });
    for (int s = 0; s < 42; ++s)
        EXPECT_NEAR(byQuat[s], direct[s], 1e-5f) << s;

    float const ax = 0.3f, ay = -1.1f, az = 0.6f;
    // The focus angles are given in x, y, z order with their signs as they stand, composed as y,
    // then x, then z. This differs from setListenerRotation, whose three angles follow the order
    // x, z, y and enter with the first two negated.
    ZvQuat const q = multiply(axisQuat({ 0, 1, 0 }, ay), multiply(axisQuat({ 1, 0, 0 }, ax), axisQuat({ 0, 0, 1 }, az)));
    std::vector<float> const fromQuat = gainsAfter([&](AmbiDecoderImpl& d) { d.setFieldFocus(q, -18.0f, 50.0f); });
    std::vector<float> const fromAngles = gainsAfter([&](AmbiDecoderImpl& d) { d.setFieldFocus(ax, ay, az, -18.0f, 50.0f); });
    for (int s = 0; s < 42; ++s)
        EXPECT_NEAR(fromAngles[s], fromQuat[s], 1e-5f) << s;

    // A head tilted 30 degrees up looks at elevation 30.
    std::vector<float> const up = gainsAfter([](AmbiDecoderImpl& d) { d.setFieldFocus(0.0f, 30.0f, -18.0f, 50.0f); });
    std::vector<float> const upByQuat = gainsAfter([](AmbiDecoderImpl& d) {
        // Looking up takes a negative turn about x: -30 degrees moves +z towards +y, raising the
        // view by 30 degrees.
        d.setFieldFocus(axisQuat({ 1, 0, 0 }, float(-kPi / 6)), -18.0f, 50.0f);
    });
    for (int s = 0; s < 42; ++s)
        EXPECT_NEAR(upByQuat[s], up[s], 1e-5f) << s;
}

TEST(AmbiDecoder, FieldFocusStaysFiniteForTheRaisedTopSpeakerAndZeroWidth)
{
    int const n = 8;
    Rig rig(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Layout18, n);
    float const level = std::pow(10.0f, -24.0f / 20.0f);
    // Nearly straight up, tilted towards the top speaker's x offset: its dot
    // product with the focus exceeds 1.
    rig.decoder.setFieldFocus(90.0f, 89.9f, -24.0f, 10.0f);
    rig.run(n);
    // An arc cosine of a value above 1 is not a number and would spread into the gains. The
    // speaker must instead count as lying on the axis and get the full 2 - level.
    EXPECT_NEAR(rig.gainRow(16)[0] / kScale, 2.0f - level, 1e-5f);
    for (int s = 0; s < 16; ++s)
        EXPECT_NEAR(rig.gainRow(s)[0] / kScale, level, 1e-7f) << s;

    // No width leaves no cone: every speaker at the off-focus level.
    for (float width : { 0.0f, -5.0f }) {
        // A relative angle has no meaning for a width of zero or less, so even the top speaker,
        // raised a moment ago, must fall back to the level.
        rig.decoder.setFieldFocus(90.0f, 89.9f, -24.0f, width);
        rig.run(n);
        for (int s = 0; s < 18; ++s)
            EXPECT_NEAR(rig.gainRow(s)[0] / kScale, level, 1e-7f) << "width " << width << " speaker " << s;
    }
}

TEST(AmbiDecoder, HybridFormatRowsAreCorrectedAndScaled)
{
    int const n = 8;
    Rig rig(AmbisonicsFormat::Hybrid, SpeakerConfiguration::Axes6, n);
    // One block is enough, as the test reads the target gains of each row and not the output still
    // fading in.
    rig.run(n);
    AMBI::AmbiCoefGenerator generator(AmbisonicsFormat::Hybrid);
    for (int s = 0; s < 6; ++s) {
        // Engine formats measure the azimuth from the right towards the front.
        ZvVector const v = tableToListener(rig.decoder.getSpeakerVectorPosition(s));
        // The first angle is 0 to the right and a quarter turn at the front; the second runs from
        // 0 straight up through a quarter turn on the horizon. Using atan2 for both avoids
        // dividing by the speaker distance.
        generator.setThetaPhi(std::atan2(v.z, v.x), std::atan2(std::sqrt(v.x * v.x + v.z * v.z), v.y));
        std::vector<float> const row = rig.gainRow(s);
        for (int h = 0; h < 8; ++h) {
            // Channels 0 and 3 have a factor of their own on top of the common one, so their
            // overall scales are about 0.173 and 0.212 against 0.424 for the others. The 0.05 used
            // for the ambiX formats does not enter here.
            float correction = h == 0 ? 0.40816328f : h == 3 ? 0.5f : 1.0f;
            EXPECT_NEAR(row[h], generator.getGains()[h] * correction * 0.42390743f, 1e-7f) << s << ", " << h;
        }
    }
}

TEST(AmbiDecoder, AdditionalMatrixActsOnTheInputBeforeDecoding)
{
    int const n = 16;
    // A source in front has W = 1 and X = 1. Each matrix row produces one channel, so Y' = X = 1
    // and X' = -Y = 0, which is the encoding of a source on the left.
    ZvVector const front { 0, 1, 0 }, left { -1, 0, 0 };
    // First-order ambiX (W, Y, Z, X) turned 90 degrees to the left: Y' = X, X' = -Y.
    float const turnLeft[16] = {
        1, 0, 0, 0,
        0, 0, 0, 1,
        0, 0, 1, 0,
        0, -1, 0, 0,
    };
    float const identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    Rig rig(AmbisonicsFormat::AmbiX1st, SpeakerConfiguration::Layout29, n);
    // The identity matrix must leave the decode as it was, which shows that having a matrix set
    // adds no gain of its own.
    rig.decoder.setAdditionalMatrix(identity);
    expectAdditionTheorem(rig, front, 1, 1e-6f, "identity");

    rig.decoder.setAdditionalMatrix(turnLeft);
    // The input still encodes the front while the expected levels below are those for the left, so
    // the turn can come from nowhere but the matrix.
    LayoutTest::fillChannels(rig.in, LayoutTest::sn3dOfTableDirection(front, 1));
    rig.run(n);
    rig.run(n);
    for (int s = 0; s < 29; ++s) {
        double const expected = kScale * legendreSum(LayoutTest::cosAngle(rig.decoder.getSpeakerVectorPosition(s), left), 1);
        EXPECT_NEAR(rig.out.channels[s][0], expected, 1e-6) << "speaker " << s;
    }

    // The copy is the decoder's own; null removes it.
    rig.decoder.setAdditionalMatrix(nullptr);
    // With the matrix gone the front source must decode to the front again; a leftover turn would
    // show as levels for the left.
    expectAdditionTheorem(rig, front, 1, 1e-6f, "removed");
}

TEST(AmbiDecoder, SpeakerPositionsInListenerAngles)
{
    AmbiDecoderImpl decoder(AmbisonicsFormat::AmbiX2nd, SpeakerConfiguration::Axes6, 8);
    // Azimuth is in degrees and grows clockwise from the front, so right is +90 and left -90, the
    // opposite sense to ambiX. The speaker directly behind must report +180, not -180.
    float const expected[6][2] = { { 90, 0 }, { -90, 0 }, { 0, 0 }, { 180, 0 }, { 0, 90 }, { 0, -90 } };
    for (int s = 0; s < 6; ++s) {
        Aed const aed = decoder.getSpeakerPosition(s);
        if (s < 4) { // straight up and down the azimuth has no meaning
            EXPECT_NEAR(aed.azimuth, expected[s][0], 1e-4f) << s;
        }
        EXPECT_NEAR(aed.elevation, expected[s][1], 1e-4f) << s;
        EXPECT_FLOAT_EQ(aed.distance, 1.0f);
    }
}

TEST(AmbiDecoder, RejectsConfigurationsOutsideTheTable)
{
    // The valid configurations are 0 to 5, and the two values tried are the nearest outside at
    // either end. A check of the upper limit alone on a signed value would let -1 through to index
    // before the table.
    EXPECT_THROW(AmbiDecoderImpl(AmbisonicsFormat::AmbiX2nd, static_cast<SpeakerConfiguration>(6), 512),
        BadSpeakerConfigurationException);
    EXPECT_THROW(AmbiDecoderImpl(AmbisonicsFormat::AmbiX2nd, static_cast<SpeakerConfiguration>(-1), 512),
        BadSpeakerConfigurationException);
}
