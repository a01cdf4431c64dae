/*
 * Loads plug-in libraries, takes in static ones, and files each of their info records as an entry
 * in the category its type names. Registration runs from the exports through CreateEntries and
 * CreateEntry to InitializeInOpenContexts; InitializePlugins does that last step for a single
 * context. Entries name their library by its position in m_PluginDlls, and declarations name their
 * entry by its position among the building blocks, so both positions must stay put. Unloading
 * therefore keeps records and entries and only clears what points into the library, which
 * ReLoadPluginDll fills in again.
 */
#include "OXPluginManager.h"

#include <cstring>
#include <utility>

#include "NuEnvironment.h"
#include "NuSharedLibrary.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDataReader.h"
#include "OXDeclarationRegistry.h"
#include "OXDirectoryParser.h"
#include "OXGlobals.h"
#include "OXObjectDeclaration.h"

// Set by InitializeEntry while the plug-in's init function and reader are called, and null again
// afterwards.
OXPluginEntry* OXPluginManager::CurrentEntry = nullptr;

namespace {

// Entries of these types carry ReaderData with the function that creates their reader.
bool IsReaderType(OX_PLUGIN_TYPE type)
{
    return type == OX_PLUGIN_BITMAPREADER || type == OX_PLUGIN_SOUNDREADER || type == OX_PLUGIN_MODELREADER
        || type == OX_PLUGIN_MOVIEREADER;
}

// The plug-in side's exports, looked up by their undecorated names.
struct LibraryExports
{
    OXPLUGINGETINFOCOUNTFCT Count = nullptr;
    OXPLUGINGETINFOFCT Info = nullptr;
    OXPLUGINGETREADERFCT Reader = nullptr;
    OXPLUGINREGISTERDECLARATIONSFCT Declarations = nullptr;
};

template <class Function> Function Export(NuSharedLibrary& library, const char* name)
{
    return reinterpret_cast<Function>(library.GetFunctionPtr(name));
}

// A missing export shows as null and the callers judge it: without an info function a library is
// no plug-in, without a count function it has one record.
LibraryExports FindExports(NuSharedLibrary& library)
{
    LibraryExports exports;
    exports.Count = Export<OXPLUGINGETINFOCOUNTFCT>(library, "OXGetPluginInfoCount");
    exports.Info = Export<OXPLUGINGETINFOFCT>(library, "OXGetPluginInfo");
    exports.Reader = Export<OXPLUGINGETREADERFCT>(library, "OXGetReader");
    exports.Declarations = Export<OXPLUGINREGISTERDECLARATIONSFCT>(library, "RegisterBehaviorDeclarations");
    // The second name is looked up only when the first is not exported.
    if (!exports.Declarations)
        exports.Declarations = Export<OXPLUGINREGISTERDECLARATIONSFCT>(library, "RegisterORLAExtensions");
    return exports;
}

// The records keep only the raw module handle, so it is attached to a temporary library object to
// be released.
void ReleaseModule(void* module)
{
    NuSharedLibrary library;
    library.Attach(module);
    library.ReleaseLibrary();
}

// The owner of a function is found from its address, which works only while the module is still
// loaded. A null function lives in no module.
bool CodeLivesIn(const void* function, void* module)
{
    return function && NuGetModuleHandleFromAddress(function) == module;
}

template <class Function> bool FunctionLivesIn(Function function, void* module)
{
    return CodeLivesIn(reinterpret_cast<const void*>(function), module);
}

// A single function inside the module is enough to make the class the library's.
bool ClassLivesIn(const OXClassDesc& record, void* module)
{
    return FunctionLivesIn(record.RegisterFct, module) || FunctionLivesIn(record.CreationFct, module)
        || FunctionLivesIn(record.NameFct, module) || FunctionLivesIn(record.DependsFct, module)
        || FunctionLivesIn(record.DependsCountFct, module);
}

} // namespace

