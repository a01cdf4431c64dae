#pragma once
// Irrlicht's particle system on its null device, one node for every 16,000
// particles (a node draws through 16-bit indices), each with a box emitter
// that emits its share of long-living particles in one 20 ms step and is
// then taken away, and gravity and fade-out affectors; each frame sets the
// device's timer 20 ms on and draws the scene, which runs the particles and
// fills their vertices.
#include <memory>

class IrrlichtFountain
{
public:
    explicit IrrlichtFountain(int count);
    ~IrrlichtFountain();
    IrrlichtFountain(const IrrlichtFountain&) = delete;
    IrrlichtFountain& operator=(const IrrlichtFountain&) = delete;

    void Frame();
    // Draws a frame more to count what it draws.
    int Count() const;

private:
    struct Scene;
    std::unique_ptr<Scene> m_Scene;
};
