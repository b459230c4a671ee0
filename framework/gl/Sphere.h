#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// A sphere as one triangle strip of round(radius x 100) bands; its lists
// are uploaded on every draw.
class Sphere : public Object3D {
public:
    static const std::string kDefaultFragmentShader;

    Sphere(juce::OpenGLContext& context, float radius, juce::Colour colour, std::string fragmentShader);
    void initialise() override;
    void shutdown() override;
    void draw() override;
    // Full colour, or 0.66 of it.
    void setHighlighted(bool on);
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec3> const& getColours() const { return colours; }
    // Builds the strip (initialise does it too).
    void createSphere();

private:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> colours;
    GlShape shape;
    float radius;
    glm::vec3 colour;
};

} // namespace ZEV
