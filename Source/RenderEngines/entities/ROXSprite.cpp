/*
 * Keeps a 2D sprite's system-memory images in step with the object a rasterizer context draws.
 * Creating, loading or taking over images fits the sprite to them and drops the device object when
 * the dimensions have changed. Draw makes a missing device object through SystemToVideoMemoryOn,
 * which hands over to Restore for the upload, while OX_BITMAPDATA_CHANGED marks pixels still
 * waiting for one. The context last used is remembered in m_RasterizerContext, and freeing,
 * restoring and the format queries work on that one. Save and Load carry the images and their
 * settings through sections of a state chunk.
 */
#include "ROXSprite.h"

#include <cstring>
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXPathManager.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "OXRasterizerEnums.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXVideoFormat.h"

namespace {

// These values mark sections inside stored chunks, so changing one makes existing data unreadable.
// TransparencyIdentifier and CurrentSlotIdentifier also serve as bits of the flags given to Save
// when there is no file.
constexpr uint32_t MovieIdentifier = 0x00200000;
constexpr uint32_t EncodedImagesIdentifier = 0x10000000;
constexpr uint32_t RawImagesIdentifier = 0x00800000;
constexpr uint32_t FileNamesIdentifier = 0x00400000;
constexpr uint32_t OlderRawImagesIdentifier = 0x00040000;
constexpr uint32_t TransparencyIdentifier = 0x00020000;
constexpr uint32_t CurrentSlotIdentifier = 0x00010000;
constexpr uint32_t SaveOptionsIdentifier = 0x20000000;
constexpr uint32_t SourceSpriteIdentifier = 0x00080000;

constexpr uint32_t DumpIdentifiers[4] = { MovieIdentifier, EncodedImagesIdentifier, RawImagesIdentifier,
                                          FileNamesIdentifier };
// The first four entries match DumpIdentifiers. The fifth is accepted on reading but is not among
// those handed to the writer.
constexpr uint32_t ReadIdentifiers[5] = { MovieIdentifier, EncodedImagesIdentifier, RawImagesIdentifier,
                                          FileNamesIdentifier, OlderRawImagesIdentifier };

// The save-format buffer is applied only from data versions above this one.
constexpr int16_t LastVersionWithoutSaveFormat = 6;
constexpr uint32_t VideoSpriteFlags = 0x1C81;
// Draw treats a format numbered below this one as uncompressed, so the test depends on the order
// of the enumeration.
constexpr int FirstCompressedFormat = _DXT1;
constexpr int BitmapPathCategory = 0;
constexpr uint32_t AlphaNotEqual = 6;
// A fixed figure, not a sizeof: a new member does not change what GetMemoryOccupation reports.
constexpr int SpriteMemoryOccupation = 96;

OXRasterizerContext* RasterizerContextOf(OXRenderContext* renderContext)
{
    // A failed cast ends as null, which callers take as having no device: Draw returns an error
    // code, SystemToVideoMemory and CopyContext return 0.
    ROXRenderContext* context = ROXRenderContext::Cast(renderContext);
    return context ? context->GetRasterizerContext() : nullptr;
}

ROXRenderManager* RenderManagerOf(OXContext* context)
{
    // The cast is unchecked, so the context's render manager has to be a ROXRenderManager.
    return context ? static_cast<ROXRenderManager*>(context->GetRenderManager()) : nullptr;
}

} // namespace

// OXRenderObject is a virtual base, so the most derived class constructs it; the initialiser
// inside ROX2dEntity is not the one that runs for a ROXSprite.
ROXSprite::ROXSprite(OXContext* context, const char* name) : OXRenderObject(context, name), ROX2dEntity(context, name)
{
    m_SourceRect = NuRect();
    // The index names this sprite's object in the rasterizer contexts. Without a render manager it
    // stays 0, and the destructor then has nothing to give back.
    if (ROXRenderManager* renderManager = RenderManagerOf(m_Context)) {
        m_DesiredVideoFormat =
            static_cast<NU_PIXELFORMAT>(renderManager->GetRenderOption(ROX_OPTION_SPRITEVIDEOFORMAT));
        m_ObjectIndex = renderManager->CreateObjectIndex(OX_RASTERIZER_OBJ_SPRITE);
    }
}

