// The library as the engine loads it: two records, the ten parameter types
// of which only "Loop Mode" is offered to editors, the exit that still
// unregisters them without a manager, and the eleven declarations in order
// around their one prototype.
#include "NuSharedLibrary.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXSceneParameterTypes.h"
#include "ParticleFixture.h"

namespace {

using namespace particletest;

// Two tests walk this list: one asks that each type is known, the other that each is gone after
// the exit. A type left out here is checked by neither; the order does not matter.
const OXGUID TypeGuids[] = {
    OXTYPE_PARTICLERENDERING, OXTYPE_LOOPMODE,        OXTYPE_EVOLUTIONS, OXTYPE_VARIANCES, OXTYPE_INTERACTORSMANAGING,
    OXTYPE_DEFLECTORSMANAGING, OXTYPE_MUTATIONELEMENTS, OXTYPE_TUNNELVALUES, OXTYPE_DEFLECTORS, OXTYPE_OBJECTDEFLECTORS,
};

class ParticlePluginTest : public ParticleTest
{
};

} // namespace

TEST_F(ParticlePluginTest, TheLibraryOffersItsBlocksAndItsManager)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(PARTICLES_PATH));
    // The export arrives as a bare function address, so the cast alone ties it to its signature.
    // The pointers are called only after the null checks.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(library.GetFunctionPtr("RegisterBehaviorDeclarations"), nullptr);
    EXPECT_EQ(count(), 2);
    OXPluginInfo* blocks = info(0);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->Guid, PARTICLE_BLOCKS_PLUGIN_GUID);
    EXPECT_STREQ(blocks->Description.CStr(), "Particle Systems Building Blocks");
    EXPECT_STREQ(blocks->Summary.CStr(), "Particle Systems Building Blocks");
    EXPECT_EQ(blocks->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(blocks->InitFunction, nullptr);
    OXPluginInfo* managerInfo = info(1);
    ASSERT_NE(managerInfo, nullptr);
    EXPECT_EQ(managerInfo->Guid, PARTICLE_MANAGER_GUID);
    EXPECT_STREQ(managerInfo->Description.CStr(), "Particle Systems Manager");
    EXPECT_STREQ(managerInfo->Summary.CStr(), "Particle Manager");
    EXPECT_STREQ(managerInfo->Author.CStr(), "Lumivore");
    EXPECT_EQ(managerInfo->Version, 1u);
    EXPECT_EQ(managerInfo->Type, OX_PLUGIN_MANAGER);
    EXPECT_NE(managerInfo->ExitFunction, nullptr);
    // Index 2 is one past the last record and must give null, in agreement with the count of 2.
    EXPECT_EQ(info(2), nullptr);
    // Released last, because the function pointers and the records were obtained from the library
    // and are used up to here.
    library.ReleaseLibrary();
}

TEST_F(ParticlePluginTest, OnlyLoopModeIsOfferedAsAType)
{
    OXParameterManager* parameters = context->GetParameterManager();
    for (const OXGUID& type : TypeGuids) {
        ASSERT_NE(parameters->GetParameterTypeDescription(type), nullptr);
        // Works in both directions: Loop Mode must be shown and each of the other nine must be
        // hidden. The comparison with 0 first turns the engine's answer into a bool.
        EXPECT_EQ(parameters->IsParameterTypeToBeShown(type) != 0, type == OXTYPE_LOOPMODE);
    }
    // Two different types carry the same name, so a name cannot tell them apart; the GUID has to
    // be used.
    EXPECT_STREQ(parameters->GetParameterTypeDescription(OXTYPE_OBJECTDEFLECTORS)->TypeName.CStr(), "Deflectors");
    EXPECT_STREQ(parameters->GetParameterTypeDescription(OXTYPE_DEFLECTORS)->TypeName.CStr(), "Deflectors");
}

TEST_F(ParticlePluginTest, TheExitUnregistersTheTypesEvenWithoutAManager)
{
    ExitParticleManager(context);
    EXPECT_EQ(FindParticleManager(context), nullptr);
    // The first exit took the manager away, so this one runs with none to find. It must still come
    // through, and the types must be absent after it.
    ExitParticleManager(context);
    for (const OXGUID& type : TypeGuids)
        EXPECT_EQ(context->GetParameterManager()->GetParameterTypeDescription(type), nullptr);
    // Puts a manager back, which also shows that an exit does not prevent a later init.
    InitParticleManager(context);
    EXPECT_NE(FindParticleManager(context), nullptr);
}

