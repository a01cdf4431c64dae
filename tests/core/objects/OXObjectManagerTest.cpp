#include "ObjectModelFixture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "OXObjectArena.h"
#include "XObjectPointerArray.h"

using namespace objectmodel;

namespace {

using ObjectManagerTest = ObjectModelTest;

TEST_F(ObjectManagerTest, HandsOutIdsFromOneAndReusesOnlyIdsFreedWithReuse)
{
    OXObject* first = Make<OXObject>();
    OXObject* second = Make<OXObject>();
    OXObject* third = Make<OXObject>();
    EXPECT_EQ(first->GetID(), 1u);
    EXPECT_EQ(second->GetID(), 2u);
    EXPECT_EQ(third->GetID(), 3u);

    OX_ID reused[] = { 2, 3 };
    context->DestroyObjects(reused, 2, OX_DESTROY_REUSEID);
    EXPECT_EQ(context->GetObjectA(2), nullptr);
    EXPECT_EQ(Make<OXObject>()->GetID(), 3u); // last freed first
    EXPECT_EQ(Make<OXObject>()->GetID(), 2u);

    context->DestroyObject(first->GetID());
    EXPECT_EQ(Make<OXObject>()->GetID(), 4u);
    EXPECT_EQ(manager->GetObjectsCount(), 4);
}

TEST_F(ObjectManagerTest, DynamicObjectsGiveTheirIdsBack)
{
    OXObject* dynamic = Make<OXObject>();
    manager->SetDynamic(dynamic);
    EXPECT_TRUE(dynamic->IsDynamic());
    EXPECT_EQ(manager->GetDynamicIDCount(), 1);
    context->DestroyObject(dynamic);
    EXPECT_EQ(manager->GetDynamicIDCount(), 0);
    EXPECT_EQ(Make<OXObject>()->GetID(), 1u);
}

TEST_F(ObjectManagerTest, TableGrowthKeepsIdsSequential)
{
    std::vector<OXObject*> objects;
    for (int index = 0; index < 2500; ++index)
        objects.push_back(Make<OXObject>());
    for (int index = 0; index < 2500; ++index) {
        ASSERT_EQ(objects[index]->GetID(), static_cast<OX_ID>(index + 1));
        ASSERT_EQ(context->GetObjectA(index + 1), objects[index]);
    }
    EXPECT_TRUE(manager->IsObjectSafe(objects[1999]));
    EXPECT_EQ(context->GetObjectA(2501), nullptr);
    EXPECT_EQ(context->GetObjectA(0xFFFFFFFFu), nullptr);
}

TEST_F(ObjectManagerTest, FindsObjectsByNameAndClass)
{
    OXObject* plainCube = Make<OXObject>("Cube");
    LoggedObject* loggedCube = Make<LoggedObject>("Cube");
    LoggedObject* loggedSphere = Make<LoggedObject>("Sphere");
    LoggedObject* secondCube = Make<LoggedObject>("Cube");
    Make<OXObject>(); // no name: never matches

    EXPECT_EQ(context->GetObjectByName("Cube"), plainCube);
    EXPECT_EQ(context->GetObjectByName("Cube", plainCube), loggedCube);
    EXPECT_EQ(context->GetObjectByName("Cube", secondCube), nullptr);
    EXPECT_EQ(context->GetObjectByName("cube"), nullptr);
    EXPECT_EQ(context->GetObjectByName(nullptr), nullptr);

    const OX_CLASSID logged = LoggedObject::m_ClassID;
    EXPECT_EQ(context->GetObjectByNameAndClass("Cube", logged), loggedCube);
    EXPECT_EQ(context->GetObjectByNameAndClass("Cube", logged, loggedCube), secondCube);
    // A previous object of another class starts the search from the beginning.
    EXPECT_EQ(context->GetObjectByNameAndClass("Cube", logged, plainCube), loggedCube);
    EXPECT_EQ(context->GetObjectByNameAndClass("Cube", -1), nullptr);
    EXPECT_EQ(context->GetObjectByNameAndParentClass("Sphere", OXCID_OBJECT), loggedSphere);
    EXPECT_EQ(context->GetObjectByNameAndParentClass("Cube", OXCID_OBJECT, plainCube), loggedCube);

    EXPECT_EQ(context->GetObjectsCountByClassID(logged), 3);
    EXPECT_EQ(context->GetObjectsListByClassID(logged)[2], secondCube->GetID());
    EXPECT_EQ(manager->ObjectsByClass(OXCID_OBJECT, 0, nullptr), 2);
    std::vector<OX_ID> ids(5);
    EXPECT_EQ(manager->ObjectsByClass(OXCID_OBJECT, 1, ids.data()), 5);
    EXPECT_EQ(manager->ObjectsByClass(10000, 1, ids.data()), 0);

    const XObjectPointerArray& derived = context->GetObjectListByType(OXCID_OBJECT, 1);
    ASSERT_EQ(derived.Size(), 5);
    EXPECT_EQ(derived[0], plainCube);
    EXPECT_EQ(context->GetObjectListByType(logged, 0).Size(), 3);
}

// The first object of a class list with a name, as a scan of the list finds it.
OXObject* ScanForName(OXContext* context, OX_CLASSID classId, const char* name)
{
    const int count = context->GetObjectsCountByClassID(classId);
    const OX_ID* ids = context->GetObjectsListByClassID(classId);
    for (int index = 0; ids && index < count; ++index) {
        OXObject* object = context->GetObjectA(ids[index]);
        if (object && object->GetName() && std::strcmp(object->GetName(), name) == 0)
            return object;
    }
    return nullptr;
}

// Random worlds of three classes under a few names: objects made, renamed
// (copied, shared, to nothing), shared names written in place, destroyed
// with and without their ids given back, deleted behind the lists' back so
// a stale entry names an object of another class, made through the
// context, the index closed and opened again; after every step each class
// and name is looked up through the open index and by a scan.
TEST_F(ObjectManagerTest, TheOpenNameIndexAnswersWhatAScanOfTheListAnswers)
{
    // Enough names that many are held once, so the first holder is often late in its list.
    std::vector<std::string> nameTexts = { "Cube", "Sphere", "Sphere ", "" };
    for (int index = 0; index < 56; ++index)
        nameTexts.push_back("Door " + std::to_string(index));
    std::vector<const char*> names;
    for (const std::string& text : nameTexts)
        names.push_back(text.c_str());
    const int NameCount = static_cast<int>(names.size());
    static char sharedNames[3][32];
    const OX_CLASSID classes[] = { OXCID_OBJECT, LoggedObject::m_ClassID, WatcherObject::m_ClassID };
    int compared = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 random(seed);
        // A list holding a shared name or a stale entry is scanned, so some
        // worlds have neither.
        const bool sharing = seed % 2 == 0;
        const bool stranding = seed % 4 < 2;
        auto below = [&random](int bound) { return static_cast<int>(random() % static_cast<uint32_t>(bound)); };
        for (char* buffer : sharedNames)
            std::strcpy(buffer, names[below(NameCount)]);
        std::vector<OXObject*> live;
        int strandedKind = -1;
        manager->OpenNameIndex();
        auto make = [&](int kind, const char* name) -> OXObject* {
            switch (kind) {
            case 0:
                return Make<OXObject>(name);
            case 1:
                return Make<LoggedObject>(name);
            default:
                return Make<WatcherObject>(name);
            }
        };
        for (int step = 0; step < 600; ++step) {
            const int action = below(100);
            OXObject* chosen = live.empty() ? nullptr : live[static_cast<size_t>(below(static_cast<int>(live.size())))];
            auto forget = [&live](OXObject* object) { live.erase(std::find(live.begin(), live.end(), object)); };
            if (action < 45 || !chosen) {
                // The id given back is taken by an object of its own class or of another.
                const int kind = strandedKind >= 0 && below(2) ? strandedKind : below(3);
                strandedKind = -1;
                live.push_back(make(kind, below(6) ? names[below(NameCount)] : nullptr));
            } else if (action < 60) {
                chosen->SetName(names[below(NameCount)]);
            } else if (action < 65 && sharing) {
                chosen->SetName(sharedNames[below(3)], 1);
            } else if (action < 68 && sharing) {
                std::strcpy(sharedNames[below(3)], names[below(NameCount)]);
            } else if (action < 70) {
                chosen->SetName(nullptr);
            } else if (action < 78) {
                forget(chosen);
                context->DestroyObject(chosen, below(2) ? OX_DESTROY_REUSEID : 0);
            } else if (action < 82 && stranding) {
                // Gone from the table only: its list keeps the id, which a
                // later object of any class takes.
                forget(chosen);
                strandedKind = static_cast<int>(
                    std::find(std::begin(classes), std::end(classes), chosen->GetClassID()) - std::begin(classes));
                chosen->ModifyObjectFlags(OX_OBJECT_REUSEID, 0);
                delete chosen;
            } else if (action < 92) {
                live.push_back(context->CreateObject(classes[below(3)], names[below(NameCount)]));
            } else if (action < 94) {
                manager->CloseNameIndex();
                manager->OpenNameIndex();
            } else if (action < 96) {
                manager->OpenNameIndex();
                live.push_back(make(below(3), names[below(NameCount)]));
                manager->CloseNameIndex();
            } else {
                chosen->SetName(chosen->GetName() ? std::string(chosen->GetName()).c_str() : nullptr);
            }
            for (const OX_CLASSID classId : classes)
                for (const char* name : names) {
                    ASSERT_EQ(context->GetObjectByNameAndClass(name, classId), ScanForName(context, classId, name))
                        << "seed " << seed << ", step " << step << ", class " << classId << ", name \"" << name << '"';
                    ++compared;
                }
        }
        manager->CloseNameIndex();
        context->ClearAll();
    }
    EXPECT_GT(compared, 100000);
}

