// Rewriting object ids and manager-owned values inside stored chunks through
// their position lists, without knowing each class's layout. Every position
// read from the data is checked against the chunk it lies in before use.
#include <new>

#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXObjectManager.h"
#include "OXStateChunk.h"

namespace {

// Chunks nest through their own data; a hostile file could nest them
// deeper than the stack allows.
constexpr int MaximumChunkDepth = 64;

// Before version 4, these three dwords in a row announce a single object id in the dword right
// after them; ObjectRemapper scans for them.
constexpr uint32_t LegacyIdMarkers[3] = {0xE32BC4C9u, 0x134212E3u, 0xFCBAE9DCu};
// These five dwords announce an id array instead: a count follows them, then that many ids.
constexpr uint32_t LegacyArrayMarkers[5] = {0xE192BD47u, 0x13246628u, 0x13EAB3CEu, 0x7891AEFCu, 0x13984562u};

constexpr uint32_t ParameterValueIdentifier = 0x40;

// Tells whether count dwords from position lie inside size dwords. The 64-bit parameters keep the
// sum of two large ints from overflowing. With size 10, position 8 and count 2 fit, while position
// 9 and count 2 do not.
bool Fits(int64_t position, int64_t count, int size)
{
    return position >= 0 && count >= 0 && position + count <= size;
}

template <size_t Count>
bool MarkersAt(const int* data, int size, int position, const uint32_t (&markers)[Count])
{
    // A tail shorter than the marker run is simply no match, so the legacy scan can test each
    // position up to the end of the data.
    if (!Fits(position, Count, size))
        return false;
    for (size_t index = 0; index < Count; ++index)
        if (static_cast<uint32_t>(data[position + static_cast<int>(index)]) != markers[index])
            return false;
    return true;
}

// Fills the record of the sub-chunk whose size dword is at position; false
// when it is a legacy sub-chunk or does not fit its container.
bool DescribeSubChunk(const ChunkIteratorData& parent, int position, ChunkIteratorData& child)
{
    const int* data = parent.Data;
    const int size = parent.ChunkSize;
    if (!Fits(position, 1, size))
        return false;
    // The size dword does not count itself: the sub-chunk ends at position + following.
    const int following = data[position];
    // The container's version, not the sub-chunk's own, decides whether the header has a manager
    // count as an extra dword.
    const int extra = parent.ChunkVersion > 4 ? 1 : 0;
    if (following < 6 + extra || !Fits(position + 1, following, size))
        return false;
    // A legacy sub-chunk shows in the relation between two dwords: with 20 at position + 2, a size
    // of 24 marks it. This must be settled before the dwords below are read as counts. The 64-bit
    // sum cannot overflow.
    if (following == static_cast<int64_t>(data[position + 2]) + 4)
        return false;
    const int dataWords = data[position + 3];
    const int ids = data[position + 5];
    const int chunks = data[position + 6];
    const int managers = extra ? data[position + 7] : 0;
    // Each count is tested by itself, since a negative one could offset a large one and let the
    // sum below pass.
    if (dataWords < 0 || ids < 0 || chunks < 0 || managers < 0)
        return false;
    // Header and parts may be shorter than the stated size but not longer. Under a version 5
    // container, 10 data dwords, 2 ids and 1 manager entry need 7 + 13 = 20 dwords.
    if (6 + extra + static_cast<int64_t>(dataWords) + ids + chunks + managers > following)
        return false;
    // The record points into the container's own buffer, so whatever a callback rewrites through
    // it changes the stored chunk in place.
    int* start = parent.Data + position + 7 + extra;
    child.ChunkVersion = static_cast<int16_t>(static_cast<uint32_t>(data[position + 2]) >> 16);
    child.Data = start;
    // Only the data part counts as the size. Positions in the lists are relative to it and cannot
    // reach the lists stored behind it.
    child.ChunkSize = dataWords;
    child.Flag = 0;
    // The lists follow the data in the order ids, sub-chunks, managers. An empty list becomes
    // null, which the callbacks test for.
    child.Ids = ids ? start + dataWords : nullptr;
    child.IdCount = ids;
    child.Chunks = chunks ? start + dataWords + ids : nullptr;
    child.ChunkCount = chunks;
    child.Managers = managers ? start + dataWords + ids + chunks : nullptr;
    child.ManagerCount = managers;
    child.Guid = parent.Guid;
    child.ConversionTable = parent.ConversionTable;
    child.NbEntries = parent.NbEntries;
    child.DepContext = parent.DepContext;
    child.Context = parent.Context;
    child.Depth = parent.Depth + 1;
    return true;
}

int VisitSubChunk(ChunkIterateFct callback, const ChunkIteratorData& parent, int position)
{
    // A sub-chunk that cannot be described adds 0 to the total, and the caller goes on with the
    // next one.
    ChunkIteratorData child;
    if (!DescribeSubChunk(parent, position, child))
        return 0;
    return OXStateChunk::IterateAndDo(callback, &child);
}

} // namespace

