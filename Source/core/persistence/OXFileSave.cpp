// The writing side of OXFile: gathering the objects to save, their chunks
// and the managers' data, and writing the file so that a failed save never
// destroys the file it was to replace.
#include <sched.h>

#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "NuMemory.h"
#include "NuMemoryMappedFile.h"
#include "OxFileWrite.h"
#include "OXAttributeManager.h"
#include "OXBaseManager.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXGlobals.h"
#include "OXJoinedThread.h"
#include "OXObject.h"
#include "OXObjectArray.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "OXStateChunkRecords.h"
#include "OXUtilities.h"
#include "XObjectArray.h"

namespace {

constexpr OX_LOAD_FLAGS LoadAndSaveLoadFlags = 0x3;
constexpr uint32_t AllSaveFlags = 0xFFFFFFFFu;
// Sizes of the header-1 records the writer produces.
constexpr int64_t TableEntryBytes = 16;
constexpr int64_t DependencyListBytes = 8;
constexpr int64_t GuidBytes = 8;
constexpr int64_t ManagerEntryBytes = 12;
constexpr int64_t ChunkSizeBytes = 4;
// Header 1 of this many bytes or more is deflated beside the data section.
constexpr int SmallestHeader1PackedApart = 64 * 1024;
// The walks over the table find each object and chunk cold: the one some
// entries ahead is asked for early.
constexpr int EntriesAhead = 8;
// The first block of a saved table's names, for this many bytes a name.
constexpr size_t NameBytesExpected = 24;
constexpr size_t SmallestNameBlock = 16 * 1024;
// The first block of a save's chunk words, for this many words a chunk of
// the table, and the room its block of chunks leaves for chunks that the
// objects' Saves make beside those of the table.
constexpr int64_t ChunkWordsExpected = 12;
constexpr int64_t SmallestWordBlock = 16 * 1024;
constexpr int SpareSaveChunks = 64;

// A buffer from the engine's allocator, freed when it goes out of scope.
class SaveBuffer
{
public:
    SaveBuffer() = default;
    ~SaveBuffer() { OXDeletePointer(m_Data); }
    SaveBuffer(const SaveBuffer&) = delete;
    SaveBuffer& operator=(const SaveBuffer&) = delete;
    bool Allocate(int size)
    {
        m_Data = static_cast<uint8_t*>(mynewarray(static_cast<size_t>(size > 0 ? size : 1)));
        m_Size = size;
        return m_Data != nullptr;
    }
    // Takes a buffer made by OXPackData.
    void Replace(void* data, int size)
    {
        OXDeletePointer(m_Data);
        m_Data = static_cast<uint8_t*>(data);
        m_Size = size;
    }
    uint8_t* Data() const { return m_Data; }
    int Size() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    int m_Size = 0;
};

// How a save packs its two sections, read from the context once.
struct PackSettings
{
    bool Packed;
    int Level;
};

// Keeps the deflated form only when it is strictly smaller.
void PackIfSmaller(const PackSettings& settings, SaveBuffer& buffer)
{
    if (buffer.Size() <= 0 || !settings.Packed)
        return;
    int packedSize = 0;
    void* packed = OXFileFormat::PackData(buffer.Data(), buffer.Size(), packedSize, settings.Level);
    if (packed && packedSize > 0 && packedSize < buffer.Size())
        buffer.Replace(packed, packedSize);
    else
        OXDeletePointer(packed);
}

// The same for bytes kept elsewhere: packed stays empty unless the deflated
// form of the bytes is strictly smaller.
void PackIfSmaller(const PackSettings& settings, const uint8_t* bytes, int size, SaveBuffer& packed)
{
    if (size <= 0 || !settings.Packed)
        return;
    int packedSize = 0;
    void* deflated = OXFileFormat::PackData(bytes, size, packedSize, settings.Level);
    if (deflated && packedSize > 0 && packedSize < size)
        packed.Replace(deflated, packedSize);
    else
        OXDeletePointer(deflated);
}

void StoreInt(uint8_t*& cursor, int32_t value)
{
    const uint32_t word = static_cast<uint32_t>(value);
    cursor[0] = static_cast<uint8_t>(word);
    cursor[1] = static_cast<uint8_t>(word >> 8);
    cursor[2] = static_cast<uint8_t>(word >> 16);
    cursor[3] = static_cast<uint8_t>(word >> 24);
    cursor += 4;
}

int ChunkBufferSize(OXStateChunk* chunk) { return chunk ? chunk->BufferSize() : 0; }

// Room for header 1 when its table's names are those of names: its bytes
// besides the table, a record for each entry, and every block of names. A
// table larger than some hundred megabytes grows as it is written instead.
int ReservedHeader1Bytes(int64_t otherBytes, int entryCount, const OXFileSaveNames& names)
{
    constexpr int64_t MostReserved = int64_t{256} << 20;
    int64_t bytes = otherBytes + TableEntryBytes * static_cast<int64_t>(entryCount);
    for (const OXFileNameBlock& block : names.Blocks)
        bytes += static_cast<int64_t>(block.Size);
    return bytes <= MostReserved ? static_cast<int>(bytes) : 0;
}

// Header 1 deflated on a thread of its own while it is being written. The
// thread starts before the objects' Saves, makes the temporary file there
// (off the path that waits for the deflates), and waits; the table's walk
// then hands it the records as they are written, and it deflates each piece as
// it comes (PackStream, which gives what one deflate of the whole gives),
// so that the deflate has begun where a thread started after the walk would
// only be starting.
class Header1Packer
{
public:
    Header1Packer() = default;
    ~Header1Packer()
    {
        Stop();
        OXDeletePointer(m_Packed);
    }
    Header1Packer(const Header1Packer&) = delete;
    Header1Packer& operator=(const Header1Packer&) = delete;

