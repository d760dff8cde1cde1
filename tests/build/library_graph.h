// The link graph of the project's libraries as `cmake --graphviz` writes it, and the
// cycles in it. A library names only libraries below it, so a cycle is a layering fault
// whichever library brought it in.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace library_graph {

// Target name -> the targets it links (as the edges of the dot file say). Node labels carry
// the target name on their first line; the alias lines under it are dropped.
using Graph = std::map<std::string, std::set<std::string>>;

// Reads the nodes and edges of a dot file written by `cmake --graphviz` (the legend is
// left out: its nodes are not quoted).
Graph parse_dot(const std::string& text);

// Every group of targets that reach one another (a strongly connected component of more
// than one target, or one target that links itself) holding at least one of the
// project's libraries (a name beginning with `prefix`), each as one closed path through
// it: "a -> b -> c -> a". Sorted, so a report reads the same every run.
std::vector<std::string> cycles(const Graph& graph, const std::string& prefix = "dz_");

// The targets the project's library `from` reaches through the graph.
std::set<std::string> reachable(const Graph& graph, const std::string& from);

struct Configured {
    bool ok = false;
    std::string dot;     // the top-level dot file
    std::string output;  // what cmake printed (for a failure message)
};

// Configures `source` afresh in `binary` with the settings of the configured build whose
// cache is `cache` (its generator, compilers, build type and DUREZAVOR_* options; tests
// and benchmarks off, since the check is about the libraries), plus `extra` cache
// arguments ("-DNAME=value"), with --graphviz.
Configured configure(const std::filesystem::path& cmake, const std::filesystem::path& source,
                     const std::filesystem::path& binary, const std::filesystem::path& cache,
                     const std::vector<std::string>& extra = {});

} // namespace library_graph
