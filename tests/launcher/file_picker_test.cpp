// The built-in file picker's state and folder listing on real folders made in the test:
// filters, order, links (to folders, dangling, in a loop), names that are not UTF-8, the
// start folder each request picks, moving about, confirming and delivering to the model.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_screens.h"
#include "tests/launcher/launcher_test_support.h"

namespace fs = std::filesystem;
using namespace launcher_test;

namespace {

// Sets or clears an environment variable for the scope.
class ScopedEnv {
public:
    // The variable changes as soon as the object is built and goes back when it is destroyed, so
    // objects in one block are undone in reverse order.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied before setenv or unsetenv runs, because the pointer getenv
        // returns may not survive a change to the environment.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was set to an empty string is restored as empty, while one that was not
        // set at all is removed again.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty means the variable was not set, which an empty string alone could not tell apart.
    std::optional<std::string> old_;
};

// Reduces a listing to its shown names, in order, so that one comparison checks filtering, sorting
// and display text together.
std::vector<std::string> labels(const std::vector<PickerEntry>& list)
{
    std::vector<std::string> out;
    for (const PickerEntry& e : list)
        out.push_back(e.label);
    return out;
}

// The picker's state and g_disc_slot_target live outside the fixture and carry over from one test
// to the next. SetUp therefore resets the slot and TearDown the picker.
class FilePicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_ = psx_info();
        model_ = make_model(&settings_, &info_);
        // -1 stands for no stored slot; a confirmed disc would otherwise go to a slot left by an
        // earlier test.
        g_disc_slot_target = -1;
    }
    void TearDown() override { builtin_picker_state() = BuiltinPickerState{}; }

    // Lists one folder with the given patterns. An empty pattern list lets every file through. The
    // picker stays open on that folder afterwards, so a test can call builtin_picker_list again or
    // read the error text.
    std::vector<PickerEntry> list_in(const fs::path& dir, std::initializer_list<const char*> patterns)
    {
        std::vector<const char*> p(patterns);
        open_builtin_file_picker(nullptr, BuiltinPickerKind::DiscSlot, "", p.data(), int(p.size()), nullptr, false);
        // Opening picks a start folder of its own, so the wanted folder has to be written after
        // the open call and before the listing.
        std::snprintf(builtin_picker_state().directory, 1024, "%s", dir.c_str());
        return builtin_picker_list();
    }

    Scratch scratch_;
    // Declared before model_, so the settings and the game info are built before the model and
    // destroyed after it.
    TavrixLauncherCSettings settings_{};
    TavrixLauncherCGameInfo info_{};
    std::unique_ptr<LauncherModel> model_;
};

// No pattern, an empty pattern, "*" and "*.*" accept any file name, even one without a dot.
// "*.bin" is a test of the name's ending. Anything else is compared with the whole name, so a star
// or question mark elsewhere is no wildcard: "a*.bin" does not match "ab.bin".
TEST_F(FilePicker, PatternsMatchTheFileNameIgnoringCase)
{
    // The near misses matter most: "bin" lacks the dot, "a.bin.bak" has the ending in the middle,
    // and "/x/dir.bin/" has no file name after its last slash.
    struct Case {
        std::vector<const char*> patterns;
        const char* path;
        bool match;
    } cases[] = {
        {{}, "/x/anything", true},
        {{"*"}, "/x/a.txt", true},
        {{"*.*"}, "/x/noext", true},
        {{""}, "/x/a.txt", true},
        {{"*.bin"}, "/x/GAME.BIN", true},
        {{"*.bin"}, "/x/bin", false},
        {{"*.bin"}, "/x/a.bin.bak", false},
        {{"*.bin"}, "/x/dir.bin/", false},
        {{"scph1001.bin"}, "/bios/SCPH1001.BIN", true},
        {{"scph1001.bin"}, "/bios/xscph1001.bin", false},
        {{"a*.bin"}, "/x/ab.bin", false},
        {{"?.bin"}, "/x/a.bin", false},
        {{"*.cue", "*.bin"}, "/x/Disc.Cue", true},
    };
    for (const Case& c : cases) {
        // Matching reads the patterns from the picker's state, so each case reopens the picker to
        // install its own.
        open_builtin_file_picker(nullptr, BuiltinPickerKind::Game, nullptr, c.patterns.data(), int(c.patterns.size()),
                                 nullptr, false);
        EXPECT_EQ(builtin_picker_matches(c.path), c.match) << c.path;
    }
}

