#pragma once
// Object pointers in an exactly sized block.
#include "OXDefines.h"
#include "XSArray.h"

class OXObject;
class OXContext;
class OXStateChunk;
class OXDependenciesContext;

class XSObjectPointerArray : public XSArray<OXObject*>
{
public:
    int Check();

    void Save(OXStateChunk* chunk) const;
    // Appends the loaded objects to what the array holds.
    void Load(OXContext* context, OXStateChunk* chunk);
    void Prepare(OXDependenciesContext& context) const;
    void Remap(OXDependenciesContext& context);
};
