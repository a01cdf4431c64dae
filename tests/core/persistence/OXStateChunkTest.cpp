/*
 * Checks the state chunk, a growing run of dwords with a cursor, a chain of identifiers and lists
 * of the positions that hold object ids, sub-chunks and manager values. Smaller tests compare
 * written words, buffer forms and remapped values with dwords given in full. Randomised tests run
 * the same steps through two routes, or through the chunk and a model kept here, and compare
 * results, cursor and stored bytes. DataOf, BufferOf, ChunkFromWords and ResultOf carry data
 * between chunks and plain vectors for them. Tests that need objects, a file or console messages
 * use the OXStateChunkContext fixture, which opens a context and closes it again.
 */
#include "OXStateChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "NuMatrix.h"
#include "NuVector.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXGlobals.h"
#include "OXObject.h"
#include "OXObjectArray.h"
#include "OXObjectManager.h"
#include "OXStateChunkRecords.h"
#include "OXUtilities.h"
#include "XObjectArray.h"
#include "XObjectPointerArray.h"
#include "XString.h"

namespace {

using Words = std::vector<int32_t>;

// Gives a chunk back through DeleteOXStateChunk, the counterpart of CreateOXStateChunk. Tests also
// wrap chunks made with plain new in it, so the function has to take both.
struct ChunkDeleter
{
    void operator()(OXStateChunk* chunk) const { DeleteOXStateChunk(chunk); }
};
using ChunkPointer = std::unique_ptr<OXStateChunk, ChunkDeleter>;

// The data dwords of a chunk, as its buffer form stores them.
Words DataOf(OXStateChunk& chunk)
{
    // The first call, with a null target, only reports the size in bytes; the second fills the
    // buffer.
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk.ConvertToBuffer(nullptr)));
    chunk.ConvertToBuffer(buffer.data());
    // Chunks of versions before 6 keep their own longer header.
    const int version = buffer[2];
    // The short form has two header dwords with the data count in the second. The older forms keep
    // the count in the third dword and have six header dwords, or seven in version 5, so three
    // data words of a version 5 chunk start at byte 28. A buffer of 8 bytes is read as the short
    // form whatever its version.
    const bool oldForm = version < 6 && buffer.size() > 8;
    const size_t header = oldForm ? (version == 5 ? 28 : 24) : 8;
    int32_t count;
    std::memcpy(&count, buffer.data() + (oldForm ? 8 : 4), 4);
    Words words(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(words.data(), buffer.data() + header, words.size() * 4);
    return words;
}

std::vector<uint8_t> BufferOf(OXStateChunk& chunk)
{
    // The size announced for a null target and the size reported while writing have to agree,
    // otherwise callers would allocate the wrong amount.
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk.ConvertToBuffer(nullptr)));
    EXPECT_EQ(chunk.ConvertToBuffer(buffer.data()), static_cast<int>(buffer.size()));
    return buffer;
}

std::vector<uint8_t> BytesOf(const Words& words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!bytes.empty())
        std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Takes exactly four characters, the fifth being the literal's terminator, which is not copied. A
// shorter text needs its own zero bytes, as in "abc\0".
int32_t Text(const char (&four)[5])
{
    int32_t word;
    std::memcpy(&word, four, 4);
    return word;
}

// A missing list and an empty one both come back as an empty vector. Tests that must tell them
// apart look at the pointer itself.
std::vector<int> Entries(const IntListStruct* list)
{
    if (!list)
        return {};
    return std::vector<int>(list->Entries, list->Entries + list->Count);
}

// A chunk read from a buffer form of version 7 holding exactly these data
// words and lists.
ChunkPointer ChunkFromWords(const Words& data, int chunkVersion = 7)
{
    // The first dword carries only the chunk version, which leaves data version, class and option
    // bits 0, so no list follows the data. The chunk comes back without a cursor: callers start
    // reading or let a seek open one.
    Words buffer = {static_cast<int32_t>(chunkVersion << 16), static_cast<int32_t>(data.size())};
    buffer.insert(buffer.end(), data.begin(), data.end());
    ChunkPointer chunk(CreateOXStateChunk(0));
    const std::vector<uint8_t> bytes = BytesOf(buffer);
    EXPECT_EQ(chunk->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())), 1);
    return chunk;
}

} // namespace

TEST(OXStateChunk, PrimitivesWriteGoldenDwords)
{
    const OXGUID guid(0x11223344, 0x55667788);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    const int16_t three[3] = {-1, 2, 0x1234};
    struct Case
    {
        const char* name;
        std::function<void(OXStateChunk&)> write;
        Words expected;
    };
    // Sized records store their byte count first and fill up the last dword with zeros. "abcd" has
    // 5 bytes with its terminator and takes two dwords, whereas a null string is a single 0. An
    // array adds its element count after the byte count, and 0x40000000 elements of 2 bytes reach
    // 2^31, too many for a signed size, so it is stored as an empty array.
    const Case cases[] = {
        {"int", [](OXStateChunk& c) { c.WriteInt(-5); }, {-5}},
        {"dword", [](OXStateChunk& c) { c.WriteDword(0xDEADBEEF); }, {static_cast<int32_t>(0xDEADBEEF)}},
        {"word zero-extended", [](OXStateChunk& c) { c.WriteWord(0xFFFF); }, {0xFFFF}},
        {"byte sign-extended", [](OXStateChunk& c) { c.WriteByte(-2); }, {-2}},
        {"float bits", [](OXStateChunk& c) { c.WriteFloat(1.0f); }, {0x3F800000}},
        {"guid", [&](OXStateChunk& c) { c.WriteGuid(guid); }, {0x11223344, 0x55667788}},
        {"vector", [](OXStateChunk& c) { c.WriteVector(NuVector(1.0f, 2.0f, -2.0f)); },
         {0x3F800000, 0x40000000, static_cast<int32_t>(0xC0000000)}},
        {"null vector pointer", [](OXStateChunk& c) { c.WriteVector(static_cast<const NuVector*>(nullptr)); }, {}},
        {"string abc", [](OXStateChunk& c) { c.WriteString("abc"); }, {4, Text("abc\0")}},
        {"string of four", [](OXStateChunk& c) { c.WriteString("abcd"); }, {5, Text("abcd"), 0}},
        {"null string", [](OXStateChunk& c) { c.WriteString(nullptr); }, {0}},
        {"empty string", [](OXStateChunk& c) { c.WriteString(""); }, {1, 0}},
        {"buffer", [&](OXStateChunk& c) { c.WriteBuffer(5, five); }, {5, 0x04030201, 5}},
        {"null buffer", [](OXStateChunk& c) { c.WriteBuffer(4, nullptr); }, {0}},
        {"buffer without size", [&](OXStateChunk& c) { c.WriteBufferNoSize_LEndian(3, five); }, {0x030201}},
        {"array", [&](OXStateChunk& c) { c.WriteArray_LEndian(3, 2, three); }, {6, 3, 0x0002FFFF, 0x1234}},
        {"array of nothing", [&](OXStateChunk& c) { c.WriteArray_LEndian(0, 2, three); }, {0, 0}},
        {"array reaching 2^31 bytes", [&](OXStateChunk& c) { c.WriteArray_LEndian(0x40000000, 2, three); }, {0, 0}},
        {"manager int", [&](OXStateChunk& c) { c.WriteManagerInt(guid, 9); }, {0x11223344, 0x55667788, 9}},
        {"manager sequence",
         [&](OXStateChunk& c) {
             // The count comes before the GUID here, while a single manager value stores the GUID
             // first.
             c.StartManagerSequence(guid, 2);
             c.WriteManagerSequence(7);
             c.WriteManagerSequence(8);
         },
         {2, 0x11223344, 0x55667788, 7, 8}},
        {"id sequence",
         [](OXStateChunk& c) {
             // An id of 0 inside a sequence is stored like the others, so the count still matches
             // the words that follow.
             c.StartObjectIDSequence(2);
             c.WriteObjectIDSequence(4);
             c.WriteObjectIDSequence(0);
         },
         {2, 4, 0}},
        {"null sub-chunk", [](OXStateChunk& c) { c.WriteSubChunk(nullptr); }, {0}},
    };
    for (const Case& test : cases) {
        OXStateChunk chunk(3);
        chunk.StartWrite();
        test.write(chunk);
        chunk.CloseChunk();
        EXPECT_EQ(DataOf(chunk), test.expected) << test.name;
    }
}

TEST(OXStateChunk, PrimitivesReadBackWhatWasWritten)
{
    NuMatrix matrix;
    // Sixteen different values, so that swapped rows or columns would show in the comparison.
    for (int index = 0; index < 16; ++index)
        matrix.Data[index / 4][index % 4] = static_cast<float>(index) * 0.5f;
    const char bytes[6] = "bytes";
    const int32_t values[4] = {10, 20, 30, 40};

    OXStateChunk chunk(7);
    chunk.StartWrite();
    chunk.WriteInt(-1);
    chunk.WriteWord(0xBEEF);
    chunk.WriteByte(-100);
    chunk.WriteFloat(-3.25f);
    chunk.WriteGuid(OXGUID(1, 2));
    chunk.WriteVector(NuVector(4.0f, 5.0f, 6.0f));
    chunk.WriteMatrix(matrix);
    chunk.WriteString("hello");
    chunk.WriteBuffer(6, bytes);
    chunk.WriteBufferNoSize(6, bytes);
    chunk.WriteArray_LEndian(4, 4, values);
    chunk.CloseChunk();

    // Nothing in the data tells what a record is, so the reads must follow the order of the writes
    // above. A read of another kind would leave the cursor in the middle of a record and spoil the
    // ones after it.
    chunk.StartRead();
    EXPECT_EQ(chunk.ReadInt(), -1);
    EXPECT_EQ(chunk.ReadWord(), 0xBEEF);
    EXPECT_EQ(chunk.ReadByte(), -100);
    EXPECT_EQ(chunk.ReadFloat(), -3.25f);
    EXPECT_EQ(chunk.ReadGuid(), OXGUID(1, 2));
    NuVector vector;
    chunk.ReadVector(vector);
    EXPECT_EQ(vector.x, 4.0f);
    EXPECT_EQ(vector.z, 6.0f);
    NuMatrix read;
    chunk.ReadMatrix(read);
    EXPECT_EQ(std::memcmp(&read, &matrix, sizeof matrix), 0);
    XString text;
    // Returns the length without the terminator, 5, although 6 bytes are stored.
    EXPECT_EQ(chunk.ReadString(text), 5);
    EXPECT_STREQ(text.CStr(), "hello");
    char filled[6] = {};
    EXPECT_EQ(chunk.ReadAndFillBuffer_LEndian(filled, sizeof filled), 6);
    EXPECT_STREQ(filled, "bytes");
    char unsized[6] = {};
    // This record has no size in front, so the reader must pass the same 6 that was written.
    EXPECT_EQ(chunk.ReadAndFillBuffer(6, unsized), 6);
    EXPECT_STREQ(unsized, "bytes");
    void* array = nullptr;
    EXPECT_EQ(chunk.ReadArray_LEndian(&array), 4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(std::memcmp(array, values, sizeof values), 0);
    // The array was allocated for the caller, who frees it.
    OXDeletePointer(array);
    // The cursor counts dwords and the data size bytes, hence the division by 4.
    EXPECT_EQ(chunk.GetCurrentPos(), chunk.GetDataSize() / 4);
    // Past the end every reader answers nothing and leaves targets alone.
    EXPECT_EQ(chunk.ReadInt(), 0);
    EXPECT_EQ(chunk.ReadGuid(), OXGUID());
    vector = NuVector(9.0f, 9.0f, 9.0f);
    chunk.ReadVector(vector);
    EXPECT_EQ(vector.x, 9.0f);
    EXPECT_EQ(chunk.ReadString(text), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(chunk.ReadSubChunk(), nullptr);
}

TEST(OXStateChunk, IdentifiersAreFoundInAnyOrder)
{
    OXStateChunk chunk(1);
    chunk.WriteIdentifier(1);
    chunk.WriteInt(100);
    chunk.WriteIdentifier(2);
    chunk.WriteInt(200);
    chunk.WriteInt(201);
    chunk.WriteIdentifier(3);
    chunk.WriteInt(300);
    chunk.CloseChunk();
    // Each identifier is followed by the position of the next one, and 0 ends the chain.
    // Identifier 1 at position 0 links to 3, identifier 2 there links to 7, and identifier 3 at 7
    // is the last.
    EXPECT_EQ(DataOf(chunk), (Words{1, 3, 100, 2, 7, 200, 201, 3, 0, 300}));

    // A seek starts behind the identifier found last and goes round to the start when it reaches
    // the end. Going from 3 back to 1 and asking for 2 twice in a row need that second walk.
    for (uint32_t identifier : {3u, 1u, 2u, 2u, 1u, 3u}) {
        ASSERT_EQ(chunk.SeekIdentifier(identifier), 1) << identifier;
        EXPECT_EQ(chunk.ReadInt(), static_cast<int>(identifier) * 100);
    }
    const int position = chunk.GetCurrentPos();
    EXPECT_EQ(chunk.SeekIdentifier(4), 0);
    EXPECT_EQ(chunk.GetCurrentPos(), position);
    // The size runs from behind the link to the next identifier: section 2 has its data at 5 and
    // its successor at 7, so 2 dwords or 8 bytes. The last section runs to the end of the data
    // instead: 10 - 9 = 1 dword. A missing identifier gives -1, as 0 is the size of an empty
    // section.
    EXPECT_EQ(chunk.SeekIdentifierAndReturnSize(2), 8);
    EXPECT_EQ(chunk.SeekIdentifierAndReturnSize(3), 4);
    EXPECT_EQ(chunk.SeekIdentifierAndReturnSize(4), -1);

    // Many sections sought in a random order.
    OXStateChunk many(1);
    // Sections hold one to five filler words, so their distances differ, and the first word tells
    // which section was reached.
    for (int index = 0; index < 200; ++index) {
        many.WriteIdentifier(1000 + index);
        for (int filler = 0; filler <= index % 5; ++filler)
            many.WriteInt(index);
    }
    many.CloseChunk();
    std::vector<int> order(200);
    for (int index = 0; index < 200; ++index)
        order[index] = index;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int index : order) {
        ASSERT_EQ(many.SeekIdentifier(1000 + index), 1) << index;
        EXPECT_EQ(many.ReadInt(), index);
    }
    EXPECT_EQ(OXStateChunk().SeekIdentifier(1), 0);
    EXPECT_EQ(OXStateChunk().SeekIdentifierAndReturnSize(1), -1);
}

TEST(OXStateChunk, IdentifierLinksLeadOnlyForward)
{
    struct Case
    {
        const char* name;
        Words data;
        uint32_t reachable;
        uint32_t unreachable;
    };
    // A link counts only when it points further on and leaves room for two dwords. In the backward
    // case identifier 2 at position 4 links to 0, which ends the chain before the 3 at position 6.
    // In the last-dword case the 3 at position 4 has no link dword behind it and so is no
    // identifier.
    const Case cases[] = {
        {"backward link", {1, 4, 0, 0, 2, 0, 3, 0}, 2, 3},
        {"self link", {1, 2, 2, 2}, 2, 7},
        {"link past the end", {1, 2, 2, 50}, 2, 7},
        {"link to the last dword", {1, 2, 2, 4, 3}, 2, 3},
        {"negative link", {1, 2, 2, -4}, 2, 7},
    };
    for (const Case& test : cases) {
        ChunkPointer chunk = ChunkFromWords(test.data);
        EXPECT_EQ(chunk->SeekIdentifier(test.reachable), 1) << test.name;
        EXPECT_EQ(chunk->SeekIdentifier(test.unreachable), 0) << test.name;
        // Identifier 1 lies before the cursor now, so finding it again shows that the damaged link
        // did not break the way round.
        EXPECT_EQ(chunk->SeekIdentifier(1), 1) << test.name;
        EXPECT_GE(chunk->SeekIdentifierAndReturnSize(test.reachable), 0) << test.name;
    }
}

// Seeking either of two identifiers in one walk finds what a seek of the
// first and, when it is absent, of the second finds, and leaves the cursor
// where they leave it: random chains, damaged links, read or not, sought
// after an earlier seek or not.
TEST(OXStateChunk, SeekEitherFindsWhatTwoSeeksFind)
{
    std::mt19937 random(72);
    // Gives 0 to count - 1, so count must be above 0. The sequence of mt19937 is fixed by the
    // standard, and taking the remainder by hand avoids the library's distributions, whose results
    // may differ between implementations. The round number printed by SCOPED_TRACE thus names the
    // same case everywhere.
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        Words data;
        std::vector<size_t> starts;
        for (int section = pick(8); section > 0; --section) {
            starts.push_back(data.size());
            data.push_back(1 + pick(4));
            data.push_back(0);
            for (int filler = pick(3); filler > 0; --filler)
                data.push_back(pick(6));
        }
        // Links each section to the next; the last one keeps its 0 and ends the chain.
        for (size_t index = 0; index + 1 < starts.size(); ++index)
            data[starts[index] + 1] = static_cast<int32_t>(starts[index + 1]);
        // One dword in a third of the rounds gets a value from -3 to size + 2, so it may become a
        // link that points back, to itself or past the end. The check for empty data comes first
        // because pick(0) would divide by zero.
        if (!data.empty() && pick(3) == 0)
            data[static_cast<size_t>(pick(static_cast<int>(data.size())))] = pick(static_cast<int>(data.size()) + 6) - 3;
        ChunkPointer either = ChunkFromWords(data);
        ChunkPointer pair = ChunkFromWords(data);
        // In a quarter of the rounds neither chunk has a cursor yet, and the first seek has to
        // open it.
        if (pick(4) != 0) {
            either->StartRead();
            pair->StartRead();
        }
        if (pick(2) == 0) {
            const uint32_t earlier = 1 + static_cast<uint32_t>(pick(4));
            ASSERT_EQ(either->SeekIdentifier(earlier), pair->SeekIdentifier(earlier));
        }
        const uint32_t first = 1 + static_cast<uint32_t>(pick(4));
        const uint32_t second = 1 + static_cast<uint32_t>(pick(4));
        // The second seek runs only when the first found nothing, so the cursor of this chunk ends
        // where the pair of seeks leaves it.
        const int expected = pair->SeekIdentifier(first) ? 1 : pair->SeekIdentifier(second) ? 2 : 0;
        ASSERT_EQ(either->SeekEitherIdentifier(first, second), expected);
        ASSERT_EQ(either->GetCurrentPos(), pair->GetCurrentPos());
        // One more seek compares what the cursor position does not show: the identifier from which
        // the next walk starts.
        const uint32_t next = 1 + static_cast<uint32_t>(pick(4));
        ASSERT_EQ(either->SeekIdentifier(next), pair->SeekIdentifier(next));
        ASSERT_EQ(either->GetCurrentPos(), pair->GetCurrentPos());
    }
    EXPECT_EQ(OXStateChunk().SeekEitherIdentifier(1, 2), 0);
    // Identifier 5 at position 0 holds 8 and links to 7 at position 3, which holds 9. The last
    // call finds 5 although the cursor is already behind it, since the first identifier wins
    // wherever it lies in the chain.
    ChunkPointer chunk = ChunkFromWords({5, 3, 8, 7, 0, 9});
    EXPECT_EQ(chunk->SeekEitherIdentifier(6, 7), 2);
    EXPECT_EQ(chunk->ReadInt(), 9);
    EXPECT_EQ(chunk->SeekEitherIdentifier(5, 7), 1);
    EXPECT_EQ(chunk->ReadInt(), 8);
}

