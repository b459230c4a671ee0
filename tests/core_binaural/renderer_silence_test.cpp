// The silence gate: a channel that falls silent still plays out its whole
// decay, and nothing of an old signal comes back when sound resumes.
#include "engine/core/Zv_AmbiBinauralRendererImpl.h"
#include "render_helpers.h"

#include <gtest/gtest.h>

namespace {

using namespace ZEVTest;
using ZEV::AmbiBinauralRendererImpl;

struct GateCase {
    int order;
    float rate;
};

TEST(BinauralSilenceGate, DecayPlaysOutAndResumedSoundStartsClean)
{
    for (GateCase const& k : { GateCase { 2, 48000.0f }, GateCase { 3, 192000.0f } }) {
        SCOPED_TRACE(testing::Message() << "order " << k.order << " rate " << k.rate);
        // The 6000 silent frames outlast the longest filter of either set (185 and 760 taps), so
        // each channel's history empties completely before sound resumes at sample 6512.
        int const block = 64, loud = 512, silence = 6000, resumed = 700;
        int const total = loud + silence + resumed;
        Channels in;
        for (int c = 0; c < channelsOf(k.order); ++c) {
            Signal s(total, 0.0f);
            // A seed of its own for each channel and burst: with equal signals, swapped channels
            // or a leftover of the first burst could go unnoticed.
            Signal const a = noise(loud, 100 + c, 0.9f), b = noise(resumed, 200 + c, 0.9f);
            std::copy(a.begin(), a.end(), s.begin());
            std::copy(b.begin(), b.end(), s.begin() + loud + silence);
            in.push_back(s);
        }
        AmbiBinauralRendererImpl renderer(k.rate, block, formatOf(k.order));
        ZEV::AmbiSphericalConvolution& conv = k.order == 3 ? renderer.convolution3OA : renderer.convolution2OA;

        // Cut at 6512 so that the gate's counters can be read between the two renders. The
        // renderer stays the same, so its filter state carries over the cut. 6512 is 101 blocks of
        // 64 and one of 48.
        Channels head(in.size()), tail(in.size());
        for (size_t c = 0; c < in.size(); ++c) {
            head[c].assign(in[c].begin(), in[c].begin() + loud + silence);
            tail[c].assign(in[c].begin() + loud + silence, in[c].end());
        }
        Stereo const first = render(renderer, head, { block }, block);
        // After a silence longer than every filter each channel is skipped.
        for (int c = 0; c < conv.ir.numChannels; ++c)
            EXPECT_EQ(conv.silentFrameCounts[c], conv.ir.numTaps[c]) << c;
        Stereo const second = render(renderer, tail, { block }, block);

        // The reference convolves the uncut input and knows neither gate nor cut: a decay stopped
        // early or an old sample coming back shows as a difference.
        auto const ref = referenceEars(conv.ir, in);
        int longestTail = 0;
        for (int c = 0; c < conv.ir.numChannels; ++c)
            longestTail = std::max(longestTail, int(conv.ir.numTaps[c]));
        double decayEnergy = 0.0;
        for (int j = 0; j < total; ++j) {
            float const l = j < loud + silence ? first.left[j] : second.left[j - loud - silence];
            float const r = j < loud + silence ? first.right[j] : second.right[j - loud - silence];
            ASSERT_NEAR(l, ref[0][j], 2e-5) << j;
            ASSERT_NEAR(r, ref[1][j], 2e-5) << j;
            if (j >= loud + block)
                decayEnergy += double(l) * l;
        }
        // The decay reaches well past the first silent block.
        EXPECT_GT(decayEnergy, 1e-6);
        // A tail within one block would not show whether the gate waits for the whole decay.
        EXPECT_GT(longestTail, block);
    }
}

} // namespace
