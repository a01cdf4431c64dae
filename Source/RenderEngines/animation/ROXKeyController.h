#pragma once
// The eleven key controllers: linear, TCB and Bezier families for position,
// rotation, scale and scale axis, and the morph controller. Keys live in one
// array of exactly the key count, so that saving and loading are block
// copies and evaluation is a binary search. The rotation and TCB families
// derive a record per segment from their keys (tangents, arcs, eases) once
// per change, at the next evaluation, and try the segment found last before
// searching.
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

// What evaluating one segment reads, in one record; derived from the keys.
struct ROXRotationSegment {
    float Start, End;
    NuQuaternionArc Arc;
};

struct ROXEase {
    float To = 0.0f;
    float OneMinusFrom = 1.0f;
};

struct ROXTCBPositionSegment {
    float Start, End;
    ROXEase Ease;
    NuVector From, To;
    NuVector Leaving, Arriving;
};

struct ROXTCBRotationSegment {
    float Start, End;
    ROXEase Ease;
    NuQuaternionArc Keys;
    NuQuaternionArc Controls;
};

// Segment records between neighbouring keys, built from the keys at the
// first evaluation after a change. A time is tried on the segment found
// last (a copy of which the controller holds, so that a time in it reads no
// other memory) and on the next one before the keys are searched; only keys
// in time order are tried so, as then one segment alone can hold a time.
template <class Key, class Segment>
class ROXSegmentController : public ROXKeyArrayController<Key>
{
public:
    using ROXKeyArrayController<Key>::ROXKeyArrayController;

    // The record of the segment a time falls in, with the segment parameter;
    // null with fewer than two keys, at or before the first key's time and
    // from the last key's on.
    const Segment* FindSegmentOf(float time, float& u);

protected:
    void KeysChanged() override
    {
        m_Segments.reset();
        m_InOrder = false;
    }

    // The records of at least two keys, built if they are not; null for fewer keys.
    const Segment* Segments();
    // Fills what the segment from key lo to lo + 1 derives beyond its times.
    virtual void BuildSegment(int lo, Segment& segment) const = 0;

    Segment m_Found{};
    int32_t m_FoundIndex = 0;
    // Keys in time order, their records built: m_Found is segment m_FoundIndex.
    bool m_InOrder = false;
    float m_FirstTime = 0.0f;
    float m_LastTime = 0.0f;
    std::unique_ptr<Segment[]> m_Segments;
};

class ROXLinearRotationController : public ROXSegmentController<OXRotationKey, ROXRotationSegment>
{
public:
    explicit ROXLinearRotationController(float length, uint32_t type = OX_LINEARROTATION_CONTROLLER)
        : ROXSegmentController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;

private:
    void BuildSegment(int lo, ROXRotationSegment& segment) const override;
};

class ROXLinearScaleAxisController : public ROXLinearRotationController
{
public:
    explicit ROXLinearScaleAxisController(float length)
        : ROXLinearRotationController(length, OX_LINEARSCALEAXIS_CONTROLLER)
    {
    }
};

// A segment holds the leaving tangent of its first key and the arriving one
// of its second, from their tension, continuity and bias.
class ROXTCBPositionController : public ROXSegmentController<OXTCBPositionKey, ROXTCBPositionSegment>
{
public:
    explicit ROXTCBPositionController(float length, uint32_t type = OX_TCBPOSITION_CONTROLLER)
        : ROXSegmentController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;

private:
    void BuildSegment(int lo, ROXTCBPositionSegment& segment) const override;
};

class ROXTCBScaleController : public ROXTCBPositionController
{
public:
    explicit ROXTCBScaleController(float length) : ROXTCBPositionController(length, OX_TCBSCALE_CONTROLLER) {}
};

// A segment holds the arcs of its keys and of their squad controls.
class ROXTCBRotationController : public ROXSegmentController<OXTCBRotationKey, ROXTCBRotationSegment>
{
public:
    explicit ROXTCBRotationController(float length, uint32_t type = OX_TCBROTATION_CONTROLLER)
        : ROXSegmentController(type, length)
    {
    }
    int Evaluate(float time, void* result) override;
    int Compare(OXAnimController* other, float threshold) override;

private:
    void BuildSegment(int lo, ROXTCBRotationSegment& segment) const override;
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
