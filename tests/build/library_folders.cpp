/*
 * Works out which libraries each CMakeLists.txt builds or extends and turns breaches of the
 * one-folder-one-library rule into report lines. A hand-written scanner, read_cmake, strips
 * comments and fills one Folder from one file's text. read_tree runs it over the files on disk and
 * keys the results by folder, and faults judges that map without touching the disk again. Nothing
 * is shared between calls, so each step can be tested alone on plain strings or a small tree.
 */
#include "tests/build/library_folders.h"

#include <fstream>
#include <sstream>
#include <string_view>

namespace library_folders {

namespace {

bool word_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool space_char(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns text.size() when only blanks remain, so callers test the position before they index with
// it.
size_t skip_space(const std::string& text, size_t at)
{
    while (at < text.size() && space_char(text[at]))
        ++at;
    return at;
}

// Whether `word` stands in `text` as a word of its own.
bool has_word(std::string_view text, std::string_view word)
{
    // Restarting one past a failed hit keeps later ones in reach: in "MYALIAS ALIAS" the first hit
    // has a Y before it and is refused, the second counts.
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !word_char(text[at - 1])) && (end == text.size() || !word_char(text[end])))
            return true;
    }
    return false;
}

} // namespace

Folder read_cmake(const std::string& text)
{
    Folder folder;
    std::string code;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t hash = line.find('#');
        // getline drops the line end, so it is put back: without it the last word of one line
        // would run into the first of the next.
        code += (hash == std::string::npos ? line : line.substr(0, hash)) + "\n";
    }
    // The calls are found by hand, not with std::regex: its matcher recurses once per
    // character, and a folder's source list runs to thousands of them.
    static constexpr std::string_view kCommands[] = {"durezavor_library", "add_library", "target_sources"};
    for (size_t at = 0; at < code.size(); ++at) {
        // A command must begin a word: in "my_add_library(" the underscore before "add_library"
        // rules it out.
        if (at > 0 && word_char(code[at - 1]))
            continue;
        for (const std::string_view command : kCommands) {
            if (code.compare(at, command.size(), command) != 0)
                continue;
            size_t p = skip_space(code, at + command.size());
            // This also refuses longer names: after "add_library" in "add_library_x(" comes an
            // underscore, not a bracket. No command is a prefix of another, so leaving the inner
            // loop skips no match.
            if (p >= code.size() || code[p] != '(')
                break;
            p = skip_space(code, p + 1);
            const size_t name_start = p;
            // Colons belong to the name so that "dz::frontend" is read whole. A name that starts
            // with a variable reference stops at once, leaves p at name_start and is passed over
            // below.
            while (p < code.size() && (word_char(code[p]) || code[p] == ':'))
                ++p;
            const size_t close = code.find(')', p);
            if (p == name_start || close == std::string::npos)
                break;
            const std::string name = code.substr(name_start, p - name_start);
            const std::string_view rest = std::string_view(code).substr(p, close - p);
            if (command == "durezavor_library")
                folder.defined.insert("dz_" + name);
            else if (command == "target_sources")
                folder.extended.insert(name);
            else if (!has_word(rest, "ALIAS") && !has_word(rest, "INTERFACE"))
                folder.defined.insert(name);
            // The scan resumes after the closing bracket, so words in an argument list are not
            // tried as commands.
            at = close;
            break;
        }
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
        // The key uses forward slashes on every platform: root/runtime/gpu/CMakeLists.txt is
        // stored as "runtime/gpu".
        tree[file.parent_path().lexically_relative(root).generic_string()] = read_cmake(text.str());
    };
    // The iterator throws if root has no runtime folder, whereas a missing top folder is passed
    // over. Only the top folder's own file is read, not those beneath it.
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
    // Map and set order make the report sorted by folder, and by name within a folder, whatever
    // order the disk gave.
    for (const auto& [path, folder] : tree) {
        if (folder.defined.size() > 1) {
            std::string names;
            for (const std::string& name : folder.defined)
                names += " " + name;
            found.push_back(path + "/ defines " + std::to_string(folder.defined.size()) + " libraries:" + names);
        }
        // The whole file has been read by now, so a folder may extend its own library either
        // before or after the call that defines it.
        for (const std::string& name : folder.extended)
            if (!folder.defined.count(name))
                found.push_back(path + "/ adds sources to " + name + ", a library of another folder");
    }
    return found;
}

} // namespace library_folders
