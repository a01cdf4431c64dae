/*
 * Assembles a behaviour graph: it creates blocks, sub-graphs, links, parameters and operations and
 * attaches each to m_Graph. Every failure is appended to a fault list that a builder shares with
 * its copies and with the builders of its sub-graphs, so checking the outermost one covers them
 * all. Because null blocks and a null graph are reported rather than followed, a caller can chain
 * calls without testing each result and look at Faults() at the end. Input values go through
 * SourceOf(), which finds or makes the local that feeds an input, while Read(), Wire() and Share()
 * connect an input to a source that exists elsewhere.
 */
#include "GraphBuilder.h"

#include "OXBeObject.h"
#include "OXClassRegistry.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"

namespace compose {

namespace {

// Accepts null so that fault messages can be put together for blocks that were never made.
std::string NameOf(const OXBehavior* block)
{
    const char* name = block ? block->GetName() : nullptr;
    return name ? name : "(unnamed block)";
}

} // namespace

// The other constructors delegate here, and SubGraph() uses it to pass on its own list. It does
// not report a null graph, so each caller does that itself.
GraphBuilder::GraphBuilder(OXContext* context, OXBehavior* graph, std::shared_ptr<std::vector<std::string>> faults)
    : m_Context(context), m_Graph(graph), m_Faults(std::move(faults))
{
}

GraphBuilder::GraphBuilder(OXContext* context, OXBehavior* graph)
    : GraphBuilder(context, graph, std::make_shared<std::vector<std::string>>())
{
    if (!m_Graph)
        Fault("no graph to build on");
}

// Starts with a null graph and a fresh fault list, then fills in the graph once the script exists.
GraphBuilder::GraphBuilder(OXContext* context, OXBeObject* owner, const char* name)
    : GraphBuilder(context, nullptr, std::make_shared<std::vector<std::string>>())
{
    m_Graph = context ? OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name)) : nullptr;
    if (!m_Graph) {
        Fault(std::string("script ") + (name ? name : "") + " not made");
        return;
    }
    // The graph mode, the script type and the "Start" pin are in place before the owner receives
    // the script. That pin is input 0, which Start() uses by default.
    m_Graph->UseGraph();
    m_Graph->SetType(OX_BEHAVIORTYPE_SCRIPT);
    m_Graph->CreateInput("Start");
    // On refusal m_Graph stays set, so building can go on, but the fault remains and IsComplete()
    // is false.
    if (!owner || owner->AddScript(m_Graph) != OX_OK)
        Fault(std::string("script ") + (name ? name : "") + " not given to its owner");
}

// With the default of 100, the next three blocks get 100, 99 and 98. A second call restarts the
// count, and blocks made earlier keep what they had.
GraphBuilder& GraphBuilder::Ordered(int firstPriority)
{
    m_Ordered = true;
    m_NextPriority = firstPriority;
    return *this;
}

// The pins are made in the order given, so the first name in each list has index 0 for Start(),
// Finish() and Link().
GraphBuilder GraphBuilder::SubGraph(const char* name, std::initializer_list<const char*> inputs,
                                    std::initializer_list<const char*> outputs)
{
    OXBehavior* graph = m_Context ? OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, name)) : nullptr;
    // Shares the fault list, so errors inside the sub-graph appear in this builder too. Ordering
    // is not inherited: the new builder needs its own Ordered() call.
    GraphBuilder sub(m_Context, graph, m_Faults);
    if (!graph || !m_Graph) {
        Fault(std::string("sub-graph ") + (name ? name : "") + " not made");
        return sub;
    }
    graph->UseGraph();
    for (const char* input : inputs)
        graph->CreateInput(input);
    for (const char* output : outputs)
        graph->CreateOutput(output);
    // The sub-graph takes one place in this graph's order, just as a block does.
    if (m_Ordered)
        graph->SetPriority(m_NextPriority--);
    if (m_Graph->AddSubBehavior(graph) != OX_OK)
        Fault(std::string("sub-graph ") + (name ? name : "") + " not added");
    return sub;
}

// Returns null on failure, and the other methods report a null block instead of using it. The name
// also labels the faults; without one they say "block".
OXBehavior* GraphBuilder::Block(OXGUID guid, const char* name)
{
    OXBehavior* block = m_Context ? OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR)) : nullptr;
    const std::string label = name ? name : "block";
    if (!block || block->InitFromGuid(guid) != OX_OK) {
        Fault(label + ": no block of its declaration");
        return nullptr;
    }
    if (name)
        block->SetName(name);
    if (m_Ordered)
        block->SetPriority(m_NextPriority--);
    // A block made for objects of another class than the graph's owner
    // acts on a target, which Target() or WireTarget() then give.
    OXBeObject* owner = m_Graph ? m_Graph->GetOwner() : nullptr;
    // This check needs an owner to compare with, so a graph that has none leaves the block's
    // target setting alone.
    if (owner && block->IsTargetable() && !OXIsChildClassOf(owner, block->GetCompatibleClassID()))
        block->UseTarget(1);
    if (!m_Graph || m_Graph->AddSubBehavior(block) != OX_OK) {
        Fault(label + ": not added to its graph");
        return nullptr;
    }
    return block;
}

