// The X-file reader on the public test files and on fixtures: counts, the
// text and binary forms agreeing, frames, fans, materials, and malformed
// files failing cleanly.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3dx8/d3dx8errors.h"
#include "platform/d3dx8/xfile.h"
#include "tests/platform/d3dx8/fixtures.h"
#include "tests/platform/d3dx8/test_data.h"

using namespace d3dx8;
using d3dx8test::Bytes;
using d3dx8test::XMeshFixture;

namespace {

// Runs ParseXFile over X-file bytes and checks the merged triangle mesh it returns: vertex arrays,
// indices, one material index per triangle and the material list. Input comes from files in the
// test data folder, from XMeshFixture objects written out as text or binary, and from text held in
// the tests. All of it goes through the two parse overloads, and expectSame compares two results
// when one model exists in several encodings. The corpus tests at the end depend on an optional
// folder and skip themselves when corpusXDir returns an empty string.
HRESULT parse(const Bytes& b, XMeshData& out)
{
    // A vector grown by appending can own spare capacity behind its last element, where a read
    // past the end would go unnoticed.
    std::vector<unsigned char> exact(b); // exact-size block: ASan catches any overread
    return ParseXFile(exact.data(), exact.size(), out);
}

// Only the characters are copied, not the string's terminating zero, so the parser has to stop by
// the size it is given and can't rely on a sentinel.
HRESULT parse(const std::string& s, XMeshData& out) { return parse(Bytes(s.begin(), s.end()), out); }

// One row of expectations. Faces are counted as triangles after polygons are split, and the counts
// are sums over the file's meshes. A file that brings no material still expects 1 here, because
// the reader adds a default one.
struct FileCase {
    const char* file;
    size_t faces;
    size_t vertices; // the files' own nVertices: none of them needs a vertex split for its normals
    size_t meshes;
    size_t materials;
    const char* firstTexture; // null: none
};

// GoogleTest finds this overload through the parameter's type and prints the file name; without it
// a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

// Has no state of its own; it only ties the FileCase parameter to the tests below.
class XTestFiles : public testing::TestWithParam<FileCase> {};

// Runs once for each FileCase. The read and the parse are asserted, so the counts are compared
// only on a mesh that loaded; the counts themselves are expectations, so one run reports all that
// differ.
TEST_P(XTestFiles, LoadWithTheirCounts)
{
    std::string dir = d3dx8test::TestDataDir();
    TW_REQUIRE_TESTDATA(!dir.empty(), "the test data folder");
    const FileCase& c = GetParam();
    Bytes bytes;
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "/xfiles/" + c.file, bytes)) << c.file;
    XMeshData mesh;
    ASSERT_EQ(S_OK, parse(bytes, mesh)) << c.file;
    EXPECT_EQ(c.faces, mesh.faceCount());
    EXPECT_EQ(c.vertices, mesh.vertexCount());
    EXPECT_EQ(c.meshes, mesh.meshNames.size());
    EXPECT_EQ(c.materials, mesh.materials.size());
    EXPECT_TRUE(mesh.hasNormals);
    EXPECT_TRUE(mesh.hasTexcoords);
    // Indices refer to the merged vertex list, so with several meshes an index that was not
    // shifted by the vertices before it could still pass here; this loop checks the upper bound
    // only.
    for (uint32_t i : mesh.indices)
        ASSERT_LT(i, mesh.vertexCount());
    // Attributes are positions in the material list. The lower limit of 1 lets attribute 0 stand
    // even if that list were empty.
    for (uint32_t a : mesh.attributes)
        ASSERT_LT(a, std::max<size_t>(mesh.materials.size(), 1));
    // With a name given, only material 0 is examined; with null, no material of the file may have
    // a texture.
    if (c.firstTexture) {
        ASSERT_FALSE(mesh.materials.empty());
        EXPECT_TRUE(mesh.materials[0].hasTexture);
        EXPECT_EQ(c.firstTexture, mesh.materials[0].textureFilename);
    } else {
        for (const XMaterial& m : mesh.materials)
            EXPECT_FALSE(m.hasTexture);
    }
}

