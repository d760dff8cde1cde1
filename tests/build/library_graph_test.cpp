/*
 * Tests the link graph code first on dot text built by small helpers, then on the project itself.
 * The fixture runs a real configure into a temporary folder and hands the resulting dot text to
 * parse_dot and cycles. One such test expects no cycle, and the other plants one and expects it to
 * be reported, which shows that the first does not pass merely because nothing can be found.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/build/library_graph.h"
#include "tests/support/test_support.h"

namespace {

// A node line and an edge line as `cmake --graphviz` writes them.
std::string node(int id, const std::string& label)
{
    // Callers write an alias break as a backslash followed by n, two characters, which is the form
    // parse_dot cuts at.
    return "    \"node" + std::to_string(id) + "\" [ label = \"" + label + "\", shape = octagon ];\n";
}
std::string edge(int from, int to)
{
    // The trailing comment is there to show that the parser ignores whatever follows the second
    // node.
    return "    \"node" + std::to_string(from) + "\" -> \"node" + std::to_string(to) + "\"  // x -> y\n";
}
// The two arrows point at each other, so if the legend were read as part of the graph it would
// show up as a cycle.
const char* const kLegend = "subgraph clusterLegend {\n"
                            "  legendNode0 [ label = \"Executable\", shape = egg ];\n"
                            "  legendNode1 [ label = \"Static Library\", shape = octagon ];\n"
                            "  legendNode0 -> legendNode1 [ style = solid ];\n"
                            "  legendNode1 -> legendNode0 [ style = solid ];\n"
                            "}\n";

} // namespace

TEST(LibraryGraph, CyclesAreFoundThroughEveryKindOfTarget)
{
    struct Case {
        const char* what;
        std::string dot;
        std::vector<std::string> cycles;
    };
    // Each expected path begins at the alphabetically first dz_ name in its circle. In the
    // whole-archive row that is dz_high, although dz_low has the lower node id. In the row with
    // two circles the edge from dz_b to dz_c runs one way only, so the circles stay separate.
    const Case cases[] = {
        {"a chain downwards",
         node(0, "dz_frontend") + node(1, "dz_core\\n(dz::core)") + node(2, "dz_platform\\n(dz::platform)") +
             node(3, "SDL2::SDL2") + edge(0, 1) + edge(1, 2) + edge(0, 2) + edge(2, 3),
         {}},
        {"two libraries naming each other",
         node(0, "dz_low") + node(1, "dz_high") + edge(1, 0) + edge(0, 1), {"dz_high -> dz_low -> dz_high"}},
        {"through the interface target of a whole-archive library",
         node(0, "dz_low") + node(1, "dz_mid_whole\\n(dz::mid)") + node(2, "dz_mid") + node(3, "dz_high") +
             edge(3, 1) + edge(1, 2) + edge(2, 0) + edge(0, 3),
         {"dz_high -> dz_mid_whole -> dz_mid -> dz_low -> dz_high"}},
        {"a library linking itself", node(0, "dz_self") + edge(0, 0), {"dz_self -> dz_self"}},
        {"a circle of outside targets only",
         node(0, "ZLIB::ZLIB") + node(1, "/usr/lib/libz.so") + node(2, "dz_disc") + edge(0, 1) + edge(1, 0) +
             edge(2, 0),
         {}},
        {"two separate circles",
         node(0, "dz_a") + node(1, "dz_b") + node(2, "dz_c") + node(3, "dz_d") + edge(0, 1) + edge(1, 0) +
             edge(2, 3) + edge(3, 2) + edge(1, 2),
         {"dz_a -> dz_b -> dz_a", "dz_c -> dz_d -> dz_c"}},
        {"the legend's own arrows", std::string(kLegend) + node(0, "dz_only"), {}},
    };
    for (const Case& c : cases) {
        // The rows hold only the body, and the outer lines added here match neither of the
        // parser's patterns.
        const std::string dot = "digraph \"durezavor\" {\n" + c.dot + "}\n";
        EXPECT_EQ(library_graph::cycles(library_graph::parse_dot(dot)), c.cycles) << c.what;
    }
}

TEST(LibraryGraph, NodeLabelsKeepTheTargetNameAndDropTheAliases)
{
    const library_graph::Graph graph = library_graph::parse_dot(
        node(0, "dz_gpu\\n(dz::gpu)\\n(dz::render)") + node(1, "dz_machine\\n(dz::machine)") + edge(0, 1));
    // Two entries for two nodes: the alias names must not turn into targets of their own.
    ASSERT_EQ(graph.size(), 2u);
    EXPECT_EQ(graph.at("dz_gpu"), (std::set<std::string>{"dz_machine"}));
    // dz_machine links nothing but still has an entry; at() would throw without it.
    EXPECT_TRUE(graph.at("dz_machine").empty());
}

// The real tree, configured with the settings of this build.
class TreeGraph : public ::testing::Test {
protected:
    library_graph::Configured configure(const std::vector<std::string>& extra = {})
    {
        // Settings are read from the cache of the build this test belongs to, while all output
        // goes to a folder of its own, so that build is not configured again.
        return library_graph::configure(DZ_CMAKE_COMMAND, DZ_SOURCE_DIR, dir_.path() / "tree",
                                        std::filesystem::path(DZ_BINARY_DIR) / "CMakeCache.txt", extra);
    }
    // GoogleTest makes a new fixture object for each test, so the two configure runs do not share
    // this member.
    test_support::TempDir dir_;
};

TEST_F(TreeGraph, TheProjectsLibrariesFormNoCycle)
{
    const library_graph::Configured run = configure();
    // A failed run leaves the dot text empty, and an empty graph has no cycles, so the test must
    // stop here instead of going on to pass.
    ASSERT_TRUE(run.ok) << run.output;
    const library_graph::Graph graph = library_graph::parse_dot(run.dot);
    // The graph must be the real one: every layer is there, and the top reaches the bottom.
    for (const char* name : {"dz_platform", "dz_diag_fatal", "dz_machine", "dz_core", "dz_gpu", "dz_guest_code",
                             "dz_diag_trace", "dz_diag_debug_server", "dz_state", "dz_launcher", "dz_frontend"})
        EXPECT_TRUE(graph.count(name)) << name;
    // Naming the targets is not enough: if the edges were lost, the nodes would still be there and
    // no cycle could be found.
    EXPECT_TRUE(library_graph::reachable(graph, "dz_frontend").count("dz_platform"));
    for (const std::string& cycle : library_graph::cycles(graph))
        ADD_FAILURE() << "libraries in a cycle: " << cycle;
}

TEST_F(TreeGraph, ACyclePlantedInTheTreeIsReported)
{
    // The lowest library made to name the highest, at the end of the top-level folder
    // (where every target exists), without touching any file of the project.
    const std::filesystem::path plant = dir_.path() / "plant.cmake";
    // The project already leads from dz_frontend down to dz_platform, so this one link upwards
    // closes a circle. The file is closed at the end of the statement, before CMake reads it.
    std::ofstream(plant) << "cmake_language(DEFER CALL target_link_libraries dz_platform PUBLIC dz_frontend)\n";
    // CMake includes the file named by this variable at the project() call, which is how the plant
    // gets in from outside.
    const library_graph::Configured run = configure({"-DCMAKE_PROJECT_INCLUDE=" + plant.string()});
    ASSERT_TRUE(run.ok) << run.output;
    const std::vector<std::string> found = library_graph::cycles(library_graph::parse_dot(run.dot));
    // All circles made by the plant share its one link, so they fall into a single group. An
    // ASSERT, because found[0] is read next.
    ASSERT_EQ(found.size(), 1u) << "one circle, however many libraries it runs through";
    // A path ends by repeating its first name, so the planted link is visible in the text wherever
    // the path happens to start.
    EXPECT_NE(found[0].find("dz_platform -> dz_frontend"), std::string::npos) << found[0];
    std::cout << "planted: " << found[0] << "\n";
}
