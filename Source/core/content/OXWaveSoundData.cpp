// The wave sound's data: building the source from its file, whole or as a
// streamed ring, writing blocks into the ring without passing the play
// cursor, silence, and the lengths derived from byte counts.
#include <algorithm>
#include <climits>
#include <cstring>

#include "NuTimeProfiler.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXSoundReader.h"
#include "OXWaveSound.h"
#include "XString.h"

namespace {

// Two entry points build the source, TryRecreate from the file name and CreateFromDecoded from an
// opened reader, and both choose between a source that holds the whole sound and a smaller ring. A
// whole sound is drained from its reader once, after which the reader is released. A ring keeps
// its reader, and each WriteDataFromReader call first counts what the play cursor consumed, then
// writes the block left waiting or decodes new ones. The steps share m_WritePosition, where -1
// means nothing is written yet, and m_Played, which is set back for loops and skipped silence.
constexpr uint32_t SourceSettingsMask = OX_SOUND_SETTINGS_GAIN | OX_SOUND_SETTINGS_TONE | OX_SOUND_SETTINGS_PITCH |
                                        OX_SOUND_SETTINGS_PRIORITY | OX_SOUND_SETTINGS_PAN;

// Bytes of a rate over a time, kept inside an int: readers and the
// streamed buffer size are not bounded by anything else.
int BytesFor(uint32_t bytesPerSecond, double milliseconds)
{
    // Worked in double so the product cannot overflow: 176400 bytes per second over 500 ms gives
    // 88200 bytes.
    const double bytes = static_cast<double>(bytesPerSecond) * milliseconds * 0.001;
    // Written as a negated test so that a NaN also ends up as 0.
    if (!(bytes > 0.0))
        return 0;
    // Converting a double beyond INT_MAX to int is undefined, hence the limit before the cast.
    return bytes >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
}

// In 64 bits: a byte count times 1000 leaves 32 bits after some 12 s of
// CD-quality sound.
int MillisecondsFor(int64_t bytes, uint32_t bytesPerSecond)
{
    if (bytesPerSecond == 0)
        return 0;
    // 88200 bytes at 176400 per second give 500 ms. A negative byte count gives a negative time,
    // which GetPlayedMs relies on.
    return static_cast<int>(bytes * 1000 / static_cast<int64_t>(bytesPerSecond));
}

// Copies size bytes into the two parts a Lock answered.
void CopyIntoParts(const uint8_t* data, int size, void* first, int firstSize, void* second, int secondSize,
                   int& copiedFirst, int& copiedSecond)
{
    // Each part is limited by what is left of size, so neither the data nor a part is overrun: 100
    // bytes into parts of 60 and 60 copy 60 and then 40. size must not be negative, or the clamp
    // has no valid range.
    copiedFirst = first ? std::clamp(firstSize, 0, size) : 0;
    if (copiedFirst > 0)
        std::memcpy(first, data, static_cast<size_t>(copiedFirst));
    copiedSecond = second ? std::clamp(secondSize, 0, size - copiedFirst) : 0;
    if (copiedSecond > 0)
        std::memcpy(second, data + copiedFirst, static_cast<size_t>(copiedSecond));
}

} // namespace

// ---------------------------------------------------------------------------
// Building the source from the file

