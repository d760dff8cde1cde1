// Constants defined more than once: a namespace-scope constexpr of one name and one value
// written in two files, at least one of them a header (a shared constant someone copied
// instead of including its owner), and a macro defined in two files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace constant_repeats {

// "kName = value" (or "#define NAME body", blanks made one) -> the files that define it,
// relative to root, for the .h and .cpp files under the given folders of root. Only
// definitions that start a line count (namespace scope as the house style writes it); a
// member or a local is indented.
std::map<std::string, std::vector<std::string>> read(const std::filesystem::path& root,
                                                     const std::vector<std::string>& folders);

// The definitions of `defined` that repeat: one macro text in two files, or a constant in
// two files of which one is a header.
std::vector<std::string> repeats(const std::map<std::string, std::vector<std::string>>& defined);

} // namespace constant_repeats
