#include "tests/translated_bios/machine_leaves.h"

#include <gtest/gtest.h>

#include "runtime/core/device_table.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/snapshot_codec.h"

namespace biostest {

MachineCounts MachineCounts::now()
{
    return {psx_get_cycle_count(),
            g_irq_check.fast_none_exits,
            g_irq_check.fast_sr_exits,
            psx_irq_full_check_entries(),
            psx_interrupt_total_checks(),
            g_irq_deliver_count,
            g_vblank_deliver_count,
            g_mmio_access_count,
            g_guest_store_count,
            g_dispatch_static_hits};
}

MachineLeaves machine_leaves(BiosMachine& m, const MachineCounts& before, End end)
{
    MachineLeaves out;
    const MachineCounts after = MachineCounts::now();
    out.moved = {after.cycles - before.cycles,
                 after.fast_none - before.fast_none,
                 after.fast_sr - before.fast_sr,
                 after.full_checks - before.full_checks,
                 after.total_checks - before.total_checks,
                 after.deliveries - before.deliveries,
                 after.vblanks - before.vblanks,
                 after.io - before.io,
                 after.stores - before.stores,
                 after.hits - before.hits};
    out.end = end;
    out.frames = m.frames_run();
    for (const Dispatch& d : m.dispatches())
        out.log.push_back(d.pc);
    const PsxDeviceTable& table = psx_device_table();
    for (u32 i = 0; i < table.count; ++i) {
        const PsxDevice& row = table.entries[i];
        if (row.snapshot == nullptr)
            continue;
        std::vector<u8> bytes(snapshot_section_bytes(row.snapshot, m.ctx));
        EXPECT_TRUE(snapshot_section_write(row.snapshot, bytes.data(), bytes.size(), m.ctx)) << row.name;
        out.sections.push_back(std::move(bytes));
        out.section_names.push_back(row.name);
    }
    return out;
}

void expect_same_leaves(const MachineLeaves& a, const MachineLeaves& b)
{
    ASSERT_EQ(a.section_names, b.section_names);
    for (size_t i = 0; i < a.sections.size(); ++i)
        EXPECT_TRUE(a.sections[i] == b.sections[i]) << "snapshot section " << a.section_names[i];
    EXPECT_EQ(a.moved.cycles, b.moved.cycles);
    EXPECT_EQ(a.moved.fast_none, b.moved.fast_none);
    EXPECT_EQ(a.moved.fast_sr, b.moved.fast_sr);
    EXPECT_EQ(a.moved.full_checks, b.moved.full_checks);
    EXPECT_EQ(a.moved.total_checks, b.moved.total_checks);
    EXPECT_EQ(a.moved.deliveries, b.moved.deliveries);
    EXPECT_EQ(a.moved.vblanks, b.moved.vblanks);
    EXPECT_EQ(a.moved.io, b.moved.io);
    EXPECT_EQ(a.moved.stores, b.moved.stores);
    EXPECT_EQ(a.moved.hits, b.moved.hits);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(to_string(a.end), to_string(b.end));
    EXPECT_EQ(a.log, b.log);
}

} // namespace biostest
