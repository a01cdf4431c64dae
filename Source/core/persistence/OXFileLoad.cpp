// The reading side of OXFile: headers, data section and included files, then
// the creation of the file's objects and their loading in a fixed order.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "NuMemory.h"
#include "NuMemoryMappedFile.h"
#include "OxFileWrite.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXFilePostLoad.h"
#include "OXGlobals.h"
#include "OXJoinedThread.h"
#include "OXLevel.h"
#include "OXObjectArena.h"
#include "OXObjectArray.h"
#include "OXObjectManager.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "OXStateChunkRecords.h"
#include "OXUtilities.h"

namespace {

// The file last opened; objects' Load functions branch on them.
uint32_t CurrentFileVersion = 0;
uint32_t CurrentFileWriteMode = 0;
bool ObsoleteFormat = false;

// Load flags read here: a name clash asks the context, dynamic objects,
// plug-ins checked, behaviours alone.
constexpr OX_LOAD_FLAGS AskOnNameClashFlags = 0x08 | 0x20 | 0x40;
constexpr OX_LOAD_FLAGS DynamicFlag = 0x10;
constexpr OX_LOAD_FLAGS CheckDependenciesFlag = 0x80;
constexpr OX_LOAD_FLAGS BehaviorsOnlyFlag = 0x100;
constexpr OX_CLASSID ObjectAnimationClassId = 15;
constexpr OX_CLASSID AnimationClassId = 16;
constexpr OXGUID GridManagerGuid(0x7F004791, 0);
// Files are mapped whole and addressed with 32-bit offsets.
constexpr uint64_t MaximumFileSize = 0x80000000ull;
constexpr int MaximumIncludedNameLength = 511;
// The id translation table holds one id per saved id; an id beyond this
// (far more objects than any context holds) gets no entry, so a hostile id
// cannot make the table huge. Chunks of the file refer to objects through
// table indices, which do not depend on it.
constexpr uint32_t MaximumLoadSessionSize = 1u << 24;
// Identifiers of a behaviour's chunk that carry its prototype GUID.
constexpr uint32_t BehaviorPrototypeIdentifier = 0x40000;
constexpr uint32_t BehaviorFlagsIdentifier = 0x20;
constexpr int16_t FirstBehaviorDataVersionWithFlagsFirst = 5;
// Per-entry bytes of the smallest data-section records.
constexpr int ManagerEntryMinimumBytes = 12;
constexpr int IncludedFileMinimumBytes = 8;
// A table this long has its objects and their names made in one arena; a
// file of one or two objects gains nothing from it. The guess of an object's
// bytes with its name only sizes the arena's blocks.
constexpr int SmallestArenaTable = 4;
constexpr size_t GuessedObjectBytes = 256;
// A packed data section of this many bytes or more is inflated on a thread
// of its own while header 1 is inflated and read.
constexpr int SmallestDataInflatedAhead = 256 * 1024;

bool IsDeferredClass(OX_CLASSID classId)
{
    return classId == OXCID_PARAMETEROUT || classId == OXCID_BEHAVIOR || classId == OXCID_PARAMETERLOCAL ||
           classId == OXCID_PARAMETER;
}

bool IsListedClass(OX_CLASSID classId)
{
    return OXIsChildClassOf(classId, OXCID_BEOBJECT) || OXIsChildClassOf(classId, ObjectAnimationClassId) ||
           OXIsChildClassOf(classId, AnimationClassId);
}

// Included files are extracted under the name the file gives them, so only
// a plain leaf name that stays inside the temporary folder is accepted.
bool IsSafeLeafName(const char* name)
{
    if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* character = name; *character; ++character) {
        const unsigned char value = static_cast<unsigned char>(*character);
        if (value < 0x20 || value == 0x7F || value == '/' || value == '\\' || value == ':')
            return false;
    }
    return true;
}

// The counts of the data section are checked against what remains.
class DataReader
{
public:
    DataReader(const uint8_t* data, int size) : m_Cursor(data, data && size > 0 ? static_cast<size_t>(size) : 0) {}
    int32_t ReadInt() { return m_Cursor.ReadInt(); }
    uint32_t ReadDword() { return m_Cursor.ReadDword(); }
    int Remaining() const { return static_cast<int>(m_Cursor.Remaining()); }
    const uint8_t* Current() const { return m_Cursor.Current(); }
    bool Skip(int count) { return count >= 0 && m_Cursor.Skip(static_cast<size_t>(count)); }
    bool Holds(int64_t count, int64_t bytesEach) const { return count >= 0 && count * bytesEach <= Remaining(); }

private:
    OXFileFormat::Cursor m_Cursor;
};

// The chunk borrows its words from the data section the file holds, and
// takes its place in the file's block of chunk objects.
OXStateChunk* ChunkFromBytes(OXFile* file, const uint8_t* bytes, int size)
{
    return OXPlaceStateChunkFromBuffer(file->m_ChunkRecords, file, const_cast<uint8_t*>(bytes), size);
}

OXGUID StoredPrototypeGuid(OXStateChunk* chunk)
{
    chunk->StartRead();
    if (chunk->SeekIdentifier(BehaviorPrototypeIdentifier))
        return chunk->ReadGuid();
    if (!chunk->SeekIdentifier(BehaviorFlagsIdentifier))
        return OXGUID();
    uint32_t flags = 0;
    OXGUID guid;
    if (chunk->GetDataVersion() >= FirstBehaviorDataVersionWithFlagsFirst) {
        flags = chunk->ReadDword();
        guid = chunk->ReadGuid();
    } else {
        guid = chunk->ReadGuid();
        flags = chunk->ReadDword();
    }
    return (flags & OXBEHAVIOR_PROTOTYPE) ? guid : OXGUID();
}

// The passes over the table reach each object once, in table order, each
// object a cold read: the chunk some entries ahead is asked for early, to
// be read or only remapped. A hint only. The hints' wrappers are always
// inline: kept out of line, a function of hints alone reads as one without
// effects, and its calls are dropped.
constexpr int ObjectsAhead = 8;

[[gnu::always_inline]] inline void PrefetchChunkAhead(const XArray<OXFileObject>& table, int index, bool reading)
{
    if (index + ObjectsAhead < table.Size())
        OXPrefetchStateChunk(table[index + ObjectsAhead].Data, reading);
}

// The passes that load objects, in table order or a class's order, read of
// each entry its object, its chunk's record and its chunk's words, each a
// cold read. Each hint reads what the one before it asked for: the entry
// farthest ahead is asked for; then, once it has come, its object and its
// record; then, once the record has come, its words. Hints only: an object
// that has gone is never read through them, and a chunk still in its entry
// is alive.
constexpr int EntriesAhead = 16;
constexpr int WordsAhead = 4;
constexpr size_t LineBytes = 64;

struct LoadAhead
{
    const OXFileObject* Entries;

    // Entry indices, or -1 where there is none.
    [[gnu::always_inline]] void At(int entry, int object, int words) const
    {
        if (entry >= 0)
            __builtin_prefetch(Entries + entry);
        if (object >= 0) {
            const OXFileObject& ahead = Entries[object];
            const char* bytes = reinterpret_cast<const char*>(ahead.ObjPtr);
            __builtin_prefetch(bytes);
            __builtin_prefetch(bytes + 64);
            OXPrefetchStateChunk(ahead.Data, true);
        }
        if (words >= 0)
            OXPrefetchStateChunkWords(Entries[words].Data);
    }
    // Of the entries of a table of size entries from index on.
    [[gnu::always_inline]] void InTable(int index, int size) const
    {
        const auto ahead = [&](int count) { return index + count < size ? index + count : -1; };
        At(ahead(EntriesAhead), ahead(ObjectsAhead), ahead(WordsAhead));
    }
    // Of the entries listed from at to end.
    [[gnu::always_inline]] void Listed(const int* at, const int* end) const
    {
        const auto ahead = [&](int count) { return end - at > count ? at[count] : -1; };
        At(ahead(EntriesAhead), ahead(ObjectsAhead), ahead(WordsAhead));
    }
    // The same, where each object is read past its first lines: a
    // behaviour's load reads its run state, pins and lists all over it.
    [[gnu::always_inline]] void ListedWhole(const int* at, const int* end, size_t objectBytes) const
    {
        Listed(at, end);
        if (end - at > ObjectsAhead)
            if (const char* bytes = reinterpret_cast<const char*>(Entries[at[ObjectsAhead]].ObjPtr))
                for (size_t offset = 2 * LineBytes; offset < objectBytes; offset += LineBytes)
                    __builtin_prefetch(bytes + offset);
    }
};

