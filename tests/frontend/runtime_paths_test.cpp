// Runtime paths, the sidecar files, the picker in a headless run and the two message
// routines.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

#include "frontend/runtime_paths.h"
#include "runtime/host_input/host_osd.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::read_text;
using frontend_test::write_text;

namespace {

// Sidecar names of this process, so parallel test processes never share one.
std::string own_sidecar(const char* what)
{
    // The what part keeps two sidecars of one process apart, as the process number alone would
    // not.
    return std::string("paths_test_") + what + "_" + std::to_string(getpid()) + ".cfg";
}

// One sidecar file for the length of a test. The path is resolved with the same null first
// argument that the tests give read_cached_path and write_cached_path, so both sides address one
// file. name must stay declared before path, because members are initialized in that order and
// path is built from name. The destructor also copes with a file the test has already removed.
struct SidecarFile {
    explicit SidecarFile(const char* what) : name(own_sidecar(what)), path(sidecar_cfg_path(nullptr, name.c_str())) {}
    ~SidecarFile() { fs::remove(path); }
    std::string name;
    fs::path path;
};

// Stands in for the message box and keeps each call as one string, "W:" or "I:", then title, "|"
// and text. The list is static and outlives a test, so a test clears it before recording.
struct RecordedBoxes {
    static inline std::vector<std::string> boxes;
    static bool box(bool warning, const char* title, const char* text)
    {
        // The true result below reports the box as shown; a callback that returns false makes the
        // message wait for the game window instead.
        boxes.push_back(std::string(warning ? "W:" : "I:") + title + "|" + text);
        return true;
    }
};

} // namespace

TEST(RuntimePaths, ExecutableDirectoryIsTheTestProgramsOwn)
{
    // /proc/self/exe is a symbolic link to the running program, so canonical gives the real
    // location to compare with.
    EXPECT_EQ(fs::path(exe_dir_from_argv(nullptr)), fs::canonical("/proc/self/exe").parent_path());
}

TEST(RuntimePaths, FindUpwardReturnsTheDirectoryThatHoldsTheName)
{
    test_support::TempDir dir;
    fs::create_directories(dir / "a/b/c");
    write_text(dir / "a/marker.txt", "x");
    write_text(dir / "a/b/c/file.bin", "y");
    // From a directory, from a file (its own directory first), and from a missing entry.
    EXPECT_EQ(find_upward(dir / "a/b/c", "marker.txt"), dir / "a");
    // The starting path is a file here, and the match lies beside it, not above it.
    EXPECT_EQ(find_upward(dir / "a/b/c/file.bin", "file.bin"), dir / "a/b/c");
    EXPECT_EQ(find_upward(dir / "a/b/c/missing", "marker.txt"), dir / "a");
    // The climb can leave the temporary directory, so the name has to be one that no parent folder
    // would hold either.
    EXPECT_TRUE(find_upward(dir / "a/b/c", "no-such-name-anywhere.xyz").empty());
}

TEST(RuntimePaths, ExistingRuntimePathPrefersTheCurrentDirectoryThenSearchesUpward)
{
    test_support::TempDir dir;
    write_text(dir / "game.toml", "here");
    // Declared after dir, so it is destroyed before the directory is.
    test_support::ScopedCwd cwd(dir.path());
    EXPECT_EQ(resolve_existing_runtime_path("game.toml", nullptr), fs::absolute(dir / "game.toml"));
    // Not here: the build folder above the test program holds CMakeCache.txt.
    fs::path found = resolve_existing_runtime_path("CMakeCache.txt", nullptr);
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(found.is_absolute());
    EXPECT_TRUE(fs::exists(found));
    // An absolute text that does not exist is never searched for elsewhere; no text, no path.
    EXPECT_TRUE(resolve_existing_runtime_path((dir / "CMakeCache.txt").c_str(), nullptr).empty());
    EXPECT_TRUE(resolve_existing_runtime_path("", nullptr).empty());
    EXPECT_TRUE(resolve_existing_runtime_path(nullptr, nullptr).empty());
}

