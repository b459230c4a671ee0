/*
 * Checks what a newly built spatialiser looks like and which arguments its constructor refuses.
 * The first test ties the panner type and format to the output width, then reads the default
 * position, switches, delay line and fades. The second builds from a table of rates, sizes, types
 * and formats and expects either success or one particular exception type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Zv_Exceptions.h"
#include "spatialiser_helpers.h"

namespace {

using namespace ZEV;
using namespace SpatTest;

// These casts let the tables hold plain numbers, including ones such as 14 or -7 that the
// constructor must refuse.
AmbisonicsFormat fmt(int f) { return static_cast<AmbisonicsFormat>(f); }
PannerType type(int t) { return static_cast<PannerType>(t); }

TEST(SpatialiserConstruction, OutputWidthAndStartingState)
{
    struct Case {
        PannerType source;
        AmbisonicsFormat format;
        int channels;
    };
    Case const cases[] = {
        { PannerType::Ambisonic, AmbisonicsFormat::AmbiX2nd, 9 },
        { PannerType::Ambisonic, AmbisonicsFormat::AmbiX3rd, 16 },
        { PannerType::Ambisonic, AmbisonicsFormat::AmbiX8Channel, 8 },
        { PannerType::Ambisonic, AmbisonicsFormat::ZevFirstOrder, 4 },
        { PannerType::Stereo, AmbisonicsFormat::AmbiX3rd, 2 },
        // The source format does not matter for a two-channel panner.
        { PannerType::Stereo, AmbisonicsFormat::None, 2 },
    };
    for (Case const& c : cases) {
        auto s = makeSource(512, c.source, c.format, PannerType::Stereo);
        EXPECT_EQ(s->getNumOutputChannels(), c.channels);
        // Only an ambisonic source leaves the listener's rotation out of its reflections; a
        // two-channel source has to apply it to them.
        EXPECT_EQ(s->reflectionsUseListener, c.source != PannerType::Ambisonic);
    }
    auto s = makeSource();
    // The default source is one unit straight ahead: +z is azimuth 0 and elevation 0, so both
    // forms of the position agree.
    ZvVector const p = s->getPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 1.0f);
    Aed const aed = s->getPositionAed();
    EXPECT_EQ(aed.azimuth, 0.0f);
    EXPECT_EQ(aed.elevation, 0.0f);
    EXPECT_EQ(aed.distance, 1.0f);
    EXPECT_TRUE(s->areReflectionsOn());
    EXPECT_TRUE(s->dopplerOn);
    EXPECT_FALSE(s->directionalFilterOn);
    EXPECT_EQ(s->getMaxNumReflections(), 70);
    EXPECT_EQ(s->getReflectionOrder(), 1);
    // About 0.99945. The sum is written out in float so that the exact comparison sees the same
    // rounding.
    EXPECT_EQ(s->doppler->glideCoeff, 0.999f + 0.0005f * 0.9f);
    // Half a second at 48000 samples per second; this length limits the Doppler delay.
    EXPECT_EQ(s->delayLine->getSize(), 24000);
    // pannerA fades in; pannerB rests silent instead of sounding from straight ahead.
    EXPECT_TRUE(s->pannerA->isDspStateActive());
    EXPECT_FALSE(s->pannerB->isDspStateActive());
    // A panner that is fading out is inactive too; a counter of 0 shows that no fade is left to
    // run.
    EXPECT_EQ(s->pannerB->crossFader.counter, 0);
}

// What the factory reports as -12, -5 and -6.
TEST(SpatialiserConstruction, RefusesWhatItCannotRender)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    enum Expect { Ok, BadFormat, BadRate, BadSize };
    struct Case {
        float rate;
        int bufferSize;
        int source, room, format, roomFormat;
        Expect expect;
    };
    // The room's channels must fit into the output: a stereo room puts 2 into 9 and passes, while
    // a third-order room would put 16 into 9. An infinite rate together with size 0 expects the
    // size error, so the size is checked before the rate.
    Case const cases[] = {
        { 48000, 512, 4, 4, 7, 4, Ok },
        { 48000, 512, 4, 4, 5, 5, Ok },
        { 48000, 512, 4, 3, 5, -1, Ok }, // the room format is not used by a stereo room
        { 48000, 512, 3, 3, -1, -1, Ok },
        { 48000, 512, 4, 4, -1, 4, BadFormat }, // no output channels
        { 48000, 512, 4, 4, 14, 4, BadFormat },
        { 48000, 512, 4, 4, -7, 4, BadFormat },
        { 48000, 512, 4, 4, 2, 4, BadFormat }, // no encoding gains for these
        { 48000, 512, 4, 4, 3, 4, BadFormat },
        { 48000, 512, 4, 4, 12, 4, BadFormat },
        { 48000, 512, 4, 4, 13, 4, BadFormat },
        { 48000, 512, 4, 5, 4, 4, BadFormat }, // room panner types 0..4 only
        { 48000, 512, 4, -1, 4, 4, BadFormat },
        { 48000, 512, 4, 4, 5, 7, BadFormat }, // a 3rd-order room in a 2nd-order output
        { 48000, 512, 3, 4, 4, 4, BadFormat }, // four room channels in a stereo output
        { 48000, 512, 4, 4, 7, 2, BadFormat },
        { 48000, 512, 4, 4, 7, -1, BadFormat },
        { 0, 512, 4, 4, 4, 4, BadRate },
        { -1, 512, 4, 4, 4, 4, BadRate },
        { nan, 512, 4, 4, 4, 4, BadRate },
        { inf, 512, 4, 4, 4, 4, BadRate },
        { 48000, 0, 4, 4, 4, 4, BadSize },
        { inf, 0, 4, 4, 4, 4, BadSize },
    };
    for (Case const& c : cases) {
        // The constructor is called directly, so the exception type itself can be checked; the
        // object is gone again when the lambda returns.
        auto build = [&] {
            SpatialiserImpl s(c.rate, c.bufferSize, nullptr, type(c.source), type(c.room), fmt(c.format),
                              fmt(c.roomFormat));
        };
        // The cases share the same few assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.bufferSize << " types " << c.source << "/" << c.room
                                        << " formats " << c.format << "/" << c.roomFormat);
        switch (c.expect) {
        case Ok: EXPECT_NO_THROW(build()); break;
        case BadFormat: EXPECT_THROW(build(), BadAmbisonicsFormatException); break;
        case BadRate: EXPECT_THROW(build(), SampleRateException); break;
        case BadSize: EXPECT_THROW(build(), BufferSizeException); break;
        }
    }
}

} // namespace