TEST_F(FilePicker, ListingPutsFoldersFirstThenNamesByFoldedBytes)
{
    scratch_.file("g/Game.CUE", 4);
    scratch_.file("g/game.bin", 4);
    scratch_.file("g/notes.txt", 4);
    fs::create_directories(scratch_ / "g/sub");
    // The folder shows although it matches neither pattern, since the filter applies to files
    // only. With case folded, "game.bin" and "Game.CUE" first differ after the dot, where b comes
    // before c. Unfolded, the capital G (0x47) would sort before g (0x67) and reverse them.
    EXPECT_EQ(labels(list_in(scratch_ / "g", {"*.cue", "*.bin"})),
              (std::vector<std::string>{"[Folder] sub", "game.bin", "Game.CUE"}));

    scratch_.file("h/b.bin", 4);
    scratch_.file("h/A.bin", 4);
    scratch_.file("h/a.bin.bak", 4);
    scratch_.file("h/bin", 4);
    EXPECT_EQ(labels(list_in(scratch_ / "h", {"*.bin"})), (std::vector<std::string>{"A.bin", "b.bin"}));
    // A name that is the start of another comes first, so "A.bin" precedes "a.bin.bak". "b.bin"
    // precedes "bin" because the dot (0x2E) is a lower byte than i (0x69).
    EXPECT_EQ(labels(list_in(scratch_ / "h", {})), (std::vector<std::string>{"A.bin", "a.bin.bak", "b.bin", "bin"}));
    const std::vector<PickerEntry> rows = list_in(scratch_ / "h", {"*.bin"});
    EXPECT_EQ(rows[0].path, (scratch_ / "h/A.bin").string());
    EXPECT_FALSE(rows[0].is_dir);
}

// A link to a folder counts as a folder and a link to a file as a file. One whose target cannot be
// resolved is dropped without an error message.
TEST_F(FilePicker, LinksAreJudgedByTheirTargetAndLoopsAreLeftOut)
{
    const fs::path d = scratch_ / "links";
    fs::create_directories(d / "real");
    scratch_.file("links/real/disc.cue", 4);
    fs::create_directory_symlink(d / "real", d / "to_real");
    fs::create_symlink(d / "real/disc.cue", d / "linked.cue");
    // The dangling link and loop_a.cue both end in .cue, so the filter would let them through;
    // only their targets can keep them out of the list.
    fs::create_symlink(d / "missing.cue", d / "dangling.cue");
    fs::create_symlink(d / "loop_b", d / "loop_a.cue");
    fs::create_symlink(d / "loop_a.cue", d / "loop_b");
    // A link back to its own folder is a valid folder and is listed once, as the listing does not
    // descend.
    fs::create_directory_symlink(d, d / "self");
    EXPECT_EQ(labels(list_in(d, {"*.cue"})),
              (std::vector<std::string>{"[Folder] real", "[Folder] self", "[Folder] to_real", "linked.cue"}));
    EXPECT_STREQ(builtin_picker_state().error, "");
}