TEST(RuntimePaths, SidecarTakesTheFirstLineWithoutLineEnds)
{
    SidecarFile file("read");
    // Only the text before the first line end counts: the first case loses "\r\n" and the second
    // line but keeps the space inside the name. The bytes c0 af are an overlong form of "/", which
    // UTF-8 forbids, so that line is dropped whole, while the valid two-byte letters c3 a9 pass
    // unchanged.
    struct Case {
        const char* content;
        const char* expected;
    } cases[] = {
        {"/games/bios one.bin\r\n/second/line\n", "/games/bios one.bin"},
        {"/x.bin\n\n", "/x.bin"},
        {"/no/line/end", "/no/line/end"},
        {"\r\n", ""},
        {"", ""},
        {"\xff\xfe/not-utf8\n", ""},        // not UTF-8 text: nothing remembered
        {"/ok/\xc3\xa9t\xc3\xa9.bin\n", "/ok/\xc3\xa9t\xc3\xa9.bin"},
        {"/overlong/\xc0\xaf\n", ""},
    };
    for (const Case& c : cases) {
        write_text(file.path, c.content);
        EXPECT_EQ(read_cached_path(nullptr, file.name.c_str()).string(), c.expected) << "content: " << c.content;
    }
    // A sidecar that does not exist reads the same as an empty one: an empty path, no error.
    fs::remove(file.path);
    EXPECT_TRUE(read_cached_path(nullptr, file.name.c_str()).empty());
}

TEST(RuntimePaths, SidecarWriteReplacesTheFileWithThePathAndALineEnd)
{
    SidecarFile file("write");
    // The old content is longer than the new, so a write that did not truncate would leave a tail
    // and fail the whole-file comparison.
    write_text(file.path, "old content that is longer\nand has lines\n");
    write_cached_path(nullptr, file.name.c_str(), "/games/disc.bin");
    EXPECT_EQ(read_text(file.path), "/games/disc.bin\n");
    // Writing an empty path is how a remembered one is forgotten: the lone line end reads back as
    // empty.
    write_cached_path(nullptr, file.name.c_str(), fs::path());
    EXPECT_EQ(read_text(file.path), "\n");
    EXPECT_TRUE(read_cached_path(nullptr, file.name.c_str()).empty());
}

TEST(RuntimePaths, MessagesGoToStandardErrorAndToABoxUnlessHeadless)
{
    RuntimeDialogs previous = runtime_set_dialogs({RecordedBoxes::box, nullptr});
    RecordedBoxes::boxes.clear();
    // Both passes must print the same text, but only the first may add boxes. The list is compared
    // after the loop, so exactly two entries show that the headless pass added none.
    for (int headless : {0, 1}) {
        g_headless = headless;
        testing::internal::CaptureStderr();
        launcher_warning("Title A", "text a");
        launcher_info("Title B", "text b");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title A: text a\nTitle B: text b\n");
    }
    g_headless = 0;
    runtime_set_dialogs(previous);
    EXPECT_EQ(RecordedBoxes::boxes, (std::vector<std::string>{"W:Title A|text a", "I:Title B|text b"}));
}

// The on-screen display's picture: its size and pixels.
std::vector<uint32_t> osd_picture()
{
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    // An empty vector means that nothing is being shown; the tests compare against it.
    if (!host_osd_image(&pixels, &w, &h))
        return {};
    // The size goes in front of the pixels so that pictures of equal area but different shape,
    // such as 2 x 8 and 4 x 4, never compare equal.
    std::vector<uint32_t> out = {uint32_t(w), uint32_t(h)};
    out.insert(out.end(), pixels, pixels + size_t(w) * size_t(h));
    return out;
}

// A box that cannot be shown: the message waits for the game window and is drawn there as
// a notice, title and text; once the window is up, a later one goes there at once. A
// headless run draws nothing.
TEST(RuntimePaths, AMessageNoBoxCouldShowIsDrawnInTheGameWindow)
{
    const RuntimeDialogs previous = runtime_set_dialogs({[](bool, const char*, const char*) { return false; }, nullptr});
    // Replaces whatever notice an earlier test may have left with one that has run out by the time
    // the sleep ends.
    host_osd_show_notice("before", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(osd_picture(), std::vector<uint32_t>{}) << "nothing shown to begin with";
    testing::internal::CaptureStderr();
    // This message must reach standard error only. It is not kept for later, which is why "Quiet"
    // is absent from the notice expected below.
    g_headless = 1;
    launcher_warning("Quiet", "headless");
    g_headless = 0;
    launcher_warning("Disc Image Not Found", "first");
    launcher_info("Second", "text two");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Quiet: headless\nDisc Image Not Found: first\nSecond: text two\n");
    EXPECT_EQ(osd_picture(), std::vector<uint32_t>{}) << "no window yet";
    // From here on the window counts as up. The two waiting messages become one notice in order of
    // arrival, with a blank line between title and text and between messages.
    runtime_show_unshown_messages();
    const std::vector<uint32_t> shown = osd_picture();
    // The reference is drawn by the same routine and replaces the current notice, so the picture
    // under test has to be copied first.
    host_osd_show_notice("Disc Image Not Found\n\nfirst\n\nSecond\n\ntext two", 1000);
    EXPECT_EQ(shown, osd_picture());
    testing::internal::CaptureStderr();
    launcher_warning("Later", "at once");
    testing::internal::GetCapturedStderr();
    const std::vector<uint32_t> later = osd_picture();
    host_osd_show_notice("Later\n\nat once", 1000);
    EXPECT_EQ(later, osd_picture());
    runtime_set_dialogs(previous);
}

TEST(RuntimePaths, HeadlessPickerNamesTheOptionAndChoosesNothing)
{
    // Static, so the lambda can count its calls without capturing anything.
    static int s_opened = 0;
    RuntimeDialogs previous = runtime_set_dialogs({nullptr, [](const char*, const PickerFilter*, fs::path& out) {
                                                       ++s_opened;
                                                       out = "/chosen";
                                                       return true;
                                                   }});
    g_headless = 1;
    // A marker value: it must survive the refused call, which shows that out is written only on
    // success.
    fs::path out = "/unchanged";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pick_runtime_file("Pick it", nullptr, out, "--bios"));
    std::string err = testing::internal::GetCapturedStderr();
    g_headless = 0;
    EXPECT_EQ(err, "durezavor: headless \u2014 cannot prompt for 'Pick it'.\n  Supply it on the command line:  --bios "
                   "<path>   (or set it in game.toml).\n");
    EXPECT_EQ(out, "/unchanged");
    EXPECT_EQ(s_opened, 0);
    // The same call with the flag cleared reaches the callback, so the refusal above came from
    // headless mode alone.
    EXPECT_TRUE(pick_runtime_file("Pick it", nullptr, out, "--bios"));
    EXPECT_EQ(out, "/chosen");
    runtime_set_dialogs(previous);
}

