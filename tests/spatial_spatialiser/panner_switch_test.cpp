#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Zv_Exceptions.h"
#include "engine/spatial/Zv_ApproxPanner.h"
#include "engine/spatial/Zv_HrtfHqPanner.h"
#include "engine/spatial/Zv_HrtfStandardPanner.h"
#include "engine/spatial/Zv_SharedDataImpl.h"
#include "engine/spatial/Zv_StereoPanner.h"
#include "spatialiser_helpers.h"

namespace {

using namespace ZEV;
using namespace SpatTest;

void block(SpatialiserImpl& s, int frames)
{
    std::vector<float> in(frames, 0.25f), out(static_cast<size_t>(frames) * s.getNumOutputChannels());
    ASSERT_EQ(s.processInterleaved(in.data(), out.data(), 1, frames, Channel::Left), 0);
}

// Stereo and approximate panners need no table: a change between them
// completes after ceil(4800 / frames) blocks at 48 kHz, the outgoing and the
// incoming fade gains summing to 1 in every block.
TEST(SpatialiserPannerSwitch, CrossFadeOf100Milliseconds)
{
    for (int frames : { 512, 256, 1000, 4800 }) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        auto s = makeSource(frames, PannerType::Stereo, AmbisonicsFormat::AmbiX1st, PannerType::Stereo);
        for (int b = 0; b < 4800 / frames + 2; ++b)
            block(*s, frames);
        int const blocksNeeded = (4800 + frames - 1) / frames;
        PannerType types[] = { PannerType::Approx, PannerType::Stereo };
        for (PannerType to : types) {
            Panner* const outgoing = s->getActivePanner();
            s->setSourcePannerType(to);
            for (int b = 1; b <= blocksNeeded; ++b) {
                block(*s, frames);
                Panner* const incoming = s->getActivePanner();
                ASSERT_NE(incoming, outgoing);
                EXPECT_NEAR(incoming->crossFader.gain + outgoing->crossFader.gain, 1.0f, 1e-6f) << b;
                EXPECT_EQ(outgoing->isRunning(), b < blocksNeeded) << b;
            }
            EXPECT_EQ(s->activeSourcePannerType, to);
            EXPECT_EQ(s->getActivePanner()->crossFader.gain, 1.0f);
        }
        EXPECT_NE(dynamic_cast<StereoPanner*>(s->getActivePanner()), nullptr);
        EXPECT_NE(dynamic_cast<ApproxPanner*>(s->getInactivePanner()), nullptr);
    }
}

TEST(SpatialiserPannerSwitch, SecondChangeReplacesThePannerStillFadingOut)
{
    SharedDataImpl shared(kRate, SharedData::HrtfType::All);
    auto s = makeSource(512, PannerType::HrtfHq, AmbisonicsFormat::AmbiX1st, PannerType::Stereo,
                        AmbisonicsFormat::AmbiX1st, &shared);
    EXPECT_EQ(s->getNumOutputChannels(), 2);
    for (int b = 0; b < 12; ++b)
        block(*s, 512);
    s->setSourcePannerType(PannerType::Approx);
    block(*s, 512);
    EXPECT_NE(dynamic_cast<ApproxPanner*>(s->getActivePanner()), nullptr);
    EXPECT_NE(dynamic_cast<HrtfHqPanner*>(s->getInactivePanner()), nullptr);
    s->setSourcePannerType(PannerType::HrtfStandard);
    block(*s, 512);
    // The HQ panner, still fading out, was replaced; the approximate one now fades out.
    EXPECT_NE(dynamic_cast<HrtfStandardPanner*>(s->getActivePanner()), nullptr);
    EXPECT_NE(dynamic_cast<ApproxPanner*>(s->getInactivePanner()), nullptr);
    EXPECT_TRUE(s->getInactivePanner()->isRunning());
}

