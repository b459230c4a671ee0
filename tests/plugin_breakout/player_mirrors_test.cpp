// The breakout player's mirrors: instance events become one mirror per
// instance with named pucks and labels under them, shown in the flat
// projection and hidden in the sphere.
#include "BreakoutInstances.h"
#include "spatialiser/video/SharedGlRenderer.h"

#include <memory>

using ZEV::BreakoutPlayer;
using ZEV::SpatialiserState;

using breakout_test::event;
using breakout_test::makeInstance;

// Both events sit in the queue until updateClientConnections drains them in one pass, oldest
// first. The created event (0) and the destroyed event (1) name the same instance, so they cancel
// out there, and neither a mirror nor a label may remain.
TEST(PlayerMirrors, CreatedThenDestroyedWhileHiddenLeavesNoMirror)
{
    auto processor = makeInstance();
    BreakoutPlayer player;
    player.setSize(800, 400);
    player.onSpatialiserStateUpdate(event(0, processor->getUiInstance()));
    player.onSpatialiserStateUpdate(event(1, processor->getUiInstance()));
    gui_test::pump(50); // hidden: nothing handles the queue
    EXPECT_TRUE(player.getMirrors().empty());
    (void)player.updateClientConnections();
    EXPECT_TRUE(player.getMirrors().empty());
    EXPECT_EQ(player.getLabels().size(), 0);
    EXPECT_EQ(player.getNumChildComponents(), 1); // the opacity popup only
}

// A repeated created event for a known instance must not add a second mirror: there are seven
// labels after draining, not fourteen. updateClientConnections returns true when draining changed
// the mirrors and false on an empty queue.
TEST(PlayerMirrors, TwoCreatedEventsMakeOneNamedMirror)
{
    auto processor = makeInstance();
    int const instance = processor->getUiInstance();
    BreakoutPlayer player;
    player.setSize(800, 400);
    player.onSpatialiserStateUpdate(event(0, instance));
    player.onSpatialiserStateUpdate(event(0, instance));
    EXPECT_TRUE(player.updateClientConnections());
    ASSERT_EQ(player.getMirrors().size(), 1u);
    ASSERT_EQ(player.getLabels().size(), 7);
    auto& mirror = *player.getMirrors().front();
    // Both numbers in a name count from one: instance 0 gives "Track 1.1" for its first puck and
    // "Track 1.7" for its last. The mirror reference is used only up to here, before the destroyed
    // event below removes the mirror.
    for (int i = 0; i < 7; ++i) {
        auto const expected = "Track " + juce::String(instance + 1) + "." + juce::String(i + 1);
        EXPECT_EQ(mirror.getHandles()[i]->getName(), expected);
        EXPECT_EQ(player.getLabels()[i]->getText(), expected);
        EXPECT_EQ(player.getLabels()[i]->getUiInstance(), instance);
    }
    // The instance's name message renames every puck to the bare name.
    EXPECT_TRUE(gui_test::pumpUntil([&] { return player.getLabels()[3]->getText() == processor->getUiName(); }))
        << player.getLabels()[3]->getText();

    player.onSpatialiserStateUpdate(event(1, instance));
    EXPECT_TRUE(player.updateClientConnections());
    EXPECT_TRUE(player.getMirrors().empty());
    EXPECT_EQ(player.getLabels().size(), 0);
    EXPECT_FALSE(player.updateClientConnections());
}

TEST(PlayerMirrors, LabelsSitUnderTheirPucksAndFollowTheProjection)
{
    auto processor = makeInstance();
    BreakoutPlayer player;
    player.setSize(800, 400);
    player.onSpatialiserStateUpdate(event(0, processor->getUiInstance()));
    ASSERT_TRUE(player.updateClientConnections());
    auto& mirror = *player.getMirrors().front();
    auto& puck = *mirror.getHandles()[0];
    auto& label = *player.getLabels()[0];

    player.setMode(BreakoutPlayer::Flat);
    gui_test::pump(50);
    EXPECT_TRUE(puck.isVisible()); // input type 0 uses one source
    EXPECT_FALSE(mirror.getHandles()[1]->isVisible());
    EXPECT_TRUE(label.isVisible());
    EXPECT_FALSE(player.getLabels()[1]->isVisible());
    // The label is 100 wide and 20 high, centred on the puck with a gap of 2. A puck at x 290 that
    // is 20 wide with its bottom at 160 puts it at x 290 + 10 - 50 = 250, y 162.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(puck.getX() + puck.getWidth() / 2 - 50,
                                                      puck.getBottom() + 2, 100, 20));
    // No messages are pumped between the move and the check, so the label has to follow within the
    // call.
    puck.setPuckCentre(300, 150);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(puck.getX() + puck.getWidth() / 2 - 50,
                                                      puck.getBottom() + 2, 100, 20));

    player.setMode(BreakoutPlayer::Sphere);
    EXPECT_FALSE(puck.isVisible());
    EXPECT_FALSE(label.isVisible());
    EXPECT_FALSE(mirror.isVisible());
}
