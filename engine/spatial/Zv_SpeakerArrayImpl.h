#pragma once
#include <memory>
#include <vector>

#include "engine/core/Zv_AudioBufferList.h"
#include "engine/core/Zv_Fir.h"
#include "engine/core/Zv_SpeakerConfiguration.h"
#include "engine/core/Zv_SpeakerConfigurator.h"
#include "engine/spatial/Zv_DistanceAttenuation.h"
#include "engine/spatial/Zv_Panner.h"
#include "engine/spatial/Zv_PannerType.h"
#include "engine/spatial/Zv_SpeakerArray.h"

namespace ZEV {

class SharedDataImpl;

constexpr int ZEV_NUM_CORRECTION_FIR_COEFS = 31;

class SpeakerArrayImpl : public SpeakerArray {
public:
    struct Speaker {
        std::unique_ptr<Panner> panner;
        std::unique_ptr<DistanceAttenuation> attenuation;
    };

    // Linear-phase low-frequency cut of the stereo sum (15 samples of delay):
    // 0.8507 (-1.4 dB) at 0 Hz, 1.0 from about a quarter of the rate upward.
    static float const kFirCorrectionCoeffs[ZEV_NUM_CORRECTION_FIR_COEFS];

    // Throws, in this order of checks:
    //   SampleRateException       sampleRate 0, negative or not finite
    //   BufferSizeException       bufferSize below 1
    //   std::invalid_argument     worldScale not finite; pannerType outside
    //                             0..3 (HrtfHq, HrtfStandard, Approx, Stereo);
    //                             halfRate true (the array feeds its panners
    //                             full-rate blocks, it does not resample)
    //   BadSpeakerConfigurationException   configuration outside 0..5
    //   HrtfTableNotGeneratedException     pannerType 0 or 1 with a null
    //                             sharedData or one without the needed table
    // sharedData is only read while the panners are built and must outlive
    // the array.
    SpeakerArrayImpl(float sampleRate, int bufferSize, float worldScale, SharedDataImpl* sharedData,
        SpeakerConfiguration configuration, PannerType pannerType, bool halfRate, bool interpolate);
    ~SpeakerArrayImpl() override;

    // A block longer than the array's block size renders only that many
    // frames; with too few input or output channels out is only cleared.
    void processSpeakers(AudioBufferList const& in, AudioBufferList& out, int numFrames) override;
    // A position that is not finite after scaling is ignored.
    void updateListenerHeadPosition(ZvVector position) override;
    void setAttenuation(float minDistance, float maxDistance, float rolloffFactor) override;
    void setGain(float gain) override;
    int getNumOfSpeakers() const override { return numSpeakers; }

    // Speaker `speaker` alone into out's channels 0 and 1 (replaced), without
    // correction filter: channel `channel` of in is attenuated and panned.
    // Returns the panner's status.
    int processSpeaker(int speaker, AudioBufferList const& in, AudioBufferList& out, int numFrames, int channel);

    int numSpeakers;
    float worldScale;
    AudioBufferList stereoBuffer;  // one speaker's two ears
    AudioBufferList speakerBuffer; // the attenuated speaker feeds
    std::vector<Speaker> speakers;
    std::unique_ptr<SpeakerConfigurator> configurator;
    std::unique_ptr<SIMD::Fir> leftCorrection;
    std::unique_ptr<SIMD::Fir> rightCorrection;
};

} // namespace ZEV
