/*
 * Runs the render engine for one context: it starts the rasterizers, numbers their drivers and
 * keeps the render contexts, vertex buffers, options and effects. The constructor reads the
 * options first, then starts and links the rasterizers, builds the driver table and creates the
 * default objects. Each frame, PreProcess retires the marks and callbacks of the frame before and
 * PostProcess marks the entities that moved. Render contexts, 2D roots and the default material
 * are tracked by object id, since they can be destroyed elsewhere. PreClearAll empties everything
 * that refers to scene objects before they go.
 */
#include "ROXRenderManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "NuWindow.h"
#include "OX3dEntity.h"
#include "OXMesh.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDiscovery.h"
#include "OXRasterizerDriver.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXMaterial.h"
#include "ROXRenderContext.h"
#include "ROXRenderEngineIni.h"
#include "ROXRenderObject.h"
#include "ROXSceneGraph.h"
#include "ROXSprite.h"
#include "ROXSpriteText.h"
#include "ROXTexture.h"
#include "ROXVertexBuffer.h"

namespace {

constexpr const char* RenderManagerName = "Render Manager";
constexpr const char* DefaultMaterialName = "Default Mat";
constexpr const char* ForegroundRootName = "2DRootFore";
constexpr const char* BackgroundRootName = "2DRootBack";
// Interface object, private, not to be saved.
constexpr uint32_t EngineObjectFlags = OX_OBJECT_INTERFACEOBJ | OX_OBJECT_PRIVATE | OX_OBJECT_NOTTOBESAVED;
constexpr uint32_t ValidFunctionsMask =
    OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_OnSequenceDeleted | OXMANAGER_FUNC_PreProcess |
    OXMANAGER_FUNC_PostProcess | OXMANAGER_FUNC_PreClearAll | OXMANAGER_FUNC_OnOXEnd | OXMANAGER_FUNC_OnOXPause |
    OXMANAGER_FUNC_OnSequenceAddedToScene | OXMANAGER_FUNC_OnSequenceRemovedFromScene;
// Fails the build if one of the event constants changes, since the mask must match the handlers
// below.
static_assert(ValidFunctionsMask == 0xC029F);
// The 2D capability family of the drivers a software choice prefers.
constexpr uint32_t PreferredSoftwareFamily = 1;

void CopyDriverText(char (&destination)[OXRenderDriverDesc::TextLength], const char* source)
{
    // Longer texts are cut to the record.
    const size_t length = std::min(std::strlen(source), sizeof(destination) - 1);
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

// What GetRenderDriverDescription hands out: one process-wide array, grown
// to the driver count and reused by every call.
XClassArray<OXRenderDriverDesc>& DriverDescriptions()
{
    static XClassArray<OXRenderDriverDesc> descriptions;
    return descriptions;
}

} // namespace

ROXRenderManager::ROXRenderManager(OXContext* context) : OXRenderManager(context, RenderManagerName)
{
    // The list is filled in enum order, so a position in m_OptionList is also the
    // ROX_RENDER_OPTION value. SetRenderOptions relies on that.
    for (int option = 0; option < ROX_OPTION_COUNT; ++option) {
        m_Options[option].Name = RenderOptionDefaults[option].Name;
        m_Options[option].Value = RenderOptionDefaults[option].Value;
        m_OptionList.PushBack(&m_Options[option]);
    }
    const ROXRenderEngineIni& ini = GetRenderEngineIni();
    // Read before the context is tested and before any rasterizer starts, so the options hold from
    // the first device on.
    ReadRenderOptions(ini);
    if (!context)
        return;
    context->RegisterNewManager(this);
    if (ini.GetPath()[0])
        context->OutputToConsoleEx("Render options read from %s", ini.GetPath());
    // These steps build on each other: linking needs every rasterizer started, and the records
    // need their drivers.
    StartRasterizers();
    LinkRasterizers();
    CreateDriverRecords();
    CreateDefaultObjects();
    RegisterEffects();
}

ROXRenderManager::~ROXRenderManager()
{
    // Buffers still listed belong to the manager and are deleted before the rasterizers are
    // closed.
    for (ROXVertexBuffer* vertexBuffer : m_VertexBuffers)
        delete vertexBuffer;
    m_VertexBuffers.Clear();
    DeleteRasterizers();
}

void ROXRenderManager::CloseRasterizers()
{
    // Each device must be destroyed while its driver exists, so this comes before the rasterizers
    // are closed. The contexts themselves stay listed, without a device.
    for (int index = 0; index < m_RenderContexts.Size(); ++index)
        if (ROXRenderContext* renderContext = static_cast<ROXRenderContext*>(GetRenderContext(index)))
            renderContext->DestroyDevice();
    DeleteRasterizers();
}

// Safe to repeat: after CloseRasterizers the list is empty, and the destructor's call closes
// nothing twice.
void ROXRenderManager::DeleteRasterizers()
{
    // The records point at drivers of the rasterizers about to be closed, so they go first.
    // GetDriver then returns null for every index.
    m_DriverRecords.Reserve(0);
    m_DriverCount = 0;
    OXRasterizerDiscovery& discovery = GetRasterizerDiscovery();
    for (int index = 0; index < m_Rasterizers.Size(); ++index) {
        // The same index serves both lists, because StartRasterizers dropped each discovery record
        // that gave no rasterizer.
        OXRasterizerInfo* info = discovery.GetRasterizerInfo(index);
        if (info && info->CloseFunction)
            info->CloseFunction(m_Rasterizers[index]);
    }
    m_Rasterizers.Clear();
}

// Construction.

void ROXRenderManager::ReadRenderOptions(const ROXRenderEngineIni& ini)
{
    // An option's built-in value doubles as the default, so an absent or unreadable entry changes
    // nothing.
    for (OXRenderOption* option : m_OptionList)
        option->Value = ini.ReadIniInt(option->Name.CStr(), option->Value);
    // These two may be written as format names. A plain number was already taken by the loop above
    // and stays when the text is no known name.
    for (ROX_RENDER_OPTION format : {ROX_OPTION_TEXTUREVIDEOFORMAT, ROX_OPTION_SPRITEVIDEOFORMAT})
        m_Options[format].Value = ini.ReadIniPixelFormat(m_Options[format].Name.CStr(), m_Options[format].Value);
}

void ROXRenderManager::StartRasterizers()
{
    OXRasterizerDiscovery& discovery = GetRasterizerDiscovery();
    void* mainWindow = m_Context->GetMainWindow();
    for (int index = 0; index < discovery.GetRasterizerInfoCount();) {
        OXRasterizerInfo* info = discovery.GetRasterizerInfo(index);
        OXRasterizer* rasterizer = info->StartFunction ? info->StartFunction(mainWindow) : nullptr;
        if (!rasterizer) {
            // Examined again at the same position: the next record moves in.
            discovery.DropRasterizerInfo(index);
            continue;
        }
        // Pushed in the order of the discovery records that remain, which DeleteRasterizers needs
        // to find the matching close function.
        m_Rasterizers.PushBack(rasterizer);
        m_DriverCount += rasterizer->GetDriverCount();
        ++index;
    }
}

void ROXRenderManager::LinkRasterizers()
{
    // Every ordered pair is linked, so three rasterizers give six calls and each one learns of the
    // two others.
    for (OXRasterizer* rasterizer : m_Rasterizers)
        for (OXRasterizer* other : m_Rasterizers)
            if (other != rasterizer)
                rasterizer->LinkRasterizer(other);
}

void ROXRenderManager::CreateDriverRecords()
{
    if (m_DriverCount <= 0)
        return;
    NumberRenderDrivers(m_Rasterizers, m_DriverRecords);
    // The table may be shorter or longer than the running count, so its size decides from here on.
    m_DriverCount = m_DriverRecords.Size();
}

ROX2dEntity* ROXRenderManager::Create2dRoot(const char* name, OX_ID& id)
{
    ROX2dEntity* root = dynamic_cast<ROX2dEntity*>(m_Context->CreateObject(ROX2dEntity::m_ClassID, name));
    // Cleared before the test, so a failed creation leaves no id that Live2dRoot could look up.
    id = 0;
    if (!root)
        return nullptr;
    root->ModifyObjectFlags(EngineObjectFlags, 0);
    root->ModifyFlags(0, ROX2dEntity::ViewportRelativeAndClipped);
    root->Show(OX_HIDE);
    id = root->GetID();
    return root;
}

// Gives the root only while its object still exists, and null otherwise.
ROX2dEntity* ROXRenderManager::Live2dRoot(ROX2dEntity* root, OX_ID id) const
{
    // Through the id: the stored pointer may name a destroyed root.
    OXObject* object = root && id && m_Context ? m_Context->GetObjectA(id) : nullptr;
    return object ? dynamic_cast<ROX2dEntity*>(object) : nullptr;
}

void ROXRenderManager::CreateDefaultObjects()
{
    GetDefaultMaterial();
    m_2DRootFore = Create2dRoot(ForegroundRootName, m_2DRootForeId);
    m_2DRootBack = Create2dRoot(BackgroundRootName, m_2DRootBackId);
}

// Driver records and descriptions.

OXRenderDriverDesc* ROXRenderManager::GetRenderDriverDescription(int driverIndex)
{
    // Both limits are tested, as the descriptions are sized by the count and the records by their
    // own array.
    if (driverIndex < 0 || driverIndex >= m_DriverCount || driverIndex >= m_DriverRecords.Size())
        return nullptr;
    ROXRenderDriverRecord& record = m_DriverRecords[driverIndex];
    // A driver whose capabilities were not ready when the table was built is asked again on each
    // call until they are.
    if (!record.Filled)
        FillRenderDriverRecord(record);
    XClassArray<OXRenderDriverDesc>& descriptions = DriverDescriptions();
    // The array only grows. A resize may move its elements, and the next call for the same index
    // overwrites the description, so callers should not hold on to the pointer for long.
    if (descriptions.Size() < m_DriverCount)
        descriptions.Resize(m_DriverCount);
    OXRenderDriverDesc& description = descriptions[driverIndex];
    CopyDriverText(description.DriverDesc, record.Description);
    CopyDriverText(description.DriverName, record.Name);
    description.IsHardware = record.IsHardware;
    description.DisplayModeCount = record.DisplayModes.Size();
    // Points into the record itself, not at a copy, so it is valid only until the driver records
    // are released.
    description.DisplayModes = record.DisplayModes.Begin();
    description.TextureFormats = record.TextureFormats;
    description.Caps2D = record.Caps2D;
    description.Caps3D = record.Caps3D;
    description.RasterizerCaps = static_cast<int32_t>(record.RasterizerCaps);
    return &description;
}

OXRasterizerDriver* ROXRenderManager::GetDriver(int index)
{
    if (index < 0 || index >= m_DriverRecords.Size())
        return nullptr;
    return m_DriverRecords[index].Driver;
}

// Looks for a software driver of the preferred family, then for any software driver, and settles
// for index 0 if there is none. That last result may be a hardware driver or no driver at all.
int ROXRenderManager::GetPreferredSoftwareDriver()
{
    for (int index = 0; index < m_DriverRecords.Size(); ++index)
        if (!m_DriverRecords[index].IsHardware && m_DriverRecords[index].Caps2D.Family == PreferredSoftwareFamily)
            return index;
    for (int index = 0; index < m_DriverRecords.Size(); ++index)
        if (!m_DriverRecords[index].IsHardware)
            return index;
    return 0;
}

// Asks every rasterizer, so full screen is exclusive across all of them and not just within one.
OXRasterizerContext* ROXRenderManager::GetFullscreenContext()
{
    for (OXRasterizer* rasterizer : m_Rasterizers)
        if (rasterizer->m_FullscreenContext)
            return rasterizer->m_FullscreenContext;
    return nullptr;
}

OXRasterizer* ROXRenderManager::GetRasterizer(int index) const
{
    return index >= 0 && index < m_Rasterizers.Size() ? m_Rasterizers[index] : nullptr;
}

int ROXRenderManager::CreateObjectIndex(uint32_t objectType)
{
    // The rasterizer of driver 0 hands out the object indexes for the whole engine, and
    // ReleaseObjectIndex has to return them to the same one. Without it the result is 0.
    if (m_DriverRecords.Size() == 0 || !m_DriverRecords[0].Rasterizer)
        return 0;
    return m_DriverRecords[0].Rasterizer->CreateObjectIndex(objectType, 1);
}

int ROXRenderManager::ReleaseObjectIndex(int index, uint32_t objectType)
{
    // With no rasterizer there is nothing to give back, which counts as done.
    if (m_DriverRecords.Size() == 0 || !m_DriverRecords[0].Rasterizer)
        return 1;
    return m_DriverRecords[0].Rasterizer->ReleaseObjectIndex(index, objectType, 1);
}

// Texture formats.

void ROXRenderManager::GetDesiredTexturesVideoFormat(NuImageDescEx& format)
{
    NuPixelFormat2ImageDesc(static_cast<NU_PIXELFORMAT>(m_Options[ROX_OPTION_TEXTUREVIDEOFORMAT].Value), format);
}

void ROXRenderManager::SetDesiredTexturesVideoFormat(const NuImageDescEx& format)
{
    const int pixelFormat = NuImageDesc2PixelFormat(format);
    // An unchanged format returns here, so the walk over all textures is spared.
    if (pixelFormat == m_Options[ROX_OPTION_TEXTUREVIDEOFORMAT].Value)
        return;
    m_Options[ROX_OPTION_TEXTUREVIDEOFORMAT].Value = pixelFormat;
    SetTexturesVideoFormat(pixelFormat);
}

template <class Action>
void ROXRenderManager::ForEachObjectOfClass(OX_CLASSID classId, Action action)
{
    // The count and the id list are read once, but each id is looked up when its turn comes, so an
    // object that has gone is skipped. Actions should not create or destroy objects of the class,
    // as the list is not read again.
    const int count = m_Context->GetObjectsCountByClassID(classId);
    OX_ID* ids = m_Context->GetObjectsListByClassID(classId);
    for (int index = 0; ids && index < count; ++index)
        if (OXObject* object = m_Context->GetObjectA(ids[index]))
            action(object);
}

void ROXRenderManager::SetTexturesVideoFormat(int format)
{
    ForEachObjectOfClass(ROXTexture::m_ClassID, [format](OXObject* object) {
        static_cast<ROXTexture*>(object)->SetDesiredVideoFormat(static_cast<NU_PIXELFORMAT>(format));
    });
}

void ROXRenderManager::SetSpritesVideoFormat(int format)
{
    // Sprite texts are handled as sprites but have a class id of their own, so both classes are
    // walked.
    for (OX_CLASSID classId : {ROXSprite::m_ClassID, ROXSpriteText::m_ClassID})
        ForEachObjectOfClass(classId, [format](OXObject* object) {
            dynamic_cast<ROXSprite*>(object)->SetDesiredVideoFormat(static_cast<NU_PIXELFORMAT>(format));
        });
}

void ROXRenderManager::FreeTexturesVideoMemory()
{
    ForEachObjectOfClass(ROXTexture::m_ClassID,
                         [](OXObject* object) { static_cast<ROXTexture*>(object)->FreeVideoMemory(); });
}

// Frees the video memory of textures, sprites and sprite texts; FreeTexturesVideoMemory alone
// leaves the last two.
void ROXRenderManager::FlushTextures()
{
    FreeTexturesVideoMemory();
    for (OX_CLASSID classId : {ROXSprite::m_ClassID, ROXSpriteText::m_ClassID})
        ForEachObjectOfClass(classId, [](OXObject* object) { dynamic_cast<ROXSprite*>(object)->FreeVideoMemory(); });
}

// Must run while the render context still holds its rasterizer context, because the pointer to
// compare with is read from it. Objects tied to another device keep theirs.
void ROXRenderManager::ForgetRasterizerContext(ROXRenderContext* renderContext)
{
    OXRasterizerContext* rasterizerContext = renderContext ? renderContext->GetRasterizerContext() : nullptr;
    if (!rasterizerContext || !m_Context)
        return;
    // Goes through all registered classes, so classes derived from textures or sprites are reached
    // as well.
    for (OX_CLASSID classId = 0; classId < OXGetClassCount(); ++classId) {
        if (OXIsChildClassOf(classId, ROXTexture::m_ClassID))
            ForEachObjectOfClass(classId, [rasterizerContext](OXObject* object) {
                ROXTexture* texture = static_cast<ROXTexture*>(object);
                if (texture->GetRasterizerContext() == rasterizerContext)
                    texture->SetRasterizerContext(nullptr);
            });
        else if (OXIsChildClassOf(classId, ROXSprite::m_ClassID))
            ForEachObjectOfClass(classId, [rasterizerContext](OXObject* object) {
                ROXSprite* sprite = dynamic_cast<ROXSprite*>(object);
                if (sprite->GetRasterizerContext() == rasterizerContext)
                    sprite->SetRasterizerContext(nullptr);
            });
    }
}

// Render contexts.

OXRenderContext* ROXRenderManager::GetRenderContext(int index)
{
    // An index in range can still give null, since the list holds ids and the object may be gone.
    // Callers test the result for that reason.
    if (index < 0 || index >= m_RenderContexts.Size() || !m_Context)
        return nullptr;
    return ROXRenderContext::Cast(m_Context->GetObjectA(m_RenderContexts[index]));
}

OXRenderContext* ROXRenderManager::GetRenderContextFromPoint(const OXPOINT& point)
{
    for (int index = 0; index < m_RenderContexts.Size(); ++index) {
        ROXRenderContext* renderContext = static_cast<ROXRenderContext*>(GetRenderContext(index));
        OXRECT rect;
        if (!renderContext || !NuGetWindowRect(renderContext->GetWindowHandle(), &rect))
            continue;
        // The right and bottom edges are outside: with two windows meeting at x = 400, a point at
        // 400 belongs to the right one. Where windows overlap, the first in the list wins.
        if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom)
            return renderContext;
    }
    return nullptr;
}

