// Feeds outside data to a wave sound's Load: either a whole chunk in its
// buffer form, or a chunk naming a readable sound file followed by one of the
// wave sound's sections, written by data version. The sound then saves,
// plays a few frames and goes, through a sound manager over memory.
#include <cstddef>
#include <cstdint>

#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXStateChunk.h"
#include "OXTimeManager.h"
#include "OXWaveSound.h"
#include "TestSoundManager.h"
#include "TestSoundReader.h"

namespace {

class SoundFuzzEnvironment : public FuzzEngineContext
{
public:
    SoundFuzzEnvironment()
    {
        if (!m_Context)
            return;
        TestSoundReader::Register();
        m_Manager = new TestSoundManager(m_Context);
        // Small rings and blank sounds keep every input cheap.
        m_Manager->SetStreamedBufferSize(200);
        m_Context->GetTimeManager()->OnOXPlay();
    }
    TestSoundManager* Manager() const { return m_Manager; }

private:
    TestSoundManager* m_Manager = nullptr;
};

SoundFuzzEnvironment& Environment()
{
    static SoundFuzzEnvironment environment;
    return environment;
}

// The test reader logs every file it opens; an input that left its entries
// for the next would end with more allocations than frees, and libFuzzer
// stops checking each input for leaks after a thousand of those.
struct ReaderLogReset
{
    ~ReaderLogReset() { ReaderLog() = TestSoundReaderLog(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundFuzzEnvironment& environment = Environment();
    const ReaderLogReset resetLog;
    OXContext* context = environment.Context();
    if (!context || size < 1 || size > 1 << 16)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* payload = data + 1;
    const int payloadSize = static_cast<int>(size - 1);
    ReaderSetup() = TestSoundReaderSetup();
    ReaderSetup().DataBytes = 600;
    ReaderSetup().BlockBytes = 150;

    OXStateChunk chunk(OXCID_WAVESOUND);
    if ((mode & 0x3) == 3) {
        chunk.ConvertFromBuffer(payload, payloadSize);
    } else {
        static const uint32_t identifiers[3] = { 0x400000, 0x100000, 0x800000 };
        chunk.StartWrite();
        chunk.SetDataVersion(static_cast<int16_t>(mode >> 4));
        chunk.WriteIdentifier(0x1000);
        chunk.WriteDword(0);
        chunk.WriteString((mode & 0x4) ? "fuzz.tsn" : "fuzz.zzz");
        chunk.WriteIdentifier(identifiers[mode & 0x3]);
        chunk.WriteBufferNoSize(payloadSize, payload);
        chunk.CloseChunk();
    }

    OXWaveSound* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "Fuzzed"));
    if (!sound)
        return 0;
    sound->Load(&chunk, nullptr);
    DeleteOXStateChunk(sound->Save(nullptr, 0x400000 | 0x800000));
    sound->Play();
    for (int frame = 0; frame < 3; ++frame) {
        environment.Manager()->AdvanceCursor(sound->GetSource(), 70);
        environment.Manager()->PostProcess();
    }
    sound->GetPlayedMs();
    sound->GetSoundLength();
    sound->Stop(0);
    context->DestroyObject(sound, OX_DESTROY_REUSEID);
    return 0;
}