// Runs the callback on this chunk first, then on its sub-chunks, recursing through VisitSubChunk,
// and answers the sum of the callback results. A record nested too deep is neither processed nor
// descended into.
int OXStateChunk::IterateAndDo(ChunkIterateFct callback, ChunkIteratorData* data)
{
    if (!data || !callback || data->Depth > MaximumChunkDepth)
        return 0;
    int result = callback(data);
    if (!data->Chunks || data->ChunkCount <= 0 || !data->Data)
        return result;
    const int size = data->ChunkSize;
    for (int index = 0; index < data->ChunkCount; ++index) {
        const int entry = data->Chunks[index];
        // A non-negative entry is the position of one sub-chunk. One beyond the data ends the walk
        // of this list, but results gathered so far are kept.
        if (entry >= 0) {
            if (entry >= size)
                break;
            result += VisitSubChunk(callback, *data, entry);
            continue;
        }
        // The entry -1 announces a sequence: the next entry is the position of its count, and the
        // sub-chunks follow that count. Other negative entries, or a -1 with nothing after it, are
        // skipped.
        if (entry != -1 || index + 1 >= data->ChunkCount)
            continue;
        const int countPosition = data->Chunks[++index];
        if (!Fits(countPosition, 1, size))
            break;
        const int count = data->Data[countPosition];
        int position = countPosition + 1;
        // The count needs no check of its own: a negative one gives no pass, and one too large
        // stops at the first element that does not fit.
        for (int element = 0; element < count; ++element) {
            if (!Fits(position, 1, size))
                break;
            const int following = data->Data[position];
            // An empty element consists of its size dword alone.
            if (following <= 0) {
                ++position;
                continue;
            }
            if (!Fits(position + 1, following, size))
                break;
            result += VisitSubChunk(callback, *data, position);
            // Moves on by the stored size even when the sub-chunk was not visited. A size of 9 at
            // position 20 puts the next element at 30.
            position += following + 1;
        }
    }
    return result;
}

// A dependencies context takes precedence over the object manager; with neither, the id stays as
// it is. The result is 1 only when the value really changed, so an id mapped to itself is not
// counted.
int OXStateChunk::RemapObjectId(ChunkIteratorData* data, OX_ID& id)
{
    const OX_ID before = id;
    if (data->DepContext) {
        data->DepContext->RemapID(id);
    } else if (data->Context) {
        if (auto* manager = static_cast<OXObjectManager*>(data->Context->GetManagerByGuid(OBJECT_MANAGER_GUID)))
            id = manager->RealId(id);
    }
    return id != before ? 1 : 0;
}

namespace {

int RemapIdAt(ChunkIteratorData* data, int position)
{
    // Callers must have checked position against the chunk size.
    OX_ID id = static_cast<OX_ID>(data->Data[position]);
    const int changed = OXStateChunk::RemapObjectId(data, id);
    data->Data[position] = static_cast<int>(id);
    return changed;
}

} // namespace

// Callback for IterateAndDo that rewrites the ids of one chunk in place and answers how many
// changed. Sub-chunks are left to the iterator, which calls it again with their own version, so
// old and new layouts can be mixed in one tree.
int OXStateChunk::ObjectRemapper(ChunkIteratorData* data)
{
    if (!data || !data->Data)
        return 0;
    const int size = data->ChunkSize;
    int changed = 0;
    if (data->ChunkVersion >= 4) {
        if (!data->Ids)
            return 0;
        for (int index = 0; index < data->IdCount; ++index) {
            const int entry = data->Ids[index];
            if (entry >= 0) {
                if (entry < size)
                    changed += RemapIdAt(data, entry);
                continue;
            }
            // A -1 entry introduces an id array. With the list 4, -1, 10 and a 3 at data position
            // 10, the ids at 4, 11, 12 and 13 are remapped.
            if (entry != -1 || index + 1 >= data->IdCount)
                continue;
            const int countPosition = data->Ids[++index];
            if (!Fits(countPosition, 1, size))
                continue;
            const int count = data->Data[countPosition];
            // An array that does not fit is skipped whole, so it is never partly remapped.
            if (count <= 0 || !Fits(countPosition + 1, count, size))
                continue;
            for (int element = 0; element < count; ++element)
                changed += RemapIdAt(data, countPosition + 1 + element);
        }
        return changed;
    }
    // Before version 4 ids carry markers in place of a position list.
    for (int position = 0; position < size; ++position) {
        if (MarkersAt(data->Data, size, position, LegacyIdMarkers)) {
            const int idPosition = position + 3;
            if (idPosition < size)
                changed += RemapIdAt(data, idPosition);
            // Stops on the id itself; the loop's increment then steps past it, so an id's value is
            // not taken for the start of a marker.
            position = idPosition;
        } else if (MarkersAt(data->Data, size, position, LegacyArrayMarkers)) {
            const int countPosition = position + 5;
            if (!Fits(countPosition, 1, size))
                break;
            const int count = data->Data[countPosition];
            if (count > 0 && Fits(countPosition + 1, count, size)) {
                for (int element = 0; element < count; ++element)
                    changed += RemapIdAt(data, countPosition + 1 + element);
                // Lands on the last id of the array. With markers at 10, the count is at 15; a
                // count of 3 puts ids at 16 to 18, and the scan resumes at 19.
                position = countPosition + count;
            } else {
                // With an unusable count only the count is passed over, and the dwords after it
                // are scanned for markers.
                position = countPosition;
            }
        }
    }
    return changed;
}

