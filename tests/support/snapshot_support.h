// Snapshot sections in tests: the body a section writes now.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/snapshot_codec.h"

namespace test_support {

// The section written into a body of the size it measures.
inline std::vector<u8> section_body(SnapshotSection section, CPUState* cpu = nullptr)
{
    std::vector<u8> body(snapshot_section_bytes(section, cpu));
    EXPECT_TRUE(snapshot_section_write(section, body.data(), body.size(), cpu)) << "the section did not write";
    return body;
}

} // namespace test_support
