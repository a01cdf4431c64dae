#pragma once
// The process-wide blitter: converts images between pixel formats row by row
// through tables of row kernels chosen for the processor, and edits 32-bit
// images in place. Every operation holds the engine's re-entrant mutex.
#include "NuImageDescEx.h"
#include "NuMutex.h"
#include "XArray.h"

#include <cstdint>

// Working record of one operation: the layout of both rows as the row
// kernels read it. Masks, shifts and bit counts are per channel in the
// order red, green, blue, alpha.
struct NuBlitInfo
{
    const uint8_t* SourceRow; // for copy-alpha: the row's alpha bytes
    uint8_t* DestinationRow;
    int32_t SourcePitch;
    int32_t DestinationPitch;
    int32_t Width;
    int32_t SourceRowSize; // source bytes per pixel x Width
    int32_t SourceBytesPerPixel;
    uint32_t SourceRedMask;
    uint32_t SourceGreenMask;
    uint32_t SourceBlueMask;
    uint32_t SourceAlphaMask;
    int32_t DestinationBytesPerPixel;
    uint32_t DestinationRedMask;
    uint32_t DestinationGreenMask;
    uint32_t DestinationBlueMask;
    uint32_t DestinationAlphaMask;
    int32_t SourceRedShift;
    int32_t SourceGreenShift;
    int32_t SourceBlueShift;
    int32_t SourceAlphaShift;
    int32_t DestinationRedShift;
    int32_t DestinationGreenShift;
    int32_t DestinationBlueShift;
    int32_t DestinationAlphaShift;
    int32_t SourceRedBits;
    int32_t SourceGreenBits;
    int32_t SourceBlueBits;
    int32_t SourceAlphaBits;
    int32_t DestinationRedBits;
    int32_t DestinationGreenBits;
    int32_t DestinationBlueBits;
    int32_t DestinationAlphaBits;
    uint32_t InverseDestinationAlphaMask;
    uint32_t PlacedAlphaValue; // set-alpha: already reduced, shifted and masked
    const uint8_t* SourcePalette;
    int32_t SourcePaletteEntries;
    int32_t SourcePaletteEntrySize;
    uint32_t OperationStamp; // never 0
};

// A row kernel: converts or edits the Width pixels of one row.
using NuBlitFunction = void (*)(const NuBlitInfo& info);
using NuFill32Function = void (*)(uint32_t* pixels, unsigned count, uint32_t value);
using NuFill16Function = void (*)(uint16_t* pixels, unsigned count, uint16_t value);

class NuBlitEngine
{
public:
    static const int TABLE_SIZE = 16;
    static const int FORMAT_TABLE_SIZE = 19;
    static const int ALPHA_TABLE_SIZE = 4;

    NuBlitEngine();
    ~NuBlitEngine();
    NuBlitEngine(const NuBlitEngine&) = delete;
    NuBlitEngine& operator=(const NuBlitEngine&) = delete;

    // Formats and descriptions.
    static NU_PIXELFORMAT GetPixelFormat(const NuImageDescEx& desc);
    static void ConvertPixelFormat(NU_PIXELFORMAT format, NuImageDescEx& desc);
    static const char* PixelFormat2String(NU_PIXELFORMAT format);

    // Tables. The back end is a NU_SIMD_BACKEND number.
    void ApplySIMDMode(int backend);
    void RebuildTables();
    int GetMode() const { return m_Mode; }

    NuBlitFunction GetBlitFunction(const NuImageDescEx& source, const NuImageDescEx& destination);
    NuBlitFunction GetSetAlphaFunction(const NuImageDescEx& desc);
    NuBlitFunction GetCopyAlphaFunction(const NuImageDescEx& desc);
    void SetupBlitInfo(NuBlitInfo& info, const NuImageDescEx& source, const NuImageDescEx& destination);
    uint32_t NextOperationStamp();