OXRenderContext* ROXRenderManager::CreateRenderContext(void* window, int driverIndex, OXRECT* rect, int fullscreen,
                                                       int bpp, int zbpp, int stencilBpp, int refreshRate)
{
    if (!m_Context)
        return nullptr;
    ROXRenderContext* renderContext =
        ROXRenderContext::Cast(m_Context->CreateObject(ROXRenderContext::m_ClassID, nullptr));
    if (!renderContext)
        return nullptr;
    if (renderContext->Create(window, driverIndex, rect, fullscreen, bpp, zbpp, stencilBpp, refreshRate) != OX_OK) {
        // An object without a device is not handed out; it is destroyed before it enters the list.
        m_Context->DestroyObject(renderContext);
        return nullptr;
    }
    m_RenderContexts.PushBack(renderContext->GetID());
    return renderContext;
}

OXERROR ROXRenderManager::DestroyRenderContext(OXRenderContext* renderContext)
{
    if (!renderContext || !m_Context)
        return OXERR_INVALIDPARAMETER;
    // The level lets go first, so it holds no pointer to the object destroyed below. This happens
    // even for a context that the manager does not list, which is then reported as an invalid
    // parameter and not destroyed.
    if (OXLevel* level = m_Context->GetCurrentLevel())
        level->RemoveRenderContext(renderContext);
    if (!m_RenderContexts.Remove(renderContext->GetID()))
        return OXERR_INVALIDPARAMETER;
    m_Context->DestroyObject(renderContext);
    return OX_OK;
}

