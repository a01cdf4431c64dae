#pragma once
// The silhouette edges of a mesh seen from a light: which faces neighbour
// which (positions welded, so texture seams join), which faces look at the
// light, and the quads that extrude each silhouette edge away from it into
// a shadow volume.
//
// Volumes are built in batches small enough for 16-bit indices: a batch
// holds at most VolumeBatchVertices vertices and VolumeBatchIndices
// indices, whatever the size of the caster.
#include <cstdint>
#include <vector>

#include "NuVector.h"

class OXMesh;

constexpr uint16_t NoNeighbourFace = 0xFFFF;

enum SilhouetteFacing : uint16_t { FacingLight = 1, FacingAway = 2 };

struct SilhouetteFace
{
    // Across the edges first → second, second → third, third → first vertex.
    uint16_t Neighbours[3] = { NoNeighbourFace, NoNeighbourFace, NoNeighbourFace };
    uint16_t Facing = FacingLight;
};
static_assert(sizeof(SilhouetteFace) == 8, "four 16-bit values per face");

struct SilhouetteData
{
    static constexpr int DirtyFlag = 0x1;

    std::vector<SilhouetteFace> Faces;
    int FaceCount = 0;
    int VertexCount = 0;
    int BuildDeferrals = 0;
    int Flags = 0;
    // In the mesh's frame; the facings were computed for it.
    NuVector LastLightPosition;
    // The volume builder's vertex remap, kept so that frames allocate nothing.
    std::vector<int32_t> Remap;
    std::vector<int32_t> BatchSources;
};

// The mesh flag under which the first build is put off by one call.
constexpr uint32_t DeferredSilhouetteFlag = 0x200000;

// 1 when built; 0 when put off or the mesh has no positions.
int BuildSilhouetteData(SilhouetteData& record, OXMesh& mesh);

// The facing of every face for the light position in the mesh's frame, when
// it moved or the record is dirty.
void UpdateSilhouetteFacings(SilhouetteData& record, OXMesh& mesh, const NuVector& localLight);

// One batch of volume geometry: the positions (stride in bytes) and indices
// a batch target lends the builder.
struct VolumeBatch
{
    uint8_t* Positions = nullptr;
    int PositionStride = 0;
    uint16_t* Indices = nullptr;
    int VertexCount = 0;
    int IndexCount = 0;
};

constexpr int VolumeBatchVertices = 4000;
constexpr int VolumeBatchIndices = 6000;

// Lends the builder room for a batch and takes it back filled.
class VolumeBatchTarget
{
public:
    virtual ~VolumeBatchTarget() = default;
    // Room for at least the counts asked; false when there is none.
    virtual bool Open(int vertices, int indices, VolumeBatch& batch) = 0;
    // The batch as filled; called only for batches holding a quad.
    virtual void Close(const VolumeBatch& batch) = 0;
};

class ShadowVolumeBuilder
{
public:
    ShadowVolumeBuilder(float rangeFactor, OXMesh& mesh, const NuVector& localLight)
        : m_RangeFactor(rangeFactor), m_Mesh(mesh), m_Light(localLight)
    {
    }

    // One quad per silhouette edge of the faces looking at the light: the
    // edge and its copy pushed away from the light by the range factor
    // times the distance. Answers the number of quads.
    int BuildSilhouetteQuads(SilhouetteData& record, VolumeBatchTarget& target);

private:
    float m_RangeFactor;
    OXMesh& m_Mesh;
    NuVector m_Light;
};