    // The writer, when given, is opened on the path by the thread, and is
    // the caller's again once the thread is joined.
    bool Start(OxPlatform::AtomicFileWriter* writer, const char* path)
    {
        m_Writer = path ? writer : nullptr;
        if (m_Writer)
            m_Path = path;
        return m_Thread.Start([this] { Run(); });
    }
    // The bytes, which stay where they are until the thread is joined, the
    // size they will have, and the level.
    void Begin(const uint8_t* bytes, int size, int level)
    {
        {
            const std::lock_guard<std::mutex> lock(m_Lock);
            m_Bytes = bytes;
            m_Size = size;
            m_Level = level;
            m_Begun = true;
        }
        m_Changed.notify_one();
    }
    // The first written bytes are final.
    void Offer(int written)
    {
        {
            const std::lock_guard<std::mutex> lock(m_Lock);
            m_Written = written;
        }
        m_Changed.notify_one();
    }
    // The thread told to leave what it has not deflated, and joined.
    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_Lock);
            m_Stopped = true;
        }
        m_Changed.notify_one();
        m_Thread.Join();
    }
    // Joins the thread once every byte was offered. True with PackData's
    // bytes for the whole (the caller's to free) when the stream gave them.
    bool Finish(void*& packed, int& packedSize)
    {
        m_Thread.Join();
        packed = m_Packed;
        packedSize = m_PackedSize;
        m_Packed = nullptr;
        return m_Packs;
    }

private:
    void Run()
    {
        if (m_Writer)
            m_Writer->Open(m_Path.c_str());
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Begun || m_Stopped; });
        if (m_Stopped)
            return;
        const uint8_t* bytes = m_Bytes;
        const int size = m_Size;
        lock.unlock();
        bool going = m_Stream.Begin(size, m_Level);
        int done = 0;
        while (going && done < size) {
            lock.lock();
            m_Changed.wait(lock, [this, done] { return m_Written > done || m_Stopped; });
            const int written = m_Stopped ? done : m_Written;
            going = !m_Stopped && written <= size;
            lock.unlock();
            if (going)
                going = m_Stream.Add(bytes + done, written - done);
            done = written;
        }
        m_Packs = going && m_Stream.End(m_Packed, m_PackedSize);
    }

    OxPlatform::AtomicFileWriter* m_Writer = nullptr;
    std::string m_Path;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    const uint8_t* m_Bytes = nullptr;
    int m_Size = 0;
    int m_Level = 0;
    int m_Written = 0;
    bool m_Begun = false;
    bool m_Stopped = false;
    // Written by the thread, read once it is joined.
    OXFileFormat::PackStream m_Stream;
    void* m_Packed = nullptr;
    int m_PackedSize = 0;
    bool m_Packs = false;
    OXJoinedThread m_Thread;
};

// A section deflated beside the other gains only where the saving thread may
// run on a second core: on one, the two deflates take turns and push each
// other's window out of the cache.
bool MayDeflateBeside()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) != 0)
        return true;
    return CPU_COUNT(&cores) > 1;
}

bool WriteInt(OxPlatform::AtomicFileWriter& writer, int32_t value)
{
    uint8_t bytes[4];
    uint8_t* cursor = bytes;
    StoreInt(cursor, value);
    return writer.Write(bytes, sizeof(bytes));
}

} // namespace

