#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/build/include_graph.h"
#include "tests/support/test_support.h"

// The frontend's host frame stands above the parts it calls (present paths, speed
// controls, pacing, the frontend services, the modal menus, the netplay front end): they
// share its state through one record and name nothing above them, so no two files of the
// folder call into each other.
TEST(IncludeGraph, TheFrontendsFilesFormNoCircle)
{
    const library_graph::Graph graph = include_graph::read_folder(DZ_SOURCE_DIR, "frontend");
    // The graph is the real one: the host frame is in it and reaches its parts.
    ASSERT_TRUE(graph.count("host_frame"));
    const std::set<std::string> below = library_graph::reachable(graph, "host_frame");
    for (const char* part : {"present_paths", "frame_speed", "frame_pacing", "frontend_services", "savestate_menu",
                             "netplay_frontend", "host_frame_state"})
        EXPECT_TRUE(below.count(part)) << part;
    EXPECT_FALSE(below.count("host_frame")) << "nothing the host frame calls calls it back";
    for (const std::string& cycle : library_graph::cycles(graph, ""))
        ADD_FAILURE() << "frontend files in a circle: " << cycle;
}

TEST(IncludeGraph, ACircleThroughAHeaderOrASourceIsReported)
{
    test_support::TempDir root;
    std::filesystem::create_directories(root / "ui");
    const auto write = [&](const char* name, const std::string& text) { std::ofstream(root / "ui" / name) << text; };
    write("top.h", "#pragma once\n");
    write("top.cpp", "#include \"ui/top.h\"\n#include \"ui/mid.h\"\n#include \"other/mid.h\"\n");
    write("mid.h", "#pragma once\n#include <cstdint>\n");
    write("mid.cpp", "#include \"ui/mid.h\"\n#include \"ui/low.h\"\n");
    write("low.h", "#pragma once\n");
    write("low.cpp", "#include \"ui/low.h\"\n");
    write("notes.txt", "#include \"ui/top.h\"\n");
    library_graph::Graph graph = include_graph::read_folder(root.path(), "ui");
    EXPECT_EQ(graph.at("top"), (std::set<std::string>{"mid"}));
    EXPECT_TRUE(library_graph::cycles(graph, "").empty());
    EXPECT_FALSE(graph.count("notes"));

    // The low part's source calls back into the top.
    write("low.cpp", "#include \"ui/low.h\"\n#include \"ui/top.h\"\n");
    graph = include_graph::read_folder(root.path(), "ui");
    EXPECT_EQ(library_graph::cycles(graph, ""), (std::vector<std::string>{"low -> top -> mid -> low"}));
}

// One folder is one library, so a circle of includes through two folders is two libraries
// that each call into the other, whichever of them links the other.
TEST(IncludeGraph, NoCircleRunsThroughModulesOfTwoLibraries)
{
    const library_graph::Graph graph =
        include_graph::read_tree(DZ_SOURCE_DIR, {"runtime", "frontend", "console_binds", "launcher", "netplay"});
    // The graph is the real one: the run layer's interrupt check reaches the machine's state
    // below it, and the machine reaches nothing of the run layer.
    ASSERT_TRUE(graph.count("runtime/core/irq_check"));
    EXPECT_TRUE(library_graph::reachable(graph, "runtime/core/irq_check").count("runtime/machine/irq_check_state"));
    for (const std::string& node : library_graph::reachable(graph, "runtime/machine/memory"))
        EXPECT_EQ(node.rfind("runtime/core/", 0), std::string::npos) << "the machine's bus includes " << node;
    for (const std::string& circle : include_graph::circles_across_folders(graph))
        ADD_FAILURE() << "modules of two libraries in a circle: " << circle;
}

TEST(IncludeGraph, ACircleThroughTwoFoldersIsReportedAndOneInsideAFolderIsNot)
{
    test_support::TempDir root;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    };
    write("lib/low/bus.h", "#pragma once\n#include <cstdint>\n");
    write("lib/low/bus.cpp", "#include \"lib/low/bus.h\"\n#include \"lib/low/clock.h\"\n");
    write("lib/low/clock.h", "#pragma once\n");
    write("lib/low/clock.cpp", "#include \"lib/low/clock.h\"\n#include \"lib/low/bus.h\"\n");
    write("lib/high/check.h", "#pragma once\n#include \"lib/low/bus.h\"\n#include \"build/generated.h\"\n");
    library_graph::Graph graph = include_graph::read_tree(root.path(), {"lib"});
    EXPECT_EQ(graph.at("lib/high/check"), (std::set<std::string>{"lib/low/bus"}));
    EXPECT_EQ(library_graph::cycles(graph, "").size(), 1u) << "the bus and the clock call each other";
    EXPECT_TRUE(include_graph::circles_across_folders(graph).empty());

    // The clock's source climbs into the check above it.
    write("lib/low/clock.cpp", "#include \"lib/low/clock.h\"\n#include \"lib/low/bus.h\"\n#include \"lib/high/check.h\"\n");
    graph = include_graph::read_tree(root.path(), {"lib"});
    EXPECT_EQ(include_graph::circles_across_folders(graph),
              (std::vector<std::string>{"lib/high/check -> lib/low/bus -> ... -> lib/high/check",
                                        "lib/low/clock -> lib/high/check -> ... -> lib/low/clock"}));
}
