#pragma once
// Object ids, with the object model's services every holder of references
// needs: dropping dead ids, saving and loading through state chunks, the
// dependency walk and remapping to copies. Ids may outlive their objects.
#include "OXDefines.h"
#include "XArray.h"

class OXObject;
class OXContext;
class OXStateChunk;
class OXDependenciesContext;
class XObjectPointerArray;

class XObjectArray : public XArray<OX_ID>
{
public:
    // 1 when appended, 0 when already present (or for a null object).
    int AddIfNotHere(OX_ID id);
    int AddIfNotHere(OXObject* object);
    // Removes the first occurrence of the object's id; 1 when found.
    int RemoveObject(OXObject* object);
    int FindObject(OXObject* object) const;
    OXObject* GetObjectA(OXContext* context, int index) const;
    void ConvertFromObjects(const XObjectPointerArray& objects);
    // Drops ids that no longer name an object; 1 when anything was removed.
    int Check(OXContext* context);

    void Save(OXStateChunk* chunk, OXContext* context = nullptr) const;
    void Load(OXStateChunk* chunk);
    void Prepare(OXDependenciesContext& context) const;
    void Remap(OXDependenciesContext& context);
};