// The three-mesh file is written as sums to keep the share of each mesh visible: 1966 + 2036 +
// 1124 = 5126 faces and 1170 + 1196 + 648 = 3014 vertices.
INSTANTIATE_TEST_SUITE_P(
    Public, XTestFiles,
    testing::Values(
        FileCase{"test_cube_text.x", 12, 24, 1, 1, nullptr}, FileCase{"test_cube_binary.x", 12, 24, 1, 1, nullptr},
        FileCase{"test_cube_compressed.x", 12, 24, 1, 1, nullptr},
        FileCase{"malformed_skinweights_oob.x", 12, 24, 1, 1, nullptr}, FileCase{"test.x", 12, 24, 1, 1, ".\\test.png"},
        FileCase{"kwxport_test_cubewithvcolors.x", 12, 24, 1, 3,
                 "C:\\code\\sourceforge\\kwxport\\trunkMerged\\test\\data\\bottom.tga"},
        FileCase{"fromtruespace_bin32.x", 6656, 4132, 1, 1, nullptr},
        // Without materials in the file: the one default material.
        FileCase{"BCN_Epileptic.X", 1966 + 2036 + 1124, 1170 + 1196 + 648, 3, 1, nullptr},
        FileCase{"Testwuson.X", 3732, 3205, 1, 1, nullptr}, FileCase{"anim_test.x", 840, 1720, 1, 1, nullptr}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "test.x" becomes "test_x".
        // The results must stay unique: two files that differ in punctuation alone would collide.
        // The cast matters because isalnum is undefined for negative char values.
        std::string n = info.param.file;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Compares floats exactly, so it suits encodings that preserve the numbers bit for bit. Mesh names
// and material power are not compared. The assertion on the material count guards the loop's
// indexing, and when it fails it leaves only this helper: the calling test carries on.
void expectSame(const XMeshData& a, const XMeshData& b)
{
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.texcoords, b.texcoords);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.attributes, b.attributes);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        // The size is that of the whole colour array. Comparing bytes is stricter than comparing
        // values: 0.0 and -0.0 would count as different.
        EXPECT_EQ(0, std::memcmp(a.materials[i].diffuse, b.materials[i].diffuse, sizeof a.materials[i].diffuse));
        EXPECT_EQ(a.materials[i].textureFilename, b.materials[i].textureFilename);
    }
}

// Text is compared with binary through positions and indices only, while the compressed file must
// match the binary one exactly in everything expectSame covers.
TEST(XFile, PublicTextAndBinaryCubesAgree)
{
    std::string dir = d3dx8test::TestDataDir();
    TW_REQUIRE_TESTDATA(!dir.empty(), "the test data folder");
    XMeshData text, binary, compressed;
    Bytes t, b, c;
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "/xfiles/test_cube_text.x", t));
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "/xfiles/test_cube_binary.x", b));
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "/xfiles/test_cube_compressed.x", c));
    ASSERT_EQ(S_OK, parse(t, text));
    ASSERT_EQ(S_OK, parse(b, binary));
    ASSERT_EQ(S_OK, parse(c, compressed));
    // The text file rounds its numbers to six decimals, so compare with a tolerance.
    ASSERT_EQ(text.positions.size(), binary.positions.size());
    // The sizes were asserted equal just before, which keeps the second subscript in range.
    for (size_t i = 0; i < text.positions.size(); ++i)
        EXPECT_NEAR(text.positions[i], binary.positions[i], 1e-5);
    EXPECT_EQ(text.indices, binary.indices);
    expectSame(binary, compressed);
}

