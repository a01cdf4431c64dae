#include "ObjectModelFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "NuMemory.h"
#include "OXBehavior.h"
#include "OXObjectArena.h"
#include "OXParameter.h"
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

// Objects placed on a line, from the heap or from an arena (across its
// blocks, between objects placed as usual), start where asked, keep their
// bytes apart, and free wherever they lie; a size no block can hold fails
// as the caller asked, taking nothing.
TEST_F(ObjectTest, ObjectsPlacedOnALineStartWhereAskedAndFreeWhereverTheyLie)
{
    struct Case
    {
        const char* route;
        bool fromArena;
        size_t lineOffset;
        size_t onLine;
    };
    const Case cases[] = {
        { "heap", false, 0, 0 },
        { "heap", false, 16, 16 },
        { "heap", false, 48, 48 },
        { "heap, an offset off the objects' grain", false, 8, 0 },
        { "arena", true, 0, 0 },
        { "arena", true, 32, 32 },
        { "arena", true, 48, 48 },
        { "arena, an offset past a line", true, 64, 0 },
    };
    struct Placed
    {
        uint8_t* bytes;
        size_t size;
    };
    std::mt19937 order(7);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.route);
        const int before = OXLiveObjectArenaCount();
        OXObjectArena* arena = row.fromArena ? OXOpenObjectArena(64) : nullptr;
        std::vector<Placed> placed;
        {
            OXObjectArenaScope scope(arena);
            for (int index = 0; index < 120; ++index) {
                const size_t size = 8 + 24 * static_cast<size_t>(index % 7);
                auto* object = static_cast<uint8_t*>(OXAllocateObjectOnLine(size, row.lineOffset, true));
                ASSERT_NE(object, nullptr);
                EXPECT_EQ((reinterpret_cast<uintptr_t>(object) + row.onLine) % 64, 0u) << index;
                placed.push_back({ object, size });
                if (index % 3 == 0)
                    placed.push_back({ static_cast<uint8_t*>(OXAllocateObject(size, true)), size });
            }
            EXPECT_EQ(OXAllocateObjectOnLine(SIZE_MAX - 8, row.lineOffset, false), nullptr);
            EXPECT_THROW(OXAllocateObjectOnLine(SIZE_MAX - 8, row.lineOffset, true), std::bad_alloc);
        }
        for (size_t index = 0; index < placed.size(); ++index)
            std::memset(placed[index].bytes, static_cast<int>(index % 251), placed[index].size);
        for (size_t index = 0; index < placed.size(); ++index)
            EXPECT_EQ(std::count(placed[index].bytes, placed[index].bytes + placed[index].size,
                                 static_cast<uint8_t>(index % 251)),
                      static_cast<std::ptrdiff_t>(placed[index].size))
                << index;
        OXCloseObjectArena(arena);
        std::shuffle(placed.begin(), placed.end(), order);
        for (const Placed& object : placed)
            OXFreeObject(object.bytes);
        EXPECT_EQ(OXLiveObjectArenaCount(), before);
    }
}

// A behaviour starts on a line and a parameter of every class has the byte
// its reads start from on one, whether made from the heap or a load's arena.
TEST_F(ObjectTest, BehavioursAndParametersLieWhereTheirReadsWantThem)
{
    const struct
    {
        OX_CLASSID classId;
        size_t onLine;
    } classes[] = {
        { OXCID_BEHAVIOR, 0 },
        { OXCID_PARAMETER, OXParameter::ReadLineStart },
        { OXCID_PARAMETERLOCAL, OXParameter::ReadLineStart },
        { OXCID_PARAMETEROUT, OXParameter::ReadLineStart },
    };
    for (const bool fromArena : { false, true }) {
        OXObjectArena* arena = fromArena ? OXOpenObjectArena(1024) : nullptr;
        std::vector<OXObject*> made;
        {
            OXObjectArenaScope scope(arena);
            for (int round = 0; round < 3; ++round)
                for (const auto& row : classes) {
                    OXObject* object = context->CreateObject(row.classId);
                    ASSERT_NE(object, nullptr);
                    EXPECT_EQ((reinterpret_cast<uintptr_t>(object) + row.onLine) % 64, 0u)
                        << "class " << row.classId << (fromArena ? ", arena" : ", heap");
                    made.push_back(object);
                }
        }
        OXCloseObjectArena(arena);
        for (OXObject* object : made)
            context->DestroyObject(object);
    }
}

// How a twin class's creation function makes its object: alone, before a
// second object (so that it is not the last the arena placed), from the heap
// inside an open arena, or for a class that reuses objects of a name.
enum class Making { Alone, BeforeAnother, FromHeap, Reused };

