/*
 * Checks how a context destroys and copies objects. The fixture starts a playing level and a
 * manager that logs each deletion notice, so tests can see into how many sets the requests were
 * gathered. A request made in the behaviour phase is queued and carried out by the object
 * manager's PostProcess within Process; outside that phase it takes effect at once. The copy tests
 * check that copies are new objects and join their sources' scenes with the same settings, and the
 * last one covers lists shared inside the context.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OXBaseManager.h"
#include "OXBeObject.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObject.h"
#include "OXScene.h"

namespace {

// An object that can destroy others while its own destruction is gathered.
class ChainObject : public OXObject
{
public:
    explicit ChainObject(OXContext* context) : OXObject(context) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    // Runs while the outer destruction is still gathering its set. The base class prepares first,
    // and a failure there ends the method before anything else is destroyed. The nested
    // DestroyObject must not start a destruction of its own; its object is added to the set being
    // gathered.
    OXERROR PrepareDependencies(OXDependenciesContext& context) override
    {
        const OXERROR result = OXObject::PrepareDependencies(context);
        if (result != OX_OK)
            return result;
        if (m_TakeAlong)
            m_Context->DestroyObject(m_TakeAlong, m_TakeAlongOptions);
        return context.FinishPrepareDependencies(this, m_ClassID);
    }
    static OXObject* CreateInstance(OXContext* context) { return new ChainObject(context); }
    inline static OX_CLASSID m_ClassID = 0;

    // An id and not a pointer, so it can be looked up after the object is gone. 0 means that no
    // other object is taken along.
    OX_ID m_TakeAlong = 0;
    uint32_t m_TakeAlongOptions = 0;
};

// Logs deletion notices and runs a test's action in its frame events.
class FrameManager : public OXBaseManager
{
public:
    // Two of these can be registered in one context, so each needs its own guid. The constructor
    // registers the manager itself; creating it is enough.
    FrameManager(OXContext* context, OXGUID guid, int postPriority)
        : OXBaseManager(context, guid, "Frame"), m_PostPriority(postPriority)
    {
        context->RegisterNewManager(this);
    }
    OXERROR PreProcess() override
    {
        if (m_DuringPreProcess)
            m_DuringPreProcess();
        return OX_OK;
    }
    OXERROR PostProcess() override
    {
        if (m_DuringPostProcess)
            m_DuringPostProcess();
        return OX_OK;
    }
    OXERROR SequenceToBeDeleted(OX_ID*, int count) override
    {
        // One entry for each notice, holding the size of the set. The vector {3, 1} thus means two
        // sets, of three objects and then one.
        m_Deletions.push_back(count);
        return OX_OK;
    }
    int GetFunctionPriority(OXMANAGER_FUNCTIONS function) override
    {
        // A higher number runs earlier. Only PostProcess uses the chosen priority, so a test can
        // place its action before or after the object manager, which runs at 0.
        return function == OXMANAGER_FUNC_PostProcess ? m_PostPriority : 0;
    }
    uint32_t GetValidFunctionsMask() override
    {
        return OXMANAGER_FUNC_PreProcess | OXMANAGER_FUNC_PostProcess | OXMANAGER_FUNC_OnSequenceToBeDeleted;
    }

    int m_PostPriority;
    std::vector<int> m_Deletions;
    std::function<void()> m_DuringPreProcess;
    std::function<void()> m_DuringPostProcess;
};

class OXContextDestructionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ChainObject::m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(ChainObject::m_ClassID, OXCID_OBJECT, nullptr, ChainObject::CreateInstance, nullptr, nullptr,
                        nullptr);
        OXBuildClassHierarchyTable();
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Watcher = new FrameManager(m_Context, OXGUID(0xDE57, 1), 10);
        OXObject* level = m_Context->CreateObject(OXCID_LEVEL, "Level");
        m_Context->SetCurrentLevel(static_cast<OXLevel*>(level));
        ASSERT_EQ(m_Context->Play(), OX_OK);
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    ChainObject* Make() { return static_cast<ChainObject*>(m_Context->CreateObject(ChainObject::m_ClassID)); }

    // What the behaviour manager does around the scripts of a frame.
    void AsIfInBehaviors(const std::function<void()>& action)
    {
        // Ending the phase destroys nothing by itself; queued requests wait for the next Process.
        m_Context->SetDeferredDestroyPhase(1);
        action();
        m_Context->SetDeferredDestroyPhase(0);
    }

    OXContext* m_Context = nullptr;
    FrameManager* m_Watcher = nullptr;
};

} // namespace

TEST_F(OXContextDestructionTest, BadRequestsAreRefusedAndUnknownIdsSkipped)
{
    ChainObject* object = Make();
    const OX_ID id = object->GetID();
    // The casts choose the overload: a bare 0 could mean an id or a null pointer.
    EXPECT_EQ(m_Context->DestroyObject(OX_ID(0)), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Context->DestroyObject(static_cast<OXObject*>(nullptr)), OXERR_INVALIDPARAMETER);
    OX_ID ids[] = { id };
    // An empty list is fine for DestroyObjects, which has nothing to do, but an error for
    // PrepareDestroyObjects.
    EXPECT_EQ(m_Context->DestroyObjects(ids, 0), OX_OK);
    EXPECT_EQ(m_Context->PrepareDestroyObjects(ids, 0, 0, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Context->GetObjectA(id), object);
    EXPECT_TRUE(m_Watcher->m_Deletions.empty());

    OX_ID mixed[] = { 9999, id };
    EXPECT_EQ(m_Context->DestroyObjects(mixed, 2), OX_OK);
    EXPECT_EQ(m_Context->GetObjectA(id), nullptr);
    // The notice counts 1 and not 2, so the unknown 9999 was dropped before managers were told.
    EXPECT_EQ(m_Watcher->m_Deletions, std::vector<int>{ 1 });
}

TEST_F(OXContextDestructionTest, DestructionInsideTheBehaviorsWaitsForTheObjectManagersPostProcess)
{
    ChainObject* object = Make();
    const OX_ID id = object->GetID();
    // The three flags are captured by reference and written during Process below, while this
    // function is still running.
    bool reachableAfterRequest = false;
    bool reachableBeforeObjectManager = false;
    bool goneAfterObjectManager = false;
    m_Watcher->m_DuringPreProcess = [&]() {
        AsIfInBehaviors([&]() {
            // OX_OK here means that the request was accepted; the object is still reachable on the
            // next line.
            EXPECT_EQ(m_Context->DestroyObject(id), OX_OK);
            reachableAfterRequest = m_Context->GetObjectA(id) == object;
        });
    };
    // Priority 10 runs before the object manager's PostProcess (0), -10 after.
    m_Watcher->m_DuringPostProcess = [&]() { reachableBeforeObjectManager = m_Context->GetObjectA(id) != nullptr; };
    auto* late = new FrameManager(m_Context, OXGUID(0xDE57, 2), -10);
    late->m_DuringPostProcess = [&]() { goneAfterObjectManager = m_Context->GetObjectA(id) == nullptr; };

    EXPECT_EQ(m_Context->Process(), OX_OK);
    EXPECT_TRUE(reachableAfterRequest);
    EXPECT_TRUE(reachableBeforeObjectManager);
    EXPECT_TRUE(goneAfterObjectManager);

    // Outside the behaviours the object goes at once.
    ChainObject* direct = Make();
    const OX_ID directId = direct->GetID();
    m_Context->DestroyObject(direct);
    EXPECT_EQ(m_Context->GetObjectA(directId), nullptr);
}

TEST_F(OXContextDestructionTest, DeferredRequestsAreGroupedByOptions)
{
    ChainObject* first = Make();
    ChainObject* second = Make();
    ChainObject* third = Make();
    ChainObject* fourth = Make();
    // Requests are sorted by their meaningful option bits, not by the order of the calls. 0, 0 and
    // 0x100 make one group of three, and the reuse request a group of its own.
    AsIfInBehaviors([&]() {
        m_Context->DestroyObject(first, 0);
        m_Context->DestroyObject(second, 0);
        m_Context->DestroyObject(third, OX_DESTROY_REUSEID);
        // Options beyond the meaningful bits still belong to a group.
        m_Context->DestroyObject(fourth, 0x100);
    });
    EXPECT_TRUE(m_Watcher->m_Deletions.empty());
    m_Context->Process();
    EXPECT_EQ(m_Watcher->m_Deletions, (std::vector<int>{ 3, 1 }));
    EXPECT_EQ(m_Context->GetObjectsCountByClassID(ChainObject::m_ClassID), 0);
}

TEST_F(OXContextDestructionTest, DestructionFromWithinAPreparationJoinsTheOuterSet)
{
    struct Case
    {
        uint32_t Outer;
        uint32_t Inner;
        bool IdsReused;
    };
    // The whole set is destroyed with the AND of both requests' options.
    const Case cases[] = {
        { OX_DESTROY_REUSEID, OX_DESTROY_REUSEID, true },
        { OX_DESTROY_REUSEID, 0, false },
        { 0, OX_DESTROY_REUSEID, false },
    };
    int caseIndex = 0;
    for (const Case& test : cases) {
        ChainObject* outer = Make();
        ChainObject* inner = Make();
        const OX_ID innerId = inner->GetID();
        const OX_ID outerId = outer->GetID();
        outer->m_TakeAlong = innerId;
        outer->m_TakeAlongOptions = test.Inner;
        // The log runs through the whole test, so it is emptied for each case.
        m_Watcher->m_Deletions.clear();

        m_Context->DestroyObject(outer, test.Outer);
        // One notice for two objects shows that the nested request joined the outer set; a
        // separate destruction would have logged two entries.
        EXPECT_EQ(m_Watcher->m_Deletions, std::vector<int>{ 2 }) << "case " << caseIndex;
        EXPECT_EQ(m_Context->GetObjectA(innerId), nullptr) << "case " << caseIndex;
        EXPECT_EQ(m_Context->GetObjectA(outerId), nullptr) << "case " << caseIndex;

        // A newly made object shows whether the ids were given back. If either request lacks the
        // reuse bit, the AND clears it, and the new object must get a different id.
        const OX_ID next = Make()->GetID();
        const bool reused = next == innerId || next == outerId;
        EXPECT_EQ(reused, test.IdsReused) << "case " << caseIndex;
        ++caseIndex;
    }
}

TEST_F(OXContextDestructionTest, DeferredRequestKeepsItsOwnCopyOfTheDependencySet)
{
    ChainObject* first = Make();
    ChainObject* second = Make();
    AsIfInBehaviors([&]() {
        // Sets that live only as long as the request.
        OXDependencies none;
        // Both sets end with the action, before Process carries the requests out. Reading them
        // then through the passed pointers would be reading dead stack memory.
        none.SetFlags(OX_DEPENDENCIES_NONE);
        m_Context->DestroyObject(first, 0, &none);
        OXDependencies all;
        all.SetFlags(OX_DEPENDENCIES_ALL);
        m_Context->DestroyObject(second, 0, &all);
    });
    m_Context->Process();
    // One set of two: the requests differ in their dependencies but not in their options, and only
    // options divide groups.
    EXPECT_EQ(m_Watcher->m_Deletions, std::vector<int>{ 2 });
    EXPECT_EQ(m_Context->GetObjectsCountByClassID(ChainObject::m_ClassID), 0);
}

TEST_F(OXContextDestructionTest, CopiesAreNewObjectsOfTheSourcesClass)
{
    EXPECT_EQ(m_Context->CopyObject(nullptr), nullptr);
    ChainObject* source = Make();
    source->SetName("Source");
    OXObject* copy = m_Context->CopyObject(source, nullptr, "Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetClassID(), ChainObject::m_ClassID);

    ChainObject* other = Make();
    XObjectArray sources;
    // Two sources of the same class, so the result must hold one entry for each, and neither may
    // be a source id.
    sources.PushBack(source->GetID());
    sources.PushBack(other->GetID());
    const XObjectArray& copies = m_Context->CopyObjects(sources);
    ASSERT_EQ(copies.Size(), 2);
    EXPECT_NE(copies[0], source->GetID());
    EXPECT_NE(copies[1], other->GetID());
    EXPECT_NE(m_Context->GetObjectA(copies[1]), nullptr);
}

TEST_F(OXContextDestructionTest, CopiesJoinTheScenesOfTheirSourcesWithTheirSettings)
{
    OXLevel* level = m_Context->GetCurrentLevel();
    OXScene* levelScene = level->GetLevelScene();
    ASSERT_NE(levelScene, nullptr);
    auto* otherScene = static_cast<OXScene*>(m_Context->CreateObject(OXCID_SCENE, "Other"));
    level->AddScene(otherScene);
    OXBeObject* active = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Active"));
    OXBeObject* inactive = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Inactive"));
    // Both scenes get the same settings, so a difference in a copy comes from the copying. Only
    // the first object is activated; the other is a member that stays inactive.
    for (OXScene* scene : {levelScene, otherScene}) {
        scene->AddObject(active);
        scene->AddObject(inactive);
        scene->SetObjectFlags(active, OX_SCENEOBJECT_START_ACTIVATE | OX_SCENEOBJECT_START_RESET);
        scene->Activate(active, 0);
        scene->SetObjectFlags(inactive, OX_SCENEOBJECT_START_DEACTIVATE);
    }
    OXDependencies noScenes;
    // With no dependencies the copy does not follow its source into the other scene, yet it still
    // joins the level scene.
    noScenes.SetFlags(OX_DEPENDENCIES_NONE);
    struct Case
    {
        const char* name;
        OXBeObject* source;
        OXDependencies* dependencies;
        OX_OBJECTCREATION_OPTIONS options;
        bool inOtherScene;
        bool active;
    };
    const Case cases[] = {
        {"active, every scene", active, nullptr, 0, true, true},
        {"inactive, every scene", inactive, nullptr, 0, true, false},
        {"active, level scene only", active, &noScenes, 0, false, true},
        {"inactive, activated by the options", inactive, nullptr, 0x20, true, true},
    };
    for (const Case& c : cases) {
        auto* copy = static_cast<OXBeObject*>(m_Context->CopyObject(c.source, c.dependencies, "Copy", c.options));
        ASSERT_NE(copy, nullptr) << c.name;
        EXPECT_NE(copy->IsInScene(levelScene), 0) << c.name;
        EXPECT_EQ(copy->IsInScene(otherScene) != 0, c.inOtherScene) << c.name;
        EXPECT_EQ(levelScene->IsObjectActive(copy) != 0, c.active) << c.name;
        // The active bit is left out because the last case activates a copy of an inactive source.
        // All other flags must match the source's.
        EXPECT_EQ(levelScene->GetObjectFlags(copy) & ~OX_SCENEOBJECT_ACTIVE,
                  levelScene->GetObjectFlags(c.source) & ~OX_SCENEOBJECT_ACTIVE)
            << c.name;
    }

    // A copied scene joins the level.
    XObjectArray sources;
    sources.PushBack(otherScene->GetID());
    const XObjectArray& copies = m_Context->CopyObjects(sources, nullptr, 0, "Copy");
    ASSERT_EQ(copies.Size(), 1);
    auto* sceneCopy = static_cast<OXScene*>(m_Context->GetObjectA(copies[0]));
    ASSERT_NE(sceneCopy, nullptr);
    bool joined = false;
    // The position of the copy is not fixed, so all scenes of the level are searched.
    for (int index = 0; index < level->GetSceneCount(); ++index)
        joined = joined || level->GetScene(index) == sceneCopy;
    EXPECT_TRUE(joined);
}

TEST_F(OXContextDestructionTest, UnusedObjectsIncludeTheLastIdAndShareTheListWithTypeLookups)
{
    ChainObject* older = Make();
    ChainObject* newest = Make();
    // Confirms that newest holds the highest id in use, so a scan that stops one id early would
    // miss it below.
    ASSERT_EQ(static_cast<int>(newest->GetID()), m_Context->GetObjectCount());

    const XObjectPointerArray& unused = m_Context->OXFillObjectsUnused();
    EXPECT_TRUE(unused.IsHere(older));
    EXPECT_TRUE(unused.IsHere(newest));
    // The level belongs to its own level scene, which is the current one.
    EXPECT_TRUE(unused.IsHere(m_Context->GetCurrentLevel()));

    const XObjectPointerArray& levels = m_Context->GetObjectListByType(OXCID_LEVEL, 0);
    // Both calls fill the same list, so the earlier result is overwritten: unused now holds the
    // level alone. Whoever needs a result longer must copy it before the next lookup.
    EXPECT_EQ(&levels, &unused);
    EXPECT_EQ(levels.Size(), 1);
}