// The object the id table answers for an entry's created id. Creation
// recorded it where the table answered it then; while no object has left
// the table since creation began, the table still answers it.
OXObject* MadeObject(OXContext* context, const OXObjectManager* objects, uint64_t removalsAtCreation,
                     const OXFileObject& entry)
{
    if (entry.CreatedCid != OXFileUnrecordedClass && objects && objects->TableRemovals() == removalsAtCreation)
        return entry.ObjPtr;
    return context->GetObjectA(entry.CreatedObject);
}

// The file's objects to the passes after loading. While no object has left
// the id table since creation recorded each entry's object and class, those
// are the ones the table answers.
class MadeObjects
{
public:
    using Object = OXObject;

    MadeObjects(OXFile& file, OXContext* context, const OXObjectManager* objects, uint64_t removalsAtCreation)
        : m_File(file), m_Context(context), m_Objects(objects), m_Removals(removalsAtCreation)
    {
    }

    bool TableStill() const { return m_Objects && m_Objects->TableRemovals() == m_Removals; }
    OXObject* Lookup(OX_ID id) { return m_Context->GetObjectA(id); }
    static OX_CLASSID ClassOf(OXObject* object) { return object->GetClassID(); }
    // OXBeObject::Cast and OXBehavior::Cast answer by the object's class.
    static bool ClassIsBeObject(OX_CLASSID classId) { return OXIsObjectClassChildOf(classId, OXBeObject::m_ClassID); }
    static bool ClassIsBehavior(OX_CLASSID classId) { return OXIsObjectClassChildOf(classId, OXBehavior::m_ClassID); }
    static void ApplyOwner(OXObject* object) { static_cast<OXBeObject*>(object)->ApplyOwner(); }
    static void PostLoad(OXObject* object) { object->PostLoad(); }
    static void LoadBehavior(OXObject* object)
    {
        OXBehavior* behavior = static_cast<OXBehavior*>(object);
        behavior->AdoptOperations();
        behavior->CallCallbackFunction(OXCB_LOAD);
    }
    void ApplyPatch(OXObject* object, size_t index)
    {
        static_cast<OXBeObject*>(object)->ApplyPatchForOlderVersion(m_File.m_FileObjects.Size(),
                                                                    &m_File.m_FileObjects[static_cast<int>(index)]);
    }

private:
    OXFile& m_File;
    OXContext* m_Context;
    const OXObjectManager* m_Objects;
    uint64_t m_Removals;
};

static_assert(OXFilePostLoad::UnrecordedClass == OXFileUnrecordedClass);

} // namespace

uint32_t GetCurrentFileVersion() { return CurrentFileVersion; }

uint32_t GetCurrentFileLoadOption() { return CurrentFileWriteMode; }

OXERROR OXFile::OpenFile(const char* fileName, OX_LOAD_FLAGS flags)
{
    ClearData();
    if (!fileName)
        return OXERR_INVALIDPARAMETER;
    m_FileName = OXStrdup(fileName);
    m_MappedFile = new (std::nothrow) NuMemoryMappedFile(fileName);
    if (m_MappedFile && m_MappedFile->IsValid() && m_MappedFile->GetFileSize() < MaximumFileSize) {
        m_Context->SetLastOlcLoaded(fileName);
        return OpenMemory(m_MappedFile->GetBase(), static_cast<int>(m_MappedFile->GetFileSize()), flags);
    }
    if (m_MappedFile && m_MappedFile->IsValid())
        NoteFileDamage("header", -1, false, "the file is larger than the 2 GiB a composition can hold");
    delete m_MappedFile;
    m_MappedFile = nullptr;
    OXDeletePointer(m_FileName);
    m_FileName = nullptr;
    return OXERR_INVALIDFILE;
}

OXERROR OXFile::OpenMemory(const void* buffer, int size, OX_LOAD_FLAGS flags)
{
    if (!m_MappedFile)
        ClearData();
    if (!buffer)
        return OXERR_INVALIDPARAMETER;
    if (size < OXFileMagicCheckedLength || std::memcmp(buffer, OXFileMagic, OXFileMagicCheckedLength) != 0) {
        NoteFileDamage("header", 0, false, "the file does not begin with the composition signature");
        return OXERR_INVALIDFILE;
    }
    if (size < OXFileHeaderPart0Size) {
        char what[96];
        std::snprintf(what, sizeof(what), "the file ends after %d bytes, inside its %d-byte header", size,
                      OXFileHeaderPart0Size);
        NoteFileDamage("header", size, false, what);
        return OXERR_INVALIDFILE;
    }
    ReturnWithParserCleanup(m_Parser, nullptr, OX_OK);
    m_Parser = new (std::nothrow) OXBufferParser();
    if (!m_Parser)
        return OXERR_OUTOFMEMORY;
    m_Parser->Data = static_cast<const uint8_t*>(buffer);
    m_Parser->Size = size;
    m_Flags = flags;
    m_ReadFileDataDone = 0;
    ObsoleteFormat = false;
    SizeClassIndexLists();
    return ReadFileHeaders(&m_Parser);
}

OXERROR OXFile::ReturnWithParserCleanup(OXBufferParser* parser, OXBufferParser** fileParser, OXERROR code)
{
    if (parser && (!fileParser || parser != *fileParser)) {
        if (parser->OwnsData)
            OXDeletePointer(const_cast<uint8_t*>(parser->Data));
        delete parser;
    }
    return code;
}

