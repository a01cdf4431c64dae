#pragma once
// A link between two pins of a behaviour graph. When the graph runs,
// activity crosses it from the source pin to the destination pin, at once
// for an initial delay of 0, otherwise after counting down that many runs.
#include <cstdint>

#include "OXObject.h"
#include "XArray.h"
#include "XSmallArray.h"

class OXBehavior;
class OXBehaviorIO;

// Counts the crossed marks set outside the compiled graph runs, which keep
// track of the marks they set themselves; a graph's start clears every mark
// of its links only when this count moved since its last start.
void OXNoteLinkMarkedOutsidePlans();
uint64_t OXLinkMarksOutsidePlans();

// Link flags.
constexpr uint32_t OX_BEHAVIORLINK_COUNTING = 0x1;  // in its graph's list of counting links
constexpr uint32_t OX_BEHAVIORLINK_ACTIVATED = 0x2; // crossed during the current graph run

class OXBehaviorLink;

// The short lists a link and its pins keep of each other (the graphs that
// hold a link, the links that name a pin): nearly all hold one or two
// entries, which live in the list itself. Entries keep their order and
// appear once.
template <class T, int InlineCount>
class OXLinkList
{
public:
    OXLinkList() = default;
    OXLinkList(const OXLinkList&) = delete;
    OXLinkList& operator=(const OXLinkList&) = delete;

    int Size() const { return m_Entries.Size(); }
    bool IsEmpty() const { return m_Entries.IsEmpty(); }
    const T* Begin() const { return m_Entries.Begin(); }
    const T* End() const { return m_Entries.End(); }
    const T* begin() const { return Begin(); }
    const T* end() const { return End(); }
    const T& operator[](int index) const { return m_Entries[index]; }

    // Index of the first equal entry, or -1.
    int GetPosition(const T& value) const { return m_Entries.GetPosition(value); }
    bool IsHere(const T& value) const { return m_Entries.IsHere(value); }
    // 1 when appended, 0 when an equal entry was already present.
    int AddIfNotHere(const T& value)
    {
        if (IsHere(value))
            return 0;
        m_Entries.PushBack(value);
        return 1;
    }
    // Removes the first equal entry; 1 when found, 0 otherwise.
    int Remove(const T& value)
    {
        const int index = GetPosition(value);
        if (index < 0)
            return 0;
        m_Entries.RemoveAt(index);
        return 1;
    }
    // Empties the list; a block is kept for the entries to come.
    void Clear() { m_Entries.Resize(0); }

private:
    XSmallArray<T, InlineCount> m_Entries;
};

// What a graph run reads and writes of a link: its flags and delays. The
// link keeps it in itself until the compiled form of the one graph that
// lists it takes it into a record of that form; every accessor of the link
// reads and writes it where it lives, and the form hands it back before
// the record goes.
struct OXLinkRunState
{
    uint32_t Flags = 0;
    int16_t ActivationDelay = 1;
    int16_t InitialActivationDelay = 1;
    // In a compiled form's record: the link whose state it holds, null once
    // handed back. Null in a link's own storage.
    OXBehaviorLink* Link = nullptr;
    // In a compiled form's record the crossed mark may also be kept, apart,
    // as the number of the form's run that set it (*Crossed): a new run
    // numbers itself afresh (*Runs, never 0), which clears every such mark
    // at once. Read and Write see both forms as the one flag. Null in a
    // link's own storage.
    const uint32_t* Runs = nullptr;
    uint32_t* Crossed = nullptr;

    bool CrossedInRun() const { return Runs && *Crossed == *Runs; }
    uint32_t Read() const { return Flags | (CrossedInRun() ? OX_BEHAVIORLINK_ACTIVATED : 0u); }
    // A mark the run set stays the run's, so that the next run clears it.
    void Write(uint32_t flags)
    {
        if ((flags & OX_BEHAVIORLINK_ACTIVATED) && !(Flags & OX_BEHAVIORLINK_ACTIVATED) && CrossedInRun()) {
            Flags = flags & ~OX_BEHAVIORLINK_ACTIVATED;
            return;
        }
        Flags = flags;
        if (Crossed)
            *Crossed = 0;
    }
    void ClearCrossed() { Write(Flags & ~OX_BEHAVIORLINK_ACTIVATED); }
};