// Builds the smallest mesh that needs a polygon split, a vertex split and a choice of material all
// at once. Several tests below rely on its exact numbers, so changing a value here means
// recomputing their expected indices and counts.
XMeshFixture quadWithFan()
{
    XMeshFixture m;
    m.name = "fan";
    // A pentagon (fanned into three triangles) and a triangle.
    m.positions = {0, 0, 0, 2, 0, 0, 3, 1, 0, 1, 2, 0, -1, 1, 0, 5, 5, 5};
    m.faces = {{{0, 1, 2, 3, 4}}, {{1, 5, 2}}};
    m.normals = {0, 0, 1, 1, 0, 0};
    // Normals have their own index list, matched corner by corner with the faces. The triangle's
    // last corner is vertex 2 with normal 1, (1,0,0), while the pentagon uses vertex 2 with normal
    // 0, (0,0,1); that conflict is what forces the split.
    m.normalFaces = {{{0, 0, 0, 0, 0}}, {{0, 0, 1}}};
    // One uv pair for each of the six positions, all of them fractions that a float holds exactly.
    m.texcoords = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f, 0.25f, 0.75f};
    m.materialCount = 2;
    // One entry per original face, not per triangle. The order is reversed on purpose of the
    // check: the pentagon takes material 1 and the triangle 0, so a result of all zeros can't
    // pass.
    m.faceMaterials = {1, 0};
    return m;
}

// Writes the same two meshes in three forms and demands exact equality, so the text form must
// carry enough digits to restore each float unchanged.
TEST(XFile, FixtureFormsAgree)
{
    std::vector<XMeshFixture> meshes{quadWithFan(), d3dx8test::MakeTube("tube", 4, 6, 1.0f, 3.0f)};
    meshes[1].frame = true;
    // Element 13 is the y translation, since these matrices keep the translation in their last
    // row, as the frame matrices in the texts below do.
    meshes[1].matrix[13] = 10.0f;
    XMeshData text, bin32, bin64;
    ASSERT_EQ(S_OK, parse(d3dx8test::WriteXText(meshes), text));
    ASSERT_EQ(S_OK, parse(d3dx8test::WriteXBinary(meshes, false), bin32));
    ASSERT_EQ(S_OK, parse(d3dx8test::WriteXBinary(meshes, true), bin64));
    expectSame(text, bin32);
    expectSame(text, bin64);
}

TEST(XFile, BinaryStringsEndInWordOrDword)
{
    // Relies on the writer ending its strings with a two-byte terminator, which the loop below
    // then widens.
    Bytes word = d3dx8test::WriteXBinary({quadWithFan()});
    // The same file with each string's terminator widened to a DWORD.
    Bytes dword;
    for (size_t i = 0; i < word.size(); ++i) {
        dword.push_back(word[i]);
        // True when i stands on the "g" of a name such as "tex1.png": the eight characters start
        // at i - 7 and the digit at i - 4 is left unchecked. Testing i first keeps the subtraction
        // from wrapping below zero.
        if (i >= 8 && std::memcmp(&word[i - 7], "tex", 3) == 0 && std::memcmp(&word[i - 3], ".png", 4) == 0) {
            // Copies the two terminator bytes and adds two zeros above them; in little-endian
            // order the DWORD has the same value as the WORD had.
            dword.insert(dword.end(), {word[i + 1], word[i + 2], 0, 0});
            // Skips the two bytes just copied, which the loop would otherwise append a second
            // time.
            i += 2;
        }
    }
    // Two texture names, each two bytes longer. This also proves that the pattern matched exactly
    // twice, so the parse below really meets the wide form.
    ASSERT_EQ(word.size() + 2 * 2, dword.size());
    XMeshData a, b;
    ASSERT_EQ(S_OK, parse(word, a));
    ASSERT_EQ(S_OK, parse(dword, b));
    expectSame(a, b);
    // The second name is checked by value because a terminator read at the wrong width would shift
    // all that follows it.
    EXPECT_EQ("tex1.png", b.materials[1].textureFilename);
}

