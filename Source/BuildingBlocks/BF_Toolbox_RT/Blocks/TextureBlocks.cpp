/*
 * Lists, preloads and converts textures for scripts. Two of the blocks walk the context's textures
 * through ForEachTexture and differ only in the visitor they pass: one appends slot file names to
 * a data array, the other moves textures into video memory and counts them. The third works on its
 * target texture alone, rewriting its pixels before saving them.
 */
#include "TextureBlocks.h"

#include <string>

#include "BlockAccess.h"
#include "NuDataPath.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXTexture.h"

namespace {

// Grey of the alpha byte in red, green and blue, with alpha 0.
constexpr uint32_t AlphaToGrey = 0x010101;

// Calls visit with a reference for each id that resolves to a texture. The count and the id list
// are fetched once before the loop, so a visitor should not create or delete textures.
template <class Visit>
void ForEachTexture(OXContext& context, Visit&& visit)
{
    const int count = context.GetObjectsCountByClassID(OXCID_TEXTURE);
    const OX_ID* ids = context.GetObjectsListByClassID(OXCID_TEXTURE);
    // A null list ends the loop at once, whatever the count says.
    for (int index = 0; ids && index < count; ++index) {
        // An id without an object gives null, which the cast passes on, so it is skipped like an
        // object of another class.
        if (OXTexture* texture = dynamic_cast<OXTexture*>(context.GetObjectA(ids[index])))
            visit(*texture);
    }
}

// Rows are appended to what the array already holds, and a file name used by several slots appears
// once for each. "Out" fires even without an array.
int RunListAllCurrentUsedTextures(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    if (OXDataArray* array = OXDataArray::Cast(block.ObjectInput(0))) {
        const bool videoOnly = block.BoolLocal(0, true);
        ForEachTexture(*block.Context(), [&](OXTexture& texture) {
            if (videoOnly && !texture.IsInVideoMemory())
                return;
            for (int slot = 0; slot < texture.GetSlotCount(); ++slot) {
                const char* name = texture.GetSlotFileName(slot);
                // InsertRow stands last in the condition, so a slot without a name adds no row.
                if (!name || !name[0] || !array->InsertRow(-1))
                    continue;
                const int row = array->GetRowCount() - 1;
                // A row whose first column does not take the text is removed again, leaving no
                // blank row behind.
                if (!array->SetElementStringValue(row, 0, name))
                    array->RemoveRow(row);
            }
        });
    }
    block.Fire(0);
    return BlockAccess::Done;
}

int RunPreloadTextures(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    int loaded = 0;
    ForEachTexture(*block.Context(), [&](OXTexture& texture) {
        // Counts only textures this run brought in: with ten textures, seven already in video
        // memory and two of the other three succeeding, the output is 2.
        if (!texture.IsInVideoMemory() && texture.SystemToVideoMemory(block.RenderContext(), 0))
            ++loaded;
    });
    block.SetOutput(0, loaded);
    block.Fire(0);
    return BlockAccess::Done;
}

// The slot converted is the slot saved: the current one.
int RunSaveAlpha(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXTexture* texture = dynamic_cast<OXTexture*>(block.TargetObject());
    if (!texture)
        return BlockAccess::ParameterError;
    // Works in place, so the texture loses its colours and its alpha. The shift leaves the alpha
    // byte alone and the factor repeats it three times: 0x80FF0000 gives 0x80, then 0x00808080.
    for (int y = 0; y < texture->GetHeight(); ++y) {
        for (int x = 0; x < texture->GetWidth(); ++x)
            texture->SetPixel(x, y, (texture->GetPixel(x, y) >> 24) * AlphaToGrey);
    }
    // Without a file name the texture is still converted, but nothing is written.
    if (const char* fileName = block.InputText(0))
        texture->SaveImage(NuDataPath::Resolve(fileName).c_str(), texture->GetCurrentSlot());
    block.Switch(0, 0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateListAllCurrentUsedTexturesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ListAllCurrentUsedTextures", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Array", OXTYPE_DATAARRAY);
        prototype.DeclareSetting("OnInVideoMemory", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunListAllCurrentUsedTextures);
    });
}

OXERROR CreatePreloadTexturesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_PreloadTextures", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("NumberOfTextures", OXTYPE_INT);
        prototype.SetFunction(RunPreloadTextures);
    });
}

OXERROR CreateSaveAlphaPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_SaveAlpha", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Filename", OXTYPE_STRING);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSaveAlpha);
    });
}
