#pragma once
// A rectangle drawn over or under the 3D scene, in a hierarchy under one of
// the render manager's 2D roots: its rects (pixels, fractions of a reference
// rectangle, the part of the image shown), clipping, drawing, picking and
// persistence.
#include "NuRect.h"
#include "OX2dEntity.h"
#include "ROXRenderObject.h"
#include "XArray.h"

#include <cstdint>

class ROXRenderContext;

class ROX2dEntity : public ROXRenderObject, public virtual OX2dEntity
{
public:
    // Positioned relative to the viewport, and clipped to the camera.
    static constexpr uint32_t ViewportRelativeAndClipped = OX_2DENTITY_VIEWPORTRELATIVE | OX_2DENTITY_CLIPTOCAMERA;
    static constexpr uint32_t DefaultFlags = OX_2DENTITY_STICKLEFT | OX_2DENTITY_STICKTOP |
                                             OX_2DENTITY_CLIPTOCAMERA | OX_2DENTITY_VIEWPORTRELATIVE |
                                             OX_2DENTITY_VISIBLEBIT;

    explicit ROX2dEntity(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROXRenderObject(context, name)
    {
    }
    ~ROX2dEntity() override;
    ROX2dEntity(const ROX2dEntity&) = delete;
    ROX2dEntity& operator=(const ROX2dEntity&) = delete;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    int IsHiddenByParent() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override;
    void PreDelete() override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    int IsRootObject() override { return m_Parent ? 0 : 1; }
    int IsToBeRendered() override { return IsVisible(); }
    void SetZOrder(int z) override;
    int GetZOrder() override { return m_ZOrder; }

    int GetPosition(Nu2DVector& position, int homogeneous = 0, OX2dEntity* reference = nullptr) override;
    void SetPosition(const Nu2DVector& position, int homogeneous = 0, int keepChildren = 0,
                     OX2dEntity* reference = nullptr) override;
    int GetSize(Nu2DVector& size, int homogeneous = 0) override;
    void SetSize(const Nu2DVector& size, int homogeneous = 0, int keepChildren = 0) override;
    void SetRect(const NuRect& rect, int keepChildren = 0) override;
    void GetRect(NuRect& rect) override { rect = m_Rect; }
    const NuRect& GetRect() const { return m_Rect; }
    int SetHomogeneousRect(const NuRect& rect, int keepChildren = 0) override;
    int GetHomogeneousRect(NuRect& rect) override;
    void SetSourceRect(const NuRect& rect) override { m_SourceRect = rect; }
    void GetSourceRect(NuRect& rect) override { rect = m_SourceRect; }
    void UseSourceRect(int use = 1) override { SetFlag(OX_2DENTITY_USESOURCERECT, use); }
    int IsUsingSourceRect() override { return HasFlag(OX_2DENTITY_USESOURCERECT); }
    void SetPickable(int pickable = 1) override { SetFlag(OX_2DENTITY_NOTPICKABLE, !pickable); }
    int IsPickable() override { return HasFlag(OX_2DENTITY_NOTPICKABLE) ? 0 : 1; }
    void SetBackground(int background = 1) override;
    int IsBackground() override { return HasFlag(OX_2DENTITY_BACKGROUND); }
    void SetClipToParent(int clip = 1) override { SetFlag(OX_2DENTITY_CLIPTOPARENT, clip); }
    int IsClipToParent() override { return HasFlag(OX_2DENTITY_CLIPTOPARENT); }
    void SetFlags(OX_2DENTITY_FLAGS flags) override;
    void ModifyFlags(OX_2DENTITY_FLAGS add, OX_2DENTITY_FLAGS remove = 0) override;
    OX_2DENTITY_FLAGS GetFlags() override { return m_Flags; }
    void SetViewportRelative(int relative = 1) override { SetFlag(OX_2DENTITY_VIEWPORTRELATIVE, relative); }
    int IsViewportRelative() override { return HasFlag(OX_2DENTITY_VIEWPORTRELATIVE); }
    int SetParent(OX2dEntity* parent) override;
    ROX2dEntity* GetParent() override { return m_Parent; }
    int GetChildrenCount() override { return m_Children.Size(); }
    ROX2dEntity* GetChild(int index) override;
    ROX2dEntity* HierarchyParser(OX2dEntity* current) override;
    void SetMaterial(OXMaterial* material) override { m_Material = material; }
    OXMaterial* GetMaterial() override { return m_Material; }
    void SetHomogeneousCoordinates(int homogeneous = 1) override;
    int IsHomogeneous() override { return HasFlag(OX_2DENTITY_HOMOGENEOUS); }
    void SetClipToCamera(int clip = 1) override { SetFlag(OX_2DENTITY_CLIPTOCAMERA, clip); }
    int IsClipToCamera() override { return HasFlag(OX_2DENTITY_CLIPTOCAMERA); }
    int Render(OXRenderContext* renderContext) override;
    int Draw(OXRenderContext* renderContext) override;
    void GetRects(NuRect& source, NuRect& rect) override;
    void SetRects(const NuRect& source, const NuRect& rect) override;
    void RestoreInitialSize() override {}

    // Where the entity is drawn this frame, in window pixels, and the
    // matching part of its source; both empty until the first render.
    const NuRect& GetClippedRect() const { return m_ClippedRect; }
    const NuRect& GetClippedSourceRect() const { return m_ClippedSourceRect; }
    // Computes the clipped rects for this frame; 0 when nothing is drawn.
    int UpdateClippedRects(ROXRenderContext* renderContext);
    // The rectangle that homogeneous coordinates are fractions of.
    NuRect GetReferenceRect();
    // The topmost entity of the subtree under the point (window pixels
    // relative to the render context), children first; null when none.
    ROX2dEntity* Pick2dEntityTree(const Nu2DVector& point, int ignoreUnpickable);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "2dEntity"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROX2dEntity* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 27;

    // A root-level entity leaves its root's children (its render context lets it go).
    void LeaveRoot()
    {
        if (!m_Parent)
            Detach();
    }

protected:
    int HasFlag(uint32_t flag) const { return (m_Flags & flag) ? 1 : 0; }
    void SetFlag(uint32_t flag, int on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // Draws the outline that shows a material-less entity while editing.
    void DrawOutline(ROXRenderContext* renderContext);
    // The source coordinates of the whole image when no source rect is used.
    virtual NuRect SourceExtent();

    NuRect m_Rect;
    NuRect* m_HomogeneousRect = nullptr;
    NuRect m_ClippedRect;
    NuRect m_ClippedSourceRect;
    uint32_t m_Flags = DefaultFlags;
    ROX2dEntity* m_Parent = nullptr;
    OXMaterial* m_Material = nullptr;
    XArray<ROX2dEntity*> m_Children;
    NuRect m_SourceRect = NuRect(0.0f, 0.0f, 1.0f, 1.0f);
    int32_t m_ZOrder = 0;

private:
    // The root whose children hold the entity while it has no parent; kept
    // so that a root and its entities can be destroyed in any order.
    ROX2dEntity* m_Root = nullptr;
    // Set by Load from a file: the parent's children are sorted in PostLoad.
    bool m_ParentLoaded = false;

    int AttachToParent(ROX2dEntity* parent);
    void RootsOf(ROX2dEntity*& foreground, ROX2dEntity*& background);
    bool IsA2dRoot();
    void Detach();
    void AttachTo(ROX2dEntity* holder, bool asRoot);
    void SortChildren();
    void MarkSubtreeBackground(int background);
    void ChildRectFollows(ROX2dEntity* child, const NuRect& oldRect, const NuRect& newRect);
    NuRect RectFromHomogeneous(const NuRect& homogeneous, const NuRect& reference) const;
    NuRect HomogeneousFromRect(const NuRect& rect, const NuRect& reference) const;
    void RunRenderCallbacks(ROXRenderContext* renderContext, bool post);
    bool IsInCurrentScene();
    void LoadCurrentLayout(OXStateChunk* chunk, OXFile* file);
    void LoadOlderLayout(OXStateChunk* chunk);
};
