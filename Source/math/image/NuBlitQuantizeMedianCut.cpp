// NuBlitEngine::QuantizeImageMedianCut: the exact colour histogram is cut
// into up to 256 boxes, each time halving the box of largest extent along
// its widest channel; each box's pixel-weighted mean becomes a palette entry.
#include "NuBlitEngine.h"
#include "NuBlitQuantize.h"
#include "NuMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// One bucket for each value BucketOf can return: 32 steps of red, 64 of green and 32 of blue.
constexpr int BucketCount = 65536;
constexpr int EntryGrowth = 1024;
// Matches the 256 palette entries NuCanQuantize insists on, and keeps every box number within the
// single byte used by m_Order and by the destination pixels.
constexpr int MaximumBoxes = 256;
constexpr int32_t EndOfChain = -1;

// One distinct colour of the histogram, chained within its bucket.
struct ColourEntry
{
    uint32_t Colour; // red << 16 | green << 8 | blue
    int32_t Count;
    // An index into Entries rather than a pointer, so the chains survive when realloc moves the
    // block.
    int32_t Next;
};
static_assert(sizeof(ColourEntry) == 12, "colour entries are 12 bytes");

// The histogram entry without its chain link, so that records can be reordered freely and a box
// can be a plain contiguous range of them.
struct ColourRecord
{
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    uint8_t Zero;
    uint32_t Count;
};
static_assert(sizeof(ColourRecord) == 8, "colour records are 8 bytes");

// A box owns Records[FirstRecord] up to FirstRecord + RecordCount, exclusive. The boxes never
// overlap and together cover every record. The limits are inclusive and hold only for the range
// last passed to MeasureBox, so a change of range calls for a new measurement.
struct ColourBox
{
    int32_t RedMinimum;
    int32_t RedMaximum;
    int32_t GreenMinimum;
    int32_t GreenMaximum;
    int32_t BlueMinimum;
    int32_t BlueMaximum;
    int32_t PixelCount;
    int32_t FirstRecord;
    int32_t RecordCount;
};
static_assert(sizeof(ColourBox) == 36, "boxes are nine 32-bit values");

// Work arrays of one call; every allocation is released with it. The
// entries grow in steps of 1024 through realloc, which moves large blocks
// by remapping pages rather than copying them.
struct MedianCutWork
{
    int32_t* Buckets = nullptr;
    ColourEntry* Entries = nullptr;
    // Also the index the next new entry will take.
    int32_t EntryCount = 0;
    int64_t EntryCapacity = 0;
    ColourRecord* Records = nullptr;
    ColourRecord* SortedRecords = nullptr; // the counting sort's output
    ColourBox Boxes[MaximumBoxes];
    int BoxCount = 0;

    MedianCutWork() = default;
    MedianCutWork(const MedianCutWork&) = delete;
    MedianCutWork& operator=(const MedianCutWork&) = delete;
    ~MedianCutWork()
    {
        mydeletearray(Buckets);
        // Entries comes from malloc and realloc, so it goes back through free; the other arrays
        // come from mynewarray and must not be mixed with it.
        std::free(Entries);
        mydeletearray(Records);
        mydeletearray(SortedRecords);
    }
};

// Keeps the top 5, 6 and 5 bits of the channels, giving 0 to 65535. For 200, 100, 50 that is 25 *
// 2048 + 25 * 32 + 6 = 52006. The colour 201, 101, 51 lands in the same bucket, which is why the
// chain walk compares whole colours.
int BucketOf(int red, int green, int blue) { return (red >> 3) * 2048 + (green >> 2) * 32 + (blue >> 3); }

// When realloc fails the old block stays valid and Entries still points to it, so the destructor
// can release it.
bool GrowEntries(MedianCutWork& work)
{
    const int64_t capacity = work.EntryCapacity + EntryGrowth;
    void* entries = std::realloc(work.Entries, static_cast<size_t>(capacity) * sizeof(ColourEntry));
    if (!entries)
        return false;
    work.Entries = static_cast<ColourEntry*>(entries);
    work.EntryCapacity = capacity;
    return true;
}

