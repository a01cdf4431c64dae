/*
 * Stores a sound's file name and save option, and moves both through save, load and copy.
 * StoreFileName is the one place that replaces the owned name, and Load and Copy go through it.
 * Save writes the name without folders, and hands the file itself to the composition when the
 * effective option asks for it.
 */
#include "OXSound.h"

#include <cstring>
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXPathManager.h"
#include "OXPathSplitter.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "XString.h"

OX_CLASSID OXSound::m_ClassID = 24;

namespace {

constexpr uint32_t FileNameIdentifier = 0x1000;

// The stored name carries no folders: the sound paths find the file again.
XString LeafName(const char* fileName)
{
    // Name and extension are joined with nothing between them, so the extension must bring its own
    // dot. A null name gives an empty string.
    XString leaf;
    if (!fileName)
        return leaf;
    const OXPathSplitter split(fileName);
    leaf << split.GetName() << split.GetExtension();
    return leaf;
}

} // namespace

OXSound::OXSound(OXContext* context, const char* name) : OXBeObject(context, name) {}

OXSound::~OXSound() { OXDeletePointer(m_FileName); }

OX_CLASSID OXSound::GetClassID() { return m_ClassID; }

void OXSound::StoreFileName(const char* name)
{
    // The old name is freed before the new one is copied, so the argument must not point into this
    // object's own m_FileName.
    OXDeletePointer(m_FileName);
    m_FileName = name ? OXStrdup(name) : nullptr;
}

OXStateChunk* OXSound::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXBeObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    // Without a derived chunk the base class data is still returned, so it is not lost.
    if (!chunk)
        return base;
    // The global option is resolved in a local only. m_SaveOptions is written unchanged below, so
    // a sound that follows the global option still does so after loading.
    OX_SOUND_SAVEOPTIONS effective = m_SaveOptions;
    if (effective == OX_SOUND_USEGLOBAL && m_Context)
        effective = m_Context->GetGlobalSoundsSaveOptions();
    // The file is included under its full stored name, not the leaf written to the chunk.
    if (file && effective == OX_SOUND_INCLUDED && m_FileName)
        file->IncludeFile(m_FileName, OX_SOUND_PATH_IDX);
    // Load reads the option and then the name after this identifier, so the order must match.
    chunk->WriteIdentifier(FileNameIdentifier);
    chunk->WriteDword(static_cast<uint32_t>(m_SaveOptions));
    const XString leaf = LeafName(m_FileName);
    chunk->WriteString(m_FileName ? leaf.CStr() : nullptr);
    // GetClassID is virtual: a derived sound answers another id and still has data to append, so
    // its chunk is left open.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR OXSound::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXBeObject::Load(chunk, file);
    // If the identifier is absent, the current option and name stay as they are.
    if (chunk->SeekIdentifier(FileNameIdentifier)) {
        m_SaveOptions = static_cast<OX_SOUND_SAVEOPTIONS>(chunk->ReadDword());
        XString stored;
        chunk->ReadString(stored);
        StoreFileName(stored.IsEmpty() ? nullptr : stored.CStr());
    }
    return OX_OK;
}

int OXSound::GetMemoryOccupation()
{
    int size = OXBeObject::GetMemoryOccupation() + 16;
    // The extra byte is the terminator: "theme.wav" counts 9 + 1 = 10.
    if (m_FileName)
        size += static_cast<int>(std::strlen(m_FileName)) + 1;
    return size;
}

// Every sound copies its file name, whether or not it can play it.
OXERROR OXSound::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    OXSound* source = OXSound::Cast(&sourceObject);
    // Copying onto itself must stop here, because StoreFileName would free the very name it is
    // about to duplicate.
    if (!source || source == this)
        return OX_OK;
    StoreFileName(source->m_FileName);
    m_SaveOptions = source->m_SaveOptions;
    return OX_OK;
}

OXObject* OXSound::CreateInstance(OXContext* context) { return new (std::nothrow) OXSound(context); }

const char* OXSound::GetClassNameA() { return "Sound"; }

void OXSound::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x40194410, 0x3A773F80));
}

// The class adds no dependency options of its own.
const char* OXSound::GetDependencies(int index, int mode) { return OXBeObject::GetDependencies(index, mode); }

int OXSound::GetDependenciesCount(int mode) { return OXBeObject::GetDependenciesCount(mode); }

OXSound* OXSound::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXSound*>(object) : nullptr;
}
