/*
 * Checks how rasterizer drivers are numbered into records and how a single record is filled. A
 * small fake rasterizer supplies named drivers, NumberRenderDrivers sorts them across rasterizers,
 * and FillRenderDriverRecord is also called directly for a missing driver and for an overlong
 * description.
 */
#include "OXRasterizer.h"
#include "OXRasterizerDriver.h"
#include "ROXRenderDriverRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A rasterizer with a software driver listed before a hardware one.
class TwoDriverRasterizer : public OXRasterizer
{
public:
    explicit TwoDriverRasterizer(const std::string& name)
    {
        // The software driver is pushed first, so hardware coming first in the records can only be
        // the work of the numbering.
        for (const bool hardware : {false, true}) {
            OXRasterizerDriver* driver = new OXRasterizerDriver;
            driver->m_Owner = this;
            driver->m_Hardware = hardware ? 1 : 0;
            driver->m_CapsUpToDate = 1;
            driver->m_Desc = (name + (hardware ? " hardware" : " software")).c_str();
            driver->m_DisplayModes.PushBack(OXDisplayMode{800, 600, 32, 75});
            m_Drivers.PushBack(driver);
        }
    }
};

TEST(ROXRenderDriverRecordTest, HardwareDriversComeFirstInRasterizerOrder)
{
    TwoDriverRasterizer first("first");
    TwoDriverRasterizer second("second");
    XArray<OXRasterizer*> rasterizers;
    rasterizers.PushBack(&first);
    rasterizers.PushBack(&second);
    XClassArray<ROXRenderDriverRecord> records;
    NumberRenderDrivers(rasterizers, records);

    ASSERT_EQ(records.Size(), 4);
    // Hardware drivers of both rasterizers come before any software one, and within each group the
    // order of the rasterizers is kept. DriverIndex is the position in this final list, not in the
    // rasterizer.
    const char* expected[] = {"first hardware", "second hardware", "first software", "second software"};
    OXRasterizer* owners[] = {&first, &second, &first, &second};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(records[index].Description, expected[index]);
        EXPECT_STREQ(records[index].Name, expected[index]);
        EXPECT_EQ(records[index].DriverIndex, index);
        EXPECT_EQ(records[index].Rasterizer, owners[index]);
        EXPECT_EQ(records[index].IsHardware, index < 2 ? 1 : 0);
        EXPECT_EQ(records[index].Filled, 1);
        ASSERT_EQ(records[index].DisplayModes.Size(), 1);
        EXPECT_EQ(records[index].DisplayModes[0].RefreshRate, 75);
    }
}

TEST(ROXRenderDriverRecordTest, MissingDriverStandsForTheNullRasterizer)
{
    ROXRenderDriverRecord record;
    // The record has no driver set, so it gets a built-in description and one display mode instead
    // of being left unfilled.
    FillRenderDriverRecord(record);
    EXPECT_STREQ(record.Description, "NULL Rasterizer");
    EXPECT_EQ(record.Filled, 1);
    EXPECT_EQ(record.IsHardware, 0);
    ASSERT_EQ(record.DisplayModes.Size(), 1);
    EXPECT_EQ(record.DisplayModes[0].Width, 640);
    EXPECT_EQ(record.DisplayModes[0].RefreshRate, 60);
    EXPECT_EQ(record.Caps2D.Caps, 7u);
}

TEST(ROXRenderDriverRecordTest, LongDescriptionsAreCut)
{
    OXRasterizerDriver driver;
    // Of 700 characters 511 remain, followed by the terminating zero that lets the result be read
    // as a C string.
    driver.m_Desc = std::string(700, 'd').c_str();
    ROXRenderDriverRecord record;
    record.Driver = &driver;
    FillRenderDriverRecord(record);
    EXPECT_EQ(std::string(record.Description).size(), 511u);
}

} // namespace
