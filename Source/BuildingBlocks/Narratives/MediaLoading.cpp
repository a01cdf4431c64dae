/*
 * Loads sounds and pictures on worker threads, with one thread and one record per behaviour, so
 * the engine need not wait for decoding. Start hands a job to the worker, or parks it while the
 * worker is busy; Finished reports a completed job or passes on the parked one. The Done flag
 * decides who may touch a record: the worker while it is 0, the engine once it is 1. Kill stops
 * both the decoding loop and the thread, and EndEntry waits for the thread before it frees
 * anything the thread uses.
 */
#include "MediaLoading.h"

#include <chrono>
#include <thread>

#include "NuBlitEngine.h"
#include "NuImageDescEx.h"
#include "NuThreadAnnotations.h"
#include "OXBehavior.h"
#include "OXBitmapReader.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXSoundReader.h"
#include "OXBitmapHelpers.h"

namespace {

constexpr uint8_t OpaqueAlpha = 255;

// How long an idle worker sleeps before it looks for a job again.
constexpr std::chrono::milliseconds IdleSleep(100);

// Compares pointers only and never looks inside the context, so it can be asked about one that has
// been closed.
bool IsOpen(OXContext* context)
{
    for (int index = 0; OXContext* open = GetOXContext(index); ++index)
        if (open == context)
            return true;
    return false;
}

bool Killed(const std::atomic<int>& kill) { return kill.load(std::memory_order_acquire) != 0; }

// Decodes block after block behind what the data holds, until the end, an
// error, the amount wanted (0: everything) or the kill flag.
void DecodeInto(OXSoundReader& reader, std::vector<uint8_t>& data, size_t wanted, const std::atomic<int>& kill)
{
    if (reader.Play() != OX_OK)
        return;
    while (!Killed(kill) && (wanted == 0 || data.size() < wanted)) {
        const OXERROR decoded = reader.Decode();
        if (decoded == OX_SOUNDREADER_ENDOFDATA)
            break;
        // Not an error: the loop simply decodes again without taking a block.
        if (decoded == OXERR_BUFFERFULL)
            continue;
        if (decoded != OX_OK)
            break;
        uint8_t* block = nullptr;
        int size = 0;
        if (reader.GetDataBuffer(&block, &size) != 0 || !block || size <= 0)
            continue;
        // Whole blocks are appended, so the data may pass the amount wanted: with 1000 wanted and
        // blocks of 400, it ends at 1200.
        data.insert(data.end(), block, block + size);
    }
}

// Reads the whole sound, or only the first stretch of a streamed one. Failed is set when there is
// no reader or the file does not open; decoding that stops early just leaves less data.
void LoadSound(SoundLoadingInfo& record)
{
    SoundJob& job = record.Work;
    record.Preloaded.clear();
    if (!job.Reader || job.Reader->OpenFile(job.FileName.CStr()) != OX_OK) {
        record.Failed.store(1, std::memory_order_release);
        return;
    }
    const int dataSize = job.Reader->GetDataSize();
    if (!job.Streamed) {
        if (dataSize != 0) {
            // A negative size reserves nothing, because the cast would turn it into an enormous
            // count; decoding still goes ahead.
            record.Preloaded.reserve(dataSize > 0 ? static_cast<size_t>(dataSize) : 0);
            DecodeInto(*job.Reader, record.Preloaded, 0, record.Kill);
        }
    } else {
        OXWaveFormat format;
        job.Reader->GetWaveFormat(&format);
        // The buffer length is in milliseconds: 500 at 176400 bytes per second gives 88200 bytes.
        const float bytes = static_cast<float>(job.StreamedBufferLength) *
                            static_cast<float>(format.AverageBytesPerSecond) * 0.001f;
        // Converting a float beyond the int range is undefined, so large amounts are capped before
        // the cast.
        uint32_t amount = bytes >= 2147483647.0f ? 2147483647u : static_cast<uint32_t>(static_cast<int>(bytes));
        // No more is wanted than the sound holds. A negative data size becomes a very large
        // unsigned number and so sets no limit.
        if (static_cast<uint32_t>(dataSize) < amount)
            amount = static_cast<uint32_t>(dataSize);
        // Zero has to be caught here, since DecodeInto would take it to mean everything.
        if (amount != 0) {
            record.Preloaded.reserve(amount);
            DecodeInto(*job.Reader, record.Preloaded, amount, record.Kill);
        }
    }
    record.Failed.store(0, std::memory_order_release);
}

// Reads a picture and converts it to 32-bit pixels. A picture without data or with an empty width
// or height counts as a failure and leaves Pixels empty.
void LoadPicture(BitmapLoadingInfo& record)
{
    BitmapJob& job = record.Work;
    record.Properties = nullptr;
    record.Pixels.clear();
    OXBitmapProperties* picture = nullptr;
    const bool read = job.Reader && job.Reader->ReadFile(job.FileName.CStr(), &picture) == 0 && picture &&
                      picture->m_Data && picture->m_Format.Width > 0 && picture->m_Format.Height > 0;
    record.Properties = picture;
    if (read) {
        NuImageDescEx source = picture->m_Format;
        source.Image = static_cast<uint8_t*>(picture->m_Data);
        record.Width = source.Width;
        record.Height = source.Height;
        record.Pixels.resize(static_cast<size_t>(source.Width) * static_cast<size_t>(source.Height));
        NuImageDescEx converted = NuArgb32ImageDesc(source.Width, source.Height);
        // The blit writes directly into the vector, so Pixels must have its full size before its
        // address is taken.
        converted.Image = reinterpret_cast<uint8_t*>(record.Pixels.data());
        NuDoBlit(source, converted);
        // A source without an alpha mask supplies no alpha, so the converted pixels are set to
        // opaque.
        if (source.AlphaMask == 0)
            NuDoAlphaBlit(converted, OpaqueAlpha);
        OXGiveBackReaderPicture(job.Reader, picture);
    }
    record.Failed.store(read ? 0 : 1, std::memory_order_release);
}

// The worker's loop: it sleeps while Done is set and loads when HandOver clears it. A new job or a
// kill may thus go unnoticed for about one IdleSleep.
template <class Info, void (*Load)(Info&)>
unsigned Serve(Info& record, unsigned exitCode)
{
    while (!Killed(record.Kill)) {
        if (record.Done.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(IdleSleep);
            continue;
        }
        NuHappensAfter(&record.Done);
        Load(record);
        NuHappensBefore(&record.Done);
        // Must come last. The release store makes the results and Failed visible to the thread
        // that sees Done set, and from then on the worker leaves the record alone.
        record.Done.store(1, std::memory_order_release);
    }
    return exitCode;
}

// The worker's results are the engine's once it has seen done set.
template <class Info>
bool IsDone(const Info& record)
{
    if (!record.Done.load(std::memory_order_acquire))
        return false;
    NuHappensAfter(&record.Done);
    return true;
}

} // namespace

