// The device table's decode: every I/O address reaches the entry whose range holds it, and
// the gaps between ranges (inside a 16-byte block too) reach none; a registered row takes
// its slot's place in the decode and the service, and a double's row gives it back.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"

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
// root counters, the vertical blank, the SPU's sample event (the interrupt controller's row
// beside the SPU's registers).
TEST(DeviceTable, DevicesAdvanceInServiceOrder)
{
    const PsxDeviceTable t = psx_device_entries();
    std::string order;
    for (u32 i = 0; i < t.count; ++i)
        if (t.entries[i].advance)
            order += std::string(order.empty() ? "" : " ") + t.entries[i].name;
    EXPECT_EQ(order, "sio cdrom dma timers interrupts spu sample");
}

// A double of the MDEC slot that decodes, advances and counts events of its own.
u32 s_moved = 0;
u32 wide_read(u32 p)
{
    return p ^ 0x5A5A5A5A;
}
void wide_advance(u32 cycles)
{
    s_moved += cycles;
}
u32 wide_event()
{
    return 77;
}
bool wide_may_lag()
{
    return true;
}
void no_reset() {}

PsxDevice& slot_of(const char* name)
{
    PsxDevice* rows = psx_device_rows();
    u32 i = 0;
    while (std::strcmp(rows[i].name, name) != 0)
        ++i;
    return rows[i];
}

std::string service_order()
{
    const PsxDeviceService& s = g_psx_device_service;
    std::string order;
    for (u32 i = 0; i < s.advance_count; ++i)
        for (u32 d = 0; d < psx_device_entries().count; ++d)
            if (psx_device_entries().entries[d].advance == s.advance[i])
                order += std::string(order.empty() ? "" : " ") + psx_device_entries().entries[d].name;
    return order;
}

TEST(DeviceTable, ARegisteredRowTakesItsSlotInTheDecodeAndTheServiceUntilItsDoubleEnds)
{
    const PsxDevice before = psx_device_row("mdec");
    const u32 events_before = g_psx_device_service.event_count;
    const u32 lag_before = g_psx_device_service.may_lag_count;
    slot_of("mdec").reset = no_reset;  // as machine state's columns would stand
    {
        const PsxDeviceRegistration wide(PsxDevice{.name = "mdec",
                                                   .ranges = {{0x1F801820, 0x1F80182F}, {0x1F801830, 0x1F80183F}},
                                                   .read = {nullptr, nullptr, wide_read},
                                                   .advance = wide_advance,
                                                   .cycles_to_event = wide_event,
                                                   .may_lag = wide_may_lag});
        for (u32 a : {0x1F801828u, 0x1F80183Cu}) {
            const PsxDevice* d = psx_device_at(a);
            ASSERT_NE(d, nullptr) << std::hex << a;
            EXPECT_STREQ(d->name, "mdec");
            EXPECT_EQ(d->read[2](a), a ^ 0x5A5A5A5A);
        }
        EXPECT_EQ(service_order(), "sio cdrom dma timers interrupts mdec spu sample") << "advanced in its slot's place";
        EXPECT_EQ(g_psx_device_service.event_count, events_before + 1);
        EXPECT_EQ(g_psx_device_service.may_lag_count, lag_before + 1);
        EXPECT_EQ(psx_device_row("mdec").reset, no_reset) << "the slot keeps machine state's columns";
    }
    const PsxDevice after = psx_device_row("mdec");
    EXPECT_EQ(after.read[2], before.read[2]);
    EXPECT_EQ(after.ranges[0].last, before.ranges[0].last);
    EXPECT_EQ(psx_device_at(0x1F80183C), nullptr) << "the double's second range went with it";
    EXPECT_EQ(service_order(), "sio cdrom dma timers interrupts spu sample");
    EXPECT_EQ(g_psx_device_service.event_count, events_before);
    EXPECT_EQ(g_psx_device_service.may_lag_count, lag_before);
    slot_of("mdec").reset = before.reset;
}

