#pragma once
// Builds behaviour graphs for compositions through the engine's own API: a
// script of an object, sub-graphs with pins of their own, blocks made from
// their declarations, links with their delays, inputs fed from locals saved
// with the graph, outputs and other inputs shared as sources, targets.
// What cannot be made is recorded, not thrown: a tool or a test asks
// Faults() once it has built what it needed.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "OXBehavior.h"
#include "OXContext.h"

class OXBeObject;
class OXBehaviorIO;
class OXParameterLocal;
class OXParameterOperation;

namespace compose {

class GraphBuilder
{
public:
    // A new script of the owner, with a "Start" input. The script is the
    // owner's from the start: blocks' callbacks act only on blocks that
    // have an owner.
    GraphBuilder(OXContext* context, OXBeObject* owner, const char* name);
    // Builds on a graph that exists already.
    GraphBuilder(OXContext* context, OXBehavior* graph);

    // Blocks made from now on get falling priorities, so the graph runs them
    // in the order they were made.
    GraphBuilder& Ordered(int firstPriority = 100);

    // A sub-graph of this graph with named input and output pins.
    GraphBuilder SubGraph(const char* name, std::initializer_list<const char*> inputs = { "In" },
                          std::initializer_list<const char*> outputs = { "Out" });

    OXBehavior* Graph() const { return m_Graph; }
    OXContext* Context() const { return m_Context; }

    // False once anything could not be made; Faults() says what.
    bool IsComplete() const { return m_Faults->empty(); }
    bool IsAttached() const { return IsComplete(); }
    const std::vector<std::string>& Faults() const { return *m_Faults; }

    OXBehavior* Block(OXGUID guid, const char* name = nullptr);

    void Link(OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0);
    void Link(OXBehavior* from, int output, OXBehavior* to, int input, int16_t delay = 0);
    // The graph's own input starts a block's input; a block's output ends in
    // the graph's own output.
    void Start(OXBehavior* block, int input = 0, int16_t delay = 0, int graphInput = 0);
    void Finish(OXBehavior* block, int output, int graphOutput = 0);

    // A local of the graph, saved with it, as the input's source; an input
    // fed twice keeps its first local.
    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        SetLocal(block, input, &value, static_cast<int>(sizeof(T)));
    }
    void Text(OXBehavior* block, int input, const char* text);
    void Object(OXBehavior* block, int input, OXObject* object);
    // The input's local source, made holding its default when it has none.
    OXParameterLocal* Source(OXBehavior* block, int input) { return SourceOf(block, input); }
    // Every input without a source gets a local holding its default.
    void Defaults(OXBehavior* block);
    // A named local of the graph, which inputs can then read.
    OXParameterLocal* Local(const char* name, OXGUID type, const char* text = nullptr);
    template <class T>
    OXParameterLocal* LocalValue(const char* name, OXGUID type, const T& value)
    {
        OXParameterLocal* local = Local(name, type);
        if (local)
            SetValueOf(local, &value, static_cast<int>(sizeof(T)));
        return local;
    }
    void Read(OXBehavior* block, int input, OXParameter* source);

    // An output of one block as the source of another's input.
    void Wire(OXBehavior* to, int input, OXBehavior* from, int output);
    // An input that reads whatever another block's input reads.
    void Share(OXBehavior* to, int input, OXBehavior* from, int fromInput);
    // The block acts on the object another block's output holds, or on a
    // given object.
    void WireTarget(OXBehavior* block, OXBehavior* from, int output);
    void Target(OXBehavior* block, OXObject* object);

    // A parameter operation of the graph on one or two sources; its result
    // is what readers of the operation read.
    OXParameterOperation* Operation(OXGUID operation, OXGUID resultType, OXParameter* first,
                                    OXParameter* second = nullptr);

    // A graph input parameter that the graph's blocks can read.
    OXParameterIn* Parameter(const char* name, OXGUID type);

private:
    GraphBuilder(OXContext* context, OXBehavior* graph, std::shared_ptr<std::vector<std::string>> faults);
    OXParameterLocal* SourceOf(OXBehavior* block, int input);
    void SetLocal(OXBehavior* block, int input, const void* value, int size);
    void SetValueOf(OXParameterLocal* local, const void* value, int size);
    void Fault(std::string text) { m_Faults->push_back(std::move(text)); }

    OXContext* m_Context;
    OXBehavior* m_Graph = nullptr;
    std::shared_ptr<std::vector<std::string>> m_Faults;
    int m_NextPriority = 0;
    bool m_Ordered = false;
};

} // namespace compose
