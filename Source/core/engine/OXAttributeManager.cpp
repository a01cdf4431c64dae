/*
 * Keeps a table of attribute types, a list of categories to group them, and for a type the objects
 * that carry it. A type is known by its slot number, which stays fixed while it exists, whereas
 * category indices shift when an earlier category is removed. Membership is held twice: a global
 * list that drives the callbacks, and a scene list derived from it for the current scene, rebuilt
 * on a scene change and adjusted as objects enter or leave. Saving writes both tables by position.
 * Loading matches entries by name and builds a table from file slots to slots here, which is then
 * used to patch the indices held by loaded objects and parameters.
 */
#include "OXAttributeManager.h"

#include <cstring>

#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFileSaveEntry.h"
#include "OXGlobals.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "XString.h"

namespace {

constexpr OX_CLASSID AttributeChunkClass = 82;
constexpr uint32_t AttributeIdentifier = 82;
// Bits added to the flags of categories and types that LoadData has to create. Entries found by
// name keep the flags they already have.
constexpr OX_ATTRIBUT_FLAGS LoadedMark = 0x13;

// strncpy writes no terminator when the source fills the count, so the last byte is set by hand.
// Longer names are cut to OX_ATTRIBUTE_NAMESIZE - 1 characters.
void CopyName(char (&destination)[OX_ATTRIBUTE_NAMESIZE], const char* name)
{
    std::strncpy(destination, name, OX_ATTRIBUTE_NAMESIZE - 1);
    destination[OX_ATTRIBUTE_NAMESIZE - 1] = '\0';
}

// Compares just the part that CopyName can store, so a name that was cut on registration is still
// found by its full form. It follows that two long names with the same first OX_ATTRIBUTE_NAMESIZE
// - 1 characters count as the same type.
bool SameTypeName(const char* stored, const char* name)
{
    return std::strncmp(stored, name, OX_ATTRIBUTE_NAMESIZE - 1) == 0;
}

// An absent object leaves the list as it is. When given, removed is written in both cases, so the
// caller can tell a real removal from a no-op.
void RemoveFrom(XObjectPointerArray& list, OXObject* object, bool* removed = nullptr)
{
    const int position = list.GetPosition(object);
    if (removed)
        *removed = position >= 0;
    if (position >= 0)
        list.RemoveAt(position);
}

// Words left to read in a chunk opened for reading.
int RemainingWords(const OXStateChunk* chunk)
{
    // The data size is in bytes and the read position in 4-byte words, hence the division. A
    // position past the end gives 0, not a negative count.
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    return remaining > 0 ? remaining : 0;
}

} // namespace

OXAttributeManager::OXAttributeManager(OXContext* context)
    : OXBaseManager(context, ATTRIBUTE_MANAGER_GUID, "Attribute Manager")
{
    context->RegisterNewManager(this);
}

OXAttributeManager::~OXAttributeManager()
{
    // Slots of unregistered types are null and must be skipped. Unlike PreClearAll, this sends no
    // removal callbacks.
    for (OXAttributeTypeDesc* type : m_AttributeInfos) {
        if (type)
            OXDeletePointer(type->DefaultValue);
        delete type;
    }
    // This list has no empty entries to test for, because RemoveCategoryAt closes the gap it
    // makes.
    for (OXAttributeCategoryDesc* category : m_AttributeCategories) {
        OXDeletePointer(category->Name);
        delete category;
    }
    FreeLoadRemapTable();
}

uint32_t OXAttributeManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_PreClearAll | OXMANAGER_FUNC_PostLoad | OXMANAGER_FUNC_OnSequenceAddedToScene |
           OXMANAGER_FUNC_OnSequenceRemovedFromScene;
}

// ---------------------------------------------------------------------------
// Types

OXAttributeTypeDesc* OXAttributeManager::Type(int attributeType) const
{
    // The common gate for attribute indices: negative, too large and emptied slots all give null,
    // so callers can pass a -1 from a failed lookup straight in.
    if (attributeType < 0 || attributeType >= m_AttributeInfos.Size())
        return nullptr;
    return m_AttributeInfos[attributeType];
}

