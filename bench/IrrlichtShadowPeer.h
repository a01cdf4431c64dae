#pragma once
// Irrlicht's shadow volume scene node over a caster given as positions and
// 16-bit triangle indices, lit by one shadow-casting point light. Irrlicht's
// null device refuses shadow volumes (it has no stencil buffer), so the
// node lives on the console device with the software driver; only the
// volume update is measured, nothing is drawn. The device's terminal
// output is kept off stdout.
#include <cstdint>
#include <memory>
#include <vector>

class IrrlichtShadowCaster
{
public:
    IrrlichtShadowCaster(const std::vector<float>& positions, const std::vector<uint16_t>& indices);
    ~IrrlichtShadowCaster();
    IrrlichtShadowCaster(const IrrlichtShadowCaster&) = delete;
    IrrlichtShadowCaster& operator=(const IrrlichtShadowCaster&) = delete;

    // A new shadow node for the caster and its first volume (its edge
    // adjacency included).
    void BuildNew(float x, float y, float z);
    // The volume again for the light moved to the point.
    void Frame(float x, float y, float z);

private:
    struct Scene;
    std::unique_ptr<Scene> m_Scene;
};