namespace {

// The seeks as they were before their walks were folded, over a model of
// the cursor (open or not, position, previous identifier): the oracle of
// the test below.
struct SeekModel
{
    Words Data;
    bool Open = false;
    int Position = 0;
    // Position of the identifier found or read last. Walks start behind it, not at Position, which
    // reads and jumps move on their own.
    int Previous = 0;

    int Size() const { return static_cast<int>(Data.size()); }
    static bool IsIdentifierPosition(int size, int position)
    {
        // An identifier needs its own dword and the link after it. The sum is done in 64 bits,
        // since a damaged position near INT32_MAX would overflow an int.
        return position >= 0 && static_cast<int64_t>(position) + 2 <= size;
    }
    int NextIdentifier(int position) const
    {
        const int link = Data[static_cast<size_t>(position) + 1];
        // Links must lead strictly forward, which also makes each walk end: the position grows
        // with every step and the data is finite. The 0 of the last section is refused by the same
        // test.
        if (link <= position || link < 0 || static_cast<int64_t>(link) + 2 > Size())
            return -1;
        return link;
    }
    // The cursor a seek makes on a chunk that has none; false for no data.
    bool OpenForSeek()
    {
        if (Size() <= 0)
            return false;
        // Only a chunk without a cursor is set to the start; an open one keeps its place. The
        // cursor stays open even if the seek then finds nothing.
        if (!Open) {
            Open = true;
            Position = 0;
            Previous = 0;
        }
        return true;
    }
    int Seek(uint32_t identifier)
    {
        if (!OpenForSeek())
            return 0;
        const int size = Size();
        // The walk starts at the successor of the last identifier, or nowhere if there is none.
        // With identifiers at 0, 3 and 7 and Previous at 3, it begins at 7.
        const int start = IsIdentifierPosition(size, Previous) ? NextIdentifier(Previous) : -1;
        int found = -1;
        for (int position = start; position >= 0 && found < 0; position = NextIdentifier(position))
            if (static_cast<uint32_t>(Data[static_cast<size_t>(position)]) == identifier)
                found = position;
        // The second walk covers what the first left out, from position 0 up to where the first
        // began, including Previous itself. Without a first walk it runs over the whole chain.
        if (found < 0 && IsIdentifierPosition(size, 0)) {
            for (int position = 0; position >= 0 && (start < 0 || position < start);
                 position = NextIdentifier(position))
                if (static_cast<uint32_t>(Data[static_cast<size_t>(position)]) == identifier) {
                    found = position;
                    break;
                }
        }
        // A failed seek returns before Previous and Position change, so the caller goes on reading
        // where it was.
        if (found < 0)
            return 0;
        Previous = found;
        Position = found + 2;
        return 1;
    }
    int SeekEither(uint32_t first, uint32_t second)
    {
        if (!OpenForSeek())
            return 0;
        const int size = Size();
        const int start = IsIdentifierPosition(size, Previous) ? NextIdentifier(Previous) : -1;
        int foundFirst = -1;
        int foundSecond = -1;
        // The first identifier ends the walk, the second is only remembered, and only where it is
        // met first, as that is where a seek of its own would stop. If both identifiers are equal,
        // the match counts as the first.
        const auto note = [&](int position) {
            const uint32_t identifier = static_cast<uint32_t>(Data[static_cast<size_t>(position)]);
            if (identifier == first)
                foundFirst = position;
            else if (identifier == second && foundSecond < 0)
                foundSecond = position;
        };
        // Goes on after the second identifier was met, because the first may still come and takes
        // precedence.
        for (int position = start; position >= 0 && foundFirst < 0; position = NextIdentifier(position))
            note(position);
        if (foundFirst < 0 && IsIdentifierPosition(size, 0)) {
            for (int position = 0; position >= 0 && foundFirst < 0 && (start < 0 || position < start);
                 position = NextIdentifier(position))
                note(position);
        }
        const int found = foundFirst >= 0 ? foundFirst : foundSecond;
        if (found < 0)
            return 0;
        Previous = found;
        Position = found + 2;
        return foundFirst >= 0 ? 1 : 2;
    }
    uint32_t ReadIdentifier()
    {
        // Fewer than two dwords left gives 0 and moves nothing. Otherwise whatever stands at the
        // cursor counts as an identifier, so after a jump Previous may end up in the middle of a
        // section.
        if (!Open || Size() - Position < 2)
            return 0;
        Previous = Position;
        Position += 2;
        return static_cast<uint32_t>(Data[static_cast<size_t>(Previous)]);
    }
    void Goto(int position)
    {
        // A position outside the data is ignored rather than clamped, while the position right
        // behind the last word is allowed. Previous stays as it was.
        if (Open && position >= 0 && position <= Size())
            Position = position;
    }
};

// A chain of identifiers 1 to 5 with a few filler words each, then, often,
// a few links or identifiers damaged: links back, to themselves, past the
// end, negative, onto the last word or into the fillers.
Words RandomChain(std::mt19937& random)
{
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    Words data;
    std::vector<size_t> starts;
    for (int section = pick(9); section > 0; --section) {
        starts.push_back(data.size());
        data.push_back(1 + pick(5));
        data.push_back(0);
        // A third of the fillers look like identifiers, so a walk that strayed off the links would
        // find something it should not.
        for (int filler = pick(4); filler > 0; --filler)
            data.push_back(pick(3) == 0 ? 1 + pick(5) : pick(40));
    }
    for (size_t index = 0; index + 1 < starts.size(); ++index)
        data[starts[index] + 1] = static_cast<int32_t>(starts[index + 1]);
    // A lone last word may look like an identifier but has no link dword.
    if (pick(5) == 0)
        data.push_back(1 + pick(5));
    // Half the chains stay whole, the others get up to three damaged words. The index is drawn
    // from the words present, so empty data has to end the loop first.
    for (int damage = pick(2) == 0 ? pick(4) : 0; damage > 0 && !data.empty(); --damage) {
        const int size = static_cast<int>(data.size());
        const size_t at = static_cast<size_t>(pick(size));
        switch (pick(4)) {
        case 0: data[at] = pick(size + 6) - 3; break;
        case 1: data[at] = size - 1 - pick(2); break;
        case 2: data[at] = pick(2) == 0 ? INT32_MIN : INT32_MAX; break;
        default: data[at] = 1 + pick(5); break;
        }
    }
    return data;
}

} // namespace

// The seeks find what their former walks found and leave the cursor where
// they left it, over random and damaged chains, with or without a cursor,
// after reads, moves and earlier seeks: every result and cursor position
// is compared with the oracle's.
TEST(OXStateChunk, SeeksFindWhatTheirFormerWalksFound)
{
    std::mt19937 random(7211);
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    // Mostly 1 to 6, while the chains are built from 1 to 5, so that some seeks fail. The values
    // from 0x80000000 on test the unsigned comparison: the first equals a word damaged to
    // INT32_MIN.
    const auto anyIdentifier = [&]() { return pick(12) == 0 ? 0x80000000u + static_cast<uint32_t>(pick(3)) : 1u + pick(6); };
    for (int round = 0; round < 6000; ++round) {
        SCOPED_TRACE(round);
        SeekModel model;
        model.Data = RandomChain(random);
        ChunkPointer chunk = ChunkFromWords(model.Data);
        ASSERT_EQ(chunk->GetCurrentPos(), -1);
        for (int step = 1 + pick(10); step > 0; --step) {
            // Of ten equally likely values one restarts the cursor, one jumps, one reads an
            // identifier, three seek one identifier and four seek either of two.
            const int what = pick(10);
            if (what == 0) {
                chunk->StartRead();
                model.Open = true;
                model.Position = 0;
                model.Previous = 0;
            } else if (what == 1) {
                // Runs from two before the start to two behind the end, so refused jumps occur as
                // well as valid ones.
                const int position = pick(model.Size() + 5) - 2;
                chunk->Goto(position);
                model.Goto(position);
            } else if (what == 2) {
                ASSERT_EQ(chunk->ReadIdentifier(), model.ReadIdentifier());
            } else if (what < 6) {
                const uint32_t identifier = anyIdentifier();
                ASSERT_EQ(chunk->SeekIdentifier(identifier), model.Seek(identifier)) << identifier;
            } else {
                const uint32_t first = anyIdentifier();
                // Now and then both identifiers are the same, in which case the answer must be 1
                // and not 2.
                const uint32_t second = pick(6) == 0 ? first : anyIdentifier();
                ASSERT_EQ(chunk->SeekEitherIdentifier(first, second), model.SeekEither(first, second))
                    << first << " " << second;
            }
            // Compared after each step, so a difference is reported at the step that caused it and
            // not several seeks later. A chunk without a cursor answers -1.
            ASSERT_EQ(chunk->GetCurrentPos(), model.Open ? model.Position : -1) << what;
        }
    }
}

TEST(OXStateChunk, SubChunksCarryVersionsListsAndNulls)
{
    OXStateChunk inner(42);
    inner.StartWrite();
    inner.SetDataVersion(3);
    inner.WriteObjectID(9);
    inner.WriteManagerInt(OXGUID(5, 6), 1);
    inner.CloseChunk();

    OXStateChunk outer(1);
    outer.StartWrite();
    outer.WriteSubChunk(&inner);
    outer.WriteSubChunk(nullptr);
    outer.CloseChunk();
    // The leading 13 counts the dwords behind it: seven header dwords, four data dwords and two
    // list entries. The header holds class 42, data version 3 with chunk version 7, the data count
    // 4, a 0, and the counts of ids, sub-chunks and managers: 1, 0 and 1. The final 0 is the null
    // sub-chunk.
    EXPECT_EQ(DataOf(outer), (Words{13, 42, 3 | (7 << 16), 4, 0, 1, 0, 1, 9, 5, 6, 1, 0, 1, 0}));
    // Only the real sub-chunk is recorded, at the position of its size dword; a null one has
    // nothing inside to remap.
    EXPECT_EQ(Entries(outer.GetChunks()), (std::vector<int>{0}));

    outer.StartRead();
    ChunkPointer read(outer.ReadSubChunk());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetChunkClassID(), 42);
    EXPECT_EQ(read->GetDataVersion(), 3);
    EXPECT_EQ(read->GetChunkVersion(), 7);
    EXPECT_EQ(read->GetFile(), nullptr);
    // Positions in the inner lists count from the start of the inner data, so they hold unchanged
    // wherever the sub-chunk is stored.
    EXPECT_EQ(Entries(read->GetIds()), (std::vector<int>{0}));
    EXPECT_EQ(Entries(read->GetManagers()), (std::vector<int>{1}));
    read->StartRead();
    EXPECT_EQ(read->ReadObjectID(), 9u);
    EXPECT_EQ(outer.ReadSubChunk(), nullptr);
    // Reading the null sub-chunk consumed its one dword, which puts the cursor at the end, 15.
    EXPECT_EQ(outer.GetCurrentPos(), 15);
}

TEST(OXStateChunk, SubChunkSizesAreCheckedAgainstTheirContainer)
{
    struct Case
    {
        const char* name;
        Words data;
    };
    // The seven header dwords count toward the size. Size 7 therefore leaves no room for data,
    // size 8 leaves one data word and nothing for the 5 list entries claimed, and size 3 does not
    // even cover the header. A read must refuse each of them before copying.
    const Case cases[] = {
        {"size beyond the container", {50, 1, 7 << 16, 0, 0, 0, 0, 0}},
        {"data beyond the size", {7, 1, 7 << 16, 100, 0, 0, 0, 0, 1, 2, 3}},
        {"lists beyond the size", {8, 1, 7 << 16, 1, 0, 5, 0, 0, 1, 2}},
        {"negative count", {9, 1, 7 << 16, 1, 0, -1, 0, 0, 1, 2}},
        {"header cut short", {3, 1, 7 << 16, 0}},
    };
    for (const Case& test : cases) {
        ChunkPointer chunk = ChunkFromWords(test.data);
        chunk->StartRead();
        EXPECT_EQ(chunk->ReadSubChunk(), nullptr) << test.name;
    }
}

TEST(OXStateChunk, RemapObjectRewritesRecordedIdsEverywhere)
{
    OXStateChunk nested(2);
    nested.StartWrite();
    nested.WriteObjectID(5);
    nested.WriteObjectID(6);
    nested.CloseChunk();

    OXStateChunk element(3);
    element.StartWrite();
    element.StartObjectIDSequence(3);
    element.WriteObjectIDSequence(5);
    element.WriteObjectIDSequence(7);
    element.WriteObjectIDSequence(5);
    element.CloseChunk();

    OXStateChunk chunk(1);
    chunk.WriteIdentifier(0x10);
    chunk.WriteObjectID(5);
    chunk.WriteObjectID(0);
    chunk.WriteObjectID(8);
    chunk.WriteSubChunk(&nested);
    chunk.StartSubChunkSequence(2);
    chunk.WriteSubChunkSequence(nullptr);
    chunk.WriteSubChunkSequence(&element);
    chunk.CloseChunk();
    // The identifier and its link take positions 0 and 1, the ids 5, 0 and 8 the positions 2, 3
    // and 4.
    EXPECT_EQ(Entries(chunk.GetIds()), (std::vector<int>{2, 4})) << "id 0 is not recorded";

    // One 5 in the chunk itself, one in the nested chunk and two in the sequence of the element,
    // which is reached through the sub-chunk sequence.
    EXPECT_EQ(chunk.RemapObject(5, 50), 4);
    EXPECT_EQ(chunk.RemapObject(0, 50), 0);
    // The id 0 stands for no object, so it is neither looked for nor put in place of another id.
    EXPECT_EQ(chunk.RemapObject(5, 0), 0);

    chunk.StartRead();
    // The cursor goes behind the identifier again. The sub-chunks read from here on are made from
    // the words that were remapped in place, so they already show 50.
    chunk.SeekIdentifier(0x10);
    EXPECT_EQ(chunk.ReadObjectID(), 50u);
    EXPECT_EQ(chunk.ReadObjectID(), 0u);
    EXPECT_EQ(chunk.ReadObjectID(), 8u);
    ChunkPointer readNested(chunk.ReadSubChunk());
    ASSERT_NE(readNested, nullptr);
    readNested->StartRead();
    EXPECT_EQ(readNested->ReadObjectID(), 50u);
    EXPECT_EQ(readNested->ReadObjectID(), 6u);
    ASSERT_EQ(chunk.StartReadSequence(), 2);
    EXPECT_EQ(chunk.ReadSubChunk(), nullptr);
    ChunkPointer readElement(chunk.ReadSubChunk());
    ASSERT_NE(readElement, nullptr);
    readElement->StartRead();
    const XObjectArray* ids = readElement->ReadXObjectArray();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(std::vector<OX_ID>(ids->begin(), ids->end()), (std::vector<OX_ID>{50, 7, 50}));
}

