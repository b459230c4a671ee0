/*
 * Supplies a LightRay with a rim computed from the cone angle and a transparent edge.
 */
#include "framework/gl/LightRayCone.h"

#include <cmath>

namespace ZEV {

namespace {
constexpr int kRimDivisions = 40;
}

LightRayCone::LightRayCone(juce::OpenGLContext& context, int index, std::string fragmentShader)
    : LightRay(context, index, std::move(fragmentShader), glm::vec3(0.0f), 0.0f,
               lightRayCircle(kRimPoints, kRimDivisions, 0.5f, -2.0f))
{
}

std::vector<glm::vec3> LightRayCone::outlineFor(DirectionalFilterParams const& params) const
{
    // Half the angle in radians: 90 degrees gives pi / 4, a rim radius of 0.354 and a depth of
    // -0.707.
    double const half = static_cast<double>(params.coneAngle) / 360.0 * juce::MathConstants<double>::pi;
    return lightRayCircle(kRimPoints, kRimDivisions, static_cast<float>(0.5 * std::sin(half)),
                          static_cast<float>(-std::cos(half)));
}

} // namespace ZEV
