/*
 * Gives the sound class its identity in the engine: an id, a creation function, a display name and
 * an associated parameter type. Dependency queries pass straight to the base class.
 */
#include "OXSound.h"

#include "OXClassRegistry.h"

OX_CLASSID OXSound::m_ClassID = 24;

OXSound::OXSound(OXContext* context, const char* name) : OXBeObject(context, name) {}

OXSound::~OXSound() = default;

OX_CLASSID OXSound::GetClassID() { return m_ClassID; }

OXObject* OXSound::CreateInstance(OXContext* context) { return new OXSound(context); }

const char* OXSound::GetClassNameA() { return "Sound"; }

void OXSound::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x40194410, 0x3A773F80));
}

// The class adds no dependency options of its own.
const char* OXSound::GetDependencies(int index, int mode) { return OXBeObject::GetDependencies(index, mode); }

int OXSound::GetDependenciesCount(int mode) { return OXBeObject::GetDependenciesCount(mode); }

OXSound* OXSound::Cast(OXObject* object)
{
    // The class test has to come first, because static_cast checks nothing at run time.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXSound*>(object) : nullptr;
}
