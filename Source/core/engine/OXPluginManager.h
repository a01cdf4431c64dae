#pragma once
// The one process-wide registry of plug-in libraries: every info a library
// gives is filed as an entry in the category its type names, and each
// entry is initialised for every context. Readers are found by extension
// and GUID, and a file being saved learns which plug-ins it needs.
#include <cstdint>

#include "OXDefines.h"
#include "OXFileExtension.h"
#include "XArray.h"
#include "XClassArray.h"
#include "XString.h"

class OXContext;
class OXDataReader;
class OXBitmapReader;
class OXSoundReader;
class OXModelReader;
class OXMovieReader;
class OXObjectDeclaration;
class OXObjectArray;
class OXCharacter;
class OXFile;
class OXParameterOut;

typedef OXERROR (*OXPLUGININITFCT)(OXContext* context);
typedef int (*OXPLUGINGETINFOCOUNTFCT)();
typedef struct OXPluginInfo* (*OXPLUGINGETINFOFCT)(int index);
typedef OXDataReader* (*OXPLUGINGETREADERFCT)(int index);
typedef void (*OXPLUGINREGISTERDECLARATIONSFCT)(XArray<OXObjectDeclaration*>* declarations);

// Filled and owned by the plug-in; every deliverable compiles this layout.
struct OXPluginInfo
{
    OXGUID Guid;
    OXFileExtension Extension;
    XString Description;
    XString Author;
    XString Summary;
    uint32_t Version = 0;
    OXPLUGININITFCT InitFunction = nullptr;
    OX_PLUGIN_TYPE Type = 0;
    OXPLUGININITFCT ExitFunction = nullptr;
};

struct OXPluginReaderData
{
    OXGUID OptionsGuid;
    int OptionCount = 0;
    int ReaderFlags = 0;
    OXPLUGINGETREADERFCT CreateReader = nullptr;
};

struct OXPluginEntry
{
    OXPluginEntry() = default;
    OXPluginEntry(const OXPluginEntry& other);
    OXPluginEntry& operator=(const OXPluginEntry& other);
    ~OXPluginEntry();

    int DllIndex = 0;
    int InfoIndex = 0;
    OXPluginInfo Info;
    OXPluginReaderData* ReaderData = nullptr;
    XArray<OXGUID>* DeclarationGuids = nullptr;
    int Active = 0;
    int IndexInCategory = 0;
    int NeededByFile = 0;
};

struct OXPluginDll
{
    XString Path;
    void* Handle = nullptr;
    int InfoCount = 0;
    int IsStatic = 0;
};

struct OXPluginCategory
{
    XString Name;
    XArray<OXPluginEntry*> Entries;
};

// The plug-ins of one category a file needs; the presence bits are left
// for the file reader.
struct OXPluginDependencies
{
    int Category = 0;
    XArray<OXGUID> Guids;
    uint32_t ValidGuids = 0;
};

// What the file writer gathers of a file being saved for the dependency
// computation.
struct OXFileDependencySources
{
    // Files the file includes, by name.
    XClassArray<XString> IncludedFiles;
    // Infos of the movie and streaming sound readers of its textures,
    // sprites and wave sounds.
    XArray<const OXPluginInfo*> UsedReaders;
    // Reader GUIDs of the own save formats of textures and sprites saved
    // through them.
    XArray<OXGUID> SaveFormatReaders;
    // A texture or sprite follows the context's global image setting.
    int UsesGlobalImageFormat = 0;
    // Creator entries of the parameter and attribute types it uses.
    XArray<OXPluginEntry*> TypeCreators;
    // Prototype GUIDs of its behaviours made from a prototype.
    XArray<OXGUID> PrototypeGuids;
    // GUIDs of the managers whose data it holds.
    XArray<OXGUID> ManagerGuids;
};

// Start options: no sound device (the sound manager stays silent), no input
// manager plug-in, and message boxes for device start-up failures.
constexpr uint32_t OX_START_NOSOUND = 0x1;
constexpr uint32_t OX_START_NOINPUT = 0x2;
constexpr uint32_t OX_START_SHOWWARNINGS = 0x4;
constexpr OXGUID INPUT_MANAGER_PLUGIN_GUID(0xF787C904, 0);

class OXPluginManager
{
public:
    OXPluginManager() = default;
    virtual ~OXPluginManager();
    OXPluginManager(const OXPluginManager&) = delete;
    OXPluginManager& operator=(const OXPluginManager&) = delete;

    // Libraries.
    int ParsePlugins(const char* folder);
    OXERROR RegisterPlugin(const char* path);
    OXERROR RegisterStaticPlugin(const char* name, OXPLUGINGETINFOCOUNTFCT countFunction,
                                 OXPLUGINGETINFOFCT infoFunction, OXPLUGINGETREADERFCT readerFunction,
                                 OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction);
    OXERROR ReLoadPluginDll(int index);
    OXERROR UnLoadPluginDll(int index);
    void ReleaseAllPlugins();
    void InitializePlugins(OXContext* context);