// Only takes the id off the list; unlike DestroyRenderContext it leaves the object alive.
void ROXRenderManager::RemoveRenderContext(OXRenderContext* renderContext)
{
    if (renderContext)
        m_RenderContexts.Remove(renderContext->GetID());
}

uint32_t ROXRenderManager::TakeRenderContextMask()
{
    // Picks the lowest free bit. With 1100 free the negated value ends in 0100, so 0100 is handed
    // out and 1000 stays free. When no bit is left the result is 0.
    const uint32_t mask = m_FreeRenderContextMasks & (~m_FreeRenderContextMasks + 1);
    m_FreeRenderContextMasks &= ~mask;
    return mask;
}

void ROXRenderManager::ReleaseRenderContextMask(uint32_t mask) { m_FreeRenderContextMasks |= mask; }

OXSceneCullNode* ROXRenderManager::CreateSceneGraphNode(ROX3dEntity* entity)
{
    OXSceneCullNode* node = new (std::nothrow) OXSceneCullNode(entity);
    // The tree takes the node at once; without memory the caller gets null and the tree is
    // unchanged.
    if (node)
        m_SceneGraphRoot.AddNode(node);
    return node;
}

void ROXRenderManager::DeleteSceneGraphNode(OXSceneCullNode* node)
{
    if (!node)
        return;
    // Taken off the root's transparent list before it is freed, or that list would keep a dead
    // pointer.
    m_SceneGraphRoot.RemoveTransparent(node);
    FreeSceneGraphNode(node);
}

