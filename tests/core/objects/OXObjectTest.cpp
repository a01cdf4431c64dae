#include "ObjectModelFixture.h"

#include "OXObjectArena.h"
#include "OXStateChunk.h"

using namespace objectmodel;

namespace {

using ObjectTest = ObjectModelTest;

TEST_F(ObjectTest, SetNameOwnsCopiesAndNeverFreesBorrowedNames)
{
    static char borrowed[] = "Borrowed";
    OXObject* object = Make<OXObject>("Initial");
    EXPECT_STREQ(object->GetName(), "Initial");

    object->SetName(borrowed, 1);
    EXPECT_EQ(object->GetName(), borrowed);
    EXPECT_TRUE(object->GetObjectFlags() & OX_OBJECT_NAMESHARED);
    const int sharedSize = object->GetMemoryOccupation();

    object->SetName("Owned");
    EXPECT_NE(object->GetName(), borrowed);
    EXPECT_STREQ(object->GetName(), "Owned");
    EXPECT_FALSE(object->GetObjectFlags() & OX_OBJECT_NAMESHARED);
    EXPECT_EQ(object->GetMemoryOccupation(), sharedSize + 6);

    object->SetName(nullptr, 1);
    EXPECT_EQ(object->GetName(), nullptr);
    EXPECT_FALSE(object->GetObjectFlags() & OX_OBJECT_NAMESHARED);

    // Destroying an object with a borrowed name leaves the name alone.
    object->SetName(borrowed, 1);
    context->DestroyObject(object);
    EXPECT_STREQ(borrowed, "Borrowed");
}

TEST_F(ObjectTest, FlagWordsFollowAddThenRemove)
{
    OXObject* object = Make<OXObject>();
    EXPECT_EQ(object->GetObjectFlags(), OX_OBJECT_VISIBLE);
    object->ModifyObjectFlags(OX_OBJECT_TOBEDELETED, OX_OBJECT_TOBEDELETED);
    EXPECT_FALSE(object->IsToBeDeleted());

    object->ModifyObjectFlags(0x100, 0);
    EXPECT_EQ(object->IsDynamic(), 0);
    object->ModifyObjectFlags(OX_OBJECT_REUSEID, 0x100);
    EXPECT_EQ(object->IsDynamic(), 0);
    object->ModifyObjectFlags(OX_OBJECT_DYNAMIC, 0);
    EXPECT_EQ(object->IsDynamic(), 1);
}

TEST_F(ObjectTest, VisibilitySurvivesSaveAndLoad)
{
    struct Case
    {
        OX_OBJECT_SHOWOPTION show;
        uint32_t identifier; // 0: none written
        int visible;
        int hierarchicallyHidden;
    };
    const Case cases[] = {
        { OX_SHOW, 0, 1, 0 },
        { OX_HIDE, 0x4, 0, 0 },
        { OX_HIERARCHICALHIDE, 0x18, 0, 1 },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.show);
        OXObject* source = Make<OXObject>();
        source->Show(testCase.show);
        OXStateChunk* chunk = source->Save(nullptr, 0);
        ASSERT_NE(chunk, nullptr);
        chunk->CloseChunk();
        EXPECT_EQ(chunk->GetDataVersion(), 10);
        EXPECT_EQ(chunk->SeekIdentifier(0x4), testCase.identifier == 0x4 ? 1 : 0);
        EXPECT_EQ(chunk->SeekIdentifier(0x18), testCase.identifier == 0x18 ? 1 : 0);

        OXObject* loaded = Make<OXObject>();
        loaded->Show(testCase.show == OX_SHOW ? OX_HIDE : OX_SHOW);
        EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
        EXPECT_EQ(loaded->IsVisible(), testCase.visible);
        EXPECT_EQ(loaded->IsHierarchicallyHide(), testCase.hierarchicallyHidden);
        DeleteOXStateChunk(chunk);
    }
    EXPECT_EQ(Make<OXObject>()->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ObjectTest, DynamicObjectMarksItsChunk)
{
    OXObject* object = Make<OXObject>();
    manager->SetDynamic(object);
    OXStateChunk* chunk = object->Save(nullptr, 0);
    EXPECT_EQ(chunk->IsDynamic(), 1);
    DeleteOXStateChunk(chunk);
    manager->UnSetDynamic(object);
    EXPECT_EQ(object->GetObjectFlags() & OX_OBJECT_DYNAMIC, 0u);
    chunk = object->Save(nullptr, 0);
    EXPECT_EQ(chunk->IsDynamic(), 0);
    DeleteOXStateChunk(chunk);
}

TEST_F(ObjectTest, ApplicationDataLivesAndDiesWithTheId)
{
    int data = 0;
    OXObject* object = Make<OXObject>();
    object->SetAppData(&data);
    EXPECT_EQ(object->GetAppData(), &data);
    const OX_ID id = object->GetID();
    context->DestroyObject(object);
    EXPECT_EQ(manager->GetObjectAppData(id), nullptr);
}

TEST_F(ObjectTest, ClassIdentityAndDependencyOptions)
{
    OXObject* object = Make<OXObject>();
    OXSceneObject* sceneObject = Make<OXSceneObject>();
    EXPECT_EQ(object->GetClassID(), OXCID_OBJECT);
    EXPECT_EQ(sceneObject->GetClassID(), OXCID_SCENEOBJECT);
    EXPECT_EQ(OXSceneObject::Cast(object), nullptr);
    EXPECT_EQ(OXSceneObject::Cast(sceneObject), sceneObject);
    EXPECT_STREQ(OXClassIDToString(OXCID_OBJECT), "Basic Object");
    EXPECT_STREQ(OXClassIDToString(OXCID_SCENEOBJECT), "Scene Object");
    EXPECT_EQ(OXObject::GetDependenciesCount(OX_DEPENDENCIES_COPY), 2);
    EXPECT_STREQ(OXObject::GetDependencies(1, OX_DEPENDENCIES_COPY), "Unique Name");
    EXPECT_EQ(OXObject::GetDependencies(1, OX_DEPENDENCIES_SAVE), nullptr);
    EXPECT_STREQ(OXSceneObject::GetDependencies(0, OX_DEPENDENCIES_COPY), "Scenes Belonging");
    EXPECT_EQ(OXSceneObject::GetDependenciesCount(OX_DEPENDENCIES_SAVE), 0);

    const OXClassDesc* objectClass = OXGetClassDesc(OXCID_OBJECT);
    const OXClassDesc* sceneObjectClass = OXGetClassDesc(OXCID_SCENEOBJECT);
    ASSERT_NE(objectClass, nullptr);
    ASSERT_NE(sceneObjectClass, nullptr);
    EXPECT_EQ(objectClass->ParameterGuid, OXGUID(0x30EC20AB, 0x6DF6517D));
    EXPECT_EQ(objectClass->DefaultCopyDependencies, 1u);
    EXPECT_EQ(sceneObjectClass->ParameterGuid, OXGUID(0x5BDF2D37, 0x64EA731F));
    EXPECT_EQ(sceneObjectClass->DefaultCopyDependencies, 1u);
}

// Objects and names made while an arena is open come from it, and each gives
// its room back whether it goes alone, is renamed or goes with the context;
// the arena goes with the last of them. (The sanitizer build gives each its
// own block, so a use after any of these is caught there.)
TEST_F(ObjectTest, ObjectsAndNamesOfAnArenaGiveItBackAloneOrTogether)
{
    static char borrowed[] = "Borrowed";
    const int before = OXLiveObjectArenaCount();
    OXObjectArena* arena = OXOpenObjectArena(64);
    ASSERT_NE(arena, nullptr);
    OXObject* alone = nullptr;
    OXObject* renamed = nullptr;
    OXObject* shared = nullptr;
    OXSceneObject* scene = nullptr;
    OXObject* fromHeap = nullptr;
    {
        OXObjectArenaScope fromArena(arena);
        alone = Make<OXObject>("alone");
        renamed = Make<OXObject>("renamed before");
        shared = context->CreateObject(OXCID_OBJECT, "shared before");
        // More than one block's worth, and a class with members of its own.
        for (int index = 0; index < 200; ++index)
            scene = Make<OXSceneObject>(std::string(40, static_cast<char>('a' + index % 26)).c_str());
        OXObjectArenaScope fromHeapInside(nullptr);
        fromHeap = Make<OXObject>("from the heap");
    }
    OXCloseObjectArena(arena);
    EXPECT_EQ(OXLiveObjectArenaCount(), before + 1);
    EXPECT_STREQ(alone->GetName(), "alone");
    EXPECT_EQ(scene->GetName(), std::string(40, static_cast<char>('a' + 199 % 26)));

    // A name set once the scope is closed comes from the heap.
    renamed->SetName("renamed after");
    EXPECT_STREQ(renamed->GetName(), "renamed after");
    const int sharedSize = shared->GetMemoryOccupation();
    shared->SetName(borrowed, 1);
    EXPECT_EQ(shared->GetName(), borrowed);
    EXPECT_EQ(shared->GetMemoryOccupation(), sharedSize - 14);
    shared->SetName("owned again");
    EXPECT_STREQ(shared->GetName(), "owned again");

    context->DestroyObject(alone);
    context->DestroyObject(fromHeap);
    EXPECT_EQ(OXLiveObjectArenaCount(), before + 1);
    context->ClearAll();
    EXPECT_EQ(OXLiveObjectArenaCount(), before);

    // An arena nothing was placed in goes when it is closed.
    OXCloseObjectArena(OXOpenObjectArena(0));
    EXPECT_EQ(OXLiveObjectArenaCount(), before);
}

} // namespace
