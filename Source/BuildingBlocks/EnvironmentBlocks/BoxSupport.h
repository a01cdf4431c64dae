#pragma once
// What the three boxes around the camera share: the records in their
// Buffer locals, the widened projection their pre-render callbacks set,
// showing and hiding with the back-buffer clearing, the camera they follow,
// and moving into a new scene.
//
// The records hold object ids, never pointers: they are saved with the
// composition and rebuilt on Load. The entity's render callbacks get the
// behaviour's id as argument, look the behaviour, its record and the
// entity up on every call, and do nothing when one of them is gone.
#include <cstdint>
#include <cstring>

#include "NuMatrix.h"
#include "OXBehavior.h"
#include "OXParameterLocal.h"

class OX3dEntity;
class OXContext;
class OXRenderContext;
class OXRenderObject;

namespace environmentbox {

constexpr int RecordLocal = 0;

struct SkyRecord
{
    float Distortion = 0.0f;
    NuMatrix SavedProjection;
    int32_t Entity = 0;
    int32_t On = 0;
};
static_assert(sizeof(SkyRecord) == 76, "the sky box record is saved in compositions");

struct CloudsRecord
{
    float Distortion = 0.0f;
    NuMatrix SavedProjection;
    // The "Orientation Object" of the last frame.
    int32_t Orientation = 0;
    int32_t Entity = 0;
    int32_t On = 0;
};
static_assert(sizeof(CloudsRecord) == 80, "the cloud box record is saved in compositions");

// The record's value when it holds one whole; false otherwise.
template <class Record>
bool ReadRecord(const OXBehavior& behavior, Record& record)
{
    OXParameterLocal* local = behavior.GetLocalParameter(RecordLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    if (!data || local->GetDataSize() < static_cast<int>(sizeof(Record)))
        return false;
    std::memcpy(static_cast<void*>(&record), data, sizeof(Record));
    return true;
}

// A record the local holds already is not written again: the callbacks
// store theirs on every draw.
template <class Record>
void WriteRecord(OXBehavior& behavior, const Record& record)
{
    OXParameterLocal* local = behavior.GetLocalParameter(RecordLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    if (data && local->GetDataSize() == static_cast<int>(sizeof(Record)) &&
        std::memcmp(data, &record, sizeof(Record)) == 0)
        return;
    behavior.SetLocalParameterValue(RecordLocal, &record, static_cast<int>(sizeof(Record)));
}

// The callbacks' argument and the behaviour it names.
void* BehaviorArgument(const OXBehavior& behavior);
OXBehavior* BehaviorOfArgument(OXRenderContext* renderContext, void* argument);

// The projection the box is drawn with: the camera's horizontal angle
// widened by the distortion (0 keeps it, 1 makes the half-angle a quarter
// turn), near plane 1, far plane 200. The projection in use is saved first;
// a view of height 0 leaves it in use.
void WidenProjection(OXRenderContext& renderContext, float distortion, NuMatrix& saved);

// The attached camera, else the viewpoint; null without either.
OX3dEntity* FollowedCamera(OXRenderContext* renderContext);

// Shows or hides the entity and lets the player's render context clear its
// back buffer exactly while the box is hidden.
void ShowClearingBox(OXContext* context, OX3dEntity& entity, bool show);

// Out of every scene; into the current one when the owner is in it (or is
// a level), hidden there by the hide step when the script does not run.
void MoveToCurrentScene(const OXBehaviorContext& context, OX3dEntity& entity, void (*hide)(OXContext*, OX3dEntity&));

// The distortion of "Distortion" over the fallback, at most 1.
float ReadDistortion(const OXBehaviorContext& context, int parameter, float fallback);

// Packed "Filtering Color" and "Additional Color" into the diffuse and
// specular colours of every vertex; the mesh hears of it when one changed.
void PaintVertices(const OXBehaviorContext& context, OX3dEntity& entity, int filteringParameter,
                   int additionalParameter);

} // namespace environmentbox