// The service's columns say which event counts count down and which advances a step short of
// their events leaves out: the machine's root counters, vertical blank and SPU sample event
// count down, and the sample event's advance, which acts only at its event, ends the service
// order. A row whose advance says it acts at its event but whose count does not count down,
// or that comes before an advance that does not, has its advance made at every step.
TEST(DeviceTable, TheServiceKnowsWhichCountsCountDownAndWhichAdvancesActAtTheirEvent)
{
    auto name_of_event = [](u32 e) -> std::string {
        for (u32 d = 0; d < psx_device_entries().count; ++d)
            if (psx_device_entries().entries[d].cycles_to_event == g_psx_device_service.cycles_to_event[e])
                return psx_device_entries().entries[d].name;
        return "?";
    };
    auto columns = [&name_of_event] {
        const PsxDeviceService& s = g_psx_device_service;
        std::string out = "asked:";
        for (u32 j = 0; j < s.asked_count; ++j) {
            out += " " + name_of_event(s.asked_events[j]);
            EXPECT_EQ(s.event_counts_down[s.asked_events[j]], nullptr);
        }
        out += "; counted:";
        for (u32 j = 0; j < s.counted_count; ++j) {
            out += " " + name_of_event(s.counted_events[j]);
            EXPECT_NE(s.event_counts_down[s.counted_events[j]], nullptr);
        }
        out += "; left out:";
        EXPECT_LE(s.advance_short_count, s.advance_count);
        for (u32 i = s.advance_short_count; i < s.advance_count; ++i) {
            const u32 e = s.short_events[i - s.advance_short_count];
            out += " " + name_of_event(e);
            for (u32 d = 0; d < psx_device_entries().count; ++d) {
                if (psx_device_entries().entries[d].cycles_to_event == s.cycles_to_event[e]) {
                    EXPECT_EQ(psx_device_entries().entries[d].advance, s.advance[i]) << "its own row's event";
                }
            }
        }
        EXPECT_EQ(s.asked_count + s.counted_count, s.event_count);
        return out;
    };
    EXPECT_EQ(columns(), "asked: sio cdrom dma; counted: timers interrupts spu sample; left out: spu sample");
    auto wide_counts_down = [] { return true; };
    {
        const PsxDeviceRegistration asked(PsxDevice{.name = "mdec",
                                                    .ranges = {kPsxNoRange, kPsxNoRange},
                                                    .advance = wide_advance,
                                                    .cycles_to_event = wide_event,
                                                    .advance_acts_at_event = true});
        EXPECT_EQ(columns(), "asked: sio cdrom dma mdec; counted: timers interrupts spu sample; left out: spu sample");
    }
    {
        const PsxDeviceRegistration counted(PsxDevice{.name = "mdec",
                                                      .ranges = {kPsxNoRange, kPsxNoRange},
                                                      .advance = wide_advance,
                                                      .cycles_to_event = wide_event,
                                                      .event_counts_down = wide_counts_down,
                                                      .advance_acts_at_event = true});
        EXPECT_EQ(columns(),
                  "asked: sio cdrom dma; counted: timers interrupts mdec spu sample; left out: mdec spu sample");
    }
    {
        // Before the sample event's, an advance made at every step: the sample event's alone.
        const PsxDeviceRegistration made(PsxDevice{.name = "mdec",
                                                   .ranges = {kPsxNoRange, kPsxNoRange},
                                                   .advance = wide_advance});
        EXPECT_EQ(columns(), "asked: sio cdrom dma; counted: timers interrupts spu sample; left out: spu sample");
        PsxDevice sample = psx_device_row("spu sample");
        sample.advance_acts_at_event = false;
        const PsxDeviceRegistration every_step(sample);
        EXPECT_EQ(columns(), "asked: sio cdrom dma; counted: timers interrupts spu sample; left out:");
    }
    EXPECT_EQ(columns(), "asked: sio cdrom dma; counted: timers interrupts spu sample; left out: spu sample");
}

// The one-row sync's usual shape, by slot: the slot's one advance when it comes before the
// interrupt controller's (its name), none of its own ("none": the controller's, which moves at
// every sync), or the long way ("walk"), for a row after the controller's; and which advance
// services the scheduled events.
TEST(DeviceTable, TheOneRowSyncKnowsEachSlotsUsualShape)
{
    auto shapes = [] {
        const PsxDeviceService& s = g_psx_device_service;
        auto name_of_advance = [&s](u32 i) -> std::string {
            for (u32 d = 0; d < psx_device_entries().count; ++d)
                if (psx_device_entries().entries[d].advance == s.advance[i])
                    return psx_device_entries().entries[d].name;
            return "?";
        };
        std::string out;
        for (u32 d = 0; d < psx_device_entries().count; ++d) {
            const u8 first = s.slot_advance_first[d];
            const std::string shape = first == kPsxNoOwnAdvance ? "none"
                                      : first == kPsxNoRow      ? "walk"
                                                                : name_of_advance(first);
            if (psx_device_entries().entries[d].advance != nullptr)
                out += std::string(out.empty() ? "" : " ") + psx_device_entries().entries[d].name + ":" + shape;
        }
        out += "; every: ";
        out += s.every_sync_advance == kPsxNoRow ? "-" : name_of_advance(s.every_sync_advance);
        out += "; servicing:";
        for (u32 i = 0; i < s.advance_count; ++i)
            if ((s.servicing_advances >> i) & 1)
                out += " " + name_of_advance(i);
        return out;
    };
    EXPECT_EQ(shapes(), "sio:sio cdrom:cdrom dma:dma timers:timers interrupts:none spu sample:walk; every: "
                        "interrupts; servicing: interrupts");
    EXPECT_EQ(g_psx_device_service.slot_advance_first[0], kPsxNoOwnAdvance) << "a slot without a row";
    {
        // After the controller's advance: its sync walks the bits, in their order.
        const PsxDeviceRegistration after(PsxDevice{.name = "mdec",
                                                    .ranges = {kPsxNoRange, kPsxNoRange},
                                                    .advance = wide_advance});
        EXPECT_EQ(shapes(), "sio:sio cdrom:cdrom dma:dma timers:timers interrupts:none mdec:walk spu sample:walk; "
                            "every: interrupts; servicing: interrupts");
    }
    {
        // A second row that moves at every sync: no slot has the usual shape.
        PsxDevice every = psx_device_row("cdrom");
        every.moves_at_every_sync = true;
        const PsxDeviceRegistration two(every);
        EXPECT_EQ(shapes(), "sio:walk cdrom:walk dma:walk timers:walk interrupts:walk spu sample:walk; every: -; "
                            "servicing: interrupts");
    }
    EXPECT_EQ(shapes(), "sio:sio cdrom:cdrom dma:dma timers:timers interrupts:none spu sample:walk; every: "
                        "interrupts; servicing: interrupts");
}

TEST(DeviceTableDeathTest, ARowForNoSlotStopsTheProgram)
{
    EXPECT_DEATH(psx_device_register(PsxDevice{.name = "sio2", .ranges = {kPsxNoRange, kPsxNoRange}}),
                 "no slot for a device named 'sio2'");
}

} // namespace
