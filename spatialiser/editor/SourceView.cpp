/*
 * Builds the settings page of one source and keeps it showing that source's parameters. The
 * constructor groups the widgets into cards and fills two lists: cards drives layout and
 * visibility, boundWidgets drives the refresh. The B-format card is in neither list, because it
 * replaces the other cards instead of joining them. The bind methods connect widgets to
 * parameters; after that, repeated calls to updateUiFromParams() pull in the values and disable
 * sliders whose toggle is off.
 */
#include "spatialiser/editor/SourceView.h"

#include "spatialiser/processor/Source.h"
#include "spatialiser/processor/SpatialiserParameters.h"

namespace ZEV {

SourceView::SourceView()
{
    addAndMakeVisible(positioningCard);
    // The order of insertion is the order from top to bottom in resized(), and the card added last
    // takes the leftover height.
    cards.push_back(&positioningCard);
    positioningTitle.setText(kPositioningTitle.name, juce::dontSendNotification);
    positioningCard.addAndMakeVisible(&positioningTitle,
                                      { &azimuthSlider, &elevationSlider, &distanceSlider, &spreadSlider });
    for (auto* widget : { &azimuthSlider, &elevationSlider, &distanceSlider, &spreadSlider })
        boundWidgets.push_back(*widget);

    // Added hidden, unlike the other cards, until showOnlyAmbisonicControls(true) swaps it in.
    addChildComponent(bFormatCard);
    bFormatCard.addAndMakeVisible(&bFormatTitle,
                                  { &bFormatRollSlider, &bFormatPitchSlider, &bFormatYawSlider, &envelopmentSlider });
    bFormatTitle.setText(kAmbiTitle.name, juce::dontSendNotification);

    addAndMakeVisible(attenuationCard);
    cards.push_back(&attenuationCard);
    attenuationCard.addAndMakeVisible(&attenuationToggle, { &minDistanceSlider, &maxDistanceSlider, &factorSlider });
    // The toggle takes the title's place in this card, but it has a parameter of its own and so
    // must be refreshed like the sliders.
    boundWidgets.push_back(attenuationToggle);
    for (auto* widget : { &minDistanceSlider, &maxDistanceSlider, &factorSlider })
        boundWidgets.push_back(*widget);

    addAndMakeVisible(directionalityCard);
    cards.push_back(&directionalityCard);
    directionalityCard.addAndMakeVisible(
        &directionalityToggle, { &directionalYawSlider, &directionalPitchSlider, &effectLevelSlider, &coverageAngleSlider });
    boundWidgets.push_back(directionalityToggle);
    for (auto* widget : { &directionalYawSlider, &directionalPitchSlider, &effectLevelSlider, &coverageAngleSlider })
        boundWidgets.push_back(*widget);

    addAndMakeVisible(dopplerCard);
    cards.push_back(&dopplerCard);
    dopplerCard.addAndMakeVisible(&dopplerToggle, { &dopplerLevelSlider });
    boundWidgets.push_back(dopplerToggle);
    boundWidgets.push_back(dopplerLevelSlider);

    addAndMakeVisible(roomCard);
    cards.push_back(&roomCard);
    roomCard.addAndMakeVisible(&roomToggle, { &roomLevelSlider, &roomOrderSlider });
    boundWidgets.push_back(roomToggle);
    boundWidgets.push_back(roomLevelSlider);
    boundWidgets.push_back(roomOrderSlider);
}

void SourceView::bindAudioSourceParams(Audio::Source& s)
{
    using P = Audio::Source;
    // Kept as a plain pointer and read on each refresh, so the source must stay alive as long as
    // this page uses it.
    source = &s;
    auto bind = [&s](UiObject& widget, int index) { widget.bindAndApplySettings(s.getParameter(index)); };
    bind(azimuthSlider, P::Azimuth);
    bind(elevationSlider, P::Elevation);
    bind(distanceSlider, P::Distance);
    bind(spreadSlider, P::Spread);
    bind(directionalityToggle, P::DirectionalToggle);
    // Labels are set after the bind, so the text given here is the one that stays, whatever
    // settings the bind applied.
    directionalityToggle.setLabelText("DIRECTIONALITY");
    bind(directionalYawSlider, P::DirectionalSourceYaw);
    directionalYawSlider.setLabelText("Source Yaw");
    bind(directionalPitchSlider, P::DirectionalSourcePitch);
    directionalPitchSlider.setLabelText("Source Pitch");
    bind(effectLevelSlider, P::DirectionalEffectLevel);
    effectLevelSlider.setLabelText("Effect Level");
    bind(coverageAngleSlider, P::DirectionalCoverageAngle);
    coverageAngleSlider.setLabelText("Coverage Angle");
    bind(attenuationToggle, P::ToggleAttenuation);
    bind(minDistanceSlider, P::MinimumDistance);
    bind(maxDistanceSlider, P::MaximumDistance);
    bind(factorSlider, P::DistanceFactor);
    bind(dopplerToggle, P::ToggleDoppler);
    dopplerToggle.setLabelText("DOPPLER");
    bind(dopplerLevelSlider, P::DopplerLevel);
    bind(roomToggle, P::ToggleRoom);
    bind(roomLevelSlider, P::ReflectionLevel);
    bind(roomOrderSlider, P::ReflectionOrder);
}

// The four pointers share one type, so swapped arguments would still compile: callers must keep to
// roll, pitch, yaw, envelopment.
void SourceView::bindBformatParams(AudioParameter* roll, AudioParameter* pitch, AudioParameter* yaw,
                                   AudioParameter* envelopment)
{
    bFormatPitchSlider.bindAndApplySettings(pitch);
    bFormatRollSlider.bindAndApplySettings(roll);
    bFormatYawSlider.bindAndApplySettings(yaw);
    envelopmentSlider.bindAndApplySettings(envelopment);
}

// The B-format card and the others overlap at the top of the page, so exactly one of the two
// groups is made visible.
void SourceView::showOnlyAmbisonicControls(bool only)
{
    bFormatCard.setVisible(only);
    for (auto* card : cards)
        card->setVisible(!only);
}

void SourceView::updateUiFromParams()
{
    for (auto& widget : boundWidgets)
        widget.get().updateUiFromParameter();
    // These sliders are not in boundWidgets and need their own pass.
    if (bFormatCard.isEnabled())
        for (auto* slider : { &bFormatYawSlider, &bFormatPitchSlider, &bFormatRollSlider, &envelopmentSlider })
            slider->updateUiFromParameter();
    // SourceTab also refreshes pages that have no source yet; the lambda below would follow a null
    // pointer for them.
    if (source == nullptr)
        return;
    using P = Audio::Source;
    // Reads the parameter and not the toggle widget, so the sliders follow the value the processor
    // holds.
    auto on = [this](int index) { return source->getParameter(index)->getToggleState(); };
    bool const attenuation = on(P::ToggleAttenuation);
    for (auto* slider : { &minDistanceSlider, &maxDistanceSlider, &factorSlider })
        slider->setEnabled(attenuation);
    dopplerLevelSlider.setEnabled(on(P::ToggleDoppler));
    bool const room = on(P::ToggleRoom);
    roomLevelSlider.setEnabled(room);
    roomOrderSlider.setEnabled(room);
    bool const directional = on(P::DirectionalToggle);
    for (auto* slider : { &directionalYawSlider, &directionalPitchSlider, &effectLevelSlider, &coverageAngleSlider })
        slider->setEnabled(directional);
}

void SourceView::resized()
{
    int const w = getWidth();
    bFormatCard.adaptHeight(0, 0, w);
    int y = 0;
    for (auto* component : cards) {
        // The cast holds because the constructor puts nothing but HeightAdaptiveCard members into
        // the list; another kind of component there would be undefined behaviour.
        auto* card = static_cast<HeightAdaptiveCard*>(component);
        card->adaptHeight(0, y, w);
        // adaptHeight() must come first, as it settles the card's bottom edge: a card from 0 to
        // 100 puts the next one at 115.
        y = card->getBottom() + 15;
    }
    auto* last = static_cast<HeightAdaptiveCard*>(cards.back());
    // Stretches the last card to the end of the page: starting at 600 on a page 780 high, it
    // becomes 180 high.
    last->setBounds(last->getX(), last->getY(), last->getWidth(), getHeight() - last->getY());
}

} // namespace ZEV
