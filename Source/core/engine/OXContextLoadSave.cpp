// Loading and saving entry points of the context, the settings the file
// writer and the savers read, and the header summary of a file.
#include <cstring>
#include <new>

#include "NuMemoryMappedFile.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXGlobals.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXUtilities.h"

namespace {

// This value refers a texture to the global setting, so the global setting itself must never hold
// it; SetGlobalImagesSaveOptions refuses it. The sound value below follows the same rule.
constexpr OX_TEXTURE_SAVEOPTIONS TextureUseGlobalSaveOptions = 3;
constexpr OX_SOUND_SAVEOPTIONS SoundUseGlobalSaveOptions = 2;
constexpr char CompositionExtension[] = ".olc";
// Load flags of an animation loaded onto a character.
constexpr OX_LOAD_FLAGS AnimationLoadFlags = 0x1;
// The dynamic variant is the plain flag 0x1 with bit 0x10 added.
constexpr OX_LOAD_FLAGS DynamicAnimationLoadFlags = 0x11;
// sizeof counts the terminator, so ".olc" gives 5 - 1 = 4.
constexpr size_t CompositionExtensionLength = sizeof(CompositionExtension) - 1;

// Anything without the magic is not one of our files, and its words would
// be reported as counts and sizes.
OXERROR ReadFileInfo(const void* buffer, uint64_t size, OXFileInfo* fileInfo)
{
    // The size must be checked first, since the magic and the header are then read straight from
    // the buffer.
    if (size < static_cast<uint64_t>(OXFileHeaderSize))
        return OXERR_INVALIDFILE;
    if (std::memcmp(buffer, OXFileMagic, OXFileMagicCheckedLength) != 0)
        return OXERR_INVALIDFILE;
    OXFileFormat::FillFileInfo(OXFileFormat::ParseHeader(buffer), size, *fileInfo);
    return OX_OK;
}

// The listed objects and everything they take along under the set, each
// once, in the order the gathering gives them.
OXERROR SaveWithDependencies(OXContext* context, const char* fileName, OXObjectArray* list, uint32_t saveFlags,
                             OXDependencies* dependencies, OXGUID* readerGuid)
{
    OXObjectArray* gatheredList = CreateOXObjectArray();
    if (!gatheredList)
        return OXERR_OUTOFMEMORY;
    OXDependenciesContext gathering(context);
    gathering.SetOperationMode(OX_DEPENDENCIES_SAVE);
    // The set must be in force before objects are added and prepared, and it is withdrawn only
    // after the gathered ids have been copied out.
    gathering.StartDependencies(dependencies);
    if (list) {
        XArray<OX_ID> ids;
        // The walk uses the list's own cursor and leaves it at the end. A null list simply adds no
        // objects.
        for (list->Reset(); !list->EndOfList(); list->Next())
            ids.PushBack(list->GetDataId());
        gathering.AddObjects(ids.Begin(), ids.Size());
    }
    // The count is read again on each turn, so the loop does not rely on it staying fixed while
    // PrepareObject runs.
    for (int index = 0; index < gathering.GetObjectsCount(); ++index)
        gathering.PrepareObject(gathering.GetObjects(index));
    const XObjectArray gathered = gathering.FillDependencies();
    for (const OX_ID id : gathered)
        gatheredList->InsertRear(id);
    gathering.StopDependencies();
    const OXERROR result = OXGetPluginManager()->Save(context, fileName, gatheredList, saveFlags, readerGuid);
    // The temporary list belongs to this function and is freed whether or not the save succeeded.
    DeleteOXObjectArray(gatheredList);
    return result;
}

// The file's own answer is returned; the animations it read go to the
// character (none for a plain load) whatever that answer.
OXERROR LoadFromMemory(OXContext* context, int bufferSize, void* buffer, OXObjectArray* list, OX_LOAD_FLAGS flags,
                       OXCharacter* character)
{
    if (!buffer || !list)
        return OXERR_INVALIDPARAMETER;
    OXFile* file = context->CreateOXFile();
    if (!file)
        return OXERR_INVALIDFILE;
    const OXERROR result = file->Load(buffer, bufferSize, list, flags);
    // The animations must be handed over before DeleteOXFile destroys the file that read them.
    file->UpdateAndApplyAnimationsTo(character);
    context->DeleteOXFile(file);
    return result;
}

} // namespace

OXERROR OXContext::Load(const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags, OXGUID* readerGuid)
{
    if (!fileName)
        return OXERR_INVALIDPARAMETER;
    // The name is recorded before the load starts, so it stays set even when the load fails.
    m_LastFileLoaded = fileName;
    return OXGetPluginManager()->Load(this, fileName, list, flags, nullptr, readerGuid);
}

// A file image in memory has no extension to choose a reader by: it is
// read as one of the engine's own files.
OXERROR OXContext::Load(int bufferSize, void* buffer, OXObjectArray* list, OX_LOAD_FLAGS flags)
{
    return LoadFromMemory(this, bufferSize, buffer, list, flags, nullptr);
}