OXPluginEntry* OXAttributeManager::FindCreator() const
{
    // A plug-in entry marked as current takes precedence over the manager that is running. If
    // neither leads to an entry, or the running manager is this one, the type is recorded without
    // a creator.
    if (OXPluginManager::CurrentEntry)
        return OXPluginManager::CurrentEntry;
    OXBaseManager* current = m_Context ? m_Context->GetCurrentManager() : nullptr;
    if (!current || current == this)
        return nullptr;
    OXPluginManager* plugins = OXGetPluginManager();
    if (!plugins)
        return nullptr;
    // The manager plug-in entry whose GUID is the manager's.
    for (int index = 0; index < plugins->GetPluginCount(OX_PLUGIN_MANAGER); ++index) {
        OXPluginEntry* entry = plugins->GetPluginInfo(OX_PLUGIN_MANAGER, index);
        if (entry && entry->Info.Guid == current->GetGuid())
            return entry;
    }
    return nullptr;
}

// Returns the slot of the type, or -1 for a null name. Registering a known name again is harmless:
// the existing slot comes back and the other arguments are ignored, so its parameter type, class
// and flags do not change.
int OXAttributeManager::RegisterNewAttributeType(const char* name, OXGUID parameterType,
                                                 OX_CLASSID compatibleClassId, OX_ATTRIBUT_FLAGS flags)
{
    if (!name)
        return -1;
    const int existing = GetAttributeTypeByName(name);
    if (existing >= 0)
        return existing;
    OXAttributeTypeDesc* type = new OXAttributeTypeDesc();
    CopyName(type->Name, name);
    type->ParameterType = parameterType;
    type->CompatibleClassId = compatibleClassId;
    // A type ends up with at least one of the user and system bits. When the caller gives neither,
    // it becomes a user type, which matters to MarkTypesToSave and PreClearAll.
    type->Flags = (flags & (OX_ATTRIBUT_USER | OX_ATTRIBUT_SYSTEM)) ? flags : flags | OX_ATTRIBUT_USER;
    type->CreatorDll = FindCreator();
    // The first hole left by an unregistered type is reused before the table grows. With slots {A,
    // empty, C}, a new type gets 1 and C stays at 2.
    for (int slot = 0; slot < m_AttributeInfos.Size(); ++slot) {
        if (!m_AttributeInfos[slot]) {
            m_AttributeInfos[slot] = type;
            return slot;
        }
    }
    m_AttributeInfos.PushBack(type);
    return m_AttributeInfos.Size() - 1;
}

// Takes the attribute off its objects before freeing the type, so that removal callbacks can still
// run with a valid descriptor.
void OXAttributeManager::UnRegisterAttribute(int attributeType)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (!type)
        return;
    // Works from the front of the list and reads it afresh on each pass, because removing the
    // attribute shortens the list being walked.
    while (type->GlobalList.Size() > 0) {
        OXObject* first = type->GlobalList[0];
        OXBeObject* object = OXBeObject::Cast(first);
        if (object)
            object->RemoveAttribute(attributeType);
        // An object listed under a type its own table does not hold would
        // otherwise stay first for ever.
        if (type->GlobalList.Size() > 0 && type->GlobalList[0] == first)
            RemoveAttributeFromObject(attributeType, static_cast<OXBeObject*>(first));
    }
    type->SceneList.Clear();
    OXDeletePointer(type->DefaultValue);
    delete type;
    // The slot is emptied, not erased. Objects refer to types by index, so shifting the later
    // slots would make them point at the wrong type.
    m_AttributeInfos[attributeType] = nullptr;
}

void OXAttributeManager::UnRegisterAttribute(const char* name)
{
    const int attributeType = GetAttributeTypeByName(name);
    if (attributeType >= 0)
        UnRegisterAttribute(attributeType);
}

int OXAttributeManager::GetAttributeTypeByName(const char* name) const
{
    if (!name)
        return -1;
    for (int slot = 0; slot < m_AttributeInfos.Size(); ++slot)
        if (m_AttributeInfos[slot] && SameTypeName(m_AttributeInfos[slot]->Name, name))
            return slot;
    return -1;
}

