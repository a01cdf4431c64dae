/*
 * Holds the class table and derives from it the masks that tell whether one class descends from
 * another. Classes are first entered with OXClassRegister; OXBuildClassHierarchyTable then
 * computes parents, children, default dependencies and notification masks, calling each class's
 * RegisterFct halfway so that it can add its own settings. Until that build has run, a new record
 * has empty masks. The inline tests of the header read only OXClassAncestry and OXClassRecords, so
 * a change of the table has to refresh both views.
 */
#include "OXClassRegistry.h"

#include <cstring>
#include <vector>

#include "OXDependencies.h"
#include "OXObject.h"

namespace {

// Constructed on first use, so classes can register from static initialisers of other source files
// whatever their order.
[[gnu::always_inline]] inline XArray<OXClassDesc*>& ClassTable()
{
    static XArray<OXClassDesc*> table;
    return table;
}

// Copy, delete, replace and save, in this order; all start with "none".
OXDependencies* DefaultDependencies()
{
    static OXDependencies sets[4];
    return sets;
}

// Never destroyed: a class test made while statics are torn down still reads
// the last rows.
std::vector<uint64_t>& AncestryStorage()
{
    static std::vector<uint64_t>* bits = new std::vector<uint64_t>;
    return *bits;
}

// After every change of the table's storage or size.
void NoteRecords(const XArray<OXClassDesc*>& table)
{
    // PushBack may move the array, which would leave Records pointing at the old storage.
    OXClassRecords.Records = table.Begin();
    OXClassRecords.Count = table.Size();
}

// Each row copies its record's Parents mask over the table's ids.
void RebuildAncestry()
{
    const XArray<OXClassDesc*>& table = ClassTable();
    const int count = table.Size();
    // Rounds up to whole words. With 100 classes a row has 2 words, and parent 70 is bit 6 of word
    // 1, since 70 >> 6 is 1 and 70 & 63 is 6.
    const int words = (count + 63) / 64;
    std::vector<uint64_t>& bits = AncestryStorage();
    bits.assign(static_cast<size_t>(count) * static_cast<size_t>(words), 0);
    for (OX_CLASSID child = 0; child < count; ++child) {
        const XBitArray& parents = table[child]->Parents;
        uint64_t* row = bits.data() + static_cast<size_t>(child) * static_cast<size_t>(words);
        for (OX_CLASSID parent = 0; parent < count; ++parent)
            if (parents.IsSet(parent))
                row[parent >> 6] |= uint64_t(1) << (parent & 63);
    }
    OXClassAncestry.Bits = bits.data();
    OXClassAncestry.Words = words;
    OXClassAncestry.Count = count;
    NoteRecords(table);
}

OX_CLASSID& ClassIdentifierBound()
{
    static OX_CLASSID bound = OXCID_MAXCLASSID;
    return bound;
}

// Ids come from files and plug-ins: every lookup checks them against the
// table first.
bool IsInTable(OX_CLASSID classId) { return classId >= 0 && classId < ClassTable().Size(); }

OXClassDesc* Record(OX_CLASSID classId) { return IsInTable(classId) ? ClassTable()[classId] : nullptr; }

void ResetMasks(OXClassDesc& record)
{
    record.Done = 0;
    record.CommonToBeNotify = XBitArray();
    record.ToBeNotify = XBitArray();
    record.Parents = XBitArray();
    record.Children = XBitArray();
    // The RegisterFct calls of the build can set this again; the default options and dependency
    // words are left as they stand.
    record.ParameterGuid = OXGUID();
}

void BuildParents(OX_CLASSID classId)
{
    OXClassDesc& record = *ClassTable()[classId];
    if (record.Done)
        return;
    // Set before the recursion, so parents that form a loop end it instead of recursing forever.
    record.Done = 1;
    const OX_CLASSID parent = record.Parent;
    // A parent outside the table counts as none, so a record read from a
    // plug-in can never index beyond it.
    if (parent > 0 && IsInTable(parent)) {
        BuildParents(parent);
        const OXClassDesc& parentRecord = *ClassTable()[parent];
        record.Parents = parentRecord.Parents;
        // The mask holds the class itself as well as its ancestors. With 9 deriving from 5 and 5
        // from 1, class 9 gets {1, 5, 9} and level 2.
        record.Parents.Set(classId);
        record.DerivationLevel = parentRecord.DerivationLevel + 1;
    } else {
        record.Parents = XBitArray();
        record.Parents.Set(classId);
        record.DerivationLevel = 0;
    }
}

// The inverse of Parents: if 9 has the ancestors 1 and 5, bit 9 is set in the Children of both.
// BuildParents must have run for the whole table before this.
void BuildChildren(int count)
{
    for (OX_CLASSID child = 0; child < count; ++child) {
        OXClassDesc& record = *ClassTable()[child];
        // Id 0 has an empty Parents mask, as the build starts at 1, so its own bit must be set
        // here.
        record.Children.Set(child);
        for (OX_CLASSID ancestor = 0; ancestor < count; ++ancestor)
            if (record.Parents.IsSet(ancestor))
                ClassTable()[ancestor]->Children.Set(child);
    }
}

// The copy, replace and save defaults are read word by word; the delete
// set says "none" so that a deletion given it takes nothing along, while a
// deletion without a set still reads each class's default delete word.
void BuildDefaultDependencies(int count)
{
    OXDependencies* sets = DefaultDependencies();
    for (int mode = 0; mode < 4; ++mode)
        sets[mode].Resize(count);
    sets[OX_DEPENDENCIES_COPY - 1].SetFlags(OX_DEPENDENCIES_PERCLASS);
    sets[OX_DEPENDENCIES_DELETE - 1].SetFlags(OX_DEPENDENCIES_NONE);
    sets[OX_DEPENDENCIES_REPLACE - 1].SetFlags(OX_DEPENDENCIES_PERCLASS);
    sets[OX_DEPENDENCIES_SAVE - 1].SetFlags(OX_DEPENDENCIES_PERCLASS);
    for (OX_CLASSID classId = 0; classId < count; ++classId) {
        const OXClassDesc& record = *ClassTable()[classId];
        sets[OX_DEPENDENCIES_COPY - 1][classId] = record.DefaultCopyDependencies;
        sets[OX_DEPENDENCIES_DELETE - 1][classId] = record.DefaultDeleteDependencies;
        sets[OX_DEPENDENCIES_REPLACE - 1][classId] = record.DefaultReplaceDependencies;
        sets[OX_DEPENDENCIES_SAVE - 1][classId] = record.DefaultSaveDependencies;
    }
}

void BuildCommonNotifications(OX_CLASSID classId)
{
    OXClassDesc& record = *ClassTable()[classId];
    if (record.Done)
        return;
    // Done marks a finished class here too, so the build must zero it between the two passes. The
    // parent comes first, as a class takes over all that its parent is notified of.
    record.Done = 1;
    const OX_CLASSID parent = record.Parent;
    if (parent > 0 && IsInTable(parent)) {
        BuildCommonNotifications(parent);
        record.CommonToBeNotify.Or(ClassTable()[parent]->CommonToBeNotify);
    }
    record.CommonToBeNotify.Or(record.ToBeNotify);
}

} // namespace

