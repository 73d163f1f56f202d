// Properties of each committed media file that the program and its loaders
// rely on: image sizes and JPEG modes, a seamless sky with a level horizon,
// the atlas's sail-cloth area, the X files' structure, counts and extents, the
// surf's header, loop point and swelling breaks, the effect's text and line
// ends, and the icon theme's pictures.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/media/media_test_support.h"
#include "tests/support/test_data.h"
#include "tools/mediagen/image_io.h"

namespace {

using media_test::ReadMediaFile;
using media_test::XObject;

// Decodes or parses the program's media files and compares sizes, counts and measured properties
// with fixed limits. The program's own files come in through ReadMediaFile; pictures then pass
// through Decode, X files through the media_test readers into object trees that CheckMesh and Box
// examine, and the sound through Le into signed samples. The effect text and the icons are checked
// on their bytes. The sky tests share six faces decoded once for their suite, while the surf tests
// load their file anew for each test.
struct Decoded {
    int width = 0, height = 0, components = 0;
    bool progressive = false;
    mediagen::Image image;
    // Gives the first three components as doubles, so that callers can subtract and average them
    // directly.
    std::array<double, 3> At(int x, int y) const
    {
        const uint8_t* p = image.At(x, y);
        return {double(p[0]), double(p[1]), double(p[2])};
    }
    // The weights add up to 1, so the result keeps the 0 to 255 scale: a grey of 100, 100, 100
    // gives 100.
    double Luma(int x, int y) const
    {
        const auto c = At(x, y);
        return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    }
};

// The sizes come from the decoded image, the component count and JPEG mode from the decoder's
// info. On failure the four plain fields of out keep their former values.
bool Decode(const std::vector<uint8_t>& bytes, Decoded* out)
{
    mediagen::JpegInfo info;
    if (!mediagen::DecodeJpeg(bytes, &out->image, &info))
        return false;
    out->width = out->image.width;
    out->height = out->image.height;
    out->components = info.components;
    out->progressive = info.progressive;
    return true;
}

// The order is that of the cube-map faces, +x, -x, +y, -y, +z, -z, and the index doubles as the
// face number in CubeAddress and SelectTexel. Adding 107 to it gives the number in the file name,
// which the failure messages use.
const char* const kSkyFiles[6] = {"sky_107_posx.jpg", "sky_108_negx.jpg", "sky_109_posy.jpg",
                                  "sky_110_negy.jpg", "sky_111_posz.jpg", "sky_112_negz.jpg"};

TEST(MediaImages, SizesComponentsAndJpegModes)
{
    struct Case {
        const char* file;
        bool progressive;
    };
    // Only the +y face is expected not to be progressive.
    const Case cases[] = {
        {kSkyFiles[0], true}, {kSkyFiles[1], true}, {kSkyFiles[2], false},         {kSkyFiles[3], true},
        {kSkyFiles[4], true}, {kSkyFiles[5], true}, {"yacht_atlas_141.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Decoded image;
        ASSERT_TRUE(Decode(ReadMediaFile(c.file), &image));
        EXPECT_EQ(image.width, 512);
        EXPECT_EQ(image.height, 512);
        EXPECT_EQ(image.components, 3);
        EXPECT_EQ(image.progressive, c.progressive);
    }
}

class SkyFaces : public ::testing::Test {
protected:
    // Decoding six 512 by 512 pictures is done once for the suite; the tests only read them.
    static void SetUpTestSuite()
    {
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(Decode(ReadMediaFile(kSkyFiles[i]), &faces[i]));
    }
    static Decoded faces[6];
};
Decoded SkyFaces::faces[6];

// The cube-map face table: lookup address of face f at s, t in [-1, 1].
std::array<double, 3> CubeAddress(int f, double s, double t)
{
    // SelectTexel undoes this mapping. Face 0 at s = 0.5, t = 0 gives (1, 0, -0.5); there x is the
    // largest part, so face 0 comes back with s = 0.5 and column 1.5 * 256 = 384.
    switch (f) {
    case 0: return {1, -t, -s};
    case 1: return {-1, -t, s};
    case 2: return {s, 1, t};
    case 3: return {s, -1, -t};
    case 4: return {s, -t, 1};
    default: return {-s, -t, -1};
    }
}

// Which face and texel an address selects.
void SelectTexel(std::array<double, 3> c, int* face, int* x, int* y)
{
    // The largest magnitude picks the face; on a tie x goes before y and y before z.
    const double ax = std::fabs(c[0]), ay = std::fabs(c[1]), az = std::fabs(c[2]);
    // Here m is that largest magnitude, and dividing by it brings s and t into [-1, 1]. Adding 1
    // and multiplying by 256 gives the texel; a value of exactly 1 would give 512, hence the clamp
    // to 511.
    double s, t, m;
    if (ax >= ay && ax >= az) {
        *face = c[0] > 0 ? 0 : 1;
        m = ax;
        s = c[0] > 0 ? -c[2] : c[2];
        t = -c[1];
    } else if (ay >= az) {
        *face = c[1] > 0 ? 2 : 3;
        m = ay;
        s = c[0];
        t = c[1] > 0 ? c[2] : -c[2];
    } else {
        *face = c[2] > 0 ? 4 : 5;
        m = az;
        s = c[2] > 0 ? c[0] : -c[0];
        t = -c[1];
    }
    *x = std::clamp(static_cast<int>((s / m + 1.0) * 256.0), 0, 511);
    *y = std::clamp(static_cast<int>((t / m + 1.0) * 256.0), 0, 511);
}

TEST_F(SkyFaces, EdgesMeetTheirNeighboursWithoutSeams)
{
    // Each edge texel against the texel just across the edge on the neighbouring face.
    for (int f = 0; f < 6; ++f) {
        for (int edge = 0; edge < 4; ++edge) {
            double sum = 0.0;
            for (int k = 0; k < 512; ++k) {
                // The centre of texel k, from about -0.998 for k = 0 to 0.998 for k = 511. It
                // never reaches 1, so a step over one edge cannot slip round a corner to a third
                // face.
                const double along = (k + 0.5) / 256.0 - 1.0;
                // The centres of the last texel on the face and of the one that would follow it,
                // about 0.998 and 1.002. Past 1 another axis becomes the largest: on face 0, s =
                // 1.002 gives z = -1.002, which selects face 5, column 0.
                const double inside = 511.5 / 256.0 - 1.0, outside = 512.5 / 256.0 - 1.0;
                double s0, t0, s1, t1;
                switch (edge) {
                case 0: s0 = inside, t0 = along, s1 = outside, t1 = along; break; // right
                case 1: s0 = -inside, t0 = along, s1 = -outside, t1 = along; break; // left
                case 2: s0 = along, t0 = inside, s1 = along, t1 = outside; break; // bottom
                default: s0 = along, t0 = -inside, s1 = along, t1 = -outside; break; // top
                }
                int g, x1, y1, g0, x0, y0;
                SelectTexel(CubeAddress(f, s0, t0), &g0, &x0, &y0);
                SelectTexel(CubeAddress(f, s1, t1), &g, &x1, &y1);
                // These two check the geometry itself: the inner point must return to its own face
                // and the outer one must land on another.
                ASSERT_EQ(g0, f);
                ASSERT_NE(g, f);
                const auto a = faces[f].At(x0, y0), b = faces[g].At(x1, y1);
                sum += (std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2])) / 3.0;
            }
            // The mean difference per channel over the 512 texels of one edge, so a few unlike
            // texels pass but a visible step along the whole edge does not.
            EXPECT_LT(sum / 512.0, 5.0) << "face " << 107 + f << " edge " << edge;
        }
    }
}

