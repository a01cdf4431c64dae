// Object results: the current level and scene, materials, textures, meshes,
// object animations, scripts and list or group elements by index or by part
// of their name, objects by name, places through portals and the object
// under a screen point. "Writes 0" means the id 0 is written when the object
// or the answer is missing; otherwise the result is left as it was.
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXObjectAnimation.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXPlace.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXScene.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "ObjectSearch.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"
#include "XObjectArray.h"

namespace {

// The object under a screen point: the render context whose window holds it
// picks at the point in its client coordinates.
void PickAt(OXContext* context, OXParameterOut* result, float x, float y)
{
    OXRenderManager* manager = context ? context->GetRenderManager() : nullptr;
    const OXPOINT screen = { TruncateToInteger(x), TruncateToInteger(y) };
    OXRenderContext* renderContext = manager ? manager->GetRenderContextFromPoint(screen) : nullptr;
    WriteObjectId(result, 0);
    if (!renderContext)
        return;
    // The window offset is whole pixels; the fraction of the point is kept
    // until the client point is truncated.
    OXPOINT offset = { 0, 0 };
    renderContext->ScreenToClient(&offset);
    const OXPOINT client = { TruncateToInteger(x + static_cast<float>(offset.x)),
                             TruncateToInteger(y + static_cast<float>(offset.y)) };
    OXPickResult picked;
    if (OX3dEntity* entity = renderContext->Pick(client, &picked, 0))
        WriteObject(result, entity);
}

} // namespace

// ---------------------------------------------------------------------------
// Level and scene

void OpGetCurrent_Level(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    if (OXLevel* level = context ? context->GetCurrentLevel() : nullptr)
        WriteObject(result, level);
}

// The level's own scene is written as no scene.
void OpGetCurrent_Scene(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    OXScene* scene = context ? context->GetCurrentScene() : nullptr;
    if (!scene)
        return;
    OXLevel* level = context->GetCurrentLevel();
    WriteObject(result, level && level->GetLevelScene() == scene ? nullptr : scene);
}

// ---------------------------------------------------------------------------
// Parts of objects, 0 when missing

void OpGetCurrent_Mesh_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    WriteObject(result, entity ? entity->GetCurrentMesh() : nullptr);
}

void OpGetMaterial_Material_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX2dEntity* entity = ReadObject<OX2dEntity>(context, first);
    WriteObject(result, entity ? entity->GetMaterial() : nullptr);
}

void OpGetMaterial_Material_3DSprite(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXSprite3D* sprite = ReadObject<OXSprite3D>(context, first);
    WriteObject(result, sprite ? sprite->GetMaterial() : nullptr);
}

// The mesh leaves a negative index to its caller: no material there.
void OpGetMaterial_Material_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    const int32_t index = ReadInteger(second);
    WriteObject(result, mesh && index >= 0 ? mesh->GetMaterial(index) : nullptr);
}

void OpGetFaceMaterial_Material_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    const int32_t face = ReadInteger(second);
    const bool inside = mesh && face >= 0 && face < mesh->GetFaceCount();
    WriteObject(result, inside ? mesh->GetFaceMaterial(face) : nullptr);
}

void OpGetTexture_Texture_Material(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXMaterial* material = ReadObject<OXMaterial>(context, first);
    WriteObject(result, material ? material->GetTexture(0) : nullptr);
}

void OpGetAnimation_ObjectAnimation_3DEntity_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                     OXParameterIn* second)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    const int32_t index = ReadInteger(second);
    const bool inside = entity && index >= 0 && index < entity->GetObjectAnimationCount();
    WriteObject(result, inside ? entity->GetObjectAnimation(index) : nullptr);
}

void OpGetReferentielPlace_Place_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    WriteObject(result, entity ? entity->GetReferencePlace() : nullptr);
}

void OpGetElement_BasicObject_Group_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn* second)
{
    OXGroup* group = ReadObject<OXGroup>(context, first);
    const int32_t index = ReadInteger(second);
    WriteObject(result, group ? group->GetObjectA(index) : nullptr);
}

// An id of no live object gives 0 as well.
void OpGetElement_BasicObject_Collection_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                 OXParameterIn* second)
{
    const XObjectArray* list = ReadOperandList(first);
    const int32_t index = ReadInteger(second);
    const bool inside = list && index >= 0 && index < list->Size();
    WriteObject(result, inside ? list->GetObjectA(context, index) : nullptr);
}

// ---------------------------------------------------------------------------
// Searches that leave the result when nothing is found

void OpGetAnimation_ObjectAnimation_3DEntity_String(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                    OXParameterIn* second)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    if (!entity)
        return;
    OXObject* found =
        FindByNamePart(*entity, entity->GetObjectAnimationCount(), ReadOperandText(second),
                       [](OX3dEntity& owner, int index) -> OXObject* { return owner.GetObjectAnimation(index); });
    if (found)
        WriteObject(result, found);
}

// An index past the scripts writes 0; only a missing object leaves the result.
void OpGetScript_Script_BehavioralObject_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                 OXParameterIn* second)
{
    OXBeObject* object = ReadObject<OXBeObject>(context, first);
    const int32_t index = ReadInteger(second);
    if (object)
        WriteObject(result, object->GetScript(index));
}

void OpGetScript_Script_BehavioralObject_String(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                OXParameterIn* second)
{
    OXBeObject* object = ReadObject<OXBeObject>(context, first);
    if (!object)
        return;
    OXObject* found = FindByNamePart(*object, object->GetScriptCount(), ReadOperandText(second),
                                     [](OXBeObject& owner, int index) -> OXObject* { return owner.GetScript(index); });
    if (found)
        WriteObject(result, found);
}

// The class is the one bound to the result's own type: a "Camera" result
// finds only cameras (and what derives from them) of that name.
void OpGetObjectByName_BasicObject_String(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn*)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    const OX_CLASSID classId = manager && result ? manager->TypeToClassID(result->GetType()) : 0;
    const char* name = ReadOperandText(first);
    WriteObject(result, name && classId > 0 ? context->GetObjectByNameAndParentClass(name, classId) : nullptr);
}

// The place on the far side of the portal entity, seen from the place.
void OpGetPlace_Place_3DEntity_Place(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                     OXParameterIn* second)
{
    OX3dEntity* portal = ReadObject<OX3dEntity>(context, first);
    OXPlace* place = ReadObject<OXPlace>(context, second);
    OXPlace* linked = nullptr;
    for (int index = 0; portal && place && !linked && index < place->GetPortalCount(); ++index) {
        OX3dEntity* entity = nullptr;
        OXPlace* other = place->GetPortal(index, &entity);
        if (entity == portal && other)
            linked = other;
    }
    WriteObject(result, linked);
}

// ---------------------------------------------------------------------------
// Picking, whatever the class of the object picked

void OpPickObject_RenderObject_Vector2D(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                        OXParameterIn*)
{
    const Nu2DVector point = ReadVector2D(first);
    PickAt(context, result, point.x, point.y);
}

void OpPickObject_RenderObject_Integer_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    const float x = static_cast<float>(ReadInteger(first));
    const float y = static_cast<float>(ReadInteger(second));
    PickAt(context, result, x, y);
}
