#pragma once
// The object that reads and writes composition and object files: the
// object table, the managers' chunks, the plug-ins the file needs, the class
// index lists and the save bookkeeping, and the steps that load a file's
// objects into a context and save a context's objects into a file. The byte
// layouts are in OXFileFormat.h.
#include <cstdint>

#include "OXContext.h"
#include "OXDefines.h"
#include "OXGUID.h"
#include "XArray.h"
#include "XBitArray.h"
#include "XClassArray.h"
#include "XHashTable.h"
#include "XString.h"

class OXObject;
class OXObjectArray;
class OXObjectManager;
class OXObjectArena;
class OXStateChunk;
class OXCharacter;
class NuMemoryMappedFile;
struct OXFileHeader;
struct OXChunkRecords;
namespace OxPlatform {
class AtomicFileWriter;
}

// One entry of the object table (in memory).
constexpr OX_CLASSID OXFileUnrecordedClass = -1;

struct OXFileObject
{
    OX_ID Object = 0;        // id as saved
    OX_ID CreatedObject = 0; // id of the object the load created or found; 0 when none
    OX_CLASSID ObjectCid = 0;
    // The class of ObjPtr as the load's creation recorded it, or
    // OXFileUnrecordedClass where the object must be asked.
    OX_CLASSID CreatedCid = -1;
    OXObject* ObjPtr = nullptr; // not owned; never written to a file
    char* Name = nullptr;       // owned (OXStrdup), or in the file's name block
    OXStateChunk* Data = nullptr; // owned
    int PackSize = 0;
    int PostPackSize = 0;
    int Options = 0; // OXFileObjectLoadOption
    int FileIndex = 0;
    uint32_t SaveFlags = 0;
    int Reserved2 = 0;
};

// The names of an object table read in one block; entries point into it.
struct OXFileNameBlock
{
    char* Bytes = nullptr;
    size_t Size = 0;
    // The load's arena, when it took the block to lend its names to the
    // objects made: it frees the block, and the file holds it meanwhile.
    OXObjectArena* Arena = nullptr;

    bool Holds(const char* name) const
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(name);
        const uintptr_t begin = reinterpret_cast<uintptr_t>(Bytes);
        return Bytes && at >= begin && at < begin + Size;
    }
};

// The names of a table being saved, copied into a few large blocks as its
// entries are made (not one allocation each); entries point into them until
// the table is released.
struct OXFileSaveNames
{
    XArray<OXFileNameBlock> Blocks;
    size_t Used = 0; // bytes taken of the last block
    // The lengths of the names the save's table entries were given, which
    // sizes header 1 before its table is written.
    int64_t TableNameBytes = 0;

    // A copy of length bytes and a terminating zero; null when no room
    // could be had.
    char* Copy(const char* name, size_t length, size_t expectedNames);
    bool Holds(const char* name) const;
    void Free();
};

// The words of the chunks a save's objects close, copied into a few large
// blocks (not one allocation each); the chunks borrow them until the table
// is released.
struct OXFileSaveWords
{
    XArray<int*> Blocks;
    int* Next = nullptr;
    int64_t Left = 0; // words after Next in the last block

    // Room for count words; null when none could be had.
    int* Take(int count, int64_t expectedWords)
    {
        if (count <= 0 || Left < count)
            return TakeFromNewBlock(count, expectedWords);
        int* words = Next;
        Next += count;
        Left -= count;
        return words;
    }
    // The count words at words, but for the first kept, are taken again
    // by the next Take, when they are the last taken; false otherwise.
    bool GiveBack(int* words, int count, int kept)
    {
        if (!words || kept < 0 || kept > count || words + count != Next)
            return false;
        Next = words + kept;
        Left += count - kept;
        return true;
    }
    void Free();

private:
    int* TakeFromNewBlock(int count, int64_t expectedWords);
};

// A packed data section inflated while header 1 was read: the bytes it was
// inflated from, and the inflated bytes (null when they did not inflate).
struct OXFileDataAhead
{
    const uint8_t* Source = nullptr;
    int PackSize = 0;
    int UnPackSize = 0;
    void* Bytes = nullptr; // owned, from OXUnPackData
};

