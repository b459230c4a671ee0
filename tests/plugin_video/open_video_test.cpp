// Opening videos through our media-server stand-in as the user does: a
// damaged or sparse file never stalls the message thread, and a file the
// library refuses is never reported as loaded (the loaded video, its path,
// its format and the saved state stay as they were).
#include "video_rig.h"

#include "media_server/SparseMatroska.h"

#include <chrono>
#include <fstream>

namespace {

using namespace video_test;
using Renderer = ZEV::SharedGlRenderer;

// The longest time the message thread was held at once: the longest gap
// between the ticks of a 5 ms message-thread timer, less the time the thread
// spent waiting for a core meanwhile (a loaded machine is not a stall).
class StallMeter : private juce::Timer {
public:
    StallMeter()
    {
        last = now();
        lastWaited = waitedForACoreMs();
        startTimer(5);
    }
    ~StallMeter() override { stopTimer(); }
    // Counts the time since the last tick too (a call still holding the thread).
    double longestMs()
    {
        timerCallback();
        return longest;
    }

private:
    static double now() { return juce::Time::getMillisecondCounterHiRes(); }
    // The calling thread's time runnable but not running (the kernel's
    // schedstat: run time, wait time, time slices), in milliseconds.
    static double waitedForACoreMs()
    {
        std::ifstream stat("/proc/thread-self/schedstat");
        unsigned long long ran = 0, waited = 0;
        stat >> ran >> waited;
        return static_cast<double>(waited) / 1.0e6;
    }
    void timerCallback() override
    {
        double const t = now(), waited = waitedForACoreMs();
        longest = std::max(longest, (t - last) - (waited - lastWaited));
        last = t;
        lastWaited = waited;
    }
    double last = 0.0, lastWaited = 0.0, longest = 0.0;
};

// The longest hold allowed. A damaged file held the thread for minutes; on
// a loaded machine with software GL, re-attaching the GL contexts after an
// open held it up to ~0.8 s, waiting for the render thread's frame.
constexpr double kLongestHoldMs = 100.0;

// Counts the renderer's change messages (every open is answered with one).
struct ChangeCounter : juce::ChangeListener {
    explicit ChangeCounter(Renderer& r) : renderer(r) { renderer.addChangeListener(this); }
    ~ChangeCounter() override { renderer.removeChangeListener(this); }
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
    Renderer& renderer;
    int changes = 0;
};

juce::String savedVideo(const Renderer& renderer)
{
    juce::XmlElement xml("ZEV_TALVERIN_SPAT");
    renderer.saveSettings(&xml);
    return xml.getStringAttribute("loadedVideo");
}

struct OpenVideo : ::testing::Test {
    ScratchFolder folder;
    std::unique_ptr<TextureProbe> probe;

    void SetUp() override
    {
        ASSERT_FALSE(folder.path.empty());
        mediaFolder = ZEV_STANDIN_MEDIA_DIR;
        setPlaybackSeconds(0.0);
        probe = std::make_unique<TextureProbe>();
        ASSERT_TRUE(probe->waitReady());
    }
    void TearDown() override
    {
        if (probe != nullptr)
            probe->renderer->clear();
        probe.reset();
        setPlaybackSeconds(0.0);
        settle();
    }
    Renderer& renderer() { return *probe->renderer; }
    // Opens and runs the message loop until the renderer has answered.
    void open(const std::string& path, ZEV::VideoFileInfo::Format format, int ms = 10000)
    {
        ChangeCounter counter(renderer());
        renderer().openVideoFile(juce::File(path), format);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return counter.changes > 0; }, ms)) << "no answer to opening " << path;
    }
};