// A change to an HRTF type whose table the shared data lacks is refused and
// the old panner keeps playing; types that can be built go through.
TEST(SpatialiserPannerSwitch, HrtfChangesNeedTheirTable)
{
    SharedDataImpl standardOnly(kRate, SharedData::HrtfType::StandardFullRate);
    auto s = makeSource(512, PannerType::Stereo, AmbisonicsFormat::AmbiX1st, PannerType::Stereo,
                        AmbisonicsFormat::AmbiX1st, &standardOnly);
    block(*s, 512);
    Panner* const stereo = s->getActivePanner();
    s->setSourcePannerType(PannerType::HrtfHq);
    EXPECT_EQ(s->updateSourcePannerType(), -7);
    block(*s, 512);
    EXPECT_EQ(s->getActivePanner(), stereo);
    EXPECT_EQ(s->activeSourcePannerType, PannerType::Stereo);

    s->setSourcePannerType(PannerType::HrtfStandard);
    block(*s, 512);
    EXPECT_NE(dynamic_cast<HrtfStandardPanner*>(s->getActivePanner()), nullptr);

    // The listener's global type counts when asked for.
    s->onGlobalSourcePannerChange(PannerType::Approx);
    s->setUseGlobalSourcePanner(true);
    block(*s, 512);
    EXPECT_NE(dynamic_cast<ApproxPanner*>(s->getActivePanner()), nullptr);
}

// What the factory reports as 15: an HRTF panner, for the source or the
// room's half-rate voices, without its table.
TEST(SpatialiserPannerSwitch, ConstructionNeedsTheTables)
{
    SharedDataImpl none(kRate, SharedData::HrtfType::None);
    SharedDataImpl standardOnly(kRate, SharedData::HrtfType::StandardFullRate);
    SharedDataImpl all(kRate, SharedData::HrtfType::All);
    struct Case {
        SharedDataImpl* shared;
        int source, room;
        bool ok;
    };
    Case const cases[] = {
        { nullptr, 1, 3, false },     { &none, 0, 3, false },          { &none, 9, 3, false },
        { &none, 2, 2, true },        { &standardOnly, 1, 3, true },   { &standardOnly, 0, 3, false },
        { &standardOnly, 3, 1, false }, // the voices need the half-rate table
        { &all, 0, 0, true },         { &all, 9, 1, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "types " << c.source << "/" << c.room);
        auto build = [&] {
            SpatialiserImpl s(kRate, 512, c.shared, static_cast<PannerType>(c.source),
                              static_cast<PannerType>(c.room), AmbisonicsFormat::AmbiX1st,
                              AmbisonicsFormat::AmbiX1st);
            EXPECT_EQ(s.getNumOutputChannels(), 2);
        };
        if (c.ok)
            EXPECT_NO_THROW(build());
        else
            EXPECT_THROW(build(), HrtfTableNotGeneratedException);
    }
}

// Binaural reflections: the room's HRTF voices render the reflections on
// two channels of a binaural source.
TEST(SpatialiserPannerSwitch, BinauralSourceWithBinauralRoom)
{
    SharedDataImpl shared(kRate, SharedData::HrtfType::Standard);
    auto s = makeSource(512, PannerType::HrtfStandard, AmbisonicsFormat::AmbiX1st, PannerType::HrtfStandard,
                        AmbisonicsFormat::AmbiX1st, &shared);
    s->updatePosition(0.0f, 0.0f, 100.0f); // the direct sound arrives after the test
    ReflectionInfo const right = reflectionAt(3.0f, 0.0f, 0.0f);
    s->setImagePoints(&right, 1, 1.0f);
    std::vector<float> input(512 * 12, 0.0f);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.8f * float(i)); // about 6 kHz, where the head shadows
    std::vector<float> const left = render(*s, input, 512, 0);
    auto t = makeSource(512, PannerType::HrtfStandard, AmbisonicsFormat::AmbiX1st, PannerType::HrtfStandard,
                        AmbisonicsFormat::AmbiX1st, &shared);
    t->updatePosition(0.0f, 0.0f, 100.0f);
    t->setImagePoints(&right, 1, 1.0f);
    std::vector<float> const rightEar = render(*t, input, 512, 1);
    double energyLeft = 0.0, energyRight = 0.0;
    for (size_t i = 512 * 4; i < left.size(); ++i) {
        energyLeft += double(left[i]) * left[i];
        energyRight += double(rightEar[i]) * rightEar[i];
    }
    EXPECT_GT(energyRight, 2.0 * energyLeft);
    EXPECT_GT(energyLeft, 0.0);
}

} // namespace
