#pragma once
#include "framework/widgets/Gui.h"

#include <functional>
#include <vector>

namespace ZEV {
namespace Audio {
class Source;
}

// The settings page of one source: its parameters grouped in cards
// (positioning, attenuation, directionality, Doppler, room), or, for a
// B-format input, only the processor's B-format rotation and envelopment.
class SourceView : public juce::Component {
public:
    SourceView();

    void resized() override;

    void bindAudioSourceParams(Audio::Source& source);
    void bindBformatParams(AudioParameter* roll, AudioParameter* pitch, AudioParameter* yaw,
                           AudioParameter* envelopment);
    void showOnlyAmbisonicControls(bool only);
    // Shows the bound values and enables each card's sliders by its toggle.
    void updateUiFromParams();

    bool isBound() const { return source != nullptr; }
    HeightAdaptiveCard& getBFormatCard() { return bFormatCard; }
    const std::vector<juce::Component*>& getCards() const { return cards; }
    Slider& getRoomLevelSlider() { return roomLevelSlider; }
    Slider& getRoomOrderSlider() { return roomOrderSlider; }

private:
    Label positioningTitle;
    Slider azimuthSlider { {} }, elevationSlider { {} }, distanceSlider { {} }, spreadSlider { {} };
    HeightAdaptiveCard positioningCard;
    ToggleButton attenuationToggle { {} };
    Slider minDistanceSlider { {} }, maxDistanceSlider { {} }, factorSlider { {} };
    HeightAdaptiveCard attenuationCard;
    ToggleButton dopplerToggle { {} };
    Slider dopplerLevelSlider { {} };
    HeightAdaptiveCard dopplerCard;
    ToggleButton roomToggle { {} };
    Slider roomLevelSlider { {} }, roomOrderSlider { {} };
    HeightAdaptiveCard roomCard;
    Label bFormatTitle;
    Slider bFormatPitchSlider { {} }, bFormatRollSlider { {} }, bFormatYawSlider { {} }, envelopmentSlider { {} };
    HeightAdaptiveCard bFormatCard;
    ToggleButton directionalityToggle { {} };
    Slider directionalYawSlider { {} }, directionalPitchSlider { {} }, effectLevelSlider { {} },
        coverageAngleSlider { {} };
    HeightAdaptiveCard directionalityCard;

    std::vector<std::reference_wrapper<UiObject>> boundWidgets;
    std::vector<juce::Component*> cards;
    Audio::Source* source = nullptr;
};

} // namespace ZEV
