#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/LightRayDirection.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// A source's directivity: a cone from the source as wide as its coverage
// angle, fading from the apex to the rim; rebuilt on every draw.
class LightRayCone : public Object3D {
public:
    static const std::string kDefaultFragmentShader;
    static constexpr int kVertexCount = 42;
    static constexpr int kRimPoints = 41;

    // Palette index 0..6.
    LightRayCone(juce::OpenGLContext& context, int paletteIndex, std::string fragmentShader);
    void initialise() override;
    void shutdown() override;
    void draw() override;
    void setDirectionParams(DirectionalFilterParams params);
    void computeGeometry();
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec4> const& getColours() const { return colours; }
    std::vector<glm::vec3> const& getRim() const { return rim; }

private:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec4> colours;
    GlShape shape;
    int paletteIndex;
    LightRayDirection direction;
    float level = 1.0f;
    float rimRadius = 0.5f;
    float rimDepth = 2.0f;
    int rimDivisions = 40;
    std::vector<glm::vec3> rim;
};

} // namespace ZEV
