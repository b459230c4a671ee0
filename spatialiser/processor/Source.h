#pragma once
#include "spatialiser/processor/SpatialiserParameters.h"
#include "framework/parameters/AudioParameter.h"

#include "engine/spatial/ZEV_Core.h"
#include "engine/spatial/Zv_Channel.h"
#include "engine/spatial/Zv_DirectionalFilterParams.h"
#include "shell/SeqLock.h"

#include <memory>
#include <vector>

namespace ZEV {
namespace Audio {

// What the views may read of a source from any thread: published by the
// audio thread after each update, never read from the engine object.
struct SourceViewState {
    ZvVector position;
    DirectionalFilterParams directivity;
    uint32_t hasSpatialiser = 0;
};

// One of the seven sources of a spatialiser: its 18 host parameters and the
// engine spatialiser that renders one input channel into the ambisonic mix.
class Source {
public:
    enum Parameter {
        Azimuth = 0,
        Elevation,
        Distance,
        MinimumDistance,
        MaximumDistance,
        DistanceFactor,
        DopplerLevel,
        ToggleAttenuation,
        ToggleRoom,
        ToggleDoppler,
        Spread,
        ReflectionOrder,
        ReflectionLevel,
        DirectionalToggle,
        DirectionalSourceYaw,
        DirectionalSourcePitch,
        DirectionalEffectLevel,
        DirectionalCoverageAngle,
        NumParameters
    };

    explicit Source(int index);
    ~Source();
    Source(Source const&) = delete;
    Source& operator=(Source const&) = delete;

    AudioParameter* getParameter(int index) const;
    bool hasSpatialiser() const { return spatialiser != nullptr; }
    Spatialiser& getSpatialiserReference() { return *spatialiser; }

    // Host order: parameters 0..12, then (elsewhere in the table) 13..17.
    void addParamsToProcessor(juce::AudioProcessor& processor);
    void addDirectionParamsToProcessor(juce::AudioProcessor& processor);
    void addParametersTo(std::vector<AudioParameter*>& list) const;

    // Replaces the engine spatialiser; the factory's error (0: success).
    CoreError init(float sampleRate, int bufferSize, SharedData& shared, AmbisonicsFormat outputFormat,
                   AmbisonicsFormat roomFormat);
    // Pushes every parameter into the engine spatialiser.
    void update();

    // Adds the encoded frames into the interleaved mix.
    void processAndSum(const float* in, float* mix, int numFrames);
    // Overwrite the interleaved mix with one rendered channel.
    void processMono(const float* in, float* mix, int numFrames);
    void processStereo(const float* interleavedIn, float* mix, int numFrames, Channel channel);

    SourceViewState getViewState() const { return viewState.load(); }

    // Rubber-band selection of the views (message thread only).
    bool selected = false;

private:
    void publishViewState();
    float valueOf(Parameter index) const;
    bool toggleOf(Parameter index) const;

    juce::Array<AudioParameter*> params;
    std::unique_ptr<Spatialiser> spatialiser;
    SeqLocked<SourceViewState> viewState;
};

} // namespace Audio
} // namespace ZEV
