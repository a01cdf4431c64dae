// A state chunk read from a hostile buffer, then walked by a sequence of
// reads, seeks and rewrites that the input chooses. Input: two bytes giving
// the buffer's length, the buffer, then one byte per operation (with an
// argument byte where the operation takes one).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NuMatrix.h"
#include "NuVector.h"
#include "OXObjectArray.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "XObjectArray.h"
#include "XString.h"

namespace {

// A forward-only cursor over the bytes that follow the buffer. It borrows the input without owning
// it, and Walk passes the one instance by reference into its recursion, so a sub-chunk's walk and
// its parent's draw on the same stream.
class Operations
{
public:
    Operations(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool More() const { return m_Position < m_Size; }
    // Gives 0 once the input runs out, so an operation in the last byte still gets an argument
    // without reading past the end.
    uint8_t Next() { return More() ? m_Data[m_Position++] : 0; }
    // Takes the byte as signed, -128 to 127, so Skip and Goto are also asked to move backwards:
    // 0xFF becomes -1.
    int Argument() { return static_cast<int8_t>(Next()); }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Runs at most 64 operations on this chunk and stops sooner when the input is used up. Sub-chunks
// are walked by recursion from depth 0 down to depth 4, which bounds the nesting whatever the
// chunk holds.
void Walk(OXStateChunk& chunk, Operations& operations, int depth)
{
    int table[4] = {3, 2, 1, 0};
    for (int step = 0; step < 64 && operations.More(); ++step) {
        // The remainder makes every byte a valid operation: 37 becomes 5 and reads a vector.
        switch (operations.Next() % 32) {
        case 0: chunk.ReadInt(); break;
        case 1: chunk.ReadWord(); break;
        case 2: chunk.ReadByte(); break;
        case 3: chunk.ReadFloat(); break;
        case 4: chunk.ReadGuid(); break;
        case 5: { NuVector vector; chunk.ReadVector(vector); break; }
        case 6: { NuMatrix matrix; chunk.ReadMatrix(matrix); break; }
        case 7: { XString text; chunk.ReadString(text); break; }
        case 8: {
            char* text = nullptr;
            // The returned size has to cover the text, so its terminator must come no later than
            // text[size]. The text belongs to the caller, which frees it below.
            const int size = chunk.ReadString(&text);
            if (text && std::strlen(text) > static_cast<size_t>(size))
                __builtin_trap();
            OXDeletePointer(text);
            break;
        }
        case 9: { void* buffer = nullptr; chunk.ReadBuffer(&buffer); OXDeletePointer(buffer); break; }
        // The remainder keeps the request between 0 and 16, the size of target. The next case does
        // the same with 65 for its 64 bytes, through the overload that takes the size first.
        case 10: { uint8_t target[16]; chunk.ReadAndFillBuffer_LEndian(target, operations.Next() % 17); break; }
        case 11: { uint8_t target[64]; chunk.ReadAndFillBuffer_LEndian(operations.Next() % 65, target); break; }
        case 12: { void* array = nullptr; chunk.ReadArray_LEndian(&array); OXDeletePointer(array); break; }
        case 13: chunk.ReadObjectID(); break;
        case 14: chunk.ReadXObjectArray(); break;
        case 15: { OXObjectArray* array = chunk.ReadObjectArray(); delete array; break; }
        case 16: chunk.StartReadSequence(); break;
        case 17: { OXGUID guid; chunk.StartManagerReadSequence(&guid); chunk.ReadManagerInt(&guid); break; }
        case 18: {
            // The sub-chunk belongs to this case and is deleted even when the depth limit keeps it
            // from being walked. StartRead comes before the walk so that its reads begin at its
            // start.
            OXStateChunk* sub = chunk.ReadSubChunk();
            if (sub && depth < 4) {
                sub->StartRead();
                Walk(*sub, operations, depth + 1);
            }
            DeleteOXStateChunk(sub);
            break;
        }
        case 19: chunk.SeekIdentifier(static_cast<uint32_t>(operations.Next() % 8)); break;
        case 20: chunk.SeekIdentifierAndReturnSize(static_cast<uint32_t>(operations.Next() % 8)); break;
        case 21: chunk.ReadIdentifier(); break;
        // The factor turns a small argument into a jump far outside a buffer of at most 65535
        // bytes. The extremes, -128000384 and 127000381, still fit an int.
        case 22: chunk.Skip(operations.Argument() * 1000003); break;
        case 23: chunk.Goto(operations.Argument()); break;
        case 24: chunk.StartRead(); break;
        case 25: chunk.RemapObject(static_cast<OX_ID>(operations.Next()), 7); break;
        case 26: chunk.RemapManagerInt(OXGUID(operations.Next(), 0), table, 4); break;
        case 27: chunk.RemapParameterInt(OXGUID(operations.Next(), 0), table, 4); break;
        case 28: chunk.AttributePatch(operations.Next() & 1, table, 4); break;
        case 29: {
            // The first call, with no buffer, yields the size to allocate; the second fills the
            // buffer.
            std::vector<uint8_t> buffer(static_cast<size_t>(chunk.ConvertToBuffer(nullptr)));
            chunk.ConvertToBuffer(buffer.data());
            // What was stored reads back, unless it is the short form of a
            // chunk that never held data.
            OXStateChunk copy;
            if (!copy.ConvertFromBuffer(buffer.data(), static_cast<int>(buffer.size())) && chunk.GetDataSize() > 0)
                __builtin_trap();
            break;
        }
        case 30: {
            // A copy is added, so the walked chunk itself is never handed to target. Because
            // target is declared after copy it is destroyed first, while copy still exists.
            OXStateChunk copy(chunk);
            OXStateChunk target(1);
            target.WriteIdentifier(1);
            target.AddChunk(&copy);
            target.CloseChunk();
            target.SeekIdentifier(operations.Next() % 8);
            break;
        }
        case 31: {
            OXStateChunk copy(chunk);
            // The size is taken before packing because UnPack needs the unpacked size. Pack may
            // decline, but whatever it packed has to unpack.
            const int bytes = copy.GetDataSize();
            if (copy.Pack(1) && !copy.UnPack(bytes))
                __builtin_trap();
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The length is stored low byte first: bytes 0x10 and 0x02 give 16 + 512 = 528. A length
    // beyond the input is cut to what remains, which leaves no operations.
    size_t length = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    if (length > size - 2)
        length = size - 2;
    // An exact copy so that the sanitizers see any read past the buffer.
    std::vector<uint8_t> buffer(data + 2, data + 2 + length);
    OXStateChunk chunk(0);
    // The result is ignored on purpose of coverage: the walk also runs over a chunk whose buffer
    // was refused.
    chunk.ConvertFromBuffer(buffer.empty() ? nullptr : buffer.data(), static_cast<int>(buffer.size()));
    // The operations start where the buffer ended: with 20 input bytes and a length of 5, 13 bytes
    // are left for them.
    Operations operations(data + 2 + length, size - 2 - length);
    Walk(chunk, operations, 0);
    return 0;
}
