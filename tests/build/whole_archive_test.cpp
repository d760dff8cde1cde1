#include <gtest/gtest.h>

#include <algorithm>

#include "tests/build/registry.h"

TEST(WholeArchive, UnitsNobodyReferencesAreLinkedAndRegistered)
{
    auto entries = self_registered_entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<unsigned>{0x800C0B34u, 0x801D2FF0u}));
}
