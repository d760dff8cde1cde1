// GCC 12 reports std::regex's automaton (the std::function in each of its states) as maybe
// used uninitialized where the sanitizer build instruments it: a false positive inside the
// standard library's headers, turned off for this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tests/build/library_graph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "runtime/platform/host_process.h"

namespace library_graph {

Graph parse_dot(const std::string& text)
{
    // The leading quote is what keeps the legend out, and the match stops at the quote that closes
    // the label, so later attributes do not matter.
    static const std::regex node(R"re(^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)")re");
    static const std::regex edge(R"re(^\s*"(node\d+)"\s*->\s*"(node\d+)")re");
    std::map<std::string, std::string> names;
    // Edges are kept by node id and resolved only after the last line, so an edge may stand before
    // the lines of the nodes it joins.
    std::vector<std::pair<std::string, std::string>> edges;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, edge)) {
            edges.emplace_back(m[1], m[2]);
        } else if (std::regex_search(line, m, node)) {
            std::string label = m[2];
            // "dz_gpu\n(dz::gpu)\n(dz::render)": the alias lines are written as a literal
            // backslash and n.
            label = label.substr(0, label.find("\\n"));
            names[m[1]] = label;
        }
    }
    Graph graph;
    // Every node gets an entry even if it links nothing, so graph.count(name) tells whether a
    // target exists. Ids that share a label fall together into one entry.
    for (const auto& [id, name] : names)
        graph[name];
    for (const auto& [from, to] : edges) {
        const auto a = names.find(from), b = names.find(to);
        // An edge with an end that has no node line is dropped.
        if (a != names.end() && b != names.end())
            graph[a->second].insert(b->second);
    }
    return graph;
}

namespace {

// Tarjan's strongly connected components.
class Components {
public:
    // The constructor does all the work, starting again from each target not yet visited, so
    // groups() is complete at once. Only a reference to the graph is kept, so the graph must
    // outlive this object.
    explicit Components(const Graph& graph) : graph_(graph)
    {
        for (const auto& [name, to] : graph_)
            if (!index_.count(name))
                visit(name);
    }
    const std::vector<std::vector<std::string>>& groups() const { return groups_; }

private:
    void visit(const std::string& v)
    {
        // index_ is the order of first visit, and low_ the smallest index found to be reachable
        // within the open group. For a -> b -> a, a gets 0 and b gets 1; b then meets a on the
        // stack and drops to 0, so b stays there until a closes the group.
        index_[v] = low_[v] = next_++;
        stack_.push_back(v);
        on_stack_.insert(v);
        const auto it = graph_.find(v);
        if (it != graph_.end()) {
            for (const std::string& w : it->second) {
                if (!index_.count(w)) {
                    visit(w);
                    low_[v] = std::min(low_[v], low_[w]);
                } else if (on_stack_.count(w)) {
                    // A target that was visited but has left the stack belongs to a finished
                    // group. Counting it would wrongly join two groups that are linked in one
                    // direction only.
                    low_[v] = std::min(low_[v], index_[w]);
                }
            }
        }
        // Only the first visited member of a group keeps low_ equal to index_. The others wait on
        // the stack for it.
        if (low_[v] != index_[v])
            return;
        std::vector<std::string> group;
        std::string w;
        // Everything above v on the stack belongs to its group, and v itself goes last.
        do {
            w = stack_.back();
            stack_.pop_back();
            on_stack_.erase(w);
            group.push_back(w);
        } while (w != v);
        groups_.push_back(std::move(group));
    }

    const Graph& graph_;
    std::map<std::string, int> index_, low_;
    std::vector<std::string> stack_;
    std::set<std::string> on_stack_;
    std::vector<std::vector<std::string>> groups_;
    int next_ = 0;
};

bool links(const Graph& graph, const std::string& from, const std::string& to)
{
    const auto it = graph.find(from);
    return it != graph.end() && it->second.count(to) != 0;
}

// A closed path from `start` back to it inside `members` (breadth first: the shortest).
std::string closed_path(const Graph& graph, const std::string& start, const std::set<std::string>& members)
{
    // Maps each target to the one it was first reached from. `start` is never entered, which is
    // what ends the walk back below.
    std::map<std::string, std::string> came_from;
    std::vector<std::string> frontier{start};
    std::string last;
    for (size_t i = 0; i < frontier.size() && last.empty(); ++i) {
        // A copy, because push_back may move the elements of frontier while v is still in use. The
        // outer loop goes by index for the same reason.
        const std::string v = frontier[i];
        const auto it = graph.find(v);
        if (it == graph.end())
            continue;
        for (const std::string& w : it->second) {
            if (!members.count(w))
                continue;
            if (w == start) {
                last = v;
                break;
            }
            if (!came_from.count(w)) {
                came_from[w] = v;
                frontier.push_back(w);
            }
        }
    }
    if (last.empty())
        return start + " -> ...";  // not in a cycle (the callers pass one that is)
    std::vector<std::string> path{start};
    // Walks back from the last target, so all but the first entry are in reverse. For a -> b -> c
    // -> a, last is c, the path grows as a, c, b, and the reversal gives a, b, c. With a self link
    // last equals start and nothing is added.
    for (std::string v = last; v != start; v = came_from[v])
        path.push_back(v);
    std::reverse(path.begin() + 1, path.end());
    std::string text;
    for (const std::string& v : path)
        text += v + " -> ";
    return text + start;
}

} // namespace