// What a table entry's chunk holds for the remaps after the data section is
// read: ids or sub-chunks, manager values or sub-chunks.
enum OXFileChunkRemaps : uint8_t
{
    OXFileChunkRemapsIds = 1,
    OXFileChunkRemapsManagers = 2,
};

// The first index from index on, below size, whose remaps (one value of
// OXFileChunkRemaps for each table entry) hold any of the kinds; size when
// none does. Nearly every entry of a file holds none: eight are tested at
// once.
inline int OXNextChunkToRemap(const uint8_t* remaps, int index, int size, uint8_t kinds)
{
    if (index < 0)
        index = 0;
    const uint64_t any = 0x0101010101010101ull * kinds;
    for (; size - index >= 8; index += 8) {
        uint64_t eight;
        __builtin_memcpy(&eight, remaps + index, sizeof eight);
        if (eight & any)
            break;
    }
    while (index < size && !(remaps[index] & kinds))
        ++index;
    return index < size ? index : size;
}

// What the load does with a table entry's chunk.
enum OXFileObjectLoadOption
{
    OXFileObjectLoad = 0,
    OXFileObjectDoNotLoad = 1,       // an existing object was taken, or the entry is a reference
    OXFileObjectNoObject = 3,        // class id out of range
};

// The plug-ins of one category that the objects of a file need.
struct OXFilePluginDependencies
{
    int m_PluginCategory = 0;
    XArray<OXGUID> m_Guids;
    XBitArray ValidityMask; // set when the load found a plug-in with that GUID
};

// One entry of the managers' part of the data section.
struct OXFileManagerData
{
    OXStateChunk* data = nullptr; // owned
    OXGUID Manager;
};

// Where and why a file was found damaged: the part of the file, the byte
// offset of the fault in that part's bytes as the file stores them or, for
// a packed part, in its inflated bytes, and what was wrong there.
struct OXFileDamage
{
    XString Part; // empty while nothing was found
    int64_t Offset = -1; // -1 when no offset is known
    int Inflated = 0;
    XString What;
};

// An object of the file whose state did not load, or loaded damaged (its
// Error then OX_OK and its note told what was wrong).
struct OXFileObjectFailure
{
    OX_ID Object = 0;
    OX_CLASSID ClassId = 0;
    XString Name;
    OXERROR Error = OX_OK;
    OXFileDamage Damage; // where its chunk lies, and what its loader noted
};

// The bytes being read: a file image the reader either borrows or owns.
struct OXBufferParser
{
    const uint8_t* Data = nullptr;
    int Cursor = 0;
    int OwnsData = 0; // the bytes were allocated with mynewarray
    int Size = 0;
};

class OXFile
{
public:
    explicit OXFile(OXContext* context) : m_Context(context) {}
    ~OXFile();
    OXFile(const OXFile&) = delete;
    OXFile& operator=(const OXFile&) = delete;

    OXContext* GetContext() const { return m_Context; }

    // Loading.
    OXERROR OpenFile(const char* fileName, OX_LOAD_FLAGS flags);
    // The buffer is borrowed and must live until LoadFileData returns.
    OXERROR OpenMemory(const void* buffer, int size, OX_LOAD_FLAGS flags);
    OXERROR LoadFileData(OXObjectArray* list);
    OXERROR Load(const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags);
    OXERROR Load(const void* buffer, int size, OXObjectArray* list, OX_LOAD_FLAGS flags);
    XClassArray<OXFilePluginDependencies>* GetMissingPlugins() { return &m_PluginsDep; }
    // Created id of the table entry at that index; 0 out of range.
    OX_ID LoadFindObject(int index) const { return LoadFoundIds().Find(index); }
    // What LoadFindObject answers, taken at once for a walk of many indices
    // during which the table and its dense copy do not change.
    struct LoadIds
    {
        const OXFileObject* Table;
        const OX_ID* Created; // the dense copy, for indices below Known
        int Size;
        int Known;

