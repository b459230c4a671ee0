#pragma once
#include "framework/gl/Object3D.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <string>
#include <vector>

namespace ZEV {

// A textured triangle mesh read from OBJ text at construction (positions,
// texture coordinates, normals and triangles whose corners carry all three
// indices) and drawn with the texture bound to unit 0. Its only mesh is the
// projection sphere of the video views (BinaryData::ProjectionSphereBlend_obj).
class Mesh : public Object3D {
public:
    static const std::string kDefaultFragmentShader;

    // Reads the stream; no GL call. The fragment shader receives the varying
    // uv and the uniform sampler.
    Mesh(juce::InputStream& stream, juce::OpenGLContext const& context, std::string fragmentShader);
    ~Mesh() override;

    // Reads the OBJ subset: one vertex, normal and texture coordinate per face
    // corner, in file order. Any index of 0, below 0 or beyond its list, or a
    // face line without all nine indices, rejects the whole text: the lists
    // stay empty and the result is false. True when corners were read.
    static bool loadSimpleObj(juce::InputStream& stream, std::vector<glm::vec3>& vertices,
                              std::vector<glm::vec3>& normals, std::vector<glm::vec2>& uvs);

    bool meshLoaded() const { return loaded; }
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec3> const& getNormals() const { return normals; }

    // u := 1 - u, and v := -v (a sign change: drawn with repeating wrap, -v
    // reads the texel row of 1 - v).
    void flipTextureU();
    void flipTextureV();

    void initialise() override;
    void shutdown() override;
    void draw() override;

    // One texture coordinate per corner; owners may rescale them before initialise.
    std::vector<glm::vec2> uvs;

private:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    juce::uint32 vertexBuffer = 0;
    juce::uint32 uvBuffer = 0;
    bool loaded = false;
    juce::OpenGLContext const& context;
    std::string fragmentShader;
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> verticesAttribute;
    std::unique_ptr<juce::OpenGLShaderProgram::Attribute> uvAttribute;
    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> mvpUniform;
    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> samplerUniform;
};

} // namespace ZEV
