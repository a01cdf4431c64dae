#pragma once
// The object that reads and writes composition and object files. What is
// here is the in-memory side of the file: the object table, the managers'
// chunks, the plug-ins the file needs, the class index lists and the save
// bookkeeping. The byte layouts are in OXFileFormat.h.
#include "OXContext.h"
#include "OXDefines.h"
#include "OXGUID.h"
#include "XArray.h"
#include "XBitArray.h"
#include "XClassArray.h"
#include "XHashTable.h"
#include "XString.h"

class OXObject;
class OXStateChunk;

// One entry of the object table (in memory).
struct OXFileObject
{
    OX_ID Object = 0;        // id as saved
    OX_ID CreatedObject = 0; // id of the object the load created or found; 0 when none
    OX_CLASSID ObjectCid = 0;
    int Reserved1 = 0;
    OXObject* ObjPtr = nullptr; // not owned; never written to a file
    char* Name = nullptr;       // owned (OXStrdup)
    OXStateChunk* Data = nullptr; // owned
    int PackSize = 0;
    int PostPackSize = 0;
    int Options = 0; // OXFileObjectLoadOption
    int FileIndex = 0;
    uint32_t SaveFlags = 0;
    int Reserved2 = 0;
};

// What the load does with a table entry's chunk.
enum OXFileObjectLoadOption
{
    OXFileObjectLoad = 0,
    OXFileObjectDoNotLoad = 1,       // an existing object was taken, or the entry is a reference
    OXFileObjectNoObject = 3,        // class id out of range
};

// The plug-ins of one category that the objects of a file need.
struct OXFilePluginDependencies
{
    int m_PluginCategory = 0;
    XArray<OXGUID> m_Guids;
    XBitArray ValidityMask; // set when the load found a plug-in with that GUID
};

// One entry of the managers' part of the data section.
struct OXFileManagerData
{
    OXStateChunk* data = nullptr; // owned
    OXGUID Manager;
};

class OXFile
{
public:
    explicit OXFile(OXContext* context) : m_Context(context) {}
    ~OXFile();
    OXFile(const OXFile&) = delete;
    OXFile& operator=(const OXFile&) = delete;

    OXContext* GetContext() const { return m_Context; }

    // Created id of the table entry at that index; 0 out of range.
    OX_ID LoadFindObject(int index) const;
    // Table index of the object with that id in the file being saved; -1 when not saved.
    int SaveFindObjectIndex(OX_ID id) const;

    XClassArray<OXFilePluginDependencies>* GetMissingPlugins() { return &m_PluginsDep; }
    const OXFileInfo& GetFileInfo() const { return m_FileInfo; }

    // Frees the names and chunks of the tables and empties every list.
    void ClearData();

    int m_SaveIDMax = 0;
    XArray<OXFileObject> m_FileObjects;
    XArray<OXFileManagerData> m_ManagersData;
    XClassArray<OXFilePluginDependencies> m_PluginsDep;
    XClassArray<XArray<int>> m_IndexByClassId;
    XClassArray<XString> m_IncludedFiles;
    OXFileInfo m_FileInfo;
    int m_SceneSaved = 0;
    XBitArray m_AlreadySavedMask;
    uint32_t m_Flags = 0;
    char* m_FileName = nullptr; // owned (OXStrdup)
    OXContext* m_Context = nullptr;
    XHashTable<int, OX_ID> m_IndexByID;
    int m_ReadFileDataDone = 0;
    XBitArray m_AlreadyReferencedMask;
    XArray<OXObject*> m_ReferencedObjects;
};
