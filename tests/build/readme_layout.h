// The README's layout table against the folders of the tree: every folder the build
// enters (one with a CMakeLists.txt) has a row, and every row names a folder that exists.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace readme_layout {

// The folders named by the first cell of each row of the table under "## Layout", as
// written there (a trailing slash dropped).
std::set<std::string> table_folders(const std::string& readme);

// The folders below `root` that hold a CMakeLists.txt, relative to it. The test and
// benchmark trees count as their top folders (tests, bench), which the table describes
// as a whole; hidden folders and build folders (build*) are not looked into.
std::set<std::string> build_folders(const std::filesystem::path& root);

// One line per fault: a folder without a row, or a row without a folder.
std::vector<std::string> faults(const std::filesystem::path& root, const std::string& readme);

} // namespace readme_layout
