/*
 * Keeps a copy of the last frame that decoded. The copy seeds the output, Draw paints over it, and
 * the result is stored back only on success.
 */
#include "DeltaFrameDecoder.h"

#include <cstring>

bool DeltaFrameDecoder::DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                                    int64_t stride)
{
    if (!data || !output || width <= 0 || height <= 0 || stride < 4 * static_cast<int64_t>(width) ||
        !Accepts(width, height, stride))
        return false;
    const size_t frameBytes = static_cast<size_t>(height) * static_cast<size_t>(stride);
    if (width != m_Width || height != m_Height || m_Previous.size() != frameBytes) {
        m_Previous.assign(frameBytes, 0);
        m_Width = width;
        m_Height = height;
    }
    std::memcpy(output, m_Previous.data(), frameBytes);
    // A failed Draw may leave the output half painted, but m_Previous still holds the last good
    // frame.
    if (!Draw(data, size, width, height, output, stride))
        return false;
    std::memcpy(m_Previous.data(), output, frameBytes);
    return true;
}

void DeltaFrameDecoder::Reset()
{
    m_Previous.clear();
    m_Width = 0;
    m_Height = 0;
}
