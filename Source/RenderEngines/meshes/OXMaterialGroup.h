#pragma once
// The render data of one material of a mesh: the faces that use it, the
// index lists that draw them and, when the mesh has several materials, the
// group's own copy of the vertices those faces touch.
#include "OXMeshPrimitive.h"
#include "OXVertexArray.h"
#include "XArray.h"
#include "XClassArray.h"

#include <cstdint>

class OXMaterial;

struct OXMaterialGroup {
    OXMaterialGroup() = default;
    explicit OXMaterialGroup(OXMaterial* material) : Material(material) {}
    ~OXMaterialGroup() { delete PrivateVertices; }
    OXMaterialGroup(const OXMaterialGroup&) = delete;
    OXMaterialGroup& operator=(const OXMaterialGroup&) = delete;

    // Not owned; null for the default group, drawn with the default material.
    OXMaterial* Material = nullptr;
    XClassArray<OXMeshPrimitive> Primitives;
    // The mesh faces of this material, in face order.
    XArray<uint16_t> Faces;
    int32_t HasPrimitives = 0;
    int32_t FirstVertex = 65536;
    int32_t VertexRange = 0;
    // Where the group's vertices start in the mesh's vertex buffer.
    int32_t BaseVertex = 0;
    // Vertices the group's indices address.
    int32_t VertexCount = 0;
    // Owned; only for meshes with several materials.
    OXVertexArray* PrivateVertices = nullptr;
};
