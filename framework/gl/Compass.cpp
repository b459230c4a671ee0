/*
 * Holds a fixed arrow of three line segments, built and uploaded once in initialise() and redrawn
 * from the buffers with the current mvp. The vertex list is kept after the upload because draw()
 * takes its count from it.
 */
#include "framework/gl/Compass.h"

namespace ZEV {

using namespace juce::gl;

const std::string Compass::kDefaultFragmentShader
    = "#version 120\nvarying vec3 color;\nvoid main(void)\n{\ngl_FragColor = vec4(color, 1);\n}\n";

Compass::Compass(juce::OpenGLContext& context, juce::Colour c, std::string fragmentShader)
    : shape(context, std::move(fragmentShader)), colour(toVec3(c))
{
}

void Compass::createCompass()
{
    // Taken in pairs: the shaft, then each barb, all ending at the tip (0, -1, -0.8).
    vertices = { { 0.0f, -1.0f, 0.0f },   { 0.0f, -1.0f, -0.8f }, { -0.1f, -1.0f, -0.7f },
                 { 0.0f, -1.0f, -0.8f }, { 0.1f, -1.0f, -0.7f },  { 0.0f, -1.0f, -0.8f } };
    colours.assign(vertices.size(), colour);
}

void Compass::initialise()
{
    if (!shape.build(GlShape::kRgbVertexShader))
        return;
    createCompass();
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
}

void Compass::shutdown()
{
    vertices.clear();
    shape.release();
}

void Compass::draw()
{
    if (!shape.isReady())
        return;
    glLineWidth(6.0f);
    // Without the depth test the arrow shows over whatever was drawn before it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    shape.draw(GL_LINES, static_cast<int>(vertices.size()), 3, mvp);
    glDisable(GL_DEPTH_TEST);
}

} // namespace ZEV
