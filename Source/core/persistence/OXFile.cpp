/*
 * Covers a file object's teardown, its damage notes, lookups among its objects and the remapping
 * of manager integers in their chunks. Destruction clears the data and then resets the load
 * settings held by the context. ClearData also returns the object to its empty state, and the
 * order of its releases matters because names and chunks can lie in shared blocks. Damage notes
 * keep the first report until they are reset, so later consequences do not hide the cause.
 */
#include "OXFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "NuMemoryMappedFile.h"
#include "OXClassRegistry.h"
#include "OXFileFormat.h"
#include "OXPathSplitter.h"
#include "OXStateChunk.h"
#include "OXStateChunkRecords.h"
#include "OXUtilities.h"

namespace {

constexpr int FileNameBufferSize = 256;

} // namespace

// The result lies in one static buffer: the next call overwrites it, so copy it to keep it. At
// most 255 characters fit before the terminator.
const char* OXFileNameWithoutFolder(const char* path)
{
    static char buffer[FileNameBufferSize];
    if (!path)
        return nullptr;
    const OXPathSplitter splitter(path);
    // Longer names are cut to the buffer.
    if (std::snprintf(buffer, sizeof(buffer), "%s%s", splitter.GetName(), splitter.GetExtension()) < 0)
        buffer[0] = '\0';
    return buffer;
}

OXFile::~OXFile()
{
    ClearData();
    ResetLoadSettings();
}

void OXFile::ResetLoadSettings()
{
    if (!m_Context)
        return;
    // These settings live in the context and would otherwise carry over to later loads through it.
    m_Context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);
    m_Context->SetUserLoadCallback(nullptr, nullptr);
}

void OXFile::ReleaseParser()
{
    if (m_Parser) {
        // The bytes are freed only when the parser owns them, and before the parser itself, which
        // holds the pointer. The mapping goes last.
        if (m_Parser->OwnsData)
            OXDeletePointer(const_cast<uint8_t*>(m_Parser->Data));
        delete m_Parser;
        m_Parser = nullptr;
    }
    delete m_MappedFile;
    m_MappedFile = nullptr;
}

void OXFile::SizeClassIndexLists()
{
    m_IndexByClassId.Clear();
    m_IndexByClassId.Resize(OXGetClassCount());
}

void OXFile::ClearData()
{
    // The names of a saved table lie in its name blocks: held in one, and no
    // table read beside it, the release passes them by as it does the names
    // of a table read.
    const OXFileNameBlock* names = &m_TableNames;
    if (m_SaveNames.Blocks.Size() == 1 && !m_TableNames.Bytes)
        names = &m_SaveNames.Blocks[0];
    else if (m_SaveNames.Blocks.Size() > 0)
        for (OXFileObject& entry : m_FileObjects)
            if (m_SaveNames.Holds(entry.Name))
                entry.Name = nullptr;
    // The release is told of one name block only. With several save blocks, or a table read as
    // well, the loop above has nulled the names lying in save blocks, so they are not freed as
    // separate allocations. The save blocks must therefore outlive this call.
    OXFileFormat::ReleaseObjects(m_FileObjects, names, m_ChunkRecords);
    m_SaveNames.Free();
    for (OXFileManagerData& entry : m_ManagersData)
        DeleteOXStateChunk(entry.data);
    m_ManagersData.Clear();
    // The record block goes only after the object and manager chunks have been released.
    OXFreeChunkRecords(m_ChunkRecords);
    m_ChunkRecords = nullptr;
    // Only the chunks of that block borrow these words, and they are gone.
    m_SaveChunks = nullptr;
    m_PlacingSaveChunks = false;
    m_SaveWords.Free();
    OXFileFormat::FreeNameBlock(m_TableNames);
    OXDeletePointer(m_DataAhead.Bytes);
    m_DataAhead = OXFileDataAhead();
    for (void* section : m_DataSections)
        OXDeletePointer(section);
    m_DataSections.Clear();
    m_PluginsDep.Clear();
    m_IndexByClassId.Clear();
    m_IncludedFiles.Clear();
    m_IndexByID.Clear();
    m_ReferencedObjects.Clear();
    m_AlreadySavedMask.Clear();
    m_AlreadyReferencedMask.Clear();
    OXDeletePointer(m_FileName);
    m_FileName = nullptr;
    ReleaseParser();
    m_SaveIDMax = 0;
    m_Flags = 0;
    m_SceneSaved = 0;
    m_ReadFileDataDone = 0;
    // An empty Part lets NoteFileDamage accept a first report again.
    m_Damage = OXFileDamage();
    m_ObjectFailures.Clear();
    m_ChunkOffsets.Clear();
    m_ChunkRemaps.Clear();
    DropCreatedIds();
    // A negative offset makes NoteDataDamage report positions as inflated ones.
    m_DataFileOffset = -1;
    m_ObjectNote = XString();
}

