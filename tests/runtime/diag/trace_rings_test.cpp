/*
 * Exercises the trace recorders directly, without a running machine: the parity trace, the device
 * trace, the event ring, the card records and the parser for trace ranges. Guest memory is a map
 * read through a callback, and program counters come from globals the tests set before recording.
 * The recorders keep their state for the whole process, so tests reset or arm what they use first
 * and switch it off or zero the globals afterwards. Dumps are read back as JSON, which also proves
 * that the text is well formed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/trace/trace_rings.h"
#include "tests/runtime/diag/json_probe.h"
#include "tests/support/test_support.h"

namespace {

// Words that were not set read as 0, so a cleared map looks like a guest whose kernel has not
// started.
std::map<u32, u32> s_guest;

u32 read_guest(void*, u32 address)
{
    auto it = s_guest.find(address);
    return it == s_guest.end() ? 0 : it->second;
}

// The order matters: index 0 in an entry's w, wwpc and wwt arrays belongs to the first address
// here.
const u32 kWatch[] = {0x801FEB78, 0x8006D9AC};

class ParityTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_guest.clear();
        parity_trace_reset();
        // The settings name the thread to watch, the address that freezes the trace and the offset
        // 0x88 at which the thread's saved program counter is read.
        parity_trace_config(0xA000E35C, 0x800CD3F8, 0x88, 0, kWatch, 2);
        parity_trace_arm(1);
    }
    void TearDown() override { parity_trace_arm(0); }
    // The kernel is up and the watched thread is the current one.
    void kernel_up()
    {
        // The current thread is found in two steps: the word at 0x108 points to 0xA000E000, and
        // the word there is the thread's address. It must equal the configured one.
        s_guest[0x108] = 0xA000E000;
        s_guest[0xA000E000] = 0xA000E35C;
    }
};

TEST_F(ParityTrace, NothingIsRecordedBeforeTheKernelIsUp)
{
    // With an empty map the word at 0x108 is 0, so there is no current thread and the record is
    // dropped.
    parity_trace_record(0, 0x80010000, 0, 0, 0x80010000, read_guest, nullptr);
    EXPECT_EQ(parity_trace_total(), 0u);
    kernel_up();
    // The saved program counter is read from 0xA000E35C + 0x88 = 0xA000E3E4 when the entry is
    // made, so it has to be in the map first.
    s_guest[0xA000E35C + 0x88] = 0x80012340;
    s_guest[0x801FEB78] = 77;
    parity_trace_record(0, 0x80010000, 0x80020000, 0x801FFF00, 0x80010000, read_guest, nullptr);
    ParityTraceEntry e{};
    ASSERT_EQ(parity_trace_get(&e, 1), 1u);
    EXPECT_EQ(e.cur_tcb, 0xA000E35Cu);
    EXPECT_EQ(e.epc, 0x80012340u);
    EXPECT_EQ(e.w[0], 77u);
    EXPECT_STREQ(parity_kind_str(e.kind), "dispatch");
}

TEST_F(ParityTrace, AStoreUpdatesTheWatchedWordsItOverlaps)
{
    kernel_up();
    parity_trace_record(0, 0x80010000, 0, 0, 0, read_guest, nullptr);
    // The watched word covers 0x801FEB78 to 0x801FEB7B. This store begins one byte past it, the
    // next one hits its last byte.
    parity_trace_note_write(0x801FEB7C, 1, 0x80044444);
    parity_trace_note_write(0x801FEB7B, 1, 0x80033333);
    parity_trace_record(0, 0x80010004, 0, 0, 0, read_guest, nullptr);
    ParityTraceEntry e[2]{};
    ASSERT_EQ(parity_trace_get(e, 2), 2u);
    // An entry keeps the last writer known when it was made, so the stores noted afterwards do not
    // change it.
    EXPECT_EQ(e[0].wwpc[0], 0u);
    EXPECT_EQ(e[1].wwpc[0], 0x80033333u) << "a byte at 0x801FEB7B is inside the watched word";
    EXPECT_EQ(e[1].wwt[0], 0xA000E35Cu);
}

TEST_F(ParityTrace, TheTriggerFreezesTheTraceUntilReset)
{
    kernel_up();
    parity_trace_record(0, 0x80010000, 0, 0, 0x80010000, read_guest, nullptr);
    // Reaching the configured address is itself recorded, as a trigger although kind 0 was passed,
    // and closes the trace; the record after it is lost.
    parity_trace_record(0, 0x800CD3F8, 0, 0, 0x800CD3F8, read_guest, nullptr);
    parity_trace_record(3, 0x80010008, 0, 0, 0x80010008, read_guest, nullptr);
    EXPECT_EQ(parity_trace_total(), 2u);
    EXPECT_TRUE(parity_trace_is_frozen());
    ParityTraceEntry e[2]{};
    ASSERT_EQ(parity_trace_get(e, 2), 2u);
    EXPECT_STREQ(parity_kind_str(e[1].kind), "trigger");
    // A reset lifts the freeze and empties the trace but keeps the settings and the arming, so
    // recording works again at once.
    parity_trace_reset();
    parity_trace_record(3, 0x80010008, 0, 0, 0x80010008, read_guest, nullptr);
    EXPECT_EQ(parity_trace_total(), 1u);
}

TEST(StoreHooks, RaisedWhileAStoreHookIsArmed)
{
    card_data_writes_reset();
    parity_trace_arm(0);
    // The flag is shared by the parity trace and the card data watch, so the trace is switched off
    // before the watch is tested alone.
    EXPECT_EQ(g_ram_store_hooks_active, 0);
    parity_trace_arm(1);
    EXPECT_EQ(g_ram_store_hooks_active, 1);
    parity_trace_arm(0);
    card_data_writes_arm(0x5A, 11, 3, 1);
    EXPECT_EQ(g_ram_store_hooks_active, 1);
    card_data_writes_check(0x80100000, 0x5A, 1);
    EXPECT_EQ(g_ram_store_hooks_active, 0) << "the watch disarms after its store";
}

TEST(DeviceTrace, RecordsOnlyWhileArmed)
{
    device_trace_reset();
    device_trace_arm(0);
    // A note made while disarmed is dropped and not held back: after arming the same note has to
    // be made again to appear.
    device_trace_note(2, 5);
    EXPECT_EQ(device_trace_total(), 0u);
    device_trace_arm(1);
    device_trace_note(2, 5);
    device_trace_note(0, 0);
    DeviceTraceEntry e[2]{};
    ASSERT_EQ(device_trace_get(e, 4), 2u);
    EXPECT_STREQ(device_source_str(e[0].source), "cdrom");
    EXPECT_EQ(e[0].detail, 5u);
    EXPECT_STREQ(device_source_str(e[1].source), "vblank");
    EXPECT_STREQ(device_source_str(11), "?");
    device_trace_arm(0);
}

TEST(EventRing, JsonDumpListsTheNewestOldestFirst)
{
    event_ring_clear();
    // Each event copies these globals when it is recorded, so they are set first and the values
    // are looked for in the dump.
    i_stat = 0x5;
    i_mask = 0x4;
    g_debug_current_func_addr = 0x80012000;
    g_debug_last_store_pc = 0x80023450;
    event_ring_record(1, 0);
    event_ring_record_aux(5, 3, 0x1234);
    EXPECT_EQ(event_ring_record(10, 16), 1) << "translated code by default";
    std::vector<char> buffer(1 << 16);
    int n = event_ring_dump_json(buffer.data(), buffer.size(), 256);
    std::string text(buffer.data(), size_t(n));
    // The cycle count cannot be predicted, so it is read from the same dump and put into the
    // expected text; the other members are compared literally.
    EXPECT_EQ(diag_test::json_text_value(text, "[d['total'], [e['kind'] for e in d['events']], d['events'][1]]"),
              "[3,[\"IRQ_DELIVER\",\"DMA_KICK\",\"DEQ\"],{\"seq\":1,\"cycle\":" +
                  diag_test::json_text_value(text, "d['events'][1]['cycle']") +
                  ",\"kind\":\"DMA_KICK\",\"mode\":\"STATIC\",\"pc\":\"0x80023450\",\"func\":\"0x80012000\",\"ovl\":"
                  "\"0x00000000\",\"istat\":\"0x00000005\",\"imask\":\"0x00000004\",\"detail\":3,\"aux\":"
                  "\"0x00001234\"}]");
    // A limit of 2 drops the oldest event, sequence 0, and still lists the rest oldest first.
    n = event_ring_dump_json(buffer.data(), buffer.size(), 2);
    EXPECT_EQ(diag_test::json_text_value(std::string(buffer.data(), size_t(n)), "[e['seq'] for e in d['events']]"),
              "[1,2]");
    // A small buffer still closes the text.
    n = event_ring_dump_json(buffer.data(), 620, 256);
    EXPECT_EQ(diag_test::json_text_value(std::string(buffer.data(), size_t(n)), "len(d['events'])"), "0");
    // Later tests record through the same globals and must not inherit these values.
    i_stat = 0;
    i_mask = 0;
    g_debug_current_func_addr = 0;
    g_debug_last_store_pc = 0;
}

TEST(EventRing, TheFileDumpAfterWrappingStartsAtTheOldestRetained)
{
    event_ring_clear();
    // The ring holds 65536 events, so of 70000 the first 4464 are overwritten and the oldest left
    // has sequence 4464.
    for (int i = 0; i < 70000; ++i)
        event_ring_record(9, u8(i));
    test_support::TempDir dir;
    const std::string path = (dir / "event_ring.json").string();
    EXPECT_EQ(event_ring_dump_file(path.c_str()), 65536);
    EXPECT_EQ(diag_test::json_value(path, "[len(d), d[0]['seq'], d[-1]['seq'], d[0]['kind']]"),
              "[65536,4464,69999,\"ENQ\"]");
    // A file that cannot be opened, here because its directory does not exist, gives -1 instead of
    // a count.
    EXPECT_EQ(event_ring_dump_file((dir / "missing" / "x.json").string().c_str()), -1);
}

TEST(CardRecords, TheSummaryKeepsTheFirst32Reads)
{
    card_read_summary_reset();
    const u8 data[16] = {1, 2, 3};
    // The 33rd read, sector 32, finds the table full and is dropped; it does not push out an older
    // one as a ring would.
    for (int i = 0; i < 33; ++i)
        card_read_summary_record(0, 'R', u16(i), 0x55, 4, data);
    const CardReadSummary* rows = nullptr;
    ASSERT_EQ(card_read_summary_get(&rows), 32u);
    EXPECT_EQ(rows[31].sector, 31u);
    EXPECT_EQ(rows[0].data[2], 3u);
    // The destination goes to the latest row kept. It is visible through the pointer fetched
    // before, since that points to the live table.
    card_read_summary_set_dest(0x800A0000);
    EXPECT_EQ(rows[31].dest_ram, 0x800A0000u);
}

TEST(CardRecords, TheDataWatchRecordsTheStoreOfItsByteOnce)
{
    card_data_writes_reset();
    card_data_writes_arm(0x5A, 11, 7, 1);
    EXPECT_EQ(card_data_writes_check(0x80100000, 0x5B, 1), 0);
    // The watch takes the storing address from this global, so it must be set before the store is
    // checked.
    g_debug_last_store_pc = 0x80045678;
    // The low byte 0x5A of the word matches. The row keeps the full value and width, together with
    // the state and index given at arming.
    EXPECT_EQ(card_data_writes_check(0x80100004, 0x1234565A, 4), 1);
    EXPECT_EQ(card_data_writes_check(0x80100008, 0x5A, 1), 0) << "one store per arming";
    const CardDataWrite* rows = nullptr;
    u64 total = 0;
    u32 head = 0;
    ASSERT_EQ(card_data_writes_get(&rows, &total, &head), 1u);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(head, 1u);
    EXPECT_EQ(rows[0].value, 0x1234565Au);
    EXPECT_EQ(rows[0].width, 4u);
    EXPECT_EQ(rows[0].store_pc, 0x80045678u);
    EXPECT_EQ(rows[0].mc_state, 11u);
    EXPECT_EQ(rows[0].mc_idx, 7u);
    g_debug_last_store_pc = 0;
}

// The expected pairs are listed flat, start then end, and are compared only when the parser
// returns a positive count.
struct RangeCase {
    const char* text;
    int result;
    std::vector<u32> pairs;
};

TEST(TraceRanges, ParsesPairsAndRefusesWhatIsNotAList)
{
    // A comma joins a pair and a semicolon separates pairs, with blanks allowed around both.
    // Segment bits are removed, so 0x80010000 becomes 0x00010000, and a leading 0 means octal, so
    // 010 is 8. Blank text is an empty list and gives 0, while a reversed pair, a trailing
    // separator, a sign or an overflow gives -1.
    const RangeCase cases[] = {
        {"0x80010000 , 0x80020000; 0x100,0x200", 2, {0x00010000, 0x00020000, 0x100, 0x200}},
        {"   ", 0, {}},
        {"", 0, {}},
        {"0x200,0x100", -1, {}},
        {"0x100,0x200;", -1, {}},
        {"0x100 0x200", -1, {}},
        {"-1,5", -1, {}},
        {"0x100,", -1, {}},
        {"99999999999999999999,1", -1, {}},
        {"010,020", 1, {8, 16}},
        {"1,2;3,4;5,6", -2, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Room for two pairs matches the limit passed below, so the case with three pairs is
        // refused with -2.
        u32 pairs[4] = {};
        const int n = psx_debug_parse_trace_ranges(c.text, pairs, 2);
        EXPECT_EQ(n, c.result);
        if (n > 0) {
            EXPECT_EQ(std::vector<u32>(pairs, pairs + 2 * n), c.pairs);
        }
    }
    u32 pairs[2];
    // Null text is an error, unlike empty text, and so is a negative limit even when the text is a
    // good list.
    EXPECT_EQ(psx_debug_parse_trace_ranges(nullptr, pairs, 1), -1);
    EXPECT_EQ(psx_debug_parse_trace_ranges("1,2", pairs, -1), -1);
}

} // namespace