    // Categories and entries.
    int AddCategory(const char* name);
    OXERROR RemoveCategory(int category);
    OXERROR RenameCategory(int category, const char* name);
    int GetCategoryCount() const { return m_PluginCategories.Size(); }
    int GetCategoryIndex(const char* name) const;
    const char* GetCategoryName(int category) const;
    int GetPluginCount(int category) const;
    OXPluginEntry* GetPluginInfo(int category, int index);
    int GetPluginDllCount() const { return m_PluginDlls.Size(); }
    OXPluginDll* GetPluginDllInfo(int index);
    OXPluginDll* GetPluginDllInfo(const char* path, int* index = nullptr);
    OXPluginEntry* FindComponent(OXGUID guid, int category = -1);
    void MarkComponentAsNeeded(OXGUID guid, int category = -1);

    // Readers; each one returned is new and ends with its Release.
    OXBitmapReader* GetBitmapReader(const OXFileExtension& extension, const OXGUID* preferredGuid = nullptr);
    OXSoundReader* GetSoundReader(const OXFileExtension& extension, const OXGUID* preferredGuid = nullptr);
    OXModelReader* GetModelReader(const OXFileExtension& extension, const OXGUID* preferredGuid = nullptr);
    OXMovieReader* GetMovieReader(const OXFileExtension& extension, const OXGUID* preferredGuid = nullptr);

    // Whole files through model readers.
    OXERROR Load(OXContext* context, const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags,
                 OXCharacter* character, const OXGUID* readerGuid = nullptr);
    OXERROR Save(OXContext* context, const char* fileName, OXObjectArray* list, uint32_t saveFlags,
                 const OXGUID* readerGuid = nullptr);

    // A reader's option block as a new structure parameter named "Temp"
    // (the caller destroys it), null when the reader has no options. Members
    // the block is too short for keep their defaults.
    OXParameterOut* GetReaderOptionData(OXContext* context, const void* block, int blockSize,
                                        const OXFileExtension& extension, const OXGUID* readerGuid = nullptr);
    // Writes the members back to back into the block: 1; 0, with the block
    // unchanged, when the parameter is not a structure or the block is too
    // short for its members.
    int SetReaderOptionData(OXContext* context, void* block, int blockSize, OXParameterOut* parameter,
                            const OXFileExtension& extension, const OXGUID* readerGuid = nullptr);

    // The plug-ins a file needs, one record per category that has any.
    void ComputeDependenciesList(OXContext* context, const OXFileDependencySources& sources,
                                 XClassArray<OXPluginDependencies>& dependencies);
    // The same for a file being saved, read from its objects, included files
    // and manager data, into the file's own dependency list.
    void ComputeDependenciesList(OXFile* file);

    // The entry whose initialisation is running, null at all other times.
    static OXPluginEntry* CurrentEntry;

protected:
    // Both skip a null info or one whose type has no category.
    OXPluginEntry* CreateEntry(const OXPluginInfo& info, int dllIndex, int infoIndex,
                               OXPLUGINGETREADERFCT readerFunction,
                               OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction);
    void RegisterDeclarations(OXPluginEntry& entry, OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction);
    XArray<OXPluginEntry*> CreateEntries(int count, OXPLUGINGETINFOFCT infoFunction, int dllIndex,
                                         OXPLUGINGETREADERFCT readerFunction,
                                         OXPLUGINREGISTERDECLARATIONSFCT declarationsFunction);
    void InitializeInOpenContexts(const XArray<OXPluginEntry*>& entries);
    void InitializeEntry(OXPluginEntry& entry, OXContext* context);
    void ReadReaderCapabilities(OXPluginEntry& entry, OXContext* context);
    void RegisterReaderOptions(OXPluginEntry& entry, OXContext* context, OXDataReader& reader);
    void UnRegisterReaderOptions(OXPluginEntry& entry, OXContext* context);
    const OXPluginEntry* FindOptionsEntry(const OXFileExtension& extension, const OXGUID* readerGuid) const;
    bool IsLibraryLoaded(const OXPluginEntry& entry) const;
    bool LibraryHasLiveObjects(void* module) const;
    void DisableLibraryClasses(void* module);
    void RemoveLibraryDeclarations(int category, int position, void* module);
    void DeleteAllEntries();

    OXPluginEntry* FindReaderEntry(int category, const OXFileExtension& extension) const;
    OXDataReader* CreateReader(int category, const OXFileExtension& extension, const OXGUID* preferredGuid);

    XClassArray<OXPluginCategory> m_PluginCategories;
    XClassArray<OXPluginDll> m_PluginDlls;
};
