#pragma once
// The process-wide class table: one record per class id, the id being the
// record's index. Derivation tests are bit tests on masks that
// OXBuildClassHierarchyTable precomputes.
#include <cstdint>

#include "OXDefines.h"
#include "OXObject.h"
#include "XArray.h"
#include "XBitArray.h"

class OXContext;
class OXDependencies;

typedef void (*OXCLASSREGISTERFCT)();
typedef OXObject* (*OXCLASSCREATIONFCT)(OXContext* context);
typedef const char* (*OXCLASSNAMEFCT)();
typedef const char* (*OXCLASSDEPENDENCIESFCT)(int index, int mode);
typedef int (*OXCLASSDEPENDENCIESCOUNTFCT)(int mode);

struct OXClassDesc
{
    int Done = 0;
    OX_CLASSID Parent = 0;
    OXCLASSREGISTERFCT RegisterFct = nullptr;
    OXCLASSCREATIONFCT CreationFct = nullptr;
    OXCLASSNAMEFCT NameFct = nullptr;
    OXCLASSDEPENDENCIESFCT DependsFct = nullptr;
    OXCLASSDEPENDENCIESCOUNTFCT DependsCountFct = nullptr;
    uint32_t DefaultOptions = 0;
    // Copy, delete, replace and save, in this order.
    uint32_t DefaultCopyDependencies = 0;
    uint32_t DefaultDeleteDependencies = 0;
    uint32_t DefaultReplaceDependencies = 0;
    uint32_t DefaultSaveDependencies = 0;
    OXGUID ParameterGuid;
    int DerivationLevel = 0;
    // Read by the class tests through OXClassAncestry: only the table's own
    // functions change it.
    XBitArray Parents;
    XBitArray Children;
    XBitArray ToBeNotify;
    XBitArray CommonToBeNotify;
};

void OXClassRegister(OX_CLASSID classId, OX_CLASSID parentId, OXCLASSREGISTERFCT registerFct,
                     OXCLASSCREATIONFCT creationFct, OXCLASSNAMEFCT nameFct, OXCLASSDEPENDENCIESFCT dependsFct,
                     OXCLASSDEPENDENCIESCOUNTFCT dependsCountFct);
OX_CLASSID OXClassGetNewIdentifier();
// One more than the highest class id handed out; the object manager sizes
// its per-class lists by it.
OX_CLASSID OXGetClassIdentifierBound();
void OXBuildClassHierarchyTable();
void OXClassNeedNotificationFrom(OX_CLASSID classId, OX_CLASSID notifyingClassId);
void OXClassRegisterAssociatedParameter(OX_CLASSID classId, OXGUID parameterGuid);
void OXClassRegisterDefaultDependencies(OX_CLASSID classId, uint32_t dependencies, int mode);
void OXClassRegisterDefaultOptions(OX_CLASSID classId, uint32_t options);
// Destroys every record and empties the table.
void OXClassClearTable();

int OXGetClassCount();
// Defined below: asked once for every object made.
inline OXClassDesc* OXGetClassDesc(OX_CLASSID classId);
const char* OXClassIDToString(OX_CLASSID classId);
OX_CLASSID OXStringToClassID(const char* className);
OX_CLASSID OXGetParentClassID(OX_CLASSID classId);
OX_CLASSID OXGetParentClassID(OXObject* object);
OX_CLASSID OXGetCommonParent(OX_CLASSID first, OX_CLASSID second);
OXDependencies* OXGetDefaultClassDependencies(int mode);
void OXCopyDefaultClassDependencies(OXDependencies& destination, int mode);

// Every record's Parents mask as one row of bits in one block, so that a
// class test reads one word instead of the table, the record and the mask's
// storage. Every function above that changes a record or the size of the
// table rebuilds it.
struct OXClassAncestryRows
{
    const uint64_t* Bits = nullptr;
    OX_CLASSID Count = 0; // rows: the table's size
    int Words = 0;        // words a row
};
extern OXClassAncestryRows OXClassAncestry;

// The table's records in place, rebuilt with the rows above, so that a
// lookup is a range test and one read.
struct OXClassRecordView
{
    OXClassDesc* const* Records = nullptr;
    OX_CLASSID Count = 0;
};
extern OXClassRecordView OXClassRecords;

inline OXClassDesc* OXGetClassDesc(OX_CLASSID classId)
{
    return classId >= 0 && classId < OXClassRecords.Count ? OXClassRecords.Records[classId] : nullptr;
}

// Both ids within [0, Count).
inline bool OXClassAncestryHas(OX_CLASSID childId, OX_CLASSID parentId)
{
    const uint64_t word = OXClassAncestry.Bits[childId * OXClassAncestry.Words + (parentId >> 6)];
    return ((word >> (parentId & 63)) & 1) != 0;
}

// A class derives from itself, whatever its id; ids of no record and 0
// derive from nothing else.
inline int OXIsChildClassOf(OX_CLASSID childId, OX_CLASSID parentId)
{
    if (childId == parentId)
        return 1;
    const OX_CLASSID count = OXClassAncestry.Count;
    if (childId <= 0 || parentId <= 0 || childId >= count || parentId >= count)
        return 0;
    return OXClassAncestryHas(childId, parentId) ? 1 : 0;
}

// The answer below for an object whose class is childId, so that one read
// of an object's class serves several tests.
inline int OXIsObjectClassChildOf(OX_CLASSID childId, OX_CLASSID parentId)
{
    if (parentId <= 0 || parentId >= OXClassAncestry.Count)
        return 0;
    if (childId == parentId)
        return 1;
    return childId >= 0 && childId < OXClassAncestry.Count && OXClassAncestryHas(childId, parentId) ? 1 : 0;
}

// No object, and no class but one of the table, has no descendant.
inline int OXIsChildClassOf(OXObject* child, OX_CLASSID parentId)
{
    return child ? OXIsObjectClassChildOf(child->GetClassID(), parentId) : 0;
}
