// What a run leaves in the whole machine, for the tests that require two ways of running the
// same guest (passes counted or run one by one) to leave exactly the same: every snapshot
// section of the device table (CPU, RAM, scratchpad, clock, code pages, cache tags and every
// device), the interrupt checks' fast exits and full checks, the deliveries and vertical
// blanks delivered, I/O accesses, stores and dispatches, the frames the machine ran, the
// dispatch log and how the run ended.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/psx_types.h"
#include "tests/translated_bios/bios_machine.h"

namespace biostest {

// The machine's counters at one moment.
struct MachineCounts {
    u64 cycles, fast_none, fast_sr, full_checks, total_checks, deliveries, vblanks, io, stores, hits;
    static MachineCounts now();
};

struct MachineLeaves {
    std::vector<std::vector<u8>> sections;
    std::vector<std::string> section_names;
    MachineCounts moved{};  // from the run's start to its end
    u32 frames = 0;
    End end = End::Left;
    std::vector<u32> log;
};

// What the run that began at `before` and ended with `end` left in m.
MachineLeaves machine_leaves(BiosMachine& m, const MachineCounts& before, End end);

// Every part of two runs' leaves equal (each difference a failure naming its part).
void expect_same_leaves(const MachineLeaves& a, const MachineLeaves& b);

} // namespace biostest
