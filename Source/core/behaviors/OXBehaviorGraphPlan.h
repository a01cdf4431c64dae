#pragma once
// The compiled form of a graph: its sub-behaviours in priority order, the
// links leaving each one's outputs and the graph's links in list order, as
// flat records whose ends are resolved once. The pins, links and behaviours
// keep every run-time state, so every route that reads or sets them stays
// right; the form spares the run the walk through those objects to find
// where activity goes, and reaches a pin's activity in its owner's word of
// pin bits, without the pin, when the owner keeps it there. Any edit of any
// graph makes every form stale (the count below moves); a stale form is
// remade before the next step of its graph, never under a running one.
#include <cstdint>
#include <vector>

#include "OXBehaviorIO.h"

class OXBehavior;
class OXBehaviorLink;

// Counts every change to sub-behaviours, links, pins, priorities or
// parents of any graph.
void OXNoteGraphEdit();
uint64_t OXGraphEditCount();

// A pin as the compiled form reaches it: through the word of pin bits that
// keeps its activity when there is one, through the pin otherwise.
struct OXPlannedPin
{
    OXBehaviorIO* Pin = nullptr;
    OXPinActivity* Word = nullptr;
    uint32_t Bit = 0;

    static OXPlannedPin Of(OXBehaviorIO* pin)
    {
        return { pin, pin ? pin->GetActivityWord() : nullptr, pin ? pin->GetActivityBit() : 0u };
    }
    bool IsActive() const { return Word ? (Word->Active & Bit) != 0 : Pin->IsActive() != 0; }
    void Activate(int active) const
    {
        if (!Word)
            Pin->Activate(active);
        else if (active)
            Word->Active |= Bit;
        else
            Word->Active &= ~Bit;
    }
};

struct OXBehaviorGraphPlan
{
    // A sub-behaviour, in the graph's list order, with its outputs.
    struct Step
    {
        OXBehavior* Behavior;
        uint32_t FirstOutput;
        uint32_t OutputEnd;
    };
    // An output pin with the links that leave it.
    struct Output
    {
        OXPlannedPin Pin;
        uint32_t FirstEdge;
        uint32_t EdgeEnd;
    };
    // A link leaving an output. Pushed is the sub-behaviour of this graph
    // whose input the link reaches, null when the destination is not such
    // an input.
    // Where a link sits among the start edges when this graph alone lists it.
    static constexpr uint32_t Untracked = 0xFFFFFFFF;
    struct Edge
    {
        OXBehaviorLink* Link;
        OXPlannedPin Destination;
        OXBehavior* Pushed;
        int Delay;
        uint32_t StartIndex;
    };
    // A link of the graph's list, read by the start step. Activated is the
    // behaviour (this graph or one of its own) whose input the link reaches.
    // Tracked: no other graph lists the link, so the marks this graph's runs
    // set on it are all noted in Marked.
    struct StartEdge
    {
        OXBehaviorLink* Link;
        OXPlannedPin Source;
        OXPlannedPin Destination;
        OXBehavior* Activated;
        int Delay;
        bool Tracked;
    };

    uint64_t Edition = 0;
    std::vector<Step> Steps;
    std::vector<Output> Outputs;
    std::vector<Edge> Edges;
    std::vector<StartEdge> StartEdges;
    // The start edges whose links this graph's runs marked crossed since its
    // last start, and the marks set elsewhere as counted then; a form just
    // made has seen no count.
    std::vector<uint32_t> Marked;
    std::vector<uint32_t> Shared;
    uint64_t MarksSeen = ~uint64_t{ 0 };
};
