// GCC 12 reports std::regex's automaton (the std::function in each of its states) as maybe
// used uninitialized where the sanitizer build instruments it: a false positive inside the
// standard library's headers, turned off for this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tests/build/constant_repeats.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace constant_repeats {

std::map<std::string, std::vector<std::string>> read(const std::filesystem::path& root,
                                                     const std::vector<std::string>& folders)
{
    namespace fs = std::filesystem;
    static const std::regex constant(
        R"(^(?:inline |static )?constexpr [A-Za-z0-9_:<>]+(?: const)? (k[A-Z][A-Za-z0-9_]*)\s*=\s*([^;]*);)");
    static const std::regex macro(R"(^#\s*define ([A-Za-z_][A-Za-z0-9_]*))");
    static const std::regex blanks(R"([ \t\\\n]+)");
    std::map<std::string, std::vector<std::string>> defined;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
                continue;
            const std::string file = path.lexically_relative(root).generic_string();
            std::ifstream in(path);
            std::smatch m;
            for (std::string line; std::getline(in, line);) {
                std::string key;
                if (std::regex_search(line, m, constant)) {
                    key = m[1].str() + " = " + m[2].str();
                } else if (std::regex_search(line, m, macro)) {
                    // A macro is its whole text, continuation lines and all, with runs of
                    // blanks made one: two macros of one name and different bodies are two
                    // file-local helpers, not a copy.
                    const std::string name = m[1].str();
                    std::string text = line.substr(m[0].length());
                    while (!text.empty() && text.back() == '\\' && std::getline(in, line))
                        text += "\n" + line;
                    key = "#define " + name + std::regex_replace(text, blanks, " ");
                } else {
                    continue;
                }
                std::vector<std::string>& files = defined[key];
                if (std::find(files.begin(), files.end(), file) == files.end())
                    files.push_back(file);
            }
        }
    }
    for (auto& [key, files] : defined)
        std::sort(files.begin(), files.end());
    return defined;
}

std::vector<std::string> repeats(const std::map<std::string, std::vector<std::string>>& defined)
{
    std::vector<std::string> found;
    for (const auto& [key, files] : defined) {
        if (files.size() < 2)
            continue;
        const bool in_header = std::any_of(files.begin(), files.end(), [](const std::string& f) {
            return f.size() > 2 && f.compare(f.size() - 2, 2, ".h") == 0;
        });
        if (key.rfind("#define ", 0) == 0 || in_header)
            found.push_back(key);
    }
    return found;
}

} // namespace constant_repeats
