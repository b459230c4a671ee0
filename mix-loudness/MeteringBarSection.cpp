/*
 * Polls the processor on a timer and spreads its levels over two bars and four readouts. Presses
 * on the clip lamp or on a resettable readout come back through the listener callbacks, which
 * reset the processor's held values and the matching displays. The timer starts in the
 * constructor, so updateUI() does nothing until bindToProcessor() has supplied a processor.
 */
#include "mix-loudness/MeteringBarSection.h"

#include "mix-loudness/PluginProcessor.h"

namespace ZEV {

// The configurations are declared before the meters and readouts in the class, so they are
// complete when these initialisers use them.
MeteringBarSection::MeteringBarSection()
    : momentaryMeter(momentaryConfiguration),
      truePeakMeter(truePeakConfiguration),
      truePeakReadout(truePeakConfiguration),
      shortTermReadout(shortTermConfiguration),
      momentaryReadout(momentaryConfiguration),
      integratedReadout(integratedConfiguration)
{
    addAndMakeVisible(card);
    titleLabel.setText("MIX LOUDNESS", juce::dontSendNotification);

    truePeakMeter.addListener(this);
    truePeakReadout.addListener(this);
    integratedReadout.addListener(this);

    readoutColumn.setBounds(0, 8, 86, 480);
    int y = 8;
    for (auto* readout : { &truePeakReadout, &shortTermReadout, &momentaryReadout, &integratedReadout }) {
        readout->setBounds(10, y, 66, 64);
        readoutColumn.addAndMakeVisible(readout);
        // Each readout is 64 high with a gap of 8, which puts them at y 8, 80, 152 and 224.
        y += 72;
    }

    card.addAndMakeVisible(&titleLabel, { &momentaryMeter, &truePeakMeter, &readoutColumn });
    startTimer(100);
}

MeteringBarSection::~MeteringBarSection() { stopTimer(); }

void MeteringBarSection::bindToProcessor(Audio::MixLoudness& p)
{
    processor = &p;
    momentaryMeter.bindAndApplySettings(p.momentaryParameter);
}

void MeteringBarSection::resized()
{
    card.adaptWidth(15, 0, getHeight());
    // The card is at most 330 wide: the true-peak meter gives way.
    if (card.getWidth() >= 331) {
        // The meter loses exactly the excess: a card 350 wide takes 20 off it, and the card is
        // then fitted again.
        truePeakMeter.setSize(truePeakMeter.getWidth() - (card.getWidth() - 330), truePeakMeter.getHeight());
        card.adaptWidth(15, 0, getHeight());
    }
}

void MeteringBarSection::timerCallback() { updateUI(); }

void MeteringBarSection::updateUI()
{
    if (processor == nullptr)
        return;
    float const peak = processor->getPeakLevel();
    float const shortTerm = processor->getShortTermLoudness();
    float const momentary = processor->getMomentaryLoudness();
    float const integrated = processor->getIntegratedLoudness();

    momentaryMeter.setLeveldB(momentary);
    // The lamp is checked against the all-time peak, so a clip between two polls is not missed;
    // the bar itself gets the current peak.
    truePeakMeter.checkForClip(processor->getAllTimePeakLevel());
    truePeakMeter.setLeveldB(peak);

    truePeakReadout.setLeveldB(processor->getAllTimePeakLevel());
    shortTermReadout.setLeveldB(shortTerm);
    momentaryReadout.setLeveldB(momentary);
    integratedReadout.setLeveldB(integrated);
}

void MeteringBarSection::onClipIndicatorMouseDown(VerticalBarMeter& meter)
{
    if (&meter != &truePeakMeter)
        return;
    truePeakMeter.resetClipIndicator();
    truePeakReadout.resetClipIndicator();
    // The held peak has to go too, or the next poll would hand the same clip to the readout and
    // turn it red again.
    if (processor != nullptr)
        processor->resetAllTimePeakLevel();
}

void MeteringBarSection::onMeterReadoffMouseDown(MeterReadoff& readout)
{
    if (&readout == &truePeakReadout) {
        if (processor != nullptr)
            processor->resetAllTimePeakLevel();
        truePeakMeter.resetClipIndicator();
        truePeakReadout.resetClipIndicator();
    } else if (&readout == &integratedReadout && processor != nullptr) {
        // Only the integrated value restarts; the short-term and momentary readouts have no
        // listener here, so pressing them does nothing.
        processor->resetIntegratedLoudness();
    }
}

} // namespace ZEV