// Source pixels are blue, green, red from byte 0 whatever the masks say.
bool BuildHistogram(MedianCutWork& work, const NuImageDescEx& source)
{
    work.Buckets = static_cast<int32_t*>(mynewarray(BucketCount * sizeof(int32_t)));
    // Starts with room for one distinct colour per four pixels: 640 x 480 gives 76800 + 256 =
    // 77056 entries. The added 256 keeps the capacity above zero for tiny images, and the cast
    // makes the product 64-bit.
    work.EntryCapacity = static_cast<int64_t>(source.Width) * source.Height / 4 + 256;
    work.Entries =
        static_cast<ColourEntry*>(std::malloc(static_cast<size_t>(work.EntryCapacity) * sizeof(ColourEntry)));
    if (!work.Buckets || !work.Entries)
        return false;
    std::fill(work.Buckets, work.Buckets + BucketCount, EndOfChain);

    const int bytesPerPixel = source.BitsPerPixel / 8;
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t* pixel = NuQuantizeSourceRow(source, y);
        for (int x = 0; x < source.Width; ++x, pixel += bytesPerPixel) {
            const uint32_t colour =
                static_cast<uint32_t>(pixel[2]) << 16 | static_cast<uint32_t>(pixel[1]) << 8 | pixel[0];
            // The reference points into Buckets, not Entries, so it stays valid when GrowEntries
            // moves the entries below.
            int32_t& head = work.Buckets[BucketOf(pixel[2], pixel[1], pixel[0])];
            int32_t entry = head;
            while (entry != EndOfChain && work.Entries[entry].Colour != colour)
                entry = work.Entries[entry].Next;
            if (entry != EndOfChain) {
                ++work.Entries[entry].Count;
                continue;
            }
            if (work.EntryCount == work.EntryCapacity && !GrowEntries(work))
                return false;
            // The new colour goes to the front of its chain: it takes the old head as Next before
            // head is redirected to it.
            work.Entries[work.EntryCount] = ColourEntry{ colour, 1, head };
            head = work.EntryCount++;
        }
    }
    return true;
}

bool BuildRecords(MedianCutWork& work)
{
    // The sort output needs as much room as the records themselves, because the first box sorted
    // covers all of them.
    const size_t bytes = static_cast<size_t>(work.EntryCount) * sizeof(ColourRecord);
    work.Records = static_cast<ColourRecord*>(mynewarray(bytes));
    work.SortedRecords = static_cast<ColourRecord*>(mynewarray(bytes));
    if (!work.Records || !work.SortedRecords)
        return false;
    for (int32_t i = 0; i < work.EntryCount; ++i) {
        const ColourEntry& entry = work.Entries[i];
        work.Records[i] =
            ColourRecord{ static_cast<uint8_t>(entry.Colour >> 16), static_cast<uint8_t>(entry.Colour >> 8),
                          static_cast<uint8_t>(entry.Colour), 0, static_cast<uint32_t>(entry.Count) };
    }
    return true;
}

void MeasureBox(const MedianCutWork& work, ColourBox& box)
{
    // The limits start inverted so that the first record replaces them all. Each box holds at
    // least one record, so the inverted values don't outlast the loop.
    box.RedMinimum = box.GreenMinimum = box.BlueMinimum = 255;
    box.RedMaximum = box.GreenMaximum = box.BlueMaximum = 0;
    box.PixelCount = 0;
    const ColourRecord* record = work.Records + box.FirstRecord;
    for (int32_t i = 0; i < box.RecordCount; ++i, ++record) {
        box.RedMinimum = std::min<int32_t>(box.RedMinimum, record->Red);
        box.RedMaximum = std::max<int32_t>(box.RedMaximum, record->Red);
        box.GreenMinimum = std::min<int32_t>(box.GreenMinimum, record->Green);
        box.GreenMaximum = std::max<int32_t>(box.GreenMaximum, record->Green);
        box.BlueMinimum = std::min<int32_t>(box.BlueMinimum, record->Blue);
        box.BlueMaximum = std::max<int32_t>(box.BlueMaximum, record->Blue);
        box.PixelCount += static_cast<int32_t>(record->Count);
    }
}

int RedExtent(const ColourBox& box) { return box.RedMaximum - box.RedMinimum; }

int GreenExtent(const ColourBox& box) { return box.GreenMaximum - box.GreenMinimum; }

int BlueExtent(const ColourBox& box) { return box.BlueMaximum - box.BlueMinimum; }

int Extent(const ColourBox& box) { return std::max({ BlueExtent(box), GreenExtent(box), RedExtent(box) }); }

// The splittable box of largest extent, the first on ties; -1 when none.
int PickBox(const MedianCutWork& work)
{
    int picked = -1;
    int pickedExtent = 0;
    for (int i = 0; i < work.BoxCount; ++i) {
        const ColourBox& box = work.Boxes[i];
        const int extent = Extent(box);
        // The strict comparison keeps the earliest box on ties. Records are distinct colours, so a
        // box with two or more has an extent of at least 1; -1 therefore means every box is down
        // to one colour. An image of 256 colours or fewer thus gets an entry for each colour
        // exactly.
        if (box.RecordCount > 1 && extent >= 1 && extent > pickedExtent) {
            picked = i;
            pickedExtent = extent;
        }
    }
    return picked;
}

