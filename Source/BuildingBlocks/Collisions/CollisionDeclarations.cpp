/*
 * Holds one constant row per building block and hands the whole table to the registration helper
 * when the library's export is called. A row gives, by position, the display name, description,
 * category, block id, compatible class, version, prototype creator, author id and manager id. The
 * three ids share one type, so a swapped author and manager would still compile. The creators are
 * only named here; no prototype is built by filling the table. To add a block, add a row with its
 * own block id and include the header that declares its creator.
 */
#include "CollisionDeclarations.h"

#include "CharacterKeepOnFloorBlocks.h"
#include "CollisionsPlugin.h"
#include "EnhancedKeepOnFloorBlock.h"
#include "FloorBlocks.h"
#include "IntersectionBlocks.h"
#include "NodalPathBlocks.h"
#include "OXCamera.h"
#include "OXFloorManager.h"
#include "ObjectKeepOnFloorBlocks.h"
#include "ObjectSliderBlock.h"
#include "ObstacleBlocks.h"
#include "PluginInfoRecord.h"
#include "PreventionBlocks.h"
#include "SteeringBlocks.h"

namespace {

// Category strings are paths with a slash between levels. Two rows use this one, and both name the
// collision manager, although one accepts any behavioral object and the other only 3D entities.
constexpr const char* ObstacleCategory = "Collisions/Obstacle";
// Four rows use this constant, and the bounding box Y overlap row spells out the same text as a
// literal. A rename must change both, or that block ends up in a category of its own.
constexpr const char* EntityCategory = "Collisions/3D Entity";
// Five intersection rows share this. The box and face tests name the collision manager, while the
// sphere and frustum tests name none, so the category does not tell which manager a row needs.
constexpr const char* IntersectionCategory = "Collisions/Intersection";
// Given to the multi collision detection, obstacle avoidance and floor declaration rows; the other
// rows carry BlockDefaultVersion. The version belongs to a single row, so raising it for one block
// leaves its neighbours alone.
constexpr uint32_t SecondVersion = 0x00020000;
// Fills the last column of rows that name no manager, such as the object slider and the nodal path
// blocks. It is a separate constant from NoAuthor so that a row shows which column is left open.
constexpr OXGUID NoManager;
// Fills the author column, the one just before the manager. The character and object floor
// constraints use it, as do the nearest floors query and the walk to a node. Those floor rows
// still name the floor manager in the next column, so the two columns are independent.
constexpr OXGUID NoAuthor(0, 0);
// Shared by the three character floor constraints. Their rows accept only characters, and the
// creators of two of them are in CharacterKeepOnFloorBlocks.cpp, where the run functions cast the
// owner to a character again and report a target error if that fails.
constexpr const char* CharacterConstraintCategory = "Characters/Constraint";
// Holds both versions of the object floor constraint. They are separate rows with their own names,
// ids and creators, so the second does not replace the first.
constexpr const char* ObjectConstraintCategory = "3D Transformations/Constraint";
// Both rows here act on 3D entities and name the collision manager, as they steer around its
// obstacles.
constexpr const char* InfluenceCategory = "Collisions/Influence";
// Eight rows use this, and none of them names a manager. The paths are kept in a group attribute
// that InitCollisionBlocks registers, not in a manager.
constexpr const char* NodalPathCategory = "3D Transformations/Nodal Path";
// Four rows use this. Three name the floor manager; the floor slider names none, even though it
// deals with floors.
constexpr const char* FloorsCategory = "Collisions/Floors";

// The library's blocks in registration order.
const BlockDeclarationFields Declarations[] = {
    { "Add Obstacle", "Adds the 3D Entity to the list of the Collision Manager.", ObstacleCategory,
      OXGUID(0x321A42C4, 0x006133D5), OXCID_3DENTITY, BlockDefaultVersion, CreateAddObstaclePrototype,
      LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Declare Obstacles", "Identifies obstacle objects by their name", ObstacleCategory,
      OXGUID(0x21DC34E8, 0xD512CD89), OXCID_BEOBJECT, BlockDefaultVersion, CreateDeclareObstaclesPrototype,
      LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Character Prevent From Collision", "Prevents the character from colliding obstacles.", "Collisions/Character",
      OXGUID(0x319971F0, 0x7919193F), OXCID_CHARACTER, BlockDefaultVersion,
      CreateCharacterPreventFromCollisionPrototype, LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Collision Detection", "Detects the collision between the 3D object and other 3D object declared as obstacles.",
      EntityCategory, OXGUID(0x56204F19, 0x682801E8), OXCID_3DENTITY, BlockDefaultVersion,
      CreateCollisionDetectionPrototype, LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Multi Collision Detection", "Detects the collision between any 3D objects declared as obstacles.",
      EntityCategory, OXGUID(0x56204F09, 0x611101E8), OXCID_BEOBJECT, SecondVersion,
      CreateMultiCollisionDetectionPrototype, LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Object Slider", "Object Ball Slider ; Impede the 3d object from penetrating a 3dobject in the specified group.",
      EntityCategory, OXGUID(0x13603DB0, 0x16BC321A), OXCID_3DENTITY, BlockDefaultVersion, CreateObjectSliderPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Prevent Collision", "Prevents the 3DEntity from colliding obstacles.", EntityCategory,
      OXGUID(0x301971F0, 0x7919343F), OXCID_3DENTITY, BlockDefaultVersion, CreatePreventCollisionPrototype,
      LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Test Bounding Box Y Overlapping",
      "Tests the Y Relative Position of the bounding boxes of two 3D Entities, in the world coordinate system.",
      "Collisions/3D Entity", OXGUID(0x01AD010B, 0x01BD010B), OXCID_3DENTITY, BlockDefaultVersion,
      CreateTestBoundingBoxYOverlappingPrototype, LumivoreAuthorGuid, NoManager },
    { "Avoid Obstacles", "Modifies the 'Direction' input parameter to avoid obstacles.", InfluenceCategory,
      OXGUID(0x39460907, 0x30F329AF), OXCID_3DENTITY, SecondVersion, CreateAvoidObstaclesPrototype, LumivoreAuthorGuid,
      COLLISION_MANAGER_GUID },
    { "Home on Entity", "Leads a 3D Entity towards its target, avoiding obstacles.", InfluenceCategory,
      OXGUID(0x71234F96, 0x34321E45), OXCID_3DENTITY, BlockDefaultVersion, CreateHomeOnEntityPrototype,
      LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Sphere Sphere Intersection", "Detects the collision between two 3D entities at the bounding sphere level.",
      IntersectionCategory, OXGUID(0x198531F9, 0x60F66C57), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateSphereSphereIntersectionPrototype, LumivoreAuthorGuid, NoManager },
    { "Box Box Intersection", "Detects the collision between two 3D entities at the box level.", IntersectionCategory,
      OXGUID(0x64154401, 0x76CF37AF), OXCID_BEOBJECT, BlockDefaultVersion, CreateBoxBoxIntersectionPrototype,
      LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Box Face Intersection",
      "Detects the collision between the first entity's bounding box and each faces of the second entity.",
      IntersectionCategory, OXGUID(0x0F1C5480, 0x04A811CB), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateBoxFaceIntersectionPrototype, LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Face Face Intersection", "Detects the collision between two 3D entities at the face level.",
      IntersectionCategory, OXGUID(0x11426A61, 0x1A815584), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateFaceFaceIntersectionPrototype, LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Frustum Object Intersection", "Detects the collision between a camera frustum and an object.",
      IntersectionCategory, OXGUID(0x4D6075E1, 0x2DDA272E), OXCID_CAMERA, BlockDefaultVersion,
      CreateFrustumObjectIntersectionPrototype, LumivoreAuthorGuid, NoManager },
    { "Character Keep On Floor", "Forces a character to stay on previously defined floors.",
      CharacterConstraintCategory, OXGUID(0xDBAC2124, 0x6ADCBFA4), OXCID_CHARACTER, BlockDefaultVersion,
      CreateCharacterKeepOnFloorPrototype, NoAuthor, FLOOR_MANAGER_GUID },
    { "Enhanced Character Keep On Floor",
      "Forces a character to stay on a declared floor (so it will not hover above it).", CharacterConstraintCategory,
      OXGUID(0xDBDE2424, 0x6ADDEF12), OXCID_CHARACTER, BlockDefaultVersion, CreateEnhancedCharacterKeepOnFloorPrototype,
      NoAuthor, FLOOR_MANAGER_GUID },
    { "Character Keep On Floor Limits",
      "Forces a character to keep to a floor's limits, simulating a collision with a wall if the character tries "
      "to venture outside.",
      CharacterConstraintCategory, OXGUID(0x788061FB, 0x249F29A1), OXCID_CHARACTER, BlockDefaultVersion,
      CreateCharacterKeepOnFloorLimitsPrototype, NoAuthor, FLOOR_MANAGER_GUID },
    { "Object Keep On Floor", "Forces an object stay on a declared floor (so it will not hover above it).",
      ObjectConstraintCategory, OXGUID(0x43617677, 0x7DE15E12), OXCID_3DENTITY, BlockDefaultVersion,
      CreateObjectKeepOnFloorPrototype, NoAuthor, FLOOR_MANAGER_GUID },
    { "Object Keep On Floor V2", "Forces an object to stay on a declared floor (so it will not hover above it).",
      ObjectConstraintCategory, OXGUID(0x3DE853BD, 0x133D0D2E), OXCID_3DENTITY, BlockDefaultVersion,
      CreateObjectKeepOnFloorV2Prototype, NoAuthor, FLOOR_MANAGER_GUID },
    { "Declare Floors", "Identifies floor objects by their name", FloorsCategory, OXGUID(0x8E43CD12, 0x98DC215D),
      OXCID_BEOBJECT, SecondVersion, CreateDeclareFloorsPrototype, LumivoreAuthorGuid, FLOOR_MANAGER_GUID },
    { "Floor Manager Setup", "Configure the Floor Manager.", FloorsCategory, OXGUID(0x3A271561, 0x1D8C4B45),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateFloorManagerSetupPrototype, LumivoreAuthorGuid, FLOOR_MANAGER_GUID },
    { "Get Nearest Floors", "Retrieves the nearest 'floors' from given position", FloorsCategory,
      OXGUID(0x6DAD424E, 0x54B6003D), OXCID_3DENTITY, BlockDefaultVersion, CreateGetNearestFloorsPrototype, NoAuthor,
      FLOOR_MANAGER_GUID },
    { "Floor Slider", "Constrain an object to the floor boundaries, with a given radius.", FloorsCategory,
      OXGUID(0x136044B0, 0x1C59B21A), OXCID_3DENTITY, BlockDefaultVersion, CreateFloorSliderPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Activate Link", "Activates or deactivates a link between two nodes of a Nodal Path.", NodalPathCategory,
      OXGUID(0x51DF79D8, 0x294163A3), OXCID_BEOBJECT, BlockDefaultVersion, CreateActivateLinkPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Activate Node", "Activates or deactivates a node in a Nodal Path.", NodalPathCategory,
      OXGUID(0x092A4E59, 0x4009769C), OXCID_BEOBJECT, BlockDefaultVersion, CreateActivateNodePrototype,
      LumivoreAuthorGuid, NoManager },
    { "Create Nodal Path", "Creates a Nodal Path out of a group of frames.", NodalPathCategory,
      OXGUID(0x435B3D9C, 0x3A8E41F6), OXCID_GROUP, BlockDefaultVersion, CreateCreateNodalPathPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Entity Find Nodal Path", "Finds the shortest path to a specified destination for a 3D Entity.",
      NodalPathCategory, OXGUID(0x170A5187, 0x42F10A3A), OXCID_3DENTITY, BlockDefaultVersion,
      CreateEntityFindNodalPathPrototype, LumivoreAuthorGuid, NoManager },
    { "Find Curved Nodal Path", "Retrieves a curve to follow between a starting point and a destination point.",
      NodalPathCategory, OXGUID(0x72542B8A, 0x6FE901C7), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateFindCurvedNodalPathPrototype, LumivoreAuthorGuid, NoManager },
    { "Find Path", "Returns a group of nodes to go by to reach a goal from a starting point.", NodalPathCategory,
      OXGUID(0x078C60DE, 0x6C744614), OXCID_BEOBJECT, BlockDefaultVersion, CreateFindPathPrototype, LumivoreAuthorGuid,
      NoManager },
    { "Character Go To Node",
      "Makes the target character walk to the selected node, by taking the shortest path possible.", NodalPathCategory,
      OXGUID(0x4C710F65, 0x32ED4EA6), OXCID_CHARACTER, BlockDefaultVersion, CreateCharacterGoToNodePrototype, NoAuthor,
      NoManager },
    { "Update Nodal Path", "Reevaluates the nodes distance of the given nodal path.", NodalPathCategory,
      OXGUID(0x21647449, 0x51126C00), OXCID_BEOBJECT, BlockDefaultVersion, CreateUpdateNodalPathPrototype,
      LumivoreAuthorGuid, NoManager },
};

} // namespace

// Reached through the library's export record in CollisionsEntry.cpp, as the entry after the info
// count and info getter.
void RegisterCollisionDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // No count is passed, so a new row needs no other edit here. The array order is the
    // registration order, and moving a row changes it.
    RegisterDeclarationRows(declarations, Declarations);
}
