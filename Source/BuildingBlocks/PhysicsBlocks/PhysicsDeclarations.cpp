/*
 * Describes the physics building blocks in one constant table and registers them in a single call.
 * Each row gives a block's name, description, category, GUID, the class of object it applies to,
 * its version, the function that creates its prototype, the author's GUID, the manager's GUID and
 * the author's name. The rows are filled by position, so their values must keep the order of the
 * members of BlockDeclarationFields; two neighbouring strings put the wrong way round would still
 * compile.
 */
#include "PhysicsDeclarations.h"

#include "BlockDeclaration.h"
#include "Blocks/CollisionBlocks.h"
#include "Blocks/JointBlocks.h"
#include "Blocks/Physicalize.h"
#include "Blocks/PhysicsBuoyancy.h"
#include "Blocks/PhysicsImpulse.h"
#include "Blocks/SetPhysicsForce.h"
#include "Blocks/WorldControlBlocks.h"
#include "PluginInfoRecord.h"

namespace {

// Every row takes its category from here, so a change moves all the blocks together.
constexpr const char* PhysicsCategory = "Physics";
constexpr const char* PhysicsAuthorName = "Brightfold";
// Carried by the four joint blocks (hinge, spring, slider and ball joint) and by
// PhysicsCollDetection and PhysicsContinuousContact; the other rows use BlockDefaultVersion. A
// row's version is set on its own, so changing this constant changes those six together.
constexpr uint32_t RevisedVersion = 0x00010001;
// Fills the manager column of every row, so no block declared here names a manager.
constexpr OXGUID NoManager;

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    { "Physicalize", "Physicalizes ... ", PhysicsCategory, OXGUID(0x7522370E, 0x37EC15EC), OXCID_3DENTITY,
      BlockDefaultVersion, CreatePhysicalizePrototype, LumivoreAuthorGuid, NoManager, PhysicsAuthorName },
    { "Physics Impulse", "Give a instantaneous Impulse to the object", PhysicsCategory,
      OXGUID(0x0C7E39BB, 0x16DB20D5), OXCID_3DENTITY, BlockDefaultVersion, CreatePhysicsImpulsePrototype,
      LumivoreAuthorGuid, NoManager, PhysicsAuthorName },
    { "SetPhysicsForce", "Physics Force", PhysicsCategory, OXGUID(0x56E20C57, 0x0B926068), OXCID_3DENTITY,
      BlockDefaultVersion, CreateSetPhysicsForcePrototype, LumivoreAuthorGuid, NoManager, PhysicsAuthorName },
    { "Physics WakeUp", "Wake Up Object for Simulation", PhysicsCategory, OXGUID(0x38B851B5, 0x72CA74AC),
      OXCID_3DENTITY, BlockDefaultVersion, CreatePhysicsWakeUpPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "Set Physics Globals", "Set the Physics Global Variables...", PhysicsCategory, OXGUID(0x72AF347C, 0x03DA71E1),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateSetPhysicsGlobalsPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "Set Physics Hinge", "Set a Physics Hinge joint...", PhysicsCategory, OXGUID(0x41CD3653, 0x0DE60C1D),
      OXCID_3DENTITY, RevisedVersion, CreateSetPhysicsHingePrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "Set Physics Spring", "Set a Physics Springs...", PhysicsCategory, OXGUID(0x24A06A3A, 0x07100FCE),
      OXCID_3DENTITY, RevisedVersion, CreateSetPhysicsSpringPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "Set Physics Slider", "Set a Physics Slider...", PhysicsCategory, OXGUID(0x2973360E, 0x23D31AA7),
      OXCID_3DENTITY, RevisedVersion, CreateSetPhysicsSliderPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "Set Physics Ball Joint", "Sets a Physics Balljoint ...", PhysicsCategory, OXGUID(0x5E624F0A, 0x35160450),
      OXCID_3DENTITY, RevisedVersion, CreateSetPhysicsBallJointPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "PhysicsCollDetection", "PhysicsCollDetection", PhysicsCategory, OXGUID(0x7435488D, 0x201D1188),
      OXCID_3DENTITY, RevisedVersion, CreatePhysicsCollDetectionPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "PhysicsContinuousContact", "PhysicsContinuousContact", PhysicsCategory, OXGUID(0x199E4CF1, 0x545A78FE),
      OXCID_3DENTITY, RevisedVersion, CreatePhysicsContinuousContactPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "PhysicsBuoyancy", "PhysicsBuoyancys...", PhysicsCategory, OXGUID(0x2C015F2B, 0x5B147512), OXCID_3DENTITY,
      BlockDefaultVersion, CreatePhysicsBuoyancyPrototype, LumivoreAuthorGuid, NoManager, PhysicsAuthorName },
    { "Physics Reset", "Reset all Physics", PhysicsCategory, OXGUID(0x5714345E, 0x792262AE), OXCID_BEOBJECT,
      BlockDefaultVersion, CreatePhysicsResetPrototype, LumivoreAuthorGuid, NoManager, PhysicsAuthorName },
    { "Get Profiler Values", "Get Profiler Values", PhysicsCategory, OXGUID(0x1C8E61D1, 0x32723C6F),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateGetProfilerValuesPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
    { "DeleteCollisionSurfaces", "Delete Collision Behaviors", PhysicsCategory, OXGUID(0x53BF75AA, 0x770C7021),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateDeleteCollisionSurfacesPrototype, LumivoreAuthorGuid, NoManager,
      PhysicsAuthorName },
};

} // namespace

// Passes the table itself with no row count beside it, so a new block needs only its row and an
// included header that declares its prototype function. The table has static storage, so its rows
// outlive this call.
void RegisterPhysicsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}
