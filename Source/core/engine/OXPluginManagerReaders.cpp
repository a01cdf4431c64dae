// The reader side of the plug-in manager: readers by extension and GUID,
// whole files through model readers, and the plug-ins a saved file needs.
#include "OXPluginManager.h"

#include <cstring>
#include <string>

#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBitmapData.h"
#include "OXBitmapReader.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXFile.h"
#include "OXModelReader.h"
#include "OXMovieReader.h"
#include "OXObjectDeclaration.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXStructStruct.h"
#include "OXSoundReader.h"
#include "OXUtilities.h"
#include "OXWaveSound.h"

namespace {

// A plug-in type doubles as the index of its category, which is why these constants go straight
// into lookups by category index.
constexpr int BuildingBlocksCategory = OX_PLUGIN_BUILDINGBLOCKS;
constexpr int ManagersCategory = OX_PLUGIN_MANAGER;
// Texture save option: saved through the bitmap reader of a save format.
constexpr OX_TEXTURE_SAVEOPTIONS SaveThroughFormat = 2;

// Stands for "no option structure registered": UnRegisterReaderOptions writes it back when the
// structure is gone, and GetReaderOptionData returns null on it.
constexpr OXGUID NoOptions(0, 0);

// One reader option text: "kind:name" or "kind:name:values".
struct ReaderOption
{
    std::string Kind;
    std::string Name;
    std::string Values;
};

// The first two colons split the text and later ones stay in the values: "Enum:Mode:A:B" gives
// kind "Enum", name "Mode" and values "A:B", while "Float:Scale" gives empty values. A null text
// or one without a colon returns false and leaves the option as it was.
bool ParseReaderOption(const char* text, ReaderOption& option)
{
    if (!text)
        return false;
    const std::string whole(text);
    const size_t kindEnd = whole.find(':');
    if (kindEnd == std::string::npos)
        return false;
    option.Kind = whole.substr(0, kindEnd);
    const size_t nameEnd = whole.find(':', kindEnd + 1);
    if (nameEnd == std::string::npos) {
        option.Name = whole.substr(kindEnd + 1);
        option.Values.clear();
    } else {
        option.Name = whole.substr(kindEnd + 1, nameEnd - kindEnd - 1);
        option.Values = whole.substr(nameEnd + 1);
    }
    return true;
}

// The flag is added to those the type already has, and a type the manager does not know is left
// alone.
void HideType(OXParameterManager& parameters, OXGUID type)
{
    if (OXParameterTypeDesc* description = parameters.GetParameterTypeDescription(type))
        description->TypeFlags |= OX_PTYPE_HIDDEN;
}

// The ids of a structure parameter's members, never more than its value holds.
XArray<OX_ID> StructureMemberIds(OXParameter& parameter, const OXStructStruct& structure)
{
    // The count is the smaller of what the value holds and what the structure declares: if an id
    // takes 4 bytes, a 12-byte value of a four-member structure gives three ids. A parameter
    // without a value gives an empty list. The ids are not resolved here, so callers must cope
    // with one that yields no parameter.
    XArray<OX_ID> ids;
    const auto* held = static_cast<const OX_ID*>(parameter.GetReadDataPtr(0));
    int count = parameter.GetDataSize() / static_cast<int>(sizeof(OX_ID));
    if (count > structure.Count)
        count = structure.Count;
    for (int index = 0; held && index < count; ++index)
        ids.PushBack(held[index]);
    return ids;
}

// Null covers a missing context, a missing parameter and a type that is no structure.
// SetReaderOptionData relies on this: once it has a structure, it uses both context and parameter
// without testing them again.
OXStructStruct* StructureOf(OXContext* context, OXParameter* parameter)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    return parameters && parameter ? parameters->GetStructDescByType(parameter->GetType()) : nullptr;
}

