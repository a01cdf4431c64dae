#pragma once
// A link between two pins of a behaviour graph. When the graph runs,
// activity crosses it from the source pin to the destination pin, at once
// for an initial delay of 0, otherwise after counting down that many runs.
#include <cstdint>

#include "OXObject.h"
#include "XArray.h"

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
    int16_t GetActivationDelay() const { return m_ActivationDelay; }
    void SetActivationDelay(int16_t delay) { m_ActivationDelay = delay; }
    // The configured delay: 0 fires within the same graph run.
    int16_t GetInitialActivationDelay() const { return m_InitialActivationDelay; }
    void SetInitialActivationDelay(int16_t delay);
    void ResetActivationDelay() { m_ActivationDelay = m_InitialActivationDelay; }

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags)
    {
        NoteCrossedMark(flags);
        m_Flags = flags;
    }
    uint32_t ModifyFlags(uint32_t add, uint32_t remove)
    {
        NoteCrossedMark(add & ~remove);
        return m_Flags = (m_Flags | add) & ~remove;
    }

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
        if ((flags & OX_BEHAVIORLINK_ACTIVATED) && !(m_Flags & OX_BEHAVIORLINK_ACTIVATED))
            OXNoteLinkMarkedOutsidePlans();
    }
    void MarkCrossed() { m_Flags |= OX_BEHAVIORLINK_ACTIVATED; }

    void LeaveSourcePin();
    // Points one end at a pin, keeping both pins' lists of naming links.
    void SetEnd(OXBehaviorIO*& end, OXBehaviorIO* pin);

    int16_t m_ActivationDelay = 1;
    int16_t m_InitialActivationDelay = 1;
    uint32_t m_Flags = 0;
    OXBehaviorIO* m_InIO = nullptr;
    OXBehaviorIO* m_OutIO = nullptr;
    // Ids, not pointers: a graph may go first, and a stale id finds nothing
    // or a graph that does not hold the link.
    XArray<OX_ID> m_HoldingGraphs;
    // Where the last compiled form that listed the link keeps it.
    OX_ID m_PlanGraph = 0;
    uint32_t m_PlanSlot = 0;
};
