/*
 * Draws one rectangle that fills the view, using a fragment shader the caller supplies. initialise
 * builds the program and the corner buffer; for each frame, use() brings the texture coordinates
 * up to date and selects the program, the caller sets its uniforms, and draw() issues the strip.
 * The projection decides which part of the texture is stretched over the view.
 */
#include "spatialiser/video/FullViewQuad.h"

namespace ZEV {

using namespace juce::gl;

namespace {

// No version directive: the shaders run on OpenGL 2.1.
const char* const kVertexShader = R"(
attribute vec3 vertices;
attribute vec2 uvIn;
varying vec2 uv;
void main()
{
    uv = uvIn;
    gl_Position = vec4(vertices, 1.0);
}
)";

} // namespace

// Already in clip coordinates, so the vertex shader passes them on unchanged; the strip's two
// triangles share the middle two corners.
std::array<juce::Vector3D<float>, 4> FullViewQuad::corners()
{
    return { juce::Vector3D<float>(-1.0f, 1.0f, 0.0f), juce::Vector3D<float>(1.0f, 1.0f, 0.0f),
             juce::Vector3D<float>(-1.0f, -1.0f, 0.0f), juce::Vector3D<float>(1.0f, -1.0f, 0.0f) };
}

std::array<float, 8> FullViewQuad::uvForProjection(VideoProjection projection)
{
    // The pairs follow the order of corners(). With v = 0 at the top edge, TopHalf ends at v = 0.5
    // and LeftHalf at u = 0.5.
    switch (projection) {
    case TopHalf: return { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f };
    case LeftHalf: return { 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f };
    default: return { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };
    }
}

bool FullViewQuad::initialise(juce::OpenGLContext& owner, const char* fragmentShader)
{
    context = &owner;
    program = std::make_unique<juce::OpenGLShaderProgram>(owner);
    if (!program->addVertexShader(kVertexShader) || !program->addFragmentShader(fragmentShader) || !program->link())
        return false;
    cornerBuffer = std::make_unique<GLVertexBufferObject<juce::Vector3D<float>, 4>>(corners(), owner);
    if (cornerBuffer->getName() == 0)
        return false;
    // The buffer's constructor leaves it bound; unbinding keeps later array-buffer calls from
    // touching it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    vertices = std::make_unique<juce::OpenGLShaderProgram::Attribute>(*program, "vertices");
    uvIn = std::make_unique<juce::OpenGLShaderProgram::Attribute>(*program, "uvIn");
    glEnableVertexAttribArray(vertices->attributeID);
    glEnableVertexAttribArray(uvIn->attributeID);
    return true;
}

void FullViewQuad::mapTextureForProjection(VideoProjection projection)
{
    bool const onGlThread = context != nullptr && context->isActive();
    // An existing buffer is replaced only for a new projection while the context is active, since
    // that makes GL calls.
    if (uvBuffer != nullptr && !(onGlThread && int(projection) != uvProjection))
        return;
    uvProjection = projection;
    uvBuffer = std::make_unique<GLVertexBufferObject<float, 8>>(uvForProjection(projection), *context);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool FullViewQuad::use(VideoProjection projection)
{
    if (program == nullptr)
        return false;
    mapTextureForProjection(projection);
    program->use();
    return true;
}

void FullViewQuad::draw()
{
    if (cornerBuffer != nullptr && cornerBuffer->getName() != 0)
        glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer->getName());
    // This call records the array buffer bound at that moment, so each bind must come before its
    // own pointer.
    glVertexAttribPointer(vertices->attributeID, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (uvBuffer != nullptr && uvBuffer->getName() != 0)
        glBindBuffer(GL_ARRAY_BUFFER, uvBuffer->getName());
    glVertexAttribPointer(uvIn->attributeID, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(vertices->attributeID);
    glEnableVertexAttribArray(uvIn->attributeID);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(vertices->attributeID);
    glDisableVertexAttribArray(uvIn->attributeID);
}

void FullViewQuad::shutDown()
{
    // These resets delete GL objects, so the context must be active; afterwards use() returns
    // false until initialise runs again.
    cornerBuffer.reset();
    uvBuffer.reset();
    vertices.reset();
    uvIn.reset();
    program.reset();
}

} // namespace ZEV