// Objects of one exact class in the file's table.
template <class Visit>
void ForEachFileObject(OXFile& file, OX_CLASSID classId, Visit visit)
{
    // The class id is an index into the table, so a class beyond the table's end counts as having
    // no objects.
    if (classId < 0 || classId >= file.m_IndexByClassId.Size())
        return;
    OXContext* context = file.GetContext();
    for (const int index : file.m_IndexByClassId[classId]) {
        if (index < 0 || index >= file.m_FileObjects.Size())
            continue;
        const OXFileObject& entry = file.m_FileObjects[index];
        // With a context the object is looked up by its id, and an id that yields nothing is
        // skipped. The pointer stored in the file entry serves only when the file has no context.
        OXObject* object = context ? context->GetObjectA(entry.Object) : entry.ObjPtr;
        if (object)
            visit(object);
    }
}

// A texture's or sprite's images need the movie reader that decodes them, or
// the picture reader of the format they are saved in.
void GatherImageReaders(const OXBitmapData& images, OXFileDependencySources& sources)
{
    // A movie reader settles the matter: the save options are not looked at, even when that reader
    // gives no info.
    if (OXMovieReader* movieReader = images.GetMovieReader()) {
        if (const OXPluginInfo* info = movieReader->GetInfo())
            sources.UsedReaders.PushBack(info);
        return;
    }
    if (images.GetSaveOptions() == OX_TEXTURE_SAVE_ENCODED) {
        if (const OXBitmapProperties* format = images.GetSaveFormat())
            sources.SaveFormatReaders.PushBack(format->m_ReaderGuid);
    } else if (images.GetSaveOptions() == OX_TEXTURE_SAVE_GLOBAL) {
        // Only a flag is kept here, since the global setting belongs to the context;
        // ComputeDependenciesList looks it up once for all images that follow it.
        sources.UsesGlobalImageFormat = 1;
    }
}

void GatherReaders(OXFile& file, OXFileDependencySources& sources)
{
    // The file's table is by exact class, so textures and sprites have to be visited one after the
    // other. The cast checks the object itself and passes over one that carries no image data.
    for (const OX_CLASSID classId : { OXCID_TEXTURE, OXCID_SPRITE }) {
        ForEachFileObject(file, classId, [&](OXObject* object) {
            if (const auto* images = dynamic_cast<const OXBitmapData*>(object))
                GatherImageReaders(*images, sources);
        });
    }
    ForEachFileObject(file, OXCID_WAVESOUND, [&](OXObject* object) {
        // The unchecked cast rests on the table listing wave sounds alone under this class id. A
        // sound without a reader adds nothing.
        OXSoundReader* reader = static_cast<OXWaveSound*>(object)->GetReader();
        if (const OXPluginInfo* info = reader ? reader->GetInfo() : nullptr)
            sources.UsedReaders.PushBack(info);
    });
}

// Input parameters take their type from the output they read, so they
// need no creator of their own.
void GatherTypeCreators(OXFile& file, OXFileDependencySources& sources)
{
    OXContext* context = file.GetContext();
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (parameters) {
        for (const OX_CLASSID classId : { OXCID_PARAMETERLOCAL, OXCID_PARAMETEROUT, OXCID_PARAMETER }) {
            ForEachFileObject(file, classId, [&](OXObject* object) {
                const OXParameterTypeDesc* type =
                    parameters->GetParameterTypeDescription(static_cast<OXParameter*>(object)->GetType());
                // A type with no creator entry adds no dependency. The same creator may be
                // gathered many times, which does no harm because it ends up as a mark on the
                // entry.
                if (type && type->CreatorPlugin)
                    sources.TypeCreators.PushBack(type->CreatorPlugin);
            });
        }
    }
    OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
    if (!attributes)
        return;
    // The bits are indexed by attribute type. The loop ends at the shorter of the two, so a type
    // registered beyond the end of the bit array counts as not saved.
    const XBitArray& saved = attributes->GetSavedAttributeTypes();
    for (int type = 0; type < attributes->GetAttributeCount() && type < saved.Size(); ++type)
        if (saved.IsSet(type))
            if (OXPluginEntry* creator = attributes->GetCreatorDll(type))
                sources.TypeCreators.PushBack(creator);
}

