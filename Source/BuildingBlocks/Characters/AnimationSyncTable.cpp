/*
 * Reads and patches the saved table in place, copying fields with memcpy because records may lie
 * unaligned. Walk takes the header, then each entry, then its records, and every step checks its
 * bounds before the next relies on them.
 */
#include "AnimationSyncTable.h"

#include <cstring>

bool AnimationSyncTable::ReadHeader(AnimationSyncTableHeader& header) const
{
    if (m_Size < sizeof(header))
        return false;
    std::memcpy(&header, m_Data, sizeof(header));
    return true;
}

bool AnimationSyncTable::EntryAt(size_t offset, AnimationSyncEntryHeader& entry) const
{
    // The first test keeps the unsigned subtraction in the second from wrapping around.
    if (offset > m_Size || m_Size - offset < sizeof(entry))
        return false;
    std::memcpy(&entry, m_Data + offset, sizeof(entry));
    // An entry smaller than its header would never move the walk on.
    return entry.Size >= static_cast<int32_t>(sizeof(entry)) && static_cast<size_t>(entry.Size) <= m_Size - offset;
}

bool AnimationSyncTable::RecordAt(size_t offset, size_t entryEnd, AnimationSyncRecord& record) const
{
    if (offset > entryEnd || entryEnd - offset < sizeof(AnimationSyncRecordHeader))
        return false;
    int32_t frames = 0;
    std::memcpy(&frames, m_Data + offset + offsetof(AnimationSyncRecordHeader, FrameCount), sizeof(frames));
    const size_t flagsAt = offset + sizeof(AnimationSyncRecordHeader);
    // The header check above ensures flagsAt does not pass entryEnd. With 5 bytes left, a count of
    // 5 fits and 6 is refused.
    if (frames < 0 || static_cast<size_t>(frames) > entryEnd - flagsAt)
        return false;
    record.Start = m_Data + offset;
    record.Flags = m_Data + flagsAt;
    record.FrameCount = frames;
    return true;
}

int32_t AnimationSyncRecord::MessageType() const
{
    int32_t type = 0;
    std::memcpy(&type, Start + offsetof(AnimationSyncRecordHeader, MessageType), sizeof(type));
    return type;
}

void AnimationSyncRecord::SetMessageType(int32_t type) const
{
    std::memcpy(Start + offsetof(AnimationSyncRecordHeader, MessageType), &type, sizeof(type));
}

void AnimationSyncRecord::Name(char (&name)[NameSize + 1]) const
{
    std::memcpy(name, Start, NameSize);
    // Ends a name that fills all 64 bytes without a terminator.
    name[NameSize] = 0;
}
