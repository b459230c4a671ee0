#pragma once
// What both video overlays share: a quad over the whole view, its texture
// coordinates for a VideoProjection, and a shader program built from the
// common vertex stage and an overlay's fragment stage. GL thread of the
// caller's context, while it is active.
#include "spatialiser/video/GlVertexBufferObject.h"
#include "spatialiser/video/VideoProjection.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>

namespace ZEV {

class FullViewQuad {
public:
    // The quad's corners in strip order, top left first.
    static std::array<juce::Vector3D<float>, 4> corners();
    // (u, v) of the four corners: the part of the texture one eye sees.
    static std::array<float, 8> uvForProjection(VideoProjection projection);

    // Builds the program and the corner buffer; false when a shader fails
    // or the buffer gets no name.
    bool initialise(juce::OpenGLContext& context, const char* fragmentShader);
    // Keeps the coordinate buffer in line with the projection; a change is
    // taken only on the GL thread of the context.
    void mapTextureForProjection(VideoProjection projection);
    // Program in use: the caller sets its uniforms, then draw().
    bool use(VideoProjection projection);
    void draw();
    void shutDown();

    juce::OpenGLShaderProgram* getProgram() const { return program.get(); }

private:
    juce::OpenGLContext* context = nullptr;
    std::unique_ptr<GLVertexBufferObject<juce::Vector3D<float>, 4>> cornerBuffer;
    std::unique_ptr<GLVertexBufferObject<float, 8>> uvBuffer;
    int uvProjection = FullFrame;
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> vertices;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> uvIn;
};

} // namespace ZEV
