#pragma once
// Keeps the attribute types and categories of one context and the objects
// that carry each attribute: all of them, and those of the current scene.
// Types are indices into a table whose empty slots later registrations
// reuse; categories are indices into a table without holes.
#include <cstdint>

#include "OXBaseManager.h"
#include "XArray.h"
#include "XBitArray.h"
#include "XObjectPointerArray.h"

class OXBeObject;
struct OXPluginEntry;

typedef uint32_t OX_ATTRIBUT_FLAGS;
// Bits 0x1 and 0x2 (with 0x10) mark types and categories a loaded
// composition brought; 0x4 passes through untouched.
constexpr OX_ATTRIBUT_FLAGS OX_ATTRIBUT_NOTSAVED = 0x8;
constexpr OX_ATTRIBUT_FLAGS OX_ATTRIBUT_USER = 0x10;
constexpr OX_ATTRIBUT_FLAGS OX_ATTRIBUT_SYSTEM = 0x20;
constexpr OX_ATTRIBUT_FLAGS OX_ATTRIBUT_NOTCOPIED = 0x40;

// Event 1: the object gained the attribute; 0: it lost it.
typedef void (*OXAttributeCallback)(int attributeType, int event, OXBeObject* object, void* userData);

constexpr int OX_ATTRIBUTE_NAMESIZE = 64;

struct OXAttributeTypeDesc
{
    char Name[OX_ATTRIBUTE_NAMESIZE] = {};
    OXGUID ParameterType;
    XObjectPointerArray GlobalList;
    XObjectPointerArray SceneList;
    int Category = -1;
    int CompatibleClassId = 0;
    OXAttributeCallback Callback = nullptr;
    void* CallbackData = nullptr;
    char* DefaultValue = nullptr;
    OX_ATTRIBUT_FLAGS Flags = 0;
    OXPluginEntry* CreatorDll = nullptr;
};

struct OXAttributeCategoryDesc
{
    char* Name = nullptr;
    uint32_t Flags = 0;
};

class OXAttributeManager : public OXBaseManager
{
public:
    explicit OXAttributeManager(OXContext* context);
    ~OXAttributeManager() override;
    OXAttributeManager(const OXAttributeManager&) = delete;
    OXAttributeManager& operator=(const OXAttributeManager&) = delete;

    OXStateChunk* SaveData(OXFile* file) override;
    OXERROR LoadData(OXStateChunk* chunk, OXFile* file) override;
    OXERROR PreClearAll() override;
    OXERROR SequenceAddedToScene(OXScene* scene, OX_ID* objectIds, int count) override;
    OXERROR SequenceRemovedFromScene(OXScene* scene, OX_ID* objectIds, int count) override;
    OXERROR PostLoad() override;
    uint32_t GetValidFunctionsMask() override;

    // Types.
    int RegisterNewAttributeType(const char* name, OXGUID parameterType, OX_CLASSID compatibleClassId,
                                 OX_ATTRIBUT_FLAGS flags);
    void UnRegisterAttribute(int attributeType);
    void UnRegisterAttribute(const char* name);
    int GetAttributeTypeByName(const char* name) const;
    const char* GetAttributeNameByType(int attributeType) const;
    void SetAttributeNameByType(int attributeType, const char* name);
    int GetAttributeCount() const { return m_AttributeInfos.Size(); }
    int IsAttributeIndexValid(int attributeType) const;
    OXGUID GetAttributeParameterGUID(int attributeType) const;
    int GetAttributeParameterType(int attributeType) const;
    OX_CLASSID GetAttributeCompatibleClassId(int attributeType) const;
    OX_ATTRIBUT_FLAGS GetAttributeFlags(int attributeType) const;
    const char* GetAttributeDefaultValue(int attributeType) const;
    void SetAttributeDefaultValue(int attributeType, const char* defaultValue);
    int GetAttributeCategoryIndex(int attributeType) const;
    const char* GetAttributeCategory(int attributeType) const;
    void SetAttributeCategory(int attributeType, const char* category);
    void SetAttributeCallbackFunction(int attributeType, OXAttributeCallback callback, void* userData);
    OXPluginEntry* GetCreatorDll(int attributeType) const;

    // Categories.
    int AddCategory(const char* name, uint32_t flags);
    void RemoveCategory(const char* name);
    int GetCategoriesCount() const { return m_AttributeCategories.Size(); }
    int GetCategoryByName(const char* name) const;
    const char* GetCategoryName(int index) const;
    void SetCategoryName(int index, const char* name);
    uint32_t GetCategoryFlags(int index) const;
    uint32_t GetCategoryFlags(const char* name) const;
    int IsCategoryIndexValid(int index) const;

    // Objects and lists.
    void AddAttributeToObject(int attributeType, OXBeObject* object);
    void RemoveAttributeFromObject(int attributeType, OXBeObject* object);
    const XObjectPointerArray& GetAttributeListPtr(int attributeType);
    const XObjectPointerArray& GetGlobalAttributeListPtr(int attributeType);
    const XObjectPointerArray& FillListByAttributes(int* attributeTypes, int count);
    const XObjectPointerArray& FillListByGlobalAttributes(int* attributeTypes, int count);
    void NewActiveScene(OXScene* scene);
    void ObjectAddedToScene(OXBeObject* object, OXScene* scene);
    void ObjectRemovedFromScene(OXBeObject* object, OXScene* scene);
    void RefreshList(OXObject* object, OXScene* scene);
    void PatchRemapBeObjectFileChunk(OXStateChunk* chunk);
    void PatchRemapBeObjectStateChunk(OXStateChunk* chunk);

    // Set by the file while it rewrites a file it has just loaded: only
    // the types in use are saved then.
    void SetSaveUsedOnly(int usedOnly) { m_SaveUsedOnly = usedOnly; }
    int GetSaveUsedOnly() const { return m_SaveUsedOnly; }
    // The types the last SaveData wrote.
    const XBitArray& GetSavedAttributeTypes() const { return m_SavedTypes; }
    // One entry per type slot of the last composition loaded: the type it
    // became here, -1 when absent.
    const int* GetLoadRemapTable() const { return m_LoadRemapTable; }
    int GetLoadRemapCount() const { return m_LoadRemapCount; }

protected:
    OXAttributeTypeDesc* Type(int attributeType) const;
    OXAttributeCategoryDesc* Category(int index) const;
    int IsCategoryUsed(int index) const;
    void RemoveCategoryAt(int index);
    void RemoveUnusedCategories(uint32_t keptFlags);
    void FreeLoadRemapTable();
    int ShowsInCurrentScene(OXBeObject* object, OXScene* currentScene) const;
    void JoinSceneLists(OXBeObject* object);
    void LeaveSceneLists(OXBeObject* object);
    OXPluginEntry* FindCreator() const;
    void MarkTypesToSave(OXFile* file, XBitArray& types) const;
    const XObjectPointerArray& FillList(int* attributeTypes, int count, bool global);

    XArray<OXAttributeTypeDesc*> m_AttributeInfos;
    XArray<OXAttributeCategoryDesc*> m_AttributeCategories;
    int* m_LoadRemapTable = nullptr;
    int m_LoadRemapCount = 0;
    XBitArray m_SavedTypes;
    int m_SaveUsedOnly = 0;
    XObjectPointerArray m_ResultList;
    XObjectPointerArray m_EmptyList;
};
