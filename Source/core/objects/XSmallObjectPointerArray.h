#pragma once
// Object pointers of which the first two live in the array itself (a
// behaviour's pins and parameters), answering as XSObjectPointerArray does,
// entry for entry.
#include "OXDefines.h"
#include "XSmallArray.h"

class OXObject;
class OXStateChunk;
class OXDependenciesContext;

class XSmallObjectPointerArray : public XSmallArray<OXObject*, 2>
{
public:
    // Index of the first equal entry, or -1.
    int GetPosition(const OXObject* value) const
    {
        return XSmallArray::GetPosition(const_cast<OXObject*>(value));
    }
    bool IsHere(const OXObject* value) const { return GetPosition(value) >= 0; }

    void Save(OXStateChunk* chunk) const;
    void Prepare(OXDependenciesContext& context) const;
    void Remap(OXDependenciesContext& context);
};
