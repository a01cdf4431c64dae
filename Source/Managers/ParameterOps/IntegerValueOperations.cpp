// Integer results read out of objects, texts and lists: counts, sizes,
// slots, channels and class ids. Without its object a function either writes
// 0 or leaves the result as it was; each says which.
#include <cstring>

#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXCurve.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXSprite.h"
#include "OXTexture.h"
#include "OXWaveFormat.h"
#include "OXWaveSound.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"
#include "XObjectArray.h"

namespace {

// Answers a question about an object, a text or a list with a single integer. A function fetches
// its operand, checks it for null, asks it for the number and writes that to the result. When the
// operand is missing, some functions write 0 and others return without touching the result, so
// whatever it held before stays. Turning one kind into the other changes what the reader of the
// result sees. Sizes of 2D entities take a different path: they are read as a vector of floats and
// truncated.
void WriteInteger(OXParameterOut* result, int value) { WriteResult(result, int32_t(value)); }

// The size is taken into zeroed storage, each component truncated toward zero.
Nu2DVector SizeOf(OX2dEntity& entity)
{
    Nu2DVector size;
    entity.GetSize(size, 0);
    return size;
}

} // namespace

// ---------------------------------------------------------------------------
// Class ids

void OpGetType_RegisteredClass_BasicObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn*)
{
    // Fetched as a plain OXObject, with no narrower class asked for. Without an object the result
    // keeps its value, unlike the two class id functions that follow, which write 0.
    if (OXObject* object = ReadOperandObject(context, first))
        WriteInteger(result, object->GetClassID());
}

void OpGetType_RegisteredClass_BehavioralObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                OXParameterIn*)
{
    OXBeObject* object = ReadObject<OXBeObject>(context, first);
    // The 0 overwrites an id left in the result by an earlier evaluation.
    WriteInteger(result, object ? object->GetClassID() : 0);
}

void OpGetGroupType_RegisteredClass_Group(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn*)
{
    OXGroup* group = ReadObject<OXGroup>(context, first);
    // Asks for the one class id common to the group's members, not for the class id of the group
    // object itself.
    WriteInteger(result, group ? group->GetCommonClassID() : 0);
}

// ---------------------------------------------------------------------------
// Counts that write 0 without their object

void OpGetAnimationCount_Integer_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    // A 0 can mean an entity without animations or no entity at all; the result does not tell them
    // apart.
    WriteInteger(result, entity ? entity->GetObjectAnimationCount() : 0);
}

// The list is copied out of its source as the pointer it is.
void OpGetCount_Integer_Collection(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The operand's bytes are themselves the pointer, so no context is needed to look up an
    // object. The list is only read and still belongs to its owner.
    const XObjectArray* list = CopyOperand<XObjectArray*>(first);
    // A null list and an empty one both give 0.
    WriteInteger(result, list ? list->Size() : 0);
}

void OpGetLength_Integer_String(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The text is used in place and not copied, so it must stay valid until strlen is done.
    const char* text = ReadOperandText(first);
    // The null test is needed because strlen must not be given a null pointer. The length counts
    // bytes up to the terminator, which is left out: "abc" gives 3. In a multibyte encoding this
    // can exceed the number of characters.
    WriteInteger(result, text ? static_cast<int>(std::strlen(text)) : 0);
}

// ---------------------------------------------------------------------------
// Counts that leave the result without their object

void OpGetChannelByMaterial_Integer_Mesh_Material(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                  OXParameterIn* second)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    OXMaterial* material = ReadObject<OXMaterial>(context, second);
    // Both objects must be there: if either is missing, the search is not made and the result
    // stays as it was. Whatever FindChannel returns is written unchanged.
    if (mesh && material)
        WriteInteger(result, mesh->FindChannel(material));
}

void OpGetChannelCount_Integer_Mesh(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The pointer exists only inside the if, so the mesh cannot be used by mistake where it is
    // null. The single-object functions below follow this form.
    if (OXMesh* mesh = ReadObject<OXMesh>(context, first))
        WriteInteger(result, mesh->GetChannelCount());
}

void OpGetFaceCount_Integer_Mesh(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXMesh* mesh = ReadObject<OXMesh>(context, first))
        WriteInteger(result, mesh->GetFaceCount());
}

