// The GL primitives' geometry, the camera against an independent
// projection, and the 3D view drawn by Mesa on the virtual display: the
// colour read back where a source projects, quarter turns, zoom limits,
// and the view written as a PNG to look at.
#include "panner_rig.h"

#include "framework/gl/Camera.h"
#include "framework/gl/GlDrawables.h"
#include "spatialiser/editor/Panner3d.h"

#include <cmath>

namespace {

using namespace ZEV;
using Src = Audio::Source;

// Perspective projection written out by hand: camera at eye looking at the
// origin with +y up, vertical field of view in degrees; returns pixel
// coordinates with y down.
juce::Point<double> projectByHand(glm::dvec3 eye, glm::dvec3 point, double fovDegrees, double width, double height)
{
    // The camera's axes: f looks forward, s points right and u points up. The eye must not lie on
    // the y axis, because the cross product would then be zero and could not be normalised.
    glm::dvec3 const f = glm::normalize(-eye);
    glm::dvec3 const s = glm::normalize(glm::cross(f, glm::dvec3(0, 1, 0)));
    glm::dvec3 const u = glm::cross(s, f);
    glm::dvec3 const d = point - eye;
    // The point in camera axes. The depth is positive in front of the eye, and the perspective
    // divides by it below.
    double const xe = glm::dot(d, s), ye = glm::dot(d, u), depth = glm::dot(d, f);
    // Dividing by 360 instead of 180 takes half the field of view, so 45 degrees gives tan(22.5) =
    // 0.414.
    double const t = std::tan(fovDegrees * M_PI / 360.0);
    // The field of view is vertical, so only x is scaled by the aspect ratio. From (0, 0, 10), the
    // point (1, 0, 0) in a 600 by 400 view gives 1 / (10 * 0.414 * 1.5) = 0.161, which is pixel x
    // 348.3 and y 200.
    double const ndcX = xe / (depth * t * width / height), ndcY = ye / (depth * t);
    return { (ndcX + 1) * 0.5 * width, (1 - ndcY) * 0.5 * height };
}

juce::Point<double> projectWithCamera(Camera& camera, glm::vec3 point)
{
    // The tests only set the position and the aim, so the camera is updated here before its
    // matrices are read.
    camera.update();
    glm::vec4 const clip = camera.getProjection() * camera.getView() * glm::vec4(point, 1.0f);
    auto const size = camera.getScreenDimensions();
    // Dividing by w turns clip coordinates into the range -1 to 1. The y axis is flipped so that
    // pixels count downwards, as in the hand-written version.
    return { (clip.x / clip.w + 1) * 0.5 * size.x, (1 - clip.y / clip.w) * 0.5 * size.y };
}

TEST(Camera, ProjectsKnownPointsAsAHandWrittenPerspective)
{
    Camera camera({ 600.0f, 400.0f }, 45.0f, 0.1f, 1000.0f);
    camera.setPosition({ 0, 0, 10 });
    camera.pointAtOrigin();
    // The point the camera looks at has to land in the middle of the 600 by 400 screen.
    auto const centre = projectWithCamera(camera, { 0, 0, 0 });
    EXPECT_NEAR(centre.x, 300.0, 1e-3);
    EXPECT_NEAR(centre.y, 200.0, 1e-3);

    // The eyes include a view from straight ahead, one 10 units away and 17 degrees up, and one
    // from behind, so a mistake in a single axis or sign shows up.
    glm::vec3 const eyes[] = { { 0, 0, 10 }, { 0, 2.925f, 9.563f }, { 7, 3, -4 }, { -2, 5, 1 } };
    glm::vec3 const points[] = { { 1, 0, 0 }, { 0, 1, -2 }, { 0.5f, -1, 2 }, { -1.5f, 0.2f, -0.3f } };
    for (auto eye : eyes) {
        camera.setPosition(eye);
        // The aim depends on the position, so it is set again after each move.
        camera.pointAtOrigin();
        for (auto point : points) {
            auto const expected = projectByHand(eye, point, 45.0, 600.0, 400.0);
            auto const actual = projectWithCamera(camera, point);
            EXPECT_NEAR(actual.x, expected.x, 1e-2);
            EXPECT_NEAR(actual.y, expected.y, 1e-2);
        }
    }
}

TEST(Camera, RelativeRotationOrderMattersOnlyOffTheIdentity)
{
    Camera a({ 1, 1 }, 45, 0.1f, 10), b({ 1, 1 }, 45, 0.1f, 10);
    a.setRelativeRotation(0, 90, 0, true);
    b.setRelativeRotation(0, 90, 0, false);
    // From the identity both multiplication orders give the same quaternion. The four components
    // are compared as one vector.
    EXPECT_NEAR(glm::length(glm::vec4(a.getRotation().x - b.getRotation().x, a.getRotation().y - b.getRotation().y,
                                      a.getRotation().z - b.getRotation().z, a.getRotation().w - b.getRotation().w)),
                0.0f, 1e-6f);
    a.setRotation(glm::vec3(90, 0, 0));
    b.setRotation(glm::vec3(90, 0, 0));
    a.setRelativeRotation(0, 90, 0, true);
    b.setRelativeRotation(0, 90, 0, false);
    // Quarter turns about x and y multiply to a z of +0.5 in one order and -0.5 in the other, so
    // the gap is far above the limit.
    EXPECT_GT(std::fabs(a.getRotation().z - b.getRotation().z), 0.1f);
}

TEST(GlPrimitives, VertexAndColourCounts)
{
    juce::OpenGLContext context; // never attached: geometry only
    Sphere sphere(context, 0.15f, juce::Colours::red, Sphere::kDefaultFragmentShader);
    sphere.createSphere();
    EXPECT_EQ(sphere.getVertices().size(), 900u);
    EXPECT_EQ(sphere.getColours().size(), 900u);
    // Every vertex has to lie on the sphere's surface, at the radius given to the constructor.
    for (auto const& v : sphere.getVertices())
        ASSERT_NEAR(glm::length(v), 0.15f, 1e-6f);
    Sphere tiny(context, 0.004f, juce::Colours::red, Sphere::kDefaultFragmentShader);
    tiny.createSphere();
    // A radius this small yields no vertices at all, so callers must accept an empty sphere.
    EXPECT_TRUE(tiny.getVertices().empty());

    FloorGrid grid(context, Colours::boxGridLine, FloorGrid::kDefaultFragmentShader);
    for (float d : { 10.0f, 20.0f, 55.0f }) {
        grid.setDistance(d);
        // The distance moves or scales the grid but must not change its vertex count.
        EXPECT_EQ(grid.getVertices().size(), 86u);
        EXPECT_EQ(grid.getColours().size(), 86u);
    }

    BoxGrid box(context, juce::Colours::white, juce::Colours::grey, BoxGrid::kDefaultFragmentShader);
    box.createBoxGrid();
    EXPECT_EQ(box.getVertices().size(), 8024u);
    EXPECT_EQ(box.getColours().size(), 8024u);
    // The first constructor colour still applies at vertex 7, and the second one starts at vertex
    // 8.
    EXPECT_EQ(box.getColours()[7], toVec3(juce::Colours::white));
    EXPECT_EQ(box.getColours()[8], toVec3(juce::Colours::grey));
    EXPECT_LT(glm::length(box.getVertices()[0] - glm::vec3(-2.25f, 1.46f, 1.95f)), 1e-6f);

    LightRayArrow arrow(context, 2, LightRayArrow::kDefaultFragmentShader);
    arrow.setDirectionParams(DirectionalFilterParams {});
    arrow.computeGeometry();
    EXPECT_EQ(arrow.getVertices().size(), 10u);
    EXPECT_EQ(arrow.getColours().size(), 10u);
    EXPECT_EQ(arrow.getVertices()[0], glm::vec3(0, 0, -0.3f));

    LightRayCone cone(context, 4, LightRayCone::kDefaultFragmentShader);
    cone.computeGeometry();
    // The apex and 41 rim points, the last of which repeats the first to close the cone. The
    // colours fade from opaque at the apex to transparent at the rim.
    EXPECT_EQ(cone.getVertices().size(), 42u);
    EXPECT_EQ(cone.getColours().size(), 42u);
    EXPECT_EQ(cone.getColours()[0].a, 1.0f);
    EXPECT_EQ(cone.getColours()[41].a, 0.0f);
}

TEST(GlPrimitives, ConeRimFollowsTheCoverageAngle)
{
    juce::OpenGLContext context;
    LightRayCone cone(context, 0, LightRayCone::kDefaultFragmentShader);
    struct Case {
        float angle, radius, z;
    };
    // The rim depends on half the coverage angle: the radius is 0.5 * sin(half) and z is
    // -cos(half). At 90 degrees that gives 0.354 and -0.707. At 0 the rim shrinks to a point
    // ahead, and at 360 to a point behind.
    for (auto c : { Case { 0, 0, -1 }, { 180, 0.5f, 0 }, { 360, 0, 1 }, { 90, 0.5f * std::sin(0.25f * 3.14159265f), -std::cos(0.25f * 3.14159265f) } }) {
        DirectionalFilterParams p;
        p.coneAngle = c.angle;
        cone.setDirectionParams(p);
        for (auto const& point : cone.getRim()) {
            EXPECT_NEAR(std::hypot(point.x, point.y), c.radius, 1e-6) << c.angle;
            EXPECT_NEAR(point.z, c.z, 1e-6) << c.angle;
        }
    }
}

TEST(GlPrimitives, OrientationNearThePoleTakesThePoleBranch)
{
    // +90 degrees about x turns the engine's forward to -y: the cone is drawn straight down.
    auto const d = LightRayDirection::fromOrientation({ 0.7071f, 0.0f, 0.0f, 0.7071f });
    // The components are rounded to four digits, so a plain arcsine of 2 * 0.7071 * 0.7071 =
    // 0.99998 would miss the pole by about 0.006. Meeting 1e-6 takes the fixed value of the pole
    // branch.
    EXPECT_NEAR(d.pitch, -M_PI / 2, 1e-6);
    EXPECT_NEAR(d.yaw, 0.0, 1e-6);
    // A yaw of 90 degrees about +y turns the arrow's -z towards +x.
    auto const turned = LightRayDirection::fromOrientation({ 0.0f, 0.7071068f, 0.0f, 0.7071068f });
    // A positive turn about +y would carry -z towards -x, so the drawn yaw has the opposite sign
    // to the engine's.
    EXPECT_NEAR(turned.yaw, -M_PI / 2, 1e-5);
    EXPECT_NEAR(turned.pitch, 0.0, 1e-6);
}

// The 3D view of a prepared processor in a window of its own.
struct ViewFixture : ::testing::Test {
    // Declared first so that it outlives the view, which is built on it.
    Audio::ZEVSpatialiser processor;
    std::unique_ptr<panner_test::MouseWindow> window;
    std::unique_ptr<Panner3d> view;
    static constexpr int kWidth = 600, kHeight = 400;

