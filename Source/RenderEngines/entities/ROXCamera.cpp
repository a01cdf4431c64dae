/*
 * Keeps a camera's lens (clip distances, view angle, projection type, zoom and aspect) on top of a
 * 3D entity and turns it into a projection matrix on request. The setters, loading and copying
 * write the lens fields first and then call LensChanged, so that it sees final values. Rolling
 * works on the entity's orientation and local matrix and leaves the lens alone. Saving adds a
 * camera section to the entity's chunk; loading reads that section or the separate older ones,
 * depending on the data version.
 */
#include "ROXCamera.h"

#include <cmath>
#include <cstring>
#include <new>

#include "NuMatrix.h"
#include "NuVector.h"
#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"

namespace {

// Sections of chunks older than data version 5, each optional.
constexpr uint32_t OlderFovIdentifier = 0x00400000;
constexpr uint32_t OlderProjectionTypeIdentifier = 0x00800000;
constexpr uint32_t OlderZoomIdentifier = 0x01000000;
constexpr uint32_t OlderAspectIdentifier = 0x02000000;
constexpr uint32_t OlderClipIdentifier = 0x04000000;
constexpr int FirstLensSectionVersion = 5;

constexpr float MinimumNormalisedLength = 1.1920929e-7f;

// The bound applies to the squared length: vectors shorter than about 0.000345 stay as they are,
// so a zero vector is not divided by zero.
void NormaliseIfLong(NuVector& vector)
{
    const float squared = vector.SquareMagnitude();
    if (squared > MinimumNormalisedLength)
        vector /= std::sqrt(squared);
}

} // namespace

ROXCamera::ROXCamera(OXContext* context, const char* name) : OXRenderObject(context, name), ROX3dEntity(context, name)
{
    LensChanged();
}

ROXCamera::~ROXCamera() = default;

void ROXCamera::SetNearClip(float distance)
{
    m_NearClip = distance;
    LensChanged();
}

void ROXCamera::SetFarClip(float distance)
{
    m_FarClip = distance;
    LensChanged();
}

// Blocks set the angle on every frame, mostly to the one it has: stored only
// when its bits change, so that the line stays clean (a NaN or a zero of the
// other sign is still stored).
void ROXCamera::SetFov(float radians)
{
    if (std::memcmp(&m_Fov, &radians, sizeof(radians)) != 0)
        m_Fov = radians;
    LensChanged();
}

void ROXCamera::SetProjectionType(int type)
{
    m_ProjectionType = type;
    LensChanged();
}

void ROXCamera::SetOrthographicZoom(float zoom)
{
    m_OrthographicZoom = zoom;
    LensChanged();
}

void ROXCamera::SetAspectRatio(int width, int height)
{
    m_AspectWidth = width;
    m_AspectHeight = height;
    LensChanged();
}

void ROXCamera::GetAspectRatio(int& width, int& height)
{
    width = m_AspectWidth;
    height = m_AspectHeight;
}

// Degenerate lenses (no depth range, a view angle whose half has no sine,
// an aspect height of 0) leave the terms they would make infinite at 0, so
// the matrix stays finite.
void ROXCamera::ComputeProjectionMatrix(NuMatrix& projection)
{
    projection.Clear();
    // Both sides are converted before dividing, so 16 by 9 gives about 1.78 and not the integer 1.
    const float aspect =
        m_AspectHeight != 0 ? static_cast<float>(m_AspectWidth) / static_cast<float>(m_AspectHeight) : 0.0f;
    const float depth = m_FarClip - m_NearClip;
    // The lowest bit alone selects perspective; even types are orthographic.
    if (m_ProjectionType & 1) {
        const float sine = std::sin(m_Fov * 0.5f);
        // The cotangent of half the angle, 1 for a 90 degree view. It scales X directly and Y
        // after the aspect, so the angle spans the width of the view.
        const float c = sine != 0.0f ? std::cos(m_Fov * 0.5f) / sine : 0.0f;
        projection.Data[0][0] = c;
        projection.Data[1][1] = c * aspect;
        if (depth != 0.0f) {
            // Maps the near distance to depth 0 and the far one to 1 after the division by z: with
            // near 1 and far 5 the terms are 1.25 and -1.25, so z = 1 gives 0 and z = 5 gives 5 /
            // 5 = 1.
            projection.Data[2][2] = m_FarClip / depth;
            projection.Data[3][2] = -m_NearClip * m_FarClip / depth;
        }
        projection.Data[2][3] = 1.0f;
        projection.Data[3][3] = 0.0f;
        return;
    }
    projection.Data[0][0] = m_OrthographicZoom;
    projection.Data[1][1] = m_OrthographicZoom * aspect;
    if (depth != 0.0f) {
        // The same 0 to 1 range without a division by z: near 1 and far 5 take z = 5 to 1.25 -
        // 0.25 = 1.
        projection.Data[2][2] = 1.0f / depth;
        projection.Data[3][2] = -m_NearClip / depth;
    }
    projection.Data[3][3] = 1.0f;
}