TEST(OXStateChunk, RemapObjectRewritesLegacyMarkedIds)
{
    // Three marker dwords announce a single id, five announce a count followed by ids. The 5 at
    // index 3 and the one at index 10 are ids therefore, while the last word has no marker and
    // stays plain data.
    const Words data = {static_cast<int32_t>(0xE32BC4C9), 0x134212E3, static_cast<int32_t>(0xFCBAE9DC), 5,
                        static_cast<int32_t>(0xE192BD47), 0x13246628, 0x13EAB3CE, 0x7891AEFC, 0x13984562,
                        2, 5, 6, 5};
    // Six header dwords of version 3: versions, class 1, data count, a 0 and two empty lists. With
    // no positions recorded, the markers in the data are the only way to find the ids.
    Words buffer = {3 << 16, 1, static_cast<int32_t>(data.size()), 0, 0, 0};
    buffer.insert(buffer.end(), data.begin(), data.end());
    OXStateChunk chunk;
    const std::vector<uint8_t> bytes = BytesOf(buffer);
    ASSERT_EQ(chunk.ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(chunk.RemapObject(5, 9), 2);
    Words expected = data;
    expected[3] = 9;
    expected[10] = 9;
    EXPECT_EQ(DataOf(chunk), expected) << "the lone 5 after the array stays";

    chunk.StartRead();
    EXPECT_EQ(chunk.ReadObjectID(), 9u) << "legacy id: three markers skipped";
    const XObjectArray* ids = chunk.ReadXObjectArray();
    EXPECT_EQ(std::vector<OX_ID>(ids->begin(), ids->end()), (std::vector<OX_ID>{9, 6}));
}

TEST(OXStateChunk, RemapManagerIntConvertsValuesOfOneManager)
{
    const OXGUID manager(0xAB, 0xCD);
    // The stored value is the index into the table, so 0 becomes 10 and 2 becomes 12.
    int table[3] = {10, 11, 12};
    OXStateChunk inner(2);
    inner.StartWrite();
    inner.WriteManagerInt(manager, 2);
    inner.CloseChunk();

    OXStateChunk chunk(1);
    chunk.StartWrite();
    chunk.WriteManagerInt(manager, 0);
    chunk.WriteManagerInt(OXGUID(1, 1), 1);
    chunk.StartManagerSequence(manager, 3);
    chunk.WriteManagerSequence(1);
    chunk.WriteManagerSequence(7);
    chunk.WriteManagerSequence(-1);
    chunk.WriteSubChunk(&inner);
    chunk.CloseChunk();
    // Three values change: the single 0, the 1 in the sequence and the 2 in the sub-chunk. The 7
    // and the -1 lie outside the table and are not counted.
    EXPECT_EQ(chunk.RemapManagerInt(manager, table, 3), 3);
    EXPECT_EQ(chunk.RemapManagerInt(manager, nullptr, 3), 0);

    chunk.StartRead();
    OXGUID read;
    EXPECT_EQ(chunk.ReadManagerInt(&read), 10);
    EXPECT_EQ(read, manager);
    EXPECT_EQ(chunk.ReadManagerInt(nullptr), 1) << "another manager's value stays";
    ASSERT_EQ(chunk.StartManagerReadSequence(&read), 3);
    EXPECT_EQ(chunk.ReadInt(), 11);
    EXPECT_EQ(chunk.ReadInt(), 7) << "values outside the table stay";
    EXPECT_EQ(chunk.ReadInt(), -1);
    ChunkPointer sub(chunk.ReadSubChunk());
    ASSERT_NE(sub, nullptr);
    sub->StartRead();
    EXPECT_EQ(sub->ReadManagerInt(nullptr), 12);
}

TEST(OXStateChunk, RemapParameterIntConvertsTheStoredValue)
{
    const OXGUID type(0x77, 0x88);
    int table[2] = {40, 41};
    // Lays out ten dwords: identifier 0x10, its link and a 0, then identifier 0x40, its link, the
    // two GUID dwords, 1, 4 and the value at index 9. The caller owns the chunk.
    auto parameterChunk = [&](int value) {
        auto* chunk = new OXStateChunk(46);
        chunk->WriteIdentifier(0x10);
        chunk->WriteInt(0);
        chunk->WriteIdentifier(0x40);
        chunk->WriteGuid(type);
        chunk->WriteInt(1);
        chunk->WriteInt(4);
        chunk->WriteInt(value);
        chunk->CloseChunk();
        return chunk;
    };
    ChunkPointer chunk(parameterChunk(1));
    ChunkPointer outOfTable(parameterChunk(5));
    ChunkPointer holder(CreateOXStateChunk(1));
    holder->StartWrite();
    holder->WriteSubChunk(outOfTable.get());
    holder->CloseChunk();

    EXPECT_EQ(chunk->RemapParameterInt(type, table, 2), 1);
    EXPECT_EQ(DataOf(*chunk).back(), 41);
    EXPECT_EQ(chunk->RemapParameterInt(OXGUID(1, 2), table, 2), 0);
    // The value is found inside a sub-chunk as well, and setting it to 0 counts as a change.
    EXPECT_EQ(holder->RemapParameterInt(type, table, 2), 1);
    // The sub-chunk's size and seven header dwords come before its data, and the value has index 9
    // there. A value outside the table becomes 0 here, whereas RemapManagerInt leaves it alone.
    EXPECT_EQ(DataOf(*holder)[8 + 9], 0) << "a value outside the table becomes 0";
}

TEST(OXStateChunk, BufferFormRoundTripsAndCarriesEmptyLists)
{
    OXStateChunk empty;
    EXPECT_EQ(empty.ConvertToBuffer(nullptr), 8);

    // The first dword packs data version 5, class 0x12, chunk version 7 and option bit 1, which
    // announces an id list. Two data words follow, then the list's count of 0.
    const Words stored = {5 | (0x12 << 8) | (7 << 16) | (1 << 24), 2, 20, 21, 0};
    OXStateChunk chunk;
    std::vector<uint8_t> bytes = BytesOf(stored);
    ASSERT_EQ(chunk.ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(chunk.GetChunkClassID(), 0x12);
    EXPECT_EQ(chunk.GetDataVersion(), 5);
    // An announced list with no entries exists and is not null. Dropping it would lose the option
    // bit and change the bytes written back.
    ASSERT_NE(chunk.GetIds(), nullptr);
    EXPECT_EQ(chunk.GetIds()->Count, 0);
    EXPECT_EQ(chunk.GetChunks(), nullptr);
    EXPECT_EQ(BufferOf(chunk), bytes);
}

TEST(OXStateChunk, ConvertFromBufferReadsEveryOlderForm)
{
    struct Case
    {
        const char* name;
        Words buffer;
        int classId;
        Words data;
        std::vector<int> ids;
        std::vector<int> chunks;
        std::vector<int> managers;
    };
    // Up to version 5 the class has a dword of its own, so 300 fits, and the list counts stand in
    // the header; version 5 adds the third one. From version 6 on the class shares the first dword
    // as one byte, option bits announce the lists, and each list follows the data with its own
    // count in front.
    const Case cases[] = {
        {"version 3", {2 | (3 << 16), 300, 2, 0, 1, 0, 8, 9, 1}, 300, {8, 9}, {1}, {}, {}},
        {"version 4", {2 | (4 << 16), 301, 1, 0, 0, 1, 8, 0}, 301, {8}, {}, {0}, {}},
        {"version 5", {2 | (5 << 16), 302, 3, 0, 1, 0, 1, 1, 2, 3, 0, 0}, 302, {1, 2, 3}, {0}, {}, {0}},
        {"version 6", {2 | (30 << 8) | (6 << 16) | (6 << 24), 1, 4, 1, 0, 1, 0}, 30, {4}, {}, {0}, {0}},
        {"version 7, all lists", {2 | (30 << 8) | (7 << 16) | (7 << 24), 1, 4, 1, 0, 1, 0, 1, 0}, 30, {4}, {0}, {0}, {0}},
    };
    for (const Case& test : cases) {
        OXStateChunk chunk;
        const std::vector<uint8_t> bytes = BytesOf(test.buffer);
        ASSERT_EQ(chunk.ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())), 1) << test.name;
        EXPECT_EQ(chunk.GetChunkClassID(), test.classId) << test.name;
        EXPECT_EQ(chunk.GetDataVersion(), 2) << test.name;
        EXPECT_EQ(DataOf(chunk), test.data) << test.name;
        EXPECT_EQ(Entries(chunk.GetIds()), test.ids) << test.name;
        EXPECT_EQ(Entries(chunk.GetChunks()), test.chunks) << test.name;
        EXPECT_EQ(Entries(chunk.GetManagers()), test.managers) << test.name;
        // Converting opens no cursor, so StartRead or a seek has to come before the first read.
        EXPECT_EQ(chunk.GetCurrentPos(), -1) << test.name;
        // Stored again in the form of its version, so it reads back the same.
        EXPECT_EQ(BufferOf(chunk), bytes) << test.name;
    }
}

// A chunk read in place reads as a copied one, writes through to the buffer
// it borrows, and takes a copy of its own before it grows or is handed on.
TEST(OXStateChunk, ABorrowingChunkReadsWritesAndGrowsLikeACopiedOne)
{
    // Version 7, class 30, data {4, 5}, an id list {0}; then a guard word.
    const Words stored = {2 | (30 << 8) | (7 << 16) | (1 << 24), 2, 4, 5, 1, 0, 0x7E7E7E7E};
    const std::vector<uint8_t> bytes = BytesOf(stored);
    // The guard word is left out of the size, so it lies right behind what the chunk was told
    // about and shows writes that go too far.
    const int size = static_cast<int>(bytes.size()) - 4;
    OXStateChunk copied;
    ASSERT_EQ(copied.ConvertFromBuffer(bytes.data(), size), 1);

    Words buffer = stored;
    auto borrowing = ChunkPointer(CreateOXStateChunk(0));
    ASSERT_EQ(borrowing->BorrowFromBuffer(buffer.data(), size), 1);
    EXPECT_EQ(BufferOf(*borrowing), BufferOf(copied));
    EXPECT_EQ(Entries(borrowing->GetIds()), Entries(copied.GetIds()));

    borrowing->StartRead();
    EXPECT_EQ(borrowing->ReadInt(), 4);
    // One read put the cursor on the second data word, which is buffer[3] behind the two header
    // dwords.
    borrowing->WriteInt(50);
    EXPECT_EQ(buffer[3], 50) << "a word written in place lands in the buffer";
    // A third data word has no room in place, since the id list's count follows in the buffer. The
    // chunk must move to memory of its own first, otherwise the 60 would overwrite that count.
    borrowing->WriteInt(60);
    borrowing->CloseChunk();
    EXPECT_EQ(DataOf(*borrowing), (Words{4, 50, 60}));
    EXPECT_EQ(buffer, (Words{stored[0], 2, 4, 50, 1, 0, 0x7E7E7E7E})) << "growing copies, the buffer keeps its size";

    // Handed to another chunk, the borrowed words go along as borrowed.
    Words second = stored;
    auto lent = ChunkPointer(CreateOXStateChunk(0));
    ASSERT_EQ(lent->BorrowFromBuffer(second.data(), size), 1);
    OXStateChunk receiver;
    receiver.StartWrite();
    // The chunk is released from its pointer because the receiver takes ownership and frees it.
    // The words in `second` still have to outlive the receiver's use of them.
    receiver.AddChunkAndDelete(lent.release());
    receiver.CloseChunk();
    EXPECT_EQ(DataOf(receiver), (Words{4, 5}));
    receiver.StartWrite();
    // A receiver started for writing again must not reach the lent words, so `second` keeps its 4.
    receiver.WriteInt(9);
    receiver.CloseChunk();
    EXPECT_EQ(second, stored);

    // Words that are not aligned are copied.
    std::vector<uint8_t> shifted(bytes.size() + 1);
    std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
    OXStateChunk unaligned;
    ASSERT_EQ(unaligned.BorrowFromBuffer(shifted.data() + 1, size), 1);
    EXPECT_EQ(BufferOf(unaligned), BufferOf(copied));
    EXPECT_EQ(OXStateChunk().BorrowFromBuffer(nullptr, 100), 0);
}

TEST(OXStateChunk, ConvertFromBufferRefusesWhatDoesNotFit)
{
    struct Case
    {
        const char* name;
        Words buffer;
        int byteSize; // -1: the whole buffer
    };
    // Each form states more than it holds. Data size 3 with two words present fails, as does a
    // version 5 header of six dwords where seven are needed. In the version 4 case one data word
    // and three ids are stated, but a single dword follows the header.
    const Case cases[] = {
        {"version 8", {8 << 16, 0}, -1},
        {"data size beyond the buffer", {7 << 16, 3, 1, 2}, -1},
        {"negative data size", {7 << 16, -1}, -1},
        {"list count beyond the buffer", {(7 << 16) | (1 << 24), 0, 9}, -1},
        {"negative list count", {(7 << 16) | (4 << 24), 0, -2}, -1},
        {"list count missing", {(7 << 16) | (2 << 24), 1, 5}, -1},
        {"old header cut short", {5 << 16, 1, 0, 0, 0, 0}, -1},
        {"old counts beyond the buffer", {4 << 16, 1, 1, 0, 3, 0, 7}, -1},
        {"stated size shorter than the data", {7 << 16, 2, 1, 2}, 12},
        {"fewer than eight bytes", {7 << 16, 0}, 6},
    };
    for (const Case& test : cases) {
        OXStateChunk chunk(9);
        const std::vector<uint8_t> bytes = BytesOf(test.buffer);
        // The last two cases pass fewer bytes than the vector holds: 12 bytes cover the header and
        // only one of the two data words stated.
        const int size = test.byteSize < 0 ? static_cast<int>(bytes.size()) : test.byteSize;
        EXPECT_EQ(chunk.ConvertFromBuffer(bytes.data(), size), 0) << test.name;
        // A refused buffer leaves no data behind, so a caller who overlooks the result reads
        // nothing.
        EXPECT_EQ(chunk.GetDataSize(), 0) << test.name;
    }
    EXPECT_EQ(OXStateChunk().ConvertFromBuffer(nullptr, 100), 0);
}

namespace {

// What a chunk holds after a read, for comparing two reads of one buffer.
struct ReadResult
{
    int Result = 0;
    int ClassId = 0;
    int DataVersion = 0;
    int ChunkVersion = 0;
    int DataSize = 0;
    int Position = 0;
    bool Lists[3] = {};
    std::vector<int> Entries[3];
    std::vector<uint8_t> Stored;