OXERROR OXContext::LoadAnimationOnCharacter(int bufferSize, void* buffer, OXObjectArray* list, OXCharacter* character,
                                            int dynamic)
{
    return LoadFromMemory(this, bufferSize, buffer, list, dynamic ? DynamicAnimationLoadFlags : AnimationLoadFlags,
                          character);
}

OXERROR OXContext::LoadAnimationOnCharacter(const char* fileName, OXObjectArray* list, OXCharacter* character,
                                            OXGUID* readerGuid, int dynamic)
{
    // Unlike Load, this route leaves m_LastFileLoaded as it was. The character goes to the plugin
    // manager, while the memory variant applies the animations itself through LoadFromMemory.
    const OX_LOAD_FLAGS flags = dynamic ? DynamicAnimationLoadFlags : AnimationLoadFlags;
    return OXGetPluginManager()->Load(this, fileName, list, flags, character, readerGuid);
}

OXERROR OXContext::Save(const char* fileName, OXObjectArray* list, uint32_t saveFlags, OXDependencies* dependencies,
                        OXGUID* readerGuid)
{
    // Without a dependency set the list is saved exactly as given, with nothing gathered around
    // it.
    if (dependencies)
        return SaveWithDependencies(this, fileName, list, saveFlags, dependencies, readerGuid);
    return OXGetPluginManager()->Save(this, fileName, list, saveFlags, readerGuid);
}

OXERROR OXContext::GetFileInfo(int bufferSize, void* buffer, OXFileInfo* fileInfo)
{
    if (!buffer || !fileInfo)
        return OXERR_INVALIDPARAMETER;
    // The size is signed here and is cast to unsigned below, where a negative value would read as
    // a huge one and pass ReadFileInfo's own size check.
    if (bufferSize < OXFileHeaderSize)
        return OXERR_INVALIDFILE;
    return ReadFileInfo(buffer, static_cast<uint64_t>(bufferSize), fileInfo);
}

OXERROR OXContext::GetFileInfo(const char* fileName, OXFileInfo* fileInfo)
{
    if (!fileInfo)
        return OXERR_INVALIDPARAMETER;
    // A missing file name is reported as an invalid file, while a missing fileInfo is an invalid
    // parameter.
    if (!fileName)
        return OXERR_INVALIDFILE;
    // The mapping lives until this function returns, so the header must be read into fileInfo
    // before then.
    const NuMemoryMappedFile file(fileName);
    if (!file.IsValid())
        return OXERR_INVALIDFILE;
    return ReadFileInfo(file.GetBase(), file.GetFileSize(), fileInfo);
}

// Allocation failure gives null instead of an exception, so callers must test the result. The file
// is to be released through DeleteOXFile.
OXFile* OXContext::CreateOXFile() { return new (std::nothrow) OXFile(this); }

OXERROR OXContext::DeleteOXFile(OXFile* file)
{
    if (!file)
        return OXERR_INVALIDPARAMETER;
    delete file;
    return OX_OK;
}

void OXContext::SetCompressionLevel(int level)
{
    // A level outside 1 to 9 is ignored, not clamped: after 5, a request for 12 leaves 5.
    if (level >= 1 && level <= 9)
        m_CompressionLevel = level;
}

void OXContext::SetGlobalImagesSaveFormat(OXBitmapProperties* format)
{
    if (!format || format->m_Size == 0)
        return;
    // The copy is made before the old format is freed. A failed copy therefore keeps the old
    // setting, and the caller may even pass the current format itself.
    OXBitmapProperties* copy = OXCopyBitmapProperties(format);
    if (!copy)
        return;
    OXDeletePointer(m_GlobalImagesSaveFormat);
    m_GlobalImagesSaveFormat = copy;
}

void OXContext::SetGlobalImagesSaveOptions(OX_TEXTURE_SAVEOPTIONS options)
{
    // Storing the "use global" value here would make the global setting refer to itself, so the
    // previous value is kept.
    if (options != TextureUseGlobalSaveOptions)
        m_GlobalImagesSaveOptions = options;
}

void OXContext::SetGlobalSoundsSaveOptions(OX_SOUND_SAVEOPTIONS options)
{
    if (options != SoundUseGlobalSaveOptions)
        m_GlobalSoundsSaveOptions = options;
}

void OXContext::SetLastOlcLoaded(const char* fileName)
{
    if (!fileName)
        return;
    const size_t length = std::strlen(fileName);
    // A name needs at least one character before the extension: ".olc" has length 4 and is
    // refused, "a.olc" has 5 and goes on. The check also keeps the subtraction below from going
    // under zero.
    if (length <= CompositionExtensionLength)
        return;
    // The comparison is case-sensitive, so "a.OLC" leaves the last recorded name unchanged.
    if (std::strcmp(fileName + length - CompositionExtensionLength, CompositionExtension) != 0)
        return;
    m_LastOlcLoaded = fileName;
}

void OXContext::SetLumivoreVersion(OX_LUMIVORE_VERSION edition, uint32_t build)
{
    m_Edition = edition;
    m_Build = build;
    // The edition is stored twice, so a change to one member must be matched in the other.
    m_PVInformation = edition;
}
