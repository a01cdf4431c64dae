/*
 * Runs three blocks on a target texture: one copies a rectangle of the render context into it, one
 * reads a single texel as a colour, and one loads a movie file into it. Each Create function
 * declares pins and parameters that the run functions fetch by index, so the declaration order and
 * the enums must change together. For the texel read, a callback keeps the inputs in a vector or a
 * scalar layout, and the run function detects which is present. The coordinates then pass through
 * AddressCoordinate, which applies the address mode, and TexelIndex, which makes the index valid.
 */
#include "TextureAccessBlocks.h"

#include <algorithm>
#include <cmath>

#include "AddonTextures.h"
#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXPathManager.h"
#include "OXSceneParameterTypes.h"
#include "XString.h"

namespace {

constexpr OXGUID AddressModeType(0x080D38D5, 0x02CF7A30);
enum CopyParameters { SourceRectParameter = 0, DestinationRectParameter };
enum PixelValuePins { InRangeOutput = 0, OutRangeOutput = 1 };
// Index 2 is V only in the scalar layout (slot, U, V, mode); in the vector layout (slot, UV, mode)
// it holds the address mode.
enum PixelValueParameters { SlotParameter = 0, CoordinatesParameter = 1, VParameter = 2 };
enum PixelValueSettings { Use2DVectorSetting = 0, HomogeneousSetting = 1 };
enum MoviePins { LoadedOutput = 0, ErrorOutput = 1 };
// Answered for a missing texture: bit 0 clear, so the block stops without
// activating an output.
constexpr int NoTexture = -6;
// The message the behaviour hears when it is made.
constexpr uint32_t BehaviorCreated = 7;
constexpr uint32_t PixelValueMessages = 0xA40;
constexpr int BitmapPathCategory = 0;

int CopyBufferToTexture(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* texture = AddonTexture(block.TargetObject());
    if (!texture)
        return BlockAccess::TargetError;
    block.Switch();
    NuRect source = block.Input<NuRect>(SourceRectParameter, NuRect(0, 0, 64, 64));
    NuRect destination = block.Input<NuRect>(DestinationRectParameter, NuRect(0, 0, 64, 64));
    // The rectangles may lie in different places but must agree in width and height: (0,0,64,64)
    // to (32,32,96,96) is copied, while a 64 by 32 destination ends the block without a copy.
    if (source.right - source.left != destination.right - destination.left ||
        source.bottom - source.top != destination.bottom - destination.top)
        return BlockAccess::Done;
    texture->CopyContext(block.RenderContext(), &source, &destination, 0);
    return BlockAccess::Done;
}

// The whole part towards zero; 0 for not-a-number.
float Whole(float value) { return value == value ? std::trunc(value) : 0.0f; }

int TexelIndex(float scaled, int size)
{
    // Not-a-number is caught first, since std::clamp would let it through to the cast. Clamping
    // comes before the cast because converting a float beyond the range of int is undefined. The
    // size must be at least 1, which PixelValue checks; with size 4, -2 gives 0 and 9 gives 3.
    if (!(scaled == scaled))
        return 0;
    return static_cast<int>(std::clamp(scaled, 0.0f, static_cast<float>(size - 1)));
}

int PixelValue(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OXTexture* texture = AddonTexture(block.TargetObject());
    // A texture without an image has no texel to read.
    if (!texture || texture->GetWidth() < 1 || texture->GetHeight() < 1)
        return NoTexture;
    const bool homogeneous = block.BoolLocal(HomogeneousSetting, false);
    const int slot = block.Input<int>(SlotParameter, 0);
    // The layout in force is told by its second input.
    const bool vectorLayout = block.InputType(CoordinatesParameter) == OXTYPE_2DVECTOR;
    float u = 0.0f;
    float v = 0.0f;
    if (vectorLayout) {
        const Nu2DVector uv = block.Input<Nu2DVector>(CoordinatesParameter, Nu2DVector(0.0f, 0.0f));
        u = uv.x;
        v = uv.y;
    } else {
        u = block.Input<float>(CoordinatesParameter, 0.0f);
        v = block.Input<float>(VParameter, 0.0f);
    }
    // The mode follows the coordinates, so it sits at index 2 after one vector and at index 3
    // after separate U and V.
    const int mode = block.Input<int>(vectorLayout ? 2 : 3, AddressWrap);
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    // Coordinates given in texels are divided by the image size, so that the range test and the
    // address modes work on 0..1 under either setting: 64 on a texture 256 wide becomes 0.25.
    if (!homogeneous) {
        u /= static_cast<float>(width);
        v /= static_cast<float>(height);
    }
    // This test has to come before AddressCoordinate, which would hide an outside position by
    // folding it into the image. Exactly 1.0 counts as outside; not-a-number fails each comparison
    // and does not fire this output.
    if (u < 0.0f || v < 0.0f || u >= 1.0f || v >= 1.0f)
        block.Fire(OutRangeOutput);
    // With 256 texels across, a homogeneous U of 2.5 wraps to 0.5, scales to 127.5 and reads
    // column 127.
    u = AddressCoordinate(u, mode);
    v = AddressCoordinate(v, mode);
    // Other modes read the texel nearest inside the image.
    const int x = TexelIndex(Whole(static_cast<float>(width - 1) * u), width);
    const int y = TexelIndex(Whole(static_cast<float>(height - 1) * v), height);
    const uint32_t texel = texture->GetPixel(x, y, slot);
    constexpr float ByteUnit = 0.003921569f;
    // The texel holds alpha in its top byte, then red, green and blue, and each byte is scaled by
    // about 1/255: 0x80FF0000 gives red 1, green and blue 0 and alpha about 0.5.
    const NuColor pixel(static_cast<float>((texel >> 16) & 0xFF) * ByteUnit,
                        static_cast<float>((texel >> 8) & 0xFF) * ByteUnit, static_cast<float>(texel & 0xFF) * ByteUnit,
                        static_cast<float>(texel >> 24) * ByteUnit);
    block.SetOutput(0, pixel);
    block.Fire(InRangeOutput);
    return BlockAccess::Done;
}

// Keeps the inputs in the layout "Use 2D Vector" asks for; a behaviour
// loaded in either layout keeps its links.
int PixelValueCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* coordinates = behavior.GetInputParameter(CoordinatesParameter);
    if (!coordinates)
        return OX_OK;
    const bool useVector = block.BoolLocal(Use2DVectorSetting, true);
    // The present type of input 1 tells the layout, so a call that finds the wanted layout in
    // place changes nothing, and repeating a message has no further effect.
    const OXGUID type = coordinates->GetGUID();
    if (useVector && type == OXTYPE_FLOAT) {
        // From slot, U, V, mode to slot, UV, mode: input 1 becomes the vector, the former V at
        // index 2 is retyped as the mode, and the surplus input 3 is removed.
        coordinates->SetGUID(OXTYPE_2DVECTOR, 0, "(U,V)");
        if (OXParameterIn* mode = behavior.GetInputParameter(2))
            mode->SetGUID(AddressModeType, 0, "Address Mode");
        block.DestroyInputParameter(3);
    } else if (!useVector && type == OXTYPE_2DVECTOR) {
        // The old mode at index 2 is removed before V and the new mode are created in this order,
        // which puts them at indices 2 and 3, where PixelValue reads them.
        coordinates->SetGUID(OXTYPE_FLOAT, 0, "U");
        block.DestroyInputParameter(2);
        behavior.CreateInputParameter("V", OXTYPE_FLOAT);
        behavior.CreateInputParameter("Adress Mode", AddressModeType);
    }
    return OX_OK;
}

