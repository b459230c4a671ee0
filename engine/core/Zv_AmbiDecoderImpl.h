#pragma once
#include <memory>

#include "engine/core/Zv_AmbiCoefGenerator.h"
#include "engine/core/Zv_AmbiDecoder.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_DecoderKernels.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_SpeakerConfigurator.h"

namespace ZEV {

// Sampling decoder: the gain row of each speaker is the format's encoding
// gains in the speaker's (rotated) direction, times its field-focus gain and
// a per-format scale. All matrices are row-major, one row of nH gains per
// speaker. Nothing is allocated after construction.
class AmbiDecoderImpl : public AmbiDecoder {
public:
    // Throws BadSpeakerConfigurationException for a configuration outside 0..5.
    AmbiDecoderImpl(AmbisonicsFormat format, SpeakerConfiguration configuration, int bufferSize);
    ~AmbiDecoderImpl() override;

    void setListenerRotation(ZvVector const& forward, ZvVector const& up) override;
    void setListenerRotation(ZvQuat const& q) override;
    void setListenerRotation(float alpha, float beta, float gamma) override;
    int process(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames) override;
    int processAndSum(AudioBufferList const& in, AudioBufferList& out, int numInputChannels, int numFrames) override;
    void setFieldFocus(float azimuth, float elevation, float offFocusLevelDb, float width) override;
    void setFieldFocus(float angleX, float angleY, float angleZ, float offFocusLevelDb, float width) override;
    void setFieldFocus(ZvQuat const& q, float offFocusLevelDb, float width) override;
    void setAdditionalMatrix(float const* matrix) override;

    // Harmonic rows of the rotated speaker directions, then setDecoderMatrix.
    void setRotationHarmonics();
    // targetGains := (harmonicMatrix [· additionalMatrix]) · speaker gain · format scale.
    void setDecoderMatrix();
    void updateCurrentGainMatrix();               // blockGains := targetGains
    void swapDecodingMatricesForInterpolation();  // previousGains := blockGains
    void getDecodingGains(int speaker, int harmonic, bool, float& previous, float& next) const;
    ZvVector getSpeakerVectorPosition(int speaker) const { return configurator->getSpeakerCoord(speaker); }
    // Direction of a speaker as seen by the listener (engine frame, degrees).
    Aed getSpeakerPosition(int speaker) const;
    int getNumSpeakers() const { return numSpeakers; }

private:
    void setRotation(float const matrix[9]);

    int bufferSize;
    int numSpeakers;
    std::unique_ptr<SpeakerConfigurator> configurator;
    std::unique_ptr<AMBI::AmbiCoefGenerator> coefficientGenerator;
    int numHarmonics;
    AmbisonicsFormat format;
    bool engineFormat;
    float formatScale;
    float rotation[9];
    FloatBuffer speakerGains;
    FloatBuffer harmonicMatrix;
    FloatBuffer previousGains;
    FloatBuffer blockGains;
    FloatBuffer targetGains;
    FloatBuffer additionalMatrix; // owned copy, nH x nH
    bool hasAdditionalMatrix;
    FloatBuffer rampSteps; // one row of per-sample gain steps
    DSP::DecoderKernels kernels;
};

} // namespace ZEV