TEST_F(FilePicker, NamesThatAreNotUtf8AreShownEscapedAndKeptRawInThePath)
{
    // The lone 0xE9 would start a three-byte character, but a space follows it, so it is invalid;
    // the two C3 A9 pairs after it are proper text. The file system must accept arbitrary bytes in
    // names for this test to run.
    const std::string raw = std::string("caf\xE9") + " \xC3\xA9t\xC3\xA9.bin";
    scratch_.file("u/" + raw, 4);
    scratch_.file("u/\xF0\x9F\x8E\xAE.bin", 4);
    scratch_.file("u/\xED\xA0\x80.bin", 4); // an encoded surrogate is not text
    const std::vector<PickerEntry> rows = list_in(scratch_ / "u", {"*.bin"});
    // The order follows the raw bytes: c (0x63), then 0xED, then 0xF0. Sorting by the shown text
    // would put the second name first, because its escape begins with a backslash (0x5C).
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"caf\\xE9 \xC3\xA9t\xC3\xA9.bin", "\\xED\\xA0\\x80.bin",
                                                      "\xF0\x9F\x8E\xAE.bin"}));
    // The path must hold the real byte, since the escaped text names no file on disk.
    EXPECT_EQ(rows[0].path, (scratch_ / "u").string() + "/" + raw);
    // C0 AF would decode to a slash, which has to be written as the single byte 2F.
    EXPECT_EQ(picker_display_name("\xC0\xAF"), "\\xC0\\xAF") << "an overlong form is escaped";
    // E2 announces three bytes and only two are there, so both are escaped one by one.
    EXPECT_EQ(picker_display_name("\xE2\x82"), "\\xE2\\x82") << "a cut sequence is escaped";
}

// Two calls report a bad folder, each with its own text: the listing when it fails, and
// builtin_picker_folder_entered when it checks the folder. Only the latter also clears an old
// message, once the folder is good.
TEST_F(FilePicker, AFolderThatCannotBeListedSaysSoUntilAnActionClearsIt)
{
    list_in(scratch_ / "absent", {});
    EXPECT_STREQ(builtin_picker_state().error, "Unable to open this folder.");
    std::snprintf(builtin_picker_state().directory, 1024, "%s", scratch_.path().c_str());
    // This listing succeeds, yet it must leave the earlier message alone. A listing that cleared
    // it could wipe the text before the user had read it.
    builtin_picker_list();
    EXPECT_STREQ(builtin_picker_state().error, "Unable to open this folder.") << "kept until an action clears it";
    builtin_picker_folder_entered();
    EXPECT_STREQ(builtin_picker_state().error, "");
    std::snprintf(builtin_picker_state().directory, 1024, "%s", (scratch_ / "absent").c_str());
    builtin_picker_folder_entered();
    EXPECT_STREQ(builtin_picker_state().error, "That folder does not exist or cannot be opened.");

    // Root ignores permission bits, so mode 0 would not block the listing and the check would mean
    // nothing.
    if (geteuid() != 0) {
        fs::create_directories(scratch_ / "locked");
        ::chmod((scratch_ / "locked").c_str(), 0);
        builtin_picker_state().error[0] = '\0';
        EXPECT_TRUE(list_in(scratch_ / "locked", {}).empty());
        EXPECT_STREQ(builtin_picker_state().error, "") << "a folder that may not be read lists as empty, silently";
        ::chmod((scratch_ / "locked").c_str(), 0755);
    }
}

TEST_F(FilePicker, TheListingIsBounded)
{
    fs::create_directories(scratch_ / "many");
    // Five files more than the bound are enough to make the listing stop early.
    for (size_t i = 0; i < kPickerMaxEntries + 5; ++i)
        std::fclose(std::fopen((scratch_ / "many" / ("f" + std::to_string(i))).c_str(), "w"));
    list_in(scratch_ / "many", {});
    bool truncated = false;
    EXPECT_EQ(builtin_picker_list(&truncated).size(), kPickerMaxEntries);
    EXPECT_TRUE(truncated);
    // No name ends in .none, so no row is shown, but the reading still stops at the bound.
    list_in(scratch_ / "many", {"*.none"});
    EXPECT_TRUE(builtin_picker_list(&truncated).empty());
    EXPECT_TRUE(truncated) << "the bound counts entries read, not entries shown";
}

