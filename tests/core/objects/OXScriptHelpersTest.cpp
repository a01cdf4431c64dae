/*
 * Checks the helpers that move scripts between behavioural objects, copy attributes from one
 * object to another and replace object ids held in parameters. Each test runs in an engine started
 * for it, with one extra object class registered and a new context. The tests build objects
 * through that context, call a helper and then look at owners, scene descriptions or parameter
 * values. Two free functions write and read a script's scene settings, so the tests of moves
 * within a scene and between levels compare the same pair of values.
 */
#include <gtest/gtest.h>

#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXScriptHelpers.h"
#include "OXStateChunk.h"

#include <utility>

namespace {

// A behavioural object of a class of its own, so a script can be made to
// fit it and no plain behavioural object.
class SpecialObject : public OXBeObject
{
public:
    // The id is filled in at run time, so an instance made before the fixture has registered the
    // class would report class 0.
    explicit SpecialObject(OXContext* context) : OXBeObject(context) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    static OXObject* CreateInstance(OXContext* context) { return new SpecialObject(context); }
    static const char* GetClassNameA() { return "Special Object"; }
    inline static OX_CLASSID m_ClassID = 0;
};

// Start-up, class registration, hierarchy table and context follow in that order, and tear-down
// closes the context before shutting the engine down.
class OXScriptHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        // The id is requested again for each test because every set-up starts the engine anew and
        // registers the class again.
        SpecialObject::m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(SpecialObject::m_ClassID, OXCID_BEOBJECT, nullptr, SpecialObject::CreateInstance,
                        SpecialObject::GetClassNameA, nullptr, nullptr);
        // The parent given at registration is OXCID_BEOBJECT. The table is built once the new
        // class is known, so compatibility checks can place it below plain behavioural objects.
        OXBuildClassHierarchyTable();
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // The cast is unchecked, so classId has to name a behavioural object class. A failed creation
    // comes back as null, which several tests assert against before using the object.
    OXBeObject* MakeObject(OX_CLASSID classId, const char* name)
    {
        return static_cast<OXBeObject*>(m_Context->CreateObject(classId, name));
    }
    // A created behaviour counts as a script here once it has the OXBEHAVIOR_SCRIPT flag, which is
    // set before any object is asked to add it.
    OXBehavior* MakeScript(const char* name)
    {
        auto* script = static_cast<OXBehavior*>(m_Context->CreateObject(OXCID_BEHAVIOR, name));
        if (script)
            script->SetFlags(OXBEHAVIOR_SCRIPT);
        return script;
    }

    OXContext* m_Context = nullptr;
};

// Three scripts start on the source and one moves. The target is a plain behavioural object, so it
// refuses the script that needs SpecialObject, and the script owned by a third object is passed
// over. The source therefore still lists two.
TEST_F(OXScriptHelpersTest, MoveAllScriptsMovesOnlyOwnedScriptsAndKeepsRefusedOnes)
{
    OXBeObject* source = MakeObject(SpecialObject::m_ClassID, "source");
    OXBeObject* target = MakeObject(OXCID_BEOBJECT, "target");
    OXBeObject* other = MakeObject(OXCID_BEOBJECT, "other");
    OXBehavior* movable = MakeScript("movable");
    OXBehavior* special = MakeScript("special");
    OXBehavior* borrowed = MakeScript("borrowed");
    ASSERT_TRUE(source && target && other && movable && special && borrowed);
    // The source is itself a SpecialObject, so it accepts this script; only the later move to the
    // plain target fails.
    special->SetCompatibleClassID(SpecialObject::m_ClassID);
    ASSERT_EQ(source->AddScript(movable), OX_OK);
    ASSERT_EQ(source->AddScript(special), OX_OK);
    ASSERT_EQ(source->AddScript(borrowed), OX_OK);
    // Listed by the source but owned elsewhere.
    borrowed->SetOwner(other, 0);

    // The result is 0 although one script was refused, so a caller cannot tell from it that some
    // scripts stayed behind.
    EXPECT_EQ(OXMoveAllScripts(source, target), 0);
    EXPECT_EQ(movable->GetOwner(), target);
    EXPECT_EQ(target->GetScriptCount(), 1);
    EXPECT_EQ(special->GetOwner(), source);
    EXPECT_EQ(borrowed->GetOwner(), other);
    EXPECT_EQ(source->GetScriptCount(), 2);
    // A missing object or script is reported as an invalid parameter, which tells it apart from
    // the 0 above.
    EXPECT_EQ(OXMoveAllScripts(nullptr, target), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(OXMoveScript(source, target, nullptr), OXERR_INVALIDPARAMETER);
}

// The script's settings in a scene: flags without the active bit, and the
// first word of its initial value (-1 without one).
static std::pair<uint32_t, int> SettingsIn(OXScene* scene, OXBehavior* script)
{
    const OXSceneObjectDesc* desc = scene->GetSceneObjectDesc(script);
    // The -2 marks a script the scene does not describe, distinct from the -1 of a described
    // script without an initial value.
    if (!desc)
        return {0, -2};
    int word = -1;
    if (desc->m_InitialValue) {
        // Rewinding first lets the same chunk be read again on a later call, always giving its
        // first word.
        desc->m_InitialValue->StartRead();
        word = desc->m_InitialValue->ReadInt();
    }
    // The active bit is masked out because it reflects the running state, while the tests compare
    // settings that must survive a move.
    return {desc->m_Flags & ~OX_SCENEOBJECT_ACTIVE, word};
}

// The scene must already describe the script, which both callers assert first. The chunk is handed
// to the scene and not deleted here.
static void GiveSettings(OXScene* scene, OXBehavior* script, int word)
{
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_BEHAVIOR);
    chunk->StartWrite();
    chunk->WriteInt(word);
    scene->SetObjectFlags(script, OX_SCENEOBJECT_START_DEACTIVATE);
    scene->SetObjectInitialValue(script, chunk);
}