TEST(XFile, FansSplitsAndMaterials)
{
    XMeshData d;
    ASSERT_EQ(S_OK, parse(d3dx8test::WriteXText({quadWithFan()}), d));
    // Three triangles from the pentagon and one from the triangle; a polygon of n corners yields n
    // - 2.
    ASSERT_EQ(4u, d.faceCount());
    // The fan turns around the polygon's first corner: (0, k, k + 1) for k from 1 to 3, which
    // keeps the winding.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}),
              std::vector<uint32_t>(d.indices.begin(), d.indices.begin() + 9));
    // The pentagon's material is repeated for its three triangles.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 0}), d.attributes);
    // Vertex 2 meets normal 0 in the pentagon and normal 1 in the triangle:
    // the triangle gets a copy of it with its own normal and the same uv.
    ASSERT_EQ(7u, d.vertexCount());
    // The copy is appended as vertex 6, so the original vertices keep their numbers 0 to 5.
    EXPECT_EQ((std::vector<uint32_t>{1, 5, 6}), std::vector<uint32_t>(d.indices.begin() + 9, d.indices.end()));
    // Positions and normals take three floats per vertex and texture coordinates two, hence the
    // different factors: this compares x of vertices 2 and 6, and the uv line below compares their
    // v.
    EXPECT_EQ(d.positions[2 * 3], d.positions[6 * 3]);
    EXPECT_EQ(1.0f, d.normals[6 * 3]);
    EXPECT_EQ(0.0f, d.normals[2 * 3]);
    EXPECT_EQ(d.texcoords[2 * 2 + 1], d.texcoords[6 * 2 + 1]);
    ASSERT_EQ(2u, d.materials.size());
    EXPECT_EQ("tex1.png", d.materials[1].textureFilename);
    // The fixture sets only a material count, so the names, colours and powers checked here come
    // from the shared fixture code and change with it.
    EXPECT_FLOAT_EQ(0.25f, d.materials[1].diffuse[0]);
    EXPECT_FLOAT_EQ(8.0f, d.materials[1].power);
}

TEST(XFile, FramesTransformAndMeshesMerge)
{
    // Covers references in several places: Red is defined before its use, Shared only after the
    // frame that names it, and the reference to Tri inside the animation must not add the mesh a
    // second time.
    const char* text = R"(xof 0303txt 0032
Material Red { 1.0; 0.0; 0.0; 1.0;; 5.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;; }
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame Inner {
    FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,5,0,1;; }
    Mesh Tri {
      3; 1;0;0;, 0;1;0;, 0;0;1;;
      1; 3; 0,1,2;;
      MeshNormals { 1; 1;0;0;; 1; 3; 0,0,0;; }
      MeshMaterialList { 1; 1; 0;; { Red } }
    }
  }
  { Shared }
}
Mesh Shared { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }
Mesh Loose { 3; 0;0;0;, 1;0;0;, 0;0;1;; 1; 3; 2,1,0;; }
AnimationSet Unused { Animation { { Tri } AnimationKey { 0; 1; 0; 4; 1,0,0,0;;; } } }
)";
    XMeshData d;
    ASSERT_EQ(S_OK, parse(std::string(text), d));
    // Tri under Inner and Outer; Shared through Outer's reference only; Loose as it stands.
    EXPECT_EQ((std::vector<std::string>{"Tri", "Shared", "Loose"}), d.meshNames);
    ASSERT_EQ(9u, d.vertexCount());
    // (1,0,0) rotated by Inner to (0,1,0), moved by 5 in y, then by 10 in x.
    EXPECT_FLOAT_EQ(10.0f, d.positions[0]);
    // In full: (1,0,0) becomes (0,1,0), then (0,6,0), then (10,6,0). Applying Outer before Inner
    // would give another point.
    EXPECT_FLOAT_EQ(6.0f, d.positions[1]);
    // The normal turns with the rotation but ignores the translations.
    EXPECT_NEAR(0.0f, d.normals[0], 1e-6);
    EXPECT_NEAR(1.0f, d.normals[1], 1e-6);
    EXPECT_FLOAT_EQ(10.0f, d.positions[3 * 3]); // Shared's first vertex moved by Outer only
    EXPECT_FLOAT_EQ(0.0f, d.positions[6 * 3]); // Loose untouched
    // Red by reference; the meshes without materials share an added default:
    // white, no power, no texture.
    ASSERT_EQ(2u, d.materials.size());
    EXPECT_FLOAT_EQ(1.0f, d.materials[0].diffuse[0]);
    EXPECT_FLOAT_EQ(5.0f, d.materials[0].power);
    // One triangle per mesh: Tri uses Red at 0, and Shared and Loose both point at the single
    // default at 1.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1}), d.attributes);
    for (float c : d.materials[1].diffuse)
        EXPECT_EQ(1.0f, c);
    EXPECT_EQ(0.0f, d.materials[1].power);
    EXPECT_FALSE(d.materials[1].hasTexture);
    // Each mesh's indices are shifted by the vertices before it. Loose lists its corners as 2,1,0,
    // which with an offset of 6 become 8,7,6, so the winding is kept.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 8, 7, 6}), d.indices);
}