TEST_F(SkyFaces, HorizonLiesLevelOnTheEquatorOfTheSideFaces)
{
    // Below the horizon the faces show the far sea, the sky mirrored, so the horizon is a soft
    // ridge: brightest at the equator, the haze darkening upwards into the sky and downwards into
    // the sea, and the sky a little brighter than the sea just below it. At every column.
    auto rows = [&](int f, int x, int y0) {
        // Averages a block 8 texels wide and 4 high, 32 in all, so that JPEG noise in single
        // texels does not decide the result.
        double sum = 0.0;
        for (int y = y0; y < y0 + 4; ++y)
            for (int i = 0; i < 8; ++i)
                sum += faces[f].Luma(x + i, y);
        return sum / 32.0;
    };
    // Only the four side faces are cut by the equator; faces 2 and 3 are the top and the bottom.
    for (int f : {0, 1, 4, 5}) {
        // Six columns, 16, 112, 208, 304, 400 and 496. The last block ends at 503, still inside
        // the picture.
        for (int x = 16; x < 512; x += 96) {
            SCOPED_TRACE(testing::Message() << "face " << 107 + f << " column " << x);
            // Rows 244-247 and 250-253 above the equator, their mirror images 264-267 and 258-261 below.
            const double sky = rows(f, x, 244), skyAtHorizon = rows(f, x, 250);
            // The equator lies between rows 255 and 256, so row y mirrors to 511 - y: 250 to 261
            // and 253 to 258.
            const double seaAtHorizon = rows(f, x, 258), sea = rows(f, x, 264);
            EXPECT_GT(skyAtHorizon - sky, 1.0);
            EXPECT_GT(seaAtHorizon - sea, 1.0);
            EXPECT_GT(skyAtHorizon - seaAtHorizon, 2.0);
        }
    }
}

