// "Create Font", "Create System Font", "Delete Font" and "Set Font
// Properties": texture fonts made, styled and removed through the
// texture-font manager, known to scripts by their 1-based index.
#include <cmath>
#include <cstring>
#include <string>

#include "BlockAccess.h"
#include "InterfaceBlockPrototypes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceTypes.h"
#include "NuColor.h"
#include "NuFontMetrics.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXEnumStruct.h"
#include "OXFontManager.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "TextureFontInputs.h"

namespace {

using BuildingBlocksShared::ReadTextureFontInputs;
using BuildingBlocksShared::TextureFontInputs;
using BuildingBlocksShared::TextureFontInputsRead;

// "Create Font".
enum CreateFontLocals { SpaceSizeLocal = 0 };
// The same amount as the declared "Space Size" of 30 percent. "Create System Font" has no such
// setting and passes this value directly.
constexpr float DefaultSpaceSize = 0.3f;

// Turns a texture that already holds the characters into a font and outputs its index. A missing
// name ends the block quietly and a missing texture is a parameter error. In both cases the output
// keeps its earlier value.
int CreateFont(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    TextureFontInputs inputs;
    switch (ReadTextureFontInputs(block, inputs)) {
    case TextureFontInputsRead::NoName:
        return BlockAccess::Done;
    case TextureFontInputsRead::NoTexture:
        return BlockAccess::ParameterError;
    case TextureFontInputsRead::Ready:
        break;
    }
    OXFontManager* manager = FontManagerOf(block.Context());
    if (!manager)
        return BlockAccess::ContextError;
    const float spaceSize = block.Local(SpaceSizeLocal, DefaultSpaceSize);
    const int font = manager->CreateTextureFont(inputs.Name, inputs.Texture, &inputs.Bounds, &inputs.CharacterNumber,
                                                inputs.Fixed ? 1 : 0, inputs.FirstCharacter, spaceSize);
    block.SetOutput(0, font);
    return BlockAccess::Done;
}

// "Create System Font".
enum SystemFontPins { SuccessOutput = 0, ErrorOutput = 1 };
// Inputs are read by position, so this order must match the declarations in
// CreateCreateSystemFontPrototype.
enum SystemFontInputs { FontNameInput = 0, SystemFontInput, WeightInput, ItalicInput, UnderlineInput };
enum SystemFontOutputs { FontCreatedOutput = 0, TextureCreatedOutput };
// Settings and plain local parameters share one numbering in the order of their declaration.
// "Current Font" is declared between two settings and so takes 4, which makes "Font Size" 5.
// Moving a declaration means moving its entry here.
enum SystemFontLocals {
    ResolutionLocal = 0,
    FullCharsetLocal,
    ControlCharactersLocal,
    DynamicTextureLocal,
    CurrentFontLocal,
    FontSizeLocal,
};
// This is an entry of the resolution list, not a number of pixels.
constexpr int Resolution512 = 4;
constexpr int NormalWeight = 400;
// Sixteen columns by 16 rows hold 256 characters, and by 8 rows they hold 128.
constexpr float GridColumns = 16.0f;
constexpr float FullCharsetRows = 16.0f;
constexpr float HalfCharsetRows = 8.0f;
constexpr const char* FallbackFace = "Arial";

// Has the manager draw an installed face into a new texture, then makes a font from that texture.
// Every early return comes before the outputs are written and before Success fires.
int CreateSystemFont(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OXFontManager* manager = FontManagerOf(block.Context());
    if (!manager)
        return BlockAccess::ContextError;
    const char* name = block.InputText(FontNameInput);
    // The face is a position in the list of installed faces, and -1 means that none was given.
    const int face = block.Input(SystemFontInput, -1);
    if (!name || face == -1)
        return BlockAccess::ParameterError;
    const int weight = block.Input(WeightInput, NormalWeight);
    const bool italic = block.BoolInput(ItalicInput, false);
    const bool underline = block.BoolInput(UnderlineInput, false);
    const int resolution = block.Local(ResolutionLocal, Resolution512);
    const bool fullCharset = block.BoolLocal(FullCharsetLocal, true);
    const bool controlCharacters = block.BoolLocal(ControlCharactersLocal, false);
    const bool dynamic = block.BoolLocal(DynamicTextureLocal, true);
    const int size = block.Local(FontSizeLocal, 0);
    OXTexture* texture = manager->CreateFontTexture(face, resolution, fullCharset, weight, italic, underline,
                                                    controlCharacters, dynamic, size);
    if (!texture)
        return BlockAccess::ParameterError;
    // The characters fill the whole texture, so the zone runs from the corner to its full width
    // and height.
    NuRect zone(0.0f, 0.0f, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    // The rows must follow the same fullCharset value that was given to CreateFontTexture, or the
    // cells cut here would not match the characters drawn there.
    const Nu2DVector grid(GridColumns, fullCharset ? FullCharsetRows : HalfCharsetRows);
    const int font = manager->CreateTextureFont(name, texture, &zone, &grid, 0, 0, DefaultSpaceSize);
    // Both outputs are written before Success fires, so blocks started by it find the new font and
    // texture.
    block.SetOutput(FontCreatedOutput, font);
    block.SetOutputObject(TextureCreatedOutput, texture);
    block.Fire(SuccessOutput);
    return BlockAccess::Done;
}

// The faces of "Font Name" as the manager filled them; null before.
const OXEnumStruct* InstalledFaces(OXContext* context)
{
    // A missing context, manager, list or name table gives null. FaceIndex turns that into -1 and
    // FallbackFaceIndex into 0, so the load functions need no test of their own.
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return nullptr;
    const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
    return faces && faces->Names ? faces : nullptr;
}

// The position of the face of that exact name; -1 when none has it.
int FaceIndex(const OXEnumStruct* faces, const char* name)
{
    // A null list or name skips the loop and ends in -1. Empty entries are passed over, so an
    // empty text matches nothing. The comparison is case-sensitive.
    for (int entry = 0; faces && name && entry < faces->Count; ++entry)
        if (faces->Names[entry] && faces->Names[entry][0] && std::strcmp(faces->Names[entry], name) == 0)
            return entry;
    return -1;
}

// The face that stands for "Arial": itself, else the first installed face
// the system gives as its metric-compatible equal, else the first face.
int FallbackFaceIndex(const OXEnumStruct* faces)
{
    const int named = FaceIndex(faces, FallbackFace);
    if (named >= 0)
        return named;
    // The callback is a plain function without captures, so the list and the result travel to it
    // through the data pointer.
    struct Search {
        const OXEnumStruct* Faces;
        int Found;
    } search{ faces, -1 };
    NuEnumFontSubstitutes(
        FallbackFace,
        [](const char* substitute, void* data) {
            auto* state = static_cast<Search*>(data);
            state->Found = FaceIndex(state->Faces, substitute);
            // The search has to stop at the first hit, since Found is overwritten on each call and
            // a later miss would reset it to -1.
            return state->Found < 0 ? 1 : 0;
        },
        &search);
    // The result is never negative, so callers can write it without a check. It is also 0 when
    // there is no list at all.
    return search.Found >= 0 ? search.Found : 0;
}

// Writes into the parameter that feeds the input. Without a source nothing is stored.
void WriteFace(OXParameter* source, int face)
{
    if (source)
        source->SetValue(&face, static_cast<int>(sizeof(face)));
}

// The length includes the closing zero, so the stored value can be read back as text. The name
// must not be null. It is kept because a face's position depends on which fonts a system has,
// while its name does not.
void KeepFaceName(OXBehavior& behavior, const char* name)
{
    behavior.SetLocalParameterValue(CurrentFontLocal, name, static_cast<int>(std::strlen(name)) + 1);
}

// Compositions of an older version typed the face as a "String".
void LoadFaceFromText(BlockAccess& block, OXParameterIn& input, OXParameter* source, const OXEnumStruct* faces)
{
    // The text is copied before the input is retyped. After the change the input is no longer a
    // "String", so the load callback takes the other path from then on.
    const std::string text = source ? ParameterText(source) : std::string();
    input.SetGUID(OXTYPE_FONTNAME, 1);
    if (source && !text.empty()) {
        const int face = FaceIndex(faces, text.c_str());
        if (face >= 0) {
            WriteFace(source, face);
            KeepFaceName(block.Behavior(), faces->Names[face]);
            return;
        }
    }
    // An unknown or empty text ends up here. The fallback face is selected but its name is not
    // stored as the current font, so the stored name does not claim a match that was not found.
    block.Context()->OutputToConsoleEx("Warning : '%s' font not found on this system !", text.c_str());
    WriteFace(source, FallbackFaceIndex(faces));
}

// Finds the face again from the name stored by KeepFaceName and writes its position on this
// system. A missing name takes the fallback without a warning, and an unknown one with a warning.
// The stored name is left alone in either case, so the wanted face can still be found on a system
// that has it.
void LoadFaceFromCurrentFont(BlockAccess& block, OXParameter* source, const OXEnumStruct* faces)
{
    const std::string current = ParameterText(block.Behavior().GetLocalParameter(CurrentFontLocal));
    if (current.empty()) {
        WriteFace(source, FallbackFaceIndex(faces));
        return;
    }
    const int face = FaceIndex(faces, current.c_str());
    if (face >= 0) {
        WriteFace(source, face);
        return;
    }
    block.Context()->OutputToConsoleEx("Warning : '%s' font not found on this system !", current.c_str());
    WriteFace(source, FallbackFaceIndex(faces));
}

// Keeps the face name and the face position in step. Creating or editing the block stores the name
// of the chosen face, and loading turns the stored name back into a position.
int CreateSystemFontCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const OXEnumStruct* faces = InstalledFaces(block.Context());
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
    case OXCB_EDITED: {
        const int face = block.Input(SystemFontInput, -1);
        // The position comes from a parameter and may be -1 or beyond the list, so it is checked
        // before the name is read.
        if (faces && face >= 0 && face < faces->Count && faces->Names[face])
            KeepFaceName(block.Behavior(), faces->Names[face]);
        break;
    }
    case OXCB_LOAD: {
        OXParameterIn* input = block.Behavior().GetInputParameter(SystemFontInput);
        if (!input || !block.Context())
            break;
        // The source may be null. It is found before the input's type is changed and is then
        // handed to either load function.
        OXParameter* source = input->ResolveSource();
        if (input->GetGUID() == OXTYPE_STRING)
            LoadFaceFromText(block, *input, source, faces);
        else
            LoadFaceFromCurrentFont(block, source, faces);
        break;
    }
    // The callback is registered for all messages, so those it has no use for arrive here and are
    // ignored.
    default:
        break;
    }
    return OX_OK;
}