OXERROR OXWaveSound::TryRecreate()
{
    // The counters are cleared before the first possible return, so a failed rebuild does not
    // leave the lengths and positions of the former source behind.
    m_WrittenThisPass = 0;
    m_DataSize = 0;
    m_Played = 0;
    m_LastPlayPosition = 0;
    m_Length = 0;
    m_BufferSize = 0;
    if (m_SoundManager) {
        ReleaseReader();
        ReleaseSourceOnly();
    }
    // The old reader and source are already released here: a sound without a file name comes out
    // of this call with no source.
    if (!m_SoundManager || !m_FileName || !m_FileName[0])
        return OXERR_INVALIDPARAMETER;
    m_WritePosition = -1;

    XString resolved(m_FileName);
    OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr;
    // The result of the resolution only selects the message below; opening is tried even when the
    // name could not be resolved.
    const OXERROR resolution = paths ? paths->ResolveFileName(resolved, OX_SOUND_PATH_IDX) : OXERR_NOTFOUND;
    OXPluginManager* plugins = OXGetPluginManager();
    m_Reader = plugins ? plugins->GetSoundReader(OXFileExtension::FromFileName(resolved.CStr())) : nullptr;
    if (!m_Reader)
        return OXERR_INVALIDPARAMETER;
    if (m_Reader->OpenFile(resolved.CStr()) != 0) {
        if (m_Context && resolution == OX_OK)
            m_Context->OutputToConsoleEx("OXError : Failed to open sound file '%s' (resolved '%s').", m_FileName,
                                         resolved.CStr());
        else if (m_Context)
            m_Context->OutputToConsoleEx("OXError : Failed to open sound file '%s'.", m_FileName);
        ReleaseReader();
        return OXERR_INVALIDPARAMETER;
    }
    if (m_Reader->GetWaveFormat(&m_WaveFormat) != 0) {
        ReleaseReader();
        return OXERR_INVALIDPARAMETER;
    }

    // Both bits describe the former source. They must be cleared before the choice below, because
    // IsStreaming reads the second one.
    m_State &= ~(OX_WAVESOUND_BLOCKPENDING | OX_WAVESOUND_WHOLEINBUFFER);
    const int duration = m_Reader->GetDuration();
    m_DataSize = m_Reader->GetDataSize();
    // A reader that tells no size is measured by its duration: 2000 ms at 176400 bytes per second
    // make 352800 bytes. With neither size nor duration no buffer can be sized.
    if (m_DataSize <= 0) {
        if (duration <= 0) {
            ReleaseReader();
            return OXERR_INVALIDPARAMETER;
        }
        m_DataSize = BytesFor(m_WaveFormat.AverageBytesPerSecond, duration);
    }
    const int streamedBytes =
        BytesFor(m_WaveFormat.AverageBytesPerSecond, m_SoundManager->GetStreamedBufferSize());
    // The streamed bit is a wish; a ring is used only when it is smaller than the sound. With a
    // ring of 88200 bytes, a streamed sound of 60000 bytes is held whole, and IsStreaming answers
    // 0 for it from here on.
    if ((m_State & OX_WAVESOUND_STREAMED) && streamedBytes < m_DataSize) {
        m_BufferSize = streamedBytes;
    } else {
        m_BufferSize = m_DataSize;
        m_State |= OX_WAVESOUND_WHOLEINBUFFER;
    }
    m_Source = m_SoundManager->CreateSource(TypeBits(), &m_WaveFormat, m_BufferSize, IsStreaming());
    if (!m_Source) {
        ReleaseReader();
        return OXERR_INVALIDPARAMETER;
    }

    if (IsStreaming()) {
        m_Played = 0;
        m_LastPlayPosition = 0;
        // First fill of the ring, so that there is data under the cursor before playback starts.
        WriteDataFromReader();
    } else {
        DecodeWholeSound();
        // A reader that failed half-way has left nothing to play.
        if (!m_Source)
            return OXERR_INVALIDPARAMETER;
    }
    // The settings go on after the data: DecodeWholeSound may have exchanged the source for one of
    // another size, and ResizeSource carries over sample bytes but no settings.
    RestoreSettings();
    if (duration > 0)
        m_Length = duration;
    return OX_OK;
}

