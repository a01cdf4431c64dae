// Object ids in state chunks: stored as they are in a chunk of its own, as
// indices of the file's object table in a chunk bound to a file.
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXObject.h"
#include "OXObjectArray.h"
#include "OXStateChunk.h"

#include <climits>
#include "XObjectArray.h"
#include "XObjectPointerArray.h"

namespace {

// Markers of ids and id arrays in chunks written before chunk version 4.
constexpr int LegacyIdMarkerWords = 3;
constexpr int LegacyArrayMarkerWords = 5;

} // namespace

void OXStateChunk::ReportReadError(const char* message) const
{
    if (OXContext* context = FileContext())
        context->OutputToConsole(message, 1);
}

// Inline in every read of an id: most reads of a load are one array read.
[[gnu::always_inline]] inline OX_ID OXStateChunk::TranslateReadId(int stored) const
{
    if (!m_File)
        return static_cast<OX_ID>(stored);
    return stored < 0 ? 0 : m_File->LoadFindObject(stored);
}

void OXStateChunk::WriteObjectID(OX_ID id)
{
    if (m_File) {
        // FileIndexOf, inline.
        const int* index = m_File->m_IndexByID.FindPtr(id);
        WriteInt(index ? *index : -1);
        return;
    }
    if (!ReserveWords(1))
        return;
    if (id != 0) {
        if (!m_Ids)
            EnsureList(&OXStateChunk::m_Ids);
        if (m_Ids)
            m_Ids->AddEntry(m_Cursor->Position);
    }
    WriteDword(id);
}

OX_ID OXStateChunk::ReadLegacyObjectID()
{
    const int first = m_Data[m_Cursor->Position++];
    if (first == 0)
        return 0;
    if (!HasWords(LegacyIdMarkerWords)) {
        ReportReadError("Chunk Read error (legacy format)");
        m_Cursor->Position = DataWords();
        return 0;
    }
    const int id = m_Data[m_Cursor->Position + 2];
    m_Cursor->Position += LegacyIdMarkerWords;
    return static_cast<OX_ID>(id);
}

OX_ID OXStateChunk::ReadObjectID()
{
    if (ReadBeyondEnd()) {
        ReportReadError();
        return 0;
    }
    if (m_ChunkVersion < 4)
        return ReadLegacyObjectID();
    return TranslateReadId(m_Data[m_Cursor->Position++]);
}

namespace {

bool SkipsDynamicObject(OX_CLASSID chunkClass, int chunkDynamic, const OXObject* object)
{
    return chunkClass != -1 && chunkDynamic == 0 && object->IsDynamic();
}

} // namespace

void OXStateChunk::WriteObject(OXObject* object)
{
    if (!object || SkipsDynamicObject(m_ChunkClassID, m_Dynamic, object)) {
        WriteObjectID(0);
        return;
    }
    WriteObjectID(object->GetID());
}

OXObject* OXStateChunk::ReadObject(OXContext* context)
{
    const OX_ID id = ReadObjectID();
    return context ? context->GetObjectA(id) : nullptr;
}

OXObject* OXStateChunk::ReadObjectOfClass(OXContext* context, OX_CLASSID classId)
{
    OXObject* object = ReadObject(context);
    return object && OXIsChildClassOf(object, classId) ? object : nullptr;
}

void OXStateChunk::StartObjectIDSequence(int count)
{
    // The largest count still leaves room for its own word.
    if (count == INT_MAX || !ReserveWords(1 + (count > 0 ? count : 0)))
        return;
    if (count != 0 && !m_File) {
        if (!m_Ids)
            EnsureList(&OXStateChunk::m_Ids);
        if (m_Ids)
            m_Ids->AddEntries(-1, m_Cursor->Position);
    }
    WriteInt(count);
}

void OXStateChunk::WriteObjectIDSequence(OX_ID id)
{
    if (m_File) {
        const int* index = m_File->m_IndexByID.FindPtr(id);
        WriteInt(index ? *index : -1);
    } else {
        WriteDword(id);
    }
}

void OXStateChunk::WriteObjectSequence(OXObject* object)
{
    if (!object || SkipsDynamicObject(m_ChunkClassID, m_Dynamic, object))
        WriteObjectIDSequence(0);
    else
        WriteObjectIDSequence(object->GetID());
}

