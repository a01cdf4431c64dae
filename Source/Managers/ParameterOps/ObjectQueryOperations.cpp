// Object results of scene queries (parents, roots, targets, characters,
// curve points, animations and body parts by name, the class check of
// "Dynamic Cast") and the player render context's size.
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXTargetCamera.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXTargetLight.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXRenderContext.h"
#include "ObjectSearch.h"
#include "OperandAccess.h"
#include "ParameterOperationFunctions.h"

// Both ways to have no answer, no entity and no parent, reach WriteObject as null and become the
// id 0, so an earlier parent never stays in the result.
void OpGetParent_3DEntity_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    WriteObject(result, entity ? entity->GetParent() : nullptr);
}

// Follows the same steps as the 3D form, but the operand has to be read as a 2D entity; a null
// parent is again written as 0.
void OpGetParent_2dEntity_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX2dEntity* entity = ReadObject<OX2dEntity>(context, first);
    WriteObject(result, entity ? entity->GetParent() : nullptr);
}

// The root body part goes to WriteObject as a plain object and only its id is stored. A character
// whose root part is null gives 0, just as no character does.
void OpGetRoot_3DEntity_Character(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXCharacter* character = ReadObject<OXCharacter>(context, first);
    WriteObject(result, character ? character->GetRootBodyPart() : nullptr);
}

void OpGetTarget_3DEntity_TargetCamera(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXTargetCamera* camera = ReadObject<OXTargetCamera>(context, first);
    // A 0 has two meanings, no target camera or a camera without a target, and the result alone
    // cannot tell them apart.
    WriteObject(result, camera ? camera->GetTarget() : nullptr);
}

void OpGetTarget_3DEntity_TargetLight(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXTargetLight* light = ReadObject<OXTargetLight>(context, first);
    WriteObject(result, light ? light->GetTarget() : nullptr);
}

// A body part answers its character, a character itself.
void OpGetCharacter_Character_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Read without asking for a class, because the branches below accept two. A body part is
    // tested first and answers 0 when its character is null; an object of neither class also
    // writes 0.
    OXObject* object = ReadOperandObject(context, first);
    if (OXBodyPart* part = OXBodyPart::Cast(object))
        WriteObject(result, part->GetCharacter());
    else if (OXCharacter* character = OXCharacter::Cast(object))
        WriteObject(result, character);
    else
        WriteObject(result, nullptr);
}

void OpGetCurvePoint_CurvePoint_Curve_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                              OXParameterIn* second)
{
    OXCurve* curve = ReadObject<OXCurve>(context, first);
    const int32_t index = ReadInteger(second);
    // The index is handed on as read. A null point and a missing curve both write 0, so the result
    // does not keep the point of an earlier call.
    WriteObject(result, curve ? curve->GetControlPoint(index) : nullptr);
}

// The class is the one bound to the result's own type, so the output's type
// decides what passes.
void OpDynamicCast_BasicObject_BasicObject(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn*)
{
    OXObject* object = ReadOperandObject(context, first);
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    // Without a manager or a result the class id is 0, and the test below refuses 0, so a type
    // with no class lets no object through.
    const OX_CLASSID classId = manager && result ? manager->TypeToClassID(result->GetType()) : 0;
    // A passing object is written unchanged, under its own id. For example, if the type gives
    // class 40, object 12 of a class derived from 40 writes 12, and object 13 of an unrelated
    // class writes 0.
    WriteObject(result, object && classId > 0 && OXIsChildClassOf(object, classId) ? object : nullptr);
}

// The search takes the lowest index whose name contains the text, not the best match: with
// "SlowWalk" at 0 and "Walk" at 1, the text "Walk" finds "SlowWalk".
void OpGetAnimation_Animation_Character_String(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    OXCharacter* character = ReadObject<OXCharacter>(context, first);
    // The text is read only when there is a character, so the one null test below covers both
    // missing operands.
    const char* text = character ? ReadOperandText(second) : nullptr;
    if (!text)
        return;
    OXObject* animation =
        FindByNamePart(*character, character->GetAnimationCount(), text,
                       [](OXCharacter& owner, int index) -> OXObject* { return owner.GetAnimation(index); });
    // Nothing is written on a miss, so the result keeps its previous value; the parent and target
    // queries above write 0 instead.
    if (animation)
        WriteObject(result, animation);
}

// Uses the same rule as the animation search: the first body part whose name contains the text, in
// matching case, and an unchanged result when there is no character, no usable text or no match.
void OpGetBodyPart_BodyPart_Character_String(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    OXCharacter* character = ReadObject<OXCharacter>(context, first);
    const char* text = character ? ReadOperandText(second) : nullptr;
    if (!text)
        return;
    OXObject* part =
        FindByNamePart(*character, character->GetBodyPartCount(), text,
                       [](OXCharacter& owner, int index) -> OXObject* { return owner.GetBodyPart(index); });
    if (part)
        WriteObject(result, part);
}

void OpGetWidth_Integer(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    // The cast fixes the type given to WriteResult, whatever GetWidth returns. Without a context
    // or a player render context the width is written as 0.
    WriteResult(result, int32_t(renderContext ? renderContext->GetWidth() : 0));
}

void OpGetHeight_Integer(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    // The height is looked up separately from the width and falls back to 0 under the same
    // conditions.
    WriteResult(result, int32_t(renderContext ? renderContext->GetHeight() : 0));
}
