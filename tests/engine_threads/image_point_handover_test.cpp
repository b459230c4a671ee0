/*
 * Runs one thread that keeps replacing a spatialiser's image points against another that moves the
 * source and renders blocks. The two share the spatialiser, a stop flag and a counter of published
 * sets. Rendering goes on until both sides have done enough work to overlap, then the producer is
 * stopped and joined before the final state is read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/spatial/Zv_SpatialiserImpl.h"

namespace {

using namespace ZEV;

// The room model publishes image points from another audio thread while the
// spatialiser renders; run under ThreadSanitizer this must report nothing.
TEST(ImagePointHandOver, ProducerThreadAndProcessingThread)
{
    std::unique_ptr<SpatialiserImpl> s(new SpatialiserImpl(48000.0f, 256, nullptr, PannerType::Ambisonic,
                                                           PannerType::Ambisonic, AmbisonicsFormat::AmbiX1st,
                                                           AmbisonicsFormat::AmbiX1st));
    std::atomic<bool> done { false };
    std::atomic<int> sets { 0 };

    std::thread producer([&] {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> coord(-6.0f, 6.0f), level(0.0f, 1.0f);
        std::uniform_int_distribution<int> count(0, 70);
        // Reused for every set and overwritten in the next round, so a render thread still reading
        // this array after setImagePoints() has returned would show up as a data race.
        std::vector<ReflectionInfo> points(70);
        while (!done.load()) {
            int const n = count(rng);
            for (int i = 0; i < n; ++i) {
                points[i].imagePosition = { coord(rng), coord(rng), coord(rng) };
                points[i].reflectionLevel = level(rng);
                points[i].hfCutLevel = level(rng);
            }
            // What the room model reads before each search.
            (void)s->getPosition();
            (void)s->areReflectionsOn();
            (void)s->getReflectionLevel();
            (void)s->getMaxNumReflections();
            s->assignDetectedRoom(n % 3);
            // Counts divisible by five pass a null array, also with a count above zero, such as 5
            // or 70.
            s->setImagePoints(n % 5 == 0 ? nullptr : points.data(), n, level(rng));
            sets.fetch_add(1);
            std::this_thread::yield();
        }
    });

    std::vector<float> in(256), out(256 * 4);
    for (int i = 0; i < 256; ++i)
        in[i] = std::sin(0.1f * i);
    // Needs at least 200 blocks and at least 50 published sets, so a producer that starts late
    // still gets its share of overlap.
    for (int block = 0; block < 200 || sets.load() < 50; ++block) {
        s->updatePosition(float(block % 360) - 180.0f, 0.0f, 2.0f);
        s->setReflectionLevel(0.5f + 0.001f * (block % 100));
        s->processInterleaved(in.data(), out.data(), 1, 256, Channel::Left);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
    }
    done.store(true);
    producer.join();
    // Read directly from the field, which is possible only because the producer has been joined.
    // No set held more than 70 points.
    EXPECT_LE(s->earlyReflections->numReflections, 70);
}

} // namespace
