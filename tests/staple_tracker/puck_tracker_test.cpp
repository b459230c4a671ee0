// The puck tracker: unit conversion, rounding, failure states, console lines,
// the in-place flip, and errors on either thread ending in status 3.
#include "SyntheticVideo.h"
#include "staple_tracker/PuckTracker.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using trackertest::SyntheticVideo;

// Frames are BGRA, rows without padding; the test keeps the pixels.
struct Frame {
    cv::Mat pixels;
    ZEV::IPuckTracker::VideoFrame view()
    {
        // The view carries a bare pointer to the pixels, so the Frame must stay alive for as long
        // as the view is in use.
        return ZEV::IPuckTracker::VideoFrame{pixels.cols, pixels.rows, pixels.data};
    }
};

std::unique_ptr<ZEV::IPuckTracker> staplePuck(float scale = 1.0f, bool flip = false)
{
    auto puck = ZEV::getTracker(ZEV::TrackerType::Staple, scale, flip);
    // EXPECT is used because a fatal ASSERT can only return from a function whose result is void.
    EXPECT_NE(puck, nullptr);
    return puck;
}

TEST(PuckTracker, UnknownTypeGivesNoTracker)
{
    // Both casts fall outside what the factory builds, and it answers with null instead of
    // throwing.
    EXPECT_EQ(ZEV::getTracker(static_cast<ZEV::TrackerType>(2), 1.0f, false), nullptr);
    EXPECT_EQ(ZEV::getTracker(static_cast<ZEV::TrackerType>(0), 1.0f, false), nullptr);
}

TEST(PuckTracker, BeforeInitialisationFailsSilently)
{
    auto puck = staplePuck();
    Frame f{cv::Mat(240, 320, CV_8UC4, cv::Scalar::all(0))};
    auto v = f.view();
    ::testing::internal::CaptureStdout();
    const auto info = puck->getTrackerLocation(v);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The frame status and the tracker status are separate codes: the failed frame reports 3 while
    // the tracker itself reports 4.
    EXPECT_EQ(info.status, 3);
    EXPECT_EQ(info.region.x, 0.0f);
    EXPECT_EQ(info.region.width, 0.0f);
    EXPECT_EQ(puck->getTrackerStatus(), 4);
}

// The rectangle is in application units. Its numbers stay whole whether multiplied or divided by
// the scale, as 10 with 2.0 gives 20 or 5, so rounding cannot disturb the round trip.
struct ScaleCase {
    float scale;
    ZEV::RectRegion application;
};

class PuckTrackerScale : public ::testing::TestWithParam<ScaleCase> {};

// The first frame returns the initial rectangle: application units go in and
// come back out through both conversions.
TEST_P(PuckTrackerScale, ConvertsBothWays)
{
    const auto c = GetParam();
    const SyntheticVideo video;
    auto puck = staplePuck(c.scale);
    puck->initializeTrackerWithRegion(c.application, 320, 240);
    EXPECT_EQ(puck->getTrackerStatus(), 3);
    // The object is drawn away from the rectangle given above, so a match shows that the stored
    // rectangle was returned and nothing was searched for.
    Frame f{video.draw({50, 50})};
    auto v = f.view();
    const auto info = puck->getTrackerLocation(v);
    ASSERT_EQ(info.status, 2);
    EXPECT_FLOAT_EQ(info.region.x, c.application.x);
    EXPECT_FLOAT_EQ(info.region.y, c.application.y);
    EXPECT_FLOAT_EQ(info.region.width, c.application.width);
    EXPECT_FLOAT_EQ(info.region.height, c.application.height);
}

INSTANTIATE_TEST_SUITE_P(Scales, PuckTrackerScale,
                         ::testing::Values(ScaleCase{1.0f, {10, 20, 30, 40}}, ScaleCase{0.5f, {100, 200, 60, 80}},
                                           ScaleCase{2.0f, {10, 20, 30, 40}}));

