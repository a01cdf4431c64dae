#pragma once
// The render engine's manager, one per context: it starts the discovered
// rasterizers and numbers their drivers, owns the render options, the
// render contexts, the engine vertex buffers, the material effects, the
// default material and the two 2D roots, and the lists of moved and
// last-frame entities.
#include "OXEffectDescription.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "ROXRenderDriverRecord.h"
#include "ROXRenderOptions.h"
#include "ROXSceneGraph.h"
#include "ROXStripifier.h"
#include "XArray.h"
#include "XClassArray.h"
#include "XObjectPointerArray.h"
#include "XSObjectArray.h"

#include <cstdint>

class OXRasterizer;
class OXRasterizerContext;
class OXRasterizerDriver;
class ROX2dEntity;
class ROX3dEntity;
class ROXMaterial;
class OXRenderCallbackList;
class ROXRenderContext;
class ROXRenderEngineIni;
class ROXVertexBuffer;

class ROXRenderManager : public OXRenderManager
{
public:
    explicit ROXRenderManager(OXContext* context);
    ~ROXRenderManager() override;
    ROXRenderManager(const ROXRenderManager&) = delete;
    ROXRenderManager& operator=(const ROXRenderManager&) = delete;

    OXERROR PreClearAll() override;
    OXERROR PreProcess() override;
    OXERROR PostProcess() override;
    OXERROR OnOXEnd() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    OXERROR SequenceDeleted(OX_ID* objectIds, int count) override;
    OXERROR SequenceAddedToScene(OXScene* scene, OX_ID* objectIds, int count) override;
    OXERROR SequenceRemovedFromScene(OXScene* scene, OX_ID* objectIds, int count) override;
    void RenderAllContexts() override;
    OXERROR OnOXPause() override;

    // Callbacks added with the temporary flag live until the next PreProcess
    // or OnOXPause; their lists register them here.
    void RegisterTemporaryCallback(OXRenderCallbackList* list, void* function, void* argument, int pre);
    void RemoveTemporaryCallbacks(OXRenderCallbackList* list);
    int GetFunctionPriority(OXMANAGER_FUNCTIONS) override { return 0; }
    uint32_t GetValidFunctionsMask() override;

    int GetRenderDriverCount() override { return m_DriverCount; }
    OXRenderDriverDesc* GetRenderDriverDescription(int driverIndex) override;
    void GetDesiredTexturesVideoFormat(NuImageDescEx& format) override;
    void SetDesiredTexturesVideoFormat(const NuImageDescEx& format) override;
    OXRenderContext* GetRenderContext(int index) override;
    OXRenderContext* GetRenderContextFromPoint(const OXPOINT& point) override;
    int GetRenderContextCount() override { return m_RenderContexts.Size(); }
    void FlushTextures() override;
    OXRenderContext* CreateRenderContext(void* window, int driverIndex = 0, OXRECT* rect = nullptr,
                                         int fullscreen = 0, int bpp = -1, int zbpp = -1, int stencilBpp = -1,
                                         int refreshRate = 0) override;
    OXERROR DestroyRenderContext(OXRenderContext* renderContext) override;
    void RemoveRenderContext(OXRenderContext* renderContext) override;
    OXVertexBuffer* CreateVertexBuffer() override;
    void DestroyVertexBuffer(OXVertexBuffer* vertexBuffer) override;
    void SetRenderOptions(const char* optionName, int value) override;
    const OXEffectDescription* GetEffectDescription(int index) override;
    int GetEffectCount() override { return m_Effects.Size(); }
    int AddEffect(const OXEffectDescription& effect) override;

    int CreateObjectIndex(uint32_t objectType);
    int ReleaseObjectIndex(int index, uint32_t objectType);
    OXRasterizerDriver* GetDriver(int index);
    int GetPreferredSoftwareDriver();
    OXRasterizerContext* GetFullscreenContext();
    ROXMaterial* GetDefaultMaterial();
    void AddMovedEntity(ROX3dEntity* entity);
    void RemoveMovedEntity(ROX3dEntity* entity);
    void AddLastFrameEntity(ROX3dEntity* entity);
    void RemoveLastFrameEntity(ROX3dEntity* entity);
    void ForgetRasterizerContext(ROXRenderContext* renderContext);

