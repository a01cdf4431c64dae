#pragma once
// Reading and re-wiring a loaded behaviour graph by the names its author
// gave: sub-behaviours found by name, inputs given local sources of their
// own, links found, taken out and made between pins.
#include <cstdint>

class OXBehavior;
class OXBehaviorLink;
class OXObject;
class OXParameter;
class OXParameterLocal;

// One end of a link sought: a given block, any block of a name, or (both
// null) any block at all.
struct LinkEnd
{
    LinkEnd() = default;
    LinkEnd(OXBehavior* block) : Block(block), Any(block == nullptr) {}
    LinkEnd(const char* name) : Name(name), Any(name == nullptr) {}

    bool Matches(OXBehavior* block) const;

    OXBehavior* Block = nullptr;
    const char* Name = nullptr;
    bool Any = true;
};

// A pin index that matches every pin of its block.
constexpr int AnyPin = -1;

// Whether the object's name is exactly that text.
bool IsNamed(OXObject* object, const char* name);

// The first direct sub-behaviour of the graph with exactly that name.
OXBehavior* FindSubBehavior(OXBehavior* graph, const char* name);

// A local parameter of the owner graph, with the input parameter's name and
// type, made the input's direct source; null when the block has no input
// parameter at that index.
OXParameterLocal* MakeLocalSource(OXBehavior* owner, OXBehavior* block, int inputIndex);

// The first link of the graph after the given one (from the start for
// null) from the source's output to the target's input.
OXBehaviorLink* FindLink(OXBehavior* graph, const LinkEnd& source, int outputIndex, const LinkEnd& target,
                         int inputIndex, OXBehaviorLink* after = nullptr);

// The first link from an output of a block of that name to the target's
// input, taken out of the graph; with destroy it is destroyed and null
// answered, otherwise it is answered.
OXBehaviorLink* TakeLinkFrom(OXBehavior* graph, const char* sourceName, OXBehavior* target, int outputIndex,
                             int inputIndex, bool destroy);

// A new link of the graph from the source's output to the target's input,
// made through the context with both delays set; null when a pin is missing.
OXBehaviorLink* CreateLink(OXBehavior* graph, OXBehavior* source, OXBehavior* target, int outputIndex, int inputIndex,
                           int16_t delay);

// The link out of its graph and destroyed.
void DestroyLink(OXBehavior* graph, OXBehaviorLink* link);

// The value of a 32-bit parameter; false for another size or no value.
bool ReadIntegerParameter(OXParameter* parameter, int& value);
bool WriteIntegerParameter(OXParameter* parameter, int value);
