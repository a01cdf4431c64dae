/*
 * Turns interleaved PCM into floats and DirectSound volume and pan values into linear gains.
 * ConvertFrames chooses the sample width once and hands over to a template built for that width,
 * so the loops over the frames carry no width test. Nothing is stored between calls; the caller
 * provides an output of one float per frame for mono and two otherwise.
 */
#include "OxSoundSamples.h"

#include <cmath>
#include <cstring>

namespace OxPlatform {

namespace {

template <int Bits> float Sample(const uint8_t* bytes)
{
    if constexpr (Bits == 8) {
        // Unsigned samples are centred on 128: 0 gives -1, 128 gives 0 and 255 gives about 0.992.
        return (static_cast<float>(bytes[0]) - 128.0f) * (1.0f / 128.0f);
    } else if constexpr (Bits == 16) {
        int16_t value;
        // Copied rather than cast, because the bytes need not be aligned for a 16-bit read.
        std::memcpy(&value, bytes, sizeof(value));
        return static_cast<float>(value) * (1.0f / 32768.0f);
    } else if constexpr (Bits == 24) {
        // The three bytes go to the top of the word so that the shift back down carries the sign:
        // FF FF FF becomes 0xFFFFFF00 and then -1.
        const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 8 |
                                                   static_cast<uint32_t>(bytes[1]) << 16 |
                                                   static_cast<uint32_t>(bytes[2]) << 24) >> 8;
        return static_cast<float>(value) * (1.0f / 8388608.0f);
    } else {
        int32_t value;
        std::memcpy(&value, bytes, sizeof(value));
        return static_cast<float>(value) * (1.0f / 2147483648.0f);
    }
}

template <int Bits>
void ConvertFramesOf(const uint8_t* pcm, int frames, int channels, int outputChannels, ChannelGains gains,
                     float* output)
{
    constexpr int bytes = Bits / 8;
    if (outputChannels == 1) {
        for (int frame = 0; frame < frames; ++frame)
            output[frame] = Sample<Bits>(pcm + frame * channels * bytes);
        return;
    }
    // With a mono source the right output reads the left sample again. Channels past the second
    // are stepped over by the frame stride.
    const int rightOffset = channels > 1 ? bytes : 0;
    for (int frame = 0; frame < frames; ++frame) {
        const uint8_t* first = pcm + frame * channels * bytes;
        output[2 * frame] = Sample<Bits>(first) * gains.Left;
        output[2 * frame + 1] = Sample<Bits>(first + rightOffset) * gains.Right;
    }
}

} // namespace

float VolumeGain(int32_t volume)
{
    // The formula would still give 0.00001 here, so true silence needs its own case. A volume of
    // -2000 gives 0.1.
    if (volume <= -10000)
        return 0.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

ChannelGains PanGains(int32_t pan)
{
    // Both gains start at 1 and at most one is lowered: a pan of 600 gives Left about 0.5 and
    // leaves Right at 1.
    ChannelGains gains;
    if (pan > 0)
        gains.Left = VolumeGain(-pan);
    else if (pan < 0)
        gains.Right = VolumeGain(pan);
    return gains;
}

void ConvertFrames(const uint8_t* pcm, int frames, int channels, int bits, int outputChannels, ChannelGains gains,
                   float* output)
{
    switch (bits) {
    case 8:
        ConvertFramesOf<8>(pcm, frames, channels, outputChannels, gains, output);
        break;
    case 16:
        ConvertFramesOf<16>(pcm, frames, channels, outputChannels, gains, output);
        break;
    case 24:
        ConvertFramesOf<24>(pcm, frames, channels, outputChannels, gains, output);
        break;
    default:
        ConvertFramesOf<32>(pcm, frames, channels, outputChannels, gains, output);
        break;
    }
}

} // namespace OxPlatform