LoadingFlags::LoadingFlags()
{
    for (const std::atomic<int>* flag : { &Done, &Kill, &Failed })
        NuAtomicVariable(flag, sizeof(*flag));
}

// HandOver passes the record as a void pointer, so this worker fits only entries of the sound
// table.
unsigned SoundWorker(void* record)
{
    return Serve<SoundLoadingInfo, LoadSound>(*static_cast<SoundLoadingInfo*>(record), SoundWorkerExitCode);
}

unsigned PictureWorker(void* record)
{
    return Serve<BitmapLoadingInfo, LoadPicture>(*static_cast<BitmapLoadingInfo*>(record), PictureWorkerExitCode);
}

// Clears the pointer after the release, so a second call on the same job does nothing.
void Discard(SoundJob& job)
{
    if (job.Reader)
        job.Reader->Release();
    job.Reader = nullptr;
}

void Discard(BitmapJob& job)
{
    if (job.Reader)
        job.Reader->Release();
    job.Reader = nullptr;
}

void DiscardResults(SoundLoadingInfo& record)
{
    Discard(record.Work);
    // Swapping with an empty vector frees the memory, which clear would keep.
    std::vector<uint8_t>().swap(record.Preloaded);
}

void DiscardResults(BitmapLoadingInfo& record)
{
    std::vector<uint32_t>().swap(record.Pixels);
    // The picture goes back through its reader, so this has to happen before Discard releases that
    // reader.
    if (record.Properties && record.Work.Reader)
        OXGiveBackReaderPicture(record.Work.Reader, record.Properties);
    record.Properties = nullptr;
    Discard(record.Work);
}

// Ends every worker and waits for it, so no thread outlives the record it works on.
template <class Info>
LoaderTable<Info>::~LoaderTable()
{
    for (auto& [key, entry] : m_Entries)
        EndEntry(entry);
}

// IDs can be reused, so the creation serial must match as well. Despite its name it may change the
// table: a stale entry is ended and removed, which can wait for its worker.
template <class Info>
typename LoaderTable<Info>::Entry* LoaderTable<Info>::Find(OXBehavior& behavior)
{
    auto found = m_Entries.find(Key(behavior.GetOXContext(), behavior.GetID()));
    if (found == m_Entries.end())
        return nullptr;
    if (found->second.BehaviorSerial == behavior.GetCreationSerial())
        return &found->second;
    // An entry of an earlier behaviour under a reused id.
    EndEntry(found->second);
    m_Entries.erase(found);
    return nullptr;
}