    void SetUp() override
    {
        processor.prepareToPlay(48000.0, 512);
        ASSERT_TRUE(processor.getAudioSource(0).hasSpatialiser());
    }
    void TearDown() override
    {
        // The view goes before the window it is a child of, so its GL context is closed while the
        // native window still exists.
        view.reset();
        window.reset();
    }
    // Kept apart from SetUp so that a test can choose the input type, the source positions or the
    // stored rotation before the view is created.
    void open()
    {
        window = std::make_unique<panner_test::MouseWindow>(kWidth, kHeight);
        view = std::make_unique<Panner3d>(processor);
        window->addAndMakeVisible(*view);
        view->setBounds(0, 0, kWidth, kHeight);
        // JUCE attaches a GL context only to a component that is showing and has a size, so the
        // wait comes after the view has been added and given its bounds.
        ASSERT_TRUE(gui_test::pumpUntil([&] { return view->getContext().isAttached(); }, 5000));
        gui_test::pump(300);
    }
    void place(int source, float azimuth, float elevation, float distance)
    {
        auto& s = processor.getAudioSource(source);
        s.getParameter(Src::Azimuth)->setDenormalisedValue(azimuth, false);
        s.getParameter(Src::Elevation)->setDenormalisedValue(elevation, false);
        s.getParameter(Src::Distance)->setDenormalisedValue(distance, false);
        s.update(); // publishes the snapshot, as a processed block does
    }
    // One frame rendered on the GL thread and read back before it is shown.
    juce::Image readFrame()
    {
        juce::Image image(juce::Image::RGB, kWidth, kHeight, true);
        std::vector<juce::uint8> pixels(static_cast<size_t>(kWidth * kHeight * 4));
        // The final argument makes the call block until the GL thread is done. The lambda writes
        // into local variables by reference, and the loop below needs the pixels complete.
        view->getContext().executeOnGLThread(
            [&](juce::OpenGLContext&) {
                view->renderOpenGL();
                // Rows are packed without padding, which the index computation below relies on:
                // each row is 600 * 4 = 2400 bytes.
                juce::gl::glPixelStorei(juce::gl::GL_PACK_ALIGNMENT, 1);
                juce::gl::glReadPixels(0, 0, kWidth, kHeight, juce::gl::GL_RGBA, juce::gl::GL_UNSIGNED_BYTE,
                                       pixels.data());
            },
            true);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // GL counts rows from the bottom, so image row 0 comes from GL row 399, at byte
                // 957600.
                auto const* p = &pixels[static_cast<size_t>(((kHeight - 1 - y) * kWidth + x) * 4)];
                image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2]));
            }
        return image;
    }
    juce::Point<int> projected(int source)
    {
        // The expected pixel for the start view only: camera 10 units away at the start elevation,
        // with no turn or zoom. The scene mirrors the engine's z, hence the minus sign.
        auto const p = processor.getAudioSource(source).getViewState().position;
        double const a = Panner3d::kStartElevation;
        auto const pixel = projectByHand({ 0, 10 * std::sin(a), 10 * std::cos(a) }, { p.x, p.y, -p.z }, 45.0, kWidth,
                                         kHeight);
        return { static_cast<int>(std::lround(pixel.x)), static_cast<int>(std::lround(pixel.y)) };
    }
    // False means that the animation was still running after 8 seconds, so a caller that asserts
    // this cannot hang.
    bool waitIdle() { return gui_test::pumpUntil([&] { return !view->currentlyAnimating(); }, 8000); }
};

