/*
 * Lays out widgets with fixed sizes and checks the resulting bounds, then draws some of them into
 * images and checks single pixels, ink or whole pictures. Each test builds its own widgets, so the
 * tests share no state and can run in any order. The expected numbers are sums of margins, gaps
 * and child sizes, so a changed margin in a widget moves several of them at once. Pixels are
 * sampled at spots chosen to miss text and soft edges.
 */
#include "gui_test_support.h"

#include "framework/widgets/PluginLogos.h"

namespace {

using namespace ZEV;
using gui_test::snapshot;

// A child of known size that paints nothing, so sampled pixels show the container's own drawing.
struct Sized : juce::Component {
    Sized(int w, int h) { setSize(w, h); }
};

TEST(HeightAdaptiveCard, StacksChildrenBelowTheTitle)
{
    // The children keep their heights and lie 15 apart: 53 + 20 + 15 = 88, and 88 + 30 + 15 = 133
    // for the card. Without the title the first starts at 15, which moves everything up by 38.
    // Their width becomes 300 less 10 on each side.
    struct Case {
        bool titleHidden;
        int firstY, secondY, height;
    } const cases[] = { { false, 53, 88, 133 }, { true, 15, 50, 95 } };
    for (auto const& c : cases) {
        HeightAdaptiveCard card;
        Label title("t", "Source");
        Sized a(5, 20), b(5, 30);
        card.addAndMakeVisible(&title, { &a, &b });
        card.disableTitleSection(c.titleHidden);
        card.adaptHeight(7, 9, 300);
        EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(10, c.firstY, 280, 20));
        EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(10, c.secondY, 280, 30));
        EXPECT_EQ(card.getBounds(), juce::Rectangle<int>(7, 9, 300, c.height));
        // The card gives the label its id and bold font; the label was made with the name "t" and
        // neither of these.
        EXPECT_EQ(title.getComponentID(), "title");
        EXPECT_TRUE(title.getFont().isBold());
    }
}

TEST(HeightAdaptiveCard, PaintsTitleStripAndAccentBorder)
{
    HeightAdaptiveCard card;
    // The title is empty so that no letter can cover the sampled pixels.
    Label title("t", "");
    Sized a(5, 40);
    card.addAndMakeVisible(&title, { &a });
    card.adaptHeight(0, 0, 200);
    auto image = snapshot(card);
    // The border is translucent, so the expected colour is the accent at 78 % blended over the
    // card's background.
    EXPECT_PIXEL(image, 100, 0, Colours::CardBackground.overlaidWith(Colours::PrimaryOne.withMultipliedAlpha(0.78f)));
    EXPECT_PIXEL(image, 3, 20, Colours::CardTitle);
    EXPECT_PIXEL(image, 3, 40, Colours::CardBackground);
}

TEST(WidthAdaptiveCard, PlacesChildrenSideBySide)
{
    WidthAdaptiveCard card;
    Label title("t", "Meter");
    Sized a(30, 1), b(40, 1);
    card.addAndMakeVisible(&title, { &a, &b });
    // The widths add up from the left: 15 + 30 + 10 = 55 for the second child, and 55 + 40 + 10 =
    // 105 for the card. The card is 15 lower than the height passed in, 185 for 200.
    card.adaptWidth(5, 6, 200);
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(15, 53, 30, 127));
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(55, 53, 40, 127));
    EXPECT_EQ(card.getBounds(), juce::Rectangle<int>(5, 6, 105, 185));
    EXPECT_EQ(title.getX(), 10);
    EXPECT_EQ(title.getWidth(), 105);
}

