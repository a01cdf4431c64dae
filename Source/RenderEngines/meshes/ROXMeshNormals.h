#pragma once
// The rebuild of a mesh's face and vertex normals over its arrays, four faces
// or vertices at a time in SSE lanes (the arithmetic eight at a time where the
// processor has AVX2). Each lane does the one-at-a-time
// formulas' operations in their order, with IEEE square root and division and
// no fused multiply-add, and a vertex's sum takes its faces in face order: the
// results are those of the scalar formulas to the bit, NaN and infinities
// included.
#include <cstdint>

struct OXMeshFace;
struct OXMeshVertex;
struct StoredMaterialMap;

// A vertex's sum of face normals; the fourth lane is padding, so that a
// corner's add is one aligned load, add and store.
struct alignas(16) OXMeshNormalSum
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
static_assert(sizeof(OXMeshNormalSum) == 16);

// Each face's normal: the cross product of its edges from corner 0 to
// corners 1 and 2, times the reciprocal of its length when that length is
// above zero and as it is otherwise; zero for a face naming a vertex past
// the end. Only the normals of the face records are written.
void ComputeMeshFaceNormals(OXMeshFace* faces, const uint16_t* indices, int faceCount, const OXMeshVertex* vertices,
                            int vertexCount);

// The same face normals, each also added to the sums of its corners that
// name a vertex (a face past the end adds its zero normal). sums holds
// vertexCount entries, cleared here.
void ComputeMeshFaceNormalsAndSums(OXMeshFace* faces, const uint16_t* indices, int faceCount,
                                   const OXMeshVertex* vertices, int vertexCount, OXMeshNormalSum* sums);

// The faces section of a saved mesh (as ReadStoredFaces takes it, two words
// a face) taken apart into the corners and materials, each face's normal
// made and, when sums is given (vertexCount entries, cleared here), added to
// its corners' sums in the same pass: the results of ReadStoredFaces then
// ComputeMeshFaceNormals or ComputeMeshFaceNormalsAndSums. Only for sections
// whose every corner names a vertex and, unless the materials map, whose
// every material names a group, on processors with AVX2; false otherwise,
// having written any part of the arrays and sums, and the caller takes the
// section apart and rebuilds the normals apart. outside: a mapped material
// past the groups was read as group 0.
bool ReadStoredFacesWithNormals(const uint32_t* words, int faceCount, const OXMeshVertex* vertices, int vertexCount,
                                const StoredMaterialMap& materials, uint16_t* indices, OXMeshFace* faces,
                                OXMeshNormalSum* sums, bool& outside);

// The mesh normalisation of a vector: its squared length up to 1.1920929e-7
// leaves it as it is, otherwise it is scaled by the reciprocal square root
// improved by one Newton-Raphson step.
// Writes the normalised sums[i] into vertices[i].Normal.
void NormalizeMeshNormalSums(const OXMeshNormalSum* sums, OXMeshVertex* vertices, int count);

// The sums of one rebuild, in a block kept from one rebuild to the next
// (the last one given back), so that the sums of a large mesh do not take
// fresh pages on every save and load.
class MeshNormalSumBuffer
{
public:
    explicit MeshNormalSumBuffer(int count);
    ~MeshNormalSumBuffer();
    MeshNormalSumBuffer(const MeshNormalSumBuffer&) = delete;
    MeshNormalSumBuffer& operator=(const MeshNormalSumBuffer&) = delete;
    // count entries (at least one), of any value.
    OXMeshNormalSum* Sums() const;

    struct Block;

private:
    Block* m_Block;
};

// The lengths of normalised sums[i] less normalised vertices[i].Normal,
// added up in vertex order.
float SumMeshNormalDifferences(const OXMeshNormalSum* sums, const OXMeshVertex* vertices, int count);

// Whether the arithmetic may take eight lanes where the processor has AVX2
// (the default); the results are the same bits either way.
void AllowWideMeshNormalLanes(bool allow);
