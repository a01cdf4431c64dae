/*
 * Tests how linked objects are gathered, copied, remapped and destroyed, using two classes
 * registered at run time. A holder owns parts and refers to links, and an option bit for each
 * array decides in each mode whether the walk enters it. Gathering records objects in a
 * dependencies context; Copy then creates, fills and remaps their copies, and the context
 * afterwards answers which copy stands for which source. The second class can fail at a chosen
 * copy step, and a manager notes the callbacks before and after a copy. SetUp registers both
 * classes before it creates the context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OXBaseManager.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXGlobals.h"
#include "OXObject.h"
#include "XObjectPointerArray.h"
#include "XSObjectArray.h"

namespace {

// Option bits of the holder class.
constexpr uint32_t PartsOption = 0x1;
constexpr uint32_t LinksOption = 0x2;

// An object with sub-objects it owns (parts) and objects it only refers to
// (links), each followed by its own option bit.
class HolderObject : public OXObject
{
public:
    explicit HolderObject(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }

    // The base call enters the object into the gathering; any result but OX_OK is returned before
    // the arrays are touched. Preparing an array leads on to the objects listed in it, so nested
    // holders run this method in turn. Finishing with this class's id, which is the object's own,
    // takes it off the context's stack again.
    OXERROR PrepareDependencies(OXDependenciesContext& context) override
    {
        const OXERROR result = OXObject::PrepareDependencies(context);
        if (result != OX_OK)
            return result;
        const uint32_t options = context.GetClassDependencies(m_ClassID);
        if (options & PartsOption)
            m_Parts.Prepare(context);
        if (options & LinksOption)
            m_Links.Prepare(context);
        return context.FinishPrepareDependencies(this, m_ClassID);
    }

    // Runs on the copy, whose arrays still hold the source's ids. Ids that were not gathered stay
    // as they are, so links left out of a copy keep pointing to the shared objects.
    OXERROR RemapDependencies(OXDependenciesContext& context) override
    {
        m_Parts.Remap(context);
        m_Links.Remap(context);
        return OX_OK;
    }

    // The ids are taken over unchanged even if the base copy reports a failure. The source has to
    // be a holder too, as the cast is not checked.
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override
    {
        const OXERROR result = OXObject::Copy(source, context);
        const HolderObject& holder = static_cast<HolderObject&>(source);
        m_Parts = holder.m_Parts;
        m_Links = holder.m_Links;
        return result;
    }

    static OXObject* CreateInstance(OXContext* context) { return new HolderObject(context); }
    static const char* GetClassNameA() { return "Holder"; }
    // Reads m_ClassID, so the id must be assigned before the class is registered. Copying and
    // replacing follow parts, saving follows links, and deleting follows both.
    static void Register()
    {
        OXClassRegisterDefaultDependencies(m_ClassID, PartsOption, OX_DEPENDENCIES_COPY);
        OXClassRegisterDefaultDependencies(m_ClassID, PartsOption | LinksOption, OX_DEPENDENCIES_DELETE);
        OXClassRegisterDefaultDependencies(m_ClassID, PartsOption, OX_DEPENDENCIES_REPLACE);
        OXClassRegisterDefaultDependencies(m_ClassID, LinksOption, OX_DEPENDENCIES_SAVE);
    }

    XObjectArray m_Parts;
    XObjectArray m_Links;
    inline static OX_CLASSID m_ClassID = 0;
};

// Fails the step of a copy that the test selects.
enum class FailingStep { None, Create, Copy, Remap };

class FailingObject : public OXObject
{
public:
    explicit FailingObject(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    // The base copy runs first, so the failure leaves behind a copy that is already filled and has
    // to be undone.
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override
    {
        OXObject::Copy(source, context);
        return step == FailingStep::Copy ? OXERR_INVALIDOPERATION : OX_OK;
    }
    OXERROR RemapDependencies(OXDependenciesContext&) override
    {
        return step == FailingStep::Remap ? OXERR_INVALIDOPERATION : OX_OK;
    }
    // With the Create step selected, creation fails once an object named Failing exists. During a
    // copy that is the source itself, so its copy cannot be made.
    static OXObject* CreateInstance(OXContext* context)
    {
        return step == FailingStep::Create && context->GetObjectByName("Failing") ? nullptr
                                                                                  : new FailingObject(context);
    }
    static const char* GetClassNameA() { return "Failing"; }
    inline static OX_CLASSID m_ClassID = 0;
    inline static FailingStep step = FailingStep::None;
};

// Registers itself with the context, and its mask names the two copy callbacks it implements. The
// recorded order shows that both were called, also for a copy that failed.
class CopyWatcher : public OXBaseManager
{
public:
    explicit CopyWatcher(OXContext* context) : OXBaseManager(context, OXGUID(0xDE9C0917, 0x5EED), "Copy Watcher")
    {
        context->RegisterNewManager(this);
    }
    OXERROR OnPreCopy(OXDependenciesContext&) override
    {
        events.push_back("pre");
        return OX_OK;
    }
    OXERROR OnPostCopy(OXDependenciesContext&) override
    {
        events.push_back("post");
        return OX_OK;
    }
    uint32_t GetValidFunctionsMask() override { return OXMANAGER_FUNC_OnPreCopy | OXMANAGER_FUNC_OnPostCopy; }
    std::vector<std::string> events;
};

class DependenciesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OXStartUp();
        // Each class gets its id before it is registered, because Register and GetClassID read the
        // static member. The hierarchy table is built once both classes are known, and the context
        // comes after that.
        HolderObject::m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(HolderObject::m_ClassID, OXCID_OBJECT, HolderObject::Register, HolderObject::CreateInstance,
                        HolderObject::GetClassNameA, nullptr, nullptr);
        FailingObject::m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(FailingObject::m_ClassID, OXCID_OBJECT, nullptr, FailingObject::CreateInstance,
                        FailingObject::GetClassNameA, nullptr, nullptr);
        OXBuildClassHierarchyTable();
        FailingObject::step = FailingStep::None;
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        watcher = new CopyWatcher(context);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    HolderObject* Holder(const char* name)
    {
        return static_cast<HolderObject*>(context->CreateObject(HolderObject::m_ClassID, name));
    }
    OXObject* Plain(const char* name) { return context->CreateObject(OXCID_OBJECT, name); }

    // Walks the ids and counts those that still lead to an object, as ids of destroyed objects
    // give null. Comparing two results shows what a copy added or left behind.
    int LiveObjects()
    {
        int count = 0;
        for (OX_ID id = 1; id <= static_cast<OX_ID>(context->GetObjectCount()); ++id)
            if (context->GetObjectA(id))
                ++count;
        return count;
    }

    // Sorted because the order of gathering is not part of what is tested. The objects must have
    // names, since a null name cannot become a string.
    std::vector<std::string> GatheredNames(const OXDependenciesContext& gathering)
    {
        std::vector<std::string> names;
        for (OX_ID id : gathering.FillDependencies())
            names.push_back(context->GetObjectA(id)->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }

    OXContext* context = nullptr;
    CopyWatcher* watcher = nullptr;
};

TEST_F(DependenciesTest, DefaultSetsHoldEachClassWordPerMode)
{
    struct Case
    {
        int mode;
        int flags;
        uint32_t holderWord;
        uint32_t objectWord;
    };
    // The holder's words are the ones HolderObject::Register sets. Those for deleting are present
    // although that set's flag is none, so flags and words have to be checked separately.
    const Case cases[] = {
        { OX_DEPENDENCIES_COPY, OX_DEPENDENCIES_PERCLASS, PartsOption, 1 },
        { OX_DEPENDENCIES_DELETE, OX_DEPENDENCIES_NONE, PartsOption | LinksOption, 0 },
        { OX_DEPENDENCIES_REPLACE, OX_DEPENDENCIES_PERCLASS, PartsOption, 0 },
        { OX_DEPENDENCIES_SAVE, OX_DEPENDENCIES_PERCLASS, LinksOption, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const OXDependencies* defaults = OXGetDefaultClassDependencies(c.mode);
        ASSERT_NE(defaults, nullptr);
        EXPECT_EQ(defaults->Size(), OXGetClassCount());
        EXPECT_EQ(defaults->GetFlags(), c.flags);
        EXPECT_EQ(defaults->GetClassWord(HolderObject::m_ClassID), c.holderWord);
        EXPECT_EQ(defaults->GetClassWord(OXCID_OBJECT), c.objectWord);
        EXPECT_EQ(defaults->GetClassWord(OXCID_SCENEOBJECT), c.mode == OX_DEPENDENCIES_COPY ? 1u : 0u);

        OXDependencies copy;
        OXCopyDefaultClassDependencies(copy, c.mode);
        EXPECT_EQ(copy.GetFlags(), c.flags);
        EXPECT_EQ(copy.GetClassWord(HolderObject::m_ClassID), c.holderWord);
    }
    // An unset mode gives the very same set as copying, while 0 and 6 lie outside the known modes
    // and give none.
    EXPECT_EQ(OXGetDefaultClassDependencies(OX_DEPENDENCIES_UNSETMODE),
              OXGetDefaultClassDependencies(OX_DEPENDENCIES_COPY));
    EXPECT_EQ(OXGetDefaultClassDependencies(0), nullptr);
    EXPECT_EQ(OXGetDefaultClassDependencies(6), nullptr);

    OXDependencies untouched;
    untouched.Resize(1);
    untouched[0] = 7;
    OXCopyDefaultClassDependencies(untouched, 6);
    EXPECT_EQ(untouched.Size(), 1);
    EXPECT_EQ(untouched[0], 7u);
    EXPECT_EQ(untouched.GetFlags(), OX_DEPENDENCIES_NONE);
}

TEST_F(DependenciesTest, ClassDependenciesFollowTheSetFlagAndStayWithinTheSet)
{
    OXDependenciesContext gathering(context);
    OXDependencies set;
    // The holder's id is the last index of the set, so the next id already lies outside it.
    set.Resize(HolderObject::m_ClassID + 1);
    for (uint32_t& word : set)
        word = 0;
    // 0x5 includes a bit the holder does not use: the word has to come back as stored, not masked
    // by the known options.
    set[HolderObject::m_ClassID] = 0x5;
    struct Case
    {
        int flags;
        uint32_t expected;
    };
    for (const Case& c : { Case{ OX_DEPENDENCIES_PERCLASS, 0x5u }, Case{ OX_DEPENDENCIES_NONE, 0u },
                           Case{ OX_DEPENDENCIES_ALL, 0xFFFFu } }) {
        set.SetFlags(c.flags);
        gathering.StartDependencies(&set);
        EXPECT_EQ(gathering.GetClassDependencies(HolderObject::m_ClassID), c.expected);
        gathering.StopDependencies();
    }
    // Ids read from files may lie anywhere.
    set.SetFlags(OX_DEPENDENCIES_PERCLASS);
    gathering.StartDependencies(&set);
    EXPECT_EQ(gathering.GetClassDependencies(HolderObject::m_ClassID + 1), 0u);
    EXPECT_EQ(gathering.GetClassDependencies(1 << 20), 0u);
    EXPECT_EQ(gathering.GetClassDependencies(-3), 0u);
    gathering.StopDependencies();
    EXPECT_EQ(gathering.GetDependencies(), nullptr);

    // Without a set: the mode's default words, even under the delete set's "none".
    EXPECT_EQ(gathering.GetClassDependencies(HolderObject::m_ClassID), PartsOption);
    gathering.SetOperationMode(OX_DEPENDENCIES_DELETE);
    EXPECT_EQ(gathering.GetClassDependencies(HolderObject::m_ClassID), PartsOption | LinksOption);
    EXPECT_EQ(gathering.GetClassDependencies(OXGetClassCount() + 10), 0u);
    gathering.SetOperationMode(9);
    EXPECT_EQ(gathering.GetClassDependencies(HolderObject::m_ClassID), 0u);
}

// holder -> parts {part, inner}; inner -> parts {part}, links {linked};
// holder -> links {linked, unsaved}.
TEST_F(DependenciesTest, GatheringFollowsTheOptionsOfEachMode)
{
    HolderObject* holder = Holder("holder");
    HolderObject* inner = Holder("inner");
    OXObject* part = Plain("part");
    OXObject* linked = Plain("linked");
    OXObject* unsaved = Plain("unsaved");
    unsaved->ModifyObjectFlags(OX_OBJECT_NOTTOBESAVED, 0);
    holder->m_Parts.PushBack(part->GetID());
    holder->m_Parts.PushBack(inner->GetID());
    holder->m_Links.PushBack(linked->GetID());
    holder->m_Links.PushBack(unsaved->GetID());
    inner->m_Parts.PushBack(part->GetID());
    inner->m_Links.PushBack(linked->GetID());

    OXDependencies none;
    none.SetFlags(OX_DEPENDENCIES_NONE);
    OXDependencies all;
    all.SetFlags(OX_DEPENDENCIES_ALL);
    struct Case
    {
        int mode;
        OXDependencies* set;
        std::vector<std::string> gathered;
    };
    // Copying enters parts only: holder leads to part and inner, and inner to part again. Deleting
    // enters both arrays and reaches all five objects. Saving enters links alone, where unsaved is
    // refused; with all options it also reaches inner and part, still without unsaved. With none,
    // the holder itself is gathered but nothing behind it.
    const Case cases[] = {
        { OX_DEPENDENCIES_COPY, nullptr, { "holder", "inner", "part" } },
        { OX_DEPENDENCIES_DELETE, nullptr, { "holder", "inner", "linked", "part", "unsaved" } },
        { OX_DEPENDENCIES_SAVE, nullptr, { "holder", "linked" } },
        { OX_DEPENDENCIES_SAVE, &all, { "holder", "inner", "linked", "part" } },
        { OX_DEPENDENCIES_COPY, &none, { "holder" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case needs a fresh context, as gathered objects stay in it.
        OXDependenciesContext gathering(context);
        gathering.SetOperationMode(c.mode);
        if (c.set)
            gathering.StartDependencies(c.set);
        EXPECT_EQ(gathering.PrepareObject(holder), OX_OK);
        EXPECT_EQ(GatheredNames(gathering), c.gathered);
        // Each object is gathered once, however many paths lead to it.
        const bool partGathered = std::count(c.gathered.begin(), c.gathered.end(), "part") != 0;
        // Comes after the names are compared, because it adds part to the gathering in the cases
        // that left it out.
        EXPECT_EQ(gathering.PrepareObject(part), partGathered ? OXERR_ALREADYPRESENT : OX_OK);
        if (c.mode == OX_DEPENDENCIES_SAVE) {
            EXPECT_EQ(gathering.PrepareObject(unsaved), OXERR_INCOMPATIBLE);
        }
    }
}

TEST_F(DependenciesTest, DestructionTakesAlongWhatTheDeleteOptionsSelect)
{
    OXDependencies none;
    none.SetFlags(OX_DEPENDENCIES_NONE);
    OXDependencies partsOnly;
    OXCopyDefaultClassDependencies(partsOnly, OX_DEPENDENCIES_DELETE);
    // The copied set carries the flag none, under which its words would not count; per class makes
    // them apply.
    partsOnly.SetFlags(OX_DEPENDENCIES_PERCLASS);
    partsOnly[HolderObject::m_ClassID] = PartsOption;
    struct Case
    {
        OXDependencies* set;
        std::vector<std::string> survivors;
    };
    // holder leads to inner, and inner to part and linked. The default words take all four, the
    // parts option spares linked, and none destroys the holder alone. Nothing refers to other, so
    // it survives in each case.
    const Case cases[] = {
        { nullptr, { "other" } },
        { &partsOnly, { "linked", "other" } },
        { &none, { "inner", "linked", "other", "part" } },
    };
    for (const Case& c : cases) {
        HolderObject* holder = Holder("holder");
        HolderObject* inner = Holder("inner");
        OXObject* part = Plain("part");
        OXObject* linked = Plain("linked");
        Plain("other");
        holder->m_Parts.PushBack(inner->GetID());
        inner->m_Parts.PushBack(part->GetID());
        inner->m_Links.PushBack(linked->GetID());
        context->DestroyObject(holder, 0, c.set);

        std::vector<std::string> survivors;
        for (OX_ID id = 1; id <= static_cast<OX_ID>(context->GetObjectCount()); ++id)
            if (OXObject* object = context->GetObjectA(id))
                survivors.push_back(object->GetName());
        std::sort(survivors.begin(), survivors.end());
        EXPECT_EQ(survivors, c.survivors);
        // Destroys what is left without following dependencies, so the next case starts with no
        // objects from this one.
        for (OX_ID id = 1; id <= static_cast<OX_ID>(context->GetObjectCount()); ++id)
            context->DestroyObject(id, 0, &none);
    }
}

TEST_F(DependenciesTest, StaticObjectsAreNeverGatheredUnderDynamicOnes)
{
    HolderObject* dynamicHolder = Holder("dynamic holder");
    dynamicHolder->ModifyObjectFlags(OX_OBJECT_DYNAMIC, 0);
    OXObject* staticPart = Plain("static part");
    OXObject* dynamicPart = Plain("dynamic part");
    dynamicPart->ModifyObjectFlags(OX_OBJECT_DYNAMIC, 0);
    dynamicHolder->m_Parts.PushBack(staticPart->GetID());
    dynamicHolder->m_Parts.PushBack(dynamicPart->GetID());

    OXDependenciesContext gathering(context);
    // Delete mode enters the parts, so the absence of the static one is due to its flag, not to
    // the options.
    gathering.SetOperationMode(OX_DEPENDENCIES_DELETE);
    gathering.PrepareObject(dynamicHolder);
    EXPECT_EQ(GatheredNames(gathering), (std::vector<std::string>{ "dynamic holder", "dynamic part" }));

    // A dynamic object of a class without its own walk, gathered first,
    // does not keep a static sibling out.
    OXDependenciesContext siblings(context);
    siblings.SetOperationMode(OX_DEPENDENCIES_DELETE);
    XObjectArray both;
    both.PushBack(dynamicPart->GetID());
    both.PushBack(staticPart->GetID());
    // The two are prepared without a holder above them. Both names in the result show that the
    // first object did not stay behind as a parent of the second.
    both.Prepare(siblings);
    EXPECT_EQ(GatheredNames(siblings), (std::vector<std::string>{ "dynamic part", "static part" }));
}

TEST_F(DependenciesTest, FinishPrepareDependenciesPopsOnlyForTheObjectsOwnClass)
{
    struct Probe : OXDependenciesContext
    {
        using OXDependenciesContext::OXDependenciesContext;
        int StackSize() const { return m_ObjectStack.Size(); }
    };
    HolderObject* holder = Holder("holder");
    Probe gathering(context);
    // The qualified call runs the base part alone and skips HolderObject's own finish, which
    // leaves the holder on the stack.
    ASSERT_EQ(holder->OXObject::PrepareDependencies(gathering), OX_OK);
    EXPECT_EQ(gathering.StackSize(), 1);
    // The holder's class is not OXCID_OBJECT, so this call must not pop. Popping here would take
    // the holder off while its own class still has arrays to walk.
    gathering.FinishPrepareDependencies(holder, OXCID_OBJECT);
    EXPECT_EQ(gathering.StackSize(), 1);
    gathering.FinishPrepareDependencies(holder, HolderObject::m_ClassID);
    EXPECT_EQ(gathering.StackSize(), 0);
}

TEST_F(DependenciesTest, CopyMakesOneCopyOfASharedPartAndRemapsReferences)
{
    HolderObject* first = Holder("first");
    HolderObject* second = Holder("second");
    OXObject* shared = Plain("shared");
    OXObject* linked = Plain("linked");
    first->m_Parts.PushBack(shared->GetID());
    second->m_Parts.PushBack(shared->GetID());
    first->m_Links.PushBack(linked->GetID());
    const int before = LiveObjects();

    OXDependenciesContext copy(context);
    // The zero is left out of the starting objects, so the count is 2 and index 1 is second.
    const OX_ID starts[] = { first->GetID(), 0, second->GetID() };
    copy.AddObjects(starts, 3);
    ASSERT_EQ(copy.GetObjectsCount(), 2);
    EXPECT_EQ(copy.Copy(), OX_OK);
    EXPECT_EQ(watcher->events, (std::vector<std::string>{ "pre", "post" }));
    // The three new objects are the copies of first, of second and a single one of shared,
    // although both holders lead to it. The link is not entered in copy mode.
    EXPECT_EQ(LiveObjects(), before + 3);

    auto* firstCopy = static_cast<HolderObject*>(copy.GetObjects(0));
    auto* secondCopy = static_cast<HolderObject*>(copy.GetObjects(1));
    ASSERT_NE(firstCopy, nullptr);
    ASSERT_NE(secondCopy, nullptr);
    EXPECT_NE(firstCopy, first);
    EXPECT_EQ(copy.Remap(first), firstCopy);
    EXPECT_STREQ(firstCopy->GetName(), "first");
    OXObject* sharedCopy = copy.Remap(shared);
    ASSERT_NE(sharedCopy, nullptr);
    EXPECT_NE(sharedCopy, shared);
    ASSERT_EQ(firstCopy->m_Parts.Size(), 1);
    EXPECT_EQ(firstCopy->m_Parts[0], sharedCopy->GetID());
    EXPECT_EQ(secondCopy->m_Parts[0], sharedCopy->GetID());
    // A reference that was not gathered stays shared.
    EXPECT_EQ(copy.Remap(linked), linked);
    EXPECT_EQ(firstCopy->m_Links[0], linked->GetID());
    // The gathering holds two holders and one basic object. Ids such as -1 and 1 << 20 belong to
    // no class and must simply be answered with false.
    EXPECT_TRUE(copy.ContainClassID(HolderObject::m_ClassID));
    EXPECT_TRUE(copy.ContainClassID(OXCID_OBJECT));
    EXPECT_FALSE(copy.ContainClassID(FailingObject::m_ClassID));
    EXPECT_FALSE(copy.ContainClassID(-1));
    EXPECT_FALSE(copy.ContainClassID(1 << 20));

    // Every array kind follows the same table.
    XSObjectArray ids;
    ids.PushBack(shared->GetID());
    ids.PushBack(linked->GetID());
    ids.Remap(copy);
    EXPECT_EQ(ids[0], sharedCopy->GetID());
    EXPECT_EQ(ids[1], linked->GetID());
    XObjectPointerArray pointers;
    pointers.PushBack(shared);
    pointers.PushBack(linked);
    pointers.Remap(copy);
    EXPECT_EQ(pointers[0], sharedCopy);
    EXPECT_EQ(pointers[1], linked);

    // The two lists run in parallel: the entry at an index of the second is the id of the copy
    // made from the source at the same index in the first.
    const XObjectArray sources = copy.FillDependencies();
    const XObjectArray copies = copy.FillRemappedDependencies();
    ASSERT_EQ(sources.Size(), 3);
    for (int index = 0; index < sources.Size(); ++index)
        EXPECT_EQ(copy.Remap(context->GetObjectA(sources[index]))->GetID(), copies[index]);
}

TEST_F(DependenciesTest, CopiesAreNamedByTheNameOptionsAndTheSuffix)
{
    struct Case
    {
        OX_CLASSID classId;
        uint32_t objectWord; // copy options of the basic object class
        const char* suffix;
        const char* expected; // null: a name other than the source's, built from it
    };
    // For a basic object, word 1 keeps the name and ignores the suffix, and word 0 without a
    // suffix leaves the copy unnamed. With 3 the copy gets a different name, which is the source's
    // plus the suffix if one is given. A group takes the suffix under either word, and
    // OXCID_PARAMETERIN keeps its name even with word 0.
    const Case cases[] = {
        { OXCID_OBJECT, 1, " copy", "source" },
        { OXCID_OBJECT, 0, nullptr, nullptr },
        { OXCID_GROUP, 1, " copy", "source copy" },
        { OXCID_GROUP, 0, " copy", "source copy" },
        { OXCID_PARAMETERIN, 0, nullptr, "source" },
        { OXCID_OBJECT, 3, nullptr, nullptr },
        { OXCID_OBJECT, 3, " copy", "source copy" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.classId) + " " + std::to_string(c.objectWord));
        OXObject* source = context->CreateObject(c.classId, "source");
        ASSERT_NE(source, nullptr);
        OXDependencies set;
        OXCopyDefaultClassDependencies(set, OX_DEPENDENCIES_COPY);
        set[OXCID_OBJECT] = c.objectWord;
        OXDependenciesContext copy(context);
        copy.StartDependencies(&set);
        const OX_ID id = source->GetID();
        copy.AddObjects(&id, 1);
        ASSERT_EQ(copy.Copy(c.suffix), OX_OK);
        copy.StopDependencies();
        OXObject* result = copy.GetObjects(0);
        ASSERT_NE(result, nullptr);
        // An expected null stands for two outcomes: word 0 leaves the copy without a name,
        // otherwise the name must begin with source but not equal it.
        if (c.expected) {
            EXPECT_STREQ(result->GetName(), c.expected);
        } else if (c.objectWord == 0) {
            EXPECT_EQ(result->GetName(), nullptr);
        } else {
            ASSERT_NE(result->GetName(), nullptr);
            EXPECT_STRNE(result->GetName(), "source");
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // prefix check.
            EXPECT_EQ(std::string(result->GetName()).rfind("source", 0), 0u);
        }
        OX_ID ids[] = { id, result->GetID() };
        context->DestroyObjects(ids, 2);
    }
}

// The source's shared objects must survive the undoing of a failed copy,
// and no copy may stay behind.
TEST_F(DependenciesTest, AFailingCopyIsUndoneCompletely)
{
    for (FailingStep step : { FailingStep::Create, FailingStep::Copy, FailingStep::Remap }) {
        SCOPED_TRACE(static_cast<int>(step));
        watcher->events.clear();
        HolderObject* holder = Holder("holder");
        OXObject* part = Plain("part");
        // The name has to be the one CreateInstance looks for. The failing step is selected
        // further down, once the sources exist, so that it affects the copy alone.
        OXObject* failing = context->CreateObject(FailingObject::m_ClassID, "Failing");
        OXObject* linked = Plain("linked");
        holder->m_Parts.PushBack(part->GetID());
        holder->m_Parts.PushBack(failing->GetID());
        // Deleting a holder by default also takes its links, so undoing a half-made copy that way
        // would destroy linked, to which the copy still refers.
        holder->m_Links.PushBack(linked->GetID());
        const int before = LiveObjects();

        FailingObject::step = step;
        OXDependenciesContext copy(context);
        const OX_ID id = holder->GetID();
        copy.AddObjects(&id, 1);
        EXPECT_NE(copy.Copy(), OX_OK);
        FailingObject::step = FailingStep::None;

        EXPECT_EQ(LiveObjects(), before);
        EXPECT_EQ(copy.GetObjects(0), nullptr);
        // Gathered objects whose copies were undone map to null, whereas linked was not gathered
        // and maps to itself.
        EXPECT_EQ(copy.Remap(holder), nullptr);
        EXPECT_EQ(copy.Remap(part), nullptr);
        EXPECT_EQ(copy.Remap(linked), linked);
        for (OX_ID copyId : copy.FillRemappedDependencies())
            EXPECT_EQ(copyId, 0u);
        EXPECT_EQ(context->GetObjectA(linked->GetID()), linked);
        // The closing callback is due even after a failure, so a manager can end what it began
        // before the copy.
        EXPECT_EQ(watcher->events, (std::vector<std::string>{ "pre", "post" }));

        OX_ID sources[] = { holder->GetID(), part->GetID(), failing->GetID(), linked->GetID() };
        context->DestroyObjects(sources, 4);
    }
}

} // namespace