TEST_F(ObjectManagerTest, DeletionNotifiesInItsFixedOrder)
{
    LoggingManager* observer = new LoggingManager(context);
    Make<WatcherObject>("watcher");
    LoggedObject* first = Make<LoggedObject>("a");
    LoggedObject* second = Make<LoggedObject>("b");
    Make<LoggedObject>("c");

    OX_ID ids[] = { first->GetID(), second->GetID() };
    EventLog().clear();
    EXPECT_EQ(manager->DeleteObjects(ids, 2, 0, 0), OX_OK);
    const std::vector<std::string> expected = {
        "tobedeleted 2", "checkpre watcher", "predelete a", "predelete b", "destroy a", "destroy b",
        "checkpost watcher", "deleted 2",
    };
    EXPECT_EQ(EventLog(), expected);
    EXPECT_EQ(observer->listedWhileNotified, 1);
    EXPECT_EQ(context->GetObjectsCountByClassID(LoggedObject::m_ClassID), 1);
}

TEST_F(ObjectManagerTest, DeletionWithoutNotificationOnlyPreDeletesAndDestroys)
{
    new LoggingManager(context);
    Make<WatcherObject>("watcher");
    LoggedObject* object = Make<LoggedObject>("a");
    OX_ID ids[] = { object->GetID(), 0, 9999 };
    EventLog().clear();
    EXPECT_EQ(manager->DeleteObjects(ids, 3, 0, OX_DESTROY_NONOTIFY), OX_OK);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{ "predelete a", "destroy a" }));
    EXPECT_EQ(manager->DeleteObjects(ids, 0, 0, 0), OXERR_INVALIDPARAMETER);
}

