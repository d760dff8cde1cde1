/*
 * Holds the real source tree to the README's layer list, and proves the checker itself on small
 * trees planted in a temporary folder. The readme text becomes layers, the layers decide which
 * includes count as crossing from one library to another, and those includes yield fault lines or
 * a graph searched for circles. The tests on the real tree first demand known facts of what was
 * read, since an empty list or include set would otherwise pass unnoticed. The planted ones
 * compare whole fault lists, so wording and order both matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/build/library_layers.h"
#include "tests/support/test_support.h"

namespace {

// A file that cannot be opened gives an empty string, not an error; it then counts as a readme
// without a layer list.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Includes that climb and that a change under way removes, each with the change named; an
// entry whose include is gone fails the check, so none lingers. None stand.
const std::vector<library_layers::KnownBreak> kKnownBreaks = {};

// Gives the layer's index, 0 being the lowest. An unknown name fails the test but does not stop
// it, so the 0 returned is a filler: a comparison may still hold with it, yet the test has failed
// by then.
size_t layer_of(const library_layers::Layers& layers, const std::string& name)
{
    for (size_t i = 0; i < layers.layers.size(); ++i)
        for (const library_layers::Library& library : layers.layers[i])
            if (library.name == name)
                return i;
    ADD_FAILURE() << name << " is not in the layer list";
    return 0;
}

} // namespace

// Every library's files include only headers of libraries below it in the README's list.
TEST(LibraryLayers, EveryIncludeOfTheTreeGoesToALowerLayer)
{
    const std::filesystem::path root = DZ_SOURCE_DIR;
    const library_layers::Layers layers = library_layers::read_readme(root, read_file(root / "README.md"));
    for (const std::string& fault : layers.faults)
        ADD_FAILURE() << fault;
    for (const std::string& fault : library_layers::unlisted(root, layers))
        ADD_FAILURE() << fault;
    // The list is really read: the host layer lowest, the frontend highest, the translated
    // code above the kit it links.
    ASSERT_GE(layers.layers.size(), 5u);
    // The assertion above has to come first, as front() and back() of an empty vector are
    // undefined. These two lines also pin the order inside a layer: another name put first in the
    // lowest layer fails here, though the layer rule itself would not mind.
    EXPECT_EQ(layers.layers.front().front().folder, "runtime/platform");
    EXPECT_EQ(layers.layers.back().back().folder, "frontend");
    EXPECT_GT(layer_of(layers, "translated_bios"), layer_of(layers, "kit"));
    EXPECT_GT(layer_of(layers, "translated_game"), layer_of(layers, "kit"));
    EXPECT_GT(layer_of(layers, "diag/trace"), layer_of(layers, "diag/fatal"));

    const std::vector<library_layers::Include> includes = library_layers::includes_across(root, layers);
    // The includes are really read: the GPU names the machine below it, and the translated
    // game the kit.
    bool gpu_machine = false;
    bool game_kit = false;
    for (const library_layers::Include& include : includes) {
        // One match anywhere is enough, so each flag stays true once set. Without them a scan that
        // found no includes would give no faults and look like a good tree.
        gpu_machine = gpu_machine || (include.from == "gpu" && include.to == "machine");
        game_kit = game_kit || (include.from == "translated_game" && include.to == "kit");
    }
    EXPECT_TRUE(gpu_machine);
    EXPECT_TRUE(game_kit);
    for (const std::string& fault : library_layers::faults(layers, includes, kKnownBreaks))
        ADD_FAILURE() << fault;
}

// The known breaks aside, no two libraries reach each other through their includes.
TEST(LibraryLayers, NoCircleOfLibrariesAtIncludeLevel)
{
    const std::filesystem::path root = DZ_SOURCE_DIR;
    const library_layers::Layers layers = library_layers::read_readme(root, read_file(root / "README.md"));
    const library_graph::Graph graph =
        library_layers::graph(library_layers::includes_across(root, layers), kKnownBreaks);
    // A graph without edges has no circles either, so these two paths must exist before the loop
    // below proves anything.
    EXPECT_TRUE(library_graph::reachable(graph, "frontend").count("platform"));
    EXPECT_TRUE(library_graph::reachable(graph, "core").count("machine"));
    for (const std::string& circle : library_graph::cycles(graph, ""))
        ADD_FAILURE() << "libraries in a circle of includes: " << circle;
}

TEST(LibraryLayers, AnUpwardOrSiblingIncludeIsReportedWithItsFileLineAndLibraries)
{
    test_support::TempDir root;
    // The folders are made first because ofstream creates none. Writing a name again replaces its
    // content, and the temporary stream closes at the end of the statement, so the text is on disk
    // before a scan reads it.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    };
    // Gives four layers: 0 holds low and diag/fatal, 1 mid_a and mid_b, 2 diag/trace, 3 top. The
    // two libraries under diag sit in different layers, so a shared parent folder must not make
    // them siblings.
    const std::string readme = "# tree\n\n## Layout\n\nLayers, lowest first: `low`, `diag/fatal`; `mid_a`,\n"
                               "`mid_b`; `diag/trace`; `top` (the program). A library names only those below it.\n";
    // A tree without faults that still holds lines easy to misread: a system header, a header of
    // no listed library, includes within one library, and a directive with spaces around its '#'.
    const auto clean = [&] {
        write("runtime/low/bus.h", "#pragma once\n#include <cstdint>\n");
        write("runtime/low/bus.cpp", "#include \"runtime/low/bus.h\"\n");
        write("runtime/diag/fatal/stop.h", "#pragma once\n");
        write("runtime/diag/trace/ring.cpp",
              "#include \"runtime/diag/fatal/stop.h\"\n#include \"runtime/low/bus.h\"\n");
        write("runtime/mid_a/a.h", "#pragma once\n#include \"runtime/low/bus.h\"\n");
        write("runtime/mid_a/a.cpp", "#include \"runtime/mid_a/a.h\"\n#include \"build/generated.h\"\n");
        write("runtime/mid_b/b.h", "#pragma once\n  #  include \"runtime/low/bus.h\"\n");
        write("top/main.cpp", "#include \"runtime/mid_a/a.h\"\n#include \"runtime/mid_b/b.h\"\n");
        write("top/notes.txt", "#include \"top/main.h\"\n");
    };
    // An empty file name leaves the clean tree as it is; otherwise text replaces that one file.
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::vector<library_layers::KnownBreak> known;
        std::vector<std::string> faults;
        std::vector<std::string> circles;
    };
    const Case cases[] = {
        {"the clean tree", "", "", {}, {}, {}},
        {"the lowest library climbs to the program",
         "runtime/low/bus.cpp",
         "#include \"runtime/low/bus.h\"\n\n#include \"top/main.h\"\n",
         {},
         {"runtime/low/bus.cpp:3: low includes top/main.h of top, a library of a higher layer"},
         {"low -> top -> mid_a -> low"}},
        {"a header climbs one layer and closes a circle",
         "runtime/low/bus.h",
         "#pragma once\n#include \"runtime/mid_b/b.h\"\n",
         {},
         {"runtime/low/bus.h:2: low includes runtime/mid_b/b.h of mid_b, a library of a higher layer"},
         {"low -> mid_b -> low"}},
        {"a sibling's header",
         "runtime/mid_b/b.h",
         "#pragma once\n#include \"runtime/low/bus.h\"\n#include \"runtime/mid_a/a.h\"\n",
         {},
         {"runtime/mid_b/b.h:3: mid_b includes runtime/mid_a/a.h of mid_a, a library of its own layer"},
         {}},
        {"a library nested beside another climbs to it",
         "runtime/diag/fatal/stop.h",
         "#pragma once\n#include \"runtime/diag/trace/ring.h\"\n",
         {},
         {"runtime/diag/fatal/stop.h:2: diag/fatal includes runtime/diag/trace/ring.h of diag/trace, a library "
          "of a higher layer"},
         {"diag/fatal -> diag/trace -> diag/fatal"}},
        {"a known break is let through",
         "runtime/mid_b/b.h",
         "#pragma once\n#include \"runtime/mid_a/a.h\"\n",
         {{"runtime/mid_b/b.h", "runtime/mid_a/a.h"}},
         {},
         {}},
        {"a known break that no longer stands",
         "",
         "",
         {{"runtime/mid_b/b.h", "runtime/mid_a/a.h"}},
         {"known break runtime/mid_b/b.h -> runtime/mid_a/a.h no longer stands: take it off the list"},
         {}},
    };
    for (const Case& c : cases) {
        // Each case starts from empty folders, and its own file is written after the clean ones,
        // which would otherwise overwrite it.
        std::filesystem::remove_all(root / "runtime");
        std::filesystem::remove_all(root / "top");
        clean();
        if (!c.file.empty())
            write(c.file, c.text);
        const library_layers::Layers layers = library_layers::read_readme(root.path(), readme);
        EXPECT_TRUE(layers.faults.empty()) << c.what;
        // Stops the test before the indexing below could run past the end.
        ASSERT_EQ(layers.layers.size(), 4u);
        EXPECT_EQ(layers.layers[0][1].folder, "runtime/diag/fatal");
        EXPECT_EQ(layers.layers[1][1].name, "mid_b") << "a layer runs on over the line's end";
        EXPECT_EQ(layers.layers[3][0].folder, "top");
        const std::vector<library_layers::Include> includes = library_layers::includes_across(root.path(), layers);
        EXPECT_EQ(library_layers::faults(layers, includes, c.known), c.faults) << c.what;
        EXPECT_EQ(library_graph::cycles(library_layers::graph(includes, c.known), ""), c.circles) << c.what;
    }
}

// The tree stays the same for all cases; only the readme text changes.
TEST(LibraryLayers, AListThatDisagreesWithTheFoldersIsReported)
{
    test_support::TempDir root;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    };
    write("runtime/low/CMakeLists.txt", "durezavor_library(low SOURCES bus.cpp)\n");
    write("runtime/high/CMakeLists.txt", "durezavor_library(high SOURCES check.cpp)\n");
    write("top/CMakeLists.txt", "durezavor_library(top SOURCES main.cpp)\n");
    // This folder only installs a file and the next lies under tests, so neither may show up as
    // unlisted.
    write("assets/CMakeLists.txt", "install(FILES a.png DESTINATION share)\n");
    write("tests/runtime/low/CMakeLists.txt", "durezavor_library(low_doubles SOURCES d.cpp)\n");
    const std::string head = "## Layout\n\n";
    struct Case {
        const char* what;
        std::string readme;
        std::vector<std::string> faults;
        std::vector<std::string> unlisted;
    };
    // The two lists fail independently: `gone` is a fault of the list while no folder lacks a
    // place, and leaving out `high` is the reverse. With the list under another heading no name is
    // read, so all three libraries are reported, in order of their folders.
    const Case cases[] = {
        {"every library in its place", head + "Layers, lowest first: `low`; `high`; `top`.\n", {}, {}},
        {"a library left out",
         head + "Layers, lowest first: `low`; `top`.\n",
         {},
         {"runtime/high/ builds a library but has no place in the layer list"}},
        {"a name that is no folder",
         head + "Layers, lowest first: `low`; `high`; `gone`; `top`.\n",
         {"the layer list names `gone`, which is no folder of runtime/ or the top"},
         {}},
        {"a name twice",
         head + "Layers, lowest first: `low`; `high`, `low`; `top`.\n",
         {"the layer list names `low` twice"},
         {}},
        {"a list outside the layout section",
         "## Other\n\nLayers, lowest first: `low`; `high`; `top`.\n",
         {"the README's Layout section has no list \"Layers, lowest first: ...\" ended by a full stop"},
         {"runtime/high/ builds a library but has no place in the layer list",
          "runtime/low/ builds a library but has no place in the layer list",
          "top/ builds a library but has no place in the layer list"}},
    };
    for (const Case& c : cases) {
        const library_layers::Layers layers = library_layers::read_readme(root.path(), c.readme);
        EXPECT_EQ(layers.faults, c.faults) << c.what;
        // Runs even when the list had faults, so a faulty list must still give usable layers: with
        // `low` named twice, it still counts as listed.
        EXPECT_EQ(library_layers::unlisted(root.path(), layers), c.unlisted) << c.what;
    }
}
