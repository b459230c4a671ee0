#pragma once

namespace ZEV {

// The part of the video texture an overlay draws: one eye of a stereo frame.
enum VideoProjection : int {
    FullFrame = 0,
    TopHalf = 1,  // over/under
    LeftHalf = 2, // side-by-side
};

// From a VideoFileInfo::Format: 1 gives the top half, 2 the left half, else all.
inline VideoProjection projectionForFormat(int videoFormat)
{
    return videoFormat == 1 ? TopHalf : videoFormat == 2 ? LeftHalf : FullFrame;
}

} // namespace ZEV
