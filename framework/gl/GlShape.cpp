/*
 * Wraps one shader program and two vertex buffers for coloured geometry. The order is build(),
 * then uploads, then draw() as often as needed, and release() at the end, all but the constructor
 * with the context active. The buffer ids and handles are the shared state: an id of zero turns
 * uploads into no-ops, and missing handles do the same for draw().
 */
#include "framework/gl/GlShape.h"

#include <glm/gtc/type_ptr.hpp>

namespace ZEV {

using namespace juce::gl;

// The fragment shader given to the constructor must declare "color" with the same type, vec3 here
// and vec4 in the RGBA version, or the program does not link.
const char* const GlShape::kRgbVertexShader
    = "#version 120\nattribute vec3 vertices;\nattribute vec3 vertexColor;\nvarying vec3 color;\nuniform mat4 "
      "mvp;\nvoid main(void)\n{\ngl_Position = mvp * vec4(vertices, 1.0);\ncolor = vertexColor;\n}\n";
const char* const GlShape::kRgbaVertexShader
    = "#version 120\nattribute vec3 vertices;\nattribute vec4 vertexColor;\nvarying vec4 color;\nuniform mat4 "
      "mvp;\nvoid main(void)\n{\ngl_Position = mvp * vec4(vertices, 1.0);\ncolor = vertexColor;\n}\n";

GlShape::GlShape(juce::OpenGLContext& c, std::string fragment) : context(c), fragmentShader(std::move(fragment)) {}

bool GlShape::build(const char* vertexShader)
{
    program = std::make_unique<juce::OpenGLShaderProgram>(context);
    if (!program->addVertexShader(vertexShader) || !program->addFragmentShader(fragmentShader.c_str())
        || !program->link()) {
        // Leaving before the handles and buffers are made keeps a new or released shape not ready.
        program.reset();
        return false;
    }
    verticesAttribute = std::make_unique<juce::OpenGLShaderProgram::Attribute>(*program, "vertices");
    colourAttribute = std::make_unique<juce::OpenGLShaderProgram::Attribute>(*program, "vertexColor");
    mvpUniform = std::make_unique<juce::OpenGLShaderProgram::Uniform>(*program, "mvp");
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &colourBuffer);
    return true;
}

void GlShape::release()
{
    vertexBuffer = 0;
    colourBuffer = 0;
    verticesAttribute.reset();
    colourAttribute.reset();
    mvpUniform.reset();
    program.reset();
}

void GlShape::upload(juce::uint32 buffer, void const* data, size_t bytes)
{
    if (buffer == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Replaces the buffer's whole contents, so the list may change its length between uploads.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
}

void GlShape::uploadVertices(std::vector<glm::vec3> const& vertices)
{
    upload(vertexBuffer, vertices.data(), vertices.size() * sizeof(glm::vec3));
}

void GlShape::draw(juce::uint32 mode, int count, int colourComponents, glm::mat4 const& mvp)
{
    if (!isReady())
        return;
    program->use();
    // GLM stores matrices by column as OpenGL expects, hence no transpose.
    mvpUniform->setMatrix4(glm::value_ptr(mvp), 1, false);
    GLuint const vertexIndex = verticesAttribute->attributeID;
    GLuint const colourIndex = colourAttribute->attributeID;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The pointer call records the buffer bound at that moment, so each buffer is bound just
    // before its own call.
    glVertexAttribPointer(vertexIndex, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(vertexIndex);
    glBindBuffer(GL_ARRAY_BUFFER, colourBuffer);
    // The component count must match the uploaded type: with vec4 colours and a count of 3, the
    // second vertex would start at the first one's alpha.
    glVertexAttribPointer(colourIndex, colourComponents, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(colourIndex);
    glDrawArrays(mode, 0, count);
    glDisableVertexAttribArray(vertexIndex);
    glDisableVertexAttribArray(colourIndex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace ZEV
