#pragma once
#include <cstdint>

namespace ZEV {

// Points at one compiled-in binaural filter set; owns nothing.
// Empty ({null, -1, 0, null}) when no set matches.
struct AmbisonicIRContainer {
    float const* const* coefs; // one response per ACN channel, to the left ear
    int32_t order;
    int32_t numChannels;
    int32_t const* numTaps; // tap count per ACN channel
};

// The set of a sample rate, compared for exact equality with 48000, 44100,
// 96000 and 192000 Hz in this order; any other rate gives the empty container.
AmbisonicIRContainer get2OAAmbisonicImpulseResponse(float sampleRate);
AmbisonicIRContainer get3OAAmbisonicImpulseResponse(float sampleRate);

} // namespace ZEV
