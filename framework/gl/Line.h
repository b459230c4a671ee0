/*
 * Declares a drawable with fixed geometry: it keeps its lists on the CPU side and leaves program
 * and buffers to its GlShape, so it has no setter that would require a new upload.
 */
#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// The three axes, 100 units each way from the origin.
class Line : public Object3D {
public:
    static const std::string kDefaultFragmentShader;

    Line(juce::OpenGLContext& context, juce::Colour colour, std::string fragmentShader);
    void initialise() override;
    void shutdown() override;
    void draw() override;
    std::vector<glm::vec3> const& getVertices() const { return vertices; }

private:
    void createGridLines();

    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> colours;
    GlShape shape;
    glm::vec3 colour;
};

} // namespace ZEV