void ROXCamera::ResetRoll()
{
    NuVector direction;
    NuVector up;
    NuVector right;
    GetOrientation(&direction, &up, &right, nullptr);
    // The direction has unit length, so the length of this product is the sine of its angle to the
    // vertical; the limit of 0.1 below is about 5.7 degrees.
    right = NuVector::Cross(NuVector(0.0f, 1.0f, 0.0f), direction);
    // Looking nearly straight up or down: the world Z axis gives the side.
    if (right.Magnitude() < 0.1f)
        right = NuVector::Cross(NuVector(0.0f, 0.0f, 1.0f), direction);
    up = NuVector::Cross(direction, right);
    NormaliseIfLong(up);
    NormaliseIfLong(right);
    SetOrientation(&direction, &up, &right, nullptr, 0);
}

// The rotation stands on the right of the local matrix and so acts first, about the camera's own Z
// axis; the position does not change.
void ROXCamera::Roll(float angle)
{
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, NuVector(0.0f, 0.0f, 1.0f), angle);
    NuMatrix local;
    Nu3DMultiplyMatrix(local, GetLocalMatrix(), rotation);
    SetLocalMatrix(local, 0);
}

// Persistence

OXStateChunk* ROXCamera::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dEntity::Save(file, flags);
    // Without a file, the lens is written only if the flags ask for one of its parts.
    if (!file && !(flags & SaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(LensIdentifier);
    chunk->WriteInt(m_ProjectionType);
    chunk->WriteFloat(m_Fov);
    chunk->WriteFloat(m_OrthographicZoom);
    // Height goes in the upper 16 bits and width in the lower: 16 by 9 becomes 0x00090010. Values
    // must lie in 0 to 65535 to come back unchanged.
    chunk->WriteDword(static_cast<uint32_t>(m_AspectHeight) << 16 | (static_cast<uint32_t>(m_AspectWidth) & 0xFFFF));
    chunk->WriteFloat(m_NearClip);
    chunk->WriteFloat(m_FarClip);
    // A derived class goes on writing to the chunk after this returns, so it is closed here only
    // for a plain camera.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXCamera::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    if (chunk->GetDataVersion() < FirstLensSectionVersion)
        LoadOlderLens(chunk);
    else
        LoadLens(chunk);
    LensChanged();
    return OX_OK;
}

void ROXCamera::LoadLens(OXStateChunk* chunk)
{
    // Without the section the lens keeps its present values. The reads below must follow the order
    // of the writes in Save.
    if (!chunk->SeekIdentifier(LensIdentifier))
        return;
    m_ProjectionType = chunk->ReadInt();
    m_Fov = chunk->ReadFloat();
    m_OrthographicZoom = chunk->ReadFloat();
    const uint32_t aspect = chunk->ReadDword();
    m_AspectWidth = static_cast<int32_t>(aspect & 0xFFFF);
    m_AspectHeight = static_cast<int32_t>(aspect >> 16);
    m_NearClip = chunk->ReadFloat();
    m_FarClip = chunk->ReadFloat();
}

// A missing section leaves its fields as they are. Width and height are separate integers here,
// not packed into one.
void ROXCamera::LoadOlderLens(OXStateChunk* chunk)
{
    if (chunk->SeekIdentifier(OlderFovIdentifier))
        m_Fov = chunk->ReadFloat();
    if (chunk->SeekIdentifier(OlderProjectionTypeIdentifier))
        m_ProjectionType = chunk->ReadInt();
    if (chunk->SeekIdentifier(OlderZoomIdentifier))
        m_OrthographicZoom = chunk->ReadFloat();
    if (chunk->SeekIdentifier(OlderAspectIdentifier)) {
        m_AspectWidth = chunk->ReadInt();
        m_AspectHeight = chunk->ReadInt();
    }
    if (chunk->SeekIdentifier(OlderClipIdentifier)) {
        m_NearClip = chunk->ReadFloat();
        m_FarClip = chunk->ReadFloat();
    }
}

int ROXCamera::GetMemoryOccupation()
{
    constexpr int LensSize = static_cast<int>(5 * sizeof(float) + 2 * sizeof(int32_t));
    return ROX3dEntity::GetMemoryOccupation() + LensSize;
}

OXERROR ROXCamera::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::Copy(source, context);
    if (error != OX_OK)
        return error;
    // A source that is not a camera gives just its entity part, and this lens stays as it was.
    if (ROXCamera* camera = Cast(&source)) {
        m_Fov = camera->m_Fov;
        m_NearClip = camera->m_NearClip;
        m_FarClip = camera->m_FarClip;
        m_ProjectionType = camera->m_ProjectionType;
        m_OrthographicZoom = camera->m_OrthographicZoom;
        m_AspectWidth = camera->m_AspectWidth;
        m_AspectHeight = camera->m_AspectHeight;
    }
    LensChanged();
    return OX_OK;
}

// Registration

OXObject* ROXCamera::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCamera(context); }

void ROXCamera::Register() { OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x3CF24D6F, 0x216204F9)); }

const char* ROXCamera::GetDependencies(int, int) { return nullptr; }

int ROXCamera::GetDependenciesCount(int) { return 0; }

ROXCamera* ROXCamera::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXCamera>(object) : nullptr;
}
