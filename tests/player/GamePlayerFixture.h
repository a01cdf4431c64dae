/*
 * Gives each test a player whose paths point into a temporary folder, except for render engines,
 * plugins and building blocks, which come from the runtime and fixture trees. SetUp only fills in
 * m_Settings, so a test can still change them before it calls Init; WriteScene and the path
 * helpers use the context and so need a successful Init first. The message queue is shared by the
 * whole process, which is why it is drained both before and after a test.
 */
#pragma once
// A player over the null rasterizer in a folder of its own, its log kept
// for reading, and a manager that notes what the frame loop runs.
#include "CGameInfo.h"
#include "GamePlayer.h"
#include "InterfaceManager.h"
#include "NuWindowMessages.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXDefines.h"
#include "OXFile.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPathManager.h"
#include "OXRenderContext.h"
#include "OXTimeManager.h"
#include "PlayerLogger.h"
#include "PlayerTestSupport.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

// Drains what earlier players left in the one queue of the process.
inline void DrainMessages()
{
    // The 1 takes the message out of the queue; if messages were only looked at, this loop would
    // not end.
    NuWindowMessage message;
    while (NuPeekMessage(&message, 1)) {
    }
}

// Notes each behavioural step ('P') and each frame ('R') the loop runs, and
// ends the loop after the frames it is given.
class RecordingManager : public OXBaseManager
{
public:
    RecordingManager(OXContext* context, int frames, bool terminate)
        : OXBaseManager(context, OXGUID(0x52454344, ++count), "Recording Manager"), m_Frames(frames),
          m_Terminate(terminate)
    {
        context->RegisterNewManager(this);
    }
    // The mask names the two callbacks overridden below; a further override needs its own bit
    // here.
    uint32_t GetValidFunctionsMask() override { return OXMANAGER_FUNC_PreProcess | OXMANAGER_FUNC_OnPreRender; }
    OXERROR PreProcess() override
    {
        Steps += 'P';
        return OX_OK;
    }
    OXERROR OnPreRender(OXRenderContext*) override
    {
        Steps += 'R';
        // Compared for equality, so the end is asked for once. Given 0 frames, the count is
        // already 1 at the first comparison and the manager only records.
        if (++m_Rendered == m_Frames) {
            if (m_Terminate)
                std::raise(SIGTERM);
            else
                NuPostQuitMessage(0);
        }
        return OX_OK;
    }
    std::string Steps;

private:
    static inline uint32_t count = 0; // every manager its own GUID
    int m_Frames;
    bool m_Terminate;
    int m_Rendered = 0;
};

class GamePlayerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        DrainMessages();
        m_Log = std::make_unique<CapturedPlayerLog>();
        for (const char* leaf : {"Sounds", "Sounds_low", "Textures"})
            std::filesystem::create_directory(m_Folder / leaf);
        m_Settings.SetPath(PlayerPathConfig, (m_Folder / "Player.ini").c_str());
        m_Settings.SetPath(PlayerPathRenderEngines, (runtime + "/RenderEngines").c_str());
        m_Settings.SetPath(PlayerPathPlugins, (runtime + "/Plugins").c_str());
        // This folder is not created; a test that wants managers loaded makes one and sets the
        // path again.
        m_Settings.SetPath(PlayerPathManagers, (m_Folder / "NoManagers").c_str());
        m_Settings.SetPath(PlayerPathBuildingBlocks, PLAYER_FIXTURE_DIR "/BuildingBlocks");
        m_Settings.SetPath(PlayerPathSounds, (m_Folder / "Sounds").c_str());
        m_Settings.SetPath(PlayerPathBitmaps, (m_Folder / "Textures").c_str());
        m_Settings.SetPath(PlayerPathData, m_Folder.Path().c_str());
    }
    void TearDown() override
    {
        // Shut down while the log still captures, then drain what the closing windows may have
        // posted.
        m_Player.Shutdown();
        m_Log.reset();
        DrainMessages();
    }

    // Running and saved settings start out equal, so a test can see where they part.
    bool Init() { return m_Player.Init(m_Settings, m_Settings, nullptr); }

    std::string Console() { return m_Log->Text(); }
    bool Logged(const std::string& text) { return m_Log->Holds(text); }

    // A level with two cameras, saved through the engine into the data folder.
    void WriteScene(const char* leaf)
    {
        OXContext* context = m_Player.context;
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Scene Level"));
        OXObject* first = context->CreateObject(OXCID_CAMERA, "First Camera");
        OXObject* second = context->CreateObject(OXCID_CAMERA, "Second Camera");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(level && first && second);
        level->AddObject(first);
        level->AddObject(second);
        OXObjectArray saved;
        for (OXObject* object : {static_cast<OXObject*>(level), first, second})
            saved.InsertRear(object);
        ASSERT_EQ(context->Save((m_Folder / leaf).c_str(), &saved, 0xFFFFFFFF), OX_OK);
    }

    int PathCount(const char* category)
    {
        OXPathManager* paths = m_Player.context->GetPathManager();
        return paths->GetPathCount(paths->GetCategoryIndex(category));
    }
    std::string PathName(const char* category, int index)
    {
        OXPathManager* paths = m_Player.context->GetPathManager();
        XString name;
        paths->GetPathName(paths->GetCategoryIndex(category), index, name);
        return name.CStr();
    }

    // Declared first and so destroyed last: the folder outlives the player that uses files in it.
    TemporaryFolder m_Folder;
    PlayerSettings m_Settings;
    GamePlayer m_Player;
    std::unique_ptr<CapturedPlayerLog> m_Log;
};
