// X-file data objects and their meaning: templates are skipped, every data
// object becomes a node of numbers, strings and children, and the mesh
// templates are read from those nodes with every count checked against what
// is there. Unknown objects are parsed and then ignored.
#include "platform/d3dx8/xfile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/d3dx8/d3dx8errors.h"
#include "platform/d3dx8/xfile_lexer.h"

namespace d3dx8 {
namespace {

using xfile::Tok;
using xfile::Token;
using xfile::TokenStream;

// Caps nesting for both the recursive parser and the frame walk, so deep input ends in an error
// instead of exhausting the stack. Top-level objects are depth 0, so depth 64 is accepted and 65
// is refused.
constexpr int kMaxDepth = 64;

// One data object, with its content sorted by kind rather than kept as a single sequence. The
// string views own no characters, so the token stream and the bytes behind it must outlive the
// tree.
struct Node {
    std::string_view type;
    std::string_view name;
    // Flat list without separators: where a count ends and its data begins is known only to the
    // code that reads the node. A double holds any 32-bit count exactly.
    std::vector<double> numbers;
    std::vector<std::string_view> strings;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::string_view> references; // "{ name }" children, in order
    // True stands for the next entry of references, false for the next entry of children, so a
    // reader walks this list with one cursor for each. A child, a reference and a child give
    // false, true, false. Each push here must go with exactly one push to the matching list.
    std::vector<bool> childIsReference; // merged order of children and references
};

// Folds only the ASCII letters, so the result does not depend on the locale. Used for object
// types; object names are looked up with exact case.
bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Recursive descent over the token list with one shared cursor, pos_. Each method leaves the
// cursor just past what it consumed when it succeeds; after a failure the position means nothing,
// as the whole parse is given up.
class TreeParser {
public:
    explicit TreeParser(const TokenStream& s) : s_(s) {}

    bool parseFile(std::vector<std::unique_ptr<Node>>& roots)
    {
        while (pos_ < s_.tokens.size()) {
            const Token& t = s_.tokens[pos_];
            if (t.type == Tok::Template) {
                if (!skipTemplate())
                    return false;
            } else if (t.type == Tok::Name) {
                auto node = std::make_unique<Node>();
                if (!parseObject(*node, 0))
                    return false;
                roots.push_back(std::move(node));
            } else if (t.type == Tok::Semicolon || t.type == Tok::Comma) {
                // Stray separators between top-level objects are tolerated; any other unexpected
                // token there rejects the file.
                ++pos_;
            } else {
                return false;
            }
        }
        return true;
    }

private:
    // False at the end of the tokens too, so callers can test for a type without a bounds check of
    // their own.
    bool at(Tok type) const { return pos_ < s_.tokens.size() && s_.tokens[pos_].type == type; }

    bool skipTemplate()
    {
        ++pos_;
        if (!at(Tok::Name))
            return false;
        ++pos_;
        if (!at(Tok::OBrace))
            return false;
        // The loop starts on the opening brace itself, which takes depth to 1. Inner braces are
        // counted so that only the matching one ends the template; running out of tokens is a
        // failure.
        int depth = 0;
        for (; pos_ < s_.tokens.size(); ++pos_) {
            Tok t = s_.tokens[pos_].type;
            if (t == Tok::OBrace)
                ++depth;
            else if (t == Tok::CBrace && --depth == 0) {
                ++pos_;
                return true;
            }
        }
        return false;
    }

