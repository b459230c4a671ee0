// The breakout view's sizes per projection, its layout, camera keys and
// saved attributes.
#include "spatialiser/breakout/BreakoutView.h"

#include "framework/widgets/LookAndFeel.h"

namespace ZEV {

namespace {
// The minimum is applied before the 2:1 shape in resized(). At the least width, 650, half is 325,
// which still clears the 300 floor, so the two corrections cannot undo each other.
constexpr int kMinWidth = 650, kMinHeight = 300;
constexpr int kHeaderHeight = 60;
constexpr int kBorder = 1;
constexpr float kKeyStepDegrees = 2.0f;
} // namespace

// Any projection other than Flat gets the square. The flat 954 by 530 is only a starting point:
// resized() brings it to 954 by 477.
juce::Point<int> BreakoutView::getDefaultSize(int p)
{
    return p == BreakoutPlayer::Flat ? juce::Point<int>(954, 530) : juce::Point<int>(957, 957);
}

void BreakoutView::updateSizeForProjection()
{
    // Zero width means the view has no size yet. Otherwise the size last kept for the projection
    // returns; a sphere without one takes the flat size.
    if (getWidth() == 0) {
        auto const size = getDefaultSize(projection.load());
        setSize(size.x, size.y);
    } else if (projection.load() == BreakoutPlayer::Sphere && sphereWidth.load() != 0) {
        setSize(sphereWidth.load(), sphereHeight.load());
    } else {
        setSize(flatWidth.load(), flatHeight.load());
    }
}

void BreakoutView::setProjection(int p)
{
    // Stored before the resize at the end, because resized() reads it to decide which pair of
    // sizes to overwrite. The combo notifies asynchronously, so its listeners run after this
    // method is done.
    projection = p;
    player.setMode(p);
    opacityButton.setEnabled(p == BreakoutPlayer::Flat);
    gridButton.setEnabled(p == BreakoutPlayer::Flat);
    header.getProjectionCombo().setSelectedId(p, juce::sendNotificationAsync);
    updateSizeForProjection();
}

void BreakoutView::resized()
{
    int const w = getWidth(), h = getHeight();
    // setSize() calls resized() again before it returns, and that inner call does the storing and
    // the layout. Going on here would lay out with the outdated w and h.
    if (w < kMinWidth || h < kMinHeight) {
        setSize(juce::jmax(w, kMinWidth), juce::jmax(h, kMinHeight));
        return;
    }
    if (projection.load() == BreakoutPlayer::Sphere) {
        sphereWidth = w;
        sphereHeight = h;
    } else {
        // The flat picture spans 360 by 180 degrees, hence half the width. The division drops the
        // remainder: 951 wide gives 475 high.
        if (h != w / 2) {
            setSize(w, w / 2);
            return;
        }
        flatWidth = w;
        flatHeight = h;
    }
    header.setBounds(0, 0, w - 70, kHeaderHeight);
    popoutButton.setBounds(w - 55, 0, 40, kHeaderHeight);
    int const top = header.getBottom();
    // At 954 by 477 the player gets x 16, y 61, 867 by 400, and the toolbar x 899, y 60, 40 by
    // 402.
    player.setBounds(kBorder + 15, top + kBorder, w - 85 - 2 * kBorder, h - top - 15 - 2 * kBorder);
    toolbar.setBounds(w - 55, popoutButton.getBottom(), 40, h - top - 15);
}

juce::Rectangle<int> BreakoutView::getBorderBounds() const
{
    auto const p = player.getBounds();
    // Two pixels larger on each side while the line is one thick, so a one-pixel gap stays between
    // line and picture.
    return { p.getX() - 2 * kBorder, p.getY() - 2 * kBorder, juce::jmax(0, p.getWidth() + 4 * kBorder),
             juce::jmax(0, p.getHeight() + 4 * kBorder) };
}

void BreakoutView::paint(juce::Graphics& g)
{
    g.fillAll(Colours::Background);
    g.setColour(findColour(LookAndFeel::accentColourId));
    g.drawRect(getBorderBounds(), kBorder);
}

bool BreakoutView::keyPressed(juce::KeyPress const& key)
{
    // False hands the key on to the parent components. The description includes modifiers, so
    // Ctrl+R does not match "R".
    if (!player.hasCamera())
        return false;
    auto const text = key.getTextDescription();
    if (text == "R")
        player.resetCameraRotation();
    else if (text == "A")
        player.rotateCameraX(kKeyStepDegrees);
    else if (text == "D")
        player.rotateCameraX(-kKeyStepDegrees);
    else if (text == "W")
        player.rotateCameraY(kKeyStepDegrees);
    else if (text == "S")
        player.rotateCameraY(-kKeyStepDegrees);
    else
        return false;
    return true;
}

void BreakoutView::saveSettings(juce::XmlElement* xml) const
{
    if (xml == nullptr)
        return;
    xml->setAttribute("EquiWidth", flatWidth.load());
    xml->setAttribute("EquiHeight", flatHeight.load());
    xml->setAttribute("SphericalWidth", sphereWidth.load());
    xml->setAttribute("SphericalHeight", sphereHeight.load());
    xml->setAttribute("windowProj", projection.load());
}

void BreakoutView::loadSettings(juce::XmlElement* xml)
{
    if (xml == nullptr)
        return;
    // Saved state is outside input: no size beyond the displays together.
    auto const area = juce::Desktop::getInstance().getDisplays().getRectangleList(true).getBounds();
    // Negative values become 0. The inner jmax keeps the upper bound from falling below the lower
    // one.
    auto limit = [](int value, int most) { return juce::jlimit(0, juce::jmax(0, most), value); };
    flatWidth = limit(xml->getIntAttribute("EquiWidth", 0), area.getWidth());
    flatHeight = limit(xml->getIntAttribute("EquiHeight", 0), area.getHeight());
    sphereWidth = limit(xml->getIntAttribute("SphericalWidth", 0), area.getWidth());
    sphereHeight = limit(xml->getIntAttribute("SphericalHeight", 0), area.getHeight());
    // Comes last, since it may resize the view to the sizes just loaded.
    setProjection(xml->getIntAttribute("windowProj", 0));
}

} // namespace ZEV