void GatherPrototypes(OXFile& file, OXFileDependencySources& sources)
{
    ForEachFileObject(file, OXCID_BEHAVIOR, [&](OXObject* object) {
        auto* behavior = static_cast<OXBehavior*>(object);
        // Behaviours without this flag are passed over. Several behaviours may share one
        // prototype; the repeats are dropped when the dependency lists are built.
        if (behavior->GetFlags() & OXBEHAVIOR_PROTOTYPE)
            sources.PrototypeGuids.PushBack(behavior->GetPrototypeGuid());
    });
}

} // namespace

OXPluginEntry* OXPluginManager::FindReaderEntry(int category, const OXFileExtension& extension) const
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return nullptr;
    // The first match in the category's order wins, so the order of the entries decides between
    // two readers of the same extension. Entries whose library is not loaded are passed over,
    // which lets a later one take the extension.
    for (OXPluginEntry* entry : m_PluginCategories[category].Entries)
        if (IsLibraryLoaded(*entry) && entry->Info.Extension.Matches(extension))
            return entry;
    return nullptr;
}

// The preferred GUID is a wish, not a demand: if the category has no such entry, or its factory is
// missing or returns null, the choice falls back to the extension. A caller that names a GUID can
// therefore receive a different reader, and null means that both ways failed.
OXDataReader* OXPluginManager::CreateReader(int category, const OXFileExtension& extension,
                                            const OXGUID* preferredGuid)
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return nullptr;
    if (preferredGuid) {
        for (OXPluginEntry* entry : m_PluginCategories[category].Entries) {
            if (entry->Info.Guid != *preferredGuid)
                continue;
            // One library may offer several readers through one factory function, so the entry's
            // own info index tells it which to make.
            if (entry->ReaderData && entry->ReaderData->CreateReader)
                if (OXDataReader* reader = entry->ReaderData->CreateReader(entry->InfoIndex))
                    return reader;
            // Only the first entry with the GUID is tried; after it fails, the search goes on by
            // extension.
            break;
        }
    }
    const OXPluginEntry* entry = FindReaderEntry(category, extension);
    if (!entry || !entry->ReaderData || !entry->ReaderData->CreateReader)
        return nullptr;
    return entry->ReaderData->CreateReader(entry->InfoIndex);
}

OXBitmapReader* OXPluginManager::GetBitmapReader(const OXFileExtension& extension, const OXGUID* preferredGuid)
{
    // The downcast is unchecked here and in the three methods below. It holds as long as the
    // factories filed in a category create readers of that category's class; a null result stays
    // null.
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

OXERROR OXPluginManager::Load(OXContext* context, const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags,
                              OXCharacter* character, const OXGUID* readerGuid)
{
    if (!context || !fileName)
        return OXERR_INVALIDPARAMETER;
    // Both answers are cleared before the reader runs, so that what an earlier load left there
    // does not decide this one. A call with a null context or file name returns before this and
    // changes nothing.
    context->m_RememberedObjectAnswer = 0;
    context->m_RememberedResourceAnswer = 0;
    // This result stands when no reader can be created for the file. The load settings below are
    // reset in that case too, so a host has to set them again before it retries.
    OXERROR result = OXERR_NOLOADPLUGIN;
    if (OXModelReader* reader = GetModelReader(OXFileExtension::FromFileName(fileName), readerGuid)) {
        result = reader->Load(context, fileName, list, flags, character);
        reader->Release();
    }
    // Load settings a host made for this load do not outlive it.
    context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);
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
    OXERROR result = OXERR_NOSAVEPLUGIN;
    // The flags can be asked only of a live reader, so it is created first and released on both
    // paths. A reader that cannot save gives the same error as having no reader at all.
    if (reader->GetReaderFlags() & OX_READER_CANSAVE)
        result = reader->Save(context, fileName, list, saveFlags);
    reader->Release();
    return result;
}