// The reader data and the GUID list are owned, so they are cloned; sharing the pointers would have
// both destructors delete them.
OXPluginEntry::OXPluginEntry(const OXPluginEntry& other)
    : DllIndex(other.DllIndex), InfoIndex(other.InfoIndex), Info(other.Info),
      ReaderData(other.ReaderData ? new OXPluginReaderData(*other.ReaderData) : nullptr),
      DeclarationGuids(other.DeclarationGuids ? new XArray<OXGUID>(*other.DeclarationGuids) : nullptr),
      Active(other.Active), IndexInCategory(other.IndexInCategory), NeededByFile(other.NeededByFile)
{
}

OXPluginEntry& OXPluginEntry::operator=(const OXPluginEntry& other)
{
    if (&other != this) {
        // The copy is complete before anything here changes. The swaps then hand it the old
        // blocks, which its destructor frees at the end of the scope.
        OXPluginEntry copy(other);
        DllIndex = copy.DllIndex;
        InfoIndex = copy.InfoIndex;
        Info = copy.Info;
        std::swap(ReaderData, copy.ReaderData);
        std::swap(DeclarationGuids, copy.DeclarationGuids);
        Active = copy.Active;
        IndexInCategory = copy.IndexInCategory;
        NeededByFile = copy.NeededByFile;
    }
    return *this;
}

OXPluginEntry::~OXPluginEntry()
{
    delete ReaderData;
    delete DeclarationGuids;
}

OXPluginManager::~OXPluginManager() { DeleteAllEntries(); }

void OXPluginManager::DeleteAllEntries()
{
    for (OXPluginCategory& category : m_PluginCategories) {
        for (OXPluginEntry* entry : category.Entries)
            delete entry;
        // Clearing the array leaves no dangling pointers, so a second call, such as the
        // destructor's after ReleaseAllPlugins, deletes nothing twice.
        category.Entries.Clear();
    }
}

int OXPluginManager::ParsePlugins(const char* folder)
{
    if (!folder)
        return 0;
    OXDirectoryParser parser(folder, "*.dll", true);
    // Added before the first library is loaded, so that it already holds for the loads in the
    // loop.
    NuAddLibrarySearchPath(folder);
    int registered = 0;
    while (const char* file = parser.GetNextFile()) {
        const XString path(file);
        // Only successes count: a library that is already loaded answers OXERR_ALREADYPRESENT and
        // is left out, while one loaded again after an unload is counted.
        if (RegisterPlugin(path.CStr()) == OX_OK)
            ++registered;
    }
    return registered;
}

OXERROR OXPluginManager::RegisterPlugin(const char* path)
{
    if (!path)
        return OXERR_INVALIDPARAMETER;
    int known = -1;
    // A known path never gets a second record. If its library was unloaded it is loaded again into
    // the old record, so its index and entries stay valid.
    if (OXPluginDll* record = GetPluginDllInfo(path, &known)) {
        if (record->Handle || record->IsStatic)
            return OXERR_ALREADYPRESENT;
        return ReLoadPluginDll(known);
    }
    NuSharedLibrary library;
    if (!library.Load(path))
        return OXERR_NOTAPLUGIN;
    const LibraryExports exports = FindExports(library);
    // No info function gives 0, which leads to the refusal below; an info function without a count
    // function gives 1.
    const int count = exports.Info ? (exports.Count ? exports.Count() : 1) : 0;
    XArray<OXPluginEntry*> created;
    // The current size is the index the library's record will get when it is pushed below, so no
    // other record may be added in between.
    if (count >= 1)
        created = CreateEntries(count, exports.Info, m_PluginDlls.Size(), exports.Reader, exports.Declarations);
    // Without a single usable info record the library is let go again and leaves no record behind.
    if (created.IsEmpty()) {
        library.ReleaseLibrary();
        return OXERR_NOTAPLUGIN;
    }
    OXPluginDll record;
    record.Path = path;
    record.Handle = library.GetModule();
    record.InfoCount = count;
    // The record must be in place before the entries are initialized: IsLibraryLoaded looks it up
    // by DllIndex and would otherwise find no library and leave them inactive.
    m_PluginDlls.PushBack(record);
    InitializeInOpenContexts(created);
    return OX_OK;
}

