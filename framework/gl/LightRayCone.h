#pragma once
#include "framework/gl/LightRay.h"

namespace ZEV {

// A source's directivity: a cone from the source as wide as its coverage
// angle, fading from the apex to the rim.
class LightRayCone : public LightRay {
public:
    static constexpr int kVertexCount = 42;
    static constexpr int kRimPoints = 41;

    // Palette index 0..6.
    LightRayCone(juce::OpenGLContext& context, int paletteIndex, std::string fragmentShader);
    std::vector<glm::vec3> const& getRim() const { return getOutline(); }

private:
    std::vector<glm::vec3> outlineFor(DirectionalFilterParams const& params) const override;
};

} // namespace ZEV