template <Making How, int Side>
class TwinObject : public OXObject
{
public:
    explicit TwinObject(OXContext* context) : OXObject(context) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    bool Lent() const { return m_NameInArena == NameLent; }
    static OXObject* CreateInstance(OXContext* context)
    {
        if (How == Making::FromHeap) {
            OXObjectArenaScope fromHeap(nullptr);
            return new TwinObject(context);
        }
        auto* made = new TwinObject(context);
        if (How == Making::BeforeAnother)
            context->CreateObject(OXCID_OBJECT);
        return made;
    }
    static void Register()
    {
        m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(m_ClassID, OXCID_OBJECT, nullptr, CreateInstance, nullptr, nullptr, nullptr);
        if (How == Making::Reused)
            OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_REUSE);
    }
    inline static OX_CLASSID m_ClassID = 0;
};

// A name block as a table read leaves it: names one after another, each with
// its terminator, some empty, some repeated, some with a zero inside.
std::vector<size_t> FillNameBlock(std::mt19937& random, char* bytes, size_t size)
{
    std::vector<size_t> starts;
    size_t used = 0;
    while (true) {
        const size_t length = random() % 5 == 0 ? 0 : 1 + random() % 40;
        if (used + length + 1 > size)
            break;
        starts.push_back(used);
        for (size_t at = 0; at < length; ++at)
            bytes[used + at] = static_cast<char>(random() % 23 == 0 ? 0 : 'a' + random() % 3);
        bytes[used + length] = '\0';
        used += length + 1;
    }
    return starts;
}

