// The mirror of a spatialiser instance against the real UI server: puck
// placement from another client's changes, the keys a drag sends, distance
// and input type, focus and names.
#include "BreakoutInstances.h"
#include "plugin_widgets/gui_test_support.h"
#include "spatialiser/breakout/EquirectPannerUiClient.h"
#include "spatialiser/processor/PluginProcessor.h"
#include "UiPeer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

using ZEV::EquirectPannerUiClient;
using ZEVTest::UiPeer;
using breakout_test::makeInstance;

namespace {

// A component keeps its alpha in eight bits.
constexpr float kAlphaStep = 1.0f / 255.0f;

std::unique_ptr<EquirectPannerUiClient> makeMirror(ZEV::Audio::ZEVSpatialiser& processor)
{
    auto mirror = std::make_unique<EquirectPannerUiClient>((unsigned short)processor.getUiInstance());
    EXPECT_TRUE(mirror->isConnectedToServer());
    mirror->setSize(800, 400);
    // The server replays the instance's state to the mirror; an independent
    // client asks for the same state, and the mirror must have stored it.
    auto state = UiPeer((unsigned short)processor.getUiInstance()).askState();
    EXPECT_FALSE(state.empty()) << "no replayed state";
    auto const storedAll = [&] {
        if (mirror->getInputType() != (int)state[EquirectPannerUiClient::kKeyInputType])
            return false;
        for (int source = 0; source < EquirectPannerUiClient::kNumPucks; ++source) {
            auto const key = EquirectPannerUiClient::kKeySourceAzimuth + 3 * source;
            auto const stored = mirror->getStoredPosition(source);
            if (stored.azimuth != (float)state[key] || stored.elevation != (float)state[key + 1]
                || stored.distance != (float)state[key + 2])
                return false;
        }
        return true;
    };
    EXPECT_TRUE(gui_test::pumpUntil(storedAll)) << "the mirror did not store the replayed state";
    // Its pucks are placed by calls posted with the values: run those too.
    bool placed = false;
    juce::MessageManager::callAsync([&placed] { placed = true; });
    EXPECT_TRUE(gui_test::pumpUntil([&] { return placed; })) << "posted puck placements did not run";
    return mirror;
}

juce::Point<int> centreOf(EquirectPannerUiClient& mirror, int source)
{
    return mirror.getHandles()[source]->getPuckCentre().toInt();
}

// The records of keys 1, 2 and 5 to 25 from index start on.
std::vector<UiPeer::Record> sourceTraffic(UiPeer& peer, std::size_t start)
{
    auto all = peer.received();
    std::vector<UiPeer::Record> result;
    for (std::size_t i = start; i < all.size(); ++i)
        if (all[i].key == 1 || all[i].key == 2 || (all[i].key >= 5 && all[i].key <= 25))
            result.push_back(all[i]);
    return result;
}

} // namespace

TEST(Mirror, AnotherClientsDirectionPlacesThePuck)
{
    auto processor = makeInstance();
    auto mirror = makeMirror(*processor);
    UiPeer peer((unsigned short)processor->getUiInstance());
    ASSERT_TRUE(peer.isReady());

    ASSERT_EQ(peer.send(11, -90.0), ZEV::UI::Status::Success);
    ASSERT_EQ(peer.send(12, 45.0), ZEV::UI::Status::Success);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return centreOf(*mirror, 2) == juce::Point<int>(200, 100); }))
        << centreOf(*mirror, 2).toString();

    // Far beyond the range: clamped to the right edge.
    ASSERT_EQ(peer.send(11, 1e300), ZEV::UI::Status::Success);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return centreOf(*mirror, 2) == juce::Point<int>(800, 100); }))
        << centreOf(*mirror, 2).toString();
}

TEST(Mirror, PixelMappingTable)
{
    auto processor = makeInstance();
    auto mirror = makeMirror(*processor);
    struct Case {
        float azimuth, elevation, x, y;
    };
    for (auto c : { Case { 90, 0, 600, 200 }, Case { -180, 0, 0, 200 }, Case { 200, 0, 800, 200 },
                    Case { 0, 45, 400, 100 }, Case { 0, -120, 400, 400 } }) {
        auto const p = mirror->getPixelPosition({ c.azimuth, c.elevation, 1.0f });
        EXPECT_FLOAT_EQ(p.x, c.x) << c.azimuth;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.elevation;
        auto const back = mirror->getSourcePosition(p);
        EXPECT_FLOAT_EQ(back.azimuth, juce::jlimit(-180.0f, 180.0f, c.azimuth));
        EXPECT_FLOAT_EQ(back.elevation, juce::jlimit(-90.0f, 90.0f, c.elevation));
        EXPECT_EQ(back.distance, 0.0f);
    }
    EXPECT_EQ(mirror->getBubbleDescriptionForHandle({ -45.7f, 10.2f, 1.0f }), "-45, 10");
}

