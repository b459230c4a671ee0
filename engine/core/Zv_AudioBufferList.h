#pragma once
#include "engine/core/Zv_Export.h"
#include "engine/core/Zv_VmDSP.h"

namespace ZEV {

// A set of equally long planar float channels. An owning list allocates and
// zero-fills its channels; a wrapping list borrows the caller's pointers.
// Building either sets the thread's denormal flags (through its VmDSP).
struct ZEV_EXPORT AudioBufferList {
    AudioBufferList(int numFrames, int numChannels);
    // Takes a host's channel array as it comes (float** converts too); the
    // list writes samples through it but never reseats its pointers.
    AudioBufferList(float* const* channels, int numFrames, int numChannels);
    ~AudioBufferList();
    AudioBufferList(AudioBufferList const&) = delete;
    AudioBufferList& operator=(AudioBufferList const&) = delete;

    int numFrames;
    int numChannels;
    bool ownsData;
    float** channels;
    VmDSP dsp;
};

} // namespace ZEV