    bool operator==(const ReadResult& other) const
    {
        return Result == other.Result && ClassId == other.ClassId && DataVersion == other.DataVersion &&
               ChunkVersion == other.ChunkVersion && DataSize == other.DataSize && Position == other.Position &&
               std::equal(Lists, Lists + 3, other.Lists) && std::equal(Entries, Entries + 3, other.Entries) &&
               Stored == other.Stored;
    }
};

// Callers often pass the conversion itself as the second argument. It runs before this body does,
// so the values read here are those after the conversion.
ReadResult ResultOf(OXStateChunk& chunk, int result)
{
    ReadResult read;
    read.Result = result;
    read.ClassId = chunk.GetChunkClassID();
    read.DataVersion = chunk.GetDataVersion();
    read.ChunkVersion = chunk.GetChunkVersion();
    read.DataSize = chunk.GetDataSize();
    read.Position = chunk.GetCurrentPos();
    const IntListStruct* lists[3] = {chunk.GetIds(), chunk.GetChunks(), chunk.GetManagers()};
    for (int index = 0; index < 3; ++index) {
        read.Lists[index] = lists[index] != nullptr;
        read.Entries[index] = Entries(lists[index]);
    }
    read.Stored = BufferOf(chunk);
    return read;
}

// A buffer form of a random version, options, sizes and lists, often
// damaged: counts beyond the bytes, cut short, bytes changed at random.
Words RandomBufferForm(std::mt19937& random)
{
    // Version 8 is one too many and has to be refused, so whole forms fail now and then as well.
    const int version = static_cast<int>(random() % 6) + 3; // 3 to 8
    const int dataWords = static_cast<int>(random() % 12);
    int counts[3];
    for (int& count : counts)
        count = random() % 3 == 0 ? 0 : static_cast<int>(random() % 9);
    Words words;
    const int dataVersion = static_cast<int>(random() % 256);
    const int classId = static_cast<int>(random() % 256);
    if (version < 6) {
        // The old header gives both or, in version 5, all three list counts before the data. The
        // loop below therefore writes the third list for version 5 only, although a count was
        // drawn for it each time.
        words = {dataVersion | (version << 16), classId, dataWords, 0, counts[0], counts[1]};
        if (version == 5)
            words.push_back(counts[2]);
        for (int index = 0; index < dataWords; ++index)
            words.push_back(static_cast<int32_t>(random()));
        for (int list = 0; list < 3; ++list)
            for (int index = 0; index < counts[list] && (list < 2 || version == 5); ++index)
                words.push_back(static_cast<int32_t>(random() % 16));
    } else {
        // Four option bits: 1, 2 and 4 announce lists, and 8 marks a chunk bound to a file.
        const int options = static_cast<int>(random() % 16);
        words = {dataVersion | (classId << 8) | (version << 16) | (options << 24), dataWords};
        for (int index = 0; index < dataWords; ++index)
            words.push_back(static_cast<int32_t>(random()));
        // The lists follow the data in the order of bits 1, 4 and 2, not in rising order. A list
        // whose bit is missing writes nothing, not even a count.
        const int optionOf[3] = {1, 4, 2};
        for (int list = 0; list < 3; ++list) {
            if (!(options & optionOf[list]))
                continue;
            words.push_back(counts[list]);
            for (int index = 0; index < counts[list]; ++index)
                words.push_back(static_cast<int32_t>(random() % 16));
        }
    }
    // Three of five forms get some damage, the other two stay as built.
    switch (random() % 5) {
    case 0: // a stated size or count changed
        // Only the first seven dwords are hit, where the sizes and counts of the older headers
        // stand. The new value lies between -4 and 35, so it may be negative, too large or right
        // by chance.
        words[static_cast<size_t>(random() % std::min<size_t>(words.size(), 7))] =
            static_cast<int32_t>(random() % 40) - 4;
        break;
    case 1: // cut short
        words.resize(static_cast<size_t>(random() % (words.size() + 1)));
        break;
    case 2: // a byte changed anywhere
        if (!words.empty())
            reinterpret_cast<uint8_t*>(words.data())[random() % (words.size() * 4)] =
                static_cast<uint8_t>(random());
        break;
    default:
        break;
    }
    return words;
}

} // namespace

// A chunk just made reads a buffer without clearing itself first: it reads
// every form, whole or damaged, as a chunk that held words, lists of their
// own and an open cursor reads it after clearing them.
TEST(OXStateChunk, AFreshChunkReadsEveryBufferAsAClearedOne)
{
    std::mt19937 random(7201);
    // A chunk filled with three data words and lists of 9, 7 and 6 entries, so that each kind of
    // list has something to be cleared.
    Words full = {2 | (30 << 8) | (7 << 16) | (7 << 24), 3, 1, 2, 3, 9};
    for (int index = 0; index < 9; ++index)
        full.push_back(index);
    full.push_back(7);
    for (int index = 0; index < 7; ++index)
        full.push_back(index + 1);
    full.push_back(6);
    for (int index = 0; index < 6; ++index)
        full.push_back(index);
    const std::vector<uint8_t> fullBytes = BytesOf(full);
    for (int round = 0; round < 4000; ++round) {
        const Words words = RandomBufferForm(random);
        std::vector<uint8_t> bytes = BytesOf(words);
        // Sizes that are not whole words too.
        const int size = static_cast<int>(bytes.size()) - (random() % 4 == 0 ? static_cast<int>(random() % 4) : 0);
        const uint8_t* at = bytes.empty() ? nullptr : bytes.data();

        // The cleared route: a chunk whose open cursor alone makes it clear itself.
        OXStateChunk opened(5);
        // The cursor is the only difference from a fresh chunk, so both must give the same result
        // for the same bytes.
        opened.StartRead();
        const ReadResult cleared = ResultOf(opened, opened.ConvertFromBuffer(at, size));

        OXStateChunk fresh(5);
        EXPECT_EQ(ResultOf(fresh, fresh.ConvertFromBuffer(at, size)), cleared) << "round " << round;

        OXStateChunk used(5);
        ASSERT_EQ(used.ConvertFromBuffer(fullBytes.data(), static_cast<int>(fullBytes.size())), 1);
        // The chunk now holds data, lists and a cursor that has moved, none of which may show
        // through in what is read next.
        used.StartRead();
        used.ReadInt();
        const ReadResult reused = ResultOf(used, used.ConvertFromBuffer(at, size));
        // A refused read leaves the versions the chunk had, and its stored
        // form shows them; its words and lists are gone all the same.
        if (cleared.Result == 0)
            EXPECT_TRUE(reused.Result == 0 && reused.DataSize == 0 && reused.Position == -1 &&
                        std::count(reused.Lists, reused.Lists + 3, true) == 0)
                << "reused, round " << round;
        else
            EXPECT_EQ(reused, cleared) << "reused, round " << round;
        // The borrowed words are a copy, because the chunk may write through them and `words` must
        // stay as generated. A vector of dwords is aligned, so the words can be used in place.
        Words lent = words;
        auto borrowing = ChunkPointer(CreateOXStateChunk(5));
        EXPECT_EQ(ResultOf(*borrowing, borrowing->BorrowFromBuffer(lent.empty() ? nullptr : lent.data(), size)),
                  cleared)
            << "borrowing, round " << round;
    }
}

TEST(OXStateChunk, AddChunkAndDeleteJoinsChainsAndLists)
{
    // Ends on an open section: identifier 2 has no successor yet, and UpdateDataSize sets the size
    // without closing the chunk. The words are {1, 3, 11, 2, 0, 22}.
    auto base = [] {
        auto* chunk = new OXStateChunk(1);
        chunk->StartWrite();
        chunk->WriteIdentifier(0x1);
        chunk->WriteObjectID(11);
        chunk->WriteIdentifier(0x2);
        chunk->WriteInt(22);
        chunk->UpdateDataSize();
        return chunk;
    };

    // Into a freshly started chunk the base is taken over as it stands.
    OXStateChunk fresh(5);
    fresh.StartWrite();
    OXStateChunk* moved = base();
    moved->SetDataVersion(10);
    fresh.AddChunkAndDelete(moved);
    // The link of identifier 2 was 0 and now gets 6, so the chunk must have taken over the base's
    // last identifier along with its words. The data version 10 comes with the base too.
    fresh.WriteIdentifier(0x3);
    fresh.WriteObjectID(33);
    fresh.CloseChunk();
    EXPECT_EQ(fresh.GetDataVersion(), 10);
    EXPECT_EQ(DataOf(fresh), (Words{1, 3, 11, 2, 6, 22, 3, 0, 33}));

    // Onto a chunk with data it is appended and rebased.
    OXStateChunk derived(6);
    derived.WriteIdentifier(0x10);
    derived.WriteObjectID(44);
    derived.AddChunkAndDelete(base());
    derived.WriteIdentifier(0x20);
    derived.WriteInt(55);
    derived.CloseChunk();
    // The base lands at position 3, so its link 3 becomes 6 and its id position 2 becomes 5. The
    // link of 0x10 leads to the first appended identifier, which makes both chains one.
    EXPECT_EQ(DataOf(derived), (Words{0x10, 3, 44, 1, 6, 11, 2, 9, 22, 0x20, 0, 55}));
    EXPECT_EQ(Entries(derived.GetIds()), (std::vector<int>{2, 5}));
    for (uint32_t identifier : {0x20u, 0x1u, 0x10u, 0x2u})
        EXPECT_EQ(derived.SeekIdentifier(identifier), 1) << identifier;
    // Changes the id only if its shifted position 5 points at the 11.
    EXPECT_EQ(derived.RemapObject(11, 12), 1);

    // A chunk handed over without data is freed all the same (the leak
    // checker of the sanitizer build watches this).
    OXStateChunk receiver(7);
    receiver.StartWrite();
    receiver.AddChunkAndDelete(new OXStateChunk(1));
    OXStateChunk closed(8);
    // The receiver was not started for writing; the base handed over belongs to the call even so.
    closed.AddChunkAndDelete(base());
}

TEST(OXStateChunk, CloneCopiesDataListsAndCursor)
{
    OXStateChunk source(4);
    source.WriteIdentifier(1);
    source.WriteObjectID(3);
    source.SetDynamic(0);
    source.CloseChunk();
    // Leaves the cursor behind the identifier and its link, at 2, for the copy to take over.
    source.SeekIdentifier(1);

    OXStateChunk copy(source);
    EXPECT_EQ(copy.GetChunkClassID(), 4);
    EXPECT_EQ(copy.IsDynamic(), 1) << "the dynamic flag is not copied";
    EXPECT_EQ(copy.GetCurrentPos(), 2);
    EXPECT_EQ(copy.ReadObjectID(), 3u);
    EXPECT_EQ(Entries(copy.GetIds()), (std::vector<int>{2}));
    EXPECT_EQ(BufferOf(copy), BufferOf(source));
}

TEST(OXStateChunk, PackAndUnPackRestoreTheData)
{
    OXStateChunk chunk(1);
    chunk.StartWrite();
    for (int index = 0; index < 1000; ++index)
        chunk.WriteInt(index % 17);
    chunk.CloseChunk();
    const Words original = DataOf(chunk);
    const uint32_t crc = chunk.ComputeCRC(1);
    // The checksum covers the data words alone, 1000 dwords or 4000 bytes, with the same start
    // value 1.
    EXPECT_EQ(crc, OXComputeDataCRC(original.data(), 4000, 1));

    ASSERT_EQ(chunk.Pack(6), 1);
    const int packedBytes = chunk.GetDataSize() / 4;
    EXPECT_LT(packedBytes, 4000);
    // The caller has to know the unpacked size, as a wrong one is refused. 3996 and 8000 are whole
    // dwords but differ from the 4000 bytes the packed data gives.
    EXPECT_EQ(chunk.UnPack(3998), 0) << "not a multiple of 4";
    EXPECT_EQ(chunk.UnPack(3996), 0) << "inflation must give exactly the size";
    EXPECT_EQ(chunk.UnPack(8000), 0);
    EXPECT_EQ(chunk.GetDataSize() / 4, packedBytes) << "a refused unpack leaves the chunk";
    // Works after three refused calls, which shows that they left the packed bytes intact.
    ASSERT_EQ(chunk.UnPack(4000), 1);
    EXPECT_EQ(DataOf(chunk), original);
    EXPECT_EQ(OXStateChunk().ComputeCRC(5), 1u);
}

TEST(OXStateChunk, StoredSizesNeverLeadOutsideTheData)
{
    // A string without its terminator ends at its stored size.
    ChunkPointer unterminated = ChunkFromWords({4, Text("abcd"), 7});
    unterminated->StartRead();
    XString text;
    EXPECT_EQ(unterminated->ReadString(text), 4);
    EXPECT_STREQ(text.CStr(), "abcd");
    EXPECT_EQ(unterminated->ReadInt(), 7);
    unterminated->StartRead();
    char* copy = nullptr;
    EXPECT_EQ(unterminated->ReadString(&copy), 4);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abcd") << "strings handed out are terminated";
    OXDeletePointer(copy);

    // Sizes beyond the rest of the data.
    ChunkPointer oversized = ChunkFromWords({400, 1, 2});
    oversized->StartRead();
    EXPECT_EQ(oversized->ReadString(text), 0);
    EXPECT_EQ(oversized->GetCurrentPos(), 1);
    oversized->StartRead();
    // Starts as some non-null pointer, so the null found afterwards must have been set by the
    // refused read.
    void* buffer = &text;
    EXPECT_EQ(oversized->ReadBuffer(&buffer), 0);
    EXPECT_EQ(buffer, nullptr);
    oversized->StartRead();
    const void* view = &text;
    EXPECT_EQ(oversized->ReadBufferInPlace(&view), 0);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(oversized->GetCurrentPos(), 1) << "as ReadBuffer, stays after the size";
    // Five bytes take up two dwords, so the next read must continue at the 7 and not inside the
    // padding.
    ChunkPointer fitting = ChunkFromWords({5, Text("abcd"), Text("e\0\0\0"), 7});
    fitting->StartRead();
    ASSERT_EQ(fitting->ReadBufferInPlace(&view), 5);
    EXPECT_EQ(std::memcmp(view, "abcde", 5), 0);
    EXPECT_EQ(fitting->ReadInt(), 7);
    oversized->StartRead();
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(oversized->ReadAndFillBuffer_LEndian(small, 4), 0);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(oversized->GetCurrentPos(), 3) << "moved to the end";

    // A size that fits the data but not the destination copies nothing and
    // skips the bytes.
    ChunkPointer wide = ChunkFromWords({8, 1, 2, 99});
    wide->StartRead();
    EXPECT_EQ(wide->ReadAndFillBuffer_LEndian(small, 4), 0);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(wide->ReadInt(), 99);
    ChunkPointer negative = ChunkFromWords({-4, 1});
    negative->StartRead();
    EXPECT_EQ(negative->ReadAndFillBuffer_LEndian(small, 4), 0);
    EXPECT_EQ(negative->GetCurrentPos(), 0) << "a negative size changes nothing";

    // The element count must describe the stored bytes.
    const Words arrays[] = {{6, 4, 0, 0}, {6, 7, 0, 0}, {8, -1, 0, 0}, {400, 2, 0}};
    for (const Words& data : arrays) {
        ChunkPointer chunk = ChunkFromWords(data);
        chunk->StartRead();
        void* array = &text;
        EXPECT_EQ(chunk->ReadArray_LEndian(&array), 0) << data[0] << " " << data[1];
        EXPECT_EQ(array, nullptr);
    }

    // Skip and Goto stay inside the data while reading.
    ChunkPointer small3 = ChunkFromWords({1, 2, 3});
    small3->StartRead();
    // Adding this to a cursor further in would come close to the largest int. The result is held
    // at the end, 3, while a jump outside the data is ignored and leaves the cursor where it was.
    small3->Skip(0x7FFFFFF0);
    EXPECT_EQ(small3->GetCurrentPos(), 3);
    small3->Goto(10);
    EXPECT_EQ(small3->GetCurrentPos(), 3);
    small3->Goto(-1);
    EXPECT_EQ(small3->GetCurrentPos(), 3);
    small3->Goto(1);
    EXPECT_EQ(small3->ReadInt(), 2);
}

TEST(OXStateChunk, GrowthKeepsEverythingWritten)
{
    OXStateChunk chunk(1);
    chunk.StartWrite();
    for (int index = 0; index < 400; ++index)
        chunk.WriteInt(index);
    // Records the 400 words as the data size before the cursor goes back. Without it the words
    // behind position 100 would not count as data.
    chunk.UpdateDataSize();
    // Rewriting an early value where the rewrite needs more room must keep
    // what lies beyond the cursor.
    chunk.Goto(100);
    // 450 dwords from position 100 reach to 550, beyond the 400 written, so the chunk may have to
    // move its words. Copying only those before the cursor would lose 101 to 399.
    ASSERT_NE(chunk.LockWriteBuffer(450), nullptr);
    chunk.WriteInt(-100);
    chunk.CloseChunk();
    Words data = DataOf(chunk);
    ASSERT_EQ(data.size(), 400u);
    EXPECT_EQ(data[100], -100);
    EXPECT_EQ(data[101], 101);
    EXPECT_EQ(data[399], 399);

    // An unaligned byte count reserves whole dwords.
    OXStateChunk aligned(1);
    aligned.StartWrite();
    for (int index = 0; index < 499; ++index)
        aligned.WriteInt(index);
    // CheckSize takes bytes and LockWriteBuffer dwords. Five bytes need two dwords, positions 499
    // and 500, and rounding down would reserve only one.
    aligned.CheckSize(5);
    auto* bytes = static_cast<char*>(aligned.LockWriteBuffer(0));
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0x7F, 5);
    aligned.Skip(2);
    aligned.CloseChunk();
    // The fifth byte lies in the lowest byte of dword 500, and its three other bytes must read as
    // zeros.
    EXPECT_EQ(DataOf(aligned)[500], 0x7F);
}

