#pragma once
// Owner of one GL array buffer made from a fixed array; made and destroyed
// on the GL thread of its context.
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <cstddef>

namespace ZEV {

template <typename T, std::size_t N>
class GLVertexBufferObject {
public:
    // Uploads the array; the buffer stays bound as the array buffer.
    GLVertexBufferObject(std::array<T, N>&& values, juce::OpenGLContext& owner) : data(values), context(owner)
    {
        using namespace juce::gl;
        glGenBuffers(1, &name);
        if (name == 0)
            return;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(N * sizeof(T)), data.data(), GL_STATIC_DRAW);
    }
    ~GLVertexBufferObject()
    {
        if (name != 0)
            juce::gl::glDeleteBuffers(1, &name);
    }
    GLVertexBufferObject(const GLVertexBufferObject&) = delete;
    GLVertexBufferObject& operator=(const GLVertexBufferObject&) = delete;

    GLuint getName() const { return name; }
    const std::array<T, N>& getData() const { return data; }

private:
    std::array<T, N> data;
    GLuint name = 0;
    juce::OpenGLContext& context;
};

} // namespace ZEV
