#pragma once
// The host rates Helmix and Formshift are both tested at, with whether
// binaural monitoring works there. Filter sets exist for 44.1, 48, 96 and
// 192 kHz; the renderer is built for the host's rate in whole hertz, so a
// fraction above a supported rate still decodes and one below does not.
#include <cstdio>
#include <string>

namespace ZEVTest {

struct BinauralRate {
    double hostRate;
    bool decodes; // false: binaural output is silence and the notice shows
};

// In order: each case also changes the rate from the one before.
inline constexpr BinauralRate kBinauralRates[] = {
    { 48000.0, true },   { 8000.0, false },   { 22050.0, false },  { 44100.0, true },  { 88200.0, false },
    { 96000.0, true },   { 176400.0, false }, { 192000.0, true },  { 384000.0, false }, { 44100.5, true },
    { 44099.5, false },  { 96000.25, true },  { 47999.99, false }, { 48000.0, true },
};

// A rate as people write it: 48000, 44099.5, 47999.99.
inline std::string written(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", rate);
    return text;
}

} // namespace ZEVTest
