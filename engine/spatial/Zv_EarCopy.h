#pragma once
#include <cstddef>
#include <cstring>

#include "engine/core/Zv_AudioBufferList.h"

namespace ZEV {

// The binaural panners start from the mono input in both ears: points left
// and right at out's first two channels and copies the input channel into
// both. False when a buffer is missing.
inline bool copyInputToBothEars(AudioBufferList const& in, AudioBufferList& out, int numFrames, int inputChannel,
    float*& left, float*& right)
{
    float const* x = in.channels[inputChannel];
    left = out.channels[0];
    right = out.channels[1];
    if (!x || !left || !right)
        return false;
    std::size_t const bytes = sizeof(float) * static_cast<std::size_t>(numFrames > 0 ? numFrames : 0);
    std::memmove(left, x, bytes);
    std::memmove(right, x, bytes);
    return true;
}

} // namespace ZEV
