#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/LightRayDirection.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// A short closed cone pointing along a source's (or the listener's)
// facing direction; rebuilt on every draw.
class LightRayArrow : public Object3D {
public:
    static const std::string kDefaultFragmentShader;
    static constexpr int kVertexCount = 10;
    static constexpr int kRingPoints = 9;

    // Palette index 0..6, or -1 for white.
    LightRayArrow(juce::OpenGLContext& context, int paletteIndex, std::string fragmentShader);
    void initialise() override;
    void shutdown() override;
    void draw() override;
    void setDirectionParams(DirectionalFilterParams params);
    // Fills the vertex and colour lists as draw() uploads them.
    void computeGeometry();
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec4> const& getColours() const { return colours; }
    float getYaw() const { return direction.yaw; }
    float getPitch() const { return direction.pitch; }

private:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec4> colours;
    GlShape shape;
    int paletteIndex;
    LightRayDirection direction;
    float level = 1.0f;
    float ringRadius = 0.25f;
    float ringDepth = -1.0f;
    int ringDivisions = 8;
    std::vector<glm::vec3> ring;
};

} // namespace ZEV