// The other overload, Start() and Finish() all end here, so a missing pin gives the same fault
// whichever was called.
void GraphBuilder::Link(OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay)
{
    if (!from || !to || !m_Graph) {
        Fault("a link without both its pins");
        return;
    }
    OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
    if (!link) {
        Fault("a link not made");
        return;
    }
    // The link's "in" end is the pin that the signal comes from, and its "out" end the pin that it
    // starts.
    link->SetInBehaviorIO(from);
    link->SetOutBehaviorIO(to);
    // Both the initial and the current delay are set, so the two agree from the beginning.
    link->SetInitialActivationDelay(delay);
    link->SetActivationDelay(delay);
    if (m_Graph->AddSubBehaviorLink(link) != OX_OK)
        Fault("a link not added to its graph");
}

void GraphBuilder::Link(OXBehavior* from, int output, OXBehavior* to, int input, int16_t delay)
{
    Link(from ? from->GetOutput(output) : nullptr, to ? to->GetInput(input) : nullptr, delay);
}

// Here the source is an input pin of the graph itself: a signal entering the graph passes on to
// the block inside.
void GraphBuilder::Start(OXBehavior* block, int input, int16_t delay, int graphInput)
{
    if (!block) {
        Fault("start of a block that was not made");
        return;
    }
    Link(m_Graph ? m_Graph->GetInput(graphInput) : nullptr, block->GetInput(input), delay);
}

// The reverse of Start(): the destination is an output pin of the graph, and the link has no
// delay.
void GraphBuilder::Finish(OXBehavior* block, int output, int graphOutput)
{
    Link(block ? block->GetOutput(output) : nullptr, m_Graph ? m_Graph->GetOutput(graphOutput) : nullptr);
}

// Finds or makes the local behind an input. It returns null only after recording a fault, so
// callers need not report that case again.
OXParameterLocal* GraphBuilder::SourceOf(OXBehavior* block, int input)
{
    OXParameterIn* parameter = block ? block->GetInputParameter(input) : nullptr;
    if (!parameter || !m_Graph) {
        Fault(NameOf(block) + ": no input parameter " + std::to_string(input));
        return nullptr;
    }
    // Reusing the local means that a second Value() or Text() on the input overwrites the first.
    // If other inputs read the same local through Read(), they see the new value as well.
    if (auto* existing = OXParameterLocal::Cast(parameter->GetDirectSource()))
        return existing;
    // The local takes the input's own name and type, so the two match when they are connected.
    OXParameterLocal* source = m_Graph->CreateLocalParameter(parameter->GetName(), parameter->GetGUID());
    if (!source) {
        Fault(NameOf(block) + ": no local for input " + std::to_string(input));
        return nullptr;
    }
    // Filled with the default before it is connected, so an input that gets no other value still
    // has its declared one.
    OXBehavior::SetInputParameterDefaultValue(parameter, source);
    if (parameter->SetDirectSource(source) != OX_OK)
        Fault(NameOf(block) + ": input " + std::to_string(input) + " refuses its local");
    return source;
}

// The size is that of the caller's type T, so T must have the layout that the input's parameter
// type expects.
void GraphBuilder::SetLocal(OXBehavior* block, int input, const void* value, int size)
{
    if (OXParameterLocal* source = SourceOf(block, input))
        if (source->SetValue(value, size) != OX_OK)
            Fault(NameOf(block) + ": input " + std::to_string(input) + " refuses the value");
}

// Needs a local that is not null; LocalValue() tests for that before calling.
void GraphBuilder::SetValueOf(OXParameterLocal* local, const void* value, int size)
{
    if (local->SetValue(value, size) != OX_OK)
        Fault(std::string("local ") + (local->GetName() ? local->GetName() : "") + " refuses its value");
}

void GraphBuilder::Text(OXBehavior* block, int input, const char* text)
{
    if (OXParameterLocal* source = SourceOf(block, input))
        if (source->SetStringValue(text) != OX_OK)
            Fault(NameOf(block) + ": input " + std::to_string(input) + " refuses \"" + (text ? text : "") + "\"");
}

// Stores the object's ID rather than its address; a null object is stored as ID 0.
void GraphBuilder::Object(OXBehavior* block, int input, OXObject* object)
{
    Value(block, input, object ? object->GetID() : OX_ID(0));
}

