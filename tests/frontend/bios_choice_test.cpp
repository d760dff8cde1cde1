// BIOS resolution against the registered backends: the model token and the search by it,
// the size-then-CRC match, the launch check and its message, the runtime resolution with
// the built-in image, a selectable one and none, and the launcher's check.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "frontend/bios_choice.h"
#include "frontend/runtime_paths.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/disc/crc32.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/synthetic_bios.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::altered_bios_image;
using frontend_test::selectable_bios_backend;
using frontend_test::synthetic_bios_image;
using frontend_test::write_text;

namespace {

// The parent folder is created first, so a test can name a file such as bios/virezazi.bin in a
// fresh temporary folder without making the bios folder itself.
void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    test_support::write_file(path, bytes.data(), bytes.size());
}

using Dialogs = frontend_test::RecordingDialogs;

// s_virezazi_allowed is a global that some tests clear, so it is set back to true both before and
// after each test and no test inherits another's choice. Members are destroyed in reverse order:
// the temporary folder goes first and sidecars_ last, so sidecars_ outlives everything the test
// body made.
class BiosChoice : public ::testing::Test {
protected:
    void SetUp() override { s_virezazi_allowed = true; }
    void TearDown() override { s_virezazi_allowed = true; }
    frontend_test::SidecarLock sidecars_;
    Dialogs dialogs_;
    test_support::TempDir dir_;
};

} // namespace

// The path's folder and the last extension are dropped, and what follows the last dash is the
// token. So "us-scph1001" gives SCPH1001, but "scph-1001" gives just 1001, and of
// "virezazi.tar.bin" the inner ".tar" stays.
TEST(BiosModelToken, StemAfterTheLastDashInUpperCase)
{
    EXPECT_EQ(DUREzavorV4::bios_model_token("bios/SCPH1001.BIN"), "SCPH1001");
    EXPECT_EQ(DUREzavorV4::bios_model_token("us-scph1001.rom"), "SCPH1001");
    EXPECT_EQ(DUREzavorV4::bios_model_token("scph-1001.bin"), "1001");
    EXPECT_EQ(DUREzavorV4::bios_model_token("/a/b/virezazi.tar.bin"), "VIREZAZI.TAR");
}

// The folder is searched by token, not by file name, so the token rule above decides which
// neighbours count as the same model.
TEST_F(BiosChoice, RomResolutionFindsTheSameModelUnderAnotherName)
{
    const fs::path bios = dir_ / "bios";
    write_text(bios / "scph-1001.bin", "token 1001");
    write_text(bios / "notes-SCPH1001.img", ".img does not qualify");
    // Neither neighbour qualifies: scph-1001.bin has the token 1001, not SCPH1001, and the other
    // has the right token but the wrong extension. With no match the requested path comes back
    // unchanged although no such file exists, so a caller can't take the result as proof of a
    // file.
    EXPECT_EQ(DUREzavorV4::resolve_bios_rom(bios / "SCPH1001.BIN"), bios / "SCPH1001.BIN");
    write_text(bios / "us-SCPH1001.ROM", "upper-case extension qualifies");
    EXPECT_EQ(DUREzavorV4::resolve_bios_rom(bios / "SCPH1001.BIN"), bios / "us-SCPH1001.ROM");
    // The folder's "bios" sub-folder is searched too, and an existing file is itself.
    EXPECT_EQ(DUREzavorV4::resolve_bios_rom(dir_ / "SCPH1001.BIN"), bios / "us-SCPH1001.ROM");
    // This file's token is 1001, and it is returned because it exists, before any question of
    // tokens. The us-SCPH1001.ROM beside it makes no difference.
    EXPECT_EQ(DUREzavorV4::resolve_bios_rom(bios / "scph-1001.bin"), bios / "scph-1001.bin");
}

