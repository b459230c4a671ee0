// The 3D view's directivity cone points where the engine renders the source:
// the cone's axis, taken back from the scene into the engine's frame, is the
// forward vector the engine's spatialiser derives from the same yaw and pitch.
#include "engine/spatial/ZEV_Core.h"
#include "framework/gl/GlDrawables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ZEV;

// Mean of the rim (vertex 0 is the apex at the origin; the last rim point
// repeats the first), as a unit vector in the engine's frame.
glm::vec3 coneAxisInEngineFrame(LightRayCone const& cone)
{
    auto const& v = cone.getVertices();
    glm::vec3 sum(0.0f);
    for (size_t i = 1; i + 1 < v.size(); ++i)
        sum += v[i];
    return glm::normalize(glm::vec3(sum.x, sum.y, -sum.z)); // the scene mirrors the engine's z
}

TEST(DirectivityView, ConeAxisIsTheEnginesForward)
{
    CoreError err {};
    auto source = CreateSpatialiserUPtr(err, 48000.0f, 512, nullptr, PannerType::Ambisonic, PannerType::Ambisonic,
        AmbisonicsFormat::AmbiX2nd, AmbisonicsFormat::AmbiX2nd);
    ASSERT_TRUE(source) << "spatialiser not created, error " << static_cast<int>(err);
    juce::OpenGLContext context;
    LightRayCone cone(context, 0, LightRayCone::kDefaultFragmentShader);

    // Beyond about 78.5 degrees of pitch the view draws the cone straight up or
    // down, so there it may be off by the rest of the way to the pole.
    struct Case {
        float yaw, pitch, toleranceDegrees;
    };
    for (auto c : { Case { 0, 0, 0.5f }, Case { 0, 30, 0.5f }, Case { 0, -45, 0.5f }, Case { 90, 20, 0.5f },
                    Case { -120, 60, 0.5f }, Case { 170, -70, 0.5f }, Case { 45, 85, 12.0f },
                    Case { -30, -89, 12.0f } }) {
        source->setDirectionalFilterParams(c.yaw, c.pitch, 0.5f, 90.0f);
        auto const params = source->getDirectionalParams();
        cone.setDirectionParams(params);
        cone.computeGeometry();
        glm::vec3 const drawn = coneAxisInEngineFrame(cone);
        glm::vec3 const engine(params.forward.x, params.forward.y, params.forward.z);
        EXPECT_GT(glm::dot(drawn, engine), std::cos(c.toleranceDegrees * 0.017453292f))
            << "yaw " << c.yaw << " pitch " << c.pitch << ": drawn (" << drawn.x << ", " << drawn.y << ", "
            << drawn.z << "), engine (" << engine.x << ", " << engine.y << ", " << engine.z << ")";
    }
}

} // namespace