    // Expects the cursor on a Name token, which both callers have checked. Reads the type, an
    // optional name, an optional GUID and the braced body, calling itself for nested objects.
    bool parseObject(Node& node, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        node.type = s_.textOf(s_.tokens[pos_++]);
        if (at(Tok::Name))
            node.name = s_.textOf(s_.tokens[pos_++]);
        if (at(Tok::Guid))
            ++pos_;
        if (!at(Tok::OBrace))
            return false;
        ++pos_;
        while (pos_ < s_.tokens.size()) {
            const Token& t = s_.tokens[pos_];
            switch (t.type) {
            case Tok::CBrace: ++pos_; return true;
            case Tok::Number:
                node.numbers.push_back(t.number);
                ++pos_;
                break;
            case Tok::String:
                node.strings.push_back(s_.textOf(t));
                ++pos_;
                break;
            // Separators carry no structure here: "3;1,2,3;;" leaves just the numbers 3, 1, 2, 3.
            // GUIDs in the body are dropped as well.
            case Tok::Semicolon:
            case Tok::Comma:
            case Tok::Guid: ++pos_; break;
            case Tok::OBrace: {
                // A reference: "{ name }" or "{ name <guid> }" (either part may be absent).
                ++pos_;
                // Stays empty for a reference by GUID alone. It is still recorded to keep the
                // merged order, and later resolves to nothing because unnamed objects are not
                // indexed.
                std::string_view ref;
                if (at(Tok::Name))
                    ref = s_.textOf(s_.tokens[pos_++]);
                if (at(Tok::Guid))
                    ++pos_;
                if (!at(Tok::CBrace))
                    return false;
                ++pos_;
                node.references.push_back(ref);
                node.childIsReference.push_back(true);
                break;
            }
            case Tok::Name: {
                auto child = std::make_unique<Node>();
                if (!parseObject(*child, depth + 1))
                    return false;
                node.children.push_back(std::move(child));
                node.childIsReference.push_back(false);
                break;
            }
            default: return false;
            }
        }
        // The tokens ended before the closing brace.
        return false;
    }

    const TokenStream& s_;
    size_t pos_ = 0;
};

// Sequential reading of a node's numbers; every read is checked.
class Values {
public:
    // Keeps a reference to the node's numbers, so the node must outlive the reader.
    explicit Values(const Node& n) : v_(n.numbers) {}
    size_t left() const { return v_.size() - pos_; }
    bool count(uint32_t& out)
    {
        if (!left())
            return false;
        double d = v_[pos_++];
        // Written as a negated range test so that NaN fails it as well. Negative values, fractions
        // such as 2.5 and anything above the 32-bit maximum are refused before the cast, which
        // would be undefined for values out of range.
        if (!(d >= 0 && d <= 4294967295.0) || d != std::floor(d))
            return false;
        out = uint32_t(d);
        return true;
    }
    bool floats(float* out, size_t n)
    {
        // Checked for the whole run up front, so a short read consumes nothing and leaves the
        // output untouched.
        if (left() < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            out[i] = float(v_[pos_++]);
        return true;
    }

private:
    const std::vector<double>& v_;
    size_t pos_ = 0;
};

// Row-major, with row vectors multiplied from the left, so the translation sits in m[12] to m[14].
// The default is the identity, which is why a plain Mat4{} serves as the root transform.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// With row vectors the product applies a first and then b, so the order of the arguments matters.
Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// Exact comparison on purpose of the fast path in mesh(): a matrix that is merely close to the
// identity still goes through the full transform.
bool isIdentity(const Mat4& a)
{
    Mat4 id;
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != id.m[i])
            return false;
    return true;
}

// Walks the node tree and appends every mesh it places to one shared output. Positions, normals
// and texture coordinates grow in step, one entry per vertex, and attributes holds one material id
// per triangle. An instance serves one run, since its name tables and list of faces without
// material are not reset.
class Interpreter {
public:
    Interpreter(XMeshData& out) : out_(out) {}

    HRESULT run(const std::vector<std::unique_ptr<Node>>& roots)
    {
        // All names are indexed before anything is resolved, so a reference may point to an object
        // that comes later in the file.
        for (const auto& r : roots)
            index(*r);
        // A mesh that a frame refers to is placed by that frame only.
        for (const auto& r : roots)
            collectMeshReferences(*r);
        for (const auto& r : roots) {
            HRESULT hr = S_OK;
            if (iequals(r->type, "Frame"))
                hr = frame(*r, Mat4{}, 0);
            else if (iequals(r->type, "Mesh") && !(r->name.size() && referencedMeshes_.count(r->name)))
                hr = mesh(*r, Mat4{});
            if (FAILED(hr))
                return hr;
        }
        // No triangle came out of any mesh, which is an error of its own rather than malformed
        // data.
        if (out_.attributes.empty())
            return D3DXERR_LOADEDMESHASNODATA;
        // Faces of meshes without a material list share one default material;
        // a file without any materials has just that one.
        if (missingMaterial_) {
            // The default material goes after all the others, so its id is known only now; until
            // this point the affected triangles hold a placeholder 0. With three merged materials
            // it gets id 3.
            uint32_t id = uint32_t(out_.materials.size());
            out_.materials.push_back(XMaterial{});
            for (uint32_t f : facesWithoutMaterial_)
                out_.attributes[f] = id;
        }
        return S_OK;
    }

private:
    void index(const Node& n)
    {
        if (!n.name.empty())
            named_.emplace(n.name, &n);
        for (const auto& c : n.children)
            index(*c);
    }

