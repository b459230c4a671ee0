#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "physics_helpers.h"

namespace {

using namespace ZEV;
using namespace PhysicsTest;

// A source in room 1 at a generic position, the listener at the centre: the
// six first-order reflections arrive at fs · r / 340 with the wall's level,
// the distance gain 1 / r, the room gain (1 inside) and the half amplitude
// of the half-rate path. A two-sample pulse after the 40 ms ramp.
TEST(RoomAudio, FirstOrderArrivalsAndLevels)
{
    float const rate = 48000.0f;
    ManualClock clock;
    PhysicsImpl physics(1.0f, clock.function());
    RoomProperties p = roomProperties(0.9f);
    p.levelSurface0 = 1.0f;
    p.levelSurface1 = 0.9f;
    p.levelSurface2 = 0.8f;
    p.levelSurface3 = 0.7f;
    p.levelSurface4 = 0.6f;
    p.levelSurface5 = 0.5f;
    addShoebox(physics, 1, p);

    auto s = makeSource();
    ZvVector const src { 0.7f, -0.4f, 1.3f };
    s->updatePosition(src);
    physics.addSpatialiser(*s);

    struct Arrival {
        ZvVector image;
        float level; // the wall's
    };
    std::vector<Arrival> const arrivals = {
        { { 4.0f - src.x, src.y, src.z }, 0.9f * 0.9f },  { { -4.0f - src.x, src.y, src.z }, 0.9f * 0.7f },
        { { src.x, 3.0f - src.y, src.z }, 0.9f * 1.0f },  { { src.x, -3.0f - src.y, src.z }, 0.9f * 0.5f },
        { { src.x, src.y, 5.0f - src.z }, 0.9f * 0.6f },  { { src.x, src.y, -5.0f - src.z }, 0.9f * 0.8f },
    };
    std::vector<float> delays;
    for (Arrival const& a : arrivals) {
        float const r = std::sqrt(a.image.x * a.image.x + a.image.y * a.image.y + a.image.z * a.image.z);
        delays.push_back(rate * r / 340.0f);
    }
    float const directDistance = std::sqrt(src.x * src.x + src.y * src.y + src.z * src.z);
    std::vector<float> all = delays;
    all.push_back(rate * directDistance / 340.0f);
    std::sort(all.begin(), all.end());
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_GT(all[i] - all[i - 1], 6.0f) << "arrivals must not overlap";

    int const block = 512, blocks = 40;
    int const start = 20 * block + 31;
    std::vector<float> in(block), out(block * 4), w;
    for (int b = 0; b < blocks; ++b) {
        physics.update(); // every block, as the plug-ins do
        clock.advanceMs(11);
        for (int i = 0; i < block; ++i) {
            int const n = b * block + i;
            in[i] = (n == start || n == start + 1) ? 1.0f : 0.0f;
        }
        s->processInterleaved(in.data(), out.data(), 1, block, Channel::Left);
        for (int i = 0; i < block; ++i)
            w.push_back(out[i * 4]);
    }

    for (size_t k = 0; k < arrivals.size(); ++k) {
        int const expectedAt = start + int(delays[k]);
        auto const peak = std::max_element(w.begin() + expectedAt - 3, w.begin() + expectedAt + 4);
        EXPECT_NEAR(int(peak - w.begin()), expectedAt, 2) << k;
        float const r = delays[k] * 340.0f / rate;
        float const expected = arrivals[k].level * (1.0f / r) * 1.0f * 0.5f;
        EXPECT_NEAR(*peak, expected, 0.05f * expected) << k;
    }
}

} // namespace
