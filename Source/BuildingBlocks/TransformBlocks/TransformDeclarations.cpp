/*
 * Lists the library's building blocks in one constant table and registers them with a single call.
 * A row carries a block's name, description, category, GUID, compatible class, version and the
 * function that creates its prototype. The table holds only pointers to those functions, which
 * come from the block headers, so nothing is created when it is initialised.
 * RegisterTransformDeclarations, which the library's export record points to, hands the table to
 * the shared row registration. Rows are grouped by category: basic, constraint, movement, curve,
 * animation and then portals.
 */
#include "TransformDeclarations.h"

#include "Animation/AnimationBlocks.h"
#include "Basic/EulerBlocks.h"
#include "Basic/MatrixBlocks.h"
#include "Basic/OrientationBlocks.h"
#include "Basic/PositionBlocks.h"
#include "Basic/ScaleBlocks.h"
#include "Constraint/BillboardBlock.h"
#include "Constraint/FollowBlocks.h"
#include "Constraint/LookAtBlocks.h"
#include "Curve/CurveEditBlocks.h"
#include "Curve/CurveFollowBlock.h"
#include "Curve/PositionOnCurveBlock.h"
#include "Movement/MoveToBlock.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "PluginInfoRecord.h"
#include "Portals/PortalBlocks.h"
#include "TransformPrototype.h"