TEST_F(ObjectManagerTest, DeletionSparesAnObjectThatTookAStaleIdMeanwhile)
{
    LoggingManager* observer = new LoggingManager(context);
    LoggedObject* doomed = Make<LoggedObject>("a");
    OXObject* freed = Make<OXObject>();
    context->DestroyObject(freed, OX_DESTROY_REUSEID);
    OXObject* newcomer = nullptr;
    observer->whileToBeDeleted = [&] { newcomer = Make<OXObject>(); };

    OX_ID ids[] = { doomed->GetID(), 2 };
    manager->DeleteObjects(ids, 2, 0, 0);
    observer->whileToBeDeleted = nullptr;
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(newcomer->GetID(), 2u);
    EXPECT_EQ(context->GetObjectA(2), newcomer);
    EXPECT_EQ(context->GetObjectA(1), nullptr);
}

TEST_F(ObjectManagerTest, ClearAllObjectsDestroysBehaviorsFirstAndRestartsIds)
{
    Make<LoggedObject>("object");
    Make<LoggedBehavior>("behavior");
    for (int index = 0; index < 300; ++index)
        Make<OXObject>();
    OXObject* dynamic = Make<OXObject>();
    manager->SetDynamic(dynamic);
    manager->SetObjectAppData(1, dynamic);

    EventLog().clear();
    EXPECT_EQ(manager->ClearAllObjects(), OX_OK);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{ "destroy behavior", "destroy object" }));
    EXPECT_FALSE(context->IsInClearAll());
    EXPECT_EQ(manager->GetObjectsCount(), 0);
    EXPECT_EQ(manager->GetDynamicIDCount(), 0);
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_OBJECT), 0);
    EXPECT_EQ(Make<OXObject>()->GetID(), 1u);
    EXPECT_EQ(manager->GetObjectAppData(1), nullptr);
}

