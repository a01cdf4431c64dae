/*
 * Declares a sound class with no fields of its own, only a class id and the functions that create,
 * register and cast it.
 */
#pragma once
// A sound of MIDI data.
#include "OXSound.h"

class OXMidiSound : public OXSound
{
public:
    explicit OXMidiSound(OXContext* context, const char* name = nullptr);
    ~OXMidiSound() override;

    // Overridden so that a call through a base pointer still gives this class's id.
    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXMidiSound* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