OXERROR OXFile::ReadFileHeaders(OXBufferParser** parserAddress)
{
    m_IncludedFiles.Clear();
    OXBufferParser* parser = parserAddress ? *parserAddress : nullptr;
    if (!parser || !parser->Data || parser->Size < OXFileHeaderPart0Size)
        return OXERR_INVALIDFILE;

    // The header step refuses sizes the file cannot hold before anything is
    // summed or inflated.
    OXFileHeader header{};
    bool obsolete = false;
    OXFileFormat::Problem problem;
    const OXERROR headerResult =
        OXFileFormat::ReadHeader(parser->Data, static_cast<size_t>(parser->Size), header, &obsolete, &problem);
    if (headerResult == OXERR_INVALIDVERSION) {
        m_Context->OutputToConsole("This version is too old to load this file", 1);
        return OXERR_INVALIDVERSION;
    }
    if (headerResult != OX_OK || OXFileFormat::CheckPackedSizes(header, &problem) != OX_OK) {
        NoteFileDamage("header", static_cast<int64_t>(problem.Offset), false, problem.What);
        return OXERR_INVALIDFILE;
    }
    if (obsolete)
        ObsoleteFormat = true;
    OXFileFormat::FillFileInfo(header, static_cast<size_t>(parser->Size), m_FileInfo);

    const uint32_t version = header.Part0.FileVersion;
    // The data section depends neither on the checksum nor on header 1: a
    // large packed one inflates beside both, into bytes ReadFileData takes
    // when it reads that same section. Bytes that fail the checksum are
    // dropped unread.
    OXJoinedThread dataInflater;
    const int stored = header.Part0.Hdr1PackSize;
    {
        const int64_t dataAt = static_cast<int64_t>(OXFileHeaderSize) + stored;
        const int dataPackSize = header.Part1.DataPackSize;
        const int dataUnPackSize = header.Part1.DataUnPackSize;
        if (version >= OXFileFirstVersionWithDependencies &&
            OXFileFormat::IsPackedWriteMode(static_cast<OX_FILE_WRITEMODE>(header.Part0.FileWriteMode)) &&
            dataPackSize > 0 && dataPackSize != dataUnPackSize && dataUnPackSize >= SmallestDataInflatedAhead &&
            stored >= 0 && dataAt + dataPackSize <= parser->Size) {
            OXDeletePointer(m_DataAhead.Bytes);
            m_DataAhead = OXFileDataAhead();
            m_DataAhead.Source = parser->Data + dataAt;
            m_DataAhead.PackSize = dataPackSize;
            m_DataAhead.UnPackSize = dataUnPackSize;
            OXFileDataAhead* ahead = &m_DataAhead;
            if (!dataInflater.Start(
                    [ahead] { ahead->Bytes = OXUnPackData(ahead->UnPackSize, ahead->Source, ahead->PackSize); }))
                m_DataAhead = OXFileDataAhead();
        }
    }
    if (version >= OXFileFirstVersionWithDependencies) {
        const uint32_t computed = OXFileFormat::ComputeChecksum(parser->Data, static_cast<size_t>(parser->Size), header);
        if (computed != header.Part0.Crc) {
            dataInflater.Join();
            OXDeletePointer(m_DataAhead.Bytes);
            m_DataAhead = OXFileDataAhead();
            m_Context->OutputToConsole("Crc Error in m_File", 1);
            char what[192];
            std::snprintf(what, sizeof(what),
                          "the checksum 0x%08X does not match the bytes of the header, header 1 and data section, "
                          "which sum to 0x%08X: some of them changed after the file was written",
                          header.Part0.Crc, computed);
            NoteFileDamage("header", OXFileChecksumOffset, false, what);
            return OXERR_CRCERROR;
        }
    }

    OXERROR result = OX_OK;
    int dataStart = version >= OXFileFirstVersionWithHeaderPart1 ? OXFileHeaderSize : OXFileHeaderPart0Size;
    if (version >= OXFileFirstVersionWithHeader1) {
        const uint8_t* hdr1 = parser->Data + OXFileHeaderSize;
        int hdr1Size = stored;
        void* inflated = nullptr;
        if (version >= OXFileFirstVersionWithDependencies && stored != header.Part1.Hdr1UnPackSize) {
            inflated = OXUnPackData(header.Part1.Hdr1UnPackSize, hdr1, stored);
            if (!inflated) {
                m_Context->OutputToConsole("Error unpacking header chunk.", 1);
                char what[128];
                std::snprintf(what, sizeof(what), "its %d packed bytes do not inflate to %d bytes", stored,
                              header.Part1.Hdr1UnPackSize);
                NoteFileDamage("header 1", OXFileHeaderSize, false, what);
                return OXERR_INVALIDFILE;
            }
            hdr1 = static_cast<const uint8_t*>(inflated);
            hdr1Size = header.Part1.Hdr1UnPackSize;
        }
        const int64_t dataEnd = static_cast<int64_t>(OXFileHeaderSize) + stored + header.Part1.DataPackSize;
        const int64_t afterData = parser->Size > dataEnd ? parser->Size - dataEnd : 0;
        result = ReadHeader1(header, hdr1, hdr1Size, static_cast<int>(afterData), inflated != nullptr);
        OXDeletePointer(inflated);
        if (result != OX_OK && result != OXERR_PLUGINSMISSING)
            return result;
        dataStart += stored;
    }
    dataInflater.Join();
    parser->Cursor = dataStart;
    CurrentFileVersion = version;
    CurrentFileWriteMode = header.Part0.FileWriteMode;

    if (version < OXFileFirstVersionWithDependencies && (m_Flags & CheckDependenciesFlag)) {
        const OXERROR dataResult = ReadFileData(parserAddress);
        m_ReadFileDataDone = 1;
        ReleaseParser();
        if (dataResult != OX_OK) {
            m_ReadFileDataDone = 0;
            ResetLoadSettings();
            m_Context->SetInLoad(0);
            return dataResult;
        }
        result = ReadOldFileDependencies();
    }
    return result;
}

OXERROR OXFile::ReadHeader1(const OXFileHeader& header, const uint8_t* bytes, int size, int bytesAfterData,
                            bool inflated)
{
    OXFileFormat::Cursor cursor(bytes, static_cast<size_t>(size));
    m_SaveIDMax = header.Part1.MaxIDSaved;
    const int classCount = OXGetClassCount();
    OXFileFormat::Problem problem;
    const auto refuse = [&](OXERROR result) {
        // A header 1 stored as it is lies right after the 64-byte header.
        const int64_t offset = static_cast<int64_t>(problem.Offset) + (inflated ? 0 : OXFileHeaderSize);
        NoteFileDamage("header 1", offset, inflated, problem.What);
        return result;
    };
    // Stays a valid class id unless a class id refused the table.
    int refusedClassId = 0;
    m_ChunkRemaps.Clear();
    if (const OXERROR tableResult = OXFileFormat::ReadObjectTable(cursor, header.Part1.ObjectCount, classCount,
                                                                  m_FileObjects, &refusedClassId, &problem,
                                                                  &m_TableNames);
        tableResult != OX_OK) {
        if (refusedClassId < 0 || refusedClassId >= classCount)
            m_Context->OutputToConsoleEx("Load:Invalid class id %d in file header.", refusedClassId);
        return tableResult == OXERR_OUTOFMEMORY ? OXERR_INVALIDFILE : refuse(OXERR_INVALIDFILE);
    }
    if (header.Part0.FileVersion < OXFileFirstVersionWithDependencies)
        return OX_OK;
    const int64_t dependenciesAt = static_cast<int64_t>(cursor.Position()) + (inflated ? 0 : OXFileHeaderSize);
    if (OXFileFormat::ReadPluginDependencies(cursor, m_PluginsDep, &problem) != OX_OK)
        return refuse(OXERR_INVALIDFILE);
    OXERROR result = OX_OK;
    if (m_Flags & CheckDependenciesFlag) {
        CheckPluginsPresent(result);
        NoteUnknownCategories(dependenciesAt, inflated);
    }
    // Every announced file needs at least its two sizes after the data section.
    int includedCount = 0;
    if (OXFileFormat::ReadIncludedFilesAnnouncement(cursor, bytesAfterData / IncludedFileMinimumBytes, includedCount,
                                                    &problem) != OX_OK)
        return refuse(OXERR_INVALIDFILE);
    m_IncludedFiles.Resize(includedCount);
    return result;
}

void OXFile::CheckPluginsPresent(OXERROR& result)
{
    OXPluginManager* plugins = OXGetPluginManager();
    for (OXFilePluginDependencies& list : m_PluginsDep) {
        for (int index = 0; index < list.m_Guids.Size(); ++index) {
            if (plugins && plugins->FindComponent(list.m_Guids[index], list.m_PluginCategory)) {
                list.ValidityMask.Set(index);
            } else {
                list.ValidityMask.Unset(index);
                result = OXERR_PLUGINSMISSING;
            }
        }
    }
}

// A list of a category the engine does not have cannot be checked, so its
// plug-ins count as missing; the file is damaged, not the installation.
void OXFile::NoteUnknownCategories(int64_t listsAt, bool inflated)
{
    OXPluginManager* plugins = OXGetPluginManager();
    const int categoryCount = plugins ? plugins->GetCategoryCount() : 0;
    int64_t listAt = listsAt + static_cast<int64_t>(sizeof(int32_t));
    for (int index = 0; index < m_PluginsDep.Size(); ++index) {
        const OXFilePluginDependencies& list = m_PluginsDep[index];
        if (plugins && list.m_PluginCategory >= categoryCount) {
            char what[128];
            std::snprintf(what, sizeof(what), "plug-in dependency list %d names category %d, which does not exist",
                          index, list.m_PluginCategory);
            NoteFileDamage("header 1", listAt, inflated, what);
            return;
        }
        listAt += static_cast<int64_t>(sizeof(OXFileDependencyListRecord)) +
                  static_cast<int64_t>(list.m_Guids.Size()) * static_cast<int64_t>(sizeof(OXFileGuidRecord));
    }
}

