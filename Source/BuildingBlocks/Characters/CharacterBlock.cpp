/*
 * Small lookups over BlockAccess that the character blocks share, with null or 0 standing for
 * whatever is absent. Sending a message goes through the same manager lookup as registering one,
 * so both use the same numbering.
 */
#include "CharacterBlock.h"

#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXMessageManager.h"
#include "OXParameterLocal.h"

OXCharacter* TargetCharacter(const BlockAccess& block) { return OXCharacter::Cast(block.TargetObject()); }

OXCharacter* OwnerCharacter(const BlockAccess& block) { return OXCharacter::Cast(block.Behavior().GetOwner()); }

OXAnimation* AnimationInput(const BlockAccess& block, int index)
{
    return OXAnimation::Cast(block.ObjectInput(index));
}

OXMessageManager* MessageManagerOf(const BlockAccess& block)
{
    // The manager in the behaviour context comes first; the context's own is the fallback, and
    // without a context the result is null.
    if (block.BehaviorContext().MessageManager)
        return block.BehaviorContext().MessageManager;
    return block.Context() ? block.Context()->GetMessageManager() : nullptr;
}

void DeclareInOut(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
}

NuVector WorldPosition(OX3dEntity& entity)
{
    NuVector position;
    entity.GetPosition(&position);
    return position;
}

void SendToCharacter(const BlockAccess& block, OXCharacter& character, int32_t type)
{
    OXMessageManager* messages = MessageManagerOf(block);
    // Zero passes as a type; only negative numbers are held back.
    if (messages && type >= 0)
        messages->SendMessageSingle(type, &character, &character);
}

int32_t RegisterMessageType(OXMessageManager& messages, const char* name) { return messages.AddMessageType(name); }

bool HasLocal(const BlockAccess& block, int local) { return block.Behavior().GetLocalParameter(local) != nullptr; }

int LocalSize(const BlockAccess& block, int local)
{
    OXParameterLocal* parameter = block.Behavior().GetLocalParameter(local);
    // Zero also describes an empty local, so ReadMessageTable asks HasLocal before it trusts the
    // size.
    return parameter ? parameter->GetDataSize() : 0;
}
