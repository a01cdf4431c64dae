/*
 * Creates body parts and registers their class. Creation returns null when memory runs out, and
 * the dependency queries report none.
 */
#include "ROXBodyPart.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXBodyPart::CreateInstance(OXContext* context) { return new (std::nothrow) ROXBodyPart(context); }

void ROXBodyPart::Register()
{
    // 40 is the class ID of ROXCharacter.
    OXClassNeedNotificationFrom(m_ClassID, 40);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4BA1010E, 0x7ABD6D02));
}

const char* ROXBodyPart::GetDependencies(int, int) { return nullptr; }

int ROXBodyPart::GetDependenciesCount(int) { return 0; }
