// "Collection" operations: adding to and removing from an operand's own
// list, the set operations between lists, and lists built from an object's
// parts. A list belongs to its parameter: the operations change it in place
// and never replace it. An operand without a source is an empty list that
// no operation changes.
#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXPlace.h"
#include "OperandAccess.h"
#include "ParameterOperationFunctions.h"
#include "XObjectArray.h"

namespace {

const XObjectArray EmptyList;

const XObjectArray& ListOrEmpty(OXParameterIn* input)
{
    const XObjectArray* list = ReadOperandList(input);
    return list ? *list : EmptyList;
}

// The list the result's value leads to; null when it holds none.
XObjectArray* ResultList(OXParameterOut* result)
{
    XObjectArray** slot = ResultAs<XObjectArray*>(result);
    return slot ? *slot : nullptr;
}

OX_ID IdOf(OXObject* object) { return object ? object->GetID() : 0; }

// Each id of the first list, in order, that the second one holds (or does
// not); repeated ids stay repeated.
void KeepWhere(XObjectArray& result, const XObjectArray& first, const XObjectArray& second, bool held)
{
    // The result may be an operand's own list.
    XObjectArray kept;
    for (OX_ID id : first)
        if (second.IsHere(id) == held)
            kept.PushBack(id);
    result.Resize(0);
    for (OX_ID id : kept)
        result.PushBack(id);
}

// One entry per index, in index order; a null item is the id 0.
template <class Owner, class ItemAt>
void FillFrom(XObjectArray& result, Owner& owner, int count, ItemAt itemAt)
{
    result.Resize(0);
    for (int index = 0; index < count; ++index)
        result.PushBack(IdOf(itemAt(owner, index)));
}

// The list is emptied first, so without its owner it stays empty.
template <class Owner, class CountOf, class ItemAt>
void EmptyThenFill(OXParameterOut* result, Owner* owner, CountOf countOf, ItemAt itemAt)
{
    XObjectArray* list = ResultList(result);
    if (!list)
        return;
    list->Resize(0);
    if (owner)
        FillFrom(*list, *owner, countOf(*owner), itemAt);
}

} // namespace

// ---------------------------------------------------------------------------
// Adding and removing

// An unconnected list is a fresh empty one that is dropped afterwards.
void OpAddition_Boolean_Collection_BasicObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    XObjectArray* list = ReadOperandList(first);
    OXObject* object = ReadOperandObject(context, second);
    if (!object) {
        WriteBoolean(result, false);
        return;
    }
    XObjectArray scratch;
    WriteBoolean(result, (list ? list : &scratch)->AddIfNotHere(object) != 0);
}

void OpSubtraction_Boolean_Collection_BasicObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                  OXParameterIn* second)
{
    XObjectArray* list = ReadOperandList(first);
    OXObject* object = ReadOperandObject(context, second);
    WriteBoolean(result, list && object && list->RemoveObject(object) != 0);
}

// ---------------------------------------------------------------------------
// Set operations: membership is always tested against operand 2.

void OpOr_Collection_Collection_Collection(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const XObjectArray& a = ListOrEmpty(first);
    const XObjectArray& b = ListOrEmpty(second);
    XObjectArray* list = ResultList(result);
    if (!list)
        return;
    XObjectArray united;
    for (OX_ID id : b)
        united.PushBack(id);
    for (OX_ID id : a)
        if (!b.IsHere(id))
            united.PushBack(id);
    list->Resize(0);
    for (OX_ID id : united)
        list->PushBack(id);
}

void OpAnd_Collection_Collection_Collection(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn* second)
{
    const XObjectArray& a = ListOrEmpty(first);
    const XObjectArray& b = ListOrEmpty(second);
    if (XObjectArray* list = ResultList(result))
        KeepWhere(*list, a, b, true);
}

void OpSubtraction_Collection_Collection_Collection(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                                    OXParameterIn* second)
{
    const XObjectArray& a = ListOrEmpty(first);
    const XObjectArray& b = ListOrEmpty(second);
    if (XObjectArray* list = ResultList(result))
        KeepWhere(*list, a, b, false);
}

// ---------------------------------------------------------------------------
// Lists of an object's parts

// Left as it was without the character.
void OpGetAnimation_Collection_Character(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn*)
{
    OXCharacter* character = ReadObject<OXCharacter>(context, first);
    XObjectArray* list = ResultList(result);
    if (character && list)
        FillFrom(*list, *character, character->GetAnimationCount(),
                 [](OXCharacter& owner, int index) -> OXObject* { return owner.GetAnimation(index); });
}

void OpGetBodyParts_Collection_Character(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn*)
{
    OXCharacter* character = ReadObject<OXCharacter>(context, first);
    XObjectArray* list = ResultList(result);
    if (character && list)
        FillFrom(*list, *character, character->GetBodyPartCount(),
                 [](OXCharacter& owner, int index) -> OXObject* { return owner.GetBodyPart(index); });
}

void OpGetMaterialList_Collection_Mesh(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    XObjectArray* list = ResultList(result);
    if (mesh && list)
        FillFrom(*list, *mesh, mesh->GetMaterialCount(),
                 [](OXMesh& owner, int index) -> OXObject* { return owner.GetMaterial(index); });
}

void OpGetChildren_Collection_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    EmptyThenFill(
        result, ReadObject<OX3dEntity>(context, first), [](OX3dEntity& owner) { return owner.GetChildrenCount(); },
        [](OX3dEntity& owner, int index) -> OXObject* { return owner.GetChild(index); });
}

void OpGetMeshList_Collection_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    EmptyThenFill(
        result, ReadObject<OX3dEntity>(context, first), [](OX3dEntity& owner) { return owner.GetMeshCount(); },
        [](OX3dEntity& owner, int index) -> OXObject* { return owner.GetMesh(index); });
}

void OpGetPortals_Collection_Place(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    EmptyThenFill(
        result, ReadObject<OXPlace>(context, first), [](OXPlace& owner) { return owner.GetPortalCount(); },
        [](OXPlace& owner, int index) -> OXObject* {
            OX3dEntity* portal = nullptr;
            owner.GetPortal(index, &portal);
            return portal;
        });
}

// Only the portals to the second place that have an entity; an unconnected
// second place takes the portals that lead nowhere.
void OpGetPortals_Collection_Place_Place(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    OXPlace* place = ReadObject<OXPlace>(context, first);
    OXPlace* destination = ReadObject<OXPlace>(context, second);
    XObjectArray* list = ResultList(result);
    if (!list)
        return;
    list->Resize(0);
    for (int index = 0; place && index < place->GetPortalCount(); ++index) {
        OX3dEntity* portal = nullptr;
        OXPlace* linked = place->GetPortal(index, &portal);
        if (linked == destination && portal)
            list->PushBack(portal->GetID());
    }
}
