/*
 * Fills the font inputs in stages and reports the first one missing. The name and texture come
 * first because the default zone is built from the texture's size.
 */
#include "TextureFontInputs.h"

#include "BlockAccess.h"
#include "OXClassRegistry.h"
#include "OXTexture.h"

namespace BuildingBlocksShared {

TextureFontInputsRead ReadTextureFontInputs(const BlockAccess& block, TextureFontInputs& inputs)
{
    inputs.Name = block.InputText(FontNameInput);
    if (!inputs.Name)
        return TextureFontInputsRead::NoName;
    OXObject* object = block.ObjectInput(FontTextureInput);
    // The class test comes before the cast, so an object of another class ends as NoTexture.
    inputs.Texture = object && OXIsChildClassOf(object, OXCID_TEXTURE) ? dynamic_cast<OXTexture*>(object) : nullptr;
    if (!inputs.Texture)
        return TextureFontInputsRead::NoTexture;
    inputs.CharacterNumber = block.Input(CharacterNumberInput, Nu2DVector(16.0f, 8.0f));
    // The input says proportional and the field says fixed, hence the negation; the default true
    // gives Fixed = false.
    inputs.Fixed = !block.BoolInput(ProportionalInput, true);
    const NuRect whole(0.0f, 0.0f, static_cast<float>(inputs.Texture->GetWidth()),
                       static_cast<float>(inputs.Texture->GetHeight()));
    inputs.Bounds = block.Input(FontBoundsInput, whole);
    inputs.FirstCharacter = block.Input(FirstCharacterInput, 0);
    return TextureFontInputsRead::Ready;
}

} // namespace BuildingBlocksShared