TEST_F(SkyFaces, BottomFaceIsDarkAndTheSameInAnyQuarterTurn)
{
    // The box draws the bottom image a quarter turn from the cube map's bottom face;
    // an image that does not change under that turn keeps the two in agreement.
    const Decoded& bottom = faces[3];
    double mean = 0.0, diff = 0.0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            mean += bottom.Luma(x, y);
            // Each texel is compared with the one a quarter turn away: (0, 0) with (511, 0), and
            // that with (511, 511). Agreement under one quarter turn carries over to the half and
            // three-quarter turns.
            diff += std::fabs(bottom.Luma(x, y) - bottom.Luma(511 - y, x));
        }
    EXPECT_LT(mean / (512.0 * 512.0), 70.0);
    EXPECT_LT(diff / (512.0 * 512.0), 2.0);
}

TEST(MediaImages, AtlasSailClothAreaIsPaleCloth)
{
    Decoded atlas;
    ASSERT_TRUE(Decode(ReadMediaFile("yacht_atlas_141.jpg"), &atlas));
    double sum = 0.0, saturation = 0.0;
    int n = 0;
    // Texels strictly inside the area: rows 134 to 270, since 0.26 * 512 = 133.12 and 0.53 * 512 =
    // 271.36, and columns 118 to 505. The sail's texture coordinates are held to the same limits
    // further down, so the two must change together.
    for (int y = static_cast<int>(0.26 * 512) + 1; y < static_cast<int>(0.53 * 512); ++y)
        for (int x = static_cast<int>(0.23 * 512) + 1; x < static_cast<int>(0.99 * 512); ++x, ++n) {
            const auto c = atlas.At(x, y);
            sum += atlas.Luma(x, y);
            // The spread between the strongest and weakest channel, which is 0 for pure grey.
            saturation += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
        }
    EXPECT_GT(sum / n, 200.0);
    EXPECT_LT(saturation / n, 30.0);
}

// ---- X files -----------------------------------------------------------------

struct MeshView {
    uint32_t vertices = 0, faces = 0;
    std::vector<std::array<uint32_t, 3>> triangles;
    // Points into the mesh object that was checked, so the view must not outlive it. It stays null
    // if the counts were not there.
    const std::vector<float>* positions = nullptr;
};

// Checks one Mesh object's members and returns its counts; fails the test on a malformed mesh.
MeshView CheckMesh(const XObject& mesh)
{
    MeshView view;
    EXPECT_EQ(mesh.type, "Mesh");
    if (mesh.ints.size() < 2) {
        ADD_FAILURE() << "mesh " << mesh.name << " has no counts";
        return view;
    }
    // The integers are laid out as vertex count, face count, then four per face: the corner count
    // and three vertex indices. Face 1 therefore starts at ints[6].
    view.vertices = mesh.ints[0];
    view.faces = mesh.ints[1];
    view.positions = &mesh.floats;
    EXPECT_EQ(mesh.floats.size(), 3u * view.vertices) << mesh.name;
    EXPECT_EQ(mesh.ints.size(), 2u + 4u * view.faces) << mesh.name << ": every face a triangle";
    // The size checks above do not stop the function, so the loop also watches the real length of
    // the list.
    for (uint32_t f = 0; f < view.faces && 2 + 4 * f + 3 < mesh.ints.size(); ++f) {
        const uint32_t* p = &mesh.ints[2 + 4 * f];
        EXPECT_EQ(p[0], 3u);
        for (int k = 1; k <= 3; ++k)
            EXPECT_LT(p[k], view.vertices) << mesh.name << " face " << f;
        view.triangles.push_back({p[1], p[2], p[3]});
    }
    // A loader that compacts the mesh would drop unused vertices and change the counts.
    std::vector<bool> used(view.vertices, false);
    // Indices outside the vertex range have already been reported and are skipped here, since they
    // would write past the flags.
    for (const auto& t : view.triangles)
        for (uint32_t v : t)
            if (v < view.vertices)
                used[v] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << mesh.name << ": unused vertices";
    const XObject* normals = mesh.Child("MeshNormals");
    const XObject* uvs = mesh.Child("MeshTextureCoords");
    EXPECT_NE(normals, nullptr) << mesh.name;
    EXPECT_NE(uvs, nullptr) << mesh.name;
    if (normals && !normals->ints.empty()) {
        // One normal per vertex, so the normals' count has to equal the mesh's own.
        EXPECT_EQ(normals->ints[0], view.vertices);
        EXPECT_EQ(normals->floats.size(), 3u * normals->ints[0]);
        for (size_t i = 0; i + 2 < normals->floats.size(); i += 3) {
            const double l = std::hypot(normals->floats[i], normals->floats[i + 1], normals->floats[i + 2]);
            EXPECT_NEAR(l, 1.0, 1e-3) << mesh.name << " normal " << i / 3;
        }
        // The normals carry a face list of the same shape as the mesh's: two counts, then four
        // integers per face.
        EXPECT_EQ(normals->ints.size(), 2u + 4u * view.faces);
        if (normals->ints.size() >= 2) {
            EXPECT_EQ(normals->ints[1], view.faces);
        }
    }
    if (uvs && !uvs->ints.empty()) {
        // Texture coordinates have no face list; they are matched to the vertices by position, two
        // floats each.
        EXPECT_EQ(uvs->ints[0], view.vertices);
        EXPECT_EQ(uvs->floats.size(), 2u * view.vertices);
    }
    return view;
}

