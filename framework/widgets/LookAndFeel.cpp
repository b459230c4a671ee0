/*
 * Gives JUCE's standard widgets the suite's flat dark look. The constructor fills a colour table,
 * which the drawing methods read back through findColour beside fixed palette colours, and the
 * accent colour marks the active state of toggles, ticks and the front tab. A slider is handled in
 * steps: createSliderTextBox makes its value box, getSliderLayout splits its area between box and
 * track, and the background and thumb methods paint the track, all with the same thumb radius. One
 * heap instance serves as the default and clears the shared pointer when it is destroyed.
 */
#include "framework/widgets/LookAndFeel.h"

#include "framework/widgets/GuiButtons.h"
#include "framework/widgets/GuiSlider.h"

#include <cmath>

namespace ZEV {
namespace {

// Null until installAsDefault runs and again once the instance is destroyed, so a later call can
// build a new one instead of using a dead pointer.
LookAndFeel* bundleLookAndFeel = nullptr;

juce::Font arial(float height, int style = juce::Font::plain) { return juce::Font("Arial", height, style); }

// Factor for the alpha of text and slider segments, so disabled widgets keep their colours but
// fade to about a third.
float enabledAlpha(const juce::Component& c) { return c.isEnabled() ? 1.0f : 0.35f; }

bool isBarStyle(const juce::Slider& slider)
{
    return slider.getSliderStyle() == juce::Slider::LinearBar
        || slider.getSliderStyle() == juce::Slider::LinearBarVertical;
}

} // namespace

LookAndFeel::LookAndFeel()
{
    setDefaultSansSerifTypefaceName("Arial");
    setColour(juce::ScrollBar::thumbColourId, Colours::CardTitle);
    setColour(juce::HyperlinkButton::textColourId, juce::Colours::lightblue);
    setColour(juce::TextButton::buttonColourId, Colours::PrimaryOne);
    setColour(juce::TextButton::buttonOnColourId, Colours::PrimaryOne);
    setColour(juce::TextButton::textColourOnId, Colours::MenuBarText);
    setColour(juce::TextButton::textColourOffId, Colours::MenuBarText);
    setColour(juce::Slider::thumbColourId, juce::Colours::white);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::textBoxHighlightColourId, juce::Colours::lightgrey);
    setColour(juce::Slider::textBoxTextColourId, Colours::PrimaryOne);
    setColour(juce::Slider::trackColourId, Colours::PrimaryOne);
    setColour(juce::TextEditor::textColourId, Colours::CardBackground);
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // These three copy slider colours at this moment, so they must follow the slider entries
    // above; placed earlier they would pick up the base class's values. Later changes to the
    // slider entries don't carry over.
    setColour(juce::TextEditor::outlineColourId, findColour(juce::Slider::textBoxOutlineColourId));
    setColour(juce::TextEditor::highlightColourId, findColour(juce::Slider::textBoxHighlightColourId));
    setColour(juce::TextEditor::backgroundColourId, findColour(juce::Slider::textBoxBackgroundColourId));
    setColour(juce::TooltipWindow::backgroundColourId, Colours::TooltipBackground);
    setColour(juce::TooltipWindow::textColourId, Colours::ComponentBackground);
    setColour(juce::AlertWindow::backgroundColourId, Colours::CardBackground);
    setColour(juce::AlertWindow::textColourId, Colours::MenuBarText);
    setColour(accentColourId, Colours::PrimaryOne);
}

LookAndFeel::~LookAndFeel()
{
    // Only the shared instance clears the pointer; destroying some other LookAndFeel leaves the
    // default in place.
    if (bundleLookAndFeel == this)
        bundleLookAndFeel = nullptr;
}

LookAndFeel& LookAndFeel::installAsDefault()
{
    // Nothing here deletes the object: as a DeletedAtShutdown it is destroyed by JUCE at shutdown.
    // The test and the assignment aren't locked, hence the one-thread rule.
    if (bundleLookAndFeel == nullptr)
        bundleLookAndFeel = new LookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel(bundleLookAndFeel);
    return *bundleLookAndFeel;
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // The default sans-serif name stands for "Arial" here.
    juce::Font f(font);
    // Only the name is swapped, on a copy, so a request for 13-pixel bold Arial keeps its height
    // and style. Other typeface names pass through unchanged.
    if (f.getTypefaceName() == juce::Font::getDefaultSansSerifFontName() || f.getTypefaceName() == "Arial")
        f.setTypefaceName("Liberation Sans");
    return juce::Font::getDefaultTypefaceForFont(f);
}

