/*
 * Looks up blocks and links in a behaviour graph and changes its wiring in place. Searches run
 * through LinkMatches, which tests both ends of a link against a LinkEnd and, unless AnyPin is
 * given, the exact pin as well. TakeLinkFrom builds on FindLink and DestroyLink, while CreateLink
 * makes a new link and adds it to the graph. A null graph or block gives null or false, so callers
 * can chain lookups and test only the last result.
 */
#include "ScriptGraph.h"

#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

#include <cstring>

namespace {

// A link's "in" pin is the output of the block it leaves, and its "out" pin is the input of the
// block it enters. Both ends are matched before any pin is fetched, because Matches rejects a null
// owner and so guards the calls on the two blocks.
bool LinkMatches(OXBehaviorLink* link, const LinkEnd& source, int outputIndex, const LinkEnd& target, int inputIndex)
{
    OXBehaviorIO* from = link ? link->GetInBehaviorIO() : nullptr;
    OXBehaviorIO* to = link ? link->GetOutBehaviorIO() : nullptr;
    if (!from || !to)
        return false;
    OXBehavior* sourceBlock = from->GetOwner();
    OXBehavior* targetBlock = to->GetOwner();
    return source.Matches(sourceBlock) && target.Matches(targetBlock) &&
           (outputIndex == AnyPin || sourceBlock->GetOutput(outputIndex) == from) &&
           (inputIndex == AnyPin || targetBlock->GetInput(inputIndex) == to);
}

} // namespace

bool IsNamed(OXObject* object, const char* name)
{
    return object && object->GetName() && name && std::strcmp(object->GetName(), name) == 0;
}

bool LinkEnd::Matches(OXBehavior* block) const
{
    // A null block fails even for an end that takes any block.
    if (!block)
        return false;
    if (Any)
        return true;
    return Block ? block == Block : IsNamed(block, Name);
}

OXBehavior* FindSubBehavior(OXBehavior* graph, const char* name)
{
    const int count = graph ? graph->GetSubBehaviorCount() : 0;
    for (int index = 0; index < count; ++index) {
        OXBehavior* block = graph->GetSubBehavior(index);
        if (IsNamed(block, name))
            return block;
    }
    return nullptr;
}

OXParameterLocal* MakeLocalSource(OXBehavior* owner, OXBehavior* block, int inputIndex)
{
    OXParameterIn* input = owner && block ? block->GetInputParameter(inputIndex) : nullptr;
    if (!input)
        return nullptr;
    OXParameterLocal* local = owner->CreateLocalParameter(input->GetName(), input->GetGUID());
    if (!local)
        return nullptr;
    input->SetDirectSource(local);
    return local;
}

OXBehaviorLink* FindLink(OXBehavior* graph, const LinkEnd& source, int outputIndex, const LinkEnd& target,
                         int inputIndex, OXBehaviorLink* after)
{
    const int count = graph ? graph->GetSubBehaviorLinkCount() : 0;
    int index = 0;
    // A link that is no longer in the graph runs the index past the count, so the result is null;
    // find the next link before taking the current one out.
    if (after) {
        while (index < count && graph->GetSubBehaviorLink(index) != after)
            ++index;
        ++index;
    }
    for (; index < count; ++index) {
        OXBehaviorLink* link = graph->GetSubBehaviorLink(index);
        if (LinkMatches(link, source, outputIndex, target, inputIndex))
            return link;
    }
    return nullptr;
}

OXBehaviorLink* TakeLinkFrom(OXBehavior* graph, const char* sourceName, OXBehavior* target, int outputIndex,
                             int inputIndex, bool destroy)
{
    // A null target would make a LinkEnd that matches any block, and an unrelated link could be
    // taken.
    if (!target)
        return nullptr;
    OXBehaviorLink* link = FindLink(graph, LinkEnd(sourceName), outputIndex, LinkEnd(target), inputIndex);
    if (!link)
        return nullptr;
    if (destroy) {
        DestroyLink(graph, link);
        return nullptr;
    }
    graph->RemoveSubBehaviorLink(link);
    return link;
}

OXBehaviorLink* CreateLink(OXBehavior* graph, OXBehavior* source, OXBehavior* target, int outputIndex, int inputIndex,
                           int16_t delay)
{
    // Everything is resolved before the object is created, so a missing pin leaves no unattached
    // link in the context.
    OXContext* context = graph ? graph->GetOXContext() : nullptr;
    OXBehaviorIO* from = source ? source->GetOutput(outputIndex) : nullptr;
    OXBehaviorIO* to = target ? target->GetInput(inputIndex) : nullptr;
    if (!context || !from || !to)
        return nullptr;
    OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
    if (!link)
        return nullptr;
    link->SetInBehaviorIO(from);
    link->SetOutBehaviorIO(to);
    link->SetInitialActivationDelay(delay);
    link->SetActivationDelay(delay);
    graph->AddSubBehaviorLink(link);
    return link;
}

void DestroyLink(OXBehavior* graph, OXBehaviorLink* link)
{
    if (!graph || !link)
        return;
    graph->RemoveSubBehaviorLink(link);
    if (OXContext* context = graph->GetOXContext())
        context->DestroyObject(link);
}

bool ReadIntegerParameter(OXParameter* parameter, int& value)
{
    if (!parameter || parameter->GetDataSize() != static_cast<int>(sizeof(int)))
        return false;
    // Read into a local first, so the caller's value keeps its default on failure; UnlockFrameRate
    // relies on this.
    int read = 0;
    if (parameter->GetValue(&read) != OX_OK)
        return false;
    value = read;
    return true;
}

bool WriteIntegerParameter(OXParameter* parameter, int value)
{
    return parameter && parameter->SetValue(&value, sizeof(value)) == OX_OK;
}
