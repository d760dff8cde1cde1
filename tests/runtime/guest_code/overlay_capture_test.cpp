// Overlay capture on the real machine: the path limit, the DMA block table, the capture file
// layout and its windows, the history folder and the addendum, preservation before a CD-ROM
// DMA overwrites executed code, and the autocapture tick's gates.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/disc/crc32.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/platform/host_time.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/guest_code/pipeline/pipeline_support.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path)
{
    const std::vector<uint8_t> bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each bitmap byte holds eight instruction words, so the address is split as phys >> 5 for the
// byte and (phys >> 2) & 7 for the bit. For 0x150008 that is byte 0xA800, bit 2. The page bitmap
// uses 32-bit words of 4 KB pages: the same address is page 336, which is word 10, bit 16.
void mark_executed(u32 phys)
{
    g_dirty_ram_exec_pc_bitmap[phys >> 5] |= static_cast<u8>(1u << ((phys >> 2) & 7));
    g_dirty_ram_exec_page_bitmap[phys >> 17] |= 1u << ((phys >> 12) & 31);
    // The page bitmap was changed behind the code-page module's back, so it is told once the new
    // bits are in place.
    code_pages_exec_pages_changed();
}

void mark_entry(u32 phys)
{
    g_dirty_ram_dispatch_pc_bitmap[phys >> 5] |= static_cast<u8>(1u << ((phys >> 2) & 7));
}

bool executed(u32 phys)
{
    return (g_dirty_ram_exec_pc_bitmap[phys >> 5] >> ((phys >> 2) & 7)) & 1;
}

// The search resumes one character after each hit, not after the whole piece, so overlapping
// matches are counted as well.
int count_of(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

class OverlayCapture : public MachineTest {
protected:
    // The bitmaps and modules are globals that outlive a test, so they are emptied here before
    // anything is marked. The capture file goes into the test's own temporary directory, and the
    // game must count as started before the block below is delivered.
    void SetUp() override
    {
        MachineTest::SetUp();
        overlay_capture_reset();
        overlay_loader_reset();
        std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
        std::memset(g_dirty_ram_dispatch_pc_bitmap, 0, sizeof g_dirty_ram_dispatch_pc_bitmap);
        std::memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
        code_pages_exec_pages_changed();
        capture = tmp.path() / "overlay_captures.json";
        ASSERT_EQ(overlay_capture_set_path(capture.c_str()), 1);
        overlay_capture_set_enabled(1);
        pipeline::g_game_started = 1;
        const u8 byte = 0;
        // This puts a one-byte block into the DMA table, so a test that counts blocks from zero
        // has to reset the module first.
        overlay_capture_on_dma(0x1F0000, 1, &byte);  // capture is live from here
    }

    // The wait comes first because a snapshot may still be being written in the background from
    // the module's state into the temporary directory. The region floor is restored because one
    // test raises it, and the masked address is the physical form of the end of the game's text.
    void TearDown() override
    {
        overlay_capture_wait_pending();
        overlay_capture_reset();
        pipeline::g_game_started = 0;
        g_overlay_region_floor = kGameTextEnd & 0x1FFFFFFF;
    }

    // The index counts from zero, and the loop steps past that many newlines. The caller must know
    // that the line exists: when a newline is not found, npos + 1 is 0 and the search starts again
    // at the top of the file.
    std::string history_line(int index)
    {
        const std::string text = read_text(tmp.path() / "overlay_captures.addendum.jsonl");
        size_t at = 0;
        for (int i = 0; i < index; ++i)
            at = text.find('\n', at) + 1;
        return text.substr(at, text.find('\n', at) - at);
    }

    test_support::TempDir tmp;
    fs::path capture;
};

// The limit is tested from both sides: 768 characters are refused without disturbing the path
// SetUp chose, and 767 are accepted.
TEST_F(OverlayCapture, APathThatDoesNotFitIsRefusedAndTheOldOneKept)
{
    EXPECT_EQ(overlay_capture_set_path(std::string(768, 'a').c_str()), 0);
    EXPECT_EQ(std::string(overlay_capture_path()), capture.string());
    EXPECT_EQ(overlay_capture_set_path(std::string(767, 'a').c_str()), 1);
    EXPECT_EQ(overlay_capture_set_path(""), 1);
    EXPECT_STREQ(overlay_capture_path(), "overlay_captures.json");
}

// The table is keyed by the block's start address alone. A block at 0x1002 therefore gets its own
// entry although it overlaps the one at 0x1000, while a second block at 0x1000 only updates the
// first entry.
TEST_F(OverlayCapture, DmaBlocksAreKeptByAddressAfterTheGameStarts)
{
    overlay_capture_reset();
    overlay_capture_set_enabled(1);
    pipeline::g_game_started = 0;
    const u8 a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
    overlay_capture_on_dma(0x1000, 4, a);
    EXPECT_EQ(overlay_capture_count(), 0) << "before the game starts nothing is kept";
    pipeline::g_game_started = 1;
    overlay_capture_on_dma(0x1000, 4, a);
    overlay_capture_on_dma(0x1000, 4, a);
    EXPECT_EQ(overlay_capture_count(), 1) << "the same bytes twice keep one entry";
    overlay_capture_on_dma(0x1002, 4, b);
    EXPECT_EQ(overlay_capture_count(), 2);
    overlay_capture_on_dma(0x1000, 4, b);
    EXPECT_EQ(overlay_capture_count(), 2) << "new bytes replace the entry's copy";
    // The block at 0x1000 supplies the first four bytes and the one at 0x1002 reaches up to
    // 0x1005, which gives six nines. No block covers the last two bytes, and these count as zero
    // in the CRC.
    u8 expect[8] = {9, 9, 9, 9, 9, 9, 0, 0};
    EXPECT_EQ(overlay_capture_get_region_crc(0x1000, 8), crc32_compute(expect, 8));
    // The loop delivers 4095 new addresses, for i from 2 to 4096. With the two entries already
    // there that makes 4097, one more than the table takes.
    for (u32 i = 2; i < 4097; ++i)
        overlay_capture_on_dma(0x10000 + 4 * i, 4, a);
    EXPECT_EQ(overlay_capture_count(), 4096) << "the 4097th distinct address is ignored";
}

// A window covers whole pages plus one word: two pages give 2 * 4096 + 4 = 8196 bytes and one page
// gives 4100. Where the run ends at the top of RAM, 0x200000, there is no further word and the
// size stays 4096. Adjacent pages are still split where a new range begins, as at 0x10000.
TEST_F(OverlayCapture, TheFileHoldsOneWindowPerRunOfMarkedPagesInsideEachRange)
{
    g_overlay_region_floor = 0x20000;  // above page 17
    struct Case {
        const char* name;
        std::vector<u32> executed;
        std::vector<std::string> loads;
        std::vector<u32> sizes;
    } cases[] = {
        {"pages 16 and 17 are one window", {0x10004, 0x11008}, {"0x80010000"}, {8196}},
        {"page 16 starts a range", {0xF004, 0x10004}, {"0x8000F000", "0x80010000"}, {4100, 4100}},
        {"a run at the top of RAM is not extended", {0x1FF000}, {"0x801FF000"}, {4096}},
    };
    for (const Case& c : cases) {
        // Only the per-instruction bitmap is cleared between cases, and the page bitmap keeps its
        // old bits. The second case thus also checks that page 17, left over from the first, does
        // not lengthen the window at page 16.
        std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
        for (u32 a : c.executed)
            mark_executed(a);
        overlay_capture_write_json();
        const std::string text = read_text(capture);
        ASSERT_EQ(count_of(text, "\"load_addr\""), static_cast<int>(c.loads.size())) << c.name << "\n"
                                                                                      << text.substr(0, 400);
        for (size_t i = 0; i < c.loads.size(); ++i) {
            // The address and the size are searched for as one string, so a right size in the
            // wrong window does not pass.
            EXPECT_NE(text.find("\"load_addr\": \"" + c.loads[i] + "\",\n    \"size\": " + std::to_string(c.sizes[i])),
                      std::string::npos)
                << c.name;
        }
    }
}

TEST_F(OverlayCapture, AWindowIsWrittenByteForByteInItsLayout)
{
    std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
    overlay_capture_write_json();
    EXPECT_EQ(read_text(capture), "[\n\n]\n") << "no windows";

    // The window is one page and one word, 1025 words or 4100 bytes. Zeroing all of it makes the
    // encoded bytes predictable. Memory is written through 0x8015xxxx addresses, while the marks
    // below take physical ones.
    for (u32 i = 0; i < 1025; ++i)
        testbios::put_word(0x80150000 + 4 * i, 0);
    testbios::put_word(0x80150000, 0x00851021);
    mark_executed(0x150000);
    mark_executed(0x150008);
    mark_entry(0x150000);
    overlay_capture_write_json();
    const std::string text = read_text(capture);
    // The word 0x00851021 lies in memory as 21 10 85 00. Its first three bytes encode to IRCF, and
    // the zeros after them give the run of A.
    const std::string head = "[\n  {\n    \"schema\": \"durezavor overlay capture v2\",\n"
                             "    \"load_addr\": \"0x80150000\",\n    \"size\": 4100,\n    \"bytes_b64\": \"IRCFAAAA";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text.substr(0, 300);
    // Both marked words appear among the executed addresses, but only 0x150000 was also marked as
    // a dispatch entry, so it alone becomes a seed.
    const std::string tail = "\",\n    \"executed_pcs\": [\"0x80150000\", \"0x80150008\"],\n"
                             "    \"dispatch_entry_pcs\": [\"0x80150000\"],\n    \"function_entry_pcs\": [],\n"
                             "    \"seeds\": [\"0x80150000\"]\n  }\n]\n";
    // Without this check a short file would make the unsigned subtraction below wrap round.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// A snapshot is identified by a 64-bit signature, which names its history file and is repeated in
// its addendum line. The game id is made fit for use first: the dot and the space become
// underscores and the hyphen stays.
TEST_F(OverlayCapture, IdenticalSnapshotsShareOneHistoryFileAndOneAddendumLine)
{
    overlay_capture_configure_history(1, nullptr, "SLUS-871.06 x");
    mark_executed(0x150000);
    overlay_capture_write_json();
    overlay_capture_write_json();
    const fs::path history = capture.string() + ".d";
    EXPECT_EQ(test_support::names_in(history).size(), 1u);
    u32 sequence = 0;
    u64 sig = 0;
    overlay_capture_history_counters(&sequence, &sig);
    EXPECT_EQ(sequence, 1u) << "no second line for the same signature";
    const std::string line = history_line(0);
    char fnv[17];
    std::snprintf(fnv, sizeof fnv, "%016llX", static_cast<unsigned long long>(sig));
    // Searching backwards from position 0 can only match at the start of the line, so this is a
    // prefix test.
    EXPECT_EQ(line.rfind("{\"schema\":\"durezavor overlay capture addendum v1\",\"game\":\"SLUS-871_06_x\",\"ses", 0),
              0u)
        << line.substr(0, 120);
    EXPECT_NE(line.find("\"sequence\":1,\"reason\":\"shutdown-or-manual\",\"fnv64\":\"" + std::string(fnv) +
                        "\",\"captures\":[{\"schema\":\"durezavor overlay capture v2\",\"load_addr\":\"0x80150000\""),
              std::string::npos)
        << line.substr(0, 300);
    EXPECT_EQ(test_support::names_in(history)[0], std::string(fnv) + ".json");

    // With a persist directory each new snapshot gets its durable copy.
    const fs::path persist = tmp.path() / "persist";
    fs::create_directories(persist);
    overlay_capture_configure_history(1, persist.c_str(), "G");
    // One more executed address changes the snapshot and with it the signature. Without it the
    // next write would match the earlier one and add no second line.
    mark_executed(0x150010);
    overlay_capture_write_json();
    const std::string durable = history_line(1);
    EXPECT_NE(durable.find("durezavor overlay capture addendum v2"), std::string::npos) << durable;
    // Only the snapshot made after the directory was configured is found there; the earlier one is
    // not copied afterwards.
    ASSERT_EQ(test_support::names_in(persist).size(), 1u);
    EXPECT_NE(durable.find("\"snapshot\":\"" + (persist / test_support::names_in(persist)[0]).string() + "\""),
              std::string::npos)
        << durable;
}

TEST_F(OverlayCapture, ExecutedCodeIsPreservedBeforeADmaBlockOverwritesIt)
{
    overlay_capture_configure_history(1, nullptr, "G");
    mark_executed(0x150000);
    mark_entry(0x150000);
    mark_executed(0x160000);
    overlay_capture_before_dma(0x170000, 0x800);  // nothing executed there: no snapshot
    overlay_capture_before_dma(0x150000, 0x800);
    EXPECT_FALSE(executed(0x150000)) << "the destination starts with empty evidence";
    EXPECT_TRUE(executed(0x160000));
    // The marks are cleared as soon as the call returns, but the addendum line may still be on its
    // way from the writer, so the test waits before reading it.
    overlay_capture_wait_pending();
    const std::string line = history_line(0);
    EXPECT_NE(line.find("\"reason\":\"preserve-outgoing\""), std::string::npos) << line.substr(0, 200);
    EXPECT_NE(line.find("\"load_addr\":\"0x80150000\""), std::string::npos);
    EXPECT_EQ(line.find("\"load_addr\":\"0x80160000\""), std::string::npos) << "only the pages around the block";
    // One line for two calls shows that the block at 0x170000, where nothing had run, made no
    // snapshot.
    u32 sequence = 0;
    overlay_capture_history_counters(&sequence, nullptr);
    EXPECT_EQ(sequence, 1u);
}

// The marked address alone is not enough: the interpreter's instruction counter has not moved, so
// the first tick only takes a sample. The second tick falls on the same frame and is stopped by
// the interval.
TEST_F(OverlayCapture, TheTickWritesNothingWithoutEnoughWork)
{
    overlay_autocapture_set_enabled(1);
    mark_executed(0x150000);
    s_frame_count = 1000;
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "none") << "a sample";
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_TRUE(executed(0x150000)) << "the evidence stays";
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "interval");
    overlay_autocapture_set_enabled(0);
    // The frame count jumps well ahead, so the interval is not what holds this tick back.
    s_frame_count = 5000;
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "disabled");
    // The frame counter is a global and must not carry over into later tests.
    s_frame_count = 0;
}

