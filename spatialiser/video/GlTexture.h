#pragma once
// Owner of one OpenGL texture name (0 = none), made with linear filtering.
// Made and destroyed on a GL thread whose context is active.
#include <juce_opengl/juce_opengl.h>

#include <cstdint>

namespace ZEV {

class GlTexture {
public:
    GlTexture();
    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    GLuint getName() const { return name; }

private:
    GLuint name = 0;
};

// Re-specifies the texture's storage at width x height and uploads the
// pixels (B, G, R, A bytes, sent up as RGBA: the shaders swap red and
// blue); nothing when the texture has no name.
void uploadVideoFrame(const GlTexture& texture, const std::uint8_t* pixels, int width, int height);

} // namespace ZEV
