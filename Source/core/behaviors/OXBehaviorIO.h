#pragma once
// An input or output pin of a behaviour. Its kind and activity live in the
// top bits of its object flags; it keeps the links that leave it.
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
        if (active)
            ModifyObjectFlags(OX_BEHAVIORIO_ACTIVE, 0);
        else
            ModifyObjectFlags(0, OX_BEHAVIORIO_ACTIVE);
    }
    // The active bit itself: any non-zero value means active.
    uint32_t IsActive() const { return m_ObjectFlags & OX_BEHAVIORIO_ACTIVE; }

    // The behaviour the pin belongs to; null when it no longer exists.
    OXBehavior* GetOwner() const;
    void SetOwner(OXBehavior* owner);
    OX_ID GetOwnerID() const { return m_OwnerID; }

    // Links whose source is this pin, without duplicates.
    int GetLinkCount() const { return m_Links.Size(); }
    OXBehaviorLink* GetLink(int index) const;
    const XSArray<OXBehaviorLink*>& GetLinks() const { return m_Links; }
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
    // The bits of the mask become those of the value.
    void ReplaceStateBits(uint32_t mask, uint32_t value) { m_ObjectFlags = (m_ObjectFlags & ~mask) | (value & mask); }
    friend class OXBehaviorLink; // a link keeps the pin's list of the links naming it

    void LeaveOwnerLists(OXBehavior* owner);
    // Clears this pin from both ends of every link that names it.
    void ForgetNamingLinks();

    XSArray<OXBehaviorLink*> m_Links;
    // Every link that names this pin at either end, wherever the link sits:
    // in a graph, taken out of one, or leading into another graph. Only the
    // links keep it; it is neither saved nor copied.
    XArray<OXBehaviorLink*> m_NamingLinks;
    OX_ID m_OwnerID = 0;
};
