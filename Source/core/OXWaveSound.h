/*
 * Declares a class one level below OXSound. It has its own m_ClassID, which hides the inherited
 * one, so each class registers and casts under its own id.
 */
#pragma once
// A sound of sampled wave data.
#include "OXSound.h"

class OXWaveSound : public OXSound
{
public:
    explicit OXWaveSound(OXContext* context, const char* name = nullptr);
    ~OXWaveSound() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXWaveSound* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