// "Delete Font".
int DeleteFont(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    const int index = block.Input(0, -1);
    OXFontManager* manager = FontManagerOf(block.Context());
    // An index of -1 means that no font was given. The output fires whether or not anything was
    // deleted, so the chain of blocks goes on.
    if (index != -1 && manager)
        manager->DeleteFont(index);
    block.Fire(0);
    return BlockAccess::Done;
}

// "Set Font Properties".
enum FontPropertyInputs {
    // These positions follow the order declared in CreateSetFontPropertiesPrototype. The settings
    // callback also uses them to switch inputs on and off.
    FontInput = 0,
    SpaceInput,
    ScaleInput,
    ItalicOffsetInput,
    ColorInput,
    EndColorInput,
    ShadowColorInput,
    ShadowAngleInput,
    ShadowDistanceInput,
    ShadowSizeInput,
    LitMaterialInput,
};
enum FontPropertyLocals { FontPropertiesLocal = 0 };
constexpr float DefaultShadowDistance = 4.0f;
constexpr const char* ShadowDistanceName = "Shadow Distance";

// Packs the colour into one ARGB value. When the input cannot be read, the field keeps the colour
// the font already has.
void ReadPackedColor(const BlockAccess& block, int input, uint32_t& field)
{
    NuColor color;
    if (block.ReadInput(input, &color, static_cast<int>(sizeof(color))))
        field = color.ToARGB();
}

