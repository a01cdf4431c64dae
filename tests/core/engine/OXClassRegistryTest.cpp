/*
 * Checks the class registry through its free functions, with a fresh start-up for each test. The
 * first tests compare ids, names, parents and levels with literal tables; the later ones compare
 * class tests and lookups with a second calculation, while classes are registered, replaced, built
 * and cleared. The table is indexed by class id, so its count is the highest registered id plus
 * one, gaps included. Registering changes a record at once, but ancestor and notification masks
 * follow only at OXBuildClassHierarchyTable, so several tests look at the table both before and
 * after a build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "OXClassRegistry.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"

namespace {

// Gives every test a newly started registry. A fatal failure in SetUp skips the test body but not
// TearDown, so OXShutdown runs after a failed start as well.
class OXClassRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(OXStartUp(), OX_OK); }
    void TearDown() override { OXShutdown(); }
};

// One expected row of the core table. A null Name limits the row to the existence and parent
// checks; the name, the reverse lookup and the create function are then left out.
struct CoreClass
{
    OX_CLASSID Id;
    OX_CLASSID Parent;
    const char* Name;
};

const CoreClass coreClasses[] = {
    { 1, 0, "Basic Object" },       { 2, 1, "Parameter In" },
    { 46, 1, "Parameter" },         { 3, 46, "Parameter Out" },
    { 45, 46, "Parameter Local" },  { 4, 1, "Parameter Operation" },
    { 6, 1, "Behavior Link" },      { 9, 1, "Behavior IO" },
    { 11, 1, "Scene Object" },      { 20, 1, "Synchronization Object" },
    { 5, 1, "State" },              { 49, 1, "Critical Section" },
    { 48, 1, "LumivoreInterfaceObject" },
    { 19, 11, nullptr },            { 8, 11, "Behavior" },
    { 10, 19, "Scene" },            { 21, 19, "Level" },
    { 23, 19, "Group" },            { 24, 19, "Sound" },
    { 52, 19, "Array" },            { 25, 24, "Wave Sound" },
    { 26, 24, "Midi Sound" },
};

} // namespace

TEST_F(OXClassRegistryTest, StartUpRegistersTheCoreClassesWithTheirFixedIdsAndParents)
{
    // The highest core id is 52 and id 0 has a slot too, which gives 53. Unused ids in between,
    // such as 7, count as well.
    EXPECT_EQ(OXGetClassCount(), 53);
    for (const CoreClass& expected : coreClasses) {
        SCOPED_TRACE(expected.Id);
        // Fatal on purpose: the create function check below dereferences the same record.
        ASSERT_NE(OXGetClassDesc(expected.Id), nullptr);
        EXPECT_EQ(OXGetParentClassID(expected.Id), expected.Parent);
        if (expected.Name) {
            EXPECT_STREQ(OXClassIDToString(expected.Id), expected.Name);
            EXPECT_EQ(OXStringToClassID(expected.Name), expected.Id);
            EXPECT_NE(OXGetClassDesc(expected.Id)->CreationFct, nullptr);
        }
    }
    // The level counts the steps up to the root: 25, 24, 19, 11, 1 makes four, and the root class
    // 1 itself is at 0.
    EXPECT_EQ(OXGetClassDesc(25)->DerivationLevel, 4);
    EXPECT_EQ(OXGetClassDesc(1)->DerivationLevel, 0);
}

TEST_F(OXClassRegistryTest, StartUpCreatesTheEightCategoriesInTypeOrder)
{
    const char* const names[] = { "Bitmap Readers", "Sound Readers",  "Model Readers", "Managers",
                                  "BuildingBlocks", "Render Engines", "Movie Readers", "Extensions" };
    OXPluginManager* plugins = OXGetPluginManager();
    ASSERT_EQ(plugins->GetCategoryCount(), 8);
    for (int index = 0; index < 8; ++index) {
        EXPECT_STREQ(plugins->GetCategoryName(index), names[index]);
        EXPECT_EQ(plugins->GetCategoryIndex(names[index]), index);
    }
    EXPECT_EQ(plugins->GetCategoryName(8), nullptr);
    // Adding a name that exists already gives back its index, here 3 for the fourth name, instead
    // of making a second entry. An empty name is refused with -1.
    EXPECT_EQ(plugins->AddCategory("Managers"), 3);
    EXPECT_EQ(plugins->AddCategory(""), -1);
}

TEST_F(OXClassRegistryTest, DerivationTestsFollowTheHierarchy)
{
    struct Case
    {
        OX_CLASSID Child, Parent;
        int Expected;
    };
    // Equal ids answer 1 before anything else is looked at, even for 0 and -3, which are no
    // classes. Otherwise both ids must name registered classes: 7 lies inside the table but has no
    // class, and 1000 lies past its end. The test has a direction, so 25 is a 24 but 24 is no 25.
    const Case cases[] = {
        { 0, 0, 1 },   { 5, 0, 0 },   { 0, 5, 0 },   { 25, 19, 1 }, { 25, 24, 1 }, { 25, 11, 1 },
        { 25, 1, 1 },  { 24, 25, 0 }, { 8, 19, 0 },  { 8, 11, 1 },  { 3, 46, 1 },  { 3, 2, 0 },
        { 7, 1, 0 },   { -3, -3, 1 }, { -3, 1, 0 },  { 1000, 1, 0 }, { 1, 1000, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OXIsChildClassOf(c.Child, c.Parent), c.Expected) << c.Child << " of " << c.Parent;

    // The nearest shared ancestor wins: 25 and 26 both hang under 24, while 10 climbs 19, 11, 1
    // before it meets the parent of 2.
    EXPECT_EQ(OXGetCommonParent(25, 26), 24);
    EXPECT_EQ(OXGetCommonParent(10, 2), 1);
    EXPECT_EQ(OXGetCommonParent(3, 45), 46);
    EXPECT_EQ(OXGetCommonParent(8, 21), 11);
    // A class counts as its own ancestor here, so the answer for 25 and its parent 24 is 24 itself
    // and not 19.
    EXPECT_EQ(OXGetCommonParent(25, 24), 24);
    EXPECT_EQ(OXGetCommonParent(53, 1), 0);
    // Unlike the child test, equal ids are no shortcut here: an id outside the table gives 0 even
    // against itself.
    EXPECT_EQ(OXGetCommonParent(-1, -1), 0);
}

TEST_F(OXClassRegistryTest, LookupsRefuseIdsOutsideTheTable)
{
    for (OX_CLASSID id : { -1, -1000, 53, 1 << 20 }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(OXGetClassDesc(id), nullptr);
        EXPECT_STREQ(OXClassIDToString(id), "Invalid Class Identifier");
        EXPECT_EQ(OXGetParentClassID(id), 0);
        // These five calls return nothing to compare. They must come back without touching a
        // record, and the count of 53 checked after the loop shows that none of them made the
        // table grow.
        OXClassNeedNotificationFrom(id, 1);
        OXClassNeedNotificationFrom(1, id);
        OXClassRegisterDefaultOptions(id, 1);
        OXClassRegisterDefaultDependencies(id, 1, OX_DEPENDENCIES_COPY);
        OXClassRegisterAssociatedParameter(id, OXGUID(1, 2));
    }
    // An id inside the table without a registered class gives the same text as one outside, so
    // callers cannot tell the two apart by name.
    EXPECT_STREQ(OXClassIDToString(7), "Invalid Class Identifier");
    EXPECT_STREQ(OXClassIDToString(19), "Behavioral Object");
    EXPECT_EQ(OXStringToClassID(nullptr), 0);
    EXPECT_EQ(OXStringToClassID("No Such Class"), 0);
    EXPECT_EQ(OXGetClassCount(), 53);
    // A negative id cannot index the table; the registration has to be dropped without a change of
    // the count.
    OXClassRegister(-4, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(OXGetClassCount(), 53);
}

// The bound only grows over a process's life (plug-in classes keep the ids
// they were given across start-ups), so earlier tests may have raised it.
TEST_F(OXClassRegistryTest, NewIdentifiersStartAfterTheCoreBound)
{
    const OX_CLASSID bound = OXGetClassIdentifierBound();
    EXPECT_GE(bound, 55);
    const OX_CLASSID first = OXClassGetNewIdentifier();
    // Each start-up hands out ids from 55 again, even when the bound is already higher from an
    // earlier test.
    EXPECT_EQ(first, 55);
    // From 55 the bound rises to 56; had an earlier test left it at 60, it would stay at 60.
    EXPECT_EQ(OXGetClassIdentifierBound(), std::max<OX_CLASSID>(bound, 56));
    OXClassRegister(first, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(OXClassGetNewIdentifier(), 56);
    EXPECT_EQ(OXGetClassIdentifierBound(), std::max<OX_CLASSID>(bound, 57));
    // Only 55 was registered, so the table ends at 55 and the count is 56. Handing out 56 moved
    // the bound but added no record.
    EXPECT_EQ(OXGetClassCount(), 56);
}

namespace {

// The register function takes no argument, so the id reaches it through this variable, which must
// be set before the class is registered and the table built.
OX_CLASSID watcherId = 0;
const char* WatcherName() { return "Watcher"; }
void RegisterWatcher() { OXClassNeedNotificationFrom(watcherId, 24); }

} // namespace

TEST_F(OXClassRegistryTest, RebuildGivesNotificationMasksTheDerivedClassesToo)
{
    watcherId = OXClassGetNewIdentifier();
    const OX_CLASSID childOfWatcher = watcherId + 1;
    OXClassRegister(watcherId, 1, RegisterWatcher, nullptr, WatcherName, nullptr, nullptr);
    OXClassRegister(childOfWatcher, watcherId, nullptr, nullptr, nullptr, nullptr, nullptr);
    OXBuildClassHierarchyTable();

    const OXClassDesc* watcher = OXGetClassDesc(watcherId);
    ASSERT_NE(watcher, nullptr);
    // The watcher asked for class 24 only. The build widens that to 25 and 26, which derive from
    // 24, and the class derived from the watcher takes over the same set in CommonToBeNotify.
    for (OX_CLASSID notifier : { 24, 25, 26 }) {
        EXPECT_TRUE(watcher->ToBeNotify.IsSet(notifier)) << notifier;
        EXPECT_TRUE(OXGetClassDesc(childOfWatcher)->CommonToBeNotify.IsSet(notifier)) << notifier;
    }
    // The widening goes downwards only: 19 is the parent of 24 and stays out.
    EXPECT_FALSE(watcher->ToBeNotify.IsSet(19));
    // Children holds all descendants and not just direct ones, since this class sits two levels
    // below class 1.
    EXPECT_TRUE(OXGetClassDesc(1)->Children.IsSet(childOfWatcher));
    EXPECT_EQ(OXStringToClassID("Watcher"), watcherId);
}

TEST_F(OXClassRegistryTest, HierarchyBuildIgnoresParentsOutsideTheTable)
{
    const OX_CLASSID orphan = OXClassGetNewIdentifier();
    OXClassRegister(orphan, 100000, nullptr, nullptr, nullptr, nullptr, nullptr);
    OXClassRegister(orphan + 1, -7, nullptr, nullptr, nullptr, nullptr, nullptr);
    OXBuildClassHierarchyTable();
    // With a parent id that has no record the class becomes a root of its own: level 0, no
    // ancestor, and no common parent with the core classes.
    EXPECT_EQ(OXGetClassDesc(orphan)->DerivationLevel, 0);
    EXPECT_EQ(OXIsChildClassOf(orphan, 1), 0);
    EXPECT_EQ(OXIsChildClassOf(orphan + 1, orphan + 1), 1);
    EXPECT_EQ(OXGetCommonParent(orphan, 1), 0);
}

namespace {

// An object of any class id, to put the object form of the test to every id.
class ObjectOfClass : public OXObject
{
public:
    explicit ObjectOfClass(OX_CLASSID classId) : m_Id(classId) {}
    OX_CLASSID GetClassID() override { return m_Id; }

private:
    OX_CLASSID m_Id;
};

// The class tests as they read the records' Parents masks before the
// ancestry rows: the oracle.
int RecordIsChildClassOf(OX_CLASSID childId, OX_CLASSID parentId)
{
    // Equality comes before the range check, so -3 of -3 gives 1 although no such class exists.
    if (childId == parentId)
        return 1;
    const OX_CLASSID count = OXGetClassCount();
    if (childId <= 0 || parentId <= 0 || childId >= count || parentId >= count)
        return 0;
    return OXGetClassDesc(childId)->Parents.IsSet(parentId) ? 1 : 0;
}

// The object form checks the parent's range before equality, the reverse of the id form. With 53
// classes, 1000 against 1000 gives 1 for ids but 0 for an object of class 1000.
int RecordIsChildClassOf(OXObject* child, OX_CLASSID parentId)
{
    const OX_CLASSID count = OXGetClassCount();
    if (!child || parentId <= 0 || parentId >= count)
        return 0;
    const OX_CLASSID childId = child->GetClassID();
    if (childId == parentId)
        return 1;
    const OXClassDesc* record = childId >= 0 && childId < count ? OXGetClassDesc(childId) : nullptr;
    return record && record->Parents.IsSet(parentId) ? 1 : 0;
}

// Every pair of ids from below the table to a row's width past its end, in
// both forms; the number of differences.
int AnswersUnlikeTheRecords()
{
    // With the 53 core classes the sweep runs from -2 to 118 on both axes, 14641 pairs. The count
    // is read once, so the table must not change during the sweep.
    const OX_CLASSID last = OXGetClassCount() + 66;
    int differences = 0;
    for (OX_CLASSID child = -2; child < last; ++child) {
        ObjectOfClass object(child);
        for (OX_CLASSID parent = -2; parent < last; ++parent) {
            if (OXIsChildClassOf(child, parent) != RecordIsChildClassOf(child, parent))
                ADD_FAILURE() << "ids: " << child << " of " << parent << " (" << ++differences << ")";
            if (OXIsChildClassOf(&object, parent) != RecordIsChildClassOf(&object, parent))
                ADD_FAILURE() << "object: " << child << " of " << parent << " (" << ++differences << ")";
            // Bounds the output when a whole row is wrong. The early return still gives a nonzero
            // number, so the caller's comparison with 0 fails.
            if (differences > 20)
                return differences;
        }
    }
    EXPECT_EQ(OXIsChildClassOf(static_cast<OXObject*>(nullptr), 1), 0);
    return differences;
}

void Register(OX_CLASSID classId, OX_CLASSID parentId)
{
    OXClassRegister(classId, parentId, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Whether a walk up the Parent links from the child meets the parent.
bool ParentWalkMeets(OX_CLASSID child, OX_CLASSID parent)
{
    // The step limit ends the walk when Parent links form a ring. The child itself is compared
    // first, so a class meets itself, as in the class test.
    for (int step = 0; child > 0 && step < OXGetClassCount(); ++step, child = OXGetParentClassID(child))
        if (child == parent)
            return true;
    return false;
}

} // namespace

TEST_F(OXClassRegistryTest, ClassTestsAnswerAsTheRecordsThroughEveryChangeOfTheTable)
{
    EXPECT_EQ(AnswersUnlikeTheRecords(), 0) << "the core classes";
    // The record form reads masks that the build has computed, so agreement with it cannot show a
    // wrong mask. Walking the Parent links tests those masks independently.
    for (OX_CLASSID child = 1; child < OXGetClassCount(); ++child)
        for (OX_CLASSID parent = 1; parent < OXGetClassCount(); ++parent)
            ASSERT_EQ(OXIsChildClassOf(child, parent) != 0, ParentWalkMeets(child, parent)) << child << " of " << parent;

    // Three words a row: classes past 64 and 128, derived from each other and
    // from the core's, registered but not yet built.
    const OX_CLASSID first = OXClassGetNewIdentifier();
    // With first at 55, an id divisible by three skips back two and the others one: 57 goes to 55,
    // 58 to 57, 60 to 58. Ids such as 56 and 59 become leaves, so the tree has branches and is not
    // one long chain.
    for (OX_CLASSID classId = first; classId < 140; ++classId)
        Register(classId, classId == first ? 19 : classId - 1 - (classId % 3 == 0 ? 1 : 0));
    EXPECT_EQ(AnswersUnlikeTheRecords(), 0) << "registered, not built";
    OXBuildClassHierarchyTable();
    // The chain runs 139, 138, 136, 135 and so on down to 55, then 19 and 11, across all three
    // words of a row.
    EXPECT_EQ(OXIsChildClassOf(139, 11), 1);
    EXPECT_EQ(AnswersUnlikeTheRecords(), 0) << "built";

    // A record replaced under another parent keeps no mask until the next
    // build; its derived classes keep theirs.
    Register(100, 8);
    EXPECT_EQ(AnswersUnlikeTheRecords(), 0) << "replaced, not built";
    OXBuildClassHierarchyTable();
    // Class 100 lies on the chain of 139 by way of 102, so moving it under 8 must move everything
    // below it as well.
    EXPECT_EQ(OXIsChildClassOf(139, 8), 1);
    EXPECT_EQ(AnswersUnlikeTheRecords(), 0) << "replaced and built";

    // Parents that meet in a ring, and parents outside the table.
    Register(141, 142);
    Register(142, 141);
    Register(143, 1 << 20);
    Register(144, -5);
    Register(145, 145);
    // The build must come to an end with the ring of 141 and 142 and with 145 as its own parent.
    // What the masks then hold is not fixed here, only that both forms of the class test agree
    // with them.
    OXBuildClassHierarchyTable();
    EXPECT_EQ(AnswersUnlikeTheRecords(), 0) << "rings and strangers";

    OXClassClearTable();
    EXPECT_EQ(OXGetClassCount(), 0);
    EXPECT_EQ(AnswersUnlikeTheRecords(), 0) << "cleared";
}

TEST_F(OXClassRegistryTest, ClassTestsAnswerAsTheRecordsOnRandomHierarchies)
{
    // A fixed seed repeats the same hierarchies on every run, so a failing step number can be
    // reproduced.
    uint32_t state = 72;
    auto next = [&state](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so they are dropped. The first
        // draw goes from 72 to 1133750023, shifted to 4428711, and with a bound of 8 gives 7. The
        // bound must not be 0.
        return static_cast<int>((state >> 8) % bound);
    };
    const OX_CLASSID first = OXClassGetNewIdentifier();
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        const int changes = 1 + next(8);
        for (int change = 0; change < changes; ++change) {
            const OX_CLASSID classId = first + next(90);
            // Mostly a class already there, sometimes none, one far away or itself.
            const int kind = next(10);
            // The last form draws from 1 to classId + 5, so a class can get a parent with a higher
            // id than its own, and rings arise across several registrations.
            const OX_CLASSID parent = kind == 0 ? 0 : kind == 1 ? classId : kind == 2 ? 5000 : 1 + next(classId + 5);
            Register(classId, parent);
        }
        // About one step in three skips the build, so the comparison also meets registrations
        // newer than the masks.
        if (next(3) != 0)
            OXBuildClassHierarchyTable();
        ASSERT_EQ(AnswersUnlikeTheRecords(), 0);
    }
}

// Each registration leaves its own mark in the record's options; the lookup
// must give the last record of each id, over every growth of the table (the
// storage moves), every replacement and every clearing.
TEST_F(OXClassRegistryTest, LookupsGiveTheLastRecordOfEachIdThroughEveryChangeOfTheTable)
{
    uint32_t state = 2024;
    auto next = [&state](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % bound);
    };
    std::vector<uint32_t> marks; // by id; 0: no record registered since the last clearing
    uint32_t lastMark = 0;
    // The mark is set after the registration because registering replaces the whole record, and
    // because options for an id past the end are ignored. Marks start at 1, which keeps 0 for
    // blank records. The vector grows with zeros just as the table grows with blank records.
    auto registerMarked = [&](OX_CLASSID classId) {
        Register(classId, 1);
        OXClassRegisterDefaultOptions(classId, ++lastMark);
        if (static_cast<size_t>(classId) >= marks.size())
            marks.resize(static_cast<size_t>(classId) + 1, 0);
        marks[static_cast<size_t>(classId)] = lastMark;
    };
    // The core records have options of their own, so each is replaced by a marked one first; from
    // then on marks describes the whole table.
    for (OX_CLASSID classId = 0; classId < OXGetClassCount(); ++classId)
        registerMarked(classId);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const int kind = next(40);
        // Of forty kinds, 0 clears the table, 1 and 2 append the next id, 3 and 4 append up to 79
        // ids further on, and the rest replace an existing record. After a clearing the table can
        // be empty; such a step then does nothing, because next(0) would divide by zero.
        if (kind == 0) {
            OXClassClearTable();
            marks.clear();
        } else if (kind < 5) {
            // Past the end: the table grows, by one or by many.
            registerMarked(OXGetClassCount() + (kind < 3 ? 0 : next(80)));
        } else if (OXGetClassCount() > 0) {
            registerMarked(next(OXGetClassCount()));
        }
        // Builds at one step in five, the clearing step included, so a build on an empty table is
        // covered too.
        if (kind % 5 == 0)
            OXBuildClassHierarchyTable();
        ASSERT_EQ(OXGetClassCount(), static_cast<int>(marks.size()));
        for (OX_CLASSID classId = -3; classId < OXGetClassCount() + 3; ++classId) {
            const OXClassDesc* record = OXGetClassDesc(classId);
            if (classId < 0 || classId >= OXGetClassCount()) {
                ASSERT_EQ(record, nullptr) << classId;
                continue;
            }
            ASSERT_NE(record, nullptr) << classId;
            // Ids between registered ones get blank records.
            ASSERT_EQ(record->DefaultOptions, marks[static_cast<size_t>(classId)]) << classId;
        }
    }
}