// Turns the reader's option texts into one structure type with a member per usable option, in the
// order of the texts. That order is also the layout of the option block which GetReaderOptionData
// and SetReaderOptionData walk.
void OXPluginManager::RegisterReaderOptions(OXPluginEntry& entry, OXContext* context, OXDataReader& reader)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters || !entry.ReaderData)
        return;
    std::string memberNames;
    XArray<OXGUID> memberTypes;
    for (int index = 0; index < entry.ReaderData->OptionCount; ++index) {
        ReaderOption option;
        // An unreadable text is skipped before either list grows. Names and types must stay in
        // step, because the structure pairs them by position.
        if (!ParseReaderOption(reader.GetOptionText(index), option))
            continue;
        const XString kind(option.Kind.c_str());
        OXGUID type;
        if (kind.ICompare("Flags") == 0) {
            // Flags and enums bring their own values, so each gets a fresh GUID and a new type.
            // UnRegisterReaderOptions later finds these types through the structure's members.
            type = context->GetSecureGuid();
            parameters->RegisterNewFlags(type, option.Name.c_str(), option.Values.c_str());
        } else if (kind.ICompare("Enum") == 0) {
            type = context->GetSecureGuid();
            parameters->RegisterNewEnum(type, option.Name.c_str(), option.Values.c_str());
            HideType(*parameters, type);
        } else {
            // For other kinds the text names an existing parameter type, so nothing is registered:
            // "Float:Scale" makes a member "Scale" of the type called "Float".
            type = parameters->ParameterNameToGuid(option.Kind.c_str());
        }
        memberTypes.PushBack(type);
        if (!memberNames.empty())
            memberNames += ',';
        // The names become one comma-separated string, such as "Mode,Scale", so an option name
        // must not contain a comma itself.
        memberNames += option.Name;
    }
    // The GUID is kept in the entry because it is the link back to the structure, both for
    // creating option parameters and for unregistering the type.
    entry.ReaderData->OptionsGuid = context->GetSecureGuid();
    XString structureName = entry.Info.Description;
    structureName << " Options Parameter";
    parameters->RegisterNewStructure(entry.ReaderData->OptionsGuid, structureName.CStr(), memberNames.c_str(),
                                     memberTypes);
    HideType(*parameters, entry.ReaderData->OptionsGuid);
}

// Undoes RegisterReaderOptions. It does nothing without a parameter manager, without reader data
// or when no structure is registered, so a second call after a successful one has no effect.
void OXPluginManager::UnRegisterReaderOptions(OXPluginEntry& entry, OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters || !entry.ReaderData || entry.ReaderData->OptionsGuid == NoOptions)
        return;
    const OXGUID structureType = entry.ReaderData->OptionsGuid;
    const OXStructStruct* structure =
        parameters->GetStructDescByType(parameters->ParameterGuidToType(structureType));
    if (!structure)
        return;
    // The member types are read first: the structure's record goes with it.
    XArray<OXGUID> declaredMembers;
    for (int index = 0; index < structure->Count; ++index) {
        const OXParameterTypeDesc* member = parameters->GetParameterTypeDescription(structure->MemberGuids[index]);
        // Enum and flags members are collected for removal with the structure. Members of other
        // kinds refer to types found by name, which stay registered for their other users.
        if (member && (member->TypeFlags & (OX_PTYPE_ISENUM | OX_PTYPE_ISFLAGS)))
            declaredMembers.PushBack(structure->MemberGuids[index]);
    }
    parameters->UnRegisterParameterType(structureType);
    for (const OXGUID& member : declaredMembers)
        parameters->UnRegisterParameterType(member);
    // From here on GetReaderOptionData returns null for this reader until its options are
    // registered again.
    entry.ReaderData->OptionsGuid = NoOptions;
}

const OXPluginEntry* OXPluginManager::FindOptionsEntry(const OXFileExtension& extension,
                                                       const OXGUID* readerGuid) const
{
    // Every category is searched; a match in a later one wins.
    const OXPluginEntry* found = nullptr;
    for (const OXPluginCategory& category : m_PluginCategories) {
        for (const OXPluginEntry* entry : category.Entries) {
            // A given GUID replaces the extension test altogether; unlike CreateReader, there is
            // no fallback to the extension when no entry has it.
            const bool matches =
                readerGuid ? entry->Info.Guid == *readerGuid : entry->Info.Extension.Matches(extension);
            if (matches) {
                found = entry;
                // This leaves only the inner loop, so the first match within a category counts. If
                // categories 1 and 3 both have a match, the first one of category 3 is returned.
                break;
            }
        }
    }
    return found;
}