const char* OXAttributeManager::GetAttributeNameByType(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->Name : nullptr;
}

void OXAttributeManager::SetAttributeNameByType(int attributeType, const char* name)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (type && name)
        CopyName(type->Name, name);
}

int OXAttributeManager::IsAttributeIndexValid(int attributeType) const { return Type(attributeType) ? 1 : 0; }

OXGUID OXAttributeManager::GetAttributeParameterGUID(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->ParameterType : OXGUID();
}

// Converts the stored GUID on each call through the parameter manager. The result is -1 for an
// unknown type or when there is no parameter manager.
int OXAttributeManager::GetAttributeParameterType(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    OXParameterManager* parameters = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (!type || !parameters)
        return -1;
    return parameters->ParameterGuidToType(type->ParameterType);
}

OX_CLASSID OXAttributeManager::GetAttributeCompatibleClassId(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->CompatibleClassId : -1;
}

OX_ATTRIBUT_FLAGS OXAttributeManager::GetAttributeFlags(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->Flags : 0;
}

const char* OXAttributeManager::GetAttributeDefaultValue(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->DefaultValue : nullptr;
}

void OXAttributeManager::SetAttributeDefaultValue(int attributeType, const char* defaultValue)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (!type)
        return;
    OXDeletePointer(type->DefaultValue);
    type->DefaultValue = OXStrdup(defaultValue);
}

int OXAttributeManager::GetAttributeCategoryIndex(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->Category : 0;
}

// Null means either an unknown type or a type without a category (index -1). The text belongs to
// the category, so it is lost when that is renamed or removed.
const char* OXAttributeManager::GetAttributeCategory(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    const OXAttributeCategoryDesc* category = type ? Category(type->Category) : nullptr;
    return category ? category->Name : nullptr;
}

// Creates the category when the name is new, with no flags, so RemoveUnusedCategories may drop it
// once no type uses it. A null name gives -1, which takes the type out of its category.
void OXAttributeManager::SetAttributeCategory(int attributeType, const char* category)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (type)
        type->Category = AddCategory(category, 0);
}

// The callback gets 1 when an object enters the global list and 0 when it leaves. Setting it sends
// nothing for objects already listed. userData is stored and passed back as is; the manager never
// frees it.
void OXAttributeManager::SetAttributeCallbackFunction(int attributeType, OXAttributeCallback callback, void* userData)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (!type)
        return;
    type->Callback = callback;
    type->CallbackData = userData;
}

OXPluginEntry* OXAttributeManager::GetCreatorDll(int attributeType) const
{
    const OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->CreatorDll : nullptr;
}

// ---------------------------------------------------------------------------
// Categories

OXAttributeCategoryDesc* OXAttributeManager::Category(int index) const
{
    if (index < 0 || index >= m_AttributeCategories.Size())
        return nullptr;
    return m_AttributeCategories[index];
}

// Returns the index of the category, or -1 for a null name. If the name exists, its index is
// returned and flags is ignored.
int OXAttributeManager::AddCategory(const char* name, uint32_t flags)
{
    if (!name)
        return -1;
    const int existing = GetCategoryByName(name);
    if (existing >= 0)
        return existing;
    OXAttributeCategoryDesc* category = new OXAttributeCategoryDesc();
    category->Name = OXStrdup(name);
    category->Flags = flags;
    m_AttributeCategories.PushBack(category);
    return m_AttributeCategories.Size() - 1;
}

void OXAttributeManager::RemoveCategoryAt(int index)
{
    OXAttributeCategoryDesc* category = Category(index);
    if (!category)
        return;
    // Erasing an entry moves the later ones down by one, so the types must follow. If category 1
    // is removed, types in 1 get -1, types in 2 now hold 1, and types in 0 are untouched.
    for (OXAttributeTypeDesc* type : m_AttributeInfos) {
        if (!type)
            continue;
        if (type->Category == index)
            type->Category = -1;
        else if (type->Category > index)
            --type->Category;
    }
    OXDeletePointer(category->Name);
    delete category;
    m_AttributeCategories.RemoveAt(index);
}