// Builds the source around a reader that is already open, using up the preloaded bytes before
// anything more is decoded. Unlike TryRecreate it keeps m_Length on entry, since that may be the
// only hint of the size.
OXERROR OXWaveSound::CreateFromDecoded(OXDecodedSound& decoded)
{
    if (m_SoundManager) {
        ReleaseReader();
        ReleaseSourceOnly();
    }
    m_Reader = decoded.Reader;
    if (!m_SoundManager || !m_Reader)
        return OXERR_INVALIDPARAMETER;
    if (m_Reader->GetWaveFormat(&m_WaveFormat) != 0) {
        ReleaseReader();
        return OXERR_INVALIDPARAMETER;
    }
    m_State &= ~(OX_WAVESOUND_BLOCKPENDING | OX_WAVESOUND_WHOLEINBUFFER | OX_WAVESOUND_STOPPED);
    m_WrittenThisPass = 0;
    m_Played = 0;
    m_LastPlayPosition = 0;
    m_WritePosition = -1;

    // Without a size from the reader the length the sound had tells it.
    m_DataSize = m_Reader->GetDataSize();
    if (m_DataSize < 1) {
        if (m_Length < 1) {
            ReleaseReader();
            return OXERR_INVALIDPARAMETER;
        }
        // m_Length still holds the former length here. It must be read before the reader's own
        // duration replaces it below.
        m_DataSize = BytesFor(m_WaveFormat.AverageBytesPerSecond, m_Length);
    }
    const int duration = m_Reader->GetDuration();
    if (duration > 0)
        m_Length = duration;

    const int streamedBytes = BytesFor(m_WaveFormat.AverageBytesPerSecond, m_SoundManager->GetStreamedBufferSize());
    const int preloaded = decoded.Preloaded ? std::max(decoded.PreloadedSize, 0) : 0;
    // The ring is no larger than the sound, and the preloaded bytes must fit in one write. With a
    // ring of 88200, a sound of 400000 and 100000 bytes preloaded, the buffer becomes 100000 and
    // the sound still streams.
    m_BufferSize = GetFileStreaming() ? std::min(streamedBytes, m_DataSize) : m_DataSize;
    if (preloaded >= m_BufferSize)
        m_BufferSize = preloaded;
    // Decided after the buffer has grown to the preloaded size: when those bytes cover the whole
    // sound there is nothing left to stream.
    const bool streaming = GetFileStreaming() && m_BufferSize < m_DataSize;
    // Keeps IsStreaming in step with the local choice, as the later calls see only the state bits.
    if (!streaming)
        m_State |= OX_WAVESOUND_WHOLEINBUFFER;
    m_Source = m_SoundManager->CreateSource(TypeBits(), &m_WaveFormat, m_BufferSize, streaming ? 1 : 0);
    if (!m_Source) {
        ReleaseReader();
        return OXERR_INVALIDPARAMETER;
    }
    if (decoded.Settings) {
        // A copy, because the exchange takes a writable pointer while the caller's settings are
        // const.
        OXSourceSettings settings = *decoded.Settings;
        m_SoundManager->ExchangeSourceSettings(m_Source, SourceSettingsMask, &settings, 1);
    }
    if (decoded.Settings3D) {
        OXSource3DSettings settings = *decoded.Settings3D;
        m_SoundManager->ExchangeSource3DSettings(m_Source, OX_SOUND_3DSETTINGS_ALL, &settings, 1);
    }

    if (streaming && preloaded > 0) {
        // The preloaded bytes came from the reader: a loop's restart counts them.
        if (WriteData(decoded.Preloaded, preloaded) == OX_OK)
            m_WrittenThisPass = preloaded;
    } else if (streaming) {
        NuTimeProfiler fill;
        WriteDataFromReader();
        decoded.ReaderFillMilliseconds = fill.Current();
    } else if (preloaded > 0) {
        // The preloaded bytes are taken as the whole sound, so the reader has no further use and
        // is released without decoding.
        WriteData(decoded.Preloaded, preloaded);
        ReleaseReader();
        // A reader may announce more than it decodes: the rest would play as noise.
        if (preloaded < m_BufferSize) {
            void* trimmed = ResizeSource(m_Source, preloaded, preloaded);
            // The same pointer coming back means no smaller source could be made; the larger one
            // stays in use and m_BufferSize must keep its size.
            if (trimmed && trimmed != m_Source)
                m_BufferSize = preloaded;
            m_Source = trimmed;
        }
        if (!m_Source)
            return OXERR_INVALIDPARAMETER;
    } else {
        DecodeWholeSound();
        if (!m_Source)
            return OXERR_INVALIDPARAMETER;
    }
    return OX_OK;
}