TEST_F(BiosChoice, BackendMatchChecksTheSizeBeforeReadingAndThenTheCrc)
{
    // good.bin and bad.bin have the same size, 0x80000 = 524288 bytes, so they can be told apart
    // by the CRC alone. short.bin and empty.bin already fail on size.
    write_bytes(dir_ / "good.bin", synthetic_bios_image());
    write_bytes(dir_ / "bad.bin", altered_bios_image());
    write_bytes(dir_ / "short.bin", std::vector<uint8_t>(1000, 7));
    write_text(dir_ / "empty.bin", "");
    // Both outputs start at values that no expected result equals, so an output the function
    // leaves unwritten shows up in the comparisons.
    uint32_t crc = 1;
    uint64_t size = 1;
    EXPECT_EQ(bios_backend_for_file(dir_ / "good.bin", &crc, &size), &frontend_test::synthetic_bios_backend());
    EXPECT_EQ(crc, frontend_test::synthetic_bios_crc());
    EXPECT_EQ(size, 0x80000u);
    // The size fits here, so the file is read and its CRC is reported even though no backend
    // matches. The mismatch message needs that CRC, so a null result doesn't mean that the outputs
    // are unset.
    EXPECT_EQ(bios_backend_for_file(dir_ / "bad.bin", &crc, &size), nullptr);
    EXPECT_EQ(crc, crc32_compute(altered_bios_image().data(), altered_bios_image().size()));
    // No registered image has this size: the file is not read, the CRC is not set.
    crc = 0xAAAAAAAA;
    EXPECT_EQ(bios_backend_for_file(dir_ / "short.bin", &crc, &size), nullptr);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(crc, 0xAAAAAAAAu);
    // An empty file is still a file: its size is reported as 0. This differs from the missing file
    // below, where the size output is left alone.
    EXPECT_EQ(bios_backend_for_file(dir_ / "empty.bin", &crc, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // The size was just set to 0 by the empty file; 5 makes it visible that a missing file writes
    // nothing, not even a zero.
    size = 5;
    EXPECT_EQ(bios_backend_for_file(dir_ / "missing.bin", &crc, &size), nullptr);
    EXPECT_EQ(size, 5u);
}

TEST_F(BiosChoice, MismatchMessageNamesSizeCrcAndTheAcceptedImages)
{
    write_bytes(dir_ / "bad.bin", altered_bios_image());
    testing::internal::CaptureStderr();
    // The message is written to stderr as "title: text", while the dialog is recorded by its
    // title. The whole of stderr is compared, so one extra log line on this path would fail the
    // test.
    EXPECT_FALSE(validate_bios_for_launch(dir_ / "bad.bin"));
    std::string err = testing::internal::GetCapturedStderr();
    char crc[16];
    // In this message the CRC is eight upper-case hex digits without a 0x prefix. The bundled
    // image's messages further down do carry the prefix, because the value there is meant to be
    // copied into a build variable.
    std::snprintf(crc, sizeof crc, "%08X", crc32_compute(altered_bios_image().data(), altered_bios_image().size()));
    EXPECT_EQ(err, std::string("BIOS Mismatch: That BIOS (524288 bytes, CRC32 ") + crc +
                       ") is not an image this build was compiled from.\n\nThis build accepts: (this build ships its "
                       "own BIOS)\n\nThe compiled-in code would execute against mismatched data and crash.\n");
    EXPECT_EQ(Dialogs::boxes, std::vector<std::string>{"BIOS Mismatch"});
    // With both backends registered, the list names the selectable one and leaves the built-in one
    // out. That is why the message above, with nothing selectable, has a phrase in parentheses in
    // place of names. The size is shown in units of 1024: 524288 / 1024 = 512.
    frontend_test::BiosRegistry registry{&frontend_test::synthetic_bios_backend(), &selectable_bios_backend()};
    EXPECT_EQ(bios_accepted_images(), "SCPH1001 (512 KB)");
}

TEST_F(BiosChoice, BuiltInImageIsFoundByItsRelativePathWhateverTheUserGave)
{
    // The built-in image is looked up as bios/virezazi.bin relative to the current directory,
    // among other places. Moving into the empty temporary folder lets the test decide whether that
    // lookup succeeds.
    test_support::ScopedCwd cwd(dir_.path());
    write_bytes(dir_ / "other.bin", altered_bios_image());
    testing::internal::CaptureStderr();
    // other.bin exists and is readable, yet it is not tried in place of the missing built-in
    // image: the result is empty and the error speaks of the bundled image, not of the file that
    // was given.
    EXPECT_TRUE(resolve_bios_for_runtime((dir_ / "other.bin").c_str(), nullptr, true).empty());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Bundled BIOS Missing: This build ships its own BIOS (VIREZAZI), but the bundled image is "
                       "missing or does not match.\n\nExpected next to the executable:\nbios/virezazi.bin\n\n"
                       "Reinstall or rebuild.\n"),
              std::string::npos)
        << err;
    write_bytes(dir_ / "bios/virezazi.bin", synthetic_bios_image());
    // With the image in place the same call succeeds, still ignoring other.bin. The result is
    // absolute although the lookup is relative, so it stays valid if the current directory changes
    // later.
    EXPECT_EQ(resolve_bios_for_runtime((dir_ / "other.bin").c_str(), nullptr, true),
              fs::absolute(dir_ / "bios/virezazi.bin"));
    // Resolution does more than return a path: it also makes the matching backend the active one.
    // The launcher's check, tested at the end, must not do that.
    EXPECT_EQ(psx_bios_active, &frontend_test::synthetic_bios_backend());
    EXPECT_EQ(Dialogs::opened, 0);
}

