// The 2D map's geometry against its closed form, zoom, grid key, bubble
// text, the pucks' faces, and the map written as a PNG to look at.
#include "panner_rig.h"

#include "spatialiser/editor/Panner2d.h"

#include <cmath>

namespace {

using namespace ZEV;
using Src = Audio::Source;

// The processor is declared before the panner because the panner is built on it and must be
// destroyed first. At 500 x 500 pixels a 10 m map has 50 pixels to the metre, which the fixed
// pixel values below rely on.
struct MapFixture : ::testing::Test {
    Audio::ZEVSpatialiser processor;
    Panner2d panner { processor };
    void SetUp() override { panner.setSize(500, 500); }
};

TEST_F(MapFixture, PositionsAndPointsMapBothWaysAtEveryZoom)
{
    // The map size is stored in the processor without refreshing the panner, so both conversions
    // have to read it at the time of the call.
    for (float mapSize : { 10.0f, 30.0f, 100.0f }) {
        processor.mapSize.store(mapSize);
        for (float azimuth : { -170.0f, -90.0f, -30.0f, 0.0f, 45.0f, 90.0f, 135.0f }) {
            for (float distance : { 0.5f, 2.5f, 4.0f }) {
                auto const p = panner.getPixelPosition({ azimuth, 10.0f, distance });
                // Azimuth 0 points up the screen and positive azimuths go to the right. For 90
                // degrees and 2.5 m on a 10 m map, x = (2.5 + 5) / 10 * 500 = 375 and y = 250.
                double const a = azimuth * M_PI / 180.0;
                EXPECT_NEAR(p.x, (std::sin(a) * distance + mapSize / 2) / mapSize * 500, 1e-3);
                EXPECT_NEAR(p.y, (mapSize / 2 - std::cos(a) * distance) / mapSize * 500, 1e-3);
                auto const back = panner.getSourcePosition(p);
                EXPECT_NEAR(back.azimuth, azimuth, 1e-3);
                EXPECT_NEAR(back.distance, distance, 1e-4);
                // The map has no height: the 10 degrees given on the way in do not move the point,
                // and the way back gives 0.
                EXPECT_EQ(back.elevation, 0.0f);
            }
        }
    }
    processor.mapSize.store(10.0f);
    auto const right = panner.getPixelPosition({ 90.0f, 0.0f, 2.5f });
    EXPECT_NEAR(right.x, 375.0f, 1e-3f);
    EXPECT_NEAR(right.y, 250.0f, 1e-3f);
    auto const front = panner.getSourcePosition({ 250, 125 });
    EXPECT_NEAR(front.azimuth, 0.0f, 1e-6);
    EXPECT_NEAR(front.distance, 2.5f, 1e-6);
    // Here v = 5 - 400 / 50 = -3. With u exactly 0 the angle must come out as +180; a u of
    // negative zero would turn it into -180.
    EXPECT_EQ(panner.getSourcePosition({ 250, 400 }).azimuth, 180.0f); // straight down, u exactly 0
}

TEST_F(MapFixture, ZoomStepsTenMetresBetweenTenAndAHundred)
{
    struct Case {
        float from;
        bool in;
        float to;
    };
    // Sizes off the ten-metre grid end on the limits: 15 in would be 5 and becomes 10, 95 out
    // would be 105 and becomes 100. At 10 and 100 the step outwards from the range changes
    // nothing.
    for (auto c : { Case { 10, true, 10 }, { 20, true, 10 }, { 15, true, 10 }, { 100, false, 100 }, { 95, false, 100 },
                    { 10, false, 20 } }) {
        processor.mapSize.store(c.from);
        c.in ? panner.zoomIn() : panner.zoomOut();
        EXPECT_EQ(processor.mapSize.load(), c.to) << c.from << (c.in ? " in" : " out");
    }
}

TEST_F(MapFixture, BubbleShowsTruncatedAzimuthAndDistanceToOneDecimal)
{
    // The azimuth is cut towards zero, so -45.9 reads -45 where rounding down would give -46. The
    // distance is rounded, 2.46 to 2.5.
    EXPECT_EQ(panner.getBubbleDescriptionForHandle({ 45.7f, 0.0f, 2.46f }), "45, 2.5");
    EXPECT_EQ(panner.getBubbleDescriptionForHandle({ -45.9f, 0.0f, 1.0f }), "-45, 1.0");
}

TEST_F(MapFixture, KeyGTogglesTheGridFlagButIsNotHandled)
{
    ASSERT_TRUE(processor.panner2dGridVisible.load());
    // A false return lets JUCE offer the key to the parent components. The key changes the
    // processor's flag only; the panner keeps its own copy until updateUiFromProcessor.
    EXPECT_FALSE(panner.keyPressed(juce::KeyPress('g')));
    EXPECT_FALSE(processor.panner2dGridVisible.load());
    EXPECT_TRUE(panner.isGridVisible()); // until the next refresh
    panner.updateUiFromProcessor();
    EXPECT_FALSE(panner.isGridVisible());
    EXPECT_FALSE(panner.keyPressed(juce::KeyPress('h')));
    EXPECT_FALSE(processor.panner2dGridVisible.load());
}

TEST(Puck, LatchedItGrowsToThirtyTwoAndUnlatchedBackToTwentyAfterSixPaints)
{
    juce::Component parent;
    parent.setSize(200, 200);
    // The two pucks point at each other so that latching either one shows on both. The test
    // latches through one and unlatches through the other.
    PannerTracker puck(0), twin(0);
    puck.twin = &twin;
    twin.twin = &puck;
    parent.addAndMakeVisible(puck);
    puck.setPuckCentre(100, 100);
    puck.setSize(20, 20);
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    // The size moves by 2 pixels per paint, so paint is called directly to make the number of
    // steps exact: 20 + 5 * 2 = 30, and the sixth paint reaches 32. The image's content is not
    // looked at.
    auto paints = [&](int n) {
        for (int i = 0; i < n; ++i) {
            juce::Graphics g(image);
            puck.paint(g);
        }
    };
    paints(3);
    EXPECT_EQ(puck.getWidth(), 20);
    puck.setLatched(true);
    EXPECT_TRUE(twin.isLatched());
    paints(5);
    EXPECT_EQ(puck.getWidth(), 30);
    paints(1);
    EXPECT_EQ(puck.getBounds(), juce::Rectangle<int>(84, 84, 32, 32)); // still centred
    paints(3);
    EXPECT_EQ(puck.getWidth(), 32);
    twin.setLatched(false);
    EXPECT_FALSE(puck.isLatched());
    paints(6);
    EXPECT_EQ(puck.getBounds(), juce::Rectangle<int>(90, 90, 20, 20));
}

TEST(Puck, ZeroDragLeavesItAndTrackingGrowsTheRegionOnce)
{
    juce::Component parent;
    parent.setSize(300, 300);
    PannerTracker puck(1);
    parent.addAndMakeVisible(puck);
    puck.setBounds(0, 0, 20, 20);
    puck.setPuckCentre(100, 100);
    // Highlighting fixes the centre that later drag offsets count from, here (100, 100). After the
    // move to (120, 110) a drag of (5, -5) therefore gives (105, 95), not (125, 105), while a zero
    // drag leaves the puck where it is.
    puck.highlight(true);
    puck.setPuckCentre(120, 110);
    puck.setPuckDragging(0, 0);
    EXPECT_EQ(puck.getPuckCentre(), juce::Point<float>(120, 110));
    puck.setPuckDragging(5, -5);
    EXPECT_EQ(puck.getPuckCentre(), juce::Point<float>(105, 95));

    puck.setTracking(true);
    // The second call must not enlarge the region again. Once is 20 + 50 = 70 wide and 20 + 30 =
    // 50 high around the centre (105, 95), which puts the corner at (70, 70).
    puck.setTracking(true);
    EXPECT_TRUE(gui_test::pumpUntil([&] { return puck.isTracking() && puck.getWidth() == 70; }, 2000));
    EXPECT_EQ(puck.getBounds(), juce::Rectangle<int>(70, 70, 70, 50));
}

TEST_F(MapFixture, TheMapIsDrawnAndWrittenForALook)
{
    processor.setInputType(FivePointZero);
    float const azimuths[] = { -30, 0, 30, -110, 110 };
    for (int i = 0; i < 5; ++i) {
        processor.getAudioSource(i).getParameter(Src::Azimuth)->setDenormalisedValue(azimuths[i], false);
        processor.getAudioSource(i).getParameter(Src::Distance)->setDenormalisedValue(1.5f + 0.5f * i, false);
        processor.getAudioSource(i).getParameter(Src::DirectionalSourceYaw)->setDenormalisedValue(azimuths[i] + 180, false);
        processor.getAudioSource(i).getParameter(Src::DirectionalCoverageAngle)->setDenormalisedValue(90.0f, false);
    }
    panner.updateUiFromProcessor();
    panner.setDirectionalFiltersEnabled(1, true);
    panner.setDirectionalFiltersEnabled(3, true);
    panner.getHandles()[2]->highlight(true);
    panner.setListenerYaw(0.5f);
    auto const image = gui_test::snapshot(panner);

    // Listener dot, a highlighted puck filled in its colour, the background.
    EXPECT_PIXEL(image, 250, 250, juce::Colours::white);
    auto const c2 = panner.getHandles()[2]->getPuckCentre();
    EXPECT_PIXEL(image, static_cast<int>(c2.x) - 6, static_cast<int>(c2.y), Colours::Palette[2]);
    // This point is 2 m to the left and 4.2 m ahead, about 4.7 m out, beyond the farthest puck at
    // 3.5 m.
    EXPECT_PIXEL(image, 150, 40, Colours::CardBackground);

    auto const file = juce::File(ZEV_BINARY_DIR).getChildFile("gallery/panners_2d.png");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    (void)file.deleteFile();
    // JUCE opens an existing file at its end, so without the delete above a second run would
    // append its PNG to the old one.
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

} // namespace
