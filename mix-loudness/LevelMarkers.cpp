/*
 * Maps levels to pixel rows and draws a line with a number there, in two ways. The following
 * marker is fed levels between ticks and moves its line only in ballisticsCallback, which counts
 * hold and fall. The placed marker sends mouse and typed input through writeAndPlace, which sets
 * the bound parameter and the line together. No method here calls repaint; the regular repaint in
 * BarAnimation's tick shows the changes.
 */
#include "mix-loudness/LevelMarkers.h"

#include "framework/base/Colours.h"

#include <cmath>

namespace ZEV {
namespace {

constexpr float kFloorDb = -96.0f;
constexpr int kTopPixel = 12;
constexpr int kBottomPixel = 250;
constexpr int kLowestHoldCounter = -28;

} // namespace

LevelMarker::LevelMarker(MeterConfiguration c) : configuration(std::move(c)), rangeDb(meterRangeDb(configuration))
{
    addAndMakeVisible(label);
}

LevelMarker::~LevelMarker() = default;

int LevelMarker::levelToPixel(float level, const MeterConfiguration& c)
{
    // Limited before the conversion to int: infinite levels and huge typed
    // values must never reach it.
    if (std::isnan(level) || level < kFloorDb)
        return kBottomPixel;
    // With a top of 0 and a range of 60, -30 gives 30 * 238 / 60 + 12 = 131.
    float const y = (static_cast<float>(c.topDb) - level) * 238.0f / meterRangeDb(c) + 12.0f;
    if (y < 12.0f)
        return kTopPixel;
    // Row 249 is never returned: from there down the line snaps to 250.
    if (y >= 249.0f)
        return kBottomPixel;
    return static_cast<int>(y);
}

void LevelMarker::setMarkerPixelPositionFromLevel(float level) { pixelY = levelToPixel(level, configuration); }

LevelFollowingMarker::LevelFollowingMarker(MeterConfiguration c) : LevelMarker(std::move(c))
{
    label.setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    label.setEditable(false, false, false);
    label.setColour(juce::Label::textColourId, Colours::ActionButtonColour);
}

LevelFollowingMarker::~LevelFollowingMarker() = default;

void LevelFollowingMarker::setMarkerLevel(float level)
{
    currentLevel = level;
    // Only a new maximum restarts the hold. NaN fails this comparison and leaves the held level
    // alone.
    if (level > heldLevel) {
        holdCounter = 27;
        heldLevel = level;
    }
    // Minus infinity lets the next level above the floor count as a new maximum, however low it
    // is.
    if (heldLevel < kFloorDb)
        heldLevel = -std::numeric_limits<float>::infinity();
}

void LevelFollowingMarker::ballisticsCallback()
{
    int const c = holdCounter;
    // Counts 27 down to 0 only hold. From -1 on the count itself is the negative step: a peak of
    // -10 followed by silence goes to -12, -16, -22 and so on.
    if (c >= -27 && c <= -1) {
        heldLevel += 2.0f * static_cast<float>(c);
        if (currentLevel > heldLevel)
            heldLevel = currentLevel;
    }
    // Stops once the fall is over, long before the counter could overflow.
    holdCounter = juce::jmax(c - 1, kLowestHoldCounter);

    if (heldLevel < kFloorDb) {
        pixelY = kBottomPixel;
        heldLevel = -std::numeric_limits<float>::infinity();
    } else {
        setMarkerPixelPositionFromLevel(heldLevel);
    }
}

void LevelFollowingMarker::paint(juce::Graphics& g)
{
    g.setColour(Colours::ActionButtonColour);
    g.fillRect(juce::Rectangle<float>(0.0f, static_cast<float>(pixelY - 1), 80.0f, 1.5f));
    label.setBounds(configuration.markerLabelX, pixelY - 15, 30, 15);
    label.setText(juce::String(heldLevel, 1), juce::dontSendNotification);
}

ManuallyPlacedMarker::ManuallyPlacedMarker(MeterConfiguration c) : LevelMarker(std::move(c))
{
    // A single click opens the editor, and losing the focus keeps the typed text.
    label.setEditable(true, false, false);
    label.addListener(this);
    label.setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    label.setColour(juce::Label::textColourId, juce::Colours::white.withAlpha(1.0f));
    label.setColour(juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
    label.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    label.setColour(juce::Label::textWhenEditingColourId, juce::Colours::black);
}

// The label belongs to the base class and outlives this part, so it must not keep a pointer to it.
ManuallyPlacedMarker::~ManuallyPlacedMarker() { label.removeListener(this); }

// The parameter is not owned: unbind it with null before it is destroyed. Unbinding leaves the
// line where it is.
void ManuallyPlacedMarker::bindAndApplySettings(AudioParameter* p)
{
    parameter = p;
    if (parameter != nullptr)
        setMarkerPixelPositionFromLevel(static_cast<float>(parameter->getDenormalisedValue()));
}

// To be called when the parameter changes elsewhere: paint reads the number afresh but takes the
// line's row from pixelY.
void ManuallyPlacedMarker::updateUiFromParameter()
{
    if (parameter != nullptr)
        setMarkerPixelPositionFromLevel(static_cast<float>(parameter->getDenormalisedValue()));
}

void ManuallyPlacedMarker::writeAndPlace(float level)
{
    // Without a parameter the line still moves, but no value is stored.
    if (parameter != nullptr)
        parameter->setDenormalisedValue(level, false);
    setMarkerPixelPositionFromLevel(level);
}

void ManuallyPlacedMarker::setMarkerLevel(float level) { writeAndPlace(level); }

void ManuallyPlacedMarker::setLevelFromMouseEvent(const juce::MouseEvent& event)
{
    // Inverse of levelToPixel, but with 14 in place of 12, so the line lands two pixels above the
    // mouse. With a top of 0 and a range of 60, y 133 gives -30, which is drawn at 131.
    writeAndPlace((event.position.y - 14.0f) * rangeDb / -238.0f + static_cast<float>(configuration.topDb));
}

void ManuallyPlacedMarker::mouseDown(const juce::MouseEvent& event) { setLevelFromMouseEvent(event); }

void ManuallyPlacedMarker::mouseDrag(const juce::MouseEvent& event) { setLevelFromMouseEvent(event); }

void ManuallyPlacedMarker::mouseDoubleClick(const juce::MouseEvent&)
{
    // Runs after mouseDown has already placed the line under the mouse, and so replaces that
    // level.
    writeAndPlace(static_cast<float>(configuration.targetDb));
}

void ManuallyPlacedMarker::labelTextChanged(juce::Label* changed)
{
    if (changed != &label)
        return;
    float const level = label.getText().getFloatValue();
    // "nan", "inf" and the like are no level: parameter and line stay.
    if (!std::isfinite(level))
        return;
    writeAndPlace(level);
}

void ManuallyPlacedMarker::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(1.0f));
    g.fillRect(juce::Rectangle<float>(8.0f, static_cast<float>(pixelY - 1), 80.0f, 1.5f));
    juce::Path arrow;
    arrow.addTriangle(0.0f, 0.0f, 0.0f, 8.0f, 8.0f, 4.0f);
    arrow.applyTransform(arrow.getTransformToScaleToFit(0.0f, static_cast<float>(pixelY - 5), 9.0f, 9.0f, true));
    g.fillPath(arrow);

    // Unbound, the marker has no level to show and draws only its line.
    if (parameter == nullptr)
        return;
    markerLevel = static_cast<float>(parameter->getDenormalisedValue());
    label.setBounds(configuration.markerLabelX, pixelY - 15, 40, 15);
    // Setting the text would close an open editor and lose the typing. No notification is sent, as
    // labelTextChanged would write the number, rounded to two decimals, back to the parameter.
    if (!label.isBeingEdited())
        label.setText(juce::String(markerLevel, 2), juce::dontSendNotification);
}

} // namespace ZEV
