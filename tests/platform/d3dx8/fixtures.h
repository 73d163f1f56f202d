// Fixtures built in memory for the d3dx8 tests, fuzz seeds and benchmark:
// JPEG and PNG images through the codecs' encoders, and X files written in
// text or binary form from one description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx8test {

using Bytes = std::vector<unsigned char>;

// A w x h colour (or grey) picture with gradients and edges, so that every
// JPEG stage has work to do.
Bytes MakeJpeg(int width, int height, bool progressive, int quality = 90, bool grey = false);

// The same writer with the coding choices the decoder tests need.
struct JpegOptions {
    int width = 48, height = 64;
    int quality = 90;
    bool progressive = false, grey = false, arithmetic = false;
    unsigned restartRows = 0; // a restart marker after every so many rows of blocks
    // Four channels of ink (Adobe's inverted CMYK, 255 meaning none) from `ink`,
    // stored as such or as YCCK, every channel at full resolution.
    enum class Inks { None, Cmyk, Ycck } inks = Inks::None;
    unsigned char (*ink)(int x, int y, int channel) = nullptr;
};
Bytes MakeJpeg(const JpegOptions& options);
Bytes MakePng(int width, int height, bool alpha);
// A 3 x 2 BMP of the given depth from its palette and stored rows (bottom-up unless topDown).
Bytes MakeBmp(int bpp, bool topDown, const std::vector<uint32_t>& palette, const std::vector<unsigned char>& rows);

struct XFace {
    std::vector<uint32_t> indices;
};

struct XMeshFixture {
    std::string name;
    std::vector<float> positions; // x, y, z
    std::vector<XFace> faces;
    std::vector<float> normals; // optional: x, y, z per normal
    std::vector<XFace> normalFaces; // one per face when normals are given
    std::vector<float> texcoords; // optional: u, v per vertex
    std::vector<uint32_t> faceMaterials; // optional: material per face
    int materialCount = 0; // inline materials, grey, with texture names "tex<i>.png"
    bool frame = false; // wrap in a frame holding `matrix`
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

std::string WriteXText(const std::vector<XMeshFixture>& meshes);
Bytes WriteXBinary(const std::vector<XMeshFixture>& meshes, bool doubles = false);

// A closed tube of rings x segments quads (split into triangles), with
// normals and texture coordinates: stands in for the embedded meshes.
XMeshFixture MakeTube(const std::string& name, int rings, int segments, float radius, float length);

} // namespace d3dx8test