OXERROR OXFile::StartSave(const char* fileName, uint32_t flags)
{
    ClearData();
    m_Context->ExecuteManagersPreSave();
    m_Context->SetInSave(1);
    m_Flags = flags;
    m_SceneSaved = 0;
    SizeClassIndexLists();
    ReserveTable();
    if (!fileName) {
        m_Context->ExecuteManagersPostSave();
        m_Context->SetInSave(0);
        return OXERR_INVALIDFILE;
    }
    m_FileName = OXStrdup(fileName);
    // The probe creates nothing: a failed save must not leave an empty file.
    if (!OxPlatform::CanWriteFile(fileName)) {
        OXDeletePointer(m_FileName);
        m_FileName = nullptr;
        m_Context->ExecuteManagersPostSave();
        m_Context->SetInSave(0);
        return OXERR_CANNOTWRITE;
    }
    m_Context->WarnAllBehaviors(OXCB_PRESAVE);
    return OX_OK;
}

// A save takes at most every object of the context: the table and its index
// are sized for that once instead of growing entry by entry.
void OXFile::ReserveTable()
{
    constexpr int MostReserved = 1 << 20;
    const int objects = m_Context->GetObjectCount();
    const int expected = objects < MostReserved ? objects : MostReserved;
    if (expected <= 0)
        return;
    m_FileObjects.Reserve(expected);
    m_IndexByID.Rehash(expected);
}

char* OXFileSaveNames::Copy(const char* name, size_t length, size_t expectedNames)
{
    const size_t needed = length + 1;
    OXFileNameBlock* last = Blocks.Size() > 0 ? &Blocks[Blocks.Size() - 1] : nullptr;
    if (!last || last->Size - Used < needed) {
        size_t size = last ? 2 * last->Size : expectedNames * NameBytesExpected;
        if (size < SmallestNameBlock)
            size = SmallestNameBlock;
        if (size < needed)
            size = needed;
        OXFileNameBlock block;
        block.Bytes = static_cast<char*>(mynewarray(size));
        if (!block.Bytes)
            return nullptr;
        block.Size = size;
        Blocks.PushBack(block);
        last = &Blocks[Blocks.Size() - 1];
        Used = 0;
    }
    char* copy = last->Bytes + Used;
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    Used += needed;
    return copy;
}

bool OXFileSaveNames::Holds(const char* name) const
{
    for (const OXFileNameBlock& block : Blocks)
        if (block.Holds(name))
            return true;
    return false;
}

void OXFileSaveNames::Free()
{
    for (OXFileNameBlock& block : Blocks)
        OXDeletePointer(block.Bytes);
    Blocks.Clear();
    Used = 0;
    TableNameBytes = 0;
}

int* OXFileSaveWords::TakeFromNewBlock(int count, int64_t expectedWords)
{
    if (count <= 0)
        return nullptr;
    // Each block twice the last one's size.
    int64_t size = Blocks.Size() > 0 ? 2 * (Left + (Next - Blocks[Blocks.Size() - 1])) : expectedWords;
    if (size < SmallestWordBlock)
        size = SmallestWordBlock;
    if (size < count)
        size = count;
    int* block = OXNewChunkWords(size);
    if (!block)
        return nullptr;
    Blocks.PushBack(block);
    Next = block + count;
    Left = size - count;
    return block;
}

void OXFileSaveWords::Free()
{
    for (int* block : Blocks)
        OXDeleteChunkWords(block);
    Blocks.Clear();
    Next = nullptr;
    Left = 0;
}

OXStateChunk* OXFile::NewSaveChunk(OX_CLASSID classId)
{
    if (m_PlacingSaveChunks)
        return OXPlaceStateChunk(m_SaveChunks, classId, this);
    return CreateOXStateChunk(classId, this);
}

int* OXTakeSaveChunkWords(OXFile* file, const OXStateChunk* chunk, int count)
{
    const OXChunkRecords* records = file ? file->m_SaveChunks : nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(chunk);
    if (!records || at < reinterpret_cast<uintptr_t>(records->Records) ||
        at >= reinterpret_cast<uintptr_t>(records->Records + records->Used))
        return nullptr;
    return file->m_SaveWords.Take(count, ChunkWordsExpected * records->Capacity);
}