        // The created id at index, 0 out of range (a negative index too).
        OX_ID Find(int index) const
        {
            if (static_cast<unsigned>(index) >= static_cast<unsigned>(Size))
                return 0;
            return index < Known ? Created[index] : Table[index].CreatedObject;
        }
    };
    // While the objects load, the ids the load's walk of the table has
    // passed are read from their dense copy: a chunk's references land
    // anywhere in the table, whose 64-byte entries are cold by then.
    LoadIds LoadFoundIds() const
    {
        const OXFileObject* table = m_FileObjects.Begin();
        const int size = m_FileObjects.Size();
        const bool copied = m_CreatedIdsOf == table && m_CreatedIdsTableSize == size;
        return {table, m_CreatedIds, size, copied ? m_CreatedIdsKnown : 0};
    }
    OXObject* ResolveReference(OXFileObject* entry);
    void UpdateAndApplyAnimationsTo(OXCharacter* character);
    void WriteStats();

    // Saving.
    OXERROR StartSave(const char* fileName, uint32_t flags = 0);
    void SaveObject(OXObject* object, uint32_t flags = 0);
    void SaveObjects(const OX_ID* ids, int count, uint32_t flags = 0);
    void SaveObjects(OXObject** objects, int count, uint32_t flags = 0);
    void SaveObjects(OXObjectArray* objects, uint32_t flags = 0);
    void SaveObjectAsReference(OXObject* object);
    // The chunk an object's Save starts from, made for this file: while the
    // table's chunks are made, one of the save's block of chunks.
    OXStateChunk* NewSaveChunk(OX_CLASSID classId);
    int IsObjectToBeSaved(OX_ID id) const;
    // Table index of the object with that id in the file being saved; -1 when not saved.
    int SaveFindObjectIndex(OX_ID id) const;
    int IncludeFile(const char* fileName, int category);
    OXERROR EndSave();
    void FinalizeSaveState();
    OXERROR LoadAndSave(const char* inputFileName, const char* outputFileName);
    void RemapManagerInt(OXGUID manager, int* conversionTable, int count);

    const OXFileInfo& GetFileInfo() const { return m_FileInfo; }

    // What made the last open or load refuse the file; its Part is empty
    // when the refusal had nothing to do with the file's bytes.
    const OXFileDamage& GetDamage() const { return m_Damage; }
    // The objects whose state did not load whole in the last load, in load
    // order.
    const XClassArray<OXFileObjectFailure>& GetObjectFailures() const { return m_ObjectFailures; }
    // An object's Load tells what was wrong with the state it reads; the
    // file adds which object it was and where its chunk lies.
    void NoteDamage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Frees the names and chunks of the tables and empties every list.
    void ClearData();

    // Steps of the load.
    OXERROR ReadFileHeaders(OXBufferParser** parserAddress);
    OXERROR ReadFileData(OXBufferParser** parserAddress);
    void FinishLoading(OXObjectArray* list, uint32_t flags);
    OXERROR ReturnWithParserCleanup(OXBufferParser* parser, OXBufferParser** fileParser, OXERROR code);

