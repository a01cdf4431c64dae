#pragma once
// The compiled form of a graph: its sub-behaviours in priority order, the
// links leaving each one's outputs and the graph's links in list order, as
// flat records whose ends are resolved once. Each sub-behaviour's run state
// (flags, priority, executed mark, pin activity, function) moves into the
// form's record of its step, so a step reads one record; the behaviour's
// accessors and its pins reach the state there. The links and the pins of
// other behaviours keep their state, so every route that reads or sets them
// stays right. The form reaches a pin's activity without the pin only when
// its own records keep it: no other form or object points into them, so
// remaking a form leaves nothing pointing at its old records. Any edit of
// any graph makes every form stale (the count below moves); a stale form is
// remade before the next step of its graph, never under a running one.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"

struct OXBehaviorGraphPlan;

// Hands every run state the form's records keep back to its behaviour.
void OXReturnRunStates(OXBehaviorGraphPlan& plan);
// Counts the moves of run states between behaviours and records; a stack
// entry's state pointer holds while the count stays.
uint64_t OXRunStateMoves();

// Counts every change to sub-behaviours, links, pins, priorities or
// parents of any graph.
void OXNoteGraphEdit();
uint64_t OXGraphEditCount();

// A pin as the compiled form reaches it: through the word of pin bits that
// keeps its activity when one of the form's records keeps it (Word is then
// the word's byte offset in the records), through the pin otherwise. An
// offset in place of a pointer keeps a start edge on one line.
struct OXPlannedPin
{
    static constexpr uint32_t NoWord = 0xFFFFFFFF;
    OXBehaviorIO* Pin = nullptr;
    uint32_t Word = NoWord;
    uint32_t Bit = 0;

    bool InRecords() const { return Word != NoWord; }
    bool IsActive(const char* records) const
    {
        return InRecords() ? (reinterpret_cast<const OXPinActivity*>(records + Word)->Active & Bit) != 0
                           : Pin->IsActive() != 0;
    }
    void Activate(int active, char* records) const
    {
        if (!InRecords()) {
            Pin->Activate(active);
            return;
        }
        OXPinActivity& word = *reinterpret_cast<OXPinActivity*>(records + Word);
        if (active)
            word.Active |= Bit;
        else
            word.Active &= ~Bit;
    }
};

// A link leaving an output as the step loop's crossings read it, in 8
// bytes; see Edge below.
struct OXBehaviorGraphPlanEdge
{
    // A plain edge (see EdgePlain) reaches an input of the record it
    // pushes, Pushed bytes into the records, in that record's input word:
    // DestinationMask is the input's bit there. Any other edge has NotPlain
    // in Pushed and its kind in place of the bit.
    union {
        uint32_t DestinationMask;
        uint32_t Kind;
    };
    uint16_t Pushed;
    // Where the link sits among the start edges, for a plain or counting edge.
    uint16_t StartIndex;
};

static_assert(sizeof(OXBehaviorGraphPlanEdge) == 8);

// One of the form's arrays, in the one block that holds them all (see
// OXBehaviorGraphPlan::Block): its room is set once per compile and never
// grows, so nothing that points into it moves while the form stands. A push
// past the room fails as an allocation would.
template <class T>
class OXPlanArray
{
    static_assert(std::is_trivially_destructible_v<T>, "the block is freed without destroying its entries");

public:
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void push_back(const T& value)
    {
        if (m_Size == m_Room)
            throw std::bad_alloc();
        new (m_Data + m_Size) T(value);
        ++m_Size;
    }
    void resize(size_t count)
    {
        if (count > m_Room)
            throw std::bad_alloc();
        for (size_t at = m_Size; at < count; ++at)
            new (m_Data + at) T();
        m_Size = static_cast<uint32_t>(count);
    }
    void assign(size_t count, const T& value)
    {
        if (count > m_Room)
            throw std::bad_alloc();
        for (size_t at = 0; at < count; ++at)
            new (m_Data + at) T(value);
        m_Size = static_cast<uint32_t>(count);
    }
    void clear() { m_Size = 0; }
    // Room for count entries from at, which is aligned for them.
    void Place(void* at, size_t count)
    {
        m_Data = static_cast<T*>(at);
        m_Size = 0;
        m_Room = static_cast<uint32_t>(count);
    }

private:
    T* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Room = 0;
};