// Unhooks the node from its parent and deletes it. It does not look at the transparent list, so
// callers other than DeleteSceneGraphNode must have dealt with that.
void ROXRenderManager::FreeSceneGraphNode(OXSceneCullNode* node)
{
    if (!node)
        return;
    if (OXSceneCullNode* parent = node->GetParent())
        parent->RemoveNode(node);
    delete node;
}

// Vertex buffers.

OXVertexBuffer* ROXRenderManager::CreateVertexBuffer()
{
    ROXVertexBuffer* vertexBuffer = new (std::nothrow) ROXVertexBuffer(m_Context);
    if (vertexBuffer)
        m_VertexBuffers.PushBack(vertexBuffer);
    return vertexBuffer;
}

void ROXRenderManager::DestroyVertexBuffer(OXVertexBuffer* vertexBuffer)
{
    ROXVertexBuffer* engineBuffer = static_cast<ROXVertexBuffer*>(vertexBuffer);
    // Deletes only what the list still holds. A holder that returns its buffer after PreClearAll
    // has deleted it therefore causes no second delete.
    if (engineBuffer && m_VertexBuffers.Remove(engineBuffer))
        delete engineBuffer;
}

// Render options.

int ROXRenderManager::GetRenderOption(ROX_RENDER_OPTION option) const
{
    // An option out of range reads as 0, the same as one that is switched off.
    return option >= 0 && option < ROX_OPTION_COUNT ? m_Options[option].Value : 0;
}