// Drains the reader into the source, growing it when the sound is longer than announced and
// trimming it when it is shorter, and releases the reader in the end. It returns nothing: a null
// m_Source tells the callers that it failed.
void OXWaveSound::DecodeWholeSound()
{
    m_Reader->Play();
    int written = 0;
    while (m_Reader) {
        if (m_Reader->Decode() == OX_SOUNDREADER_ENDOFDATA)
            break;
        uint8_t* data = nullptr;
        int size = 0;
        if (m_Reader->GetDataBuffer(&data, &size) != 0)
            continue;
        // An empty block, or a source lost while growing, gives up the whole sound rather than
        // leaving half of it.
        if (!m_Source || !data || size <= 0) {
            ReleaseReader();
            ReleaseSourceOnly();
            break;
        }
        // Blocks go one after the other: a block beyond the expected size
        // grows the buffer rather than wrapping over the start of the sound.
        const int fresh = m_WritePosition == -1 ? 1 : 0;
        const int ringSize = m_SoundManager->GetSourceSize(m_Source);
        // Starts as full, so a block that would overrun and a lock answering that the buffer is
        // full take the same path to a larger source.
        OXERROR result = OXERR_BUFFERFULL;
        if (!Overruns(written, size, ringSize, fresh))
            result = WriteAt(written, data, size);
        if (result == OXERR_BUFFERFULL) {
            // With 80 bytes written in a buffer of 100, a block of 40 would wrap by 20 over the
            // start, so the source grows to 120 and the block goes in at 80.
            void* grown = ResizeSource(m_Source, written, written + size);
            if (grown != m_Source)
                m_BufferSize = written + size;
            m_Source = grown;
            if (!m_Source)
                continue;
            result = Overruns(written, size, m_BufferSize, 0) ? OXERR_BUFFERFULL : WriteAt(written, data, size);
            if (result != OX_OK)
                continue;
        } else if (result != OX_OK) {
            ReleaseReader();
            ReleaseSourceOnly();
            break;
        }
        written += size;
        // A buffer filled exactly to its end gives position 0, not its size.
        m_WritePosition = m_BufferSize > 0 ? written % m_BufferSize : 0;
    }
    // The reader decoded less than announced. The unwritten tail is cut off, or it would be played
    // after the sound.
    if (m_Source && written < m_BufferSize) {
        void* trimmed = ResizeSource(m_Source, written, written);
        if (trimmed && trimmed != m_Source)
            m_BufferSize = written;
        m_Source = trimmed;
    }
    ReleaseReader();
}

