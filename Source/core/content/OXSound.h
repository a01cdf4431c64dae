#pragma once
// Common base of wave and MIDI sounds: the sound's file name and how the file
// travels with a saved composition.
#include "OXBeObject.h"

constexpr OX_SOUND_SAVEOPTIONS OX_SOUND_EXTERNAL = 0;  // only the file name is saved
constexpr OX_SOUND_SAVEOPTIONS OX_SOUND_INCLUDED = 1;  // the file is included in the composition
constexpr OX_SOUND_SAVEOPTIONS OX_SOUND_USEGLOBAL = 2; // the context's global option decides

class OXSound : public OXBeObject
{
public:
    explicit OXSound(OXContext* context, const char* name = nullptr);
    ~OXSound() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    OX_SOUND_SAVEOPTIONS GetSaveOptions() const { return m_SaveOptions; }
    void SetSaveOptions(OX_SOUND_SAVEOPTIONS options) { m_SaveOptions = options; }
    const char* GetSoundFileName() const { return m_FileName; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXSound* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    // Takes a copy; null clears the name.
    void StoreFileName(const char* name);

    char* m_FileName = nullptr; // owned (OXStrdup)
    OX_SOUND_SAVEOPTIONS m_SaveOptions = OX_SOUND_USEGLOBAL;
};