TEST_F(ObjectManagerTest, ClearAllObjectsKeepsRenderContextsAndTheirIds)
{
    TestRenderManager* renderManager = new TestRenderManager(context);
    for (int index = 0; index < 4; ++index)
        Make<OXObject>();
    TestRenderContext* renderContext = Make<TestRenderContext>("render");
    renderManager->m_RenderContexts.PushBack(renderContext);
    for (int index = 0; index < 300; ++index)
        Make<LoggedObject>("object");

    EventLog().clear();
    EXPECT_EQ(manager->ClearAllObjects(), OX_OK);
    EXPECT_EQ(EventLog().back(), "checkpost render");
    EXPECT_EQ(manager->GetObjectsCount(), 5);
    EXPECT_EQ(context->GetObjectA(5), renderContext);
    EXPECT_FALSE(renderContext->IsToBeDeleted());
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_RENDERCONTEXT), 1);
    EXPECT_EQ(context->GetObjectsCountByClassID(LoggedObject::m_ClassID), 0);
    // Ids above the highest kept one come back; those below it do not.
    EXPECT_EQ(Make<OXObject>()->GetID(), 6u);
    EXPECT_EQ(Make<OXObject>()->GetID(), 7u);
}

TEST_F(ObjectManagerTest, DestructionDuringBehaviorsWaitsForPostProcess)
{
    OXObject* first = Make<OXObject>();
    OXObject* second = Make<OXObject>();
    OXObject* third = Make<OXObject>();
    manager->SetDynamic(third);

    context->SetDeferredDestroyPhase(1);
    OX_ID firstId = first->GetID();
    OX_ID secondId = second->GetID();
    context->DestroyObjects(&firstId, 1, 0);
    context->DestroyObjects(&secondId, 1, 0);
    context->DestroyAllDynamicObjects();
    context->SetDeferredDestroyPhase(0);
    // Requests without a dependency set and with the same options share one record.
    OXDeferredDeletion* record = manager->MatchDeletion(nullptr, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Ids.Size(), 2);
    EXPECT_EQ(context->GetObjectA(firstId), first);
    EXPECT_EQ(context->GetObjectA(third->GetID()), third);

    manager->PostProcess();
    EXPECT_EQ(context->GetObjectA(1), nullptr);
    EXPECT_EQ(context->GetObjectA(2), nullptr);
    EXPECT_EQ(context->GetObjectA(3), nullptr);
    EXPECT_EQ(manager->MatchDeletion(nullptr, 0), nullptr);
    EXPECT_EQ(manager->GetDynamicIDCount(), 0);
}