// A load's route, CreateLoadObject with names of a block its arena took,
// against CreateObject with the same names, kept here as the oracle: twins
// of every way of making, made, renamed (to texts, to their own name, to a
// twin's lent name shared), looked up and destroyed in random turns, the
// arena closed and the file's hold given back at random points. Both end
// every step with the same names, flags, sizes, outcomes and lookups; only
// objects the arena placed last borrow; the arena goes with the last of its
// holds (the sanitizer tree checks that nothing lent is read after it).
TEST_F(ObjectTest, ALoadsObjectsBorrowingTableNamesEndAsObjectsCopyingThem)
{
    TwinObject<Making::Alone, 0>::Register();
    TwinObject<Making::Alone, 1>::Register();
    TwinObject<Making::BeforeAnother, 0>::Register();
    TwinObject<Making::BeforeAnother, 1>::Register();
    TwinObject<Making::FromHeap, 0>::Register();
    TwinObject<Making::FromHeap, 1>::Register();
    TwinObject<Making::Reused, 0>::Register();
    TwinObject<Making::Reused, 1>::Register();
    OXBuildClassHierarchyTable();
    const OX_CLASSID loaded[] = { TwinObject<Making::Alone, 0>::m_ClassID, TwinObject<Making::BeforeAnother, 0>::m_ClassID,
                                  TwinObject<Making::FromHeap, 0>::m_ClassID, TwinObject<Making::Reused, 0>::m_ClassID };
    const OX_CLASSID copied[] = { TwinObject<Making::Alone, 1>::m_ClassID, TwinObject<Making::BeforeAnother, 1>::m_ClassID,
                                  TwinObject<Making::FromHeap, 1>::m_ClassID, TwinObject<Making::Reused, 1>::m_ClassID };
    const char* const texts[] = { "a", "ab", "renamed", "" };
    const int before = OXLiveObjectArenaCount();
    int lentSeen = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
        const size_t size = 64 + below(2000);
        auto* bytes = static_cast<char*>(mynewarray(size));
        const std::vector<size_t> starts = FillNameBlock(random, bytes, size);
        OXObjectArena* arena = OXOpenObjectArena(below(2) ? 64 : 64 * 1024);
        ASSERT_NE(arena, nullptr);
        ASSERT_TRUE(OXArenaAdoptNames(arena, bytes, size));
        EXPECT_FALSE(OXArenaAdoptNames(arena, bytes, size));
        bool open = true;
        bool held = true;
        std::vector<std::pair<OXObject*, OXObject*>> twins;
        // A table name while the block is held, each once as a load names
        // its entries, else a text.
        std::vector<size_t> unused = starts;
        std::shuffle(unused.begin(), unused.end(), random);
        auto pickName = [&]() -> const char* {
            if (!held || unused.empty())
                return texts[below(4)];
            const size_t start = unused.back();
            unused.pop_back();
            return bytes + start;
        };
        // Whoever shares a name of the pair at index is renamed first: a
        // copied name goes with its owner's rename or end.
        auto dropSharers = [&](size_t index) {
            const char* loadName = twins[index].first->GetName();
            const char* copyName = twins[index].second->GetName();
            for (size_t other = 0; other < twins.size(); ++other) {
                auto& [load, copy] = twins[other];
                if (other != index && (load->GetObjectFlags() & OX_OBJECT_NAMESHARED) &&
                    ((loadName && load->GetName() == loadName) || (copyName && copy->GetName() == copyName))) {
                    load->SetName(nullptr);
                    copy->SetName(nullptr);
                }
            }
        };
        auto* scope = new OXObjectArenaScope(arena);
        const int steps = 300;
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE(step);
            const uint32_t turn = below(16);
            if (turn < 9 || twins.empty()) {
                const uint32_t kind = below(4);
                const char* name = below(9) == 0 ? nullptr : pickName();
                const bool fromTable = held && name && name >= bytes && name < bytes + size;
                const OX_OBJECTCREATION_OPTIONS options = below(5) == 0 ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
                OX_LOADMODE loadMode = OX_LOADMODE_UNSET;
                OX_LOADMODE copyMode = OX_LOADMODE_UNSET;
                OXObject* load = context->CreateLoadObject(loaded[kind], name, options, &loadMode);
                OXObject* copy = context->CreateObject(copied[kind], name, options, &copyMode);
                ASSERT_EQ(loadMode, copyMode);
                ASSERT_EQ(load == nullptr, copy == nullptr);
                if (!load)
                    continue;
                const bool reusedPair = std::find_if(twins.begin(), twins.end(), [load](const auto& pair) {
                                            return pair.first == load;
                                        }) != twins.end();
                if (!reusedPair)
                    twins.emplace_back(load, copy);
                const bool lent = kind == 0 ? static_cast<TwinObject<Making::Alone, 0>*>(load)->Lent()
                                : kind == 1 ? static_cast<TwinObject<Making::BeforeAnother, 0>*>(load)->Lent()
                                : kind == 2 ? static_cast<TwinObject<Making::FromHeap, 0>*>(load)->Lent()
                                            : static_cast<TwinObject<Making::Reused, 0>*>(load)->Lent();
                if (!reusedPair) {
                    // Only what the open arena placed last borrows, and only a name.
                    ASSERT_EQ(lent, kind == 0 && open && fromTable);
                    if (lent) {
                        ASSERT_EQ(load->GetName(), name);
                    }
                    lentSeen += lent ? 1 : 0;
                }
            } else if (turn < 12) {
                const size_t at = below(static_cast<uint32_t>(twins.size()));
                const uint32_t how = below(4);
                if (how != 1)
                    dropSharers(at);
                auto& [load, copy] = twins[at];
                switch (how) {
                case 0: {
                    const char* text = below(3) == 0 ? nullptr : texts[below(4)];
                    load->SetName(text);
                    copy->SetName(text);
                    break;
                }
                case 1:
                    load->SetName(load->GetName());
                    copy->SetName(copy->GetName());
                    break;
                case 2: {
                    // Shared: the lent name of another twin, or its copy. Not
                    // of a reusing class: a reuse names its object again.
                    auto& [otherLoad, otherCopy] = twins[below(static_cast<uint32_t>(twins.size()))];
                    if (otherLoad->GetClassID() == loaded[3])
                        break;
                    load->SetName(otherLoad->GetName(), 1);
                    copy->SetName(otherCopy->GetName(), 1);
                    break;
                }
                default: {
                    const char* name = pickName();
                    load->NameLoadedObject(name);
                    copy->SetName(name);
                    break;
                }
                }
            } else if (turn < 14) {
                const size_t at = below(static_cast<uint32_t>(twins.size()));
                dropSharers(at);
                context->DestroyObject(twins[at].first);
                context->DestroyObject(twins[at].second);
                twins.erase(twins.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (turn == 14 && open && below(12) == 0) {
                delete scope;
                scope = nullptr;
                OXCloseObjectArena(arena);
                open = false;
            } else if (turn == 15 && held && !open && below(4) == 0) {
                OXReleaseArenaNames(arena);
                held = false;
            }
            for (auto& [load, copy] : twins) {
                ASSERT_EQ(load->GetName() == nullptr, copy->GetName() == nullptr);
                if (load->GetName()) {
                    ASSERT_STREQ(load->GetName(), copy->GetName());
                }
                ASSERT_EQ(load->GetObjectFlags(), copy->GetObjectFlags());
                ASSERT_EQ(load->GetMemoryOccupation(), copy->GetMemoryOccupation());
            }
            for (int kind = 0; kind < 4; ++kind) {
                const char* name = held && !starts.empty() ? bytes + starts[below(static_cast<uint32_t>(starts.size()))]
                                                           : texts[below(4)];
                OXObject* load = context->GetObjectByNameAndClass(name, loaded[kind], nullptr);
                OXObject* copy = context->GetObjectByNameAndClass(name, copied[kind], nullptr);
                ASSERT_EQ(load == nullptr, copy == nullptr);
            }
        }
        delete scope;
        if (open)
            OXCloseObjectArena(arena);
        if (held)
            OXReleaseArenaNames(arena);
        context->ClearAll();
        EXPECT_EQ(OXLiveObjectArenaCount(), before);
    }
    EXPECT_GT(lentSeen, 500);
}

} // namespace
