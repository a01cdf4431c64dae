#pragma once
// One receiving mesh divided into groups of neighbouring, nearly coplanar
// faces, one lightmap each. Vertices at the same position are welded first
// so that faces split by texture or normal seams still count as
// neighbours; groups then grow over shared edges in one pass in face
// order. Vertex and face indices are 16-bit: the mesh has at most 65535 of
// each.
#include <cstdint>
#include <vector>

#include "NuVector.h"

class OXMesh;

// Across a face edge with no neighbour.
constexpr uint16_t NoNeighbourFace = 0xFFFF;

struct LightmapFaceGroup
{
    // A vertex normal of a member face strays from the root normal.
    int Curved = 0;
    // The local box of the member faces.
    NuVector Max = NuVector(-1000000.0f, -1000000.0f, -1000000.0f);
    NuVector Min = NuVector(1000000.0f, 1000000.0f, 1000000.0f);
    NuVector RootNormal;
    // The root face first, then in joining order.
    std::vector<int32_t> Faces;
    // Welded vertex indices, each once, in order of first appearance.
    std::vector<int32_t> Vertices;
};

class LightmapFaceGrouping
{
public:
    // Copies the face indices, then welds and finds the neighbours.
    explicit LightmapFaceGrouping(OXMesh& mesh);

    // Co-located vertices get the index of the first one met.
    void WeldVertices();
    // The face across each welded edge (first to second vertex, second to
    // third, third to first): the highest-indexed other face using both.
    void BuildAdjacency();
    // A neighbour joins when its normal's dot product with the joining
    // face's exceeds the threshold cosine.
    void GroupFaces(float thresholdCosine);

    OXMesh& Mesh() const { return m_Mesh; }
    const std::vector<uint16_t>& WeldedFaces() const { return m_Faces; }
    const std::vector<uint16_t>& Adjacency() const { return m_Adjacency; }
    const std::vector<LightmapFaceGroup>& Groups() const { return m_Groups; }

private:
    int FaceCount() const { return static_cast<int>(m_Faces.size() / 3); }
    void DescribeGroup(LightmapFaceGroup& group, std::vector<int>& memberStamp, int stamp);

    OXMesh& m_Mesh;
    std::vector<uint16_t> m_Faces;
    std::vector<uint16_t> m_Adjacency;
    std::vector<LightmapFaceGroup> m_Groups;
};
