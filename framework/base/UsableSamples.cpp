#include "framework/base/UsableSamples.h"

#include <cstdint>
#include <cstring>

namespace ZEV {

namespace {

// A float's bits without the sign, as an integer that orders like the
// magnitude (NaN above infinity).
std::int32_t magnitudeBits(float v)
{
    std::int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & 0x7fffffff;
}

constexpr std::int32_t kFirstUnusable = 0x4f800000; // the bits of 2^32
static_assert(kUnusableSampleMagnitude == 4294967296.0f, "kFirstUnusable holds its bits");

// On the bits, so that NaN compares too and the loop vectorises.
bool hasUnusable(float const* x, int n)
{
    std::int32_t found = 0;
    for (int i = 0; i < n; ++i)
        found |= magnitudeBits(x[i]) >= kFirstUnusable ? 1 : 0;
    return found != 0;
}

} // namespace

void silenceUnusableSamples(float* const* channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c) {
        float* x = channels[c];
        if (x == nullptr || !hasUnusable(x, numSamples))
            continue;
        for (int i = 0; i < numSamples; ++i)
            if (magnitudeBits(x[i]) >= kFirstUnusable)
                x[i] = 0.0f;
    }
}

} // namespace ZEV
