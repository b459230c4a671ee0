#pragma once
#include "mix-loudness/MeterConfiguration.h"

#include "framework/parameters/AudioParameter.h"
#include "framework/widgets/GuiLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace ZEV {

// A horizontal line with a small number, lying over a bar (in the bar
// area's coordinates: the bar's top row is y 12, its bottom y 250).
class LevelMarker : public juce::Component {
public:
    explicit LevelMarker(MeterConfiguration configuration);
    ~LevelMarker() override;

    // Places the line at a level: 12 at the top of the bar or above, 250
    // below -96 or for a level that is not a number.
    void setMarkerPixelPositionFromLevel(float level);
    static int levelToPixel(float level, const MeterConfiguration& configuration);

    int getMarkerPixel() const { return pixelY; }
    juce::String getLabelText() const { return label.getText(); }

protected:
    MeterConfiguration configuration;
    float markerLevel = -std::numeric_limits<float>::infinity();
    float rangeDb;
    int pixelY = 250;
    Label label;
};

// Follows the highest recent level: holds a new maximum for 28 ticks, then
// falls by 2, 4, 6, ... dB per tick, never below the current level.
class LevelFollowingMarker : public LevelMarker {
public:
    explicit LevelFollowingMarker(MeterConfiguration configuration);
    ~LevelFollowingMarker() override;

    // Every level the bar is given.
    void setMarkerLevel(float level);
    // Every animation tick.
    void ballisticsCallback();

    void paint(juce::Graphics& g) override;

private:
    float currentLevel = 0.0f;
    float heldLevel = -std::numeric_limits<float>::infinity();
    int holdCounter = 0;
};

// A target level the user sets by clicking or dragging on the bar, by a
// double click (back to the configuration's target) or by typing into its
// label. Writes the bound parameter without telling the host.
class ManuallyPlacedMarker : public LevelMarker, private juce::Label::Listener {
public:
    explicit ManuallyPlacedMarker(MeterConfiguration configuration);
    ~ManuallyPlacedMarker() override;

    // Binds the parameter (null unbinds) and moves the line to its value.
    void bindAndApplySettings(AudioParameter* parameter);
    void updateUiFromParameter();
    void setMarkerLevel(float level);
    void setLevelFromMouseEvent(const juce::MouseEvent& event);

    // The label, for typing into.
    juce::Label& getLabel() { return label; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    void labelTextChanged(juce::Label* changed) override;
    void writeAndPlace(float level);

    AudioParameter* parameter = nullptr;
};

} // namespace ZEV
