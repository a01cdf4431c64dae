// "sprite Load" and "Texture Load": a picture file into a slot of a sprite
// or a texture, at once or by a worker of the behaviour's own that reads and
// decodes it; the slot is made and filled on the engine thread when the
// worker reports.
#include <cstring>
#include <memory>

#include "MediaLoading.h"
#include "NarrativesBlocks.h"
#include "NuBlitEngine.h"
#include "OXBitmapHelpers.h"
#include "OXBitmapReader.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXSprite.h"
#include "OXTexture.h"
#include "OXUtilities.h"

namespace {

// Fills one slot of a sprite or texture from a picture file. RunPictureLoad wraps the target in a
// PictureSlots, so both kinds share the code after it. Without the thread setting, the load and
// its output happen in the same run. With it, a job goes to a loader kept for this behaviour in
// PictureLoaders, and the block runs again each frame until the worker has finished and Complete
// can write the slot. The kill pin, a detach or a reset ends the loader.
enum PictureLoadPin { On, KillThread };
enum PictureLoadOutput { Loaded, Error };
enum PictureLoadInput { File, Slot };
// UseThreadSetting has to stay at index 2, the place of the setting after the two pointer locals
// in the prototype.
enum PictureLoadLocal { ThreadLocal, InfoLocal, UseThreadSetting };

constexpr uint32_t LoaderBehaviorFlags = 0x01040000;
constexpr uint32_t LoaderCallbackMask = 0x1808;

// The slot operations of the target, a sprite or a texture.
class PictureSlots
{
public:
    // Needed because SlotsOf hands the wrappers out as unique pointers to this base, which delete
    // through it.
    virtual ~PictureSlots() = default;
    virtual int LoadImage(const char* fileName, int slot) = 0;
    virtual int GetSlotCount() = 0;
    virtual void SetSlotCount(int count) = 0;
    // Zero means failure, on which Complete puts the slot count back.
    virtual int CreateImage(int width, int height, int slot) = 0;
    virtual uint8_t* LockSurfacePtr(int slot) = 0;
    virtual void Describe(NuImageDescEx& desc) = 0;
    virtual void SetSlotFileName(int slot, const char* fileName) = 0;
    virtual void SetSaveFormat(OXBitmapProperties* format) = 0;
    virtual void FreeVideoMemory() = 0;
};

// Forwards to the sprite, which it refers to and does not own, so a wrapper must not outlive its
// sprite. New images are asked for at 32 bits per pixel.
class SpriteSlots final : public PictureSlots
{
public:
    explicit SpriteSlots(OXSprite& sprite) : m_Sprite(sprite) {}
    int LoadImage(const char* fileName, int slot) override { return m_Sprite.LoadImage(fileName, slot); }
    int GetSlotCount() override { return m_Sprite.GetSlotCount(); }
    void SetSlotCount(int count) override { m_Sprite.SetSlotCount(count); }
    int CreateImage(int width, int height, int slot) override { return m_Sprite.CreateImage(width, height, 32, slot); }
    uint8_t* LockSurfacePtr(int slot) override { return m_Sprite.LockSurfacePtr(slot); }
    void Describe(NuImageDescEx& desc) override { m_Sprite.GetSystemTextureDesc(desc); }
    void SetSlotFileName(int slot, const char* fileName) override { m_Sprite.SetSlotFileName(slot, fileName); }
    void SetSaveFormat(OXBitmapProperties* format) override { m_Sprite.SetSaveFormat(format); }
    void FreeVideoMemory() override { m_Sprite.FreeVideoMemory(); }

private:
    OXSprite& m_Sprite;
};

// The texture counterpart, with the same lifetime rule; its pixel layout comes from GetImageDesc.
class TextureSlots final : public PictureSlots
{
public:
    explicit TextureSlots(OXTexture& texture) : m_Texture(texture) {}
    int LoadImage(const char* fileName, int slot) override { return m_Texture.LoadImage(fileName, slot); }
    int GetSlotCount() override { return m_Texture.GetSlotCount(); }
    void SetSlotCount(int count) override { m_Texture.SetSlotCount(count); }
    int CreateImage(int width, int height, int slot) override { return m_Texture.CreateImage(width, height, 32, slot); }
    uint8_t* LockSurfacePtr(int slot) override { return m_Texture.LockSurfacePtr(slot); }
    void Describe(NuImageDescEx& desc) override { m_Texture.GetImageDesc(desc); }
    void SetSlotFileName(int slot, const char* fileName) override { m_Texture.SetSlotFileName(slot, fileName); }
    void SetSaveFormat(OXBitmapProperties* format) override { m_Texture.SetSaveFormat(format); }
    void FreeVideoMemory() override { m_Texture.FreeVideoMemory(); }

private:
    OXTexture& m_Texture;
};

struct PictureKind
{
    OX_CLASSID TargetClass;
    const char* ThreadName;
    // An empty name fails before any load is tried.
    bool RefusesEmptyName;
};

constexpr PictureKind SpriteKind{ OXSprite::ClassID, "spriteLoader", false };
// In a load at once, an empty name ends the texture block in Error, whereas the sprite block hands
// it to LoadImage and goes by the result.
constexpr PictureKind TextureKind{ OXCID_TEXTURE, "TextureLoader", true };

std::unique_ptr<PictureSlots> SlotsOf(OXObject* object)
{
    if (!object)
        return nullptr;
    if (OXSprite* sprite = OXSprite::Cast(object))
        return std::make_unique<SpriteSlots>(*sprite);
    if (OXIsChildClassOf(object, OXCID_TEXTURE))
        if (auto* texture = dynamic_cast<OXTexture*>(object))
            return std::make_unique<TextureSlots>(*texture);
    return nullptr;
}

// Checks the block's own class before wrapping, so a target of the other kind is refused although
// SlotsOf would wrap it.
std::unique_ptr<PictureSlots> TargetSlots(OXObject* object, const PictureKind& kind)
{
    return object && OXIsChildClassOf(object, kind.TargetClass) ? SlotsOf(object) : nullptr;
}

// Without a path manager the name goes on as it was typed.
XString ResolvedName(BlockAccess& block)
{
    XString name(block.TextInput(File).c_str());
    if (OXPathManager* paths = block.Context() ? block.Context()->GetPathManager() : nullptr)
        paths->ResolveFileName(name, OX_BITMAP_PATH_IDX);
    return name;
}

// Behaviours saved without the setting load at once.
bool UsesThread(const BlockAccess& block)
{
    // The setting is local 2, so at least three locals must exist before it is read.
    return block.Behavior().GetLocalParameterCount() > UseThreadSetting && block.BoolLocal(UseThreadSetting, false);
}

int LoadAtOnce(BlockAccess& block, PictureSlots& slots, const PictureKind& kind)
{
    block.Consume(On);
    if (kind.RefusesEmptyName && block.TextInput(File).empty()) {
        block.Fire(Error);
        return BlockAccess::Done;
    }
    const XString name = ResolvedName(block);
    block.Fire(slots.LoadImage(name.CStr(), block.Input<int>(Slot, 0)) ? Loaded : Error);
    return BlockAccess::Done;
}

// Packs what the worker needs into a job. The target is noted by id and serial instead of by
// pointer, because it may be destroyed while the worker runs; Poll looks it up again. The reader
// is picked by file extension before the worker starts. Returning ActivateNextFrame is what brings
// the block back to poll.
int StartAsynchronousLoad(BlockAccess& block, OXObject& target, const PictureKind& kind)
{
    block.Consume(On);
    BitmapJob job;
    job.FileName = ResolvedName(block);
    job.Target = target.GetID();
    job.TargetSerial = target.GetCreationSerial();
    job.Slot = block.Input<int>(Slot, 0);
    if (OXPluginManager* plugins = OXGetPluginManager())
        job.Reader = plugins->GetBitmapReader(OXFileExtension::FromFileName(job.FileName.CStr()));
    auto& loaders = PictureLoaders();
    loaders.Start(loaders.Open(block.Behavior(), kind.ThreadName), std::move(job), PictureWorker);
    return BlockAccess::ActivateNextFrame;
}

// True for 32 bits with alpha in the top byte, then red, green and blue, and no palette, the
// format CopyPixels can copy without conversion.
bool IsArgb32(const NuImageDescEx& desc)
{
    return desc.BitsPerPixel == 32 && desc.AlphaMask == 0xFF000000u && desc.RedMask == 0xFF0000u &&
           desc.GreenMask == 0xFF00u && desc.BlueMask == 0xFFu && desc.PaletteEntries == 0;
}

// Rows copied as they are into a destination of the same format; the
// blitter, whose one lock every blit of the process takes, converts into
// any other.
void CopyPixels(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    // The direct copy needs the same size and a destination row at least as long as the source
    // row; otherwise a copied row would run past its end.
    if (!IsArgb32(destination) || destination.Width != source.Width || destination.Height != source.Height ||
        destination.BytesPerLine < source.BytesPerLine) {
        NuDoBlit(source, destination);
        return;
    }
    // Rows go one by one because the row lengths may differ. With 400 byte source rows and 512
    // byte destination rows, row 3 is read at 1200 and written at 1536, and the last 112 bytes of
    // the destination row stay untouched. The casts keep the offsets from overflowing an int on
    // big pictures.
    for (int row = 0; row < source.Height; ++row)
        std::memcpy(destination.Image + static_cast<size_t>(row) * destination.BytesPerLine,
                    source.Image + static_cast<size_t>(row) * source.BytesPerLine,
                    static_cast<size_t>(source.BytesPerLine));
}

// The slot made and filled from the picture the worker read and converted.
bool Complete(PictureSlots& slots, BitmapLoadingInfo& record)
{
    const BitmapJob& job = record.Work;
    const int slot = job.Slot;
    // Kept so that a failed CreateImage can undo the growth: for slot 5 of a target with 3 slots,
    // the count goes to 6 and back to 3.
    const int count = slots.GetSlotCount();
    if (slot < 0)
        return false;
    if (slot >= count)
        slots.SetSlotCount(slot + 1);
    if (!slots.CreateImage(record.Width, record.Height, slot)) {
        slots.SetSlotCount(count);
        return false;
    }
    uint8_t* pixels = slots.LockSurfacePtr(slot);
    if (!pixels)
        return false;
    NuImageDescEx destination;
    slots.Describe(destination);
    destination.Image = pixels;
    NuImageDescEx source = NuArgb32ImageDesc(record.Width, record.Height);
    // Points into the record's own buffer, which therefore has to live until CopyPixels returns.
    source.Image = reinterpret_cast<uint8_t*>(record.Pixels.data());
    CopyPixels(source, destination);
    slots.SetSlotFileName(slot, job.FileName.CStr());
    slots.SetSaveFormat(record.Properties);
    slots.FreeVideoMemory();
    return true;
}

int Poll(BlockAccess& block)
{
    if (!UsesThread(block))
        return BlockAccess::ActivateNextFrame;
    auto& loaders = PictureLoaders();
    auto* entry = loaders.Find(block.Behavior());
    // Until the worker has finished, the block asks for another frame and leaves the record alone.
    if (!entry || !loaders.Finished(*entry, PictureWorker))
        return BlockAccess::ActivateNextFrame;
    BitmapLoadingInfo& record = *entry->Record;
    bool loaded = false;
    if (!record.Failed.load(std::memory_order_acquire) && record.Properties) {
        // The target is the one noted at the start, not the one the block points to now. If it is
        // gone, or its id names a newer object with another serial, the block ends in Error.
        OXObject* object = block.Context()->GetObjectA(record.Work.Target);
        if (object && object->GetCreationSerial() == record.Work.TargetSerial)
            if (std::unique_ptr<PictureSlots> slots = SlotsOf(object))
                loaded = Complete(*slots, record);
    }
    // Has to follow Complete, which still reads the pixels and properties of the record.
    DiscardResults(record);
    block.Fire(loaded ? Loaded : Error);
    return BlockAccess::Done;
}

// A missing or wrong target ends in Error, on polling runs too. On is looked at before the kill
// pin, and with neither active the run is a poll.
int RunPictureLoad(const OXBehaviorContext& context, const PictureKind& kind)
{
    BlockAccess block(context);
    OXObject* target = block.TargetObject();
    std::unique_ptr<PictureSlots> slots = TargetSlots(target, kind);
    if (!slots || !block.Context()) {
        block.Fire(Error);
        return BlockAccess::ParameterError;
    }
    const bool asynchronous = UsesThread(block);
    if (block.IsActive(On)) {
        if (!asynchronous)
            return LoadAtOnce(block, *slots, kind);
        EndVanishedLoaders();
        return StartAsynchronousLoad(block, *target, kind);
    }
    if (block.IsActive(KillThread)) {
        block.Consume(KillThread);
        // Ends the loader and fires neither output.
        PictureLoaders().End(block.Behavior());
        return BlockAccess::Done;
    }
    EndVanishedLoaders();
    return Poll(block);
}

// The engine's function type takes the context alone, so these two supply the kind.
int RunSpriteLoad(const OXBehaviorContext& context) { return RunPictureLoad(context, SpriteKind); }
int RunTextureLoad(const OXBehaviorContext& context) { return RunPictureLoad(context, TextureKind); }

int PictureLoadCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    switch (context.CallbackMessage) {
    case OXCB_DETACH:
    case OXCB_RESET:
        // A behaviour with fewer than two locals is passed over.
        if (behavior.GetLocalParameterCount() > InfoLocal)
            PictureLoaders().End(behavior);
        break;
    // Keeps the pins in step with the setting. Testing the count first means that a second edit
    // with the same setting adds or deletes nothing.
    case OXCB_SETTINGSEDITED: {
        BlockAccess block(context);
        const bool asynchronous = UsesThread(block);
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

// Shared by both blocks, which differ in their names and run function. Kill Thread is not declared
// here; the callback adds it when the thread setting is switched on. The lambda captures by
// reference, so it must run before this function returns.
OXERROR MakePictureLoadPrototype(OXBehaviorPrototype** result, const char* name, const char* fileName,
                                 const char* threadLocal, OXBehaviorFunction function)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Loaded");
        prototype.DeclareOutput("Error");
        prototype.DeclareInParameter(fileName, OXTYPE_STRING);
        prototype.DeclareInParameter("Slot", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(threadLocal, OXTYPE_POINTER);
        prototype.DeclareLocalParameter("Loading Info", OXTYPE_POINTER);
        prototype.DeclareSetting("Use Thread", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(LoaderBehaviorFlags);
        prototype.SetFunction(function);
        prototype.SetBehaviorCallbackFct(PictureLoadCallback, LoaderCallbackMask);
    });
}

} // namespace

OXERROR CreateSpriteLoadPrototype(OXBehaviorPrototype** result)
{
    return MakePictureLoadPrototype(result, "sprite Load", "sprite File", "Loading sprite Thread", RunSpriteLoad);
}

OXERROR CreateTextureLoadPrototype(OXBehaviorPrototype** result)
{
    return MakePictureLoadPrototype(result, "Texture Load", "Texture File", "Loading Texture Thread", RunTextureLoad);
}
