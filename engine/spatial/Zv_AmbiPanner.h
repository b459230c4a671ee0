#pragma once
#include "engine/core/Zv_AmbiCoefGenerator.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/spatial/Zv_Panner.h"

namespace ZEV {

// Encodes one mono channel into an ambisonic field of one format, with a
// spread that widens the source by weighting the orders. Every block ramps
// each channel's gain linearly from where the previous block ended to the
// current target; a new panner starts from silence.
class AmbiPanner : public Panner {
public:
    // bufferSize and halfRate do not matter: any block length is taken.
    AmbiPanner(float sampleRate, int bufferSize, bool halfRate, AmbisonicsFormat format);
    ~AmbiPanner() override;

    // Writes the encoded block to the first numOutputChannels output
    // channels. -2 for a null input channel (output untouched) or a null
    // output channel (the channels before it are zeroed).
    int process(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel) override;
    // Engine degrees; positive azimuth turns toward +x.
    void setAziEle(float azimuth, float elevation) override;
    // 0 leaves every order at full weight; 1 keeps orders 0 and 1 only.
    void setSpread(float spread) override;

    void calculateSpreadGains();
    // Adds the encoded block into the first numOutputChannels channels of out
    // without checking any pointer.
    void processAndSumAmbiEncoder(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel);
    // Adds the encoded block to numFrames interleaved frames of stride
    // samples each (channel c at offset c; stride at least numOutputChannels).
    void encodeAndSumInterleaved(float const* in, float* out, int stride, int numFrames);

    AMBI::AmbiCoefGenerator coefGenerator;
    int order;
    int numHarmonics;
    int numOutputChannels;
    bool isEngineFormat; // formats 0 and 1 use the engine's azimuth convention
    float spread = 0.0f;
    FloatBuffer rawGains;
    FloatBuffer spreadGains;
    FloatBuffer targetGains;
    FloatBuffer currentGains;
    FloatBuffer gainSteps; // per frame, of the block being rendered

private:
    // Takes the new target and returns each channel's step per frame.
    float const* nextRamp(int numFrames);
    void finishRamp();
};

} // namespace ZEV
