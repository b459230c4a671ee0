#pragma once
#include "engine/core/Zv_AmbiCoefGenerator.h"
#include "engine/core/Zv_AmbiFocus.h"
#include "engine/core/Zv_AmbisonicsFormat.h"
#include "engine/core/Zv_FloatBuffer.h"
#include "engine/core/Zv_Lowpass1.h"

namespace ZEV {

class AmbiFocusImpl : public AmbiFocus {
public:
    // bufferSize below 1 throws BufferSizeException; sampleRate below 1
    // makes the low-pass filters throw SampleRateException.
    AmbiFocusImpl(int sampleRate, int bufferSize, AmbisonicsFormat format);
    ~AmbiFocusImpl() override;

    int processFocus(AudioBufferList& out, AudioBufferList const& in, int numFrames) override;
    int processStereoPostRenderer(AudioBufferList& stereo, int numFrames) override;
    void setFocusAziEle(float azimuthDeg, float elevationDeg, float offFocusDb, float widthDeg) override;
    void setFocusRPY(float angleX, float angleY, float angleZ, float offFocusDb, float widthDeg) override;
    void setFocusQuat(ZvQuat q, float offFocusDb, float widthDeg) override;

    // The same result as processFocus in three passes through the beam
    // signal; numFrames must not exceed the block size.
    int processFocusSequence(AudioBufferList& out, AudioBufferList const& in, int numFrames);

    float getFocusBackgroundGain() const { return focusBackgroundGain; }
    int getFocusNumberOfHarmonicsCoefs() const { return numHarmonics; }
    float getFocusSpeakerConstructionHarmonic(int i) const { return focusSpeakerConstructionHarmonics[i]; }
    float getFocusSpeakerEncodingHarmonic(int i) const { return focusSpeakerEncodingHarmonics[i]; }
    // numHarmonics x numHarmonics, row-major.
    float* getFullFocusMatrix() { return fullFocusMatrix.get(); }

    // Beam weights (order 1, orders 2 and 3) by table parameter 0 .. 5, which
    // steps every 20 degrees of width from 40 to 140.
    static float const kKaiserTable[6][2];

    AMBI::AmbiCoefGenerator coefGenerator;
    int bufferSize;
    int numHarmonics;
    float focusBackgroundGain;
    float encodingScale;
    float focusWidth;
    ZvVector focusDirection; // unit vector in the generator's frame
    FloatBuffer focusSpeakerEncodingHarmonics;
    FloatBuffer focusSpeakerConstructionHarmonics;
    FloatBuffer scratch;
    FloatBuffer fullFocusMatrix;
    DSP::Lowpass1 leftLowpass;
    DSP::Lowpass1 rightLowpass;
};

} // namespace ZEV
