#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// A box around the listener scaled by the camera distance, its front
// rectangle in one colour, the rest and dashed lines running from its
// corners to the front and back in another.
class BoxGrid : public Object3D {
public:
    static const std::string kDefaultFragmentShader;
    static constexpr int kVertexCount = 8024;

    BoxGrid(juce::OpenGLContext& context, juce::Colour frontColour, juce::Colour edgeColour,
            std::string fragmentShader);
    void initialise() override;
    void shutdown() override;
    void draw() override;
    void setDistance(float distance);
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec3> const& getColours() const { return colours; }
    void createBoxGrid();

private:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> colours;
    GlShape shape;
    float distance = 10.0f;
    float xFactor = 0.225f, yFactor = 0.146f, zFactor = 0.195f;
    float dashDivisor = 10.0f;
    float dashFactor = 0.2f;
    glm::vec3 frontColour;
    glm::vec3 edgeColour;
};

} // namespace ZEV