TEST_F(OverlayCapture, EnoughInterpretedWorkIsSnapshottedAndTheEvidenceStartsAgain)
{
    overlay_autocapture_set_enabled(1);
    mark_executed(0x150000);
    s_frame_count = 1000;
    // Raising the counter directly stands in for interpreted work, so no guest code has to run.
    // The tick must report exactly this difference.
    g_dirty_ram_insns_run += 100000;
    overlay_autocapture_tick();
    EXPECT_EQ(overlay_autocapture_last_insns_delta(), 100000u);
    EXPECT_FALSE(executed(0x150000)) << "cleared once the writer runs";
    // Until the writer thread has written the snapshot.
    int state = -1, job = 0;
    // The deadline is 30 seconds in nanoseconds, polled every 2 ms, so a writer that never
    // finishes fails the test and does not hang it.
    const int64_t deadline = host_mono_ns() + 30ll * 1000000000;
    for (;;) {
        overlay_autocapture_get_gates(nullptr, &state, &job, nullptr, nullptr, nullptr);
        if (state == 2 || host_mono_ns() >= deadline)
            break;
        host_sleep_ns(2000000);
    }
    ASSERT_EQ(state, 2) << "the writer finished";
    // The finished writer is collected by a later tick on the game's side. One frame on is enough,
    // and the gate then reads write-join, not interval.
    ++s_frame_count;
    overlay_autocapture_tick();
    EXPECT_STREQ(overlay_autocapture_gate_name(), "write-join");
    EXPECT_NE(read_text(capture).find("\"load_addr\": \"0x80150000\""), std::string::npos);
    u64 pending = 0;
    u32 attempts = 0;
    overlay_autocapture_get_gates(nullptr, nullptr, &job, nullptr, &pending, &attempts);
    EXPECT_EQ(job, 0);
    EXPECT_NE(pending, 0u) << "no compile command: the signature waits for the provider";
    EXPECT_EQ(attempts, 1u);
    s_frame_count = 0;
}

} // namespace