void ROXRenderManager::SetRenderOptions(const char* optionName, int value)
{
    if (!optionName)
        return;
    for (int option = 0; option < m_OptionList.Size(); ++option) {
        // Names are compared without regard to case, and an unknown name leaves everything as it
        // is.
        if (strcasecmp(m_OptionList[option]->Name.CStr(), optionName) != 0)
            continue;
        // Setting the present value again does no work, so textures are not freed or converted for
        // nothing.
        if (m_OptionList[option]->Value != value) {
            m_OptionList[option]->Value = value;
            ApplyOptionChange(static_cast<ROX_RENDER_OPTION>(option), value);
        }
        return;
    }
}

// Carries a new value to what already exists. The two video formats go to live textures or sprites
// and stop there; every other option is followed by a copy to the devices.
void ROXRenderManager::ApplyOptionChange(ROX_RENDER_OPTION option, int value)
{
    if (option == ROX_OPTION_TEXTUREVIDEOFORMAT) {
        SetTexturesVideoFormat(value);
        return;
    }
    if (option == ROX_OPTION_SPRITEVIDEOFORMAT) {
        SetSpritesVideoFormat(value);
        return;
    }
    // Frees the video copies made under the old setting before the options are passed on.
    if (option == ROX_OPTION_DISABLEMIPMAP)
        FreeTexturesVideoMemory();
    CopyOptionsToRasterizerContexts();
}

