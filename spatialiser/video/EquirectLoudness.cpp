/*
 * Lays black over the video and thins it towards loud directions. setLoudnessPos and
 * setLoudnessValues only fill arrays; render sends them to the shader and draws. For each pixel
 * the shader adds up the levels of directions nearer than distance 1, and the black's opacity
 * falls from 0.75 at a sum of 0 to 0 at a sum of 1. Before initialise, render returns without
 * drawing.
 */
#include "spatialiser/video/EquirectLoudness.h"

#include <algorithm>
#include <cmath>

namespace ZEV {

namespace {

// Each fragment's direction on the sphere (3.14 and 6.28 as the picture has
// always been drawn), then a cubic falloff around each loud direction.
const char* const kLoudnessFragmentShader = R"(
uniform float loudInput[42];
uniform float loudPos[126];
varying vec2 uv;
void main()
{
    float x_in = uv.x + 0.5;
    float y_in = 1.0 - uv.y;
    float cos_ele = cos((y_in - 0.5) * 3.14);
    vec3 p = vec3(sin(x_in * 6.28) * cos_ele, sin((y_in - 0.5) * 3.14), cos(x_in * 6.28) * cos_ele);
    float val = 0.0;
    for (int i = 0; i < 42; ++i)
    {
        float d = distance(p, vec3(loudPos[3 * i], loudPos[3 * i + 1], loudPos[3 * i + 2]));
        val += clamp(1.0 - d * d * d, 0.0, 1.0) * loudInput[i];
    }
    gl_FragColor = vec4(0.0, 0.0, 0.0, 0.75 - 0.75 * val);
}
)";

constexpr float kPi = 3.1415927f;

} // namespace

bool LoudnessRenderer::initialise(juce::OpenGLContext& context)
{
    if (!quad.initialise(context, kLoudnessFragmentShader))
        return false;
    loudInput = std::make_unique<juce::OpenGLShaderProgram::Uniform>(*quad.getProgram(), "loudInput");
    loudPos = std::make_unique<juce::OpenGLShaderProgram::Uniform>(*quad.getProgram(), "loudPos");
    return true;
}

void LoudnessRenderer::render(const GlTexture&, VideoProjection projection)
{
    if (!quad.use(projection))
        return;
    // The uploads need the program that use() has just made current; an empty array is skipped.
    if (!positions.isEmpty())
        loudPos->set(positions.getRawDataPointer(), positions.size());
    if (!levels.isEmpty())
        loudInput->set(levels.getRawDataPointer(), levels.size());
    quad.draw();
}

void LoudnessRenderer::shutDown()
{
    quad.shutDown();
    loudInput.reset();
    loudPos.reset();
}

void LoudnessRenderer::setLoudnessPos(juce::Array<Aed> directions)
{
    positions.clearQuick();
    for (auto const& d : directions) {
        // Azimuth 0 points along z and 90 along x: azimuth 90 with elevation 0 gives about (1, 0,
        // 0).
        float const az = d.azimuth * kPi / 180.0f, el = d.elevation * kPi / 180.0f;
        positions.add(std::sin(az) * std::cos(el));
        positions.add(std::sin(el));
        positions.add(std::cos(az) * std::cos(el));
    }
}

float LoudnessRenderer::levelForValue(float linear)
{
    // Testing for zero and below first keeps log10 from giving infinity or NaN.
    float const decibels = linear <= 0.0f ? -100.0f : std::max(-100.0f, 20.0f * std::log10(linear));
    // A linear 0.1 is -20 dB, so (-20 + 40) / 40 gives 0.5.
    return decibels < -40.0f ? 0.0f : (std::min(decibels, 0.0f) + 40.0f) / 40.0f;
}

void LoudnessRenderer::setLoudnessValues(juce::Array<float> values)
{
    // Overwrites in place and grows as needed; a shorter list leaves the later levels as they
    // were.
    for (int i = 0; i < values.size(); ++i) {
        float const mapped = levelForValue(values[i]);
        if (i < levels.size())
            levels.set(i, mapped);
        else
            levels.add(mapped);
    }
}

} // namespace ZEV
