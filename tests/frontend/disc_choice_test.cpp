// Disc choice on real images made by xorriso: normalisation of a .cue to its .bin, the
// per-disc serial table, validation and its two messages, the sources in order, the
// launcher's check and the text image guard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frontend/disc_choice.h"
#include "frontend/runtime_paths.h"
#include "launcher/launcher_ng_capi.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::make_iso_disc;
using frontend_test::write_cue;
using frontend_test::write_text;

namespace {

using Dialogs = frontend_test::RecordingDialogs;

// A new fixture object is made for each test, so the lock, the dialog record and the folder start
// afresh every time. The serial table is a global and is therefore cleared on both sides of a
// test.
class DiscChoice : public ::testing::Test {
protected:
    void SetUp() override { g_disc_serials.clear(); }
    void TearDown() override { g_disc_serials.clear(); }
    // Declared first, so it is taken before the other members are set up and released after they
    // are gone. Tests that write disc.cfg beside the program then cannot overlap with those of
    // another process.
    frontend_test::SidecarLock sidecars_;
    // Its constructor also turns headless off and empties the recorded boxes and the waiting
    // picks.
    Dialogs dialogs_;
    test_support::TempDir dir_;
};

} // namespace

TEST_F(DiscChoice, CueIsReplacedByItsSameNamedBin)
{
    write_text(dir_ / "a.cue", "x");
    write_text(dir_ / "a.bin", "x");
    // The upper-case pair shows that the extension is matched in either case and that the .BIN
    // found on disk is returned with its own spelling.
    write_text(dir_ / "b.CUE", "x");
    write_text(dir_ / "b.BIN", "x");
    write_text(dir_ / "c.cue", "x");
    EXPECT_EQ(normalize_disc_path_for_launch(dir_ / "a.cue"), dir_ / "a.bin");
    EXPECT_EQ(normalize_disc_path_for_launch(dir_ / "b.CUE"), dir_ / "b.BIN");
    EXPECT_EQ(normalize_disc_path_for_launch(dir_ / "c.cue"), dir_ / "c.cue");
    // A relative name is made absolute against the current folder, even though a.iso does not
    // exist there.
    test_support::ScopedCwd cwd(dir_.path());
    EXPECT_EQ(normalize_disc_path_for_launch("a.iso"), fs::absolute(dir_ / "a.iso"));
}

TEST_F(DiscChoice, ExpectedSerialComesFromTheTableWhenItHasEntries)
{
    // With an empty table the caller's serial holds for whatever disc is chosen.
    EXPECT_EQ(expected_serial_for_disc("/d/Game (Disc 1).cue", "SLUS-87106"), "SLUS-87106");
    // The key is the file name without its extension, in upper case; the lookup ignores the case
    // of the disc's name and whether it is a .cue or a .bin.
    g_disc_serials["GAME (DISC 2)"] = "SLUS-87107";
    EXPECT_EQ(expected_serial_for_disc("/d/game (disc 2).bin", "SLUS-87106"), "SLUS-87107");
    // Once the table has an entry, a disc it does not list gets an empty serial. The caller's
    // serial is no longer used, since it could belong to another disc of the set.
    EXPECT_EQ(expected_serial_for_disc("/d/Game (Disc 1).cue", "SLUS-87106"), "");
}

