/*
 * Builds the box and its dashes as a list of line vertices with a parallel list of colours, and
 * draws them through a GlShape. Sizes scale with the stored distance, so setDistance() rebuilds
 * both lists and uploads them if the shape is ready; otherwise initialise() does so later. draw()
 * takes its count from the vertex list, so list and buffers must be refilled together.
 */
#include "framework/gl/BoxGrid.h"

namespace ZEV {

using namespace juce::gl;

const std::string BoxGrid::kDefaultFragmentShader
    = "#version 120\nvarying vec3 color;\nvoid main(void)\n{\ngl_FragColor = vec4(color, 1);\n}\n";

BoxGrid::BoxGrid(juce::OpenGLContext& context, juce::Colour front, juce::Colour edge, std::string fragmentShader)
    : shape(context, std::move(fragmentShader)), frontColour(toVec3(front)), edgeColour(toVec3(edge))
{
}

void BoxGrid::createBoxGrid()
{
    float const b = xFactor * distance, c = yFactor * distance, d = zFactor * distance;
    // Sized up front because line() writes by index without a check: 12 edges give 24 vertices and
    // 500 passes of 8 dashes give 8000, together 8024. A change to the loops needs a new
    // kVertexCount.
    vertices.assign(kVertexCount, glm::vec3(0.0f));
    size_t n = 0;
    auto line = [&](glm::vec3 from, glm::vec3 to) {
        vertices[n++] = from;
        vertices[n++] = to;
    };
    // Front and back rectangles, then the edges joining them.
    line({ -b, c, d }, { b, c, d });
    line({ b, c, d }, { b, -c, d });
    line({ b, -c, d }, { -b, -c, d });
    line({ -b, -c, d }, { -b, c, d });
    line({ -b, c, -d }, { b, c, -d });
    line({ b, c, -d }, { b, -c, -d });
    line({ b, -c, -d }, { -b, -c, -d });
    line({ -b, c, -d }, { -b, -c, -d });
    glm::vec2 const corners[] = { { -b, c }, { b, c }, { b, -c }, { -b, -c } };
    for (auto const& k : corners)
        line({ k.x, k.y, d }, { k.x, k.y, -d });
    // Dashes beyond the front and the back.
    float const step = distance / dashDivisor * dashFactor;
    glm::vec2 const dashCorners[] = { { -b, c }, { b, c }, { -b, -c }, { b, -c } };
    for (int i = 1; i < 1000; i += 2) {
        // At distance 10 the step is 10 / 10 * 0.2 = 0.2, so the first dash runs from 0.2 to 0.4
        // beyond the face and the next from 0.6 to 0.8.
        float const near = static_cast<float>(i) * step, far = static_cast<float>(i + 1) * step;
        for (auto const& k : dashCorners)
            line({ k.x, k.y, d + near }, { k.x, k.y, d + far });
        for (auto const& k : dashCorners)
            line({ k.x, k.y, -d - near }, { k.x, k.y, -d - far });
    }
    colours.assign(vertices.size(), edgeColour);
    // The front rectangle's four lines fill the first eight vertices, so they must stay first in
    // the list.
    std::fill(colours.begin(), colours.begin() + 8, frontColour);
}

void BoxGrid::initialise()
{
    if (!shape.build(GlShape::kRgbVertexShader))
        return;
    createBoxGrid();
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
}

void BoxGrid::setDistance(float d)
{
    distance = d;
    createBoxGrid();
    if (!shape.isReady())
        return;
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
}

void BoxGrid::shutdown()
{
    vertices.clear();
    shape.release();
}

void BoxGrid::draw()
{
    if (!shape.isReady())
        return;
    glLineWidth(4.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    shape.draw(GL_LINES, static_cast<int>(vertices.size()), 3, mvp);
    glDisable(GL_DEPTH_TEST);
}

} // namespace ZEV
