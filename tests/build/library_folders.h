// Which library each source folder builds, read from its CMakeLists.txt: one folder is one
// library, so a folder that defines two, or adds its sources to another folder's library,
// is a layout fault whatever the link graph says.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace library_folders {

// The libraries one CMakeLists.txt defines (durezavor_library(name) as dz_name, a plain
// add_library that is neither an alias nor an interface) and the libraries it adds sources
// to (target_sources; a durezavor_translated_code(name) call is the build of its own
// dz_name and adds nothing).
struct Folder {
    std::set<std::string> defined;
    std::set<std::string> extended;
};
Folder read_cmake(const std::string& text);

// Folder (relative to root) -> what it builds, for every folder of the libraries below
// root: runtime/ and the top folders named in `tops`.
std::map<std::string, Folder> read_tree(const std::filesystem::path& root, const std::vector<std::string>& tops);

// One line per fault: a folder defining more than one library, or adding sources to a
// library it does not define.
std::vector<std::string> faults(const std::map<std::string, Folder>& tree);

} // namespace library_folders
