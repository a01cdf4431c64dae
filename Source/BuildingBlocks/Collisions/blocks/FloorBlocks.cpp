/*
 * Implements four blocks around the floor manager: one declares floors by name, one sets the
 * manager's angle limit and cache, one queries the nearest floors and one slides an entity along
 * them. Each looks the manager up anew and ends with ContextError without it, so no pointer is
 * kept between calls. The first three work once per activation, while the slider keeps asking for
 * the next frame and holds its last position in a local parameter. The Create functions declare
 * the pins whose indices the block functions use.
 */
#include "FloorBlocks.h"

#include <cstring>
#include <string>

#include "CollisionAccess.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXFloorManager.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"
#include "OXStructHelper.h"

namespace {

constexpr int KeySubstringSize = 256;

int DeclareFloors(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // Unreadable, the key is the block's own default, not the empty text
    // that every name holds.
    char substring[KeySubstringSize] = "Floor";
    // The initialiser fills the rest of the array with zeros and at most 255 characters are
    // copied, so the last byte ends the text; a longer key is cut.
    if (const auto* text = static_cast<const char*>(behavior.GetInputParameterReadDataPtr(0)))
        std::strncpy(substring, text, KeySubstringSize - 1);
    // These defaults stand wherever the input has no source, the source is not of the floor type
    // or a member is missing.
    int values[5] = { OX_FLOOR_FACES, 1, 0, 0, 1 };
    OXParameterIn* attributes = behavior.GetInputParameter(1);
    OXParameter* source = attributes ? attributes->ResolveSource() : nullptr;
    if (source && source->GetGUID() == OXTYPE_FLOOR) {
        const OXStructHelper members(source);
        for (int member = 0; member < 5; ++member)
            if (OXParameter* parameter = members.GetMember(member))
                parameter->GetValue(&values[member], 1);
    }
    // The output fires before the manager is looked up, so it is active even when the call returns
    // ContextError.
    block.Consume(0);
    block.Fire(0);
    OXFloorManager* floors = FindFloorManager(context);
    if (!floors)
        return BlockAccess::ContextError;
    floors->AddFloorObjectsByName(context.Context->GetCurrentLevel(), substring, values[0], values[1], values[2],
                                  values[3], values[4]);
    return BlockAccess::Done;
}

int FloorManagerSetup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    // The fallbacks are 0, 8 and 0.1; the values are handed over only once the manager is found.
    const float angle = block.Input(0, 0.0f);
    const int cacheSize = block.Input(1, 8);
    const float cacheThreshold = block.Input(2, 0.1f);
    OXFloorManager* floors = FindFloorManager(context);
    if (!floors)
        return BlockAccess::ContextError;
    floors->SetCacheSize(cacheSize);
    floors->SetCacheThreshold(cacheThreshold);
    floors->SetAngleLimit(angle);
    return BlockAccess::Done;
}

enum NearestFloorsOutput { NoneOutput, LowerOutput, UpperOutput };

// Writes one floor's object, type, normal, distance and face from the
// output index on; the type is read into the caller's value, which the
// upper floor does not reset.
void WriteFloorOutputs(OXBehavior& behavior, OXFloorManager& floors, OXContext& context, const NearestFloor& floor,
                       int first, int& floorType)
{
    OX3dEntity* entity = OX3dEntity::Cast(context.GetObjectA(floor.ObjectId));
    // The type is queried only for an id that resolves to an entity; the id, normal, distance and
    // face are written from the record in any case.
    if (entity)
        floors.GetFloorObjectParameters(entity, nullptr, nullptr, &floorType, nullptr, nullptr);
    const NuVector normal(floor.Normal[0], floor.Normal[1], floor.Normal[2]);
    const OX_ID id = floor.ObjectId;
    behavior.SetOutputParameterValue(first, &id, static_cast<int>(sizeof(id)));
    behavior.SetOutputParameterValue(first + 1, &floorType, static_cast<int>(sizeof(floorType)));
    behavior.SetOutputParameterValue(first + 2, &normal, static_cast<int>(sizeof(normal)));
    behavior.SetOutputParameterValue(first + 3, &floor.Distance, static_cast<int>(sizeof(float)));
    const int face = floor.FaceIndex;
    behavior.SetOutputParameterValue(first + 4, &face, static_cast<int>(sizeof(face)));
}