ROXSprite::~ROXSprite()
{
    // The index goes to the next sprite: its device object must not outlive this one.
    FreeVideoMemory();
    if (m_ObjectIndex != 0)
        if (ROXRenderManager* renderManager = RenderManagerOf(m_Context))
            renderManager->ReleaseObjectIndex(m_ObjectIndex, OX_RASTERIZER_OBJ_SPRITE);
}

OXObject* ROXSprite::CreateInstance(OXContext* context) { return new (std::nothrow) ROXSprite(context); }

void ROXSprite::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x577E2EA8, 0x5B901969));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

const char* ROXSprite::GetDependencies(int, int) { return nullptr; }

int ROXSprite::GetDependenciesCount(int) { return 0; }

ROXSprite* ROXSprite::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXSprite>(object) : nullptr;
}

int ROXSprite::GetMemoryOccupation() { return ROX2dEntity::GetMemoryOccupation() + SpriteMemoryOccupation; }

NuRect ROXSprite::SourceExtent()
{
    return NuRect(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height));
}

void ROXSprite::RestoreInitialSize()
{
    // The top left corner stays where it is: a 64 by 32 image at (10, 20) ends at (74, 52).
    m_Rect.right = m_Rect.left + static_cast<float>(m_Width);
    m_Rect.bottom = m_Rect.top + static_cast<float>(m_Height);
}

// ---------------------------------------------------------------------------
// Images

void ROXSprite::FreeVideoMemoryIfResized(int oldWidth, int oldHeight)
{
    // Call it once m_Width and m_Height hold the new values. A device object has the dimensions it
    // was created with, so another size needs a new one; with the size unchanged it is kept and
    // the next upload overwrites its pixels.
    if (oldWidth != m_Width || oldHeight != m_Height)
        FreeVideoMemory();
}

int ROXSprite::CreateImage(int width, int height, int bitsPerPixel, int slot)
{
    // Read before the base call, which sets the new size. The failure branch compares as well, in
    // case the size moved before the call gave up.
    const int oldWidth = m_Width;
    const int oldHeight = m_Height;
    if (!OXBitmapData::CreateImage(width, height, bitsPerPixel, slot)) {
        FreeVideoMemoryIfResized(oldWidth, oldHeight);
        return 0;
    }
    SetSize(Nu2DVector(static_cast<float>(m_Width), static_cast<float>(m_Height)), 0, 0);
    m_SourceRect = NuRect(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height));
    FreeVideoMemoryIfResized(oldWidth, oldHeight);
    return 1;
}

int ROXSprite::LoadImage(const char* fileName, int slot)
{
    if (!fileName)
        return 0;
    const int oldWidth = m_Width;
    const int oldHeight = m_Height;
    // The path manager rewrites this copy, so fileName still holds what the caller passed.
    XString resolved(fileName);
    if (OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr)
        paths->ResolveFileName(resolved, BitmapPathCategory);
    const int loaded = LoadSlotImage(resolved.CStr(), slot);
    if (loaded) {
        SetSize(Nu2DVector(static_cast<float>(m_Width), static_cast<float>(m_Height)), 0, 0);
        // Loading a later slot leaves the source rectangle alone, so a part of the image chosen
        // earlier survives. The sprite's size, by contrast, follows the image whichever slot is
        // loaded.
        if (slot == 0)
            m_SourceRect = NuRect(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height));
    } else {
        // A failed load still records the name, as given and not as resolved, so the slot keeps
        // its reference to the file. The return value stays 0.
        OXBitmapData::SetSlotFileName(slot, fileName);
    }
    FreeVideoMemoryIfResized(oldWidth, oldHeight);
    return loaded;
}

