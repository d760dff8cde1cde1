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