// Brings the position into world space if a referential is given, asks the manager for the floors
// on both sides and writes the lower one to outputs 0 to 4 and the upper to 5 to 9. Both records
// are written whatever side was found; the manager's answer only selects the output that fires.
int GetNearestFloors(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (!block.Target()) {
        block.Fire(NoneOutput);
        return BlockAccess::TargetError;
    }
    block.Consume(0);
    NuVector position = block.Input(0, NuVector());
    if (OX3dEntity* referential = OX3dEntity::Cast(block.ObjectInput(1))) {
        // Transform writes into position, so its source is kept as a separate copy.
        const NuVector local = position;
        referential->Transform(&position, &local);
    }
    OXFloorManager* floors = FindFloorManager(context);
    if (!floors) {
        block.Fire(NoneOutput);
        return BlockAccess::ContextError;
    }
    NearestFloors record;
    const int found = floors->GetNearestFloors(&position, &record, nullptr);
    // Nothing is written here, so the output parameters keep the values of an earlier call.
    if (found == OX_FLOOR_NONE) {
        block.Fire(NoneOutput);
        return BlockAccess::Done;
    }
    int floorType = 0;
    WriteFloorOutputs(behavior, *floors, *context.Context, record.Below, 0, floorType);
    WriteFloorOutputs(behavior, *floors, *context.Context, record.Above, 5, floorType);
    block.Fire(found == OX_FLOOR_BELOW ? LowerOutput : UpperOutput);
    return BlockAccess::Done;
}

enum SliderInput { OnInput, OffInput };
enum SliderOutput { ContactOutput, NoContactOutput };

// Takes the position kept by the last call and the entity's present one, lets the manager
// constrain the move between them, and repositions the entity only on contact. A null from
// StartSliderCall ends the call with the result it set.
int FloorSlider(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    int result = OXBR_OK;
    OX3dEntity* target = StartSliderCall(context, result);
    if (!target)
        return result;
    const NuVector current = target->GetWorldMatrix().GetRow(3);
    OXFloorManager* floors = FindFloorManager(context);
    if (!floors) {
        block.Consume(OnInput);
        block.Fire(NoContactOutput);
        return BlockAccess::ContextError;
    }
    // The previous position starts as the current one, not the origin.
    NuVector previous = current;
    // On leaves the stored position unread, so a restart does not sweep from where the block was
    // last stopped.
    if (block.IsActive(OnInput))
        block.Consume(OnInput);
    else
        behavior.GetLocalParameterValue(0, &previous);
    const float radius = block.Input(0, 1.0f);
    NuVector constrained;
    const int contact = floors->ConstrainMoveToFloor(&previous, &current, radius, &constrained, -1);
    if (contact)
        target->SetPosition(&constrained);
    // The kept position is where the entity ends up. A move from x 0 to 5 that is constrained to 3
    // keeps 3, and the next call measures its move from there.
    const NuVector kept = contact ? constrained : current;
    behavior.SetLocalParameterValue(0, &kept, static_cast<int>(sizeof(kept)));
    block.Fire(contact ? ContactOutput : NoContactOutput);
    return BlockAccess::ActivateNextFrame;
}

} // namespace

OXERROR CreateDeclareFloorsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Declare Floors", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Key Substring", OXTYPE_STRING, "Floor");
        // The five fields correspond by position to the values array in DeclareFloors, so their
        // order must change in both places together.
        prototype.DeclareInParameter("Attributes", OXTYPE_FLOOR, "0;TRUE;0;FALSE;TRUE");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(DeclareFloors);
    });
}

OXERROR CreateFloorManagerSetupPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Floor Manager Setup", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Angle Limit", OXTYPE_ANGLE, "0:80");
        prototype.DeclareInParameter("Cache Size", OXTYPE_INT, "8");
        prototype.DeclareInParameter("Cache Threshold", OXTYPE_FLOAT, "0.1");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(FloorManagerSetup);
    });
}

OXERROR CreateGetNearestFloorsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Nearest Floors", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("None");
        prototype.DeclareOutput("Lower");
        prototype.DeclareOutput("Upper");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        // Each pass declares five outputs in the order WriteFloorOutputs fills them, which is why
        // GetNearestFloors passes 0 for the lower floor and 5 for the upper.
        for (const char* side : { "Lower", "Upper" }) {
            const std::string prefix = std::string(side) + " Floor";
            prototype.DeclareOutParameter(prefix.c_str(), OXTYPE_3DENTITY);
            prototype.DeclareOutParameter((prefix + " Type").c_str(), OXTYPE_INT, "0");
            prototype.DeclareOutParameter((prefix + " Normal").c_str(), OXTYPE_VECTOR);
            prototype.DeclareOutParameter((prefix + " Distance").c_str(), OXTYPE_FLOAT, "0");
            prototype.DeclareOutParameter((prefix + " Face Index").c_str(), OXTYPE_INT, "0");
        }
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(GetNearestFloors);
    });
}

OXERROR CreateFloorSliderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Floor Slider", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Contact");
        prototype.DeclareOutput("No Contact");
        prototype.DeclareInParameter("Radius", OXTYPE_FLOAT, "1");
        // Holds the kept position between frames; FloorSlider addresses it as local 0.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_VECTOR);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(FloorSlider);
    });
}
