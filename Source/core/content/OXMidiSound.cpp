/*
 * Plays a MIDI file through the MIDI manager registered with the context. The constructor asks
 * that manager for a handle, the play, stop, pause and query methods pass the handle back to it,
 * and the destructor returns it. SetSoundFileName is the single route by which a file reaches the
 * manager, and Load ends there too. The stored name therefore stays in the base class whether or
 * not a manager exists.
 */
#include "OXMidiSound.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMidiOutManager.h"
#include "OXPathManager.h"
#include "OXStateChunk.h"
#include "XString.h"

OX_CLASSID OXMidiSound::m_ClassID = 26;

namespace {

constexpr uint32_t OldFileNameIdentifier = 0x100000;
// Flag bits that ask for the class's own chunk without a file.
constexpr uint32_t StateSaveFlags = 0x0FF00000;

} // namespace

OXMidiSound::OXMidiSound(OXContext* context, const char* name) : OXSound(context, name)
{
    // Without a context there is no manager to look up, so the object is built with a null manager
    // and the methods below take their fallback answers.
    if (!context)
        return;
    m_MidiManager = static_cast<OXMidiOutManager*>(context->GetManagerByGuid(MIDI_MANAGER_GUID));
    if (m_MidiManager)
        m_MidiHandle = m_MidiManager->CreateMidiHandle(context->GetMainWindow());
}

OXMidiSound::~OXMidiSound()
{
    if (m_MidiManager)
        m_MidiManager->DeleteMidiHandle(m_MidiHandle);
}

OX_CLASSID OXMidiSound::GetClassID() { return m_ClassID; }

OXERROR OXMidiSound::SetSoundFileName(const char* name)
{
    XString resolved(name ? name : "");
    if (OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr)
        paths->ResolveFileName(resolved, OX_SOUND_PATH_IDX);
    // The name is stored before the manager is checked, so it is kept even when the call answers
    // OXERR_NODATA.
    StoreFileName(resolved.CStr());
    if (!m_MidiManager)
        return OXERR_NODATA;
    return m_MidiManager->SetFileName(m_MidiHandle, m_FileName);
}

OXERROR OXMidiSound::Play() { return m_MidiManager ? m_MidiManager->Play(m_MidiHandle) : OXERR_NODATA; }

OXERROR OXMidiSound::Stop() { return m_MidiManager ? m_MidiManager->Stop(m_MidiHandle) : OXERR_NODATA; }

OXERROR OXMidiSound::Pause(int pause)
{
    if (!m_MidiManager)
        return OXERR_NODATA;
    return pause ? m_MidiManager->Pause(m_MidiHandle, 1) : m_MidiManager->Resume(m_MidiHandle, 0);
}

int OXMidiSound::IsPlaying() { return m_MidiManager ? m_MidiManager->IsPlaying(m_MidiHandle) : 0; }

int OXMidiSound::IsPaused() { return m_MidiManager ? m_MidiManager->IsPaused(m_MidiHandle) : 0; }

uint32_t OXMidiSound::GetCurrentPos()
{
    if (!m_MidiManager)
        return 0;
    // Starts at 0 so that a defined value is converted even if the manager writes nothing.
    uint32_t rawPosition = 0;
    m_MidiManager->GetRawPosition(m_MidiHandle, &rawPosition);
    return m_MidiManager->ConvertPosition(m_MidiHandle, rawPosition);
}

OXStateChunk* OXMidiSound::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXSound::Save(file, flags);
    // A save to memory with none of the StateSaveFlags bits set adds no section of its own and
    // hands back the base chunk.
    if (!file && !(flags & StateSaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // Objects of exactly this class finish the chunk here. For a derived class it stays open,
    // because that class still has its own data to append.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR OXMidiSound::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXSound::Load(chunk, file);
    // The name is handed to the MIDI manager again either way.
    XString name(m_FileName ? m_FileName : "");
    // A name stored under this identifier replaces the one the base class has just loaded.
    if (chunk->SeekIdentifier(OldFileNameIdentifier))
        chunk->ReadString(name);
    // The result is dropped on purpose of loading: a missing manager does not make Load fail.
    SetSoundFileName(name.CStr());
    return OX_OK;
}

int OXMidiSound::GetMemoryOccupation() { return OXSound::GetMemoryOccupation() + 16; }

OXObject* OXMidiSound::CreateInstance(OXContext* context) { return new (std::nothrow) OXMidiSound(context); }

const char* OXMidiSound::GetClassNameA() { return "Midi Sound"; }

void OXMidiSound::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4B81218B, 0x2EB7145E));
}

// The class adds no dependency options of its own.
const char* OXMidiSound::GetDependencies(int index, int mode) { return OXSound::GetDependencies(index, mode); }

int OXMidiSound::GetDependenciesCount(int mode) { return OXSound::GetDependenciesCount(mode); }

OXMidiSound* OXMidiSound::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXMidiSound*>(object) : nullptr;
}
