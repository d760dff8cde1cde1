/*
 * Collects what a finished run left in its machine into one value, then compares two such values
 * part by part, using only the pc of each logged dispatch.
 */
#include "tests/translated_bios/machine_leaves.h"

#include <gtest/gtest.h>

namespace biostest {

MachineLeaves machine_leaves(BiosMachine& m, const MachineCounts& before, End end)
{
    MachineLeaves out;
    out.moved = MachineCounts::since(before);
    out.end = end;
    out.frames = m.frames_run();
    for (const Dispatch& d : m.dispatches())
        out.log.push_back(d.pc);
    out.sections = test_support::machine_sections(m.ctx);
    return out;
}

void expect_same_leaves(const MachineLeaves& a, const MachineLeaves& b)
{
    test_support::expect_same_sections(a.sections, b.sections);
    test_support::expect_same_counts(a.moved, b.moved);
    EXPECT_EQ(a.frames, b.frames);
    // Compared through to_string, so a failure shows text for both ends.
    EXPECT_EQ(to_string(a.end), to_string(b.end));
    EXPECT_EQ(a.log, b.log);
}

} // namespace biostest