// An unknown name gives -1, which RemoveCategoryAt ignores.
void OXAttributeManager::RemoveCategory(const char* name) { RemoveCategoryAt(GetCategoryByName(name)); }

int OXAttributeManager::GetCategoryByName(const char* name) const
{
    if (!name)
        return -1;
    // Categories are compared over their full length, unlike type names, because their names are
    // stored as uncut copies.
    for (int index = 0; index < m_AttributeCategories.Size(); ++index)
        if (std::strcmp(m_AttributeCategories[index]->Name, name) == 0)
            return index;
    return -1;
}

const char* OXAttributeManager::GetCategoryName(int index) const
{
    const OXAttributeCategoryDesc* category = Category(index);
    return category ? category->Name : nullptr;
}

void OXAttributeManager::SetCategoryName(int index, const char* name)
{
    OXAttributeCategoryDesc* category = Category(index);
    if (!category || !name)
        return;
    // The copy is made before the old name is freed, so passing in the pointer returned by
    // GetCategoryName works.
    char* copy = OXStrdup(name);
    OXDeletePointer(category->Name);
    category->Name = copy;
}

uint32_t OXAttributeManager::GetCategoryFlags(int index) const
{
    const OXAttributeCategoryDesc* category = Category(index);
    return category ? category->Flags : 0;
}

uint32_t OXAttributeManager::GetCategoryFlags(const char* name) const { return GetCategoryFlags(GetCategoryByName(name)); }

int OXAttributeManager::IsCategoryIndexValid(int index) const { return Category(index) ? 1 : 0; }

int OXAttributeManager::IsCategoryUsed(int index) const
{
    for (const OXAttributeTypeDesc* type : m_AttributeInfos)
        if (type && type->Category == index)
            return 1;
    return 0;
}

// A removal renumbers the later categories, so the same index is examined again.
void OXAttributeManager::RemoveUnusedCategories(uint32_t keptFlags)
{
    // A category stays if it has one of the kept flags or if a type uses it. With keptFlags 0 the
    // flags protect nothing and use alone decides.
    for (int index = 0; index < m_AttributeCategories.Size();) {
        if ((m_AttributeCategories[index]->Flags & keptFlags) || IsCategoryUsed(index))
            ++index;
        else
            RemoveCategoryAt(index);
    }
}

// ---------------------------------------------------------------------------
// Objects and lists

int OXAttributeManager::ShowsInCurrentScene(OXBeObject* object, OXScene* currentScene) const
{
    // Private objects count as present whatever the scene, even when there is no current scene.
    if (object->IsPrivate())
        return 1;
    return currentScene && object->IsInScene(currentScene) ? 1 : 0;
}

// Updates the manager's lists; the object's own attribute table is not touched here.
void OXAttributeManager::AddAttributeToObject(int attributeType, OXBeObject* object)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (!type || !object)
        return;
    // Done before the early return below, so a repeated call can still put an already known object
    // in the scene list without sending the callback again.
    if (ShowsInCurrentScene(object, m_Context->GetCurrentScene()))
        type->SceneList.AddIfNotHere(object);
    if (type->GlobalList.IsHere(object))
        return;
    // The object is listed before the callback runs, so the callback already sees it in the global
    // list.
    type->GlobalList.PushBack(object);
    if (type->Callback)
        type->Callback(attributeType, 1, object, type->CallbackData);
}

void OXAttributeManager::RemoveAttributeFromObject(int attributeType, OXBeObject* object)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (!type || !object)
        return;
    // Both lists drop the object before the callback runs. The callback depends on the global list
    // alone, so a second removal, or one for an object never added, is silent.
    RemoveFrom(type->SceneList, object);
    bool wasListed = false;
    RemoveFrom(type->GlobalList, object, &wasListed);
    if (wasListed && type->Callback)
        type->Callback(attributeType, 0, object, type->CallbackData);
}

