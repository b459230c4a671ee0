/*
 * Draws the equirectangular grid into images and inspects their pixels. The grid has to be cached
 * at a size before it has an image or paints anything, and it can also be hidden; the tests go
 * through these states in order. Line positions are found by counting inked pixels, labels by
 * looking for ink in small areas. The last test checks the layout of the opacity pop-up.
 */
#include "editor_test_support.h"

#include "spatialiser/editor/SharedUi.h"

namespace {

// Rows and columns of the grid image that carry line ink.
bool columnHasLine(const juce::Image& image, int x)
{
    // Any pixel that is not fully transparent counts. More than three quarters of the column must
    // be inked, 376 of 500 pixels for instance, so labels and crossing lines do not pass for a
    // line.
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        ink += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return ink > image.getHeight() * 3 / 4;
}

bool rowHasLine(const juce::Image& image, int y)
{
    int ink = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        ink += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return ink > image.getWidth() * 3 / 4;
}

// Angles map linearly to pixels: azimuth 45 is at (45 + 180) / 360 x 1000 = 625, and elevation 45
// at (90 - 45) / 180 x 500 = 125. Columns 560 and 200 down lie between lines and must stay clear.
TEST(EquirectOverlay, GridLinesAtTheirAngles)
{
    ZEV::EquirectGl2D grid;
    EXPECT_EQ(grid.getStaticImage(), nullptr);
    grid.cacheGraphics(1000.0f, 500.0f);
    ASSERT_NE(grid.getStaticImage(), nullptr);
    auto const& image = *grid.getStaticImage();
    EXPECT_EQ(image.getWidth(), 1000);
    EXPECT_EQ(image.getHeight(), 500);
    // Azimuth -180..180 across, elevation 90..-90 down (lines are 1 px wide,
    // drawn across pixel edges).
    for (int x : { 500, 750, 250, 625, 375, 875, 125 })
        EXPECT_TRUE(columnHasLine(image, x) || columnHasLine(image, x - 1)) << "azimuth line at x " << x;
    for (int y : { 250, 125, 375 })
        EXPECT_TRUE(rowHasLine(image, y) || rowHasLine(image, y - 1)) << "elevation line at y " << y;
    EXPECT_FALSE(columnHasLine(image, 560));
    EXPECT_FALSE(rowHasLine(image, 200));
}

TEST(EquirectOverlay, PolarLabelsMoveIntoThePicture)
{
    // Drawn alone, the label of elevation 90 sits with its top at y 10 and
    // that of -90 with its top at y 440.
    juce::Image image(juce::Image::ARGB, 1000, 500, true);
    juce::Graphics g(image);
    ZEV::EquirectGl2D::drawGrid(g, 1000.0f, 500.0f);
    // Columns 12 to 39 cover the labels but end well before the vertical line at 125, and the row
    // ranges used below avoid the horizontal lines at 125, 250 and 375. What is counted is
    // therefore label ink.
    auto inkInRows = [&](int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 12; x < 40; ++x)
                ink += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkInRows(10, 22), 0);   // "90°"
    EXPECT_GT(inkInRows(440, 452), 0); // "-90°"
    EXPECT_EQ(inkInRows(1, 9), 0);
}

TEST(EquirectOverlay, OpacityTable)
{
    ZEV::EquirectGl2D grid;
    EXPECT_FLOAT_EQ(grid.getOpacity(), 0.7f);
    // The input is a percentage, limited to 0..100 and scaled by 0.7: 40 gives 0.4 x 0.7 = 0.28,
    // 150 counts as 100, and -5 as 0.
    for (auto c : { std::pair<float, float> { 40.0f, 0.28f }, { 150.0f, 0.7f }, { -5.0f, 0.0f }, { 100.0f, 0.7f } }) {
        grid.setOpacity(c.first);
        EXPECT_NEAR(grid.getOpacity(), c.second, 1e-6) << c.first;
    }
}

TEST(EquirectOverlay, PaintDrawsOnlyACachedShownGrid)
{
    ZEV::EquirectGl2D grid;
    juce::Component owner;
    juce::Image canvas(juce::Image::ARGB, 200, 100, true);
    {
        // The inner scope ends the Graphics object before the canvas is read, so its drawing is
        // complete by then.
        juce::Graphics g(canvas);
        grid.paint(g, owner);
    }
    EXPECT_EQ(gui_test::inkCount(canvas), 0);
    grid.cacheGraphics(200.0f, 100.0f);
    // The grid is now cached but hidden, which must also paint nothing; caching alone does not
    // show it.
    grid.showGrid(false);
    {
        juce::Graphics g(canvas);
        grid.paint(g, owner);
    }
    EXPECT_EQ(gui_test::inkCount(canvas), 0);
    grid.showGrid(true);
    {
        juce::Graphics g(canvas);
        grid.paint(g, owner);
    }
    EXPECT_GT(gui_test::inkCount(canvas), 0);
}

TEST(EquirectOverlay, PopupCentresItsSlider)
{
    ZEV::SharedEquirectUi ui;
    auto& popup = ui.getOpacitySliderPopup();
    EXPECT_EQ(popup.getSlider().getWidth(), 380);
    EXPECT_EQ(popup.getSlider().getHeight(), 12);
    popup.setBounds(0, 0, 150, 30);
    // A margin of 4 on both sides leaves 150 - 8 = 142 for the width, and (30 - 12) / 2 = 9
    // centres the slider vertically.
    EXPECT_EQ(popup.getSlider().getBounds(), juce::Rectangle<int>(4, 9, 142, 12));
    EXPECT_DOUBLE_EQ(popup.getSlider().getValue(), 40.0);
    juce::Component parent;
    parent.setSize(800, 400);
    popup.applyDefaultBounds(parent);
    // The pop-up sits in the parent's top right corner: 800 - 241 = 559.
    EXPECT_EQ(popup.getBounds(), juce::Rectangle<int>(559, 0, 241, 44));
    ui.showOpacitySliderPopup(true);
    EXPECT_TRUE(popup.isVisible());
    ui.showOpacitySliderPopup(false);
    EXPECT_FALSE(popup.isVisible());
}

} // namespace
