#pragma once
// The loudness veil of the breakout player: black over the video, thinning
// out where the mix is loud. The 42 per-direction levels of the shell are
// spread over the equirectangular picture on the GPU. GL thread of the
// caller's context, while it is active; the caller sets the blend state.
#include "spatialiser/video/FullViewQuad.h"
#include "spatialiser/video/GlTexture.h"

#include "engine/core/Zv_Types.h"

namespace ZEV {

class LoudnessRenderer {
public:
    static constexpr int kDirections = 42;

    bool initialise(juce::OpenGLContext& context);
    // The texture is not drawn; the veil covers the whole view.
    void render(const GlTexture& texture, VideoProjection projection);
    void shutDown();

    // Replaces the directions: three floats (x, y, z) per direction.
    void setLoudnessPos(juce::Array<Aed> positions);
    // Linear levels mapped to 0 at -40 dB and below, 1 at 0 dB and above.
    void setLoudnessValues(juce::Array<float> values);
    const juce::Array<float>& getLoudnessPositions() const { return positions; }
    const juce::Array<float>& getLoudnessLevels() const { return levels; }
    static float levelForValue(float linear);

    static std::array<float, 8> getUvMappingForProjection(VideoProjection projection)
    {
        return FullViewQuad::uvForProjection(projection);
    }
    void mapTextureForProjection(VideoProjection projection) { quad.mapTextureForProjection(projection); }

private:
    FullViewQuad quad;
    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> loudInput;
    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> loudPos;
    juce::Array<float> positions;
    juce::Array<float> levels;
};

} // namespace ZEV
