/*
 * Three blocks that write position, size and texture window to a 2D or 3D sprite, each value only
 * if its flag in the "Add Input:" setting is chosen. When the settings are edited, the callback
 * rebuilds the input pins from a table, leaving out those whose flags are not set. The run
 * function then reads the pins by counting up, not by fixed index. Table and run function must
 * therefore name the values in the same order, or a value is read from the wrong pin.
 */
#include "SpritePlacement.h"

#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OX2dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSprite3D.h"
#include "ToolboxPlugin.h"

namespace {

// The setting is the one local each of these blocks declares, hence index 0.
constexpr int AddInputSetting = 0;

// Flags of the 2D blocks' "Set" type.
enum Sprite2DFlags { Uv2DFlag = 1, Size2DFlag = 2, Position2DFlag = 4 };
// Flags of the 3D block's "Set" type.
enum Sprite3DFlags { Uv3DFlag = 1, Offset3DFlag = 2, Size3DFlag = 4, Position3DFlag = 8 };
// The value is 1 + 2 + 4 + 8 = 15.
constexpr int AllSprite3DFlags = Uv3DFlag | Offset3DFlag | Size3DFlag | Position3DFlag;

// Reads the input pins in their order, each read taking the next one.
class PinReader
{
public:
    // The reader keeps a reference, so the block must outlive it.
    explicit PinReader(const BlockAccess& block) : m_Block(block) {}

