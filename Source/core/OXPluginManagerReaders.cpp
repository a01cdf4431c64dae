// The reader side of the plug-in manager: readers by extension and GUID,
// whole files through model readers, and the plug-ins a saved file needs.
#include "OXPluginManager.h"

#include "OXBitmapReader.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXModelReader.h"
#include "OXMovieReader.h"
#include "OXObjectDeclaration.h"
#include "OXSoundReader.h"
#include "OXUtilities.h"

namespace {

// Category values double as indexes into m_PluginCategories.
constexpr int BuildingBlocksCategory = OX_PLUGIN_BUILDINGBLOCKS;
constexpr int ManagersCategory = OX_PLUGIN_MANAGER;
// Texture save option: saved through the bitmap reader of a save format.
constexpr OX_TEXTURE_SAVEOPTIONS SaveThroughFormat = 2;

} // namespace

// Walks the category in order and gives the first entry whose library is loaded and whose
// extension matches, so the order decides between two readers of one extension. A category out of
// range or no match gives null.
OXPluginEntry* OXPluginManager::FindReaderEntry(int category, const OXFileExtension& extension) const
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return nullptr;
    for (OXPluginEntry* entry : m_PluginCategories[category].Entries)
        if (IsLibraryLoaded(*entry) && entry->Info.Extension.Matches(extension))
            return entry;
    return nullptr;
}

// Tries the entry with the preferred GUID first, then falls back to the extension when that GUID
// is not given, not found or yields no reader. The caller has to release the reader it gets, as
// Load and Save do.
OXDataReader* OXPluginManager::CreateReader(int category, const OXFileExtension& extension,
                                            const OXGUID* preferredGuid)
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return nullptr;
    if (preferredGuid) {
        for (OXPluginEntry* entry : m_PluginCategories[category].Entries) {
            if (entry->Info.Guid != *preferredGuid)
                continue;
            if (entry->ReaderData && entry->ReaderData->CreateReader)
                if (OXDataReader* reader = entry->ReaderData->CreateReader(entry->InfoIndex))
                    return reader;
            // The first entry with the GUID settles this step, even when it made no reader.
            break;
        }
    }
    // Only the first match is asked: if its factory is missing or gives null, later entries for
    // the same extension are not tried.
    const OXPluginEntry* entry = FindReaderEntry(category, extension);
    if (!entry || !entry->ReaderData || !entry->ReaderData->CreateReader)
        return nullptr;
    return entry->ReaderData->CreateReader(entry->InfoIndex);
}

OXBitmapReader* OXPluginManager::GetBitmapReader(const OXFileExtension& extension, const OXGUID* preferredGuid)
{
    // The cast is unchecked and relies on the category: an entry listed under bitmap readers must
    // create an OXBitmapReader. The sound, model and movie getters depend on their categories in
    // the same way.
    return static_cast<OXBitmapReader*>(CreateReader(OX_PLUGIN_BITMAPREADER, extension, preferredGuid));
}

OXSoundReader* OXPluginManager::GetSoundReader(const OXFileExtension& extension, const OXGUID* preferredGuid)
{
    return static_cast<OXSoundReader*>(CreateReader(OX_PLUGIN_SOUNDREADER, extension, preferredGuid));
}

OXModelReader* OXPluginManager::GetModelReader(const OXFileExtension& extension, const OXGUID* preferredGuid)
{
    return static_cast<OXModelReader*>(CreateReader(OX_PLUGIN_MODELREADER, extension, preferredGuid));
}

OXMovieReader* OXPluginManager::GetMovieReader(const OXFileExtension& extension, const OXGUID* preferredGuid)
{
    return static_cast<OXMovieReader*>(CreateReader(OX_PLUGIN_MOVIEREADER, extension, preferredGuid));
}

// Picks a model reader by GUID or file extension, lets it load the file and releases it. With no
// reader the result is OXERR_NOLOADPLUGIN. A null context or file name returns at once and leaves
// the context's load settings as they were.
OXERROR OXPluginManager::Load(OXContext* context, const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags,
                              OXCharacter* character, const OXGUID* readerGuid)
{
    if (!context || !fileName)
        return OXERR_INVALIDPARAMETER;
    // Both answers start at 0 for each load, so none is carried over from an earlier one.
    context->m_RememberedObjectAnswer = 0;
    context->m_RememberedResourceAnswer = 0;
    OXERROR result = OXERR_NOLOADPLUGIN;
    if (OXModelReader* reader = GetModelReader(OXFileExtension::FromFileName(fileName), readerGuid)) {
        result = reader->Load(context, fileName, list, flags, character);
        reader->Release();
    }
    // Load settings a host made for this load do not outlive it.
    context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);
    // Reached on failure too, since a reader's error is held in result and returned only after
    // this.
    context->SetUserLoadCallback(nullptr, nullptr);
    return result;
}

