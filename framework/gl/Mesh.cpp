/*
 * Reads a simple OBJ text into triangle lists and draws them with a texture. The constructor
 * parses without using OpenGL; initialise() then links the program and uploads positions and
 * texture coordinates, and draw() uses those buffers. A failed parse leaves the mesh inert, as
 * initialise() and draw() both test the loaded flag. Changes to the coordinates, such as the
 * flips, must come before initialise() to be seen.
 */
#include "framework/gl/Mesh.h"

#include <glm/gtc/type_ptr.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace ZEV {

using namespace juce::gl;

const std::string Mesh::kDefaultFragmentShader
    = "#version 120\nvarying vec2 uv;\nuniform sampler2D sampler;\nvoid main(void)\n{\ngl_FragColor = texture2D(sampler, "
      "uv);\n}\n";

namespace {

// A custom fragment shader has to fit these names: it receives the varying vec2 "uv", and draw()
// sets a uniform called "sampler".
const char* const kVertexShader = "#version 120\nattribute vec3 vertices;\nattribute vec2 vertexUv;\nvarying vec2 "
                                  "uv;\nuniform mat4 mvp;\nvoid main(void)\n{\ngl_Position = mvp * vec4(vertices, "
                                  "1.0);\nuv = vertexUv;\n}\n";

// Up to n floats after the line's keyword; missing values read as 0.
template <int n>
glm::vec<n, float> readFloats(juce::String const& rest)
{
    std::istringstream in(rest.toStdString());
    glm::vec<n, float> value(0.0f);
    for (int i = 0; i < n; ++i) {
        float f = 0.0f;
        // Stops at the first text that is no number, so "1.5 x 2" gives (1.5, 0, 0).
        if (!(in >> f))
            break;
        value[i] = f;
    }
    return value;
}

// Reads one integer at text; false when there is none or it does not fit an int.
bool readIndex(char const*& text, int& index)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old value would look
    // like a failure.
    errno = 0;
    long const value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    index = static_cast<int>(value);
    // Moves the caller on to the first character after the number. strtol skips leading spaces
    // itself, which is how readFace() gets from one corner to the next.
    text = end;
    return true;
}

// The first three corners "p/t/n" of a face line's rest; false unless all
// nine indices are there.
bool readFace(juce::String const& rest, int (&indices)[9])
{
    std::string const line = rest.toStdString();
    char const* text = line.c_str();
    for (int corner = 0; corner < 3; ++corner) {
        for (int part = 0; part < 3; ++part) {
            // At the end of the text this reads the terminator, which is not a slash, so the scan
            // stops there. "1/2/3 4/5/6 7/8/9" gives 1 to 9; "1//3" fails for want of a middle
            // index.
            if (part > 0 && *text++ != '/')
                return false;
            if (!readIndex(text, indices[corner * 3 + part]))
                return false;
        }
    }
    return true;
}

// Appends the entry for an OBJ index, which counts from 1: index 1 takes list[0]. Zero, negative
// and too large indices are refused and add nothing.
template <typename T>
bool pick(std::vector<T> const& list, int index, std::vector<T>& out)
{
    if (index < 1 || static_cast<size_t>(index) > list.size())
        return false;
    out.push_back(list[static_cast<size_t>(index - 1)]);
    return true;
}

} // namespace