void ROXRenderManager::CopyOptionsToRasterizerContexts()
{
    // Contexts without a device are skipped, as Create reads the same options when it makes one.
    for (int index = 0; index < m_RenderContexts.Size(); ++index) {
        ROXRenderContext* renderContext = static_cast<ROXRenderContext*>(GetRenderContext(index));
        OXRasterizerContext* rasterizerContext = renderContext ? renderContext->GetRasterizerContext() : nullptr;
        if (!rasterizerContext)
            continue;
        rasterizerContext->m_Antialias = m_Options[ROX_OPTION_ANTIALIAS].Value;
        rasterizerContext->m_EnableScreenDump = m_Options[ROX_OPTION_ENABLESCREENDUMP].Value;
        rasterizerContext->m_EnsureVertexShader = m_Options[ROX_OPTION_ENSUREVERTEXSHADER].Value;
    }
}

// Effects.

const OXEffectDescription* ROXRenderManager::GetEffectDescription(int index)
{
    return index >= 0 && index < m_Effects.Size() ? &m_Effects[index] : nullptr;
}

int ROXRenderManager::AddEffect(const OXEffectDescription& effect)
{
    m_Effects.PushBack(effect);
    const int position = m_Effects.Size() - 1;
    // Written to the stored copy, since the caller's description is const. The index returned is
    // the one GetEffectDescription takes.
    m_Effects[position].EffectIndex = position;
    return position;
}

// Default objects and entity lists.

ROXMaterial* ROXRenderManager::GetDefaultMaterial()
{
    if (!m_Context)
        return nullptr;
    // Checked by id: a material destroyed outside a clear-all leaves no pointer behind.
    if (m_DefaultMaterial && m_Context->GetObjectA(m_DefaultMaterialId) == m_DefaultMaterial)
        return m_DefaultMaterial;
    m_DefaultMaterial =
        static_cast<ROXMaterial*>(m_Context->CreateObject(ROXMaterial::m_ClassID, DefaultMaterialName));
    // The id is stored beside the pointer, so the next call can tell whether the material still
    // lives. A failed creation stores 0 and is tried again then.
    m_DefaultMaterialId = m_DefaultMaterial ? m_DefaultMaterial->GetID() : 0;
    if (m_DefaultMaterial)
        m_DefaultMaterial->ModifyObjectFlags(EngineObjectFlags, 0);
    return m_DefaultMaterial;
}

// Adds without looking for duplicates, unlike the last-frame list below, so an entity must not be
// added while it is already listed.
void ROXRenderManager::AddMovedEntity(ROX3dEntity* entity)
{
    if (entity)
        m_MovedEntities.PushBack(entity);
}

void ROXRenderManager::RemoveMovedEntity(ROX3dEntity* entity) { m_MovedEntities.Remove(entity); }

void ROXRenderManager::AddLastFrameEntity(ROX3dEntity* entity)
{
    if (entity)
        m_LastFrameEntities.AddIfNotHere(entity);
}

void ROXRenderManager::RemoveLastFrameEntity(ROX3dEntity* entity) { m_LastFrameEntities.Remove(entity); }

