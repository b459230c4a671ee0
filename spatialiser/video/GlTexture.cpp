/*
 * Creates and deletes a texture name and fills it with a frame's pixels.
 */
#include "spatialiser/video/GlTexture.h"

namespace ZEV {

using namespace juce::gl;

GlTexture::GlTexture()
{
    glGenTextures(1, &name);
    if (name == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps, which are not made here; without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GlTexture::~GlTexture()
{
    if (name != 0)
        glDeleteTextures(1, &name);
}

void uploadVideoFrame(const GlTexture& texture, const std::uint8_t* pixels, int width, int height)
{
    if (texture.getName() == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, texture.getName());
    // The null pointer only allocates storage; the next call copies the pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace ZEV
