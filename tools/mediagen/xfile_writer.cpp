// Binary X data objects are written as token streams: a name token for the
// template, one for the object, braces, then integer and float list tokens
// holding the members in template order.
#include "tools/mediagen/xfile_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace mediagen {
namespace {

// Turns meshes into the bytes of X files in two forms. The binary path gathers its output in one
// TokenWriter, so the order of calls is the order in the file; the text path appends lines to one
// string and copies it out at the end. Both write the face list twice, for the mesh and for its
// normals, because there is one normal per vertex and the same indices serve both. Normals must
// therefore be computed before a mesh comes here.
enum Token : uint16_t {
    kName = 1,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 10,
    kCloseBrace = 11,
};

class TokenWriter {
public:
    std::vector<uint8_t> bytes;

    // Shifts put the low byte first whatever the host's byte order; Dword builds on this, low word
    // first, so 0x01020304 becomes 04 03 02 01.
    void Word(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Dword(uint32_t v)
    {
        Word(static_cast<uint16_t>(v));
        Word(static_cast<uint16_t>(v >> 16));
    }
    // The length goes before the characters and no terminator follows.
    void Name(const std::string& name)
    {
        Word(kName);
        Dword(static_cast<uint32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    void Open() { Word(kOpenBrace); }
    void Close() { Word(kCloseBrace); }
    void Integers(const std::vector<uint32_t>& values)
    {
        Word(kIntegerList);
        Dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values)
            Dword(v);
    }
    void Floats(const std::vector<float>& values)
    {
        Word(kFloatList);
        Dword(static_cast<uint32_t>(values.size()));
        for (float f : values) {
            uint32_t bits;
            // Copies the float's bit pattern; a cast would convert the value, and reading it
            // through an integer pointer is undefined behaviour.
            std::memcpy(&bits, &f, 4);
            Dword(bits);
        }
    }
};

// The face count, then 3 and three indices per face: faces (0,1,2) and (1,2,3) give 2, 3,0,1,2,
// 3,1,2,3.
std::vector<uint32_t> FaceList(const Mesh& m)
{
    std::vector<uint32_t> list = {static_cast<uint32_t>(m.faces.size())};
    for (const auto& f : m.faces) {
        list.push_back(3);
        list.insert(list.end(), f.begin(), f.end());
    }
    return list;
}

template <size_t N> std::vector<float> Flatten(const std::vector<std::array<float, N>>& values)
{
    std::vector<float> out;
    for (const auto& v : values)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

void WriteBinaryMesh(TokenWriter& w, const Mesh& m)
{
    // This count also heads the normals and texture coordinates below, so all three arrays must
    // have the same length.
    const uint32_t n = static_cast<uint32_t>(m.positions.size());
    w.Name("Mesh");
    w.Name(m.name);
    w.Open();
    w.Integers({n});
    w.Floats(Flatten(m.positions));
    w.Integers(FaceList(m));

    w.Name("MeshNormals");
    w.Open();
    w.Integers({n});
    w.Floats(Flatten(m.normals));
    w.Integers(FaceList(m));
    w.Close();

    w.Name("MeshTextureCoords");
    w.Open();
    w.Integers({n});
    w.Floats(Flatten(m.uvs));
    w.Close();

    w.Close();
}

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
    return text;
}

void Line(std::string& out, int indent, const std::string& text)
{
    out.append(static_cast<size_t>(indent), ' ');
    out += text;
    out += "\r\n";
}

// Each component ends with its own semicolon, then a comma leads to the next row or a second
// semicolon closes the array: "1.000000;2.000000;," and finally "3.000000;4.000000;;". An empty
// array writes nothing.
template <size_t N> void VectorRows(std::string& out, int indent, const std::vector<std::array<float, N>>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string row;
        for (size_t k = 0; k < N; ++k)
            row += Number(rows[i][k]) + ";";
        row += i + 1 < rows.size() ? "," : ";";
        Line(out, indent, row);
    }
}

void FaceRows(std::string& out, int indent, const Mesh& m)
{
    Line(out, indent, std::to_string(m.faces.size()) + ";");
    for (size_t i = 0; i < m.faces.size(); ++i) {
        const auto& f = m.faces[i];
        Line(out, indent,
             "3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) + ";" +
                 (i + 1 < m.faces.size() ? "," : ";"));
    }
}

} // namespace

std::vector<uint8_t> WriteBinaryXFile(const std::vector<Mesh>& meshes)
{
    TokenWriter w;
    const char header[] = "xof 0303bin 0032";
    // The array holds 17 bytes with its terminating zero; only the 16 header characters belong in
    // the file.
    w.bytes.assign(header, header + 16);
    for (const Mesh& m : meshes)
        WriteBinaryMesh(w, m);
    return w.bytes;
}

std::vector<uint8_t> WriteSailTextXFile(const Mesh& sail)
{
    std::string out = "xof 0303txt 0032\r\n\r\n";
    Line(out, 0, "Frame Sail {");
    Line(out, 1, "FrameTransformMatrix {");
    Line(out, 2, "1.000000,0.000000,0.000000,0.000000,");
    Line(out, 2, "0.000000,1.000000,0.000000,0.000000,");
    Line(out, 2, "0.000000,0.000000,1.000000,0.000000,");
    Line(out, 2, "0.000000,0.000000,0.000000,1.000000;;");
    Line(out, 1, "}");
    // The suffix keeps the mesh's name apart from the frame's: a mesh called Sail becomes
    // SailCloth inside the frame Sail.
    Line(out, 1, "Mesh " + sail.name + "Cloth {");
    Line(out, 2, std::to_string(sail.positions.size()) + ";");
    VectorRows(out, 2, sail.positions);
    FaceRows(out, 2, sail);
    Line(out, 2, "MeshMaterialList {");
    // One material, then one material index per face; every face uses index 0.
    Line(out, 3, "1;");
    Line(out, 3, std::to_string(sail.faces.size()) + ";");
    for (size_t i = 0; i < sail.faces.size(); ++i)
        Line(out, 3, i + 1 < sail.faces.size() ? "0," : "0;");
    Line(out, 3, "Material {");
    // The Material members in template order: face colour with alpha, specular power, specular
    // colour, emissive colour.
    Line(out, 4, "0.780000;0.780000;0.780000;1.000000;;");
    Line(out, 4, "8.000000;");
    Line(out, 4, "0.100000;0.100000;0.100000;;");
    Line(out, 4, "0.000000;0.000000;0.000000;;");
    Line(out, 3, "}");
    Line(out, 2, "}");
    Line(out, 2, "MeshNormals {");
    Line(out, 3, std::to_string(sail.normals.size()) + ";");
    VectorRows(out, 3, sail.normals);
    FaceRows(out, 3, sail);
    Line(out, 2, "}");
    Line(out, 2, "MeshTextureCoords {");
    Line(out, 3, std::to_string(sail.uvs.size()) + ";");
    VectorRows(out, 3, sail.uvs);
    Line(out, 2, "}");
    Line(out, 1, "}");
    Line(out, 0, "}");
    return std::vector<uint8_t>(out.begin(), out.end());
}

} // namespace mediagen