namespace {

// The ids a file-bound chunk writes for a sequence: each object's file
// index, as WriteObjectSequence finds it, or -1.
template <class ObjectAt>
void WriteFileIndices(int* out, int count, const OXFile& file, bool skipDynamic, ObjectAt objectAt)
{
    constexpr int ObjectsAhead = 4;
    for (int index = 0; index < count; ++index) {
        if (index + ObjectsAhead < count)
            __builtin_prefetch(objectAt(index + ObjectsAhead));
        const OXObject* object = objectAt(index);
        const OX_ID id = !object || (skipDynamic && object->IsDynamic()) ? 0 : object->GetID();
        const int* found = file.m_IndexByID.FindPtr(id);
        out[index] = found ? *found : -1;
    }
}

} // namespace

void OXStateChunk::WriteObjectSequence(OXObject* const* objects, int count)
{
    // A chunk of a save; any other goes the way of one id at a time.
    if (m_File && count > 0 && count < INT_MAX && ReserveWords(1 + count)) {
        int* out = m_Data + m_Cursor->Position;
        out[0] = count;
        WriteFileIndices(out + 1, count, *m_File, m_ChunkClassID != -1 && m_Dynamic == 0,
                         [objects](int index) { return objects[index]; });
        m_Cursor->Position += 1 + count;
        return;
    }
    StartObjectIDSequence(count);
    for (int index = 0; index < count; ++index)
        WriteObjectSequence(objects[index]);
}

void OXStateChunk::WriteObjectSequence(const OX_ID* ids, int count, OXContext* context)
{
    if (m_File && context && count > 0 && count < INT_MAX && ReserveWords(1 + count)) {
        int* out = m_Data + m_Cursor->Position;
        out[0] = count;
        WriteFileIndices(out + 1, count, *m_File, m_ChunkClassID != -1 && m_Dynamic == 0,
                         [ids, context](int index) { return context->GetObjectA(ids[index]); });
        m_Cursor->Position += 1 + count;
        return;
    }
    StartObjectIDSequence(count);
    for (int index = 0; index < count; ++index) {
        if (context)
            WriteObjectSequence(context->GetObjectA(ids[index]));
        else
            WriteObjectIDSequence(ids[index]);
    }
}

void OXStateChunk::WriteObjectArray(OXObjectArray* array, OXContext* context)
{
    if (!array) {
        WriteInt(0);
        return;
    }
    const int count = array->GetCount();
    StartObjectIDSequence(count);
    const int kept = array->GetCurrentPos();
    for (array->Reset(); !array->EndOfList(); array->Next()) {
        if (context)
            WriteObjectSequence(context->GetObjectA(array->GetDataId()));
        else
            WriteObjectIDSequence(array->GetDataId());
    }
    array->PositionSeek(kept);
}

// The count of a stored id array, the cursor then on its first id; 0 for an
// empty array or a read error.
int OXStateChunk::ReadStoredIdCount()
{
    if (ReadBeyondEnd()) {
        ReportReadError();
        return 0;
    }
    if (m_ChunkVersion < 4) {
        if (m_Data[m_Cursor->Position] == 0) {
            m_Cursor->Position++;
            return 0;
        }
        if (!HasWords(LegacyArrayMarkerWords + 1)) {
            ReportReadError();
            m_Cursor->Position = DataWords();
            return 0;
        }
        m_Cursor->Position += LegacyArrayMarkerWords;
    }
    const int count = m_Data[m_Cursor->Position++];
    return count > 0 ? count : 0;
}

OXObjectArray* OXStateChunk::ReadObjectArray()
{
    const int count = ReadStoredIdCount();
    if (count <= 0 || !HasWords(count))
        return nullptr;
    OXObjectArray* array = new (std::nothrow) OXObjectArray();
    if (!array) {
        m_Cursor->Position += count;
        return nullptr;
    }
    for (int index = 0; index < count; ++index)
        array->InsertRear(TranslateReadId(m_Data[m_Cursor->Position++]));
    return array;
}

int OXStateChunk::ReadObjectArray(OXObjectArray* array)
{
    if (array)
        array->Clear();
    const int count = ReadStoredIdCount();
    if (count <= 0 || !HasWords(count))
        return 0;
    for (int index = 0; index < count; ++index) {
        const int stored = m_Data[m_Cursor->Position++];
        if (array)
            array->InsertRear(TranslateReadId(stored));
    }
    return count;
}