TEST(PuckTracker, RoundsTrackerUnitsHalfToEven)
{
    // (2.5, 3.5, 10.5, 11.5) reaches the tracker as (2, 4, 10, 12); the first
    // frame reports it back unchanged.
    auto puck = staplePuck();
    // Two neighbouring ties are needed to tell the modes apart: half up would turn 2.5 and 3.5
    // into 3 and 4, truncation into 2 and 3, and only half to even gives 2 and 4.
    puck->initializeTrackerWithRegion({2.5f, 3.5f, 10.5f, 11.5f}, 320, 240);
    Frame f{SyntheticVideo().draw({0, 0})};
    auto v = f.view();
    const auto info = puck->getTrackerLocation(v);
    ASSERT_EQ(info.status, 2);
    EXPECT_EQ(info.region.x, 2.0f);
    EXPECT_EQ(info.region.y, 4.0f);
    EXPECT_EQ(info.region.width, 10.0f);
    EXPECT_EQ(info.region.height, 12.0f);
}

TEST(PuckTracker, RefusedInitialisationFailsEveryFrameUntilAGoodOne)
{
    const SyntheticVideo video;
    auto puck = staplePuck();
    ::testing::internal::CaptureStdout();
    // A width of 0.2 is under one pixel at scale 1, so the tracker refuses it. The refusal is
    // logged here, and the frames that follow fail without another line.
    puck->initializeTrackerWithRegion({10, 10, 0.2f, 30}, 320, 240);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ERROR] : Initialization failed, try again!\n");
    EXPECT_EQ(puck->getTrackerStatus(), 4);
    Frame f{video.draw({10, 10})};
    const cv::Mat before = f.pixels.clone();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        auto v = f.view();
        EXPECT_EQ(puck->getTrackerLocation(v).status, 3);
        EXPECT_EQ(puck->getTrackerStatus(), 4);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The same object can be initialised again after a refusal: its status goes from 4 back to 3
    // and the next frame succeeds.
    puck->initializeTrackerWithRegion({10, 10, 40, 30}, 320, 240);
    EXPECT_EQ(puck->getTrackerStatus(), 3);
    auto v = f.view();
    EXPECT_EQ(puck->getTrackerLocation(v).status, 2);
}

TEST(PuckTracker, FlipsTheCallersBufferInPlace)
{
    const SyntheticVideo video;
    auto puck = staplePuck(1.0f, true);
    puck->initializeTrackerWithRegion({100, 100, 40, 30}, 320, 240);
    Frame f{video.draw({100, 100})};
    cv::Mat expected;
    // The expected picture is made before the tracker runs, because the call overwrites f.pixels.
    // Flip code 0 mirrors top to bottom, so row 0 trades places with row 239.
    cv::flip(f.pixels, expected, 0);
    auto v = f.view();
    EXPECT_EQ(puck->getTrackerLocation(v).status, 2);
    EXPECT_EQ(cv::norm(f.pixels, expected, cv::NORM_INF), 0.0);
}

TEST(PuckTracker, LostObjectLogsOnceThenFailsAtOnce)
{
    const SyntheticVideo video;
    auto puck = staplePuck();
    cv::Point at(240, 100);
    // The box centre starts at x = 260 and moves 3 pixels a frame, reaching the right edge at 320
    // on frame 20. The left edge passes it on frame 27, which leaves many frames to fail
    // afterwards.
    puck->initializeTrackerWithRegion({240, 100, 40, 30}, 320, 240);
    std::string out;
    int failures = 0;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 60; ++i, at.x += 3) {
        Frame f{video.draw(at)};
        auto v = f.view();
        // The comparison adds 1 for a failed frame and 0 otherwise.
        failures += puck->getTrackerLocation(v).status == 3;
    }
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_GT(failures, 0);
    // One line for the whole run: the frame that loses the object logs, and later failures are
    // silent.
    EXPECT_EQ(out, "[ERROR] : Tracker Failed\n");
    EXPECT_EQ(puck->getTrackerStatus(), 4);
}

// Matrix allocations fail, once armed, on the worker thread or on one chosen
// thread: an error deep inside the tracker, as OpenCV would raise it.
class FailingAllocator : public cv::MatAllocator {
public:
    // Nowhere disarms the allocator, Worker picks the thread by its name, and Thread picks it by
    // the id stored below.
    enum class Where { Nowhere, Worker, Thread };
    // Both switches are atomic because the test thread sets them while the worker may be
    // allocating.
    std::atomic<Where> where{Where::Nowhere};
    std::atomic<bool> throwForeign{false};
    // A plain id is enough, since it is set before the allocator is installed and not changed
    // afterwards.
    std::thread::id thread;