int ROXSprite::SaveImage(const char* fileName, int slot, int useFormat)
{
    return OXBitmapData::SaveImage(fileName, slot, useFormat);
}

int ROXSprite::LoadMovie(const char* fileName)
{
    if (!fileName)
        return 0;
    const int oldWidth = m_Width;
    const int oldHeight = m_Height;
    XString resolved(fileName);
    if (OXPathManager* paths = m_Context ? m_Context->GetPathManager() : nullptr)
        paths->ResolveFileName(resolved, BitmapPathCategory);
    if (!LoadMovieFile(resolved.CStr()))
        return 0;
    SetSize(Nu2DVector(static_cast<float>(m_Width), static_cast<float>(m_Height)), 0, 0);
    m_SourceRect = NuRect(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height));
    FreeVideoMemoryIfResized(oldWidth, oldHeight);
    return 1;
}

void ROXSprite::TakeOverImage(ROXSprite* source)
{
    // Copy and Load pass the result of Cast straight in, so null has to be harmless. Taking over
    // from itself would clear the slots before they were read.
    if (!source || source == this)
        return;
    const int oldWidth = m_Width;
    const int oldHeight = m_Height;
    const char* movie = source->OXBitmapData::GetMovieFileName();
    if (movie && movie[0]) {
        // The movie is opened again from its file name; the two sprites do not share the source's
        // reader.
        LoadMovieFile(movie);
    } else {
        // Pixels of the old size must not outlive the new one.
        ReleaseMovie();
        OXBitmapData::SetSlotCount(0);
    }
    OXBitmapData::SetSaveFormat(source->m_SaveProperties);
    // The size has to be in place before the slots are filled: the byte count and the CreateImage
    // calls below are derived from it.
    m_Width = source->m_Width;
    m_Height = source->m_Height;
    m_BitmapFlags = source->m_BitmapFlags;
    m_TransColor = source->m_TransColor;
    m_SaveOptions = source->m_SaveOptions;
    m_PickThreshold = source->m_PickThreshold;
    m_DesiredVideoFormat = source->m_DesiredVideoFormat;
    OXBitmapData::SetSlotCount(source->OXBitmapData::GetSlotCount());
    // Four bytes a pixel, widened to size_t before multiplying so that large images do not
    // overflow an int: 256 by 128 gives 131072. An empty size gives 0, which skips the pixels but
    // still copies the file names.
    const size_t byteCount = m_Width > 0 && m_Height > 0 ? static_cast<size_t>(m_Width) * m_Height * 4 : 0;
    for (int slot = 0; slot < source->OXBitmapData::GetSlotCount(); ++slot) {
        const OXBitmapSlot* from = source->m_Slots[slot];
        // The base version is named on purpose. ROXSprite::CreateImage would also reset the
        // sprite's size and source rectangle for each slot copied.
        if (from && from->m_DataBuffer && byteCount && OXBitmapData::CreateImage(m_Width, m_Height, 32, slot))
            std::memcpy(m_Slots[slot]->m_DataBuffer, from->m_DataBuffer, byteCount);
        OXBitmapData::SetSlotFileName(slot, source->OXBitmapData::GetSlotFileName(slot));
    }
    // With a movie open the current slot is left alone. Otherwise the source's slot is adopted if
    // it exists here too.
    if (!m_MovieInfo && source->m_CurrentSlot >= 0 && source->m_CurrentSlot < m_Slots.Size())
        m_CurrentSlot = source->m_CurrentSlot;
    // When the size is unchanged the old device object survives, and this flag is what makes the
    // next Draw replace its pixels.
    m_BitmapFlags |= OX_BITMAPDATA_CHANGED;
    FreeVideoMemoryIfResized(oldWidth, oldHeight);
}

// ---------------------------------------------------------------------------
// Video copy

