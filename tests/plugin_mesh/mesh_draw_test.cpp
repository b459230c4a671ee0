// The projection sphere drawn as the video views draw it (flipped in v and
// u, turned half round +y, camera at the centre looking along -z), with a
// 4 x 2 texel "frame" uploaded top row first: each quadrant of the view
// shows the texel of its own quadrant of the frame, so the frame is neither
// mirrored nor upside down and its centre is straight ahead.
#include "plugin_widgets/gui_test_support.h"

#include "framework/gl/Camera.h"
#include "framework/gl/Mesh.h"

#include "BinaryData.h"

namespace {

using namespace juce::gl;

constexpr int kSize = 256;

// Frame columns run from behind-left through straight ahead to behind-right.
juce::uint8 const kFrame[2][4][4] = {
    { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 0, 255 } },     // upper half
    { { 0, 255, 255, 255 }, { 255, 0, 255, 255 }, { 255, 255, 255, 255 }, { 128, 128, 128, 255 } }, // lower half
};

juce::Colour texel(int row, int column)
{
    auto const* p = kFrame[row][column];
    return { p[0], p[1], p[2] };
}

TEST(MeshDraw, TheSphereShowsTheFramesQuadrantsWhereAViewerExpectsThem)
{
    juce::Component window;
    window.setSize(kSize, kSize);
    window.addToDesktop(0);
    window.setVisible(true);
    juce::OpenGLContext context;
    context.setComponentPaintingEnabled(false);
    context.attachTo(window);
    ASSERT_TRUE(gui_test::pumpUntil([&] { return context.isAttached(); }, 5000));
    gui_test::pump(200);

    // One frame per camera yaw: straight ahead and turned round to look behind.
    std::vector<juce::uint8> pixels[2];
    bool drawn = false;
    context.executeOnGLThread(
        [&](juce::OpenGLContext& gl) {
            juce::MemoryInputStream stream(BinaryData::ProjectionSphereBlend_obj,
                                           size_t(BinaryData::ProjectionSphereBlend_objSize), false);
            ZEV::Mesh sphere(stream, gl, ZEV::Mesh::kDefaultFragmentShader);
            sphere.flipTextureV();
            sphere.flipTextureU();
            sphere.initialise();
            sphere.rotation = glm::quat(-4.371139e-8f, 0.0f, 1.0f, 0.0f);

            GLuint texture = 0;
            glGenTextures(1, &texture);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kFrame);
            glViewport(0, 0, kSize, kSize);
            for (int turn = 0; turn < 2; ++turn) {
                ZEV::Camera camera({ kSize, kSize }, 90.0f, 0.1f, 1.1f);
                camera.setRotation(glm::vec3(0.0f, 180.0f * static_cast<float>(turn), 0.0f));
                camera.update();
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                sphere.updateAndDraw(camera.getProjection(), camera.getView());
                pixels[turn].resize(kSize * kSize * 4);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels[turn].data());
            }
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteTextures(1, &texture);
            sphere.shutdown();
            drawn = sphere.meshLoaded();
        },
        true);
    context.detach();
    ASSERT_TRUE(drawn);

    struct Probe {
        int turn, dx, dy; // dy down, as on screen
        int row, column;
        char const* where;
    };
    int const c = kSize / 2, d = 50;
    Probe const probes[] = {
        { 0, d, -d, 0, 2, "ahead, right and up: upper half, right of the centre" },
        { 0, -d, -d, 0, 1, "ahead, left and up" },
        { 0, d, d, 1, 2, "ahead, right and down" },
        { 0, -d, d, 1, 1, "ahead, left and down" },
        { 1, d, -d, 0, 0, "behind, on the viewer's right: the frame's left edge" },
        { 1, -d, d, 1, 3, "behind, on the viewer's left: the frame's right edge" },
    };
    for (auto const& p : probes) {
        auto const* rgba = &pixels[p.turn][static_cast<size_t>(((kSize - 1 - (c + p.dy)) * kSize + c + p.dx) * 4)];
        juce::Colour const seen(rgba[0], rgba[1], rgba[2]);
        EXPECT_TRUE(gui_test::near(seen, texel(p.row, p.column), 2)) << p.where << ": " << gui_test::describe(seen);
    }
}

} // namespace