int LookAndFeel::getDefaultScrollbarWidth() { return 15; }

void LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                       bool isMouseOver, bool isButtonDown)
{
    auto colour = background;
    // Pressed is tested before hover because a pressed button usually has the mouse over it too.
    // The pressed shift, 0.02, is smaller than the hover shift, 0.05, so a click moves the colour
    // back towards the base.
    if (isButtonDown)
        colour = colour.contrasting(0.02f);
    else if (isMouseOver)
        colour = colour.contrasting(0.05f);
    g.setColour(colour);
    g.fillRect(button.getLocalBounds());

    // Other buttons fail the cast and get no border, so this method can serve any button type.
    if (auto* action = dynamic_cast<ActionTextButton*>(&button); action != nullptr && action->isBorderShown()) {
        g.setColour(action->getBorderColour());
        g.drawRect(button.getLocalBounds(), 1);
    }
}

juce::Font LookAndFeel::getTextButtonFont(juce::TextButton&, int) { return arial(13.0f); }

void LookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    bool const on = button.getToggleState();
    g.setColour(on ? Colours::ToggleActiveStateBackground : Colours::CardBackground);
    g.fillRect(button.getLocalBounds());

    // The knob is a square half as wide as the switch. For a 22 by 11 switch the side is 11, and
    // the knob covers x 0 to 11 when off and 11 to 22 when on. A disabled switch loses its state
    // colour, but the knob's place and the background still tell on from off.
    int const side = button.getWidth() / 2;
    if (!button.isEnabled())
        g.setColour(Colours::Disabled);
    else
        g.setColour(on ? findColour(accentColourId) : juce::Colours::white);
    g.fillRect(on ? side : 0, 0, side, side);
}

void LookAndFeel::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                              bool ticked, bool isEnabled, bool, bool)
{
    g.setColour(juce::Colours::white.withAlpha(0.75f));
    g.drawRect(x, y, w, h, 1.0f);
    if (!ticked)
        return;

    // The tick is outlined in small units and then scaled by w / 7 across, so in a box 14 pixels
    // wide its three points lie 3, 6 and 12 pixels right of x.
    juce::Path tick;
    tick.startNewSubPath(1.5f, 3.0f);
    tick.lineTo(3.0f, 6.0f);
    tick.lineTo(6.0f, 0.0f);
    tick.applyTransform(juce::AffineTransform::scale(w / 7.0f, h / 14.0f).translated(x, h * 3.0f / 14.0f));
    g.setColour(isEnabled ? findColour(accentColourId) : juce::Colours::grey);
    g.strokePath(tick, juce::PathStrokeType(2.0f));
}

juce::Font LookAndFeel::getAlertWindowMessageFont() { return arial(14.0f); }

juce::Font LookAndFeel::getAlertWindowFont() { return arial(14.0f); }

void LookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                  double progress, const juce::String& text)
{
    auto const background = bar.findColour(juce::ProgressBar::backgroundColourId);
    auto const foreground = juce::Colours::lightgrey;
    g.fillAll(background);

    // Only 0 up to but not including 1 counts as known progress; a negative value or 1.0 itself
    // takes the striped branch. The bar keeps a one-pixel margin, so at width 102 a progress of
    // 0.25 draws 25 of 100 pixels.
    if (progress >= 0.0 && progress < 1.0) {
        drawGlassLozenge(g, 1.0f, 1.0f, (float)juce::jlimit(0.0, width - 2.0, progress * (width - 2.0)),
                         (float)(height - 2), foreground, 0.5f, 0.0f, true, true, true, true);
    } else {
        // Unknown progress: stripes moving one pixel every 15 ms.
        g.setColour(foreground);
        int const stripeWidth = height * 2;
        // The offset wraps after one stripe period, so the motion repeats without a jump: at
        // height 20 the period is 40 pixels, or 600 ms. The stripes start that far left of the
        // edge and lean left by the bar's height, which is why the loop runs one period past the
        // right edge.
        int const position = stripeWidth > 0 ? (int)(juce::Time::getMillisecondCounter() / 15) % stripeWidth : 0;
        juce::Path stripes;
        for (float sx = (float)-position; sx < (float)(width + stripeWidth); sx += (float)stripeWidth)
            stripes.addQuadrilateral(sx, 0.0f, sx + (float)stripeWidth * 0.5f, 0.0f, sx, (float)height,
                                     sx - (float)stripeWidth * 0.5f, (float)height);
        // An image needs a positive width and height, so an empty bar skips this step.
        if (width > 0 && height > 0) {
            juce::Image lozenge(juce::Image::ARGB, width, height, true);
            {
                // The inner scope ends this Graphics before the image is used as a fill. Filling
                // the stripes with a picture of the full lozenge makes them look cut out of one
                // glassy bar.
                juce::Graphics lg(lozenge);
                drawGlassLozenge(lg, 1.0f, 1.0f, (float)(width - 2), (float)(height - 2), foreground, 0.5f, 0.0f,
                                 true, true, true, true);
            }
            g.setTiledImageFill(lozenge, 0, 0, 0.85f);
            g.fillPath(stripes);
        }
    }

    if (text.isNotEmpty()) {
        // Picks a colour that stands out from both, since the text can lie partly on the bar and
        // partly on the background.
        g.setColour(juce::Colour::contrasting(background, foreground));
        g.setFont(arial(13.0f));
        g.drawText(text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void LookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int) { g.fillAll(Colours::CardBackground); }

void LookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                    bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                    const juce::String& text, const juce::String& shortcutText,
                                    const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator) {
        // A dark line with a light one directly below reads as a groove. In a row 10 high they lie
        // 4 and 5 pixels down, inset 5 pixels at each side.
        int const y = area.getY() + juce::jmin(area.getHeight() / 2 - 1, area.getHeight());
        g.setColour(juce::Colour(0x33000000));
        g.fillRect(area.getX() + 5, y, area.getWidth() - 10, 1);
        g.setColour(juce::Colour(0x66ffffff));
        g.fillRect(area.getX() + 5, y + 1, area.getWidth() - 10, 1);
        return;
    }

    auto r = area.reduced(1);
    auto textColour = juce::Colours::white;
    // A ticked row is filled like a highlighted one, so the current choice stays visible when the
    // mouse is elsewhere.
    if (isHighlighted || isTicked) {
        g.setColour(Colours::CardTitle);
        g.fillRect(r);
        textColour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    float const opacity = isActive ? 1.0f : 0.3f;
    g.setColour(textColour.withMultipliedAlpha(opacity));

    auto font = getPopupMenuFont();
    // Keeps the text within its row: the 13-pixel font fits rows of 17 pixels or more, while a row
    // 13 high reduces it to 10.
    float const maxFontHeight = (float)area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // This strip is cut off even when there is neither icon nor tick, so the texts of rows of
    // equal height line up. In a row 22 high, r is 20 high, the strip 25 wide and iconArea 19 by
    // 14.
    auto iconArea = r.removeFromLeft(juce::jmin(r.getHeight() * 5 / 4, r.getWidth())).reduced(3).toFloat();
    float const l = iconArea.getWidth() + 6.0f;
    // Since l - 6 is just the icon area's width, the square's side is 0.54 of it. For a width of
    // 19 the side is 10.26 and left is 5.32: a tenth is kept free and the square is centred in the
    // rest.
    float const side = 0.6f * 0.9f * (l - 6.0f);
    float const left = 0.1f * (l - 6.0f) + (iconArea.getWidth() - 0.1f * (l - 6.0f) - side) * 0.5f;
    juce::Rectangle<float> const square(iconArea.getX() + left, iconArea.getCentreY() - side * 0.5f, side, side);

    // An icon takes precedence over a tick, so a ticked row with an icon shows its state only by
    // the fill. Icons are shrunk to fit but not enlarged.
    if (icon != nullptr) {
        icon->drawWithin(g, square, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
    } else if (isTicked) {
        g.setColour(Colours::ActionButtonColour.withMultipliedAlpha(opacity));
        g.fillEllipse(square);
        auto tick = getTickShape(1.0f);
        // The tick is first stretched to fill the square, then halved about the square's centre,
        // which leaves a rim of the disc around it.
        tick.applyTransform(tick.getTransformToScaleToFit(square, false));
        tick.applyTransform(juce::AffineTransform::scale(0.5f, 0.5f, square.getCentreX(), square.getCentreY()));
        g.setColour(Colours::CardBackground.withMultipliedAlpha(opacity));
        g.fillPath(tick);
        // The arrow and the text below use the current colour, so without this they would be drawn
        // in the tick's dark colour.
        g.setColour(juce::Colours::white.withMultipliedAlpha(opacity));
    }

    // The arrow is sized from the font's ascent, so it shrinks with the text in low rows. Its
    // column is then taken off r to keep the label and shortcut from running under it.
    if (hasSubMenu) {
        float const a = 0.6f * font.getAscent();
        float const x = (float)(r.getRight() - juce::jmin((int)a, r.getWidth()));
        float const cy = (float)r.getY() + (float)r.getHeight() * 0.5f;
        juce::Path arrow;
        arrow.addTriangle(x, cy - a * 0.5f, x, cy + a * 0.5f, x + 0.6f * a, cy);
        g.fillPath(arrow);
        r.removeFromRight(juce::jmin((int)a, r.getWidth()));
    }

    r.removeFromRight(juce::jmin(3, r.getWidth()));
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutText.isNotEmpty()) {
        auto small = font;
        // Three quarters of the row's font height, so 13 becomes 9.75. Working on a copy keeps the
        // label's font unchanged.
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutText, r, juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                             const juce::String& name)
{
    g.setFont(getPopupMenuFont());
    g.setColour(Colours::DisabledText);
    // The text sits at the bottom of the upper four fifths, which leaves a gap before the first
    // item: in a header 20 high it ends 4 pixels above the lower edge.
    g.drawFittedText(name, area.getX() + 12, area.getY(), area.getWidth() - 16, (int)(area.getHeight() * 0.8f),
                     juce::Justification::bottomLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont() { return arial(13.0f); }

void LookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour(Colours::MenuBarBackground);
    g.fillRect(0, 0, width, height);
}

juce::Font LookAndFeel::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&) { return arial(13.0f); }

void LookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex, const juce::String& text,
                                  bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& bar)
{
    // A disabled bar ignores hover and open state here and is drawn with half-transparent text
    // instead.
    if (bar.isEnabled() && (isMouseOverItem || isMenuOpen))
        g.fillAll(Colours::MenuBarHighlightBackground);
    g.setColour(bar.isEnabled() ? Colours::MenuBarText : Colours::MenuBarText.withMultipliedAlpha(0.5f));
    g.setFont(getMenuBarFont(bar, itemIndex, text));
    g.drawFittedText(text, 0, 0, width, height, juce::Justification::centred, 1);
}

void LookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                               int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));
    // Focus is shown by a thicker frame in the button colour, two pixels instead of one, and only
    // while the box is enabled.
    if (box.isEnabled() && box.hasKeyboardFocus(false)) {
        g.setColour(box.findColour(juce::ComboBox::buttonColourId));
        g.drawRect(0, 0, width, height, 2);
    } else {
        g.setColour(box.findColour(juce::ComboBox::outlineColourId));
        g.drawRect(0, 0, width, height, 1);
    }

    // The chevron hangs from the button's right edge at a fixed size, so its points lie 14, 10 and
    // 6 pixels from that edge however wide the button is. It is 5 pixels high, hence the 2.5 that
    // centres it.
    float const bx = (float)(buttonX + buttonW - 15);
    float const cy = (float)(buttonY + buttonH / 2) - 2.5f;
    juce::Path chevron;
    chevron.startNewSubPath(bx + 1.0f, cy);
    chevron.lineTo(bx + 5.0f, cy + 5.0f);
    chevron.lineTo(bx + 9.0f, cy);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 1.0f : 0.3f));
    g.strokePath(chevron, juce::PathStrokeType(2.0f));
}

