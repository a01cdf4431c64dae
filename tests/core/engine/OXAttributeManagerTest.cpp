/*
 * Checks how the attribute manager numbers types and categories, tracks which objects carry a
 * type, and carries both through save, load and clear. The tests register types on the manager of
 * the fixture's context, attach them to objects and then read back indices, lists and callback
 * records. Type indices are the thread through all of it: they stay fixed while a type lives, are
 * reused once a slot is empty, and need a remap table when data moves to another context. The load
 * tests build their chunks by hand or take them from a second context's point of view.
 */
#include "ObjectModelFixture.h"

#include <string>
#include <vector>

#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXFile.h"
#include "OXParameterOut.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXStateChunk.h"

using namespace objectmodel;

namespace {

class AttributeManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since it provides the context that the manager is
        // fetched from.
        ObjectModelTest::SetUp();
        attributes = context->GetAttributeManager();
        ASSERT_NE(attributes, nullptr);
    }

    // Gives an empty parameter GUID and a system type by default; pass 0 as flags to get a user
    // type.
    int Register(const char* name, OX_ATTRIBUT_FLAGS flags = OX_ATTRIBUT_SYSTEM)
    {
        return attributes->RegisterNewAttributeType(name, OXGUID(), OXCID_BEOBJECT, flags);
    }

    // A level whose current scene is a new scene.
    OXScene* MakeCurrentScene()
    {
        OXLevel* level = Make<OXLevel>("Level");
        OXScene* scene = Make<OXScene>("Scene");
        // The scene is only named as the next one here. PreProcess then gives the level its turn
        // to switch before the context takes it as current level, and the caller asserts that the
        // scene really became current.
        level->SetNextActiveScene(scene, 0, 0);
        level->PreProcess();
        context->SetCurrentLevel(level);
        return scene;
    }

    OXAttributeManager* attributes = nullptr;
};

// One callback call; event is 1 when the object gains the attribute and 0 when it loses it.
struct CallbackRecord
{
    int type;
    int event;
    OXBeObject* object;
};

// data must be the address of a vector of CallbackRecord, as handed over at registration, because
// the cast from void cannot check it.
void RecordCallback(int type, int event, OXBeObject* object, void* data)
{
    static_cast<std::vector<CallbackRecord>*>(data)->push_back({type, event, object});
}

TEST_F(AttributeManagerTest, RegistrationReusesNamesAndEmptySlots)
{
    EXPECT_EQ(attributes->RegisterNewAttributeType(nullptr, OXGUID(), OXCID_BEOBJECT, 0), -1);
    const int floor = Register("Floor");
    // A known name returns its existing index, even when the flags differ.
    EXPECT_EQ(Register("Floor", 0), floor);
    for (const char* name : {"A", "B", "C", "D"})
        Register(name);
    ASSERT_EQ(attributes->GetAttributeCount(), 5);
    // Floor has index 0 and A to D have 1 to 4, so this empties the slot of C. The count stays 5
    // because it includes empty slots, and the next new name, E, fills slot 3 instead of growing
    // the table.
    attributes->UnRegisterAttribute(3);
    EXPECT_EQ(attributes->GetAttributeCount(), 5);
    EXPECT_EQ(attributes->IsAttributeIndexValid(3), 0);
    EXPECT_EQ(attributes->GetAttributeTypeByName("C"), -1);
    EXPECT_EQ(Register("E"), 3);

    // Of the 80 characters 63 are kept. The lookup with 84 characters still finds the type, so
    // only the kept part of a long name tells types apart: two names that share their first 63
    // characters are the same type.
    const std::string longName(80, 'x');
    const int cut = Register(longName.c_str());
    EXPECT_EQ(std::string(attributes->GetAttributeNameByType(cut)), longName.substr(0, 63));
    EXPECT_EQ(attributes->GetAttributeTypeByName((longName + "tail").c_str()), cut);
}

