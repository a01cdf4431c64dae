#include "PictureReaderInfos.h"

#include "OXPluginManager.h"

namespace {

struct InfoRecord
{
    OXGUID Guid;
    const char* Extension;
    const char* Description;
    const char* Summary;
};

constexpr InfoRecord InfoRecords[PictureReaderCount] = {
    { OXGUID(0x614A243F, 0x437B3343), "Bmp", "Windows Bitmap", "Windows Bitmap" },
    { OXGUID(0xBCA97223, 0x48578BCA), "Tga", "Truevision Targa", "Targa" },
    { OXGUID(0x585C7216, 0x33302657), "Pcx", "ZSoft PCX", "PCX" },
};

// Built once, when the library is loaded.
struct PictureInfos
{
    PictureInfos()
    {
        for (int index = 0; index < PictureReaderCount; ++index) {
            OXPluginInfo& info = Infos[index];
            info.Guid = InfoRecords[index].Guid;
            info.Extension = OXFileExtension(InfoRecords[index].Extension);
            info.Description = InfoRecords[index].Description;
            info.Author = "Lumivore";
            info.Summary = InfoRecords[index].Summary;
            info.Version = 1;
            info.Type = OX_PLUGIN_BITMAPREADER;
        }
    }
    OXPluginInfo Infos[PictureReaderCount];
};

PictureInfos& Infos()
{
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
