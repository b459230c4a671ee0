// The OBJ subset the mesh reads: positions, texture coordinates and normals
// per face corner in file order; texts it must refuse whole.
#include "framework/gl/Mesh.h"

#include <gtest/gtest.h>

namespace {

// Result of one parse. The lists are kept beside the flag so that a test can check both that a
// text was refused and that nothing of it was left behind.
struct Read {
    bool loaded = false;
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec2> uvs;
};

Read readObj(std::string const& text)
{
    // The stream reads the string's own memory without a copy (last argument false), so the text
    // has to outlive it; here the parse ends before the function returns.
    juce::MemoryInputStream stream(text.data(), text.size(), false);
    Read r;
    r.loaded = ZEV::Mesh::loadSimpleObj(stream, r.vertices, r.normals, r.uvs);
    return r;
}

// Three positions, texture coordinates and normals, each distinct.
std::string const kLists = "v 1 2 3\nv 4 5 6\nv 7 8 9\n"
                           "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\n"
                           "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\n";

TEST(MeshReader, TakesOneEntryPerCornerInFileOrder)
{
    // Each corner is position/texture/normal, counted from 1. The first, 3/1/2, therefore yields
    // position (7, 8, 9), texture coordinate (0.1, 0.2) and normal (0, 1, 0), all at entry 0 of
    // their lists.
    auto const r = readObj(kLists + "f 3/1/2 1/2/3 2/3/1\n");
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.vertices.size(), 3u);
    ASSERT_EQ(r.normals.size(), 3u);
    ASSERT_EQ(r.uvs.size(), 3u);
    EXPECT_EQ(r.vertices[0], glm::vec3(7, 8, 9));
    EXPECT_EQ(r.vertices[1], glm::vec3(1, 2, 3));
    EXPECT_EQ(r.vertices[2], glm::vec3(4, 5, 6));
    EXPECT_EQ(r.uvs[0], glm::vec2(0.1f, 0.2f));
    EXPECT_EQ(r.uvs[2], glm::vec2(0.5f, 0.6f));
    EXPECT_EQ(r.normals[0], glm::vec3(0, 1, 0));
    EXPECT_EQ(r.normals[1], glm::vec3(0, 0, 1));
}

TEST(MeshReader, CarriageReturnsOtherLinesAndQuadsAsTheSubsetReadsThem)
{
    // Every line ends in CR LF, and comment, material, object, smoothing and blank lines sit
    // between the data; none of them may stop the read. The face has four corners, the last
    // repeating the first.
    std::string const text = "# comment\r\nmtllib x.mtl\r\no Thing\r\nv 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\n"
                             "vt 0.25\r\nvt 0.5 0.75\r\nvn 0 0 1\r\nusemtl m\r\ns 1\r\n\r\n"
                             "f 1/1/1 2/2/1 3/2/1 1/1/1\r\n";
    auto const r = readObj(text);
    ASSERT_TRUE(r.loaded);
    // A face line gives its first three corners only.
    ASSERT_EQ(r.vertices.size(), 3u);
    EXPECT_EQ(r.vertices[2], glm::vec3(7, 8, 9));
    // "vt" with one number reads (u, 0).
    EXPECT_EQ(r.uvs[0], glm::vec2(0.25f, 0.0f));
    EXPECT_EQ(r.uvs[1], glm::vec2(0.5f, 0.75f));
    EXPECT_EQ(r.normals[1], glm::vec3(0, 0, 1));
}

TEST(MeshReader, MissingListsOrFacesLeaveTheTextUnloaded)
{
    EXPECT_FALSE(readObj("v 1 2 3\nv 4 5 6\nv 7 8 9\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n").loaded); // no "vt"
    EXPECT_FALSE(readObj(kLists).loaded);                                                        // no face
    EXPECT_FALSE(readObj("").loaded);
}

TEST(MeshReader, RefusesTheWholeTextOnABadIndexOrAShortFace)
{
    // Each face is appended to lists of three entries, so indices 1 to 3 are valid and 4 is the
    // first one beyond the end.
    struct Case {
        char const* face;
        char const* why;
    };
    Case const cases[] = {
        { "f 0/1/1 2/2/2 3/3/3", "position index 0" },
        { "f 1/0/1 2/2/2 3/3/3", "texture index 0" },
        { "f 1/1/0 2/2/2 3/3/3", "normal index 0" },
        { "f -1/1/1 2/2/2 3/3/3", "negative (relative) position index" },
        { "f 1/1/1 2/-2/2 3/3/3", "negative texture index" },
        { "f 1/1/1 2/2/2 4/3/3", "position beyond its list" },
        { "f 1/1/1 2/2/2 3/4/3", "texture coordinate beyond its list" },
        { "f 1/1/1 2/2/2 3/3/4", "normal beyond its list" },
        { "f 1//1 2//2 3//3", "corners without texture index" },
        { "f 1/1 2/2 3/3", "corners without normal index" },
        { "f 1 2 3", "bare positions" },
        { "f 1/1/1 2/2/2", "two corners" },
        { "f 1/1/1 2/2/2 3/3/99999999999", "an index beyond int" },
        { "f a/1/1 2/2/2 3/3/3", "not a number" },
    };
    for (auto const& c : cases) {
        // A good face first: one bad line refuses everything read before it too.
        auto const r = readObj(kLists + "f 1/1/1 2/2/2 3/3/3\n" + c.face + "\n");
        EXPECT_FALSE(r.loaded) << c.why;
        EXPECT_TRUE(r.vertices.empty() && r.normals.empty() && r.uvs.empty()) << c.why;
    }
    // The good face alone loads, which shows that the refusals above come from the appended line.
    EXPECT_TRUE(readObj(kLists + "f 1/1/1 2/2/2 3/3/3\n").loaded);
}

TEST(MeshReader, TextureFlipsMirrorUAndNegateV)
{
    std::string const text = kLists + "f 1/1/1 2/2/2 3/3/3\n";
    juce::MemoryInputStream stream(text.data(), text.size(), false);
    // This context is never attached: reading, flipping and shutting down are exercised here
    // without a live OpenGL context.
    juce::OpenGLContext context;
    ZEV::Mesh mesh(stream, context, ZEV::Mesh::kDefaultFragmentShader);
    ASSERT_TRUE(mesh.meshLoaded());
    mesh.flipTextureV();
    mesh.flipTextureU();
    // U is mirrored as 1 - u, so 0.1 becomes 0.9. V only changes sign: 0.2 becomes -0.2, which
    // under repeat wrapping samples the same place as 0.8.
    EXPECT_NEAR(mesh.uvs[0].x, 0.9f, 1e-6f);
    EXPECT_NEAR(mesh.uvs[0].y, -0.2f, 1e-6f);
    // A u of 0.5 is its own mirror image, so only v changes at this corner.
    EXPECT_NEAR(mesh.uvs[2].x, 0.5f, 1e-6f);
    EXPECT_NEAR(mesh.uvs[2].y, -0.6f, 1e-6f);
    mesh.shutdown();
    // Shutdown empties the lists, so the flipped values have to be checked before it.
    EXPECT_TRUE(mesh.uvs.empty() && mesh.getVertices().empty() && mesh.getNormals().empty());
}

} // namespace