class OXBehaviorLink : public OXObject
{
public:
    explicit OXBehaviorLink(OXContext* context, const char* name = nullptr);
    ~OXBehaviorLink() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override;
    void PreDelete() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // -1 for a null pin. The link leaves its previous source's list and
    // joins the new source's.
    OXERROR SetInBehaviorIO(OXBehaviorIO* pin);
    // -1 for a null pin. Destinations keep no list of incoming links.
    OXERROR SetOutBehaviorIO(OXBehaviorIO* pin);
    OXBehaviorIO* GetInBehaviorIO() const { return m_InIO; }
    OXBehaviorIO* GetOutBehaviorIO() const { return m_OutIO; }

    // Frames left while counting.
    int16_t GetActivationDelay() const { return m_State->ActivationDelay; }
    void SetActivationDelay(int16_t delay) { m_State->ActivationDelay = delay; }
    // The configured delay: 0 fires within the same graph run.
    int16_t GetInitialActivationDelay() const { return m_State->InitialActivationDelay; }
    void SetInitialActivationDelay(int16_t delay);
    void ResetActivationDelay() { m_State->ActivationDelay = m_State->InitialActivationDelay; }

    uint32_t GetFlags() const { return m_State->Read(); }
    void SetFlags(uint32_t flags)
    {
        NoteCrossedMark(flags);
        m_State->Write(flags);
    }
    uint32_t ModifyFlags(uint32_t add, uint32_t remove)
    {
        NoteCrossedMark(add & ~remove);
        const uint32_t flags = (m_State->Read() | add) & ~remove;
        m_State->Write(flags);
        return flags;
    }

    // Moves the run state into a compiled form's record (when it lives in
    // the link) or back into the link.
    void MoveRunState(OXLinkRunState* to);
    void ReturnRunState() { MoveRunState(&m_OwnState); }
    bool KeepsOwnRunState() const { return m_State == &m_OwnState; }

    // Takes the link out of the graphs that can hold it: the graphs of both
    // pins' owners and those owners' parents, and every graph that listed or
    // counted it, as far as they exist and are not being deleted themselves.
    // Deletion calls it; a graph that removes the link otherwise calls
    // RemoveSubBehaviorLink itself.
    void RemoveFromGraphs();
    // A graph whose lists hold the link; its deletion takes it out of them
    // too, wherever its ends lead by then.
    void NoteHoldingGraph(OX_ID graph) { m_HoldingGraphs.AddIfNotHere(graph); }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXBehaviorLink* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    friend class OXBehaviorIO; // a destroyed pin clears itself from the links that name it
    friend class OXBehavior;   // a compiled run sets the marks it keeps track of

    void NoteCrossedMark(uint32_t flags) const
    {
        if ((flags & OX_BEHAVIORLINK_ACTIVATED) && !(m_State->Read() & OX_BEHAVIORLINK_ACTIVATED))
            OXNoteLinkMarkedOutsidePlans();
    }
    void MarkCrossed()
    {
        if (!(m_State->Read() & OX_BEHAVIORLINK_ACTIVATED))
            m_State->Flags |= OX_BEHAVIORLINK_ACTIVATED;
    }

    void LeaveSourcePin();
    // Points one end at a pin, keeping both pins' lists of naming links.
    void SetEnd(OXBehaviorIO*& end, OXBehaviorIO* pin);

    // Where the run state lives: m_OwnState, or a record of a compiled form.
    OXLinkRunState* m_State = &m_OwnState;
    OXLinkRunState m_OwnState;
    OXBehaviorIO* m_InIO = nullptr;
    OXBehaviorIO* m_OutIO = nullptr;
    // Ids, not pointers: a graph may go first, and a stale id finds nothing
    // or a graph that does not hold the link.
    OXLinkList<OX_ID, 2> m_HoldingGraphs;
    // Where the last compiled form that listed the link keeps it.
    OX_ID m_PlanGraph = 0;
    uint32_t m_PlanSlot = 0;
};
