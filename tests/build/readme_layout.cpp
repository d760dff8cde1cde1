/*
 * Compares two sets of folder names, one cut out of the README's text and one gathered by walking
 * the tree, and turns each difference into a sentence. The comparison is a plain lookup of
 * strings, so both sides need one spelling: relative to the root, forward slashes, none at the
 * end. The README arrives as text; the disk is touched by the walk and by the last check, whether
 * a row's folder exists.
 */
#include "tests/build/readme_layout.h"

#include <sstream>

namespace readme_layout {

std::set<std::string> table_folders(const std::string& readme)
{
    std::set<std::string> folders;
    std::istringstream in(readme);
    std::string line;
    bool in_layout = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            // A "### " heading does not match the prefix, so it leaves the flag as it is and
            // subsections still belong to the layout.
            in_layout = line == "## Layout";
            continue;
        }
        if (!in_layout || line.rfind("| `", 0) != 0)
            continue;
        // Index 3 is just past the pipe, space and backtick: in "| `tests/` |" the closing
        // backtick is at 9, which gives "tests/".
        const size_t end = line.find('`', 3);
        if (end == std::string::npos)
            continue;
        std::string folder = line.substr(3, end - 3);
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty())
            folders.insert(folder);
    }
    return folders;
}

std::set<std::string> build_folders(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::set<std::string> folders;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = it->path().lexically_relative(root);
        const std::string top = rel.begin()->string();
        if (it->is_directory()) {
            const std::string name = it->path().filename().string();
            // Stops the descent, not the walk. The build* rule holds at depth 0 alone, so
            // tests/build is still entered.
            if (name.rfind('.', 0) == 0 || (it.depth() == 0 && name.rfind("build", 0) == 0))
                it.disable_recursion_pending();
            continue;
        }
        if (it->path().filename() != "CMakeLists.txt" || it.depth() == 0)
            continue;
        // tests/runtime/low/CMakeLists.txt counts as "tests", and the set merges the repeats.
        folders.insert(top == "tests" || top == "bench" ? top : rel.parent_path().generic_string());
    }
    return folders;
}

std::vector<std::string> faults(const std::filesystem::path& root, const std::string& readme)
{
    std::vector<std::string> found;
    const std::set<std::string> rows = table_folders(readme);
    for (const std::string& folder : build_folders(root))
        if (!rows.count(folder))
            found.push_back(folder + "/ has no row in the layout table");
    for (const std::string& row : rows)
        if (!std::filesystem::is_directory(root / row))
            found.push_back(row + "/ has a row but no folder");
    return found;
}

} // namespace readme_layout