void OXFile::AddTableEntry(OXObject* object, uint32_t flags)
{
    // Made where it stays while the table has room: an entry made aside and
    // copied in is stored field by field and read back whole, which stalls.
    const int index = m_FileObjects.Size();
    OXFileObject aside;
    const bool inPlace = index < m_FileObjects.Capacity();
    if (inPlace)
        m_FileObjects.Resize(index + 1);
    OXFileObject& entry = inPlace ? m_FileObjects[index] : aside;
    entry = OXFileObject{};
    entry.Object = object->GetID();
    entry.ObjectCid = object->GetClassID();
    entry.ObjPtr = object;
    // The name as it is now, whatever the object is renamed to before the
    // table is written.
    if (const char* name = object->GetName()) {
        const size_t length = std::strlen(name);
        const int blocks = m_SaveNames.Blocks.Size();
        OXFileNameBlock* last = blocks > 0 ? &m_SaveNames.Blocks[blocks - 1] : nullptr;
        if (last && last->Size - m_SaveNames.Used > length) {
            // What Copy does when the last block has room, inline.
            char* copy = last->Bytes + m_SaveNames.Used;
            std::memcpy(copy, name, length);
            copy[length] = '\0';
            m_SaveNames.Used += length + 1;
            entry.Name = copy;
        } else {
            const size_t expected = blocks > 0 ? 0 : static_cast<size_t>(m_FileObjects.Capacity());
            entry.Name = m_SaveNames.Copy(name, length, expected);
            if (!entry.Name)
                entry.Name = OXStrdup(name);
        }
        if (entry.Name)
            m_SaveNames.TableNameBytes += static_cast<int64_t>(length);
    }
    entry.SaveFlags = flags;
    const OX_ID id = entry.Object;
    const OX_CLASSID classId = entry.ObjectCid;
    if (!inPlace)
        m_FileObjects.PushBack(aside);
    m_IndexByID.Insert(id, index);
    if (classId >= 0 && classId < m_IndexByClassId.Size())
        m_IndexByClassId[classId].PushBack(index);
}

void OXFile::SaveObject(OXObject* object, uint32_t flags)
{
    if (!object)
        return;
    const OX_ID id = object->GetID();
    if (m_AlreadySavedMask.IsSet(static_cast<int>(id)))
        return;
    m_AlreadySavedMask.Set(static_cast<int>(id));
    if (object->IsNotToBeSaved() || object->IsDynamic())
        return;
    const OX_CLASSID classId = object->GetClassID();
    const bool isLevel = OXIsChildClassOf(classId, OXCID_LEVEL) != 0;
    if (isLevel || OXIsChildClassOf(classId, OXCID_SCENE))
        m_SceneSaved = 1;
    if (static_cast<int>(id) > m_SaveIDMax)
        m_SaveIDMax = static_cast<int>(id);
    // What an object's PreSave adds comes before it in the table; a level
    // comes before what it adds.
    if (!isLevel)
        object->PreSave(this, flags);
    if (m_AlreadyReferencedMask.IsSet(static_cast<int>(id))) {
        m_AlreadyReferencedMask.Unset(static_cast<int>(id));
        m_ReferencedObjects.Remove(object);
        const int index = SaveFindObjectIndex(id);
        if (index >= 0)
            m_FileObjects[index].SaveFlags = 0;
    } else {
        AddTableEntry(object, flags);
    }
    if (isLevel)
        object->PreSave(this, flags);
}

void OXFile::SaveObjects(const OX_ID* ids, int count, uint32_t flags)
{
    for (int index = 0; ids && index < count; ++index)
        SaveObject(m_Context->GetObjectA(ids[index]), flags);
}

void OXFile::SaveObjects(OXObject** objects, int count, uint32_t flags)
{
    for (int index = 0; objects && index < count; ++index)
        SaveObject(objects[index], flags);
}

void OXFile::SaveObjects(OXObjectArray* objects, uint32_t flags)
{
    if (!objects)
        return;
    // The ids first: a PreSave may walk the same list.
    XArray<OX_ID> ids;
    for (objects->Reset(); !objects->EndOfList(); objects->Next())
        ids.PushBack(objects->GetDataId());
    SaveObjects(ids.Begin(), ids.Size(), flags);
}

void OXFile::SaveObjectAsReference(OXObject* object)
{
    if (!object || object->IsNotToBeSaved() || object->IsDynamic())
        return;
    const int id = static_cast<int>(object->GetID());
    if (m_AlreadySavedMask.IsSet(id) || m_AlreadyReferencedMask.IsSet(id))
        return;
    m_AlreadyReferencedMask.Set(id);
    if (id > m_SaveIDMax)
        m_SaveIDMax = id;
    m_ReferencedObjects.PushBack(object);
    const OX_CLASSID classId = object->GetClassID();
    if (OXIsChildClassOf(classId, OXCID_SCENE) || OXIsChildClassOf(classId, OXCID_LEVEL))
        m_SceneSaved = 1;
    AddTableEntry(object, 0);
}

int OXFile::IncludeFile(const char* fileName, int category)
{
    if (!fileName || !fileName[0])
        return 0;
    XString path(fileName);
    if (category >= 0) {
        OXPathManager* paths = m_Context->GetPathManager();
        if (!paths || paths->ResolveFileName(path, category) != OX_OK)
            return 0;
    }
    m_IncludedFiles.PushBack(path);
    return 1;
}

