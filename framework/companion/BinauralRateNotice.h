#pragma once
// The binaural filter sets exist for 44.1, 48, 96 and 192 kHz only: at any
// other rate binaural output is silent. The notice tells the user why.
#include <atomic>

namespace ZEV {

// What the editors, the pages and the console say while it applies.
constexpr const char* kBinauralRateNotice = "Binaural monitoring needs a sample rate of 44.1, 48, 96 or 192 kHz.";

// True for the rates binaural filter sets exist for (compared as the
// renderer compares them: as float, for equality).
bool hasBinauralFilters(double sampleRate);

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