void OpGetVertexCount_Integer_Mesh(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXMesh* mesh = ReadObject<OXMesh>(context, first))
        WriteInteger(result, mesh->GetVertexCount());
}

void OpGetMaterialCount_Integer_Mesh(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXMesh* mesh = ReadObject<OXMesh>(context, first))
        WriteInteger(result, mesh->GetMaterialCount());
}

// A mesh that is not progressive leaves the result too.
void OpGetPMRenderedVerticesCount_Integer_Mesh(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn*)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    // The order matters: the null test must stand before the call on the mesh, and && stops there
    // when there is none.
    if (mesh && mesh->IsProgressive())
        WriteInteger(result, mesh->GetRenderedVertexCount());
}

void OpGetCount_Integer_Curve(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Counts the control points that define the curve, not points computed along it.
    if (OXCurve* curve = ReadObject<OXCurve>(context, first))
        WriteInteger(result, curve->GetControlPointCount());
}

void OpGetCount_Integer_Group(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXGroup* group = ReadObject<OXGroup>(context, first))
        WriteInteger(result, group->GetObjectCount());
}

// Also "Get Count" of an array.
void OpGetRowCount_Integer_Array(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXDataArray* array = ReadObject<OXDataArray>(context, first))
        WriteInteger(result, array->GetRowCount());
}

void OpGetColumnCount_Integer_Array(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Columns and rows are asked of the array separately, so an array with columns but no rows
    // still reports its columns.
    if (OXDataArray* array = ReadObject<OXDataArray>(context, first))
        WriteInteger(result, array->GetColumnCount());
}

void OpGetScriptCount_Integer_BehavioralObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn*)
{
    if (OXBeObject* object = ReadObject<OXBeObject>(context, first))
        WriteInteger(result, object->GetScriptCount());
}

// ---------------------------------------------------------------------------
// Images

void OpGetCurrent_Integer_Sprite(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The slot number is passed on as the sprite gives it, with no check against the slot count.
    if (OXSprite* sprite = ReadObject<OXSprite>(context, first))
        WriteInteger(result, sprite->GetCurrentSlot());
}

void OpGetCurrent_Integer_Texture(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXTexture* texture = ReadObject<OXTexture>(context, first))
        WriteInteger(result, texture->GetCurrentSlot());
}

void OpGetSlotCount_Integer_Sprite(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXSprite* sprite = ReadObject<OXSprite>(context, first))
        WriteInteger(result, sprite->GetSlotCount());
}

void OpGetSlotCount_Integer_Texture(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXTexture* texture = ReadObject<OXTexture>(context, first))
        WriteInteger(result, texture->GetSlotCount());
}

void OpGetWidth_Integer_Texture(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The width comes straight from the texture through WriteInteger; the 2D entity version below
    // has to truncate a float instead.
    if (OXTexture* texture = ReadObject<OXTexture>(context, first))
        WriteInteger(result, texture->GetWidth());
}

void OpGetHeight_Integer_Texture(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXTexture* texture = ReadObject<OXTexture>(context, first))
        WriteInteger(result, texture->GetHeight());
}

void OpGetWidth_Integer_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The whole size is fetched and only x is kept; a width of 12.9 gives 12.
    if (OX2dEntity* entity = ReadObject<OX2dEntity>(context, first))
        WriteResult(result, TruncateToInteger(SizeOf(*entity).x));
}

void OpGetHeight_Integer_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Fetches the size afresh, independent of any earlier width query, and keeps only y.
    if (OX2dEntity* entity = ReadObject<OX2dEntity>(context, first))
        WriteResult(result, TruncateToInteger(SizeOf(*entity).y));
}

// ---------------------------------------------------------------------------
// Sounds

void OpGetSamplingRate_Integer_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn*)
{
    OXWaveSound* sound = ReadObject<OXWaveSound>(context, first);
    // Returning here leaves the result untouched and keeps GetSoundFormat from being called on a
    // null sound.
    if (!sound)
        return;
    OXWaveFormat format;
    // Fills the local format, so it must run before SamplesPerSecond is read.
    sound->GetSoundFormat(format);
    // The explicit cast brings the rate to the int that WriteInteger takes.
    WriteInteger(result, static_cast<int>(format.SamplesPerSecond));
}