    // This overload is the one that can fail. The real work goes to the standard allocator, so a
    // disarmed instance behaves just like it.
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        maybeFail();
        return std()->allocate(dims, sizes, type, data, step, flags, usage);
    }
    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return std()->allocate(data, flags, usage);
    }
    void deallocate(cv::UMatData* data) const override { std()->deallocate(data); }

private:
    static cv::MatAllocator* std() { return cv::Mat::getStdAllocator(); }
    void maybeFail() const
    {
        // Reading the switch once lets both comparisons below use the same value, even if the test
        // disarms it meanwhile.
        const Where w = where.load();
        if (w == Where::Nowhere)
            return;
        // Linux limits thread names to 16 bytes with the terminator, and "Tracker: Worker" fills
        // them exactly with 15 characters. Renaming that thread would stop the worker cases from
        // injecting anything.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        const bool onWorker = std::strcmp(name, "Tracker: Worker") == 0;
        if ((w == Where::Worker && onWorker) || (w == Where::Thread && std::this_thread::get_id() == thread)) {
            if (throwForeign)
                throw 42; // not an exception type the tracker knows
            CV_Error(cv::Error::StsNoMem, "injected allocation failure");
        }
    }
};

// what labels a failed expectation, where picks the thread that fails, and foreign chooses a
// thrown int over a cv::Exception.
struct InjectionCase {
    const char* what;
    FailingAllocator::Where where;
    bool foreign;
};

class PuckTrackerError : public ::testing::TestWithParam<InjectionCase> {};

TEST_P(PuckTrackerError, EndsInStatusThreeWithinOneSecond)
{
    const auto c = GetParam();
    const SyntheticVideo video;
    const auto path = trackertest::curvedPath(8, 2.5);
    FailingAllocator allocator;
    allocator.thread = std::this_thread::get_id();
    cv::MatAllocator* previous = cv::Mat::getDefaultAllocator();
    // The default allocator is global to the process, so it also serves matrices the test makes
    // itself. The block below destroys the tracker before the old allocator is put back and this
    // one goes out of scope.
    cv::Mat::setDefaultAllocator(&allocator);
    {
        auto puck = staplePuck();
        puck->initializeTrackerWithRegion({float(path[0].x), float(path[0].y), 40, 30}, 320, 240);
        // Four good frames come first, so the error strikes a tracker already at work and not the
        // first-frame shortcut.
        for (int i = 0; i < 4; ++i) {
            Frame f{video.draw(path[i])};
            auto v = f.view();
            ASSERT_EQ(puck->getTrackerLocation(v).status, 2);
        }
        // The frame is drawn before arming, because with Where::Thread the test's own next matrix
        // allocation would throw too.
        Frame f{video.draw(path[4])};
        // The kind of error is set before the place, so a worker that sees itself armed already
        // throws the right type.
        allocator.throwForeign = c.foreign;
        allocator.where = c.where;
        auto v = f.view();
        ::testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        const auto info = puck->getTrackerLocation(v);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Disarming comes before the checks and the second call, which therefore fails because of
        // the tracker's state and not because of a new injection.
        allocator.where = FailingAllocator::Where::Nowhere;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ERROR] : Tracker Failed\n");
        EXPECT_EQ(info.status, 3) << c.what;
        // The bound matters most when the unknown exception ends the worker: the caller must
        // notice and not go on waiting for a result.
        EXPECT_LT(elapsed, std::chrono::seconds(1)) << c.what;
        EXPECT_EQ(puck->getTrackerStatus(), 4);
        auto again = f.view();
        EXPECT_EQ(puck->getTrackerLocation(again).status, 3);
    }
    cv::Mat::setDefaultAllocator(previous);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, PuckTrackerError,
    ::testing::Values(InjectionCase{"matrix error on the worker", FailingAllocator::Where::Worker, false},
                      InjectionCase{"matrix error on the caller", FailingAllocator::Where::Thread, false},
                      InjectionCase{"unknown exception ends the worker", FailingAllocator::Where::Worker, true}));

TEST(PuckTracker, NullPixelsWithASizeFail)
{
    auto puck = staplePuck();
    puck->initializeTrackerWithRegion({10, 10, 40, 30}, 320, 240);
    // Width and height look valid and only the pointer is null. Unlike a call before
    // initialisation, this failure is logged.
    ZEV::IPuckTracker::VideoFrame v{320, 240, nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(puck->getTrackerLocation(v).status, 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ERROR] : Tracker Failed\n");
}

} // namespace