// Several matrices in one frame: each applies to what follows it, on top of
// the ones before, as a nested frame would.
TEST(XFile, FrameTransformsAccumulateInOrder)
{
    // All four meshes have the same corners, so their positions differ only by the matrix in
    // force. With row vectors a new matrix is multiplied in front of the running one. For Turned,
    // (1,0,0) turns to (0,1,0) and then moves to (10,1,7); the opposite order would move it to
    // (11,0,0) first and end at (0,11,7).
    const char* text = R"(xof 0303txt 0032
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,7,1;; }
  Frame F {
    Mesh Before { 3; 1;0;0;, 0;1;0;, 0;0;0;; 1; 3; 0,1,2;; }
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
    Mesh Moved { 3; 1;0;0;, 0;1;0;, 0;0;0;; 1; 3; 0,1,2;; }
    FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,0,1;; }
    Mesh Turned { 3; 1;0;0;, 0;1;0;, 0;0;0;; 1; 3; 0,1,2;; }
    Frame Child { Mesh Nested { 3; 1;0;0;, 0;1;0;, 0;0;0;; 1; 3; 0,1,2;; } }
  }
}
)";
    XMeshData d;
    ASSERT_EQ(S_OK, parse(std::string(text), d));
    ASSERT_EQ(12u, d.vertexCount());
    // Takes x, y and z of one vertex. The end address is formed by subscript, so the element after
    // the vertex must exist: the highest call, 9, reaches element 30 of 36. Vertices 0, 3, 6 and 9
    // are the first of each mesh.
    auto at = [&](size_t vertex) { return std::vector<float>(&d.positions[vertex * 3], &d.positions[vertex * 3 + 3]); };
    EXPECT_EQ((std::vector<float>{1, 0, 7}), at(0)); // Outer's only
    EXPECT_EQ((std::vector<float>{11, 0, 7}), at(3)); // moved by 10 in x
    // (1,0,0) turned to (0,1,0) first, then moved: the later matrix is the inner one.
    EXPECT_EQ((std::vector<float>{10, 1, 7}), at(6));
    // Exact equality works here because the matrices hold only whole numbers.
    EXPECT_EQ((std::vector<float>{10, 1, 7}), at(9)); // a child frame starts from there
}

TEST(XFile, MalformedInputsFail)
{
    const std::string head = "xof 0303txt 0032\n";
    // Opens 5000 nested objects and closes none. The reader must return an error at such depth
    // instead of descending until the stack runs out.
    std::string bomb;
    for (int i = 0; i < 5000; ++i)
        bomb += "F{";
    // Most rows change one detail of a valid triangle, so that detail is what causes the refusal.
    // Index 3 is the first one invalid for three vertices. The count 4000000000 still fits 32
    // unsigned bits, but three indices for each face would not, so it tests the check against the
    // remaining data. Only the file that is well formed yet has no mesh gets the other error code.
    struct Case {
        const char* name;
        std::string text;
        HRESULT expected;
    } cases[] = {
        {"empty", "", D3DXERR_INVALIDDATA},
        {"bad magic", "xff 0303txt 0032\nMesh { }", D3DXERR_INVALIDDATA},
        {"bad version", "xof 0201txt 0032\n", D3DXERR_INVALIDDATA},
        {"bad float size", "xof 0303txt 0016\n", D3DXERR_INVALIDDATA},
        {"no meshes", head + "Frame F { }", D3DXERR_LOADEDMESHASNODATA},
        {"vertex count beyond data", head + "Mesh { 1000; 1;2;3;; 1; 3; 0,0,0;; }", D3DXERR_INVALIDDATA},
        {"face count beyond data", head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 4000000000; 3; 0,1,2;; }",
         D3DXERR_INVALIDDATA},
        {"index out of range", head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,3;; }", D3DXERR_INVALIDDATA},
        {"face of two corners", head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 2; 0,1;; }", D3DXERR_INVALIDDATA},
        {"negative count", head + "Mesh { -3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;; }", D3DXERR_INVALIDDATA},
        {"fractional index", head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,1.5;; }", D3DXERR_INVALIDDATA},
        {"normal index out of range",
         head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3; 0,0,1;; } }",
         D3DXERR_INVALIDDATA},
        {"normal faces differ",
         head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4; 0,0,0,0;; } }",
         D3DXERR_INVALIDDATA},
        {"too few texture coordinates",
         head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
         D3DXERR_INVALIDDATA},
        {"material id out of range",
         head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 1;; } }", D3DXERR_INVALIDDATA},
        {"unresolved material",
         head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }",
         D3DXERR_INVALIDDATA},
        {"short material",
         head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;; } } }",
         D3DXERR_INVALIDDATA},
        {"unclosed object", head + "Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3; 0,1,2;;", D3DXERR_INVALIDDATA},
        {"unterminated string", head + "TextureFilename { \"abc", D3DXERR_INVALIDDATA},
        {"stray character", head + "Mesh { 3; @ }", D3DXERR_INVALIDDATA},
        {"nesting bomb", head + bomb, D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases) {
        XMeshData d;
        EXPECT_EQ(c.expected, parse(c.text, d)) << c.name;
        // A refused file must leave no faces behind, even when the fault comes after a complete
        // face list, as with the unresolved material.
        EXPECT_EQ(0u, d.faceCount()) << c.name;
    }
}

