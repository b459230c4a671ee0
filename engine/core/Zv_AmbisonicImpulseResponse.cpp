/*
 * Selects a compiled-in binaural filter set by sample rate for second or third order. The returned
 * container points straight at the filter tables, not at the lookup entries, and copies no
 * coefficients.
 */
#include "engine/core/Zv_AmbisonicImpulseResponse.h"

#include "engine/core/Zv_BinauralFilters.h"

namespace ZEV {

namespace {

struct RateSet {
    float rate;
    float const* const* coefs;
    int32_t const* numTaps;
};

AmbisonicIRContainer lookUp(RateSet const (&sets)[4], float sampleRate, int32_t order, int32_t numChannels)
{
    // Exact comparison means 44099.9 finds nothing, and neither does NaN.
    for (RateSet const& set : sets)
        if (sampleRate == set.rate)
            return { set.coefs, order, numChannels, set.numTaps };
    // Order -1 lets a loop over degrees 0 to order run zero times, so the null pointers are never
    // read there.
    return { nullptr, -1, 0, nullptr };
}

} // namespace

AmbisonicIRContainer get2OAAmbisonicImpulseResponse(float sampleRate)
{
    static RateSet const sets[4] = {
        { 48000.0f, ambiCoefs_2c_48000, kNumTaps_2c_48000 },
        { 44100.0f, ambiCoefs_2c_44100, kNumTaps_2c_44100 },
        { 96000.0f, ambiCoefs_2c_96000, kNumTaps_2c_96000 },
        { 192000.0f, ambiCoefs_2c_192000, kNumTaps_2c_192000 },
    };
    // The channel count must equal (order + 1) squared, here 9, since the convolution indexes the
    // tables by degree up to the order.
    return lookUp(sets, sampleRate, 2, 9);
}

AmbisonicIRContainer get3OAAmbisonicImpulseResponse(float sampleRate)
{
    static RateSet const sets[4] = {
        { 48000.0f, ambiCoefs_3c_48000, kNumTaps_3c_48000 },
        { 44100.0f, ambiCoefs_3c_44100, kNumTaps_3c_44100 },
        { 96000.0f, ambiCoefs_3c_96000, kNumTaps_3c_96000 },
        { 192000.0f, ambiCoefs_3c_192000, kNumTaps_3c_192000 },
    };
    return lookUp(sets, sampleRate, 3, 16);
}

} // namespace ZEV
