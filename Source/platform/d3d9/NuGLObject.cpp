/*
 * Keeps the reference count and the registration with the device, and decides whether the last
 * Release or the device ends an object's life.
 */
#include "NuGLObject.h"

#include "NuGLDevice.h"

NuGLObject::NuGLObject(NuGLDevice* device, bool blocksReset, bool ownedByDevice)
    : m_Device(device), m_BlocksReset(blocksReset), m_OwnedByDevice(ownedByDevice), m_References(ownedByDevice ? 0 : 1)
{
    if (m_Device)
        m_Device->Register(this);
}

NuGLObject::~NuGLObject()
{
    if (m_Device)
        m_Device->Unregister(this);
}

ULONG NuGLObject::ReleaseReference()
{
    if (m_References == 0)
        return 0;
    const ULONG left = --m_References;
    if (left == 0 && !m_OwnedByDevice)
        delete this;
    // The local copy is returned because the members are gone once the object has deleted itself.
    return left;
}

void NuGLObject::Orphan()
{
    if (m_Device)
        m_Device->Unregister(this);
    m_Device = nullptr;
}

void NuGLObject::Disown()
{
    m_OwnedByDevice = false;
    if (m_References == 0)
        delete this;
}