// The first block a written chunk grows into is reused by the chunks
// written after it: words skipped over still read as zeros, whatever the
// chunk before left there, and each chunk keeps exactly its own data.
TEST(OXStateChunk, ChunksWrittenOneAfterAnotherKeepOnlyTheirOwnWords)
{
    std::vector<ChunkPointer> kept;
    for (int round = 0; round < 12; ++round) {
        ChunkPointer chunk(CreateOXStateChunk(1));
        chunk->StartWrite();
        chunk->WriteInt(round);
        if (round % 2 == 0) {
            // Fills the block to its end with a pattern for the next one to find.
            for (int index = 1; index < 499; ++index)
                chunk->WriteInt(-1);
        } else {
            // Nothing is written into these five words, so they show whatever the block held. They
            // must be 0 although the round before left -1 there.
            chunk->Skip(5);
            chunk->WriteInt(round);
        }
        chunk->CloseChunk();
        const Words data = DataOf(*chunk);
        if (round % 2 == 0) {
            ASSERT_EQ(data.size(), 499u);
            EXPECT_EQ(data[0], round);
            // The last word is read back through DataOf, which works on a copy of the stored form.
            EXPECT_EQ(data[498], -1);
        } else {
            // Seven words in all: the first value, the five skipped ones and the last value. The
            // size must not include anything the round before wrote further on.
            EXPECT_EQ(data, (Words{round, 0, 0, 0, 0, 0, round}));
        }
        // Some stay alive while the next ones are written.
        if (round % 3 == 0)
            kept.push_back(std::move(chunk));
    }
    // The kept chunks are those of rounds 0, 3, 6 and 9, hence index * 3. A block reused while one
    // of them still owned it would have changed that first word.
    for (size_t index = 0; index < kept.size(); ++index)
        EXPECT_EQ(DataOf(*kept[index])[0], static_cast<int>(index * 3));
}

// A large reservation takes the block a freed chunk left, words and all:
// whatever is skipped, jumped over, locked and half written, handed to a
// derived chunk, grown, closed or read back, the chunk stores what a chunk
// on fresh zeroed memory stores, and the words it reads are the same.
TEST(OXStateChunk, ChunksOnAReusedLargeBlockStoreWhatFreshOnesStore)
{
    // No round but the last writes past the reservation, so that every
    // round's block has the same size.
    constexpr int ReservedWords = 150000;
    constexpr int Rounds = 120;
    std::mt19937 random(72);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    struct Step
    {
        int Kind;
        int A;
        int B;
    };
    for (int round = 0; round < Rounds; ++round) {
        std::vector<Step> steps;
        const int count = pick(1, 40);
        for (int index = 0; index < count; ++index)
            steps.push_back({pick(0, 8), pick(0, 3000), pick(0, 3000)});
        // The last round skips the whole reservation halfway through its steps, so that a reused
        // block has to grow too.
        if (round == Rounds - 1)
            steps.insert(steps.begin() + count / 2, Step{1, ReservedWords, 0});
        const bool close = pick(0, 3) != 0;

        // Takes the chunk over, applies the steps and returns the stored bytes and the words read.
        // Both chunks go through the same list of steps, so a difference can only come from the
        // memory they started on.
        const auto run = [&](ChunkPointer chunk) {
            std::vector<int> read;
            for (const Step& step : steps) {
                switch (step.Kind) {
                case 0:
                    chunk->WriteInt(step.A * 7 + 1);
                    break;
                case 1:
                    chunk->Skip(step.A);
                    break;
                case 2:
                    // Back into what was written, or forward past the cursor.
                    chunk->Goto(step.A % 4 ? chunk->GetCurrentPos() * step.B / 3000 : chunk->GetCurrentPos() + step.B);
                    break;
                case 3: {
                    // Half of what is locked is written, more is skipped.
                    auto* words = static_cast<int*>(chunk->LockWriteBuffer(step.A));
                    // Only the first half of the words is written, and the skip below makes the
                    // rest part of the data. Those words must read as zeros on a reused block as
                    // well.
                    for (int word = 0; words && word < step.A / 2; ++word)
                        words[word] = -word - 1;
                    chunk->Skip(step.A);
                    break;
                }
                case 4: {
                    // This kind of lock goes to callers that write every word they asked for, as
                    // the loop does. It is the one case here in which old contents need no
                    // clearing.
                    auto* words = static_cast<int*>(chunk->LockWriteBufferToFill(step.A));
                    for (int word = 0; words && word < step.A; ++word)
                        words[word] = word + 3;
                    chunk->Skip(step.A);
                    break;
                }
                case 5:
                    chunk->WriteIdentifier(static_cast<uint32_t>(step.A + 1));
                    break;
                case 6:
                    chunk->WriteString(std::string(static_cast<size_t>(step.A % 11), 'x').c_str());
                    break;
                case 7:
                    chunk->UpdateDataSize();
                    break;
                default:
                    // The next class's save takes the chunk over.
                    chunk.reset(StartDerivedStateChunk(step.A, nullptr, chunk.release()));
                    break;
                }
            }
            if (close)
                chunk->CloseChunk();
            else
                chunk->UpdateDataSize();
            std::vector<uint8_t> bytes = BufferOf(*chunk);
            chunk->StartRead();
            const int size = chunk->GetDataSize() / 4;
            // Jumps while reading, forward and back.
            for (const int from : {size - 1, 0, size / 2}) {
                // The starts are the last word, the first and the middle, so the reads jump back
                // and forward. For an empty chunk the jump to -1 is refused and both routes read
                // one word past the end alike.
                chunk->Goto(from);
                for (int word = from; word < size; ++word)
                    read.push_back(chunk->ReadInt());
            }
            return std::make_pair(bytes, read);
        };
        // Reserves in bytes, hence the factor 4. Each call asks for the same size, so that a freed
        // block fits the next reservation.
        const auto reserved = [&] {
            ChunkPointer chunk(CreateOXStateChunk(1));
            chunk->StartWrite();
            chunk->CheckSize(4 * ReservedWords);
            return chunk;
        };

        // A freed chunk leaves its whole block written with a pattern.
        ChunkPointer dirty = reserved();
        auto* block = static_cast<int*>(dirty->LockWriteBufferToFill(ReservedWords));
        ASSERT_NE(block, nullptr);
        // Fills the whole reservation with a pattern, so that a word not cleared before it becomes
        // data shows up as 0xA5A5A5A5.
        std::fill(block, block + ReservedWords, static_cast<int>(0xA5A5A5A5));
        dirty->Skip(ReservedWords);
        dirty->CloseChunk();
        dirty.reset();

        ChunkPointer reused = reserved();
        // Compares addresses to make sure that the block is really reused; without that, the round
        // would compare two fresh blocks and prove nothing.
        ASSERT_EQ(reused->LockWriteBufferToFill(0), block) << "the freed block is taken again";
        // Made while the reused one holds the block, this one has fresh memory.
        ChunkPointer fresh = reserved();
        ASSERT_NE(fresh->LockWriteBufferToFill(0), block);
        const auto expected = run(std::move(fresh));
        const auto got = run(std::move(reused));
        EXPECT_EQ(got.first, expected.first) << "round " << round;
        EXPECT_EQ(got.second, expected.second) << "round " << round;
    }
}

// A derived class's save takes over the chunk its base class wrote: a base
// holding words becomes the derived chunk in place, where it used to be moved
// into a new chunk started for writing and deleted. Random bases (open or
// closed, read from, written on a reused block, the cursor moved back, with
// ids, sub-chunks and manager values, borrowing their words, or holding
// none) give the same chunk both ways: class, versions, file, lists, bytes,
// cursor, and what later writes, reads and a second derivation make of it.
TEST(OXStateChunk, DerivedChunksTakeTheirBaseAsMovingItIntoANewChunkDid)
{
    std::mt19937 random(7208);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    struct Step
    {
        int Kind;
        int A;
    };
    // Between none and `most` steps, with kinds 0 to 9 to match the ten branches below.
    const auto randomSteps = [&](int most) {
        std::vector<Step> steps(static_cast<size_t>(pick(0, most)));
        for (Step& step : steps)
            step = {pick(0, 9), pick(0, 700)};
        return steps;
    };
    // Each route's base borrows its own copy: writes may land in it.
    std::vector<uint8_t> borrowed;
    // Two buffers, one per route, since both chunks may write through to what they borrow. They
    // live outside the rounds and so outlast the chunks that point into them.
    std::vector<uint8_t> lent[2];
    // The same sub-chunk is offered in each call and holds an id of its own, so that sub-chunk
    // positions matter for the comparison. Steps work from the cursor alone and mean the same on
    // either route.
    const auto apply = [](OXStateChunk& chunk, const std::vector<Step>& steps) {
        OXStateChunk sub(5);
        sub.StartWrite();
        sub.WriteInt(11);
        sub.WriteObjectID(3);
        sub.CloseChunk();
        for (const Step& step : steps) {
            switch (step.Kind) {
            case 0:
                chunk.WriteInt(step.A * 3 - 5);
                break;
            case 1:
                chunk.Skip(step.A % 50);
                break;
            case 2:
                // Jumps back to the start or to a quarter, half or three quarters of the cursor.
                // Later writes then overlay words, and recorded positions no longer come in rising
                // order.
                chunk.Goto(chunk.GetCurrentPos() * (step.A % 4) / 4);
                break;
            case 3:
                chunk.WriteIdentifier(static_cast<uint32_t>(step.A + 1));
                break;
            case 4:
                // Zero is drawn now and then, an id that is stored without its position being
                // recorded.
                chunk.WriteObjectID(static_cast<OX_ID>(step.A));
                break;
            case 5:
                chunk.WriteManagerInt(OXGUID(0x72, static_cast<uint32_t>(step.A % 3)), step.A);
                break;
            case 6:
                chunk.WriteSubChunk(step.A % 2 ? &sub : nullptr);
                break;
            case 7:
                chunk.WriteString(std::string(static_cast<size_t>(step.A % 13), 'q').c_str());
                break;
            case 8:
                chunk.UpdateDataSize();
                break;
            default:
                chunk.CheckSize(step.A * 4);
                break;
            }
        }
    };
    // Everything a caller can tell about a chunk. The members are compared one by one through the
    // defaulted operator, so a member added here takes part without further code.
    struct Seen
    {
        OX_CLASSID Class;
        int16_t DataVersion;
        int16_t ChunkVersion;
        OXFile* File;
        int Position;
        int DataSize;
        std::vector<int> Ids;
        std::vector<int> Chunks;
        std::vector<int> Managers;
        std::vector<uint8_t> Bytes;
        std::vector<int> Read;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](OXStateChunk& chunk) {
        Seen state{chunk.GetChunkClassID(), chunk.GetDataVersion(), chunk.GetChunkVersion(), chunk.GetFile(),
                   chunk.GetCurrentPos(), chunk.GetDataSize(), Entries(chunk.GetIds()), Entries(chunk.GetChunks()),
                   Entries(chunk.GetManagers()), BufferOf(chunk), {}};
        return state;
    };
    // Serves only as an address to compare GetFile with. It has no context, and the written
    // objects are plain ids.
    OXFile saving(nullptr);
    OXFile* const file = &saving;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        // Shape 0 is a base not started for writing, 1 one on a large reused block, 2 one that
        // borrows its words and 3 one started but left empty. The other six values give an
        // ordinary written base.
        const int shape = pick(0, 9);
        const std::vector<Step> before = randomSteps(40);
        const std::vector<Step> after = randomSteps(30);
        const bool close = pick(0, 1) == 1;
        const bool readFirst = pick(0, 5) == 0;
        const bool twice = pick(0, 4) == 0;
        const int16_t dataVersion = static_cast<int16_t>(pick(0, 9));
        const OX_CLASSID baseClass = pick(1, 40);
        const OX_CLASSID derivedClass = pick(1, 40);
        OXFile* const baseFile = pick(0, 1) ? file : nullptr;
        const int dynamic = pick(0, 1);
        // A large block left dirty by a freed chunk is taken by the next
        // large reservation of this thread.
        if (shape == 1) {
            ChunkPointer dirty(CreateOXStateChunk(1));
            dirty->StartWrite();
            dirty->CheckSize(4 * 70000);
            if (auto* words = static_cast<int*>(dirty->LockWriteBufferToFill(70000)))
                std::fill(words, words + 70000, static_cast<int>(0x5A5A5A5A));
            dirty->Skip(70000);
            dirty->CloseChunk();
        }
        if (shape == 2) {
            ChunkPointer source(CreateOXStateChunk(9));
            source->StartWrite();
            apply(*source, before);
            source->CloseChunk();
            borrowed = BufferOf(*source);
        }
        // Builds the base the same way for each route from values drawn beforehand. Nothing random
        // is drawn in here, or the two bases would differ.
        const auto makeBase = [&](std::vector<uint8_t>& words) -> OXStateChunk* {
            OXStateChunk* base = CreateOXStateChunk(baseClass, baseFile);
            if (shape == 0)
                return base; // never started
            if (shape == 2) {
                // The route's buffer gets a new copy before the chunk borrows it, as the round
                // before may have written into it.
                words = borrowed;
                base->BorrowFromBuffer(words.data(), static_cast<int>(words.size()));
            } else {
                base->StartWrite();
                if (shape == 1)
                    base->CheckSize(4 * 70000);
                if (shape != 3)
                    apply(*base, before);
            }
            base->SetDataVersion(dataVersion);
            base->SetDynamic(dynamic);
            if (close)
                base->CloseChunk();
            // Two reads leave a cursor in the middle of the data. Where the derived chunk goes on
            // writing depends on how that cursor is carried over.
            if (readFirst) {
                base->StartRead();
                base->ReadInt();
                base->ReadInt();
            }
            return base;
        };
        // Serves as the reference: a new chunk is started for writing and the base is moved into
        // it, which also frees the base.
        const auto movedIntoANewChunk = [](OX_CLASSID classId, OXFile* chunkFile, OXStateChunk* base) {
            OXStateChunk* chunk = CreateOXStateChunk(classId, chunkFile);
            chunk->StartWrite();
            chunk->AddChunkAndDelete(base);
            return chunk;
        };
        // Notes the chunk twice, right after the derivation and again once it is closed. The first
        // state would show a difference that later writes cover up.
        const auto finish = [&](OXStateChunk* chunk, bool oldRoute) {
            std::vector<Seen> states{seen(*chunk)};
            apply(*chunk, after);
            // A second derivation takes the derived chunk as its base, by the same route as the
            // first, with the next class and no file.
            if (twice) {
                chunk = oldRoute ? movedIntoANewChunk(derivedClass + 1, nullptr, chunk)
                                 : StartDerivedStateChunk(derivedClass + 1, nullptr, chunk);
                apply(*chunk, before);
            }
            chunk->CloseChunk();
            states.push_back(seen(*chunk));
            chunk->StartRead();
            for (int word = 0; word < chunk->GetDataSize() / 4; ++word)
                states.back().Read.push_back(chunk->ReadInt());
            DeleteOXStateChunk(chunk);
            return states;
        };
        // Each call makes its own base and consumes it, so nothing is shared between the routes
        // but the drawn values. The flag tells finish which route to use for a second derivation.
        const std::vector<Seen> expected = finish(movedIntoANewChunk(derivedClass, file, makeBase(lent[0])), true);
        const std::vector<Seen> got = finish(StartDerivedStateChunk(derivedClass, file, makeBase(lent[1])), false);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t index = 0; index < got.size(); ++index) {
            // The operator alone would only say that the states differ, so the bytes are compared
            // once more to print them.
            EXPECT_TRUE(got[index] == expected[index]) << "state " << index << ", shape " << shape;
            EXPECT_EQ(got[index].Bytes, expected[index].Bytes);
        }
    }
}

