// Helmix's room reaches the sources: a source registered with the shell's
// room model hears its early reflections scaled by Room Amp.
#include "CompanionRig.h"

#include "engine/spatial/ZEV_Core.h"
#include "engine/spatial/Zv_Spatialiser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace CompanionTest;

constexpr int kFrames = 512;
constexpr int kOutputs = 4; // first-order ambiX, interleaved

// Physics recomputes the image sources at most every 30 ms, in a round
// spread over the next 30 ms. Helmix's blocks, each followed by one of the
// source's, go on until the steady clock shows a round begun after the
// settings went in and its 30 ms passed: the source's last block has taken
// the reflections of the room with these settings. (35 ms: a margin over
// the room model's whole milliseconds.)
void handOverRoom(ControlRig& rig, BlockSettings const& settings, ZEV::Spatialiser& source)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kRoomModelPeriod(35);
    Block block(16, kFrames);
    std::vector<float> in(kFrames, 0.0f), out(kFrames * kOutputs);
    // Block pairs until one starts a room-model period after `since`; when it ended.
    auto const blocksUntilAPeriodAfter = [&](Clock::time_point since) {
        for (;;) {
            bool const last = Clock::now() - since >= kRoomModelPeriod;
            block.process(rig.audio, settings);
            (void)source.processInterleaved(in.data(), out.data(), 1, kFrames, ZEV::Channel::Left);
            if (last)
                return Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    block.process(rig.audio, settings);
    auto const roundBegun = blocksUntilAPeriodAfter(Clock::now());
    (void)blocksUntilAPeriodAfter(roundBegun);
}

// The source's output for an impulse, over a few blocks, after silent ones.
// A loud impulse: a block whose samples all stay below -96 dBFS counts as
// silence, and the quietest reflections must not.
std::vector<double> impulseResponse(ZEV::Spatialiser& source)
{
    std::vector<float> in(kFrames, 0.0f), out(kFrames * kOutputs);
    for (int k = 0; k < 8; ++k)
        (void)source.processInterleaved(in.data(), out.data(), 1, kFrames, ZEV::Channel::Left);
    std::vector<double> response;
    for (int k = 0; k < 8; ++k) {
        in[0] = k == 0 ? 1000.0f : 0.0f;
        (void)source.processInterleaved(in.data(), out.data(), 1, kFrames, ZEV::Channel::Left);
        response.insert(response.end(), out.begin(), out.end());
    }
    return response;
}

double rmsOfDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / double(a.size()));
}

TEST(ControlRoom, RoomAmpScalesTheReflectionsASourceHears)
{
    ControlRig rig;
    std::shared_ptr<ZEV::SharedData> shared;
    std::shared_ptr<ZEV::Physics> physics;
    ZEV::PluginShellClient pannora(ZEV::PluginShell::get(), [&](ZEV::PluginShellClient::Data&& data) {
        shared = data.sharedData;
        physics = data.physics;
    });
    ASSERT_EQ(rig.prepare(16, kFrames), ControlAudio::Prepared::ThirdOrder);
    ASSERT_NE(physics, nullptr);

    ZEV::CoreError error = ZEV::CoreError::UnknownError;
    auto source = ZEV::CreateSpatialiserUPtr(error, 48000.0f, kFrames, shared.get(), ZEV::PannerType::Ambisonic,
                                             ZEV::PannerType::Ambisonic, ZEV::AmbisonicsFormat::AmbiX1st,
                                             ZEV::AmbisonicsFormat::AmbiX1st);
    ASSERT_NE(source, nullptr);
    source->toggleDoppler(false);
    source->updatePosition(ZEV::ZvVector { 0.5f, 0.0f, 1.0f });
    ASSERT_EQ(physics->addSpatialiser(*source), 0);

    BlockSettings settings;
    settings.room.width = 6.0f;
    settings.room.height = 4.0f;
    settings.room.length = 8.0f;
    settings.room.hf = 1.0f;

    source->toggleReflections(false);
    handOverRoom(rig, settings, *source);
    const auto direct = impulseResponse(*source);

    // Room Amp scales every reflection: -60 dB gives a thousandth of 0 dB.
    // At -96 dB (1.585e-5) the room model drops the images altogether:
    // its image-source search keeps none below a level of 1e-4.
    source->toggleReflections(true);
    const float amps[3] = { 0.0f, -60.0f, -96.0f };
    double reflections[3] = { 0.0, 0.0, 0.0 };
    for (int i = 0; i < 3; ++i) {
        settings.room.ampDb = amps[i];
        handOverRoom(rig, settings, *source);
        reflections[i] = rmsOfDifference(impulseResponse(*source), direct);
    }
    (void)physics->removeSpatialiser(*source);
    ASSERT_GT(reflections[0], 1e-2) << "the room gives reflections at 0 dB";
    EXPECT_NEAR(reflections[1] / reflections[0], 1e-3, 0.05e-3);
    EXPECT_EQ(reflections[2], 0.0);
}

} // namespace