TEST(TabbedComponent, TabBarAndContentGeometry)
{
    TabbedComponent tabs;
    Sized one(1, 1), two(1, 1), three(1, 1);
    // The last argument tells JUCE not to delete the content, which lives on the stack here.
    tabs.addTab("1", juce::Colours::transparentBlack, &one, false);
    tabs.addTab("2", juce::Colours::transparentBlack, &two, false);
    tabs.addTab("3", juce::Colours::transparentBlack, &three, false);
    tabs.setSize(400, 300);
    tabs.resized();
    auto& bar = tabs.getTabbedButtonBar();
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(10, 10, 390, 40));
    EXPECT_EQ(one.getBounds(), juce::Rectangle<int>(0, 75, 400, 225));
    // The third tab is not in front, yet its content has the full area already.
    EXPECT_EQ(three.getBounds(), juce::Rectangle<int>(0, 75, 400, 225));
    // Badges as wide as the bar is deep; an overlap of -5 leaves 5 pixels between them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar.getTabButton(i)->getBounds(), juce::Rectangle<int>(45 * i, 0, 40, 40)) << "tab " << i;

    auto image = snapshot(tabs);
    // The first badge's centre is at (30, 30); 12 pixels higher is still inside its radius of 20
    // but clear of the digit.
    EXPECT_PIXEL(image, 10 + 20, 10 + 20 - 12, Colours::PrimaryOne); // front badge, above its text
    EXPECT_PIXEL(image, 10 + 45 + 20, 10 + 20 - 12, Colours::CardTitle);
    // About 27 pixels from the badge's centre, so the corner of its square stays unpainted.
    EXPECT_PIXEL(image, 10 + 1, 10 + 1, Colours::CardBackground); // outside the round badge
    EXPECT_PIXEL(image, 200, 0, Colours::PrimaryOne);
    EXPECT_PIXEL(image, 200, 55, Colours::CardBackground);
}

TEST(ShapeButton, TransparentBackgroundNeverShowsHoverOrPress)
{
    ShapeButton button("b");
    button.setSize(30, 30);
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    // The last colour is the background. paintButton is called directly, so hover and press need
    // no mouse.
    button.setButtonColours({}, {}, {}, {}, {}, juce::Colours::transparentBlack);
    for (bool down : { false, true }) {
        juce::Graphics g(image);
        button.paintButton(g, true, down);
        EXPECT_EQ(image.getPixelAt(1, 15).getAlpha(), 0);
    }
    // The same image serves again, since the transparent passes left this spot empty. With a
    // visible background, hover must shift its colour slightly.
    button.setButtonColours({}, {}, {}, {}, {}, Colours::CardBackground);
    juce::Graphics g(image);
    button.paintButton(g, true, false);
    EXPECT_PIXEL(image, 1, 15, Colours::CardBackground.contrasting(0.05f));
}

TEST(ToolbarButton, ToggledOnTakesTheAccentAndItsSecondPath)
{
    ToolbarButton button("grid");
    juce::Path square, disc;
    square.addRectangle(0, 0, 10, 10);
    disc.addEllipse(0, 0, 10, 10);
    button.setPaths(square, disc);
    button.useAsToggle(true);
    button.setSize(40, 40);
    button.resized();
    auto off = snapshot(button);
    // The border takes 12 of the 40 pixels on each side, so the shape spans 12 to 28. The disc has
    // a radius of 8 about (20, 20), and this corner pixel is about 9 away from that centre.
    EXPECT_PIXEL(off, 13, 13, juce::Colours::white); // square corner, inside the 30 % border
    button.setToggleState(true, juce::dontSendNotification);
    auto on = snapshot(button);
    EXPECT_PIXEL(on, 20, 20, Colours::PrimaryOne);
    EXPECT_FALSE(gui_test::near(on.getPixelAt(13, 13), Colours::PrimaryOne)); // disc leaves the corner
}

TEST(VerticalToolbar, StacksSquares)
{
    VerticalToolbar bar;
    Sized a(1, 1), b(1, 1);
    // The size is set first: the bounds are read right after the children are added, without
    // another resize. The width of 30 sets the squares, and 2 + 30 + 2 = 34 places the second.
    bar.setSize(30, 200);
    bar.addAndMakeVisible(std::vector<juce::Component*> { &a, &b });
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(0, 2, 30, 30));
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(0, 34, 30, 30));
}

TEST(CancelButton, DrawsAGreyDiscWithACross)
{
    CancelButton button("x");
    button.setSize(40, 40);
    auto image = snapshot(button);
    EXPECT_TRUE(gui_test::near(image.getPixelAt(20, 20), juce::Colour(220, 220, 220), 12)); // anti-aliased 1-pixel line
    EXPECT_PIXEL(image, 20, 12, juce::Colour(57, 57, 57));
    EXPECT_EQ(image.getPixelAt(20, 3).getAlpha(), 0);
}

