#include "framework/gl/LightRayArrow.h"

#include "framework/base/Colours.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace ZEV {

using namespace juce::gl;

const std::string LightRayArrow::kDefaultFragmentShader
    = "#version 120\nvarying vec4 color;\nvoid main(void)\n{\ngl_FragColor = color;\n}\n";

LightRayArrow::LightRayArrow(juce::OpenGLContext& context, int index, std::string fragmentShader)
    : shape(context, std::move(fragmentShader)), paletteIndex(index),
      ring(lightRayCircle(kRingPoints, ringDivisions, ringRadius, -ringDepth))
{
}

void LightRayArrow::setDirectionParams(DirectionalFilterParams params)
{
    direction = LightRayDirection::fromOrientation(params.orientation);
    level = params.level;
    ring = lightRayCircle(kRingPoints, ringDivisions, 0.0625f, -0.25f);
}

void LightRayArrow::computeGeometry()
{
    glm::mat4 const m = glm::rotate(glm::mat4(1.0f), direction.yaw, glm::vec3(0.0f, 1.0f, 0.0f))
        * glm::rotate(glm::mat4(1.0f), direction.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    vertices.clear();
    vertices.emplace_back(m * glm::vec4(0.0f, 0.0f, -0.3f, 1.0f));
    for (auto const& point : ring)
        vertices.emplace_back(m * glm::vec4(point, 1.0f));
    juce::Colour const c = paletteIndex < 0
        ? juce::Colours::white
        : Colours::Palette[static_cast<size_t>(juce::jmin(paletteIndex, 6))].withRotatedHue((level - 1.0f) / 50.0f);
    colours.assign(vertices.size(), glm::vec4(toVec3(c), 1.0f));
}

void LightRayArrow::initialise()
{
    if (!shape.build(GlShape::kRgbaVertexShader))
        return;
    glEnable(GL_CULL_FACE);
}

void LightRayArrow::shutdown()
{
    vertices.clear();
    shape.release();
}

void LightRayArrow::draw()
{
    if (!shape.isReady())
        return;
    computeGeometry();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
