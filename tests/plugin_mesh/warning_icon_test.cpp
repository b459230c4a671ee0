// The embedded warning sign decodes as a small square image: transparent
// corners, amber inside the triangle, dark on the exclamation mark.
#include "Icons.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

TEST(WarningIcon, DecodesAsAnAmberTriangleWithADarkMark)
{
    juce::Image const icon = juce::ImageFileFormat::loadFrom(Icons::warning_icon_png, size_t(Icons::warning_icon_pngSize));
    ASSERT_TRUE(icon.isValid());
    ASSERT_EQ(icon.getWidth(), 32);
    ASSERT_EQ(icon.getHeight(), 32);
    EXPECT_EQ(icon.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(icon.getPixelAt(31, 0).getAlpha(), 0);
    auto const body = icon.getPixelAt(9, 26); // left of the dot, inside the triangle
    EXPECT_EQ(body.getAlpha(), 255);
    EXPECT_GT(body.getRed(), 200);
    EXPECT_GT(body.getGreen(), 150);
    EXPECT_LT(body.getBlue(), 60);
    auto const mark = icon.getPixelAt(16, 15);
    EXPECT_EQ(mark.getAlpha(), 255);
    EXPECT_LT(mark.getBrightness(), 0.3f);
}