TEST_F(ObjectManagerTest, LoadSessionMapsOnlyIndicesWithinItsTable)
{
    OXObject* object = Make<OXObject>();
    EXPECT_EQ(manager->RealId(7), 7u);
    manager->StartLoadSession(5);
    EXPECT_TRUE(manager->InLoadSession());
    manager->RegisterLoadObject(object, 4);
    manager->RegisterLoadObject(object, 5);
    manager->RegisterLoadObject(object, 0xFFFFFFFFu);
    EXPECT_EQ(manager->RealId(4), object->GetID());
    EXPECT_EQ(manager->RealId(0), 0u);
    EXPECT_EQ(manager->RealId(5), 0u);
    EXPECT_EQ(manager->RealId(7), 0u);
    manager->EndLoadSession();
    EXPECT_EQ(manager->RealId(7), 7u);

    manager->StartLoadSession(0);
    EXPECT_EQ(manager->RealId(0), 0u);
    manager->EndLoadSession();
}

TEST_F(ObjectManagerTest, GlobalIndicesTakeTheLowestFreeBit)
{
    for (int index = 0; index < 40; ++index)
        ASSERT_EQ(manager->GetSceneGlobalIndex(), index);
    manager->ReleaseSceneGlobalIndex(3);
    manager->ReleaseSceneGlobalIndex(100000);
    EXPECT_EQ(manager->GetSceneGlobalIndex(), 3);
    EXPECT_EQ(manager->GetSceneGlobalIndex(), 40);
    EXPECT_EQ(manager->GetGroupGlobalIndex(), 0u);
    manager->ReleaseGroupGlobalIndex(0xFFFFFFFFu);
    EXPECT_EQ(manager->GetGroupGlobalIndex(), 1u);
}

// An object answering the class it is told, and whether its name is a copy
// in an arena.
class ProbeObject : public OXObject
{
public:
    ProbeObject(OXContext* context, OX_CLASSID classId) : OXObject(context), m_Probed(classId) {}
    OX_CLASSID GetClassID() override { return m_Probed; }
    bool NameInArena() const { return m_NameInArena != 0; }

private:
    OX_CLASSID m_Probed;
};

// Objects of core classes, of a class registered after the context was
// built, of a class no list exists for yet and of no class, some dynamic,
// each class list filled past several of its growths: after every object
// the lists and the dynamic list hold what the one out-of-line route gave
// them, kept here as the model.
TEST_F(ObjectManagerTest, MadeObjectsJoinTheirClassListAndTheDynamicListAsTheyDid)
{
    const OX_CLASSID late = OXClassGetNewIdentifier();
    OXClassRegister(late, OXCID_OBJECT, nullptr, nullptr, nullptr, nullptr, nullptr);
    OXBuildClassHierarchyTable();
    const OX_CLASSID classes[] = { OXCID_OBJECT, LoggedObject::m_ClassID, late, late + 7, -1, -40 };
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
        std::map<OX_CLASSID, std::vector<OX_ID>> lists;
        std::vector<OX_ID> dynamic;
        for (int step = 0; step < 1500; ++step) {
            const OX_CLASSID classId = classes[below(seed < 4 ? 6 : 3)];
            auto* object = new ProbeObject(context, classId);
            if (below(4) == 0) {
                object->ModifyObjectFlags(OX_OBJECT_DYNAMIC, 0);
                dynamic.push_back(object->GetID());
            } else if (below(8) == 0) {
                // One of the two bits alone is not dynamic.
                object->ModifyObjectFlags(0x100, 0);
            }
            manager->FinishRegisterObject(object);
            if (classId >= 0)
                lists[classId].push_back(object->GetID());
            if (step % 37 != 0 && step != 1499)
                continue;
            for (const auto& [listed, ids] : lists) {
                ASSERT_EQ(manager->GetObjectsCountByClassID(listed), static_cast<int>(ids.size())) << "step " << step;
                const OX_ID* held = manager->GetObjectsListByClassID(listed);
                ASSERT_TRUE(std::equal(ids.begin(), ids.end(), held)) << "class " << listed << ", step " << step;
            }
            ASSERT_EQ(manager->GetDynamicIDCount(), static_cast<int>(dynamic.size()));
            for (int index = 0; index < manager->GetDynamicIDCount(); ++index)
                ASSERT_EQ(manager->GetDynamicID(index), dynamic[static_cast<size_t>(index)]);
        }
        manager->FinishRegisterObject(nullptr);
        context->ClearAll();
    }
}

