#include "engine/core/Zv_CrossFader.h"

#include "engine/core/Zv_AudioBufferList.h"

#include <algorithm>
#include <xmmintrin.h>

namespace ZEV {

void CrossFader::setStateRampTime(int length)
{
    rampLength = length;
    inverseRampLength = 1.0f / static_cast<float>(length);
}

void CrossFader::toggleDspState(bool on)
{
    active = on;
    counter = on ? 0 : rampLength;
}

void CrossFader::checkDspState(bool on, int numFrames)
{
    counter += on ? numFrames : -numFrames;
    counter = std::min(counter, rampLength);
    counter = std::max(counter, 0);
    gain = static_cast<float>(counter) * inverseRampLength;
    // A NaN gain counts as audible: only an exact 0 stops the processor.
    running = !(gain == 0.0f);
}

void CrossFader::applyXFadeGain(AudioBufferList& list, int numChannels, int numFrames)
{
    if (gain == 1.0f)
        return; // at full level the samples stay as they are
    __m128 const g4 = _mm_set1_ps(gain);
    for (int c = 0; c < numChannels; ++c) {
        float* p = list.channels[c];
        int i = 0;
        for (; i + 4 <= numFrames; i += 4)
            _mm_storeu_ps(p + i, _mm_mul_ps(_mm_loadu_ps(p + i), g4));
        for (; i < numFrames; ++i)
            p[i] *= gain;
    }
}

} // namespace ZEV
