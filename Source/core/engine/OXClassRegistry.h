#pragma once
// The process-wide class table: one record per class id, the id being the
// record's index. Derivation tests are bit tests on masks that
// OXBuildClassHierarchyTable precomputes.
#include <cstdint>

#include "OXDefines.h"
#include "XArray.h"
#include "XBitArray.h"

class OXContext;
class OXObject;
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
OXClassDesc* OXGetClassDesc(OX_CLASSID classId);
const char* OXClassIDToString(OX_CLASSID classId);
OX_CLASSID OXStringToClassID(const char* className);
OX_CLASSID OXGetParentClassID(OX_CLASSID classId);
OX_CLASSID OXGetParentClassID(OXObject* object);
int OXIsChildClassOf(OX_CLASSID childId, OX_CLASSID parentId);
int OXIsChildClassOf(OXObject* child, OX_CLASSID parentId);
OX_CLASSID OXGetCommonParent(OX_CLASSID first, OX_CLASSID second);
OXDependencies* OXGetDefaultClassDependencies(int mode);
void OXCopyDefaultClassDependencies(OXDependencies& destination, int mode);