// A request starts from the most specific hint it has: the stored BIOS path or the disc hint, then
// the AppImage's folder, then HOME, then the working directory. A hint naming a file also
// preselects it, while the fallbacks leave the selection empty.
TEST_F(FilePicker, EachRequestPicksItsStartFolder)
{
    const std::string bios = scratch_.file("bios/SCPH1001.BIN", 16);
    const std::string hint = scratch_.file("discs/hint.cue", 16);
    fs::create_directories(scratch_ / "apps");
    fs::create_directories(scratch_ / "home");
    const std::string cwd = fs::current_path().string();
    // A reference to the one shared state, so the checks below see what each new open call wrote.
    BuiltinPickerState& p = builtin_picker_state();

    lm_copy_text(model_->settings.bios_path, bios.c_str());
    open_builtin_file_picker(model_.get(), BuiltinPickerKind::Bios, "", nullptr, 0, nullptr, false);
    EXPECT_STREQ(p.directory, (scratch_ / "bios").c_str());
    EXPECT_STREQ(p.selected, bios.c_str());
    EXPECT_TRUE(p.focus_file);
    EXPECT_STREQ(p.title, "Select BIOS file") << "an empty title takes the kind's";

    {
        ScopedEnv disc("TAVRIX_DISC_HINT", hint.c_str());
        open_builtin_file_picker(model_.get(), BuiltinPickerKind::Game, "Pick", nullptr, 0, nullptr, false);
        EXPECT_STREQ(p.directory, (scratch_ / "discs").c_str());
        EXPECT_STREQ(p.selected, hint.c_str());
        EXPECT_STREQ(p.title, "Pick");
    }
    {
        ScopedEnv disc("TAVRIX_DISC_HINT", (scratch_ / "discs").c_str());
        // The AppImage path must be unset here, as it would be used before HOME.
        ScopedEnv app("TAVRIX_APPIMAGE_PATH", nullptr);
        ScopedEnv home("HOME", (scratch_ / "home").c_str());
        open_builtin_file_picker(model_.get(), BuiltinPickerKind::Game, nullptr, nullptr, 0, nullptr, false);
        EXPECT_STREQ(p.directory, (scratch_ / "home").c_str()) << "a folder in the hint is not taken";
        EXPECT_STREQ(p.selected, "");
    }
    {
        // The AppImage file is never created; its parent folder is what counts.
        ScopedEnv app("TAVRIX_APPIMAGE_PATH", (scratch_ / "apps/Game.AppImage").c_str());
        open_builtin_file_picker(model_.get(), BuiltinPickerKind::DiscSlot, nullptr, nullptr, 0, nullptr, true);
        EXPECT_STREQ(p.directory, (scratch_ / "apps").c_str());
        EXPECT_STREQ(p.selected, "");
        // The last argument of the open call is remembered, and the picker reports itself open
        // only to a query with the same value.
        EXPECT_TRUE(builtin_picker_open(true));
        EXPECT_FALSE(builtin_picker_open(false));
    }
    {
        ScopedEnv app("TAVRIX_APPIMAGE_PATH", nullptr);
        // HOME names a folder that does not exist, so opening falls through to the working
        // directory.
        ScopedEnv home("HOME", (scratch_ / "nowhere").c_str());
        open_builtin_file_picker(model_.get(), BuiltinPickerKind::DiscSlot, nullptr, nullptr, 0, nullptr, false);
        EXPECT_STREQ(p.directory, cwd.c_str());
    }
    // Reopening drops the previous texts, patterns and message.
    const char* const pats[] = {"*.zip"};
    open_builtin_file_picker(model_.get(), BuiltinPickerKind::ToolchainZip, nullptr, pats, 1, "Zips", false);
    std::snprintf(p.error, sizeof p.error, "old");
    std::snprintf(p.selected, sizeof p.selected, "old");
    open_builtin_file_picker(model_.get(), BuiltinPickerKind::DiscSlot, nullptr, nullptr, 0, nullptr, false);
    EXPECT_STREQ(p.error, "");
    EXPECT_STREQ(p.selected, "");
    EXPECT_TRUE(p.patterns.empty());
    EXPECT_TRUE(p.filter_label.empty());
    // A path longer than the field is cut to 1023 bytes.
    std::string deep = scratch_.path().string();
    while (deep.size() < 1500)
        deep += "/abcdefghij";
    {
        ScopedEnv home("HOME", deep.c_str());
        // Unlike opening, Home takes the folder without requiring that it exists: the deep path is
        // never created, and its first 1023 bytes still land in the field.
        builtin_picker_home();
        EXPECT_EQ(std::string(p.directory), deep.substr(0, 1023));
    }
}

