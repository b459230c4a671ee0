#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// A north arrow on the floor (y = -1): a shaft from the centre towards -z
// and two barbs.
class Compass : public Object3D {
public:
    static const std::string kDefaultFragmentShader;

    Compass(juce::OpenGLContext& context, juce::Colour colour, std::string fragmentShader);
    void initialise() override;
    void shutdown() override;
    void draw() override;
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec3> const& getColours() const { return colours; }

private:
    void createCompass();

    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> colours;
    GlShape shape;
    glm::vec3 colour;
};

} // namespace ZEV
