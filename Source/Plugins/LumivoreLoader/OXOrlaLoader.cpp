/*
 * Offers one model reader to the engine's plugin manager under four file kinds. The exported
 * functions hand out the plugin descriptions and create the reader; Load and Save then each borrow
 * an OXFile from the context, let it do the work and give it back before returning its result. The
 * descriptions sit in one static table built when the library loads, and both GetInfo and
 * OXGetPluginInfo return pointers into it.
 */
#include "OXOrlaLoader.h"

#include <cstdio>
#include <cstring>

#include "OXContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"

namespace {

constexpr int InfoCount = 4;
// Loads and saves files.
constexpr int LoaderFlags = 0x1 | OX_READER_CANSAVE;
constexpr uint32_t SaveAllFlags = 0xFFFFFFFFu;

constexpr const char* Author = "Lumivore";
// The order matters: OXGetPluginInfo serves the entries by index, and entry 0 is the one GetInfo
// returns.
constexpr PluginInfoFields InfoRecords[InfoCount] = {
    { OXGUID(0x6B013E56, 0x64BA597E), "Lumivore Composition", Author, "Lumivore Plugin (Compositions)",
      OX_PLUGIN_MODELREADER, nullptr, nullptr, "Olc" },
    { OXGUID(0x6117625E, 0x247C3CF2), "Lumivore Object", Author, "Lumivore Plugin (Object)", OX_PLUGIN_MODELREADER,
      nullptr, nullptr, "Olo" },
    { OXGUID(0x54CB32FD, 0x17E8715D), "Lumivore Behaviors Graph/Script", Author,
      "Lumivore Plugin (Behaviors Graph/Script)", OX_PLUGIN_MODELREADER, nullptr, nullptr, "Ols" },
    { OXGUID(0x28371AAB, 0x6F1A4498), "Lumivore Player", Author, "Lumivore Plugin (Player)", OX_PLUGIN_MODELREADER,
      nullptr, nullptr, "Olv" },
};

// Built once, when the library is loaded.
struct LoaderInfos
{
    LoaderInfos()
    {
        for (int index = 0; index < InfoCount; ++index)
            FillPluginInfo(Infos[index], InfoRecords[index]);
    }
    OXPluginInfo Infos[InfoCount];
};

LoaderInfos loaderInfos;

bool StartsWithMagic(const char* fileName)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file)
        return false;
    char magic[OXFileMagicCheckedLength];
    const size_t read = std::fread(magic, 1, sizeof(magic), file);
    std::fclose(file);
    // The length is compared first, so a file shorter than the magic fails before memcmp can look
    // at bytes that were never read.
    return read == sizeof(magic) && std::memcmp(magic, OXFileMagic, sizeof(magic)) == 0;
}

} // namespace

// Pairs with the new in OXGetReader, so the reader must come from the heap and must not be used
// after this call.
void OXOrlaLoader::Release() { delete this; }

// One reader serves all four extensions and names itself by the first.
OXPluginInfo* OXOrlaLoader::GetInfo() { return &loaderInfos.Infos[0]; }

int OXOrlaLoader::GetReaderFlags() { return LoaderFlags; }

OXERROR OXOrlaLoader::Load(OXContext* context, const char* fileName, OXObjectArray* list, OX_LOAD_FLAGS flags,
                           OXCharacter* character)
{
    if (!list)
        return OXERR_INVALIDPARAMETER;
    // A missing context or name gives the same error as a wrong magic. Checking here means no
    // OXFile is created for a foreign file.
    if (!context || !fileName || !StartsWithMagic(fileName))
        return OXERR_INVALIDFILE;
    OXFile* file = context->CreateOXFile();
    if (!file)
        return OXERR_OUTOFMEMORY;
    const OXERROR result = file->Load(fileName, list, flags);
    if (result == OX_OK)
        file->UpdateAndApplyAnimationsTo(character);
    context->DeleteOXFile(file);
    return result;
}

// The caller's save flags are not read; SaveAllFlags is used throughout.
OXERROR OXOrlaLoader::Save(OXContext* context, const char* fileName, OXObjectArray* list, uint32_t)
{
    if (!list)
        return OXERR_INVALIDPARAMETER;
    if (!context)
        return OXERR_INVALIDPARAMETER;
    OXFile* file = context->CreateOXFile();
    if (!file)
        return OXERR_OUTOFMEMORY;
    // A save that could not start has ended already; going on would write
    // nothing and run the managers' end of save twice.
    OXERROR result = file->StartSave(fileName, SaveAllFlags);
    if (result == OX_OK) {
        file->SaveObjects(list, SaveAllFlags);
        result = file->EndSave();
    }
    context->DeleteOXFile(file);
    return result;
}

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return InfoCount; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    if (index < 0 || index >= InfoCount)
        return nullptr;
    return &loaderInfos.Infos[index];
}

// The index is ignored, as the same class serves the four entries.
extern "C" __attribute__((visibility("default"))) OXDataReader* OXGetReader(int) { return new OXOrlaLoader; }
