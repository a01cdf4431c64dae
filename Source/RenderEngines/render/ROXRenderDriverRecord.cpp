/*
 * Builds the table through which the render manager numbers and describes its drivers.
 * NumberRenderDrivers counts the drivers of all rasterizers, sizes the table once, and fills it in
 * two passes so that hardware drivers get the lowest indexes. Each record keeps pointers to its
 * rasterizer and driver, and FillRenderDriverRecord copies the driver's capabilities beside them.
 * It can be run again on a record whose driver had not finished reporting them.
 */
#include "ROXRenderDriverRecord.h"

#include "OXRasterizer.h"
#include "OXRasterizerDriver.h"

#include <cstring>

namespace {

constexpr const char* NullDriverText = "NULL Rasterizer";

void CopyText(char (&destination)[ROXRenderDriverRecord::TextLength], const char* source)
{
    // A null source gives an empty text. strncpy writes no terminator when the source fills the
    // 511 characters, so the last byte is set by hand.
    std::strncpy(destination, source ? source : "", ROXRenderDriverRecord::TextLength - 1);
    destination[ROXRenderDriverRecord::TextLength - 1] = '\0';
}

void FillNullDriverRecord(ROXRenderDriverRecord& record)
{
    CopyText(record.Description, NullDriverText);
    CopyText(record.Name, NullDriverText);
    record.Filled = 1;
    record.IsHardware = 0;
    record.DisplayModes.Clear();
    record.DisplayModes.PushBack(OXDisplayMode{640, 480, 32, 60});
    record.Caps2D.Caps = 7;
}

bool IsHardwareDriver(OXRasterizerDriver* driver) { return driver && driver->m_Hardware; }

} // namespace

void FillRenderDriverRecord(ROXRenderDriverRecord& record)
{
    OXRasterizerDriver* driver = record.Driver;
    if (!driver) {
        FillNullDriverRecord(record);
        return;
    }
    // Stays 0 while the driver's capabilities are not up to date, which makes
    // GetRenderDriverDescription fill the record again.
    record.Filled = driver->m_CapsUpToDate;
    CopyText(record.Description, driver->m_Desc.CStr());
    CopyText(record.Name, driver->m_Desc.CStr());
    record.IsHardware = driver->m_Hardware;
    record.Caps3D = driver->m_3DCaps;
    record.RasterizerCaps = driver->m_RasterizerCaps;
    record.Caps2D = driver->m_2DCaps;
    // Emptied first, because the loop appends and a second filling would list every format twice.
    record.TextureFormats.Clear();
    for (const OXTextureDesc& format : driver->m_TextureFormats)
        record.TextureFormats.PushBack(format.Format);
    record.DisplayModes = driver->m_DisplayModes;
}

void NumberRenderDrivers(const XArray<OXRasterizer*>& rasterizers, XClassArray<ROXRenderDriverRecord>& records)
{
    int total = 0;
    for (OXRasterizer* rasterizer : rasterizers)
        total += rasterizer->GetDriverCount();
    // A fresh block, so every record starts zeroed.
    records.Reserve(0);
    records.Resize(total);
    int next = 0;
    // With drivers software, hardware in one rasterizer and hardware in the next, the indexes
    // become 1 hardware, 2 hardware and then the software one, counted from 0 as 0, 1, 2.
    for (const bool hardwarePass : {true, false})
        for (OXRasterizer* rasterizer : rasterizers)
            for (int index = 0; index < rasterizer->GetDriverCount() && next < total; ++index) {
                OXRasterizerDriver* driver = rasterizer->GetDriver(index);
                if (IsHardwareDriver(driver) != hardwarePass)
                    continue;
                ROXRenderDriverRecord& record = records[next];
                record.DriverIndex = next++;
                record.Rasterizer = rasterizer;
                record.Driver = driver;
                FillRenderDriverRecord(record);
            }
}