// Returns the behaviour's entry or makes a new one. The thread object is only prepared here;
// HandOver starts it with the first job.
template <class Info>
typename LoaderTable<Info>::Entry& LoaderTable<Info>::Open(OXBehavior& behavior, const char* threadName)
{
    if (Entry* existing = Find(behavior))
        return *existing;
    Entry& entry = m_Entries[Key(behavior.GetOXContext(), behavior.GetID())];
    entry.Context = behavior.GetOXContext();
    entry.BehaviorSerial = behavior.GetCreationSerial();
    entry.Thread = std::make_unique<NuThread>();
    entry.Thread->SetName(threadName);
    entry.Thread->SetPriority(0);
    entry.Record = std::make_unique<Info>();
    return entry;
}

template <class Info>
void LoaderTable<Info>::End(OXBehavior& behavior)
{
    auto found = m_Entries.find(Key(behavior.GetOXContext(), behavior.GetID()));
    if (found == m_Entries.end())
        return;
    EndEntry(found->second);
    m_Entries.erase(found);
}

// Ends the entries whose behaviour is gone or whose ID now belongs to another one.
template <class Info>
void LoaderTable<Info>::EndVanished()
{
    for (auto entry = m_Entries.begin(); entry != m_Entries.end();) {
        OXContext* context = entry->second.Context;
        // The context is checked first, because a closed one must not be dereferenced.
        OXObject* behavior = IsOpen(context) ? context->GetObjectA(entry->first.second) : nullptr;
        if (behavior && behavior->GetCreationSerial() == entry->second.BehaviorSerial) {
            ++entry;
            continue;
        }
        EndEntry(entry->second);
        entry = m_Entries.erase(entry);
    }
}

// The order matters: set Kill so that the worker leaves its loops, wait for it, and only then free
// the results, the record and any parked job.
template <class Info>
void LoaderTable<Info>::EndEntry(Entry& entry)
{
    if (entry.Record)
        entry.Record->Kill.store(1, std::memory_order_release);
    if (entry.Thread && entry.Thread->IsCreated())
        entry.Thread->Wait(nullptr, 0);
    entry.Thread.reset();
    if (entry.Record)
        DiscardResults(*entry.Record);
    entry.Record.reset();
    if (entry.Pending)
        Discard(*entry.Pending);
    entry.Pending.reset();
    entry.Awaiting = false;
}

// Gives the record to the worker. The worker must be idle or not yet started, since the old
// results are freed and the job replaced without a lock.
template <class Info>
void LoaderTable<Info>::HandOver(Entry& entry, typename Info::Job job, NuThreadFunction worker)
{
    Info& record = *entry.Record;
    DiscardResults(record);
    record.Work = std::move(job);
    // Relaxed order is enough here, because the release store to Done publishes these values along
    // with the job.
    record.Failed.store(0, std::memory_order_relaxed);
    record.Kill.store(0, std::memory_order_relaxed);
    NuHappensBefore(&record.Done);
    record.Done.store(0, std::memory_order_release);
    entry.Awaiting = true;
    // The thread is created for the first job and reused for later ones, which it notices through
    // Done.
    if (!entry.Thread->IsCreated() && !entry.Thread->CreateThread(worker, &record)) {
        // No thread to be had: the job ends as a failure.
        record.Failed.store(1, std::memory_order_relaxed);
        record.Done.store(1, std::memory_order_release);
    }
}

// Never blocks on a busy worker. Only the newest parked job is kept: if A is loading and B is
// parked, a new C replaces B, whose reader is released, and C runs after A.
template <class Info>
void LoaderTable<Info>::Start(Entry& entry, typename Info::Job job, NuThreadFunction worker)
{
    if (IsDone(*entry.Record)) {
        HandOver(entry, std::move(job), worker);
        return;
    }
    if (entry.Pending)
        Discard(*entry.Pending);
    entry.Pending = std::move(job);
}

// Returns true once for each job that ends with nothing parked behind it. If a job is parked, the
// finished result is dropped unreported and the parked one starts.
template <class Info>
bool LoaderTable<Info>::Finished(Entry& entry, NuThreadFunction worker)
{
    if (!entry.Awaiting || !IsDone(*entry.Record))
        return false;
    if (entry.Pending) {
        typename Info::Job pending = std::move(*entry.Pending);
        // Moving out does not empty Pending, so it is reset by hand. Discard is not called,
        // because the reader now belongs to the job being handed over.
        entry.Pending.reset();
        HandOver(entry, std::move(pending), worker);
        return false;
    }
    entry.Awaiting = false;
    return true;
}

// The member templates are defined in this source file, so these two instantiations are what other
// files can link against.
template class LoaderTable<SoundLoadingInfo>;
template class LoaderTable<BitmapLoadingInfo>;

// The table is built on the first call, and its destructor ends the remaining workers when the
// program exits.
LoaderTable<SoundLoadingInfo>& SoundLoaders()
{
    static LoaderTable<SoundLoadingInfo> table;
    return table;
}

LoaderTable<BitmapLoadingInfo>& PictureLoaders()
{
    static LoaderTable<BitmapLoadingInfo> table;
    return table;
}

void EndVanishedLoaders()
{
    SoundLoaders().EndVanished();
    PictureLoaders().EndVanished();
}
