#include "tests/build/linkage_scan.h"

#include <sstream>
#include <string_view>

#include "runtime/platform/host_process.h"

namespace linkage_scan {

namespace {

// The lines are read by hand, not with std::regex: its matcher recurses once per
// character, and nm prints template instances on lines of many thousands of characters.

bool is_tag_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The name without its "[abi:cxx11]" tags.
std::string without_abi_tags(std::string_view name)
{
    constexpr std::string_view kOpen = "[abi:";
    std::string out;
    size_t at = 0;
    for (size_t open; (open = name.find(kOpen, at)) != std::string_view::npos;) {
        size_t end = open + kOpen.size();
        while (end < name.size() && is_tag_char(name[end]))
            ++end;
        const bool tag = end > open + kOpen.size() && end < name.size() && name[end] == ']';
        const size_t next = tag ? end + 1 : open + 1;
        out.append(name.substr(at, (tag ? open : next) - at));
        at = next;
    }
    out.append(name.substr(at));
    return out;
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "0000000000000000 B name": the name of a data symbol (bss, data, read-only, small data,
// common, weak objects and unique globals), or false for any other line.
bool data_symbol(std::string_view line, std::string_view& name)
{
    size_t digits = 0;
    while (digits < line.size() && is_hex(line[digits]))
        ++digits;
    if (digits == 0 || line.size() < digits + 4 || line[digits] != ' ' || line[digits + 2] != ' ')
        return false;
    if (std::string_view("BDRGSCVu").find(line[digits + 1]) == std::string_view::npos)
        return false;
    name = line.substr(digits + 3);
    return true;
}

// "dir/file.o:": the archive member the lines after it are of.
bool member_line(std::string_view line, std::string_view& object)
{
    if (line.size() < 3 || line.substr(line.size() - 3) != ".o:")
        return false;
    object = line.substr(0, line.size() - 1);
    return true;
}

// The last component of a qualified name, outside template arguments.
std::string last_component(const std::string& name)
{
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

} // namespace

std::string variable_name(const std::string& demangled)
{
    static const char* const kNotVariables[] = {"guard variable for ", "vtable for ", "VTT for ", "typeinfo for ",
                                                "typeinfo name for ", "construction vtable for ",
                                                "TLS init function for ", "TLS wrapper function for "};
    for (const char* prefix : kNotVariables)
        if (demangled.rfind(prefix, 0) == 0)
            return "";
    // A name inside a function ("f()::s_x", "f(int)::{lambda()#1}::s_y") is a function's
    // own static, whatever linkage the compiler gave it.
    if (demangled.find(")::") != std::string::npos)
        return "";
    return without_abi_tags(demangled);
}

std::map<std::string, std::string> s_names_in_nm_output(const std::string& text)
{
    std::map<std::string, std::string> found;
    std::istringstream in(text);
    std::string line, object;
    while (std::getline(in, line)) {
        std::string_view part;
        if (member_line(line, part)) {
            object = part;
            continue;
        }
        if (!data_symbol(line, part))
            continue;
        const std::string name = variable_name(std::string(part));
        if (!name.empty() && last_component(name).rfind("s_", 0) == 0)
            found.emplace(name, object);
    }
    return found;
}

Scan scan_archive(const std::filesystem::path& nm, const std::filesystem::path& archive)
{
    Scan scan;
    HostProcessOptions options;
    options.timeout_ms = 120000;
    options.output_limit = size_t(1) << 28;
    const HostProcessResult run = host_process_run({nm.string(), "-C", "--defined-only", "-g", archive.string()}, options);
    if (!run.succeeded()) {
        scan.error = run.error + run.output.substr(0, 2000);
        return scan;
    }
    for (auto& [name, object] : s_names_in_nm_output(run.output))
        scan.names.emplace(name, archive.filename().string() + "(" + object + ")");
    scan.ok = true;
    return scan;
}

} // namespace linkage_scan