int ROXSprite::Draw(OXRenderContext* renderContext)
{
    if (m_BitmapFlags & OX_BITMAPDATA_INVALID)
        return OXERR_INVALIDPARAMETER;
    OXRasterizerContext* rasterizerContext = RasterizerContextOf(renderContext);
    if (!rasterizerContext)
        return OXERR_NORASTERIZERCONTEXT;
    // Has to be set before the calls below, since Restore uploads through this member and takes no
    // context of its own.
    m_RasterizerContext = rasterizerContext;
    const OXSpriteDesc* device = rasterizerContext->GetSpriteData(m_ObjectIndex);
    if (!device) {
        // Once the object is created this call runs Restore, which clears the changed flag, so the
        // check further down does not upload a second time.
        SystemToVideoMemoryOn(rasterizerContext, 0);
    } else if (!device->Format.AlphaMask && NuImageDesc2PixelFormat(device->Format) < FirstCompressedFormat &&
               IsTransparent()) {
        // The copy cannot hold the colour key's transparency: made again.
        rasterizerContext->DeleteObject(m_ObjectIndex, OX_RASTERIZER_OBJ_SPRITE);
        // The description in device belonged to the object just deleted; nothing below may read
        // it.
        SystemToVideoMemoryOn(rasterizerContext, 0);
    }
    // Reached with an existing object whose pixels are out of date, for example after a same-size
    // image was taken over.
    if (m_BitmapFlags & OX_BITMAPDATA_CHANGED)
        Restore(0);
    if (IsTransparent()) {
        // With a reference of 0 and a not-equal comparison, a pixel of alpha 0 is dropped and
        // alpha 1 to 255 is drawn.
        rasterizerContext->SetRenderState(NU_RS_ALPHAREF, 0);
        rasterizerContext->SetRenderState(NU_RS_ALPHAFUNC, AlphaNotEqual);
        rasterizerContext->SetRenderState(NU_RS_ALPHATESTENABLE, 1);
    } else {
        // Render states persist between draws, so an opaque sprite has to switch off the test a
        // transparent one left on.
        rasterizerContext->SetRenderState(NU_RS_ALPHATESTENABLE, 0);
    }
    // DrawSprite takes pointers; it is given copies so that the sprite's own clipped rectangles
    // stay as they are.
    NuRect source = m_ClippedSourceRect;
    NuRect destination = m_ClippedRect;
    return rasterizerContext->DrawSprite(m_ObjectIndex, &source, &destination);
}

int ROXSprite::SystemToVideoMemory(OXRenderContext* renderContext, int restoreArgument)
{
    return SystemToVideoMemoryOn(RasterizerContextOf(renderContext), restoreArgument);
}

int ROXSprite::SystemToVideoMemoryOn(OXRasterizerContext* rasterizerContext, int restoreArgument)
{
    if ((m_BitmapFlags & OX_BITMAPDATA_INVALID) || !rasterizerContext)
        return 0;
    m_RasterizerContext = rasterizerContext;

    OXTextureDesc desc;
    desc.Flags = VideoSpriteFlags;
    NuImageDescEx& format = desc.Format;
    NuPixelFormat2ImageDesc(m_DesiredVideoFormat, format);
    // A transparent sprite needs alpha bits, so the driver's nearest format with alpha replaces
    // the desired one. If there is none, the desired format stands. The sprite's own dimensions
    // are not taken from that entry; they are filled in below.
    if (IsTransparent() && rasterizerContext->m_Driver)
        if (const OXTextureDesc* nearest =
                ROXNearestAlphaFormat(rasterizerContext->m_Driver->m_TextureFormats, format.BitsPerPixel)) {
            format.BitsPerPixel = nearest->Format.BitsPerPixel;
            format.RedMask = nearest->Format.RedMask;
            format.GreenMask = nearest->Format.GreenMask;
            format.BlueMask = nearest->Format.BlueMask;
            format.AlphaMask = nearest->Format.AlphaMask;
        }
    // Runs last, so it also overrides the alpha format chosen above. The masks split 16 bits into
    // one of alpha and five for each colour.
    if (m_DesiredVideoFormat == UNKNOWN_PF) {
        format.BitsPerPixel = 16;
        format.AlphaMask = 0x8000;
        format.RedMask = 0x7C00;
        format.GreenMask = 0x03E0;
        format.BlueMask = 0x001F;
    }
    format.Size = sizeof(NuImageDescEx);
    format.Width = m_Width;
    format.Height = m_Height;
    // On failure nothing is uploaded and the changed flag keeps its state.
    if (!rasterizerContext->CreateObject(m_ObjectIndex, OX_RASTERIZER_OBJ_SPRITE, &desc))
        return 0;
    return Restore(restoreArgument);
}

