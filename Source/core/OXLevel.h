#pragma once
// The root of a composition: its scenes, its level scene and the scene that is active.
#include "OXBeObject.h"

class OXLevel : public OXBeObject
{
public:
    explicit OXLevel(OXContext* context, const char* name = nullptr);
    ~OXLevel() override;

    OX_CLASSID GetClassID() override;

    OXScene* GetCurrentScene() const { return m_CurrentScene; }
    // Restarts the scripts of the level's behavioural objects and clears
    // the reset mark.
    void ActivateAllScript();
    // Sets the reset mark.
    void Reset() { m_ResetPending = 1; }
    int IsResetPending() const { return m_ResetPending; }
    // Records a scene that the next PreProcess launches (null: none).
    void SetNextActiveScene(OXScene* scene, uint32_t activityFlags, uint32_t resetFlags);
    OXERROR PreProcess();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXLevel* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OXScene* m_CurrentScene = nullptr;
    OXScene* m_NextActiveScene = nullptr;
    uint32_t m_NextActivityFlags = 0;
    uint32_t m_NextResetFlags = 0;
    int m_ResetPending = 0;
};
