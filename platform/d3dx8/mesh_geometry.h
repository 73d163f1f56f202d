// Private to the mesh: the index-level algorithms (point representatives,
// adjacency, face and vertex orders for optimisation) on plain arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

namespace d3dx8 {

constexpr DWORD kNoFace = 0xFFFFFFFF;

// reps[v] = the smallest vertex index whose position lies within epsilon of v's
// (positions: x, y, z at `stride` bytes apart).
void PointRepsFromPositions(const BYTE* positions, UINT stride, size_t vertexCount, float epsilon,
                            std::vector<DWORD>& reps);

// adjacency[3f + k]: the face across edge k (corners k, k+1) of face f, or kNoFace.
void AdjacencyFromPointReps(const std::vector<uint32_t>& indices, const std::vector<DWORD>& reps, DWORD* adjacency);

// Vertices joined across the shared edges that the adjacency names.
void PointRepsFromAdjacency(const std::vector<uint32_t>& indices, size_t vertexCount, const DWORD* adjacency,
                            std::vector<DWORD>& reps);

// The face order of an optimisation: faces sorted by attribute (stable), and
// within each attribute in vertex-cache order when `cache` is set.
std::vector<DWORD> OptimizedFaceOrder(const std::vector<uint32_t>& indices, const std::vector<DWORD>& attributes,
                                      size_t vertexCount, bool sort, bool cache);

} // namespace d3dx8
