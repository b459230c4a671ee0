/*
 * Supplies two overlays for an equirectangular video view: a pop-up card with the opacity slider,
 * and an angle grid. The grid work is split: cacheGraphics() renders lines and labels into an
 * image, and paint() merely copies that image. Nothing is drawn until cacheGraphics() has run, and
 * a new size needs another run. Slider and grid share the range in kEquirectOpacity, but carrying
 * the slider's value to setOpacity() is left to the caller.
 */
#include "spatialiser/editor/SharedUi.h"

#include "spatialiser/processor/SpatialiserParameters.h"
#include "framework/base/Colours.h"
#include "framework/widgets/LookAndFeel.h"

namespace ZEV {

SharedEquirectUi::OpacitySliderPopup::OpacitySliderPopup()
{
    slider.applySettings(kEquirectOpacity);
    setBroughtToFrontOnMouseClick(true);
    addAndMakeVisible(slider);
    slider.labelShown = false;
}

void SharedEquirectUi::OpacitySliderPopup::paint(juce::Graphics& g) { g.fillAll(Colours::CardBackground); }

void SharedEquirectUi::OpacitySliderPopup::resized()
{
    auto const local = getLocalBounds();
    int const w = proportionOfWidth(0.95f);
    // The slider keeps the height it already has; only its width follows the card.
    int const h = slider.getHeight();
    slider.setBounds(local.getWidth() / 2 + local.getX() - w / 2, local.getHeight() / 2 + local.getY() - h / 2, w, h);
}

void SharedEquirectUi::OpacitySliderPopup::applyDefaultBounds(juce::Component& parent)
{
    setBounds(parent.getWidth() - 241, 0, 241, 44);
}

void SharedEquirectUi::showOpacitySliderPopup(bool show)
{
    opacityPopup.setVisible(show);
    if (show)
        opacityPopup.toFront(true);
}

void EquirectGl2D::cacheGraphics(float width, float height)
{
    // At least one pixel each way, since an image cannot be empty. It starts out transparent, so
    // the video shows between the lines.
    staticImage = std::make_unique<juce::Image>(juce::Image::ARGB, juce::jmax(1, (int)width),
                                                juce::jmax(1, (int)height), true);
    juce::Graphics g(*staticImage);
    drawGrid(g, width, height);
}

void EquirectGl2D::drawGrid(juce::Graphics& g, float w, float h)
{
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.setFont(juce::Font("Arial", 10.0f, juce::Font::plain));
    int const wi = (int)w, hi = (int)h;
    int const boxWidth = (int)(w * 0.05f), boxHeight = (int)(h * 0.05f);
    auto label = [](int angle) { return juce::String(angle) + kDegreesChar; };

    auto azimuthLine = [&](int azimuth, float dx) {
        float const a = juce::jlimit(-180.0f, 180.0f, (float)azimuth);
        // Maps -180..180 to 0..width: on a width of 800, azimuth 90 falls at 600.
        int const x = (int)((float)wi * ((a + 180.0f) / 360.0f));
        g.drawLine((float)x, 0.0f, (float)x, (float)hi);
        // Labels from 0 up sit right of their line, negative ones left of it. The box is 5 % wide,
        // so -5.5 % leaves a small gap.
        float const f = azimuth >= 0 ? 0.008f : -0.055f;
        int const left = (int)(w * f + (float)x + dx);
        int const top = (int)((float)hi - h * 0.05f);
        g.drawText(label(azimuth), left, top, boxWidth, boxHeight,
                   azimuth >= 0 ? juce::Justification::topLeft : juce::Justification::topRight, true);
    };
    for (int azimuth : { 0, 45, -45, 90, -90, 135, -135 })
        azimuthLine(azimuth, 0.0f);
    // The two outermost lines lie on the picture's edges, so their labels are shifted inward.
    azimuthLine(180, w * 0.07f * -0.75f);
    azimuthLine(-180, w * 0.07f);

    auto elevationLine = [&](int elevation, float dy) {
        // The sign is flipped because y grows downward: on a height of 400, elevation 45 falls at
        // 100.
        float const e = juce::jlimit(-90.0f, 90.0f, (float)-elevation);
        int const y = (int)((float)hi * ((e + 90.0f) / 180.0f));
        g.drawLine((float)wi, (float)y, 0.0f, (float)y);
        g.drawText(label(elevation), (int)(w * 0.01f), (int)((float)y - h * 0.05f + dy), boxWidth, boxHeight,
                   juce::Justification::topLeft, true);
    };
    for (int elevation : { 0, 45, -45 })
        elevationLine(elevation, 0.0f);
    elevationLine(90, 0.07f * h);
    elevationLine(-90, -0.07f * h);
}

void EquirectGl2D::setOpacity(float percent)
{
    auto const min = (float)kEquirectOpacity.minValue, max = (float)kEquirectOpacity.maxValue;
    float const value = juce::jlimit(min, max, percent);
    // Scales the slider's range to 0..0.7, so the video is never fully covered: 50 on a 0 to 100
    // range gives 0.35.
    opacity = juce::jlimit(0.0f, 1.0f, (value - min) / (max - min)) * 0.7f + 0.0f;
}

void EquirectGl2D::paint(juce::Graphics& g, juce::Component&)
{
    // drawImageAt() uses the current colour's alpha, so an opaque one is set first.
    g.setColour(juce::Colours::white);
    if (gridShown && staticImage != nullptr)
        g.drawImageAt(*staticImage, 0, 0, false);
}

} // namespace ZEV