OXERROR OXPluginManager::RegisterStaticPlugin(const char* name, OXPLUGINGETINFOCOUNTFCT countFunction,
                                              OXPLUGINGETINFOFCT infoFunction, OXPLUGINGETREADERFCT readerFunction,
                                              OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction)
{
    if (!name || !infoFunction)
        return OXERR_INVALIDPARAMETER;
    // The name takes the place of the path in the record, so it has to be unique among the paths
    // too.
    if (GetPluginDllInfo(name))
        return OXERR_ALREADYPRESENT;
    const int count = countFunction ? countFunction() : 1;
    if (count < 1)
        return OXERR_NOTAPLUGIN;
    const XArray<OXPluginEntry*> created =
        CreateEntries(count, infoFunction, m_PluginDlls.Size(), readerFunction, declarationsFunction);
    if (created.IsEmpty())
        return OXERR_NOTAPLUGIN;
    OXPluginDll record;
    record.Path = name;
    record.InfoCount = count;
    // There is no module handle; this flag makes the library count as loaded and has reload and
    // unload refuse it.
    record.IsStatic = 1;
    m_PluginDlls.PushBack(record);
    InitializeInOpenContexts(created);
    return OX_OK;
}

XArray<OXPluginEntry*> OXPluginManager::CreateEntries(int count, OXPLUGINGETINFOFCT infoFunction, int dllIndex,
                                                      OXPLUGINGETREADERFCT readerFunction,
                                                      OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction)
{
    XArray<OXPluginEntry*> created;
    for (int index = 0; index < count; ++index) {
        const OXPluginInfo* info = infoFunction(index);
        // Skipped records leave gaps in InfoIndex, which stays the library's own numbering: if
        // record 1 of 3 is null, the entries carry 0 and 2.
        if (!info)
            continue;
        if (OXPluginEntry* entry = CreateEntry(*info, dllIndex, index, readerFunction, declarationsFunction))
            created.PushBack(entry);
    }
    return created;
}

OXPluginEntry* OXPluginManager::CreateEntry(const OXPluginInfo& info, int dllIndex, int infoIndex,
                                            OXPLUGINGETREADERFCT readerFunction,
                                            OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction)
{
    // A negative type names no category.
    if (info.Type < 0)
        return nullptr;
    // The type is used directly as the category index. With 3 categories, type 5 grows the array
    // to 6, so 3 and 4 exist as well. This comes before the reference to the category is taken,
    // since growing may move the elements.
    if (info.Type >= m_PluginCategories.Size())
        m_PluginCategories.Resize(info.Type + 1);
    OXPluginEntry* entry = new OXPluginEntry;
    entry->DllIndex = dllIndex;
    entry->InfoIndex = infoIndex;
    entry->Info = info;
    OXPluginCategory& category = m_PluginCategories[info.Type];
    // The size before the push is the position the entry gets below. It must be set before
    // RegisterDeclarations, which writes it into the declarations.
    entry->IndexInCategory = category.Entries.Size();
    if (IsReaderType(info.Type)) {
        entry->ReaderData = new OXPluginReaderData;
        entry->ReaderData->CreateReader = readerFunction;
    } else if (info.Type == OX_PLUGIN_BUILDINGBLOCKS) {
        entry->DeclarationGuids = new XArray<OXGUID>;
        RegisterDeclarations(*entry, declarationsFunction);
    }
    category.Entries.PushBack(entry);
    return entry;
}

