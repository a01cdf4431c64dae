#pragma once
// The table of "Animation Synchronizer", saved with the behaviour as the
// content of its Buffer local (little-endian):
//   int32 end: reading stops once the offset of the next entry reaches it
//   int32 number of entries
//   the entries, back to back; each is
//     int32 size in bytes (its 12 header bytes included), int32 index of
//     the animation in the block's collection, int32 number of records,
//     then the message records, back to back; each is
//       64 bytes of message name, zero-terminated
//       int32 message-type number, valid in the running context only
//       int32 n, then n bytes: nonzero where the message is due at frame j
//
// A table comes from a file: every size, count and offset is checked
// against the buffer before it is read, and a bad entry or record ends the
// walk.
#include <cstddef>
#include <cstdint>

struct AnimationSyncTableHeader
{
    int32_t End;
    int32_t EntryCount;
};
static_assert(sizeof(AnimationSyncTableHeader) == 8, "the table starts with two int32");

struct AnimationSyncEntryHeader
{
    int32_t Size;
    int32_t AnimationIndex;
    int32_t RecordCount;
};
static_assert(sizeof(AnimationSyncEntryHeader) == 12, "an entry starts with three int32");

struct AnimationSyncRecordHeader
{
    char Name[64];
    int32_t MessageType;
    int32_t FrameCount;
};
static_assert(sizeof(AnimationSyncRecordHeader) == 72, "a message record starts with 72 bytes");

// What a fresh block holds: no entries, and an end before the first one.
constexpr AnimationSyncTableHeader EmptyAnimationSyncTable{ 4, 0 };

// One message record in place, at any byte offset (the flag bytes before
// it need not keep it aligned): its fields go through copies.
struct AnimationSyncRecord
{
    static constexpr size_t NameSize = sizeof(AnimationSyncRecordHeader::Name);

    uint8_t* Start = nullptr;
    const uint8_t* Flags = nullptr;
    int FrameCount = 0;

    int32_t MessageType() const;
    void SetMessageType(int32_t type) const;
    // The name, read within its 64 bytes.
    void Name(char (&name)[NameSize + 1]) const;
};

class AnimationSyncTable
{
public:
    AnimationSyncTable(uint8_t* data, size_t size) : m_Data(data), m_Size(data ? size : 0) {}

    // Calls entry(index of the animation) for each entry in order; when it
    // answers true, record(AnimationSyncRecord&) for each of its records.
    template <class Entry, class Record>
    void Walk(Entry&& entry, Record&& record) const;

private:
    bool ReadHeader(AnimationSyncTableHeader& header) const;
    // The entry at the offset, when it lies whole within the buffer.
    bool EntryAt(size_t offset, AnimationSyncEntryHeader& entry) const;
    // The record at the offset, when it lies whole within the entry's end.
    bool RecordAt(size_t offset, size_t entryEnd, AnimationSyncRecord& record) const;

    uint8_t* m_Data;
    size_t m_Size;
};

template <class Entry, class Record>
void AnimationSyncTable::Walk(Entry&& entry, Record&& record) const
{
    AnimationSyncTableHeader header{};
    if (!ReadHeader(header))
        return;
    size_t offset = sizeof(header);
    for (int32_t index = 0; index < header.EntryCount && static_cast<int64_t>(offset) < header.End; ++index) {
        AnimationSyncEntryHeader found{};
        if (!EntryAt(offset, found))
            return;
        const size_t entryEnd = offset + static_cast<size_t>(found.Size);
        if (entry(found.AnimationIndex)) {
            size_t cursor = offset + sizeof(found);
            for (int32_t count = 0; count < found.RecordCount; ++count) {
                AnimationSyncRecord current{};
                if (!RecordAt(cursor, entryEnd, current))
                    return;
                record(current);
                cursor += sizeof(AnimationSyncRecordHeader) + static_cast<size_t>(current.FrameCount);
            }
        }
        offset = entryEnd;
    }
}