// Aligned so that the fields every run reads fill its first two lines.
struct alignas(64) OXBehaviorGraphPlan
{
    // A sub-behaviour, in the graph's list order, with its outputs; its run
    // state is Records[its index] when that record's Behavior is set.
    struct Step
    {
        OXBehavior* Behavior;
        uint32_t FirstOutput;
        uint32_t OutputEnd;
    };
    // An output pin with the links that leave it: from the edge FirstEdge
    // bytes into the block (see EdgeAt) up to the next output's first edge (a
    // last entry past every step's outputs ends the list), less the flag
    // below. The step loop reads this only; a propagation from a step
    // whose outputs are not its record's word also reads OutputWords[the
    // same index]: the byte offset in Records of the word that keeps its
    // activity, shifted past the index of its bit, when one of the records
    // keeps it, NoRecord otherwise; the pin, then read, is OutputPins[the
    // same index].
    static constexpr uint32_t WordBitShift = 5;
    struct Output
    {
        uint32_t FirstEdge;
    };
    // Edges lie 8 bytes apart, which leaves an offset's low bits free: an
    // output whose one link is plain (see EdgePlain) has this bit set in its
    // FirstEdge, so the step loop crosses that link without reading the
    // next output or the edge's kind. The last entry never has it.
    static constexpr uint32_t LonePlainEdge = 0x1;
    // Offsets count from the block's start, where the records lie: the step
    // loop reaches an edge from the records' address, which it holds anyway.
    const char* EdgeBase() const { return reinterpret_cast<const char*>(Records.data()); }
    static const OXBehaviorGraphPlanEdge* EdgeAt(const char* base, uint32_t offset)
    {
        return reinterpret_cast<const OXBehaviorGraphPlanEdge*>(base + (offset & ~LonePlainEdge));
    }
    // A link leaving an output, in the 8 bytes the step loop reads; the
    // rest of it is EdgeObjects[the same index], read by a crossing that is
    // not plain or does not count.
    static constexpr uint32_t Untracked = 0xFFFFFFFF;
    static constexpr uint32_t NoRecord = 0xFFFFFFFF;
    // An edge's Pushed when it is not plain; a plain edge's offset and start
    // index are below it.
    static constexpr uint16_t NotPlain = 0xFFFF;
    static constexpr uint8_t EdgeHasDestination = 0x1;
    static constexpr uint8_t EdgePushes = 0x2;
    // Alone: a link of delay 0 that only this graph lists, whose state the
    // form keeps, to an input a record keeps of a behaviour whose state a
    // record keeps (the same record; DestinationMask is the input's bit),
    // at offsets the edge holds. What the form knows of it holds while the form is
    // current (only making or dropping the form moves those states, and a
    // link or behaviour that goes makes every form stale), so a crossing
    // reads nothing else.
    static constexpr uint8_t EdgePlain = 0x4;
    // Counts: a delayed link that only this graph lists, whose state the
    // form keeps. Its crossing starts the count on the link's record and
    // neither sets a pin nor pushes, so it may be crossed while a pushed
    // record is held.
    static constexpr uint8_t EdgeCounts = 0x8;
    using Edge = OXBehaviorGraphPlanEdge;
    // The flags of a record that keeps no state (its behaviour's state lives
    // elsewhere, or it is the graph's own step): active and not stacked, so
    // that the start's fill, which skips a record by its flags alone, always
    // looks at its behaviour. Nothing reads them as a state.
    static constexpr OX_BEHAVIOR_FLAGS NoStateFlags = OXBEHAVIOR_ACTIVE;
    // Pushed is the sub-behaviour of this graph whose input the link
    // reaches, null when the destination is not such an input.
    // DestinationWord is the byte offset in Records of the word that keeps
    // the destination's activity when one of the form's records keeps it
    // (its bit is DestinationBit's index), NoRecord otherwise; PushedRecord
    // is the byte offset of the pushed behaviour's record when the form
    // keeps it, NoRecord otherwise. StartIndex: where a link sits among the
    // start edges when this graph alone lists it.
    struct EdgeObject
    {
        OXBehaviorLink* Link;
        OXBehaviorIO* Destination;
        OXBehavior* Pushed;
        uint32_t DestinationWord;
        uint32_t PushedRecord;
        uint32_t StartIndex;
        int16_t Delay;
        uint8_t DestinationBit;
        uint8_t Kind;
    };
    // A link of the graph's list, read by the start step. Activated is the
    // behaviour (this graph or one of its own) whose input the link reaches.
    // Tracked: no other graph lists the link, so the marks this graph's runs
    // set on it are all known: by the run's number in its record when the
    // record keeps its state, noted in Marked otherwise.
    // One line each: the end of a run that counted the link reads its
    // destination and behaviour together.
    struct alignas(64) StartEdge
    {
        OXBehaviorLink* Link;
        OXPlannedPin Source;
        OXPlannedPin Destination;
        OXBehavior* Activated;
        OXBehaviorRunState* ActivatedState;
        int Delay;
        bool Tracked;
    };

