#pragma once
// A sound whose file is a MIDI sequence, played by the MIDI manager when one
// is registered. Without it every play operation answers OXERR_NODATA and
// every query 0; the file name still loads, saves and copies.
#include <cstdint>

#include "OXSound.h"

class OXMidiOutManager;

class OXMidiSound : public OXSound
{
public:
    explicit OXMidiSound(OXContext* context, const char* name = nullptr);
    ~OXMidiSound() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;

    OXERROR SetSoundFileName(const char* name);
    OXERROR Play();
    OXERROR Stop();
    OXERROR Pause(int pause = 1);
    int IsPlaying();
    int IsPaused();
    uint32_t GetCurrentPos();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXMidiSound* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OXMidiOutManager* m_MidiManager = nullptr;
    void* m_MidiHandle = nullptr;
};
