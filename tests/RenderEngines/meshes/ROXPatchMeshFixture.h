/*
 * Turns short lists of corner positions and patches into the full edge, tangent and patch records
 * a patch mesh needs, so a test can describe a shape by its corners alone. Build comes first and
 * fills the mesh in one pass; UVs are optional and go on afterwards, in the same patch and corner
 * order. The caller then sets flags and a level and tessellates. The two readers at the end copy
 * the resulting positions and triangle indices into plain vectors, so they are only of use after
 * that step.
 */
#pragma once
// Patch meshes built from a list of vertices and patches: the edges are
// found from the patch sides, every side gets two tangent vectors at its
// thirds (so a flat patch stays flat) and every corner an interior one.
#include "ROXRenderFrameFixture.h"

#include "Nu2DVector.h"
#include "OXDefines.h"
#include "OXMaterial.h"
#include "OXStateChunk.h"
#include "ROXMeshGeometry.h"
#include "ROXPatchMesh.h"

#include <algorithm>
#include <vector>

// The number of corners decides how many sides are built, and Type is passed on unchecked, so the
// two must agree: three corners for a triangle, four for a quad. Corners run in order around the
// patch.
struct PatchShape {
    int Type;
    std::vector<int> Corners;
    // All bits set, so two patches left at the default have groups in common.
    uint32_t SmoothingGroups = 0xFFFFFFFF;
};

class ROXPatchMeshFixture : public ROXRenderFrameFixture
{
protected:
    void SetUp() override
    {
        ROXRenderFrameFixture::SetUp();
        InitMeshGeometryFunctions();
    }

    ROXPatchMesh* CreatePatchMesh(const char* name = "Patches")
    {
        return ROXPatchMesh::Cast(m_Context->CreateObject(ROXPatchMesh::m_ClassID, name));
    }

    OXMaterial* CreateMaterial(const char* name)
    {
        // Gives null if the created object is not an OXMaterial.
        return dynamic_cast<OXMaterial*>(m_Context->CreateObject(OXCID_MATERIAL, name));
    }

