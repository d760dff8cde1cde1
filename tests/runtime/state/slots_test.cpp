// Save-state slot files: names by game entry, BIOS kind, disc and slot; the one-time move
// of files from the layout before BIOS scoping; thumbnails; whole-file reads and writes
// that never leave a half-written slot; the compatibility check.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/gpu/gpu.h"
#include "runtime/platform/host_files.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/savestate.h"
#include "tests/runtime/state/state_rig.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Folds a refusal into the returned string, so one comparison covers both outcomes. A zero result
// means refused, and the buffer is then ignored.
std::string slot_path(int slot)
{
    char path[600] = {};
    return savestate_slot_path(slot, path, sizeof path) ? std::string(path) : std::string("(refused)");
}

// The ASSERT leaves only this helper, not the calling test, and needs the void return type. An
// empty vector still creates the file, with length zero, which a slot read must treat as missing.
void write_bytes(const fs::path& p, const Bytes& b)
{
    fs::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// A 64-byte file that is zero after three leading words in host byte order. The third word, at
// offset 8, is the BIOS word that the move compares with the last argument of savestate_configure.
Bytes legacy_header(uint32_t bios)
{
    Bytes b(64, 0);
    const uint32_t words[3] = {0x50535842, 5, bios};
    std::memcpy(b.data(), words, 12);
    return b;
}

// The savestate configuration is process-wide, so it is reset before and after each test. The
// working directory moves into the temporary folder because some roots are relative, such as
// "states". TearDown moves it back first, so the process no longer stands in that folder when dir
// is destroyed.
class Slots : public ::testing::Test {
protected:
    void SetUp() override
    {
        savestate_reset_for_tests();
        cwd = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override
    {
        fs::current_path(cwd);
        savestate_reset_for_tests();
    }
    test_support::TempDir dir;
    fs::path cwd;
};

// Disc 0 leaves the disc part out of the name, while disc 2 adds "_disc2". Trailing slashes or
// backslashes on the root collapse into one separator, and slot numbers are padded to two digits:
// root "saves//" with slot 1 ends in "slot01.pst" under "saves/virezazi".
TEST_F(Slots, NamesFollowTheRootTheBiosTheDiscAndTheSlot)
{
    struct Case {
        const char* root;
        const char* token;
        int disc;
        int slot;
        const char* path;
    } cases[] = {
        {"states", "virezazi", 2, 0, "states/virezazi/state_80010000_disc2_slot00.pst"},
        {"states", "virezazi", 0, 11, "states/virezazi/state_80010000_slot11.pst"},
        {"saves//", "virezazi", 0, 1, "saves/virezazi/state_80010000_slot01.pst"},
        {"saves\\\\", "scph1001", 0, 1, "saves/scph1001/state_80010000_slot01.pst"},
        {"", "virezazi", 0, 3, "state_80010000_slot03.pst"},
        {"plain", "", 0, 4, "plain/state_80010000_slot04.pst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.token);
        savestate_reset_for_tests();
        // The disc scope has to be set before the configure call, which already looks at the
        // folder in terms of the disc.
        savestate_set_disc_scope(c.disc);
        savestate_configure(c.root, 1, 0x80010000, c.token, 0);
        EXPECT_EQ(slot_path(c.slot), c.path);
    }
    // The last row's configuration is still in force, so these calls fail on the slot number
    // alone: 11 was accepted above, 12 is the first number past the range.
    EXPECT_EQ(slot_path(12), "(refused)");
    EXPECT_EQ(slot_path(-1), "(refused)");
    EXPECT_EQ(savestate_slot_exists(12), 0);
    EXPECT_EQ(savestate_write_slot(12, "x", 1), 0);
    savestate_reset_for_tests();
    EXPECT_EQ(slot_path(0), "(refused)") << "not configured";
}

// The BIOS word in each header picks the folder. Slot 5 carries the configured word and goes to
// virezazi; slot 1 carries another and goes to scph1001; slot 2 has 5 bytes, too few to reach the
// word at offset 8, and goes to scph1001 as well. Slot 3 would go to virezazi but its name is
// taken. That makes 3 moved and 1 skipped.
TEST_F(Slots, LegacyFilesMoveOnceByTheirBios)
{
    const fs::path root = dir / "states";
    const uint32_t wordsum = 0xABCD1234;
    write_bytes(root / "state_1234_slot05.pst", legacy_header(wordsum));
    write_bytes(root / "state_80010000_slot01.pst", legacy_header(0x55555555));
    write_bytes(root / "state_80010000_slot02.pst", Bytes(5, 1));  // short: an outside BIOS
    // Not the old layout: left where they are.
    for (const char* name : {"state_80010000_disc1_slot05.pst", "state_123456789_slot05.pst",
                             "state_80010000_slot5.pst"})
        write_bytes(root / name, legacy_header(wordsum));
    // A name already taken in the target folder: skipped.
    write_bytes(root / "state_80010000_slot03.pst", legacy_header(wordsum));
    write_bytes(root / "virezazi/state_80010000_slot03.pst", Bytes(3, 9));

    ::testing::internal::CaptureStdout();
    // The configured entry is 80010000, yet the file for entry 1234 moves too: the move covers the
    // whole root, not just the current game's files.
    savestate_configure(root.c_str(), 1, 0x80010000, "virezazi", wordsum);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("durezavor: savestate BIOS isolate \xE2\x80\x94 migrated 3 legacy .pst (skipped 1) under "),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::exists(root / "virezazi/state_1234_slot05.pst"));
    EXPECT_TRUE(fs::exists(root / "scph1001/state_80010000_slot01.pst"));
    EXPECT_TRUE(fs::exists(root / "scph1001/state_80010000_slot02.pst"));
    EXPECT_TRUE(fs::exists(root / "state_80010000_slot03.pst"));
    // The file already in the target folder keeps its own 3 bytes, so a skip loses neither of the
    // two saves.
    EXPECT_EQ(test_support::read_file(root / "virezazi/state_80010000_slot03.pst"), Bytes(3, 9));
    for (const char* name : {"state_80010000_disc1_slot05.pst", "state_123456789_slot05.pst",
                             "state_80010000_slot5.pst"})
        EXPECT_TRUE(fs::exists(root / name)) << name;
    // The marker is written even though one file was skipped, so a skipped file is not tried again
    // at a later start.
    const Bytes marker = test_support::read_file(root / ".pst_bios_isolated");
    EXPECT_EQ(std::string(marker.begin(), marker.end()), "durezavor-pst-bios-isolated-v1\nmoved=3\nskipped=1\n");

    // A second start does nothing, even with a new legacy file.
    write_bytes(root / "state_1234_slot06.pst", legacy_header(wordsum));
    // After the reset, the marker on disk is what stops a second move; slot06 carries the matching
    // BIOS word and would otherwise go to virezazi.
    savestate_reset_for_tests();
    savestate_configure(root.c_str(), 1, 0x80010000, "virezazi", wordsum);
    EXPECT_TRUE(fs::exists(root / "state_1234_slot06.pst"));
}

TEST_F(Slots, FilesWithoutTheDiscTokenAreReportedNotMoved)
{
    const fs::path root = dir / "states";
    // With the marker present the one-time move counts as done, so this test sees the disc report
    // by itself.
    write_bytes(root / ".pst_bios_isolated", Bytes(1, '\n'));
    write_bytes(root / "virezazi/state_80010000_slot00.pst", Bytes(10, 1));
    write_bytes(root / "virezazi/state_80010000_slot01.pst", Bytes(10, 1));
    // Under disc 1, slot 0 is named state_80010000_disc1_slot00.pst. Both files lack "_disc1",
    // which gives the count of 2 in the message, and slot 0 reads as absent although a file for it
    // without the disc part exists.
    savestate_set_disc_scope(1);
    ::testing::internal::CaptureStdout();
    savestate_configure(root.c_str(), 1, 0x80010000, "virezazi", 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("durezavor: 2 savestate(s) in "), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(root / "virezazi/state_80010000_slot00.pst"));
    EXPECT_EQ(savestate_slot_exists(0), 0) << "the disc-scoped slot is another file";
}

TEST_F(Slots, WritesReadsAndTheCompatibilityCheck)
{
    CPUState* ctx = state_rig::boot();
    savestate_configure((dir / "s").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0);
    char reason[256];
    EXPECT_EQ(savestate_slot_compatible(1, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "missing");
    uint8_t* data = nullptr;
    size_t size = 0;
    // The buffer comes from the save code and belongs to the test. It is kept until the comparison
    // after the failed write, then released with std::free.
    ASSERT_EQ(boot_state_save_buffer(ctx, state_rig::kBios, state_rig::kEntry, &data, &size), 1);
    ASSERT_EQ(savestate_write_slot(1, data, size), 1);
    EXPECT_EQ(savestate_slot_exists(1), 1);
    int64_t mtime = 0;
    EXPECT_EQ(savestate_slot_mtime(1, &mtime), 1);
    EXPECT_GT(mtime, 0);
    EXPECT_EQ(savestate_slot_compatible(1, reason, sizeof reason), 1);
    uint8_t* back = nullptr;
    size_t back_size = 0;
    ASSERT_EQ(savestate_read_slot(1, &back, &back_size), 1);
    EXPECT_EQ(back_size, size);
    EXPECT_EQ(std::memcmp(back, data, size), 0);
    std::free(back);

    // Another BIOS: the slot is listed as incompatible with the container's reasons.
    savestate_reset_for_tests();
    // The token stays "virezazi", so the slot name leads to the same file and only the BIOS number
    // differs. The reason gives the file's value first and the configured one in brackets.
    savestate_configure((dir / "s").c_str(), 0x22222222, state_rig::kEntry, "virezazi", 0);
    EXPECT_EQ(savestate_slot_compatible(1, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "bios=1BADB002(want 22222222)");

    // A write that cannot replace the file leaves the previous one whole.
    savestate_reset_for_tests();
    savestate_configure((dir / "s").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0);
    // Only the slot file is made read-only; its folder stays writable. The refusal therefore
    // depends on the mode of the file that would be replaced.
    const std::string path = slot_path(1);
    ::chmod(path.c_str(), 0444);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(savestate_write_slot(1, "new", 3), 0);
    ::testing::internal::GetCapturedStderr();
    ::chmod(path.c_str(), 0644);
    const Bytes kept = test_support::read_file(path);
    EXPECT_EQ(kept.size(), size);
    EXPECT_EQ(std::memcmp(kept.data(), data, size), 0);
    std::free(data);

    // Empty or oversized files read as missing.
    write_bytes(slot_path(2), Bytes());
    EXPECT_EQ(savestate_slot_exists(2), 0);
    EXPECT_EQ(savestate_read_slot(2, &back, &back_size), 0);
    // One byte over the limit is enough for a refusal. The pointer was set by the successful read
    // earlier, so null and 0 here show that failed reads clear both outputs.
    write_bytes(slot_path(3), Bytes(kSlotFileMaxBytes + 1, 0));
    EXPECT_EQ(savestate_read_slot(3, &back, &back_size), 0);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(back_size, 0u);
}

TEST_F(Slots, AKilledSaveLeavesNoTemporaryFileAfterTheNextStart)
{
    savestate_configure((dir / "s").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0);
    const fs::path folder = savestate_dir();
    // A file system without unnamed temporary files, and a save stopped half-way by the
    // file size limit: its named temporary file stays behind.
    host_files_allow_unnamed_temporaries(false);
    // The child inherits the setting that forces named temporaries; the parent switches it back
    // for itself after the fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Passing the file size limit raises SIGXFSZ, whose default action ends the process with a
        // core dump, so core files are turned off first.
        struct rlimit no_core {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        struct rlimit small {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &small);
        // The state is 1048576 bytes against a limit of 65536, so the write is cut off long before
        // the end.
        const Bytes state(1 << 20, 0x5A);
        savestate_write_slot(4, state.data(), state.size());
        // Reached only if the save was not killed, and then WIFSIGNALED fails in the parent. _exit
        // keeps the child from running the parent's exit handlers and destructors.
        _exit(0);
    }
    host_files_allow_unnamed_temporaries(true);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Counts names that both start with "state_" and contain ".tmp.". The notes file below has
    // only the second part, so it is not counted and must survive the sweep.
    auto temporaries = [&] {
        size_t n = 0;
        for (const std::string& name : test_support::names_in(folder))
            n += name.rfind("state_", 0) == 0 && name.find(".tmp.") != std::string::npos ? 1 : 0;
        return n;
    };
    ASSERT_EQ(temporaries(), 1u);
    const std::string unrelated = (folder / "notes.tmp.1.1").string();
    write_bytes(unrelated, Bytes(3, 1));

    // The next start sweeps it; files that are no slot's temporaries stay.
    savestate_reset_for_tests();
    savestate_configure((dir / "s").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0);
    EXPECT_EQ(temporaries(), 0u);
    EXPECT_TRUE(fs::exists(unrelated));
    // The interrupted save never took the slot's own name, so the slot reads as absent rather than
    // damaged.
    EXPECT_EQ(savestate_slot_exists(4), 0);
}

TEST_F(Slots, ThumbnailsFromTheDisplay)
{
    state_rig::boot();
    savestate_configure((dir / "s").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0);
    std::vector<uint32_t> pixels(128 * 96);
    EXPECT_EQ(savestate_read_thumb(0, pixels.data(), 128, 96), 0) << "no file yet";
    // Display off at power-on: every pixel opaque black.
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    // The black picture expected below rests on the display being off, so the test stops here if
    // it is on.
    ASSERT_NE(info.disabled, 0);
    ASSERT_EQ(savestate_capture_thumb(0), 1);
    ASSERT_EQ(savestate_read_thumb(0, pixels.data(), 128, 96), 1);
    for (uint32_t p : pixels)
        ASSERT_EQ(p, 0xFF000000u);
    const fs::path thumb = fs::path(slot_path(0)).replace_extension(".thumb");
    Bytes file = test_support::read_file(thumb);
    ASSERT_EQ(file.size(), kThumbFileBytes);
    EXPECT_EQ(std::memcmp(file.data(), "PSTH", 4), 0);
    // The file is intact and 128 by 96; asking for 95 rows is refused, so the requested size must
    // match the stored one.
    EXPECT_EQ(savestate_read_thumb(0, pixels.data(), 128, 95), 0);
    // A header of height 95 is refused as a whole.
    const uint32_t h95 = 95;
    // The height sits at offset 8. The file keeps its full length, so the refusal comes from the
    // header and not from a short read.
    std::memcpy(file.data() + 8, &h95, 4);
    write_bytes(thumb, file);
    EXPECT_EQ(savestate_read_thumb(0, pixels.data(), 128, 96), 0);
    EXPECT_EQ(savestate_capture_thumb(12), 0);
}

} // namespace
