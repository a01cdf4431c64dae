#include "CollisionDeclarations.h"

#include "BlockDeclaration.h"
#include "CollisionsPlugin.h"
#include "IntersectionBlocks.h"
#include "ObstacleBlocks.h"
#include "OXCamera.h"
#include "OXDeclarationRegistry.h"
#include "PreventionBlocks.h"

namespace {

constexpr const char* ObstacleCategory = "Collisions/Obstacle";
constexpr const char* EntityCategory = "Collisions/3D Entity";
constexpr const char* IntersectionCategory = "Collisions/Intersection";
constexpr uint32_t SecondVersion = 0x00020000;
constexpr OXGUID NoManager;

// The library's blocks in registration order; the slider, avoidance,
// floor and nodal-path blocks take their places among them.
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
    { "Prevent Collision", "Prevents the 3DEntity from colliding obstacles.", EntityCategory,
      OXGUID(0x301971F0, 0x7919343F), OXCID_3DENTITY, BlockDefaultVersion, CreatePreventCollisionPrototype,
      LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
    { "Test Bounding Box Y Overlapping",
      "Tests the Y Relative Position of the bounding boxes of two 3D Entities, in the world coordinate system.",
      "Collisions/3D Entity", OXGUID(0x01AD010B, 0x01BD010B), OXCID_3DENTITY, BlockDefaultVersion,
      CreateTestBoundingBoxYOverlappingPrototype, LumivoreAuthorGuid, NoManager },
    { "Sphere Sphere Intersection", "Detects the collision between two 3D entities at the bounding sphere level.",
      IntersectionCategory, OXGUID(0x198531F9, 0x60F66C57), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateSphereSphereIntersectionPrototype, LumivoreAuthorGuid, NoManager },
    { "Box Box Intersection", "Detects the collision between two 3D entities at the box level.",
      IntersectionCategory, OXGUID(0x64154401, 0x76CF37AF), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateBoxBoxIntersectionPrototype, LumivoreAuthorGuid, COLLISION_MANAGER_GUID },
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
};

} // namespace

void RegisterCollisionDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const BlockDeclarationFields& fields : Declarations)
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}