    // Indices are stored as int16_t, so vertices, vectors, edges and patches must each stay within
    // 32767. A lone quad gets side vectors 0 to 7 and interior vectors 8 to 11; a second quad's
    // new vectors start at 12.
    static void Build(ROXPatchMesh* mesh, const std::vector<NuVector>& vertices, const std::vector<PatchShape>& patches)
    {
        std::vector<OXPatchEdge> edges;
        std::vector<NuVector> tangents;
        std::vector<OXPatch> built;
        for (size_t patchIndex = 0; patchIndex < patches.size(); ++patchIndex) {
            const PatchShape& shape = patches[patchIndex];
            OXPatch patch;
            patch.type = shape.Type;
            patch.smoothingGroups = shape.SmoothingGroups;
            const int corners = static_cast<int>(shape.Corners.size());
            for (int corner = 0; corner < corners; ++corner)
                patch.corners[corner] = static_cast<int16_t>(shape.Corners[corner]);
            for (int side = 0; side < corners; ++side) {
                const int a = shape.Corners[side];
                const int b = shape.Corners[(side + 1) % corners];
                // The match ignores direction, because neighbours with the same winding run their
                // common side opposite ways. An edge record has room for two patches.
                auto found = std::find_if(edges.begin(), edges.end(), [a, b](const OXPatchEdge& edge) {
                    return (edge.start == a && edge.end == b) || (edge.start == b && edge.end == a);
                });
                if (found == edges.end()) {
                    OXPatchEdge edge;
                    edge.start = static_cast<int16_t>(a);
                    edge.end = static_cast<int16_t>(b);
                    edge.startTangent = static_cast<int16_t>(tangents.size());
                    tangents.push_back(vertices[a] + (vertices[b] - vertices[a]) * (1.0f / 3.0f));
                    edge.endTangent = static_cast<int16_t>(tangents.size());
                    tangents.push_back(vertices[a] + (vertices[b] - vertices[a]) * (2.0f / 3.0f));
                    edge.firstPatch = static_cast<int16_t>(patchIndex);
                    edges.push_back(edge);
                    // push_back may have moved the storage, so the iterator has to be taken again.
                    found = edges.end() - 1;
                } else {
                    found->secondPatch = static_cast<int16_t>(patchIndex);
                }
                patch.edges[side] = static_cast<int16_t>(found - edges.begin());
                // Tangents are stored in the patch's own running order, so a side met backwards
                // swaps them. With quads {0, 1, 4, 3} and {1, 2, 5, 4}, edge 1-4 owns vectors 2
                // and 3; the second quad runs it from 4 to 1 and gets 3, 2.
                const bool forward = found->start == a;
                patch.tangents[2 * side] = forward ? found->startTangent : found->endTangent;
                patch.tangents[2 * side + 1] = forward ? found->endTangent : found->startTangent;
            }
            for (int corner = 0; corner < corners; ++corner) {
                patch.interiors[corner] = static_cast<int16_t>(tangents.size());
                tangents.push_back(NuVector(0.0f, 0.0f, 0.0f));
            }
            built.push_back(patch);
        }
        mesh->SetVertexVectorCounts(static_cast<int>(vertices.size()), static_cast<int>(tangents.size()));
        for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
            mesh->SetPatchVertex(static_cast<int>(vertex), &vertices[vertex]);
        for (size_t tangent = 0; tangent < tangents.size(); ++tangent)
            mesh->SetTangentVector(static_cast<int>(tangent), &tangents[tangent]);
        mesh->SetEdgeCount(static_cast<int>(edges.size()));
        for (size_t edge = 0; edge < edges.size(); ++edge)
            mesh->SetEdge(static_cast<int>(edge), &edges[edge]);
        mesh->SetPatchCount(static_cast<int>(built.size()));
        for (size_t patch = 0; patch < built.size(); ++patch)
            mesh->SetPatch(static_cast<int>(patch), &built[patch]);
    }

    // Gives every patch corner its own UV entry in the channel.
    static void GiveUVs(ROXPatchMesh* mesh, const std::vector<std::vector<Nu2DVector>>& perPatch, int channel = -1)
    {
        int total = 0;
        for (const auto& corners : perPatch)
            total += static_cast<int>(corners.size());
        mesh->SetUVCount(total, channel);
        mesh->SetUVPatchCount(static_cast<int>(perPatch.size()), channel);
        int next = 0;
        for (size_t patch = 0; patch < perPatch.size(); ++patch) {
            OXUVPatch uvPatch;
            // next runs on across patches, so no entry is shared: two quads use 0 to 3 and 4 to 7,
            // even where their corners meet with equal values.
            for (size_t corner = 0; corner < perPatch[patch].size(); ++corner, ++next) {
                mesh->SetUV(next, perPatch[patch][corner].x, perPatch[patch][corner].y, channel);
                uvPatch.indices[corner] = static_cast<int16_t>(next);
            }
            mesh->SetUVPatch(static_cast<int>(patch), &uvPatch, channel);
        }
    }

    static std::vector<NuVector> UnitSquare()
    {
        return {NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(1, 1, 0), NuVector(0, 1, 0)};
    }

    static std::vector<NuVector> MeshPositions(ROXPatchMesh* mesh)
    {
        std::vector<NuVector> positions(mesh->GetVertexCount());
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex)
            mesh->GetVertexPosition(vertex, &positions[vertex]);
        return positions;
    }

    static std::vector<int> FaceIndices(ROXPatchMesh* mesh)
    {
        // Three indices per face, flat: face f occupies 3f to 3f + 2.
        std::vector<int> indices;
        for (int face = 0; face < mesh->GetFaceCount(); ++face) {
            int a = 0, b = 0, c = 0;
            mesh->GetFaceVertexIndex(face, &a, &b, &c);
            indices.insert(indices.end(), {a, b, c});
        }
        return indices;
    }
};
