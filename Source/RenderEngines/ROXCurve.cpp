/*
 * Creates curves and registers their class. Creation returns null when memory runs out.
 */
#include "ROXCurve.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXCurve::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCurve(context); }

void ROXCurve::Register()
{
    // 36 is the class ID of ROXCurvePoint, written as a literal.
    OXClassNeedNotificationFrom(m_ClassID, 36);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x1072130B, 0x1F9572BA));
}

const char* ROXCurve::GetDependencies(int, int) { return nullptr; }

int ROXCurve::GetDependenciesCount(int) { return 0; }