TEST_F(DiscChoice, ValidationRefusesWhatCannotOpenAndWarnsForTheWrongGame)
{
    // The boot file name SLUS_012.34 is compared as SLUS-01234, so the first check passes without
    // a word.
    fs::path iso = make_iso_disc(dir_.path(), "game.iso", "SLUS_012.34");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(validate_disc_for_launch(iso, "SLUS-01234"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    // A different serial only warns: the result is still true and the start goes on.
    EXPECT_TRUE(validate_disc_for_launch(iso, "sles-99999"));
    std::string warn = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(warn.rfind("Disc Image Warning: ", 0), 0u) << warn;
    EXPECT_NE(warn.find("This may be the wrong game or a corrupt image. The runtime will try to run it anyway."),
              std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(validate_disc_for_launch(dir_ / "missing.iso", ""));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Disc Image Not Found: ", 0), 0u) << err;
    EXPECT_NE(err.find("\n\nSelected path:\n" + (dir_ / "missing.iso").string() + "\n"), std::string::npos) << err;
    // The boxes add up over the whole test: none for the matching disc, then one for each of the
    // other two, in order.
    EXPECT_EQ(Dialogs::boxes, (std::vector<std::string>{"Disc Image Warning", "Disc Image Not Found"}));
}

TEST_F(DiscChoice, WhatCannotBeADiscIsRefusedWithOneMessageThatSaysWhy)
{
    fs::create_directories(dir_ / "folder.iso");
    // Without the pipe the case below would be refused as a missing file and prove nothing, so a
    // failure here ends the test.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.iso").c_str(), 0600), 0);
    write_text(dir_ / "empty.iso", "");
    write_text(dir_ / "tiny.bin", "not even one sector");
    const std::string not_file = "The selected path is not a regular file (a named pipe, a device or a socket), so it is "
                                 "not read as a disc image.";
    // The box title is also the prefix of the stderr line, so one field serves both checks. The
    // first three cases are refused for what the path is, the last two for what the file holds.
    const struct {
        fs::path disc;
        const char* box;
        std::string text;
    } cases[] = {
        {dir_ / "folder.iso", "Disc Image Not Found", "The selected path is a folder, not a disc image."},
        // Refused before anything opens it: a pipe would hold the start-up up.
        {dir_ / "pipe.iso", "Disc Image Not Found", not_file},
        {"/dev/zero", "Disc Image Not Found", not_file},
        {dir_ / "empty.iso", "Disc Could Not Be Mounted",
         "The disc image cannot be mounted: The track file \"empty.iso\" is empty."},
        {dir_ / "tiny.bin", "Disc Could Not Be Mounted",
         "The disc image cannot be mounted: The track file \"tiny.bin\" is smaller than one sector."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc.string());
        // The record is static and would otherwise still hold the box of the case before.
        Dialogs::boxes.clear();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(validate_disc_for_launch(c.disc, ""));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string(c.box) + ": " + c.text + "\n\nSelected path:\n" + c.disc.string() + "\n");
        EXPECT_EQ(Dialogs::boxes, std::vector<std::string>{c.box}) << "one message, not a warning and then another";
    }
}

TEST_F(DiscChoice, CommandLineDiscDecidesAloneAndAMissingOneGivesNoDisc)
{
    fs::path iso = make_iso_disc(dir_.path(), "game.iso", "SLUS_012.34");
    // The first argument is the disc already known, the second the one from the command line. Here
    // only the second is given.
    EXPECT_EQ(resolve_disc_for_runtime(fs::path(), iso.c_str(), "", nullptr), iso);
    testing::internal::CaptureStderr();
    // A good disc stands in the first place, yet the missing one from the command line is not
    // replaced by it: the result is empty.
    EXPECT_TRUE(resolve_disc_for_runtime(iso, (dir_ / "missing.iso").c_str(), "", nullptr).empty());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Dialogs::opened, 0);
}

TEST_F(DiscChoice, PromptIsShownOnceAndAFailedPickReopensTheDialog)
{
    fs::path iso = make_iso_disc(dir_.path(), "game.iso", "SLUS_012.34");
    // The sheet names game.iso and there is no game.bin, so normalisation leaves the .cue as it
    // is.
    fs::path cue = write_cue(dir_ / "game.cue", {"game.iso"});
    // This path lies beside the test program and not in the temporary folder. The check that
    // follows keeps the test from overwriting, and later deleting, a file it did not make.
    const fs::path sidecar = sidecar_cfg_path(nullptr, "disc.cfg");
    ASSERT_FALSE(fs::exists(sidecar)) << "a disc.cfg lies beside the test program";
    // The first pick does not exist and brings the dialog back; the second is accepted.
    Dialogs::picks = {dir_ / "nothing.cue", cue};
    testing::internal::CaptureStderr();
    fs::path chosen = resolve_disc_for_runtime(dir_ / "gone.bin", nullptr, "", nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // The .cue has no same-named .bin: it stays the choice, and disc.cfg remembers it.
    EXPECT_EQ(chosen, cue);
    EXPECT_EQ(read_cached_path(nullptr, "disc.cfg"), cue);
    // Left behind, the file would fail the check above on the next run.
    fs::remove(sidecar);
    // One prompt and one error for the bad pick: the prompt is not repeated when the dialog opens
    // again, and the missing gone.bin gets no box of its own.
    EXPECT_EQ(Dialogs::boxes, (std::vector<std::string>{"DUREzavor \u2014 game disc image needed", "Disc Image Not Found"}));
    EXPECT_NE(err.find("select your DUREzavor disc image ripped"), std::string::npos) << err;
}

TEST_F(DiscChoice, HeadlessPromptEndsWithNoDisc)
{
    // Set in the body because the fixture has just turned it off; the fixture's destructor turns
    // it off again.
    g_headless = 1;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(resolve_disc_for_runtime(fs::path(), nullptr, "SLUS-01234", nullptr).empty());
    std::string err = testing::internal::GetCapturedStderr();
    // A known serial is named in the prompt; in the test above it was empty and the brackets were
    // left out.
    EXPECT_NE(err.find("select your DUREzavor (SLUS-01234) disc image"), std::string::npos) << err;
    EXPECT_NE(err.find("durezavor: headless \u2014 cannot prompt for"), std::string::npos) << err;
    EXPECT_NE(err.find("--disc <path>"), std::string::npos) << err;
    EXPECT_TRUE(Dialogs::boxes.empty());
}

TEST_F(DiscChoice, LauncherCheckGivesTheVerdict)
{
    fs::path iso = make_iso_disc(dir_.path(), "game.iso", "SLES_012.34");
    TavrixLauncherCDiscVerify r;
    // 0 means that nothing was checked, for lack of a place for the result or of a path. For a
    // real path the call returns 1, even if the disc is bad, and the verdict tells the rest.
    EXPECT_EQ(ae_disc_verify(iso.c_str(), nullptr), 0);
    EXPECT_EQ(ae_disc_verify("", &r), 0);
    g_lnch_expected_serial = "SLES-01234";
    ASSERT_EQ(ae_disc_verify(iso.c_str(), &r), 1);
    EXPECT_STREQ(r.serial, "SLES-01234");
    EXPECT_STREQ(r.region, "PAL");
    EXPECT_EQ(r.identified, 1);
    EXPECT_EQ(r.verdict, 1);
    EXPECT_EQ(r.netplay_match, 1);
    g_lnch_expected_serial = "SLUS-99999";
    ASSERT_EQ(ae_disc_verify(iso.c_str(), &r), 1);
    // 3 covers both a disc with another serial and one that cannot be opened; identified tells the
    // two apart.
    EXPECT_EQ(r.verdict, 3);
    ASSERT_EQ(ae_disc_verify((dir_ / "missing.iso").c_str(), &r), 1);
    EXPECT_EQ(r.verdict, 3);
    EXPECT_EQ(r.identified, 0);
    // From here on nothing is expected, so the verdicts below come from the disc alone.
    g_lnch_expected_serial.clear();

    // A disc that cannot be played says why, for the launcher to show beside the verdict
    // (without netplay the message field is free for it); a good one says nothing.
    write_text(dir_ / "notrack.cue", "FILE \"game.iso\" BINARY\n");
    // Long enough to reach past sector 16, where an ISO 9660 volume has its descriptor (bytes
    // 32768 to 34815), so the file is refused for its content and not for being short.
    write_text(dir_ / "notes.txt", std::string(40000, 'x'));
    const struct {
        fs::path disc;
        int verdict;
        std::string message;
    } refused[] = {
        {dir_ / "missing.iso", 3, "Not found: " + (dir_ / "missing.iso").string()},
        {dir_ / "notrack.cue", 3, "The cue sheet \"notrack.cue\" cannot be mounted: the cue sheet has no TRACK line."},
        {dir_ / "notes.txt", 3,
         "Cannot be mounted: The file \"notes.txt\" is not a disc image: its name ends in none of .cue, .chd, .bin, "
         ".img, .iso and .car, and it holds no CD sectors or ISO 9660 volume."},
        {iso, 1, ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.disc.string());
        ASSERT_EQ(ae_disc_verify(c.disc.c_str(), &r), 1);
        EXPECT_EQ(r.verdict, c.verdict);
        // The message is a fixed array, so a long temporary path may be cut; the expected text is
        // cut to the same length, less one for the terminator. The result is reused between cases,
        // and the good disc at the end must come back with an empty message.
        EXPECT_EQ(std::string(r.message), c.message.substr(0, sizeof r.message - 1));
    }

    // With nothing expected, "verified" needs a serial and a region to show.
    const struct {
        const char* boot;
        const char* serial;
        const char* region;
        int verdict;
    } unexpected[] = {
        {"SLES_012.34", "SLES-01234", "PAL", 1},
        {"HBRW_000.01", "HBRW-00001", "", 2},  // a serial of no known region
        {"MAIN.EXE", "", "", 0},               // no boot serial at all: not recognised
    };
    for (const auto& c : unexpected) {
        SCOPED_TRACE(c.boot);
        // Each image is named after its boot file, so the cases do not overwrite one another.
        fs::path disc = make_iso_disc(dir_.path(), std::string(c.boot) + ".iso", c.boot);
        ASSERT_EQ(ae_disc_verify(disc.c_str(), &r), 1);
        EXPECT_STREQ(r.serial, c.serial);
        EXPECT_STREQ(r.region, c.region);
        // Identified holds for all three, even for MAIN.EXE with no serial: it says that the disc
        // could be read, not which game it is.
        EXPECT_EQ(r.identified, 1);
        EXPECT_EQ(r.verdict, c.verdict);
    }
}

TEST_F(DiscChoice, TextGuardTakesTheLocalExecutableElseTheDiscsBootFile)
{
    // The boot file carries 8192 (0x2000) bytes after its header, so text loaded at 0x80010000
    // ends at 0x80012000.
    fs::path iso = make_iso_disc(dir_.path(), "game.iso", "SLUS_012.34", 8192);
    // Just the 2048 header bytes and no text: such a local file is passed over and the disc's boot
    // file is used.
    write_text(dir_ / "header_only.exe", std::string(2048, 'h'));
    // 100 bytes (0x64) follow the header, which gives the end 0x80010064 in the first case.
    std::string big(2048 + 100, 'x');
    write_text(dir_ / "game.exe", big);
    struct Case {
        fs::path exe;
        fs::path disc;
        std::string line;
    } cases[] = {
        {dir_ / "game.exe", iso, "durezavor: text image guard armed (0x80010000..0x80010064, local EXE)\n"},
        {dir_ / "header_only.exe", iso, "durezavor: text image guard armed (0x80010000..0x80012000, disc SLUS_012.34)\n"},
        {fs::path(), iso, "durezavor: text image guard armed (0x80010000..0x80012000, disc SLUS_012.34)\n"},
        {fs::path(), fs::path(),
         "durezavor: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) \u2014 native text "
         "dispatch will be conservative\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        arm_text_image_guard(c.exe, 0x80010000, c.disc);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}