// Freed chunk objects are kept for the next ones made: a chunk made after
// others with data, ids and sub-chunks were freed starts as empty as the
// first one and writes the same bytes.
TEST(OXStateChunk, ChunksMadeAfterOthersWereFreedStartEmpty)
{
    const auto bytesOf = [](OXStateChunk& chunk) {
        std::vector<uint8_t> buffer(static_cast<size_t>(chunk.ConvertToBuffer(nullptr)));
        chunk.ConvertToBuffer(buffer.data());
        return buffer;
    };
    const auto write = [](OXStateChunk& chunk, int value) {
        chunk.StartWrite();
        chunk.WriteIdentifier(0x10);
        chunk.WriteInt(value);
    };
    OXStateChunk first(7);
    // Taken before anything is written, as the form an empty chunk of class 7 has.
    const std::vector<uint8_t> empty = bytesOf(first);
    write(first, 3);
    first.CloseChunk();
    const std::vector<uint8_t> written = bytesOf(first);

    OXStateChunk value(2);
    value.StartWrite();
    value.WriteInt(5);
    value.CloseChunk();
    std::vector<OXStateChunk*> used;
    // Forty chunks are alive together before the first is freed, so that many objects are waiting
    // when the next ones are made. Each holds an id, a sub-chunk, a string and data version 9,
    // traces that a reused object could keep.
    for (int index = 0; index < 40; ++index) {
        OXStateChunk* chunk = CreateOXStateChunk(index + 1);
        chunk->StartWrite();
        chunk->WriteObjectID(static_cast<OX_ID>(index + 1));
        chunk->WriteSubChunk(&value);
        chunk->WriteString("left behind");
        chunk->CloseChunk();
        chunk->SetDataVersion(9);
        used.push_back(chunk);
    }
    for (OXStateChunk* chunk : used)
        DeleteOXStateChunk(chunk);
    for (int index = 0; index < 40; ++index) {
        // Takes turns between CreateOXStateChunk and the nothrow form of new, as both have to give
        // an empty chunk. The deleter takes either.
        ChunkPointer chunk(index % 2 ? CreateOXStateChunk(7) : new (std::nothrow) OXStateChunk(7));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetDataSize(), 0);
        EXPECT_EQ(chunk->GetDataVersion(), first.GetDataVersion());
        EXPECT_EQ(bytesOf(*chunk), empty) << index;
        // Writes the same section as the first chunk did. Equal bytes show that no list, link or
        // version of an earlier chunk is left in the object.
        write(*chunk, 3);
        chunk->CloseChunk();
        EXPECT_EQ(bytesOf(*chunk), written) << index;
    }
}

// A chunk made over memory an earlier one left (a record of a save's block
// of chunks is such memory) makes each list when the list comes, and never
// reads or frees what lies where a list's entries are kept.
TEST(OXStateChunk, ChunksMadeOverStaleMemoryWriteWhatFreshOnesWrite)
{
    OXStateChunk value(2);
    value.StartWrite();
    value.WriteInt(5);
    value.WriteManagerInt(OXGUID(5, 6), 1);
    value.CloseChunk();
    // One entry per way a list can come into being, since each list is made on its own when the
    // first position arrives.
    const std::vector<std::pair<const char*, std::function<void(OXStateChunk&)>>> writes = {
        {"no list", [](OXStateChunk& c) { c.WriteInt(3); }},
        {"ids", [](OXStateChunk& c) { c.WriteObjectID(4); }},
        {"ids beyond the inline entries",
         [](OXStateChunk& c) {
             // Three times the inline capacity makes the list leave its place inside the chunk for
             // a block of its own.
             for (int id = 1; id <= 3 * IntListStruct::InlineCapacity; ++id)
                 c.WriteObjectID(static_cast<OX_ID>(id));
         }},
        {"sub-chunk", [&](OXStateChunk& c) { c.WriteSubChunk(&value); }},
        {"manager values", [](OXStateChunk& c) { c.WriteManagerInt(OXGUID(7, 8), 9); }},
        {"every list",
         [&](OXStateChunk& c) {
             c.WriteObjectID(4);
             c.WriteSubChunk(&value);
             c.WriteManagerInt(OXGUID(7, 8), 9);
         }},
        {"lists dropped and written again",
         [&](OXStateChunk& c) {
             c.WriteObjectID(4);
             c.WriteSubChunk(&value);
             // Drops the id and sub-chunk lists, then writes a manager value before an id. Lists
             // must come back in an order other than the first time.
             c.Clear();
             c.StartWrite();
             c.WriteManagerInt(OXGUID(7, 8), 9);
             c.WriteObjectID(6);
         }},
    };
    // The buffer must have the alignment of a chunk, which an array of bytes alone does not
    // promise.
    alignas(OXStateChunk) unsigned char stale[sizeof(OXStateChunk)];
    for (const auto& [name, write] : writes) {
        OXStateChunk fresh(7);
        fresh.StartWrite();
        write(fresh);
        fresh.CloseChunk();
        const std::vector<uint8_t> expected = BufferOf(fresh);

        // Fills the memory before the constructor runs. A member that the constructor leaves unset
        // keeps 0xA5 bytes and would look like a pointer or a count if it were used before it is
        // set.
        std::memset(stale, 0xA5, sizeof stale);
        auto* chunk = ::new (static_cast<void*>(stale)) OXStateChunk(7);
        chunk->StartWrite();
        write(*chunk);
        chunk->CloseChunk();
        EXPECT_EQ(BufferOf(*chunk), expected) << name;
        OXStateChunk copy(*chunk);
        EXPECT_EQ(BufferOf(copy), expected) << name;
        // The chunk was made in the array and not allocated, so its destructor is called by hand.
        // It must run before the next round overwrites the memory, or the lists' blocks would be
        // lost.
        chunk->~OXStateChunk();
    }
}

// Position lists hold a few entries in place and move to their own block
// beyond that: every size, and every way of copying, compacting and handing
// a list over, keeps the entries a plain vector would hold.
TEST(OXStateChunk, PositionListsKeepTheirEntriesAcrossEverySize)
{
    // The sizes run from an empty list past twice the inline capacity, so they cover the last
    // entry that fits in place and the first that does not.
    for (int size = 0; size <= 2 * IntListStruct::InlineCapacity + 13; ++size) {
        IntListStruct list;
        std::vector<int> model;
        for (int index = 0; index < size; ++index) {
            ASSERT_TRUE(list.AddEntry(index * 7));
            model.push_back(index * 7);
        }
        EXPECT_EQ(Entries(&list), model) << size;
        list.Compact();
        EXPECT_EQ(Entries(&list), model) << "compacted " << size;
        // The list has just been compacted and may have no spare room, so adding has to make some.
        // The pair has the form of a sequence: -1 and then its position.
        ASSERT_TRUE(list.AddEntries(-1, 3));
        model.insert(model.end(), {-1, 3});
        EXPECT_EQ(Entries(&list), model) << "grown after compacting " << size;

        IntListStruct copy(list);
        EXPECT_EQ(Entries(&copy), model);
        IntListStruct taken;
        // An entry already in the list must be gone after the takeover, not stand in front of the
        // new ones.
        taken.AddEntry(99);
        taken.TakeFrom(copy);
        EXPECT_EQ(Entries(&taken), model);
        // The source is empty afterwards but still usable: it takes a new entry without disturbing
        // the list that took its contents.
        EXPECT_EQ(copy.Count, 0);
        ASSERT_TRUE(copy.AddEntry(5));
        EXPECT_EQ(Entries(&copy), std::vector<int>{5});

        IntListStruct shifted;
        ASSERT_TRUE(shifted.AppendShifted(list, 100));
        std::vector<int> expected;
        // Only positions move: 7 becomes 107 and 3 becomes 103, while -1 is a mark and stays -1.
        for (int entry : model)
            expected.push_back(entry >= 0 ? entry + 100 : entry);
        EXPECT_EQ(Entries(&shifted), expected);
        // Replaces the shifted entries instead of adding to them.
        ASSERT_TRUE(shifted.SetEntries(model.data(), static_cast<int>(model.size())));
        EXPECT_EQ(Entries(&shifted), model);
    }
}

TEST(OXStateChunk, AttributePatchGivesOldSectionsAManagerList)
{
    const OXGUID attributes(0x3D242466, 0);
    OXStateChunk value(2);
    value.StartWrite();
    value.WriteInt(1);
    value.CloseChunk();
    // Writes the section without recording manager positions, since the GUID and the values go in
    // as plain words. The part in the middle, a count and two sub-chunks of which one is null,
    // exists only in the form with values.
    auto oldSection = [&](bool withValues) {
        auto* chunk = new OXStateChunk(19);
        chunk->WriteIdentifier(0x11);
        chunk->WriteInt(2);
        chunk->WriteInt(31);
        chunk->WriteInt(32);
        if (withValues) {
            chunk->WriteInt(2);
            chunk->WriteSubChunkSequence(&value);
            chunk->WriteSubChunkSequence(nullptr);
        }
        chunk->WriteInt(2);
        chunk->WriteGuid(attributes);
        chunk->WriteInt(0);
        chunk->WriteInt(1);
        chunk->CloseChunk();
        return chunk;
    };
    int table[2] = {5, 6};
    for (bool fromFile : {false, true}) {
        // The form read from a file has no values in it, hence the negation. The first argument of
        // AttributePatch must name the same form.
        ChunkPointer chunk(oldSection(!fromFile));
        ASSERT_EQ(chunk->SeekIdentifier(0x11), 1);
        ASSERT_EQ(chunk->AttributePatch(fromFile ? 1 : 0, table, 2), 1) << fromFile;
        EXPECT_EQ(chunk->GetCurrentPos(), 2);
        // The sequence starts at its count. Without values that is position 5, behind the
        // identifier, its link, the 2, 31 and 32. With values the count 2 stands at 5, the first
        // sub-chunk takes 9 dwords from 6 to 14 and the null one takes 15, which makes it 16.
        const int sequence = fromFile ? 5 : 16;
        EXPECT_EQ(Entries(chunk->GetManagers()), (std::vector<int>{-1, sequence}));
        const Words data = DataOf(*chunk);
        // The count and the two GUID dwords come first, so the values lie 3 and 4 further on.
        // Their old contents 0 and 1 are looked up in the table as 5 and 6.
        EXPECT_EQ(data[sequence + 3], 5);
        EXPECT_EQ(data[sequence + 4], 6);
        EXPECT_EQ(chunk->AttributePatch(fromFile ? 1 : 0, table, 2), 0) << "a chunk with a manager list stays";
    }
    // A section cut short is left alone.
    ChunkPointer cut = ChunkFromWords({0x11, 0, 9, 1, 2});
    ASSERT_EQ(cut->SeekIdentifier(0x11), 1);
    EXPECT_EQ(cut->AttributePatch(1, table, 2), 0);
    EXPECT_EQ(cut->GetManagers(), nullptr);
}

TEST(OXStateChunk, ReadXObjectArrayStartsEmptyEachTime)
{
    OXStateChunk chunk(1);
    chunk.StartWrite();
    chunk.StartObjectIDSequence(2);
    chunk.WriteObjectIDSequence(3);
    chunk.WriteObjectIDSequence(4);
    chunk.StartObjectIDSequence(0);
    chunk.WriteInt(1000);
    chunk.CloseChunk();
    // The sequence of two is noted as -1 and its position 0. The empty sequence at position 3 has
    // no ids and is not recorded.
    EXPECT_EQ(Entries(chunk.GetIds()), (std::vector<int>{-1, 0}));
    chunk.StartRead();
    // The sizes are checked at once because the returned array is shared: the next read empties
    // and fills it again. Without the emptying, the second result would still hold the two ids.
    EXPECT_EQ(chunk.ReadXObjectArray()->Size(), 2);
    EXPECT_EQ(chunk.ReadXObjectArray()->Size(), 0);
    EXPECT_EQ(chunk.ReadXObjectArray()->Size(), 0) << "a count beyond the data gives an empty array";
}

namespace {

struct ConsoleLine
{
    std::string Text;
    int64_t Beep;
};

// Kept in a function's static variable, since the callback is a plain function without access to
// the fixture. The lines outlast a test, and SetUp has to empty them.
std::vector<ConsoleLine>& ConsoleLines()
{
    static std::vector<ConsoleLine> lines;
    return lines;
}

// Copies the text, as the pointer need not be valid after the callback returns, and takes a null
// text as an empty one. Messages for other reasons are ignored.
int RecordConsole(OXUICallbackStruct& parameters, void*)
{
    if (parameters.Reason == OXUIM_OUTTOCONSOLE)
        ConsoleLines().push_back({parameters.Param2 ? reinterpret_cast<const char*>(parameters.Param2) : "",
                                  parameters.Param1});
    return 0;
}

// A context with a few objects, and a file of that context whose object
// table and index by id the test fills.
class OXStateChunkContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Manager = static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID));
        ASSERT_NE(m_Manager, nullptr);
        // The callback is installed first and the lines are cleared after it, so that a test
        // counts only what its own chunks report.
        m_Context->SetInterfaceMode(1, RecordConsole, nullptr);
        ConsoleLines().clear();
        m_File = std::make_unique<OXFile>(m_Context);
    }
    void TearDown() override
    {
        // The file was made for the context and goes before it, and the library is shut down last.
        m_File.reset();
        OXCloseContext(m_Context);
        OXShutdown();
    }
    // Tests do not delete the object; it is made in the context and stays there until TearDown
    // closes it.
    OXObject* Make(const char* name, bool dynamic = false)
    {
        auto* object = new OXObject(m_Context, name);
        m_Manager->FinishRegisterObject(object);
        if (dynamic)
            object->ModifyObjectFlags(OX_OBJECT_DYNAMIC, 0);
        return object;
    }

    // A chunk of the words, started for reading: written plain (form 0) or
    // bound to the file (1), or placed from the bytes of an old version (2).
    ChunkPointer ChunkOfWords(int form, const Words& data)
    {
        ChunkPointer chunk(CreateOXStateChunk(1, form == 1 ? m_File.get() : nullptr));
        if (form == 2) {
            // Header of version 3 with no list entries, the form in which ids are marked inside
            // the data.
            Words buffer = {3 << 16, 1, static_cast<int32_t>(data.size()), 0, 0, 0};
            buffer.insert(buffer.end(), data.begin(), data.end());
            const std::vector<uint8_t> bytes = BytesOf(buffer);
            EXPECT_EQ(chunk->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())), 1);
        } else {
            chunk->StartWrite();
            // The words go in as plain integers, so a bound chunk stores them untouched and no
            // positions are recorded. The object reads then interpret them as ids, table indices
            // or counts.
            for (const int32_t word : data)
                chunk->WriteInt(word);
            chunk->CloseChunk();
        }
        chunk->StartRead();
        return chunk;
    }

    OXContext* m_Context = nullptr;
    OXObjectManager* m_Manager = nullptr;
    std::unique_ptr<OXFile> m_File;
};

} // namespace

TEST_F(OXStateChunkContext, ChunkBoundToAFileStoresTableIndices)
{
    // The object with id 5 has index 2 in the file's table, while id 9 has no entry.
    m_File->m_IndexByID.Insert(5, 2);
    OXStateChunk chunk(1, m_File.get());
    chunk.StartWrite();
    chunk.WriteObjectID(5);
    chunk.WriteObjectID(9);
    chunk.WriteObject(nullptr);
    chunk.StartObjectIDSequence(2);
    chunk.WriteObjectIDSequence(5);
    chunk.WriteObjectIDSequence(0);
    chunk.WriteInt(3);
    chunk.CloseChunk();
    // Index 2 stands for id 5, and -1 stands for an id without entry, for a null object and for
    // the id 0 in the sequence. The count 2 before the sequence is a plain number.
    EXPECT_EQ(DataOf(chunk), (Words{2, -1, -1, 2, 2, -1, 3}));
    EXPECT_EQ(chunk.GetIds(), nullptr) << "file indices are not recorded";
    EXPECT_EQ(BufferOf(chunk)[3] & 8, 8) << "the buffer form marks the chunk bound";

    // Three entries make 2 the last valid index, so the plain 3 written at the end lies just
    // behind the table. Index 2 now leads to 77, the id of the object made on loading, and no
    // longer to the 5 that was written.
    m_File->m_FileObjects.Resize(3);
    m_File->m_FileObjects[2].CreatedObject = 77;
    chunk.StartRead();
    EXPECT_EQ(chunk.ReadObjectID(), 77u);
    EXPECT_EQ(chunk.ReadObjectID(), 0u);
    EXPECT_EQ(chunk.ReadObjectID(), 0u);
    const XObjectArray* ids = chunk.ReadXObjectArray();
    EXPECT_EQ(std::vector<OX_ID>(ids->begin(), ids->end()), (std::vector<OX_ID>{77, 0}));
    EXPECT_EQ(chunk.ReadObjectID(), 0u) << "an index beyond the table reads as 0";
    EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(OXStateChunkContext, SubChunkFollowsTheReadersFile)
{
    OXStateChunk inner(2, m_File.get());
    inner.StartWrite();
    inner.WriteInt(1);
    inner.CloseChunk();
    OXStateChunk outer(1);
    outer.StartWrite();
    outer.WriteSubChunk(&inner);
    outer.CloseChunk();

    OXFile readerFile(m_Context);
    OXStateChunk bound(0, &readerFile);
    std::vector<uint8_t> buffer = BufferOf(outer);
    ASSERT_EQ(bound.ConvertFromBuffer(buffer.data(), static_cast<int>(buffer.size())), 1);
    // The file passed on construction stays only if the buffer has the mark of a bound chunk, and
    // the words of this one hold ids rather than indices.
    EXPECT_EQ(bound.GetFile(), nullptr) << "not marked bound: the file is cleared";

    OXStateChunk reader(0, &readerFile);
    reader.StartWrite();
    // The inner chunk was written with the fixture's file. Read back, it gets the file of the
    // chunk it is read from, as that table has to resolve its indices.
    reader.WriteSubChunk(&inner);
    reader.CloseChunk();
    reader.StartRead();
    ChunkPointer sub(reader.ReadSubChunk());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetFile(), &readerFile);
    outer.StartRead();
    ChunkPointer unbound(outer.ReadSubChunk());
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->GetFile(), nullptr);
}

