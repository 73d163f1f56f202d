// Fixture writers: images through libjpeg and libpng, X files in both forms
// from one XMeshFixture, so that the text and binary readers can be held
// against each other.
#include "tests/platform/d3dx8/fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace d3dx8test {
namespace {

// Builds test inputs in memory: JPEG and PNG pictures through the libraries' encoders, BMP files
// byte by byte, and X files from mesh descriptions. The JPEG and PNG writers draw the same
// computed pattern, except where a JPEG takes ink values from its caller. For X files, writeX
// drives one XWriter through header, template, objects and meshes, and the writer alone decides
// whether a call becomes text or binary tokens, so both forms carry the same meshes in the same
// order. MakeTube supplies a mesh description to feed into it.
unsigned char patternValue(int x, int y, int channel, int width, int height)
{
    // Channel 0 ramps from left to right, channel 1 from top to bottom, and channel 2 is a
    // checkerboard of 8-pixel squares valued 200 and 40. With width 48, x = 47 gives 47 * 255 / 47
    // = 255. The divisor falls back to 1 for a picture one pixel wide or high.
    int v = (x * 255 / (width > 1 ? width - 1 : 1)) * (channel == 0) +
            (y * 255 / (height > 1 ? height - 1 : 1)) * (channel == 1) +
            (((x / 8 + y / 8) & 1) ? 200 : 40) * (channel == 2);
    // Inverts a disc around the centre to give a curved edge. At 48 x 64 the limit is 3072 / 16 =
    // 192, a radius just under 14 pixels.
    if (((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2)) < width * height / 16)
        v = 255 - v;
    return static_cast<unsigned char>(v & 255);
}

} // namespace

Bytes MakeJpeg(int width, int height, bool progressive, int quality, bool grey)
{
    JpegOptions o;
    o.width = width;
    o.height = height;
    o.progressive = progressive;
    o.quality = quality;
    o.grey = grey;
    return MakeJpeg(o);
}

