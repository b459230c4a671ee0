#pragma once
// The binaural filter sets exist for 44.1, 48, 96 and 192 kHz only: at any
// other rate binaural output is silent. The notice tells the user why.
// No JUCE here: the audio sides build their renderers with the same rule.
#include <atomic>
#include <cmath>

namespace ZEV {

// What the editors, the pages and the console say while it applies.
constexpr const char* kBinauralRateNotice = "Binaural monitoring needs a sample rate of 44.1, 48, 96 or 192 kHz.";

// The rate a binaural renderer is built for: the host's rate as the shell
// carries it (float), in whole hertz, so that 44100.5 Hz gets the 44.1 kHz
// filters. The renderer picks its filter set by exact comparison with it.
inline float binauralRendererRate(double hostRate) { return std::trunc(static_cast<float>(hostRate)); }

// True for the host rates whose renderer rate has a binaural filter set.
bool hasBinauralFilters(double hostRate);

// Whether a processor runs at a rate without binaural filters, set at each
// preparation and read by its editors from any thread.
class BinauralRateNotice {
public:
    // pluginName: the console line's prefix.
    explicit BinauralRateNotice(const char* pluginName) : name(pluginName) {}

    // True when the notice starts or stops applying; a start writes it to
    // the console with the rate.
    bool prepare(double sampleRate);
    bool applies() const { return applying.load(); }

private:
    const char* name;
    std::atomic<bool> applying { false };
};

} // namespace ZEV