// Only a source of that name and of a float's size gives the distance.
float ShadowDistance(BlockAccess& block)
{
    // A source under another name leaves the distance at 4. The size test also matters for memory,
    // because the value is copied into a single float.
    OXParameterIn* input = block.Behavior().GetInputParameter(ShadowDistanceInput);
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    const char* name = source ? source->GetName() : nullptr;
    float distance = DefaultShadowDistance;
    if (name && std::strcmp(name, ShadowDistanceName) == 0 && source->GetDataSize() == static_cast<int>(sizeof(float)))
        source->GetValue(&distance, 1);
    return distance;
}

// Changes the font in place. Each property falls back to the font's present value, so an input
// that cannot be read leaves it as it is. An index without a font ends the block quietly.
int SetFontProperties(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXTextureFont* font = FontOf(FontManagerOf(block.Context()), block.Input(FontInput, 0));
    if (!font)
        return BlockAccess::Done;
    font->Space = block.Input(SpaceInput, font->Space);
    font->Scale = block.Input(ScaleInput, font->Scale);
    font->ItalicOffset = block.Input(ItalicOffsetInput, font->ItalicOffset);
    ReadPackedColor(block, ColorInput, font->Color);
    ReadPackedColor(block, EndColorInput, font->EndColor);
    ReadPackedColor(block, ShadowColorInput, font->ShadowColor);
    float angle = 0.0f;
    // The shadow moves just when an angle can be read, and the distance alone has no effect. At
    // 120 degrees and a distance of 4 the offset is (2, 3.46), which lies to the right and below,
    // as y grows downwards in flat text.
    if (block.ReadInput(ShadowAngleInput, &angle, static_cast<int>(sizeof(angle)))) {
        const float distance = ShadowDistance(block);
        font->ShadowOffset = Nu2DVector(-std::cos(angle) * distance, std::sin(angle) * distance);
    }
    font->ShadowSize = block.Input(ShadowSizeInput, font->ShadowSize);
    font->LitMaterial = block.Input(LitMaterialInput, font->LitMaterial);
    font->Properties = block.Local(FontPropertiesLocal, font->Properties);
    return BlockAccess::Done;
}