const XObjectPointerArray& OXAttributeManager::GetAttributeListPtr(int attributeType)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    if (!type)
        return m_EmptyList;
    // Without a current scene the global list stands in for the scene list. The result is the live
    // list, not a copy, so it changes as attributes are added or removed.
    return m_Context->GetCurrentScene() ? type->SceneList : type->GlobalList;
}

const XObjectPointerArray& OXAttributeManager::GetGlobalAttributeListPtr(int attributeType)
{
    OXAttributeTypeDesc* type = Type(attributeType);
    return type ? type->GlobalList : m_EmptyList;
}

const XObjectPointerArray& OXAttributeManager::FillList(int* attributeTypes, int count, bool global)
{
    // The result list is a member shared by both public fill methods, so a returned reference
    // shows new contents after the next call. It is emptied before the arguments are checked, so
    // bad input gives an empty list and not the previous result.
    m_ResultList.Resize(0);
    if (!attributeTypes || count <= 0 || m_AttributeInfos.Size() == 0)
        return m_ResultList;
    const bool sceneLists = !global && m_Context->GetCurrentScene();
    for (int index = 0; index < count; ++index) {
        const OXAttributeTypeDesc* type = Type(attributeTypes[index]);
        if (!type)
            continue;
        // Lists are joined without removing duplicates. If type A holds x and y and type B holds
        // y, asking for A and B gives x, y, y.
        for (OXObject* object : sceneLists ? type->SceneList : type->GlobalList)
            m_ResultList.PushBack(object);
    }
    return m_ResultList;
}

const XObjectPointerArray& OXAttributeManager::FillListByAttributes(int* attributeTypes, int count)
{
    return FillList(attributeTypes, count, false);
}

const XObjectPointerArray& OXAttributeManager::FillListByGlobalAttributes(int* attributeTypes, int count)
{
    return FillList(attributeTypes, count, true);
}

void OXAttributeManager::NewActiveScene(OXScene* scene)
{
    for (OXAttributeTypeDesc* type : m_AttributeInfos) {
        if (!type)
            continue;
        // The scene list is rebuilt from the global list, so nothing from the former scene
        // remains. A null scene leaves it empty.
        type->SceneList.Resize(0);
        if (!scene)
            continue;
        // A plain PushBack is enough, since AddAttributeToObject keeps the global list free of
        // duplicates. It also adds nothing but OXBeObject pointers, which is what the cast relies
        // on.
        for (OXObject* object : type->GlobalList)
            if (object->IsPrivate() || static_cast<OXBeObject*>(object)->IsInScene(scene))
                type->SceneList.PushBack(object);
    }
}

void OXAttributeManager::JoinSceneLists(OXBeObject* object)
{
    // Goes by the object's own attribute table and does not test scene membership; the callers
    // first check that the scene is the current one. AddIfNotHere makes a repeated call harmless.
    for (int index = 0; index < object->GetAttributeCount(); ++index)
        if (OXAttributeTypeDesc* type = Type(object->GetAttributeType(index)))
            type->SceneList.AddIfNotHere(object);
}

void OXAttributeManager::LeaveSceneLists(OXBeObject* object)
{
    // Leaves the global lists alone and sends no callback, because the object still has its
    // attributes.
    for (int index = 0; index < object->GetAttributeCount(); ++index)
        if (OXAttributeTypeDesc* type = Type(object->GetAttributeType(index)))
            RemoveFrom(type->SceneList, object);
}

void OXAttributeManager::ObjectAddedToScene(OXBeObject* object, OXScene* scene)
{
    // Changes to other scenes are ignored, as NewActiveScene tests membership again when one of
    // them becomes current.
    if (object && scene && scene == m_Context->GetCurrentScene())
        JoinSceneLists(object);
}

void OXAttributeManager::ObjectRemovedFromScene(OXBeObject* object, OXScene* scene)
{
    if (object && scene && scene == m_Context->GetCurrentScene())
        LeaveSceneLists(object);
}

