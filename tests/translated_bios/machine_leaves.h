// What a run of the BIOS machine leaves, for the tests that require two ways of running the
// same guest (passes counted or run one by one) to leave exactly the same: every snapshot
// section and the machine's counts (tests/support/machine_compare.h), the frames the machine
// ran, the dispatch log and how the run ended.
#pragma once

#include <vector>

#include "tests/support/machine_compare.h"
#include "tests/translated_bios/bios_machine.h"

namespace biostest {

using test_support::MachineCounts;

struct MachineLeaves {
    test_support::MachineSections sections;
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
