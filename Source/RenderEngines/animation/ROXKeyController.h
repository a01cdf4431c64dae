#pragma once
// The eleven key controllers: linear, TCB and Bezier families for position,
// rotation, scale and scale axis, and the morph controller. Keys live in one
// array of exactly the key count, so that saving and loading are block
// copies and evaluation is a binary search; spline tangents (and, for the
// TCB families, the key times side by side for the search) are computed
// once per change, at the next evaluation.
#include "OXAnimController.h"

#include <cstdint>
#include <memory>
#include <new>

// A new empty controller of the class of a type code, or null for a code
// that names none.
OXAnimController* CreateAnimController(uint32_t type, float length);

// Add, get, remove, save, load and copy of the keys, shared by every class
// whose key records are plain data.
template <class Key>
class ROXKeyArrayController : public OXAnimController
{
public:
    using OXAnimController::OXAnimController;

    int AddKey(OXAnimKey* key) override;
    OXAnimKey* GetKey(int index) override;
    void RemoveKey(int index) override;
    int WriteKeys(void* buffer) override;
    int ReadKeys(const void* buffer, int byteSize) override;
    int Clone(OXAnimController* source) override;

    const Key* GetKeys() const { return m_Keys.get(); }

protected:
    // Drops what was derived from the keys.
    virtual void KeysChanged() {}

    std::unique_ptr<Key[]> m_Keys;
};

class ROXLinearPositionController : public ROXKeyArrayController<OXPositionKey>
{
public:
    explicit ROXLinearPositionController(float length, uint32_t type = OX_LINEARPOSITION_CONTROLLER)
        : ROXKeyArrayController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;
};

class ROXLinearScaleController : public ROXLinearPositionController
{
public:
    explicit ROXLinearScaleController(float length) : ROXLinearPositionController(length, OX_LINEARSCALE_CONTROLLER) {}
};

class ROXLinearRotationController : public ROXKeyArrayController<OXRotationKey>
{
public:
    explicit ROXLinearRotationController(float length, uint32_t type = OX_LINEARROTATION_CONTROLLER)
        : ROXKeyArrayController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;
};

class ROXLinearScaleAxisController : public ROXLinearRotationController
{
public:
    explicit ROXLinearScaleAxisController(float length)
        : ROXLinearRotationController(length, OX_LINEARSCALEAXIS_CONTROLLER)
    {
    }
};

// The TCB families keep what they derive from the keys, two tangents a key,
// until the keys change.
template <class Key, class Tangent>
class ROXTCBController : public ROXKeyArrayController<Key>
{
public:
    using ROXKeyArrayController<Key>::ROXKeyArrayController;

protected:
    void KeysChanged() override
    {
        m_TangentCache.reset();
        m_TimeCache.reset();
    }

    // The key times side by side, for the search of a segment (null when
    // they could not be copied: the keys are searched instead).
    const float* KeyTimes()
    {
        if (!m_TimeCache && this->m_KeyCount > 0) {
            m_TimeCache.reset(new (std::nothrow) float[this->m_KeyCount]);
            for (int i = 0; m_TimeCache && i < this->m_KeyCount; ++i)
                m_TimeCache[i] = this->m_Keys[i].Time;
        }
        return m_TimeCache.get();
    }

    std::unique_ptr<Tangent[]> m_TangentCache;
    std::unique_ptr<float[]> m_TimeCache;
};

// Tangents per key: the arriving one, then the leaving one.
class ROXTCBPositionController : public ROXTCBController<OXTCBPositionKey, NuVector>
{
public:
    explicit ROXTCBPositionController(float length, uint32_t type = OX_TCBPOSITION_CONTROLLER)
        : ROXTCBController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;

private:
    void BuildTangents();
};

class ROXTCBScaleController : public ROXTCBPositionController
{
public:
    explicit ROXTCBScaleController(float length) : ROXTCBPositionController(length, OX_TCBSCALE_CONTROLLER) {}
};

// Tangents per key, twice: the control quaternion of the squad.
class ROXTCBRotationController : public ROXTCBController<OXTCBRotationKey, NuQuaternion>
{
public:
    explicit ROXTCBRotationController(float length, uint32_t type = OX_TCBROTATION_CONTROLLER)
        : ROXTCBController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;

private:
    void BuildTangents();
};

class ROXTCBScaleAxisController : public ROXTCBRotationController
{
public:
    explicit ROXTCBScaleAxisController(float length) : ROXTCBRotationController(length, OX_TCBSCALEAXIS_CONTROLLER)
    {
    }
};

class ROXBezierPositionController : public ROXKeyArrayController<OXBezierKey>
{
public:
    explicit ROXBezierPositionController(float length, uint32_t type = OX_BEZIERPOSITION_CONTROLLER)
        : ROXKeyArrayController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;

    int AreTangentsValid() const { return m_TangentsValid; }

protected:
    void KeysChanged() override { m_TangentsValid = 0; }
    // Writes the automatic tangents into the keys.
    virtual void ComputeTangents();

    int32_t m_TangentsValid = 0;
};

class ROXBezierScaleController : public ROXBezierPositionController
{
public:
    explicit ROXBezierScaleController(float length) : ROXBezierPositionController(length, OX_BEZIERSCALE_CONTROLLER)
    {
    }

protected:
    void ComputeTangents() override;
};

// Morph keys own their arrays, allocated with new[]: VertexCount positions
// each, and as many packed normals when the key has normals.
class ROXMorphController : public OXMorphController
{
public:
    explicit ROXMorphController(float length) : OXMorphController(OX_MORPH_CONTROLLER, length) {}
    ~ROXMorphController() override;

    int Evaluate(float time, void* result) override;
    int AddKey(OXAnimKey* key) override { return AddKeyEx(static_cast<OXMorphKey*>(key), 1); }
    OXAnimKey* GetKey(int index) override;
    void RemoveKey(int index) override;
    int WriteKeys(void* buffer) override;
    int ReadKeys(const void* buffer, int byteSize) override;
    int Compare(OXAnimController* other, float threshold) override;
    int Clone(OXAnimController* source) override;

    int AddKeyEx(OXMorphKey* key, int allocateNormals = 1) override;
    int AddKey(float time, int allocateNormals) override;
    int EvaluateVertices(float time, int count, void* positions, uint32_t stride,
                         NuCompressedVector* normals) override;
    void SetMorphVertexCount(int count) override;
    int GetMorphVertexCount() override { return m_VertexCount; }
    // Vertex i of every key moves to newIndex[i] of keys of count vertices;
    // a vertex mapped outside them is dropped, a place nothing maps to is zero.
    void RemapVertices(const int32_t* newIndex, int indexCount, int count);

private:
    void FreeKeys();
    void CopyKeyVertices(const OXMorphKey& key, int count, void* positions, uint32_t stride,
                         NuCompressedVector* normals) const;

    std::unique_ptr<OXMorphKey[]> m_Keys;
    int32_t m_VertexCount = 0;
};
