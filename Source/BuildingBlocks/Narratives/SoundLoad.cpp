// "Sound Load": a sound file into a wave sound, at once or by a worker of
// the behaviour's own that decodes it (whole, or the first streaming buffer
// of it) while the frames go on; the source is made on the engine thread
// when the worker reports.
#include <cstdio>

#include "MediaLoading.h"
#include "NarrativesBlocks.h"
#include "NuDebugOutput.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXSoundReader.h"
#include "OXWaveSound.h"

namespace {

// These values are indexes, so they must follow the order of the Declare calls in
// CreateSoundLoadPrototype. KillThread is index 1, a pin the prototype does not declare:
// SoundLoadCallback adds it when the asynchronous setting is on.
enum SoundLoadPin { In, KillThread };
enum SoundLoadOutput { Out, Failed };
enum SoundLoadInput { File, Streamed };
enum SoundLoadLocal { ThreadLocal, InfoLocal, UseThreadSetting };

constexpr uint32_t LoaderBehaviorFlags = 0x01040000;
// Detach, SettingsEdited, and the bit Reset shares with ReadState.
constexpr uint32_t LoaderCallbackMask = 0x1808;
// Starting value of the result in LoadAtOnce, so a refused file name ends on "Failed" without
// SetFileStreaming being called.
constexpr OXERROR NoFileName = -22;
constexpr const char* ThreadName = "Sound Loader Thread";

// Starts from the typed text and lets the path manager rewrite it in place. Without a context or a
// path manager the text is returned as typed, and the outcome of the resolving is not checked
// here.
XString ResolvedName(BlockAccess& block)
{
    XString name(block.TextInput(File).c_str());
    if (OXPathManager* paths = block.Context() ? block.Context()->GetPathManager() : nullptr)
        paths->ResolveFileName(name, OX_SOUND_PATH_IDX);
    return name;
}

// Does the whole load within this call and returns Done on success and failure alike, so the fired
// pin alone tells the two apart. The sound is stopped before its file name is replaced.
int LoadAtOnce(BlockAccess& block, OXWaveSound& sound)
{
    block.Consume(In);
    const XString name = ResolvedName(block);
    sound.Stop(0.0f);
    OXERROR result = NoFileName;
    if (sound.SetSoundFileName(name.CStr()) == OX_OK)
        result = sound.SetFileStreaming(block.BoolInput(Streamed, false) ? 1 : 0, 1);
    block.Fire(result == OX_OK ? Out : Failed);
    return BlockAccess::Done;
}

OXSoundManager* ManagerOf(BlockAccess& block)
{
    return block.Find<OXSoundManager>(SOUND_MANAGER_GUID);
}

// Gathers what the worker needs into a job, so that the worker need not read the block's
// parameters. The sound travels as an ID and a creation serial, not as a pointer, because it may
// be deleted while the decoding runs; Complete checks both.
int StartAsynchronousLoad(BlockAccess& block, OXWaveSound& sound)
{
    block.Consume(In);
    SoundJob job;
    job.FileName = ResolvedName(block);
    job.Sound = sound.GetID();
    job.SoundSerial = sound.GetCreationSerial();
    // The reader is picked by the extension of the resolved name, so "door.wav" asks for the
    // reader registered for wav. Without a plugin manager the job keeps its default reader.
    if (OXPluginManager* plugins = OXGetPluginManager())
        job.Reader = plugins->GetSoundReader(OXFileExtension::FromFileName(job.FileName.CStr()));
    OXSoundManager* manager = ManagerOf(block);
    job.StreamedBufferLength = manager ? manager->GetStreamedBufferSize() : 0;
    job.Streamed = block.BoolInput(Streamed, false) ? 1 : 0;
    sound.SetFileStreaming(job.Streamed, 0);
    // Gain, pitch, 3D values and the rest belong to the current source, so they must be copied out
    // before Release below. HasSettings is set just in this case, and Complete passes the copies
    // on only when it is set; a sound that had no source gets none.
    if (manager && sound.GetSource()) {
        manager->ExchangeSourceSettings(sound.GetSource(), OX_SOUND_SETTINGS_GAIN | OX_SOUND_SETTINGS_TONE |
                                                               OX_SOUND_SETTINGS_PITCH | OX_SOUND_SETTINGS_PRIORITY |
                                                               OX_SOUND_SETTINGS_PAN,
                                        &job.Settings, 0);
        manager->ExchangeSource3DSettings(sound.GetSource(), OX_SOUND_3DSETTINGS_ALL, &job.Settings3D, 0);
        job.HasSettings = 1;
    }
    // Silent until the worker reports; the file name stays the former one.
    sound.Release();

    auto& loaders = SoundLoaders();
    // The job is moved into the loader, so nothing may read it after this line. The record is
    // filed under this behaviour, which is how Poll and End find it again.
    loaders.Start(loaders.Open(block.Behavior(), ThreadName), std::move(job), SoundWorker);
    return BlockAccess::ActivateNextFrame;
}

// The source made from what the worker decoded; the sound looked up again,
// since it may be gone.
bool Complete(BlockAccess& block, SoundLoadingInfo& record)
{
    SoundJob& job = record.Work;
    OXObject* object = block.Context()->GetObjectA(job.Sound);
    // An ID can come to mean another object once the first is gone. If the job holds ID 40 with
    // serial 7 and ID 40 now carries serial 9, the serials differ, sound stays null and the load
    // counts as failed.
    OXWaveSound* sound = object && object->GetCreationSerial() == job.SoundSerial ? OXWaveSound::Cast(object) : nullptr;
    if (!sound)
        return false;
    OXDecodedSound decoded;
    // The reader passes from the job to decoded, and the job's pointer is cleared so that
    // DiscardResults, called later on the same record, does not meet it again.
    decoded.Reader = job.Reader;
    job.Reader = nullptr;
    // This points into the record's own vector without copying, so the vector must stay untouched
    // until CreateFromDecoded returns. An empty vector gives null and size 0.
    decoded.Preloaded = record.Preloaded.empty() ? nullptr : record.Preloaded.data();
    decoded.PreloadedSize = static_cast<int>(record.Preloaded.size());
    if (job.HasSettings) {
        decoded.Settings = &job.Settings;
        decoded.Settings3D = &job.Settings3D;
    }
    const OXERROR result = sound->CreateFromDecoded(decoded);
    // Swapping with a temporary gives the memory back at once, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(record.Preloaded);
    // A negative time is not printed; 12.5 comes out as "12.500000" and a line break.
    if (decoded.ReaderFillMilliseconds >= 0.0f) {
        char text[64];
        std::snprintf(text, sizeof(text), "%f\n", decoded.ReaderFillMilliseconds);
        NuOutputDebugString(text);
    }
    return result == OX_OK;
}

// Keeps the block active until the worker has finished, then fires exactly one pin and ends. A
// missing loader entry is treated like an unfinished one.
int Poll(BlockAccess& block, bool asynchronous)
{
    if (!asynchronous)
        return BlockAccess::ActivateNextFrame;
    auto& loaders = SoundLoaders();
    auto* entry = loaders.Find(block.Behavior());
    if (!entry || !loaders.Finished(*entry, SoundWorker))
        return BlockAccess::ActivateNextFrame;
    SoundLoadingInfo& record = *entry->Record;
    if (record.Failed.load(std::memory_order_acquire)) {
        DiscardResults(record);
        block.Fire(Failed);
        return BlockAccess::Done;
    }
    // Complete must run before DiscardResults, since it still uses the decoded bytes and settings
    // held in the record.
    block.Fire(Complete(block, record) ? Out : Failed);
    DiscardResults(record);
    return BlockAccess::Done;
}

int RunSoundLoad(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXWaveSound* sound = OXWaveSound::Cast(block.TargetObject());
    if (!sound || !block.Context()) {
        block.Fire(Failed);
        return BlockAccess::ParameterError;
    }
    const bool asynchronous = block.BoolLocal(UseThreadSetting, false);
    // In is tested first. If Kill Thread is on in the same frame of an asynchronous block, it
    // stays unconsumed while the load starts and is served by a later call.
    if (block.IsActive(In)) {
        if (!asynchronous)
            return LoadAtOnce(block, *sound);
        EndVanishedLoaders();
        return StartAsynchronousLoad(block, *sound);
    }
    if (block.IsActive(KillThread)) {
        block.Consume(KillThread);
        // Ending the loader by this pin fires neither output.
        SoundLoaders().End(block.Behavior());
        return BlockAccess::Done;
    }
    EndVanishedLoaders();
    return Poll(block, asynchronous);
}

int SoundLoadCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    switch (context.CallbackMessage) {
    case OXCB_DETACH:
    case OXCB_RESET:
        SoundLoaders().End(behavior);
        break;
    case OXCB_SETTINGSEDITED: {
        BlockAccess block(context);
        const bool asynchronous = block.BoolLocal(UseThreadSetting, false);
        // The input count shows whether the pin is already there, so a repeated message changes
        // nothing: with the setting on and two inputs, neither branch runs.
        if (asynchronous && behavior.GetInputCount() == 1)
            behavior.CreateInput("Kill Thread");
        else if (!asynchronous && behavior.GetInputCount() == 2)
            behavior.DeleteInput(KillThread);
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateSoundLoadPrototype(OXBehaviorPrototype** result)
{
    // The two pointer locals come before the setting, which gives the setting local index 2, the
    // value of UseThreadSetting. As the setting starts as FALSE, one input is declared.
    return MakeBlockPrototype(result, "Sound Load", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Failed");
        prototype.DeclareInParameter("File", OXTYPE_STRING);
        prototype.DeclareInParameter("Streamed ?", OXTYPE_BOOL);
        prototype.DeclareLocalParameter("Loading Sound Thread", OXTYPE_POINTER);
        prototype.DeclareLocalParameter("Loading Info", OXTYPE_POINTER);
        prototype.DeclareSetting("Use asynchonized loading", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(LoaderBehaviorFlags);
        prototype.SetFunction(RunSoundLoad);
        prototype.SetBehaviorCallbackFct(SoundLoadCallback, LoaderCallbackMask);
    });
}