OXERROR OXPluginManager::Save(OXContext* context, const char* fileName, OXObjectArray* list, uint32_t saveFlags,
                              const OXGUID* readerGuid)
{
    if (!context || !fileName)
        return OXERR_INVALIDPARAMETER;
    OXModelReader* reader = GetModelReader(OXFileExtension::FromFileName(fileName), readerGuid);
    if (!reader)
        return OXERR_NOSAVEPLUGIN;
    // This code covers two cases: no reader was found, or the reader found lacks
    // OX_READER_CANSAVE.
    OXERROR result = OXERR_NOSAVEPLUGIN;
    if (reader->GetReaderFlags() & OX_READER_CANSAVE)
        result = reader->Save(context, fileName, list, saveFlags);
    // Needed on both paths, because the reader was created for this call whether or not it can
    // save.
    reader->Release();
    return result;
}

// Works in two steps: the sources first mark entries as needed, then the marked entries of each
// category are gathered into one record. Since a mark is a flag on the entry, a plug-in named by
// several sources is still listed once.
void OXPluginManager::ComputeDependenciesList(OXContext* context, const OXFileDependencySources& sources,
                                              XClassArray<OXPluginDependencies>& dependencies)
{
    // Marks left by an earlier call would otherwise add plug-ins that this file does not need.
    for (OXPluginCategory& category : m_PluginCategories)
        for (OXPluginEntry* entry : category.Entries)
            entry->NeededByFile = 0;

    static const int includedFileCategories[] = { OX_PLUGIN_BITMAPREADER, OX_PLUGIN_SOUNDREADER,
                                                  OX_PLUGIN_MOVIEREADER };
    // Each included file marks at most one reader: its extension is tried as bitmap, then sound,
    // then movie, and the first match ends the search. A file that no loaded reader matches marks
    // nothing.
    for (const XString& fileName : sources.IncludedFiles) {
        const OXFileExtension extension = OXFileExtension::FromFileName(fileName.CStr());
        for (int category : includedFileCategories) {
            if (OXPluginEntry* entry = FindReaderEntry(category, extension)) {
                entry->NeededByFile = 1;
                break;
            }
        }
    }

    for (const OXPluginInfo* reader : sources.UsedReaders)
        if (reader)
            MarkComponentAsNeeded(reader->Guid, reader->Type);
    for (const OXGUID& readerGuid : sources.SaveFormatReaders)
        MarkComponentAsNeeded(readerGuid, OX_PLUGIN_BITMAPREADER);
    // The global format counts only when the file uses it and textures are saved through a format.
    // A null context skips this source and leaves the others in force.
    if (sources.UsesGlobalImageFormat && context && context->GetGlobalImagesSaveOptions() == SaveThroughFormat)
        if (const OXBitmapProperties* format = context->GetGlobalImagesSaveFormat())
            MarkComponentAsNeeded(format->m_ReaderGuid, OX_PLUGIN_BITMAPREADER);

    // These are entries already, so they are marked directly without a GUID lookup.
    for (OXPluginEntry* creator : sources.TypeCreators)
        if (creator)
            creator->NeededByFile = 1;

    XArray<OXGUID> usedDeclarations;
    // A prototype with no registered declaration is skipped and adds neither a plug-in nor a
    // manager.
    for (const OXGUID& prototypeGuid : sources.PrototypeGuids) {
        const OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(prototypeGuid);
        if (!declaration)
            continue;
        // Several prototypes can lead to the same declaration; its GUID is kept once.
        usedDeclarations.AddIfNotHere(declaration->GetGuid());
        if (OXPluginEntry* library = GetPluginInfo(BuildingBlocksCategory, declaration->GetPluginIndex()))
            library->NeededByFile = 1;
        // Managers that a building block relies on are needed even if the file does not name them
        // itself.
        for (int index = 0; index < declaration->GetManagerNeededCount(); ++index)
            MarkComponentAsNeeded(declaration->GetManagerNeeded(index), ManagersCategory);
    }

    for (const OXGUID& managerGuid : sources.ManagerGuids)
        MarkComponentAsNeeded(managerGuid, ManagersCategory);

    // The caller's array is replaced, not extended.
    dependencies.Clear();
    for (int category = 0; category < m_PluginCategories.Size(); ++category) {
        OXPluginDependencies record;
        // The record keeps its category index, because categories without needed plug-ins are left
        // out and a position in the result says nothing about the category.
        record.Category = category;
        for (const OXPluginEntry* entry : m_PluginCategories[category].Entries)
            if (entry->NeededByFile)
                record.Guids.PushBack(entry->Info.Guid);
        // This category also lists the declarations used, after its plug-ins: one marked plug-in
        // and two declarations give a record of three GUIDs. It is found by its name, so renaming
        // the category would drop the declarations.
        if (m_PluginCategories[category].Name.ICompare("BuildingBlocks") == 0)
            for (const OXGUID& declarationGuid : usedDeclarations)
                record.Guids.PushBack(declarationGuid);
        if (!record.Guids.IsEmpty())
            dependencies.PushBack(record);
    }
}
