#include "tests/build/library_folders.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace library_folders {

Folder read_cmake(const std::string& text)
{
    Folder folder;
    std::string code;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t hash = line.find('#');
        code += (hash == std::string::npos ? line : line.substr(0, hash)) + "\n";
    }
    static const std::regex call(R"(\b(durezavor_library|add_library|target_sources)\s*\(\s*([A-Za-z0-9_:]+)([^)]*)\))");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        const std::string command = (*it)[1];
        const std::string name = (*it)[2];
        const std::string rest = (*it)[3];
        if (command == "durezavor_library")
            folder.defined.insert("dz_" + name);
        else if (command == "target_sources")
            folder.extended.insert(name);
        else if (!std::regex_search(rest, std::regex(R"(\b(ALIAS|INTERFACE)\b)")))
            folder.defined.insert(name);
    }
    return folder;
}

std::map<std::string, Folder> read_tree(const std::filesystem::path& root, const std::vector<std::string>& tops)
{
    namespace fs = std::filesystem;
    std::map<std::string, Folder> tree;
    const auto read = [&](const fs::path& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        tree[file.parent_path().lexically_relative(root).generic_string()] = read_cmake(text.str());
    };
    for (const auto& entry : fs::recursive_directory_iterator(root / "runtime"))
        if (entry.path().filename() == "CMakeLists.txt")
            read(entry.path());
    for (const std::string& top : tops)
        if (fs::exists(root / top / "CMakeLists.txt"))
            read(root / top / "CMakeLists.txt");
    return tree;
}

std::vector<std::string> faults(const std::map<std::string, Folder>& tree)
{
    std::vector<std::string> found;
    for (const auto& [path, folder] : tree) {
        if (folder.defined.size() > 1) {
            std::string names;
            for (const std::string& name : folder.defined)
                names += " " + name;
            found.push_back(path + "/ defines " + std::to_string(folder.defined.size()) + " libraries:" + names);
        }
        for (const std::string& name : folder.extended)
            if (!folder.defined.count(name))
                found.push_back(path + "/ adds sources to " + name + ", a library of another folder");
    }
    return found;
}

} // namespace library_folders