// Takes ownership of the declarations the plug-in hands over: each one ends up in the registry or
// is deleted here, unless it is the very object already registered.
void OXPluginManager::RegisterDeclarations(OXPluginEntry& entry, OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction)
{
    if (!declarationsFunction)
        return;
    XArray<OXObjectDeclaration*> declarations;
    declarationsFunction(&declarations);
    for (OXObjectDeclaration* declaration : declarations) {
        if (!declaration)
            continue;
        // FindComponent uses this position to get from a block's GUID back to the entry.
        declaration->SetPluginIndex(entry.IndexInCategory);
        // Only building-block declarations enter the registry; nobody else
        // would own the others.
        if (declaration->GetType() != OX_PLUGIN_BUILDINGBLOCKS) {
            delete declaration;
            continue;
        }
        const OXGUID guid = declaration->GetGuid();
        OXObjectDeclaration* registered = OXGetObjectDeclarationFromGuid(guid);
        if (!registered) {
            OXInsertPrototypeDeclaration(declaration);
            entry.DeclarationGuids->PushBack(guid);
            continue;
        }
        // The library handed over the registered object itself, as can happen when a loaded
        // library is asked again; deleting it would leave the registry with a dangling pointer.
        if (registered == declaration)
            continue;
        // A block registered twice is replaced only by the same name in a higher version: 3
        // replaces 2, while an equal or lower version, or another name under the same GUID, is
        // dropped.
        if (std::strcmp(declaration->GetName(), registered->GetName()) == 0
            && declaration->GetVersion() > registered->GetVersion()) {
            // The prototype of the older version would be lost when the
            // newer declaration's fields replace its own.
            delete registered->GetProto();
            // The registered object stays and only its fields change, so pointers to it remain
            // valid. The plug-in index is among them, so the block now belongs to this entry.
            registered->TakeOver(*declaration);
        }
        // Its fields were either taken over or refused. The destructor does not touch the
        // prototype, so a pointer just taken over stays good.
        delete declaration;
    }
}

void OXPluginManager::InitializeInOpenContexts(const XArray<OXPluginEntry*>& entries)
{
    // GetOXContext answers null past the last open context, which ends the loop.
    for (int index = 0; OXContext* context = GetOXContext(index); ++index)
        for (OXPluginEntry* entry : entries)
            InitializeEntry(*entry, context);
}

void OXPluginManager::InitializePlugins(OXContext* context)
{
    if (!context)
        return;
    // The sizes are read again on each turn, so the loops also cope with entries added by an init
    // function.
    for (int category = 0; category < m_PluginCategories.Size(); ++category)
        for (int index = 0; index < m_PluginCategories[category].Entries.Size(); ++index)
            InitializeEntry(*m_PluginCategories[category].Entries[index], context);
}

bool OXPluginManager::IsLibraryLoaded(const OXPluginEntry& entry) const
{
    if (entry.DllIndex < 0 || entry.DllIndex >= m_PluginDlls.Size())
        return false;
    const OXPluginDll& record = m_PluginDlls[entry.DllIndex];
    // A static library has no handle, so the flag has to be asked as well.
    return record.Handle || record.IsStatic;
}

void OXPluginManager::InitializeEntry(OXPluginEntry& entry, OXContext* context)
{
    // With input switched off the input manager's plug-in is left alone entirely; even Active
    // keeps its value.
    if ((context->GetStartOptions() & OX_START_NOINPUT) && entry.Info.Guid == INPUT_MANAGER_PLUGIN_GUID)
        return;
    // An unloaded library has no code to run until it is reloaded.
    if (!IsLibraryLoaded(entry)) {
        entry.Active = 0;
        return;
    }
    CurrentEntry = &entry;
    const bool isRenderEngine = entry.Info.Type == OX_PLUGIN_RENDERENGINE;
    // The selected render engine is a position within the render engine category: 0 stands for the
    // first one registered.
    const bool isChosenEngine = entry.IndexInCategory == context->GetSelectedRenderEngine();
    // Only the chosen render engine is started; entries of other types always run their init
    // function if they have one.
    if (entry.Info.InitFunction && (!isRenderEngine || isChosenEngine))
        entry.Info.InitFunction(context);
    // A manager counts as active only if the context knows it after the init call, so it must
    // register under the same GUID as its plug-in record.
    if (entry.Info.Type == OX_PLUGIN_MANAGER)
        entry.Active = context->GetManagerByGuid(entry.Info.Guid) ? 1 : 0;
    else if (isRenderEngine)
        entry.Active = isChosenEngine ? 1 : 0;
    else
        entry.Active = 1;
    ReadReaderCapabilities(entry, context);
    CurrentEntry = nullptr;
}

