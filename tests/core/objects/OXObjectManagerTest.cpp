#include "ObjectModelFixture.h"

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

} // namespace