// Drops the entities that PostProcess marked and clears both their flags. An entity that moves in
// one frame is marked at its end and leaves the list when the next one starts.
void ROXRenderManager::CompactMovedEntities()
{
    for (int index = 0; index < m_MovedEntities.Size();) {
        ROX3dEntity* entity = dynamic_cast<ROX3dEntity*>(m_MovedEntities[index]);
        if (entity->GetStateFlags() & OX_3DENTITY_STATE_MOVEDMARK) {
            entity->ModifyStateFlags(0, OX_3DENTITY_STATE_MOVEDMARK | OX_3DENTITY_STATE_MOVED);
            // The next entity slides into this position, so the index must not advance.
            m_MovedEntities.RemoveAt(index);
            continue;
        }
        ++index;
    }
}

void ROXRenderManager::Destroy2dRoots()
{
    // Works through the ids, since a root may have been destroyed already. Both ids and pointers
    // end up empty, so a repeated call does nothing.
    for (OX_ID* id : {&m_2DRootForeId, &m_2DRootBackId}) {
        if (*id && m_Context && OXIsChildClassOf(m_Context->GetObjectA(*id), ROX2dEntity::m_ClassID))
            m_Context->DestroyObject(*id);
        *id = 0;
    }
    m_2DRootFore = m_2DRootBack = nullptr;
}

// Events.

uint32_t ROXRenderManager::GetValidFunctionsMask() { return ValidFunctionsMask; }

OXERROR ROXRenderManager::PreProcess()
{
    // The matrices are saved first, at the start of the frame, so each listed entity keeps the one
    // it ended the last frame with.
    for (OXObject* entity : m_LastFrameEntities)
        dynamic_cast<ROX3dEntity*>(entity)->SaveLastFrameMatrix();
    CompactMovedEntities();
    // A temporary callback lasts until the next PreProcess or pause.
    RemoveAllTemporaryCallbacks();
    return OX_OK;
}

OXERROR ROXRenderManager::OnOXPause()
{
    RemoveAllTemporaryCallbacks();
    return OX_OK;
}

// Only notes that the callback is to be removed later; adding it to the list itself is up to the
// caller.
void ROXRenderManager::RegisterTemporaryCallback(OXRenderCallbackList* list, void* function, void* argument, int pre)
{
    (pre ? m_TemporaryPreCallbacks : m_TemporaryPostCallbacks).PushBack(TemporaryCallback{list, function, argument});
}

// A list about to be emptied or destroyed must be withdrawn here, because the registrations keep
// its bare address. The walk runs backwards so that removing an entry does not skip its neighbour.
void ROXRenderManager::RemoveTemporaryCallbacks(OXRenderCallbackList* list)
{
    for (XArray<TemporaryCallback>* registrations : {&m_TemporaryPreCallbacks, &m_TemporaryPostCallbacks})
        for (int index = registrations->Size() - 1; index >= 0; --index)
            if ((*registrations)[index].List == list)
                registrations->RemoveAt(index);
}

void ROXRenderManager::RemoveAllTemporaryCallbacks()
{
    // Each callback is removed from its own list with the same function and argument it was
    // registered with. The registrations are cleared only afterwards, as they are what the loops
    // read.
    for (const TemporaryCallback& callback : m_TemporaryPreCallbacks)
        callback.List->RemovePreCallback(callback.Function, callback.Argument);
    for (const TemporaryCallback& callback : m_TemporaryPostCallbacks)
        callback.List->RemovePostCallback(callback.Function, callback.Argument);
    m_TemporaryPreCallbacks.Clear();
    m_TemporaryPostCallbacks.Clear();
}

OXERROR ROXRenderManager::PostProcess()
{
    // The mark tells the next PreProcess that the entity has been through a whole frame and can
    // leave the list.
    for (OXObject* entity : m_MovedEntities)
        dynamic_cast<ROX3dEntity*>(entity)->ModifyStateFlags(OX_3DENTITY_STATE_MOVEDMARK, 0);
    // Picking reads the views a frame rendered until the next frame.
    for (int index = 0; index < m_RenderContexts.Size(); ++index)
        if (ROXRenderContext* renderContext = ROXRenderContext::Cast(m_Context->GetObjectA(m_RenderContexts[index])))
            renderContext->m_SubViews.Clear();
    return OX_OK;
}

void ROXRenderManager::RenderAllContexts()
{
    for (int index = 0; index < m_RenderContexts.Size(); ++index)
        if (ROXRenderContext* renderContext = ROXRenderContext::Cast(m_Context->GetObjectA(m_RenderContexts[index])))
            renderContext->Render(0);
}

