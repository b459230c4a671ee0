/*
 * Makes one linearly filtered 2D texture and deletes it on destruction.
 */
#include "GlTexture.h"

namespace ZEV {

using namespace juce::gl;

GlTexture::GlTexture()
{
    glGenTextures(1, &name);
    if (name == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps; without them the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GlTexture::~GlTexture()
{
    if (name != 0)
        glDeleteTextures(1, &name);
}

} // namespace ZEV
