/*
 * Starts and closes a bare OXRasterizer and fills a record with that pair of functions, so the
 * built-in rasterizer is driven through the same kind of record as a plug-in.
 */
#include "OXNullRasterizer.h"

#include "OXRasterizer.h"

OXRasterizer* StartNullRasterizer(void* mainWindow)
{
    OXRasterizer* rasterizer = new OXRasterizer;
    if (!rasterizer->Start(mainWindow)) {
        delete rasterizer;
        return nullptr;
    }
    return rasterizer;
}

void CloseNullRasterizer(OXRasterizer* rasterizer)
{
    if (!rasterizer)
        return;
    rasterizer->Close();
    delete rasterizer;
}

void FillNullRasterizerInfo(OXRasterizerInfo& info)
{
    info.DllName = "";
    info.Description = "NULL Rasterizer";
    info.LibraryHandle = nullptr;
    info.StartFunction = StartNullRasterizer;
    info.CloseFunction = CloseNullRasterizer;
}
