/*
 * Checks the folder reader at three levels: calls in plain text, the project's own source tree,
 * and a small tree written to a temporary folder. The text cases go straight to read_cmake, while
 * the other two go through read_tree and faults. The real tree must give no faults, and the
 * temporary one shows that faults does report them when they exist.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/build/library_folders.h"
#include "tests/support/test_support.h"

TEST(LibraryFolders, ACallOfEachKindIsReadAsItsFolderBuildsIt)
{
    // The field `what` is printed with a failed comparison, since the loop below runs every row in
    // one test.
    struct Case {
        const char* what;
        const char* text;
        std::set<std::string> defined;
        std::set<std::string> extended;
    };
    // Both sets are compared whole, so a row fails on a library too many as well as on one
    // missing. Expected names carry the dz_ that read_cmake puts before a durezavor_library name,
    // while names from add_library and target_sources stand as written.
    const Case cases[] = {
        {"one library", "durezavor_library(sound\n  SOURCES\n    spu.cpp\n  DEPS\n    dz::platform\n)\n", {"dz_sound"}, {}},
        {"two libraries in one folder",
         "durezavor_library(sio SOURCES sio.cpp)\n# host input\ndurezavor_library(host_input SOURCES pad_sampling.cpp)\n",
         {"dz_host_input", "dz_sio"},
         {}},
        {"sources added to a library of another folder", "target_sources(dz_gpu PRIVATE gpu_render.cpp)\n", {}, {"dz_gpu"}},
        {"a plain static library beside an alias and an interface",
         "add_library(dz_frontend STATIC a.cpp)\nadd_library(dz::frontend ALIAS dz_frontend)\n"
         "add_library(dz_frontend_whole INTERFACE)\n",
         {"dz_frontend"},
         {}},
        {"translated code built as its own library",
         "durezavor_library(translated_game WHOLE_ARCHIVE SOURCES a.cpp)\ndurezavor_translated_code(translated_game)\n",
         {"dz_translated_game"},
         {}},
        {"a call in a comment", "# durezavor_library(old SOURCES x.cpp)\ndurezavor_library(disc SOURCES crc32.cpp)\n",
         {"dz_disc"},
         {}},
    };
    for (const Case& c : cases) {
        const library_folders::Folder folder = library_folders::read_cmake(c.text);
        EXPECT_EQ(folder.defined, c.defined) << c.what;
        EXPECT_EQ(folder.extended, c.extended) << c.what;
    }
    // A source list far longer than any folder's yet, read to its end (a matcher that
    // recursed once per character would run out of stack in it).
    std::string sources;
    // Each line is at least 29 characters long, so the list comes to more than a million
    // characters inside a single call.
    for (int i = 0; i < 40000; ++i)
        sources += "    translated_routine_" + std::to_string(i) + ".cpp\n";
    // The target_sources call after the list shows that scanning picks up again behind the long
    // call's closing bracket.
    const library_folders::Folder folder = library_folders::read_cmake(
        "durezavor_library(game WHOLE_ARCHIVE\n  SOURCES\n" + sources + ")\ntarget_sources(dz_other PRIVATE x.cpp)\n");
    EXPECT_EQ(folder.defined, std::set<std::string>{"dz_game"});
    EXPECT_EQ(folder.extended, std::set<std::string>{"dz_other"});
}

TEST(LibraryFolders, EveryFolderOfTheTreeIsOneLibrary)
{
    // The second argument names the top folders to read besides runtime/. One left out here would
    // go unchecked, because read_tree does not search for top folders itself.
    const auto tree = library_folders::read_tree(
        DZ_SOURCE_DIR, {"frontend", "console_binds", "launcher", "netplay", "translated_bios", "translated_game"});
    // The tree is the real one: the layers split out of shared folders each have their own.
    const std::pair<const char*, const char*> owners[] = {
        {"runtime/machine", "dz_machine"},       {"runtime/core", "dz_core"},   {"runtime/kit", "dz_kit"},
        {"runtime/disc", "dz_disc"},             {"runtime/cdrom", "dz_cdrom"}, {"runtime/sio", "dz_sio"},
        {"runtime/host_input", "dz_host_input"}, {"runtime/sound", "dz_sound"}, {"runtime/sound_host", "dz_sound_host"},
        {"runtime/gpu", "dz_gpu"},               {"frontend", "dz_frontend"},
    };
    for (const auto& [folder, library] : owners) {
        // This has to be an ASSERT: at() on the next line would throw for a folder that is not in
        // the map.
        ASSERT_TRUE(tree.count(folder)) << folder;
        // Comparing with a set of one also fails when the folder defines a second library beside
        // the expected one.
        EXPECT_EQ(tree.at(folder).defined, std::set<std::string>{library}) << folder;
    }
    // ADD_FAILURE does not end the test, so one run lists all the faults.
    for (const std::string& fault : library_folders::faults(tree))
        ADD_FAILURE() << fault;
}

TEST(LibraryFolders, AFolderWithTwoLibrariesOrAnotherFoldersSourcesIsReported)
{
    test_support::TempDir root;
    // Writing to the same folder again replaces its file. The stream is a temporary that closes at
    // the end of its statement, so the text is on disk before read_tree opens it.
    const auto write = [&](const std::string& folder, const std::string& text) {
        std::filesystem::create_directories(root / folder);
        std::ofstream(root / folder / "CMakeLists.txt") << text;
    };
    write("runtime/gpu", "durezavor_library(gpu SOURCES gpu.cpp)\n");
    write("runtime/sound", "durezavor_library(sound SOURCES spu.cpp)\n");
    write("frontend", "add_library(dz_frontend STATIC main.cpp)\n");
    // The tree is first shown to be free of faults, so those found further down can only come from
    // the two writes in between.
    EXPECT_TRUE(library_folders::faults(library_folders::read_tree(root.path(), {"frontend"})).empty());

    // This folder defines nothing itself, so dz_gpu is missing from its own set even though
    // runtime/gpu defines it.
    write("runtime/render", "target_sources(dz_gpu PRIVATE gpu_render.cpp)\n");
    write("runtime/sound", "durezavor_library(sound SOURCES spu.cpp)\ndurezavor_library(sound_host SOURCES pump.cpp)\n");
    // The exact order can be expected because faults follows the map: "runtime/render" sorts
    // before "runtime/sound", and dz_sound before dz_sound_host.
    EXPECT_EQ(library_folders::faults(library_folders::read_tree(root.path(), {"frontend"})),
              (std::vector<std::string>{"runtime/render/ adds sources to dz_gpu, a library of another folder",
                                        "runtime/sound/ defines 2 libraries: dz_sound dz_sound_host"}));
}