juce::Font LookAndFeel::getComboBoxFont(juce::ComboBox&) { return arial(13.0f); }

void LookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Leaves roughly a square at the right for the arrow: a box of 120 by 20 gets a label 103
    // wide, ending at x 107. A minimum scale of 1 stops long text from being squeezed.
    label.setBounds(4, 1, box.getWidth() - box.getHeight() + 3, box.getHeight() - 2);
    label.setMinimumHorizontalScale(1.0f);
    label.setFont(getComboBoxFont(box));
}

void LookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    // While editing, the label's text editor shows the text; drawing it here too would let the old
    // text show behind a see-through editor.
    if (label.isBeingEdited())
        return;

    float const alpha = enabledAlpha(label);
    g.setFont(getLabelFont(label));
    g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
    auto const textArea = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    // One line at full width scale: text that is too long is cut short, not condensed.
    g.drawFittedText(label.getText(), textArea, label.getJustificationType(), 1, 1.0f);

    g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    g.drawRect(label.getLocalBounds());
}

juce::Font LookAndFeel::getLabelFont(juce::Label& label) { return label.getFont(); }

void LookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int, int width, int height,
                                             float sliderPos, float, float, juce::Slider::SliderStyle,
                                             juce::Slider& slider)
{
    // Slider without a prefix is this namespace's wrapper, not the JUCE class. The centred flag
    // lives there, so a JUCE slider with another parent is drawn as a plain one.
    auto const* owner = dynamic_cast<const Slider*>(slider.getParentComponent());
    bool const centred = owner != nullptr && owner->isCentred();
    int const r = getSliderThumbRadius(slider);
    float const alpha = enabledAlpha(slider);
    float const segmentHeight = 0.8f * (float)height;
    float const top = ((float)height - segmentHeight) / 2.0f;
    // One segment, a pixel wide, for every two pixels of track.
    int const count = (int)((float)width * 0.5f);

    juce::Path lit, unlit;
    if (!centred) {
        // Halving the thumb position turns pixels into segments. With x 1, width 200 and the thumb
        // at 80, 40 of 100 segments are lit, the last at 79, just short of the thumb.
        int const litCount = (int)(sliderPos * 0.5f);
        float position = (float)x + (float)r * 0.5f;
        for (int i = 0; i < count; ++i) {
            (i < litCount ? lit : unlit).addRectangle(position, top, 1.0f, segmentHeight);
            // Rounding down puts the segments after the first on whole pixels, so they stay sharp
            // although the start is offset by half the radius.
            position = std::floor(position) + 2.0f;
        }
    } else {
        // Lit from the centre to the thumb, on whichever side the thumb is.
        int c = (int)(4 * r + width / 2);
        int const e = (int)(sliderPos - (float)c);
        if (e < 0)
            c = (int)sliderPos;
        int const f = std::abs(e) + c;
        float position = (float)x - (float)r * 0.5f;
        for (int i = 0; i < count; ++i) {
            int const p = (int)std::floor(position);
            (c < p && p < f ? lit : unlit).addRectangle(position, top, 1.0f, segmentHeight);
            position = (float)p + 2.0f;
        }
    }

    g.setColour(Colours::ComponentBackground.withMultipliedAlpha(alpha));
    g.fillPath(unlit);
    // Nothing is lit when the thumb is at the low end or, on a centred slider, on the centre.
    if (lit.getBounds().getWidth() > 0.0f) {
        g.setColour(slider.findColour(juce::Slider::trackColourId).withMultipliedAlpha(alpha));
        g.fillPath(lit);
    }
}

void LookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int, int, int, int height, float sliderPos, float,
                                        float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    juce::Colour colour = Colours::Disabled;
    if (slider.isEnabled()) {
        // Keyboard focus shows only as stronger saturation, so it has no visible effect on a grey
        // or white thumb.
        colour = slider.findColour(juce::Slider::thumbColourId)
                     .withMultipliedSaturation(slider.hasKeyboardFocus(false) ? 1.3f : 0.9f);
        if (slider.isMouseButtonDown())
            colour = colour.contrasting(0.1f);
    }
    g.setColour(colour);
    // Two pixels wide and centred on the value's position, which matches the radius of 1 below.
    g.fillRect(sliderPos - 1.0f, (float)(height / 2) - 0.5f * (float)height, 2.0f, (float)height);
}

// Half the thumb's width. The layout and the segment positions also use it, so a wider thumb means
// changing this and the drawing together.
int LookAndFeel::getSliderThumbRadius(juce::Slider&) { return 1; }

juce::Label* LookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The slider takes ownership of the returned label. The label keeps a reference to that slider
    // to read its value and unit when painting, so it must not outlive it.
    auto* label = new SliderLabel(slider);
    bool const bar = isBarStyle(slider);
    label->setKeyboardType(juce::TextInputTarget::decimalKeyboard);
    label->setJustificationType(juce::Justification::centredRight);
    label->setBorderSize(juce::BorderSize<int>(0));
    label->setFont(arial(13.0f));
    label->setColour(juce::Label::textColourId, slider.findColour(juce::Slider::textBoxTextColourId));
    label->setColour(juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
    label->setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    label->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // On a bar the box covers the whole slider, as getSliderLayout sets it, so an opaque
    // background would hide the bar.
    label->setColour(juce::Label::backgroundColourId,
                     bar ? juce::Colours::transparentBlack : slider.findColour(juce::Slider::textBoxBackgroundColourId));
    label->setColour(juce::Label::outlineColourId, slider.findColour(juce::Slider::textBoxOutlineColourId));
    label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour(juce::TextEditor::backgroundColourId,
                     slider.findColour(juce::Slider::textBoxBackgroundColourId).withAlpha(bar ? 0.7f : 1.0f));
    label->setColour(juce::TextEditor::outlineColourId, slider.findColour(juce::Slider::textBoxOutlineColourId));
    label->setColour(juce::TextEditor::highlightColourId, slider.findColour(juce::Slider::textBoxHighlightColourId));
    return label;
}