OXClassAncestryRows OXClassAncestry;
OXClassRecordView OXClassRecords;

void OXClassRegister(OX_CLASSID classId, OX_CLASSID parentId, OXCLASSREGISTERFCT registerFct,
                     OXCLASSCREATIONFCT creationFct, OXCLASSNAMEFCT nameFct, OXCLASSDEPENDENCIESFCT dependsFct,
                     OXCLASSDEPENDENCIESCOUNTFCT dependsCountFct)
{
    if (classId < 0)
        return;
    XArray<OXClassDesc*>& table = ClassTable();
    while (table.Size() <= classId) {
        // Ids skipped on the way get blank records: registering 5 in an empty table creates 0 to
        // 5. No slot is left null, which the loops over the table rely on.
        table.PushBack(new OXClassDesc);
        NoteRecords(table);
    }
    // A second registration replaces the record, so pointers from OXGetClassDesc do not outlive
    // it.
    delete table[classId];
    OXClassDesc* record = new OXClassDesc;
    // A class named as its own parent becomes a root, since 0 means no parent.
    record->Parent = parentId == classId ? 0 : parentId;
    record->RegisterFct = registerFct;
    record->CreationFct = creationFct;
    record->NameFct = nameFct;
    record->DependsFct = dependsFct;
    record->DependsCountFct = dependsCountFct;
    table[classId] = record;
    RebuildAncestry();
}

OX_CLASSID OXClassGetNewIdentifier()
{
    // The id is the next free slot, but not below OXCID_MAXCLASSID. Nothing is reserved: register
    // the class before asking again, since the answer changes only when the table grows.
    OX_CLASSID identifier = ClassTable().Size();
    if (identifier < OXCID_MAXCLASSID)
        identifier = OXCID_MAXCLASSID;
    if (ClassIdentifierBound() <= identifier)
        ClassIdentifierBound() = identifier + 1;
    return identifier;
}

OX_CLASSID OXGetClassIdentifierBound() { return ClassIdentifierBound(); }

void OXBuildClassHierarchyTable()
{
    XArray<OXClassDesc*>& table = ClassTable();
    const int count = table.Size();
    for (OX_CLASSID classId = 0; classId < count; ++classId)
        ResetMasks(*table[classId]);
    for (OX_CLASSID classId = 1; classId < count; ++classId)
        BuildParents(classId);
    BuildChildren(count);
    // The RegisterFct calls below may test derivation and call OXClassNeedNotificationFrom, which
    // reads Children, so parents, children and rows must be complete first.
    RebuildAncestry();
    for (OX_CLASSID classId = 0; classId < count; ++classId)
        if (table[classId]->RegisterFct)
            table[classId]->RegisterFct();
    // After RegisterFct, so that the words set through OXClassRegisterDefaultDependencies are the
    // ones copied.
    BuildDefaultDependencies(count);
    for (OX_CLASSID classId = 0; classId < count; ++classId)
        table[classId]->Done = 0;
    for (OX_CLASSID classId = 1; classId < count; ++classId)
        BuildCommonNotifications(classId);
}