OXParameterOut* OXPluginManager::GetReaderOptionData(OXContext* context, const void* block, int blockSize,
                                                     const OXFileExtension& extension, const OXGUID* readerGuid)
{
    const OXPluginEntry* entry = context ? FindOptionsEntry(extension, readerGuid) : nullptr;
    if (!entry || !entry->ReaderData || entry->ReaderData->OptionsGuid == NoOptions)
        return nullptr;
    OXParameterOut* parameter = context->CreateOXParameterOut("Temp", entry->ReaderData->OptionsGuid);
    if (!parameter)
        return nullptr;
    const OXStructStruct* structure = StructureOf(context, parameter);
    if (!structure) {
        // The caller will get null and so has nothing to destroy; the parameter just created must
        // go here.
        context->DestroyObject(parameter);
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    // A null block or a size of zero or less counts as no bytes. The parameter is still returned,
    // with its members at their defaults.
    const int available = bytes && blockSize > 0 ? blockSize : 0;
    int offset = 0;
    for (const OX_ID id : StructureMemberIds(*parameter, *structure)) {
        OXParameter* member = OXParameter::Cast(context->GetObjectA(id));
        if (!member)
            continue;
        const int size = member->GetDataSize();
        // Members are packed without padding, and reading stops at the first that does not fit.
        // With members of 4, 4 and 4 bytes and a block of 10, the first two are read from offsets
        // 0 and 4; the third needs 4 bytes where 2 remain and keeps its default.
        if (size > available - offset)
            break;
        void* value = member->GetWriteDataPtr();
        if (value && size > 0)
            std::memcpy(value, bytes + offset, static_cast<size_t>(size));
        // The offset moves on even if the member gave no place to write, so the members after it
        // are still read from their own bytes.
        offset += size;
    }
    return parameter;
}

// The layout comes from the parameter's own structure, so the extension and the GUID play no part.
// The work takes two passes, measuring and then writing, so that a block which is too short is
// refused before a byte of it changes.
int OXPluginManager::SetReaderOptionData(OXContext* context, void* block, int blockSize, OXParameterOut* parameter,
                                         const OXFileExtension&, const OXGUID*)
{
    const OXStructStruct* structure = StructureOf(context, parameter);
    if (!structure)
        return 0;
    XArray<OXParameter*> members;
    int needed = 0;
    for (const OX_ID id : StructureMemberIds(*parameter, *structure)) {
        if (OXParameter* member = OXParameter::Cast(context->GetObjectA(id))) {
            members.PushBack(member);
            needed += member->GetDataSize();
        }
    }
    // Members of 4, 4 and 8 bytes need 16, so a block of 12 is refused. A structure that needs no
    // bytes succeeds even with a null block.
    if (needed > 0 && (!block || needed > blockSize))
        return 0;
    auto* bytes = static_cast<uint8_t*>(block);
    int offset = 0;
    for (OXParameter* member : members) {
        const int size = member->GetDataSize();
        const void* value = member->GetReadDataPtr();
        if (size <= 0)
            continue;
        if (value)
            std::memcpy(bytes + offset, value, static_cast<size_t>(size));
        else
            std::memset(bytes + offset, 0, static_cast<size_t>(size));
        offset += size;
    }
    return 1;
}

void OXPluginManager::ComputeDependenciesList(OXContext* context, const OXFileDependencySources& sources,
                                              XClassArray<OXPluginDependencies>& dependencies)
{
    // The marks live in the shared entries and outlast a call, so those of an earlier file must be
    // cleared before this one's are set.
    for (OXPluginCategory& category : m_PluginCategories)
        for (OXPluginEntry* entry : category.Entries)
            entry->NeededByFile = 0;

    static const int includedFileCategories[] = { OX_PLUGIN_BITMAPREADER, OX_PLUGIN_SOUNDREADER,
                                                  OX_PLUGIN_MOVIEREADER };
    for (const XString& fileName : sources.IncludedFiles) {
        const OXFileExtension extension = OXFileExtension::FromFileName(fileName.CStr());
        // The order of the categories decides when an extension is known in several: a bitmap
        // reader is taken before a sound reader, and that before a movie reader. One entry is
        // marked per file, and a file that no reader matches adds nothing.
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
    // The global format matters only if some image follows the global setting and that setting
    // goes through a save format. Without a context this step is skipped.
    if (sources.UsesGlobalImageFormat && context && context->GetGlobalImagesSaveOptions() == SaveThroughFormat)
        if (const OXBitmapProperties* format = context->GetGlobalImagesSaveFormat())
            MarkComponentAsNeeded(format->m_ReaderGuid, OX_PLUGIN_BITMAPREADER);

    for (OXPluginEntry* creator : sources.TypeCreators)
        if (creator)
            creator->NeededByFile = 1;

    XArray<OXGUID> usedDeclarations;
    for (const OXGUID& prototypeGuid : sources.PrototypeGuids) {
        const OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(prototypeGuid);
        if (!declaration)
            continue;
        // The declaration's own GUID is kept besides the mark on its library, as both go into the
        // building-block record. Prototypes that share a declaration add it once.
        usedDeclarations.AddIfNotHere(declaration->GetGuid());
        // The declaration's plug-in index is a position within the building-block category, so
        // moving entries there without updating the declarations would mark the wrong library.
        if (OXPluginEntry* library = GetPluginInfo(BuildingBlocksCategory, declaration->GetPluginIndex()))
            library->NeededByFile = 1;
        // Managers the declaration asks for are needed even when the file holds no data of theirs.
        for (int index = 0; index < declaration->GetManagerNeededCount(); ++index)
            MarkComponentAsNeeded(declaration->GetManagerNeeded(index), ManagersCategory);
    }

    for (const OXGUID& managerGuid : sources.ManagerGuids)
        MarkComponentAsNeeded(managerGuid, ManagersCategory);

    dependencies.Clear();
    for (int category = 0; category < m_PluginCategories.Size(); ++category) {
        OXPluginDependencies record;
        record.Category = category;
        for (const OXPluginEntry* entry : m_PluginCategories[category].Entries)
            if (entry->NeededByFile)
                record.Guids.PushBack(entry->Info.Guid);
        // Declaration GUIDs follow the library GUIDs in the same list: one library with two used
        // declarations gives three GUIDs.
        if (m_PluginCategories[category].Name.ICompare("BuildingBlocks") == 0)
            for (const OXGUID& declarationGuid : usedDeclarations)
                record.Guids.PushBack(declarationGuid);
        // A category without GUIDs gets no record, so a record's position in the list is not its
        // category; readers must use the Category field.
        if (!record.Guids.IsEmpty())
            dependencies.PushBack(record);
    }
}

void OXPluginManager::ComputeDependenciesList(OXFile* file)
{
    if (!file)
        return;
    // The file's contents are first gathered into plain lists, so that the marking itself is left
    // to the other overload and needs to know nothing of file objects.
    OXFileDependencySources sources;
    sources.IncludedFiles = file->m_IncludedFiles;
    GatherReaders(*file, sources);
    GatherTypeCreators(*file, sources);
    GatherPrototypes(*file, sources);
    for (const OXFileManagerData& entry : file->m_ManagersData)
        sources.ManagerGuids.PushBack(entry.Manager);

    XClassArray<OXPluginDependencies> lists;
    ComputeDependenciesList(file->GetContext(), sources, lists);
    // Records of an earlier computation are dropped before the list is sized anew. Just the
    // category and the GUIDs are carried over.
    file->m_PluginsDep.Clear();
    file->m_PluginsDep.Resize(lists.Size());
    for (int index = 0; index < lists.Size(); ++index) {
        file->m_PluginsDep[index].m_PluginCategory = lists[index].Category;
        file->m_PluginsDep[index].m_Guids = lists[index].Guids;
    }
}
