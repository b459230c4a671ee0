// The 3D view draws a frame only when what it shows changed: the frame the
// display shows (grabbed from the virtual display, as a user sees it)
// follows a source that moves and a listener that turns, with nothing else
// asking for a frame.
#include "panner_rig.h"

#include "spatialiser/editor/Panner3d.h"

#include "shell/ZEV_PluginShell.h"
#include "support/gui/screen_grab.h"

#include <cmath>

namespace {

using namespace ZEV;
using Src = Audio::Source;

// The pixel where a scene point projects in the view's starting camera
// (at 10 m, 17 degrees above the floor, looking at the listener).
juce::Point<int> projectedFromStart(glm::dvec3 point, int width, int height)
{
    double const a = Panner3d::kStartElevation;
    glm::dvec3 const eye { 0, 10 * std::sin(a), 10 * std::cos(a) };
    glm::dvec3 const f = glm::normalize(-eye);
    glm::dvec3 const s = glm::normalize(glm::cross(f, glm::dvec3(0, 1, 0)));
    glm::dvec3 const u = glm::cross(s, f);
    glm::dvec3 const d = point - eye;
    double const t = std::tan(45.0 * M_PI / 360.0), depth = glm::dot(d, f);
    double const x = glm::dot(d, s) / (depth * t * width / height), y = glm::dot(d, u) / (depth * t);
    return { int(std::lround((x + 1) * 0.5 * width)), int(std::lround((1 - y) * 0.5 * height)) };
}

struct RedrawFixture : ::testing::Test {
    static constexpr int kWidth = 600, kHeight = 400;
    Audio::ZEVSpatialiser processor;
    std::unique_ptr<panner_test::MouseWindow> window;
    std::unique_ptr<Panner3d> view;

    void SetUp() override
    {
        processor.prepareToPlay(48000.0, 512);
        processor.setInputType(Mixdown); // one source
        window = std::make_unique<panner_test::MouseWindow>(kWidth, kHeight);
        view = std::make_unique<Panner3d>(processor);
        window->addAndMakeVisible(*view);
        view->setBounds(0, 0, kWidth, kHeight);
    }
    void TearDown() override
    {
        view.reset();
        window.reset();
    }
    // Publishes the source's snapshot, as a processed block does.
    void place(float azimuth, float elevation, float distance)
    {
        auto& s = processor.getAudioSource(0);
        s.getParameter(Src::Azimuth)->setDenormalisedValue(azimuth, false);
        s.getParameter(Src::Elevation)->setDenormalisedValue(elevation, false);
        s.getParameter(Src::Distance)->setDenormalisedValue(distance, false);
        s.update();
    }
    juce::Point<int> sourcePixel()
    {
        auto const p = processor.getAudioSource(0).getViewState().position;
        return projectedFromStart({ p.x, p.y, -p.z }, kWidth, kHeight);
    }
    bool shows(juce::Point<int> at, juce::Colour colour)
    {
        auto const image = gui_test::grabFromDisplay(*window);
        return image.isValid() && gui_test::near(image.getPixelAt(at.x, at.y), colour, 20);
    }
    // Waits, with the message loop running, until the display shows the colour at the pixel.
    bool waitShown(juce::Point<int> at, juce::Colour colour)
    {
        return gui_test::pumpUntil([&] { return shows(at, colour); }, 8000);
    }
};

TEST_F(RedrawFixture, TheShownFrameFollowsAMovingSource)
{
    auto const colour = Colours::Palette[0].withAlpha(1.0f);
    struct Place {
        float azimuth, elevation, distance;
    };
    Place const places[] = { { -30.0f, 10.0f, 3.0f }, { 60.0f, -5.0f, 2.0f }, { 25.0f, 0.0f, 3.0f } };
    juce::Point<int> previous;
    for (auto const& p : places) {
        place(p.azimuth, p.elevation, p.distance);
        auto const at = sourcePixel();
        EXPECT_TRUE(waitShown(at, colour)) << "the source at azimuth " << p.azimuth << " was never drawn there";
        if (previous != juce::Point<int>())
            EXPECT_FALSE(shows(previous, colour)) << "the source still shows where it was before azimuth "
                                                  << p.azimuth;
        previous = at;
    }
}

TEST_F(RedrawFixture, TheShownFrameFollowsTheListenersTurn)
{
    // The listener's arrow points where the listener faces.
    auto* shell = PluginShell::get();
    shell->setListenerQuat({ 0.0f, 0.0f, 0.0f, 1.0f });
    place(180.0f, 0.0f, 4.0f); // out of the way, behind the listener
    ASSERT_TRUE(waitShown(sourcePixel(), Colours::Palette[0].withAlpha(1.0f)));
    // A quarter turn to the left or right moves the arrow's tip off the
    // line of sight: the picture around the listener changes.
    auto const centre = projectedFromStart({ 0, 0, 0 }, kWidth, kHeight);
    juce::Rectangle<int> const around(centre.x - 40, centre.y - 40, 80, 80);
    auto const region = [&] { return gui_test::grabFromDisplay(*window).getClippedImage(around).createCopy(); };
    auto const facingForward = region();
    float const half = 0.5f * juce::MathConstants<float>::halfPi;
    shell->setListenerQuat({ 0.0f, std::sin(half), 0.0f, std::cos(half) });
    EXPECT_TRUE(gui_test::pumpUntil([&] { return !gui_test::samePixels(region(), facingForward); }, 8000))
        << "the turned listener was never drawn";
    shell->setListenerQuat({ 0.0f, 0.0f, 0.0f, 1.0f });
}

} // namespace