TEST_F(OXStateChunkContext, ReadingPastTheEndOfAFileChunkTellsTheConsole)
{
    OXStateChunk bound(1, m_File.get());
    bound.StartWrite();
    bound.WriteInt(1);
    bound.CloseChunk();
    bound.StartRead();
    bound.ReadInt();
    // The first read past the end. Of the four that follow the valid read, only two leave a
    // message, whose texts differ in one capital letter.
    bound.ReadInt();
    void* array = nullptr;
    bound.ReadArray_LEndian(&array);
    bound.ReadWord();
    bound.ReadGuid();
    ASSERT_EQ(ConsoleLines().size(), 2u);
    EXPECT_EQ(ConsoleLines()[0].Text, "Chunk Read error");
    EXPECT_NE(ConsoleLines()[0].Beep, 0);
    EXPECT_EQ(ConsoleLines()[1].Text, "Chunk Read Error");

    OXStateChunk unbound(1);
    unbound.StartRead();
    unbound.ReadInt();
    EXPECT_EQ(ConsoleLines().size(), 2u) << "a chunk without file reports nothing";
}

TEST_F(OXStateChunkContext, StaticChunksStoreNoDynamicObjects)
{
    OXObject* still = Make("still");
    OXObject* moving = Make("moving", true);
    struct Case
    {
        OX_CLASSID classId;
        int dynamic;
        OX_ID expected;
    };
    // A static chunk, one with the dynamic flag off, stores 0 in place of a dynamic object. The
    // flag on, or class -1, lets the id through. The object that is not dynamic is stored in each
    // case.
    const Case cases[] = {{1, 0, 0}, {1, 1, moving->GetID()}, {-1, 0, moving->GetID()}};
    for (const Case& test : cases) {
        OXStateChunk chunk(test.classId);
        chunk.SetDynamic(test.dynamic);
        chunk.StartWrite();
        chunk.WriteObject(moving);
        chunk.WriteObject(still);
        chunk.StartObjectIDSequence(1);
        chunk.WriteObjectSequence(moving);
        chunk.CloseChunk();
        const Words data = DataOf(chunk);
        EXPECT_EQ(static_cast<OX_ID>(data[0]), test.expected) << test.classId << " " << test.dynamic;
        EXPECT_EQ(static_cast<OX_ID>(data[1]), still->GetID());
        // The word before it, data[2], is the count of the sequence. The object is replaced by 0
        // but keeps its place, so the count stays right.
        EXPECT_EQ(static_cast<OX_ID>(data[3]), test.expected);
    }
}

TEST_F(OXStateChunkContext, ObjectsReadBackThroughTheContext)
{
    OXObject* first = Make("first");
    OXObject* second = Make("second");
    OXObjectArray list;
    list.InsertRear(first->GetID());
    list.InsertRear(second->GetID());
    // An id without an object. Read back as ids it is still there, which gives 3 entries, but it
    // drops out when the ids are turned into objects.
    list.InsertRear(static_cast<OX_ID>(9999));

    OXStateChunk chunk(1);
    chunk.StartWrite();
    chunk.WriteObject(second);
    chunk.WriteObjectArray(&list);
    chunk.WriteObjectArray(&list, m_Context);
    chunk.WriteObjectArray(nullptr);
    chunk.CloseChunk();
    // The single object is noted at 0, the first array by -1 and its count's position 1. Its count
    // and three ids take positions 1 to 4, so the second array starts at 5. The null array has no
    // entry.
    EXPECT_EQ(Entries(chunk.GetIds()), (std::vector<int>{0, -1, 1, -1, 5}));

    chunk.StartRead();
    EXPECT_EQ(chunk.ReadObject(m_Context), second);
    // The array is made for the caller, who deletes it, unlike the shared one returned by the next
    // call.
    std::unique_ptr<OXObjectArray> read(chunk.ReadObjectArray());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetCount(), 3);
    const XObjectPointerArray* objects = chunk.ReadXObjectArray(m_Context);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(std::vector<OXObject*>(objects->begin(), objects->end()), (std::vector<OXObject*>{first, second}))
        << "missing objects are skipped";
    EXPECT_EQ(chunk.ReadObjectArray(), nullptr) << "an empty list reads as null";
}

// A chunk with no id positions and no sub-chunks is passed by; one whose
// ids are marked in its data (before version 4), or whose sub-chunk holds
// ids, is still walked.
TEST_F(OXStateChunkContext, RemapObjectsPassesByOnlyChunksWithNothingToRemap)
{
    OXObject* loaded = Make("loaded");
    const Words legacyData = {static_cast<int32_t>(0xE32BC4C9), 0x134212E3, static_cast<int32_t>(0xFCBAE9DC), 5};
    // Holds two plain 5s and an id list that is present but empty, so the 5s must stay although
    // the session maps that number.
    const Words emptyIdList = {(7 << 16) | (1 << 24), 2, 5, 5, 0};
    OXStateChunk inner(2);
    inner.StartWrite();
    inner.WriteObjectID(5);
    inner.CloseChunk();
    OXStateChunk holdsSubChunk(1);
    holdsSubChunk.StartWrite();
    holdsSubChunk.WriteInt(5);
    holdsSubChunk.WriteSubChunk(&inner);
    holdsSubChunk.CloseChunk();
    // Makes sure that the only way to the id leads through the sub-chunk; with an id list of its
    // own the chunk would be walked for that reason.
    ASSERT_EQ(holdsSubChunk.GetIds(), nullptr);

    const auto fromBuffer = [](const Words& words) {
        ChunkPointer chunk(CreateOXStateChunk(0));
        const std::vector<uint8_t> bytes = BytesOf(words);
        EXPECT_EQ(chunk->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())), 1);
        return chunk;
    };
    Words legacy = {3 << 16, 1, static_cast<int32_t>(legacyData.size()), 0, 0, 0};
    legacy.insert(legacy.end(), legacyData.begin(), legacyData.end());
    const ChunkPointer plain = ChunkFromWords({5, 5});
    const ChunkPointer emptyList = fromBuffer(emptyIdList);
    const ChunkPointer marked = fromBuffer(legacy);
    ASSERT_NE(emptyList->GetIds(), nullptr);

    struct Case
    {
        const char* name;
        OXStateChunk* chunk;
        int remapped;
    };
    // The number is the count of ids replaced. The first two chunks contain the word 5 as data, so
    // a search by value alone would change them.
    const Case cases[] = {{"plain words", plain.get(), 0},
                          {"an empty id list", emptyList.get(), 0},
                          {"ids marked in the data", marked.get(), 1},
                          {"a sub-chunk with an id", &holdsSubChunk, 1}};
    // Maps the stored id 5 to the object made above. The mapping is used while the session is
    // open, so the chunks are remapped before it ends.
    m_Manager->StartLoadSession(10);
    m_Manager->RegisterLoadObject(loaded, 5);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<uint8_t> before = BufferOf(*test.chunk);
        EXPECT_EQ(test.chunk->RemapObjects(m_Context), test.remapped);
        // Nothing to remap must mean unchanged bytes, not merely a count of 0.
        if (test.remapped == 0)
            EXPECT_EQ(BufferOf(*test.chunk), before);
        else
            EXPECT_NE(BufferOf(*test.chunk), before);
    }
    m_Manager->EndLoadSession();
    EXPECT_EQ(DataOf(*marked)[3], static_cast<int32_t>(loaded->GetID()));
}

TEST_F(OXStateChunkContext, RemapObjectsUsesTheLoadSession)
{
    OXObject* loaded = Make("loaded");
    OXStateChunk inner(2);
    inner.StartWrite();
    inner.WriteObjectID(4);
    inner.CloseChunk();
    OXStateChunk chunk(1);
    chunk.StartWrite();
    chunk.WriteObjectID(3);
    chunk.WriteObjectID(4);
    chunk.WriteSubChunk(&inner);
    chunk.CloseChunk();

    m_Manager->StartLoadSession(10);
    m_Manager->RegisterLoadObject(loaded, 3);
    // Counts three ids: the 3, which becomes the loaded object, and the 4 in the chunk and in its
    // sub-chunk. Those become 0 as nothing was registered for them, and are counted too.
    EXPECT_EQ(chunk.RemapObjects(m_Context), 3);
    m_Manager->EndLoadSession();
    chunk.StartRead();
    EXPECT_EQ(chunk.ReadObject(m_Context), loaded);
    EXPECT_EQ(chunk.ReadObjectID(), 0u) << "an id never registered becomes 0";
    EXPECT_EQ(chunk.RemapObjects(nullptr), 0);
}

// Random runs of words read as object sequences, in plain, file-bound and
// legacy chunks, with and without a context: the form that appends to a
// caller's array lists what the process-wide array lists, and both leave
// the cursor at the same word.
TEST_F(OXStateChunkContext, ObjectSequencesReadIntoAnArrayAsIntoTheSharedOne)
{
    std::vector<OXObject*> objects;
    for (int index = 0; index < 6; ++index)
        objects.push_back(Make("object"));
    m_File->m_FileObjects.Resize(8);
    // The last two entries lead to an id that has no object, so that indices inside the table can
    // fail as well.
    for (int index = 0; index < 8; ++index)
        m_File->m_FileObjects[index].CreatedObject = index < 6 ? objects[static_cast<size_t>(index)]->GetID() : 9999;
    std::mt19937 random(72);
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    OXObject* const earlier = objects[0];
    int listedCount[3] = {};
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const int form = pick(3); // plain, bound to the file, legacy
        Words data;
        for (int word = pick(24); word > 0; --word) {
            const int kind = pick(10);
            // A mix of words that can serve as count, index or id: 0 to 4, then -3 to 8, then 40
            // as a count or index beyond what is there, and numbers around the ids of the objects.
            // Any of them may end up in any role, depending on where a read starts.
            data.push_back(kind < 3   ? pick(5)
                           : kind < 5 ? pick(12) - 3
                           : kind < 6 ? 40
                                      : static_cast<int>(objects[0]->GetID()) + pick(9) - 1);
        }
        ChunkPointer shared = ChunkOfWords(form, data);
        ChunkPointer own = ChunkOfWords(form, data);
        OXContext* context = pick(5) == 0 ? nullptr : m_Context;
        // Four reads in a row, each starting where the last one stopped, so a cursor off by a word
        // would spoil the reads after it.
        for (int read = 0; read < 4; ++read) {
            const XObjectPointerArray* listed = shared->ReadXObjectArray(context);
            ASSERT_NE(listed, nullptr);
            XArray<OXObject*> appended;
            // An object already in the array has to stay in front. The call appends, whereas the
            // shared array is filled anew.
            appended.PushBack(earlier);
            own->ReadXObjectArray(context, appended);
            ASSERT_EQ(std::vector<OXObject*>(appended.begin() + 1, appended.end()),
                      std::vector<OXObject*>(listed->begin(), listed->end()));
            ASSERT_EQ(appended[0], earlier);
            ASSERT_EQ(own->GetCurrentPos(), shared->GetCurrentPos());
            listedCount[form] += listed->Size();
        }
        ASSERT_EQ(own->ReadInt(), shared->ReadInt());
    }
    // Guards against a run in which the two forms agree only because nothing was listed.
    for (const int count : listedCount)
        EXPECT_GT(count, 500) << "every form lists objects";
}

// Runs of object sequences read in one call, in plain, file-bound and
// legacy chunks, with and without a context, after objects the array held:
// the same objects, ends, cursor, next word and error reports as reading
// each sequence in turn with the form that appends (kept here as the
// oracle), for runs that stop anywhere, counts past the end among them.
TEST_F(OXStateChunkContext, ObjectSequenceRunsReadAsEachSequenceInTurn)
{
    std::vector<OXObject*> objects;
    for (int index = 0; index < 6; ++index)
        objects.push_back(Make("object"));
    m_File->m_FileObjects.Resize(8);
    for (int index = 0; index < 8; ++index)
        m_File->m_FileObjects[index].CreatedObject = index < 6 ? objects[static_cast<size_t>(index)]->GetID() : 9999;
    std::mt19937 random(7215);
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    int listedCount[3] = {};
    int reportedCount = 0;
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        const int form = pick(3); // plain, bound to the file, legacy
        const int sequences = pick(8);
        // Mostly well-formed runs of sequences, some cut or with stray words.
        Words data;
        for (int sequence = 0; sequence < sequences; ++sequence) {
            const int count = pick(8) == 0 ? pick(12) - 3 : pick(5);
            // A legacy chunk marks a sequence with three dwords in front of its count. Negative
            // and zero counts go without them here.
            if (form == 2 && count > 0)
                data.insert(data.end(), {static_cast<int32_t>(0xE32BC4C9), 0x134212E3,
                                         static_cast<int32_t>(0xFCBAE9DC)});
            data.push_back(count);
            for (int index = 0; index < count; ++index) {
                const int kind = pick(10);
                data.push_back(kind < 5   ? pick(8)
                               : kind < 7 ? pick(12) - 3
                               : kind < 8 ? 40
                                          : static_cast<int>(objects[0]->GetID()) + pick(9) - 1);
            }
        }
        // Cuts the words at a random place, so that a sequence may end inside its ids or markers.
        // One is added to the length so that pick does not get 0 and the whole data can stay.
        if (pick(4) == 0)
            data.resize(static_cast<size_t>(pick(static_cast<int>(data.size()) + 1)));
        if (pick(6) == 0)
            data.push_back(pick(9));
        ChunkPointer oneByOne = ChunkOfWords(form, data);
        ChunkPointer inARow = ChunkOfWords(form, data);
        // Some runs start a word or two in.
        for (int skipped = pick(4) == 0 ? pick(3) : 0; skipped > 0; --skipped) {
            oneByOne->ReadInt();
            inARow->ReadInt();
        }
        OXContext* context = pick(5) == 0 ? nullptr : m_Context;
        const int held = pick(3);
        XArray<OXObject*> expected;
        XArray<OXObject*> read;
        // Both arrays start with the same objects. The ends therefore count from the start of the
        // array, not from the first object read.
        for (int index = 0; index < held; ++index) {
            expected.PushBack(objects[static_cast<size_t>(index)]);
            read.PushBack(objects[static_cast<size_t>(index)]);
        }
        // Usually as many reads as there are sequences, otherwise up to nine, which may stop early
        // or go on past the end.
        const int reads = pick(4) == 0 ? pick(10) : sequences;
        ConsoleLines().clear();
        std::vector<int> expectedEnds;
        for (int sequence = 0; sequence < reads; ++sequence) {
            // The reference: one sequence at a time, noting the size of the array after each. An
            // empty or failed sequence repeats the end before it.
            oneByOne->ReadXObjectArray(context, expected);
            expectedEnds.push_back(expected.Size());
        }
        const size_t expectedReports = ConsoleLines().size();
        ConsoleLines().clear();
        // One more place than there are ends, filled with -7, a number no end can have. If the
        // last one changes, the call wrote behind its run.
        std::vector<int> ends(static_cast<size_t>(reads) + 1, -7);
        inARow->ReadXObjectArrays(context, reads, read, ends.data());
        ASSERT_EQ(ConsoleLines().size(), expectedReports);
        ASSERT_EQ(ends.back(), -7) << "no end written past the run";
        ends.pop_back();
        ASSERT_EQ(ends, expectedEnds);
        ASSERT_EQ(std::vector<OXObject*>(read.begin(), read.end()),
                  std::vector<OXObject*>(expected.begin(), expected.end()));
        ASSERT_EQ(inARow->GetCurrentPos(), oneByOne->GetCurrentPos());
        // Reads one more word from each, to see that the cursors also behave the same afterwards.
        ASSERT_EQ(inARow->ReadInt(), oneByOne->ReadInt());
        listedCount[form] += expected.Size() - held;
        reportedCount += static_cast<int>(expectedReports);
    }
    for (const int count : listedCount)
        EXPECT_GT(count, 500) << "every form lists objects";
    // Requires that many runs did pass the end; otherwise the equal report counts above might all
    // be zero.
    EXPECT_GT(reportedCount, 100) << "runs read past the end";
}

