/*
 * Builds a planar channel list either by allocating zeroed channels or by adopting the caller's
 * pointers, and frees memory only in the first case; ownsData carries that choice to the
 * destructor.
 */
#include "engine/core/Zv_AudioBufferList.h"

#include <memory>

namespace ZEV {

AudioBufferList::AudioBufferList(int frames, int chans)
    : numFrames(frames)
    , numChannels(chans)
    , ownsData(true)
    , channels(nullptr)
    , dsp()
{
    int const count = chans > 0 ? chans : 0;
    int const length = frames > 0 ? frames : 0;
    std::unique_ptr<float*[]> pointers(new float*[count]());
    try {
        for (int c = 0; c < count; ++c)
            pointers[c] = new float[length]();
    } catch (...) {
        // The pointer array starts zeroed, so slots not yet filled are null, which delete[]
        // ignores.
        for (int c = 0; c < count; ++c)
            delete[] pointers[c];
        throw;
    }
    channels = pointers.release();
}

AudioBufferList::AudioBufferList(float* const* callerChannels, int frames, int chans)
    : numFrames(frames)
    , numChannels(chans)
    , ownsData(false)
    , channels(const_cast<float**>(callerChannels))
    , dsp()
{
}

AudioBufferList::~AudioBufferList()
{
    if (!ownsData)
        return;
    for (int c = 0; c < numChannels; ++c)
        delete[] channels[c];
    delete[] channels;
}

} // namespace ZEV