TEST_F(ViewFixture, SourcesShowInTheirColoursWhereTheyProject)
{
    processor.setInputType(Stereo);
    place(0, -30.0f, 10.0f, 3.0f);
    place(1, 60.0f, -5.0f, 2.0f);
    place(2, 0.0f, 0.0f, 4.0f); // not used by a stereo input
    open();
    auto const frame = readFrame();
    for (int i : { 0, 1 }) {
        auto const at = projected(i);
        EXPECT_PIXEL(frame, at.x, at.y, Colours::Palette[static_cast<size_t>(i)].withAlpha(1.0f));
    }
    auto const hidden = projected(2);
    // The third source has a position straight ahead, but its colour must not appear there.
    EXPECT_FALSE(gui_test::near(frame.getPixelAt(hidden.x, hidden.y), Colours::Palette[2], 20));
    EXPECT_PIXEL(frame, 150, 12, Colours::CardBackground); // sky above the floor
    // The listener: a white sphere at the origin.
    auto const origin = projectByHand({ 0, 10 * std::sin(Panner3d::kStartElevation), 10 * std::cos(Panner3d::kStartElevation) },
                                      { 0, 0, 0 }, 45.0, kWidth, kHeight);
    EXPECT_PIXEL(frame, static_cast<int>(std::lround(origin.x)) + 4, static_cast<int>(std::lround(origin.y)) + 3,
                 juce::Colours::white);

    auto const file = juce::File(ZEV_BINARY_DIR).getChildFile("gallery/panners_3d.png");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    (void)file.deleteFile();
    // FileOutputStream appends to a file that already exists, so the old picture is deleted first.
    // The pixel checks above do not stop the test, so the picture is written even when they fail.
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(frame, out));
}

