#include "framework/gl/LightRayCone.h"

#include "framework/base/Colours.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace ZEV {

using namespace juce::gl;

const std::string LightRayCone::kDefaultFragmentShader
    = "#version 120\nvarying vec4 color;\nvoid main(void)\n{\ngl_FragColor = color;\n}\n";

LightRayCone::LightRayCone(juce::OpenGLContext& context, int index, std::string fragmentShader)
    : shape(context, std::move(fragmentShader)), paletteIndex(index),
      rim(lightRayCircle(kRimPoints, rimDivisions, rimRadius, -rimDepth))
{
}

void LightRayCone::setDirectionParams(DirectionalFilterParams params)
{
    direction = LightRayDirection::fromOrientation(params.orientation);
    level = params.level;
    double const half = static_cast<double>(params.coneAngle) / 360.0 * juce::MathConstants<double>::pi;
    rim = lightRayCircle(kRimPoints, rimDivisions, static_cast<float>(0.5 * std::sin(half)),
                  static_cast<float>(-std::cos(half)));
}

void LightRayCone::computeGeometry()
{
    glm::mat4 const m = glm::rotate(glm::mat4(1.0f), direction.yaw, glm::vec3(0.0f, 1.0f, 0.0f))
        * glm::rotate(glm::mat4(1.0f), direction.pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    vertices.clear();
    vertices.emplace_back(0.0f, 0.0f, 0.0f);
    for (auto const& point : rim)
        vertices.emplace_back(m * glm::vec4(point, 1.0f));
    juce::Colour const c = Colours::Palette[static_cast<size_t>(juce::jlimit(0, 6, paletteIndex))].withRotatedHue(
        (level - 1.0f) / 50.0f);
    colours.assign(vertices.size(), glm::vec4(toVec3(c), 0.0f));
    colours.front().a = 1.0f;
}

void LightRayCone::initialise()
{
    if (!shape.build(GlShape::kRgbaVertexShader))
        return;
    glEnable(GL_CULL_FACE);
}

void LightRayCone::shutdown()
{
    vertices.clear();
    shape.release();
}

void LightRayCone::draw()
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
