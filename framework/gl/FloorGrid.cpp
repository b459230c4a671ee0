/*
 * Generates the floor lines and the vertical line at fixed coordinates, with one colour per
 * vertex, and draws them through a GlShape. initialise() and setDistance() both rebuild the lists
 * and upload them, the latter only when the shape is ready.
 */
#include "framework/gl/FloorGrid.h"

#include <cmath>

namespace ZEV {

using namespace juce::gl;

const std::string FloorGrid::kDefaultFragmentShader
    = "#version 120\nvarying vec3 color;\nvoid main(void)\n{\ngl_FragColor = vec4(color, 1);\n}\n";

FloorGrid::FloorGrid(juce::OpenGLContext& context, juce::Colour c, std::string fragmentShader)
    : shape(context, std::move(fragmentShader)), colour(toVec3(c))
{
}

void FloorGrid::createFloorGrid()
{
    // The loop appends, so without clearing, a second call would double the grid.
    vertices.clear();
    colours.clear();
    for (int i = -10; i <= 10; ++i) {
        float const f = static_cast<float>(i);
        // Each pass adds one line along z at x = i and one along x at z = i; 21 passes give 84
        // vertices, and the vertical line makes 86.
        vertices.insert(vertices.end(), { { f, -1.0f, -10.0f }, { f, -1.0f, 10.0f }, { -10.0f, -1.0f, f },
                                          { 10.0f, -1.0f, f } });
        // Brightness falls linearly from the middle: factor 1.0 at i = 0, 0.7 at i = 5 and 0.4 at
        // i = 10.
        auto const shade = juce::Colours::darkgrey.withMultipliedBrightness(
            1.0f - 0.6f * static_cast<float>(std::abs(i)) / 10.0f);
        colours.insert(colours.end(), 4, toVec3(shade));
    }
    vertices.insert(vertices.end(), { { 0.0f, -100.0f, 0.0f }, { 0.0f, 100.0f, 0.0f } });
    colours.insert(colours.end(), 2, toVec3(juce::Colours::darkgrey));
}

void FloorGrid::initialise()
{
    if (!shape.build(GlShape::kRgbVertexShader))
        return;
    createFloorGrid();
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
}

void FloorGrid::setDistance(float d)
{
    distance = d;
    createFloorGrid();
    if (!shape.isReady())
        return;
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
}

void FloorGrid::shutdown()
{
    vertices.clear();
    shape.release();
}

void FloorGrid::draw()
{
    if (!shape.isReady())
        return;
    glLineWidth(4.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    shape.draw(GL_LINES, static_cast<int>(vertices.size()), 3, mvp);
    // Face culling does not affect lines, but it stays enabled for whatever is drawn next.
    glDisable(GL_DEPTH_TEST);
}

} // namespace ZEV