    // The next pin's value over the fallback.
    template <class T>
    T Next(T fallback)
    {
        // The counter moves only when a value is read, so a value whose flag is not set takes up
        // no index. With only position and UV chosen, position is pin 0 and UV pin 1.
        return m_Block.Input(m_Next++, fallback);
    }

private:
    const BlockAccess& m_Block;
    int m_Next = 0;
};

// One entry of a pin table. Several entries may carry the same flag, and that flag then brings all
// of their pins.
struct PinSpec
{
    int Flag;
    const char* Name;
    OXGUID Type;
};

// Every input parameter goes; those of the set flags come back, in order.
template <size_t Count>
void RebuildPins(BlockAccess& block, const PinSpec (&pins)[Count])
{
    OXBehavior& behavior = block.Behavior();
    // Removing the last pin each time keeps the remaining indices valid. With no flag set, the
    // block is left without input parameters.
    while (behavior.GetInputParameterCount() > 0)
        block.DestroyInputParameter(behavior.GetInputParameterCount() - 1);
    const int flags = block.Local(AddInputSetting, 0);
    for (const PinSpec& pin : pins)
        if (flags & pin.Flag)
            behavior.CreateInputParameter(pin.Name, pin.Type);
}

// Sets the homogeneous rectangle from a position and a size; the entity is
// placed in view fractions from now on.
void PlaceHomogeneous(OX2dEntity& entity, const Nu2DVector& position, const Nu2DVector& size)
{
    entity.SetHomogeneousCoordinates(1);
    // The rectangle takes corners, not a size: position (0.2, 0.3) with size (0.1, 0.1) gives left
    // 0.2, top 0.3, right 0.3, bottom 0.4.
    entity.SetHomogeneousRect(NuRect(position.x, position.y, position.x + size.x, position.y + size.y), 0);
}

// The output fires before the target is looked at, so it fires even when the result is null and
// the run ends with TargetError.
OX2dEntity* Begin2D(BlockAccess& block)
{
    if (block.Take(0))
        block.Fire(0);
    return OX2dEntity::Cast(block.TargetObject());
}

// Reads position, then size, then the UV rectangle, the order of the table in Set2DSpriteCallback.
int RunSet2DSprite(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* entity = Begin2D(block);
    if (!entity)
        return BlockAccess::TargetError;
    const int flags = block.Local(AddInputSetting, 0);
    PinReader pins(block);
    Nu2DVector position;
    Nu2DVector size;
    // The present values are read first because PlaceHomogeneous writes position and size
    // together. A value that is not chosen is thus written back unchanged, and a chosen one has
    // its present value as fallback.
    entity->GetPosition(position, 1);
    entity->GetSize(size, 1);
    if (flags & Position2DFlag)
        position = pins.Next(position);
    if (flags & Size2DFlag)
        size = pins.Next(size);
    if (flags & Uv2DFlag) {
        NuRect window;
        entity->GetSourceRect(window);
        entity->SetSourceRect(pins.Next(window));
    }
    PlaceHomogeneous(*entity, position, size);
    return BlockAccess::Done;
}

// The older block tests the setting by comparing and subtracting, which
// chooses the same pins as the flags for every combination of the three.
int RunSet2DSpriteOld(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* entity = Begin2D(block);
    if (!entity)
        return BlockAccess::TargetError;
    int flags = block.Local(AddInputSetting, 0);
    PinReader pins(block);
    Nu2DVector position;
    Nu2DVector size;
    entity->GetPosition(position, 1);
    entity->GetSize(size, 1);
    // The flags are tested from the highest down, and each one found is subtracted. 7 passes here
    // and leaves 3, which passes the size test and leaves 1 for UV. Without the subtraction,
    // position alone (4) would also pass the size test.
    if (flags >= Position2DFlag) {
        position = pins.Next(position);
        flags -= Position2DFlag;
    }
    if (flags >= Size2DFlag) {
        size = pins.Next(size);
        flags -= Size2DFlag;
    }
    if (flags > 0) {
        NuRect window;
        entity->GetSourceRect(window);
        // The two pins hold pairs of edges, not corners: left with right, then top with bottom.
        // The rectangle wants left, top, right, bottom, so the pairs are interleaved; (0, 1) and
        // (0, 1) give the whole texture.
        const Nu2DVector leftRight = pins.Next(Nu2DVector(window.left, window.right));
        const Nu2DVector topBottom = pins.Next(Nu2DVector(window.top, window.bottom));
        entity->SetSourceRect(NuRect(leftRight.x, topBottom.x, leftRight.y, topBottom.y));
    }
    PlaceHomogeneous(*entity, position, size);
    return BlockAccess::Done;
}

// Each property is read and written only if its flag is set, so the others are not touched.
// Position, size, offset and UV are read in that order, from the highest flag to the lowest, as
// the table in Set3DSpriteCallback lists them.
int RunSet3DSprite(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0))
        block.Fire(0);
    OXSprite3D* sprite = OXSprite3D::Cast(block.TargetObject());
    if (!sprite)
        return BlockAccess::TargetError;
    const int flags = block.Local(AddInputSetting, 0);
    PinReader pins(block);
    if (flags & Position3DFlag) {
        NuVector position;
        sprite->GetPosition(&position);
        // The sprite's present position is the fallback for the pin; the blocks below do the same
        // for their values.
        position = pins.Next(position);
        sprite->SetPosition(&position, nullptr, 0);
    }
    if (flags & Size3DFlag) {
        Nu2DVector size;
        sprite->GetSize(&size);
        sprite->SetSize(pins.Next(size));
    }
    if (flags & Offset3DFlag) {
        Nu2DVector offset;
        sprite->GetOffset(&offset);
        sprite->SetOffset(pins.Next(offset));
    }
    if (flags & Uv3DFlag) {
        NuRect window;
        sprite->GetUVMapping(&window);
        // Here the two pins hold corners, left with top and right with bottom, so they go into the
        // rectangle in the order they are read.
        const Nu2DVector leftTop = pins.Next(Nu2DVector(window.left, window.top));
        const Nu2DVector rightBottom = pins.Next(Nu2DVector(window.right, window.bottom));
        sprite->SetUVMapping(NuRect(leftTop.x, leftTop.y, rightBottom.x, rightBottom.y));
    }
    return BlockAccess::Done;
}

// The table order must stay the order in which RunSet2DSprite reads. Messages other than a
// settings edit change nothing.
int Set2DSpriteCallback(const OXBehaviorContext& context)
{
    static constexpr PinSpec Pins[] = {
        { Position2DFlag, "Position", OXTYPE_2DVECTOR },
        { Size2DFlag, "Size", OXTYPE_2DVECTOR },
        { Uv2DFlag, "UV-Rect", OXTYPE_RECT },
    };
    BlockAccess block(context);
    if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        RebuildPins(block, Pins);
    return 0;
}