namespace {

// The host is told which saved scripts it holds no interface state for.
void AnnounceScriptsToSave(OXContext* context, const XArray<OXFileObject>& entries)
{
    XObjectArray scripts;
    const OX_CLASSID behaviorClass = OXBehavior::m_ClassID;
    for (const OXFileObject& entry : entries) {
        OXObject* object = context->GetObjectA(entry.Object);
        if (!object)
            continue;
        // While the id names the object the entry was made for, the entry's
        // class is the object's, and the object is read only when it is a
        // behaviour.
        const OX_CLASSID classId = object == entry.ObjPtr ? entry.ObjectCid : object->GetClassID();
        if (!OXIsObjectClassChildOf(classId, behaviorClass))
            continue;
        auto* behavior = static_cast<OXBehavior*>(object);
        if ((behavior->GetFlags() & OXBEHAVIOR_SCRIPT) && !behavior->GetInterfaceChunk())
            scripts.PushBack(entry.Object);
    }
    context->CallInterface(OXUIM_OBJECTSTOSAVE, reinterpret_cast<int64_t>(&scripts), 0);
}

} // namespace

void OXFile::SaveObjectChunks()
{
    const int count = m_FileObjects.Size();
    // The table's chunks in one block, unless the file holds another's.
    if (!m_ChunkRecords && count > 0) {
        m_ChunkRecords = OXNewChunkRecords(count + count / 8 + SpareSaveChunks);
        m_SaveChunks = m_ChunkRecords;
    }
    m_PlacingSaveChunks = m_SaveChunks != nullptr;
    for (int index = 0; index < count; ++index) {
        const OX_ID id = m_FileObjects[index].Object;
        const uint32_t flags = m_FileObjects[index].SaveFlags;
        if (OXObject* object = m_Context->GetObjectA(id)) {
            // Save may add entries, so the entry is found again afterwards.
            // Most Saves close their chunk themselves.
            OXStateChunk* chunk = object->Save(this, flags);
            if (chunk && chunk->IsOpen())
                chunk->CloseChunk();
            DeleteOXStateChunk(m_FileObjects[index].Data);
            m_FileObjects[index].Data = chunk;
        }
        m_Context->SendInterfaceMessage(OXUIM_LOADSAVEPROGRESS, static_cast<uint32_t>(index),
                                        static_cast<uint32_t>(count));
    }
    m_PlacingSaveChunks = false;
}

void OXFile::SaveManagersData()
{
    const int count = m_Context->GetManagerCount();
    for (int index = 0; index < count; ++index) {
        OXBaseManager* manager = m_Context->GetManager(index);
        if (!manager)
            continue;
        if (OXStateChunk* chunk = manager->SaveData(this)) {
            OXFileManagerData entry;
            entry.data = chunk;
            entry.Manager = manager->GetGuid();
            m_ManagersData.PushBack(entry);
        }
    }
}

void OXFile::ComputeDependencies()
{
    if (OXPluginManager* plugins = OXGetPluginManager())
        plugins->ComputeDependenciesList(this);
    else
        m_PluginsDep.Clear();
}