TEST_F(AttributeManagerTest, FlagsAndBadIndicesGiveTheirDefaults)
{
    // Flags of 0 read back as the user flag, whereas nonzero flags come back unchanged.
    EXPECT_EQ(attributes->GetAttributeFlags(Register("User", 0)), OX_ATTRIBUT_USER);
    EXPECT_EQ(attributes->GetAttributeFlags(Register("Plugin", 0x24)), 0x24u);

    // One index lies below the table and one above it. Most getters answer with null, -1 or an
    // empty list, but the category index of a bad type is 0, which is also the index of the first
    // category, so check the type's validity before relying on it.
    for (int bad : {-1, 99}) {
        EXPECT_EQ(attributes->GetAttributeNameByType(bad), nullptr);
        EXPECT_EQ(attributes->GetAttributeCategoryIndex(bad), 0);
        EXPECT_EQ(attributes->GetAttributeCompatibleClassId(bad), -1);
        EXPECT_EQ(attributes->GetAttributeParameterType(bad), -1);
        EXPECT_EQ(attributes->GetAttributeFlags(bad), 0u);
        EXPECT_FALSE(attributes->GetAttributeParameterGUID(bad).IsValid());
        EXPECT_EQ(attributes->GetGlobalAttributeListPtr(bad).Size(), 0);
    }
    const int type = Register("Valued");
    // A valid type without a category gives -1, unlike the 0 for a bad index above.
    EXPECT_EQ(attributes->GetAttributeCategoryIndex(type), -1);
    EXPECT_EQ(attributes->GetAttributeCategory(type), nullptr);
    attributes->SetAttributeDefaultValue(type, "12");
    EXPECT_STREQ(attributes->GetAttributeDefaultValue(type), "12");
    // Null removes the stored default instead of storing an empty string.
    attributes->SetAttributeDefaultValue(type, nullptr);
    EXPECT_EQ(attributes->GetAttributeDefaultValue(type), nullptr);
}

TEST_F(AttributeManagerTest, RemovingACategoryRenumbersTheLaterOnes)
{
    const int first = Register("First");
    const int second = Register("Second");
    const int third = Register("Third");
    attributes->SetAttributeCategory(first, "Physics");
    attributes->SetAttributeCategory(second, "Sound");
    attributes->SetAttributeCategory(third, "Visual");
    // Adding a category that exists returns its index and leaves its flags alone: Sound stays at 0
    // and the 0x8 is ignored.
    EXPECT_EQ(attributes->AddCategory("Sound", 0x8), 1);
    EXPECT_EQ(attributes->GetCategoryFlags("Sound"), 0u);
    ASSERT_EQ(attributes->GetCategoriesCount(), 3);

    // Physics, Sound and Visual sit at 0, 1 and 2. Taking out Sound moves Visual down to 1, so the
    // types must be corrected as well: the third goes from 2 to 1, the second falls to -1 and the
    // first keeps 0. An unknown name changes nothing. Category indices held by a caller are
    // therefore stale after a removal.
    attributes->RemoveCategory("Sound");
    attributes->RemoveCategory("Unknown");
    EXPECT_EQ(attributes->GetCategoriesCount(), 2);
    EXPECT_EQ(attributes->GetAttributeCategoryIndex(first), 0);
    EXPECT_EQ(attributes->GetAttributeCategoryIndex(second), -1);
    EXPECT_EQ(attributes->GetAttributeCategoryIndex(third), 1);
    EXPECT_STREQ(attributes->GetAttributeCategory(third), "Visual");
    EXPECT_EQ(attributes->GetCategoryByName("Visual"), 1);
    EXPECT_EQ(attributes->IsCategoryIndexValid(2), 0);
}

TEST_F(AttributeManagerTest, CallbackHearsEachGainAndLossOnce)
{
    std::vector<CallbackRecord> calls;
    const int type = Register("Watched");
    attributes->SetAttributeCallbackFunction(type, RecordCallback, &calls);
    OXBeObject* object = Make<OXBeObject>("Carrier");

    EXPECT_EQ(object->SetAttribute(type), 1);
    // The object already has the attribute, so the result is 0 and no callback follows. Adding it
    // directly through the manager is no way around this: the record count stays at 1.
    EXPECT_EQ(object->SetAttribute(type), 0);
    attributes->AddAttributeToObject(type, object);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event, 1);
    EXPECT_EQ(calls[0].object, object);

    EXPECT_EQ(object->RemoveAttribute(type), 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].event, 0);
    EXPECT_EQ(attributes->GetGlobalAttributeListPtr(type).Size(), 0);
}