void OXAttributeManager::RefreshList(OXObject* object, OXScene* scene)
{
    // Can add the object to scene lists but never removes it. An object that is not an OXBeObject
    // casts to null and is ignored.
    ObjectAddedToScene(OXBeObject::Cast(object), scene);
}

OXERROR OXAttributeManager::SequenceAddedToScene(OXScene* scene, OX_ID* objectIds, int count)
{
    if (!objectIds || !scene || scene != m_Context->GetCurrentScene())
        return OX_OK;
    // Ids that do not lead to an OXBeObject are skipped, and the rest of the sequence is still
    // handled.
    for (int index = 0; index < count; ++index)
        if (OXBeObject* object = OXBeObject::Cast(m_Context->GetObjectA(objectIds[index])))
            JoinSceneLists(object);
    return OX_OK;
}

OXERROR OXAttributeManager::SequenceRemovedFromScene(OXScene* scene, OX_ID* objectIds, int count)
{
    if (!objectIds || !scene || scene != m_Context->GetCurrentScene())
        return OX_OK;
    for (int index = 0; index < count; ++index)
        if (OXBeObject* object = OXBeObject::Cast(m_Context->GetObjectA(objectIds[index])))
            LeaveSceneLists(object);
    return OX_OK;
}

void OXAttributeManager::PatchRemapBeObjectFileChunk(OXStateChunk* chunk)
{
    // The table is indexed by the type's slot in the file and gives its slot here, or -1 if the
    // file did not save that type. Before a load, or after PreClearAll, there is no table and the
    // chunk is left as it is.
    if (chunk && m_LoadRemapTable && m_LoadRemapCount > 0)
        chunk->AttributePatch(1, m_LoadRemapTable, m_LoadRemapCount);
}

void OXAttributeManager::PatchRemapBeObjectStateChunk(OXStateChunk* chunk)
{
    if (chunk && m_LoadRemapTable && m_LoadRemapCount > 0)
        chunk->AttributePatch(0, m_LoadRemapTable, m_LoadRemapCount);
}

// ---------------------------------------------------------------------------
// Saving and loading

void OXAttributeManager::MarkTypesToSave(OXFile* file, XBitArray& types) const
{
    // First pass: a parameter whose value is an attribute type needs that type in the file, even
    // if no object carries it.
    if (file) {
        OXContext* context = file->GetContext();
        for (const OXFileObject& entry : file->m_FileObjects) {
            OXObject* object = entry.ObjPtr;
            if (!object)
                continue;
            // The class is checked before the cast to OXParameter, and the data size before the
            // value is read as an int.
            const OX_CLASSID classId = OXSavedEntryClass(context, entry);
            if (classId != OXCID_PARAMETEROUT && classId != OXCID_PARAMETERLOCAL)
                continue;
            OXParameter* parameter = static_cast<OXParameter*>(object);
            if (parameter->GetGUID() != OXTYPE_ATTRIBUTE || parameter->GetDataSize() < static_cast<int>(sizeof(int)))
                continue;
            const int* value = static_cast<const int*>(parameter->GetReadDataPtr(1));
            if (value && Type(*value))
                types.Set(*value);
        }
    }
    // Second pass: types carried by at least one object, in whatever scene.
    for (int slot = 0; slot < m_AttributeInfos.Size(); ++slot) {
        const OXAttributeTypeDesc* type = m_AttributeInfos[slot];
        if (type && !(type->Flags & OX_ATTRIBUT_NOTSAVED) && type->GlobalList.Size() > 0)
            types.Set(slot);
    }
    // This pass must come last, because it overrides the others. A type marked
    // OX_ATTRIBUT_NOTSAVED may have been set through a parameter in the first pass and is cleared
    // here. Unless saving is limited to used types, user types are added even when nothing carries
    // them.
    for (int slot = 0; slot < m_AttributeInfos.Size(); ++slot) {
        const OXAttributeTypeDesc* type = m_AttributeInfos[slot];
        if (!type)
            continue;
        if (type->Flags & OX_ATTRIBUT_NOTSAVED)
            types.Unset(slot);
        else if (!m_SaveUsedOnly && (type->Flags & OX_ATTRIBUT_USER))
            types.Set(slot);
    }
}

