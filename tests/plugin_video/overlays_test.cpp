// The two overlays drawn by Mesa and read back: true colours from B, G, R, A
// frames, the part of the texture each projection shows, the level mapping
// and the loudness veil.
#include "video_rig.h"

#include "spatialiser/video/EquirectLoudness.h"
#include "spatialiser/video/EquirectRenderer.h"

#include <cmath>

namespace {

using namespace juce::gl;

// At full frame each texel of the 4 x 2 test picture covers 20 x 20 pixels, so view point (10, 10)
// lies in the middle of the first texel.
constexpr int kW = 80, kH = 40;

// A view of its own with a GL context; draw() runs on its GL thread and
// returns what it drew, top row first, as (r, g, b).
class GlView : public juce::Component, public juce::OpenGLRenderer {
public:
    GlView()
    {
        // The renderer and the painting switch must be set before attachTo, because JUCE does not
        // allow changing them on an attached context. Attaching comes last, when the component has
        // its desktop window.
        context.setRenderer(this);
        context.setComponentPaintingEnabled(false);
        setBounds(100, 100, kW, kH);
        addToDesktop(0);
        setVisible(true);
        context.attachTo(*this);
    }
    ~GlView() override
    {
        // Detaching first ends the GL callbacks into this object while it and its window still
        // exist.
        context.detach();
        removeFromDesktop();
    }
    void newOpenGLContextCreated() override {}
    // Left empty, so that what draw() reads back comes from the paint function it was given.
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    bool waitReady() { return gui_test::pumpUntil([&] { return context.isAttached() && context.getRawContext() != nullptr; }); }

    juce::Image draw(const std::function<void(juce::OpenGLContext&)>& paint)
    {
        std::vector<juce::uint8> pixels(static_cast<size_t>(kW * kH * 4));
        // The final `true` makes this call wait until the GL thread has finished. The lambda can
        // therefore capture locals by reference, and `pixels` is complete when the image is built
        // from it.
        context.executeOnGLThread(
            [&](juce::OpenGLContext& c) {
                glViewport(0, 0, kW, kH);
                paint(c);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            },
            true);
        juce::Image image(juce::Image::RGB, kW, kH, true);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // glReadPixels delivers the bottom row first, so the rows are turned over: y = 0
                // takes GL row 39, which starts at byte 39 * 80 * 4 = 12480.
                auto const* p = &pixels[static_cast<size_t>(((kH - 1 - y) * kW + x) * 4)];
                image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2]));
            }
        return image;
    }

    juce::OpenGLContext context;
};

// A 4 x 2 frame as the library stores it (B, G, R, A), one colour per texel.
const juce::Colour kTexels[2][4] = {
    { juce::Colour(255, 0, 0), juce::Colour(0, 255, 0), juce::Colour(0, 0, 255), juce::Colour(255, 255, 0) },
    { juce::Colour(0, 255, 255), juce::Colour(255, 0, 255), juce::Colour(255, 255, 255), juce::Colour(128, 64, 32) },
};