OXERROR OXFile::ReadOldFileDependencies()
{
    m_PluginsDep.Clear();
    m_PluginsDep.Resize(2);
    m_PluginsDep[0].m_PluginCategory = OX_PLUGIN_BUILDINGBLOCKS;
    m_PluginsDep[1].m_PluginCategory = OX_PLUGIN_MANAGER;
    OXPluginManager* plugins = OXGetPluginManager();
    OXERROR result = OX_OK;
    for (OXFileObject& entry : m_FileObjects) {
        if (entry.ObjectCid != OXCID_BEHAVIOR || !entry.Data)
            continue;
        const OXGUID guid = StoredPrototypeGuid(entry.Data);
        if (guid == OXGUID() || (plugins && plugins->FindComponent(guid, OX_PLUGIN_BUILDINGBLOCKS)))
            continue;
        OXFilePluginDependencies& blocks = m_PluginsDep[0];
        blocks.m_Guids.PushBack(guid);
        blocks.ValidityMask.Unset(blocks.m_Guids.Size() - 1);
        result = OXERR_PLUGINSMISSING;
    }
    return result;
}

OXERROR OXFile::ReadFileData(OXBufferParser** parserAddress)
{
    OXBufferParser* parser = parserAddress ? *parserAddress : nullptr;
    if (!parser || !parser->Data || parser->Cursor < 0 || parser->Cursor > parser->Size)
        return OXERR_INVALIDFILE;
    const uint32_t version = m_FileInfo.FileVersion;
    const int dataPackSize = static_cast<int>(m_FileInfo.DataPackSize);
    const int dataUnPackSize = static_cast<int>(m_FileInfo.DataUnPackSize);
    const int available = parser->Size - parser->Cursor;
    const bool packed = OXFileFormat::IsPackedWriteMode(static_cast<OX_FILE_WRITEMODE>(m_FileInfo.FileWriteMode)) &&
                        dataPackSize != dataUnPackSize;
    // From version 8 the header gives the stored size (checked against the
    // file); before, an unpacked data section runs to the end of the file.
    int storedSize = available;
    if (version >= OXFileFirstVersionWithDependencies || packed)
        storedSize = dataPackSize;
    if (storedSize < 0 || storedSize > available) {
        char what[128];
        std::snprintf(what, sizeof(what), "the file is cut short: the data section holds %d bytes, but %d remain",
                      storedSize, available);
        NoteFileDamage("data section", parser->Cursor, false, what);
        return OXERR_INVALIDFILE;
    }

    const uint8_t* data = parser->Data + parser->Cursor;
    int dataSize = storedSize;
    void* inflated = nullptr;
    m_DataFileOffset = parser->Cursor;
    if (packed) {
        if (m_DataAhead.Bytes && m_DataAhead.Source == data && m_DataAhead.PackSize == storedSize &&
            m_DataAhead.UnPackSize == dataUnPackSize) {
            inflated = m_DataAhead.Bytes;
            m_DataAhead.Bytes = nullptr;
        } else {
            inflated = OXUnPackData(dataUnPackSize, data, storedSize);
        }
        if (!inflated) {
            m_Context->OutputToConsole("Error unpacking data chunk.", 1);
            char what[128];
            std::snprintf(what, sizeof(what), "its %d packed bytes do not inflate to %d bytes", storedSize,
                          dataUnPackSize);
            NoteFileDamage("data section", parser->Cursor, false, what);
            return OXERR_INVALIDFILE;
        }
        data = static_cast<const uint8_t*>(inflated);
        dataSize = dataUnPackSize;
        m_DataFileOffset = -1;
    } else if (storedSize > 0) {
        // The chunks borrow and remap the section's words in place, so a
        // section read where it lies is copied once.
        inflated = mynewarray(static_cast<size_t>(storedSize));
        if (!inflated)
            return OXERR_OUTOFMEMORY;
        std::memcpy(inflated, data, static_cast<size_t>(storedSize));
        data = static_cast<const uint8_t*>(inflated);
    }
    parser->Cursor += storedSize;
    m_ChunkOffsets.Resize(m_FileObjects.Size());
    for (int& offset : m_ChunkOffsets)
        offset = -1;

    OXERROR result = OX_OK;
    const uint8_t* bytes = data;
    int remaining = dataSize;
    if (version < OXFileFirstVersionWithDependencies) {
        if (version < OXFileFirstVersionWithDataChecksum) {
            ObsoleteFormat = true;
        } else if (OXComputeDataCRC(data, dataSize, 0) != m_FileInfo.Crc) {
            m_Context->OutputToConsole("Crc Error in m_File", 1);
            NoteDataDamage(0, "the checksum in the header does not match the data section: some of its bytes changed "
                              "after the file was written");
            result = OXERR_CRCERROR;
        }
        if (result == OX_OK) {
            DataReader reader(bytes, remaining);
            m_SaveIDMax = reader.ReadInt();
            const int32_t count = reader.ReadInt();
            const int entryBytes = version >= OXFileFirstVersionWithHeader1 ? 4 : 8;
            if (!reader.Holds(count, entryBytes)) {
                char what[128];
                std::snprintf(what, sizeof(what), "it announces %d objects, more than its %d bytes can hold", count,
                              reader.Remaining());
                NoteDataDamage(4, what);
                result = OXERR_INVALIDFILE;
            } else if (count != m_FileObjects.Size()) {
                OXFileFormat::ReleaseObjects(m_FileObjects, &m_TableNames);
                m_FileObjects.Resize(count);
                for (OXFileObject& entry : m_FileObjects)
                    entry = OXFileObject();
                m_ChunkOffsets.Resize(count);
                for (int& offset : m_ChunkOffsets)
                    offset = -1;
            }
            bytes = reader.Current();
            remaining = reader.Remaining();
        }
    }
    if (result == OX_OK && !m_ChunkRecords && version >= OXFileFirstVersionWithNewObjectEntry) {
        // No more managers' chunks than their entries' bytes can hold.
        const int64_t managerRoom = std::max(remaining, 0) / ManagerEntryMinimumBytes;
        const int64_t managers = version >= OXFileFirstVersionWithManagers
                                     ? std::clamp<int64_t>(m_FileInfo.ManagerCount, 0, managerRoom)
                                     : 0;
        m_ChunkRecords = OXNewChunkRecords(m_FileObjects.Size() + static_cast<int>(managers));
    }
    if (result == OX_OK && version >= OXFileFirstVersionWithManagers && m_FileInfo.ManagerCount > 0)
        result = ReadManagersData(data, bytes, remaining);
    if (result == OX_OK && !m_FileObjects.IsEmpty())
        result = ReadObjectsData(data, bytes, remaining);
    if (result == OX_OK && version < OXFileFirstVersionWithHeader1) {
        for (int index = 0; index < m_FileObjects.Size() && result == OX_OK; ++index) {
            OXFileObject& entry = m_FileObjects[index];
            if (!entry.Data)
                continue;
            entry.Data->StartRead();
            if (entry.Data->SeekIdentifier(1)) {
                if (!m_TableNames.Holds(entry.Name))
                    OXDeletePointer(entry.Name);
                entry.Name = nullptr;
                entry.Data->ReadString(&entry.Name);
            }
            entry.ObjectCid = entry.Data->GetChunkClassID();
            if (entry.ObjectCid < 0 || entry.ObjectCid >= OXGetClassCount()) {
                m_Context->OutputToConsoleEx("Load:Invalid class id %d in object chunk.", entry.ObjectCid);
                char what[128];
                std::snprintf(what, sizeof(what), "the chunk of object %d has class id %d, which is no class of this "
                              "engine", index, entry.ObjectCid);
                NoteDataDamage(m_ChunkOffsets[index], what);
                result = OXERR_INVALIDFILE;
            }
        }
    }
    if (result == OX_OK)
        result = ReadIncludedFiles(*parser);
    if (inflated)
        m_DataSections.PushBack(inflated);
    return result;
}