TEST_F(OXScriptHelpersTest, MovedScriptKeepsItsSceneSettings)
{
    auto* scene = static_cast<OXScene*>(m_Context->CreateObject(OXCID_SCENE, "scene"));
    OXBeObject* source = MakeObject(OXCID_BEOBJECT, "source");
    OXBeObject* target = MakeObject(OXCID_BEOBJECT, "target");
    OXBehavior* script = MakeScript("script");
    // Both objects join the scene before the script is added, so adding the script to the source
    // is enough for the scene to describe it, as the assertion below confirms.
    scene->AddObject(source);
    scene->AddObject(target);
    ASSERT_EQ(source->AddScript(script), OX_OK);
    ASSERT_NE(scene->GetSceneObjectDesc(script), nullptr);
    GiveSettings(scene, script, 42);

    EXPECT_EQ(OXMoveScript(source, target, script), OX_OK);
    EXPECT_EQ(script->GetOwner(), target);
    // The start-deactivated flag and the word 42 have to come through together; a description
    // built afresh for the new owner would lack both.
    EXPECT_EQ(SettingsIn(scene, script), std::make_pair(OX_SCENEOBJECT_START_DEACTIVATE, 42));
}

// Each level has its own scene, so the settings must change scenes along with the script. The old
// scene must forget it, and the new one must hold the flag and the word 7.
TEST_F(OXScriptHelpersTest, ScriptMovedBetweenLevelsTakesItsSettingsToTheTargetLevelScene)
{
    auto* from = static_cast<OXLevel*>(m_Context->CreateObject(OXCID_LEVEL, "from"));
    auto* to = static_cast<OXLevel*>(m_Context->CreateObject(OXCID_LEVEL, "to"));
    OXBehavior* script = MakeScript("script");
    ASSERT_EQ(from->AddScript(script), OX_OK);
    ASSERT_NE(from->GetLevelScene()->GetSceneObjectDesc(script), nullptr);
    GiveSettings(from->GetLevelScene(), script, 7);

    EXPECT_EQ(OXMoveScript(from, to, script), OX_OK);
    EXPECT_EQ(from->GetLevelScene()->GetSceneObjectDesc(script), nullptr);
    EXPECT_EQ(SettingsIn(to->GetLevelScene(), script), std::make_pair(OX_SCENEOBJECT_START_DEACTIVATE, 7));
}