// Creates a reader just to ask for its option count and flags, keeps the answers in the entry and
// releases it.
void OXPluginManager::ReadReaderCapabilities(OXPluginEntry& entry, OXContext* context)
{
    if (!entry.ReaderData || !entry.ReaderData->CreateReader)
        return;
    // The index tells a library that serves several formats which of its readers is meant.
    OXDataReader* reader = entry.ReaderData->CreateReader(entry.InfoIndex);
    if (!reader)
        return;
    entry.ReaderData->OptionCount = reader->GetOptionCount();
    entry.ReaderData->ReaderFlags = reader->GetReaderFlags();
    if (entry.ReaderData->OptionCount > 0)
        RegisterReaderOptions(entry, context, *reader);
    reader->Release();
}

// Refreshes the entries of a library in place, loading it first if it was unloaded. No init
// function is run here, unlike the registration of a new library.
OXERROR OXPluginManager::ReLoadPluginDll(int index)
{
    if (index < 0 || index >= m_PluginDlls.Size() || m_PluginDlls[index].IsStatic)
        return OXERR_INVALIDPARAMETER;
    NuSharedLibrary library;
    // A library still loaded is only attached, not loaded a second time; its exports are simply
    // read again.
    if (m_PluginDlls[index].Handle) {
        library.Attach(m_PluginDlls[index].Handle);
    } else {
        if (!library.Load(m_PluginDlls[index].Path.CStr()))
            return OXERR_INVALIDPARAMETER;
        m_PluginDlls[index].Handle = library.GetModule();
    }
    const LibraryExports exports = FindExports(library);
    if (!exports.Info)
        return OXERR_INVALIDPARAMETER;
    const int count = exports.Count ? exports.Count() : 1;
    for (OXPluginCategory& category : m_PluginCategories) {
        for (OXPluginEntry* entry : category.Entries) {
            // Entries the library no longer describes are passed over: when the count drops from 3
            // to 2, the one with InfoIndex 2 keeps its state.
            if (entry->DllIndex != index || entry->InfoIndex >= count)
                continue;
            const OXPluginInfo* info = exports.Info(entry->InfoIndex);
            if (!info || info->Type < 0)
                continue;
            // This also brings back the init and exit functions that UnLoadPluginDll set to null.
            entry->Info = *info;
            if (entry->ReaderData && IsReaderType(entry->Info.Type))
                entry->ReaderData->CreateReader = exports.Reader;
            if (entry->Info.Type == OX_PLUGIN_BUILDINGBLOCKS) {
                if (!entry->DeclarationGuids)
                    entry->DeclarationGuids = new XArray<OXGUID>;
                // Unloading removed the library's declarations from the registry. They go back
                // under the same IndexInCategory, as the entry has not moved.
                RegisterDeclarations(*entry, exports.Declarations);
            }
        }
    }
    return OX_OK;
}

// Goes through the classes with functions in the module; one object of such a class in one open
// context is enough.
bool OXPluginManager::LibraryHasLiveObjects(void* module) const
{
    for (OX_CLASSID classId = 0; classId < OXGetClassCount(); ++classId) {
        const OXClassDesc* record = OXGetClassDesc(classId);
        if (!record || !ClassLivesIn(*record, module))
            continue;
        for (int index = 0; OXContext* context = GetOXContext(index); ++index)
            if (context->GetObjectsCountByClassID(classId) > 0)
                return true;
    }
    return false;
}

// The class records stay, since they are reached by class id; only their functions are cleared, so
// that nothing calls into code that is gone.
void OXPluginManager::DisableLibraryClasses(void* module)
{
    for (OX_CLASSID classId = 0; classId < OXGetClassCount(); ++classId) {
        OXClassDesc* record = OXGetClassDesc(classId);
        if (!record || !ClassLivesIn(*record, module))
            continue;
        record->RegisterFct = nullptr;
        record->CreationFct = nullptr;
        record->NameFct = nullptr;
        record->DependsFct = nullptr;
        record->DependsCountFct = nullptr;
    }
}

