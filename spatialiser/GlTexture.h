#pragma once
// Owner of one OpenGL texture name (0 = none), made with linear filtering.
// Made and destroyed on a GL thread whose context is active.
#include <juce_opengl/juce_opengl.h>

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

} // namespace ZEV