struct Box {
    // Starts inside out, so the first point added sets both ends on every axis. A box that got no
    // points keeps these values and fails ExpectNear.
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    void Add(const std::vector<float>& xyz)
    {
        for (size_t i = 0; i + 2 < xyz.size(); i += 3)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], double(xyz[i + k]));
                hi[k] = std::max(hi[k], double(xyz[i + k]));
            }
    }
    // The array references fix the length at three, so a bound with too many values does not
    // compile.
    void ExpectNear(const double (&elo)[3], const double (&ehi)[3]) const
    {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], elo[k], 0.05) << "axis " << k;
            EXPECT_NEAR(hi[k], ehi[k], 0.05) << "axis " << k;
        }
    }
};

// Looks at the object itself and then at its children to any depth, so a nested object is found as
// well.
bool HasObject(const XObject& o, const std::string& type)
{
    if (o.type == type)
        return true;
    return std::any_of(o.children.begin(), o.children.end(), [&](const XObject& c) { return HasObject(c, type); });
}

TEST(MediaMeshes, ReaderFindsTheMeshOfAForeignBinaryFile)
{
    // Guards the test's own reader against reading only what our writer writes.
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen((twtest::TestDataFolder() + "/xfiles/test_cube_binary.x").c_str(), "rb");
        TW_REQUIRE_TESTDATA(f, "xfiles/test_cube_binary.x");
        // An int rather than a byte, because EOF must stay distinct from the byte 0xFF.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    std::vector<XObject> objects;
    ASSERT_TRUE(media_test::ReadBinaryX(bytes, &objects));
    const XObject* mesh = nullptr;
    // Holds pointers into objects, which must not change while the walk goes on. The mesh may sit
    // at any depth in such a file.
    std::vector<const XObject*> stack;
    for (const XObject& o : objects)
        stack.push_back(&o);
    while (!stack.empty() && !mesh) {
        const XObject* o = stack.back();
        stack.pop_back();
        if (o->type == "Mesh")
            mesh = o;
        for (const XObject& c : o->children)
            stack.push_back(&c);
    }
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(mesh->ints.size(), 2u);
    // A cube with separate corners for each side: 6 * 4 = 24 vertices and 6 * 2 = 12 triangles.
    EXPECT_EQ(mesh->ints[0], 24u);
    EXPECT_EQ(mesh->ints[1], 12u);
}