// A stable counting sort on the chosen channel: linear in the records, and
// records of equal channel value keep their order.
void SortBox(MedianCutWork& work, const ColourBox& box)
{
    ColourRecord* first = work.Records + box.FirstRecord;
    const int red = RedExtent(box);
    const int green = GreenExtent(box);
    const int blue = BlueExtent(box);
    // Ties favour red, then green: extents 40, 40, 10 sort by red, and 10, 30, 30 by green.
    uint8_t ColourRecord::*channel = &ColourRecord::Green;
    if (red >= green && red >= blue)
        channel = &ColourRecord::Red;
    else if (green < blue)
        channel = &ColourRecord::Blue;

    // Counts are stored one slot above their value, hence 257 slots. After the running sum,
    // start[v] is the number of records below v, which is the first output position for v. Values
    // 5, 3, 5 give start[3] = 0 and start[5] = 1, so the 3 goes to position 0 and the fives to 1
    // and 2.
    int32_t start[257] = {};
    for (int32_t i = 0; i < box.RecordCount; ++i)
        ++start[first[i].*channel + 1];
    for (int value = 1; value <= 256; ++value)
        start[value] += start[value - 1];
    for (int32_t i = 0; i < box.RecordCount; ++i)
        work.SortedRecords[start[first[i].*channel]++] = first[i];
    // SortedRecords is scratch filled from position 0; copying back over the box's own range
    // leaves the other boxes' records alone.
    std::memcpy(first, work.SortedRecords, static_cast<size_t>(box.RecordCount) * sizeof(ColourRecord));
}

void SplitBoxes(MedianCutWork& work)
{
    work.Boxes[0].FirstRecord = 0;
    work.Boxes[0].RecordCount = work.EntryCount;
    MeasureBox(work, work.Boxes[0]);
    work.BoxCount = 1;
    while (work.BoxCount < MaximumBoxes) {
        const int picked = PickBox(work);
        if (picked < 0)
            break;
        // This reference stays valid while a box is added, since Boxes is a fixed array.
        ColourBox& box = work.Boxes[picked];
        SortBox(work, box);
        // The cut halves the number of distinct colours, not of pixels: 5 records split into 2 and
        // 3. PickBox returns boxes of two or more records, so neither side ends up empty.
        const int32_t kept = std::max(1, box.RecordCount / 2);
        ColourBox& added = work.Boxes[work.BoxCount++];
        added.FirstRecord = box.FirstRecord + kept;
        added.RecordCount = box.RecordCount - kept;
        // Shrunk last, because the new box's count is taken from the old RecordCount.
        box.RecordCount = kept;
        // Both ranges changed, and the next PickBox compares extents, so both need fresh limits.
        MeasureBox(work, box);
        MeasureBox(work, added);
    }
}

struct PaletteColour
{
    int Red;
    int Green;
    int Blue;
};

// Weights each colour by its pixels and rounds down: three pixels of red 10 and one of red 13 give
// 43 / 4 = 10. The sums are 64-bit because a count times 255 can exceed 32 bits.
PaletteColour MeanColour(const MedianCutWork& work, const ColourBox& box)
{
    int64_t red = 0;
    int64_t green = 0;
    int64_t blue = 0;
    int64_t pixels = 0;
    const ColourRecord* record = work.Records + box.FirstRecord;
    for (int32_t i = 0; i < box.RecordCount; ++i, ++record) {
        red += static_cast<int64_t>(record->Count) * record->Red;
        green += static_cast<int64_t>(record->Count) * record->Green;
        blue += static_cast<int64_t>(record->Count) * record->Blue;
        pixels += record->Count;
    }
    if (pixels == 0)
        return PaletteColour{ 0, 0, 0 };
    return PaletteColour{ static_cast<int>(red / pixels), static_cast<int>(green / pixels),
                          static_cast<int>(blue / pixels) };
}

void WritePalette(const MedianCutWork& work, const NuImageDescEx& destination, PaletteColour* palette)
{
    for (int b = 0; b < MaximumBoxes; ++b) {
        // Entries beyond the last box are written as black, so nothing of the destination's
        // earlier palette remains.
        palette[b] = b < work.BoxCount ? MeanColour(work, work.Boxes[b]) : PaletteColour{ 0, 0, 0 };
        NuWriteQuantizedPaletteEntry(destination, b, palette[b].Red, palette[b].Green, palette[b].Blue);
    }
}

// A difference of 10 costs 200 in red, 400 in green and 100 in blue. The largest result, 7 * 255 *
// 255 = 455175, fits an int easily.
int WeightedDistance(const PaletteColour& entry, int red, int green, int blue)
{
    const int redDifference = red - entry.Red;
    const int greenDifference = green - entry.Green;
    const int blueDifference = blue - entry.Blue;
    // Green counts four times and red twice, roughly as the eye weighs them.
    return 2 * redDifference * redDifference + 4 * greenDifference * greenDifference + blueDifference * blueDifference;
}

