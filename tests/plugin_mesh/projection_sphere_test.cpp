// The embedded projection sphere: its lines, its corners, its radius, and
// where its texture lands once a video view has flipped it and turned it
// half round the vertical axis, checked against the closed form of an
// equirectangular frame seen from the centre.
#include "framework/gl/Mesh.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

std::string sphereText() { return { BinaryData::ProjectionSphereBlend_obj, size_t(BinaryData::ProjectionSphereBlend_objSize) }; }

struct Sphere {
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec2> uvs;
    bool loaded = false;
};

Sphere readSphere()
{
    juce::MemoryInputStream stream(BinaryData::ProjectionSphereBlend_obj, size_t(BinaryData::ProjectionSphereBlend_objSize),
                                   false);
    Sphere s;
    s.loaded = ZEV::Mesh::loadSimpleObj(stream, s.vertices, s.normals, s.uvs);
    return s;
}

// Distance on the unit circle of texture coordinates (repeating wrap).
double wrapped(double a, double b)
{
    double const d = std::fabs(a - b) - std::floor(std::fabs(a - b));
    return std::min(d, 1.0 - d);
}

TEST(ProjectionSphere, LinesOfEachKindAndCrLfEndings)
{
    std::string const text = sphereText();
    int v = 0, vt = 0, vn = 0, f = 0, comments = 0, other = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t const end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        ASSERT_GT(end, start);
        ASSERT_EQ(text[end - 1], '\r');
        std::string const line = text.substr(start, end - 1 - start);
        if (line.rfind("v ", 0) == 0)
            ++v;
        else if (line.rfind("vt ", 0) == 0)
            ++vt;
        else if (line.rfind("vn ", 0) == 0)
            ++vn;
        else if (line.rfind("f ", 0) == 0)
            ++f;
        else if (line.rfind("#", 0) == 0)
            ++comments;
        else
            ++other; // material library, object, material, smoothing group
        start = end + 1;
    }
    EXPECT_EQ(v, 8066);
    EXPECT_EQ(vt, 8383);
    EXPECT_EQ(vn, 8066);
    EXPECT_EQ(f, 16128);
    EXPECT_EQ(comments, 2);
    EXPECT_EQ(other, 4);
}

TEST(ProjectionSphere, ReadsAsAUnitSphereOf48384CornersWithOutwardNormals)
{
    auto const s = readSphere();
    ASSERT_TRUE(s.loaded);
    ASSERT_EQ(s.vertices.size(), 48384u);
    ASSERT_EQ(s.normals.size(), 48384u);
    ASSERT_EQ(s.uvs.size(), 48384u);
    for (size_t i = 0; i < s.vertices.size(); ++i) {
        ASSERT_NEAR(glm::length(s.vertices[i]), 1.0f, 1e-6f) << i;
        ASSERT_GT(glm::dot(s.vertices[i], s.normals[i]), 0.9999f) << i;
        ASSERT_TRUE(s.uvs[i].x >= 0.0f && s.uvs[i].x <= 1.0f && s.uvs[i].y >= 0.0f && s.uvs[i].y <= 1.0f) << i;
    }
    // Triangles face outwards (anticlockwise seen from outside).
    for (size_t i = 0; i < s.vertices.size(); i += 3) {
        glm::vec3 const n = glm::cross(s.vertices[i + 1] - s.vertices[i], s.vertices[i + 2] - s.vertices[i]);
        ASSERT_GT(glm::dot(n, s.vertices[i] + s.vertices[i + 1] + s.vertices[i + 2]), 0.0f) << i / 3;
    }
}

TEST(ProjectionSphere, AfterTheViewsFlipsUAndVStayInTheirRanges)
{
    std::string const text = sphereText();
    juce::MemoryInputStream stream(text.data(), text.size(), false);
    juce::OpenGLContext context;
    ZEV::Mesh mesh(stream, context, ZEV::Mesh::kDefaultFragmentShader);
    ASSERT_TRUE(mesh.meshLoaded());
    mesh.flipTextureV();
    mesh.flipTextureU();
    for (auto const uv : mesh.uvs) {
        ASSERT_TRUE(uv.x >= 0.0f && uv.x <= 1.0f) << uv.x;
        ASSERT_TRUE(uv.y >= -1.0f && uv.y <= 0.0f) << uv.y;
    }
}