int ROXSprite::Restore(int)
{
    // Needs a context remembered by Draw or SystemToVideoMemory. The argument is unnamed and has
    // no effect, so the restoreArgument passed down to here changes nothing.
    if (!m_RasterizerContext || (m_BitmapFlags & OX_BITMAPDATA_INVALID))
        return 0;
    m_BitmapFlags &= ~OX_BITMAPDATA_CHANGED;
    const NuImageDescEx image = SlotDesc(ResolveSlot(-1));
    // The draw tests alpha, not colour, so the colour key has to become alpha before the upload. A
    // slot without pixels has no Image and skips the step.
    if (IsTransparent() && image.Image)
        SetAlphaForTransparentColor(image);
    return m_RasterizerContext->LoadSprite(m_ObjectIndex, image);
}

int ROXSprite::FreeVideoMemory()
{
    // Without a remembered context there is nothing to delete. After a deletion the context stays
    // remembered, so whether a copy exists has to be asked of GetSpriteData, as IsInVideoMemory
    // does.
    if (!m_RasterizerContext)
        return 0;
    return m_RasterizerContext->DeleteObject(m_ObjectIndex, OX_RASTERIZER_OBJ_SPRITE) ? 1 : 0;
}

int ROXSprite::IsInVideoMemory()
{
    return m_RasterizerContext && m_RasterizerContext->GetSpriteData(m_ObjectIndex) ? 1 : 0;
}

int ROXSprite::CopyContext(OXRenderContext* renderContext, NuRect* source, NuRect* destination)
{
    OXRasterizerContext* rasterizerContext = RasterizerContextOf(renderContext);
    if (!rasterizerContext)
        return 0;
    // Writes into the sprite's device object in the context passed in, not the remembered one. The
    // images in system memory are left alone, so a later Restore uploads them over the result.
    return rasterizerContext->CopyToTexture(m_ObjectIndex, source, destination, 0) ? 1 : 0;
}

int ROXSprite::GetVideoTextureDesc(OXTextureDesc& desc)
{
    const OXSpriteDesc* device = m_RasterizerContext ? m_RasterizerContext->GetSpriteData(m_ObjectIndex) : nullptr;
    // On 0 the caller's desc has not been touched.
    if (!device)
        return 0;
    desc.Flags = device->Flags;
    desc.Format = device->Format;
    desc.MipMapCount = device->MipMapCount;
    return 1;
}

NU_PIXELFORMAT ROXSprite::GetVideoPixelFormat()
{
    const OXSpriteDesc* device = m_RasterizerContext ? m_RasterizerContext->GetSpriteData(m_ObjectIndex) : nullptr;
    return device ? NuImageDesc2PixelFormat(device->Format) : UNKNOWN_PF;
}

void ROXSprite::SetDesiredVideoFormat(NU_PIXELFORMAT format)
{
    if (format == m_DesiredVideoFormat)
        return;
    m_DesiredVideoFormat = format;
    // The format is fixed when the device object is created, so the old object goes and the next
    // Draw creates one in the new format.
    FreeVideoMemory();
}

// ---------------------------------------------------------------------------
// Copy, dependencies and persistence

OXERROR ROXSprite::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX2dEntity::Copy(source, context);
    if (error != OX_OK)
        return error;
    TakeOverImage(Cast(&source));
    return OX_OK;
}

