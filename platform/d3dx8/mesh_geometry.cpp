// Point representatives with a union-find, adjacency from shared edges, and
// face orders through meshoptimizer (which keeps each triangle's corners as
// they were, so the new order can be matched back to the old faces).
#include "platform/d3dx8/mesh_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

#include <meshoptimizer.h>

namespace d3dx8 {
namespace {

// Works out which vertices share a point, which faces share an edge, and in what order faces are
// best drawn. Representatives come either from vertex positions or from an existing adjacency
// table; both routes merge vertices in a union-find and then flatten it into one root per vertex.
// Adjacency is built from such representatives, so faces whose vertices are split but coincide
// still count as neighbours. A face edge is numbered 3f + k throughout, which is also its slot in
// the adjacency table. The face ordering stands apart and needs only indices and attributes.
struct UnionFind {
    std::vector<DWORD> parent;
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    DWORD find(DWORD v)
    {
        while (parent[v] != v) {
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }
    // The smaller index becomes the root, so a root is its set's smallest member.
    void join(DWORD a, DWORD b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

void position(const BYTE* base, UINT stride, size_t v, float p[3]) { std::memcpy(p, base + v * stride, 12); }

} // namespace

// Sorts the vertices by x so that each one is compared only with those close behind it. Closeness
// chains through the union-find: with epsilon 1 and points at x = 0, 1 and 2 on one line, all
// three get representative 0, although the outer two lie 2 apart.
void PointRepsFromPositions(const BYTE* positions, UINT stride, size_t vertexCount, float epsilon,
                            std::vector<DWORD>& reps)
{
    UnionFind sets(vertexCount);
    std::vector<DWORD> order(vertexCount);
    std::iota(order.begin(), order.end(), 0);
    std::vector<float> xs(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v)
        std::memcpy(&xs[v], positions + v * stride, 4);
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return xs[a] < xs[b]; });
    for (size_t i = 0; i < order.size(); ++i) {
        float a[3];
        position(positions, stride, order[i], a);
        // The x values ascend, so the first one beyond epsilon ends the search for this vertex.
        for (size_t j = i + 1; j < order.size() && xs[order[j]] - a[0] <= epsilon; ++j) {
            float b[3];
            position(positions, stride, order[j], b);
            if (std::fabs(a[1] - b[1]) <= epsilon && std::fabs(a[2] - b[2]) <= epsilon &&
                std::fabs(a[0] - b[0]) <= epsilon)
                sets.join(order[i], order[j]);
        }
    }
    reps.resize(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v)
        reps[v] = sets.find(DWORD(v));
}

void AdjacencyFromPointReps(const std::vector<uint32_t>& indices, const std::vector<DWORD>& reps, DWORD* adjacency)
{
    size_t faces = indices.size() / 3;
    std::unordered_map<uint64_t, std::vector<DWORD>> edges; // (from, to) -> face edges with that direction
    edges.reserve(indices.size());
    // The direction is part of the key, so 1 to 2 and 2 to 1 are different edges.
    auto key = [](DWORD a, DWORD b) { return uint64_t(a) << 32 | b; };
    for (size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD a = reps[indices[f * 3 + k]], b = reps[indices[f * 3 + (k + 1) % 3]];
            edges[key(a, b)].push_back(DWORD(f * 3 + k));
        }
    std::fill(adjacency, adjacency + faces * 3, kNoFace);
    for (size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD a = reps[indices[f * 3 + k]], b = reps[indices[f * 3 + (k + 1) % 3]];
            // Skips an edge whose ends fall on the same point, and one that an earlier face has
            // already paired.
            if (a == b || adjacency[f * 3 + k] != kNoFace)
                continue;
            // A neighbour runs the edge the other way; pair each edge once.
            auto it = edges.find(key(b, a));
            if (it == edges.end())
                continue;
            // Both sides are filled in together, which keeps the table symmetric. Faces (0,1,2)
            // and (2,1,3) meet at edge 1 of the first and edge 0 of the second, so adjacency[1] =
            // 1 and adjacency[3] = 0. If three faces share an edge, the first free match wins and
            // the one left over keeps kNoFace.
            for (DWORD other : it->second) {
                DWORD g = other / 3;
                if (g != f && adjacency[other] == kNoFace) {
                    adjacency[f * 3 + k] = g;
                    adjacency[other] = DWORD(f);
                    break;
                }
            }
        }
}

void PointRepsFromAdjacency(const std::vector<uint32_t>& indices, size_t vertexCount, const DWORD* adjacency,
                            std::vector<DWORD>& reps)
{
    UnionFind sets(vertexCount);
    size_t faces = indices.size() / 3;
    for (size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD g = adjacency[f * 3 + k];
            if (g == kNoFace || g >= faces)
                continue;
            // A link counts only if g also names f; a one-sided entry joins nothing. If edge 1 of
            // (0,1,2) meets edge 0 of (3,4,5), vertex 1 joins 4 and vertex 2 joins 3.
            for (int j = 0; j < 3; ++j)
                if (adjacency[g * 3 + j] == f) {
                    // Edge k of f runs (a, b); edge j of g runs (c, d) the other way.
                    sets.join(indices[f * 3 + k], indices[g * 3 + (j + 1) % 3]);
                    sets.join(indices[f * 3 + (k + 1) % 3], indices[g * 3 + j]);
                    break;
                }
        }
    reps.resize(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v)
        reps[v] = sets.find(DWORD(v));
}

// Returns old face numbers by new position: order[n] is the face to place at n. With neither flag
// set this is the identity. The indices must hold three entries for each attribute, all below
// vertexCount.
std::vector<DWORD> OptimizedFaceOrder(const std::vector<uint32_t>& indices, const std::vector<DWORD>& attributes,
                                      size_t vertexCount, bool sort, bool cache)
{
    size_t faces = attributes.size();
    std::vector<DWORD> order(faces);
    std::iota(order.begin(), order.end(), 0);
    // Cache ordering needs the sort too, because the loop below treats each run of equal
    // attributes as one group.
    if (sort || cache)
        std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    if (!cache)
        return order;
    std::vector<unsigned int> group, optimized;
    for (size_t start = 0; start < faces;) {
        size_t end = start;
        while (end < faces && attributes[order[end]] == attributes[order[start]])
            ++end;
        group.clear();
        for (size_t i = start; i < end; ++i)
            group.insert(group.end(), &indices[order[i] * 3], &indices[order[i] * 3] + 3);
        optimized.resize(group.size());
        meshopt_optimizeVertexCache(optimized.data(), group.data(), group.size(), vertexCount);
        // Match the emitted triangles back to faces; equal triangles take their faces in order.
        std::map<std::array<unsigned, 3>, std::vector<DWORD>> byCorners;
        // Filled from the back so that pop_back returns the earliest face first: if faces 4 and 7
        // have the same corners, 7 is pushed before 4 and 4 is taken first.
        for (size_t i = end; i-- > start;)
            byCorners[{indices[order[i] * 3], indices[order[i] * 3 + 1], indices[order[i] * 3 + 2]}].push_back(
                order[i]);
        // Overwriting this part of order is fine now, since byCorners already holds its faces. The
        // lookup compares corners in sequence, so a rotated triangle would not be found.
        for (size_t t = 0; t < end - start; ++t) {
            auto& faceList = byCorners[{optimized[t * 3], optimized[t * 3 + 1], optimized[t * 3 + 2]}];
            order[start + t] = faceList.back();
            faceList.pop_back();
        }
        start = end;
    }
    return order;
}

} // namespace d3dx8