TEST(Mirror, DraggingSendsGestureAzimuthAndElevationOnly)
{
    auto processor = makeInstance();
    auto mirror = makeMirror(*processor);
    UiPeer peer((unsigned short)processor->getUiInstance());
    ASSERT_TRUE(peer.isReady());
    // The server answers a state request after everything it had to send
    // the peer before it: traffic from here on is the drag's.
    ASSERT_FALSE(peer.askState().empty()) << "the server did not answer the peer's state request";
    auto const start = peer.received().size();

    auto& puck = *mirror->getHandles()[2];
    puck.setPuckCentre(200, 100);
    mirror->handleDragStarted(puck);
    mirror->updateParametersForHandle(puck);
    mirror->handleDragEnded(puck);

    std::vector<std::pair<int, double>> const expected { { 1, 11 }, { 1, 12 }, { 11, -90 },
                                                         { 12, 45 },  { 2, 11 }, { 2, 12 } };
    ASSERT_TRUE(gui_test::pumpUntil([&] { return sourceTraffic(peer, start).size() >= expected.size(); }))
        << sourceTraffic(peer, start).size();
    auto const got = sourceTraffic(peer, start);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].key, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(got[i].value, expected[i].second) << i;
    }
}

TEST(Mirror, DistanceIsStoredWithoutMovingThePuck)
{
    auto processor = makeInstance();
    auto mirror = makeMirror(*processor);
    UiPeer peer((unsigned short)processor->getUiInstance());
    auto const before = centreOf(*mirror, 0);
    ASSERT_EQ(peer.send(7, 3.5), ZEV::UI::Status::Success);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return mirror->getStoredPosition(0).distance == 3.5f; }));
    gui_test::pump(20); // a fixed time: the puck must NOT move
    EXPECT_EQ(centreOf(*mirror, 0), before);

    // A distance beyond float's range is clamped to it.
    ASSERT_EQ(peer.send(7, 1e300), ZEV::UI::Status::Success);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return mirror->getStoredPosition(0).distance == FLT_MAX; }));

    // The server drops values that are not finite; the mirror ignores NaN
    // anyway, handed to it as its client would.
    for (unsigned short key : { 5, 7 }) {
        ZEV::UI::Message nan { static_cast<unsigned short>(ZEV::UI::UIID::Spatialiser),
                               (unsigned short)processor->getUiInstance(), key, std::nan("") };
        mirror->uiOnMessageCallback(&nan);
    }
    gui_test::pump(20); // a fixed time: nothing must change
    EXPECT_EQ(mirror->getStoredPosition(0).distance, FLT_MAX);
    EXPECT_EQ(centreOf(*mirror, 0), before);
}

TEST(Mirror, InputTypeShowsItsPucksUnlessHidden)
{
    auto processor = makeInstance();
    auto mirror = makeMirror(*processor);
    UiPeer peer((unsigned short)processor->getUiInstance());
    auto visible = [&] {
        std::vector<int> shown;
        for (int i = 0; i < ZEV::PannerUI::kNumPucks; ++i)
            if (mirror->getHandles()[i]->isVisible())
                shown.push_back(i);
        return shown;
    };
    mirror->showAllHandles(true);
    ASSERT_EQ(peer.send(26, 4.0), ZEV::UI::Status::Success); // stereo
    EXPECT_TRUE(gui_test::pumpUntil([&] { return visible() == std::vector<int> { 0, 1 }; }));

    mirror->showAllHandles(false);
    ASSERT_EQ(peer.send(26, 8.0), ZEV::UI::Status::Success); // 7.0
    EXPECT_TRUE(gui_test::pumpUntil([&] { return mirror->getInputType() == 8; }));
    EXPECT_TRUE(gui_test::pumpUntil([&] { return visible().empty(); })) << "hidden pucks were shown";

    // Not an input type: ignored.
    ASSERT_EQ(peer.send(26, 12.0), ZEV::UI::Status::Success);
    gui_test::pump(100); // a fixed time: the type must NOT change
    EXPECT_EQ(mirror->getInputType(), 8);
}

TEST(Mirror, FocusAlphasAndNames)
{
    auto first = makeInstance();
    auto second = makeInstance();
    auto a = std::make_unique<EquirectPannerUiClient>((unsigned short)first->getUiInstance());
    auto b = std::make_unique<EquirectPannerUiClient>((unsigned short)second->getUiInstance());
    // Until the instance's name arrives, "Track n" with n = instance + 1.
    EXPECT_EQ(b->getMirrorName(), "Track " + juce::String(second->getUiInstance() + 1));
    EXPECT_TRUE(gui_test::pumpUntil([&] { return b->getMirrorName() == second->getUiName(); }))
        << b->getMirrorName();

    for (auto* puck : a->getHandles())
        EXPECT_NEAR(puck->getAlpha(), 0.5f, kAlphaStep);
    a->handleDragStarted(*a->getHandles()[0]);
    b->handleDragStarted(*b->getHandles()[1]);
    for (int i = 0; i < ZEV::PannerUI::kNumPucks; ++i) {
        EXPECT_NEAR(a->getHandles()[i]->getAlpha(), 0.5f, kAlphaStep);
        EXPECT_NEAR(b->getHandles()[i]->getAlpha(), 1.0f, kAlphaStep);
    }
    EXPECT_FALSE(a->getHandles()[0]->isHighlighted());
    EXPECT_TRUE(b->getHandles()[1]->isHighlighted());
    EXPECT_TRUE(b->isFocused());
    EXPECT_FALSE(a->isFocused());
    b->handleDragEnded(*b->getHandles()[1]);
    a->handleDragEnded(*a->getHandles()[0]);
}