TEST(Footer, FormatAndVersionInTwo70By40Boxes)
{
    // A new version number has to be changed here and in the text drawn below.
    EXPECT_STREQ(SpatialiserVersion, "3.3.3");
    ZEVFooter footer;
    footer.setSize(300, 40);
    // Both start as true, so a false can only come from the footer: clicks pass through it to what
    // lies beneath.
    bool self = true, children = true;
    footer.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);

    // The reference is drawn with the same font and calls on the same machine, so the comparison
    // does not depend on which fonts are installed.
    juce::Image expected(juce::Image::ARGB, 300, 40, true);
    {
        juce::Graphics g(expected);
        g.setFont(juce::Font(12.0f));
        g.setColour(Colours::DisabledText.withAlpha(0.5f));
        g.drawText("ambiX", juce::Rectangle<int>(0, 0, 70, 40), juce::Justification::centredLeft, true);
        g.setColour(Colours::CardTitle.withMultipliedBrightness(1.1f));
        g.drawText("v3.3.3", juce::Rectangle<int>(230, 0, 70, 40), juce::Justification::centredRight, true);
    }
    auto const image = snapshot(footer);
    EXPECT_TRUE(gui_test::samePixels(image, expected));
    // The texts sit inside their boxes: nothing between them.
    EXPECT_EQ(gui_test::inkCount(image.getClippedImage({ 70, 0, 160, 40 })), 0);
    // Two blank pictures would also be equal, so each box must hold some ink.
    EXPECT_GT(gui_test::inkCount(image.getClippedImage({ 0, 0, 70, 40 })), 20);
    EXPECT_GT(gui_test::inkCount(image.getClippedImage({ 230, 0, 70, 40 })), 20);
}

// The smallest rectangle around the pixels near a colour, or around whatever is not fully
// transparent when the colour itself is transparent; empty when nothing matches. The first hit
// replaces the empty rectangle, because a union with it would stretch to the origin. Hits at (5,
// 5) and (7, 6) give (5, 5, 3, 2).
juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> r;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (colour.isTransparent() ? image.getPixelAt(x, y).getAlpha() > 0
                                       : gui_test::near(image.getPixelAt(x, y), colour, 2))
                r = r.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : r.getUnion({ x, y, 1, 1 });
    return r;
}

TEST(Logos, LogoAtTheRightEdgeMarkToItsLeftScaledWithTheHeight)
{
    // Below the artwork's own height (20) the height limits the scale.
    SpatialiserLogo logo;
    logo.setSize(400, 8);
    auto const small = snapshot(logo);
    logo.setSize(400, 16);
    auto const large = snapshot(logo);

    // Softened edge pixels are not white enough to count, so the crops for the mark stop one
    // column short of the logo.
    auto const logoSmall = inkBounds(small, juce::Colours::white);
    auto const logoLarge = inkBounds(large, juce::Colours::white);
    // The mark: whatever is drawn left of the logo.
    auto const markSmall = inkBounds(small.getClippedImage({ 0, 0, logoSmall.getX() - 1, 8 }), {});
    auto const markLarge = inkBounds(large.getClippedImage({ 0, 0, logoLarge.getX() - 1, 16 }), {});
    // Without these, two empty rectangles would pass the doubling checks as 0 and 0.
    ASSERT_FALSE(logoSmall.isEmpty());
    ASSERT_FALSE(markSmall.isEmpty());
    EXPECT_GE(logoSmall.getX(), 400 - 120); // in the right-hand strip as wide as the artwork (118)
    EXPECT_LT(markSmall.getRight(), logoSmall.getX());
    // Doubling the height from 8 to 16 must double the artwork; the tolerance covers edges that
    // fall between pixels.
    EXPECT_NEAR(logoLarge.getHeight(), 2 * logoSmall.getHeight(), 2);
    EXPECT_NEAR(logoLarge.getWidth(), 2 * logoSmall.getWidth(), 3);
    EXPECT_NEAR(markLarge.getHeight(), 2 * markSmall.getHeight(), 2);
}

TEST(Logos, ComponentAsWideAsTheLogoShowsOnlyTheLogo)
{
    // The loop deletes each logo itself. The checks inside it are EXPECTs, which carry on after a
    // failure, so the delete is still reached.
    juce::Component* logos[] = { new SpatialiserLogo, new ControlLogo, new ConverterLogo, new MixLoudnessLogo,
                                 new StereoLoudnessLogo };
    for (auto* logo : logos) {
        // A narrow component gives the logo its whole width; the mark's
        // strip lies left of the component and is clipped away.
        logo->setSize(60, 30);
        auto const image = snapshot(*logo);
        EXPECT_GT(gui_test::inkCount(image), 50);
        EXPECT_TRUE(inkBounds(image, Colours::SonaviLogo).isEmpty());
        delete logo;
    }
}

} // namespace
