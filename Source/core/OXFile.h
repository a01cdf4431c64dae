#pragma once
// The object that reads and writes composition and object files. What is
// here is what state chunks bound to a file ask of it: the object table that
// turns stored indices into the ids of the loaded objects, the index by id
// that turns ids into indices while saving, and the owning context. Reading
// and writing the file itself are not part of this class yet.
#include "OXDefines.h"
#include "XArray.h"
#include "XHashTable.h"

class OXContext;
class OXObject;
class OXStateChunk;

// One entry of the object table (in memory).
struct OXFileObject
{
    OX_ID Object = 0;        // id as saved
    OX_ID CreatedObject = 0; // id of the object the load created or found; 0 when none
    OX_CLASSID ObjectCid = 0;
    int Reserved1 = 0;
    OXObject* ObjPtr = nullptr; // not owned
    char* Name = nullptr;
    OXStateChunk* Data = nullptr;
    int PackSize = 0;
    int PostPackSize = 0;
    int Options = 0;
    int FileIndex = 0;
    uint32_t SaveFlags = 0;
    int Reserved2 = 0;
};

class OXFile
{
public:
    explicit OXFile(OXContext* context) : m_Context(context) {}
    OXFile(const OXFile&) = delete;
    OXFile& operator=(const OXFile&) = delete;

    OXContext* GetContext() const { return m_Context; }

    // Created id of the table entry at that index; 0 out of range.
    OX_ID LoadFindObject(int index) const;
    // Table index of the object with that id in the file being saved; -1 when not saved.
    int SaveFindObjectIndex(OX_ID id) const;

    XArray<OXFileObject> m_FileObjects;
    OXContext* m_Context = nullptr;
    XHashTable<int, OX_ID> m_IndexByID;
};