// Twin objects in every state a name can be in (none, owned on the heap or
// in an arena, borrowed), named with nothing, a copy, their own text or a
// borrowed text, with and without an open arena and an open name index:
// one through NameMadeObject, its twin through SetName. Both end with the
// same name, marks and size; the open index answers what a scan answers
// (a name the index was not told of is missed); the sanitizer tree checks
// that every name is freed once.
TEST_F(ObjectManagerTest, NamingAMadeObjectEndsAsSetNameEnds)
{
    static char borrowed[2][16] = { "Borrowed", "Door 3" };
    // Many names, so that the first holder of one is often made late.
    std::vector<std::string> texts = { "Cube", "" };
    for (int index = 0; index < 150; ++index)
        texts.push_back("Door " + std::to_string(index));
    // The twins are listed apart: a rename told of one does not drop the
    // index of the other's list.
    const OX_CLASSID classId = LoggedObject::m_ClassID;
    const OX_CLASSID twinClassId = WatcherObject::m_ClassID;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
        OXObjectArena* arena = below(2) ? OXOpenObjectArena(4096) : nullptr;
        const bool indexed = below(3) != 0;
        if (indexed)
            manager->OpenNameIndex();
        {
            OXObjectArenaScope fromArena(arena);
            std::vector<std::pair<ProbeObject*, ProbeObject*>> twins;
            for (int step = 0; step < 300; ++step) {
                auto* made = new ProbeObject(context, classId);
                manager->FinishRegisterObject(made);
                auto* twin = new ProbeObject(context, twinClassId);
                manager->FinishRegisterObject(twin);
                // The state the twins start from.
                const std::string& first = texts[below(static_cast<uint32_t>(texts.size()))];
                char* lent = borrowed[below(2)];
                switch (below(4)) {
                case 0:
                    break;
                case 1:
                    made->SetName(first.c_str());
                    twin->SetName(first.c_str());
                    break;
                case 2:
                    // A list holding a shared name is scanned, not indexed:
                    // half the worlds share none.
                    if (seed % 2 == 0) {
                        made->SetName(lent, 1);
                        twin->SetName(lent, 1);
                    }
                    break;
                default:
                    made->SetName(first.c_str());
                    made->SetName(nullptr);
                    twin->SetName(first.c_str());
                    twin->SetName(nullptr);
                    break;
                }
                // Often the index has seen the unnamed pair before they are named.
                if (indexed && below(2)) {
                    context->GetObjectByNameAndClass("Cube", classId);
                    context->GetObjectByNameAndClass("Cube", twinClassId);
                }
                const std::string& text = texts[below(static_cast<uint32_t>(texts.size()))];
                switch (below(4)) {
                case 0:
                    twin->SetName(nullptr);
                    made->NameMadeObject(nullptr);
                    break;
                case 1:
                    twin->SetName(text.c_str());
                    made->NameMadeObject(text.c_str());
                    break;
                case 2:
                    // Its own text.
                    twin->SetName(twin->GetName());
                    made->NameMadeObject(made->GetName());
                    break;
                default:
                    twin->SetName(lent);
                    made->NameMadeObject(lent);
                    break;
                }
                twins.emplace_back(made, twin);
                for (const auto& [one, other] : twins) {
                    ASSERT_EQ(one->GetName() == nullptr, other->GetName() == nullptr) << "step " << step;
                    if (one->GetName()) {
                        ASSERT_STREQ(one->GetName(), other->GetName()) << "step " << step;
                    }
                    ASSERT_EQ(one->GetObjectFlags(), other->GetObjectFlags()) << "step " << step;
                    ASSERT_EQ(one->GetMemoryOccupation(), other->GetMemoryOccupation()) << "step " << step;
                    ASSERT_EQ(one->NameInArena(), other->NameInArena()) << "step " << step;
                    // A borrowed name stays the lender's.
                    if (other->GetName() == borrowed[0] || other->GetName() == borrowed[1]) {
                        ASSERT_EQ(one->GetName(), other->GetName()) << "step " << step;
                    }
                }
                const char* asked[] = { made->GetName(), twin->GetName(), "Cube", "Door 3" };
                for (const char* name : asked) {
                    if (!name)
                        continue;
                    for (const OX_CLASSID listed : { classId, twinClassId })
                        ASSERT_EQ(context->GetObjectByNameAndClass(name, listed), ScanForName(context, listed, name))
                            << "step " << step << ", class " << listed << ", name \"" << name << '"';
                }
            }
        }
        if (indexed)
            manager->CloseNameIndex();
        OXCloseObjectArena(arena);
        context->ClearAll();
    }
}

} // namespace