TEST(MediaMeshes, YachtIsThreeTopLevelMeshesWithTheListedCountsAndExtents)
{
    const std::vector<uint8_t> bytes = ReadMediaFile("yacht_140.x");
    // Fatal, because the next line takes the first 16 bytes.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "xof 0303bin 0032");
    std::vector<XObject> objects;
    ASSERT_TRUE(media_test::ReadBinaryX(bytes, &objects));
    ASSERT_EQ(objects.size(), 3u);
    const char* names[3] = {"obj0", "Box01", "ChamferCyl01"};
    // One box takes in the whole yacht, the other only the second and third meshes.
    Box all, boom;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(objects[i].name, names[i]);
        EXPECT_FALSE(HasObject(objects[i], "MeshMaterialList"));
        EXPECT_FALSE(HasObject(objects[i], "Material"));
        const MeshView mesh = CheckMesh(objects[i]);
        EXPECT_GT(mesh.faces, 0u);
        // Exact counts are asked of the first mesh only; the others need at least one face.
        if (i == 0) {
            EXPECT_EQ(mesh.vertices, 1323u);
            EXPECT_EQ(mesh.faces, 1066u);
        }
        all.Add(objects[i].floats);
        if (i > 0)
            boom.Add(objects[i].floats);
        // A missing coordinate object was already reported by CheckMesh, so the loop merely guards
        // against null.
        const XObject* uvs = objects[i].Child("MeshTextureCoords");
        for (size_t k = 0; uvs && k < uvs->floats.size(); ++k)
            EXPECT_TRUE(uvs->floats[k] >= 0.0f && uvs->floats[k] <= 1.0f) << "coordinate " << k;
    }
    all.ExpectNear({-8.3, 3.4, -29.4}, {14.3, 77.1, 26.2});
    EXPECT_NEAR(boom.hi[0], 14.3, 0.05) << "the boom reaches out along +x";
}

TEST(MediaMeshes, SailIsOneMeshInAnIdentityFrameWithOneGreyMaterial)
{
    const std::vector<uint8_t> bytes = ReadMediaFile("sail_139.x");
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "xof 0303txt 0032");
    std::vector<XObject> objects;
    ASSERT_TRUE(media_test::ReadTextX(bytes, &objects));
    ASSERT_EQ(objects.size(), 1u);
    const XObject& frame = objects[0];
    EXPECT_EQ(frame.type, "Frame");
    const XObject* matrix = frame.Child("FrameTransformMatrix");
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->floats.size(), 16u);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, which holds ones; the rest
    // must be exactly zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix->floats[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    // Also makes sure that there is a Mesh child to dereference on the line after.
    ASSERT_EQ(
        std::count_if(frame.children.begin(), frame.children.end(), [](const XObject& c) { return c.type == "Mesh"; }),
        1);
    const XObject& mesh = *frame.Child("Mesh");
    const MeshView view = CheckMesh(mesh);
    EXPECT_EQ(view.vertices, 91u);
    EXPECT_EQ(view.faces, 150u);

    const XObject* list = mesh.Child("MeshMaterialList");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->ints.size(), 2u);
    // One material, and one material index for each of the 150 faces.
    EXPECT_EQ(list->ints[0], 1u);
    EXPECT_EQ(list->ints[1], 150u);
    ASSERT_EQ(list->children.size(), 1u);
    const XObject& material = list->children[0];
    EXPECT_EQ(material.type, "Material");
    ASSERT_GE(material.floats.size(), 4u);
    // Red, green and blue are equal, which makes the colour a grey.
    EXPECT_EQ(material.floats[0], material.floats[1]);
    EXPECT_EQ(material.floats[1], material.floats[2]);
    EXPECT_FALSE(HasObject(material, "TextureFilename"));
    EXPECT_TRUE(material.strings.empty());

    Box box;
    box.Add(mesh.floats);
    box.ExpectNear({0.0, 19.0, -4.5}, {13.6, 70.0, 1.6});
    const XObject* uvs = mesh.Child("MeshTextureCoords");
    ASSERT_NE(uvs, nullptr);
    // Keeps the sail on the cloth area of the atlas that AtlasSailClothAreaIsPaleCloth measures;
    // the 1e-5 of slack allows for float rounding.
    for (size_t k = 0; k + 1 < uvs->floats.size(); k += 2) {
        EXPECT_TRUE(uvs->floats[k] >= 0.23f - 1e-5f && uvs->floats[k] <= 0.99f + 1e-5f) << k;
        EXPECT_TRUE(uvs->floats[k + 1] >= 0.26f - 1e-5f && uvs->floats[k + 1] <= 0.53f + 1e-5f) << k;
    }
}

