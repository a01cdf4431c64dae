/*
 * Supplies what sets this sound class apart: its id, factory, registration and checked cast.
 * Dependency lists come from OXSound, and GetClassID, Register and Cast rely on the same
 * m_ClassID.
 */
#include "OXMidiSound.h"

#include "OXClassRegistry.h"

OX_CLASSID OXMidiSound::m_ClassID = 26;

OXMidiSound::OXMidiSound(OXContext* context, const char* name) : OXSound(context, name) {}

OXMidiSound::~OXMidiSound() = default;

OX_CLASSID OXMidiSound::GetClassID() { return m_ClassID; }

OXObject* OXMidiSound::CreateInstance(OXContext* context) { return new OXMidiSound(context); }

const char* OXMidiSound::GetClassNameA() { return "Midi Sound"; }

void OXMidiSound::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4B81218B, 0x2EB7145E));
}

// The class adds no dependency options of its own.
const char* OXMidiSound::GetDependencies(int index, int mode) { return OXSound::GetDependencies(index, mode); }

// Has to stay paired with GetDependencies: both forward to OXSound, so the count fits the valid
// indexes.
int OXMidiSound::GetDependenciesCount(int mode) { return OXSound::GetDependenciesCount(mode); }

OXMidiSound* OXMidiSound::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXMidiSound*>(object) : nullptr;
}