OXERROR ROXSprite::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX2dEntity::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXStateChunk* ROXSprite::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX2dEntity::Save(file, flags);
    // Without a derived chunk the base one is returned, so the entity's own state is still saved.
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // Images go to files alone. A save without a file writes the sections its flags ask for, and
    // no pixels.
    if (file)
        DumpToChunk(chunk, m_Context, file, DumpIdentifiers);
    if (file || (flags & TransparencyIdentifier)) {
        chunk->WriteIdentifier(TransparencyIdentifier);
        chunk->WriteDword(m_TransColor);
        // IsTransparent returns the raw flag bit, so the stored value is zero or that bit, not
        // necessarily 1. Load tests it against zero.
        chunk->WriteDword(static_cast<uint32_t>(IsTransparent()));
    }
    if (file || (flags & CurrentSlotIdentifier)) {
        chunk->WriteIdentifier(CurrentSlotIdentifier);
        chunk->WriteInt(OXBitmapData::GetCurrentSlot());
    }
    if (file) {
        chunk->WriteIdentifier(SaveOptionsIdentifier);
        chunk->WriteDword(static_cast<uint32_t>(m_SaveOptions));
        // An empty buffer is written when there are no properties, so that Load finds a buffer to
        // read in either case.
        if (m_SaveProperties)
            chunk->WriteBuffer(m_SaveProperties->m_Size, m_SaveProperties);
        else
            chunk->WriteBuffer(0, nullptr);
    }
    // A derived class goes on writing into this chunk, so it is closed for a plain ROXSprite and
    // otherwise just has its size brought up to date.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

void ROXSprite::LoadSaveFormat(OXStateChunk* chunk, bool apply)
{
    void* buffer = nullptr;
    // The buffer is read even when it will not be applied, and this method releases it on both
    // paths. A record claiming 80 bytes in a 64 byte buffer is ignored.
    const int byteCount = chunk->ReadBuffer(&buffer);
    auto* format = static_cast<OXBitmapProperties*>(buffer);
    // The record states its own size; it must lie inside what was stored.
    if (apply && format && byteCount >= static_cast<int>(sizeof(OXBitmapProperties)) && format->m_Size <= byteCount)
        OXBitmapData::SetSaveFormat(format);
    OXDeletePointer(buffer);
}

OXERROR ROXSprite::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX2dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    const int oldWidth = m_Width;
    const int oldHeight = m_Height;
    // In a file, a reference to another sprite stands in for the images: the sections below are
    // skipped, and TakeOverImage does its own size check.
    if (file && chunk->SeekIdentifier(SourceSpriteIdentifier)) {
        TakeOverImage(Cast(chunk->ReadObject(m_Context)));
        return OX_OK;
    }
    if (file)
        ReadFromChunk(chunk, m_Context, file, ReadIdentifiers);
    if (chunk->SeekIdentifier(TransparencyIdentifier)) {
        const uint32_t color = chunk->ReadDword();
        const uint32_t transparent = chunk->ReadDword();
        SetTransparentColor(color);
        SetTransparent(transparent ? 1 : 0);
    }
    // Comes after the images are read, since the slot number refers to slots that have to exist by
    // then.
    if (chunk->SeekIdentifier(CurrentSlotIdentifier))
        OXBitmapData::SetCurrentSlot(chunk->ReadInt());
    if (file && chunk->SeekIdentifier(SaveOptionsIdentifier)) {
        m_SaveOptions = static_cast<OX_TEXTURE_SAVEOPTIONS>(chunk->ReadDword());
        // Data of version 6 has its buffer read and dropped; from version 7 on it is applied.
        LoadSaveFormat(chunk, chunk->GetDataVersion() > LastVersionWithoutSaveFormat);
    }
    // Without a file the reference is handled last, so the other sprite's colour key and current
    // slot replace those just read.
    if (!file && chunk->SeekIdentifier(SourceSpriteIdentifier))
        TakeOverImage(Cast(chunk->ReadObject(m_Context)));
    FreeVideoMemoryIfResized(oldWidth, oldHeight);
    return OX_OK;
}