TEST(MediaMeshes, SailHasACamberNotAFlatSheet)
{
    std::vector<XObject> objects;
    ASSERT_TRUE(media_test::ReadTextX(ReadMediaFile("sail_139.x"), &objects));
    ASSERT_EQ(objects.size(), 1u);
    const XObject* mesh = objects[0].Child("Mesh");
    ASSERT_NE(mesh, nullptr);
    // Distance of every vertex from the plane through luff and foot: a flat sheet stays near 0.
    const std::vector<float>& p = mesh->floats;
    // Fatal, because corner reads the first vertex without asking whether there is one.
    ASSERT_GE(p.size(), 3u * 91);
    // Corners found by position, not by vertex order: tack low at the mast, clew far out, head at the top.
    auto corner = [&](auto score) {
        // Both best and i are float indices that move in steps of three, not vertex numbers. On
        // equal scores the earlier vertex stays.
        size_t best = 0;
        for (size_t i = 0; i + 2 < p.size(); i += 3)
            if (score(&p[i]) > score(&p[best]))
                best = i;
        return std::array<double, 3>{p[best], p[best + 1], p[best + 2]};
    };
    const auto tack = corner([](const float* v) { return -v[0] - v[1]; });
    const auto clew = corner([](const float* v) { return v[0] - v[1]; });
    const auto head = corner([](const float* v) { return v[1]; });
    const std::array<double, 3> a = {head[0] - tack[0], head[1] - tack[1], head[2] - tack[2]};
    const std::array<double, 3> b = {clew[0] - tack[0], clew[1] - tack[1], clew[2] - tack[2]};
    // The cross product of luff and foot is normal to their plane. Dividing a vertex's dot product
    // with it by its length l gives the distance in model units.
    std::array<double, 3> n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double l = std::hypot(n[0], n[1], n[2]);
    double deepest = 0.0;
    for (size_t i = 0; i + 2 < p.size(); i += 3)
        deepest = std::max(
            deepest,
            std::fabs(((p[i] - tack[0]) * n[0] + (p[i + 1] - tack[1]) * n[1] + (p[i + 2] - tack[2]) * n[2]) / l));
    // Between the two limits the sail is clearly curved but not a bag.
    EXPECT_GT(deepest, 0.5);
    EXPECT_LT(deepest, 2.5);
}

// ---- surf --------------------------------------------------------------------

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int width)
{
    // Takes the highest byte first, so the bytes 11 2B (hex) read with width 2 give 0x2B11 =
    // 11025. It does no bounds check; callers test the length beforehand.
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | b[at + i];
    return v;
}

class Surf : public ::testing::Test {
protected:
    void SetUp() override
    {
        wave = ReadMediaFile("surf_145.wav");
        // A 44-byte header and 187000 bytes of data make 93500 samples, about 8.5 seconds. It is
        // fatal because the tests index the header at fixed places.
        ASSERT_EQ(wave.size(), 44u + 187000u);
        // The cast restores the sign: the bytes FF FF read as 65535 and become -1.
        for (size_t i = 44; i + 1 < wave.size(); i += 2)
            samples.push_back(static_cast<int16_t>(Le(wave, i, 2)));
    }
    std::vector<uint8_t> wave;
    std::vector<int> samples;
};

TEST_F(Surf, CanonicalHeaderDescribesMonoPcmAt11025Hz)
{
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first eight bytes: 44 - 8 = 36, plus the data.
    EXPECT_EQ(Le(wave, 4, 4), 36u + 187000u);
    EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le(wave, 16, 4), 16u);
    EXPECT_EQ(Le(wave, 20, 2), 1u); // PCM
    EXPECT_EQ(Le(wave, 22, 2), 1u); // channels
    EXPECT_EQ(Le(wave, 24, 4), 11025u); // samples per second
    // 11025 samples of two bytes each.
    EXPECT_EQ(Le(wave, 28, 4), 22050u); // bytes per second
    EXPECT_EQ(Le(wave, 32, 2), 2u); // block alignment
    EXPECT_EQ(Le(wave, 34, 2), 16u); // bits per sample
    EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
    EXPECT_EQ(Le(wave, 40, 4), 187000u);
}

TEST_F(Surf, LoopPointIsNoLouderThanAnyOrdinaryStep)
{
    std::vector<int> steps;
    for (size_t i = 1; i < samples.size(); ++i)
        steps.push_back(std::abs(samples[i] - samples[i - 1]));
    std::sort(steps.begin(), steps.end());
    // The step that 95 in 100 do not exceed. When the sound loops, the last sample is followed by
    // the first, and that jump must be no larger, or it could be heard as a click.
    const int typical = steps[steps.size() * 95 / 100];
    EXPECT_LE(std::abs(samples.front() - samples.back()), typical);
}