void OXClassNeedNotificationFrom(OX_CLASSID classId, OX_CLASSID notifyingClassId)
{
    OXClassDesc* record = Record(classId);
    OXClassDesc* notifying = Record(notifyingClassId);
    // Children holds the notifying class and its descendants as of the last build, so classes
    // registered later are not covered until the next one.
    if (record && notifying)
        record->ToBeNotify.Or(notifying->Children);
}

void OXClassRegisterAssociatedParameter(OX_CLASSID classId, OXGUID parameterGuid)
{
    if (OXClassDesc* record = Record(classId))
        record->ParameterGuid = parameterGuid;
}

void OXClassRegisterDefaultDependencies(OX_CLASSID classId, uint32_t dependencies, int mode)
{
    OXClassDesc* record = Record(classId);
    if (!record)
        return;
    switch (mode) {
    case OX_DEPENDENCIES_COPY: record->DefaultCopyDependencies = dependencies; break;
    case OX_DEPENDENCIES_DELETE: record->DefaultDeleteDependencies = dependencies; break;
    case OX_DEPENDENCIES_REPLACE: record->DefaultReplaceDependencies = dependencies; break;
    case OX_DEPENDENCIES_SAVE: record->DefaultSaveDependencies = dependencies; break;
    default: break;
    }
}

void OXClassRegisterDefaultOptions(OX_CLASSID classId, uint32_t options)
{
    if (OXClassDesc* record = Record(classId))
        record->DefaultOptions = options;
}

void OXClassClearTable()
{
    XArray<OXClassDesc*>& table = ClassTable();
    for (OXClassDesc* record : table)
        delete record;
    table.Clear();
    // With a count of 0 the inline lookups return null. The default sets and the identifier bound
    // keep their values.
    RebuildAncestry();
}

int OXGetClassCount() { return ClassTable().Size(); }

const char* OXClassIDToString(OX_CLASSID classId)
{
    const OXClassDesc* record = Record(classId);
    const char* name = record && record->NameFct ? record->NameFct() : nullptr;
    return name ? name : "Invalid Class Identifier";
}

OX_CLASSID OXStringToClassID(const char* className)
{
    if (!className)
        return 0;
    XArray<OXClassDesc*>& table = ClassTable();
    for (OX_CLASSID classId = 0; classId < table.Size(); ++classId) {
        if (!table[classId]->NameFct)
            continue;
        const char* name = table[classId]->NameFct();
        if (name && std::strcmp(name, className) == 0)
            return classId;
    }
    return 0;
}

OX_CLASSID OXGetParentClassID(OX_CLASSID classId)
{
    const OXClassDesc* record = Record(classId);
    return record ? record->Parent : 0;
}

OX_CLASSID OXGetParentClassID(OXObject* object) { return object ? OXGetParentClassID(object->GetClassID()) : 0; }

OX_CLASSID OXGetCommonParent(OX_CLASSID first, OX_CLASSID second)
{
    const int count = ClassTable().Size();
    if (first >= count || second >= count || first < 0 || second < 0)
        return 0;
    if (OXIsChildClassOf(first, second))
        return second;
    if (OXIsChildClassOf(second, first))
        return first;
    // Neither descends from the other, so the answer is the deepest class in both masks: with 5
    // under root 1, and 8 and 9 both under 5, the masks share {1, 5} and 5 wins with level 1.
    // Unrelated classes share nothing and give 0.
    XBitArray common = ClassTable()[first]->Parents;
    common.And(ClassTable()[second]->Parents);
    OX_CLASSID best = 0;
    int bestLevel = -1;
    for (OX_CLASSID classId = 0; classId < count; ++classId) {
        if (common.IsSet(classId) && ClassTable()[classId]->DerivationLevel > bestLevel) {
            best = classId;
            bestLevel = ClassTable()[classId]->DerivationLevel;
        }
    }
    return best;
}

OXDependencies* OXGetDefaultClassDependencies(int mode)
{
    switch (mode) {
    case OX_DEPENDENCIES_COPY:
    // An unset mode reads as copy. The caller gets the shared set itself, so a change to it is
    // seen by later users until the next build overwrites the class words.
    case OX_DEPENDENCIES_UNSETMODE: return &DefaultDependencies()[OX_DEPENDENCIES_COPY - 1];
    case OX_DEPENDENCIES_DELETE:
    case OX_DEPENDENCIES_REPLACE:
    case OX_DEPENDENCIES_SAVE: return &DefaultDependencies()[mode - 1];
    default: return nullptr;
    }
}

void OXCopyDefaultClassDependencies(OXDependencies& destination, int mode)
{
    if (const OXDependencies* defaults = OXGetDefaultClassDependencies(mode))
        destination = *defaults;
}