// The video views flip v then u, turn the sphere half round +y and look from
// its centre along -z with +y up and +x to the right. The frame is uploaded
// top row first, so texture t = 0 is its top edge. An equirectangular frame
// seen so puts the direction d at s = 0.5 + azimuth / 2 pi (azimuth towards
// the right of straight ahead) and t = 0.5 - elevation / pi.
TEST(ProjectionSphere, TheFramesCentreIsStraightAheadAndItsRightHalfOnTheRight)
{
    auto const s = readSphere();
    ASSERT_TRUE(s.loaded);
    glm::quat const halfTurn(-4.371139e-8f, 0.0f, 1.0f, 0.0f); // w, x, y, z as the views set it
    double worstS = 0.0, worstT = 0.0;
    size_t ahead = 0;
    double aheadDot = -2.0;
    for (size_t i = 0; i < s.vertices.size(); ++i) {
        glm::dvec3 const d = glm::dvec3(halfTurn * s.vertices[i]);
        double const u = 1.0 - s.uvs[i].x, v = -s.uvs[i].y; // flipTextureV, then flipTextureU
        double const t = v - std::floor(v);                  // repeating wrap
        double const elevation = std::asin(std::clamp(d.y, -1.0, 1.0));
        worstT = std::max(worstT, wrapped(t, 0.5 - elevation / M_PI));
        if (std::fabs(d.y) < 0.9999) { // the azimuth of the poles is undefined
            double const azimuth = std::atan2(d.x, -d.z);
            worstS = std::max(worstS, wrapped(u, 0.5 + azimuth / (2.0 * M_PI)));
        }
        if (-d.z > aheadDot) {
            aheadDot = -d.z;
            ahead = i;
        }
    }
    // Six decimals in the file: far below a texel of a 4096-pixel-wide frame.
    EXPECT_LT(worstS, 1e-5);
    EXPECT_LT(worstT, 1e-5);
    // Straight ahead: the frame's centre.
    EXPECT_NEAR(1.0 - s.uvs[ahead].x, 0.5, 1e-6);
    EXPECT_NEAR(-s.uvs[ahead].y + 1.0, 0.5, 1e-6);
}

TEST(ProjectionSphere, ResourceTableFindsItByNameHash)
{
    std::ifstream file(ZEV_SOURCE_DIR "/framework/resources/ProjectionSphereBlend.obj", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file.good());
    int const fileSize = static_cast<int>(file.tellg());
    EXPECT_EQ(BinaryData::ProjectionSphereBlend_objSize, fileSize);
    EXPECT_EQ(BinaryData::ProjectionSphereBlend_obj[fileSize], '\0');

    int size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("ProjectionSphereBlend_obj", size), BinaryData::ProjectionSphereBlend_obj);
    EXPECT_EQ(size, fileSize);
    // Only the hash is compared: "cK" hashes as "bj" (31 x 1 - 31 = 0).
    size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("ProjectionSphereBlend_ocK", size), BinaryData::ProjectionSphereBlend_obj);
    EXPECT_EQ(size, fileSize);
    size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("CMakeLists_txt", size), BinaryData::CMakeLists_txt);
    EXPECT_EQ(size, BinaryData::CMakeLists_txtSize);
    for (char const* name : { "", "Projection", static_cast<char const*>(nullptr) }) {
        size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr);
        EXPECT_EQ(size, 0);
    }

    ASSERT_EQ(BinaryData::namedResourceListSize, 2);
    EXPECT_STREQ(BinaryData::namedResourceList[0], "CMakeLists_txt");
    EXPECT_STREQ(BinaryData::namedResourceList[1], "ProjectionSphereBlend_obj");
    EXPECT_STREQ(BinaryData::originalFilenames[1], "ProjectionSphereBlend.obj");
    EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(BinaryData::namedResourceList[1]),
                 "ProjectionSphereBlend.obj");
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("Icons_png"), nullptr);
}

} // namespace
