#pragma once
// A rectangle drawn over or under the 3D scene, in a hierarchy below one of
// the render manager's two 2D roots. The render engine implements it.
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXRenderObject.h"

#include <cstdint>

class OXMaterial;
class OXRenderContext;

// OX_2DENTITY_FLAGS
using OX_2DENTITY_FLAGS = uint32_t;
// Set at creation; an older chunk without it hides the entity.
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_VISIBLEBIT = 0x1;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_USESOURCERECT = 0x20;
// The entity and its subtree belong to the background root.
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_BACKGROUND = 0x40;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_NOTPICKABLE = 0x80;
// The rect is relative to the render context's view rectangle.
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_VIEWPORTRELATIVE = 0x100;
// The homogeneous rect leads and the rect follows it.
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_HOMOGENEOUS = 0x200;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_CLIPTOCAMERA = 0x400;
// The rect was set in pixels: the homogeneous rect follows it once.
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_RECTCHANGED = 0x800;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_CLIPTOPARENT = 0x1000;
// Meaningful inside a state chunk only.
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_SAVEDSOURCERECT = 0x10000;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_SAVEDZORDER = 0x20000;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_SAVEDPARENT = 0x40000;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_STICKLEFT = 0x80000;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_STICKRIGHT = 0x100000;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_STICKTOP = 0x200000;
constexpr OX_2DENTITY_FLAGS OX_2DENTITY_STICKBOTTOM = 0x400000;

class OX2dEntity : public virtual OXRenderObject
{
public:
    static constexpr OX_CLASSID ClassID = 27;

    virtual int GetPosition(Nu2DVector& position, int homogeneous = 0, OX2dEntity* reference = nullptr) = 0;
    virtual void SetPosition(const Nu2DVector& position, int homogeneous = 0, int keepChildren = 0,
                             OX2dEntity* reference = nullptr) = 0;
    virtual int GetSize(Nu2DVector& size, int homogeneous = 0) = 0;
    virtual void SetSize(const Nu2DVector& size, int homogeneous = 0, int keepChildren = 0) = 0;
    virtual void SetRect(const NuRect& rect, int keepChildren = 0) = 0;
    virtual void GetRect(NuRect& rect) = 0;
    virtual int SetHomogeneousRect(const NuRect& rect, int keepChildren = 0) = 0;
    virtual int GetHomogeneousRect(NuRect& rect) = 0;
    virtual void SetSourceRect(const NuRect& rect) = 0;
    virtual void GetSourceRect(NuRect& rect) = 0;
    virtual void UseSourceRect(int use = 1) = 0;
    virtual int IsUsingSourceRect() = 0;
    virtual void SetPickable(int pickable = 1) = 0;
    virtual int IsPickable() = 0;
    virtual void SetBackground(int background = 1) = 0;
    virtual int IsBackground() = 0;
    virtual void SetClipToParent(int clip = 1) = 0;
    virtual int IsClipToParent() = 0;
    virtual void SetFlags(OX_2DENTITY_FLAGS flags) = 0;
    virtual void ModifyFlags(OX_2DENTITY_FLAGS add, OX_2DENTITY_FLAGS remove = 0) = 0;
    virtual OX_2DENTITY_FLAGS GetFlags() = 0;
    virtual void SetViewportRelative(int relative = 1) = 0;
    virtual int IsViewportRelative() = 0;
    // 0 when the parent is the entity itself or lies below it.
    virtual int SetParent(OX2dEntity* parent) = 0;
    // Null at root level.
    virtual OX2dEntity* GetParent() = 0;
    virtual int GetChildrenCount() = 0;
    virtual OX2dEntity* GetChild(int index) = 0;
    // The subtree below the entity in depth-first pre-order; null starts and ends the walk.
    virtual OX2dEntity* HierarchyParser(OX2dEntity* current) = 0;
    virtual void SetMaterial(OXMaterial* material) = 0;
    virtual OXMaterial* GetMaterial() = 0;
    virtual void SetHomogeneousCoordinates(int homogeneous = 1) = 0;
    virtual int IsHomogeneous() = 0;
    virtual void SetClipToCamera(int clip = 1) = 0;
    virtual int IsClipToCamera() = 0;
    virtual int Render(OXRenderContext* renderContext) = 0;
    virtual int Draw(OXRenderContext* renderContext) = 0;
    virtual void GetRects(NuRect& source, NuRect& rect) = 0;
    virtual void SetRects(const NuRect& source, const NuRect& rect) = 0;
    virtual void RestoreInitialSize() = 0;

    static OX2dEntity* Cast(OXObject* object);
};
