// The VR player stand-in started by the renderer: its exact command line
// per video format, one player at a time, none after the renderer, and a
// player whose output nobody reads keeps running.
#include "video_rig.h"

#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace video_test;

struct VrPlayer : ::testing::Test {
    ScratchFolder root;
    juce::File executable;
    std::shared_ptr<ZEV::SharedGlRenderer> renderer;

    // The root is set and the player copied into it before the renderer is fetched, so a launch
    // finds both in place.
    void SetUp() override
    {
        ASSERT_FALSE(root.path.empty());
        // A root with a space in its name, as the player's own path has.
        vrRoot = root.path + "/VR root";
        executable = juce::File(juce::String::fromUTF8(vrRoot.c_str()))
                         .getChildFile("Orvane Ambiora/Video Player/Client/Lumisphere.app/Contents/MacOS/Lumisphere");
        ASSERT_TRUE(executable.getParentDirectory().createDirectory());
        ASSERT_TRUE(juce::File(ZEV_VR_PLAYER_EXE).copyFileTo(executable));
        ASSERT_TRUE(executable.setExecutePermission(true));
        renderer = ZEV::SharedGlRenderer::get();
    }
    void TearDown() override
    {
        // Releasing the renderer ends its player, which has to happen before the scratch folder
        // holding the executable is removed.
        renderer.reset();
        settle();
        vrRoot = "/nonexistent";
    }
    juce::File beside(const char* name) const { return executable.getSiblingFile(name); }
    // The pid the player wrote, once it has written it.
    int waitForPid()
    {
        int pid = 0;
        gui_test::pumpUntil([&] {
            pid = beside("Lumisphere.pid").loadFileAsString().trim().getIntValue();
            return pid > 0;
        });
        return pid;
    }
    // Signal 0 only asks whether the process exists. The test for pid > 0 matters because kill(0,
    // 0) addresses the caller's own group and would succeed. An ended child that nobody has waited
    // for still counts as alive.
    static bool alive(int pid) { return pid > 0 && kill(pid, 0) == 0; }
};

TEST_F(VrPlayer, TheCommandLineNamesTheStereoModeOfTheVideo)
{
    juce::File const video = juce::File::createTempFile(".mkv");
    ASSERT_TRUE(video.replaceWithText("x"));
    struct Case {
        int format;
        const char* mode;
    };
    // Format 5 has no stereo mode of its own and falls back to "mono".
    for (auto c : { Case { 0, "mono" }, Case { 1, "over_under" }, Case { 2, "side_by_side" }, Case { 5, "mono" } }) {
        (void)beside("Lumisphere.pid").deleteFile();
        (void)beside("Lumisphere.args").deleteFile();
        renderer->openVideoFile(video, static_cast<ZEV::VideoFileInfo::Format>(c.format));
        renderer->launchVRPlayer();
        // The pid file is the sign that the player is up; its arguments are read only after that.
        ASSERT_GT(waitForPid(), 0) << c.format;
        juce::StringArray lines;
        lines.addLines(beside("Lumisphere.args").loadFileAsString());
        lines.removeEmptyStrings(false);
        // The player writes one argument per line, starting with its own path. That path contains
        // spaces, so a command line split at spaces would show up as extra lines.
        juce::StringArray const expected { executable.getFullPathName(), "-vr_enabled", "true", "-transport", "slave",
                                           "-screen-fullscreen", "0", "-stereo_mode", c.mode, "-media-client-only" };
        EXPECT_EQ(lines, expected) << c.format << ": " << lines.joinIntoString(" ");
    }
    (void)video.deleteFile();
}

TEST_F(VrPlayer, ARelaunchStopsTheFirstAndTheRenderersEndStopsTheLast)
{
    renderer->launchVRPlayer();
    int const first = waitForPid();
    ASSERT_TRUE(alive(first));
    (void)beside("Lumisphere.pid").deleteFile();
    renderer->launchVRPlayer();
    int const second = waitForPid();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    // Checked as soon as the second pid appears, so the first player must be ended and reaped by
    // then.
    EXPECT_FALSE(alive(first));
    EXPECT_TRUE(alive(second));
    renderer.reset();
    settle();
    EXPECT_FALSE(alive(second));
}

TEST_F(VrPlayer, APlayerWritingMuchOutputKeepsRunning)
{
    auto const done = beside("wrote");
    // 102400 bytes exceed the usual 65536 of a Linux pipe, so an unread pipe on either stream
    // would block the script before it creates "wrote". The "\n" argument matters because JUCE
    // writes "\r\n" by default, which would spoil the "#!" line.
    ASSERT_TRUE(executable.replaceWithText("#!/bin/sh\nhead -c 102400 /dev/zero\nhead -c 102400 /dev/zero >&2\n"
                                           "touch \"$(dirname \"$0\")/wrote\"\nexec sleep 60\n", false, false, "\n"));
    ASSERT_TRUE(executable.setExecutePermission(true));
    renderer->launchVRPlayer();
    ASSERT_TRUE(gui_test::pumpUntil([&] { return done.existsAsFile(); }, 5000)) << "the player blocked on its output";
}

TEST_F(VrPlayer, NothingStartsWithoutAnExecutableRegularFile)
{
    ASSERT_TRUE(executable.deleteFile());
    // A folder and a FIFO with mode 0700 both carry execute bits, so a check of the permission
    // alone would let them through.
    ASSERT_TRUE(executable.createDirectory());
    renderer->launchVRPlayer(); // a folder in its place
    ASSERT_TRUE(executable.deleteRecursively());
    ASSERT_EQ(mkfifo(executable.getFullPathName().toRawUTF8(), 0700), 0);
    renderer->launchVRPlayer(); // a FIFO in its place
    // A fixed wait, since there is no event to wait for when nothing starts.
    gui_test::pump(100);
    EXPECT_FALSE(beside("Lumisphere.pid").existsAsFile());
}

} // namespace
