/*
 * Checks what the build has to supply: units linked in for their static constructors alone, and
 * environment variables set for the test process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/build/registry.h"
#include "tests/support/test_support.h"

TEST(WholeArchive, UnitsNobodyReferencesAreLinkedAndRegistered)
{
    // A sorted copy, since the order of static constructors across units is unspecified.
    auto entries = self_registered_entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<unsigned>{0x800C0B34u, 0x801D2FF0u}));
}

TEST(TestEnvironment, EveryEntryReachesTheTest)
{
    const char* first = std::getenv("DZ_BUILD_FIRST");
    const char* second = std::getenv("DZ_BUILD_SECOND");
    // A null pointer must stop the test before it reaches std::string.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(first), "one");
    EXPECT_EQ(std::string(second), "two");
}
