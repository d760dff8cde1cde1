#include "tests/build/include_graph.h"

#include <fstream>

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
            if (target != node && target.find('/') == std::string::npos)
                edges.insert(target);
        }
    }
    return graph;
}

} // namespace include_graph