// The desktop's file chooser (zenity): a chooser that cannot be shown says so in a box
// that names the command-line option; a cancel says nothing; the path is the chooser's
// last absolute line.
TEST(RuntimePaths, TheDesktopChooserSaysWhenItCannotBeShown)
{
    test_support::TempDir dir;
    fs::create_directories(dir / "bin");
    const fs::path chosen = dir / "game.cue";
    write_text(chosen, "FILE");
    // The program's own chooser, with the boxes recorded.
    const RuntimeDialogs previous = runtime_set_dialogs({RecordedBoxes::box, nullptr});
    // The call above served to obtain the program's own dialogs; this one pairs their open_file
    // with the recording box.
    runtime_set_dialogs({RecordedBoxes::box, previous.open_file});
    const char* path = std::getenv("PATH");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = path ? path : "";
    struct Case {
        const char* body;  // empty: no zenity
        bool picked;
        const char* box;
    } cases[] = {
        {"", false,
         "W:No File Dialog|No file dialog is available here (zenity is not installed).\n\nSo this cannot be asked "
         "for: Pick it\n\nGive it on the command line instead:  durezavor --disc <path>"},
        {"exit 1", false, nullptr},
        {"exit 5", false,
         "W:No File Dialog|The file dialog (zenity) failed with status 5.\n\nSo this cannot be asked for: Pick "
         "it\n\nGive it on the command line instead:  durezavor --disc <path>"},
        {"echo 'Gtk-Message: note'; echo CHOSEN", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Drops the script of the previous case, so that an empty body really means no zenity.
        fs::remove(dir / "bin" / "zenity");
        if (*c.body) {
            std::string body = c.body;
            // The chosen path is known only at run time, so the placeholder, 6 characters long, is
            // swapped for it here.
            if (const size_t at = body.find("CHOSEN"); at != std::string::npos)
                body.replace(at, 6, chosen.string());
            write_text(dir / "bin" / "zenity", "#!/bin/sh\n" + body + "\n");
            fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
        }
        // PATH holds this one folder, so a zenity installed on the machine cannot be picked up.
        // The scripts still run: /bin/sh is named in full, and echo and exit are built into the
        // shell.
        setenv("PATH", (dir / "bin").c_str(), 1);
        RecordedBoxes::boxes.clear();
        fs::path out = "/unchanged";
        testing::internal::CaptureStderr();
        EXPECT_EQ(pick_runtime_file("Pick it", nullptr, out, "--disc"), c.picked);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.picked ? chosen : fs::path("/unchanged"));
        EXPECT_EQ(RecordedBoxes::boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
    setenv("PATH", saved.c_str(), 1);
    runtime_set_dialogs(previous);
}

TEST(RuntimePaths, TextHelpers)
{
    EXPECT_EQ(trim_copy("  \t keyboard \r\n"), "keyboard");
    EXPECT_EQ(trim_copy("   "), "");
    // Only ASCII letters change; the two bytes of the accented letter must come through untouched.
    EXPECT_EQ(uppercase_ascii("slus_871.06-\xc3\xa9"), "SLUS_871.06-\xc3\xa9");
}
