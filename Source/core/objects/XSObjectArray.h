#pragma once
// Object ids in an exactly sized block: the compact form for classes that
// hold many small lists.
#include "OXDefines.h"
#include "XSArray.h"

class OXObject;
class OXContext;
class OXStateChunk;
class OXDependenciesContext;

class XSObjectArray : public XSArray<OX_ID>
{
public:
    int AddIfNotHere(OX_ID id);
    int AddIfNotHere(OXObject* object);
    int RemoveObject(OXObject* object);
    int FindObject(OXObject* object) const;
    OXObject* GetObjectA(OXContext* context, int index) const;
    int Check(OXContext* context);

    void Save(OXStateChunk* chunk, OXContext* context = nullptr) const;
    void Load(OXStateChunk* chunk);
    void Prepare(OXDependenciesContext& context) const;
    void Remap(OXDependenciesContext& context);
};
