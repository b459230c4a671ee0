/*
 * Runs one loudness meter and one peak meter per channel and merges their results only when a
 * reading is asked for. Audio or silence feeds all four meters; the getters then add the channels'
 * linear powers or take the higher peak. Conversion to LUFS or decibels comes last, because
 * logarithmic values cannot simply be added.
 */
#include "engine/core/Zv_StereoMeter.h"

#include <algorithm>
#include <cmath>

namespace ZEV {

StereoMeter::StereoMeter(int rate, int size, float gain, std::string const& name, bool flag)
    : sampleRate(rate)
    , bufferSize(size)
    , leftLoudness(new LUFSMeter(rate, size, "", false))
    , rightLoudness(new LUFSMeter(rate, size, name, flag))
    , leftPeak(new PeakMeter(float(rate), size))
    , rightPeak(new PeakMeter(float(rate), size))
    , silence(std::max(size, 1), 0.0f)
{
    leftLoudness->setGainCoefficient(gain);
    rightLoudness->setGainCoefficient(gain);
}

void StereoMeter::process(AudioBufferList const& stereo, int numFrames)
{
    // An empty block or a list with fewer than two channels leaves all four meters untouched;
    // channels after the second are ignored.
    if (numFrames <= 0 || stereo.numChannels < 2)
        return;
    float unused = 0.0f;
    leftLoudness->process(stereo.channels[0], numFrames, unused);
    leftPeak->process(stereo.channels[0], numFrames);
    rightLoudness->process(stereo.channels[1], numFrames, unused);
    rightPeak->process(stereo.channels[1], numFrames);
}

void StereoMeter::processSilence(int numFrames)
{
    // The clamp keeps the reads inside the silence buffer, which holds one block of bufferSize
    // zeros.
    numFrames = std::min(numFrames, bufferSize);
    if (numFrames <= 0)
        return;
    float unused = 0.0f;
    leftLoudness->process(silence.get(), numFrames, unused);
    leftPeak->process(silence.get(), numFrames);
    rightLoudness->process(silence.get(), numFrames, unused);
    rightPeak->process(silence.get(), numFrames);
}

float StereoMeter::getMomentaryLoudnessLinear() const
{
    return leftLoudness->getMomentaryLoudnessLinear() + rightLoudness->getMomentaryLoudnessLinear();
}

float StereoMeter::getShortTermLoudnessLinear() const
{
    return leftLoudness->getShortTermLoudnessLinear() + rightLoudness->getShortTermLoudnessLinear();
}

float StereoMeter::getAbsoluteIntegratedLoudnessLinear() const
{
    return leftLoudness->getAbsoluteIntegratedLoudnessLinear() + rightLoudness->getAbsoluteIntegratedLoudnessLinear();
}

float StereoMeter::getRelativeIntegratedLoudnessLinear(float absolutePower) const
{
    return leftLoudness->getRelativeIntegratedLoudnessLinear(absolutePower)
        + rightLoudness->getRelativeIntegratedLoudnessLinear(absolutePower);
}

float StereoMeter::getMomentaryLoudness() const { return LUFSMeter::toLufs(getMomentaryLoudnessLinear()); }
float StereoMeter::getShortTermLoudness() const { return LUFSMeter::toLufs(getShortTermLoudnessLinear()); }

float StereoMeter::getIntegratedLoudness() const
{
    // The inner call must come first: it yields the absolute-gated power of both channels
    // together, and each channel is then gated against that one figure rather than its own.
    return LUFSMeter::toLufs(getRelativeIntegratedLoudnessLinear(getAbsoluteIntegratedLoudnessLinear()));
}

// The peak meters are not reset here, so the true peak carries on into the next integrated
// measurement.
void StereoMeter::resetIntegratedLoudness()
{
    leftLoudness->resetIntegratedLoudness();
    rightLoudness->resetIntegratedLoudness();
}

float StereoMeter::getTruePeakValueLinear() const
{
    return std::max(leftPeak->getTruePeakLinear(), rightPeak->getTruePeakLinear());
}

// A linear peak of 1 gives 0 dB, 0.5 about -6 dB, and 0 gives minus infinity.
float StereoMeter::getTruePeakValue() const { return 20.0f * std::log10(getTruePeakValueLinear()); }

} // namespace ZEV