    int m_SaveIDMax = 0;
    XArray<OXFileObject> m_FileObjects;
    XArray<OXFileManagerData> m_ManagersData;
    XClassArray<OXFilePluginDependencies> m_PluginsDep;
    XClassArray<XArray<int>> m_IndexByClassId;
    XClassArray<XString> m_IncludedFiles;
    OXFileInfo m_FileInfo;
    int m_SceneSaved = 0;
    XBitArray m_AlreadySavedMask;
    uint32_t m_Flags = 0;
    char* m_FileName = nullptr; // owned (OXStrdup)
    OXContext* m_Context = nullptr;
    OXBufferParser* m_Parser = nullptr;          // owned
    NuMemoryMappedFile* m_MappedFile = nullptr;  // owned
    XHashTable<int, OX_ID> m_IndexByID;
    int m_ReadFileDataDone = 0;
    XBitArray m_AlreadyReferencedMask;
    XArray<OXObject*> m_ReferencedObjects;
    OXFileDamage m_Damage;
    XClassArray<OXFileObjectFailure> m_ObjectFailures;
    // Where each table entry's chunk lies in the data section, and where
    // that section lies in the file (-1 when it was inflated first).
    XArray<int> m_ChunkOffsets;
    int64_t m_DataFileOffset = -1;
    // Of each table entry, the remaps its chunk needs (OXFileChunkRemaps), as
    // the data section's read found them; the walks that remap chunks pass
    // the others by without reading them. Valid from that read until the
    // objects load (chunks gain no lists before), and only while it holds
    // one value for each entry.
    XArray<uint8_t> m_ChunkRemaps;
    // The data sections read, held while chunks that borrow their words live.
    XArray<void*> m_DataSections;
    // The chunk objects of the table and the managers' data, freed after them.
    OXChunkRecords* m_ChunkRecords = nullptr;
    // The names of the table read, freed after it.
    OXFileNameBlock m_TableNames;
    // The names of the table being saved, freed after it.
    OXFileSaveNames m_SaveNames;
    // A save's block of chunks (held in m_ChunkRecords, which frees it), and
    // whether the objects' Saves place their chunks in it now. Only the
    // table's chunks are made there: SaveObjectChunks alone keeps what the
    // Saves it calls return, and the table is released before the block.
    OXChunkRecords* m_SaveChunks = nullptr;
    bool m_PlacingSaveChunks = false;
    // The words of that block's chunks, freed after the block.
    OXFileSaveWords m_SaveWords;
    OXFileDataAhead m_DataAhead;
    XString m_ObjectNote;

private:
    // Notes the first fault the open or load meets.
    void NoteFileDamage(const char* part, int64_t offset, bool inflated, const char* what);
    // A fault at that offset of the data section.
    void NoteDataDamage(int offsetInSection, const char* what);
    void ReleaseParser();
    void ResetLoadSettings();
    void SizeClassIndexLists();
    void ReserveTable();
    void AddTableEntry(OXObject* object, uint32_t flags);
    OXERROR ReadHeader1(const OXFileHeader& header, const uint8_t* bytes, int size, int bytesAfterData,
                        bool inflated);
    void CheckPluginsPresent(OXERROR& result);
    void NoteUnknownCategories(int64_t listsAt, bool inflated);
    OXERROR ReadOldFileDependencies();
    // section: the first byte of the data section, where offsets count from.
    OXERROR ReadManagersData(const uint8_t* section, const uint8_t*& bytes, int& remaining);
    OXERROR ReadObjectsData(const uint8_t* section, const uint8_t*& bytes, int& remaining);
    OXERROR ReadTableChunks(const uint8_t* section, const uint8_t*& bytes, int& remaining);
    OXERROR ReadIncludedFiles(OXBufferParser& parser);
    // perClass: the count of the table's entries of each class id.
    void CreateObjects(const XArray<int>& perClass);
    // object: what the id table answers for the entry's created id.
    void LoadObject(OXFileObject& entry, OXObject* object, OXObjectArray* list, int& loadedCount, bool freeChunk);
    void RecordObjectFailure(const OXFileObject& entry, OXObject* object, OXERROR error);
    void LoadManagersData();
    // removalsAtCreation: the object manager's count of removals when
    // CreateObjects began; objects is null when there is no manager.
    void LoadObjects(OXObjectArray* list, const OXObjectManager* objects, uint64_t removalsAtCreation);
    void PostLoadObjects(OXObjectArray* list, const OXObjectManager* objects, uint64_t removalsAtCreation);
    // The created ids of the table's entries in one array, from creation
    // until the load ends. LoadObjects' walk of the table copies each
    // entry's id as it passes it; LoadFindObject reads the ids copied while
    // the array was made for the table there is (the same block of the
    // same size). Only creation writes an entry's CreatedObject.
    void StartCreatedIds();
    void NoteCreatedId(int index, OX_ID id)
    {
        if (index < m_CreatedIdsTableSize) {
            m_CreatedIds[index] = id;
            m_CreatedIdsKnown = index + 1;
        }
    }
    void DropCreatedIds();
    OX_ID* m_CreatedIds = nullptr; // owned
    int m_CreatedIdsTableSize = 0;
    int m_CreatedIdsKnown = 0;
    const OXFileObject* m_CreatedIdsOf = nullptr;
    void SaveObjectChunks();
    void SaveManagersData();
    void ComputeDependencies();
    // Into writer, which the save may have opened already.
    OXERROR WriteFile(OxPlatform::AtomicFileWriter& writer, const OXFileHeader& header, const void* hdr1, int hdr1Size,
                      const void* data, int dataSize);
    void EndSaveState();
};

// The version and write mode of the file last opened, read by objects' Load.
uint32_t GetCurrentFileVersion();
uint32_t GetCurrentFileLoadOption();
// The name and extension of a path, in one shared buffer that the next call
// overwrites; null for a null path.
const char* OXFileNameWithoutFolder(const char* path);
