/*
 * Holds the source files to the layer order written down in the README. read_readme turns the list
 * into layers of libraries, lowest first, and includes_across finds each quoted include that leads
 * from one listed library into another. faults compares the two ends by layer and graph turns the
 * same includes into a link graph, both given the known breaks. unlisted looks the other way, for
 * folders that build a library but are not in the list. The later steps rely on the Layers that
 * read_readme produced.
 */
#include "tests/build/library_layers.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/build/library_folders.h"

namespace library_layers {

namespace {

// The text of the list: from after its opening words to the full stop that ends it (one
// followed by a space or the end of a line, outside backticks).
std::string list_text(const std::string& readme, bool* found)
{
    std::istringstream in(readme);
    std::string text;
    bool in_layout = false;
    bool in_list = false;
    for (std::string line; std::getline(in, line);) {
        // Only second-level headings match; "### " has a third hash where the space should be, so
        // a subheading does not end the section. A heading met inside the list means the full stop
        // never came, and the result is "not found".
        if (line.rfind("## ", 0) == 0) {
            in_layout = line == "## Layout";
            if (in_list)
                break;
            continue;
        }
        if (!in_layout)
            continue;
        if (!in_list) {
            static const std::string kOpening = "Layers, lowest first";
            const size_t at = line.find(kOpening);
            if (at == std::string::npos)
                continue;
            // The list begins after the colon (the words before it may name folders).
            const size_t colon = line.find(':', at);
            if (colon == std::string::npos)
                continue;
            in_list = true;
            // The rest of the opening line goes through the same search below, so a list that fits
            // on one line works too.
            line = line.substr(colon + 1);
        }
        // Starts anew on each line, so a name in backticks has to open and close on the same line.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '`')
                quoted = !quoted;
            // The dot in "1.2" does not end the list, nor does one inside `a.b`.
            if (!quoted && line[i] == '.' && (i + 1 == line.size() || line[i + 1] == ' ')) {
                *found = true;
                return text + line.substr(0, i);
            }
        }
        // The space stands in for the line break, so words on either side of it stay apart.
        text += line + " ";
    }
    *found = false;
    return text;
}

} // namespace

Layers read_readme(const std::filesystem::path& root, const std::string& readme)
{
    Layers result;
    bool found = false;
    const std::string text = list_text(readme, &found);
    if (!found) {
        result.faults.push_back(
            "the README's Layout section has no list \"Layers, lowest first: ...\" ended by a full stop");
        return result;
    }
    std::set<std::string> seen;
    std::istringstream layers(text);
    // Semicolons part the layers, and a layer's position in the result is its rank.
    for (std::string layer; std::getline(layers, layer, ';');) {
        std::vector<Library> libraries;
        for (size_t open = layer.find('`'); open != std::string::npos; open = layer.find('`', open + 1)) {
            const size_t close = layer.find('`', open + 1);
            if (close == std::string::npos)
                break;
            std::string name = layer.substr(open + 1, close - open - 1);
            // Moving to the closing backtick makes the next search start behind it. Otherwise it
            // would be taken as an opening one and the prose between two names read as a name.
            open = close;
            while (!name.empty() && name.back() == '/')
                name.pop_back();
            const std::filesystem::path in_runtime = root / "runtime" / name;
            // A folder of runtime/ wins over a top folder of the same name: `gpu` becomes
            // runtime/gpu if that exists, and otherwise stands for a folder at the top.
            Library library{name, std::filesystem::is_directory(in_runtime) ? "runtime/" + name : name};
            // The test for an empty name is needed because root/runtime/ with nothing after it is
            // itself a folder and would pass.
            if (name.empty() || !std::filesystem::is_directory(root / library.folder))
                result.faults.push_back("the layer list names `" + name +
                                        "`, which is no folder of runtime/ or the top");
            else if (!seen.insert(library.folder).second)
                result.faults.push_back("the layer list names `" + name + "` twice");
            else
                libraries.push_back(library);
        }
        // A layer without a usable name is dropped. Those after it move down one rank, but their
        // order stays the same.
        if (!libraries.empty())
            result.layers.push_back(libraries);
    }
    if (result.layers.empty())
        result.faults.push_back("the layer list names no library");
    return result;
}

