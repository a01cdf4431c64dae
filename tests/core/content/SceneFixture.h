/*
 * Records scene events as short strings, so that a test can compare a whole sequence of them at
 * once. The fixture starts the engine, creates a context and installs a manager that registers
 * itself there; its overrides turn the event arguments into text and append it to one shared
 * vector. Tests create their objects through the same context, which is closed before the engine
 * shuts down.
 */
#pragma once
// A context with a manager that records the scene events it receives, for
// the scene, level and group tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OXBaseManager.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXObject.h"
#include "OXScene.h"

namespace scenes {

class SceneEventManager : public OXBaseManager
{
public:
    explicit SceneEventManager(OXContext* context) : OXBaseManager(context, OXGUID(0x5CE4E, 0x7E57), "Scene events")
    {
        context->RegisterNewManager(this);
    }
    OXERROR SequenceAddedToScene(OXScene*, OX_ID* ids, int count) override { return Record("added", ids, count); }
    OXERROR SequenceRemovedFromScene(OXScene*, OX_ID* ids, int count) override
    {
        return Record("removed", ids, count);
    }
    OXERROR PreLaunchScene(OXScene* oldScene, OXScene* newScene) override { return Launch("prelaunch", oldScene, newScene); }
    OXERROR PostLaunchScene(OXScene* oldScene, OXScene* newScene) override
    {
        return Launch("postlaunch", oldScene, newScene);
    }
    // An event override added to this class also needs its bit here, because the mask decides
    // which event lists the manager joins.
    uint32_t GetValidFunctionsMask() override
    {
        return OXMANAGER_FUNC_OnSequenceAddedToScene | OXMANAGER_FUNC_OnSequenceRemovedFromScene |
               OXMANAGER_FUNC_PreLaunchScene | OXMANAGER_FUNC_PostLaunchScene;
    }

    std::vector<std::string> events;

private:
    // Ids 5 and 9 with the kind "added" give "added 5 9"; a count of 0 leaves the kind alone.
    OXERROR Record(const char* kind, OX_ID* ids, int count)
    {
        std::string event = kind;
        for (int index = 0; index < count; ++index)
            event += " " + std::to_string(ids[index]);
        events.push_back(event);
        return OX_OK;
    }
    OXERROR Launch(const char* kind, OXScene* oldScene, OXScene* newScene)
    {
        // A null scene and a scene without a name both become "-", so an entry keeps its three
        // parts.
        auto name = [](OXScene* scene) {
            const char* text = scene ? scene->GetName() : nullptr;
            return std::string(text ? text : "-");
        };
        events.push_back(std::string(kind) + " " + name(oldScene) + " " + name(newScene));
        return OX_OK;
    }
};

class SceneTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        events = new SceneEventManager(context);
    }
    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    // The cast is unchecked, so classId has to name a class that really is a T.
    template <class T>
    T* Create(OX_CLASSID classId, const char* name)
    {
        return static_cast<T*>(context->CreateObject(classId, name));
    }

    OXContext* context = nullptr;
    SceneEventManager* events = nullptr;
};

} // namespace scenes