int MovieLoad(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* texture = AddonTexture(block.TargetObject());
    // A missing texture also activates Error here, whereas the other two blocks only return a
    // code.
    if (!texture) {
        block.Fire(ErrorOutput);
        return BlockAccess::ParameterError;
    }
    block.Consume(0);
    XString name(block.TextInput(0).c_str());
    if (OXPathManager* paths = block.Context() ? block.Context()->GetPathManager() : nullptr) {
        // Resolving works on a second string, so without a context, a path manager or a match,
        // LoadMovie gets the name as it was entered.
        XString resolved(name);
        if (paths->ResolveFileName(resolved, BitmapPathCategory, -1) == OX_OK)
            name = resolved;
    }
    block.Fire(texture->LoadMovie(name.CStr()) ? LoadedOutput : ErrorOutput);
    return BlockAccess::Done;
}

} // namespace

float AddressCoordinate(float coordinate, int mode)
{
    switch (mode) {
    case AddressWrap: {
        // The whole part is cut towards zero, so a negative coordinate leaves a negative fraction,
        // which is moved up one period: 2.25 gives 0.25 and -0.25 gives 0.75.
        float fraction = coordinate - Whole(coordinate);
        return fraction < 0.0f ? fraction + 1.0f : fraction;
    }
    case AddressMirror: {
        const float whole = Whole(coordinate);
        float fraction = coordinate - whole;
        if (fraction < 0.0f)
            fraction += 1.0f;
        // An odd whole part means a mirrored period: 1.25 gives 0.75, while 2.25 stays at 0.25.
        // Parity is taken with fmod on the float, as a cast to int would be undefined for very
        // large coordinates.
        return std::fmod(std::fabs(whole), 2.0f) == 1.0f ? 1.0f - fraction : fraction;
    }
    case AddressClamp:
    case AddressBorder:
        // Both modes end at the edge of the image, since no border colour takes part: 1.5 becomes
        // 1 and -3 becomes 0.
        return coordinate == coordinate ? std::clamp(coordinate, 0.0f, 1.0f) : 0.0f;
    default:
        return coordinate;
    }
}

OXERROR CreateCopyBufferToTexturePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Copy Buffer to Texture", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Source", OXTYPE_RECT, "(0,0),(64,64)");
        prototype.DeclareInParameter("Destination", OXTYPE_RECT, "(0,0),(64,64)");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(CopyBufferToTexture);
    });
}

OXERROR CreatePixelValuePrototype(OXBehaviorPrototype** result)
{
    // A new block starts in the vector layout, which agrees with the default of "Use 2D Vector",
    // so the callback has nothing to convert until that setting is turned off.
    return MakeBlockPrototype(result, "Pixel Value", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("In Range");
        prototype.DeclareOutput("Out Range");
        prototype.DeclareInParameter("Slot", OXTYPE_INT, "0");
        prototype.DeclareInParameter("(U,V)", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareInParameter("Address Mode", AddressModeType, "Wrap");
        prototype.DeclareOutParameter("Pixel", OXTYPE_COLOR);
        prototype.DeclareSetting("Use 2D Vector", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Homogeneous", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(PixelValue);
        prototype.SetBehaviorCallbackFct(PixelValueCallback, PixelValueMessages);
    });
}

OXERROR CreateMovieLoadPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Movie Load", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Loaded");
        prototype.DeclareOutput("Error");
        prototype.DeclareInParameter("Movie File", OXTYPE_STRING);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(MovieLoad);
    });
}
