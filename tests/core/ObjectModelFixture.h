/*
 * Sets up a context in which objects, a manager and a render context write a line to one shared
 * log as they are notified or destroyed. RegisterTestClasses gives the classes their ids before
 * the fixture creates the context, and Make builds objects and hands them to the object manager. A
 * test then deletes or clears and compares EventLog with the order it expects. The ids and the log
 * are static, so they are shared by whatever runs in the process.
 */
#pragma once
// A context with classes of its own that log what the object manager does to
// their objects, so tests can compare the order of deletion events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OXBaseManager.h"
#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXObject.h"
#include "OXObjectManager.h"
#include "StubRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneObject.h"

namespace objectmodel {

// One log per program, which outlives each test; SetUp empties it.
inline std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

inline void Log(const std::string& event) { EventLog().push_back(event); }

// Unnamed objects show as "?", since building a string from a null name is undefined.
inline std::string Tag(OXObject* object) { return object->GetName() ? object->GetName() : "?"; }

// Objects whose deletion the watcher class asks to hear about.
class LoggedObject : public OXObject
{
public:
    explicit LoggedObject(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}
    // The name can still be read here because the OXObject part is destroyed after this body.
    ~LoggedObject() override { Log("destroy " + Tag(this)); }
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreDelete() override { Log("predelete " + Tag(this)); }
    static OXObject* CreateInstance(OXContext* context) { return new LoggedObject(context); }
    static const char* GetClassNameA() { return "Logged Object"; }
    // Zero until RegisterTestClasses assigns an id, so objects must not be made before that.
    inline static OX_CLASSID m_ClassID = 0;
};

// Logs the checks around the deletion of LoggedObjects, which it asks for through Register.
class WatcherObject : public OXObject
{
public:
    explicit WatcherObject(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void CheckPreDeletion() override { Log("checkpre " + Tag(this)); }
    void CheckPostDeletion() override { Log("checkpost " + Tag(this)); }
    // Uses both ids, so both classes must have theirs by the time this runs.
    static void Register() { OXClassNeedNotificationFrom(m_ClassID, LoggedObject::m_ClassID); }
    static OXObject* CreateInstance(OXContext* context) { return new WatcherObject(context); }
    static const char* GetClassNameA() { return "Watcher Object"; }
    inline static OX_CLASSID m_ClassID = 0;
};

// A behaviour of the test's own, so a clear's order can be observed.
class LoggedBehavior : public OXBehavior
{
public:
    explicit LoggedBehavior(OXContext* context, const char* name = nullptr) : OXBehavior(context, name) {}
    ~LoggedBehavior() override { Log("destroy " + Tag(this)); }
};

// Logs how many objects each deletion notice covers, and lets a test act in the middle of one
// through whileToBeDeleted.
class LoggingManager : public OXBaseManager
{
public:
    explicit LoggingManager(OXContext* context) : OXBaseManager(context, OXGUID(0x51A7E001, 0x0B1EC7), "Logging")
    {
        context->RegisterNewManager(this);
    }
    OXERROR SequenceToBeDeleted(OX_ID* ids, int count) override
    {
        Log("tobedeleted " + std::to_string(count));
        // The objects being deleted have already left their class lists.
        listedWhileNotified = m_Context->GetObjectsCountByClassID(LoggedObject::m_ClassID);
        // The count above is taken before this hook runs, so what the hook creates or deletes does
        // not change it. The test for an empty hook is needed because calling an empty
        // std::function throws.
        if (whileToBeDeleted)
            whileToBeDeleted();
        (void)ids;
        return OX_OK;
    }
    OXERROR SequenceDeleted(OX_ID*, int count) override
    {
        Log("deleted " + std::to_string(count));
        return OX_OK;
    }
    uint32_t GetValidFunctionsMask() override
    {
        // Names just the two notices this class handles; the base class's mask is not added.
        return OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_OnSequenceDeleted;
    }
    // Stays -1 until the first notice, which tells "not notified" from "none listed".
    int listedWhileNotified = -1;
    std::function<void()> whileToBeDeleted;
};

class TestRenderContext : public StubRenderContext
{
public:
    explicit TestRenderContext(OXContext* context, const char* name = nullptr) : StubRenderContext(context, name) {}
    OX_CLASSID GetClassID() override { return OXCID_RENDERCONTEXT; }
    void CheckPostDeletion() override { Log("checkpost " + Tag(this)); }
};

// Keeps the render contexts in a plain list that the test fills through the public member;
// constructing a context does not enter it here.
class TestRenderManager : public OXRenderManager
{
public:
    explicit TestRenderManager(OXContext* context) : OXRenderManager(context, "Test Render Manager")
    {
        context->RegisterNewManager(this);
    }
    int GetRenderContextCount() override { return m_RenderContexts.Size(); }
    OXRenderContext* GetRenderContext(int index) override { return m_RenderContexts[index]; }
    OXERROR DestroyRenderContext(OXRenderContext* renderContext) override
    {
        // The pointer leaves the list before the object is destroyed, so the list does not hold a
        // dead render context meanwhile.
        m_RenderContexts.Remove(renderContext);
        return m_Context->DestroyObject(renderContext);
    }
    XArray<OXRenderContext*> m_RenderContexts;
};

// Run before a context is created. The ids are fetched anew on each call, so a test must read them
// from the classes and not keep them.
inline void RegisterTestClasses()
{
    OXStartUp();
    // No creation function is given for this class; the tests construct render contexts
    // themselves.
    OXClassRegister(OXCID_RENDERCONTEXT, OXCID_OBJECT, nullptr, nullptr, nullptr, nullptr, nullptr);
    LoggedObject::m_ClassID = OXClassGetNewIdentifier();
    OXClassRegister(LoggedObject::m_ClassID, OXCID_OBJECT, nullptr, LoggedObject::CreateInstance,
                    LoggedObject::GetClassNameA, nullptr, nullptr);
    WatcherObject::m_ClassID = OXClassGetNewIdentifier();
    OXClassRegister(WatcherObject::m_ClassID, OXCID_OBJECT, WatcherObject::Register, WatcherObject::CreateInstance,
                    WatcherObject::GetClassNameA, nullptr, nullptr);
    // Comes after the last registration so that the table takes in the new classes.
    OXBuildClassHierarchyTable();
}

class ObjectModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        // Clearing here removes what the previous test's TearDown logged while its context closed.
        // Events from the creation below stay in the log.
        EventLog().clear();
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        manager = static_cast<OXObjectManager*>(context->GetManagerByGuid(OBJECT_MANAGER_GUID));
        // A fatal failure in SetUp keeps the test body from running, so tests can use manager
        // without a check.
        ASSERT_NE(manager, nullptr);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    // What the context's creation does once the class's create function returned.
    template <class T>
    T* Make(const char* name = nullptr)
    {
        // T needs a constructor taking the context and a name. Objects made with a bare new miss
        // the registration step that follows.
        T* object = new T(context, name);
        manager->FinishRegisterObject(object);
        return object;
    }

    OXContext* context = nullptr;
    OXObjectManager* manager = nullptr;
};

} // namespace objectmodel
