#pragma once
// The reference count and device link that every object of the OpenGL
// back end keeps. A device lists its objects: Reset counts the live ones of
// the default pool, and a device released before its objects orphans them
// (their OpenGL names are deleted and every later call fails) instead of
// leaving them pointing at freed memory.
#include "NuD3D9Types.h"

class NuGLDevice;

class NuGLObject
{
public:
    // An object owned by its device (the back buffer and the automatic depth
    // surface) starts unreferenced and is deleted by the device, never by
    // its last Release.
    NuGLObject(NuGLDevice* device, bool blocksReset, bool ownedByDevice = false);
    NuGLObject(const NuGLObject&) = delete;
    NuGLObject& operator=(const NuGLObject&) = delete;
    virtual ~NuGLObject();

    ULONG AddReference() { return ++m_References; }
    // Deletes the object when the count reaches 0.
    ULONG ReleaseReference();

    NuGLDevice* Device() const { return m_Device; }
    bool BlocksReset() const { return m_BlocksReset && m_References > 0; }
    bool OwnedByDevice() const { return m_OwnedByDevice; }
    // The device lets go of an object it owned: deleted now when nothing
    // references it, else by its last Release.
    void Disown();
    // The device is going: let go of everything that needs it.
    virtual void Orphan();

protected:
    NuGLDevice* m_Device;

private:
    bool m_BlocksReset;
    bool m_OwnedByDevice;
    ULONG m_References;
};