// Every prefix of a binary file, and every single corrupted byte of its
// first part, parses or fails without touching memory outside the input.
TEST(XFile, TruncatedAndCorruptedBinary)
{
    std::vector<XMeshFixture> meshes{quadWithFan()};
    Bytes full = d3dx8test::WriteXBinary(meshes);
    XMeshData d;
    // Establishes that the intact bytes load, since otherwise the failures below would prove
    // nothing.
    ASSERT_EQ(S_OK, parse(full, d));
    // Runs from the empty input up to the file without its last byte. Any failure code will do,
    // but none of these may succeed. The same mesh object is passed in throughout, so it already
    // holds earlier results when a parse begins.
    for (size_t n = 0; n < full.size(); ++n) {
        HRESULT hr = parse(Bytes(full.begin(), full.begin() + n), d);
        EXPECT_TRUE(FAILED(hr)) << "prefix " << n;
    }
    // Begins after the 16-byte header, made up of the magic, version, format and float size, and
    // goes on to the last byte of the file.
    for (size_t i = 16; i < full.size(); ++i) {
        Bytes bad = full;
        // XOR with a nonzero value is certain to change the byte: 0x00 becomes 0xA5 and 0x03
        // becomes 0xA6.
        bad[i] ^= 0xA5;
        HRESULT hr = parse(bad, d);
        EXPECT_TRUE(hr == S_OK || hr == D3DXERR_INVALIDDATA || hr == D3DXERR_LOADEDMESHASNODATA) << i;
        // A changed coordinate or name can still form a valid file, so success is allowed, but
        // then the indices must stay inside the vertex list.
        if (SUCCEEDED(hr)) {
            for (uint32_t idx : d.indices)
                ASSERT_LT(idx, d.vertexCount());
        }
    }
}

TEST(XFile, CorruptCompressedFileFails)
{
    std::string dir = d3dx8test::TestDataDir();
    TW_REQUIRE_TESTDATA(!dir.empty(), "the test data folder");
    Bytes b;
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "/xfiles/OV_GetNextToken", b));
    XMeshData d;
    // Here a single code is accepted, unlike the flipped bytes above, where loading or finding no
    // mesh is also a valid outcome.
    EXPECT_EQ(D3DXERR_INVALIDDATA, parse(b, d));
}

// ---- The public corpus ------------------------------------------------------

std::string corpusXDir()
{
    const std::string base = d3dx8test::TestDataDir();
    Bytes probe;
    // Reading a known file serves as the test for the folder. An empty base ends the condition
    // before any path is built from it. The result ends in a slash so callers can append a file
    // name directly, and an empty string means there is no corpus.
    return !base.empty() && d3dx8test::ReadFile(base + "/corpus/xfiles/SOURCES.md", probe) ? base + "/corpus/xfiles/"
                                                                                           : std::string();
}