OXERROR OXFile::ReadManagersData(const uint8_t* section, const uint8_t*& bytes, int& remaining)
{
    DataReader reader(bytes, remaining);
    const int count = static_cast<int>(m_FileInfo.ManagerCount);
    char what[160];
    if (!reader.Holds(count, ManagerEntryMinimumBytes)) {
        std::snprintf(what, sizeof(what), "the header announces %d managers' data, more than the section's %d bytes "
                      "can hold", count, reader.Remaining());
        NoteDataDamage(static_cast<int>(reader.Current() - section), what);
        return OXERR_INVALIDFILE;
    }
    m_ManagersData.Resize(count);
    for (OXFileManagerData& entry : m_ManagersData)
        entry = OXFileManagerData();
    for (OXFileManagerData& entry : m_ManagersData) {
        entry.Manager.d1 = reader.ReadDword();
        entry.Manager.d2 = reader.ReadDword();
        const int sizeAt = static_cast<int>(reader.Current() - section);
        const int32_t chunkSize = reader.ReadInt();
        if (chunkSize < 0 || chunkSize > reader.Remaining()) {
            std::snprintf(what, sizeof(what), "the data of manager {0x%08X, 0x%08X} claims %d bytes, but %d remain",
                          entry.Manager.d1, entry.Manager.d2, chunkSize, reader.Remaining());
            NoteDataDamage(sizeAt, what);
            return OXERR_INVALIDFILE;
        }
        if (chunkSize > 0)
            entry.data = ChunkFromBytes(this, reader.Current(), chunkSize);
        reader.Skip(chunkSize);
    }
    bytes = reader.Current();
    remaining = reader.Remaining();
    return OX_OK;
}

OXERROR OXFile::ReadObjectsData(const uint8_t* section, const uint8_t*& bytes, int& remaining)
{
    DataReader reader(bytes, remaining);
    char what[160];
    const auto refuse = [&](int index, int at, int32_t claimed) {
        std::snprintf(what, sizeof(what), "the chunk of object %d claims %d bytes, but %d remain", index, claimed,
                      reader.Remaining());
        NoteDataDamage(at, what);
        return OXERR_INVALIDFILE;
    };
    const uint32_t version = m_FileInfo.FileVersion;
    const bool packedMode = (m_FileInfo.FileWriteMode & 0x1) != 0;
    m_ChunkRemaps.Resize(m_FileObjects.Size());
    for (uint8_t& remaps : m_ChunkRemaps)
        remaps = 0;
    if (version >= OXFileFirstVersionWithHeader1 && m_ChunkOffsets.Size() >= m_FileObjects.Size())
        return ReadTableChunks(section, bytes, remaining);
    const auto noteRemaps = [this](int index, const OXStateChunk* chunk) {
        const int ids = chunk->HoldsIdsToRemap() ? OXFileChunkRemapsIds : 0;
        const int managers = chunk->HoldsManagerValuesToRemap() ? OXFileChunkRemapsManagers : 0;
        m_ChunkRemaps[index] = static_cast<uint8_t>(ids | managers);
    };
    for (int index = 0; index < m_FileObjects.Size(); ++index) {
        OXFileObject& entry = m_FileObjects[index];
        if (version < OXFileFirstVersionWithNewObjectEntry) {
            entry.Object = static_cast<OX_ID>(reader.ReadInt());
            const int32_t unpackedSize = reader.ReadInt();
            if (unpackedSize <= 0)
                continue;
            ObsoleteFormat = true;
            const OX_CLASSID classId = reader.ReadInt();
            entry.SaveFlags = reader.ReadDword();
            const int sizeAt = static_cast<int>(reader.Current() - section);
            const int32_t storedSize = reader.ReadInt();
            if (storedSize < 0 || storedSize > reader.Remaining())
                return refuse(index, sizeAt, storedSize);
            m_ChunkOffsets[index] = sizeAt;
            // The old entry holds the chunk's words alone; a packed one is
            // inflated here to the size the entry states.
            const uint8_t* words = reader.Current();
            int wordBytes = storedSize;
            void* inflated = nullptr;
            if (packedMode && storedSize != unpackedSize) {
                if (static_cast<int64_t>(unpackedSize) <= static_cast<int64_t>(storedSize) * OXFileMaximumInflationRatio)
                    inflated = OXUnPackData(unpackedSize, words, storedSize);
                if (!inflated) {
                    m_Context->OutputToConsoleEx("Crc Error While Unpacking : Object=>%d \n", index);
                    reader.Skip(storedSize);
                    continue;
                }
                words = static_cast<const uint8_t*>(inflated);
                wordBytes = unpackedSize;
            }
            OXStateChunk* chunk = CreateOXStateChunk(classId, this);
            if (chunk) {
                chunk->StartWrite();
                chunk->WriteBufferNoSize(wordBytes / 4 * 4, words);
                chunk->CloseChunk();
                entry.Data = chunk;
                entry.PackSize = entry.PostPackSize = chunk->GetDataSize();
                noteRemaps(index, chunk);
            }
            OXDeletePointer(inflated);
            reader.Skip(storedSize);
            continue;
        }
        if (version < OXFileFirstVersionWithHeader1)
            entry.Object = static_cast<OX_ID>(reader.ReadInt());
        const int sizeAt = static_cast<int>(reader.Current() - section);
        const int32_t chunkSize = reader.ReadInt();
        if (chunkSize < 0 || chunkSize > reader.Remaining())
            return refuse(index, sizeAt, chunkSize);
        m_ChunkOffsets[index] = sizeAt;
        if (chunkSize == 0)
            continue;
        const bool skipped = version >= OXFileFirstVersionWithHeader1 && (m_Flags & BehaviorsOnlyFlag) &&
                             entry.ObjectCid != OXCID_BEHAVIOR;
        if (!skipped) {
            entry.Data = ChunkFromBytes(this, reader.Current(), chunkSize);
            if (entry.Data) {
                entry.PackSize = entry.PostPackSize = entry.Data->GetDataSize();
                noteRemaps(index, entry.Data);
            }
        }
        reader.Skip(chunkSize);
    }
    bytes = reader.Current();
    remaining = reader.Remaining();
    return OX_OK;
}

// From version 7 the table holds every object's id and class, and the data
// section only the size and bytes of each one's chunk: the same reads as
// ReadObjectsData's, in one walk of the section.
namespace {

// The walk that places the chunks writes two lines of a record per object,
// both cold: the record some objects ahead is asked for while this one is
// placed. Nearly every object has a chunk, so the record index follows the
// object's.
constexpr int RecordsAhead = 16;

[[gnu::always_inline]] inline void PrefetchRecordAhead(const OXStateChunk* records, int capacity, int index)
{
    if (index + RecordsAhead < capacity) {
        const char* record = reinterpret_cast<const char*>(records + index + RecordsAhead);
        __builtin_prefetch(record, 1);
        __builtin_prefetch(record + 64, 1);
    }
}

} // namespace

