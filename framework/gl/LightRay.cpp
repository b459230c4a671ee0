/*
 * Turns an apex and an outline into a coloured triangle fan. setDirectionParams() stores the
 * direction, level and outline; each draw() then builds the lists, uploads them and empties them
 * again.
 */
#include "framework/gl/LightRay.h"

#include "framework/base/Colours.h"

#include <glm/gtc/matrix_transform.hpp>

namespace ZEV {

using namespace juce::gl;

const std::string LightRay::kDefaultFragmentShader
    = "#version 120\nvarying vec4 color;\nvoid main(void)\n{\ngl_FragColor = color;\n}\n";

// The outline is passed in because outlineFor() is pure virtual and cannot be called from this
// constructor; it serves until setDirectionParams() replaces it.
LightRay::LightRay(juce::OpenGLContext& context, int index, std::string fragmentShader, glm::vec3 apexPoint,
                   float alpha, std::vector<glm::vec3> outlinePoints)
    : shape(context, std::move(fragmentShader)), paletteIndex(index), apex(apexPoint), outlineAlpha(alpha),
      outline(std::move(outlinePoints))
{
}

void LightRay::setDirectionParams(DirectionalFilterParams params)
{
    direction = LightRayDirection::fromOrientation(params.orientation);
    level = params.level;
    outline = outlineFor(params);
}

juce::Colour LightRay::colour() const
{
    if (paletteIndex < 0)
        return juce::Colours::white;
    // Level 1 leaves the hue as it is; level 2 turns it by 0.02 of the colour circle.
    return Colours::Palette[static_cast<size_t>(juce::jmin(paletteIndex, 6))].withRotatedHue((level - 1.0f) / 50.0f);
}

void LightRay::computeGeometry()
{
    // Pitch acts first, then yaw. With no pitch and a yaw of 90 degrees, (0, 0, -0.3) goes to
    // (-0.3, 0, 0).
    glm::mat4 const m = glm::rotate(glm::mat4(1.0f), direction.yaw, glm::vec3(0.0f, 1.0f, 0.0f))
        * glm::rotate(glm::mat4(1.0f), direction.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    vertices.clear();
    // The apex must come first: it is the fan's centre and the vertex made opaque below.
    vertices.emplace_back(m * glm::vec4(apex, 1.0f));
    for (auto const& point : outline)
        vertices.emplace_back(m * glm::vec4(point, 1.0f));
    colours.assign(vertices.size(), glm::vec4(toVec3(colour()), outlineAlpha));
    colours.front().a = 1.0f;
}

void LightRay::initialise()
{
    if (!shape.build(GlShape::kRgbaVertexShader))
        return;
    glEnable(GL_CULL_FACE);
}

void LightRay::shutdown()
{
    vertices.clear();
    shape.release();
}

void LightRay::draw()
{
    if (!shape.isReady())
        return;
    computeGeometry();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Both sides of the fan are to show, so culling is off here.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    shape.uploadVertices(vertices);
    shape.uploadColours(colours);
    shape.draw(GL_TRIANGLE_FAN, static_cast<int>(vertices.size()), 4, mvp);
    vertices.clear();
    colours.clear();
}

} // namespace ZEV