const XObjectArray* OXStateChunk::ReadXObjectArray()
{
    if (!m_TempXOA)
        m_TempXOA = new (std::nothrow) XObjectArray();
    if (!m_TempXOA)
        return nullptr;
    // Emptied, not released: one array serves every read.
    m_TempXOA->Resize(0);
    const bool legacy = m_ChunkVersion < 4;
    const int count = ReadStoredIdCount();
    if (count <= 0 || !HasWords(count))
        return m_TempXOA;
    m_TempXOA->Reserve(count);
    for (int index = 0; index < count; ++index) {
        const int stored = m_Data[m_Cursor->Position++];
        m_TempXOA->PushBack(legacy ? static_cast<OX_ID>(stored) : TranslateReadId(stored));
    }
    return m_TempXOA;
}

void OXStateChunk::ReadXObjectArray(OXContext* context, XArray<OXObject*>& objects)
{
    const bool legacy = m_ChunkVersion < 4;
    // A current chunk's count is one word: read here as ReadStoredIdCount
    // reads it, then the ids tested as HasWords tests them, with what
    // remains taken once. Other chunks keep their legacy markers there.
    int count;
    const int* stored;
    if (!legacy && m_Cursor && m_Data) {
        const int size = DataWords();
        int position = m_Cursor->Position;
        if (size - position <= 0) {
            ReportReadError();
            return;
        }
        count = m_Data[position++];
        m_Cursor->Position = position;
        if (count <= 0 || size - position < count)
            return;
        stored = m_Data + position;
        m_Cursor->Position = position + count;
    } else {
        count = ReadStoredIdCount();
        if (count <= 0 || !HasWords(count))
            return;
        stored = m_Data + m_Cursor->Position;
        m_Cursor->Position += count;
    }
    if (!context)
        return;
    const int before = objects.Size();
    objects.Resize(before + count);
    OXObject** const into = objects.Begin() + before;
    int kept = 0;
    if (legacy || !m_File) {
        for (int index = 0; index < count; ++index)
            if (OXObject* object = context->GetObjectA(static_cast<OX_ID>(stored[index])))
                into[kept++] = object;
    } else {
        // The file's lookups, taken once: nothing the walk does changes them.
        const OXFile::LoadIds ids = m_File->LoadFoundIds();
        for (int index = 0; index < count; ++index)
            if (OXObject* object = context->GetObjectA(ids.Find(stored[index])))
                into[kept++] = object;
    }
    objects.Resize(before + kept);
}

void OXStateChunk::ReadXObjectArrays(OXContext* context, int count, XArray<OXObject*>& objects, int* ends)
{
    int next = 0;
    // A current chunk of a file, read with the cursor and the file's lookups
    // held in registers: nothing the walk calls changes them. The arrays'
    // objects fit in what remains of the words, so objects grows once. The
    // end of the words stops the walk; its report, which runs other code,
    // and all that follows go one array at a time.
    if (count > 0 && m_ChunkVersion >= 4 && m_Cursor && m_Data && m_File && context) {
        const int* const data = m_Data;
        const int size = DataWords();
        int position = m_Cursor->Position;
        const int before = objects.Size();
        objects.Resize(before + (size - position > 0 ? size - position : 0));
        OXObject** const begin = objects.Begin();
        OXObject** into = begin + before;
        const OXFile::LoadIds ids = m_File->LoadFoundIds();
        for (; next < count; ++next) {
            if (size - position <= 0)
                break;
            const int stored = data[position++];
            if (stored > 0 && size - position >= stored) {
                const int* const at = data + position;
                position += stored;
                for (int index = 0; index < stored; ++index)
                    if (OXObject* object = context->GetObjectA(ids.Find(at[index])))
                        *into++ = object;
            }
            ends[next] = static_cast<int>(into - begin);
        }
        m_Cursor->Position = position;
        objects.Resize(static_cast<int>(into - begin));
    }
    for (; next < count; ++next) {
        ReadXObjectArray(context, objects);
        ends[next] = objects.Size();
    }
}

const XObjectPointerArray* OXStateChunk::ReadXObjectArray(OXContext* context)
{
    if (!m_TempXOPA)
        m_TempXOPA = new (std::nothrow) XObjectPointerArray();
    if (!m_TempXOPA)
        return nullptr;
    m_TempXOPA->Resize(0);
    const XObjectArray* ids = ReadXObjectArray();
    if (!ids || !context)
        return m_TempXOPA;
    m_TempXOPA->Reserve(ids->Size());
    for (OX_ID id : *ids)
        if (OXObject* object = context->GetObjectA(id))
            m_TempXOPA->PushBack(object);
    return m_TempXOPA;
}