OXERROR OXFile::ReadTableChunks(const uint8_t* section, const uint8_t*& bytes, int& remaining)
{
    const uint8_t* at = bytes;
    const uint8_t* const end = bytes && remaining > 0 ? bytes + remaining : bytes;
    const bool behaviorsOnly = (m_Flags & BehaviorsOnlyFlag) != 0;
    const int count = m_FileObjects.Size();
    OXFileObject* const entries = m_FileObjects.Begin();
    int* const offsets = m_ChunkOffsets.Begin();
    uint8_t* const remaps = m_ChunkRemaps.Begin();
    const OXStateChunk* const records = m_ChunkRecords ? m_ChunkRecords->Records : nullptr;
    const int recordCapacity = m_ChunkRecords ? m_ChunkRecords->Capacity : 0;
    for (int index = 0; index < count; ++index) {
        PrefetchRecordAhead(records, recordCapacity, index);
        const int sizeAt = static_cast<int>(at - section);
        // A size that would pass the end reads as 0, as the reader gives it.
        int32_t chunkSize = 0;
        if (end - at >= static_cast<ptrdiff_t>(sizeof(int32_t))) {
            chunkSize = static_cast<int32_t>(OXFileFormat::LoadDword(at));
            at += sizeof(int32_t);
        }
        const int left = static_cast<int>(end - at);
        if (chunkSize < 0 || chunkSize > left) {
            char what[160];
            std::snprintf(what, sizeof(what), "the chunk of object %d claims %d bytes, but %d remain", index, chunkSize,
                          left);
            NoteDataDamage(sizeAt, what);
            return OXERR_INVALIDFILE;
        }
        offsets[index] = sizeAt;
        if (chunkSize == 0)
            continue;
        OXFileObject& entry = entries[index];
        if (!behaviorsOnly || entry.ObjectCid == OXCID_BEHAVIOR) {
            bool bare;
            OXStateChunk* chunk =
                OXPlaceStateChunkFromBuffer(m_ChunkRecords, this, const_cast<uint8_t*>(at), chunkSize, bare);
            entry.Data = chunk;
            if (chunk) {
                entry.PackSize = entry.PostPackSize = chunk->GetDataSize();
                if (bare) {
                    remaps[index] = 0;
                } else {
                    const int ids = chunk->HoldsIdsToRemap() ? OXFileChunkRemapsIds : 0;
                    const int managers = chunk->HoldsManagerValuesToRemap() ? OXFileChunkRemapsManagers : 0;
                    remaps[index] = static_cast<uint8_t>(ids | managers);
                }
            }
        }
        at += chunkSize;
    }
    bytes = at;
    remaining = static_cast<int>(end - at);
    return OX_OK;
}

OXERROR OXFile::ReadIncludedFiles(OXBufferParser& parser)
{
    if (m_IncludedFiles.IsEmpty())
        return OX_OK;
    const uint8_t* start = parser.Data + parser.Cursor;
    DataReader reader(start, parser.Size - parser.Cursor);
    char what[128];
    const auto refuse = [&](const uint8_t* at) {
        NoteFileDamage("included files", parser.Cursor + (at - start), false, what);
        return OXERR_INVALIDFILE;
    };
    XString folder;
    bool folderAsked = false;
    for (int index = 0; index < m_IncludedFiles.Size(); ++index) {
        // The sizes themselves must be there: a cut file is refused, not read as empty.
        if (reader.Remaining() < IncludedFileMinimumBytes) {
            std::snprintf(what, sizeof(what), "the file is cut short: included file %d of %d is missing", index,
                          m_IncludedFiles.Size());
            return refuse(reader.Current());
        }
        const uint8_t* nameAt = reader.Current();
        const int32_t nameLength = reader.ReadInt();
        if (nameLength < 0 || nameLength > reader.Remaining()) {
            std::snprintf(what, sizeof(what), "included file %d has a name of %d bytes, but %d remain", index,
                          nameLength, reader.Remaining());
            return refuse(nameAt);
        }
        XString name;
        bool nameHoldsNul = false;
        if (nameLength >= 1 && nameLength <= MaximumIncludedNameLength) {
            char buffer[MaximumIncludedNameLength + 1];
            std::memcpy(buffer, reader.Current(), static_cast<size_t>(nameLength));
            buffer[nameLength] = '\0';
            // A NUL would cut the name to another file's name.
            nameHoldsNul = std::memchr(buffer, '\0', static_cast<size_t>(nameLength)) != nullptr;
            name = buffer;
        }
        reader.Skip(nameLength);
        if (reader.Remaining() < static_cast<int>(sizeof(int32_t))) {
            std::snprintf(what, sizeof(what), "the file is cut short inside included file %d", index);
            return refuse(reader.Current());
        }
        const uint8_t* sizeAt = reader.Current();
        const int32_t contentSize = reader.ReadInt();
        if (contentSize < 0 || contentSize > reader.Remaining()) {
            std::snprintf(what, sizeof(what), "included file %d claims %d bytes of content, but %d remain", index,
                          contentSize, reader.Remaining());
            return refuse(sizeAt);
        }
        if (contentSize > 0 && (name.Length() > 0 || nameHoldsNul)) {
            if (nameHoldsNul || !IsSafeLeafName(name.CStr())) {
                m_Context->OutputToConsoleEx("Included file %d refused: its name is not a plain file name", index);
                if (nameHoldsNul)
                    name = XString();
            } else {
                if (!folderAsked) {
                    folderAsked = true;
                    if (OXPathManager* paths = m_Context->GetPathManager())
                        folder = paths->GetLumivoreTemporaryFolder();
                }
                errno = 0;
                if (folder.Length() == 0 || !OxPlatform::WriteFileInFolder(folder.CStr(), name.CStr(), reader.Current(),
                                                                           static_cast<size_t>(contentSize))) {
                    // The reason before the name, which may be long enough to be cut.
                    const int error = errno;
                    m_Context->OutputToConsoleEx("Included file %d could not be written (%s): %s", index,
                                                 folder.Length() == 0 ? "no temporary folder"
                                                 : error != 0        ? std::strerror(error)
                                                                     : "the file could not be made",
                                                 name.CStr());
                }
            }
        }
        m_IncludedFiles[index] = name;
        reader.Skip(contentSize);
    }
    return OX_OK;
}

OXERROR OXFile::LoadFileData(OXObjectArray* list)
{
    if (!m_Parser && !m_ReadFileDataDone)
        return OXERR_INVALIDFILE;
    m_Context->ExecuteManagersPreLoad();
    m_Context->SetInLoad(1);
    OXERROR result = OX_OK;
    if (m_ReadFileDataDone) {
        FinishLoading(list, m_Flags);
    } else {
        result = ReadFileData(&m_Parser);
        if (result == OX_OK) {
            ReleaseParser();
            FinishLoading(list, m_Flags);
        }
    }
    if (result == OX_OK && ObsoleteFormat)
        m_Context->OutputToConsole("Obsolete File Format,Please Re-Save...", 1);
    ResetLoadSettings();
    ReleaseParser();
    m_Context->ExecuteManagersPostLoad();
    m_Context->SetInLoad(0);
    return result;
}

OXERROR OXFile::Load(const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags)
{
    const OXERROR result = OpenFile(fileName, flags);
    if (result != OX_OK && result != OXERR_PLUGINSMISSING)
        return result;
    m_Context->SetLastOlcLoaded(fileName);
    return LoadFileData(list);
}

OXERROR OXFile::Load(const void* buffer, int size, OXObjectArray* list, OX_LOAD_FLAGS flags)
{
    const OXERROR result = OpenMemory(buffer, size, flags);
    if (result != OX_OK && result != OXERR_PLUGINSMISSING)
        return result;
    return LoadFileData(list);
}

OXObject* OXFile::ResolveReference(OXFileObject* entry)
{
    if (!entry || !entry->Data || !OXIsChildClassOf(entry->ObjectCid, OXCID_PARAMETER) || !entry->Name)
        return nullptr;
    OXStateChunk* chunk = entry->Data;
    chunk->StartRead();
    if (!chunk->SeekIdentifier(0x40))
        return nullptr;
    OXParameterManager* parameters = m_Context->GetParameterManager();
    const int type = parameters ? parameters->ParameterGuidToType(chunk->ReadGuid()) : -1;
    const int count = m_Context->GetObjectsCountByClassID(entry->ObjectCid);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(entry->ObjectCid);
    for (int index = 0; ids && index < count; ++index) {
        OXParameter* parameter = OXParameter::Cast(m_Context->GetObjectA(ids[index]));
        if (parameter && parameter->GetName() && std::strcmp(parameter->GetName(), entry->Name) == 0 &&
            parameter->GetType() == type)
            return parameter;
    }
    return nullptr;
}

// Loading the objects

