// NuBlitEngine::QuantizeImageMedianCut: the exact colour histogram is cut
// into up to 256 boxes, each time halving the box of largest extent along
// its widest channel; each box's pixel-weighted mean becomes a palette entry.
#include "NuBlitEngine.h"
#include "NuBlitQuantize.h"
#include "NuMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// One bucket for each value BucketOf can return: 5 bits of red, 6 of green and 5 of blue.
constexpr int BucketCount = 65536;
constexpr int EntryGrowth = 1024;
constexpr int MaximumBoxes = 256;
constexpr int32_t EndOfChain = -1;

// One distinct colour of the histogram, chained within its bucket.
struct ColourEntry {
    uint32_t Colour; // red << 16 | green << 8 | blue
    int32_t Count;
    // Index into Entries rather than a pointer, so chains survive GrowEntries moving the array;
    // EndOfChain closes the list.
    int32_t Next;
};
static_assert(sizeof(ColourEntry) == 12, "colour entries are 12 bytes");

// The channels are separate bytes so that SortBox can choose its sort key with a pointer to
// member.
struct ColourRecord {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    uint8_t Zero;
    uint32_t Count;
};
static_assert(sizeof(ColourRecord) == 8, "colour records are 8 bytes");

// A box is the slice of Records from FirstRecord on, RecordCount long, with inclusive channel
// bounds. The slices of the boxes never overlap and together cover all the records.
struct ColourBox {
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

// Work arrays of one call; every allocation is released with it.
struct MedianCutWork {
    int32_t* Buckets = nullptr;
    ColourEntry* Entries = nullptr;
    int32_t EntryCount = 0;
    int64_t EntryCapacity = 0;
    ColourRecord* Records = nullptr;
    ColourBox Boxes[MaximumBoxes];
    int BoxCount = 0;

    MedianCutWork() = default;
    // The struct owns raw arrays that its destructor releases, so a copy would release them twice.
    MedianCutWork(const MedianCutWork&) = delete;
    MedianCutWork& operator=(const MedianCutWork&) = delete;
    ~MedianCutWork()
    {
        mydeletearray(Buckets);
        mydeletearray(Entries);
        mydeletearray(Records);
    }
};

// Keeps the top 5, 6 and 5 bits of the channels. White gives 31 * 2048 + 63 * 32 + 31 = 65535, the
// last bucket. Similar colours share a bucket, so callers must still compare the full colour.
int BucketOf(int red, int green, int blue)
{
    return (red >> 3) * 2048 + (green >> 2) * 32 + (blue >> 3);
}

// Adds a fixed number of entries by moving to a larger block. On failure the old block stays in
// the work struct, whose destructor releases it.
bool GrowEntries(MedianCutWork& work)
{
    const int64_t capacity = work.EntryCapacity + EntryGrowth;
    ColourEntry* entries = static_cast<ColourEntry*>(mynewarray(static_cast<size_t>(capacity) * sizeof(ColourEntry)));
    if (!entries)
        return false;
    std::memcpy(entries, work.Entries, static_cast<size_t>(work.EntryCount) * sizeof(ColourEntry));
    mydeletearray(work.Entries);
    work.Entries = entries;
    work.EntryCapacity = capacity;
    return true;
}

// Source pixels are blue, green, red from byte 0 whatever the masks say.
bool BuildHistogram(MedianCutWork& work, const NuImageDescEx& source)
{
    work.Buckets = static_cast<int32_t*>(mynewarray(BucketCount * sizeof(int32_t)));
    // A first guess of one distinct colour per four pixels plus a margin: a 64 x 64 image starts
    // with 1024 + 256 = 1280 entries. Images with more colours go through GrowEntries. The cast
    // comes first so that the product is formed in 64 bits.
    work.EntryCapacity = static_cast<int64_t>(source.Width) * source.Height / 4 + 256;
    work.Entries = static_cast<ColourEntry*>(mynewarray(static_cast<size_t>(work.EntryCapacity) * sizeof(ColourEntry)));
    if (!work.Buckets || !work.Entries)
        return false;
    // Index 0 is a valid entry, so empty buckets need the marker -1 and not zero.
    std::fill(work.Buckets, work.Buckets + BucketCount, EndOfChain);

    const int bytesPerPixel = source.BitsPerPixel / 8;
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t* pixel = NuQuantizeSourceRow(source, y);
        for (int x = 0; x < source.Width; ++x, pixel += bytesPerPixel) {
            const uint32_t colour = static_cast<uint32_t>(pixel[2]) << 16 | static_cast<uint32_t>(pixel[1]) << 8 | pixel[0];
            // This reference points into Buckets, not Entries, so it stays valid when GrowEntries
            // replaces the entry block below.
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
            // The new entry goes to the front of its chain: it takes the old head as its successor
            // before the next line makes it the head.
            work.Entries[work.EntryCount] = ColourEntry{colour, 1, head};
            head = work.EntryCount++;
        }
    }
    return true;
}

