// For the tests that require two ways of running the same guest (its passes counted or run
// one by one) to leave exactly the same machine: every snapshot section of the device table
// (CPU, RAM, scratchpad, clock, code pages, cache tags and every device) and the machine's
// counts (the clock, the interrupt checks' fast exits and full checks, deliveries and
// vertical blanks delivered, I/O accesses, stores and dispatches: the table's rows and the
// kernel call vectors' stubs run).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/device_table.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/support/snapshot_support.h"

namespace test_support {

struct MachineCounts {
    u64 cycles, fast_none, fast_sr, full_checks, total_checks, deliveries, vblanks, io, stores, hits;

    static MachineCounts now()
    {
        return {psx_get_cycle_count(),  g_irq_check.fast_none_exits, g_irq_check.fast_sr_exits, psx_irq_full_check_entries(),
                psx_interrupt_total_checks(), g_irq_deliver_count,   g_vblank_deliver_count,    g_mmio_access_count,
                g_guest_store_count,    g_dispatch_static_hits + g_dispatch_call_stub_runs};
    }
    // What moved from `before` to now.
    static MachineCounts since(const MachineCounts& before)
    {
        const MachineCounts n = now();
        return {n.cycles - before.cycles,   n.fast_none - before.fast_none,
                n.fast_sr - before.fast_sr, n.full_checks - before.full_checks,
                n.total_checks - before.total_checks, n.deliveries - before.deliveries,
                n.vblanks - before.vblanks, n.io - before.io,
                n.stores - before.stores,   n.hits - before.hits};
    }
};

inline void expect_same_counts(const MachineCounts& a, const MachineCounts& b)
{
    EXPECT_EQ(a.cycles, b.cycles);
    EXPECT_EQ(a.fast_none, b.fast_none);
    EXPECT_EQ(a.fast_sr, b.fast_sr);
    EXPECT_EQ(a.full_checks, b.full_checks);
    EXPECT_EQ(a.total_checks, b.total_checks);
    EXPECT_EQ(a.deliveries, b.deliveries);
    EXPECT_EQ(a.vblanks, b.vblanks);
    EXPECT_EQ(a.io, b.io);
    EXPECT_EQ(a.stores, b.stores);
    EXPECT_EQ(a.hits, b.hits);
}

// Every section of the device table as it writes now, by name.
struct MachineSections {
    std::vector<std::vector<u8>> bodies;
    std::vector<std::string> names;
};

inline MachineSections machine_sections(CPUState* cpu)
{
    MachineSections out;
    const PsxDeviceTable& table = psx_device_table();
    for (u32 i = 0; i < table.count; ++i) {
        const PsxDevice& row = table.entries[i];
        if (row.snapshot == nullptr)
            continue;
        out.bodies.push_back(section_body(row.snapshot, cpu));
        out.names.push_back(row.name);
    }
    return out;
}

inline void expect_same_sections(const MachineSections& a, const MachineSections& b)
{
    ASSERT_EQ(a.names, b.names);
    for (size_t i = 0; i < a.bodies.size(); ++i)
        EXPECT_TRUE(a.bodies[i] == b.bodies[i]) << "snapshot section " << a.names[i];
}

} // namespace test_support