Bytes MakeJpeg(const JpegOptions& o)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal error, so there is no failure path to
    // handle below.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and writes its address and size back through these
    // pointers when compression finishes.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(o.width);
    info.image_height = JDIMENSION(o.height);
    const bool inks = o.inks != JpegOptions::Inks::None;
    info.input_components = inks ? 4 : o.grey ? 1 : 3;
    info.in_color_space = inks ? JCS_CMYK : o.grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. This call also resets the
    // coding parameters, so quality, colour space and progression have to come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, o.quality, TRUE);
    if (inks) {
        jpeg_set_colorspace(&info, o.inks == JpegOptions::Inks::Cmyk ? JCS_CMYK : JCS_YCCK);
        // Setting the colour space also sets the sampling factors, and YCCK halves two of its
        // channels in both directions. Putting the factors back to 1 keeps the four inks at full
        // resolution.
        for (int c = 0; c < 4; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    // The scan script is built from the current components and colour space, hence its place after
    // both are settled.
    if (o.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = o.arithmetic;
    info.restart_in_rows = int(o.restartRows);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(o.width) * info.input_components);
    // jpeg_write_scanlines advances next_scanline, which is what moves this loop on.
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < o.width; ++x)
            for (int c = 0; c < info.input_components; ++c)
                row[size_t(x) * info.input_components + c] =
                    inks ? o.ink(x, y, c) : patternValue(x, y, c, o.width, o.height);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    // The size is final only after jpeg_finish_compress, and destroying the compressor does not
    // free the buffer; so the bytes are copied out first and the buffer is freed by hand.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

Bytes MakePng(int width, int height, bool alpha)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    int channels = alpha ? 4 : 3;
    std::vector<unsigned char> pixels(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(size_t(y) * width + x) * channels + c] =
                    c == 3 ? static_cast<unsigned char>((x * 37 + y) & 255) : patternValue(x, y, c, width, height);
    png_alloc_size_t size = 0;
    // With a null destination libpng just reports the size needed; the second call then writes
    // into a buffer of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

Bytes MakeBmp(int bpp, bool topDown, const std::vector<uint32_t>& palette, const std::vector<unsigned char>& rows)
{
    // 14 bytes of file header and 40 of info header. Fields not set below stay 0, among them the
    // compression field, which means plain rows. Numbers are copied in the host's byte order, so
    // this relies on a little-endian machine.
    Bytes b(54, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    b[0] = 'B';
    b[1] = 'M';
    // Offset of the pixel rows: with 16 palette entries it is 54 + 64 = 118.
    put32(10, uint32_t(54 + palette.size() * 4));
    put32(14, 40);
    put32(18, 3);
    // A negative height is how BMP marks rows stored from the top down.
    put32(22, topDown ? uint32_t(-2) : 2u);
    put16(26, 1);
    put16(28, uint16_t(bpp));
    put32(46, uint32_t(palette.size()));
    for (uint32_t p : palette) {
        b.resize(b.size() + 4);
        std::memcpy(&b[b.size() - 4], &p, 4);
    }
    // Rows are taken as given, so the caller supplies them in file order and already padded to
    // four bytes.
    b.insert(b.end(), rows.begin(), rows.end());
    // Written last, when the length of the whole file is known.
    put32(2, uint32_t(b.size()));
    return b;
}

// ---- X files -------------------------------------------------------------

namespace {

// The writer speaks in a few calls; text and binary differ only in how each
// call is spelled.
class XWriter {
public:
    XWriter(bool binary, bool doubles) : binary_(binary), doubles_(doubles) {}

    // All three headers start with the 16 bytes that state version, form and float size; doubles
    // matters in binary form only.
    void header() { raw(binary_ ? (doubles_ ? "xof 0303bin 0064" : "xof 0303bin 0032") : "xof 0303txt 0032\n"); }
    void templateVector()
    {
        if (!binary_) {
            raw("template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n");
            return;
        }
        word(31);
        name("Vector");
        word(10);
        word(5);
        // The id field takes sixteen bytes, here simply counting from 0 to 15.
        for (int i = 0; i < 16; ++i)
            bytes_.push_back(static_cast<unsigned char>(i));
        for (const char* member : {"x", "y", "z"}) {
            word(42);
            name(member);
            word(20);
        }
        word(11);
    }
    // Each open needs a matching close, and objects written between the two are nested inside. An
    // empty objectName leaves the name out.
    void open(const std::string& type, const std::string& objectName)
    {
        if (!binary_) {
            raw(type + (objectName.empty() ? "" : " " + objectName) + " {\n");
            return;
        }
        name(type);
        if (!objectName.empty())
            name(objectName);
        word(10);
    }
    void close()
    {
        if (binary_)
            word(11);
        else
            raw("}\n");
    }
    // Writes one flat list: {3, 0, 1} becomes "3,0,1;" in text, and in binary a list token, the
    // count 3 and three dwords.
    void ints(const std::vector<uint32_t>& v)
    {
        if (!binary_) {
            for (size_t i = 0; i < v.size(); ++i)
                raw(std::to_string(v[i]) + (i + 1 < v.size() ? "," : ";"));
            raw("\n");
            return;
        }
        word(6);
        dword(uint32_t(v.size()));
        for (uint32_t x : v)
            dword(x);
    }
    void floats(const std::vector<float>& v)
    {
        if (!binary_) {
            char buf[64];
            for (size_t i = 0; i < v.size(); ++i) {
                // Nine significant digits bring a float back exactly when parsed, so the text and
                // binary forms yield equal values.
                std::snprintf(buf, sizeof buf, "%.9g%s", v[i], i + 1 < v.size() ? "," : ";");
                raw(buf);
            }
            raw("\n");
            return;
        }
        word(7);
        dword(uint32_t(v.size()));
        for (float f : v) {
            if (doubles_) {
                // Widening to double is exact, so the value does not change. The count above is in
                // elements, whatever their size.
                double d = f;
                append(&d, 8);
            } else {
                append(&f, 4);
            }
        }
    }
    void string(const std::string& s)
    {
        if (!binary_) {
            // Nothing is escaped, so s must not contain a quote.
            raw("\"" + s + "\";\n");
            return;
        }
        word(2);
        dword(uint32_t(s.size()));
        append(s.data(), s.size());
        word(20);
    }

    // Moves the bytes out, so this is the last call to make on a writer.
    Bytes take() { return std::move(bytes_); }

private:
    void raw(const std::string& s) { append(s.data(), s.size()); }
    void append(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void word(uint16_t w) { append(&w, 2); }
    void dword(uint32_t d) { append(&d, 4); }
    void name(const std::string& s)
    {
        word(1);
        dword(uint32_t(s.size()));
        append(s.data(), s.size());
    }

    bool binary_, doubles_;
    Bytes bytes_;
};

void writeFaces(XWriter& w, const std::vector<XFace>& faces)
{
    // The total comes first, then each face as its size and indices. Triangles 0 1 2 and 0 2 3
    // give 2, 3, 0, 1, 2, 3, 0, 2, 3, written as one list.
    std::vector<uint32_t> v{uint32_t(faces.size())};
    for (const XFace& f : faces) {
        v.push_back(uint32_t(f.indices.size()));
        v.insert(v.end(), f.indices.begin(), f.indices.end());
    }
    w.ints(v);
}

void writeMesh(XWriter& w, const XMeshFixture& m)
{
    w.open("Mesh", m.name);
    // The count is derived from three floats per vertex, so positions must hold a multiple of
    // three.
    w.ints({uint32_t(m.positions.size() / 3)});
    w.floats(m.positions);
    writeFaces(w, m.faces);
    if (!m.normals.empty()) {
        w.open("MeshNormals", "");
        w.ints({uint32_t(m.normals.size() / 3)});
        w.floats(m.normals);
        writeFaces(w, m.normalFaces);
        w.close();
    }
    if (!m.texcoords.empty()) {
        w.open("MeshTextureCoords", "");
        w.ints({uint32_t(m.texcoords.size() / 2)});
        w.floats(m.texcoords);
        w.close();
    }
    if (m.materialCount > 0) {
        w.open("MeshMaterialList", "");
        std::vector<uint32_t> v{uint32_t(m.materialCount), uint32_t(m.faceMaterials.size())};
        v.insert(v.end(), m.faceMaterials.begin(), m.faceMaterials.end());
        w.ints(v);
        for (int i = 0; i < m.materialCount; ++i) {
            w.open("Material", "");
            // Red grows with the index, so materials can be told apart: number 2 has 0.5.
            w.floats({0.25f * float(i), 0.5f, 0.75f, 1.0f});
            w.floats({8.0f});
            w.floats({1, 1, 1});
            w.floats({0, 0, 0});
            w.open("TextureFilename", "");
            w.string("tex" + std::to_string(i) + ".png");
            w.close();
            w.close();
        }
        w.close();
    }
    w.close();
}

Bytes writeX(const std::vector<XMeshFixture>& meshes, bool binary, bool doubles)
{
    XWriter w(binary, doubles);
    w.header();
    w.templateVector();
    w.open("KeyValuePair", "");
    w.string("exporter");
    w.string("fixtures");
    w.close();
    for (const XMeshFixture& m : meshes) {
        if (m.frame) {
            // The frame stays open around its matrix and mesh, and the second test of m.frame
            // closes it.
            w.open("Frame", m.name + "_frame");
            w.open("FrameTransformMatrix", "");
            w.floats(std::vector<float>(m.matrix, m.matrix + 16));
            w.close();
        }
        writeMesh(w, m);
        if (m.frame)
            w.close();
    }
    return w.take();
}

} // namespace

std::string WriteXText(const std::vector<XMeshFixture>& meshes)
{
    Bytes b = writeX(meshes, false, false);
    return std::string(b.begin(), b.end());
}

Bytes WriteXBinary(const std::vector<XMeshFixture>& meshes, bool doubles) { return writeX(meshes, true, doubles); }

XMeshFixture MakeTube(const std::string& name, int rings, int segments, float radius, float length)
{
    XMeshFixture m;
    m.name = name;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            float a = 2 * pi * float(s) / float(segments);
            // The radius swells from 1 at both ends to 1.3 times halfway along. rings must be at
            // least 1, as it is a divisor here.
            float bulge = 1.0f + 0.3f * std::sin(pi * float(r) / float(rings));
            m.positions.insert(m.positions.end(), {radius * bulge * std::cos(a), length * float(r) / float(rings),
                                                   radius * bulge * std::sin(a)});
            m.normals.insert(m.normals.end(), {std::cos(a), 0.0f, std::sin(a)});
            m.texcoords.insert(m.texcoords.end(), {float(s) / float(segments), float(r) / float(rings)});
        }
    // Vertices lie ring after ring. Wrapping s joins the last segment to the first: with 8
    // segments, at(1, 8) is 8, the same as at(1, 0).
    auto at = [&](int r, int s) { return uint32_t(r * segments + (s % segments)); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Both triangles of a quad share the diagonal from (r, s) to (r + 1, s + 1). Two rings
            // of 8 segments make 24 vertices and 32 triangles.
            m.faces.push_back({{at(r, s), at(r + 1, s), at(r + 1, s + 1)}});
            m.faces.push_back({{at(r, s), at(r + 1, s + 1), at(r, s + 1)}});
        }
    // There is one normal per vertex in the same order, so the same indices serve both lists.
    m.normalFaces = m.faces;
    return m;
}

} // namespace d3dx8test
