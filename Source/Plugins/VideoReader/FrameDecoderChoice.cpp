/*
 * Turns a stream's compression code and bit count into a newly made decoder, which the caller
 * owns. Codes are tested in turn, and a code that matches with an unsupported bit count also ends
 * in null.
 */
#include "FrameDecoderChoice.h"

#include "AviStream.h"
#include "Msvideo1FrameDecoder.h"
#include "MjpegFrameDecoder.h"
#include "PackedYuv422FrameDecoder.h"
#include "RawFrameDecoder.h"
#include "Rle8FrameDecoder.h"

std::unique_ptr<IFrameDecoder> CreateFrameDecoder(const AviStream& stream)
{
    const uint32_t code = stream.Compression;
    const uint32_t bits = stream.BitCount;
    if (code == 0 || code == 3) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return nullptr;
        // The stream is const, so default masks go into a copy, which the raw decoder reads in its
        // constructor.
        AviStream masked = stream;
        // Defaults apply only when all three masks are zero; one non-zero mask keeps the stream's
        // own set. At 16 bits they are 5-5-5, so 0x7C00 is full red. Depths 8 and 24 decode
        // without masks.
        if (!masked.RedMask && !masked.GreenMask && !masked.BlueMask) {
            if (bits == 16) {
                masked.RedMask = 0x7C00;
                masked.GreenMask = 0x03E0;
                masked.BlueMask = 0x001F;
            } else if (bits == 32) {
                masked.RedMask = 0x00FF0000;
                masked.GreenMask = 0x0000FF00;
                masked.BlueMask = 0x000000FF;
            }
        }
        return std::make_unique<RawFrameDecoder>(masked);
    }
    if (code == 1)
        return bits == 8 ? std::make_unique<Rle8FrameDecoder>(stream.TopDown, stream.Palette) : nullptr;
    // Packed YUV rows are stored top-down whatever the sign of the height.
    if (code == AviFourCC("YUY2"))
        return std::make_unique<PackedYuv422FrameDecoder>(true, PackedYuv422FrameDecoder::Yuy2);
    if (code == AviFourCC("UYVY"))
        return std::make_unique<PackedYuv422FrameDecoder>(true, PackedYuv422FrameDecoder::Uyvy);
    if (code == AviFourCC("MJPG") || code == AviFourCC("mjpg"))
        return std::make_unique<MjpegFrameDecoder>();
    // Both cases of "msvc" name the format in the files of common tools.
    if ((code == AviFourCC("CRAM") || code == AviFourCC("WHAM") || code == AviFourCC("msvc") ||
         code == AviFourCC("MSVC")) &&
        bits == 16)
        return std::make_unique<Msvideo1FrameDecoder>();
    return nullptr;
}