TEST_F(OpenVideo, ADamagedOrSparseFileNeverStallsTheMessageThread)
{
    std::string const clip = folder.path + "/clusters.mkv";
    std::string const headOnly = folder.path + "/head-then-hole.mkv";
    std::string const oneCluster = folder.path + "/cluster-then-hole.mkv";
    ASSERT_TRUE(sparse_matroska::makeClip(clip));
    ASSERT_TRUE(sparse_matroska::makeDamagedCopy(clip, 0, headOnly));
    ASSERT_TRUE(sparse_matroska::makeDamagedCopy(clip, 1, oneCluster));

    {
        StallMeter meter;
        open(headOnly, ZEV::VideoFileInfo::Mono);
        EXPECT_FALSE(renderer().isMediaLoaded()) << "a file with no frame is refused";
        EXPECT_TRUE(renderer().getLoadedVideoPath().empty());
        EXPECT_LT(meter.longestMs(), kLongestHoldMs);
    }
    {
        StallMeter meter;
        open(oneCluster, ZEV::VideoFileInfo::Mono);
        ASSERT_TRUE(renderer().isMediaLoaded()) << "the good cluster plays";
        // Its last frame; the library's decode thread then reads on into the hole.
        setPlaybackSeconds(49.5 / 25.0);
        EXPECT_TRUE(gui_test::pumpUntil([&] { return renderer().getShownFrameNumber() == 49; }, 5000))
            << "shows " << renderer().getShownFrameNumber();
        open(clip, ZEV::VideoFileInfo::Mono);
        EXPECT_EQ(renderer().getLoadedVideoPath(), clip);
        setPlaybackSeconds(80.5 / 25.0);
        EXPECT_TRUE(gui_test::pumpUntil([&] { return renderer().getShownFrameNumber() == 80; }, 5000))
            << "the next video plays: shows " << renderer().getShownFrameNumber();
        setPlaybackSeconds(49.5 / 25.0);
        open(oneCluster, ZEV::VideoFileInfo::Mono);
        EXPECT_TRUE(gui_test::pumpUntil([&] { return renderer().getShownFrameNumber() == 49; }, 5000));
        EXPECT_LT(meter.longestMs(), kLongestHoldMs);
    }
    // Into the hole again, and the video is unloaded: the server goes on the
    // job thread. (Not measured: clear also builds the hidden breakout window.)
    renderer().clear();
    EXPECT_FALSE(renderer().isMediaLoaded());
    open(clip, ZEV::VideoFileInfo::Mono);
    EXPECT_EQ(renderer().getLoadedVideoPath(), clip);
}

TEST_F(OpenVideo, ARefusedFileLeavesTheLoadedVideoAsItWas)
{
    std::string const good = folder.path + "/good.mkv";
    ASSERT_TRUE(makeIndexClip(good, juce::Colours::white, 30));
    open(good, ZEV::VideoFileInfo::OverUnder);
    ASSERT_EQ(renderer().getLoadedVideoPath(), good);
    setPlaybackSeconds(0.21); // frame 5
    ASSERT_TRUE(probe->waitFor([](const TextureImage& t) { return t.index() == 5; }));

    std::string const text = folder.path + "/notes.mkv";
    ASSERT_TRUE(juce::File(text).replaceWithText("not a video"));
    std::string const empty = folder.path + "/empty.mp4";
    ASSERT_TRUE(juce::File(empty).create());
    for (auto const& refused : { text, empty, folder.path + "/missing.mov" }) {
        SCOPED_TRACE(refused);
        open(refused, ZEV::VideoFileInfo::SideBySide);
        EXPECT_TRUE(renderer().isMediaLoaded());
        EXPECT_EQ(renderer().getLoadedVideoPath(), good);
        EXPECT_EQ(renderer().getVideoFormat(), ZEV::VideoFileInfo::OverUnder);
        EXPECT_EQ(savedVideo(renderer()), juce::String(good));
        setPlaybackSeconds(0.45); // frame 11 of the loaded video
        EXPECT_TRUE(probe->waitFor([](const TextureImage& t) { return t.index() == 11; }));
        setPlaybackSeconds(0.21);
    }
}

// A project restored with a video that cannot be played keeps it as its
// video; a project restored after it without a video has none (the saved
// state and the loader's card then name nothing).
TEST_F(OpenVideo, AStateWithoutAVideoDropsAnUnplayableRestoredOne)
{
    auto restore = [this](const std::string& path) {
        juce::XmlElement xml("ZEV_TALVERIN_SPAT");
        xml.setAttribute("loadedVideo", juce::String::fromUTF8(path.c_str()));
        renderer().loadSettings(&xml);
    };
    std::string const text = folder.path + "/notes.mkv";
    ASSERT_TRUE(juce::File(text).replaceWithText("not a video"));
    for (auto const& unplayable : { text, folder.path + "/missing.mov" }) {
        SCOPED_TRACE(unplayable);
        for (int round = 0; round < 2; ++round) { // the same video restored again is tried again
            restore(unplayable);
            ASSERT_TRUE(gui_test::pumpUntil([&] { return renderer().getUnplayableVideoPath() == unplayable; }, 10000))
                << "the restored video was never reported unplayable";
            EXPECT_EQ(savedVideo(renderer()), juce::String(unplayable)) << "the project keeps its video";

            restore("");
            EXPECT_EQ(renderer().getUnplayableVideoPath(), "");
            EXPECT_EQ(savedVideo(renderer()), "");
            EXPECT_FALSE(renderer().isMediaLoaded());
        }
    }
}

} // namespace
