#include "TransformDeclarations.h"

#include "Basic/EulerBlocks.h"
#include "BlockDeclaration.h"
#include "Basic/MatrixBlocks.h"
#include "Basic/OrientationBlocks.h"
#include "Basic/PositionBlocks.h"
#include "Basic/ScaleBlocks.h"
#include "OXDeclarationRegistry.h"
#include "TransformPrototype.h"

namespace {

// The order is part of the library: the constraint, movement, curve,
// animation and portal blocks follow the basic ones.
const BlockDeclarationFields Declarations[] = {
    { "Add Child", "Adds a child to the 3D Entity's hierarchy", TransformBasicCategory,
      OXGUID(0x45986587, 0x12654556), OXCID_3DENTITY, BlockDefaultVersion, CreateAddChildPrototype },
    { "Scale", "Scales the 3D Entity (relatively to its current size or not).", TransformBasicCategory,
      OXGUID(0x41236987, 0xA54A87A6), OXCID_3DENTITY, BlockDefaultVersion, CreateScalePrototype },
    { "Get Euler Orientation", "Gets the orientation of a 3D Entity with Euler angles.", TransformBasicCategory,
      OXGUID(0x0C4977A8, 0x6C645D14), OXCID_3DENTITY, BlockDefaultVersion, CreateGetEulerOrientationPrototype },
    { "Rotate", "Rotates the 3D Entity.", TransformBasicCategory, OXGUID(0xFFFFFFEE, 0xEEFFFFFF), OXCID_3DENTITY,
      BlockDefaultVersion, CreateRotatePrototype },
    { "Rotate Around", "Rotates a 3D Entity around another object.", TransformBasicCategory,
      OXGUID(0xFDFD999E, 0xDEFEDED8), OXCID_3DENTITY, BlockDefaultVersion, CreateRotateAroundPrototype },
    { "Set Scale", "Sets the Scale of a 3D Entity.", TransformBasicCategory, OXGUID(0x7A7A7A7A, 0x7A7A7A7A),
      OXCID_3DENTITY, 0x00010001, CreateSetScalePrototype },
    { "Set Euler Orientation", "Sets the orientation of a 3D Entity with Euler angles.", TransformBasicCategory,
      OXGUID(0x0C4966D8, 0x6C0C6D14), OXCID_3DENTITY, BlockDefaultVersion, CreateSetEulerOrientationPrototype },
    { "Set Local Matrix", "Sets the Local Matrix of the 3D Entity.", TransformBasicCategory,
      OXGUID(0x21F5F30D, 0x08D5A1DB), OXCID_3DENTITY, BlockDefaultVersion, CreateSetLocalMatrixPrototype },
    { "Set Orientation", "Sets the orientation of a 3D Entity.", TransformBasicCategory,
      OXGUID(0x625874AA, 0xAA694132), OXCID_3DENTITY, BlockDefaultVersion, CreateSetOrientationPrototype },
    { "Set Parent", "Sets the Parent of a 3D Entity.", TransformBasicCategory, OXGUID(0x9D9D9D98, 0x7E7A7F75),
      OXCID_3DENTITY, BlockDefaultVersion, CreateSetParentPrototype },
    { "Set Position", "Sets the Position of a 3D Entity.", TransformBasicCategory, OXGUID(0xE456E78A, 0x456789AA),
      OXCID_3DENTITY, BlockDefaultVersion, CreateSetPositionPrototype },
    { "Set Quaternion Orientation", "Sets the orientation of a 3D Entity with a quaternion.",
      TransformBasicCategory, OXGUID(0x5AE25172, 0x5C781FAA), OXCID_3DENTITY, BlockDefaultVersion,
      CreateSetQuaternionOrientationPrototype },
    { "Set World Matrix", "Sets the World Matrix of a 3D Entity.", TransformBasicCategory,
      OXGUID(0xAA4AA6F0, 0xDDEFDEF4), OXCID_3DENTITY, BlockDefaultVersion, CreateSetWorldMatrixPrototype },
    { "Translate", "Translates a 3D Entity.", TransformBasicCategory, OXGUID(0x000D000D, 0x000D000D),
      OXCID_3DENTITY, BlockDefaultVersion, CreateTranslatePrototype },
};

} // namespace

void RegisterTransformDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const BlockDeclarationFields& fields : Declarations)
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}
