/*
 * Checks how a context turns a creation request into an object, a final name and an outcome code.
 * The fixture registers two classes of its own, one ordinary and one with the resource option, and
 * then opens a context; the tests create objects with clashing names and compare what comes back.
 * A clash is a matter of one class only. The last test sends the same random requests to
 * CreateObject and to CreateCheckedObject in a second context and demands equal results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXInterfaceModeManager.h"
#include "OXObject.h"
#include "OXUtilities.h"

namespace {

// A class of the test's own that records what the context tells its create
// function, and a resource class whose clashes use the resource answers.
class ProbeObject : public OXObject
{
public:
    explicit ProbeObject(OXContext* context) : OXObject(context) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    static OXObject* CreateInstance(OXContext* context)
    {
        s_DynamicModeSeen = context->IsInDynamicCreationMode();
        return new ProbeObject(context);
    }
    // Identifiers are handed out anew after each start-up, so the id is a static that SetUp fills
    // before any object is made.
    inline static OX_CLASSID m_ClassID = 0;
    // Stays -1 until the create function runs. It outlives a single test, so a test that reads it
    // resets it first.
    inline static int s_DynamicModeSeen = -1;
};

class ResourceObject : public OXObject
{
public:
    explicit ResourceObject(OXContext* context) : OXObject(context) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    static OXObject* CreateInstance(OXContext* context) { return new ResourceObject(context); }
    // Reads m_ClassID when the registry calls it, so the id has to be stored before the class is
    // registered.
    static void Register() { OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_RESOURCE); }
    inline static OX_CLASSID m_ClassID = 0;
};

// Answers the name-clash question from a list of replies.
class AskingManager : public OXInterfaceModeManager
{
public:
    explicit AskingManager(OXContext* context) : OXInterfaceModeManager(context, "Asking")
    {
        context->RegisterNewManager(this);
    }
    int AskNameClash(const char* name, OX_CLASSID) override
    {
        m_Questions.push_back(name);
        return m_Reply;
    }
    int m_Reply = 0;
    // Holds one entry for each question. A size that does not change shows that a remembered
    // answer settled the clash.
    std::vector<std::string> m_Questions;
};

OX_LOADMODE s_CallbackAnswer = OX_LOADMODE_CREATE;
int s_CallbackCalls = 0;

// Writes nothing through its name buffer or object pointer. A reuse answer must then give the
// existing object that caused the clash.
OX_LOADMODE AnswerFromCallback(OX_CLASSID, const char*, char*, OXObject**, void*)
{
    ++s_CallbackCalls;
    return s_CallbackAnswer;
}

class OXContextCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ProbeObject::m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(ProbeObject::m_ClassID, OXCID_OBJECT, nullptr, ProbeObject::CreateInstance, nullptr, nullptr,
                        nullptr);
        ResourceObject::m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(ResourceObject::m_ClassID, OXCID_OBJECT, ResourceObject::Register,
                        ResourceObject::CreateInstance, nullptr, nullptr, nullptr);
        OXBuildClassHierarchyTable();
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        // Closed before OXShutdown, in the reverse order of SetUp.
        OXCloseContext(m_Context);
        OXShutdown();
    }

    OXObject* Create(OX_CLASSID classId, const char* name, OX_OBJECTCREATION_OPTIONS options, OX_LOADMODE* mode)
    {
        return m_Context->CreateObject(classId, name, options, mode);
    }

    OXContext* m_Context = nullptr;
};

std::string NameOf(OXObject* object) { return object && object->GetName() ? object->GetName() : "<none>"; }

} // namespace

TEST_F(OXContextCreationTest, RenameGivesNumberedNamesAndNullNamesAreNeverChecked)
{
    // Preset so that an outcome that is never stored shows up as -9 in the first comparison.
    OX_LOADMODE mode = -9;
    OXObject* first = Create(OXCID_GROUP, "L", OX_CREATE_RENAME, &mode);
    EXPECT_EQ(NameOf(first), "L");
    EXPECT_EQ(mode, OX_LOADMODE_CREATE);
    OXObject* second = Create(OXCID_GROUP, "L", OX_CREATE_RENAME, &mode);
    // Numbering starts at 000 with three digits and goes on to 001 at the next clash. The outcome
    // tells the caller that the name is no longer the requested one.
    EXPECT_EQ(NameOf(second), "L000");
    EXPECT_EQ(mode, OX_LOADMODE_RENAME);
    OXObject* third = Create(OXCID_GROUP, "L", OX_CREATE_RENAME, &mode);
    EXPECT_EQ(NameOf(third), "L001");
    EXPECT_EQ(mode, OX_LOADMODE_RENAME);
    EXPECT_NE(first, second);

    OXObject* unnamed = Create(OXCID_GROUP, nullptr, OX_CREATE_RENAME, &mode);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetName(), nullptr);
    EXPECT_EQ(mode, OX_LOADMODE_CREATE);

    // Another class's objects of that name are no clash.
    OXObject* scene = Create(OXCID_SCENE, "L", OX_CREATE_RENAME, &mode);
    EXPECT_EQ(NameOf(scene), "L");
    EXPECT_EQ(mode, OX_LOADMODE_CREATE);
}

TEST_F(OXContextCreationTest, ClassOptionsOverrideTheRequestedCheck)
{
    OX_LOADMODE mode = -9;
    OXObject* synchro = Create(OXCID_SYNCHRO, "S", OX_CREATE_NOCHECK, &mode);
    ASSERT_NE(synchro, nullptr);
    // Taken after the first creation, so an equal count later proves that the second request made
    // no object at all.
    const int count = m_Context->GetObjectsCountByClassID(OXCID_SYNCHRO);
    // The caller asks for a rename, but the option of this class turns the request into a reuse.
    EXPECT_EQ(Create(OXCID_SYNCHRO, "S", OX_CREATE_RENAME, &mode), synchro);
    EXPECT_EQ(mode, OX_LOADMODE_REUSE);
    EXPECT_EQ(m_Context->GetObjectsCountByClassID(OXCID_SYNCHRO), count);

    // Parameters are never name-checked.
    OXObject* parameter = Create(OXCID_PARAMETERIN, "P", OX_CREATE_NOCHECK, &mode);
    OXObject* twin = Create(OXCID_PARAMETERIN, "P", OX_CREATE_RENAME, &mode);
    EXPECT_NE(parameter, twin);
    EXPECT_EQ(NameOf(twin), "P");
    EXPECT_EQ(mode, OX_LOADMODE_CREATE);

    // A class without create function yields null, the outcome still stored.
    mode = -9;
    EXPECT_EQ(Create(OXCID_MESH, "M", OX_CREATE_NOCHECK, &mode), nullptr);
    EXPECT_EQ(mode, OX_LOADMODE_CREATE);
}

TEST_F(OXContextCreationTest, DynamicCreationFlagsTheObjectAndHoldsOnlyDuringTheCreateFunction)
{
    ProbeObject::s_DynamicModeSeen = -1;
    // The two options are independent bits: the dynamic one marks the object, the other picks the
    // name check.
    OXObject* dynamic = Create(ProbeObject::m_ClassID, "D", OX_CREATE_DYNAMIC | OX_CREATE_RENAME, nullptr);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(ProbeObject::s_DynamicModeSeen, 1);
    EXPECT_EQ(dynamic->GetObjectFlags() & OX_OBJECT_DYNAMIC, OX_OBJECT_DYNAMIC);
    // The mode belongs to the context and not to the object, so it must be off again after the
    // call; a later plain creation would otherwise be taken for dynamic.
    EXPECT_EQ(m_Context->IsInDynamicCreationMode(), 0);

    OXObject* plain = Create(ProbeObject::m_ClassID, "D", OX_CREATE_RENAME, nullptr);
    EXPECT_EQ(ProbeObject::s_DynamicModeSeen, 0);
    EXPECT_EQ(plain->GetObjectFlags() & OX_OBJECT_DYNAMIC, 0u);
    // The dynamic "D" still holds its name, so dynamic objects take part in the name check like
    // others.
    EXPECT_EQ(NameOf(plain), "D000");
}

TEST_F(OXContextCreationTest, AskSettlesClashesByCallbackThenAutomaticModeThenRememberedAnswer)
{
    OXObject* original = Create(ProbeObject::m_ClassID, "Box", OX_CREATE_NOCHECK, nullptr);
    OX_LOADMODE mode = -9;

    // Nobody to ask: create under the same name.
    OXObject* same = Create(ProbeObject::m_ClassID, "Box", OX_CREATE_ASK, &mode);
    EXPECT_EQ(mode, OX_LOADMODE_CREATE);
    EXPECT_EQ(NameOf(same), "Box");
    // Leaves original as the only "Box", so the reuse further down can have just one right result.
    m_Context->DestroyObject(same);

    // The first slot is the one an ordinary class reads. It stays at rename while the callback is
    // tried below, which shows that the callback takes precedence.
    m_Context->SetAutomaticLoadMode(OX_LOADMODE_RENAME, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);
    OXObject* renamed = Create(ProbeObject::m_ClassID, "Box", OX_CREATE_ASK, &mode);
    EXPECT_EQ(mode, OX_LOADMODE_RENAME);
    EXPECT_EQ(NameOf(renamed), "Box000");

    // A user callback is asked before the automatic modes are read.
    s_CallbackAnswer = OX_LOADMODE_REUSE;
    s_CallbackCalls = 0;
    m_Context->SetUserLoadCallback(AnswerFromCallback, nullptr);
    EXPECT_EQ(Create(ProbeObject::m_ClassID, "Box", OX_CREATE_ASK, &mode), original);
    EXPECT_EQ(mode, OX_LOADMODE_REUSE);
    EXPECT_EQ(s_CallbackCalls, 1);
    m_Context->SetUserLoadCallback(nullptr, nullptr);
    m_Context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);

    // The resource mode slots leave an ordinary class to the object answers.
    m_Context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_REUSE, OX_LOADMODE_REUSE, OX_LOADMODE_REUSE);
    auto* asking = new AskingManager(m_Context);
    // This reply settles the present clash and is kept for later ones. Box000 still exists, so the
    // new object becomes Box001.
    asking->m_Reply = OX_NAMECLASH_RENAMEALL;
    OXObject* askedOnce = Create(ProbeObject::m_ClassID, "Box", OX_CREATE_ASK, &mode);
    EXPECT_EQ(mode, OX_LOADMODE_RENAME);
    EXPECT_EQ(NameOf(askedOnce), "Box001");
    // The manager would now answer reuse, but it is not asked: the kept rename gives Box002 and
    // the number of questions stays at 1.
    asking->m_Reply = OX_NAMECLASH_REUSE;
    OXObject* remembered = Create(ProbeObject::m_ClassID, "Box", OX_CREATE_ASK, &mode);
    EXPECT_EQ(mode, OX_LOADMODE_RENAME);
    EXPECT_EQ(NameOf(remembered), "Box002");
    EXPECT_EQ(asking->m_Questions.size(), 1u);
}

TEST_F(OXContextCreationTest, NameClashRepliesMapToOutcomesAndResourceAnswersAreKeptApart)
{
    struct Case
    {
        int Reply;
        OX_LOADMODE Outcome;
        bool Reused;
        const char* Name;
    };
    // The order of the rows matters. Once a reply for all is kept, no further resource clash
    // reaches the manager, so the single replies have to come first. The unknown reply 77 falls
    // back to a plain creation under the same name.
    const Case cases[] = {
        { OX_NAMECLASH_CREATE, OX_LOADMODE_CREATE, false, "Tex" },
        { OX_NAMECLASH_RENAME, OX_LOADMODE_RENAME, false, "Tex000" },
        { OX_NAMECLASH_REUSE, OX_LOADMODE_REUSE, true, "Tex" },
        { 77, OX_LOADMODE_CREATE, false, "Tex" },
        // Remembered from here on: every later resource clash is a duplicate.
        { OX_NAMECLASH_DUPLICATEALL, OX_LOADMODE_CREATE, false, "Tex" },
        { OX_NAMECLASH_REUSE, OX_LOADMODE_DUPLICATE, false, "Tex" },
    };
    OXObject* original = Create(ResourceObject::m_ClassID, "Tex", OX_CREATE_NOCHECK, nullptr);
    auto* asking = new AskingManager(m_Context);
    int caseIndex = 0;
    for (const Case& test : cases) {
        asking->m_Reply = test.Reply;
        OX_LOADMODE mode = -9;
        OXObject* object = Create(ResourceObject::m_ClassID, "Tex", OX_CREATE_ASK, &mode);
        EXPECT_EQ(mode, test.Outcome) << "case " << caseIndex;
        EXPECT_EQ(object == original, test.Reused) << "case " << caseIndex;
        EXPECT_EQ(NameOf(object), test.Name) << "case " << caseIndex;
        // Removing the new object leaves original as the only "Tex" and frees Tex000, so each row
        // starts from the same state. A reused object is the original and must survive.
        if (object != original)
            m_Context->DestroyObject(object);
        ++caseIndex;
    }
    // Six clashes but five questions, since the last one was settled by the kept duplicate answer.
    EXPECT_EQ(asking->m_Questions.size(), 5u);

    // The object answer is still unset: an ordinary class is asked.
    Create(ProbeObject::m_ClassID, "Tex", OX_CREATE_NOCHECK, nullptr);
    asking->m_Reply = OX_NAMECLASH_REUSEALL;
    OX_LOADMODE mode = -9;
    Create(ProbeObject::m_ClassID, "Tex", OX_CREATE_ASK, &mode);
    EXPECT_EQ(mode, OX_LOADMODE_REUSE);
    EXPECT_EQ(asking->m_Questions.size(), 6u);
}

TEST_F(OXContextCreationTest, SecureNamesNumberPastTheHighestExistingTail)
{
    struct Case
    {
        std::vector<const char*> Existing;
        const char* Name;
        const char* Secure;       // GetSecureName, buffer of 64
        const char* ObjectSecure; // GetObjectSecureName
    };
    // GetSecureName always appends a number, one past the highest tail found: nothing gives 000,
    // Cube000 gives 001, and 7x reads as 7 and gives 008. "Boxer" matches the stem "Box" with a
    // tail that reads as 0, hence 001. GetObjectSecureName keeps a free name and otherwise counts
    // from the stem: Cube004 becomes Cube005, not Cube004000. In the last row the huge tail is
    // held at the largest signed 32-bit number, 2147483647, and the next one is 2147483648.
    const Case cases[] = {
        { {}, "Sphere", "Sphere000", "Sphere" },
        { { "Cube" }, "Cube", "Cube000", "Cube001" },
        { { "Cube", "Cube000" }, "Cube", "Cube001", "Cube001" },
        { { "Cube004" }, "Cube004", "Cube004000", "Cube005" },
        { { "Cube", "Cube7x" }, "Cube", "Cube008", "Cube008" },
        { { "Boxer" }, "Box", "Box001", "Box001" },
        // The whole number is appended: cut to three digits it would be Box100.
        { { "Box", "Box999" }, "Box", "Box1000", "Box1000" },
        { { "Box", "Box99999999999999" }, "Box", "Box2147483648", "Box2147483648" },
    };
    int caseIndex = 0;
    for (const Case& test : cases) {
        // Ids of all objects of this row, destroyed together at its end, because a leftover name
        // would raise the numbers of the next row.
        std::vector<OX_ID> made;
        for (const char* name : test.Existing)
            made.push_back(Create(ProbeObject::m_ClassID, name, OX_CREATE_NOCHECK, nullptr)->GetID());
        // Same names in another class must not count.
        made.push_back(Create(ResourceObject::m_ClassID, "Box55", OX_CREATE_NOCHECK, nullptr)->GetID());
        // If the other class counted, the first "Cube" row would give Cube056 instead of Cube000.
        made.push_back(Create(ResourceObject::m_ClassID, "Cube55", OX_CREATE_NOCHECK, nullptr)->GetID());

        char secure[64];
        m_Context->GetSecureName(secure, test.Name, ProbeObject::m_ClassID, sizeof(secure));
        EXPECT_STREQ(secure, test.Secure) << "case " << caseIndex;
        XString objectSecure;
        m_Context->GetObjectSecureName(objectSecure, test.Name, ProbeObject::m_ClassID);
        EXPECT_STREQ(objectSecure.CStr(), test.ObjectSecure) << "case " << caseIndex;

        m_Context->DestroyObjects(made.data(), static_cast<int>(made.size()));
        ++caseIndex;
    }

    char small[5] = "xxxx";
    // The size includes the terminating zero. Five bytes hold four letters, so the number that
    // would follow "Cube" is cut off.
    m_Context->GetSecureName(small, "Cube", ProbeObject::m_ClassID, 5);
    EXPECT_STREQ(small, "Cube");
    m_Context->GetSecureName(small, nullptr, ProbeObject::m_ClassID, 5);
    EXPECT_STREQ(small, "");
    std::strcpy(small, "keep");
    // With a size of 0 there is no room even for the terminator, so the buffer must stay
    // untouched.
    m_Context->GetSecureName(small, "Cube", ProbeObject::m_ClassID, 0);
    EXPECT_STREQ(small, "keep");
}

namespace {

// The full route, with the room for a numbered name and the check of
// every mode, that CreateObject now takes only where a name is checked.
struct FullRoute : OXContext
{
    using OXContext::CreateCheckedObject;
};

// What one creation left: the object, its outcome and the lists it joined.
struct Made
{
    OX_ID id = 0;
    OX_CLASSID classId = 0;
    std::string name;
    uint32_t flags = 0;
    OX_LOADMODE mode = -9;
    int classCount = 0;
    // Compares every field, so a field added here is checked as soon as Describe fills it.
    bool operator==(const Made&) const = default;
};

// A null object leaves id, class, name and flags at their defaults, while the outcome and the
// class count are still recorded. Two failed creations therefore compare equal only if these agree
// too.
Made Describe(OXContext* context, OXObject* object, OX_LOADMODE mode, OX_CLASSID asked)
{
    Made made;
    made.mode = mode;
    if (object) {
        made.id = object->GetID();
        made.classId = object->GetClassID();
        made.name = NameOf(object);
        made.flags = object->GetObjectFlags();
    }
    made.classCount = context->GetObjectsCountByClassID(asked);
    return made;
}

} // namespace

TEST_F(OXContextCreationTest, EveryRequestGivesWhatTheFullRouteGives)
{
    // Classes with and without create function, with reuse and no-check
    // options, and an id of no class; every check mode, unknown modes among
    // them, dynamic or not; a few names so that clashes are frequent.
    const OX_CLASSID classes[] = {OXCID_GROUP, OXCID_SCENE, OXCID_SYNCHRO, OXCID_PARAMETERIN, OXCID_MESH,
                                  ProbeObject::m_ClassID, ResourceObject::m_ClassID, 100000};
    const OX_OBJECTCREATION_OPTIONS modes[] = {OX_CREATE_NOCHECK, OX_CREATE_RENAME, OX_CREATE_REUSE, 1, 7, 15};
    const char* names[] = {nullptr, "A", "B", "A000", "Box"};
    // Taken through FullRoute, yet the pointer has the type of an OXContext member, because the
    // using-declaration only makes the name reachable. It can be called on the plain context
    // below; no FullRoute is ever created.
    auto full = &FullRoute::CreateCheckedObject;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        OXContext* twin = nullptr;
        ASSERT_EQ(OXCreateContext(&twin, nullptr, 0, 0), OX_OK);
        // The standard fixes the sequence of this generator, so seed and step name the same
        // request everywhere. In all, 200 seeds with 60 steps give 12000 requests.
        std::mt19937 random(seed);
        for (int step = 0; step < 60; ++step) {
            const OX_CLASSID classId = classes[random() % std::size(classes)];
            const char* name = names[random() % std::size(names)];
            OX_OBJECTCREATION_OPTIONS options = modes[random() % std::size(modes)];
            if (random() % 3 == 0)
                options |= OX_CREATE_DYNAMIC;
            // One request in four passes no place for the outcome. Both modes then keep their -9
            // and compare equal.
            const bool askResult = random() % 4 != 0;
            OX_LOADMODE mode = -9;
            OX_LOADMODE twinMode = -9;
            OXObject* made = m_Context->CreateObject(classId, name, options, askResult ? &mode : nullptr);
            // Both contexts must get the same request at every step, since each result depends on
            // the names and ids left by the earlier ones.
            OXObject* twinMade = (twin->*full)(classId, name, options, askResult ? &twinMode : nullptr);
            ASSERT_EQ(Describe(m_Context, made, mode, classId), Describe(twin, twinMade, twinMode, classId))
                << "seed " << seed << " step " << step;
        }
        OXCloseContext(twin);
        // The next seed compares this context with a newly created twin, ids included, so clearing
        // must bring it back to the state of a new context.
        m_Context->ClearAll();
    }
}