TEST_F(AttributeManagerTest, SceneListsHoldOnlyTheCurrentSceneAndPrivateObjects)
{
    const int type = Register("Tagged");
    OXBeObject* plain = Make<OXBeObject>("Plain");
    OXBeObject* hidden = Make<OXBeObject>("Private");
    // The object is made private before it gets the attribute, and the flag is what puts it in the
    // scene list below although no scene contains it.
    hidden->ModifyObjectFlags(OX_OBJECT_PRIVATE, 0);
    plain->SetAttribute(type);
    hidden->SetAttribute(type);

    // Without a current scene every carrier is listed.
    EXPECT_EQ(&attributes->GetAttributeListPtr(type), &attributes->GetGlobalAttributeListPtr(type));
    EXPECT_EQ(attributes->GetAttributeListPtr(type).Size(), 2);

    OXScene* scene = MakeCurrentScene();
    ASSERT_EQ(context->GetCurrentScene(), scene);
    // The scene lists are filled by this call. Plain was never added to the scene and drops out,
    // Private stays, and the global list keeps both.
    attributes->NewActiveScene(scene);
    const XObjectPointerArray& sceneList = attributes->GetAttributeListPtr(type);
    ASSERT_EQ(sceneList.Size(), 1);
    EXPECT_EQ(sceneList[0], hidden);
    EXPECT_EQ(attributes->GetGlobalAttributeListPtr(type).Size(), 2);

    // A null scene empties the scene lists, and the getter still serves the scene list: the global
    // one would give 2 here, not 0.
    attributes->NewActiveScene(nullptr);
    EXPECT_EQ(attributes->GetAttributeListPtr(type).Size(), 0);
}

TEST_F(AttributeManagerTest, FillListRepeatsObjectsCarryingSeveralTypes)
{
    int types[2] = {Register("One"), Register("Two")};
    OXBeObject* both = Make<OXBeObject>("Both");
    OXBeObject* single = Make<OXBeObject>("Single");
    both->SetAttribute(types[0]);
    both->SetAttribute(types[1]);
    single->SetAttribute(types[1]);

    // The lists are joined type by type without removing duplicates: One adds Both, then Two adds
    // Both and Single, which makes three entries.
    const XObjectPointerArray& result = attributes->FillListByGlobalAttributes(types, 2);
    ASSERT_EQ(result.Size(), 3);
    EXPECT_EQ(result[0], both);
    EXPECT_EQ(result[1], both);
    EXPECT_EQ(result[2], single);
    // Both fill methods return the same array, so this call changes what the earlier reference
    // shows, from 3 entries to 1. Copy the result if it has to survive another fill. With no
    // current scene the list for One is the global one.
    EXPECT_EQ(&attributes->FillListByAttributes(types, 1), &result);
    EXPECT_EQ(result.Size(), 1);
    // A null type array is accepted even with a count of 2, and a count of 0 gives an empty list.
    EXPECT_EQ(attributes->FillListByAttributes(nullptr, 2).Size(), 0);
    EXPECT_EQ(attributes->FillListByAttributes(types, 0).Size(), 0);
}

TEST_F(AttributeManagerTest, UnregisterEndsWhenAListedObjectLacksTheAttribute)
{
    const int type = Register("Stale");
    OXBeObject* holder = Make<OXBeObject>("Holder");
    OXBeObject* stranger = Make<OXBeObject>("Stranger");
    holder->SetAttribute(type);
    // Listed without the attribute in its own table.
    attributes->AddAttributeToObject(type, stranger);
    ASSERT_EQ(attributes->GetGlobalAttributeListPtr(type).Size(), 2);

    // Stranger is on the manager's list but has nothing in its own table to remove. A loop that
    // waited for each object to take itself off the list would never see it become empty, so the
    // unregistration has to get past such an entry and still clean up Holder.
    attributes->UnRegisterAttribute(type);
    EXPECT_EQ(attributes->IsAttributeIndexValid(type), 0);
    EXPECT_EQ(holder->HasAttribute(type), 0);
    attributes->UnRegisterAttribute("Unknown");
}