    void collectMeshReferences(const Node& n)
    {
        if (iequals(n.type, "Frame"))
            for (std::string_view r : n.references) {
                auto it = named_.find(r);
                if (it != named_.end() && iequals(it->second->type, "Mesh"))
                    referencedMeshes_.emplace(r, true);
            }
        for (const auto& c : n.children)
            collectMeshReferences(*c);
    }

    const Node* resolve(std::string_view name) const
    {
        auto it = named_.find(name);
        return it == named_.end() ? nullptr : it->second;
    }

    // Visits children and references in file order, because a transform affects only what follows
    // it. A reference that does not resolve to a mesh is skipped without error. A mesh referred to
    // twice is appended twice, each time with the transform in force at that point.
    HRESULT frame(const Node& n, const Mat4& parent, int depth)
    {
        if (depth > kMaxDepth)
            return D3DXERR_INVALIDDATA;
        // Each FrameTransformMatrix applies to what follows it in the frame,
        // on top of those before it, as if it opened a frame of its own.
        Mat4 world = parent;
        size_t child = 0, ref = 0;
        for (bool isRef : n.childIsReference) {
            HRESULT hr = S_OK;
            if (isRef) {
                const Node* target = resolve(n.references[ref++]);
                if (target && iequals(target->type, "Mesh"))
                    hr = mesh(*target, world);
            } else {
                const Node& c = *n.children[child++];
                if (iequals(c.type, "FrameTransformMatrix")) {
                    Mat4 local;
                    Values v(c);
                    if (!v.floats(local.m, 16))
                        return D3DXERR_INVALIDDATA;
                    // The local matrix comes first so that it acts in the space set up by the
                    // transforms before it.
                    world = multiply(local, world);
                } else if (iequals(c.type, "Frame"))
                    hr = frame(c, world, depth + 1);
                else if (iequals(c.type, "Mesh"))
                    hr = mesh(c, world);
            }
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // Splits a face list into corners, all indices in a row, and starts, where face f covers
    // corners[starts[f]] up to but not including corners[starts[f + 1]]. A triangle followed by a
    // quad gives starts 0, 3, 7. Corners must come in empty.
    static bool readFaces(Values& v, uint32_t faceCount, uint32_t indexLimit, std::vector<uint32_t>& starts,
                          std::vector<uint32_t>& corners)
    {
        // Each face needs at least its count and three indices.
        if (faceCount > v.left() / 4)
            return false;
        // The extra entry closes the last face, so its end is found like that of the others.
        starts.resize(size_t(faceCount) + 1);
        for (uint32_t f = 0; f < faceCount; ++f) {
            starts[f] = uint32_t(corners.size());
            uint32_t n;
            // A face needs three corners to yield a triangle, and no more than the numbers that
            // remain.
            if (!v.count(n) || n < 3 || n > v.left())
                return false;
            for (uint32_t k = 0; k < n; ++k) {
                uint32_t idx;
                if (!v.count(idx) || idx >= indexLimit)
                    return false;
                corners.push_back(idx);
            }
        }
        starts[faceCount] = uint32_t(corners.size());
        return true;
    }

    HRESULT material(const Node& n, XMaterial& m)
    {
        // The reads run left to right through one cursor, so their order is the layout: four
        // diffuse values, power, three specular, three emissive, 11 numbers in all.
        Values v(n);
        if (!v.floats(m.diffuse, 4) || !v.floats(&m.power, 1) || !v.floats(m.specular, 3) || !v.floats(m.emissive, 3))
            return D3DXERR_INVALIDDATA;
        // With several usable texture names the last one wins; empty names are ignored.
        for (const auto& c : n.children)
            if (iequals(c->type, "TextureFilename") && !c->strings.empty() && !c->strings[0].empty()) {
                m.hasTexture = true;
                m.textureFilename = std::string(c->strings[0]);
            }
        return S_OK;
    }

    // Reads and checks one mesh, splits vertices by normal, merges its materials, then transforms
    // and appends it. Some output may already have changed when a later check fails; ParseXFile
    // clears it all in that case.
    HRESULT mesh(const Node& n, const Mat4& world)
    {
        Values v(n);
        uint32_t vertexCount, faceCount;
        // Dividing what is left, rather than multiplying the count, cannot overflow and keeps a
        // huge count from causing a huge allocation. It also guarantees that the position read
        // below succeeds, so its result is not tested.
        if (!v.count(vertexCount) || vertexCount > v.left() / 3)
            return D3DXERR_INVALIDDATA;
        std::vector<float> pos(size_t(vertexCount) * 3);
        v.floats(pos.data(), pos.size());
        std::vector<uint32_t> starts, corners;
        if (!v.count(faceCount) || !readFaces(v, faceCount, vertexCount, starts, corners))
            return D3DXERR_INVALIDDATA;

        const Node *normalsNode = nullptr, *uvNode = nullptr, *materialsNode = nullptr;
        // If a kind of child occurs more than once, the last one is used.
        for (const auto& c : n.children) {
            if (iequals(c->type, "MeshNormals"))
                normalsNode = c.get();
            else if (iequals(c->type, "MeshTextureCoords"))
                uvNode = c.get();
            else if (iequals(c->type, "MeshMaterialList"))
                materialsNode = c.get();
        }

        // Zeros stand in when the mesh has no coordinates, so that the merged arrays stay aligned
        // with meshes that do. More coordinates than vertices are accepted and the surplus
        // ignored.
        std::vector<float> uv(size_t(vertexCount) * 2, 0.0f);
        if (uvNode) {
            Values t(*uvNode);
            uint32_t count;
            if (!t.count(count) || count < vertexCount || !t.floats(uv.data(), uv.size()))
                return D3DXERR_INVALIDDATA;
        }

        // Normals are indexed per face corner; a vertex that meets two different
        // normals is split so that each keeps its own.
        std::vector<float> nrm(size_t(vertexCount) * 3, 0.0f);
        // Triangles are built from this copy, in which corners are redirected to split vertices;
        // corners keeps the file's own indices for the lookups below.
        std::vector<uint32_t> cornerVertex = corners;
        if (normalsNode) {
            Values t(*normalsNode);
            uint32_t normalCount, normalFaces;
            if (!t.count(normalCount) || normalCount > t.left() / 3)
                return D3DXERR_INVALIDDATA;
            std::vector<float> normals(size_t(normalCount) * 3);
            t.floats(normals.data(), normals.size());
            std::vector<uint32_t> nStarts, nCorners;
            // The normal faces must have the same corner counts as the mesh faces, so that entry k
            // of both corner lists means the same corner.
            if (!t.count(normalFaces) || normalFaces != faceCount ||
                !readFaces(t, normalFaces, normalCount, nStarts, nCorners) || nStarts != starts)
                return D3DXERR_INVALIDDATA;
            // 64-bit so that -1, for no normal yet, cannot collide with a 32-bit normal index.
            std::vector<int64_t> assigned(vertexCount, -1);
            std::map<std::pair<uint32_t, uint32_t>, uint32_t> splits;
            // Compares values, not indices, so a repeated normal under another index does not
            // force a split from the vertex's first normal.
            auto sameNormal = [&](uint32_t a, uint32_t b) {
                return normals[a * 3] == normals[b * 3] && normals[a * 3 + 1] == normals[b * 3 + 1] &&
                       normals[a * 3 + 2] == normals[b * 3 + 2];
            };
            for (size_t k = 0; k < corners.size(); ++k) {
                uint32_t vi = corners[k], ni = nCorners[k];
                if (assigned[vi] < 0) {
                    assigned[vi] = ni;
                    std::copy_n(&normals[ni * 3], 3, &nrm[size_t(vi) * 3]);
                } else if (!sameNormal(uint32_t(assigned[vi]), ni)) {
                    // The new vertex takes the current vertex count as its index, read before the
                    // arrays grow. In a mesh of 8 vertices, if vertex 2 already has normal 1 and a
                    // corner wants a different normal 5, vertex 8 is created; later corners with
                    // the pair (2, 5) reuse it.
                    auto [it, fresh] = splits.emplace(std::make_pair(vi, ni), uint32_t(pos.size() / 3));
                    if (fresh) {
                        for (int c = 0; c < 3; ++c) {
                            pos.push_back(pos[size_t(vi) * 3 + c]);
                            nrm.push_back(normals[ni * 3 + c]);
                        }
                        // Texture coordinates are copied along with the position, as the three
                        // arrays must keep the same vertex count.
                        uv.push_back(uv[size_t(vi) * 2]);
                        uv.push_back(uv[size_t(vi) * 2 + 1]);
                    }
                    cornerVertex[k] = it->second;
                }
            }
            out_.hasNormals = true;
        }
        if (uvNode)
            out_.hasTexcoords = true;

        // Materials: one id per file face, ids offset past the materials merged so far.
        std::vector<uint32_t> faceMaterial(faceCount, 0);
        uint32_t materialBase = uint32_t(out_.materials.size());
        bool haveMaterials = false;
        if (materialsNode) {
            Values t(*materialsNode);
            uint32_t materialCount, indexCount;
            if (!t.count(materialCount) || !t.count(indexCount) || indexCount > t.left())
                return D3DXERR_INVALIDDATA;
            // Surplus ids are still range-checked but then dropped. Without any ids the faces keep
            // material 0.
            for (uint32_t f = 0; f < indexCount; ++f) {
                uint32_t id;
                if (!t.count(id) || id >= materialCount)
                    return D3DXERR_INVALIDDATA;
                if (f < faceCount)
                    faceMaterial[f] = id;
            }
            // Fewer ids than faces: the last one holds for the rest.
            for (uint32_t f = indexCount; f < faceCount && indexCount > 0; ++f)
                faceMaterial[f] = faceMaterial[indexCount - 1];
            std::vector<XMaterial> list;
            size_t child = 0, ref = 0;
            // Here a reference that is not a material is an error, while an inline child of
            // another type is passed over.
            for (bool isRef : materialsNode->childIsReference) {
                const Node* m = nullptr;
                if (isRef) {
                    m = resolve(materialsNode->references[ref++]);
                    if (!m || !iequals(m->type, "Material"))
                        return D3DXERR_INVALIDDATA;
                } else {
                    m = materialsNode->children[child++].get();
                    if (!iequals(m->type, "Material"))
                        continue;
                }
                XMaterial mat;
                HRESULT hr = material(*m, mat);
                if (FAILED(hr))
                    return hr;
                list.push_back(std::move(mat));
            }
            // Entries the file declares but does not give take the default material;
            // a count far beyond anything the faces could use is malformed.
            if (materialCount > list.size() && materialCount - list.size() > faceCount)
                return D3DXERR_INVALIDDATA;
            if (materialCount > 0) {
                // Pads with default materials or cuts off those beyond the declared count, so that
                // the ids checked above are valid and the next mesh's base is right. With 12 faces
                // and 2 materials given, a count of 14 passes and 15 is refused.
                list.resize(materialCount);
                out_.materials.insert(out_.materials.end(), list.begin(), list.end());
                haveMaterials = true;
            }
        }

        // Transform and append.
        uint32_t base = uint32_t(out_.positions.size() / 3);
        // Normals need their own matrix, since a non-uniform scale would tilt them off the
        // surface.
        Mat4 normalMatrix = normalTransform(world);
        bool identity = isIdentity(world);
        size_t newVertices = pos.size() / 3;
        for (size_t i = 0; i < newVertices; ++i) {
            float* p = &pos[i * 3];
            float* q = &nrm[i * 3];
            if (!identity) {
                float x = p[0], y = p[1], z = p[2];
                const float* m = world.m;
                p[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
                p[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
                p[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
                const float* w = normalMatrix.m;
                float a = q[0], b = q[1], c = q[2];
                q[0] = a * w[0] + b * w[4] + c * w[8];
                q[1] = a * w[1] + b * w[5] + c * w[9];
                q[2] = a * w[2] + b * w[6] + c * w[10];
                // Scaling changes the length, so normals are brought back to unit length. Vertices
                // without a normal hold zeros and are left so, avoiding a division by zero. Under
                // an identity transform normals keep the length they have in the file.
                float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (len > 0)
                    for (int c2 = 0; c2 < 3; ++c2)
                        q[c2] /= len;
            }
        }
        out_.positions.insert(out_.positions.end(), pos.begin(), pos.end());
        out_.normals.insert(out_.normals.end(), nrm.begin(), nrm.end());
        out_.texcoords.insert(out_.texcoords.end(), uv.begin(), uv.end());
        for (uint32_t f = 0; f < faceCount; ++f) {
            // Fans each face out from its first corner: a quad with corners 0, 1, 2, 3 becomes (0,
            // 1, 2) and (0, 2, 3), and n corners give n - 2 triangles. Each triangle repeats the
            // material of its face.
            for (uint32_t k = starts[f] + 1; k + 1 < starts[f + 1]; ++k) {
                out_.indices.push_back(base + cornerVertex[starts[f]]);
                out_.indices.push_back(base + cornerVertex[k]);
                out_.indices.push_back(base + cornerVertex[k + 1]);
                if (!haveMaterials) {
                    // Records the triangle's position in the merged attributes, not the file's
                    // face number, so it must be taken before the push below.
                    facesWithoutMaterial_.push_back(uint32_t(out_.attributes.size()));
                    missingMaterial_ = true;
                }
                out_.attributes.push_back(haveMaterials ? materialBase + faceMaterial[f] : 0);
            }
        }
        out_.meshNames.emplace_back(n.name);
        return S_OK;
    }

    // The inverse transpose of the upper 3 x 3, for normals under non-uniform scaling.
    static Mat4 normalTransform(const Mat4& w)
    {
        const float* m = w.m;
        float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
        // Cofactors of the first row, with B already carrying its sign; the determinant is
        // expanded along that row.
        float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        float det = a * A + b * B + c * C;
        Mat4 r;
        // A matrix that flattens space has no inverse, so the normals go through the matrix itself
        // instead.
        if (det == 0)
            return w;
        // Cofactor matrix / det is the inverse transpose.
        r.m[0] = A / det;
        r.m[1] = B / det;
        r.m[2] = C / det;
        r.m[4] = -(b * i - c * h) / det;
        r.m[5] = (a * i - c * g) / det;
        r.m[6] = -(a * h - b * g) / det;
        r.m[8] = (b * f - c * e) / det;
        r.m[9] = -(a * f - c * d) / det;
        r.m[10] = (a * e - b * d) / det;
        return r;
    }

    XMeshData& out_;
    std::unordered_map<std::string_view, const Node*> named_;
    std::unordered_map<std::string_view, bool> referencedMeshes_;
    std::vector<uint32_t> facesWithoutMaterial_;
    bool missingMaterial_ = false;
};

} // namespace

// Runs header, decompression, lexing, tree building and interpretation in turn. On any failure the
// output is left in its default state, never half filled.
HRESULT ParseXFile(const void* data, size_t size, XMeshData& out)
{
    out = XMeshData{};
    const auto* bytes = static_cast<const unsigned char*>(data);
    xfile::Header header;
    if (!xfile::ReadHeader(bytes, size, header))
        return D3DXERR_INVALIDDATA;
    const unsigned char* body = bytes + 16;
    // The 16 bytes are the file header. The subtraction relies on ReadHeader refusing shorter
    // input, as size_t would wrap around.
    size_t bodySize = size - 16;
    // Declared at function level because body points into it after decompression and the lexed
    // tokens may refer to it until the end.
    std::vector<unsigned char> inflated;
    if (header.compressed) {
        if (!xfile::Inflate(body, bodySize, inflated))
            return D3DXERR_INVALIDDATA;
        body = inflated.data();
        bodySize = inflated.size();
    }
    TokenStream tokens;
    bool lexed = header.binary ? xfile::LexBinary(body, bodySize, header.doubles, tokens)
                               : xfile::LexText(body, bodySize, tokens);
    if (!lexed)
        return D3DXERR_INVALIDDATA;
    std::vector<std::unique_ptr<Node>> roots;
    if (!TreeParser(tokens).parseFile(roots))
        return D3DXERR_INVALIDDATA;
    HRESULT hr = Interpreter(out).run(roots);
    if (FAILED(hr))
        out = XMeshData{};
    return hr;
}

} // namespace d3dx8