// Works in two passes: it collects the file's lists and the face indices, then looks the indices
// up, so a face may come before the vertices it names. Each corner gets its own entry in all three
// outputs, which keeps them parallel and lets draw() do without an index buffer. Lines of other
// kinds are skipped.
bool Mesh::loadSimpleObj(juce::InputStream& stream, std::vector<glm::vec3>& outVertices,
                         std::vector<glm::vec3>& outNormals, std::vector<glm::vec2>& outUvs)
{
    outVertices.clear();
    outNormals.clear();
    outUvs.clear();
    std::vector<glm::vec3> positions, fileNormals;
    std::vector<glm::vec2> textureCoordinates;
    std::vector<int> corners; // position, texture and normal index of each corner
    while (!stream.isExhausted()) {
        juce::String const line = stream.readNextLine();
        // The space in the prefix keeps "vt" and "vn" lines out of this branch.
        if (line.startsWith("v ")) {
            positions.push_back(readFloats<3>(line.substring(2)));
        } else if (line.startsWith("vt ")) {
            textureCoordinates.push_back(readFloats<2>(line.substring(3)));
        } else if (line.startsWith("vn ")) {
            fileNormals.push_back(readFloats<3>(line.substring(3)));
        } else if (line.startsWith("f ")) {
            int indices[9];
            // The outputs are still empty here, since they are filled after the whole stream has
            // been read.
            if (!readFace(line.substring(2), indices))
                return false;
            corners.insert(corners.end(), std::begin(indices), std::end(indices));
        }
    }
    for (size_t k = 0; k < corners.size(); k += 3) {
        if (!pick(positions, corners[k], outVertices) || !pick(textureCoordinates, corners[k + 1], outUvs)
            || !pick(fileNormals, corners[k + 2], outNormals)) {
            // A lookup may fail after others have succeeded, leaving lists of unequal length, so
            // all three are emptied.
            outVertices.clear();
            outNormals.clear();
            outUvs.clear();
            return false;
        }
    }
    // A text without any face line is reported as a failure.
    return !outVertices.empty() && !outUvs.empty();
}

Mesh::Mesh(juce::InputStream& stream, juce::OpenGLContext const& c, std::string fragment)
    : context(c), fragmentShader(std::move(fragment))
{
    loaded = loadSimpleObj(stream, vertices, normals, uvs);
}

Mesh::~Mesh() = default;

void Mesh::flipTextureU()
{
    for (auto& uv : uvs)
        uv.x = 1.0f - uv.x;
}

void Mesh::flipTextureV()
{
    // Negates instead of subtracting from 1: 0.25 becomes -0.25, which a repeating texture reads
    // as 0.75.
    for (auto& uv : uvs)
        uv.y = -uv.y;
}

void Mesh::initialise()
{
    if (!loaded)
        return;
    program = std::make_unique<juce::OpenGLShaderProgram>(context);
    if (!program->addVertexShader(kVertexShader) || !program->addFragmentShader(fragmentShader.c_str())
        || !program->link()) {
        // With no handles made, draw() returns early.
        program.reset();
        return;
    }
    verticesAttribute = std::make_unique<juce::OpenGLShaderProgram::Attribute>(*program, "vertices");
    uvAttribute = std::make_unique<juce::OpenGLShaderProgram::Attribute>(*program, "vertexUv");
    mvpUniform = std::make_unique<juce::OpenGLShaderProgram::Uniform>(*program, "mvp");
    samplerUniform = std::make_unique<juce::OpenGLShaderProgram::Uniform>(*program, "sampler");
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(glm::vec3)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &uvBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, uvBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uvs.size() * sizeof(glm::vec2)), uvs.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Mesh::shutdown()
{
    // The geometry goes as well, and only the constructor reads it from a stream.
    vertices.clear();
    normals.clear();
    uvs.clear();
    vertexBuffer = 0;
    uvBuffer = 0;
    verticesAttribute.reset();
    uvAttribute.reset();
    mvpUniform.reset();
    samplerUniform.reset();
    program.reset();
}

void Mesh::draw()
{
    if (!loaded || verticesAttribute == nullptr || mvpUniform == nullptr || vertices.empty())
        return;
    program->use();
    mvpUniform->setMatrix4(glm::value_ptr(mvp), 1, false);
    // The sampler reads texture unit 0, so the caller must have its texture bound there before
    // draw().
    samplerUniform->set(0);
    GLuint const vertexIndex = verticesAttribute->attributeID;
    GLuint const uvIndex = uvAttribute->attributeID;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glVertexAttribPointer(vertexIndex, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(vertexIndex);
    glBindBuffer(GL_ARRAY_BUFFER, uvBuffer);
    glVertexAttribPointer(uvIndex, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(uvIndex);
    // Three consecutive vertices form one triangle, in the order the face lines gave them.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    glDisableVertexAttribArray(vertexIndex);
    glDisableVertexAttribArray(uvIndex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace ZEV