std::unique_ptr<ZEV::GlTexture> makeFrameTexture()
{
    std::vector<juce::uint8> bgra;
    for (auto& row : kTexels)
        for (auto c : row)
            bgra.insert(bgra.end(), { c.getBlue(), c.getGreen(), c.getRed(), 255 });
    auto texture = std::make_unique<ZEV::GlTexture>();
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    // The bytes are declared as RGBA although they lie in B, G, R, A order, so sampling gives red
    // and blue exchanged: (128, 64, 32) reads as (32, 64, 128). The overlay has to swap them back
    // for the test to find the true colours.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, bgra.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

TEST(EquirectRenderer, ProjectionsShowTheirPartInTrueColours)
{
    GlView view;
    ASSERT_TRUE(view.waitReady());
    // View points that fall on texel centres for each projection: (view x, view y) -> (column, row).
    struct Probe {
        int x, y, column, row;
    };
    struct Case {
        // An int instead of the enum, so that 7, a value with no projection of its own, can be
        // tried; it must show the full frame.
        int projection;
        std::vector<Probe> probes;
    };
    // For the top half, y = 20 of 40 gives v = 0.5 * 0.5 = 0.25, the centre of row 0. For the left
    // half, x = 20 and 60 of 80 give u = 0.125 and 0.375, the centres of columns 0 and 1.
    std::vector<Case> const cases {
        { 0, { { 10, 10, 0, 0 }, { 30, 10, 1, 0 }, { 50, 10, 2, 0 }, { 70, 10, 3, 0 }, { 10, 30, 0, 1 }, { 70, 30, 3, 1 } } },
        { 7, { { 30, 10, 1, 0 }, { 50, 30, 2, 1 } } },
        // Top half: row 0 stretched over the whole height.
        { 1, { { 10, 20, 0, 0 }, { 70, 20, 3, 0 } } },
        // Left half: columns 0 and 1 over the whole width.
        { 2, { { 20, 10, 0, 0 }, { 60, 10, 1, 0 }, { 20, 30, 0, 1 }, { 60, 30, 1, 1 } } },
    };
    for (auto const& c : cases) {
        auto const image = view.draw([&](juce::OpenGLContext& context) {
            // Texture and renderer live inside the lambda so that their GL objects are made and
            // released on the GL thread with the context current.
            auto texture = makeFrameTexture();
            ZEV::EquirectRenderer renderer;
            ASSERT_TRUE(renderer.initialise(context));
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            renderer.render(*texture, static_cast<ZEV::VideoProjection>(c.projection));
            renderer.shutDown();
        });
        // Pixel 10 has its centre at 10.5, which is 0.525 of a texel instead of 0.5. Linear
        // sampling then mixes in 2.5 per cent of the neighbour on each axis, up to about 13 of 255
        // together, within the tolerance of 16.
        for (auto const& p : c.probes)
            // Pixel centres lie within a few per cent of the texel centres.
            EXPECT_TRUE(gui_test::near(image.getPixelAt(p.x, p.y), kTexels[p.row][p.column], 16))
                << "projection " << c.projection << " at " << p.x << ", " << p.y << ": "
                << gui_test::describe(image.getPixelAt(p.x, p.y));
    }
    // The full frame at the view's middle row blends the rows; the top half does not.
    auto const full = view.draw([&](juce::OpenGLContext& context) {
        auto texture = makeFrameTexture();
        ZEV::EquirectRenderer renderer;
        ASSERT_TRUE(renderer.initialise(context));
        renderer.render(*texture, ZEV::FullFrame);
        renderer.shutDown();
    });
    // Row 20 lies almost midway between the two texel rows, so red and cyan mix to about (121,
    // 134, 134), far from pure red.
    EXPECT_FALSE(gui_test::near(full.getPixelAt(10, 20), kTexels[0][0], 20));
}

TEST(EquirectRenderer, UvTable)
{
    using A = std::array<float, 8>;
    // Four (u, v) pairs, with v = 0 at the frame's first row. Halving the largest v keeps the top
    // half, and halving the largest u keeps the left half.
    EXPECT_EQ(ZEV::EquirectRenderer::getUvMappingForProjection(ZEV::FullFrame), (A { 0, 0, 1, 0, 0, 1, 1, 1 }));
    EXPECT_EQ(ZEV::EquirectRenderer::getUvMappingForProjection(ZEV::TopHalf), (A { 0, 0, 1, 0, 0, 0.5f, 1, 0.5f }));
    EXPECT_EQ(ZEV::EquirectRenderer::getUvMappingForProjection(ZEV::LeftHalf), (A { 0, 0, 0.5f, 0, 0, 1, 0.5f, 1 }));
    EXPECT_EQ(ZEV::EquirectRenderer::getUvMappingForProjection(static_cast<ZEV::VideoProjection>(7)),
              (A { 0, 0, 1, 0, 0, 1, 1, 1 }));
    EXPECT_EQ(ZEV::projectionForFormat(1), ZEV::TopHalf);
    EXPECT_EQ(ZEV::projectionForFormat(2), ZEV::LeftHalf);
    EXPECT_EQ(ZEV::projectionForFormat(5), ZEV::FullFrame);
}

TEST(LoudnessRenderer, LevelsMapFromMinus40To0Decibels)
{
    struct Case {
        float linear, mapped;
    };
    // The mapping is (20 * log10(x) + 40) / 40, held within 0 to 1: 0.1 is -20 dB and gives 0.5,
    // while 3.0 is above 0 dB and stays at 1. Zero and negative values have no logarithm and must
    // give 0.
    for (auto c : { Case { 1.0f, 1.0f }, Case { 3.0f, 1.0f }, Case { 0.1f, 0.5f }, Case { 0.01f, 0.0f },
                    Case { 0.001f, 0.0f }, Case { 0.0f, 0.0f }, Case { -1.0f, 0.0f },
                    Case { std::pow(10.0f, -30.0f / 20.0f), 0.25f } })
        EXPECT_NEAR(ZEV::LoudnessRenderer::levelForValue(c.linear), c.mapped, 1e-5f) << c.linear;

    ZEV::LoudnessRenderer renderer;
    renderer.setLoudnessValues({ 1.0f, 0.1f });
    // A shorter array overwrites only the levels it covers: the count stays 2 and the second level
    // keeps its 0.5 from the call before.
    renderer.setLoudnessValues({ 0.0f });
    ASSERT_EQ(renderer.getLoudnessLevels().size(), 2);
    EXPECT_EQ(renderer.getLoudnessLevels()[0], 0.0f);
    EXPECT_NEAR(renderer.getLoudnessLevels()[1], 0.5f, 1e-6f);

    juce::Array<ZEV::Aed> directions;
    for (int i = 0; i < 42; ++i)
        directions.add({ 90.0f, 0.0f, 1.0f });
    renderer.setLoudnessPos(directions);
    // Setting the directions again must replace them, not append: 42 directions of three floats
    // make 126, not 252.
    renderer.setLoudnessPos(directions);
    ASSERT_EQ(renderer.getLoudnessPositions().size(), 126);
    EXPECT_NEAR(renderer.getLoudnessPositions()[0], 1.0f, 1e-6f); // (sin 90, sin 0, cos 90)
    EXPECT_NEAR(renderer.getLoudnessPositions()[2], 0.0f, 1e-6f);
}

TEST(LoudnessRenderer, TheVeilThinsWhereTheMixIsLoud)
{
    GlView view;
    ASSERT_TRUE(view.waitReady());
    auto veil = [&](float frontLevel) {
        return view.draw([&](juce::OpenGLContext& context) {
            ZEV::LoudnessRenderer renderer;
            ASSERT_TRUE(renderer.initialise(context));
            juce::Array<ZEV::Aed> directions;
            juce::Array<float> levels;
            // All 42 points lie straight ahead and only the first gets the level under test, so
            // any difference between the two pictures comes from that one value.
            for (int i = 0; i < 42; ++i) {
                directions.add({ 0.0f, 0.0f, 1.0f });
                levels.add(i == 0 ? frontLevel : 0.0f);
            }
            renderer.setLoudnessPos(directions);
            renderer.setLoudnessValues(levels);
            // Over white, the veil's strength can be read straight from the result: a black veil
            // of alpha 0.75 leaves 255 * 0.25, about 64.
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // No picture is uploaded to this texture, so the expected colours rest on the clear
            // colour and the veil alone.
            ZEV::GlTexture none;
            renderer.render(none, ZEV::FullFrame);
            glDisable(GL_BLEND);
            renderer.shutDown();
        });
    };
    // With every level at zero the veil must be even, so corners, centre and an arbitrary point
    // all show the same grey.
    auto const quiet = veil(0.0f);
    for (auto [x, y] : { std::pair { 0, 0 }, { kW / 2, kH / 2 }, { kW - 1, kH - 1 }, { 13, 29 } })
        EXPECT_PIXEL(quiet, x, y, juce::Colour(64, 64, 64));
    auto const loud = veil(1.0f);
    // The view's centre is azimuth 0, elevation 0, exactly where the loud point lies, and there
    // the veil vanishes. The corners are far from that direction and keep the full veil.
    EXPECT_PIXEL(loud, kW / 2, kH / 2, juce::Colours::white);
    for (auto [x, y] : { std::pair { 0, 0 }, { kW - 1, 0 }, { 0, kH - 1 }, { kW - 1, kH - 1 } })
        EXPECT_PIXEL(loud, x, y, juce::Colour(64, 64, 64));
}

} // namespace