void OXFile::FinishLoading(OXObjectArray* list, uint32_t flags)
{
    auto* objects = static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID));
    // One walk sizes the session from the ids the table holds (not from the
    // header's claim) and counts each class's entries, so that each class's
    // list is sized once.
    uint32_t largestId = 0;
    XArray<int> perClass;
    perClass.Resize(m_IndexByClassId.Size());
    for (int& count : perClass)
        count = 0;
    for (const OXFileObject& entry : m_FileObjects) {
        const uint32_t id = entry.Object & ~OXFileReferenceBit;
        if (id < MaximumLoadSessionSize && id > largestId)
            largestId = id;
        if (entry.ObjectCid >= 0 && entry.ObjectCid < perClass.Size())
            ++perClass[entry.ObjectCid];
    }
    if (objects)
        objects->StartLoadSession(m_FileObjects.IsEmpty() ? 0 : largestId + 1);
    // Taken before creation: an object that left the table while later
    // ones were made may have been recorded by an entry.
    const uint64_t createdAt = objects ? objects->TableRemovals() : 0;
    CreateObjects(perClass);
    StartCreatedIds();
    const bool behaviorsOnly = (flags & BehaviorsOnlyFlag) != 0;
    if (!behaviorsOnly) {
        // A remap reaches neither the table nor what was noted of its chunks.
        const int size = m_FileObjects.Size();
        if (m_ChunkRemaps.Size() == size) {
            const uint8_t* const remaps = m_ChunkRemaps.Begin();
            for (int index = OXNextChunkToRemap(remaps, 0, size, OXFileChunkRemapsIds); index < size;
                 index = OXNextChunkToRemap(remaps, index + 1, size, OXFileChunkRemapsIds))
                if (OXStateChunk* chunk = m_FileObjects[index].Data)
                    chunk->RemapObjects(m_Context, nullptr);
        } else {
            for (int index = 0; index < m_FileObjects.Size(); ++index) {
                PrefetchChunkAhead(m_FileObjects, index, false);
                if (OXStateChunk* chunk = m_FileObjects[index].Data)
                    chunk->RemapObjects(m_Context, nullptr);
            }
        }
        for (OXFileManagerData& entry : m_ManagersData)
            if (entry.data)
                entry.data->RemapObjects(m_Context, nullptr);
    }
    if (OXCID_LEVEL < m_IndexByClassId.Size() && !m_IndexByClassId[OXCID_LEVEL].IsEmpty()) {
        const OXFileObject& first = m_FileObjects[m_IndexByClassId[OXCID_LEVEL][0]];
        OXLevel* level = OXLevel::Cast(m_Context->GetObjectA(first.CreatedObject));
        if (level && !m_Context->GetCurrentLevel())
            m_Context->SetCurrentLevel(level);
    }
    if (!behaviorsOnly) {
        LoadManagersData();
        LoadObjects(list, objects, createdAt);
    }
    int loadedCount = 0;
    m_ChunkRemaps.Clear();
    if (OXCID_BEHAVIOR < m_IndexByClassId.Size()) {
        const XArray<int>& indices = m_IndexByClassId[OXCID_BEHAVIOR];
        for (const int* at = indices.Begin(), *end = indices.End(); at != end; ++at) {
            LoadAhead{m_FileObjects.Begin()}.ListedWhole(at, end, sizeof(OXBehavior));
            OXFileObject& entry = m_FileObjects[*at];
            if (!entry.Data || entry.Options != OXFileObjectLoad)
                continue;
            OXObject* object = MadeObject(m_Context, objects, createdAt, entry);
            OXBehavior* behavior = OXBehavior::Cast(object);
            LoadObject(entry, object, list, loadedCount, true);
            if (list && behavior && (behavior->GetType() == 1 || (behavior->GetFlags() & OXBEHAVIOR_TOPMOST)))
                list->InsertRear(behavior);
        }
    }
    if (!behaviorsOnly)
        PostLoadObjects(list, objects, createdAt);
    DropCreatedIds();
    if (objects)
        objects->EndLoadSession();
}

void OXFile::StartCreatedIds()
{
    DropCreatedIds();
    const int count = m_FileObjects.Size();
    if (count <= 0)
        return;
    m_CreatedIds = new (std::nothrow) OX_ID[static_cast<size_t>(count)];
    if (!m_CreatedIds)
        return;
    m_CreatedIdsTableSize = count;
    m_CreatedIdsOf = m_FileObjects.Begin();
}

void OXFile::DropCreatedIds()
{
    delete[] m_CreatedIds;
    m_CreatedIds = nullptr;
    m_CreatedIdsTableSize = 0;
    m_CreatedIdsKnown = 0;
    m_CreatedIdsOf = nullptr;
}

void OXFile::CreateObjects(const XArray<int>& perClass)
{
    auto* objects = static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID));
    OX_OBJECTCREATION_OPTIONS options = OX_CREATE_NOCHECK;
    if (m_Flags & DynamicFlag)
        options |= OX_CREATE_DYNAMIC;
    if (m_Flags & AskOnNameClashFlags)
        options |= OX_CREATE_ASK;
    for (int classId = 0; classId < perClass.Size() && classId < m_IndexByClassId.Size(); ++classId)
        m_IndexByClassId[classId].Reserve(m_IndexByClassId[classId].Size() + perClass[classId]);
    // Reused classes look their names up in their lists as each entry comes.
    if (objects)
        objects->OpenNameIndex();
    OXObjectArena* arena = m_FileObjects.Size() >= SmallestArenaTable
                               ? OXOpenObjectArena(static_cast<size_t>(m_FileObjects.Size()) * GuessedObjectBytes)
                               : nullptr;
    // The arena takes the table's names, so that each object made borrows
    // its name instead of copying it. Once only: a table read again is a
    // new block.
    const bool lending = arena && !m_TableNames.Arena &&
                         OXArenaAdoptNames(arena, m_TableNames.Bytes, m_TableNames.Size);
    if (lending)
        m_TableNames.Arena = arena;
    const OXFileNameBlock lent = lending ? m_TableNames : OXFileNameBlock();
    {
        // Open over the whole walk: what the walk does besides creating makes
        // no object and no name.
        OXObjectArenaScope fromArena(arena);
        // About one object an entry.
        if (m_FileObjects.Size() >= SmallestArenaTable)
            OXObjectManager::ReserveCreationSerials(static_cast<uint32_t>(m_FileObjects.Size()));
        // What creation runs reaches neither this file's table nor its
        // lists by class: their bounds are read once.
        OXFileObject* const entries = m_FileObjects.Begin();
        const int count = m_FileObjects.Size();
        XArray<int>* const classIndices = m_IndexByClassId.Begin();
        const int classCount = m_IndexByClassId.Size();
        for (int index = 0; index < count; ++index) {
            OXFileObject& entry = entries[index];
            const OX_CLASSID classId = entry.ObjectCid;
            entry.CreatedCid = OXFileUnrecordedClass;
            if (classId < 0 || classId >= classCount) {
                entry.Options = OXFileObjectNoObject;
                entry.CreatedObject = 0;
                if (objects)
                    objects->RegisterLoadObject(nullptr, entry.Object & ~OXFileReferenceBit);
                continue;
            }
            classIndices[classId].PushBack(index);
            if (!entry.Data || classId == OXCID_RENDERCONTEXT)
                continue;
            OXObject* object = nullptr;
            if (entry.Object & OXFileReferenceBit) {
                entry.Object &= ~OXFileReferenceBit;
                object = ResolveReference(&entry);
                entry.Options = OXFileObjectDoNotLoad;
            } else {
                // The table keeps its copy of the name: managers read the
                // table's names when their data loads.
                OX_LOADMODE mode = OX_LOADMODE_CREATE;
                object = lent.Holds(entry.Name)
                             ? m_Context->CreateLoadObject(classId, entry.Name, options, &mode)
                             : m_Context->CreateObject(classId, entry.Name, options, &mode);
                entry.Options = mode == OX_LOADMODE_REUSE ? OXFileObjectDoNotLoad : OXFileObjectLoad;
            }
            entry.ObjPtr = object;
            if (!object) {
                if (objects)
                    objects->RegisterLoadObject(nullptr, entry.Object);
                entry.CreatedObject = 0;
                continue;
            }
            const OX_ID id = object->GetID();
            entry.CreatedObject = id;
            if (objects) {
                objects->RegisterLoadId(id, entry.Object);
                // Recorded only where the table answers this object for its id.
                if (objects->GetObjectA(id) == object)
                    entry.CreatedCid = object->GetClassID();
            }
        }
        OXObjectManager::EndReservedCreationSerials();
    }
    OXCloseObjectArena(arena);
    if (objects)
        objects->CloseNameIndex();
}

