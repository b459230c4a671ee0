/*
 * Builds one sound source's host parameters from a table and feeds their current values into an
 * engine spatialiser that renders the source. The parameters exist from construction on, while the
 * spatialiser exists only after a successful init. Each processing call first runs update, which
 * copies the parameters into the engine and then publishes a snapshot for the views, so a changed
 * value takes effect at the next block. Without a spatialiser, processing still publishes a
 * snapshot but renders nothing.
 */
#include "spatialiser/processor/Source.h"

#include "spatialiser/processor/HostParameterOrder.h"

#include <cmath>

namespace ZEV {
namespace Audio {
namespace {

struct SourceParameterInfo {
    const char* hostName;
    const ParamSettings& settings;
    bool toggle;
};

// Row order must match the Parameter enumerators: the constructor reads row number kind and
// appends the result to params, which is later indexed by enumerator. Swapping two rows would send
// one parameter's value to the other's engine setting.
const SourceParameterInfo kSourceParameters[Source::NumParameters] = {
    { "Azimuth", kAzimuth, false },
    { "Elevation", kElevation, false },
    { "Distance", kDistance, false },
    { "Minimum Distance", kMinDistance, false },
    { "Maximum Distance", kMaxDistance, false },
    { "Distance Factor", kFactor, false },
    { "Doppler Level", kDopplerLevel, false },
    { "Toggle Attenuation", kAttenuationToggle, true },
    { "Toggle Room", kRoomToggle, true },
    { "Toggle Doppler", kDopplerEnable, true },
    { "Spread", kSpread, false },
    { "Reflection Order", kRoomOrder, false },
    { "Reflection Level", kRoomLevel, false },
    { "Directional Toggle", kDirectionalToggle, true },
    { "Directional Source Yaw", kSourceYaw, false },
    { "Directional Source Pitch", kSourcePitch, false },
    { "Directional Effect Level", kEffectLevel, false },
    { "Directional Coverage Angle", kCoverageAngle, false },
};

} // namespace

Source::Source(int index)
{
    // Source numbers are one-based and padded to two digits, so index 0 gives names such as "S01:
    // Azimuth".
    const juce::String prefix = "S" + juce::String(index + 1).paddedLeft('0', 2) + ": ";
    for (int kind = 0; kind < NumParameters; ++kind) {
        const SourceParameterInfo& info = kSourceParameters[kind];
        const int hostIndex = hostIndexOfSourceParameter(index, kind);
        AudioParameter* parameter
            = info.toggle ? info.settings.createToggleParam(hostIndex) : info.settings.createParam(hostIndex);
        parameter->setNewName(prefix + info.hostName);
        params.add(parameter);
    }
}

Source::~Source()
{
    for (int index : { Azimuth, Elevation, Distance })
        params[index]->setAutomating(false);
    spatialiser.reset();
}

AudioParameter* Source::getParameter(int index) const
{
    // An index outside 0 to NumParameters - 1 yields null, so callers have to check the result.
    return index >= 0 && index < NumParameters ? params[index] : nullptr;
}

void Source::addParamsToProcessor(juce::AudioProcessor& processor)
{
    // Relies on the enumerators from Azimuth to ReflectionLevel being contiguous. The directional
    // ones are registered by a separate call, which lets the caller place other parameters in
    // between. JUCE's processor takes ownership of what is added, so call this once per source.
    for (int index = Azimuth; index <= ReflectionLevel; ++index)
        processor.addParameter(params[index]);
}

void Source::addDirectionParamsToProcessor(juce::AudioProcessor& processor)
{
    for (int index = DirectionalToggle; index <= DirectionalCoverageAngle; ++index)
        processor.addParameter(params[index]);
}

void Source::addParametersTo(std::vector<AudioParameter*>& list) const
{
    for (auto* parameter : params)
        list.push_back(parameter);
}

CoreError Source::init(float sampleRate, int bufferSize, SharedData& shared, AmbisonicsFormat outputFormat,
                       AmbisonicsFormat roomFormat)
{
    // Starts as a failure, so a creation that returns without setting the code is not taken for
    // success.
    CoreError error = CoreError::UnknownError;
    // The new spatialiser is built before the assignment destroys the previous one. No processing
    // call may run meanwhile, as those use the same pointer without a lock here.
    spatialiser = CreateSpatialiserUPtr(error, sampleRate, bufferSize, &shared, PannerType::Ambisonic,
                                        PannerType::Ambisonic, outputFormat, roomFormat);
    // Keeps the rule that Success implies a usable spatialiser.
    if (!spatialiser && error == CoreError::Success)
        error = CoreError::UnknownError;
    // Gives a new spatialiser the current parameter values before its first block; after a failure
    // it just publishes the default view state.
    update();
    return error;
}

// Parameters never hold a non-finite value (they refuse one), so every
// value read here is finite and inside its range.
float Source::valueOf(Parameter index) const { return static_cast<float>(params[index]->getDenormalisedValue()); }

bool Source::toggleOf(Parameter index) const { return params[index]->getToggleState(); }

void Source::update()
{
    if (spatialiser) {
        spatialiser->setSourceAttenuationMode(toggleOf(ToggleAttenuation) ? AttenMode::InverseDistance
                                                                          : AttenMode::None);
        spatialiser->setRolloffParams(valueOf(MinimumDistance), valueOf(MaximumDistance), valueOf(DistanceFactor),
                                      false);
        spatialiser->updatePosition(valueOf(Azimuth), valueOf(Elevation), valueOf(Distance));
        // The cast drops any fraction, so 2.9 becomes order 2.
        spatialiser->setReflectionOrder(static_cast<int>(valueOf(ReflectionOrder)));
        spatialiser->setReflectionLeveldB(valueOf(ReflectionLevel));
        spatialiser->toggleReflections(toggleOf(ToggleRoom));
        spatialiser->toggleDoppler(toggleOf(ToggleDoppler));
        spatialiser->setDopplerIntensity(valueOf(DopplerLevel));
        // The engine takes the normalised spread; its weights grow without
        // bound outside 0..1.
        spatialiser->setSpread(juce::jlimit(0.0f, 1.0f, params[Spread]->getValue()));
        spatialiser->toggleDirectionalFilter(toggleOf(DirectionalToggle));
        spatialiser->setDirectionalFilterParams(valueOf(DirectionalSourceYaw), valueOf(DirectionalSourcePitch),
                                                valueOf(DirectionalEffectLevel), valueOf(DirectionalCoverageAngle));
    }
    // Comes after the setters because the snapshot is read back from the engine, not from the
    // parameters.
    publishViewState();
}

void Source::publishViewState()
{
    SourceViewState state;
    if (spatialiser) {
        state.position = spatialiser->getPosition();
        state.directivity = spatialiser->getDirectionalParams();
        state.hasSpatialiser = 1;
    }
    viewState.store(state);
}

void Source::processAndSum(const float* in, float* mix, int numFrames)
{
    update();
    if (spatialiser)
        (void)spatialiser->processAndSum(in, mix, numFrames);
}

void Source::processMono(const float* in, float* mix, int numFrames)
{
    update();
    if (spatialiser)
        (void)spatialiser->processInterleaved(in, mix, 1, numFrames, Channel::Left);
}

void Source::processStereo(const float* interleavedIn, float* mix, int numFrames, Channel channel)
{
    update();
    // The length counts samples over both channels: 512 frames are passed as 1024. The mono call
    // passes numFrames unchanged because there one frame is one sample.
    if (spatialiser)
        (void)spatialiser->processInterleaved(interleavedIn, mix, 2, 2 * numFrames, channel);
}

} // namespace Audio
} // namespace ZEV