TEST_F(ParticlePluginTest, ElevenDeclarationsShareOnePrototype)
{
    // What differs between the eleven blocks. The order of the rows is the expected order of the
    // GUIDs in the plugin entry. Object and curve systems have class ids of their own, 41 and 43,
    // where the other nine share 33.
    struct Row {
        const char* Name;
        OXGUID Guid;
        OX_CLASSID Class;
        const char* Category;
        const char* Author;
    } const rows[] = {
        { "Point Particle System", PointParticleSystemGuid, 33, "BF_Particles", "Lumivore" },
        { "LinearParticleSystem", LinearParticleSystemGuid, 33, "BF_Particles", "Lumivore" },
        { "PlanarParticleSystem", PlanarParticleSystemGuid, 33, "BF_Particles", "Lumivore" },
        { "CubicParticleSystem", CubicParticleSystemGuid, 33, "BF_Particles", "Lumivore" },
        { "DiscParticleSystem", DiscParticleSystemGuid, 33, "BF_Particles", "Lumivore" },
        { "ObjectParticleSystem", ObjectParticleSystemGuid, 41, "BF_Particles", "Lumivore" },
        { "CurveParticleSystem", CurveParticleSystemGuid, 43, "BF_Particles", "Lumivore" },
        { "CylindricalParticleSystem", CylindricalParticleSystemGuid, 33, "BF_Particles", "Lumivore" },
        { "SphericalParticleSystem", SphericalParticleSystemGuid, 33, "BF_Particles", "Lumivore" },
        { "BF_TimedependentPointParticlesystem", TimeDependentParticleSystemGuid, 33, "BF_Particles/Brightfold",
          "BrightFold" },
        { "BF WaveParticleSystem", WaveParticleSystemGuid, 33, "BF_Particles/Brightfold", "BrightFold" },
    };
    OXPluginEntry* entry = OXGetPluginManager()->FindComponent(PARTICLE_BLOCKS_PLUGIN_GUID, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    ASSERT_EQ(entry->DeclarationGuids->Size(), 11);
    for (int index = 0; index < 11; ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.Name);
        EXPECT_EQ((*entry->DeclarationGuids)[index], row.Guid);
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(row.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_STREQ(declaration->GetName(), row.Name);
        EXPECT_STREQ(declaration->GetCategory(), row.Category);
        EXPECT_STREQ(declaration->GetAuthorName(), row.Author);
        EXPECT_EQ(declaration->GetCompatibleClassId(), row.Class);
        EXPECT_EQ(declaration->GetVersion(), 0x00010000u);
        ASSERT_EQ(declaration->GetManagerNeededCount(), 1);
        EXPECT_EQ(declaration->GetManagerNeeded(0), PARTICLE_MANAGER_GUID);
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(row.Guid);
        ASSERT_NE(prototype, nullptr);
        // Flags, callback mask and parameter counts must agree for all eleven rows. Names, types
        // and defaults of parameters are read further down, from the point system's prototype
        // alone.
        EXPECT_EQ(prototype->GetFlags(), 1u);
        EXPECT_EQ(prototype->GetBehaviorFlags(), 0x0B000000u);
        EXPECT_EQ(prototype->GetBehaviorCallbackMask(), 0xFFFFFFFFu);
        // A wrong count ends the test here, before the parts below use pin and setting numbers as
        // indexes into the parameter lists.
        ASSERT_EQ(prototype->GetInParameterCount(), ParticleSystemParameterCount);
        ASSERT_EQ(prototype->GetLocalParameterCount(), 14);
    }
    OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(PointParticleSystemGuid);
    // A sample of pins with their exact texts. Index takes the pin's enumerator, so a row follows
    // its pin if the pins are renumbered, while a changed name, type or default shows up as a
    // failure.
    struct Parameter {
        int Index;
        const char* Name;
        OXGUID Type;
        const char* Default;
    } const parameters[] = {
        { EmissionDelayPin, "Emission Delay", OXTYPE_TIME, "0m 0s 200ms" },
        { AngularSpeedVariancePin, "Angular Speed Variance/Spreading Variation", OXTYPE_FLOAT, "0.0" },
        { InitialColorVariancePin, "Variance", OXTYPE_COLOR, "0,0,0,0" },
        { TexturePin, "Texture", OXTYPE_TEXTURE, "" },
        { TextureLoopPin, "Texture Loop", OXTYPE_LOOPMODE, "No Loop" },
        { DeltaTimePin, "DeltaTime", OXTYPE_FLOAT, "20.0" },
    };
    for (const Parameter& parameter : parameters) {
        OXPARAMETER_DESC* desc = prototype->GetInParameterList()[parameter.Index];
        EXPECT_STREQ(desc->Name, parameter.Name);
        EXPECT_EQ(desc->Guid, parameter.Type);
        // A missing default and an empty one count as equal. Without the substitution EXPECT_STREQ
        // would treat a null pointer and an empty string as different, and the Texture row could
        // fail on that alone.
        EXPECT_STREQ(desc->DefaultValueString ? desc->DefaultValueString : "", parameter.Default);
    }
    OXPARAMETER_DESC* message = prototype->GetLocalParameterList()[DeflectorMessageSetting];
    EXPECT_STREQ(message->Name, "Message To Deflectors");
    EXPECT_EQ(message->Guid, OXTYPE_MESSAGE);
    // Settings and plain locals share one list, so the type of the entry is what separates them:
    // the message is a setting, the emitter slot a local.
    EXPECT_EQ(message->Type, OX_PARAMETERTYPE_SETTING);
    EXPECT_EQ(prototype->GetLocalParameterList()[EmitterLocal]->Type, OX_PARAMETERTYPE_LOCAL);
}
