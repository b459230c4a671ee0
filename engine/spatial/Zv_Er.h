#pragma once
#include <memory>

#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Fir.h"
#include "engine/core/Zv_Lowpass1.h"
#include "engine/core/Zv_Types.h"
#include "engine/core/Zv_XfadeDelay.h"
#include "engine/spatial/Zv_DirectionalFilter.h"
#include "engine/spatial/Zv_DirectionalFilterParams.h"
#include "engine/spatial/Zv_DistanceAttenuation.h"
#include "engine/spatial/Zv_Panner.h"
#include "engine/spatial/Zv_PannerType.h"
#include "engine/spatial/Zv_ReflectionInfo.h"
#include "engine/spatial/Zv_RolloffParams.h"

namespace ZEV {

class SharedDataImpl;

namespace DSP {
class CircularBuffer;
class Table;
} // namespace DSP

// The early reflections of one source: up to 70 voices, each a cross-faded
// tap on the source's delay line followed by a distance gain, a
// high-frequency cut, the source's directivity and a panner. With halfRate
// the voices run at half the sample rate and only their sum is brought back
// to the full rate. Everything is built here; setImagePoints and process
// allocate nothing.
class Er {
public:
    static constexpr int kNumVoices = 70;

    // The 70 voices as parallel arrays.
    struct SetOfSpats {
        std::unique_ptr<DistanceAttenuation> attenuators[kNumVoices];
        std::unique_ptr<Panner> panners[kNumVoices];
        std::unique_ptr<DSP::Lowpass1> lowpasses[kNumVoices];
        float hfCuts[kNumVoices] = {};
        std::unique_ptr<DSP::XfadeDelay> delays[kNumVoices];
        float voiceGains[kNumVoices] = {};
        std::unique_ptr<DirectionalFilter> directionalFilters[kNumVoices];
    };

    // pannerType must be 0..4. The delay line and the fade table are the
    // owner's and must outlive the renderer; so must the shared data, which
    // the HRTF types (0, 1) read.
    Er(float sampleRate, int bufferSize, SharedDataImpl* sharedData, DSP::CircularBuffer& delayLine,
       DSP::Table& fadeTable, bool halfRate, PannerType pannerType, AmbisonicsFormat format);
    ~Er();
    Er(Er const&) = delete;
    Er& operator=(Er const&) = delete;

    // Renders one block into the first numChannels channels of out (every
    // channel of out is cleared first). on is the owner's reflections switch.
    int process(AudioBufferList& out, int numFrames, bool on);
    // The same step, but a silent block (reflections faded out, no room or
    // no gain) leaves out untouched: true when out holds a rendered block.
    bool renderIfAudible(AudioBufferList& out, int numFrames, bool on);
    // Sets voices 0 .. count-1 (count at most 70). 0, or -3 for a null array
    // (count and room gain are stored all the same).
    int setImagePoints(ReflectionInfo const* points, int count, float reflectionLevel, float hfCut, float roomGain,
                       bool useListener, DirectionalFilterParams params);
    void setRolloffParams(RolloffParams params);
    // The voices keep the panners they were built with: always -1.
    int setPannerType(PannerType type);
    void setGain(float newGain) { gain = newGain; }
    void toggleCompensateRolloff(bool on) { compensateRolloff = on; }
    void setCompensateRolloffGain(float g) { compensateRolloffGain = g; }
    void setDirectionalFilterToggle(bool on) { directionalFilterOn = on; }
    void setListenerPosition(ZvVector p) { listenerPosition = p; }
    void setListenerRotation(ZvQuat q) { listenerRotation = q; }
    // The on/off ramp step of process on its own.
    void updateStateGainRamp(bool on, int numFrames);

    int getNumChannels() const { return numChannels; }
    int getNumReflections() const { return numReflections; }
    float getStateGain() const { return stateGain; }

    float compensateRolloffGain = 1.0f;
    float processingSampleRate;
    float stateGain = 0.0f;
    float stateRampStep;
    float gain = 1.0f;
    float roomGain = 0.0f;
    int numReflections = 0;
    int processingBlockSize;
    int stateRampPosition = 1;
    int stateRampLength;
    int numChannels;
    bool compensateRolloff = false;
    bool halfRate;
    bool active = true;
    bool directionalFilterOn = false;
    AmbisonicsFormat ambisonicsFormat;
    PannerType pannerType;
    std::unique_ptr<AudioBufferList> monoBuffer;
    std::unique_ptr<AudioBufferList> voiceBuffers; // one per voice of a group
    std::unique_ptr<AudioBufferList> voiceOutput;
    std::unique_ptr<AudioBufferList> upsampleBuffer;
    ZvVector listenerPosition { 0.0f, 0.0f, 0.0f };
    ZvQuat listenerRotation { 0.0f, 0.0f, 0.0f, 1.0f };
    RolloffParams rolloff { 1.0f, 1000.0f, 1.0f, false }; // what the voices hold
    std::unique_ptr<std::unique_ptr<SIMD::Fir>[]> upsamplers;
    std::unique_ptr<SetOfSpats> spats;

    static float const upsampleFirCoeffs_[2];

private:
    std::unique_ptr<Panner> createVoicePanner(float sampleRate, int bufferSize, SharedDataImpl* sharedData) const;
    void upsampleToFullRate(AudioBufferList& out, int numFrames, int halfFrames);
};

} // namespace ZEV
