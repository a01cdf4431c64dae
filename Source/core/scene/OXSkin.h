#pragma once
// Linear blend skinning of a 3D entity's mesh: every vertex follows one or
// more bone entities with weights. A skin is a plain object owned by its
// entity (not an engine object); the render engine implements it and the
// owner destroys it through the implementation.
//
// Bone transforms are built in the row-vector convention of NuMatrix:
// F = objectInit . boneInitialInverse . boneWorld . inverseObject (applied
// left to right).
#include "XArray.h"

#include <cstdint>

class OX3dEntity;
struct NuMatrix;
struct NuVector;

class OXSkinBoneData
{
public:
    virtual void SetBone(OX3dEntity* bone) = 0;
    virtual OX3dEntity* GetBone() = 0;
    // The inverse of the bone's world matrix at binding time.
    virtual void SetInitialInverseMatrix(const NuMatrix& matrix) = 0;
    virtual ~OXSkinBoneData() = default;
};

class OXSkinVertexData
{
public:
    // Keeps the first influences; 0 or less frees them.
    virtual void SetBoneCount(int count) = 0;
    virtual int GetBoneCount() = 0;
    // Indices below run over [0, GetBoneCount()).
    virtual int GetBoneIndex(int index) = 0;
    virtual void SetBoneIndex(int index, int bone) = 0;
    virtual float GetWeight(int index) = 0;
    virtual void SetWeight(int index, float weight) = 0;
    // The vertex position at binding time, in the object's initial frame.
    virtual NuVector* GetInitialPosition() = 0;
    virtual void SetInitialPosition(const NuVector* position) = 0;

protected:
    ~OXSkinVertexData() = default;
};

class OXSkin
{
public:
    // Also sets the inverse object matrix to the inverse of the matrix.
    virtual void SetObjectInitMatrix(const NuMatrix& matrix) = 0;
    // Changing a count drops the cached per-bone influence lists.
    virtual void SetBoneCount(int count) = 0;
    virtual void SetVertexCount(int count) = 0;
    virtual int GetBoneCount() = 0;
    virtual int GetVertexCount() = 0;
    virtual void BuildBoneTransforms() = 0;
    // Writes count blended positions (and normals when the skin has normals
    // and an output is given); false for a missing output, no vertex records
    // or a zero count.
    virtual bool ComputePoints(int count, void* positions, uint32_t positionStride, void* normals,
                               uint32_t normalStride) = 0;
    virtual bool ComputePositions(int count, void* positions, uint32_t stride) = 0;
    // Indices below run over [0, count); others answer null or do nothing.
    virtual OXSkinBoneData* GetBoneData(int index) = 0;
    virtual OXSkinVertexData* GetVertexData(int index) = 0;
    // Record i moves to permutation[i]; negative entries drop their record.
    virtual void RemapVertices(const XArray<int>& permutation) = 0;
    virtual void SetNormalCount(int count) = 0;
    virtual int GetNormalCount() = 0;
    virtual void SetNormal(int index, const NuVector* normal) = 0;
    virtual NuVector* GetNormal(int index) = 0;

    // The skin is destroyed by its owner through the implementation.
protected:
    ~OXSkin() = default;
};
