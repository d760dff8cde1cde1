/*
 * Runs the layout check on the real source tree, where each fault becomes a test failure of its
 * own, and on a small made-up tree with its expected faults spelled out. The first test guards the
 * README itself. The second guards the checker, by changing the table's text while the tree stays
 * the same.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/build/readme_layout.h"
#include "tests/support/test_support.h"

namespace {

// A file that cannot be opened gives an empty string; the row checks in the test below then fail.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing parent folders too, so a test can describe a tree as a list of file paths.
void touch(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "# a folder of the build\n";
}

} // namespace

TEST(ReadmeLayout, EveryFolderOfTheBuildHasItsRowAndEveryRowItsFolder)
{
    const std::string readme = read_file(std::filesystem::path(DZ_SOURCE_DIR) / "README.md");
    // The table is really read: the lowest and the highest library folders are in it.
    const std::set<std::string> rows = readme_layout::table_folders(readme);
    EXPECT_TRUE(rows.count("runtime/platform"));
    EXPECT_TRUE(rows.count("runtime/diag/fatal"));
    EXPECT_TRUE(rows.count("frontend"));
    // Shows that the walk finds something: with an empty result, no missing row could be reported
    // below.
    EXPECT_TRUE(readme_layout::build_folders(DZ_SOURCE_DIR).count("runtime/diag/debug_server"));
    for (const std::string& fault : readme_layout::faults(DZ_SOURCE_DIR, readme))
        ADD_FAILURE() << fault;
}

TEST(ReadmeLayout, AMissingRowAndAStaleRowAreReported)
{
    test_support::TempDir tree;
    // The root's own CMakeLists.txt must not ask for a row.
    touch(tree / "CMakeLists.txt");
    touch(tree / "runtime/low/CMakeLists.txt");
    touch(tree / "runtime/diag/fatal/CMakeLists.txt");
    touch(tree / "runtime/diag/trace/CMakeLists.txt");
    touch(tree / "tests/runtime/low/CMakeLists.txt");
    // No case expects a fault for this file or the next: one is under a top build folder, the
    // other under a hidden one.
    touch(tree / "build/_deps/x/CMakeLists.txt");
    touch(tree / ".git/x/CMakeLists.txt");
    // A folder without a CMakeLists.txt may still have a row, because a row needs no more than an
    // existing folder.
    std::filesystem::create_directories(tree / "tools");
    const std::string table = "## Layout\n\n| Folder | What it holds |\n|---|---|\n"
                              "| `runtime/low/` | the low library |\n"
                              "| `runtime/diag/fatal/` | the fatal stop |\n"
                              "| `tests/` | the suites |\n"
                              "| `tools/` | the generator |\n";
    struct Case {
        const char* what;
        std::string readme;
        std::vector<std::string> faults;
    };
    // The row for runtime/diag/ in the third case is accepted although just its subfolders hold a
    // CMakeLists.txt.
    const Case cases[] = {
        {"a folder without its row", table, {"runtime/diag/trace/ has no row in the layout table"}},
        {"every folder with its row", table + "| `runtime/diag/trace/` | the recorders |\n", {}},
        {"a row whose folder is gone",
         table + "| `runtime/diag/trace/` | the recorders |\n| `runtime/diag/` | diagnostics |\n"
                 "| `runtime/gone/` | moved away |\n",
         {"runtime/gone/ has a row but no folder"}},
        {"rows outside the layout section do not count",
         table + "\n## Other\n\n| `runtime/diag/trace/` | the recorders |\n",
         {"runtime/diag/trace/ has no row in the layout table"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readme_layout::faults(tree.path(), c.readme), c.faults) << c.what;
}
