#pragma once
// An input or output pin of a behaviour. Its kind lives in the top bits of
// its object flags; it keeps the links that leave it. Its activity lives in
// the owner's word of pin bits while the owner holds it in one of its first
// 32 slots (the behaviour's own accessors and the graph run then read and
// write one word of the behaviour, never the pin), and in the flags word
// otherwise. Every route through the pin reads and writes where it lives.
#include "OXBehaviorLink.h"
#include "OXBehaviorPrototype.h"
#include "OXObject.h"
#include "XArray.h"
#include "XSArray.h"

class OXBehavior;
class OXBehaviorLink;

// OX_BEHAVIORIO_IN and OX_BEHAVIORIO_OUT (OXBehaviorPrototype.h) mark the kind.
constexpr uint32_t OX_BEHAVIORIO_ACTIVE = 0x40000000;
constexpr uint32_t OX_BEHAVIORIO_KINDMASK = OX_BEHAVIORIO_IN | OX_BEHAVIORIO_OUT;
// Kind and activity, with the one bit above them that pins do not use.
constexpr uint32_t OX_BEHAVIORIO_STATEMASK = 0xF0000000;

// The activity of the first 32 inputs or outputs of a behaviour: the bit of
// a slot counts only while Bound says its pin keeps its activity here.
struct OXPinActivity
{
    uint32_t Active = 0;
    uint32_t Bound = 0;
};

class OXBehaviorIO : public OXObject
{
public:
    explicit OXBehaviorIO(OXContext* context, const char* name = nullptr);
    ~OXBehaviorIO() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PreDelete() override;
    int GetMemoryOccupation() override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // Kind bits: OX_BEHAVIORIO_IN, OX_BEHAVIORIO_OUT or neither.
    uint32_t GetType() const { return m_ObjectFlags & OX_BEHAVIORIO_KINDMASK; }
    // Replaces the kind bits with those of the argument.
    void SetType(uint32_t kind);
    int IsInput() const { return GetType() == OX_BEHAVIORIO_IN ? 1 : 0; }
    int IsOutput() const { return GetType() == OX_BEHAVIORIO_OUT ? 1 : 0; }
    void Activate(int active = 1)
    {
        if (m_Activity) {
            if (active)
                m_Activity->Active |= m_ActivityBit;
            else
                m_Activity->Active &= ~m_ActivityBit;
        } else if (active) {
            ModifyObjectFlags(OX_BEHAVIORIO_ACTIVE, 0);
        } else {
            ModifyObjectFlags(0, OX_BEHAVIORIO_ACTIVE);
        }
    }
    // OX_BEHAVIORIO_ACTIVE when active, 0 otherwise. While the owner keeps
    // the activity, the flags word's active bit stays clear.
    uint32_t IsActive() const
    {
        if (m_Activity)
            return (m_Activity->Active & m_ActivityBit) ? OX_BEHAVIORIO_ACTIVE : 0;
        return m_ObjectFlags & OX_BEHAVIORIO_ACTIVE;
    }
    // Kind and activity as the flags word would hold them.
    uint32_t GetStateBits() const { return (m_ObjectFlags & OX_BEHAVIORIO_STATEMASK) | IsActive(); }

    // Only the owning behaviour moves the activity into its word of pin bits
    // (one bit of it) and back into the flags word; a pin is kept by at most
    // one word.
    bool KeepsActivityIn(const OXPinActivity* word) const { return m_Activity == word; }
    bool IsActivityKeptByOwner() const { return m_Activity != nullptr; }
    void KeepActivityIn(OXPinActivity* word, uint32_t bit);
    void KeepActivityInFlags();
    // Where the activity lives while kept by the owner (null otherwise).
    OXPinActivity* GetActivityWord() const { return m_Activity; }
    uint32_t GetActivityBit() const { return m_ActivityBit; }
    // The owner moved the word that keeps the activity; the bit stays.
    void RelocateActivity(OXPinActivity* word) { m_Activity = word; }

    // The behaviour the pin belongs to; null when it no longer exists.
    OXBehavior* GetOwner() const;
    void SetOwner(OXBehavior* owner);
    OX_ID GetOwnerID() const { return m_OwnerID; }

    // Links whose source is this pin, without duplicates.
    int GetLinkCount() const { return m_Links.Size(); }
    OXBehaviorLink* GetLink(int index) const;
    const OXLinkList<OXBehaviorLink*, 2>& GetLinks() const { return m_Links; }
    // Appends unless present; 0, or -1 for null.
    int AddLink(OXBehaviorLink* link);
    // 0 when the link was in the list, -1 otherwise.
    int RemoveLink(OXBehaviorLink* link);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXBehaviorIO* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    // The bits of the mask become those of the value; the active bit goes
    // where the activity lives.
    void ReplaceStateBits(uint32_t mask, uint32_t value)
    {
        const uint32_t flagsMask = m_Activity ? mask & ~OX_BEHAVIORIO_ACTIVE : mask;
        m_ObjectFlags = (m_ObjectFlags & ~flagsMask) | (value & flagsMask);
        if (m_Activity && (mask & OX_BEHAVIORIO_ACTIVE))
            Activate((value & OX_BEHAVIORIO_ACTIVE) ? 1 : 0);
    }
    friend class OXBehaviorLink; // a link keeps the pin's list of the links naming it

    void LeaveOwnerLists(OXBehavior* owner);
    // Clears this pin from both ends of every link that names it.
    void ForgetNamingLinks();

    OXLinkList<OXBehaviorLink*, 2> m_Links;
    // Every link that names this pin at either end, wherever the link sits:
    // in a graph, taken out of one, or leading into another graph. Only the
    // links keep it; it is neither saved nor copied.
    OXLinkList<OXBehaviorLink*, 2> m_NamingLinks;
    OX_ID m_OwnerID = 0;
    // Where the activity lives while the owner keeps it; null otherwise.
    OXPinActivity* m_Activity = nullptr;
    uint32_t m_ActivityBit = 0;
};
