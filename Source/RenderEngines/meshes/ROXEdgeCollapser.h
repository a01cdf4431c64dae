#pragma once
// The edge-collapse order of a progressive mesh: the cheapest vertex (short
// edges in flat regions) is cut first, onto the neighbour its cheapest edge
// leads to; a vertex's final index is the number of vertices left when it
// goes, and its map entry the final index of the vertex it went onto (0
// when it had none).
#include "NuVector.h"
#include "XArray.h"

#include <cstdint>

// Faces naming a vertex past the end take no part; faceNormals holds one
// normal per face, read only for the faces that take part. faceLevels, when
// asked for, gets one entry per face: the final index of the vertex whose
// cut makes the face go (its FaceLifetime is the vertex count less that),
// or -1 where the cuts do not tell it and FaceLifetime must.
void OrderEdgeCollapses(const NuVector* positions, int vertexCount, const uint16_t* corners,
                        const NuVector* faceNormals, int faceCount, XArray<int32_t>& collapseMap,
                        XArray<int32_t>& finalIndex, XArray<int32_t>* faceLevels = nullptr);

// Whether costs, and the cut's erases from short neighbour lists, may be made
// eight lanes at a time where the processor can (the default); tests compare
// both ways.
void AllowWideEdgeCollapseCosts(bool allow);

// The vertices cut (one a level, from the top) before a face's corners, each
// moved down its collapse chain while it lies at or above the level, stop
// being three distinct vertices: 0 for a face that never was whole, at most
// vertexCount. A map entry past the map or not below its own vertex leads
// to vertex 0.
int FaceLifetime(const uint16_t* corners, const int32_t* collapseMap, int mapSize, int vertexCount);
