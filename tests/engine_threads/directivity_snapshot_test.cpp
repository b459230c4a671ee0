#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/spatial/ZEV_Core.h"

namespace {

using namespace ZEV;

// The directivity set written for step k: every field is a function of k.
float levelOf(int k) { return float(k % 1000) * 0.001f; }
float coneOf(int k) { return 10.0f + float(k % 1000) * 0.25f; }
float yawOf(int k) { return float(k % 1000) * 0.3f - 150.0f; }

// The audio thread changes directivity every block while a view reads it on
// another thread: every set read is one that was written (its fields belong
// to the same step), and ThreadSanitizer reports nothing.
TEST(DirectivitySnapshot, ReaderSeesOnlyWrittenSets)
{
    CoreError error = CoreError::UnknownError;
    auto s = CreateSpatialiserUPtr(error, 48000.0f, 4096, nullptr, PannerType::Ambisonic, PannerType::Ambisonic,
                                   AmbisonicsFormat::AmbiX3rd, AmbisonicsFormat::AmbiX1st);
    ASSERT_EQ(error, CoreError::Success);
    s->toggleDirectionalFilter(true);
    s->setDirectionalFilterParams(yawOf(0), 0.0f, levelOf(0), coneOf(0));

    std::atomic<bool> done { false };
    std::atomic<long> reads { 0 }, torn { 0 };
    std::thread reader([&] {
        while (!done.load()) {
            DirectionalFilterParams const p = s->getDirectionalParams();
            int const k = int(std::lround(p.level * 1000.0f));
            // The forward vector is the orientation applied to +z: yaw only,
            // so its azimuth is the written yaw.
            float const yaw = std::atan2(p.forward.x, p.forward.z) * 57.29578f;
            if (p.coneAngle != coneOf(k) || std::fabs(std::remainder(yaw - yawOf(k), 360.0f)) > 0.01f)
                torn.fetch_add(1);
            reads.fetch_add(1);
        }
    });

    std::vector<float> in(256, 0.25f), out(256 * 16);
    for (int k = 1; k < 3000 || reads.load() < 1000; ++k) {
        s->setDirectionalFilterParams(yawOf(k), 0.0f, levelOf(k), coneOf(k));
        ASSERT_EQ(s->processAndSum(in.data(), out.data(), 256), 0);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
}

} // namespace