// Replaces a source by one of another size holding the first copiedBytes of the old. The caller
// must take over the returned pointer: it is the new source with the old one released, the old one
// when the new could not be made or locked, or null when the old data could not be read and both
// are gone.
void* OXWaveSound::ResizeSource(void* oldSource, int copiedBytes, int newSize)
{
    void* newSource = m_SoundManager->CreateSource(TypeBits(), &m_WaveFormat, newSize, 0);
    if (!newSource)
        return oldSource;
    if (copiedBytes <= 0) {
        m_SoundManager->ReleaseSource(oldSource);
        return newSource;
    }
    void* oldParts[2] = {};
    int oldSizes[2] = {};
    if (m_SoundManager->Lock(oldSource, 0, copiedBytes, &oldParts[0], &oldSizes[0], &oldParts[1], &oldSizes[1], 0) !=
        OX_OK) {
        m_SoundManager->ReleaseSource(newSource);
        m_SoundManager->ReleaseSource(oldSource);
        return nullptr;
    }
    void* newParts[2] = {};
    int newSizes[2] = {};
    if (m_SoundManager->Lock(newSource, 0, copiedBytes, &newParts[0], &newSizes[0], &newParts[1], &newSizes[1], 0) !=
        OX_OK) {
        // Zero sizes, since the old source was only read.
        m_SoundManager->Unlock(oldSource, oldParts[0], 0, oldParts[1], 0);
        m_SoundManager->ReleaseSource(newSource);
        return oldSource;
    }
    // Both ranges start at 0 and hold copiedBytes; either may come in two parts.
    int copied = 0;
    // The two sources may be split at different places, so each step copies the longest run that
    // lies within one part on both sides. With 100 bytes, old parts of 60 and 40 and one new part
    // of 100, the chunks are 60 and then 40.
    for (int part = 0; part < 2; ++part) {
        int offsetInPart = 0;
        while (newParts[part] && offsetInPart < newSizes[part] && copied < copiedBytes) {
            const int sourcePart = copied < oldSizes[0] ? 0 : 1;
            const int sourceOffset = sourcePart == 0 ? copied : copied - oldSizes[0];
            const int available = oldParts[sourcePart] ? oldSizes[sourcePart] - sourceOffset : 0;
            const int chunk = std::min({available, newSizes[part] - offsetInPart, copiedBytes - copied});
            // Ends the inner loop when the old parts have no more bytes; without it copied would
            // stand still and the loop would not finish.
            if (chunk <= 0)
                break;
            std::memcpy(static_cast<uint8_t*>(newParts[part]) + offsetInPart,
                        static_cast<const uint8_t*>(oldParts[sourcePart]) + sourceOffset, static_cast<size_t>(chunk));
            offsetInPart += chunk;
            copied += chunk;
        }
    }
    m_SoundManager->Unlock(newSource, newParts[0], newSizes[0], newParts[1], newSizes[1]);
    m_SoundManager->Unlock(oldSource, oldParts[0], 0, oldParts[1], 0);
    m_SoundManager->ReleaseSource(oldSource);
    return newSource;
}

// ---------------------------------------------------------------------------
// Writing into the ring

int OXWaveSound::Overruns(int writePosition, int size, int ringSize, int fresh)
{
    // A block larger than the ring would overwrite its own start, wherever the cursor is.
    if (size > ringSize)
        return 1;
    const int playing = IsPlaying();
    // A ring that holds nothing yet takes anything up to its size while it
    // is silent; a silent ring that holds data keeps it from its cursor on.
    if (fresh && !playing)
        return 0;
    // Widened to 64 bits so that start plus size cannot overflow.
    const int64_t cursor = m_SoundManager ? m_SoundManager->GetPlayPosition(m_Source) : 0;
    const int64_t start = writePosition;
    const int64_t end = start + size;
    // The block stays short of the ring's end. In a ring of 1000, writing 300 at 200 is refused
    // for a cursor from 200 to 500, both included.
    if (end < ringSize)
        return (start <= cursor && cursor <= end) ? 1 : 0;
    // The block reaches or passes the ring's end. Writing 400 at 800 in a ring of 1000 ends at
    // 200, so a cursor at 900 or 100 is refused and one at 500 is not. A block ending exactly at
    // 1000 leaves 0 here, and only the first test counts.
    return (cursor >= start || cursor < end % ringSize) ? 1 : 0;
}

// Copies a block at a given offset and unlocks with the bytes really copied. It neither checks the
// cursor nor moves m_WritePosition; both are left to the callers.
OXERROR OXWaveSound::WriteAt(int offset, const uint8_t* data, int size)
{
    void* first = nullptr;
    void* second = nullptr;
    int firstSize = 0;
    int secondSize = 0;
    const OXERROR locked = m_SoundManager->Lock(m_Source, offset, size, &first, &firstSize, &second, &secondSize, 0);
    if (locked != OX_OK)
        return locked;
    int copiedFirst = 0;
    int copiedSecond = 0;
    CopyIntoParts(data, size, first, firstSize, second, secondSize, copiedFirst, copiedSecond);
    return m_SoundManager->Unlock(m_Source, first, copiedFirst, second, copiedSecond);
}

