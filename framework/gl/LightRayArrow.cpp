/*
 * Supplies a LightRay with a ring whose size ignores the directivity.
 */
#include "framework/gl/LightRayArrow.h"

namespace ZEV {

namespace {
// Ring point nine falls at 8/8 of the circle, back on the first, and closes the fan.
constexpr int kRingDivisions = 8;
}

LightRayArrow::LightRayArrow(juce::OpenGLContext& context, int index, std::string fragmentShader)
    : LightRay(context, index, std::move(fragmentShader), glm::vec3(0.0f, 0.0f, -0.3f), 1.0f,
               lightRayCircle(kRingPoints, kRingDivisions, 0.25f, 1.0f))
{
}

std::vector<glm::vec3> LightRayArrow::outlineFor(DirectionalFilterParams const&) const
{
    return lightRayCircle(kRingPoints, kRingDivisions, 0.0625f, -0.25f);
}

} // namespace ZEV
