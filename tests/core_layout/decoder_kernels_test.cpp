// The decoder's row kernels against a scalar sum in the same order: every
// width must give the same bits for any length and input count.
#include "support/HardwareSkip.h"
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Zv_CpuFeatures.h"
#include "engine/core/Zv_DecoderKernels.h"

using namespace ZEV;

namespace {

// Repeatable input channels plus the array of channel pointers the kernels take. The pointers
// refer to the vectors inside data, so a copied Inputs would still point into the original.
struct Inputs {
    Inputs(int channels, int frames)
        : data(std::size_t(channels), std::vector<float>(std::size_t(frames)))
    {
        unsigned state = 12345u;
        for (auto& channel : data) {
            for (float& x : channel) {
                // The generator relies on unsigned wraparound. The shifted state modulo 2001, less
                // 1000, lies in -1000..1000, and dividing by 997 gives fractions that mostly have
                // no exact binary form, so a change in summation order shows up as rounding.
                state = state * 1664525u + 1013904223u;
                x = float(int(state >> 8) % 2001 - 1000) / 997.0f;
            }
            pointers.push_back(channel.data());
        }
    }
    std::vector<std::vector<float>> data;
    std::vector<float const*> pointers;
};

void expectKernelsMatchScalar(DSP::DecoderKernels const& kernels)
{
    for (int channels : { 1, 4, 9, 16, 25 })
        for (int frames : { 1, 3, 4, 7, 8, 15, 16, 31, 33, 64, 77 }) {
            SCOPED_TRACE(testing::Message() << channels << " inputs, " << frames << " frames");
            Inputs in(channels, frames);
            std::vector<float> gains, start, step;
            for (int h = 0; h < channels; ++h) {
                gains.push_back(0.1f * float(h + 1) - 0.77f);
                start.push_back(0.03f * float(h) - 0.2f);
                // Every third input has a step of zero, so constant and moving gains meet in the
                // same row.
                step.push_back(h % 3 == 0 ? 0.0f : 1.0f / float(7 * h + frames));
            }
            // The outputs start at 0.25 because the kernels add to what the row already holds; one
            // that overwrote it would be off by that amount.
            std::vector<float> mixed(std::size_t(frames), 0.25f), ramped = mixed, mixRef = mixed, rampRef = mixed;
            for (int i = 0; i < frames; ++i)
                for (int h = 0; h < channels; ++h) {
                    // Inputs are added in ascending order onto the existing sample. Float addition
                    // is not associative, so a kernel has to keep this order to match exactly.
                    mixRef[i] = mixRef[i] + in.data[h][i] * gains[h];
                    // The gain is computed afresh from the sample index; adding the step
                    // repeatedly would accumulate rounding and drift from this reference.
                    rampRef[i] = rampRef[i] + in.data[h][i] * (start[h] + float(i) * step[h]);
                }
            kernels.mixRow(mixed.data(), in.pointers.data(), gains.data(), channels, frames);
            kernels.mixRowRamp(ramped.data(), in.pointers.data(), start.data(), step.data(), channels, frames);
            for (int i = 0; i < frames; ++i) {
                ASSERT_EQ(mixed[i], mixRef[i]) << "sample " << i;
                ASSERT_EQ(ramped[i], rampRef[i]) << "sample " << i;
            }
        }
}

} // namespace

TEST(DecoderKernels, NarrowKernelsMatchTheScalarSum) { expectKernelsMatchScalar(DSP::narrowDecoderKernels()); }

TEST(DecoderKernels, WideKernelsMatchTheScalarSum)
{
    // The check must come before the wide kernels run, since executing unsupported instructions
    // would end the whole test program.
    if (!CPU::can_use_intel_core_4th_gen_features())
        ZEV_SKIP_FOR_HARDWARE("processor without the 8-wide features");
    expectKernelsMatchScalar(DSP::wideDecoderKernels());
}