TEST_F(Surf, WavesSurgeAndRunOutRatherThanHissingEvenly)
{
    // Loudness in quarter-second windows: breaking waves make loud and quiet stretches.
    std::vector<double> rms;
    // 2756 samples. 33 whole windows fit into 93500 samples, and the 2552 left at the end are not
    // measured.
    const size_t window = 11025 / 4;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        rms.push_back(std::sqrt(sum / window));
    }
    const auto [quiet, loud] = std::minmax_element(rms.begin(), rms.end());
    EXPECT_GT(*loud / *quiet, 3.0);
    // Not clipped, and no standing offset.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    // The strict limits mean that no sample may touch either end of the 16-bit range.
    EXPECT_GT(*low, -32768);
    EXPECT_LT(*high, 32767);
    double mean = 0.0;
    for (int s : samples)
        mean += s;
    EXPECT_LT(std::fabs(mean / samples.size()), 50.0);
}

TEST_F(Surf, EachBreakSwellsForAtLeastAThirdOfASecondBeforeItsPeak)
{
    // Short-time energy of the change from sample to sample: the break's broadband noise,
    // which the rumble under it would hide. 50 ms windows every 10 ms, around the loop.
    const size_t n = samples.size(), window = 551, hop = 110;
    // One entry per 110 samples, so 93500 / 110 = 850 entries. Each window is 551 samples long and
    // overlaps the ones after it.
    std::vector<double> energy;
    for (size_t start = 0; start < n; start += hop) {
        double sum = 0.0;
        for (size_t k = 0; k < window; ++k) {
            const size_t i = (start + k) % n;
            // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at
            // the first sample, whose predecessor is the last one.
            const double v = samples[i] - samples[(i + n - 1) % n];
            sum += v * v;
        }
        energy.push_back(sum / window);
    }
    const long m = static_cast<long>(energy.size());
    const double step = double(hop) / 11025.0;
    // The remainder of a negative number is negative in C++, so m is added and the remainder taken
    // again: with m = 850, index -1 becomes 849.
    auto at = [&](long i) { return energy[static_cast<size_t>((i % m + m) % m)]; };
    // The shorter way round the loop, in seconds. With m = 850, entries 10 and 840 are 20 steps
    // apart, about 0.2 s, and not 830.
    auto apart = [&](long a, long b) { return std::min((a - b + m) % m, (b - a + m) % m) * step; };
    // The two breaks: the loudest moment, and the loudest at least two seconds from it.
    const long first = std::max_element(energy.begin(), energy.end()) - energy.begin();
    long second = -1;
    for (long i = 0; i < m; ++i)
        if (apart(i, first) > 2.0 && (second < 0 || at(i) > at(second)))
            second = i;
    ASSERT_GE(second, 0);
    for (long peak : {first, second}) {
        SCOPED_TRACE(testing::Message() << "break peaking at " << peak * step << " s");
        double quiet = at(peak);
        // Looks back about 150 entries for the quietest moment before the peak; the index may go
        // below zero, which at allows.
        for (long i = peak - static_cast<long>(1.5 / step); i < peak; ++i)
            quiet = std::min(quiet, at(i));
        ASSERT_GT(at(peak), 4.0 * quiet) << "no break stands out of the surf";
        // Rise time: from a tenth of the way up from the quiet before it to nine tenths.
        const double low = quiet + 0.1 * (at(peak) - quiet), high = quiet + 0.9 * (at(peak) - quiet);
        // Steps back from the peak to the low mark. The walk ends because the quietest entry lies
        // behind the peak and below that mark.
        long from = peak;
        while (at(from) > low)
            --from;
        // Steps forward again to the high mark, at the latest at the peak itself, which lies above
        // it.
        long to = from;
        while (at(to) < high)
            ++to;
        // With steps just under 10 ms the rise has to span at least 31 entries.
        EXPECT_GE((to - from) * step, 0.3);
    }
}

// ---- effect ------------------------------------------------------------------

TEST(MediaEffect, EveryLineEndsWithCarriageReturnAndLineFeed)
{
    const std::vector<uint8_t> text = ReadMediaFile("water_149.fx");
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[text.size() - 2], '\r');
    EXPECT_EQ(text.back(), '\n');
    for (size_t i = 0; i < text.size(); ++i) {
        // The two conditions look at each pair from both sides, so a line feed without its
        // carriage return and the reverse are both reported, with their positions.
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
        if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare carriage return at " << i;
        }
    }
}