// Types and categories written by one context map onto another's numbering.
TEST_F(AttributeManagerTest, SaveAndLoadRemapTypesAndCategories)
{
    // The four types get indices 0 to 3 in the order of registration, and Idle is the 3 used as a
    // plain number below.
    const int carried = Register("Carried");
    attributes->SetAttributeCategory(carried, "Physics");
    const int unusedUser = Register("Unused", 0);
    attributes->SetAttributeCategory(unusedUser, "Editor");
    const int notSaved = Register("Hidden", OX_ATTRIBUT_SYSTEM | OX_ATTRIBUT_NOTSAVED);
    Register("Idle");
    OXBeObject* object = Make<OXBeObject>("Carrier");
    object->SetAttribute(carried);
    object->SetAttribute(notSaved);

    OXStateChunk* chunk = attributes->SaveData(nullptr);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), 82);
    // Carried is saved because an object has it, and Unused because it is a user type, even
    // without a carrier. Hidden is left out by its flag although it is carried, and Idle because
    // it is a system type that nobody carries.
    const XBitArray& saved = attributes->GetSavedAttributeTypes();
    EXPECT_TRUE(saved.IsSet(carried));
    EXPECT_TRUE(saved.IsSet(unusedUser));
    EXPECT_FALSE(saved.IsSet(notSaved));
    EXPECT_FALSE(saved.IsSet(3));

    OXContext* other = nullptr;
    ASSERT_EQ(OXCreateContext(&other, nullptr, 0, 0), OX_OK);
    OXAttributeManager* target = other->GetAttributeManager();
    // Local takes index 0 in the target, which pushes Carried to 1. The file's numbering and the
    // target's therefore differ, and a remap that merely copied indices would fail.
    target->RegisterNewAttributeType("Local", OXGUID(), OXCID_BEOBJECT, OX_ATTRIBUT_SYSTEM);
    const int knownSystem = target->RegisterNewAttributeType("Carried", OXGUID(), OXCID_BEOBJECT, OX_ATTRIBUT_SYSTEM);
    target->SetAttributeCategory(knownSystem, "Own");

    EXPECT_EQ(target->LoadData(chunk, nullptr), OX_OK);
    // The table has one entry for each of the source's four types, including the two that were not
    // saved, which map to -1. Code that uses it must expect -1.
    ASSERT_EQ(target->GetLoadRemapCount(), 4);
    const int* remap = target->GetLoadRemapTable();
    EXPECT_EQ(remap[carried], knownSystem);
    EXPECT_EQ(remap[notSaved], -1);
    EXPECT_EQ(remap[3], -1);
    const int loaded = remap[unusedUser];
    ASSERT_GE(loaded, 0);
    EXPECT_STREQ(target->GetAttributeNameByType(loaded), "Unused");
    // The test never gives 0x13 to the type or its category, so these bits are added on the way
    // through the file.
    EXPECT_EQ(target->GetAttributeFlags(loaded), OX_ATTRIBUT_USER | 0x13u);
    EXPECT_STREQ(target->GetAttributeCategory(loaded), "Editor");
    EXPECT_EQ(target->GetCategoryFlags("Editor"), 0x13u);
    // A type the target already knows keeps its own category, although the file places it in
    // Physics.
    EXPECT_STREQ(target->GetAttributeCategory(knownSystem), "Own");

    // After the load, unused categories go unless they are user categories.
    target->AddCategory("Brought", 0x3);
    // No type in the target uses Physics, since Carried stayed in Own, yet Physics came with the
    // file and survives. Own survives because it is in use, and Brought, which has neither reason,
    // is removed.
    target->PostLoad();
    EXPECT_EQ(target->GetCategoryByName("Brought"), -1);
    EXPECT_GE(target->GetCategoryByName("Physics"), 0);
    EXPECT_GE(target->GetCategoryByName("Own"), 0);
    OXCloseContext(other);
    // The chunk from SaveData belongs to the caller, who has to delete it, here after the last
    // load.
    DeleteOXStateChunk(chunk);

    // With this setting a user type also needs a carrier to be saved, so Unused now drops out
    // while Carried stays.
    attributes->SetSaveUsedOnly(1);
    DeleteOXStateChunk(attributes->SaveData(nullptr));
    EXPECT_FALSE(attributes->GetSavedAttributeTypes().IsSet(unusedUser));
    EXPECT_TRUE(attributes->GetSavedAttributeTypes().IsSet(carried));
}

