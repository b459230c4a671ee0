// The media-server binding against library variants: only version 0x030303
// gives the renderer media objects; a folder without the library throws
// with the file and the folder named.
#include "video_rig.h"

#include "spatialiser/video/LibMediaServer.h"

#include <stdexcept>

namespace {

using namespace video_test;

// FAIL leaves the test at once when the constructor returns without throwing, so the catch block
// sees only a real load failure. The whole message is compared, so a change to its wording breaks
// this test too.
TEST(MediaBinding, AFolderWithoutTheLibraryThrowsNamingFileAndFolder)
{
    ScratchFolder empty;
    try {
        ZEV::LibMediaServer binding(empty.path.c_str());
        FAIL() << "loaded a library from an empty folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to load libOrvane-MediaServer.so from " + empty.path);
    }
}

TEST(MediaBinding, EntryPointsOfEachVariant)
{
    // `version` and `client` say whether that entry point should be found. `reported` is compared
    // only where getVersion exists, so the 0 of "noversion" is never read.
    struct Case {
        const char* variant;
        bool version, client;
        int reported;
    };
    for (auto c : { Case { "instrumented", true, true, 0x030303 }, Case { "v030302", true, true, 0x030302 },
                     Case { "v030304", true, true, 0x030304 }, Case { "noversion", false, true, 0 },
                     Case { "noclient", true, false, 0x030303 } }) {
        ZEV::LibMediaServer binding(variantFolder(c.variant).c_str());
        EXPECT_NE(binding.createServer, nullptr) << c.variant;
        EXPECT_EQ(binding.getVersion != nullptr, c.version) << c.variant;
        EXPECT_EQ(binding.createClient != nullptr, c.client) << c.variant;
        // The pointer is null for "noversion", and calling it would crash the test program.
        // Whether it ought to be null has already been checked above.
        if (binding.getVersion != nullptr) {
            EXPECT_EQ(binding.getVersion(), c.reported) << c.variant;
        }
    }
}

// A renderer made against a variant; the file it is asked to open exists.
struct RendererOn {
    explicit RendererOn(const char* variant)
    {
        mediaFolder = variantFolder(variant);
        renderer = ZEV::SharedGlRenderer::get();
        mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    }
    // Letting go of the last holder makes the next case's get() build a new renderer on its own
    // variant. The "server-" and "client-" counts at the end of the version test are also read
    // after this has run.
    ~RendererOn()
    {
        renderer.reset();
        settle();
    }
    std::shared_ptr<ZEV::SharedGlRenderer> renderer;
};

TEST(MediaBinding, OnlyVersion030303GivesMediaObjects)
{
    Script script;
    ASSERT_TRUE(script.ok());
    juce::File const video = juce::File::createTempFile(".mkv");
    ASSERT_TRUE(video.replaceWithText("not a video"));
    struct Case {
        const char* variant;
        bool opens;
    };
    // "noclient" reports 0x030303 and must still open the file, so the client entry point is
    // optional. A library without getVersion is turned down like one with a neighbouring version.
    for (auto c : { Case { "v030302", false }, Case { "v030304", false }, Case { "noversion", false },
                    Case { "instrumented", true }, Case { "noclient", true } }) {
        script.reset();
        RendererOn on(c.variant);
        bool answered = false;
        on.renderer->openVideoFile(video, ZEV::VideoFileInfo::Mono, [&](auto) { answered = true; });
        if (c.opens)
            EXPECT_TRUE(gui_test::pumpUntil([&] { return answered; }, 5000)) << c.variant;
        else
            EXPECT_FALSE(answered) << c.variant << ": without a library nothing is opened";
        EXPECT_EQ(on.renderer->isMediaLoaded(), c.opens) << c.variant;
        EXPECT_EQ(on.renderer->getLoadedVideoPath() == video.getFullPathName().toStdString(), c.opens) << c.variant;
    }
    // The instrumented library was kept: a server and a client at once.
    script.reset();
    {
        RendererOn on("instrumented");
        EXPECT_EQ(script.countOf("server+"), 1);
        EXPECT_EQ(script.countOf("client+"), 1);
    }
    // Read after the scope has closed: one destruction for each creation counted inside it, so
    // nothing is left over or released twice.
    EXPECT_EQ(script.countOf("server-"), 1);
    EXPECT_EQ(script.countOf("client-"), 1);
    (void)video.deleteFile();
}

TEST(MediaBinding, AMissingLibraryLeavesARendererWithoutVideo)
{
    ScratchFolder empty;
    mediaFolder = empty.path;
    // The binding throws for such a folder, as the first test shows. No exception may get out of
    // get(), which has to return a usable renderer here.
    auto renderer = ZEV::SharedGlRenderer::get();
    mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    juce::File const video = juce::File::createTempFile(".mkv");
    ASSERT_TRUE(video.replaceWithText("x"));
    renderer->openVideoFile(video, ZEV::VideoFileInfo::Mono);
    EXPECT_FALSE(renderer->isMediaLoaded());
    EXPECT_TRUE(renderer->getLoadedVideoPath().empty());
    renderer.reset();
    settle();
    (void)video.deleteFile();
}

} // namespace