// The UV flag appears twice because the older block takes the texture window as two vectors;
// RunSet2DSpriteOld reads both or neither.
int Set2DSpriteOldCallback(const OXBehaviorContext& context)
{
    static constexpr PinSpec Pins[] = {
        { Position2DFlag, "Position", OXTYPE_2DVECTOR },
        { Size2DFlag, "Size", OXTYPE_2DVECTOR },
        { Uv2DFlag, "UV Left,Rigth", OXTYPE_2DVECTOR },
        { Uv2DFlag, "UV Top,Bottom", OXTYPE_2DVECTOR },
    };
    BlockAccess block(context);
    if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        RebuildPins(block, Pins);
    return 0;
}

int Set3DSpriteCallback(const OXBehaviorContext& context)
{
    // Compositions made after a settings edit hold the second pin as it is
    // spelled here, beside the prototype's "UV Right,Bottom".
    static constexpr PinSpec Pins[] = {
        { Position3DFlag, "Position", OXTYPE_VECTOR },    { Size3DFlag, "Size", OXTYPE_2DVECTOR },
        { Offset3DFlag, "Offset", OXTYPE_2DVECTOR },      { Uv3DFlag, "UV Left,Top", OXTYPE_2DVECTOR },
        { Uv3DFlag, "UV Rigth,Bottom", OXTYPE_2DVECTOR },
    };
    BlockAccess block(context);
    // The prototype gives this setting no default but declares all five pins. Setting every flag
    // on attach makes the setting agree with those pins without rebuilding them.
    if (context.CallbackMessage == OXCB_ATTACH)
        block.SetLocal(AddInputSetting, AllSprite3DFlags);
    else if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        RebuildPins(block, Pins);
    return 0;
}

// Position and size come first in both 2D blocks, so the UV pins each block declares after this
// call land at index 2 and up, where the run functions expect them when all flags are set.
void DeclareSprite2DCommon(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("On");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareInParameter("Position", OXTYPE_2DVECTOR, "0,0");
    prototype.DeclareInParameter("Size", OXTYPE_2DVECTOR, "0.1,0.1");
}

} // namespace

// The default setting names all three flags, which matches the four pins declared here, so the
// block can run before its settings are ever edited.
OXERROR CreateSet2DSpriteOldPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Set_2DSprite_old", [](OXBehaviorPrototype& prototype) {
        DeclareSprite2DCommon(prototype);
        prototype.DeclareInParameter("UV Left,Rigth", OXTYPE_2DVECTOR, "0,1");
        prototype.DeclareInParameter("UV Top,Bottom", OXTYPE_2DVECTOR, "0,1");
        prototype.DeclareSetting("Add Input:", BF_SET2DSPRITE_FLAGS_GUID, "UV-Mapping,Size,Position");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSet2DSpriteOld);
        prototype.SetBehaviorCallbackFct(Set2DSpriteOldCallback, AllCallbackMessages);
    });
}

// Differs from the older block in taking the texture window as one rectangle pin, so all three
// flags give three pins.
OXERROR CreateSet2DSpritePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Set_2DSprite", [](OXBehaviorPrototype& prototype) {
        DeclareSprite2DCommon(prototype);
        prototype.DeclareInParameter("UV-Rect", OXTYPE_RECT, "0,0,1,1");
        prototype.DeclareSetting("Add Input:", BF_SET2DSPRITE_FLAGS_GUID, "UV-Mapping,Size,Position");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSet2DSprite);
        prototype.SetBehaviorCallbackFct(Set2DSpriteCallback, AllCallbackMessages);
    });
}

// The pins are declared in the order RunSet3DSprite reads them. The setting's default is null;
// Set3DSpriteCallback fills it in on attach.
OXERROR CreateSet3DSpritePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Set_3DSprite", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Size", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareInParameter("Offset", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareInParameter("UV Left,Top", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareInParameter("UV Right,Bottom", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareSetting("Add Input:", BF_SET3DSPRITE_FLAGS_GUID, nullptr);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSet3DSprite);
        prototype.SetBehaviorCallbackFct(Set3DSpriteCallback, AllCallbackMessages);
    });
}