namespace {

// Replaces a value by its table entry. Values outside 0 to NbEntries - 1 stay unchanged. The
// caller guarantees a table and a valid position.
int ConvertManagerValue(ChunkIteratorData* data, int position)
{
    const int value = data->Data[position];
    if (value < 0 || value >= data->NbEntries)
        return 0;
    const int converted = data->ConversionTable[value];
    data->Data[position] = converted;
    return converted != value ? 1 : 0;
}

bool GuidAt(const ChunkIteratorData* data, int position)
{
    return static_cast<uint32_t>(data->Data[position]) == data->Guid.d1 &&
           static_cast<uint32_t>(data->Data[position + 1]) == data->Guid.d2;
}

} // namespace

// Callback that converts the values belonging to the manager in Guid and answers how many changed.
// A single entry points at two guid dwords and a value; a sequence has a count, the guid once,
// then the values.
int OXStateChunk::ManagerRemapper(ChunkIteratorData* data)
{
    if (!data || !data->Managers || !data->Data || !data->ConversionTable || data->NbEntries <= 0)
        return 0;
    const int size = data->ChunkSize;
    int changed = 0;
    for (int index = 0; index < data->ManagerCount; ++index) {
        const int entry = data->Managers[index];
        if (entry >= 0) {
            if (Fits(entry, 3, size) && GuidAt(data, entry))
                changed += ConvertManagerValue(data, entry + 2);
            continue;
        }
        if (entry != -1 || index + 1 >= data->ManagerCount)
            continue;
        const int countPosition = data->Managers[++index];
        // Covers the count and both guid dwords, so GuidAt can read them before the length of the
        // values is known.
        if (!Fits(countPosition, 3, size))
            continue;
        const int count = data->Data[countPosition];
        if (count <= 0 || !GuidAt(data, countPosition + 1) || !Fits(countPosition + 3, count, size))
            continue;
        for (int element = 0; element < count; ++element)
            changed += ConvertManagerValue(data, countPosition + 3 + element);
    }
    return changed;
}

// Follows the chain of identifiers from the start of the data, where the dword after each
// identifier holds the position of the next. It stops at the first matching parameter, so the
// result is at most 1 per chunk and counts matches, even if the value stays the same.
int OXStateChunk::ParameterRemapper(ChunkIteratorData* data)
{
    if (!data || !data->Data || !data->ConversionTable)
        return 0;
    const int size = data->ChunkSize;
    int position = 0;
    while (Fits(position, 2, size)) {
        if (static_cast<uint32_t>(data->Data[position]) == ParameterValueIdentifier && Fits(position, 7, size) &&
            GuidAt(data, position + 2) && data->Data[position + 4] == 1) {
            const int value = data->Data[position + 6];
            // Unlike a manager value, one outside the table becomes 0 instead of being kept.
            data->Data[position + 6] = value >= 0 && value < data->NbEntries ? data->ConversionTable[value] : 0;
            return 1;
        }
        const int link = data->Data[position + 1];
        // Links must lead forward. A link of 0 ends the chain, and a backward link cannot make the
        // loop run forever.
        if (link <= position || !Fits(link, 2, size))
            break;
        position = link;
    }
    return 0;
}

// Lends the chunk's buffer and lists to a record without copying them, so the chunk must outlive
// the walk. Callers then drop the lists they do not need and add the mapping.
void OXStateChunk::FillIteratorData(ChunkIteratorData& data) const
{
    data.ChunkVersion = m_ChunkVersion;
    data.Data = m_Data;
    data.ChunkSize = DataWords() > 0 ? DataWords() : 0;
    data.Flag = 1;
    if (m_Ids && m_Ids->Count > 0) {
        data.Ids = m_Ids->Entries;
        data.IdCount = m_Ids->Count;
    }
    if (m_Chunks && m_Chunks->Count > 0) {
        data.Chunks = m_Chunks->Entries;
        data.ChunkCount = m_Chunks->Count;
    }
    if (m_Managers && m_Managers->Count > 0) {
        data.Managers = m_Managers->Entries;
        data.ManagerCount = m_Managers->Count;
    }
}

