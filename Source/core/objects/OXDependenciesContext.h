#pragma once
// One copy, deletion, replacement or save operation: the objects it starts
// from, the dependency set in force, the objects its walk gathers and the
// table from every gathered object's id to the id of its copy.
#include <cstdint>

#include "OXDefines.h"
#include "OXDependencies.h"
#include "XArray.h"
#include "XBitArray.h"
#include "XHashTable.h"
#include "XObjectArray.h"
#include "XObjectPointerArray.h"
#include "XString.h"

class OXContext;
class OXObject;
class OXStateChunk;

class OXDependenciesContext
{
public:
    explicit OXDependenciesContext(OXContext* context = nullptr);
    OXDependenciesContext(const OXDependenciesContext& source);
    OXDependenciesContext& operator=(const OXDependenciesContext& source);
    ~OXDependenciesContext();

    OXContext* GetContext() const { return m_Context; }

    // The objects the operation starts from; after a copy, their copies
    // (null for those not copied).
    void AddObjects(const OX_ID* ids, int count);
    int GetObjectsCount() const { return m_Objects.Size(); }
    OXObject* GetObjects(int index) const;

    // The caller pushes a set and pops it when the operation is over; the
    // top of the stack is the set in force, none meaning the mode's defaults.
    void StartDependencies(OXDependencies* dependencies);
    void StopDependencies();
    OXDependencies* GetDependencies() const { return m_Dependencies; }
    uint32_t GetClassDependencies(OX_CLASSID classId) const;

    void SetOperationMode(int mode) { m_Mode = static_cast<OX_DEPENDENCIES_OPMODE>(mode); }
    int GetOperationMode() const { return m_Mode; }
    int IsInMode(int mode) const { return m_Mode == mode ? 1 : 0; }
    // For a deletion, the destroy options of the whole gathered set.
    void SetCreationOptions(OX_OBJECTCREATION_OPTIONS options) { m_CreationOptions = options; }
    OX_OBJECTCREATION_OPTIONS GetCreationOptions() const { return m_CreationOptions; }
    const XString& GetNameSuffix() const { return m_CopyAppendString; }

    // Runs the object's PrepareDependencies, then drops whatever entries of
    // the object stack the walk below it left behind: a class that does not
    // override PrepareDependencies never pops its own entry, and a stale
    // dynamic entry would make its static siblings look nested under it.
    OXERROR PrepareObject(OXObject* object);
    // Ends the gathering of an object's sub-objects; pops its entry only in
    // the call of the object's own class.
    OXERROR FinishPrepareDependencies(OXObject* object, OX_CLASSID classId);
    int GetGatheredCount() const { return m_MapID.Size(); }
    int IsGathered(OX_ID id) const { return m_MapID.IsHere(id) ? 1 : 0; }
    // The gathered ids in table order, and the ids of their copies in the same order.
    XObjectArray FillDependencies() const;
    XObjectArray FillRemappedDependencies() const;

    // Non-zero when the last Copy gathered an object of exactly that class.
    int ContainClassID(OX_CLASSID classId) const;
    // A gathered object becomes its copy (null when it has none); any
    // other object stays itself.
    OXObject* Remap(const OXObject* object) const;
    // An id in the copy table becomes the id of its copy (0 when there is
    // none); any other id is left as it is. Returns the id.
    OX_ID RemapID(OX_ID& id) const;

    // Gathers from the objects list and copies everything gathered. When
    // any creation, Copy or RemapDependencies fails, every copy made is
    // destroyed and every starting object maps to nothing.
    OXERROR Copy(const char* nameSuffix = nullptr);

protected:
    friend class OXObject;       // records itself in the walk
    friend class OXContext;      // clears its own after each deletion
    friend class OXStateChunk;   // builds a one-pair table for RemapObject

    // 1 when the id was added to the copy table, 0 when it was there.
    int AddDependencies(OX_ID id);
    void Clear();

    void CollectCopiedClasses();
    int CreateCopies(const XObjectArray& gathered);
    int RemapCopies(const XObjectArray& gathered, XObjectArray& failedRemaps);
    void DestroyCopies(const XObjectArray& failedRemaps);

    XObjectPointerArray m_ObjectStack;
    OXContext* m_Context = nullptr;
    OXDependencies* m_Dependencies = nullptr;
    XHashTable<OX_ID, OX_ID> m_MapID;
    XObjectArray m_Objects;
    XArray<OXDependencies*> m_DependenciesStack;
    XObjectArray m_Scripts;
    OX_DEPENDENCIES_OPMODE m_Mode = static_cast<OX_DEPENDENCIES_OPMODE>(OX_DEPENDENCIES_UNSETMODE);
    OX_OBJECTCREATION_OPTIONS m_CreationOptions = 0;
    XString m_CopyAppendString;
    XBitArray m_ClassMask;
};
