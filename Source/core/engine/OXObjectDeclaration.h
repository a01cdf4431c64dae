#pragma once
// How a building-block library describes one of its blocks to the engine:
// identity, catalogue texts, the class it applies to, the managers it needs
// and the function that builds its prototype on first use.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDefines.h"
#include "XArray.h"
#include "XString.h"

class OXObjectDeclaration
{
public:
    explicit OXObjectDeclaration(const char* name);
    // The prototype is not destroyed here: whoever removes the declaration does it.
    virtual ~OXObjectDeclaration();
    OXObjectDeclaration(const OXObjectDeclaration&) = delete;
    OXObjectDeclaration& operator=(const OXObjectDeclaration&) = delete;

    // Takes over every field of a newer declaration of the same block.
    void TakeOver(const OXObjectDeclaration& newer);

    void SetGuid(OXGUID guid) { m_Guid = guid; }
    OXGUID GetGuid() const { return m_Guid; }
    void SetType(int type) { m_Type = type; }
    int GetType() const { return m_Type; }
    void SetVersion(uint32_t version) { m_Version = version; }
    uint32_t GetVersion() const { return m_Version; }
    void SetCompatibleClassId(OX_CLASSID classId) { m_CompatibleClassId = classId; }
    OX_CLASSID GetCompatibleClassId() const { return m_CompatibleClassId; }
    void SetCreationFunction(OXPrototypeCreateFunction function) { m_CreationFunction = function; }
    OXPrototypeCreateFunction GetCreationFunction() const { return m_CreationFunction; }
    void SetAuthorGuid(OXGUID guid) { m_AuthorGuid = guid; }
    OXGUID GetAuthorGuid() const { return m_AuthorGuid; }
    void SetDescription(const char* description);
    const char* GetDescription() const { return m_Description; }
    void SetAuthorName(const char* authorName);
    const char* GetAuthorName() const { return m_AuthorName; }
    void SetCategory(const char* category);
    const char* GetCategory() const { return m_Category; }
    const char* GetName() const { return m_Name.CStr(); }

    void NeedManager(OXGUID managerGuid);
    int GetManagerNeededCount() const { return m_ManagersGuid.Size(); }
    OXGUID GetManagerNeeded(int index) const { return m_ManagersGuid[index]; }

    OXBehaviorPrototype* GetProto() const { return m_Prototype; }
    void SetProto(OXBehaviorPrototype* prototype) { m_Prototype = prototype; }
    int GetPluginIndex() const { return m_PluginIndex; }
    void SetPluginIndex(int index) { m_PluginIndex = index; }

protected:
    OXGUID m_Guid;
    OX_CLASSID m_CompatibleClassId = 1;
    OXPrototypeCreateFunction m_CreationFunction = nullptr;
    uint32_t m_Version = 0xFFFFFFFF;
    char* m_Description = nullptr;
    OXBehaviorPrototype* m_Prototype = nullptr;
    int m_Type = OX_PLUGIN_BUILDINGBLOCKS;
    OXGUID m_AuthorGuid;
    char* m_AuthorName = nullptr;
    char* m_Category = nullptr;
    XString m_Name;
    int m_PluginIndex = -1;
    XArray<OXGUID> m_ManagersGuid;
};