// A parameter of the file that names an attribute type keeps that type in
// the file even when no object carries it, unless the type is never saved.
TEST_F(AttributeManagerTest, SaveKeepsTypesNamedByTheFilesParameters)
{
    const int named = Register("Named");
    const int never = Register("Never", OX_ATTRIBUT_SYSTEM | OX_ATTRIBUT_NOTSAVED);
    const int idle = Register("Idle");
    OXFile file(context);
    for (int type : {named, never}) {
        OXParameterOut* parameter = static_cast<OXParameterOut*>(context->CreateObject(OXCID_PARAMETEROUT));
        ASSERT_NE(parameter, nullptr);
        // The GUID comes before the value because it determines the data size; the assertion makes
        // sure that the buffer holds exactly the int written next.
        parameter->SetGUID(OXTYPE_ATTRIBUTE);
        ASSERT_EQ(parameter->GetDataSize(), static_cast<int>(sizeof(int)));
        parameter->SetValue(&type, sizeof(int));
        // The entry is filled in by hand, with id, pointer and class id, so SaveData can find the
        // parameter in the file's object list without a real save of the file.
        OXFileObject entry;
        entry.Object = parameter->GetID();
        entry.ObjPtr = parameter;
        entry.ObjectCid = OXCID_PARAMETEROUT;
        file.m_FileObjects.PushBack(entry);
    }
    // Named and Idle are both system types without a carrier, so the parameter's value is the only
    // thing that can make them differ.
    DeleteOXStateChunk(attributes->SaveData(&file));
    EXPECT_TRUE(attributes->GetSavedAttributeTypes().IsSet(named));
    EXPECT_FALSE(attributes->GetSavedAttributeTypes().IsSet(never));
    EXPECT_FALSE(attributes->GetSavedAttributeTypes().IsSet(idle));
}

TEST_F(AttributeManagerTest, LoadDataRefusesCountsBeyondTheChunk)
{
    EXPECT_EQ(attributes->LoadData(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    // The chunk lacks the manager's identifier, 82, and holds 7 instead. That counts as nothing to
    // load and gives OX_OK, not an error.
    OXStateChunk other(82);
    other.StartWrite();
    other.WriteIdentifier(7);
    other.WriteInt(1);
    other.CloseChunk();
    EXPECT_EQ(attributes->LoadData(&other, nullptr), OX_OK);

    struct Case
    {
        int categories;
        int types;
    };
    // The cases cover huge counts, negative ones, and two that look passable one by one:
    // 0x40000000 twice adds up to 0x80000000, which no longer fits a signed int, and 1 and 1 are
    // small but no data follows them. Counts must be checked against what is left in the chunk
    // before anything is allocated or read.
    for (const Case& hostile : {Case{0x7FFFFFFF, 0}, Case{0, 0x7FFFFFFF}, Case{-1, 0}, Case{0, -5},
                                Case{0x40000000, 0x40000000}, Case{1, 1}}) {
        OXStateChunk chunk(82);
        chunk.StartWrite();
        chunk.WriteIdentifier(82);
        chunk.WriteInt(hostile.categories);
        chunk.WriteInt(hostile.types);
        chunk.CloseChunk();
        EXPECT_EQ(attributes->LoadData(&chunk, nullptr), OXERR_INVALIDFILE) << hostile.categories << " " << hostile.types;
        // A refused load leaves nothing half done. The manager is shared by all the cases, so
        // leftovers of one would also show up in the next.
        EXPECT_EQ(attributes->GetAttributeCount(), 0);
        EXPECT_EQ(attributes->GetCategoriesCount(), 0);
        EXPECT_EQ(attributes->GetLoadRemapTable(), nullptr);
    }
}

TEST_F(AttributeManagerTest, ClearAllKeepsSystemTypesAndTheirCategories)
{
    std::vector<CallbackRecord> calls;
    const int system = Register("System");
    attributes->SetAttributeCategory(system, "Kept");
    attributes->SetAttributeCallbackFunction(system, RecordCallback, &calls);
    const int user = Register("User", 0);
    attributes->SetAttributeCategory(user, "Dropped");
    // This category has the user flag but no type. The flag does not keep it through the clear,
    // unlike in PostLoad.
    attributes->AddCategory("Empty", OX_ATTRIBUT_USER);
    OXBeObject* object = Make<OXBeObject>("Carrier");
    object->SetAttribute(system);
    object->SetAttribute(user);

    // The system type keeps its index and category but loses its carriers, and that loss is
    // reported: the first record is the gain from SetAttribute, the second has event 0. The user
    // type disappears together with its category.
    attributes->PreClearAll();
    EXPECT_EQ(attributes->IsAttributeIndexValid(system), 1);
    EXPECT_EQ(attributes->IsAttributeIndexValid(user), 0);
    EXPECT_EQ(attributes->GetGlobalAttributeListPtr(system).Size(), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].event, 0);
    EXPECT_EQ(attributes->GetCategoriesCount(), 1);
    EXPECT_STREQ(attributes->GetAttributeCategory(system), "Kept");
}

} // namespace