OXERROR OXFile::EndSave()
{
    // Where a second core may run it, a table of that many entries makes a
    // header 1 packed apart, whatever their names; its thread waits from
    // here on, and is joined before the bytes it reads go.
    XArray<uint8_t> hdr1Bytes;
    // Declared before the thread, which may open it: a save left early
    // joins the thread before the writer removes the temporary file.
    OxPlatform::AtomicFileWriter writer;
    Header1Packer streamedHdr1;
    const bool beside = OXFileFormat::IsPackedWriteMode(m_Context->GetFileWriteMode()) && MayDeflateBeside();
    const bool streaming = beside && m_FileObjects.Size() >= SmallestHeader1PackedApart / TableEntryBytes &&
                           streamedHdr1.Start(&writer, m_FileName);
    for (OXObject* object : m_ReferencedObjects)
        object->ModifyObjectFlags(OX_OBJECT_FILEREFERENCE, 0);
    AnnounceScriptsToSave(m_Context, m_FileObjects);
    SaveObjectChunks();
    m_Context->WarnAllBehaviors(OXCB_POSTSAVE);
    SaveManagersData();
    ComputeDependencies();

    // Sizes and file offsets, as if header 1 and the data were unpacked.
    int64_t hdr1Size = ChunkSizeBytes;
    for (const OXFilePluginDependencies& list : m_PluginsDep)
        hdr1Size += DependencyListBytes + GuidBytes * list.m_Guids.Size();
    hdr1Size += 2 * ChunkSizeBytes;
    int64_t managerPartSize = 0;
    for (OXFileManagerData& entry : m_ManagersData)
        managerPartSize += ManagerEntryBytes + ChunkBufferSize(entry.data);
    // One walk over the table sizes each entry, notes its chunk's offset
    // from the first object chunk, marks what was saved as a reference
    // (objects saved as references carry bit 31 in their file id, and lose
    // the mark a save gives them), and writes the entry's record of header
    // 1 with that offset; the offsets are made the file's once header 1's
    // size is known. The table is reserved for every name of the save's
    // name blocks, which hold each name once and more besides.
    int64_t objectPartSize = 0;
    const int entryCount = m_FileObjects.Size();
    OXFileObject* entries = m_FileObjects.Begin();
    XArray<OXObject*> unmarked;
    // Nothing below changes how the save packs.
    const PackSettings packing{OXFileFormat::IsPackedWriteMode(m_Context->GetFileWriteMode()),
                               m_Context->GetCompressionLevel()};
    // Streamed, header 1's size is known before the walk (from the names'
    // lengths the entries were made with), so the walk writes each record
    // with its offset from the file's start and hands the records over as
    // they are written, into bytes reserved for the whole of header 1, which
    // never move. Should the walk find another size, the stream is left.
    int64_t streamedHdr1Size = 0;
    uint32_t objectPartBase = 0;
    bool streamed = false;
    if (streaming && packing.Packed) {
        streamedHdr1Size =
            hdr1Size + TableEntryBytes * static_cast<int64_t>(entryCount) + m_SaveNames.TableNameBytes;
        constexpr int64_t MostStreamed = int64_t{256} << 20;
        if (streamedHdr1Size >= SmallestHeader1PackedApart && streamedHdr1Size <= MostStreamed) {
            hdr1Bytes.Reserve(static_cast<int>(streamedHdr1Size));
            streamed = hdr1Bytes.Capacity() >= streamedHdr1Size;
        }
        if (streamed) {
            objectPartBase = static_cast<uint32_t>(OXFileHeaderSize + streamedHdr1Size + managerPartSize);
            streamedHdr1.Begin(hdr1Bytes.Begin(), static_cast<int>(streamedHdr1Size), packing.Level);
        }
    }
    if (!streamed) {
        streamedHdr1.Stop();
        hdr1Bytes.Reserve(ReservedHeader1Bytes(hdr1Size, entryCount, m_SaveNames));
    }
    constexpr int EntriesAPiece = 1024;
    int tableSize = 0;
    for (int index = 0; index < entryCount; ++index) {
        if (index + EntriesAhead < entryCount) {
            const OXFileObject& ahead = entries[index + EntriesAhead];
            OXPrefetchStateChunk(ahead.Data);
            if (ahead.ObjPtr)
                __builtin_prefetch(m_Context->GetObjectA(ahead.Object));
        }
        OXFileObject& entry = entries[index];
        entry.PackSize = entry.PostPackSize = ChunkBufferSize(entry.Data);
        const size_t nameLength = entry.Name ? std::strlen(entry.Name) : 0;
        hdr1Size += TableEntryBytes + static_cast<int64_t>(nameLength);
        entry.FileIndex = static_cast<int>(objectPartSize);
        objectPartSize += ChunkSizeBytes + entry.PackSize;
        OXObject* object = entry.ObjPtr ? m_Context->GetObjectA(entry.Object) : nullptr;
        if (object && (object->GetObjectFlags() & OX_OBJECT_FILEREFERENCE)) {
            entry.Object |= OXFileReferenceBit;
            object->ModifyObjectFlags(0, OX_OBJECT_FILEREFERENCE);
            unmarked.PushBack(object);
        }
        // The bytes the thread reads never move: a record that would not
        // fit (which measured names never make) ends the stream first.
        if (streamed && tableSize + TableEntryBytes + static_cast<int64_t>(nameLength) > hdr1Bytes.Capacity()) {
            streamedHdr1.Stop();
            streamed = false;
        }
        // A header 1 beyond that size fails the save below.
        if (hdr1Size <= INT_MAX)
            tableSize = OXFileFormat::StoreObjectTableEntry(entry.Object, entry.ObjectCid,
                                                            static_cast<uint32_t>(entry.FileIndex) + objectPartBase,
                                                            entry.Name, nameLength, hdr1Bytes, tableSize);
        if (streamed && index % EntriesAPiece == EntriesAPiece - 1)
            streamedHdr1.Offer(tableSize);
    }
    hdr1Bytes.Resize(tableSize);
    const int64_t dataSize = managerPartSize + objectPartSize;
    if (hdr1Size + dataSize + OXFileHeaderSize > INT_MAX) {
        streamedHdr1.Stop();
        writer.Abandon();
        // A save that writes nothing leaves the marks as they were.
        for (OXObject* object : unmarked)
            object->ModifyObjectFlags(OX_OBJECT_FILEREFERENCE, 0);
        EndSaveState();
        return OXERR_OUTOFMEMORY;
    }
    // The table is written with each offset from the file's start.
    const int objectPartOffset = static_cast<int>(OXFileHeaderSize + hdr1Size + managerPartSize);
    // A stream whose size was not the size found leaves the rest to the
    // route below, its records given the offsets they lack.
    if (streamed && hdr1Size != streamedHdr1Size) {
        streamedHdr1.Stop();
        streamed = false;
    }
    const uint32_t offsetsLacking = static_cast<uint32_t>(objectPartOffset) - objectPartBase;

    OXFileHeader header =
        OXFileFormat::MakeHeader(m_Context->GetFileWriteMode(), static_cast<int>(hdr1Size), static_cast<int>(dataSize),
                                 m_ManagersData.Size(), m_FileObjects.Size(), m_SaveIDMax,
                                 m_Context->GetLumivoreEdition(), m_Context->GetLumivoreBuild());

    // The rest of header 1.
    if (offsetsLacking != 0)
        OXFileFormat::AddToObjectTableOffsets(hdr1Bytes.Begin(), hdr1Bytes.Size(), static_cast<int>(offsetsLacking));
    OXFileFormat::WritePluginDependencies(m_PluginsDep, hdr1Bytes);
    OXFileFormat::WriteIncludedFilesAnnouncement(m_IncludedFiles.Size(), hdr1Bytes);
    if (streamed) {
        if (hdr1Bytes.Size() == streamedHdr1Size)
            streamedHdr1.Offer(hdr1Bytes.Size());
        else
            streamedHdr1.Stop();
    }
    // Header 1 is deflated from where it was written; it is written as it
    // stands when its deflated form is not smaller.
    const uint8_t* hdr1Unpacked = hdr1Bytes.Begin();
    const int hdr1UnpackedSize = hdr1Bytes.Size();
    SaveBuffer hdr1Packed;
    SaveBuffer data;
    if (!data.Allocate(static_cast<int>(dataSize))) {
        streamedHdr1.Stop();
        writer.Abandon();
        EndSaveState();
        return OXERR_OUTOFMEMORY;
    }
    // Header 1 is deflated on a thread of its own while the data section is
    // gathered and deflated here: each is packed alone, as one after the
    // other would be, so the bytes are the same. A small header 1 is not
    // worth a thread, nor is a thread where no second core may run it, and
    // without one it is packed here first. Header 1 streamed has its thread
    // at work already.
    const auto packHdr1 = [&packing, hdr1Unpacked, hdr1UnpackedSize, &hdr1Packed] {
        PackIfSmaller(packing, hdr1Unpacked, hdr1UnpackedSize, hdr1Packed);
    };
    OXJoinedThread hdr1Packer;
    if (!streamed && (!packing.Packed || !beside || hdr1UnpackedSize < SmallestHeader1PackedApart ||
                      !hdr1Packer.Start(packHdr1)))
        packHdr1();

    uint8_t* cursor = data.Data();
    for (OXFileManagerData& entry : m_ManagersData) {
        StoreInt(cursor, static_cast<int32_t>(entry.Manager.d1));
        StoreInt(cursor, static_cast<int32_t>(entry.Manager.d2));
        const int size = ChunkBufferSize(entry.data);
        StoreInt(cursor, size);
        if (size > 0)
            entry.data->StoreInBuffer(cursor);
        cursor += size;
        DeleteOXStateChunk(entry.data);
        entry.data = nullptr;
    }
    // The walk also releases what the table's release would, when the
    // table's names lie in the one block that release passes by: the table
    // is then let go without another walk.
    const OXFileNameBlock* names =
        m_SaveNames.Blocks.Size() == 1 && !m_TableNames.Bytes ? &m_SaveNames.Blocks[0] : nullptr;
    for (int index = 0; index < entryCount; ++index) {
        if (index + EntriesAhead < entryCount)
            OXPrefetchStateChunk(m_FileObjects[index + EntriesAhead].Data);
        OXFileObject& entry = m_FileObjects[index];
        StoreInt(cursor, entry.PackSize);
        if (entry.PackSize > 0)
            entry.Data->StoreInBuffer(cursor);
        cursor += entry.PackSize;
        OXReleaseStateChunk(m_ChunkRecords, entry.Data);
        entry.Data = nullptr;
        if (names) {
            if (entry.Name && !names->Holds(entry.Name))
                OXDeletePointer(entry.Name);
            entry.Name = nullptr;
        }
    }
    if (names)
        m_FileObjects.Clear();
    PackIfSmaller(packing, data);
    hdr1Packer.Join();
    if (streamed) {
        // Kept only when strictly smaller, as PackIfSmaller keeps it; where
        // the stream failed, header 1 is packed here.
        void* packed = nullptr;
        int packedSize = 0;
        if (!streamedHdr1.Finish(packed, packedSize))
            packHdr1();
        else if (packed && packedSize > 0 && packedSize < hdr1UnpackedSize)
            hdr1Packed.Replace(packed, packedSize);
        else
            OXDeletePointer(packed);
    }

    const uint8_t* hdr1 = hdr1Packed.Data() ? hdr1Packed.Data() : hdr1Unpacked;
    const int hdr1Stored = hdr1Packed.Data() ? hdr1Packed.Size() : hdr1UnpackedSize;
    header.Part0.Hdr1PackSize = hdr1Stored;
    header.Part1.DataPackSize = data.Size();
    header.Part0.Crc = OXFileFormat::ComputeChecksum(header, hdr1, hdr1Stored, data.Data(), data.Size());
    OXFileFormat::FillFileInfo(header, static_cast<size_t>(OXFileHeaderSize + hdr1Stored + data.Size()), m_FileInfo);
    const OXERROR result = WriteFile(writer, header, hdr1, hdr1Stored, data.Data(), data.Size());
    EndSaveState();
    return result;
}