// Render objects that join or leave the current scene join or leave every
// render context of the level.
void ROXRenderManager::FollowCurrentScene(OXScene* scene, OX_ID* objectIds, int count, bool added)
{
    // Changes to any scene other than the level's current one are ignored.
    OXLevel* level = m_Context->GetCurrentLevel();
    if (!scene || !objectIds || !level || level->GetCurrentScene() != scene)
        return;
    for (int objectIndex = 0; objectIndex < count; ++objectIndex) {
        // Ids that do not name a render object are passed over.
        ROXRenderObject* object = ROXRenderObject::Cast(m_Context->GetObjectA(objectIds[objectIndex]));
        if (!object)
            continue;
        // These are the contexts attached to the level, which need not be all those the manager
        // lists.
        for (int index = 0; index < level->GetRenderContextCount(); ++index) {
            ROXRenderContext* renderContext = ROXRenderContext::Cast(level->GetRenderContext(index));
            if (!renderContext)
                continue;
            if (added)
                renderContext->AddObject(object);
            else
                renderContext->RemoveObject(object);
        }
    }
}

OXERROR ROXRenderManager::SequenceAddedToScene(OXScene* scene, OX_ID* objectIds, int count)
{
    FollowCurrentScene(scene, objectIds, count, true);
    return OX_OK;
}

OXERROR ROXRenderManager::SequenceRemovedFromScene(OXScene* scene, OX_ID* objectIds, int count)
{
    FollowCurrentScene(scene, objectIds, count, false);
    return OX_OK;
}

OXERROR ROXRenderManager::OnOXEnd()
{
    // Done at the end, while the context can still destroy objects by id.
    Destroy2dRoots();
    return OX_OK;
}

// Lets go of everything that refers to scene objects before the clear-all destroys them. The
// manager's own lists go first, then each render context is reset, and last the callbacks of
// entities and meshes are removed.
OXERROR ROXRenderManager::PreClearAll()
{
    m_SceneGraphRoot.ResetRoot();
    m_MovedEntities = XObjectPointerArray();
    m_LastFrameEntities = XObjectPointerArray();
    for (int index = 0; index < m_RenderContexts.Size(); ++index)
        if (ROXRenderContext* renderContext = ROXRenderContext::Cast(m_Context->GetObjectA(m_RenderContexts[index]))) {
            renderContext->DetachAll();
            renderContext->SetCurrentRenderOptions(0xFF);
        }
    // The lists themselves are reset with their render contexts below.
    m_TemporaryPreCallbacks.Clear();
    m_TemporaryPostCallbacks.Clear();
    for (ROXVertexBuffer* vertexBuffer : m_VertexBuffers)
        delete vertexBuffer;
    // The buffers are already deleted; without this the destructor would delete them again.
    m_VertexBuffers.Clear();
    // Every render context of the context, listed here or not, forgets what
    // the clear-all is about to destroy.
    const XObjectPointerArray& renderContexts = m_Context->GetObjectListByType(ROXRenderContext::m_ClassID, 1);
    for (int index = 0; index < renderContexts.Size(); ++index)
        if (ROXRenderContext* renderContext = ROXRenderContext::Cast(renderContexts[index]))
            renderContext->ResetForClearAll();
    // Callbacks point into code and data the clear-all may unload.
    const XObjectPointerArray& entities = m_Context->GetObjectListByType(OXCID_3DENTITY, 1);
    for (int index = 0; index < entities.Size(); ++index)
        if (OX3dEntity* entity = OX3dEntity::Cast(entities[index]))
            entity->RemoveAllCallbacks();
    const XObjectPointerArray& meshes = m_Context->GetObjectListByType(OXCID_MESH, 1);
    for (int index = 0; index < meshes.Size(); ++index)
        if (OXMesh* mesh = OXMesh::Cast(meshes[index]))
            mesh->RemoveAllCallbacks();
    // With the pointer gone, the next GetDefaultMaterial creates a new material.
    m_DefaultMaterial = nullptr;
    m_DefaultMaterialId = 0;
    return OX_OK;
}

OXERROR ROXRenderManager::SequenceToBeDeleted(OX_ID*, int)
{
    // These lists hold pointers, so they are checked before the objects are deleted. The render
    // context list holds ids and is checked afterwards, in SequenceDeleted.
    m_LastFrameEntities.Check();
    m_MovedEntities.Check();
    m_SceneGraphRoot.RemoveDeletedTransparents();
    return OX_OK;
}

OXERROR ROXRenderManager::SequenceDeleted(OX_ID*, int)
{
    if (m_Context)
        m_RenderContexts.Check(m_Context);
    return OX_OK;
}