TEST(MediaEffect, HoldsTheWaterTechniqueInItsOrder)
{
    const std::vector<uint8_t> bytes = ReadMediaFile("water_149.fx");
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t c : bytes) {
        // Line ends are covered by the test above, so only the line feed splits here. Text after
        // the last line feed would not be collected.
        if (c == '\r')
            continue;
        if (c == '\n') {
            // Indentation is dropped so that the layout may change, but spaces inside a line still
            // count. A line of spaces only becomes empty.
            const size_t first = line.find_first_not_of(' ');
            lines.push_back(first == std::string::npos ? "" : line.substr(first));
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "//");
    EXPECT_EQ(lines[1], "// Water effect");
    EXPECT_EQ(lines[2], "//");
    const char* const ordered[] = {
        "matrix mENV;    // Environment map transform",
        "texture tENV;   // Cubic environment map",
        "technique T0",
        "pass P0",
        "VertexShader = xyz | normal | diffuse;",
        "Lighting         = True;",
        "SpecularEnable   = True;",
        "// Stage0",
        "ColorOp[0]   = BlendDiffuseAlpha;",
        "ColorArg1[0] = Texture;",
        "ColorArg2[0] = Diffuse;",
        "AlphaOp[0]   = SelectArg2;",
        "AlphaArg2[0] = Diffuse;",
        "MinFilter[0] = Linear;",
        "MagFilter[0] = Linear;",
        "MipFilter[0] = Point;",
        "Texture[0] = <tENV>;",
        "TextureTransform[0] = <mENV>;",
        "TextureTransformFlags[0] = Count3;",
        "TexCoordIndex[0] = CameraSpaceReflectionVector;",
        "// Stage1",
        "ColorOp[1] = Disable;",
        "AlphaOp[1] = Disable;",
    };
    // Starts after the three heading lines. The position only moves forward, which is what
    // enforces the order; it stays on a matched line, so neighbouring entries in the list must
    // differ.
    size_t at = 3;
    for (const char* want : ordered) {
        while (at < lines.size() && lines[at] != want)
            ++at;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << want;
        // Once the text has run out, every later entry would fail as well, so only the first one
        // is reported.
        if (at >= lines.size())
            break;
    }
    // Blank lines and braces aside, nothing else stands in the text.
    size_t significant = 0;
    for (const std::string& l : lines)
        significant += !(l.empty() || l == "{" || l == "}");
    // With 23 listed lines and the 3 of the heading the total is 26, so an extra or repeated
    // statement fails even when the order holds.
    EXPECT_EQ(significant, 3u + std::size(ordered));
}

// ---- icon theme --------------------------------------------------------------

uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    // PNG stores numbers with the highest byte first, the opposite of Le. The casts come before
    // the shifts so that a byte of 0x80 or more does not overflow a signed int.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(MediaIcons, ThemePicturesHaveTheirSizesAndMatchTheEmbeddedIcon)
{
    const std::vector<uint8_t> ico = ReadMediaFile("tidewander_101.ico");
    // A 6-byte header and eight directory entries of 16 bytes, 134 in all, which the loop reads at
    // fixed places.
    ASSERT_GE(ico.size(), 6u + 16u * 8u);
    EXPECT_EQ(Le(ico, 2, 2), 1u); // an icon file
    ASSERT_EQ(Le(ico, 4, 2), 8u);
    int entry = 0;
    // The sizes must stand in the order of the icon file's directory, because entry simply counts
    // up along with them.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string edge = std::to_string(size);
        const std::string name = "icons/hicolor/" + edge + "x" + edge + "/apps/tidewander.png";
        SCOPED_TRACE(name);
        const std::vector<uint8_t> png = ReadMediaFile(name);
        // The 8-byte signature and the 25-byte IHDR chunk. Width lies at byte 16, height at 20 and
        // the colour type at 25.
        ASSERT_GE(png.size(), 33u);
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        EXPECT_EQ(Be32(png, 16), uint32_t(size));
        EXPECT_EQ(Be32(png, 20), uint32_t(size));
        EXPECT_EQ(png[25], 6) << "RGBA, so the rounded corners are transparent";
        // The icon file's entry of that size holds the same picture.
        const size_t dir = 6 + 16 * static_cast<size_t>(entry++);
        // The width field is a single byte, so 256 is stored as 0.
        EXPECT_EQ(ico[dir], size == 256 ? 0 : size);
        const size_t bytes = Le(ico, dir + 8, 4), offset = Le(ico, dir + 12, 4);
        // Checked before iterators are made from the offset and length, which come from the file
        // itself.
        ASSERT_LE(offset + bytes, ico.size());
        EXPECT_TRUE(
            std::equal(png.begin(), png.end(), ico.begin() + long(offset), ico.begin() + long(offset + bytes)) &&
            png.size() == bytes);
    }
    const std::vector<uint8_t> svg = ReadMediaFile("icons/hicolor/scalable/apps/tidewander.svg");
    const std::string text(svg.begin(), svg.end());
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("viewBox=\"0 0 256 256\""), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
}

} // namespace
