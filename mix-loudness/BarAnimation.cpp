/*
 * Turns levels into the height of a cover whose top stays fixed while its lower edge moves to bare
 * the bar. setdBLevel stores a fraction from 0 to 1 and hands the raw level to the peak marker;
 * the next tick steps the shown fraction, advances that marker and resizes the cover. The
 * configuration selects either a peak or a target marker, so the other pointer stays null.
 */
#include "mix-loudness/BarAnimation.h"

#include "framework/base/Colours.h"

#include <cmath>

namespace ZEV {
namespace {

constexpr int kBarTop = 12;
constexpr int kBarHeight = 238;

} // namespace

BarAnimation::BarAnimation(MeterConfiguration c)
    : configuration(std::move(c)), cover(false, Colours::SonaviColour), rangeDb(meterRangeDb(configuration))
{
    addAndMakeVisible(cover);
    if (configuration.manualMarker) {
        targetMarker = std::make_unique<ManuallyPlacedMarker>(configuration);
        addAndMakeVisible(*targetMarker);
        targetMarker->setAlwaysOnTop(true);
    } else {
        peakHoldMarker = std::make_unique<LevelFollowingMarker>(configuration);
        addAndMakeVisible(*peakHoldMarker);
        peakHoldMarker->setAlwaysOnTop(true);
    }
    tick();
    startTimer(50);
}

BarAnimation::~BarAnimation() { stopTimer(); }

void BarAnimation::setdBLevel(float level)
{
    // NaN must be caught here, as jlimit would let it through. With a top of 0 and a range of 60,
    // -30 gives 0.5.
    if (std::isnan(level) || (std::isinf(level) && level < 0.0f))
        targetFraction = 0.0f;
    else
        targetFraction = juce::jlimit(0.0f, 1.0f, (level - static_cast<float>(configuration.topDb)) / rangeDb + 1.0f);
    if (peakHoldMarker != nullptr)
        peakHoldMarker->setMarkerLevel(level);
}

void BarAnimation::bindAndApplySettings(AudioParameter* parameter)
{
    if (targetMarker != nullptr)
        targetMarker->bindAndApplySettings(parameter);
}

void BarAnimation::timerCallback() { tick(); }

void BarAnimation::tick()
{
    // A fall from 0.8 to 0.2 shows 0.5 now and 0.2 on the next tick, because previousTarget has
    // caught up by then.
    if (previousTarget < targetFraction)
        displayedFraction = targetFraction;
    else
        displayedFraction = (targetFraction + previousTarget) / 2.0f;
    previousTarget = targetFraction;
    if (peakHoldMarker != nullptr)
        peakHoldMarker->ballisticsCallback();
    placeCover();
    repaint();
}

int BarAnimation::getVisibleBarHeight() const { return kBarHeight - cover.getHeight(); }

void BarAnimation::placeCover()
{
    // At 0.5 the cover is 118 high; at 0 it is 237, so one row stays visible.
    int const h = juce::jmax(0, static_cast<int>((1.0f - displayedFraction) * static_cast<float>(kBarHeight) - 1.0f));
    cover.setBounds(configuration.barX, kBarTop, 20, h);
}

void BarAnimation::paint(juce::Graphics&) {}

void BarAnimation::resized()
{
    if (targetMarker != nullptr) {
        targetMarker->setBounds(0, 0, 88, getHeight());
        targetMarker->setAlwaysOnTop(true);
    }
    if (peakHoldMarker != nullptr)
        peakHoldMarker->setBounds(0, 0, 80, getHeight());
    placeCover();
}

} // namespace ZEV