void OXFile::LoadObject(OXFileObject& entry, OXObject* object, OXObjectArray* list, int& loadedCount, bool freeChunk)
{
    if (object) {
        // Only the first note of an object is kept; most objects note none.
        if (m_ObjectNote.Length() > 0)
            m_ObjectNote = XString();
        // What OXLoadObjectState answers, without its call for every object.
        OXERROR result;
        try {
            result = object->Load(entry.Data, this);
        } catch (const std::bad_alloc&) {
            result = OXERR_OUTOFMEMORY;
        }
        // One object that cannot read its state, or reads it damaged, does
        // not stop the others.
        if (result != OX_OK)
            m_Context->OutputToConsoleEx("Load: object \"%s\" (class %d) could not be loaded (error %d)",
                                         object->GetName() ? object->GetName() : "", entry.ObjectCid, result);
        else if (m_ObjectNote.Length() > 0)
            m_Context->OutputToConsoleEx("Load: object \"%s\" (class %d) is damaged: %s",
                                         object->GetName() ? object->GetName() : "", entry.ObjectCid, m_ObjectNote.CStr());
        if (result != OX_OK || m_ObjectNote.Length() > 0)
            RecordObjectFailure(entry, object, result);
        ++loadedCount;
        m_Context->SendInterfaceMessage(OXUIM_LOADSAVEPROGRESS, static_cast<uint32_t>(loadedCount),
                                        static_cast<uint32_t>(m_FileObjects.Size()));
        if (list && IsListedClass(entry.ObjectCid))
            list->InsertRear(object);
    }
    if (freeChunk) {
        OXReleaseStateChunk(m_ChunkRecords, entry.Data);
        entry.Data = nullptr;
    }
}

void OXFile::RecordObjectFailure(const OXFileObject& entry, OXObject* object, OXERROR error)
{
    OXFileObjectFailure failure;
    failure.Object = object->GetID();
    failure.ClassId = entry.ObjectCid;
    failure.Name = object->GetName() ? object->GetName() : "";
    failure.Error = error;
    const int index = static_cast<int>(&entry - m_FileObjects.Begin());
    const int offset = index >= 0 && index < m_ChunkOffsets.Size() ? m_ChunkOffsets[index] : -1;
    failure.Damage.Part = "data section";
    failure.Damage.Inflated = m_DataFileOffset < 0 ? 1 : 0;
    failure.Damage.Offset = offset < 0 ? -1 : failure.Damage.Inflated ? offset : m_DataFileOffset + offset;
    failure.Damage.What = m_ObjectNote;
    m_ObjectFailures.PushBack(failure);
}

void OXFile::LoadManagersData()
{
    bool gridServed = false;
    for (OXFileManagerData& entry : m_ManagersData) {
        OXBaseManager* manager = m_Context->GetManagerByGuid(entry.Manager);
        if (!manager)
            continue;
        manager->LoadData(entry.data, this);
        DeleteOXStateChunk(entry.data);
        entry.data = nullptr;
        if (entry.Manager == GridManagerGuid)
            gridServed = true;
    }
    if (gridServed)
        if (OXBaseManager* grids = m_Context->GetManagerByGuid(GridManagerGuid))
            grids->LoadData(nullptr, this);
}

void OXFile::LoadObjects(OXObjectArray* list, const OXObjectManager* objects, uint64_t removalsAtCreation)
{
    // An object's load may give its chunk lists.
    m_ChunkRemaps.Clear();
    int loadedCount = 0;
    bool levelLoaded = false;
    // What the walk does with an entry hangs on its class alone: the deferred
    // classes wait for their own passes, and of the levels only the first
    // loads. Asked once a class.
    constexpr uint8_t DeferredKind = 1;
    constexpr uint8_t LevelKind = 2;
    const auto askKind = [](OX_CLASSID classId) {
        return static_cast<uint8_t>((IsDeferredClass(classId) ? DeferredKind : 0) |
                                    (OXIsChildClassOf(classId, OXCID_LEVEL) ? LevelKind : 0));
    };
    const int classCount = m_IndexByClassId.Size();
    std::vector<uint8_t> classKinds(classCount > 0 ? static_cast<size_t>(classCount) : 0);
    for (int classId = 0; classId < classCount; ++classId)
        classKinds[static_cast<size_t>(classId)] = askKind(classId);
    const auto kindOf = [&](OX_CLASSID classId) {
        return classId >= 0 && classId < classCount ? classKinds[static_cast<size_t>(classId)] : askKind(classId);
    };
    for (int index = 0; index < m_FileObjects.Size(); ++index) {
        LoadAhead{m_FileObjects.Begin()}.InTable(index, m_FileObjects.Size());
        OXFileObject& entry = m_FileObjects[index];
        NoteCreatedId(index, entry.CreatedObject);
        if (!entry.Data || entry.Options != OXFileObjectLoad || !entry.CreatedObject)
            continue;
        const uint8_t kind = kindOf(entry.ObjectCid);
        if (kind & DeferredKind)
            continue;
        if (kind & LevelKind) {
            if (levelLoaded)
                continue;
            levelLoaded = true;
        }
        LoadObject(entry, MadeObject(m_Context, objects, removalsAtCreation, entry), list, loadedCount, false);
    }
    static const OX_CLASSID deferredOrder[] = { OXCID_PARAMETERLOCAL, OXCID_PARAMETER, OXCID_PARAMETEROUT };
    for (const OX_CLASSID classId : deferredOrder) {
        if (classId >= m_IndexByClassId.Size())
            continue;
        const XArray<int>& indices = m_IndexByClassId[classId];
        for (const int* at = indices.Begin(), *end = indices.End(); at != end; ++at) {
            LoadAhead{m_FileObjects.Begin()}.Listed(at, end);
            OXFileObject& entry = m_FileObjects[*at];
            if (entry.Data && entry.Options == OXFileObjectLoad)
                LoadObject(entry, MadeObject(m_Context, objects, removalsAtCreation, entry), list, loadedCount, true);
        }
    }
}

void OXFile::PostLoadObjects(OXObjectArray* list, const OXObjectManager* objects, uint64_t removalsAtCreation)
{
    if (list && OXCID_INTERFACEOBJECTMANAGER < m_IndexByClassId.Size())
        for (const int index : m_IndexByClassId[OXCID_INTERFACEOBJECTMANAGER])
            if (OXObject* object = m_Context->GetObjectA(m_FileObjects[index].CreatedObject))
                list->InsertRear(object);
    MadeObjects made(*this, m_Context, objects, removalsAtCreation);
    const int count = m_FileObjects.Size();
    // The passes walk what they read of each entry, a quarter of it; the
    // entries do not change while they run.
    OXFilePostLoad::Passes<MadeObjects> passes(made, OXGetClassCount(), count > 0 ? static_cast<size_t>(count) : 0);
    for (int index = 0; index < count; ++index) {
        const OXFileObject& entry = m_FileObjects[index];
        passes.Note(static_cast<size_t>(index), {entry.ObjPtr, entry.CreatedObject, entry.CreatedCid},
                    static_cast<uint8_t>((entry.Data ? OXFilePostLoad::MadeWithChunk : 0) |
                                         (entry.Options == OXFileObjectLoad ? OXFilePostLoad::MadeToLoad : 0)));
    }
    passes.Run();
}
