#include "ToolboxDeclarations.h"

#include "BlockDeclaration.h"
#include "Blocks/DebugBlocks.h"
#include "Blocks/FollowCamera.h"
#include "Blocks/HomingMissile.h"
#include "Blocks/TimeBlocks.h"
#include "OXCamera.h"
#include "OXDeclarationRegistry.h"

namespace {

constexpr const char* ToolboxAuthorName = "Brightfold";
constexpr OXGUID CollisionManagerGuid(0x38244712, 0x00000000);

BlockDeclarationFields ToolboxBlockFields(const char* name, const char* description, const char* category,
                                          OXGUID guid, OX_CLASSID compatible, OXPrototypeCreateFunction create,
                                          const char* authorName = ToolboxAuthorName)
{
    BlockDeclarationFields fields;
    fields.Name = name;
    fields.Description = description;
    fields.Category = category;
    fields.Guid = guid;
    fields.CompatibleClass = compatible;
    fields.CreatePrototype = create;
    fields.AuthorName = authorName;
    return fields;
}

BlockDeclarationFields WithAuthor(BlockDeclarationFields fields, OXGUID author)
{
    fields.AuthorGuid = author;
    return fields;
}

BlockDeclarationFields WithManager(BlockDeclarationFields fields, OXGUID manager)
{
    fields.NeededManager = manager;
    return fields;
}

constexpr const char* MotionCategory = "BF Toolbox/3D Transformations";
constexpr const char* LogicCategory = "BF Toolbox/Logic";
constexpr const char* DebugCategory = "BF Toolbox/Debug";
constexpr const char* TimeCategory = "BF Toolbox/Time";
constexpr const char* ChronoDescription = "Chronometer (ON=Start, OFF=Stop).";

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    WithManager(ToolboxBlockFields("BF Homing Missile", "Leads a 3D Entity towards its target.", MotionCategory,
                                   OXGUID(0x44D43591, 0x28F91084), OXCID_3DENTITY, CreateHomingMissilePrototype,
                                   LumivoreAuthorName),
                CollisionManagerGuid),
    ToolboxBlockFields("BF FollowCamera", "Camera follows an object", MotionCategory, OXGUID(0x595B4723, 0x576C6749),
                       OXCID_CAMERA, CreateFollowCameraPrototype),
    ToolboxBlockFields("BF_Chrono", ChronoDescription, LogicCategory, OXGUID(0x325D722D, 0x3D9E16E9), OXCID_BEOBJECT,
                       CreateChronoPrototype, LumivoreAuthorName),
    ToolboxBlockFields("BF ConvertTimeToString", "Converts time to string of the form 00:00:00", LogicCategory,
                       OXGUID(0x69E34443, 0x459F23DB), OXCID_BEOBJECT, CreateConvertTimeToStringPrototype),
    WithAuthor(ToolboxBlockFields("BF_GetTime", ChronoDescription, TimeCategory, OXGUID(0x3E715746, 0x45CE3B5A),
                                  OXCID_BEOBJECT, CreateGetTimePrototype),
               OXGUID(0x53C80889, 0x57F84916)),
    ToolboxBlockFields("BF_DebugON", "Debug ON", DebugCategory, OXGUID(0x3D00718F, 0x2C8B33A2), OXCID_BEOBJECT,
                       CreateDebugOnPrototype),
    ToolboxBlockFields("BF_DebugOFF", "Debug OFF", DebugCategory, OXGUID(0x70F65B3E, 0x2DC41372), OXCID_BEOBJECT,
                       CreateDebugOffPrototype),
    ToolboxBlockFields("BF_Debug", "Debug", DebugCategory, OXGUID(0x4A446C43, 0x66FA2375), OXCID_BEOBJECT,
                       CreateDebugPrototype),
};

} // namespace

void RegisterToolboxDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const BlockDeclarationFields& fields : Declarations)
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}
