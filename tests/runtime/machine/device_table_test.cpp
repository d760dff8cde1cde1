// The device table's decode: every I/O address reaches the entry whose range holds it, and
// the gaps between ranges (inside a 16-byte block too) reach none.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/machine/device_table.h"

namespace {

struct DecodeCase {
    u32 address;
    const char* device;  // null: no device
};

TEST(DeviceTable, EachAddressDecodesToTheEntryWhoseRangeHoldsIt)
{
    const DecodeCase cases[] = {
        {0x1F801040, "sio"},    {0x1F80105F, "sio"},   {0x1F801060, nullptr}, {0x1F801080, "dma"},
        {0x1F8010FF, "dma"},    {0x1F801100, "timers"}, {0x1F80112F, "timers"}, {0x1F801130, nullptr},
        {0x1F801800, "cdrom"},  {0x1F801803, "cdrom"}, {0x1F801804, nullptr}, {0x1F801810, "gpu"},
        {0x1F801817, "gpu"},    {0x1F801818, nullptr}, {0x1F801820, "mdec"},  {0x1F801828, nullptr},
        {0x1F801C00, "spu"},    {0x1F801FFF, "spu"},   {0x1F801000, nullptr}, {0x1F802000, nullptr},
        {0x1F800FFF, nullptr},
    };
    for (const DecodeCase& c : cases) {
        const PsxDevice* d = psx_device_at(c.address);
        if (c.device == nullptr)
            EXPECT_EQ(d, nullptr) << std::hex << c.address;
        else {
            ASSERT_NE(d, nullptr) << std::hex << c.address;
            EXPECT_STREQ(d->name, c.device) << std::hex << c.address;
        }
    }
}

TEST(DeviceTable, NamesAreUniqueAndRangesDoNotOverlap)
{
    const PsxDeviceTable t = psx_device_entries();
    std::set<std::string> names;
    for (u32 i = 0; i < t.count; ++i) {
        EXPECT_TRUE(names.insert(t.entries[i].name).second) << t.entries[i].name;
        for (const PsxDeviceRange& r : t.entries[i].ranges)
            for (u32 a = r.first; r.first <= r.last && a <= r.last; ++a)
                ASSERT_EQ(psx_device_at(a), &t.entries[i]) << std::hex << a;
    }
}

// The service order the clock relies on: the serial port, the CD-ROM controller, DMA, the
// root counters, the vertical blank, the SPU's sample event.
TEST(DeviceTable, DevicesAdvanceInServiceOrder)
{
    const PsxDeviceTable t = psx_device_entries();
    std::string order;
    for (u32 i = 0; i < t.count; ++i)
        if (t.entries[i].advance)
            order += std::string(order.empty() ? "" : " ") + t.entries[i].name;
    EXPECT_EQ(order, "sio cdrom dma timers interrupts spu");
}

} // namespace
