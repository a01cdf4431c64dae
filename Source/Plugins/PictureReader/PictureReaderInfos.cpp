/*
 * Builds the plug-in infos from a fixed table and hands out pointers into one shared array.
 */
#include "PictureReaderInfos.h"

#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"

namespace {

constexpr const char* Author = "Lumivore";
// The rows follow the reader index constants: TgaReaderIndex is 1, so Targa is the second row.
constexpr PluginInfoFields InfoRecords[PictureReaderCount] = {
    { OXGUID(0x614A243F, 0x437B3343), "Windows Bitmap", Author, "Windows Bitmap", OX_PLUGIN_BITMAPREADER, nullptr,
      nullptr, "Bmp" },
    { OXGUID(0xBCA97223, 0x48578BCA), "Truevision Targa", Author, "Targa", OX_PLUGIN_BITMAPREADER, nullptr, nullptr,
      "Tga" },
    { OXGUID(0x585C7216, 0x33302657), "ZSoft PCX", Author, "PCX", OX_PLUGIN_BITMAPREADER, nullptr, nullptr, "Pcx" },
};

// Built once, when the library is loaded.
struct PictureInfos
{
    PictureInfos()
    {
        for (int index = 0; index < PictureReaderCount; ++index)
            FillPluginInfo(Infos[index], InfoRecords[index]);
    }
    OXPluginInfo Infos[PictureReaderCount];
};

PictureInfos& Infos()
{
    // Filled on the first call and kept until the program ends; callers get pointers into it and
    // must not free them.
    static PictureInfos infos;
    return infos;
}

} // namespace

OXPluginInfo* PictureReaderInfo(int index)
{
    if (index < 0 || index >= PictureReaderCount)
        return nullptr;
    return &Infos().Infos[index];
}
