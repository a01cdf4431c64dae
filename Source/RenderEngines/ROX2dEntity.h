#pragma once
// An object drawn in screen space, in a hierarchy under one of the render
// manager's 2D roots.
#include "NuRect.h"
#include "ROXRenderObject.h"
#include "XArray.h"

#include <cstdint>

class ROX2dEntity : public ROXRenderObject
{
public:
    // Positioned relative to the viewport, and clipped to the camera.
    static constexpr uint32_t ViewportRelativeAndClipped = 0x500;

    explicit ROX2dEntity(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROXRenderObject(context, name)
    {
    }
    ~ROX2dEntity() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }

    uint32_t GetFlags() const { return m_Flags; }
    void ModifyFlags(uint32_t add, uint32_t remove) { m_Flags = (m_Flags | add) & ~remove; }

    // Drawn under the background 2D root rather than the foreground one.
    int IsBackground() const { return m_Background; }
    void SetBackground(int background) { m_Background = background ? 1 : 0; }
    void SetRect(const NuRect& rect, int keepChildren = 0);
    const NuRect& GetRect() const { return m_Rect; }

    // The hierarchy: a parent keeps its children in order; a destroyed
    // entity leaves no pointer behind in its parent or children.
    ROX2dEntity* GetParent() const { return m_Parent; }
    int SetParent(ROX2dEntity* parent);
    int GetChildrenCount() const { return m_Children.Size(); }
    ROX2dEntity* GetChild(int index) const;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "2dEntity"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 27;

private:
    uint32_t m_Flags = ViewportRelativeAndClipped;
    int32_t m_Background = 0;
    NuRect m_Rect;
    ROX2dEntity* m_Parent = nullptr;
    XArray<ROX2dEntity*> m_Children;
};
