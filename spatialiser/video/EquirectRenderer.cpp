#include "spatialiser/video/EquirectRenderer.h"

namespace ZEV {

using namespace juce::gl;

namespace {

// The frames are stored B, G, R, A and uploaded as RGBA: red and blue swap back here.
const char* const kVideoFragmentShader = R"(
uniform sampler2D sampler;
varying vec2 uv;
void main()
{
    vec4 colour = texture2D(sampler, uv);
    gl_FragColor = vec4(colour.b, colour.g, colour.r, colour.a);
}
)";

} // namespace

bool EquirectRenderer::initialise(juce::OpenGLContext& context)
{
    if (!quad.initialise(context, kVideoFragmentShader))
        return false;
    sampler = std::make_unique<juce::OpenGLShaderProgram::Uniform>(*quad.getProgram(), "sampler");
    return true;
}

void EquirectRenderer::render(const GlTexture& texture, VideoProjection projection)
{
    if (!quad.use(projection))
        return;
    if (texture.getName() != 0)
        glBindTexture(GL_TEXTURE_2D, texture.getName());
    sampler->set(0);
    quad.draw();
}

void EquirectRenderer::shutDown()
{
    quad.shutDown();
    sampler.reset();
}

} // namespace ZEV