    // Operations.
    void DoBlit(const NuImageDescEx& source, const NuImageDescEx& destination);
    void DoBlitUpsideDown(const NuImageDescEx& source, const NuImageDescEx& destination);
    void DoAlphaBlit(const NuImageDescEx& desc, uint8_t alphaValue);
    void DoAlphaBlit(const NuImageDescEx& desc, const uint8_t* alphaValues);
    void FillImage(const NuImageDescEx& desc, uint32_t value);
    void ClearAlpha(const NuImageDescEx& desc);
    void SetFullAlpha(const NuImageDescEx& desc);
    void InvertColors(const NuImageDescEx& desc);
    void ConvertToGrayscale(const NuImageDescEx& desc);
    void SwapRedBlue(const NuImageDescEx& desc);
    void PremultiplyAlpha(const NuImageDescEx& desc);
    void UnpremultiplyAlpha(const NuImageDescEx& desc);
    void MultiplyBlend(const NuImageDescEx& first, const NuImageDescEx& second);

    // Resizing.
    void ResizeImage(const NuImageDescEx& source, const NuImageDescEx& destination);

    // Colour quantization into a 256-entry paletted destination: 1, or 0 when refused.
    int QuantizeImage(const NuImageDescEx& source, const NuImageDescEx& destination);
    int QuantizeImageMedianCut(const NuImageDescEx& source, const NuImageDescEx& destination);

private:
    // Holds the engine's mutex for a scope, so that every way out releases it.
    class Lock
    {
    public:
        explicit Lock(NuMutex& mutex) : m_Held(mutex) { m_Held.EnterMutex(); }
        ~Lock() { m_Held.LeaveMutex(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        NuMutex& m_Held;
    };

    void RebuildTablesUnlocked();
    void ResetDispatchTables();
    void BuildGenericTables();
    void BuildX86Table();
    void ResetHotPathKernels();
    void ApplySSE2Overrides();
    void ApplySSSE3Overrides();
    void ApplyAVX2Overrides();

    // The destination fields of m_BlitInfo for the alpha kernels, and a new stamp.
    void SetupAlphaInfo(const NuImageDescEx& desc, int bytes);
    void DoBlitWithResize(const NuImageDescEx& source, const NuImageDescEx& destination, NuBlitFunction kernel);
    void ResizeBilinear32(const NuImageDescEx& source, const NuImageDescEx& destination);
    void ResizeBilinear24(const NuImageDescEx& source, const NuImageDescEx& destination);
    void ResizeNearestNeighbor(const NuImageDescEx& source, const NuImageDescEx& destination);
    void ResizeThroughARGB(const NuImageDescEx& source, const NuImageDescEx& destination);

    NuBlitFunction m_GenericTable[TABLE_SIZE];
    NuBlitFunction m_FormatTable[FORMAT_TABLE_SIZE][FORMAT_TABLE_SIZE];
    NuBlitFunction m_SetAlphaTable[ALPHA_TABLE_SIZE];
    NuBlitFunction m_CopyAlphaTable[ALPHA_TABLE_SIZE];
    NuBlitFunction m_PaletteTable[4];
    NuBlitInfo m_BlitInfo;
    XArray<uint32_t> m_ResizeRow;
    int m_Mode;
    uint32_t m_OperationStamp;
    NuFill32Function m_Fill32;
    NuFill16Function m_Fill16;
    NuBlitFunction m_Premultiply;
    NuBlitFunction m_Unpremultiply;
    NuBlitFunction m_SwapRedBlue;
    NuBlitFunction m_ClearAlpha;
    NuBlitFunction m_SetFullAlpha;
    NuBlitFunction m_Invert;
    NuBlitFunction m_Grayscale;
    NuBlitFunction m_MultiplyBlend;
    NuMutex m_Mutex;
};

extern NuBlitEngine TheBlitter;

void NuDoBlit(const NuImageDescEx& source, const NuImageDescEx& destination);
void NuDoBlitUpsideDown(const NuImageDescEx& source, const NuImageDescEx& destination);
void NuDoAlphaBlit(const NuImageDescEx& desc, uint8_t alphaValue);
void NuDoAlphaBlit(const NuImageDescEx& desc, const uint8_t* alphaValues);
void NuResizeImage32(const NuImageDescEx& source, const NuImageDescEx& destination);

int GetQuantizationSamplingFactor();
void SetQuantizationSamplingFactor(int factor);
