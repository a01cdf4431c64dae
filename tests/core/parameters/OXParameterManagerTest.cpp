/*
 * Exercises the parameter manager's type registry end to end: registering and removing types,
 * looking them up, deriving one from another, copying values, and declaring enums, flags and
 * structures. The tests reach the manager through the fixture's m_Manager and refer to types by
 * GUID, while the manager works with slot indexes, so many checks convert a GUID to an index
 * first. Several tests depend on order within their body, because removing or adding a type
 * invalidates derivation masks or the enum of registered types, and a later query or parameter
 * creation makes them valid again. Refused calls are usually followed by a check that counts or
 * earlier values stayed as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OXBuiltinParameterTypes.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"
#include "OXStructHelper.h"
#include "ParameterTypesFixture.h"

namespace {

// Adds shorthand to the shared fixture for registering a small type and for reading enum and flags
// records back as plain vectors, which can be compared in one expectation.
class OXParameterManagerTest : public ParameterTypesFixture
{
protected:
    // Fills four fields and leaves the others as the description's constructor set them, so a test
    // needing flags or callbacks builds its own description. The default parent is the null GUID,
    // meaning no parent.
    OXERROR Register(OXGUID guid, const char* name, OXGUID parent = OXGUID(), int size = 4)
    {
        // This local ends with the call, yet tests read the type back afterwards, so registration
        // has to keep its own copy.
        OXParameterTypeDesc description;
        description.TypeGuid = guid;
        description.TypeName = name;
        description.ParentGuid = parent;
        description.DefaultSize = size;
        return m_Manager->RegisterParameterType(&description);
    }

    // Pairs the record's parallel name and value arrays in stored order. A type that has no enum
    // record yields an empty vector rather than a failure, so a test that reads a particular entry
    // must first make sure there is one.
    std::vector<std::pair<std::string, int>> EnumEntries(OXGUID guid)
    {
        std::vector<std::pair<std::string, int>> entries;
        OXEnumStruct* record = m_Manager->GetEnumDescByType(m_Manager->ParameterGuidToType(guid));
        for (int index = 0; record && index < record->Count; ++index)
            entries.emplace_back(record->Names[index], record->Values[index]);
        return entries;
    }

    // Flags counterpart of EnumEntries. Flags live in separate records, so an enum type passed
    // here gives an empty vector, and the other way round.
    std::vector<std::pair<std::string, int>> FlagsEntries(OXGUID guid)
    {
        std::vector<std::pair<std::string, int>> entries;
        OXFlagsStruct* record = m_Manager->GetFlagsDescByType(m_Manager->ParameterGuidToType(guid));
        for (int index = 0; record && index < record->Count; ++index)
            entries.emplace_back(record->Names[index], record->Values[index]);
        return entries;
    }
};

using Entries = std::vector<std::pair<std::string, int>>;

// Test GUIDs for types that must not exist before a test registers them;
// LookupsAnswerNullForInvalidTypes relies on TypeA being unknown.
const OXGUID TypeA(0xA0000001, 1);
const OXGUID TypeB(0xA0000002, 2);
const OXGUID TypeC(0xA0000003, 3);

// Indexes must stay stable when a type goes away: removal empties the slot instead of shifting
// later types down, and the next registration fills that hole.
TEST_F(OXParameterManagerTest, RegistrationTakesTheLowestFreedSlot)
{
    ASSERT_EQ(Register(TypeA, "Type A"), OX_OK);
    const int index = m_Manager->ParameterGuidToType(TypeA);
    const int count = m_Manager->GetParameterTypesCount();
    // The new type lands at the end, which shows that no freed slot was waiting below it. The
    // reuse check further down depends on this starting point.
    EXPECT_EQ(index, count - 1);
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(index)->TypeIndex, index);
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(index)->Registered, 1);
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(index)->CreatorPlugin, nullptr);

    EXPECT_EQ(m_Manager->UnRegisterParameterType(TypeA), OX_OK);
    // The count measures slots, not live types, so it does not drop here. Code looping up to it
    // has to expect a null description for an emptied slot.
    EXPECT_EQ(m_Manager->GetParameterTypesCount(), count);
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(index), nullptr);
    EXPECT_EQ(m_Manager->IsValidType(index), 0);
    EXPECT_EQ(m_Manager->ParameterGuidToType(TypeA), -1);

    ASSERT_EQ(Register(TypeB, "Type B"), OX_OK);
    EXPECT_EQ(m_Manager->ParameterGuidToType(TypeB), index);
    EXPECT_EQ(m_Manager->GetParameterTypesCount(), count);
}

// A missing parent is accepted at registration, so a loop can be closed later by the parent
// itself; the check therefore has to run against types already waiting for it.
TEST_F(OXParameterManagerTest, RegistrationRefusesDuplicatesAndParentLoops)
{
    ASSERT_EQ(Register(TypeA, "Type A"), OX_OK);
    const int count = m_Manager->GetParameterTypesCount();
    // The second attempt must leave the first entry alone, hence the name check that follows.
    EXPECT_EQ(Register(TypeA, "Again"), OXERR_INVALIDPARAMETERTYPE);
    EXPECT_STREQ(m_Manager->ParameterGuidToName(TypeA), "Type A");

    EXPECT_EQ(Register(TypeB, "Self", TypeB), OXERR_INVALIDPARAMETERTYPE);
    // C waits for a parent B that is not there yet; B naming C would close the loop.
    ASSERT_EQ(Register(TypeC, "Type C", TypeB), OX_OK);
    EXPECT_EQ(Register(TypeB, "Type B", TypeC), OXERR_INVALIDPARAMETERTYPE);
    // The count was taken with A present, so the extra one is C; both refused attempts at B took
    // no slot.
    EXPECT_EQ(m_Manager->GetParameterTypesCount(), count + 1);
    // With B now under A, the waiting C gains a full chain, C to B to A, without being registered
    // again.
    EXPECT_EQ(Register(TypeB, "Type B", TypeA), OX_OK);
    EXPECT_EQ(m_Manager->IsDerivedFrom(TypeC, TypeA), 1);
}

// Each kind of lookup has its own answer for "not found": null pointer, 0, -1 or the null GUID.
// The second half checks known types, so a manager that rejected everything would fail too.
TEST_F(OXParameterManagerTest, LookupsAnswerNullForInvalidTypes)
{
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(-1), nullptr);
    // The count is one past the last slot, the smallest index that is too large.
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(m_Manager->GetParameterTypesCount()), nullptr);
    EXPECT_EQ(m_Manager->GetParameterSize(-1), 0);
    EXPECT_EQ(m_Manager->ParameterTypeToGuid(-1), OXGUID());
    EXPECT_EQ(m_Manager->ParameterTypeToName(-1), nullptr);
    EXPECT_EQ(m_Manager->ParameterGuidToName(TypeA), nullptr);
    EXPECT_EQ(m_Manager->ParameterNameToType(nullptr), -1);
    EXPECT_EQ(m_Manager->ParameterNameToType("No Such Type"), -1);
    EXPECT_EQ(m_Manager->TypeToClassID(-1), 0);
    EXPECT_EQ(m_Manager->ClassIDToGuid(-1), OXGUID());
    EXPECT_EQ(m_Manager->ClassIDToGuid(100000), OXGUID());
    EXPECT_EQ(m_Manager->ClassIDToType(100000), -1);
    EXPECT_EQ(m_Manager->IsParameterTypeToBeShown(-1), 0);

    EXPECT_EQ(m_Manager->GetParameterSize(m_Manager->ParameterGuidToType(OXTYPE_MATRIX)), 64);
    EXPECT_EQ(m_Manager->ParameterNameToGuid("Vector"), OXTYPE_VECTOR);
    EXPECT_EQ(m_Manager->ClassIDToGuid(OXCID_GROUP), OXTYPE_GROUP);
    EXPECT_EQ(m_Manager->TypeToClassID(m_Manager->ClassIDToType(OXCID_GROUP)), OXCID_GROUP);
    EXPECT_EQ(m_Manager->GuidToClassID(OXTYPE_SCRIPT), OXCID_BEHAVIOR);
    EXPECT_EQ(m_Manager->IsParameterTypeToBeShown(OXTYPE_POINTER), 0);
    EXPECT_EQ(m_Manager->IsParameterTypeToBeShown(OXTYPE_FLOAT), 1);
}

// A null name is stored as an empty string. The two name lookups then differ: the index lookup
// matches the empty name, while the GUID lookup answers the null GUID for it.
TEST_F(OXParameterManagerTest, EmptyNameFindsANamelessTypeOnlyByIndex)
{
    ASSERT_EQ(Register(TypeA, nullptr), OX_OK);
    EXPECT_EQ(m_Manager->ParameterNameToType(""), m_Manager->ParameterGuidToType(TypeA));
    EXPECT_EQ(m_Manager->ParameterNameToGuid(""), OXGUID());
    EXPECT_STREQ(m_Manager->ParameterGuidToName(TypeA), "");
}

// Derivation runs one way, from type up to ancestor, whereas compatibility holds if either type
// derives from the other. Float against percentage is thus 0 and 1, while percentage against
// angle, neither above the other, is 0 and 0. Two different unregistered GUIDs count as derived
// from each other, but a registered type and an unregistered one do not, in either order.
TEST_F(OXParameterManagerTest, DerivationFollowsParentChains)
{
    ASSERT_EQ(Register(TypeA, "Under None", OXTYPE_NONE), OX_OK);
    struct Case
    {
        OXGUID Type;
        OXGUID Ancestor;
        int Derived;
        int Compatible;
    };
    // These two share their first half and differ in the second, so they are distinct GUIDs that
    // both fail to resolve.
    const OXGUID unregistered(0xDEAD, 1);
    const OXGUID alsoUnregistered(0xDEAD, 2);
    const Case cases[] = {
        { OXTYPE_FLOAT, OXTYPE_FLOAT, 1, 1 },
        { OXTYPE_PERCENTAGE, OXTYPE_FLOAT, 1, 1 },
        { OXTYPE_FLOAT, OXTYPE_PERCENTAGE, 0, 1 },
        { OXTYPE_BOOL, OXTYPE_INT, 1, 1 },
        { OXTYPE_PERCENTAGE, OXTYPE_ANGLE, 0, 0 },
        { OXTYPE_EULERANGLES, OXTYPE_VECTOR, 1, 1 },
        { OXGUID(0x0286652D, 0x5EA709C2), OXTYPE_INT, 1, 1 },
        { OXTYPE_GROUP, OXTYPE_OBJECT, 1, 1 },
        { OXTYPE_SCRIPT, OXTYPE_OBJECT, 1, 1 },
        { TypeA, OXTYPE_NONE, 1, 1 },
        { OXTYPE_NONE, TypeA, 0, 1 },
        { unregistered, alsoUnregistered, 1, 1 },
        { OXTYPE_FLOAT, unregistered, 0, 0 },
        { unregistered, OXTYPE_FLOAT, 0, 0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.Type.d1) + " / " + std::to_string(test.Ancestor.d1));
        EXPECT_EQ(m_Manager->IsDerivedFrom(test.Type, test.Ancestor), test.Derived);
        EXPECT_EQ(m_Manager->IsTypeCompatible(test.Type, test.Ancestor), test.Compatible);
    }
    // The index overload is checked separately: -1 as ancestor must not match a valid type.
    EXPECT_EQ(m_Manager->IsDerivedFrom(m_Manager->ParameterGuidToType(OXTYPE_FLOAT), -1), 0);
}

// Derivation answers come from cached bit masks. Asking IsDerivedFrom leaves them valid and
// unregistering marks them stale, so the validity checks must stay next to the calls they follow.
TEST_F(OXParameterManagerTest, DerivationMasksFollowRegistrationChanges)
{
    // Past the first 32 types the masks grow by whole words.
    ASSERT_GT(m_Manager->GetParameterTypesCount(), 64);
    ASSERT_EQ(Register(TypeA, "Child of Group", OXTYPE_GROUP), OX_OK);
    EXPECT_EQ(m_Manager->IsDerivedFrom(TypeA, OXTYPE_OBJECT), 1);
    EXPECT_EQ(m_Manager->AreDerivationMasksValid(), 1);
    const OXParameterTypeDesc* child = m_Manager->GetParameterTypeDescription(TypeA);
    // A mask needs a bit for the type's own index and is sized in steps of 32. For index 70 it
    // must hold at least 71 bits, so 96 is the smallest size that passes.
    EXPECT_GT(child->DerivedFromMask.Size(), m_Manager->ParameterGuidToType(TypeA));
    EXPECT_EQ(child->DerivedFromMask.Size() % 32, 0);

    ASSERT_EQ(m_Manager->UnRegisterParameterType(TypeA), OX_OK);
    EXPECT_EQ(m_Manager->AreDerivationMasksValid(), 0);
    // The same GUID returns under another parent. A mask left over from the first registration
    // would still report the object type as an ancestor.
    ASSERT_EQ(Register(TypeA, "Child of Float", OXTYPE_FLOAT), OX_OK);
    EXPECT_EQ(m_Manager->IsDerivedFrom(TypeA, OXTYPE_OBJECT), 0);
    EXPECT_EQ(m_Manager->IsDerivedFrom(TypeA, OXTYPE_FLOAT), 1);
}

// Removing the base takes the whole chain with it. One user is placed at each level, an output on
// the middle type and parameters on the other two, so a cascade that skipped a level would leave a
// description behind.
TEST_F(OXParameterManagerTest, UnregistrationCascadesToDerivedTypesAndDetachesParameters)
{
    ASSERT_EQ(Register(TypeA, "Base"), OX_OK);
    ASSERT_EQ(Register(TypeB, "Derived", TypeA), OX_OK);
    ASSERT_EQ(Register(TypeC, "Grandchild", TypeB), OX_OK);
    OXParameter* base = MakeParameter(TypeA, "base");
    OXParameter* grandchild = MakeParameter(TypeC, "grandchild");
    ASSERT_NE(grandchild, nullptr);
    const int value = 77;
    grandchild->SetValue(&value, 4);
    OXParameterOut* output = OXParameterOut::Cast(m_Context->CreateObject(OXCID_PARAMETEROUT, "output"));
    output->SetGUID(TypeB);

    EXPECT_EQ(m_Manager->UnRegisterParameterType(TypeA), OX_OK);
    for (OXGUID guid : { TypeA, TypeB, TypeC })
        EXPECT_EQ(m_Manager->ParameterGuidToType(guid), -1);
    EXPECT_EQ(base->GetTypeDescription(), nullptr);
    EXPECT_EQ(output->GetTypeDescription(), nullptr);
    EXPECT_EQ(grandchild->GetTypeDescription(), nullptr);
    // The value stays with the parameter that lost its type.
    ASSERT_EQ(grandchild->GetDataSize(), 4);
    EXPECT_EQ(*static_cast<int*>(grandchild->GetReadDataPtr(0)), 77);
    // Three objects lost their types, yet one warning is expected for the whole cascade.
    EXPECT_EQ(ConsoleCount("Warning : Some parameters are not valid any more."), 1);

    // The GUID is already gone, so the call answers -1 and must not warn again; the count stays at
    // one.
    EXPECT_EQ(m_Manager->UnRegisterParameterType(TypeA), -1);
    EXPECT_EQ(ConsoleCount("Warning : Some parameters are not valid any more."), 1);
}

// The manager picks a copy function for types registered without one, depending on whether they
// have a save/load callback. Both choices are checked by function address and then by the effect
// of a real copy.
TEST_F(OXParameterManagerTest, DefaultCopyGoesThroughAChunkOrSetValue)
{
    // A byte string type with no callbacks at all copies by SetValue, so the
    // destination takes the source's size.
    ASSERT_EQ(Register(TypeA, "Plain", OXGUID(), 8), OX_OK);
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(TypeA)->CopyFunction, &OXCopyParameterBySetValue);
    OXParameter* source = MakeParameter(TypeA, "source");
    OXParameter* destination = MakeParameter(TypeA, "destination");
    // Eleven characters and the terminator make 12 bytes, more than the type's default of 8. A
    // copy limited to the default size would fail the size check below.
    const char bytes[12] = "eleven char";
    source->SetValue(bytes, 12);
    ASSERT_EQ(destination->CopyValue(source, 0), OX_OK);
    ASSERT_EQ(destination->GetDataSize(), 12);
    EXPECT_STREQ(static_cast<const char*>(destination->GetReadDataPtr(0)), "eleven char");

    // A type with a save/load callback copies by saving and loading.
    OXParameterTypeDesc chunked;
    chunked.TypeGuid = TypeB;
    chunked.TypeName = "Chunked";
    chunked.DefaultSize = 4;
    // Serves both directions: on save it allocates the chunk and hands it back through the
    // pointer, on load it reads the one it is given. It does not delete the chunk, so that is left
    // to the caller.
    chunked.SaveLoadFunction = [](OXParameter* parameter, OXStateChunk** chunk, int load) {
        int* value = static_cast<int*>(parameter->GetWriteDataPtr());
        if (load) {
            (*chunk)->StartRead();
            *value = (*chunk)->ReadInt() + 1000;
            return;
        }
        *chunk = new OXStateChunk;
        (*chunk)->StartWrite();
        (*chunk)->WriteInt(*value);
        (*chunk)->CloseChunk();
    };
    ASSERT_EQ(m_Manager->RegisterParameterType(&chunked), OX_OK);
    EXPECT_EQ(m_Manager->GetParameterTypeDescription(TypeB)->CopyFunction, &OXCopyParameterThroughChunk);
    OXParameter* first = MakeParameter(TypeB, "first");
    OXParameter* second = MakeParameter(TypeB, "second");
    const int five = 5;
    first->SetValue(&five, 4);
    ASSERT_EQ(second->CopyValue(first, 0), OX_OK);
    EXPECT_EQ(*static_cast<int*>(second->GetReadDataPtr(0)), 1005);
}

// The enum of registered types is rebuilt lazily. Registration marks it invalid and creating a
// parameter of that type makes it valid, so the parameter must be created between the two validity
// checks and before the entries are read.
TEST_F(OXParameterManagerTest, RegisteredParameterEnumListsVisibleTypesInByteOrder)
{
    ASSERT_EQ(Register(TypeA, "Aardvark"), OX_OK);
    OXParameterTypeDesc hidden;
    hidden.TypeGuid = TypeB;
    hidden.TypeName = "Hidden";
    hidden.TypeFlags = OX_PTYPE_HIDDEN;
    ASSERT_EQ(m_Manager->RegisterParameterType(&hidden), OX_OK);
    EXPECT_EQ(m_Manager->IsRegisteredEnumValid(), 0);

    OXParameter* parameter = MakeParameter(OXTYPE_PARAMETERTYPE);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(m_Manager->IsRegisteredEnumValid(), 1);
    EXPECT_EQ(*static_cast<int*>(parameter->GetReadDataPtr(0)), 23);
    EXPECT_EQ(TextOf(parameter), "Collection");

    const Entries entries = EnumEntries(OXTYPE_PARAMETERTYPE);
    // Stops the test here if nothing was listed, since front() on an empty vector is undefined.
    ASSERT_FALSE(entries.empty());
    // Upper case sorts before lower case, "2D Curve" before both.
    EXPECT_EQ(entries.front().first, "2D Curve");
    // Order is judged on the whole "name=value" text, not the name alone. The difference shows
    // when one name extends another: "Foo Bar=2" comes before "Foo=1", because a space sorts below
    // the equals sign. The strict comparison also rejects two identical entries.
    bool sorted = true;
    for (size_t index = 1; index < entries.size(); ++index)
        sorted = sorted && (entries[index - 1].first + "=" + std::to_string(entries[index - 1].second))
                               < (entries[index].first + "=" + std::to_string(entries[index].second));
    EXPECT_TRUE(sorted);
    // Returns the entry's value, which is the type index, or -1 if the name is not listed. Real
    // indexes start at 0, so -1 cannot be mistaken for one.
    auto has = [&](const std::string& name) {
        for (const auto& entry : entries)
            if (entry.first == name)
                return entry.second;
        return -1;
    };
    EXPECT_EQ(has("Aardvark"), m_Manager->ParameterGuidToType(TypeA));
    EXPECT_EQ(has("Angle"), 10);
    EXPECT_EQ(has("Hidden"), -1);
    EXPECT_EQ(has("Pointer"), -1);
}

// An enum item without a value takes the previous value plus one, starting at 0: "A=5,B,C=1,D"
// gives 5, 6, 1, 2. A flags item takes the previous value doubled, starting at 1, so D after C=16
// is 32. Text that is not a number counts as no value, spaces before the equals sign stay in the
// name, and an empty list still yields one nameless entry.
TEST_F(OXParameterManagerTest, ValueListsParseByTheDeclarationRules)
{
    struct Case
    {
        bool Flags;
        const char* List;
        Entries Expected;
    };
    const Case cases[] = {
        { false, "X=1,-X=2,Y=3", { { "X", 1 }, { "-X", 2 }, { "Y", 3 } } },
        { false, "A=5,B,C=1,D", { { "A", 5 }, { "B", 6 }, { "C", 1 }, { "D", 2 } } },
        { false, "A,B,C", { { "A", 0 }, { "B", 1 }, { "C", 2 } } },
        { false, "A = 1,B=x", { { "A ", 1 }, { "B", 2 } } },
        { false, "", { { "", 0 } } },
        { true, "A,B,C=16,D", { { "A", 1 }, { "B", 2 }, { "C", 16 }, { "D", 32 } } },
        { true, "A=0,B", { { "A", 0 }, { "B", 1 } } },
        { true, "1=1,2=2,3=4", { { "1", 1 }, { "2", 2 }, { "3", 4 } } },
        { true, "A=1073741824,B,C", { { "A", 0x40000000 }, { "B", static_cast<int>(0x80000000u) }, { "C", 1 } } },
        { true, "Top=2147483648", { { "Top", static_cast<int>(0x80000000u) } } },
    };
    uint32_t next = 0xB0000000;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.List);
        // A fresh GUID per case is required, because declaring an enum or flags type under a
        // registered GUID is refused.
        const OXGUID guid(next++, 7);
        if (test.Flags) {
            ASSERT_EQ(m_Manager->RegisterNewFlags(guid, "Flags", test.List), OX_OK);
            EXPECT_EQ(FlagsEntries(guid), test.Expected);
        } else {
            ASSERT_EQ(m_Manager->RegisterNewEnum(guid, "Enum", test.List), OX_OK);
            EXPECT_EQ(EnumEntries(guid), test.Expected);
        }
    }

    // Item names are cut at 511 characters; the remaining 89 of these 600 are dropped and
    // registration still succeeds.
    const std::string longItem(600, 'n');
    ASSERT_EQ(m_Manager->RegisterNewEnum(TypeA, "Long", longItem.c_str()), OX_OK);
    EXPECT_EQ(EnumEntries(TypeA).at(0).first, longItem.substr(0, 511));
}

// Enum and flags records are numbered separately, and a type's SubDescIndex is its position in its
// own table. The counts taken first are therefore the indexes the new records must receive.
TEST_F(OXParameterManagerTest, DeclarationsDescribeTheirTypes)
{
    const int enums = m_Manager->GetNbEnumDefined();
    const int flags = m_Manager->GetNbFlagDefined();
    ASSERT_EQ(m_Manager->RegisterNewEnum(TypeA, "Mode", "On=1,Off=0"), OX_OK);
    // An empty name is accepted for flags, while the enum form refuses it below; a null name is
    // refused by both.
    ASSERT_EQ(m_Manager->RegisterNewFlags(TypeB, "", "Left,Right"), OX_OK);
    const OXParameterTypeDesc* enumType = m_Manager->GetParameterTypeDescription(TypeA);
    EXPECT_EQ(enumType->ParentGuid, OXTYPE_INT);
    EXPECT_EQ(enumType->DefaultSize, 4);
    EXPECT_EQ(enumType->TypeFlags, OX_PTYPE_ISENUM);
    EXPECT_EQ(enumType->SubDescIndex, enums);
    const OXParameterTypeDesc* flagsType = m_Manager->GetParameterTypeDescription(TypeB);
    EXPECT_EQ(flagsType->ParentGuid, OXTYPE_FLAGSPARENT);
    EXPECT_EQ(flagsType->TypeFlags, OX_PTYPE_ISFLAGS);
    EXPECT_EQ(flagsType->SubDescIndex, flags);
    EXPECT_EQ(m_Manager->GetEnumDescByType(flagsType->TypeIndex), nullptr);
    EXPECT_EQ(m_Manager->GetFlagsDescByType(enumType->TypeIndex), nullptr);
    EXPECT_EQ(m_Manager->GetStructDescByType(enumType->TypeIndex), nullptr);

    EXPECT_EQ(m_Manager->RegisterNewEnum(TypeA, "Mode again", "X"), OXERR_INVALIDGUID);
    // TypeA is an enum here, so the GUID check covers types of other kinds too.
    EXPECT_EQ(m_Manager->RegisterNewFlags(TypeA, "Mode again", "X"), OXERR_INVALIDGUID);
    EXPECT_EQ(m_Manager->RegisterNewEnum(TypeC, "", "X"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->RegisterNewEnum(TypeC, nullptr, "X"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->RegisterNewEnum(TypeC, "Name", nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->RegisterNewFlags(TypeC, nullptr, "X"), OXERR_INVALIDPARAMETER);
    // One successful declaration of each kind, so the refused calls must not have left records
    // behind.
    EXPECT_EQ(m_Manager->GetNbEnumDefined(), enums + 1);
    EXPECT_EQ(m_Manager->GetNbFlagDefined(), flags + 1);
    EXPECT_EQ(m_Manager->ParameterGuidToType(TypeC), -1);
}

// The two change functions treat an empty list differently: enums refuse it and keep their values,
// flags accept it and end up with one nameless entry of value 1. An unregistered GUID and a type
// of the wrong kind are told apart by their error codes.
TEST_F(OXParameterManagerTest, ChangingADeclarationReplacesItsValues)
{
    ASSERT_EQ(m_Manager->RegisterNewEnum(TypeA, "Mode", "On=1,Off=0"), OX_OK);
    ASSERT_EQ(m_Manager->RegisterNewFlags(TypeB, "Bits", "Left,Right"), OX_OK);

    EXPECT_EQ(m_Manager->ChangeEnumDeclaration(TypeA, ""), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(EnumEntries(TypeA), (Entries{ { "On", 1 }, { "Off", 0 } }));
    // Numbering starts from 0 again instead of continuing from the replaced values.
    EXPECT_EQ(m_Manager->ChangeEnumDeclaration(TypeA, "Low,High"), OX_OK);
    EXPECT_EQ(EnumEntries(TypeA), (Entries{ { "Low", 0 }, { "High", 1 } }));
    EXPECT_EQ(m_Manager->ChangeEnumDeclaration(TypeB, "Low"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->ChangeEnumDeclaration(TypeC, "Low"), OXERR_INVALIDGUID);

    EXPECT_EQ(m_Manager->ChangeFlagsDeclaration(TypeB, ""), OX_OK);
    EXPECT_EQ(FlagsEntries(TypeB), (Entries{ { "", 1 } }));
    EXPECT_EQ(m_Manager->ChangeFlagsDeclaration(TypeB, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->ChangeFlagsDeclaration(TypeA, "X"), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(EnumEntries(TypeA), (Entries{ { "Low", 0 }, { "High", 1 } }));
}

// A structure parameter stores its members as separate output parameters, which the helper finds
// by position. The number of names must match the number of member GUIDs, whether these come as an
// array or as separate arguments.
TEST_F(OXParameterManagerTest, StructureMembersAreOutputsOfTheMemberTypes)
{
    const int structures = m_Manager->GetNbStructDefined();
    XArray<OXGUID> wrongCount;
    wrongCount.PushBack(OXTYPE_FLOAT);
    EXPECT_EQ(m_Manager->RegisterNewStructure(TypeA, "Pair", "Left,Right", wrongCount), OXERR_INVALIDPARAMETER);
    // The counts match this time, so the empty structure name is what causes the refusal.
    EXPECT_EQ(m_Manager->RegisterNewStructure(TypeA, "", "Left", wrongCount), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Manager->RegisterNewStructure(TypeA, "Pair", "Left,Right,Extra", OXTYPE_FLOAT, OXTYPE_INT),
              OXERR_INVALIDPARAMETER);
    ASSERT_EQ(m_Manager->RegisterNewStructure(TypeA, "Pair", "Left,Right", OXTYPE_FLOAT, OXTYPE_INT), OX_OK);
    EXPECT_EQ(m_Manager->RegisterNewStructure(TypeA, "Pair", "Left,Right", OXTYPE_FLOAT, OXTYPE_INT),
              OXERR_INVALIDGUID);
    EXPECT_EQ(m_Manager->GetNbStructDefined(), structures + 1);
    const OXParameterTypeDesc* description = m_Manager->GetParameterTypeDescription(TypeA);
    // Two members at four bytes each.
    EXPECT_EQ(description->DefaultSize, 8);
    EXPECT_EQ(description->TypeFlags, OX_PTYPE_ISSTRUCTURE);

    OXParameter* pair = MakeParameter(TypeA, "pair");
    OXStructHelper helper(pair);
    ASSERT_EQ(helper.GetMemberCount(), 2);
    EXPECT_STREQ(helper.GetMemberName(1), "Right");
    EXPECT_EQ(helper.GetMemberGUID(0), OXTYPE_FLOAT);
    // Index 2 is one past the last member and gives the null GUID, while a bad index gives a null
    // name.
    EXPECT_EQ(helper.GetMemberGUID(2), OXGUID());
    EXPECT_EQ(helper.GetMemberName(-1), nullptr);
    ASSERT_NE(helper.GetMember(0), nullptr);
    EXPECT_EQ(helper.GetMember(0)->GetClassID(), OXCID_PARAMETEROUT);
    EXPECT_STREQ(helper.GetMember(0)->GetName(), "Left");
    EXPECT_EQ(helper.GetMember(1)->GetGUID(), OXTYPE_INT);

    // Built from a type without data, the helper can still describe the members, but it has no
    // member objects to return.
    OXStructHelper byGuid(m_Context, TypeA, nullptr);
    EXPECT_EQ(byGuid.GetMemberCount(), 2);
    EXPECT_EQ(byGuid.GetMember(0), nullptr);
    // A parameter of another kind, like a null one below, behaves as a structure with no members,
    // so callers can loop on the count without checking the kind first.
    OXStructHelper notAStructure(MakeParameter(OXTYPE_FLOAT, "plain"));
    EXPECT_EQ(notAStructure.GetMemberCount(), 0);
    EXPECT_EQ(notAStructure.GetMember(0), nullptr);
    OXStructHelper none(nullptr);
    EXPECT_EQ(none.GetMemberCount(), 0);
}

} // namespace