std::vector<Include> includes_across(const std::filesystem::path& root, const Layers& layers)
{
    namespace fs = std::filesystem;
    // These pointers lead into `layers`, which must not change during the call. The results hold
    // copies of the names.
    std::vector<const Library*> libraries;
    for (const auto& layer : layers.layers)
        for (const Library& library : layer)
            libraries.push_back(&library);
    // The library of a path below the root: the longest listed folder holding it.
    const auto library_of = [&](const std::string& path) -> const Library* {
        const Library* best = nullptr;
        // The slash added to the folder keeps runtime/sound from claiming
        // runtime/sound_host/pump.cpp. Null means that no listed library holds the path.
        for (const Library* library : libraries)
            if (path.rfind(library->folder + "/", 0) == 0 &&
                (best == nullptr || library->folder.size() > best->folder.size()))
                best = library;
        return best;
    };
    std::vector<Include> found;
    for (const Library* library : libraries) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(root / library->folder))
            if (entry.is_regular_file() && (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
                files.push_back(entry.path());
        // Directory iteration has no fixed order, so sorting is what keeps the report the same
        // between runs.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            const std::string file = path.lexically_relative(root).generic_string();
            if (library_of(file) != library)
                continue; // a file of a library nested in this one's folder
            std::ifstream in(path);
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                size_t at = line.find_first_not_of(" \t");
                if (at == std::string::npos || line[at] != '#')
                    continue;
                // Blanks are allowed before and after the hash, so an indented "#  include" is
                // found as well.
                at = line.find_first_not_of(" \t", at + 1);
                if (at == std::string::npos || line.compare(at, 7, "include") != 0)
                    continue;
                const size_t open = line.find('"', at + 7);
                // Without an opening quote, as in an include with angle brackets, the search must
                // not go on: npos + 1 is 0 and would start again at the front of the line.
                const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
                if (close == std::string::npos)
                    continue;
                const std::string header = line.substr(open + 1, close - open - 1);
                // The header is looked up as a path from the root, as in
                // "runtime/platform/host_process.h". One given by its bare file name belongs to no
                // listed folder and is passed over.
                const Library* to = library_of(header);
                if (to != nullptr && to != library)
                    found.push_back({file, number, header, library->name, to->name});
            }
        }
    }
    return found;
}

std::vector<std::string> faults(const Layers& layers, const std::vector<Include>& includes,
                                const std::vector<KnownBreak>& known)
{
    std::map<std::string, size_t> layer_of;
    for (size_t i = 0; i < layers.layers.size(); ++i)
        for (const Library& library : layers.layers[i])
            layer_of[library.name] = i;
    std::set<std::pair<std::string, std::string>> standing;
    std::vector<std::string> found;
    for (const Include& include : includes) {
        // at() throws for an unknown library, so the includes must have been gathered with these
        // same layers.
        const size_t from = layer_of.at(include.from);
        const size_t to = layer_of.at(include.to);
        // Only a strictly lower layer may be included: from layer 3, layer 2 is allowed, while 3
        // and 4 go on to be checked against the known breaks.
        if (to < from)
            continue;
        bool is_known = false;
        for (const KnownBreak& entry : known)
            is_known = is_known || (entry.file == include.file && entry.header == include.header);
        if (is_known) {
            standing.insert({include.file, include.header});
            continue;
        }
        found.push_back(include.file + ":" + std::to_string(include.line) + ": " + include.from + " includes " +
                        include.header + " of " + include.to +
                        (to == from ? ", a library of its own layer" : ", a library of a higher layer"));
    }
    // An entry is stale when its include is gone, but also when it now points downwards, since
    // such includes were skipped above before being noted as standing.
    for (const KnownBreak& entry : known)
        if (!standing.count({entry.file, entry.header}))
            found.push_back("known break " + entry.file + " -> " + entry.header +
                            " no longer stands: take it off the list");
    return found;
}

library_graph::Graph graph(const std::vector<Include>& includes, const std::vector<KnownBreak>& known)
{
    library_graph::Graph result;
    for (const Include& include : includes) {
        bool is_known = false;
        for (const KnownBreak& entry : known)
            is_known = is_known || (entry.file == include.file && entry.header == include.header);
        // Gives the included library an entry even if it includes nothing itself or is reached
        // only by a known break.
        result[include.to];
        // Known breaks add no link, so a circle that needs one of them does not appear. The names
        // are those of the layer list, so a caller of library_graph::cycles has to pass a prefix
        // that fits them.
        if (!is_known)
            result[include.from].insert(include.to);
    }
    return result;
}

std::vector<std::string> unlisted(const std::filesystem::path& root, const Layers& layers)
{
    namespace fs = std::filesystem;
    std::vector<std::string> tops;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // runtime is left out because read_tree always walks it. Any folder whose name begins with
        // "build" or a dot is passed over too.
        if (entry.is_directory() && name != "runtime" && name != "tests" && name != "bench" &&
            name.rfind('.', 0) != 0 && name.rfind("build", 0) != 0)
            tops.push_back(name);
    }
    std::set<std::string> listed;
    for (const auto& layer : layers.layers)
        for (const Library& library : layer)
            listed.insert(library.folder);
    std::vector<std::string> found;
    for (const auto& [folder, built] : library_folders::read_tree(root, tops))
        if (!built.defined.empty() && !listed.count(folder))
            found.push_back(folder + "/ builds a library but has no place in the layer list");
    return found;
}

} // namespace library_layers
