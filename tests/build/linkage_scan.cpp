#include "tests/build/linkage_scan.h"

#include <regex>
#include <sstream>

#include "runtime/platform/host_process.h"

namespace linkage_scan {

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
    static const std::regex tag(R"(\[abi:[A-Za-z0-9_]+\])");
    return std::regex_replace(demangled, tag, "");
}

namespace {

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

std::map<std::string, std::string> s_names_in_nm_output(const std::string& text)
{
    // "0000000000000000 B name"; data kinds only: bss, data, read-only, small data,
    // common, weak objects and unique globals.
    static const std::regex symbol(R"(^[0-9a-fA-F]+ ([BDRGSCVu]) (.+)$)");
    static const std::regex member(R"(^(.*\.o):$)");
    std::map<std::string, std::string> found;
    std::istringstream in(text);
    std::string line, object;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, member)) {
            object = m[1];
            continue;
        }
        if (!std::regex_match(line, m, symbol))
            continue;
        const std::string name = variable_name(m[2]);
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
