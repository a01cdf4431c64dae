// Feeds outside data to the composition file's header reader and, for the
// files it accepts, to the readers of header 1: the object table, the
// plug-in dependency lists and the included-files announcement. A refused
// read must leave its destination as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXUtilities.h"

namespace {

// Checks the header reader and then the readers of header 1, aborting when a result breaks its
// promise. One cursor passes through the object table, the dependency lists and the included-files
// announcement, so each reader starts where the one before it stopped. Before a read that may be
// refused, the destination gets the sentinel, and a refusal must leave it in place.
constexpr int ClassCount = 64;
constexpr OX_ID Sentinel = 0x5EED;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadHeader1(const uint8_t* data, size_t size, const OXFileHeader& header)
{
    OXFileFormat::Cursor cursor(data, size);
    XArray<OXFileObject> objects;
    objects.Resize(1);
    objects[0] = OXFileObject();
    objects[0].Object = Sentinel;
    const OXERROR tableResult = OXFileFormat::ReadObjectTable(cursor, header.Part1.ObjectCount, ClassCount, objects);
    if (tableResult != OX_OK) {
        // Nothing has been read yet, so a refused table must leave the cursor at 0.
        Require(objects.Size() == 1 && objects[0].Object == Sentinel && cursor.Position() == 0);
        OXFileFormat::ReleaseObjects(objects);
        return;
    }
    Require(objects.Size() == header.Part1.ObjectCount);
    for (const OXFileObject& entry : objects)
        Require(entry.ObjectCid >= 0 && entry.ObjectCid < ClassCount);
    OXFileFormat::ReleaseObjects(objects);
    if (header.Part0.FileVersion < OXFileFirstVersionWithDependencies)
        return;

    XClassArray<OXFilePluginDependencies> lists;
    lists.Resize(1);
    lists[0].m_PluginCategory = Sentinel;
    // The table has already moved the cursor, so a refusal is measured against this position and
    // not against 0.
    const size_t before = cursor.Position();
    if (OXFileFormat::ReadPluginDependencies(cursor, lists) != OX_OK) {
        Require(lists.Size() == 1 && lists[0].m_PluginCategory == Sentinel && cursor.Position() == before);
        return;
    }
    // Starting from -1 means a success that never sets the count fails the check below.
    int count = -1;
    const OXERROR announced = OXFileFormat::ReadIncludedFilesAnnouncement(cursor, 1 << 16, count);
    Require(announced != OX_OK || (count >= 0 && count <= (1 << 16)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXFileHeader header{};
    header.Part1.ObjectCount = Sentinel;
    bool obsolete = false;
    if (OXFileFormat::ReadHeader(data, size, header, &obsolete) != OX_OK) {
        Require(header.Part1.ObjectCount == Sentinel);
        return 0;
    }
    OXFileInfo info;
    OXFileFormat::FillFileInfo(header, size, info);
    const uint32_t version = header.Part0.FileVersion;
    if (version < OXFileFirstVersionWithHeader1)
        return 0;
    // ReadHeader has put header 1 (and, from version 8, the data) inside the buffer.
    const int hdr1Stored = header.Part0.Hdr1PackSize;
    Require(static_cast<size_t>(OXFileHeaderSize) + static_cast<size_t>(hdr1Stored) <= size);
    const uint8_t* hdr1 = data + OXFileHeaderSize;
    // Files before this version have header 1 read as it is stored, without comparing sizes or
    // unpacking.
    if (version < OXFileFirstVersionWithDependencies) {
        ReadHeader1(hdr1, static_cast<size_t>(hdr1Stored), header);
        return 0;
    }
    (void)OXFileFormat::ComputeChecksum(data, size, header);
    const int hdr1Size = header.Part1.Hdr1UnPackSize;
    // Equal sizes mean header 1 is not packed: 120 stored and 120 unpacked is read in place, while
    // 80 stored for 120 goes through unpacking first.
    if (hdr1Stored == hdr1Size) {
        ReadHeader1(hdr1, static_cast<size_t>(hdr1Size), header);
        return 0;
    }
    void* inflated = OXUnPackData(hdr1Size, hdr1, hdr1Stored);
    if (!inflated)
        return 0;
    ReadHeader1(static_cast<const uint8_t*>(inflated), static_cast<size_t>(hdr1Size), header);
    // The unpacked buffer belongs to this function and can go only once ReadHeader1, whose cursor
    // reads from it, has returned.
    OXDeletePointer(inflated);
    return 0;
}
