// The 3D view's light rays against geometry worked out independently: the
// facing is the engine's forward for the source's orientation (rotated by
// GLM's quaternion, z mirrored into the scene), the arrow's tip sits 0.3
// along it and its ring of radius 1/16 a quarter along; the cone's apex is
// the source and its rim a circle at the coverage angle's half-angle. The
// fan closes (the last outline point repeats the first), the apex is opaque
// and the colour is the source's palette entry, white for the listener.
#include "framework/base/Colours.h"
#include "framework/gl/GlDrawables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace ZEV;

constexpr float kDegrees = 0.017453292f;

// The engine's forward (0, 0, 1) turned by yaw about y, then pitch about x
// applied first, as a scene direction (z mirrored).
struct Facing {
    ZvQuat orientation;
    glm::vec3 scene;
};
Facing facingOf(float yawDegrees, float pitchDegrees)
{
    glm::quat const q = glm::angleAxis(yawDegrees * kDegrees, glm::vec3(0, 1, 0))
        * glm::angleAxis(pitchDegrees * kDegrees, glm::vec3(1, 0, 0));
    glm::vec3 const forward = q * glm::vec3(0, 0, 1);
    return { { q.x, q.y, q.z, q.w }, { forward.x, forward.y, -forward.z } };
}

std::string describe(glm::vec3 v)
{
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

// What a ray must draw: apex, outline circle about the facing, colours.
struct Expected {
    glm::vec3 apex;
    float outlineDistance, outlineRadius, outlineAlpha;
    juce::Colour colour;
};

void expectDrawn(LightRay& ray, size_t vertexCount, glm::vec3 facing, Expected e, std::string const& name)
{
    ray.computeGeometry();
    auto const& v = ray.getVertices();
    auto const& c = ray.getColours();
    ASSERT_EQ(v.size(), vertexCount) << name;
    ASSERT_EQ(c.size(), vertexCount) << name;
    EXPECT_LT(glm::length(v[0] - e.apex), 1e-5f) << name << ": apex " << describe(v[0]);
    for (size_t i = 1; i < v.size(); ++i) {
        EXPECT_NEAR(glm::dot(v[i], facing), e.outlineDistance, 1e-5f) << name << ": outline point " << i;
        EXPECT_NEAR(glm::length(v[i] - e.outlineDistance * facing), e.outlineRadius, 1e-5f)
            << name << ": outline point " << i;
    }
    EXPECT_LT(glm::length(v[1] - v.back()), 1e-5f) << name << ": the fan does not close";
    glm::vec3 const rgb(e.colour.getFloatRed(), e.colour.getFloatGreen(), e.colour.getFloatBlue());
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(glm::vec3(c[i]), rgb) << name << ": colour " << i;
        EXPECT_EQ(c[i].a, i == 0 ? 1.0f : e.outlineAlpha) << name << ": alpha " << i;
    }
}

TEST(LightRays, ArrowPointsAlongTheFacingInItsColour)
{
    juce::OpenGLContext context;
    struct Case {
        int paletteIndex;
        float yaw, pitch;
        juce::Colour colour;
    };
    for (auto c : { Case { 2, 0, 0, Colours::Palette[2] }, Case { 2, 90, 0, Colours::Palette[2] },
                    Case { 6, -120, 40, Colours::Palette[6] }, Case { -1, 35, -60, juce::Colours::white } }) {
        LightRayArrow arrow(context, c.paletteIndex, LightRayArrow::kDefaultFragmentShader);
        Facing const f = facingOf(c.yaw, c.pitch);
        DirectionalFilterParams params;
        params.orientation = f.orientation;
        arrow.setDirectionParams(params);
        std::ostringstream name;
        name << "arrow " << c.paletteIndex << " yaw " << c.yaw << " pitch " << c.pitch;
        expectDrawn(arrow, LightRayArrow::kVertexCount, f.scene, { 0.3f * f.scene, 0.25f, 0.0625f, 1.0f, c.colour },
                    name.str());
    }
}

TEST(LightRays, ConeOpensAtTheCoverageAngleAndFadesToTheRim)
{
    juce::OpenGLContext context;
    struct Case {
        int paletteIndex;
        float yaw, pitch, coneAngle;
    };
    for (auto c : { Case { 4, 90, 0, 90 }, Case { 0, 30, -45, 150.01f }, Case { 3, -170, 70, 20 } }) {
        LightRayCone cone(context, c.paletteIndex, LightRayCone::kDefaultFragmentShader);
        Facing const f = facingOf(c.yaw, c.pitch);
        DirectionalFilterParams params;
        params.orientation = f.orientation;
        params.coneAngle = c.coneAngle;
        cone.setDirectionParams(params);
        float const half = 0.5f * c.coneAngle * kDegrees;
        std::ostringstream name;
        name << "cone " << c.paletteIndex << " yaw " << c.yaw << " pitch " << c.pitch;
        expectDrawn(cone, LightRayCone::kVertexCount, f.scene,
                    { glm::vec3(0.0f), std::cos(half), 0.5f * std::sin(half), 0.0f,
                      Colours::Palette[static_cast<size_t>(c.paletteIndex)] },
                    name.str());
    }
}

TEST(LightRays, QuieterLevelTurnsTheHueBack)
{
    juce::OpenGLContext context;
    for (float level : { 1.0f, 0.5f, 0.0f }) {
        LightRayCone cone(context, 1, LightRayCone::kDefaultFragmentShader);
        LightRayArrow arrow(context, 1, LightRayArrow::kDefaultFragmentShader);
        DirectionalFilterParams params;
        params.level = level;
        cone.setDirectionParams(params);
        arrow.setDirectionParams(params);
        cone.computeGeometry();
        arrow.computeGeometry();
        glm::vec3 const rgb(cone.getColours()[0]);
        float const hue = juce::Colour::fromFloatRGBA(rgb.r, rgb.g, rgb.b, 1.0f).getHue();
        float const turn = std::remainder(hue - Colours::Palette[1].getHue(), 1.0f);
        EXPECT_NEAR(turn, (level - 1.0f) / 50.0f, 2e-3f) << "level " << level;
        EXPECT_EQ(glm::vec3(arrow.getColours()[0]), rgb) << "level " << level << ": arrow and cone differ";
    }
}

} // namespace
