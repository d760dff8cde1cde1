// Which file-state names the linker sees: the house keeps `s_` for state with internal
// linkage, so an `s_` name among the data symbols an archive defines for other objects is
// state that leaked out of its file.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace linkage_scan {

// The declared name of a demangled symbol as nm -C prints it, when it is a namespace-scope
// or class-scope variable: the qualified name without ABI tags ("gl::g_state"); "" for
// function-local statics ("f()::s_x"), guard variables, vtables and the like.
std::string variable_name(const std::string& demangled);

// Reads `nm -C --defined-only -g` output: qualified variable name -> object it is in, for
// every data symbol (not functions) whose last name component begins with "s_".
std::map<std::string, std::string> s_names_in_nm_output(const std::string& text);

struct Scan {
    bool ok = false;
    std::map<std::string, std::string> names;  // name -> "archive(object)"
    std::string error;
};
// Runs nm on an archive and scans its output.
Scan scan_archive(const std::filesystem::path& nm, const std::filesystem::path& archive);

} // namespace linkage_scan
