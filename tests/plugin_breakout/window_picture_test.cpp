// The picture to look at: the "Orvane Player" window in the flat
// projection, with the darkening veil and the loudness veil over a
// synthetic equirectangular frame and the pucks of two mirrored Pannora
// instances, grabbed from the virtual display and written to
// build/gallery/breakout_window.png.
#include "on_screen.h"
#include "spatialiser/processor/PluginProcessor.h"
#include "spatialiser/breakout/BreakoutView.h"
#include "spatialiser/video/SharedGlRenderer.h"
#include "spatialiser/processor/Source.h"

#include <cmath>
#include <memory>

using ZEV::BreakoutView;

namespace {

// Sky above, ground below, a sun at azimuth 45 and elevation 20; B, G, R, A bytes.
std::unique_ptr<ZEV::VideoFrame> landscape(int width, int height)
{
    auto frame = std::make_unique<ZEV::VideoFrame>();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // v runs from 0 at the top row to just under 1 at the bottom, with the horizon at 0.5.
            // Each half is stretched to 0..1 for its own blend, so v = 0.25 is halfway through the
            // sky and v = 0.75 halfway through the ground.
            float const v = float(y) / float(height);
            juce::Colour c = v < 0.5f ? juce::Colour(70, 130, 200).interpolatedWith(juce::Colour(190, 220, 240), v * 2.0f)
                                      : juce::Colour(90, 120, 60).interpolatedWith(juce::Colour(40, 60, 30), (v - 0.5f) * 2.0f);
            // The sun's centre in equirectangular terms: (180 + 45) / 360 = 0.625 across and (90 -
            // 20) / 180 = 70 / 180 down. At 1024 x 512 that is x = 640, y about 199, with a radius
            // of 512 / 14, about 37 pixels.
            float const dx = float(x) - 0.625f * float(width), dy = float(y) - (70.0f / 180.0f) * float(height);
            if (std::sqrt(dx * dx + dy * dy) < float(height) / 14.0f)
                c = juce::Colour(255, 210, 80);
            // Rows are packed without padding, so width * height * 4 bytes must fit in the frame's
            // buffer.
            auto* p = frame->pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            p[0] = c.getBlue();
            p[1] = c.getGreen();
            p[2] = c.getRed();
            p[3] = 255;
        }
    frame->width = width;
    frame->height = height;
    return frame;
}

// Returns the first desktop window with exactly this name, or null when there is none. The desktop
// keeps ownership of nothing here, so the pointer is good only while the window exists.
juce::Component* findWindow(juce::String const& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent(i)->getName() == title)
            return desktop.getComponent(i);
    return nullptr;
}

} // namespace

TEST(WindowPicture, FlatProjectionWithVeilAndMirroredPucks)
{
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    ZEV::Audio::ZEVSpatialiser surround, voice;
    // The instance numbers arrive while messages are pumped and stay negative until then.
    ASSERT_TRUE(gui_test::pumpUntil([&] { return surround.getUiInstance() >= 0 && voice.getUiInstance() >= 0; }));
    surround.setInputType(ZEV::FivePointZero);
    surround.arrangeSourcesAsVirtualSpeakers();
    surround.setUiName("Ambience");
    voice.setUiName("Voice");
    voice.getAudioSource(0).getParameter(ZEV::Audio::Source::Azimuth)->setDenormalisedValue(-100.0f, true);
    voice.getAudioSource(0).getParameter(ZEV::Audio::Source::Elevation)->setDenormalisedValue(35.0f, true);
    auto renderer = ZEV::SharedGlRenderer::get();
    renderer->showVideoWindow(true);
    auto* window = findWindow("Orvane Player");
    ASSERT_NE(window, nullptr);
    // The static cast relies on the title belonging to a DocumentWindow. The content is cast
    // dynamically, so content of another type gives null and stops the test at the next check.
    auto* view = dynamic_cast<BreakoutView*>(static_cast<juce::DocumentWindow*>(window)->getContentComponent());
    ASSERT_NE(view, nullptr);
    // The projection comes first: switching afterwards would replace the size with the one
    // recorded for the flat projection. 1000 x 500 already has the 2:1 shape, so it is kept.
    view->setProjection(2);
    view->setSize(1000, 500);
    auto& player = view->getPlayer();
    ASSERT_TRUE(breakout_test::waitForGl(player));
    auto const frame = landscape(1024, 512);
    // The player is given a plain pointer, so the frame is held in a local until the test ends.
    player.frameStored(frame.get());
    view->getLoudnessButton().setToggleState(true, juce::sendNotificationSync);
    // The mirrors of the two instances appear asynchronously, so the picture has to wait for both.
    ASSERT_TRUE(gui_test::pumpUntil([&] { return player.getMirrors().size() == 2; }, 5000));
    breakout_test::letItDraw(1000);

    auto const image = breakout_test::grabWindow(*window);
    ASSERT_TRUE(image.isValid());
    juce::File const out(juce::String(ZEV_BINARY_DIR) + "/gallery/breakout_window.png");
    out.getParentDirectory().createDirectory();
    // A JUCE file stream opens an existing file at its end, so a picture from an earlier run would
    // stay in front of the new one.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    // The header's background and the player's picture differ.
    EXPECT_TRUE(gui_test::near(image.getPixelAt(5, 5), ZEV::Colours::Background, 2));

    // The pucks are painted again as they move: the voice's label leaves its place.
    auto& voicePuck = *player.getMirrors().back()->getHandles()[0];
    // The puck's bounds are relative to the player, so the player's corner is added to get a pixel
    // of the grabbed image. The label is sampled 22 pixels below the puck's centre. The position
    // is stored before the move because both grabs must read the same pixel.
    auto const labelAt = player.getBounds().getTopLeft() + voicePuck.getBounds().getCentre().translated(0, 22);
    auto const before = image.getPixelAt(labelAt.x, labelAt.y);
    voice.getAudioSource(0).getParameter(ZEV::Audio::Source::Azimuth)->setDenormalisedValue(100.0f, true);
    // Waits until the puck has crossed to the right half, so that the second grab cannot show it
    // still at its old place.
    ASSERT_TRUE(gui_test::pumpUntil([&] { return voicePuck.getBounds().getCentreX() > player.getWidth() / 2; }, 3000));
    breakout_test::letItDraw(500);
    auto const after = breakout_test::grabWindow(*window).getPixelAt(labelAt.x, labelAt.y);
    EXPECT_FALSE(gui_test::near(before, after, 10)) << gui_test::describe(before) << " " << gui_test::describe(after);
    renderer->showVideoWindow(false);
}