OXStateChunk* OXAttributeManager::SaveData(OXFile* file)
{
    OXStateChunk* chunk = CreateOXStateChunk(AttributeChunkClass, file);
    if (!chunk)
        return nullptr;
    XBitArray types;
    MarkTypesToSave(file, types);
    XBitArray categories;
    // Categories follow from the chosen types, so the types must be marked first. A category that
    // no saved type uses is not written.
    for (int slot = 0; slot < m_AttributeInfos.Size(); ++slot)
        if (types.IsSet(slot) && m_AttributeInfos[slot]->Category >= 0)
            categories.Set(m_AttributeInfos[slot]->Category);
    // A type in a dropped category still writes the category's index. On loading, that entry is
    // marked absent and the type ends up with -1.
    for (int index = 0; index < m_AttributeCategories.Size(); ++index)
        if (m_AttributeCategories[index]->Flags & OX_ATTRIBUT_NOTSAVED)
            categories.Unset(index);

    chunk->StartWrite();
    chunk->WriteIdentifier(AttributeIdentifier);
    // The counts are full table sizes, and a skipped entry is written as a single 0. Position in
    // the file therefore equals the index here: if slots 0 and 2 of three are saved, slot 1 is a 0
    // and the third entry is still 2. LoadData reads the fields in this same order, so the two
    // must be changed together.
    chunk->WriteInt(m_AttributeCategories.Size());
    chunk->WriteInt(m_AttributeInfos.Size());
    for (int index = 0; index < m_AttributeCategories.Size(); ++index) {
        if (!categories.IsSet(index)) {
            chunk->WriteInt(0);
            continue;
        }
        chunk->WriteInt(1);
        chunk->WriteString(m_AttributeCategories[index]->Name);
        chunk->WriteInt(static_cast<int>(m_AttributeCategories[index]->Flags));
    }
    for (int slot = 0; slot < m_AttributeInfos.Size(); ++slot) {
        if (!types.IsSet(slot)) {
            chunk->WriteInt(0);
            continue;
        }
        const OXAttributeTypeDesc* type = m_AttributeInfos[slot];
        chunk->WriteInt(1);
        chunk->WriteString(type->Name);
        chunk->WriteGuid(type->ParameterType);
        chunk->WriteInt(type->Category);
        chunk->WriteInt(type->CompatibleClassId);
        chunk->WriteInt(static_cast<int>(type->Flags));
    }
    m_SavedTypes = types;
    chunk->CloseChunk();
    return chunk;
}

void OXAttributeManager::FreeLoadRemapTable()
{
    // Pointer and count are reset together, which makes a second call harmless and turns the two
    // patch methods into no-ops.
    delete[] m_LoadRemapTable;
    m_LoadRemapTable = nullptr;
    m_LoadRemapCount = 0;
}