TEST_F(ViewFixture, ZoomStopsAtItsLimitsAndRequestsWaitForTheRunningAnimation)
{
    open();
    EXPECT_FALSE(view->zoomIn()); // already at 10 m
    EXPECT_TRUE(view->zoomOut());
    EXPECT_FALSE(view->zoomIn()); // busy
    ASSERT_TRUE(waitIdle());
    // A distance of 20 also shows that the refused zoomIn was dropped and not carried out later.
    EXPECT_EQ(view->getCameraDistance(), 20.0f);
    EXPECT_TRUE(view->zoomIn());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(view->getCameraDistance(), 10.0f);
}

TEST_F(ViewFixture, FourQuarterTurnsComeBackAndASourceInFrontShowsAgain)
{
    // The source is off the centre line, so a view that did not come back fully would show it at
    // another pixel.
    place(0, 25.0f, 0.0f, 3.0f);
    open();
    for (int turn = 0; turn < 4; ++turn) {
        view->rotateRight();
        // Confirms that the turn has really begun. Otherwise waitIdle would return at once and the
        // test could pass without any rotation.
        ASSERT_TRUE(view->currentlyAnimating());
        ASSERT_TRUE(waitIdle()) << turn;
    }
    auto const at = projected(0);
    EXPECT_PIXEL(readFrame(), at.x, at.y, Colours::Palette[0]);
}

TEST_F(ViewFixture, RecentringFromAnOffQuarterRotationEnds)
{
    // 45 degrees is not a multiple of a quarter turn, and it is stored before the view is created.
    // The test checks only that the recentring animation ends, not what is drawn.
    processor.panner3dRotationDeg.store(45);
    place(0, 0.0f, 0.0f, 3.0f);
    open();
    view->recenter();
    EXPECT_TRUE(waitIdle());
}

TEST_F(ViewFixture, RecentringAfterOneRightTurnFacesFrontAgain)
{
    place(0, 25.0f, 0.0f, 3.0f);
    open();
    view->rotateRight();
    ASSERT_TRUE(waitIdle());
    auto const at = projected(0);
    // The source must have left its start pixel after the turn, or the last check would prove
    // nothing about recentring.
    EXPECT_FALSE(gui_test::near(readFrame().getPixelAt(at.x, at.y), Colours::Palette[0], 20));
    view->recenter();
    ASSERT_TRUE(waitIdle());
    EXPECT_PIXEL(readFrame(), at.x, at.y, Colours::Palette[0]);
}

} // namespace