TEST_F(FilePicker, UpHomeAndRowPresses)
{
    BuiltinPickerState& p = builtin_picker_state();
    open_builtin_file_picker(nullptr, BuiltinPickerKind::Game, nullptr, nullptr, 0, nullptr, false);
    struct Case {
        const char* from;
        const char* to;
    } ups[] = {{"/a/b", "/a"}, {"/a/b/", "/a/b"}, {"/", "/"}, {"relative", "relative"}};
    for (const Case& c : ups) {
        std::snprintf(p.directory, sizeof p.directory, "%s", c.from);
        std::snprintf(p.selected, sizeof p.selected, "x");
        builtin_picker_up();
        EXPECT_STREQ(p.directory, c.to) << c.from;
    }
    {
        // Relies on what the loop's last case left behind, the folder "relative" and the selection
        // "x".
        ScopedEnv home("HOME", nullptr);
        builtin_picker_home();
        EXPECT_STREQ(p.directory, "relative");
        EXPECT_STREQ(p.selected, "x") << "Home without HOME changes nothing";
    }
    std::snprintf(p.error, sizeof p.error, "message");
    builtin_picker_press(PickerEntry{"/d/game.cue", "game.cue", false});
    EXPECT_STREQ(p.selected, "/d/game.cue");
    EXPECT_STREQ(p.error, "");
    EXPECT_TRUE(p.open) << "a press never confirms";
    // Pressing a folder enters it and drops the selection, which belonged to the folder just left.
    builtin_picker_press(PickerEntry{"/d/sub", "[Folder] sub", true});
    EXPECT_STREQ(p.directory, "/d/sub");
    EXPECT_STREQ(p.selected, "");
}

