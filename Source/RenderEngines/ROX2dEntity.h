#pragma once
// An object drawn in screen space, in a hierarchy under one of the render
// manager's 2D roots.
#include "ROXRenderObject.h"

#include <cstdint>

class ROX2dEntity : public ROXRenderObject
{
public:
    // Positioned relative to the viewport, and clipped to the camera.
    static constexpr uint32_t ViewportRelativeAndClipped = 0x500;

    explicit ROX2dEntity(OXContext* context, const char* name = nullptr) : ROXRenderObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    uint32_t GetFlags() const { return m_Flags; }
    void ModifyFlags(uint32_t add, uint32_t remove) { m_Flags = (m_Flags | add) & ~remove; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "2dEntity"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 27;

private:
    uint32_t m_Flags = ViewportRelativeAndClipped;
};