// Appends one block at the write position, or refuses it as a whole when it would overrun. The
// position moves only after a successful write, so a refused block can be offered again unchanged.
// ringSize must be positive because of the remainder below.
OXERROR OXWaveSound::WriteBlock(const uint8_t* data, int size, int ringSize)
{
    const int fresh = m_WritePosition == -1 ? 1 : 0;
    const int start = fresh ? 0 : m_WritePosition;
    if (Overruns(start, size, ringSize, fresh))
        return OXERR_BUFFERFULL;
    const OXERROR result = WriteAt(start, data, size);
    if (result != OX_OK)
        return result;
    // Writing 400 bytes at 800 in a ring of 1000 leaves the position at 200.
    m_WritePosition = static_cast<int>((static_cast<int64_t>(start) + size) % ringSize);
    return OX_OK;
}

// Writes bytes supplied by the caller and answers OXERR_BUFFERFULL when they do not fit yet. It
// does not add to m_WrittenThisPass, so a caller feeding bytes that came from the reader has to
// count them itself.
OXERROR OXWaveSound::WriteData(uint8_t* data, int size)
{
    if (!m_SoundManager || !m_Source)
        return OXERR_CANNOTWRITE;
    if (!data || size <= 0)
        return OXERR_INVALIDPARAMETER;
    const int ringSize = m_SoundManager->GetSourceSize(m_Source);
    if (ringSize <= 0)
        return OXERR_CANNOTWRITE;
    return WriteBlock(data, size, ringSize);
}

// One step of streaming, to be repeated while the sound plays. The cursor tells only its place in
// the ring, so a full turn between two calls would go uncounted.
OXERROR OXWaveSound::WriteDataFromReader()
{
    if (!m_Source || !m_Reader)
        return OXERR_CANNOTWRITE;
    const int cursor = m_SoundManager ? m_SoundManager->GetPlayPosition(m_Source) : 0;
    const int ringSize = m_SoundManager ? m_SoundManager->GetSourceSize(m_Source) : 0;
    // A cursor behind its last place has wrapped: from 80000 to 5000 in a ring of 88200 is -75000
    // plus 88200, or 13200 bytes played.
    int advanced = cursor - static_cast<int>(m_LastPlayPosition);
    if (cursor < static_cast<int>(m_LastPlayPosition))
        advanced += ringSize;
    m_Played += advanced;
    // The end is judged by what the cursor has passed, not by what was decoded, so data still
    // waiting in the ring is heard before the stop.
    if (m_Played > m_DataSize) {
        if (IsPlaying())
            InternalStop();
        return OX_OK;
    }
    m_LastPlayPosition = static_cast<uint32_t>(cursor);
    if (ringSize <= 0)
        return OX_OK;
    // The block left from an earlier call goes in before anything new is decoded, which keeps the
    // sound in order. Refilling resumes with the next call.
    if (m_State & OX_WAVESOUND_BLOCKPENDING)
        WritePendingBlock(ringSize);
    else
        RefillRing(ringSize, advanced);
    return OX_OK;
}

// Asks the reader for its current block again, without decoding. If it still does not fit, the
// pending bit stays set and the next call tries once more.
void OXWaveSound::WritePendingBlock(int ringSize)
{
    uint8_t* data = nullptr;
    int size = 0;
    if (m_Reader->GetDataBuffer(&data, &size) != 0 || !data || size <= 0) {
        // Nothing to wait for: the next pass decodes again instead of stalling.
        m_State &= ~OX_WAVESOUND_BLOCKPENDING;
        return;
    }
    if (WriteBlock(data, size, ringSize) != OX_OK)
        return;
    m_WrittenThisPass += size;
    m_State &= ~OX_WAVESOUND_BLOCKPENDING;
}

// Decodes and writes until a block is refused, which is the normal way out: the ring is full and
// that block is marked as pending. The other ways out are a reader with no data ready, the end of
// the sound, or a failure.
void OXWaveSound::RefillRing(int ringSize, int advanced)
{
    for (;;) {
        const OXERROR decoded = m_Reader->Decode();
        if (decoded == OX_OK) {
            uint8_t* data = nullptr;
            int size = 0;
            if (m_Reader->GetDataBuffer(&data, &size) != 0 || !data || size <= 0 ||
                WriteBlock(data, size, ringSize) != OX_OK) {
                m_State |= OX_WAVESOUND_BLOCKPENDING;
                return;
            }
            m_WrittenThisPass += size;
            continue;
        }
        // Coming from Decode, this code is handled as data not ready yet, unlike the same code
        // from WriteBlock, which means the ring has no room.
        if (decoded == OXERR_BUFFERFULL)
            JumpOverSilence(advanced);
        else if (decoded == OX_SOUNDREADER_ENDOFDATA && GetLoopMode())
            RestartLoopedReader();
        else if (decoded == OX_SOUNDREADER_ENDOFDATA)
            FillWithBlanks(1);
        return;
    }
}