// A refused confirm returns false, keeps the picker open and explains itself by kind. An accepted
// one closes the picker and hands the path to the place its kind stands for.
TEST_F(FilePicker, ConfirmingDeliversByKindOrSaysWhatIsWrong)
{
    BuiltinPickerState& p = builtin_picker_state();
    const std::string disc = scratch_.file("d/game.cue", 64);
    const std::string other = scratch_.file("d/notes.txt", 4);
    const char* const discs[] = {"*.cue"};
    struct Case {
        BuiltinPickerKind kind;
        const char* message;
    } cases[] = {{BuiltinPickerKind::Game, "Select an existing file matching this game's file types."},
                 {BuiltinPickerKind::DiscSlot, "Select an existing file matching this game's file types."},
                 {BuiltinPickerKind::Bios, "Select an existing BIOS image (.bin / .rom)."},
                 {BuiltinPickerKind::ToolchainZip, "Select an existing toolchain .zip archive."}};
    // Each kind meets three wrong picks: a real file of another type, a folder, and a missing file
    // with the right ending. The pattern is "*.cue" for all kinds, so notes.txt fails for each.
    for (const Case& c : cases)
        for (const std::string& wrong : {other, (scratch_ / "d").string(), (scratch_ / "d/gone.cue").string()}) {
            open_builtin_file_picker(model_.get(), c.kind, nullptr, discs, 1, nullptr, false);
            std::snprintf(p.selected, sizeof p.selected, "%s", wrong.c_str());
            EXPECT_FALSE(builtin_picker_confirm(model_.get()));
            EXPECT_STREQ(p.error, c.message);
            EXPECT_TRUE(p.open);
        }

    open_builtin_file_picker(model_.get(), BuiltinPickerKind::Game, nullptr, discs, 1, nullptr, false);
    std::snprintf(p.selected, sizeof p.selected, "d/game.cue"); // relative to the working directory
    EXPECT_TRUE(builtin_picker_confirm(model_.get()));
    EXPECT_FALSE(p.open);
    // The model receives the text as typed, not turned into an absolute path.
    EXPECT_STREQ(launcher_model_rom_path(model_.get()), "d/game.cue");

    const char* const zips[] = {"*.zip"};
    const std::string zip = scratch_.file("tc.zip", 8);
    open_builtin_file_picker(model_.get(), BuiltinPickerKind::ToolchainZip, nullptr, zips, 1, nullptr, false);
    std::snprintf(p.selected, sizeof p.selected, "%s", zip.c_str());
    // A new archive must also clear the message of an earlier failed job.
    std::snprintf(model_->job_error, sizeof model_->job_error, "stale");
    EXPECT_TRUE(builtin_picker_confirm(model_.get()));
    EXPECT_STREQ(model_->toolchain_zip_path, zip.c_str());
    EXPECT_STREQ(model_->job_error, "");

    // A disc slot result goes to the stored slot once; a cancel keeps the slot.
    static const TavrixLauncherCDisc kDiscs[] = {{1, nullptr, "disc1.cue"}, {2, nullptr, "disc2.cue"}};
    TavrixLauncherCGameInfo two = psx_info();
    two.discs = kDiscs;
    two.disc_count = 2;
    model_ = make_model(&settings_, &two);
    // Slots count from zero, so 1 is the second disc.
    g_disc_slot_target = 1;
    open_builtin_file_picker(model_.get(), BuiltinPickerKind::DiscSlot, nullptr, discs, 1, nullptr, true);
    builtin_picker_cancel();
    EXPECT_FALSE(p.open);
    EXPECT_EQ(g_disc_slot_target, 1);
    open_builtin_file_picker(model_.get(), BuiltinPickerKind::DiscSlot, nullptr, discs, 1, nullptr, true);
    std::snprintf(p.selected, sizeof p.selected, "%s", disc.c_str());
    EXPECT_TRUE(builtin_picker_confirm(model_.get()));
    // Delivery uses up the stored slot, so a later confirm cannot overwrite the same disc by
    // accident.
    EXPECT_EQ(g_disc_slot_target, -1);
    EXPECT_STREQ(launcher_model_disc_path(model_.get(), 1), disc.c_str());
    // Without a stored slot nothing is delivered, and the picker still closes.
    open_builtin_file_picker(model_.get(), BuiltinPickerKind::DiscSlot, nullptr, discs, 1, nullptr, true);
    std::snprintf(p.selected, sizeof p.selected, "%s", disc.c_str());
    EXPECT_TRUE(builtin_picker_confirm(model_.get()));
    EXPECT_FALSE(p.open);
}

// Without zenity or kdialog on PATH the request opens the built-in picker at once.
TEST_F(FilePicker, ARequestWithoutANativeDialogOpensTheBuiltInPicker)
{
    // The folder does not exist, so a search of PATH finds no dialog program, whatever the machine
    // has installed.
    ScopedEnv path("PATH", (scratch_ / "no-tools").c_str());
    const char* const pats[] = {"*.bin", "*.rom"};
    request_bios_picker(model_.get(), "Select BIOS file", false);
    BuiltinPickerState& p = builtin_picker_state();
    EXPECT_TRUE(builtin_picker_open(false));
    EXPECT_EQ(p.kind, BuiltinPickerKind::Bios);
    // The request supplies these patterns itself; pats only holds the expected values.
    EXPECT_EQ(p.patterns, (std::vector<std::string>{pats[0], pats[1]}));
    EXPECT_EQ(p.filter_label, "BIOS image (.bin .rom)");
}

} // namespace