    // The value of an option; 0 outside the list.
    int GetRenderOption(ROX_RENDER_OPTION option) const;
    // Every option takes its number from the file, the two formats also a
    // pixel-format name.
    void ReadRenderOptions(const ROXRenderEngineIni& ini);

    int GetRasterizerCount() const { return m_Rasterizers.Size(); }
    OXRasterizer* GetRasterizer(int index) const;
    // Null once the root is destroyed.
    ROX2dEntity* Get2dRootFore() const { return Live2dRoot(m_2DRootFore, m_2DRootForeId); }
    ROX2dEntity* Get2dRootBack() const { return Live2dRoot(m_2DRootBack, m_2DRootBackId); }

    OXSceneCullNode* GetSceneGraphRoot() { return &m_SceneGraphRoot; }
    // A new node for the entity, linked under the root.
    OXSceneCullNode* CreateSceneGraphNode(ROX3dEntity* entity);
    // Unlinks the node, drops it from the transparent queue and frees it.
    void DeleteSceneGraphNode(OXSceneCullNode* node);
    // The same without a render manager (and so without a queue).
    static void FreeSceneGraphNode(OXSceneCullNode* node);

    // A free bit of the pool of render-context masks, 0 when none is left.
    uint32_t TakeRenderContextMask();
    void ReleaseRenderContextMask(uint32_t mask);

    // Shared by every mesh's render-data build.
    OXStripifier& GetStripifier() { return m_Stripifier; }

    // Takes every render context's device and closes the rasterizers, so
    // that their libraries can be released; the drivers are gone afterwards.
    void CloseRasterizers();

private:
    struct TemporaryCallback {
        OXRenderCallbackList* List;
        void* Function;
        void* Argument;
    };

    void RemoveAllTemporaryCallbacks();
    void FollowCurrentScene(OXScene* scene, OX_ID* objectIds, int count, bool added);
    void StartRasterizers();
    void DeleteRasterizers();
    void LinkRasterizers();
    void CreateDriverRecords();
    ROX2dEntity* Create2dRoot(const char* name, OX_ID& id);
    ROX2dEntity* Live2dRoot(ROX2dEntity* root, OX_ID id) const;
    void CreateDefaultObjects();
    void RegisterEffects();
    void RegisterEffectParameterTypes();
    void ApplyOptionChange(ROX_RENDER_OPTION option, int value);
    void SetTexturesVideoFormat(int format);
    void SetSpritesVideoFormat(int format);
    void FreeTexturesVideoMemory();
    void CopyOptionsToRasterizerContexts();
    void CompactMovedEntities();
    void Destroy2dRoots();
    template <class Action>
    void ForEachObjectOfClass(OX_CLASSID classId, Action action);

    XSObjectArray m_RenderContexts;
    XArray<TemporaryCallback> m_TemporaryPreCallbacks;
    XArray<TemporaryCallback> m_TemporaryPostCallbacks;
    XArray<OXRasterizer*> m_Rasterizers;
    XClassArray<ROXRenderDriverRecord> m_DriverRecords;
    int32_t m_DriverCount = 0;
    ROXMaterial* m_DefaultMaterial = nullptr;
    OX_ID m_DefaultMaterialId = 0;
    XObjectPointerArray m_MovedEntities;
    XObjectPointerArray m_LastFrameEntities;
    XArray<ROXVertexBuffer*> m_VertexBuffers;
    OXRenderOption m_Options[ROX_OPTION_COUNT];
    XArray<OXRenderOption*> m_OptionList;
    XClassArray<OXEffectDescription> m_Effects;
    ROX2dEntity* m_2DRootFore = nullptr;
    ROX2dEntity* m_2DRootBack = nullptr;
    OX_ID m_2DRootForeId = 0;
    OX_ID m_2DRootBackId = 0;
    uint32_t m_FreeRenderContextMasks = 0xFFFFFFFFu;
    OXSceneCullNode m_SceneGraphRoot;
    OXStripifier m_Stripifier;
};