    // A link record, with what the end of a run that counted its link down
    // reads of the start edge besides: one line.
    struct alignas(64) LinkRecord
    {
        OXLinkRunState State;
        OXPlannedPin Destination;
        OXBehavior* Activated = nullptr;
        OXBehaviorRunState* ActivatedState = nullptr;
    };

    OXBehaviorGraphPlan() = default;
    OXBehaviorGraphPlan(const OXBehaviorGraphPlan&) = delete;
    OXBehaviorGraphPlan& operator=(const OXBehaviorGraphPlan&) = delete;
    ~OXBehaviorGraphPlan() { FreeBlock(); }

    // What the start step, the crossings and the end of every run read
    // comes first, on the first two lines; what only the rare paths read
    // comes last. The arrays share one block, laid out in the order a run
    // reads them (see Block).
    uint64_t Edition = 0;
    uint64_t MarksSeen = ~uint64_t{ 0 };
    // Sized once per compile: the pins and behaviours point into it.
    OXPlanArray<OXBehaviorRunState> Records;
    OXPlanArray<Output> Outputs;
    OXPlanArray<Edge> Edges;
    // The number of the current run, moved on at every start: the crossed
    // marks the last run set in LinkRecords lapse with it. Never 0.
    uint32_t Runs = 1;
    // The start edge of the last link a crossing of this form set counting,
    // Untracked for none: the end of a run tries it first for each counting
    // link, and takes it only when that link's record is its.
    uint32_t CountedSlot = Untracked;
    // Every link only this graph lists keeps its state in LinkRecords.
    bool KeepsTrackedLinks = false;
    // KeepsTrackedLinks, and no other graph lists any link: a start clears
    // no mark but those Marked notes, once no mark was set elsewhere.
    bool StartsOnOwnMarks = false;
    // No link at all, and every step's record keeps its behaviour's state
    // with each output k in bit k of its word:
    // nothing a run crosses pushes, so a start may leave its stack in the
    // records' in-stack flags (see OXBehavior::SettleFoldedStack).
    bool Folds = false;
    // OtherSources and Marked are not empty: a start reads this line only.
    bool HasOtherSources = false;
    bool HasMarks = false;
    // One a start edge: a tracked link's crossed mark is CrossedIn (the
    // number of the run that set it) while its record keeps its state.
    OXPlanArray<uint32_t> CrossedIn;
    // One a start edge: a tracked link's run state lives in the record of
    // its start edge while the record's State.Link is set.
    OXPlanArray<LinkRecord> LinkRecords;
    // Its size is what every start adds to the links parsed.
    OXPlanArray<StartEdge> StartEdges;
    // The start edges whose links this graph's runs marked crossed since its
    // last start where no record of this form keeps the link's state, and
    // the marks set elsewhere as counted then (MarksSeen; a form just made
    // has seen no count). Rare, so kept apart from the block.
    std::vector<uint32_t> Marked;
    // The start edges, in order, whose source is not an output kept by one
    // of the records.
    OXPlanArray<uint32_t> OtherSources;
    OXPlanArray<Step> Steps;
    OXPlanArray<uint32_t> Shared;
    OXPlanArray<uint32_t> OutputWords;
    OXPlanArray<OXBehaviorIO*> OutputPins;
    OXPlanArray<EdgeObject> EdgeObjects;

    // The block of every array above but Marked, from Records on, 64-byte
    // aligned: a run's lines follow each other, and the manager fetches
    // them ahead from its start.
    static constexpr size_t BlockAlignment = 64;
    void* Block = nullptr;
    // Empties every array and gives the block back.
    void FreeBlock()
    {
        Records.Place(nullptr, 0);
        Outputs.Place(nullptr, 0);
        Edges.Place(nullptr, 0);
        CrossedIn.Place(nullptr, 0);
        LinkRecords.Place(nullptr, 0);
        StartEdges.Place(nullptr, 0);
        OtherSources.Place(nullptr, 0);
        Steps.Place(nullptr, 0);
        Shared.Place(nullptr, 0);
        OutputWords.Place(nullptr, 0);
        OutputPins.Place(nullptr, 0);
        EdgeObjects.Place(nullptr, 0);
        if (Block)
            ::operator delete(Block, std::align_val_t{ BlockAlignment });
        Block = nullptr;
    }
};

static_assert(sizeof(OXBehaviorGraphPlan::StartEdge) == 64);
static_assert(sizeof(OXBehaviorGraphPlan::LinkRecord) == 64);
static_assert(offsetof(OXBehaviorGraphPlan, Edges) + sizeof(OXBehaviorGraphPlan::Edges) <= 64);
static_assert(offsetof(OXBehaviorGraphPlan, StartEdges) + sizeof(OXBehaviorGraphPlan::StartEdges) <= 128);