TEST_F(BiosChoice, WithoutTheBuiltInImageAGivenFileMustMatchAndNoPickerFollows)
{
    // With the built-in image disallowed, the given path counts again. The registered backend is
    // still the built-in one, so a copy of its image under another name is accepted, and the path
    // comes back as it was given.
    s_virezazi_allowed = false;
    write_bytes(dir_ / "vz.bin", synthetic_bios_image());
    write_bytes(dir_ / "other.bin", altered_bios_image());
    EXPECT_EQ(resolve_bios_for_runtime((dir_ / "vz.bin").c_str(), nullptr, true), dir_ / "vz.bin");
    testing::internal::CaptureStderr();
    // A file of the right size and the wrong CRC ends the resolution with an empty path. The
    // picker is not opened as a second chance; that happens when no file was given, as in the
    // selectable-backend test.
    EXPECT_TRUE(resolve_bios_for_runtime((dir_ / "other.bin").c_str(), nullptr, true).empty());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("This build accepts: (this build ships its own BIOS)"), std::string::npos) << err;
    EXPECT_EQ(Dialogs::opened, 0);
}

TEST_F(BiosChoice, AGivenPathThatIsNoImageIsNamedForWhatItIs)
{
    // The built-in image would otherwise win and the given paths would not be looked at.
    s_virezazi_allowed = false;
    fs::create_directories(dir_ / "folder.bin");
    // ASSERT, not EXPECT: if the pipe could not be made, its case below would meet a missing file
    // and fail with a misleading message.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.bin").c_str(), 0600), 0);
    const std::string accepts = "\n\nThis build accepts: (this build ships its own BIOS)\n";
    // Three ways a path can fail to be an image, each with its own wording. A missing file has its
    // own title and no list of accepted images, since the path is what is wrong; the folder and
    // the pipe are mismatches and do list them.
    const struct {
        fs::path given;
        std::string said;
        const char* box;
    } cases[] = {
        {dir_ / "missing.bin", "BIOS Not Found: The BIOS file that was given was not found:\n" + (dir_ / "missing.bin").string() + "\n",
         "BIOS Not Found"},
        {dir_ / "folder.bin", "BIOS Mismatch: That BIOS path is a folder, not a BIOS image:\n" + (dir_ / "folder.bin").string() + accepts,
         "BIOS Mismatch"},
        // Refused without being opened: opening a pipe would wait for a writer.
        {dir_ / "pipe.bin",
         "BIOS Mismatch: That BIOS path is not a regular file (a named pipe, a device or a socket), so it is no BIOS "
         "image:\n" + (dir_ / "pipe.bin").string() + accepts,
         "BIOS Mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string());
        // The record of boxes is static and grows across the loop. Without clearing it, front()
        // would keep returning the first case's title.
        Dialogs::boxes.clear();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(resolve_bios_for_runtime(c.given.c_str(), nullptr, true).empty());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(err.find("9223372036854775807"), std::string::npos) << err;
        // front() on an empty vector is undefined, so a case that shows no box has to stop the
        // test here.
        ASSERT_FALSE(Dialogs::boxes.empty());
        EXPECT_EQ(Dialogs::boxes.front(), c.box);
    }
}

// "Bundled BIOS Missing" keeps its text, and says after it which case it was and what the
// player does about it: a file that is not there, one of another size, or one of another
// CRC-32, which is named in the form the build's DUREZAVOR_VIREZAZI_CRC32 takes. The log
// line says the same.
TEST_F(BiosChoice, BesideTheBundledBiosMissingBoxTheLogSaysWhichCaseItWas)
{
    // The relative lookup has to start in the temporary folder, so that the first case finds no
    // image and the other two find the one written for them.
    test_support::ScopedCwd cwd(dir_.path());
    char other[16], accepted[16];
    // Both CRCs are formatted with 0x, the form in which the messages quote them and in which the
    // build variable is given.
    std::snprintf(other, sizeof other, "0x%08X",
                  crc32_compute(altered_bios_image().data(), altered_bios_image().size()));
    std::snprintf(accepted, sizeof accepted, "0x%08X", frontend_test::synthetic_bios_crc());
    // The log and the message name a found file by its absolute path, but a file that is not there
    // by the relative path, as there is no single place to name.
    const fs::path image = fs::absolute(dir_ / "bios/virezazi.bin");
    const std::string part_text = "Bundled BIOS Missing: This build ships its own BIOS (VIREZAZI), but the bundled "
                                  "image is missing or does not match.\n\nExpected next to the executable:\n"
                                  "bios/virezazi.bin\n\nReinstall or rebuild.\n\n";
    // The cases follow the order of the checks: existence, then size, then CRC. The 1000-byte file
    // is therefore reported by its size alone, and a CRC is named just for a file of 524288 bytes.
    const struct {
        std::vector<uint8_t> bytes;  // empty: no file
        std::string logged;
        std::string told;
    } cases[] = {
        {{},
         "durezavor: bundled BIOS: no file at bios/virezazi.bin\n",
         "Not found: no bios/virezazi.bin beside the program (in " + exe_dir_from_argv(nullptr) +
             "), in the current directory or in a folder above the program. This build does not include the VIREZAZI "
             "image: put yours at bios/virezazi.bin (for example at the top of the repository), in a build configured "
             "with its CRC-32 (DUREZAVOR_VIREZAZI_CRC32; this build accepts " +
             accepted + "; README.md, \"Playing\").\n"},
        {std::vector<uint8_t>(1000, 7),
         "durezavor: bundled BIOS: " + image.string() + " is 1000 bytes; this build accepts 524288 bytes\n",
         "Another file: " + image.string() +
             " is 1000 bytes; the VIREZAZI image is 524288 bytes. Put your VIREZAZI image there instead.\n"},
        {altered_bios_image(),
         "durezavor: bundled BIOS: " + image.string() + " has CRC-32 " + other + "; this build accepts " + accepted +
             "\n",
         "Another checksum: " + image.string() + " is there, but its CRC-32 is " + other +
             ", and this build accepts only " + accepted +
             ". If it is your VIREZAZI image, build the program for it: run\n    DUREZAVOR_VIREZAZI_CRC32=" + other +
             " scripts/run\nfrom the top of the repository (README.md, \"Playing\").\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // Each case starts without the bios folder, so the case with no bytes finds no file
        // wherever it stands in the table.
        fs::remove_all(dir_ / "bios");
        if (!c.bytes.empty())
            write_bytes(image, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(resolve_bios_for_runtime(nullptr, nullptr, false).empty());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.logged), std::string::npos) << err;
        // Searching for the two parts joined proves that the explanation follows the fixed text
        // directly, with nothing between them.
        EXPECT_NE(err.find(part_text + c.told), std::string::npos) << err;
    }
}

TEST_F(BiosChoice, ASelectableBackendIsAskedForAndAMismatchReopensThePicker)
{
    // With this registry the images swap roles: the altered image is the one the selectable
    // backend accepts, and the synthetic one, accepted in the tests above, is the wrong pick.
    frontend_test::BiosRegistry registry{&selectable_bios_backend()};
    write_bytes(dir_ / "wrong.bin", synthetic_bios_image());
    write_bytes(dir_ / "right.bin", altered_bios_image());
    // The recorded picker hands these out in order, so the first answer must be refused and the
    // second accepted.
    Dialogs::picks = {dir_ / "wrong.bin", dir_ / "right.bin"};
    const fs::path sidecar = sidecar_cfg_path(nullptr, "bios.cfg");
    const bool had_sidecar = fs::exists(sidecar);
    // The test writes bios.cfg beside the test program and deletes it afterwards. Stopping here
    // keeps it from overwriting and then removing a file that was there before.
    ASSERT_FALSE(had_sidecar) << "a bios.cfg lies beside the test program";
    testing::internal::CaptureStderr();
    fs::path chosen = resolve_bios_for_runtime("", nullptr, false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(chosen, dir_ / "right.bin");
    EXPECT_EQ(psx_bios_active, &selectable_bios_backend());
    // The first box asks for a BIOS and the second refuses wrong.bin. The picker opens twice, and
    // after the good pick no further box appears.
    EXPECT_EQ(Dialogs::boxes,
              (std::vector<std::string>{"DUREzavor \u2014 PlayStation BIOS needed", "BIOS Mismatch"}));
    EXPECT_EQ(Dialogs::opened, 2);
    // The accepted path is remembered in the sidecar, and it is the second pick, not the refused
    // one.
    EXPECT_EQ(read_cached_path(nullptr, "bios.cfg"), dir_ / "right.bin");
    // The remembered path is removed so that the cancelled run below starts without one, and so
    // that its last check can show that cancelling writes none.
    fs::remove(sidecar);
    // Cancelled: nothing chosen, at once.
    Dialogs::opened = 0;
    Dialogs::picks.clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(resolve_bios_for_runtime("", nullptr, false).empty());
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(sidecar));
}

TEST_F(BiosChoice, EmptyRegistryIsTheSetupHost)
{
    // With no backend at all, no file could match, so the given path is not discussed: the message
    // is about finishing the setup.
    frontend_test::BiosRegistry registry{};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(resolve_bios_for_runtime("bios/SCPH1001.BIN", nullptr, false).empty());
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match just at the start, so this is a prefix test: the title must
    // open the output, while the rest of the message is left free.
    EXPECT_EQ(err.rfind("Setup host \u2014 finish Generate & rebuild: This executable is the first-run setup host", 0),
              0u)
        << err;
}

TEST_F(BiosChoice, LauncherCheckFillsTheRecord)
{
    write_bytes(dir_ / "vz.bin", synthetic_bios_image());
    write_bytes(dir_ / "other.bin", altered_bios_image());
    write_bytes(dir_ / "short.bin", std::vector<uint8_t>(1000, 1));
    ASSERT_EQ(::mkfifo((dir_ / "pipe.bin").c_str(), 0600), 0);
    TavrixLauncherCBiosVerify r;
    // The return value says whether a record was filled, not whether the BIOS is good. A null
    // record gives 0; the refused files below still give 1, with usable at 0.
    EXPECT_EQ(ae_bios_verify("x", nullptr), 0);

    char vz_message[160];
    std::snprintf(vz_message, sizeof vz_message, "CRC32 %08X (validated dump is SCPH1001 CRC32 37157331).",
                  frontend_test::synthetic_bios_crc());
    // usable and unvalidated are separate answers. vz.bin matches a compiled-in backend, so it is
    // usable, but its CRC is not the one the message names, so it is also unvalidated. other.bin
    // has the right size but no backend, so a rebuild could help. short.bin is refused on size
    // (1000 against 524288), so neither of the other flags is raised.
    struct Case {
        std::string text;
        int usable, unvalidated, needs_rebuild;
        std::string message;
    } cases[] = {
        {(dir_ / "vz.bin").string(), 1, 1, 0, vz_message},
        {(dir_ / "other.bin").string(), 0, 1, 1,
         "This BIOS is not compiled into the current build. Generate & rebuild to switch (or use VireZAZI)."},
        {(dir_ / "short.bin").string(), 0, 0, 0, "BIOS must be exactly 512 KiB (got 1000). Use SCPH1001.BIN."},
        {(dir_ / "missing.bin").string(), 0, 0, 0, "BIOS file not found."},
        // Only a file is opened: a pipe would hold the launcher until something wrote to it.
        {(dir_ / "pipe.bin").string(), 0, 0, 0, "BIOS file not found."},
    };
    for (const Case& c : cases) {
        // The record is filled with a non-zero pattern before each call, so a field the check
        // forgets to write can't pass as 0 or 1, and nothing carries over from the case before.
        std::memset(&r, 0x5A, sizeof r);
        EXPECT_EQ(ae_bios_verify(c.text.c_str(), &r), 1);
        EXPECT_EQ(r.usable, c.usable) << c.text;
        EXPECT_EQ(r.unvalidated, c.unvalidated) << c.text;
        EXPECT_EQ(r.needs_rebuild, c.needs_rebuild) << c.text;
        EXPECT_STREQ(r.message, c.message.c_str()) << c.text;
    }
    // An empty path normally stands for the built-in image. With that disallowed there is nothing
    // to check, and the message asks for a file instead.
    s_virezazi_allowed = false;
    EXPECT_EQ(ae_bios_verify("", &r), 1);
    EXPECT_EQ(r.usable, 0);
    EXPECT_STREQ(r.message, "PlayStation BIOS required (SCPH1001.BIN).");
    EXPECT_TRUE(Dialogs::boxes.empty());
}

// No BIOS chosen: the check is of the image this build boots, found as start-up finds it,
// so the launcher can say before Play that it is missing or refused, and which file it
// looked for. Nothing is activated and no box is shown.
TEST_F(BiosChoice, LauncherCheckOfTheBuiltInImage)
{
    test_support::ScopedCwd cwd(dir_.path());
    char refused[160];
    const uint32_t other = crc32_compute(altered_bios_image().data(), altered_bios_image().size());
    // The file's own CRC appears twice: as what was found and as the value to build with. The
    // accepted CRC stands between them, so swapped arguments would be noticed.
    std::snprintf(refused, sizeof refused,
                  "BIOS refused: bios/virezazi.bin has CRC-32 0x%08X, this build accepts 0x%08X. Build with "
                  "DUREZAVOR_VIREZAZI_CRC32=0x%08X.",
                  other, frontend_test::synthetic_bios_crc(), other);
    const struct {
        std::vector<uint8_t> bytes; // empty: no file
        int usable;
        std::string message;
    } cases[] = {
        {synthetic_bios_image(), 1, "Using bundled VireZAZI."},
        {{},
         0,
         "BIOS not found: bios/virezazi.bin (VireZAZI) is not beside the program, in the current folder or in a "
         "folder above the program."},
        {altered_bios_image(), 0, refused},
        {std::vector<uint8_t>(1000, 7), 0,
         "BIOS refused: bios/virezazi.bin is 1000 bytes, not the 524288 of the VireZAZI image."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(dir_ / "bios");
        if (!c.bytes.empty())
            write_bytes(dir_ / "bios/virezazi.bin", c.bytes);
        // Cleared before each call, because an earlier resolution may have left a backend active.
        // If it is still null after a successful check, the check activated nothing.
        psx_bios_active = nullptr;
        TavrixLauncherCBiosVerify r;
        std::memset(&r, 0x5A, sizeof r);
        EXPECT_EQ(ae_bios_verify("", &r), 1);
        EXPECT_EQ(r.usable, c.usable);
        EXPECT_EQ(r.needs_rebuild, 0);
        EXPECT_STREQ(r.message, c.message.c_str());
        EXPECT_EQ(psx_bios_active, nullptr);
    }
    fs::remove_all(dir_ / "bios");
    // Something exists at the image's path, but it is a folder. This must be told apart both from
    // "not found" and from a file of the wrong size.
    fs::create_directories(dir_ / "bios/virezazi.bin");
    TavrixLauncherCBiosVerify r;
    EXPECT_EQ(ae_bios_verify("", &r), 1);
    EXPECT_STREQ(r.message, "BIOS refused: bios/virezazi.bin is not a file.");
    EXPECT_TRUE(Dialogs::boxes.empty());
}