// The id allocator as it was written before its common step went inline: a
// stack of ids given back, else the next id after the last; the table grows
// at least by a hundred and otherwise doubles.
struct IdAllocatorModel
{
    std::vector<OX_ID> Free;
    OX_ID Last = 0;

    OX_ID Take()
    {
        if (!Free.empty()) {
            const OX_ID id = Free.back();
            Free.pop_back();
            return id;
        }
        return ++Last;
    }
};

TEST_F(ObjectManagerTest, IdsSerialsAndObjectDataFollowTheAllocatorThroughRandomLives)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
        IdAllocatorModel model;
        std::vector<OXObject*> live;
        std::vector<std::pair<OX_ID, void*>> data;
        uint32_t lastSerial = 0;
        // Past the table's first 1000 entries in most seeds, and back.
        const int steps = 400 + static_cast<int>(below(2600));
        for (int step = 0; step < steps; ++step) {
            const uint32_t kind = below(10);
            if (kind < 6 || live.empty()) {
                OXObject* made = below(2) ? static_cast<OXObject*>(Make<LoggedObject>()) : Make<OXObject>();
                ASSERT_EQ(made->GetID(), model.Take()) << "step " << step;
                ASSERT_GT(made->GetCreationSerial(), lastSerial);
                lastSerial = made->GetCreationSerial();
                live.push_back(made);
                if (below(4) == 0) {
                    manager->SetObjectAppData(made->GetID(), made);
                    data.emplace_back(made->GetID(), made);
                }
            } else {
                const size_t at = below(static_cast<uint32_t>(live.size()));
                OXObject* chosen = live[at];
                const OX_ID id = chosen->GetID();
                const bool reuse = below(2) != 0;
                ASSERT_EQ(context->DestroyObject(chosen, reuse ? OX_DESTROY_REUSEID : 0), OX_OK);
                if (reuse)
                    model.Free.push_back(id);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
                for (size_t index = 0; index < data.size(); ++index)
                    if (data[index].first == id) {
                        data.erase(data.begin() + static_cast<std::ptrdiff_t>(index));
                        break;
                    }
                ASSERT_EQ(manager->GetObjectAppData(id), nullptr);
            }
            if (step % 97 == 0 || step + 1 == steps) {
                ASSERT_EQ(manager->GetObjectsCount(), static_cast<int>(model.Last));
                for (OXObject* object : live)
                    ASSERT_EQ(context->GetObjectA(object->GetID()), object);
                for (const auto& [id, pointer] : data)
                    ASSERT_EQ(manager->GetObjectAppData(id), pointer);
            }
        }
        context->ClearAll();
    }
}
