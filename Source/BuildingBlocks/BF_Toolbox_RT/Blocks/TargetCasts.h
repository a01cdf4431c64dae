#pragma once
// The casts of a block's target to the entity or camera it moves, inline:
// the class test, then the cast that reaches the virtual base, the steps of
// OX3dEntity::Cast and OXCamera::Cast without their calls into the library.
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXSceneCast.h"

template <class T, OX_CLASSID Class>
[[gnu::always_inline]] inline T* CastTarget(OXObject* object)
{
    return OXIsChildClassOf(object, Class) ? OXSceneCast<T>(object) : nullptr;
}

[[gnu::always_inline]] inline OX3dEntity* EntityTarget(OXObject* object)
{
    return CastTarget<OX3dEntity, OXCID_3DENTITY>(object);
}

[[gnu::always_inline]] inline OXCamera* CameraTarget(OXObject* object)
{
    return CastTarget<OXCamera, OXCID_CAMERA>(object);
}