OXERROR OXAttributeManager::LoadData(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    chunk->StartRead();
    // A chunk without this section is not an error; there is simply nothing to load.
    if (!chunk->SeekIdentifier(AttributeIdentifier))
        return OX_OK;
    // Both counts size allocations below, so they are checked first. The sum is taken in 64 bits
    // because two counts of 2,000,000,000 would overflow an int.
    const int categoryCount = chunk->ReadInt();
    const int typeCount = chunk->ReadInt();
    // Every entry takes at least its presence word: larger counts cannot
    // come from a well-formed chunk.
    if (categoryCount < 0 || typeCount < 0 ||
        static_cast<int64_t>(categoryCount) + typeCount > RemainingWords(chunk))
        return OXERR_INVALIDFILE;

    // The old table is released after the counts have been accepted, so a malformed chunk leaves
    // it in place.
    FreeLoadRemapTable();
    m_LoadRemapTable = new int[typeCount > 0 ? typeCount : 1];
    m_LoadRemapCount = typeCount;

    XArray<int> categoryRemap;
    categoryRemap.Resize(categoryCount);
    XString name;
    for (int index = 0; index < categoryCount; ++index) {
        // Stays -1 if the entry is absent, so types that refer to it get no category.
        categoryRemap[index] = -1;
        if (!chunk->ReadInt())
            continue;
        chunk->ReadString(name);
        const uint32_t flags = static_cast<uint32_t>(chunk->ReadInt());
        // Matched by name, so a category already present keeps its index and flags. If file
        // category 3 exists here as 1, categoryRemap[3] becomes 1.
        int here = GetCategoryByName(name.CStr());
        if (here < 0)
            here = AddCategory(name.CStr(), (flags & ~OX_ATTRIBUT_SYSTEM) | LoadedMark);
        categoryRemap[index] = here;
    }

    for (int slot = 0; slot < typeCount; ++slot) {
        m_LoadRemapTable[slot] = -1;
        if (!chunk->ReadInt())
            continue;
        // The fields are read even if the type turns out to exist here, since the next entry
        // starts right after them.
        chunk->ReadString(name);
        const OXGUID parameterType = chunk->ReadGuid();
        const int fileCategory = chunk->ReadInt();
        const OX_CLASSID classId = chunk->ReadInt();
        const uint32_t flags = static_cast<uint32_t>(chunk->ReadInt());
        // An existing type keeps its parameter type, class and flags. A new one may fill a hole,
        // so slots can differ from the file: if file slot 5 lands in slot 2 here,
        // m_LoadRemapTable[5] is 2.
        int here = GetAttributeTypeByName(name.CStr());
        if (here < 0)
            here = RegisterNewAttributeType(name.CStr(), parameterType, classId,
                                            (flags & ~OX_ATTRIBUT_SYSTEM) | LoadedMark);
        m_LoadRemapTable[slot] = here;
        OXAttributeTypeDesc* type = Type(here);
        // System types keep the category set in this session. Other types take the file's
        // category, even if they were registered before the load.
        if (!type || (type->Flags & OX_ATTRIBUT_SYSTEM))
            continue;
        // The file's category index means nothing here until it is translated. An index outside
        // the file's own range gives -1.
        type->Category = fileCategory >= 0 && fileCategory < categoryCount ? categoryRemap[fileCategory] : -1;
    }

    // Done once the whole table is filled. The table remains a member afterwards, for the patch
    // methods, until the next load or clear.
    if (file)
        file->RemapManagerInt(ATTRIBUTE_MANAGER_GUID, m_LoadRemapTable, m_LoadRemapCount);
    return OX_OK;
}

OXERROR OXAttributeManager::PostLoad()
{
    // Loading can bring in categories that no type uses, for instance when the type is a system
    // one that kept its own. These are dropped unless they carry the user flag.
    RemoveUnusedCategories(OX_ATTRIBUT_USER);
    return OX_OK;
}

OXERROR OXAttributeManager::PreClearAll()
{
    // The remapped slots may be emptied below, so the table must not outlive them.
    FreeLoadRemapTable();
    for (int slot = 0; slot < m_AttributeInfos.Size(); ++slot) {
        OXAttributeTypeDesc* type = m_AttributeInfos[slot];
        if (!type)
            continue;
        // Listed objects are reported as removed before the lists are cleared. Here they are still
        // in the global list while the callback runs, unlike in RemoveAttributeFromObject.
        if (type->Callback)
            for (OXObject* object : type->GlobalList)
                type->Callback(slot, 0, static_cast<OXBeObject*>(object), type->CallbackData);
        type->GlobalList.Clear();
        type->SceneList.Clear();
        // System types survive with their slot, default value and callback, but with empty lists.
        // Other types are freed and leave a hole for later registrations.
        if (!(type->Flags & OX_ATTRIBUT_SYSTEM)) {
            OXDeletePointer(type->DefaultValue);
            delete type;
            m_AttributeInfos[slot] = nullptr;
        }
    }
    // Must follow the loop, since use is judged by the types that remain. With no flag protected,
    // what stays are the categories of system types.
    RemoveUnusedCategories(0);
    return OX_OK;
}
