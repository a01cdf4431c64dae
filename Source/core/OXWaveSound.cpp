/*
 * Gives the wave sound class its id, name, creation function and registration data. It derives
 * from OXSound, so its dependency queries climb through that class to the base.
 */
#include "OXWaveSound.h"

#include "OXClassRegistry.h"

OX_CLASSID OXWaveSound::m_ClassID = 25;

OXWaveSound::OXWaveSound(OXContext* context, const char* name) : OXSound(context, name) {}

OXWaveSound::~OXWaveSound() = default;

OX_CLASSID OXWaveSound::GetClassID() { return m_ClassID; }

OXObject* OXWaveSound::CreateInstance(OXContext* context) { return new OXWaveSound(context); }

const char* OXWaveSound::GetClassNameA() { return "Wave Sound"; }

void OXWaveSound::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4BF74E5E, 0x45F409EF));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXWaveSound::GetDependencies(int index, int mode) { return OXSound::GetDependencies(index, mode); }

int OXWaveSound::GetDependenciesCount(int mode) { return OXSound::GetDependenciesCount(mode); }

OXWaveSound* OXWaveSound::Cast(OXObject* object)
{
    // The test uses this class's own id, so a plain OXSound gives null here although OXSound::Cast
    // accepts a wave sound.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXWaveSound*>(object) : nullptr;
}