OXERROR OXFile::WriteFile(OxPlatform::AtomicFileWriter& writer, const OXFileHeader& header, const void* hdr1,
                          int hdr1Size, const void* data, int dataSize)
{
    // Written beside the file and renamed over it only when every byte is
    // written, so a failed save leaves the previous file as it was.
    if (!m_FileName || (!writer.IsOpen() && !writer.Open(m_FileName)))
        return OXERR_CANNOTWRITE;
    uint8_t headerBytes[OXFileHeaderSize];
    OXFileFormat::WriteHeader(header, headerBytes);
    bool written = writer.Write(headerBytes, sizeof(headerBytes)) && writer.Write(hdr1, static_cast<size_t>(hdr1Size)) &&
                   writer.Write(data, static_cast<size_t>(dataSize));
    for (int index = 0; written && index < m_IncludedFiles.Size(); ++index) {
        const char* name = OXFileNameWithoutFolder(m_IncludedFiles[index].CStr());
        const int32_t nameLength = static_cast<int32_t>(std::strlen(name));
        written = WriteInt(writer, nameLength) && writer.Write(name, static_cast<size_t>(nameLength));
        const NuMemoryMappedFile included(m_IncludedFiles[index].CStr());
        // A file that cannot be read, or is too large for the 32-bit size,
        // is stored empty.
        const bool readable = included.IsValid() && included.GetFileSize() <= static_cast<uint64_t>(INT_MAX);
        const int32_t contentSize = readable ? static_cast<int32_t>(included.GetFileSize()) : 0;
        written = written && WriteInt(writer, contentSize) &&
                  (contentSize == 0 || writer.Write(included.GetBase(), static_cast<size_t>(contentSize)));
    }
    m_IncludedFiles.Clear();
    if (!written) {
        writer.Abandon();
        return OXERR_WRITEFAILED;
    }
    return writer.Commit() ? OX_OK : OXERR_WRITEFAILED;
}

void OXFile::EndSaveState()
{
    ClearData();
    ResetLoadSettings();
    m_Context->ExecuteManagersPostSave();
    m_Context->SetInSave(0);
}

void OXFile::FinalizeSaveState() { EndSaveState(); }

OXERROR OXFile::LoadAndSave(const char* inputFileName, const char* outputFileName)
{
    OXObjectArray loaded;
    OXERROR result = OpenFile(inputFileName, LoadAndSaveLoadFlags);
    if (result != OX_OK && result != OXERR_PLUGINSMISSING)
        return result;
    m_Context->SetLastOlcLoaded(inputFileName);
    result = LoadFileData(&loaded);
    if (result != OX_OK)
        return result;
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    if (attributes)
        attributes->SetSaveUsedOnly(1);
    m_Context->SetFileWriteMode(static_cast<OX_FILE_WRITEMODE>(GetCurrentFileLoadOption()));
    result = StartSave(outputFileName, 0);
    if (result == OX_OK) {
        SaveObjects(&loaded, AllSaveFlags);
        result = EndSave();
    }
    if (attributes)
        attributes->SetSaveUsedOnly(0);
    loaded.Clear();
    return result;
}
