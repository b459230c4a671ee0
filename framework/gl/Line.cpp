/*
 * Builds three axis lines once in initialise() and redraws them from the buffers. The vertex list
 * must outlive the upload, since draw() counts from it.
 */
#include "framework/gl/Line.h"

namespace ZEV {

using namespace juce::gl;

const std::string Line::kDefaultFragmentShader
    = "#version 120\nvarying vec3 color;\nvoid main(void)\n{\ngl_FragColor = vec4(color, 1);\n}\n";

Line::Line(juce::OpenGLContext& context, juce::Colour c, std::string fragmentShader)
    : shape(context, std::move(fragmentShader)), colour(toVec3(c))
{
}

void Line::createGridLines()
{
    // Each pair of points is one axis: x, y, then z.
    vertices = { { -100.0f, 0.0f, 0.0f }, { 100.0f, 0.0f, 0.0f }, { 0.0f, 100.0f, 0.0f },
                 { 0.0f, -100.0f, 0.0f }, { 0.0f, 0.0f, 100.0f }, { 0.0f, 0.0f, -100.0f } };
    colours.assign(vertices.size(), colour);
}

void Line::initialise()
{
    if (!shape.build(GlShape::kRgbVertexShader))
        return;
    createGridLines();
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
}

void Line::shutdown()
{
    // initialise() fills the list again, so the axes can be shown in a new context.
    vertices.clear();
    shape.release();
}

void Line::draw()
{
    if (!shape.isReady())
        return;
    // The depth test is not set here, so the state left by the previous drawing applies.
    glLineWidth(4.0f);
    shape.draw(GL_LINES, static_cast<int>(vertices.size()), 3, mvp);
}

} // namespace ZEV