int SetFontPropertiesCallback(const OXBehaviorContext& context)
{
    // The inputs depend on nothing but the setting, so they need an update just when the block is
    // created or the setting is edited.
    if (context.CallbackMessage != BlockCreateMessage && context.CallbackMessage != OXCB_SETTINGSEDITED)
        return OX_OK;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const uint32_t properties = block.Local(FontPropertiesLocal, 0u);
    const int shadow = (properties & FONT_SHADOW) ? 1 : 0;
    behavior.EnableInputParameter(EndColorInput, (properties & FONT_GRADIENT) ? 1 : 0);
    // The four shadow inputs go on and off together with the shadow bit.
    for (const int input : { ShadowColorInput, ShadowAngleInput, ShadowDistanceInput, ShadowSizeInput })
        behavior.EnableInputParameter(input, shadow);
    behavior.EnableInputParameter(LitMaterialInput, (properties & FONT_LIGHTING) ? 1 : 0);
    // Lit glyphs get normals instead of vertex colours, so neither colour input would have an
    // effect. This must come after the gradient line above, which may have switched the end colour
    // on. With lighting off, that line's choice for the end colour stands.
    if (properties & FONT_LIGHTING) {
        behavior.EnableInputParameter(ColorInput, 0);
        behavior.EnableInputParameter(EndColorInput, 0);
    } else {
        behavior.EnableInputParameter(ColorInput, 1);
    }
    return OX_OK;
}

} // namespace