juce::Slider::SliderLayout LookAndFeel::getSliderLayout(juce::Slider& slider)
{
    auto const bounds = slider.getLocalBounds();
    int const w = bounds.getWidth(), h = bounds.getHeight();
    auto const boxPosition = slider.getTextBoxPosition();
    bool const aboveOrBelow = boxPosition == juce::Slider::TextBoxAbove || boxPosition == juce::Slider::TextBoxBelow;
    int const boxWidth = slider.getTextBoxWidth();
    // A box above or below must leave 15 pixels for the track: at height 30 a requested 20 is cut
    // to 15. Below 15 the height becomes 0, not negative.
    int const boxHeight = juce::jmax(0, juce::jmin(slider.getTextBoxHeight(), h - (aboveOrBelow ? 15 : 0)));

    juce::Slider::SliderLayout layout;
    if (boxPosition != juce::Slider::NoTextBox) {
        if (slider.isBar()) {
            layout.textBoxBounds = bounds;
        } else {
            // Centred both ways to begin with; the box position then moves it along one axis only,
            // so a box on the right stays vertically centred.
            int bx = (w - boxWidth) / 2;
            if (boxPosition == juce::Slider::TextBoxLeft)
                bx = 0;
            else if (boxPosition == juce::Slider::TextBoxRight)
                bx = w - boxWidth;
            int by = (h - boxHeight) / 2;
            if (boxPosition == juce::Slider::TextBoxAbove)
                by = 0;
            else if (boxPosition == juce::Slider::TextBoxBelow)
                by = h - boxHeight;
            layout.textBoxBounds = { bx, by, boxWidth, boxHeight };
        }
    }

    layout.sliderBounds = bounds;
    if (!slider.isBar()) {
        // A box wider than the slider takes the whole width and leaves an empty track, not a
        // negative one.
        int const boxWidthInside = juce::jmin(boxWidth, w);
        if (boxPosition == juce::Slider::TextBoxRight)
            layout.sliderBounds.removeFromRight(boxWidthInside);
        else if (boxPosition == juce::Slider::TextBoxLeft)
            layout.sliderBounds.removeFromLeft(boxWidthInside);
        else if (boxPosition == juce::Slider::TextBoxAbove)
            layout.sliderBounds.removeFromTop(juce::jmin(boxHeight, h));
        else if (boxPosition == juce::Slider::TextBoxBelow)
            layout.sliderBounds.removeFromBottom(juce::jmin(boxHeight, h));

        int const r = getSliderThumbRadius(slider);
        auto& s = layout.sliderBounds;
        // A horizontal track gives up the radius at its left end, a vertical one at both ends. At
        // 360 by 15 with a 60-pixel box on the right, the box starts at 300 and the track runs
        // from 1 to 300.
        if (slider.isHorizontal()) {
            s.removeFromLeft(juce::jmin(r, s.getWidth()));
        } else if (slider.isVertical()) {
            s = { s.getX(), s.getY() + r, juce::jmax(0, s.getWidth()), juce::jmax(0, s.getHeight() - 2 * r) };
        }
    }
    return layout;
}

void LookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll(Colours::TooltipBackground);
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, arial(12.0f), Colours::CardBackground);
    juce::TextLayout layout;
    // Lines wrap at 500 pixels at most and are balanced, so a long tip doesn't end in a single
    // short word.
    layout.createLayoutWithBalancedLineLengths(s, 500.0f);
    layout.draw(g, { 0.0f, 0.0f, (float)width, (float)height });
}

int LookAndFeel::getTabButtonSpaceAroundImage() { return 0; }

// A negative overlap pushes the tabs apart, leaving 5 pixels between neighbours.
int LookAndFeel::getTabButtonOverlap(int) { return -5; }

// As wide as the bar is deep, so the ellipse in drawTabButton comes out round.
int LookAndFeel::getTabButtonBestWidth(juce::TabBarButton&, int tabDepth) { return tabDepth; }

void LookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    bool const front = button.isFrontTab();
    g.setColour(front ? findColour(accentColourId) : Colours::CardTitle);
    g.fillEllipse(button.getActiveArea().toFloat());

    auto font = arial(13.0f);
    // The front tab stands out by size as well as by colour.
    if (front)
        font.setHeight(16.0f);
    auto const textArea = button.getTextArea();
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(button.getButtonText().trim(), font, front ? Colours::TabActiveFont : Colours::TabInactiveFont);
    juce::TextLayout layout;
    layout.createLayout(s, (float)textArea.getWidth());
    layout.draw(g, { 0.0f, 0.0f, (float)textArea.getWidth(), (float)textArea.getHeight() });
}

SliderLabel::SliderLabel(juce::Slider& owner) : slider(owner) {}

// Replaces the usual label painting, so drawLabel isn't used here. The number comes straight from
// the slider instead of the label's text, so the slider's own decimal setting has no effect on
// what is painted.
void SliderLabel::paint(juce::Graphics& g)
{
    g.setColour(findColour(textColourId).withMultipliedAlpha(enabledAlpha(*this)));
    g.setFont(getLookAndFeel().getLabelFont(*this));

    double const v = slider.getValue();
    int decimals = 2;
    // Fewer decimals for larger values keep the number short: 3.5 shows as 3.50, 12.34 as 12.3 and
    // 440 as 440. The limits are exclusive, so 10 shows as 10.00 and 100 as 100.0, and 440.5 keeps
    // its decimal because it isn't whole.
    if (v == std::floor(v) && (v > 100.0 || v < -100.0))
        decimals = 0;
    else if (v > 10.0 || v < -10.0)
        decimals = 1;
    int const w = getWidth(), h = getHeight();
    // The number is right-aligned and the unit left-aligned, so they meet at a fixed column
    // whatever the digits. In a box 60 wide the number has 0 to 40 and the unit 42 to 60.
    g.drawText(juce::String(v, decimals), 0, 0, 2 * w / 3, h, juce::Justification::centredRight, true);
    g.drawText(slider.getTextValueSuffix().trim(), 2 * w / 3 + 2, 0, w / 3 - 2, h, juce::Justification::centredLeft,
               true);
}

} // namespace ZEV
