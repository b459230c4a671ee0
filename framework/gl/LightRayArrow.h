#pragma once
#include "framework/gl/LightRay.h"

namespace ZEV {

// A short closed cone pointing along a source's (or the listener's)
// facing direction.
class LightRayArrow : public LightRay {
public:
    static constexpr int kVertexCount = 10;
    static constexpr int kRingPoints = 9;

    // Palette index 0..6, or -1 for white.
    LightRayArrow(juce::OpenGLContext& context, int paletteIndex, std::string fragmentShader);

private:
    std::vector<glm::vec3> outlineFor(DirectionalFilterParams const& params) const override;
};

} // namespace ZEV
