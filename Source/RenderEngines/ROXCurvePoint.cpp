/*
 * Creates curve points and registers their class without any notification requests. Creation
 * returns null when memory runs out.
 */
#include "ROXCurvePoint.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXCurvePoint::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCurvePoint(context); }

void ROXCurvePoint::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5CC5194F, 0x72342879));
}

const char* ROXCurvePoint::GetDependencies(int, int) { return nullptr; }

int ROXCurvePoint::GetDependenciesCount(int) { return 0; }
