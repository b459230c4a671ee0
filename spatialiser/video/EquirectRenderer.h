#pragma once
// Draws the shared video texture flat over the whole view, as the
// equirectangular picture (one eye's part of it for stereo video). GL
// thread of the caller's context, while it is active.
#include "spatialiser/video/FullViewQuad.h"
#include "spatialiser/video/GlTexture.h"

namespace ZEV {

class EquirectRenderer {
public:
    bool initialise(juce::OpenGLContext& context);
    void render(const GlTexture& texture, VideoProjection projection);
    void shutDown();

    static std::array<float, 8> getUvMappingForProjection(VideoProjection projection)
    {
        return FullViewQuad::uvForProjection(projection);
    }
    void mapTextureForProjection(VideoProjection projection) { quad.mapTextureForProjection(projection); }

private:
    FullViewQuad quad;
    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> sampler;
};

} // namespace ZEV