// A non-empty Part marks damage as already noted, so callers must pass a non-empty part name for
// the first report to stick.
void OXFile::NoteFileDamage(const char* part, int64_t offset, bool inflated, const char* what)
{
    if (m_Damage.Part.Length() > 0)
        return;
    m_Damage.Part = part;
    m_Damage.Offset = offset;
    m_Damage.Inflated = inflated ? 1 : 0;
    m_Damage.What = what ? what : "";
}

// Turns a position in the data section into a file offset where the section has one. With
// m_DataFileOffset at 1000, position 24 is noted as 1024; with it at -1, as 24 and inflated. A
// negative position means unknown and is noted as -1.
void OXFile::NoteDataDamage(int offsetInSection, const char* what)
{
    const bool inflated = m_DataFileOffset < 0;
    const int64_t offset = offsetInSection < 0 ? -1 : inflated ? offsetInSection : m_DataFileOffset + offsetInSection;
    NoteFileDamage("data section", offset, inflated, what);
}

void OXFile::NoteDamage(const char* format, ...)
{
    // The first note of an object's load tells the fault; what follows
    // from it adds nothing.
    if (!format || m_ObjectNote.Length() > 0)
        return;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 255 characters is cut.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    m_ObjectNote = text;
}

int OXFile::SaveFindObjectIndex(OX_ID id) const
{
    const int* index = m_IndexByID.FindPtr(id);
    return index ? *index : -1;
}

// Walks the object table itself, so the answer does not depend on m_IndexByID being filled, but
// the cost grows with the number of objects.
int OXFile::IsObjectToBeSaved(OX_ID id) const
{
    for (const OXFileObject& entry : m_FileObjects)
        if (entry.Object == id)
            return 1;
    return 0;
}

// Passes the conversion table to the chunks of the file's objects, skipping entries without one.
// When m_ChunkRemaps has one byte per object, only chunks flagged for managers are visited;
// otherwise all are.
void OXFile::RemapManagerInt(OXGUID manager, int* conversionTable, int count)
{
    // Each manager's walk finds most chunks cold, and most hold no value of
    // a manager: the chunk some entries ahead is asked for early.
    constexpr int ChunksAhead = 8;
    const int size = m_FileObjects.Size();
    // Byte and object are matched by index alone, so both arrays must keep the same order. A
    // differing size means the flags cannot be used.
    if (m_ChunkRemaps.Size() == size) {
        const uint8_t* const remaps = m_ChunkRemaps.Begin();
        for (int index = OXNextChunkToRemap(remaps, 0, size, OXFileChunkRemapsManagers); index < size;
             index = OXNextChunkToRemap(remaps, index + 1, size, OXFileChunkRemapsManagers))
            if (OXStateChunk* chunk = m_FileObjects[index].Data)
                chunk->RemapManagerInt(manager, conversionTable, count);
        return;
    }
    for (int index = 0; index < size; ++index) {
        // The bound keeps the look-ahead inside the table: with 20 objects, index 11 asks for
        // entry 19 and index 12 onward asks for nothing.
        if (index + ChunksAhead < size)
            OXPrefetchStateChunk(m_FileObjects[index + ChunksAhead].Data);
        if (OXStateChunk* chunk = m_FileObjects[index].Data)
            chunk->RemapManagerInt(manager, conversionTable, count);
    }
}

void OXFile::UpdateAndApplyAnimationsTo(OXCharacter*) {}

void OXFile::WriteStats() {}