// Copies the chained entries into a dense array that can be sorted in place; the chain links are
// no longer needed. NuCanQuantize demands positive sizes, so there is at least one record.
bool BuildRecords(MedianCutWork& work)
{
    work.Records = static_cast<ColourRecord*>(mynewarray(static_cast<size_t>(work.EntryCount) * sizeof(ColourRecord)));
    if (!work.Records)
        return false;
    for (int32_t i = 0; i < work.EntryCount; ++i) {
        const ColourEntry& entry = work.Entries[i];
        work.Records[i] = ColourRecord{static_cast<uint8_t>(entry.Colour >> 16), static_cast<uint8_t>(entry.Colour >> 8),
                                       static_cast<uint8_t>(entry.Colour), 0, static_cast<uint32_t>(entry.Count)};
    }
    return true;
}

void MeasureBox(const MedianCutWork& work, ColourBox& box)
{
    // The bounds start inverted so that the first record sets both minimum and maximum. Records 10
    // and 40 in red give 10 to 40, an extent of 30.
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

int RedExtent(const ColourBox& box)
{
    return box.RedMaximum - box.RedMinimum;
}

int GreenExtent(const ColourBox& box)
{
    return box.GreenMaximum - box.GreenMinimum;
}

int BlueExtent(const ColourBox& box)
{
    return box.BlueMaximum - box.BlueMinimum;
}

int Extent(const ColourBox& box)
{
    return std::max({BlueExtent(box), GreenExtent(box), RedExtent(box)});
}

// The splittable box of largest extent, the first on ties; -1 when none.
int PickBox(const MedianCutWork& work)
{
    int picked = -1;
    int pickedExtent = 0;
    for (int i = 0; i < work.BoxCount; ++i) {
        const ColourBox& box = work.Boxes[i];
        const int extent = Extent(box);
        // A box with one record cannot be divided. The strict comparison against the best so far
        // keeps the earlier box on ties.
        if (box.RecordCount > 1 && extent >= 1 && extent > pickedExtent) {
            picked = i;
            pickedExtent = extent;
        }
    }
    return picked;
}

uint32_t PackedColour(const ColourRecord& record)
{
    return static_cast<uint32_t>(record.Red) << 16 | static_cast<uint32_t>(record.Green) << 8 | record.Blue;
}

// Records are distinct colours, so ordering equal channel values by the
// whole colour makes the split independent of the sort's stability.
void SortBox(MedianCutWork& work, const ColourBox& box)
{
    ColourRecord* first = work.Records + box.FirstRecord;
    ColourRecord* last = first + box.RecordCount;
    const int red = RedExtent(box);
    const int green = GreenExtent(box);
    const int blue = BlueExtent(box);
    uint8_t ColourRecord::*channel = &ColourRecord::Green;
    // Red wins ties with either channel, and green wins ties with blue. Extents of 5, 10 and 10
    // for red, green and blue sort by green; 10, 5 and 12 sort by blue.
    if (red >= green && red >= blue)
        channel = &ColourRecord::Red;
    else if (green < blue)
        channel = &ColourRecord::Blue;
    std::sort(first, last, [channel](const ColourRecord& left, const ColourRecord& right) {
        if (left.*channel != right.*channel)
            return left.*channel < right.*channel;
        return PackedColour(left) < PackedColour(right);
    });
}

// Starts with one box over all records and halves boxes in place. Sorting touches just the picked
// box's slice, so the other boxes keep their records and measurements.
void SplitBoxes(MedianCutWork& work)
{
    work.Boxes[0].FirstRecord = 0;
    work.Boxes[0].RecordCount = work.EntryCount;
    MeasureBox(work, work.Boxes[0]);
    work.BoxCount = 1;
    while (work.BoxCount < MaximumBoxes) {
        const int picked = PickBox(work);
        // No box is left to split, so each holds a single colour. An image of at most 256 distinct
        // colours ends here and gets its colours exactly.
        if (picked < 0)
            break;
        ColourBox& box = work.Boxes[picked];
        SortBox(work, box);
        // The cut halves the number of distinct colours, not the number of pixels: 5 records leave
        // 2 here and 3 in the added box. A picked box has at least 2 records, so both halves are
        // non-empty.
        const int32_t kept = std::max(1, box.RecordCount / 2);
        ColourBox& added = work.Boxes[work.BoxCount++];
        // The added box must be computed before the old RecordCount is overwritten. Both halves
        // are then measured again, because PickBox reads their stored bounds.
        added.FirstRecord = box.FirstRecord + kept;
        added.RecordCount = box.RecordCount - kept;
        box.RecordCount = kept;
        MeasureBox(work, box);
        MeasureBox(work, added);
    }
}

struct PaletteColour {
    int Red;
    int Green;
    int Blue;
};

PaletteColour MeanColour(const MedianCutWork& work, const ColourBox& box)
{
    // Sums of count times channel are kept in 64 bits, since a large image can exceed 32.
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
        return PaletteColour{0, 0, 0};
    // Integer division drops the fraction: three pixels of red 10 and one of red 20 give 50 / 4 =
    // 12.
    return PaletteColour{static_cast<int>(red / pixels), static_cast<int>(green / pixels), static_cast<int>(blue / pixels)};
}

void WritePalette(const MedianCutWork& work, const NuImageDescEx& destination, PaletteColour* palette)
{
    for (int b = 0; b < MaximumBoxes; ++b) {
        // The destination palette has 256 entries, so those beyond the last box are filled with
        // black instead of keeping old contents. The local copy in palette serves the pixel
        // search.
        palette[b] = b < work.BoxCount ? MeanColour(work, work.Boxes[b]) : PaletteColour{0, 0, 0};
        NuWriteQuantizedPaletteEntry(destination, b, palette[b].Red, palette[b].Green, palette[b].Blue);
    }
}

// Green counts four times and red twice, roughly as the eye weighs them.
int NearestEntry(const PaletteColour* palette, int entryCount, int red, int green, int blue)
{
    int best = 0;
    // The largest possible distance is 7 * 255 * 255 = 455175, so the first entry always replaces
    // this start value and the int arithmetic cannot overflow.
    int bestDistance = INT32_MAX;
    for (int i = 0; i < entryCount; ++i) {
        const int redDifference = red - palette[i].Red;
        const int greenDifference = green - palette[i].Green;
        const int blueDifference = blue - palette[i].Blue;
        const int distance = 2 * redDifference * redDifference + 4 * greenDifference * greenDifference +
                             blueDifference * blueDifference;
        // Ties keep the lowest index. A difference of 10 in green alone counts 400, in red 200 and
        // in blue 100.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

// Searches the palette afresh for each pixel, so a pixel may get the entry of another box when
// that mean lies nearer. The entry count is the number of boxes, which keeps the black filler
// entries out of the search.
void MapPixels(const PaletteColour* palette, int entryCount, const NuImageDescEx& source,
               const NuImageDescEx& destination)
{
    const int bytesPerPixel = source.BitsPerPixel / 8;
    for (int y = 0; y < source.Height; ++y) {
        const uint8_t* pixel = NuQuantizeSourceRow(source, y);
        uint8_t* index = NuQuantizedRow(destination, y);
        for (int x = 0; x < source.Width; ++x, pixel += bytesPerPixel)
            index[x] = static_cast<uint8_t>(NearestEntry(palette, entryCount, pixel[2], pixel[1], pixel[0]));
    }
}

} // namespace

// Returns 1 on success and 0 when the images do not qualify or an allocation fails. The histogram
// and records are complete before the first write, so a return of 0 leaves the destination
// unchanged.
int NuBlitEngine::QuantizeImageMedianCut(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    Lock lock(m_Mutex);
    if (!NuCanQuantize(source, destination))
        return 0;
    MedianCutWork work;
    if (!BuildHistogram(work, source) || !BuildRecords(work))
        return 0;
    SplitBoxes(work);
    PaletteColour palette[MaximumBoxes];
    WritePalette(work, destination, palette);
    MapPixels(palette, work.BoxCount, source, destination);
    return 1;
}
