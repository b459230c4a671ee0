#pragma once

namespace ZEV {

// What an engine factory reports. 0 is success; the two configuration
// codes are positive on purpose.
enum class CoreError : int {
    Success = 0,
    UnknownError = -1,
    BadSampleRate = -5,
    BadBufferSize = -6,
    OutOfMemory = -10,
    ZeroOrLess = -11,
    BadAmbisonicsFormat = -12,
    BadSpeakerConfiguration = 14,
    HrtfTableNotGenerated = 15,
};

} // namespace ZEV
