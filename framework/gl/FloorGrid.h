#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// A 20 x 20 grid of 1-unit squares on the floor (y = -1), fading towards
// its edges, and a vertical line through the listener.
class FloorGrid : public Object3D {
public:
    static const std::string kDefaultFragmentShader;

    // The colour is kept but the grid draws in its own greys.
    FloorGrid(juce::OpenGLContext& context, juce::Colour colour, std::string fragmentShader);
    void initialise() override;
    void shutdown() override;
    void draw() override;
    // Stores the camera distance and rebuilds the grid.
    void setDistance(float distance);
    float getDistance() const { return distance; }
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec3> const& getColours() const { return colours; }

private:
    void createFloorGrid();

    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> colours;
    GlShape shape;
    float distance = 10.0f;
    glm::vec3 colour;
};

} // namespace ZEV