int OXStateChunk::RemapObjects(OXContext* context, OXDependenciesContext* dependencies)
{
    // No id positions and no sub-chunks: nothing to walk. Chunks before
    // version 4 mark their ids in the data instead.
    if (!HoldsIdsToRemap())
        return 0;
    ChunkIteratorData data;
    FillIteratorData(data);
    data.Managers = nullptr;
    data.ManagerCount = 0;
    data.Context = context;
    data.DepContext = dependencies;
    return IterateAndDo(ObjectRemapper, &data);
}

int OXStateChunk::RemapObject(OX_ID oldId, OX_ID newId)
{
    if (oldId == 0 || newId == 0)
        return 0;
    ChunkIteratorData data;
    FillIteratorData(data);
    data.Managers = nullptr;
    data.ManagerCount = 0;
    // The one-entry mapping lives on the stack for the duration of the walk. As the record's
    // dependencies context, it keeps RemapObjectId from asking an object manager.
    OXDependenciesContext pair;
    pair.m_MapID.Insert(oldId, newId);
    data.DepContext = &pair;
    return IterateAndDo(ObjectRemapper, &data);
}

int OXStateChunk::RemapManagerInt(OXGUID manager, int* conversionTable, int tableSize)
{
    if (!conversionTable || !HoldsManagerValuesToRemap())
        return 0;
    ChunkIteratorData data;
    FillIteratorData(data);
    // Ids are dropped but the sub-chunk list stays, so manager values in nested chunks are reached
    // too.
    data.Ids = nullptr;
    data.IdCount = 0;
    data.Guid = manager;
    data.ConversionTable = conversionTable;
    data.NbEntries = tableSize;
    return IterateAndDo(ManagerRemapper, &data);
}

// Needs no position list at the top level, because ParameterRemapper finds its values through the
// identifier chain.
int OXStateChunk::RemapParameterInt(OXGUID parameterType, int* conversionTable, int tableSize)
{
    if (!conversionTable)
        return 0;
    ChunkIteratorData data;
    FillIteratorData(data);
    data.Managers = nullptr;
    data.ManagerCount = 0;
    data.Guid = parameterType;
    data.ConversionTable = conversionTable;
    data.NbEntries = tableSize;
    return IterateAndDo(ParameterRemapper, &data);
}

// Adds the missing manager list for an attribute section starting at the cursor and converts its
// values. It answers 1 when done; on 0 neither the data, the lists nor the cursor have changed. In
// a file chunk with count 2 at position 5, the sequence starts at 8, its values are at 11 and 12,
// and the cursor moves to 13.
int OXStateChunk::AttributePatch(int isFileChunk, int* conversionTable, int tableSize)
{
    constexpr uint32_t AttributeSection = 0x11;
    if (m_Managers || !m_Cursor || !m_Data)
        return 0;
    const int size = DataWords();
    int position = m_Cursor->Position;
    // Measure the whole section before anything is written.
    if (!Fits(position, 1, size))
        return 0;
    const int count = m_Data[position];
    if (count < 0 || !Fits(position + 1, count, size))
        return 0;
    position += 1 + count;
    // Outside a file chunk, one more dword and count sub-chunks lie between the first array and
    // the manager sequence and must be stepped over.
    if (!isFileChunk) {
        if (!Fits(position, 1, size))
            return 0;
        ++position;
        for (int element = 0; element < count; ++element) {
            if (!Fits(position, 1, size))
                return 0;
            const int following = m_Data[position];
            if (following <= 0) {
                ++position;
                continue;
            }
            if (!Fits(position + 1, following, size))
                return 0;
            position += 1 + following;
        }
    }
    const int sequence = position;
    if (!Fits(sequence, 3 + static_cast<int64_t>(count), size))
        return 0;
    // Registers the sequence in the form ManagerRemapper reads: -1, then the position of the
    // count, with the guid and the values behind it.
    EnsureList(&OXStateChunk::m_Managers)->AddEntries(-1, sequence);
    if (conversionTable && tableSize > 0)
        for (int element = 0; element < count; ++element) {
            int& value = m_Data[sequence + 3 + element];
            if (value >= 0 && value < tableSize)
                value = conversionTable[value];
        }
    m_Cursor->Position = sequence + 3 + count;
    SeekIdentifier(AttributeSection);
    return 1;
}