// Finds for each colour the palette entry of least weighted distance, the
// lowest index on ties: the entry a scan in index order would keep. The
// entries are searched in green order outward from the colour's green, and
// a direction ends once its green term alone exceeds the best distance.
class NearestEntryFinder
{
public:
    // Keeps the pointer to the palette, which must outlive the finder. The entry count may not
    // exceed 256, the size of m_Order.
    NearestEntryFinder(const PaletteColour* palette, int entryCount) : m_Palette(palette), m_EntryCount(entryCount)
    {
        // Insertion keeps entries of equal green in index order.
        for (int i = 0; i < entryCount; ++i) {
            int position = i;
            while (position > 0 && palette[m_Order[position - 1]].Green > palette[i].Green) {
                m_Order[position] = m_Order[position - 1];
                --position;
            }
            m_Order[position] = static_cast<uint8_t>(i);
        }
        int position = 0;
        for (int green = 0; green < 256; ++green) {
            while (position < entryCount && palette[m_Order[position]].Green < green)
                ++position;
            // The first position whose green is not below this value, or entryCount if there is
            // none. Sorted greens 10, 50, 50 give 0 up to green 10, 1 up to 50 and 3 above.
            // Position only moves forward, so one pass fills the table.
            m_Start[green] = position;
        }
    }

    int Find(int red, int green, int blue) const
    {
        int best = 0;
        int bestDistance = INT32_MAX;
        const auto consider = [&](int entry) {
            const int distance = WeightedDistance(m_Palette[entry], red, green, blue);
            // Entries arrive in green order, not index order, so ties must be settled by index
            // here.
            if (distance < bestDistance || (distance == bestDistance && entry < best)) {
                bestDistance = distance;
                best = entry;
            }
        };
        for (int position = m_Start[green]; position < m_EntryCount; ++position) {
            const int entry = m_Order[position];
            const int greenDifference = m_Palette[entry].Green - green;
            // Later entries are no closer in green, so none can win. With a best of 90, a green
            // difference of 4 costs 64 and is still tried, while 5 costs 100 and ends the
            // direction. Equality goes on, because such an entry may tie with a lower index.
            if (4 * greenDifference * greenDifference > bestDistance)
                break;
            consider(entry);
        }
        // Starts just below the upward scan's first position, so no entry is considered twice.
        for (int position = m_Start[green] - 1; position >= 0; --position) {
            const int entry = m_Order[position];
            const int greenDifference = green - m_Palette[entry].Green;
            if (4 * greenDifference * greenDifference > bestDistance)
                break;
            consider(entry);
        }
        return best;
    }

private:
    const PaletteColour* m_Palette;
    int m_EntryCount;
    // Palette indices sorted by rising green.
    uint8_t m_Order[MaximumBoxes];
    int m_Start[256];
};

// Searches entryCount entries, the real boxes, so the black filler entries can't be chosen.
void MapPixels(const PaletteColour* palette, int entryCount, const NuImageDescEx& source,
               const NuImageDescEx& destination)
{
    const NearestEntryFinder finder(palette, entryCount);
    const int bytesPerPixel = source.BitsPerPixel / 8;
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t* pixel = NuQuantizeSourceRow(source, y);
        uint8_t* index = NuQuantizedRow(destination, y);
        uint32_t previousColour = 0xFFFFFFFF; // no pixel colour has a top byte
        uint8_t previousIndex = 0;
        for (int x = 0; x < source.Width; ++x, pixel += bytesPerPixel) {
            const uint32_t colour =
                static_cast<uint32_t>(pixel[2]) << 16 | static_cast<uint32_t>(pixel[1]) << 8 | pixel[0];
            // Runs of one colour reuse the last index; Find depends on the colour alone, so the
            // result is the same.
            if (colour != previousColour) {
                previousColour = colour;
                previousIndex = static_cast<uint8_t>(finder.Find(pixel[2], pixel[1], pixel[0]));
            }
            index[x] = previousIndex;
        }
    }
}

} // namespace

int NuBlitEngine::QuantizeImageMedianCut(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    Lock lock(m_Mutex);
    if (!NuCanQuantize(source, destination))
        return 0;
    MedianCutWork work;
    // Both steps that can run out of memory come before the first write to the destination, so a
    // return of 0 leaves its palette and pixels untouched.
    if (!BuildHistogram(work, source) || !BuildRecords(work))
        return 0;
    SplitBoxes(work);
    PaletteColour palette[MaximumBoxes];
    WritePalette(work, destination, palette);
    MapPixels(palette, work.BoxCount, source, destination);
    return 1;
}
