#pragma once
// What a walk over a save's table learns of an entry without reading its
// object, which by then is a cold read for every entry.
#include "OXContext.h"
#include "OXFile.h"
#include "OXObject.h"

// The class of the object an entry points at (ObjPtr, not null). A save
// makes each entry with the class of the object it is made for, and an
// object's class never changes: while the entry's id still names the object
// it points at, that class is the answer; otherwise the object is asked.
inline OX_CLASSID OXSavedEntryClass(OXContext* context, const OXFileObject& entry)
{
    OXObject* object = entry.ObjPtr;
    return context && context->GetObjectA(entry.Object) == object ? entry.ObjectCid : object->GetClassID();
}
