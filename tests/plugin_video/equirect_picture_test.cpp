// The picture to look at: Pannora's video panner with its pucks over a clip
// played by our media-server stand-in, grabbed from the virtual display
// (GL output is not in a component snapshot) and written to
// build/gallery/pannora_equirect_video.png.
#include "blob_clip.h"
#include "video_rig.h"

#include "spatialiser/editor/PannerEquirect.h"
#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/editor/VideoLoader.h"
#include "support/gui/screen_grab.h"

namespace {

using namespace video_test;

TEST(EquirectPicture, PucksOverTheVideo)
{
    ScratchFolder folder;
    std::string const path = folder.path + "/picture.mkv";
    ASSERT_TRUE(makeMovingBlobClip(path, 60.0f, 20.0f, 0.0f, 5));
    mediaFolder = ZEV_STANDIN_MEDIA_DIR;
    setPlaybackSeconds(0.0);
    {
        ZEV::Audio::ZEVSpatialiser processor;
        juce::Component window;
        window.setBounds(0, 0, 800, 400);
        window.addToDesktop(0);
        window.setVisible(true);
        ZEV::PannerEquirect panner(processor);
        window.addAndMakeVisible(panner);
        panner.setBounds(window.getLocalBounds());
        auto renderer = ZEV::SharedGlRenderer::get();
        renderer->openVideoFile(juce::File(path), ZEV::VideoFileInfo::Mono);
        ASSERT_TRUE(gui_test::pumpUntil([&] { return panner.isVideoLoaded(); }, 8000));
        ASSERT_TRUE(gui_test::pumpUntil([&] { return !panner.getVideoLoader().isVisible(); }, 2000));
        processor.setInputType(ZEV::FivePointZero);
        processor.arrangeSourcesAsVirtualSpeakers();
        // The blob's border (orange) under the default veil of 0.28 at (60, 20),
        // once the panner has drawn the video's first frame with the pucks.
        juce::Point<int> const blobAt { int(240.0f / 360.0f * 800.0f) - 9, int(70.0f / 180.0f * 400.0f) };
        auto const veiled = juce::Colours::orange.interpolatedWith(juce::Colours::black, 0.28f);
        juce::Image image;
        bool const shown = gui_test::pumpUntil(
            [&] {
                panner.updateUiFromProcessor();
                image = gui_test::grabFromDisplay(window);
                return image.isValid() && gui_test::near(image.getPixelAt(blobAt.x, blobAt.y), veiled, 20);
            },
            8000);
        ASSERT_TRUE(image.isValid());
        juce::File const out(juce::String(ZEV_BINARY_DIR) + "/gallery/pannora_equirect_video.png");
        out.getParentDirectory().createDirectory();
        out.deleteFile();
        juce::FileOutputStream stream(out);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
        EXPECT_TRUE(shown) << "the display shows " << gui_test::describe(image.getPixelAt(blobAt.x, blobAt.y))
                           << " where the veiled blob belongs, 8 s after the video opened";
        panner.setVisible(false);
    }
    setPlaybackSeconds(0.0);
    settle();
}

} // namespace
