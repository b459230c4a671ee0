/*
 * Keeps a row of source tabs in step with the processor in both directions. Each refresh updates
 * the pages, derives the tab count from the input type and adopts the selected source, while a tab
 * change writes the selection back. The pages sit in a fixed array, so rebuilding the tabs leaves
 * their bindings intact.
 */
#include "spatialiser/editor/SourceTab.h"

#include "spatialiser/processor/PluginProcessor.h"

namespace ZEV {

SourceTab::SourceTab(size_t numInputs) : activeInputs(numInputs) { setNumActiveInputs(numInputs); }

void SourceTab::setNumActiveInputs(size_t count)
{
    activeInputs = std::min(count, kNumPages);
    clearTabs();
    // False means the tab does not own its page, which is a member of the array.
    for (size_t i = 0; i < activeInputs; ++i)
        addTab(juce::String((int)i + 1), juce::Colours::transparentBlack, &pages[i], false, -1);
}

void SourceTab::bindToProcessor(Audio::ZEVSpatialiser& owner)
{
    processor = &owner;
    if (getNumTabs() > 0)
        pages[0].bindBformatParams(owner.ambiRoll, owner.ambiPitch, owner.ambiYaw, owner.ambiEnvelopment);
    for (int i = 0; i < owner.getNumberOfSources(); ++i)
        if (i < getNumTabs())
            pages[(size_t)i].bindAudioSourceParams(owner.getAudioSource(i));
}

void SourceTab::updateUiFromParamsAndProcessor()
{
    for (int i = 0; i < getNumTabs(); ++i)
        pages[(size_t)i].updateUiFromParams();
    if (processor == nullptr)
        return;

    // One tab serves the B-format inputs and the types not listed.
    size_t count = 1;
    bool ambisonicOnly = false;
    switch (processor->getInputType()) {
    case Stereo:
        count = 2;
        break;
    case Quad:
        count = 4;
        break;
    case FivePointZero:
        count = 5;
        break;
    case SixPointZero:
        count = 6;
        break;
    case SevenPointZero:
        count = 7;
        break;
    case BFormatFuMa1st:
    case BFormatAmbiX1st:
    case BFormatAmbiX2nd:
    case BFormatAmbiX3rd:
        ambisonicOnly = true;
        break;
    default:
        break;
    }
    pages[0].showOnlyAmbisonicControls(ambisonicOnly);
    // Rebuilding clears the tabs, so it happens only when the count changes, not on each refresh.
    if (count != activeInputs)
        setNumActiveInputs(count);
    getTabbedButtonBar().setCurrentTabIndex(processor->selectedSource.load(), false);
}

void SourceTab::currentTabChanged(int index, const juce::String&)
{
    // With no current tab the index is negative; storing it would select no valid source and break
    // the palette lookup.
    if (index < 0)
        return;
    if (processor != nullptr)
        processor->selectedSource.exchange(index);
    getLookAndFeel().setColour(LookAndFeel::accentColourId, Colours::Palette[(size_t)index % Colours::Palette.size()]);
    if (auto* top = getTopLevelComponent())
        top->sendLookAndFeelChange();
}

} // namespace ZEV
