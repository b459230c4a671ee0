#pragma once
#include "engine/spatial/Zv_DirectionalFilterParams.h"

#include <glm/vec3.hpp>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace ZEV {

// Yaw and pitch (radians) that turn the light-ray arrow and cone to a
// source's orientation; near the poles the yaw comes from the y turn alone.
// The drawables point along -z of the scene, which is the engine's frame with
// z mirrored and y kept: the engine's forward (0, 0, 1) turned by a positive
// rotation about x leans towards -y, so the drawn pitch is its negation.
struct LightRayDirection {
    float yaw = 0.0f;
    float pitch = 0.0f;

    static LightRayDirection fromOrientation(ZvQuat const& q)
    {
        LightRayDirection d;
        float const t = q.x * q.w - q.y * q.z;
        if (std::fabs(t) > 0.49f) {
            d.yaw = -std::copysign(std::fabs(2.0f * std::atan2(q.y, q.w)), t);
            d.pitch = -std::copysign(1.5707964f, t);
        } else {
            d.yaw = -std::atan2(q.z * q.x + q.w * q.y, 0.5f - (q.y * q.y + q.x * q.x));
            d.pitch = -std::asin(2.0f * t);
        }
        return d;
    }
};

// The first `points` of `divisions` points spaced evenly round a circle of
// the radius in the plane z = depth: the arrow's ring and the cone's rim.
inline std::vector<glm::vec3> lightRayCircle(int points, int divisions, float radius, float depth)
{
    std::vector<glm::vec3> circle;
    for (int k = 0; k < points; ++k) {
        float const angle = 2.0f * juce::MathConstants<float>::pi * static_cast<float>(k) / static_cast<float>(divisions);
        circle.emplace_back(radius * std::cos(angle), radius * std::sin(angle), depth);
    }
    return circle;
}

} // namespace ZEV