// Copying goes through the source's attributes in order and ends at one the target already has.
// What was copied before that point stays; nothing is rolled back.
TEST_F(OXScriptHelpersTest, CopyAllAttributesStopsAtTheFirstOneAlreadyPresent)
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    const int firstType = attributes->RegisterNewAttributeType("First", OXGUID(), OXCID_BEOBJECT, 0);
    const int secondType = attributes->RegisterNewAttributeType("Second", OXGUID(), OXCID_BEOBJECT, 0);
    ASSERT_GE(firstType, 0);
    ASSERT_GE(secondType, 0);
    OXBeObject* source = MakeObject(OXCID_BEOBJECT, "source");
    OXBeObject* target = MakeObject(OXCID_BEOBJECT, "target");
    OXBeObject* empty = MakeObject(OXCID_BEOBJECT, "empty");
    ASSERT_TRUE(source && target && empty);
    ASSERT_EQ(source->SetAttribute(firstType), 1);
    ASSERT_EQ(source->SetAttribute(secondType), 1);
    // The order is read from the source, not assumed from the order of the SetAttribute calls.
    // Giving the target the second type guarantees that one attribute is copied before the copy
    // stops.
    const int inOrder[2] = { source->GetAttributeType(0), source->GetAttributeType(1) };
    ASSERT_EQ(target->SetAttribute(inOrder[1]), 1);

    EXPECT_EQ(OXCopyAllAttributes(source, target), OXERR_ALREADYPRESENT);
    EXPECT_EQ(target->HasAttribute(inOrder[0]), 1);
    const int valuedType = attributes->RegisterNewAttributeType("Valued", OXTYPE_INT, OXCID_BEOBJECT, 0);
    ASSERT_EQ(source->SetAttribute(valuedType), 1);
    ASSERT_NE(source->GetAttributeParameter(valuedType), nullptr);
    // A value other than zero shows that the copy carries the parameter's contents and not just
    // the attribute.
    const int seven = 7;
    ASSERT_EQ(source->GetAttributeParameter(valuedType)->SetValue(&seven), OX_OK);
    EXPECT_EQ(OXCopyAllAttributes(source, empty), 0);
    // The source has First, Second and Valued by now, so an object without attributes receives
    // three.
    EXPECT_EQ(empty->GetAttributeCount(), 3);
    OXParameterOut* copied = empty->GetAttributeParameter(valuedType);
    ASSERT_NE(copied, nullptr);
    // Distinct parameter objects mean that the target gets its own value, so a later change to one
    // does not show through the other.
    EXPECT_NE(copied, source->GetAttributeParameter(valuedType));
    int value = 0;
    EXPECT_EQ(copied->GetValue(&value), OX_OK);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(OXCopyAllAttributes(source, nullptr), OXERR_INVALIDPARAMETER);
}

// The ids are plain numbers and need no living objects, since the test looks at nothing but the
// stored values.
TEST_F(OXScriptHelpersTest, RemapChangesObjectValuesOfTheClassAndOnlyWithDerivedItsChildren)
{
    const OX_ID oldId = 1234;
    const OX_ID newId = 5678;
    auto makeOutput = [this](const char* name, OXGUID type) {
        auto* parameter = static_cast<OXParameterOut*>(m_Context->CreateObject(OXCID_PARAMETEROUT, name));
        if (parameter)
            parameter->SetGUID(type);
        return parameter;
    };
    OXParameterOut* object = makeOutput("object", OXTYPE_OBJECT);
    OXParameterOut* beObject = makeOutput("beobject", OXTYPE_BEOBJECT);
    OXParameterOut* number = makeOutput("number", OXTYPE_INT);
    ASSERT_TRUE(object && beObject && number);
    // The integer gets the same 1234 as the two object parameters, so it shows that the type
    // decides what is remapped, not the bits.
    for (OXParameterOut* parameter : { object, beObject, number })
        ASSERT_EQ(parameter->SetValue(&oldId), OX_OK);
    // Starting from 0 keeps a failed read from being taken for either id.
    auto valueOf = [](OXParameterOut* parameter) {
        OX_ID value = 0;
        parameter->GetValue(&value);
        return value;
    };

    // With the last argument 0 just the type of the given class is touched, so the OXTYPE_BEOBJECT
    // value keeps 1234. With 1 the types derived from it follow, and that value becomes 5678 too.
    OXRemapObjectParameterValue(m_Context, oldId, newId, OXCID_OBJECT, 0);
    EXPECT_EQ(valueOf(object), newId);
    EXPECT_EQ(valueOf(beObject), oldId);
    OXRemapObjectParameterValue(m_Context, oldId, newId, OXCID_OBJECT, 1);
    EXPECT_EQ(valueOf(beObject), newId);
    EXPECT_EQ(valueOf(number), oldId);
}

} // namespace
