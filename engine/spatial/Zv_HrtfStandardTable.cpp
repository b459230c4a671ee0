#include "engine/spatial/Zv_HrtfStandardTable.h"

#include <algorithm>

#include "engine/core/Zv_DspUtils.h"
#include "engine/spatial/Zv_HrtfGeneratorStages.h"
#include "engine/spatial/Zv_HrtfHqTable.h"

namespace ZEV {

float const HrtfStandardTable::pin_upfir[15] = {
    -0.058270577f, -0.092757426f, -0.0794092f, 0.0f, 0.28373772f, 0.5861884f,
    0.8444158f, 1.0f, 0.8444158f, 0.5861884f, 0.28373772f, -7.59e-16f,
    -0.0794092f, -0.092757426f, -0.058270577f,
};

float const (&HrtfStandardTable::pin_downfir)[51] = HrtfHqTable::downsample_fir;

float const HrtfStandardTable::pTimbreCorrectionCoeffs44[27] = {
    0.0f, 6.22422e-05f, -0.000140958f, 0.000769264f, 0.00245265f, -0.000498251f,
    -0.00808512f, 0.0481793f, -0.00645422f, 0.0297874f, 0.0803329f, 0.099681f,
    -0.406805f, 1.16079f, -0.406805f, 0.099681f, 0.0803329f, 0.0297874f,
    -0.00645422f, 0.0481793f, -0.00808512f, -0.000498251f, 0.00245265f, 0.000769264f,
    -0.000140958f, 6.22422e-05f, 0.0f,
};

float const HrtfStandardTable::pTimbreCorrectionCoeffs48[30] = {
    6.663413e-19f, 0.00037461673f, -0.0011454219f, 0.0033513024f, -0.00654103f, 0.019860435f,
    -0.038473934f, 0.057417832f, -0.013713634f, 0.053132463f, -0.02838987f, 0.14953811f,
    0.07153386f, -0.47121194f, 1.1082573f, -0.044087313f, -0.27371457f, 0.3091854f,
    -0.08591412f, 0.09369329f, -0.04215856f, 0.07350854f, -0.031876814f, 0.009392802f,
    0.00052783376f, 0.00019456256f, 0.0008810364f, -0.0008337383f, 0.00071392686f, -0.00054317474f,
};

float const HrtfStandardTable::pFirstLowpass[41] = {
    -2e-06f, 3.9e-05f, 5.9e-05f, -0.000218f, -0.000399f, 0.000588f,
    0.00154f, -0.000902f, -0.004275f, 0.000232f, 0.00939f, 0.003398f,
    -0.017151f, -0.013345f, 0.026813f, 0.035531f, -0.036516f, -0.086679f,
    0.043783f, 0.311355f, 0.453515f, 0.311355f, 0.043783f, -0.086679f,
    -0.036516f, 0.035531f, 0.026813f, -0.013345f, -0.017151f, 0.003398f,
    0.00939f, 0.000232f, -0.004275f, -0.000902f, 0.00154f, 0.000588f,
    -0.000399f, -0.000218f, 5.9e-05f, 3.9e-05f, -2e-06f,
};

HrtfStandardTable::HrtfStandardTable()
    : HrtfTableBase(32)
{
}

HrtfStandardTable::~HrtfStandardTable() = default;

// Each stage computes only the outputs the next one reads; every output is
// the one a full block FIR over the zero-padded buffer gives.
void HrtfStandardTable::generateCoefficients(float azimuth, float elevation, float sampleRate, int N,
    float* out) const
{
    using namespace Internal;
    if (N < 1)
        return;
    float const f = sampleRate / 44100.0f;
    GeneratorWorkspace& work = GeneratorWorkspace::forThisThread();
    bool const belowBaseRate = f < 1.0f;

    // 1. pinna echoes; the folded azimuth makes front and back alike
    int const echoSize = std::max(N + 20, pinnaEchoSpan(f));
    float* const echoes = work.buffer(0, echoSize);
    writePinnaEchoes(echoes, echoSize, foldAzimuth(azimuth), elevation, f);

    // 2. below 44.1 kHz: band limit, with the lowpass's delay of 20 removed
    float const* timbreInput = echoes;
    int timbreInputSize = echoSize;
    if (belowBaseRate) {
        float* const limited = work.buffer(1, N);
        firOutputs(pFirstLowpass, 41, echoes, echoSize, 20, N, limited);
        timbreInput = limited;
        timbreInputSize = N;
    }

    // 3. timbre correction; its own delay is removed only below 44.1 kHz
    bool const from48k = sampleRate >= 48000.0f;
    float const* timbre = from48k ? pTimbreCorrectionCoeffs48 : pTimbreCorrectionCoeffs44;
    int const timbreTaps = from48k ? 30 : 27;
    int const timbreDelay = belowBaseRate ? (timbreTaps - 1) / 2 : 0;
    float* const corrected = work.buffer(2, N);
    firOutputs(timbre, timbreTaps, timbreInput, timbreInputSize, timbreDelay, N, corrected);

    // 4. zero-stuff to 4x and interpolate: each output phase meets only
    //    every fourth tap of the interpolator
    int const upSize = 4 * N + 22; // everything the decimating lowpass reads
    float* const up = work.buffer(3, upSize);
    float* const phaseOutputs = work.buffer(4, upSize / 4 + 1);
    for (int phase = 0; phase < 4; ++phase) {
        float phaseTaps[4];
        int const n = polyphaseTaps(pin_upfir, 15, phase, 4, phaseTaps);
        int const count = (upSize - phase + 3) / 4;
        firOutputs(phaseTaps, n, corrected, N, 0, count, phaseOutputs);
        DSP::ieve(up, phaseOutputs, count, 4, phase);
    }

    // 5. remove the interpolator's delay of 7 from the first 4N - 7 samples;
    //    the samples after them stay where they are
    for (int i = 0; i <= 4 * N - 8; ++i)
        up[i] = up[i + 7];

    // 6. lowpass and decimate by 4, with the lowpass's delay of 25 removed
    decimatedFirOutputs(pin_downfir, 51, up, upSize, 25, 4, N, out, work.buffer(1, upSize));
}

} // namespace ZEV
