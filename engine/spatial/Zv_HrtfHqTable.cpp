#include "engine/spatial/Zv_HrtfHqTable.h"

#include <algorithm>
#include <cmath>

#include "engine/spatial/Zv_HrtfGeneratorStages.h"

namespace ZEV {

float const HrtfHqTable::downsample_fir[51] = {
    -6e-06f, -2.5e-05f, -4.1e-05f, 5e-06f, 0.000174f, 0.00044f,
    0.000595f, 0.000285f, -0.000743f, -0.002259f, -0.003311f, -0.002509f,
    0.001065f, 0.006695f, 0.011463f, 0.011111f, 0.002459f, -0.013605f,
    -0.030424f, -0.036824f, -0.021614f, 0.020378f, 0.083837f, 0.152932f,
    0.206548f, 0.226757f, 0.206548f, 0.152932f, 0.083837f, 0.020378f,
    -0.021614f, -0.036824f, -0.030424f, -0.013605f, 0.002459f, 0.011111f,
    0.011463f, 0.006695f, 0.001065f, -0.002509f, -0.003311f, -0.002259f,
    -0.000743f, 0.000285f, 0.000595f, 0.00044f, 0.000174f, 5e-06f,
    -4.1e-05f, -2.5e-05f, -6e-06f,
};

float const HrtfHqTable::compensation_filter_44[61] = {
    0.0f, 1e-06f, 4e-06f, 9e-06f, 1.8e-05f, 2.5e-05f,
    1.4e-05f, -4e-05f, -0.000239f, -0.00025f, -0.000462f, -0.001034f,
    -0.001225f, -0.001347f, -0.001988f, -0.001514f, -0.000826f, -0.000847f,
    -0.002567f, 0.001054f, 0.003664f, 0.002661f, 0.009009f, 0.015287f,
    0.015293f, 0.042918f, 0.054165f, 0.063788f, -0.022019f, -0.123477f,
    1.009016f, -0.123477f, -0.022019f, 0.063788f, 0.054165f, 0.042918f,
    0.015293f, 0.015287f, 0.009009f, 0.002661f, 0.003664f, 0.001054f,
    -0.002567f, -0.000847f, -0.000826f, -0.001514f, -0.001988f, -0.001347f,
    -0.001225f, -0.001034f, -0.000462f, -0.00025f, -0.000239f, -4e-05f,
    1.4e-05f, 2.5e-05f, 1.8e-05f, 9e-06f, 4e-06f, 0.0f,
    0.0f,
};

HrtfHqTable::HrtfHqTable()
    : HrtfTableBase(91)
{
}

HrtfHqTable::~HrtfHqTable() = default;

int HrtfHqTable::shoulderTap(float azimuth, float elevation, float sampleRate, int N)
{
    float const folded = Internal::foldAzimuth(azimuth);
    float const x = (180.0f / (folded + 180.0f)) * (elevation - 80.0f);
    // Delay in milliseconds: 1.2 (180 - folded) / 180 for a source at elevation 80.
    float const ms = std::fabs((1.0f - 0.00004f * x * x) * 1.2f * (180.0f - folded) / 180.0f);
    float const samples = ms / 1000.0f * sampleRate;
    return samples >= static_cast<float>(N) ? N - 1 : static_cast<int>(samples);
}

// Each stage computes only the outputs the next one reads; every output is
// the one a full block FIR over the zero-padded buffer gives. The working
// buffers follow the tap count, so any rate fits.
void HrtfHqTable::generateCoefficients(float azimuth, float elevation, float sampleRate, int N,
    float* out) const
{
    using namespace Internal;
    if (N < 1)
        return;
    float const f = sampleRate / 44100.0f;
    GeneratorWorkspace& work = GeneratorWorkspace::forThisThread();

    // 1. pinna echoes of the unfolded azimuth (front and back differ), then
    //    the shoulder echo
    int const echoSize = std::max(N, pinnaEchoSpan(f));
    float* const h = work.buffer(0, echoSize);
    writePinnaEchoes(h, echoSize, azimuth, elevation, f);
    h[shoulderTap(azimuth, elevation, sampleRate, N)] += 0.45f;

    // 2. zero-stuff the first N taps to 4x, lowpass and decimate by 4 with
    //    the lowpass's delay of 25 removed: the kept outputs meet only taps
    //    1, 5, ... 49, and those from 4N on were never filtered (they are 0)
    float phaseTaps[13];
    int const numPhaseTaps = polyphaseTaps(downsample_fir, 51, 1, 4, phaseTaps);
    float* const limited = work.buffer(1, N);
    int const filtered = std::max(N - 6, 0);
    firOutputs(phaseTaps, numPhaseTaps, h, N, 6, filtered, limited);
    std::fill(limited + filtered, limited + N, 0.0f);

    // 3. compensation filter with its delay of 30 removed; the last 30 taps
    //    lie beyond the filtered part and stay 0
    int const kept = std::max(N - 30, 0);
    firOutputs(compensation_filter_44, 61, limited, N, 30, kept, out);
    std::fill(out + kept, out + N, 0.0f);

    // 4. unit gain at 0 Hz
    float sum = 0.0f;
    for (int i = 0; i < N; ++i)
        sum += out[i];
    if (sum == 0.0f) {
        // Below about 14.5 kHz (N <= 30) the delay removal leaves nothing;
        // a unit impulse keeps the promised unit gain instead of 0 / 0.
        out[0] = 1.0f;
        return;
    }
    float const scale = 1.0f / sum;
    for (int i = 0; i < N; ++i)
        out[i] *= scale;
}

} // namespace ZEV
