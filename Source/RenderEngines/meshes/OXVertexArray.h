#pragma once
// A material group's own copy of the vertices its faces use, numbered from
// 0. The per-vertex arrays are allocated once at exactly the vertex count;
// only the vertices are cleared, since the builder writes every source index
// and the refresh copies the colours at once.
#include "OXMeshTextureCoordinate.h"
#include "OXMeshVertex.h"
#include "OXMeshVertexColor.h"
#include "XArray.h"
#include "XClassArray.h"

#include <cstdint>

struct OXVertexArray {
    // A failed allocation propagates; the arrays built so far free themselves.
    explicit OXVertexArray(int count)
    {
        if (count <= 0)
            return;
        Vertices.Resize(count);
        Colors.Resize(count);
        SourceIndices.Resize(count);
    }

    OXVertexArray(const OXVertexArray&) = delete;
    OXVertexArray& operator=(const OXVertexArray&) = delete;

    XArray<OXMeshVertex> Vertices;
    XArray<OXMeshVertexColor> Colors;
    // One entry per material channel; empty when that channel's coordinates are not kept.
    XClassArray<XArray<OXMeshTextureCoordinate>> ChannelCoordinates;
    // For each vertex, the mesh vertex it copies.
    XArray<int32_t> SourceIndices;
};
// Four arrays of begin, end and end-of-storage pointers, in this order.
static_assert(sizeof(XArray<OXMeshVertex>) == 3 * sizeof(void*));
static_assert(sizeof(XClassArray<XArray<OXMeshTextureCoordinate>>) == 3 * sizeof(void*));
static_assert(sizeof(OXVertexArray) == 12 * sizeof(void*));