// No data is ready: silence plays meanwhile, and the write position keeps
// ahead of the cursor so the data that comes is not written just behind it.
void OXWaveSound::JumpOverSilence(int advanced)
{
    FillWithBlanks(0);
    const int ringSize = m_BufferSize;
    // Nothing is written yet: the first data will go a quarter of the ring in, behind the silence
    // just laid down.
    if (m_WritePosition == -1) {
        m_WritePosition = ringSize / 4;
        return;
    }
    if (ringSize <= 0)
        return;
    const int cursor = m_SoundManager->GetPlayPosition(m_Source);
    // The distance from the cursor forward to the write position. In a ring of 1000, writing at 50
    // with the cursor at 980 gives -930 plus 1000, or 70.
    int gap = m_WritePosition - cursor;
    if (gap < 0)
        gap += ringSize;
    // A lead of a tenth of the ring or more is left alone. The 70 above is below 100, so the
    // position jumps by at least 250, to 300.
    if (gap >= ringSize / 10)
        return;
    const int jump = std::max(ringSize / 4, advanced);
    m_WritePosition = static_cast<int>((static_cast<int64_t>(m_WritePosition) + jump) % ringSize);
    // The cursor will pass the skipped silence and count it as played. Taking it off beforehand
    // keeps the sound from ending early by that much.
    m_Played -= jump;
}

// Starts the next pass over the sound. Taking off the bytes written in this pass leaves m_Played
// negative by what is still unheard: 400000 written and 350000 played give -50000, and it reaches
// 0 as the start is heard again. The subtraction must come before the counter is cleared.
void OXWaveSound::RestartLoopedReader()
{
    m_Played -= m_WrittenThisPass;
    m_WrittenThisPass = 0;
    m_Reader->Seek(0);
    m_Reader->Play();
}

// Lays silence over the part of the ring from the write position up to the cursor, or over all of
// it when nothing is written yet, so old samples are not heard again. Data still to be played is
// left untouched.
void OXWaveSound::FillWithBlanks(int advance)
{
    if (!m_SoundManager || !m_Source || m_BufferSize <= 0)
        return;
    const int ringSize = m_BufferSize;
    const int cursor = m_SoundManager->GetPlayPosition(m_Source);
    int start = 0;
    int count = ringSize;
    if (m_WritePosition != -1) {
        start = m_WritePosition;
        // In a ring of 1000 with the write position at 700 and the cursor at 200, -500 plus 1000
        // gives 500 bytes, which wrap over the end. Equal positions count as a ring with nothing
        // left to play.
        count = cursor - m_WritePosition;
        if (m_WritePosition >= cursor)
            count += ringSize;
    }
    count = std::min(count, ringSize);
    if (count <= 0)
        return;
    void* first = nullptr;
    void* second = nullptr;
    int firstSize = 0;
    int secondSize = 0;
    if (m_SoundManager->Lock(m_Source, start, count, &first, &firstSize, &second, &secondSize, 0) != OX_OK)
        return;
    // Unsigned 8-bit samples are silent at their middle; wider ones are signed.
    const int silence = m_WaveFormat.BitsPerSample <= 8 ? 0x80 : 0;
    firstSize = first ? std::clamp(firstSize, 0, count) : 0;
    secondSize = second ? std::clamp(secondSize, 0, count - firstSize) : 0;
    if (firstSize > 0)
        std::memset(first, silence, static_cast<size_t>(firstSize));
    if (secondSize > 0)
        std::memset(second, silence, static_cast<size_t>(secondSize));
    m_SoundManager->Unlock(m_Source, first, firstSize, second, secondSize);
    // With advance the silence counts as written and the position lands on the cursor, 700 plus
    // 500 wrapping to 200. Without it, data arriving later overwrites the silence.
    if (advance)
        m_WritePosition = static_cast<int>((static_cast<int64_t>(start) + count) % ringSize);
}

