/*
 * Registers class ID 29 with just a parameter GUID, and creates sprite texts or returns null when
 * memory runs out.
 */
#include "ROXSpriteText.h"

#include <new>

#include "OXClassRegistry.h"

OXObject* ROXSpriteText::CreateInstance(OXContext* context) { return new (std::nothrow) ROXSpriteText(context); }

void ROXSpriteText::Register() { OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5C2E69E3, 0xFE156F09)); }

const char* ROXSpriteText::GetDependencies(int, int) { return nullptr; }

int ROXSpriteText::GetDependenciesCount(int) { return 0; }
