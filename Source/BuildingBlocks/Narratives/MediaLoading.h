#pragma once
// The loading records of "Sound Load", "sprite Load" and "Texture Load",
// their workers, and the library's table of each behaviour's worker and
// record.
//
// A record goes between the engine thread and its worker by its done flag
// alone: the engine writes the job only while done is set (the worker
// idle) and clears it last, with release order; the worker reads the job
// after seeing done clear, writes the results and sets done last; the
// engine reads them after seeing done set. The kill flag goes to the
// worker, and the engine joins the worker before it frees the record.
//
// The engine resolves the file name and makes the reader before the
// hand-over: the worker only opens, reads and decodes (a picture into the
// slots' own pixel format), and touches no engine object. The table is the only owner of threads and records, keyed
// by the behaviour's id and the serial of its creation; the block's
// "Pointer" locals are never read, so a composition saved during a load
// brings back no pointer.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "NuThread.h"
#include "OXDefines.h"
#include "OXSoundManager.h"
#include "XString.h"

class OXBehavior;
class OXBitmapReader;
class OXContext;
class OXSoundReader;
struct OXBitmapProperties;

// Exit codes of the workers once told to end.
constexpr unsigned SoundWorkerExitCode = 0x1234;
constexpr unsigned PictureWorkerExitCode = 0x4321;

struct SoundJob
{
    XString FileName; // resolved against the sound paths
    OX_ID Sound = 0;
    uint32_t SoundSerial = 0;
    OXSoundReader* Reader = nullptr; // owned until the sound takes it
    int Streamed = 0;
    uint32_t StreamedBufferLength = 0; // milliseconds
    OXSourceSettings Settings;
    OXSource3DSettings Settings3D;
    int HasSettings = 0;
};

// The flags of a record: done set by the worker, cleared by the engine to
// hand a job over; kill set by the engine; failed set by the worker.
struct LoadingFlags
{
    LoadingFlags();
    LoadingFlags(const LoadingFlags&) = delete;
    LoadingFlags& operator=(const LoadingFlags&) = delete;

    std::atomic<int> Done{ 1 };
    std::atomic<int> Kill{ 0 };
    std::atomic<int> Failed{ 0 };
};

struct SoundLoadingInfo : LoadingFlags
{
    using Job = SoundJob;
    SoundJob Work;
    // The whole sound, or the first streaming buffer of it.
    std::vector<uint8_t> Preloaded;
};

struct BitmapJob
{
    XString FileName; // resolved against the bitmap paths
    int Slot = 0;
    OX_ID Target = 0;
    uint32_t TargetSerial = 0;
    OXBitmapReader* Reader = nullptr; // owned
};

struct BitmapLoadingInfo : LoadingFlags
{
    using Job = BitmapJob;
    BitmapJob Work;
    OXBitmapProperties* Properties = nullptr; // the reader's; its pixels given back once converted
    // The picture in the slots' own format, 32-bit ARGB, opaque where the
    // file has no alpha: the engine thread only copies it.
    std::vector<uint32_t> Pixels;
    int Width = 0;
    int Height = 0;
};

unsigned SoundWorker(void* record);
unsigned PictureWorker(void* record);

// What a job leaves behind (reader, decoded data) is given back.
void Discard(SoundJob& job);
void Discard(BitmapJob& job);
void DiscardResults(SoundLoadingInfo& record);
void DiscardResults(BitmapLoadingInfo& record);

template <class Info>
class LoaderTable
{
public:
    struct Entry
    {
        OXContext* Context = nullptr;
        uint32_t BehaviorSerial = 0;
        std::unique_ptr<NuThread> Thread;
        std::unique_ptr<Info> Record;
        // The newest job asked for while the worker was busy.
        std::optional<typename Info::Job> Pending;
        // A job was handed over and its result not reported yet.
        bool Awaiting = false;
    };

    LoaderTable() = default;
    LoaderTable(const LoaderTable&) = delete;
    LoaderTable& operator=(const LoaderTable&) = delete;
    // The library unloads: no worker may outlive its code.
    ~LoaderTable();

    // The behaviour's entry; null without one.
    Entry* Find(OXBehavior& behavior);
    // The behaviour's entry with a thread of that name, made when missing.
    Entry& Open(OXBehavior& behavior, const char* threadName);
    // Kills and joins the worker and frees the record; nothing without one.
    void End(OXBehavior& behavior);
    // Ends the entries of behaviours that are gone and of closed contexts.
    void EndVanished();

    // Hands the job to the worker, starting it, or keeps it while the
    // worker is busy; a job waiting already is dropped.
    void Start(Entry& entry, typename Info::Job job, NuThreadFunction worker);
    // Whether a finished job is there to report. A job that waited meanwhile
    // takes the worker instead and the finished one is dropped.
    bool Finished(Entry& entry, NuThreadFunction worker);

private:
    using Key = std::pair<OXContext*, OX_ID>;
    void EndEntry(Entry& entry);
    void HandOver(Entry& entry, typename Info::Job job, NuThreadFunction worker);

    std::map<Key, Entry> m_Entries;
};

LoaderTable<SoundLoadingInfo>& SoundLoaders();
LoaderTable<BitmapLoadingInfo>& PictureLoaders();
// Every loading block's start and poll: the workers of vanished behaviours end.
void EndVanishedLoaders();