// ---------------------------------------------------------------------------
// Direct access and the reader

OXERROR OXWaveSound::Lock(int offset, int size, void** firstPointer, uint32_t* firstSize, void** secondPointer,
                          uint32_t* secondSize, OX_WAVESOUND_LOCKMODE mode)
{
    if (!m_SoundManager)
        return OXERR_INVALIDPARAMETER;
    void* first = nullptr;
    void* second = nullptr;
    int firstBytes = 0;
    int secondBytes = 0;
    // Bytes written through this lock do not move m_WritePosition, so a following WriteData does
    // not continue after them.
    const OXERROR result =
        m_SoundManager->Lock(m_Source, offset, size, &first, &firstBytes, &second, &secondBytes, mode);
    // The answers are handed on even when the lock failed, and a caller may pass null for those it
    // does not need.
    if (firstPointer)
        *firstPointer = first;
    if (firstSize)
        *firstSize = static_cast<uint32_t>(firstBytes);
    if (secondPointer)
        *secondPointer = second;
    if (secondSize)
        *secondSize = static_cast<uint32_t>(secondBytes);
    return result;
}

OXERROR OXWaveSound::Unlock(void* firstPointer, uint32_t firstSize, void* secondPointer, uint32_t secondSize)
{
    if (!m_SoundManager)
        return OXERR_INVALIDPARAMETER;
    return m_SoundManager->Unlock(m_Source, firstPointer, static_cast<int>(firstSize), secondPointer,
                                  static_cast<int>(secondSize));
}

// Takes over a reader for streaming. The former one is released only after playback has stopped
// and rewound. The new reader's size is not asked for here: SetDataToRead supplies it, and
// WriteDataFromReader stops once m_Played exceeds it.
OXERROR OXWaveSound::SetReader(OXSoundReader* reader)
{
    if (m_Reader) {
        Stop(0.0f);
        Rewind();
        ReleaseReader();
    }
    m_Reader = reader;
    m_State |= OX_WAVESOUND_STREAMED;
    return OX_OK;
}

// A byte offset within the source. For a streamed sound it starts over with each turn of the ring;
// GetPlayedMs follows the sound itself.
uint32_t OXWaveSound::GetPlayPosition()
{
    return m_SoundManager ? static_cast<uint32_t>(m_SoundManager->GetPlayPosition(m_Source)) : 0;
}

// In milliseconds. The size of a streamed source is just that of its ring, so the reader's
// duration or the stored length answers instead; a whole sound is measured by its bytes.
int OXWaveSound::GetSoundLength()
{
    if (!m_Source)
        return 0;
    if (IsStreaming()) {
        const int duration = m_Reader ? m_Reader->GetDuration() : 0;
        return duration > 0 ? duration : m_Length;
    }
    if (!m_SoundManager)
        return 0;
    const int size = m_SoundManager->GetSourceSize(m_Source);
    return size > 0 ? MillisecondsFor(size, m_WaveFormat.AverageBytesPerSecond) : 0;
}

int OXWaveSound::GetPlayedMs()
{
    if (!m_SoundManager)
        return 0;
    if (IsStreaming()) {
        // Played drops below zero after a loop restart or a jump over silence.
        const int played = MillisecondsFor(m_Played, m_WaveFormat.AverageBytesPerSecond);
        // Still in the tail of the former pass: -88200 bytes at 176400 per second are -500 ms,
        // which in a sound of 3000 ms is the place 2500.
        return played < 0 ? played + m_Length : played;
    }
    const uint32_t cursor = static_cast<uint32_t>(m_SoundManager->GetPlayPosition(m_Source));
    return MillisecondsFor(cursor, m_WaveFormat.AverageBytesPerSecond);
}
