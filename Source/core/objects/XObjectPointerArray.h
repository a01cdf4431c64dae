#pragma once
// Object pointers. Holders call Check from their deletion notifications,
// while the objects being deleted still exist, so no entry ever dangles.
#include "OXDefines.h"
#include "XArray.h"

class OXObject;
class OXContext;
class OXStateChunk;
class OXDependenciesContext;

class XObjectPointerArray : public XArray<OXObject*>
{
public:
    OX_ID GetObjectID(int index) const;
    // Drops objects marked to be deleted; 1 when anything was removed.
    int Check();

    void Save(OXStateChunk* chunk) const;
    void Load(OXContext* context, OXStateChunk* chunk);
    void Prepare(OXDependenciesContext& context) const;
    void Remap(OXDependenciesContext& context);
};
