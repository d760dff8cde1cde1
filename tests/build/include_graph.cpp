/*
 * Turns the quoted #include lines of a source tree into a graph that the library_graph functions
 * can search. The two readers match text at the start of a line and run no preprocessor, so an
 * include under a false #if still counts. A .cpp and its .h share one node and pool their edges.
 * The circle search takes a finished graph and reads no files.
 */
#include "tests/build/include_graph.h"

#include <fstream>
#include <map>

namespace include_graph {

library_graph::Graph read_folder(const std::filesystem::path& root, const std::string& folder)
{
    library_graph::Graph graph;
    const std::string prefix = "#include \"" + folder + "/";
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
            continue;
        const std::string node = path.stem().string();
        // Taking the reference creates the node, so a file that includes nothing of the folder is
        // still in the graph.
        std::set<std::string>& edges = graph[node];
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            const size_t start = prefix.size();
            const size_t end = line.find(".h\"", start);
            if (end == std::string::npos)
                continue;
            const std::string target = line.substr(start, end - start);
            // A source including its own header would be a circle of one; a name with a slash lies
            // in a subfolder, which this reader does not enter.
            if (target != node && target.find('/') == std::string::npos)
                edges.insert(target);
        }
    }
    return graph;
}

library_graph::Graph read_tree(const std::filesystem::path& root, const std::vector<std::string>& folders)
{
    namespace fs = std::filesystem;
    library_graph::Graph graph;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            // Relative to root and without extension, the name has the form of an include path, so
            // edges and nodes compare as plain strings.
            const std::string node = (path.parent_path() / path.stem()).lexically_relative(root).generic_string();
            std::set<std::string>& edges = graph[node];
            std::ifstream in(path);
            for (std::string line; std::getline(in, line);) {
                const std::string prefix = "#include \"";
                if (line.rfind(prefix, 0) != 0)
                    continue;
                const size_t end = line.find(".h\"", prefix.size());
                if (end == std::string::npos)
                    continue;
                const std::string target = line.substr(prefix.size(), end - prefix.size());
                // The target may be a file not read yet, so unknown names are dropped only after
                // the last folder.
                if (target != node)
                    edges.insert(target);
            }
        }
    }
    // Only edges to files of the tree: a system header or a generated one is no node.
    for (auto& [node, edges] : graph)
        for (auto it = edges.begin(); it != edges.end();)
            it = graph.count(*it) ? std::next(it) : edges.erase(it);
    return graph;
}

std::vector<std::string> circles_across_folders(const library_graph::Graph& graph)
{
    const auto folder = [](const std::string& node) { return node.substr(0, node.rfind('/')); };
    std::map<std::string, std::set<std::string>> below;
    std::vector<std::string> found;
    for (const auto& [from, edges] : graph)
        for (const std::string& to : edges) {
            if (folder(from) == folder(to))
                continue;
            // The set reachable from a target is computed once and reused for each further include
            // of it.
            auto it = below.find(to);
            if (it == below.end())
                it = below.emplace(to, library_graph::reachable(graph, to)).first;
            // With clock -> check -> bus -> clock and only check in another folder, clock -> check
            // and check -> bus are both reported, while bus -> clock was skipped above.
            if (it->second.count(from))
                found.push_back(from + " -> " + to + " -> ... -> " + from);
        }
    return found;
}

} // namespace include_graph