// Called for its side effect of creating the locals, so the results are dropped. A null block ends
// the loop at once, without a fault.
void GraphBuilder::Defaults(OXBehavior* block)
{
    for (int input = 0; block && input < block->GetInputParameterCount(); ++input)
        SourceOf(block, input);
}

OXParameterLocal* GraphBuilder::Local(const char* name, OXGUID type, const char* text)
{
    OXParameterLocal* local = m_Graph ? m_Graph->CreateLocalParameter(name, type) : nullptr;
    if (!local) {
        Fault(std::string("local ") + (name ? name : "") + " not made");
        return nullptr;
    }
    // Without text the local keeps the value it was created with. If the text is refused, the
    // local is still returned, with a fault recorded.
    if (text && local->SetStringValue(text) != OX_OK)
        Fault(std::string("local ") + (name ? name : "") + " refuses \"" + text + "\"");
    return local;
}

// The source can be any parameter, a local as well as a block's output. The tests stop at the
// first failure, so nothing is called through a null pointer.
void GraphBuilder::Read(OXBehavior* block, int input, OXParameter* source)
{
    OXParameterIn* parameter = block ? block->GetInputParameter(input) : nullptr;
    if (!parameter || !source || parameter->SetDirectSource(source) != OX_OK)
        Fault(NameOf(block) + ": input " + std::to_string(input) + " cannot read its source");
}

void GraphBuilder::Wire(OXBehavior* to, int input, OXBehavior* from, int output)
{
    Read(to, input, from ? from->GetOutputParameter(output) : nullptr);
}

void GraphBuilder::Share(OXBehavior* to, int input, OXBehavior* from, int fromInput)
{
    OXParameterIn* parameter = to ? to->GetInputParameter(input) : nullptr;
    OXParameterIn* shared = from ? from->GetInputParameter(fromInput) : nullptr;
    if (!parameter || !shared || parameter->ShareSourceWith(shared) != OX_OK)
        Fault(NameOf(to) + ": input " + std::to_string(input) + " cannot share " + NameOf(from) + "'s");
}

void GraphBuilder::WireTarget(OXBehavior* block, OXBehavior* from, int output)
{
    OXParameterOut* source = from ? from->GetOutputParameter(output) : nullptr;
    // UseTarget() must succeed before the target parameter is used, and the order of these tests
    // ensures it.
    if (!block || block->UseTarget(1) != OX_OK || !source ||
        block->GetTargetParameter()->SetDirectSource(source) != OX_OK)
        Fault(NameOf(block) + ": no target from " + NameOf(from));
}

void GraphBuilder::Target(OXBehavior* block, OXObject* object)
{
    if (!block || block->UseTarget(1) != OX_OK) {
        Fault(NameOf(block) + ": takes no target");
        return;
    }
    OXParameterIn* target = block->GetTargetParameter();
    // A new local is made on each call, typed like the target parameter, and holds the object's
    // ID; a null object gives ID 0.
    OXParameterLocal* local = m_Graph ? m_Graph->CreateLocalParameter("Target", target->GetGUID()) : nullptr;
    const OX_ID id = object ? object->GetID() : OX_ID(0);
    if (!local || local->SetValue(&id, static_cast<int>(sizeof(id))) != OX_OK || target->SetDirectSource(local) != OX_OK)
        Fault(NameOf(block) + ": target not set");
}

// A first operand is required and the second may be null. Null is returned only when the object,
// the first operand or the graph is missing.
OXParameterOperation* GraphBuilder::Operation(OXGUID operation, OXGUID resultType, OXParameter* first,
                                              OXParameter* second)
{
    auto* object = m_Context ? OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION)) : nullptr;
    if (!object || !first || !m_Graph) {
        Fault("an operation without its graph, object or first operand");
        return nullptr;
    }
    // The operand types are taken from the sources themselves, with OXTYPE_NONE for an absent
    // second one. They are fixed here, before the sources are connected.
    object->Reconstruct(nullptr, operation, resultType, first->GetGUID(), second ? second->GetGUID() : OXTYPE_NONE);
    object->GetFirstOperand()->SetDirectSource(first);
    if (second)
        object->GetSecondOperand()->SetDirectSource(second);
    m_Graph->AddParameterOperation(object);
    // The operation is already in the graph at this point and is still returned, so this case
    // shows only in Faults().
    if (!object->GetOperationFunction())
        Fault("an operation that no function computes for its operand types");
    return object;
}

OXParameterIn* GraphBuilder::Parameter(const char* name, OXGUID type)
{
    OXParameterIn* parameter = m_Graph ? m_Graph->CreateInputParameter(name, type) : nullptr;
    if (!parameter)
        Fault(std::string("graph parameter ") + (name ? name : "") + " not made");
    return parameter;
}

} // namespace compose
