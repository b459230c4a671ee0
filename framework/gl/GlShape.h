#pragma once
#include <juce_opengl/juce_opengl.h>

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace ZEV {

// The GL side every coloured drawable shares: a program with the
// "vertices" and "vertexColor" attributes and the "mvp" uniform, and one
// buffer for the vertices and one for the colours. A program that does not
// link leaves the shape inert: draw() then draws nothing.
class GlShape {
public:
    // Vertex shaders of the drawables with RGB and with RGBA colours.
    static const char* const kRgbVertexShader;
    static const char* const kRgbaVertexShader;

    GlShape(juce::OpenGLContext& context, std::string fragmentShader);

    // Links the program and makes the handles and buffers; false when the
    // program does not link. Context thread.
    bool build(const char* vertexShader);
    // Forgets the buffers (they die with the context) and the program.
    void release();
    bool isReady() const { return verticesAttribute != nullptr && mvpUniform != nullptr; }

    void uploadVertices(std::vector<glm::vec3> const& vertices);
    template <typename Colour>
    void uploadColours(std::vector<Colour> const& colours)
    {
        upload(colourBuffer, colours.data(), colours.size() * sizeof(Colour));
    }
    // Draws count vertices with colours of the given number of components.
    void draw(juce::uint32 mode, int count, int colourComponents, glm::mat4 const& mvp);

private:
    void upload(juce::uint32 buffer, void const* data, size_t bytes);

    juce::OpenGLContext& context;
    std::string fragmentShader;
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> verticesAttribute;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> colourAttribute;
    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> mvpUniform;
    juce::uint32 vertexBuffer = 0;
    juce::uint32 colourBuffer = 0;
};

// Stores a colour as floats r, g, b.
inline glm::vec3 toVec3(juce::Colour c) { return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() }; }

} // namespace ZEV