namespace {

// How a load placed a file's chunk before OXPlaceStateChunkFromBuffer: a
// new chunk in the block, which then borrows the bytes.
OXStateChunk* PlaceAndBorrow(OXChunkRecords* records, OXFile* file, void* bytes, int size)
{
    OXStateChunk* chunk = OXPlaceStateChunk(records, 0, file);
    if (!chunk)
        return nullptr;
    if (!chunk->BorrowFromBuffer(bytes, size)) {
        // The chunk exists already when its bytes are refused, so it has to be given back here.
        DeleteOXStateChunk(chunk);
        return nullptr;
    }
    return chunk;
}

// Where a chunk reads its words: an offset into the bytes it was read
// from, or -1 for words of its own or none.
std::ptrdiff_t BorrowedAt(OXStateChunk& chunk, const uint8_t* bytes, size_t size)
{
    // Puts the cursor at the start, so that the locked pointer shows where the data begins.
    // Callers lose the cursor they had.
    chunk.StartRead();
    const auto* words = static_cast<const uint8_t*>(chunk.LockReadBuffer());
    return words && words >= bytes && words < bytes + size ? words - bytes : -1;
}

} // namespace

// A file's chunk placed straight from its bytes is the chunk the placed one
// that borrows them becomes, for every form, whole or damaged, aligned or
// not, in the block of records and out of it, bound to the file or not; it
// then reads, gains lists, clears and goes as that one does.
TEST_F(OXStateChunkContext, AChunkPlacedFromFileBytesIsTheOneABorrowingChunkBecomes)
{
    std::mt19937 random(7208);
    for (int round = 0; round < 4000; ++round) {
        // Half the rounds the layout nearly every file chunk has: a current
        // version, no list, any other option bits, often cut or misstated.
        Words form;
        if (random() % 2 == 0) {
            // Sets bit 8 in half of these forms and now and then some of the bits above it, but
            // none of the three list bits. A reader must ignore bits it does not know.
            const int options = (random() % 2 ? 8 : 0) | (random() % 4 == 0 ? static_cast<int>(random() % 16) << 4 : 0);
            form = {static_cast<int32_t>(random() % 256) | static_cast<int32_t>(random() % 256) << 8 |
                        (6 + static_cast<int32_t>(random() % 2)) << 16 | options << 24,
                    static_cast<int32_t>(random() % 10)};
            for (int index = 0; index < form[1]; ++index)
                form.push_back(static_cast<int32_t>(random()));
            // States a count from -2 to 11 without adding or removing words. Separately from this,
            // the form may be cut, even inside its header.
            if (random() % 4 == 0)
                form[1] = static_cast<int32_t>(random() % 14) - 2;
            if (random() % 4 == 0)
                form.resize(random() % (form.size() + 1));
        } else {
            form = RandomBufferForm(random);
        }
        const std::vector<uint8_t> stored = BytesOf(form);
        const int size = static_cast<int>(stored.size()) - (random() % 4 == 0 ? static_cast<int>(random() % 4) : 0);
        // One to three bytes of offset put the words off a dword boundary, where a chunk cannot
        // use them in place. The four spare bytes of the buffers leave room for it.
        const size_t shift = random() % 4 == 0 ? 1 + random() % 3 : 0;
        // Each route borrows bytes of its own, as a chunk may write through them.
        std::vector<uint8_t> oldBytes(stored.size() + 4), newBytes(stored.size() + 4);
        uint8_t* oldAt = oldBytes.data() + shift;
        uint8_t* newAt = newBytes.data() + shift;
        if (!stored.empty()) {
            std::memcpy(oldAt, stored.data(), stored.size());
            std::memcpy(newAt, stored.data(), stored.size());
        }
        const bool none = stored.empty() && random() % 2 == 0;
        // A quarter of the rounds use no block of records. The others have room for one or for two
        // chunks, so the second chunk finds its place in the block or outside it.
        OXChunkRecords* records = random() % 4 != 0 ? OXNewChunkRecords(1 + static_cast<int>(random() % 2)) : nullptr;
        OXFile* file = random() % 2 == 0 ? m_File.get() : nullptr;
        // A block of one room is full for the second chunk.
        OXStateChunk* old = PlaceAndBorrow(records, file, none ? nullptr : oldAt, size);
        OXStateChunk* placed = OXPlaceStateChunkFromBuffer(records, file, none ? nullptr : newAt, size);
        const std::string where = "round " + std::to_string(round);
        // Both routes have to refuse the same bytes. What follows needs two chunks, so a round
        // with none goes straight to the release.
        ASSERT_EQ(placed != nullptr, old != nullptr) << where;
        if (old) {
            EXPECT_EQ(ResultOf(*placed, 1), ResultOf(*old, 1)) << where;
            EXPECT_EQ(placed->GetFile(), old->GetFile()) << where;
            // Checks not only the content but where it lies: at the same offset in the given
            // bytes, or in memory of the chunk's own for both.
            EXPECT_EQ(BorrowedAt(*placed, newBytes.data(), newBytes.size()),
                      BorrowedAt(*old, oldBytes.data(), oldBytes.size()))
                << where;
            for (OXStateChunk* chunk : {old, placed}) {
                chunk->StartRead();
                while (chunk->GetCurrentPos() < chunk->GetDataSize() / 4)
                    chunk->ReadInt();
            }
            EXPECT_EQ(ResultOf(*placed, 1), ResultOf(*old, 1)) << "read, " << where;
            // Writing over the borrowed words, then lists of every kind.
            for (OXStateChunk* chunk : {old, placed}) {
                chunk->StartRead();
                chunk->Skip(static_cast<int>(random() % 3));
                chunk->StartWrite();
                chunk->WriteInt(round);
                chunk->StartSubChunkSequence(1);
                chunk->WriteSubChunkSequence(nullptr);
                chunk->WriteManagerInt(OXGUID(1, 2), 3);
                chunk->CloseChunk();
            }
            EXPECT_EQ(ResultOf(*placed, 1), ResultOf(*old, 1)) << "written, " << where;
            old->Clear();
            placed->Clear();
            EXPECT_EQ(ResultOf(*placed, 1), ResultOf(*old, 1)) << "cleared, " << where;
        }
        // Includes the bytes written through the borrowed words, so both chunks must have stopped
        // writing in place at the same point.
        EXPECT_EQ(oldBytes, newBytes) << where;
        // The chunks go before the block they may lie in. The release gets the block along with
        // the chunk, and either may be null here.
        OXReleaseStateChunk(records, old);
        OXReleaseStateChunk(records, placed);
        OXFreeChunkRecords(records);
    }
}

namespace {

// What reading a data section of object chunks left, entry by entry.
struct SectionRead
{
    OXERROR Result = OX_OK;
    std::vector<int> Offsets;
    std::vector<int> Remaps;
    std::vector<int> PackSizes;
    std::vector<bool> Bound;
    std::vector<ReadResult> Chunks; // Result 0 where the entry has no chunk
    int64_t DamageOffset = -1;
    std::string What;

    // The values an entry keeps when the walk does not reach it: offset -1, no remaps, no size and
    // a default ReadResult, whose Result 0 means no chunk. Both routes must start from these same
    // values.
    explicit SectionRead(size_t count) : Offsets(count, -1), Remaps(count, 0), PackSizes(count, 0), Bound(count), Chunks(count) {}

    bool operator==(const SectionRead& other) const
    {
        return Result == other.Result && Offsets == other.Offsets && Remaps == other.Remaps &&
               PackSizes == other.PackSizes && Bound == other.Bound && Chunks == other.Chunks &&
               DamageOffset == other.DamageOffset && What == other.What;
    }
};

// How the data section's object chunks were read for files from version 7
// before their own walk, kept as the oracle.
SectionRead ReadSectionAsBefore(OXFile* file, const uint8_t* section, int size, const std::vector<OX_CLASSID>& classes,
                                bool behaviorsOnly)
{
    SectionRead read(classes.size());
    OXFileFormat::Cursor reader(section, section && size > 0 ? static_cast<size_t>(size) : 0);
    for (size_t index = 0; index < classes.size(); ++index) {
        // Taken before the size is read, so an offset points at the size dword of its chunk and
        // not at the chunk's first byte.
        const int sizeAt = static_cast<int>(reader.Current() - section);
        const int32_t chunkSize = reader.ReadInt();
        // A negative size or one beyond the rest ends the walk, since the next chunk cannot be
        // found without it. The entries read so far stay in the result.
        if (chunkSize < 0 || chunkSize > static_cast<int>(reader.Remaining())) {
            char what[160];
            std::snprintf(what, sizeof(what), "the chunk of object %d claims %d bytes, but %d remain",
                          static_cast<int>(index), chunkSize, static_cast<int>(reader.Remaining()));
            read.Result = OXERR_INVALIDFILE;
            read.DamageOffset = sizeAt;
            read.What = what;
            return read;
        }
        // Set even when the size is 0, so an entry without a chunk still differs from one that was
        // not reached.
        read.Offsets[index] = sizeAt;
        if (chunkSize == 0)
            continue;
        if (!behaviorsOnly || classes[index] == OXCID_BEHAVIOR) {
            // The chunk borrows the section's bytes, and borrowing needs a pointer it could write
            // through. Nothing is written here, and the chunk is gone before the walk goes on.
            if (OXStateChunk* chunk = PlaceAndBorrow(nullptr, file, const_cast<uint8_t*>(reader.Current()), chunkSize)) {
                read.PackSizes[index] = chunk->GetDataSize();
                read.Remaps[index] = (chunk->HoldsIdsToRemap() ? OXFileChunkRemapsIds : 0) |
                                     (chunk->HoldsManagerValuesToRemap() ? OXFileChunkRemapsManagers : 0);
                read.Bound[index] = chunk->GetFile() == file;
                read.Chunks[index] = ResultOf(*chunk, 1);
                DeleteOXStateChunk(chunk);
            }
        }
        // Moves on by the stated size whether or not a chunk was made, so a refused or passed-over
        // chunk does not shift the ones after it.
        reader.Skip(static_cast<size_t>(chunkSize));
    }
    return read;
}

// A data section of count chunks in random forms, its sizes now and then
// misstated, and the whole often cut short.
std::vector<uint8_t> RandomObjectsSection(std::mt19937& random, int count)
{
    std::vector<uint8_t> section;
    for (int index = 0; index < count; ++index) {
        Words form;
        // Two thirds are plain chunks of version 6 or 7 without lists, half of them marked as
        // bound to a file. The rest come from RandomBufferForm and may be damaged inside.
        if (random() % 3 != 0) {
            form = {static_cast<int32_t>(random() % 256) | static_cast<int32_t>(random() % 256) << 8 |
                        (6 + static_cast<int32_t>(random() % 2)) << 16 | (random() % 2 ? 8 : 0) << 24,
                    static_cast<int32_t>(random() % 8)};
            for (int word = 0; word < form[1]; ++word)
                form.push_back(static_cast<int32_t>(random()));
        } else {
            form = RandomBufferForm(random);
        }
        std::vector<uint8_t> bytes = BytesOf(form);
        // Chunks of bytes that are not whole words leave the next unaligned.
        if (random() % 6 == 0)
            bytes.resize(bytes.size() + 1 + random() % 3, 0);
        int32_t stated = static_cast<int32_t>(bytes.size());
        // One in twelve sizes becomes 0 and one in twelve a value from -8 to 39. The bytes are
        // added unchanged either way, so the walk then takes the middle of a chunk for the next
        // size.
        switch (random() % 12) {
        case 0:
            stated = 0;
            break;
        case 1:
            stated = static_cast<int32_t>(random() % 48) - 8;
            break;
        default:
            break;
        }
        const size_t at = section.size();
        section.resize(at + 4);
        // Copied byte by byte, because chunks with odd lengths leave this place off a dword
        // boundary.
        std::memcpy(section.data() + at, &stated, 4);
        section.insert(section.end(), bytes.begin(), bytes.end());
    }
    if (random() % 4 == 0)
        section.resize(random() % (section.size() + 1));
    return section;
}

} // namespace

// The chunks of a data section from version 7 on are read in one walk of
// their sizes as they were read before, for every section, whole or damaged:
// the same chunks, offsets, remaps and sizes, and the same refusal where a
// size passes the end, with the entries before it read.
TEST_F(OXStateChunkContext, ADataSectionsChunksReadInOneWalkAsBefore)
{
    std::mt19937 random(7281);
    for (int round = 0; round < 2000; ++round) {
        const int count = static_cast<int>(random() % 7);
        std::vector<uint8_t> section = RandomObjectsSection(random, count);
        std::vector<OX_CLASSID> classes;
        for (int index = 0; index < count; ++index)
            classes.push_back(random() % 2 ? OXCID_BEHAVIOR : static_cast<OX_CLASSID>(random() % 60));
        const bool behaviorsOnly = random() % 4 == 0;

        OXFile file(m_Context);
        // Version 7 refuses a section too short for a size word per entry before its walk.
        file.m_FileInfo.FileVersion = random() % 2 && section.size() >= 4 * static_cast<size_t>(count) ? 7 : 8;
        // The section is given as it is, so its packed and unpacked sizes are the same.
        file.m_FileInfo.DataPackSize = file.m_FileInfo.DataUnPackSize = static_cast<uint32_t>(section.size());
        // A file of version 7 holds its table in the data section, and its checksum there.
        std::vector<uint8_t> stored = section;
        if (file.m_FileInfo.FileVersion < OXFileFirstVersionWithDependencies) {
            // Two dwords stand before the chunks in version 7, the second being the number of
            // objects. The checksum covers them as well, so it is taken after they were put in.
            const int32_t head[2] = {0, count};
            stored.insert(stored.begin(), reinterpret_cast<const uint8_t*>(head), reinterpret_cast<const uint8_t*>(head) + 8);
            file.m_FileInfo.Crc = OXComputeDataCRC(stored.data(), static_cast<int>(stored.size()), 0);
        }
        file.m_FileObjects.Resize(count);
        for (int index = 0; index < count; ++index)
            file.m_FileObjects[index].ObjectCid = classes[static_cast<size_t>(index)];
        file.m_Flags = behaviorsOnly ? 0x100 : 0;
        OXBufferParser parser;
        // Room for one more byte gives an empty vector memory too, so Data is not null. It has to
        // come before the pointer is taken, as reserving may move the bytes.
        stored.reserve(stored.size() + 1);
        parser.Data = stored.data();
        parser.Size = static_cast<int>(stored.size());
        OXBufferParser* address = &parser;

        SectionRead read(classes.size());
        read.Result = file.ReadFileData(&address);
        for (int index = 0; index < count; ++index) {
            const OXFileObject& entry = file.m_FileObjects[index];
            read.Offsets[static_cast<size_t>(index)] = file.m_ChunkOffsets[index];
            // An array of another size gives -1, which the reference does not produce, so a
            // missing array shows as a difference.
            read.Remaps[static_cast<size_t>(index)] = file.m_ChunkRemaps.Size() == count ? file.m_ChunkRemaps[index] : -1;
            read.PackSizes[static_cast<size_t>(index)] = entry.Data ? entry.PackSize : 0;
            read.Bound[static_cast<size_t>(index)] = entry.Data && entry.Data->GetFile() == &file;
            if (entry.Data)
                read.Chunks[static_cast<size_t>(index)] = ResultOf(*entry.Data, 1);
        }
        // A file without damage has no part named, and then -1 stands for the offset, as in a
        // fresh SectionRead.
        read.DamageOffset = file.GetDamage().Part.Length() > 0 ? file.GetDamage().Offset : -1;
        read.What = file.GetDamage().What.CStr() ? file.GetDamage().What.CStr() : "";
        // Offsets count from the section; the checksummed head comes first in version 7.
        const size_t head = file.m_FileInfo.FileVersion < OXFileFirstVersionWithDependencies ? 8 : 0;
        // The reference walks the same stored bytes from behind the head. The chunks it makes are
        // deleted inside, while those of the file still borrow from `stored`, which has to stay as
        // it is.
        SectionRead before = ReadSectionAsBefore(&file, stored.data() + head,
                                                 static_cast<int>(section.size()), classes, behaviorsOnly);
        // The reference counts from the section and the file from the start of the stored bytes,
        // so 8 is added in version 7. An offset of -1 means not reached and is left alone. The
        // message names only an index and sizes and needs no such shift.
        for (int& offset : before.Offsets)
            if (offset >= 0)
                offset += static_cast<int>(head);
        if (before.DamageOffset >= 0)
            before.DamageOffset += static_cast<int64_t>(head);
        EXPECT_TRUE(read == before) << "round " << round << ", version " << file.m_FileInfo.FileVersion << ", result "
                                    << read.Result << " / " << before.Result;
        EXPECT_EQ(read.What, before.What) << "round " << round;
    }
}
