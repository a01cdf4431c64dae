#pragma once
// Key controllers: the keys of one animated channel of an object animation
// and the value of that channel at a time in frames. The type codes and the
// key records are written to saved data as they stand, so both are a file
// format. Controllers belong to the key data of an object animation, which
// creates, saves, loads and destroys them.
#include "NuCompressedVector.h"
#include "NuQuaternion.h"
#include "NuVector.h"

#include <cstdint>

// The low byte of a controller type code is its channel.
enum OX_CONTROLLER_CHANNEL : uint32_t {
    OX_CHANNEL_POSITION = 0x1,
    OX_CHANNEL_ROTATION = 0x2,
    OX_CHANNEL_SCALE = 0x4,
    OX_CHANNEL_SCALEAXIS = 0x8,
    OX_CHANNEL_MORPH = 0x10,
};

enum OX_CONTROLLER_TYPE : uint32_t {
    OX_LINEARPOSITION_CONTROLLER = 0x637C4301,
    OX_LINEARROTATION_CONTROLLER = 0x49ED4002,
    OX_LINEARSCALE_CONTROLLER = 0x654A3A04,
    OX_LINEARSCALEAXIS_CONTROLLER = 0x2F200B08,
    OX_TCBPOSITION_CONTROLLER = 0x347E4A01,
    OX_TCBROTATION_CONTROLLER = 0x45B52A02,
    OX_TCBSCALE_CONTROLLER = 0x1B545904,
    OX_TCBSCALEAXIS_CONTROLLER = 0x32595908,
    OX_BEZIERPOSITION_CONTROLLER = 0x921AB801,
    OX_BEZIERSCALE_CONTROLLER = 0x18AB4404,
    OX_MORPH_CONTROLLER = 0x73847810,
};

constexpr uint32_t OXControllerChannel(uint32_t type) { return type & 0xFF; }

// Bezier tangent modes, one per half of OXBezierKey::TangentModes.
enum OX_BEZIER_TANGENT_MODE : uint32_t {
    OX_BEZIER_TANGENT_SMOOTH = 0x1,
    OX_BEZIER_TANGENT_FLATENDS = 0x2,
    OX_BEZIER_TANGENT_ZERO = 0x4,
    OX_BEZIER_TANGENT_SPAN = 0x8,
    OX_BEZIER_TANGENT_FLAT = 0x10,
    // The stored tangent is used as it is.
    OX_BEZIER_TANGENT_CUSTOM = 0x20,
};

// Every key starts with its time in frames. The saved records are these
// structures byte for byte (little-endian floats, quaternions x, y, z, w).
struct OXAnimKey {
    float Time = 0.0f;
};

struct OXPositionKey : OXAnimKey {
    NuVector Value;
};
static_assert(sizeof(OXPositionKey) == 16);

struct OXRotationKey : OXAnimKey {
    NuQuaternion Rotation;
};
static_assert(sizeof(OXRotationKey) == 20);

struct OXTCBPositionKey : OXAnimKey {
    NuVector Value;
    float Tension = 0.0f;
    float Continuity = 0.0f;
    float Bias = 0.0f;
    float EaseTo = 0.0f;
    float EaseFrom = 0.0f;
};
static_assert(sizeof(OXTCBPositionKey) == 36);

struct OXTCBRotationKey : OXAnimKey {
    NuQuaternion Rotation;
    float Tension = 0.0f;
    float Continuity = 0.0f;
    float Bias = 0.0f;
    float EaseTo = 0.0f;
    float EaseFrom = 0.0f;
};
static_assert(sizeof(OXTCBRotationKey) == 40);

struct OXBezierKey : OXAnimKey {
    NuVector Value;
    // Low 16 bits: in-tangent mode; high 16 bits: out-tangent mode.
    uint32_t TangentModes = 0x00010001;
    // The control points are Value + InTangent before the key and
    // Value + OutTangent after it.
    NuVector InTangent;
    NuVector OutTangent;

    uint32_t GetInTangentMode() const { return TangentModes & 0xFFFF; }
    uint32_t GetOutTangentMode() const { return TangentModes >> 16; }
};
static_assert(sizeof(OXBezierKey) == 44);

// In memory only. Both arrays hold the controller's vertex count of elements
// and belong to the controller once the key is added.
struct OXMorphKey : OXAnimKey {
    NuVector* Positions = nullptr;
    NuCompressedVector* Normals = nullptr;
};

class OXAnimController
{
public:
    OXAnimController(uint32_t type, float length) : m_Type(type), m_Length(length) {}
    OXAnimController(const OXAnimController&) = delete;
    OXAnimController& operator=(const OXAnimController&) = delete;

    virtual ~OXAnimController() = default;
    // result is a NuVector for position and scale, a NuQuaternion for
    // rotation and scale axis. 0, result untouched, without keys.
    virtual int Evaluate(float time, void* result) = 0;
    // Inserts the key in time order or replaces the one at the same time;
    // answers its index, -1 for null.
    virtual int AddKey(OXAnimKey* key) = 0;
    // Valid until the keys change; null out of range.
    virtual OXAnimKey* GetKey(int index) = 0;
    virtual void RemoveKey(int index) = 0;
    // Answers the byte size of the saved keys and writes them unless buffer
    // is null.
    virtual int WriteKeys(void* buffer) = 0;
    // Replaces all keys from at most byteSize bytes of saved keys; answers
    // the bytes consumed, or 0 with the keys unchanged when the buffer is
    // null or does not hold what its header announces.
    virtual int ReadKeys(const void* buffer, int byteSize) = 0;
    virtual int Compare(OXAnimController* other, float threshold) = 0;
    // source must be a controller of the same class.
    virtual int Clone(OXAnimController* source)
    {
        if (!source)
            return 0;
        m_KeyCount = source->m_KeyCount;
        m_Length = source->m_Length;
        return 1;
    }

    uint32_t GetType() const { return m_Type; }
    int GetKeyCount() const { return m_KeyCount; }
    // No evaluation reads the length; it travels with the controller.
    float GetLength() const { return m_Length; }
    void SetLength(float length) { m_Length = length; }

protected:
    uint32_t m_Type;
    int32_t m_KeyCount = 0;
    float m_Length;
};

class OXMorphController : public OXAnimController
{
public:
    using OXAnimController::AddKey;
    using OXAnimController::OXAnimController;

    // Takes ownership of the key's arrays; allocateNormals is not used.
    virtual int AddKeyEx(OXMorphKey* key, int allocateNormals = 1) = 0;
    // A key of zero positions (and zero normals when allocateNormals).
    virtual int AddKey(float time, int allocateNormals) = 0;
    // A count beyond the vertex count is cut to it. Positions are written stride
    // bytes apart, normals tightly packed; either may be null.
    virtual int EvaluateVertices(float time, int count, void* positions, uint32_t stride,
                                 NuCompressedVector* normals) = 0;
    virtual void SetMorphVertexCount(int count) = 0;
    virtual int GetMorphVertexCount() = 0;
};

// Spherical interpolation along the shorter arc, shared by the controllers
// and the object animations.
inline NuQuaternion* QuaternionSlerp(NuQuaternion* out, float t, const NuQuaternion* a, const NuQuaternion* b)
{
    *out = QuaternionSlerp(t, *a, *b);
    return out;
}