OXERROR CreateCreateFontPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Create Font", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Font Name", OXTYPE_STRING, "MyFont");
        prototype.DeclareInParameter("Font Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Horizontal/Vertical Character Number", OXTYPE_2DVECTOR, "16,8");
        prototype.DeclareInParameter("Proportionnal", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Font Bounds", OXTYPE_RECT, "(0,0),(0,0)");
        prototype.DeclareInParameter("First Character", OXTYPE_INT, "0");
        // The one setting of this block, and so number 0, as SpaceSizeLocal expects.
        prototype.DeclareSetting("Space Size", OXTYPE_PERCENTAGE, "30");
        prototype.DeclareOutParameter("Font", OXTYPE_FONTTYPE);
        prototype.SetBehaviorFlags(0x4000200);
        prototype.SetFunction(CreateFont);
    });
}

OXERROR CreateCreateSystemFontPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Create System Font", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Success");
        prototype.DeclareOutput("Error");
        prototype.DeclareInParameter("Font Name", OXTYPE_STRING, "My Font");
        prototype.DeclareInParameter("System Font Name", OXTYPE_FONTNAME, "Arial");
        prototype.DeclareInParameter("Font Weight", OXTYPE_FONTWEIGHT, "NORMAL");
        prototype.DeclareInParameter("Italic", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Underline", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Font Created", OXTYPE_FONTTYPE);
        prototype.DeclareOutParameter("Texture Created", OXTYPE_TEXTURE);
        prototype.DeclareSetting("Texture Resolution", OXTYPE_FONTRESOLUTION, "512x512");
        prototype.DeclareSetting("Full Charset", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Render Control Characters", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Dynamic Texture", OXTYPE_BOOL, "TRUE");
        // Filled by the callback with the name of the chosen face. It must stay between "Dynamic
        // Texture" and "Font Size", because the locals are read by number.
        prototype.DeclareLocalParameter("Current Font", OXTYPE_STRING);
        prototype.DeclareSetting("Font Size", OXTYPE_INT, "0");
        prototype.SetFunction(CreateSystemFont);
        // Without this callback the face would be restored by its position alone, which can mean
        // another font on another system.
        prototype.SetBehaviorCallbackFct(CreateSystemFontCallback, AllCallbackMessages);
    });
}

OXERROR CreateDeleteFontPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Delete Font", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Font", OXTYPE_FONTTYPE);
        prototype.SetFunction(DeleteFont);
    });
}

OXERROR CreateSetFontPropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Font Properties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Font", OXTYPE_FONTTYPE);
        prototype.DeclareInParameter("Space", OXTYPE_2DVECTOR, "0,0");
        prototype.DeclareInParameter("Scale", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareInParameter("Italic Offset", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,255,255,255");
        prototype.DeclareInParameter("End Color", OXTYPE_COLOR, "0,0,0,255");
        prototype.DeclareInParameter("Shadow Color", OXTYPE_COLOR, "0,0,0,128");
        prototype.DeclareInParameter("Shadow Angle", OXTYPE_ANGLE, "0:120");
        // The parameter's name and float type are what ShadowDistance tests for, so renaming it
        // here without changing ShadowDistanceName would leave the distance at its default.
        prototype.DeclareInParameter("Shadow Distance", OXTYPE_FLOAT, "4");
        prototype.DeclareInParameter("Shadow Size", OXTYPE_2DVECTOR, "1,1");
        prototype.DeclareInParameter("Lit Material", OXTYPE_MATERIAL);
        // Holds the bits that are copied whole into the font's Properties and that decide which
        // inputs the callback shows.
        prototype.DeclareSetting("Font Properties", FONT_PROPERTIES_GUID);
        prototype.SetFunction(SetFontProperties);
        prototype.SetBehaviorCallbackFct(SetFontPropertiesCallback, AllCallbackMessages);
    });
}