namespace {

// The order is part of the library.
const BlockDeclarationFields Declarations[] = {
    { "Add Child", "Adds a child to the 3D Entity's hierarchy", TransformBasicCategory, OXGUID(0x45986587, 0x12654556),
      OXCID_3DENTITY, BlockDefaultVersion, CreateAddChildPrototype },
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
    { "Set Orientation", "Sets the orientation of a 3D Entity.", TransformBasicCategory, OXGUID(0x625874AA, 0xAA694132),
      OXCID_3DENTITY, BlockDefaultVersion, CreateSetOrientationPrototype },
    { "Set Parent", "Sets the Parent of a 3D Entity.", TransformBasicCategory, OXGUID(0x9D9D9D98, 0x7E7A7F75),
      OXCID_3DENTITY, BlockDefaultVersion, CreateSetParentPrototype },
    { "Set Position", "Sets the Position of a 3D Entity.", TransformBasicCategory, OXGUID(0xE456E78A, 0x456789AA),
      OXCID_3DENTITY, BlockDefaultVersion, CreateSetPositionPrototype },
    { "Set Quaternion Orientation", "Sets the orientation of a 3D Entity with a quaternion.", TransformBasicCategory,
      OXGUID(0x5AE25172, 0x5C781FAA), OXCID_3DENTITY, BlockDefaultVersion, CreateSetQuaternionOrientationPrototype },
    { "Set World Matrix", "Sets the World Matrix of a 3D Entity.", TransformBasicCategory,
      OXGUID(0xAA4AA6F0, 0xDDEFDEF4), OXCID_3DENTITY, BlockDefaultVersion, CreateSetWorldMatrixPrototype },
    { "Translate", "Translates a 3D Entity.", TransformBasicCategory, OXGUID(0x000D000D, 0x000D000D), OXCID_3DENTITY,
      BlockDefaultVersion, CreateTranslatePrototype },
    { "Billboard", "Makes a 3dEntity act like a billboard sprite (with possible constant texture ratio for a face).",
      TransformConstraintCategory, OXGUID(0x641822B0, 0x15AA42D7), OXCID_3DENTITY, BlockDefaultVersion,
      CreateBillboardPrototype },
    { "Keep At Constant Distance",
      "Selected object will follow another object wherever it goes, keeping the same distance between them.",
      TransformConstraintCategory, OXGUID(0xB7E6398A, 0x113C66DD), OXCID_3DENTITY, BlockDefaultVersion,
      CreateKeepAtConstantDistancePrototype },
    { "Look At", "Makes a 3D Entity's local Z axis point to a given position.", TransformConstraintCategory,
      OXGUID(0x26843971, 0x86249317), OXCID_3DENTITY, BlockDefaultVersion, CreateLookAtPrototype },
    { "Look At Pos", "OBSOLETE - please see 'Look At' instead.", TransformConstraintCategory,
      OXGUID(0xEE6E5E6E, 0xE6E6E6E6), OXCID_3DENTITY, BlockDefaultVersion, CreateLookAtPosPrototype },
    { "Mimic", "Makes a 3D Entity copy the motion of another one.", TransformConstraintCategory,
      OXGUID(0x12DB7B06, 0x74C514C3), OXCID_3DENTITY, BlockDefaultVersion, CreateMimicPrototype },
    { "Move To", "Makes a 3D Entity move to a specified position.", TransformMovementCategory,
      OXGUID(0x010D010B, 0x011D010B), OXCID_3DENTITY, 0x00010005, CreateMoveToPrototype },
    { "Add Control Point", "Allows to extend a curve with a new control point", TransformCurveCategory,
      OXGUID(0x1234EEFA, 0xFFAEC112), OXCID_CURVE, BlockDefaultVersion, CreateAddControlPointPrototype },
    { "Get Control Point Properties", "Allows to get parameter values of a control point", TransformCurveCategory,
      OXGUID(0x1251EFFA, 0xAEBEC112), OXCID_CURVEPOINT, BlockDefaultVersion, CreateGetControlPointPropertiesPrototype },
    { "Get Curve Properties", "Allows to get parameter values of curve", TransformCurveCategory,
      OXGUID(0x1251ADFA, 0xAEBEC002), OXCID_CURVE, BlockDefaultVersion, CreateGetCurvePropertiesPrototype },
    { "Curve Follow", "Moves a 3D Entity along a path.", TransformCurveCategory, OXGUID(0x00ED010B, 0x00FD010B),
      OXCID_3DENTITY, 0x00010005, CreateCurveFollowPrototype },
    { "Remove Control Point", "Allows to shoot a control point of the curve", TransformCurveCategory,
      OXGUID(0x1234EFFA, 0xFFBEC112), OXCID_CURVE, BlockDefaultVersion, CreateRemoveControlPointPrototype },
    { "Set Control Point Properties", "Allows to set parameter values of a control point", TransformCurveCategory,
      OXGUID(0x1254EFFA, 0xFEBEC112), OXCID_CURVEPOINT, BlockDefaultVersion, CreateSetControlPointPropertiesPrototype },
    { "Set Curve Properties", "Allows to set parameter values of curve", TransformCurveCategory,
      OXGUID(0x1257EFFA, 0xF7BEC112), OXCID_CURVE, BlockDefaultVersion, CreateSetCurvePropertiesPrototype },
    { "Position On Curve", "Places a 3D Entity at a specific position on a 3D Curve.", TransformCurveCategory,
      OXGUID(0x676776D0, 0x20D457BD), OXCID_3DENTITY, BlockDefaultVersion, CreatePositionOnCurvePrototype },
    { "Play Animation 3D Entity", "Makes a 3D Entity perform an animation.", TransformAnimationCategory,
      OXGUID(0x64221225, 0x769A143F), OXCID_3DENTITY, BlockDefaultVersion, CreatePlayAnimation3dEntityPrototype },
    { "Play Global Animation", "Makes several 3D Entities perform a global animation.", TransformAnimationCategory,
      OXGUID(0x1C9236E1, 0x42F40996), OXCID_BEOBJECT, BlockDefaultVersion, CreatePlayGlobalAnimationPrototype },
    { "Set Animation Step Entity", "Sets the advancement in percentage of the character's animation.",
      TransformAnimationCategory, OXGUID(0x14782B1D, 0x52692E21), OXCID_3DENTITY, BlockDefaultVersion,
      CreateSetAnimationStepEntityPrototype },
    { "Set Global Animation Step", "Sets the advancement in percentage of the global animation.",
      TransformAnimationCategory, OXGUID(0x7BA27C0A, 0x7BD21DB6), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateSetGlobalAnimationStepPrototype },
    { "Portal Management", "Automatically hide places which can't be see through visible portals.", PortalsCategory,
      OXGUID(0x55041717, 0x30817370), OXCID_BEOBJECT, BlockDefaultVersion, CreatePortalManagementPrototype },
    { "Set Portal", "Defines a 3D Entity as a portal between 2 places.", PortalsCategory,
      OXGUID(0x465C4732, 0x30996468), OXCID_3DENTITY, BlockDefaultVersion, CreateSetPortalPrototype },
};

} // namespace

// Not all rows follow the common pattern of OXCID_3DENTITY with BlockDefaultVersion. "Set Scale"
// has version 0x00010001, while "Move To" and "Curve Follow" have 0x00010005. Blocks that edit a
// curve name OXCID_CURVE, and those for a single control point OXCID_CURVEPOINT; "Curve Follow"
// and "Position On Curve" keep OXCID_3DENTITY, since their target is the entity placed on the
// curve. The two global animation blocks and "Portal Management" name OXCID_BEOBJECT. "Look At
// Pos" calls itself obsolete but is registered like the others, with its own GUID and prototype
// function.
void RegisterTransformDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The array itself is passed, without a count, so a new row needs no change here. The row
    // fields are positional: name, description and category are all text, so exchanging two of
    // them would go unnoticed by the compiler. A new row also needs a GUID that no other row uses,
    // as each present row has its own. The caller supplies the list, and its pointer is passed on
    // without a test.
    RegisterDeclarationRows(declarations, Declarations);
}