// Every file of the corpus: the counts of the valid ones (the faces as assimp
// counts them too, vertices after normals split them), and the code for the
// cut, forged and empty ones.
TEST(XFileCorpus, EveryFileLoadsOrIsRefused)
{
    const std::string dir = corpusXDir();
    // The skip macro returns from the test, so nothing below runs with an empty path.
    if (dir.empty())
        GTEST_SKIP() << "X-file corpus absent: neither TW_TESTDATA nor ../shared/testdata holds corpus/xfiles";
    // Refused files carry zero counts because the same checks run on them: a failed parse must
    // leave no faces, vertices or materials. Where a file's triangles share no vertices, the count
    // is three per face, as with the sky sphere: 760 faces and 2280 vertices.
    struct Case {
        const char* file;
        HRESULT result;
        size_t faces, vertices, materials;
    } cases[] = {
        {"derived-Dwarf-bzip-cut50.x", D3DXERR_INVALIDDATA, 0, 0, 0},
        {"derived-bigship1-cut60.x", D3DXERR_INVALIDDATA, 0, 0, 0},
        {"derived-car-tzip.x", S_OK, 1850, 1860, 5},
        {"derived-heli-crlf.x", S_OK, 793, 780, 9},
        {"derived-sphere0-hugecount.x", D3DXERR_INVALIDDATA, 0, 0, 0},
        {"derived-teapot-bin64.x", S_OK, 2256, 1178, 1},
        {"derived-tiger-tzip64.x", S_OK, 602, 303, 1},
        {"derived-tiny-cut40.x", D3DXERR_INVALIDDATA, 0, 0, 0},
        {"dxsdk-Airplane-airplane_2.x", S_OK, 596, 1282, 8},
        {"dxsdk-ChairScene-room.x", S_OK, 933, 1583, 4},
        {"dxsdk-CloudBox-skysphere.x", S_OK, 760, 2280, 1},
        {"dxsdk-Crypt-vinestart.x", S_OK, 1392, 4176, 1},
        {"dxsdk-Dwarf-Dwarf.x", S_OK, 5270, 15806, 9},
        {"dxsdk-Dwarf-DwarfWithEffectInstance.x", S_OK, 5270, 15806, 9},
        {"dxsdk-EffectParam-car2.x", S_OK, 47003, 141009, 5},
        {"dxsdk-HDRCubeMap-room.x", S_OK, 24, 34, 3},
        {"dxsdk-IrradianceVolume-acropolis_sky.x", S_OK, 240, 137, 1},
        {"dxsdk-Lobby-lobby_skybox.x", S_OK, 12, 24, 6},
        {"dxsdk-PRT_Demo-LandShark.x", S_OK, 22035, 22915, 1},
        {"dxsdk-PRT_Demo-cube_on_plane.x", S_OK, 1073, 598, 2},
        {"dxsdk-PixelMotionBlur-quad.x", S_OK, 2, 4, 1},
        {"dxsdk-Scanner-scannerarm.x", S_OK, 6104, 18312, 1},
        {"dxsdk-ShadowMap-spotlight.x", S_OK, 64, 53, 1},
        {"dxsdk-StateManager-rock.x", S_OK, 445, 285, 2},
        {"dxsdk-StateManager-scene.x", D3DXERR_LOADEDMESHASNODATA, 0, 0, 0},
        {"dxsdk-Tiger-tiger.x", S_OK, 602, 303, 1},
        {"dxsdk-Tiny-tiny.x", S_OK, 6841, 4432, 1},
        {"dxsdk-misc-Cube.x", S_OK, 12, 24, 1},
        {"dxsdk-misc-ball.x", S_OK, 224, 672, 1},
        {"dxsdk-misc-bigship1.x", S_OK, 8686, 4647, 5},
        {"dxsdk-misc-car.x", S_OK, 1850, 1860, 5},
        {"dxsdk-misc-cell.x", S_OK, 12, 24, 3},
        {"dxsdk-misc-heli.x", S_OK, 793, 780, 9},
        {"dxsdk-misc-mslogo.x", S_OK, 2668, 2854, 1},
        {"dxsdk-misc-shapes1.x", S_OK, 4136, 2814, 1},
        {"dxsdk-misc-skullocc.x", S_OK, 60339, 31076, 1},
        {"dxsdk-misc-sphere0.x", S_OK, 108, 56, 1},
        {"dxsdk-misc-teapot.x", S_OK, 2256, 1178, 1},
        {"irrlicht-earth.x", S_OK, 4512, 2307, 1},
        {"irrlichtmt-coolguy_opt.x", S_OK, 136, 272, 1},
        {"wine-d3dx9-box_xfile.x", S_OK, 12, 24, 2},
        {"wine-d3dx9-framed_xfile.x", S_OK, 3, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes bytes;
        ASSERT_TRUE(d3dx8test::ReadFile(dir + c.file, bytes));
        XMeshData d;
        // A wrong code ends the whole test at this file, so the rows after it are not tried; the
        // trace above names the file concerned.
        ASSERT_EQ(c.result, parse(bytes, d));
        EXPECT_EQ(c.faces, d.faceCount());
        EXPECT_EQ(c.vertices, d.vertexCount());
        EXPECT_EQ(c.materials, d.materials.size());
        for (uint32_t i : d.indices)
            ASSERT_LT(i, d.vertexCount());
        // No minimum of 1 here, unlike in the test of the public files: a mesh with triangles must
        // come with at least one material.
        for (uint32_t a : d.attributes)
            ASSERT_LT(a, d.materials.size());
    }
}

// The same model re-encoded (compressed text, 64-bit binary, CR LF) reads the same.
TEST(XFileCorpus, ReencodedTwinsAgree)
{
    const std::string dir = corpusXDir();
    if (dir.empty())
        GTEST_SKIP() << "X-file corpus absent";
    // The re-encoded file comes first and its source second, and both must load before they are
    // compared.
    const std::pair<const char*, const char*> twins[] = {
        {"derived-car-tzip.x", "dxsdk-misc-car.x"},
        {"derived-heli-crlf.x", "dxsdk-misc-heli.x"},
        {"derived-teapot-bin64.x", "dxsdk-misc-teapot.x"},
        {"derived-tiger-tzip64.x", "dxsdk-Tiger-tiger.x"},
    };
    for (const auto& [derived, source] : twins) {
        SCOPED_TRACE(derived);
        Bytes a, b;
        ASSERT_TRUE(d3dx8test::ReadFile(dir + derived, a));
        ASSERT_TRUE(d3dx8test::ReadFile(dir + source, b));
        XMeshData x, y;
        ASSERT_EQ(S_OK, parse(a, x));
        ASSERT_EQ(S_OK, parse(b, y));
        // Exact comparison holds for the 64-bit forms too, since a double represents any float
        // exactly and narrowing it gives the same float back.
        expectSame(x, y);
    }
}

// Wine's d3dx9 tests record the native library placing the framed file's three
// meshes at z = 0, 2 and 5: the first before any matrix, the others after one
// and after two.
TEST(XFileCorpus, FramedFileMatricesAccumulate)
{
    const std::string dir = corpusXDir();
    if (dir.empty())
        GTEST_SKIP() << "X-file corpus absent";
    Bytes bytes;
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "wine-d3dx9-framed_xfile.x", bytes));
    XMeshData d;
    ASSERT_EQ(S_OK, parse(bytes, d));
    ASSERT_EQ(9u, d.vertexCount());
    const float z[3] = {0.0f, 2.0f, 5.0f};
    // Three vertices per mesh, so v / 3 picks the mesh and v * 3 + 2 the z coordinate: vertex 4
    // belongs to mesh 1 and expects positions[14] to be 2.
    for (size_t v = 0; v < 9; ++v)
        EXPECT_EQ(z[v / 3], d.positions[v * 3 + 2]) << "vertex " << v;
    // The file's only material stands outside any mesh: the meshes take the default.
    ASSERT_EQ(1u, d.materials.size());
    EXPECT_EQ(1.0f, d.materials[0].diffuse[0]);
    EXPECT_FALSE(d.materials[0].hasTexture);
}

} // namespace