std::vector<std::string> cycles(const Graph& graph, const std::string& prefix)
{
    std::vector<std::string> found;
    const Components components(graph);
    for (const std::vector<std::string>& group : components.groups()) {
        // Every target outside a cycle forms a group of one, which counts only if it links itself.
        if (group.size() == 1 && !links(graph, group[0], group[0]))
            continue;
        const std::set<std::string> members(group.begin(), group.end());
        // The members are in sorted order, so the path starts at the alphabetically first name
        // with the prefix, not at whichever one the search closed last.
        const auto ours = std::find_if(members.begin(), members.end(),
                                       [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
        if (ours == members.end())
            continue;
        // The path is a shortest one through that start and need not pass through every member of
        // the group.
        found.push_back(closed_path(graph, *ours, members));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::set<std::string> reachable(const Graph& graph, const std::string& from)
{
    std::set<std::string> seen;
    // `from` is in the result only if a cycle leads back to it, and an unknown name gives an empty
    // set.
    std::function<void(const std::string&)> walk = [&](const std::string& v) {
        const auto it = graph.find(v);
        if (it == graph.end())
            return;
        for (const std::string& w : it->second)
            if (seen.insert(w).second)
                walk(w);
    };
    walk(from);
    return seen;
}

namespace {

// "NAME:TYPE=value" lines of a CMake cache.
std::map<std::string, std::string> read_cache(const std::filesystem::path& cache)
{
    std::map<std::string, std::string> entries;
    std::ifstream in(cache);
    std::string line;
    // The name may not hold a hyphen, so keys such as "X-ADVANCED" are left out along with comment
    // lines. The value starts after the first equals sign and keeps later ones: "F:STRING=-DA=1"
    // gives "-DA=1".
    static const std::regex entry(R"(^([A-Za-z_][A-Za-z0-9_]*):[A-Z]+=(.*)$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, entry))
            entries[m[1]] = m[2];
    return entries;
}

} // namespace

Configured configure(const std::filesystem::path& cmake, const std::filesystem::path& source,
                     const std::filesystem::path& binary, const std::filesystem::path& cache,
                     const std::vector<std::string>& extra)
{
    Configured result;
    const std::map<std::string, std::string> settings = read_cache(cache);
    // A cache file that cannot be opened also ends here, since read_cache then returns an empty
    // map.
    if (settings.empty()) {
        result.output = "no cache entries in " + cache.string();
        return result;
    }
    std::vector<std::string> argv{cmake.string(), "-S", source.string(), "-B", binary.string()};
    const auto generator = settings.find("CMAKE_GENERATOR");
    if (generator != settings.end())
        argv.insert(argv.end(), {"-G", generator->second});
    for (const auto& [name, value] : settings) {
        // The two switches are held back here because they are passed as OFF further down.
        const bool ours = name.rfind("DUREZAVOR_", 0) == 0 && name != "DUREZAVOR_BUILD_TESTS" &&
                          name != "DUREZAVOR_BUILD_BENCH";
        if (ours || name == "CMAKE_BUILD_TYPE" || name == "CMAKE_C_COMPILER" || name == "CMAKE_CXX_COMPILER")
            argv.push_back("-D" + name + "=" + value);
    }
    argv.insert(argv.end(), {"-DDUREZAVOR_BUILD_TESTS=OFF", "-DDUREZAVOR_BUILD_BENCH=OFF"});
    // Extra arguments follow the copied settings, so a value given there for the same name is the
    // one that stays.
    argv.insert(argv.end(), extra.begin(), extra.end());
    const std::filesystem::path dot = binary / "libraries.dot";
    argv.push_back("--graphviz=" + dot.string());

    // Only the top-level file is read: no per-target files.
    std::filesystem::create_directories(binary);
    // CMake looks for this file in the build folder, so it must be written and closed before the
    // run.
    std::ofstream(binary / "CMakeGraphVizOptions.cmake") << "set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\n"
                                                            "set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n";
    HostProcessOptions options;
    // Five minutes.
    options.timeout_ms = 300000;
    const HostProcessResult run = host_process_run(argv, options);
    // Filled before the success check, so a failed run still carries its message.
    result.output = run.error + run.output;
    if (!run.succeeded())
        return result;
    std::ifstream in(dot);
    std::ostringstream text;
    text << in.rdbuf();
    result.dot = text.str();
    // With no dot file the stream is not good and the text is empty, so ok stays false.
    result.ok = in.good() || !result.dot.empty();
    return result;
}

} // namespace library_graph