void OXPluginManager::RemoveLibraryDeclarations(int category, int position, void* module)
{
    OXPluginEntry& entry = *m_PluginCategories[category].Entries[position];
    // Collected first and removed afterwards, because removing from the table during the walk
    // could upset the iterator.
    XArray<OXObjectDeclaration*> removed;
    for (OXObjectDeclarationTableIt it = OXGetPrototypeDeclarationStartIterator();
         it != OXGetPrototypeDeclarationEndIterator(); ++it) {
        OXObjectDeclaration* declaration = *it;
        // A declaration filed under another entry may still carry a
        // creation function of this library.
        if (declaration->GetPluginIndex() == position || FunctionLivesIn(declaration->GetCreationFunction(), module))
            removed.PushBack(declaration);
    }
    for (OXObjectDeclaration* declaration : removed) {
        // The GUID is read before the declaration is taken out of the registry, after which the
        // pointer should no longer be used.
        if (entry.DeclarationGuids)
            entry.DeclarationGuids->Remove(declaration->GetGuid());
        OXRemovePrototypeDeclaration(declaration);
    }
}

// The order matters: first the check for live objects, while nothing has changed yet, then
// everything that needs the library's code or addresses, and the release last.
OXERROR OXPluginManager::UnLoadPluginDll(int index)
{
    if (index < 0 || index >= m_PluginDlls.Size() || m_PluginDlls[index].IsStatic || !m_PluginDlls[index].Handle)
        return OXERR_INVALIDPARAMETER;
    void* module = m_PluginDlls[index].Handle;
    // Objects whose classes live in the library would keep pointers into it.
    if (LibraryHasLiveObjects(module))
        return OXERR_INVALIDOPERATION;
    for (int category = 0; category < m_PluginCategories.Size(); ++category) {
        XArray<OXPluginEntry*>& entries = m_PluginCategories[category].Entries;
        for (int position = 0; position < entries.Size(); ++position) {
            OXPluginEntry& entry = *entries[position];
            if (entry.DllIndex != index)
                continue;
            if (entry.Info.Type == OX_PLUGIN_BUILDINGBLOCKS)
                RemoveLibraryDeclarations(category, position, module);
            // The exit function runs once per open context and has to come before the release,
            // while its code is still there.
            for (int contextIndex = 0; OXContext* context = GetOXContext(contextIndex); ++contextIndex) {
                if (entry.Info.ExitFunction)
                    entry.Info.ExitFunction(context);
                UnRegisterReaderOptions(entry, context);
            }
            // The entry keeps its place with null functions, so the positions of its neighbours do
            // not shift.
            entry.Info.InitFunction = nullptr;
            entry.Info.ExitFunction = nullptr;
            // Reader lookups skip the entry until the library is reloaded.
            if (entry.ReaderData)
                entry.ReaderData->CreateReader = nullptr;
        }
    }
    // Must come before the release: the classes are recognized by the module their function
    // addresses lie in.
    DisableLibraryClasses(module);
    ReleaseModule(module);
    // The null handle marks the library as unloaded, so RegisterPlugin with the same path loads it
    // again.
    m_PluginDlls[index].Handle = nullptr;
    return OX_OK;
}

// Empties the manager completely. Exit functions are not run here, and static libraries merely
// lose their records.
void OXPluginManager::ReleaseAllPlugins()
{
    for (OXPluginDll& dll : m_PluginDlls) {
        if (dll.Handle && !dll.IsStatic) {
            ReleaseModule(dll.Handle);
            dll.Handle = nullptr;
        }
    }
    DeleteAllEntries();
    // The categories go too; CreateEntry grows the array again from the types of later plug-ins.
    m_PluginCategories = XClassArray<OXPluginCategory>();
    m_PluginDlls = XClassArray<OXPluginDll>();
}

int OXPluginManager::AddCategory(const char* name)
{
    if (!name || !*name)
        return -1;
    const int existing = GetCategoryIndex(name);
    // An existing name is answered with its index, so adding it twice is harmless.
    if (existing >= 0)
        return existing;
    OXPluginCategory category;
    category.Name = name;
    m_PluginCategories.PushBack(category);
    return m_PluginCategories.Size() - 1;
}

