// The breakout player's queue of instance events: 500 wait at most, and an
// event that finds the queue full is dropped while the waiting ones stay.
#include "BreakoutInstances.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <memory>

using ZEV::BreakoutPlayer;
using ZEV::SpatialiserState;
using breakout_test::event;

namespace {

constexpr int kCapacity = 500;

} // namespace

TEST(PlayerEventQueue, HoldsFiveHundredEventsAndDropsTheNextUntilHandled)
{
    ZEV::Audio::ZEVSpatialiser processor;
    ASSERT_TRUE(gui_test::pumpUntil([&] { return processor.getUiInstance() >= 0; }))
        << "the processor got no UI instance within 3 s";
    int const instance = processor.getUiInstance();
    BreakoutPlayer player;
    player.setSize(800, 400);

    // A "destroyed" event for an instance without a mirror changes nothing:
    // it only fills a place, so the last event alone decides the outcome.
    for (int i = 0; i < kCapacity - 1; ++i)
        player.onSpatialiserStateUpdate(event(1, instance));
    player.onSpatialiserStateUpdate(event(0, instance)); // the last place
    EXPECT_TRUE(player.updateClientConnections()) << "the 500th event was dropped";
    ASSERT_EQ(player.getMirrors().size(), 1u);

    for (int i = 0; i < kCapacity; ++i)
        player.onSpatialiserStateUpdate(event(0, instance)); // the mirror exists: no change
    player.onSpatialiserStateUpdate(event(1, instance)); // finds the queue full
    EXPECT_FALSE(player.updateClientConnections()) << "the 501st event was kept";
    EXPECT_EQ(player.getMirrors().size(), 1u);

    // Handled, the queue takes events again.
    player.onSpatialiserStateUpdate(event(1, instance));
    EXPECT_TRUE(player.updateClientConnections());
    EXPECT_TRUE(player.getMirrors().empty());
}
