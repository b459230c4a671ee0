/*
 * Builds a coloured sphere as one triangle strip and hands it to a GlShape for drawing. initialise
 * fills the vertex and colour lists and builds the shader, draw uploads both lists and passes the
 * current mvp, and shutdown empties the vertices. The two lists must keep the same length, one
 * colour per vertex.
 */
#include "framework/gl/Sphere.h"

#include <cmath>

namespace ZEV {

using namespace juce::gl;

const std::string Sphere::kDefaultFragmentShader
    = "#version 120\nvarying vec3 color;\nvoid main(void)\n{\ngl_FragColor = vec4(color, 1);\n}\n";

Sphere::Sphere(juce::OpenGLContext& context, float r, juce::Colour c, std::string fragmentShader)
    : shape(context, std::move(fragmentShader)), radius(r), colour(toVec3(c))
{
}

void Sphere::createSphere()
{
    // A radius of 0.1 gives 10 bands of 20 steps with two vertices each, the 400 reserved below; a
    // radius under 0.005 rounds to no bands, and draw skips the empty list.
    int const bands = static_cast<int>(std::roundf(radius * 100.0f));
    float const pi = 3.1415927f;
    vertices.clear();
    vertices.reserve(static_cast<size_t>(4 * bands * bands));
    for (int i = 0; i < bands; ++i) {
        float const phi1 = static_cast<float>(i) * pi / static_cast<float>(bands);
        float const phi2 = static_cast<float>(i + 1) * pi / static_cast<float>(bands);
        for (int j = 0; j < 2 * bands; ++j) {
            float const theta = static_cast<float>(j) * pi / static_cast<float>(bands);
            vertices.emplace_back(radius * std::sin(phi1) * std::cos(theta), radius * std::sin(phi1) * std::sin(theta),
                                  radius * std::cos(phi1));
            vertices.emplace_back(radius * std::sin(phi2) * std::cos(theta), radius * std::sin(phi2) * std::sin(theta),
                                  radius * std::cos(phi2));
        }
    }
    colours.assign(vertices.size(), colour);
}

void Sphere::initialise()
{
    createSphere();
    (void)shape.build(GlShape::kRgbVertexShader);
}

// Sized from the strip, so call it after createSphere, which also resets to full colour.
void Sphere::setHighlighted(bool on) { colours.assign(vertices.size(), on ? colour : colour * 0.66f); }

void Sphere::shutdown()
{
    vertices.clear();
    shape.release();
}

void Sphere::draw()
{
    if (!shape.isReady() || vertices.empty())
        return;
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
    shape.draw(GL_TRIANGLE_STRIP, static_cast<int>(vertices.size()), 3, mvp);
}

} // namespace ZEV
