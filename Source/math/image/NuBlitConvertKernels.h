#pragma once
// Scalar row kernels that convert pixels from one layout to another: the
// mask-driven converters, the format-pair kernels, the same-format copy and
// the palette kernels. The range forms convert pixels first to Width - 1 and
// finish the rows of the vector kernels that replace these entries.
#include "NuBlitEngine.h"

#include <cstdint>

// Channel value of sourceBits bits rescaled to destinationBits bits: the top
// bits are kept when reducing, the bits are replicated when expanding.
uint32_t NuBlitRescaleChannel(uint32_t value, int sourceBits, int destinationBits);

// Mask-driven converters by (source bytes per pixel - 1) x 4 + (destination bytes per pixel - 1).
extern const NuBlitFunction NuBlitGenericConverters[NuBlitEngine::TABLE_SIZE];

// Same-format copy: SourceRowSize bytes.
void NuBlitCopyRow(const NuBlitInfo& info);

// Format pairs from and to _32_ARGB8888.
void NuBlitARGB8888ToRGB888(const NuBlitInfo& info);
void NuBlitARGB8888ToRGB888Range(const NuBlitInfo& info, int first);
void NuBlitARGB8888ToRGB24(const NuBlitInfo& info);
void NuBlitARGB8888ToRGB24Range(const NuBlitInfo& info, int first);
void NuBlitARGB8888ToRGB565(const NuBlitInfo& info);
void NuBlitARGB8888ToRGB565Range(const NuBlitInfo& info, int first);
void NuBlitARGB8888ToRGB555(const NuBlitInfo& info);
void NuBlitARGB8888ToRGB555Range(const NuBlitInfo& info, int first);
void NuBlitARGB8888ToARGB1555(const NuBlitInfo& info);
void NuBlitARGB8888ToARGB1555Range(const NuBlitInfo& info, int first);
void NuBlitARGB8888ToARGB4444(const NuBlitInfo& info);
void NuBlitARGB8888ToARGB4444Range(const NuBlitInfo& info, int first);
// Bytes 0 and 2 exchanged: ARGB to ABGR, ABGR to ARGB, and SwapRedBlue in place.
void NuBlitSwapRedBlue32(const NuBlitInfo& info);
void NuBlitSwapRedBlue32Range(const NuBlitInfo& info, int first);
void NuBlitARGB8888ToRGBA8888(const NuBlitInfo& info);
void NuBlitARGB8888ToRGBA8888Range(const NuBlitInfo& info, int first);
void NuBlitRGBA8888ToARGB8888(const NuBlitInfo& info);
void NuBlitRGBA8888ToARGB8888Range(const NuBlitInfo& info, int first);
// The four bytes reversed: ARGB to BGRA and back.
void NuBlitReverseBytes32(const NuBlitInfo& info);
void NuBlitReverseBytes32Range(const NuBlitInfo& info, int first);
void NuBlitRGB888ToARGB8888(const NuBlitInfo& info);
void NuBlitRGB888ToARGB8888Range(const NuBlitInfo& info, int first);
void NuBlitRGB24ToARGB8888(const NuBlitInfo& info);
void NuBlitRGB24ToARGB8888Range(const NuBlitInfo& info, int first);
void NuBlitRGB565ToARGB8888(const NuBlitInfo& info);
void NuBlitRGB565ToARGB8888Range(const NuBlitInfo& info, int first);
void NuBlitRGB555ToARGB8888(const NuBlitInfo& info);
void NuBlitRGB555ToARGB8888Range(const NuBlitInfo& info, int first);
void NuBlitARGB1555ToARGB8888(const NuBlitInfo& info);
void NuBlitARGB1555ToARGB8888Range(const NuBlitInfo& info, int first);
void NuBlitARGB4444ToARGB8888(const NuBlitInfo& info);
void NuBlitARGB4444ToARGB8888Range(const NuBlitInfo& info, int first);

// Palette kernels: 8-bit indices into pixels. Entries at or above the entry
// count give 0; a null palette writes nothing.
void NuBlitPaletteToIndex(const NuBlitInfo& info);
void NuBlitPaletteTo16(const NuBlitInfo& info);
void NuBlitPaletteTo16Alpha(const NuBlitInfo& info);
void NuBlitPaletteTo24(const NuBlitInfo& info);
void NuBlitPaletteTo32(const NuBlitInfo& info);
// The 256 destination pixels of the 32-bit palette kernel, for the kernels
// that replace it.
void NuBlitBuildPaletteTable32(const NuBlitInfo& info, uint32_t (&table)[256]);