OXERROR OXPluginManager::RemoveCategory(int category)
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return OXERR_INVALIDPARAMETER;
    // The category holds bare pointers, so its entries have to be deleted before it goes.
    for (OXPluginEntry* entry : m_PluginCategories[category].Entries)
        delete entry;
    m_PluginCategories.RemoveAt(category);
    return OX_OK;
}

OXERROR OXPluginManager::RenameCategory(int category, const char* name)
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return OXERR_INVALIDPARAMETER;
    m_PluginCategories[category].Name = name;
    return OX_OK;
}

int OXPluginManager::GetCategoryIndex(const char* name) const
{
    // Null is looked up as an empty name, since strcmp needs a real string.
    const char* wanted = name ? name : "";
    for (int index = 0; index < m_PluginCategories.Size(); ++index)
        if (std::strcmp(m_PluginCategories[index].Name.CStr(), wanted) == 0)
            return index;
    return -1;
}

const char* OXPluginManager::GetCategoryName(int category) const
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return nullptr;
    return m_PluginCategories[category].Name.CStr();
}

int OXPluginManager::GetPluginCount(int category) const
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return 0;
    return m_PluginCategories[category].Entries.Size();
}

OXPluginEntry* OXPluginManager::GetPluginInfo(int category, int index)
{
    if (category < 0 || category >= m_PluginCategories.Size())
        return nullptr;
    XArray<OXPluginEntry*>& entries = m_PluginCategories[category].Entries;
    if (index < 0 || index >= entries.Size())
        return nullptr;
    return entries[index];
}

OXPluginDll* OXPluginManager::GetPluginDllInfo(int index)
{
    if (index < 0 || index >= m_PluginDlls.Size())
        return nullptr;
    // The pointer leads into the array itself and may go stale when a library is added; entries
    // are separate heap objects and do not move.
    return &m_PluginDlls[index];
}

OXPluginDll* OXPluginManager::GetPluginDllInfo(const char* path, int* index)
{
    if (!path)
        return nullptr;
    for (int position = 0; position < m_PluginDlls.Size(); ++position) {
        // Paths are compared as plain text, so two spellings of one file count as two libraries.
        // The index is written only on a match.
        if (std::strcmp(m_PluginDlls[position].Path.CStr(), path) == 0) {
            if (index)
                *index = position;
            return &m_PluginDlls[position];
        }
    }
    return nullptr;
}

OXPluginEntry* OXPluginManager::FindComponent(OXGUID guid, int category)
{
    if (category >= m_PluginCategories.Size())
        return nullptr;
    // A negative category means all of them: with 4 categories the loop runs from 0 to 3. Without
    // categories last is -1 and nothing is searched.
    const int first = category < 0 ? 0 : category;
    const int last = category < 0 ? m_PluginCategories.Size() - 1 : category;
    for (int index = first; index <= last; ++index)
        for (OXPluginEntry* entry : m_PluginCategories[index].Entries)
            if (entry->Info.Guid == guid)
                return entry;
    if (category != OX_PLUGIN_BUILDINGBLOCKS)
        return nullptr;
    // The GUID may belong to a block and not to a plug-in. The registry then gives the entry that
    // declared it, but only when building blocks were asked for.
    const OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(guid);
    return declaration ? GetPluginInfo(OX_PLUGIN_BUILDINGBLOCKS, declaration->GetPluginIndex()) : nullptr;
}

// Marks every entry with this GUID in the range, where FindComponent stops at the first. Only
// plug-in GUIDs are compared; the GUID of a single block marks nothing.
void OXPluginManager::MarkComponentAsNeeded(OXGUID guid, int category)
{
    if (category >= m_PluginCategories.Size())
        return;
    const int first = category < 0 ? 0 : category;
    const int last = category < 0 ? m_PluginCategories.Size() - 1 : category;
    for (int index = first; index <= last; ++index)
        for (OXPluginEntry* entry : m_PluginCategories[index].Entries)
            if (entry->Info.Guid == guid)
                entry->NeededByFile = 1;
}
