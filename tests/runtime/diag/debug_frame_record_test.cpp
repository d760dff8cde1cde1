// The debug server's recorders and writers beside the command protocol: the address-range
// break on the dispatcher's real dispatches, the per-frame recorder with its history,
// display and fingerprint rings, byte watchpoint events and FMV quiet, the event-block and
// card-transaction JSON writers, and PNG output into the run's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_frame_record.h"
#include "runtime/diag/debug_server/debug_probes.h"
#include "runtime/diag/debug_server/debug_watches.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/runtime/diag/served_machine.h"

namespace fs = std::filesystem;
using namespace testbios;

namespace {

// Reads the big-endian integers of a PNG. Each byte is widened to u32 before the shift, since
// shifting a promoted int by 24 could reach its sign bit. The caller checks that at + 3 lies
// inside the buffer.
u32 be32(const std::vector<u8>& b, size_t at)
{
    return (u32(b[at]) << 24) | (u32(b[at + 1]) << 16) | (u32(b[at + 2]) << 8) | u32(b[at + 3]);
}

// Eight upper-case digits, the form in which the server writes addresses, so the expected replies
// can be put together from it.
std::string hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// ---- The address-range break ----

class DebugBreak : public ServedMachine {
protected:
    // The kernel has to be in memory before a test dispatches its log service.
    void before_serving() override { install_kernel(); }
    // The kernel's log service, entered through the dispatcher as a call from guest code.
    void call_log(u32 value)
    {
        // Registers 4 and 5 are the first two arguments, 29 the stack pointer and 31 the return
        // address. The break copies these, so known values let a test compare the whole capture.
        ctx->gpr[4] = value;
        ctx->gpr[5] = value + 1;
        ctx->gpr[29] = 0x801FF000;
        ctx->gpr[31] = 0;
        // Enters through the 0x80000000 mirror, while the break compares the physical address the
        // dispatcher reports.
        psx_dispatch(ctx, 0x80000000 | kLogService);
    }
    // Builds the complete dirty_break_state reply. The captured part is passed in as text because
    // it is either all zeros or the registers of the hit.
    std::string state(bool active, u32 lo, u32 hi, u64 hits, const std::string& captured)
    {
        return "{\"id\":1,\"ok\":true,\"active\":" + std::string(active ? "true" : "false") + ",\"lo\":\"" + hex(lo) +
               "\",\"hi\":\"" + hex(hi) + "\",\"hits\":" + std::to_string(hits) + "," + captured +
               ",\"paused\":false}\n";
    }
};

TEST_F(DebugBreak, TheRangeBreakFiresOncePerArmingForADispatchInsideIt)
{
    // The dispatcher reports a kernel routine by its physical address.
    const u32 service = kLogService;
    struct Refusal {
        const char* fields;
        const char* error;
    };
    // lo is looked for first, so a request with only hi still complains about lo. The order of the
    // bounds is judged once both are there, and equal bounds are refused as well.
    const Refusal refusals[] = {
        {"", "missing lo"},
        {",\"hi\":\"0x80003004\"", "missing lo"},
        {",\"lo\":\"0x80003000\"", "missing hi"},
        {",\"lo\":\"0x80003000\",\"hi\":\"0x80003000\"", "invalid range"},
        {",\"lo\":\"0x80003004\",\"hi\":\"0x80003000\"", "invalid range"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(ask("dirty_break_range", r.fields),
                  "{\"id\":1,\"ok\":false,\"error\":\"" + std::string(r.error) + "\"}\n")
            << r.fields;
    const std::string zeros = "\"target\":\"0x00000000\",\"ra\":\"0x00000000\",\"a0\":\"0x00000000\",\"a1\":"
                              "\"0x00000000\",\"a2\":\"0x00000000\",\"a3\":\"0x00000000\",\"sp\":\"0x00000000\","
                              "\"frame\":0";
    EXPECT_EQ(ask("dirty_break_state"), state(false, 0, 0, 0, zeros)) << "a refused arming changes nothing";

    // A bare decimal is read as hex text.
    EXPECT_EQ(ask("dirty_break_range", ",\"lo\":\"100\",\"hi\":\"200\""),
              "{\"id\":1,\"ok\":true,\"active\":true,\"lo\":\"0x00000100\",\"hi\":\"0x00000200\"}\n");
    // This range is armed but does not contain the service, so the break stays active with no hits
    // and nothing captured.
    call_log(1);
    EXPECT_EQ(ask("dirty_break_state"), state(true, 0x100, 0x200, 0, zeros)) << "a dispatch outside the range";

    EXPECT_EQ(ask("dirty_break_range", ",\"lo\":\"" + hex(service) + "\",\"hi\":\"" + hex(service + 4) + "\""),
              "{\"id\":1,\"ok\":true,\"active\":true,\"lo\":\"" + hex(service) + "\",\"hi\":\"" + hex(service + 4) +
                  "\"}\n");
    // The frame number and a2 and a3 get values of their own, so the capture below cannot match by
    // leftovers; call_log sets only a0, a1, sp and ra.
    s_frame_count = 42;
    ctx->gpr[6] = 0x66;
    ctx->gpr[7] = 0x77;
    call_log(0x1234);
    EXPECT_EQ(log_words().back(), 0x1234u) << "the service ran";
    const std::string hit = "\"target\":\"" + hex(service) +
                            "\",\"ra\":\"0x00000000\",\"a0\":\"0x00001234\",\"a1\":\"0x00001235\",\"a2\":"
                            "\"0x00000066\",\"a3\":\"0x00000077\",\"sp\":\"0x801FF000\",\"frame\":42";
    // The hit disarms the break by itself: active is false, while the bounds, the count of 1 and
    // the captured registers remain to be read.
    EXPECT_EQ(ask("dirty_break_state"), state(false, service, service + 4, 1, hit));
    call_log(0x5678);
    EXPECT_EQ(ask("dirty_break_state"), state(false, service, service + 4, 1, hit)) << "one shot";

    // Arming again zeroes the captured registers but not the hit count. Clearing then only
    // switches the break off: the bounds stay in the reply, and the count is still 1 after another
    // dispatch.
    ask("dirty_break_range", ",\"lo\":\"" + hex(service) + "\",\"hi\":\"" + hex(service + 4) + "\"");
    EXPECT_EQ(ask("dirty_break_clear"), "{\"id\":1,\"ok\":true}\n");
    call_log(9);
    EXPECT_EQ(ask("dirty_break_state"), state(false, service, service + 4, 1, zeros))
        << "re-arming clears the captured values; a cleared break takes no hit";
}

// ---- The per-frame recorder ----

class FrameRecord : public ServedMachine {
protected:
    void before_serving() override
    {
        // Each register gets a different value, so a record that mixed up two would show: register
        // 31 holds 0x1000 + 31 = 0x101F. Register 0 is left out, being always zero on this
        // processor.
        for (u32 i = 1; i < 32; ++i)
            ctx->gpr[i] = 0x1000 + i;
        ctx->hi = 0xAAAA;
        ctx->lo = 0xBBBB;
        ctx->cop0[kCop0Epc] = 0x80012340;
        i_mask = 0x0D;
        // The tests rely on the little-endian bytes of these words: 0x80020000 holds 0x44, and
        // 0x80020005, the second byte of the second word, holds 0x77.
        put_words(0x80020000, kWords, 4);
    }
    void TearDown() override
    {
        // Snapshot slots and the quiet flag outlive the fixture, so each is switched off here; a
        // test that leaves them set would otherwise change what the next one records.
        for (int i = 0; i < 4; ++i)
            debug_frame_snapshot_set(i, false, 0);
        debug_server_set_fmv_quiet(0);
        ServedMachine::TearDown();
    }
    static constexpr u32 kWords[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
};

TEST_F(FrameRecord, AFrameIsRecordedWithRegistersDeviceStateAndASnapshot)
{
    debug_frame_snapshot_set(1, true, 0x80020000);
    // Slot 2 keeps its address but is inactive, which lets the test tell a stored address from
    // memory that was actually read.
    debug_frame_snapshot_set(2, false, 0x80020000);
    s_frame_count = 10;
    const u64 fp_before = debug_fingerprint_total();
    debug_server_record_frame();
    EXPECT_EQ(s_frame_count, 11u) << "the recorder advances the debug frame counter";
    // The count follows the frame counter, not the number of records made: starting at frame 10 it
    // becomes 11 with 0 as the oldest, although frame 9 was never recorded and its lookup returns
    // null.
    EXPECT_EQ(debug_history_count(), 11u);
    EXPECT_EQ(ask("history"), "{\"id\":1,\"ok\":true,\"count\":11,\"oldest\":0,\"newest\":10}\n");

    const FrameHistoryRecord* r = debug_frame_history_get(10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->frame, 10u);
    EXPECT_EQ(r->frame_again, 10u);
    // All ones marks a frame that was not compared, which is why first_failure finds nothing.
    EXPECT_EQ(r->compare, 0xFFFFFFFFu);
    EXPECT_EQ(r->gpr[0], 0u);
    EXPECT_EQ(r->gpr[31], 0x101Fu);
    EXPECT_EQ(r->hi, 0xAAAAu);
    EXPECT_EQ(r->lo, 0xBBBBu);
    EXPECT_EQ(r->epc, 0x80012340u);
    EXPECT_EQ(r->i_mask, 0x0Du);
    EXPECT_STREQ(r->tracking, "(no tracking)");
    EXPECT_EQ(r->snapshot_addr[1], 0x80020000u);
    EXPECT_EQ(std::memcmp(r->snapshot[1], kWords, sizeof kWords), 0) << "128 bytes at the snapshot address";
    EXPECT_EQ(r->snapshot_addr[2], 0x80020000u);
    EXPECT_EQ(r->snapshot[2][0], 0u) << "an inactive slot reads nothing";
    EXPECT_EQ(debug_frame_history_get(9), nullptr);
    EXPECT_EQ(ask("first_failure"), "{\"id\":1,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}\n")
        << "recorded frames are not compared";

    // Fingerprints are numbered from 0, so the total before the call is the index of the new
    // record.
    ASSERT_EQ(debug_fingerprint_total(), fp_before + 1);
    const FingerprintRecord* f = debug_fingerprint_at(static_cast<u32>(fp_before));
    ASSERT_NE(f, nullptr);
    // The fingerprint carries the frame number after the counter has advanced, 11, whereas the
    // history record of the same call carries 10.
    EXPECT_EQ(f->frame, 11u);
    // With no write folded in, both hashes are still at their seed.
    EXPECT_EQ(f->write_hash, kFingerprintHashSeed);
    EXPECT_EQ(f->stack_hash, kFingerprintHashSeed);
    EXPECT_EQ(f->write_count, 0u);
    EXPECT_LE(f->cycles, psx_get_cycle_count());
}

TEST_F(FrameRecord, TheDisplayRingCopiesAnEnabledDisplayOnly)
{
    // Command 0x03 on the GPU's control port switches the display; bit 0 set means off.
    psx_write_word(0x1F801814, 0x03000001);  // display off
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_NE(info.disabled, 0);
    // The slot is the frame number modulo 64: 64 * 3 + 5 = 197 lands in slot 5, and the next
    // frame, 198, in slot 6.
    s_frame_count = 64 * 3 + 5;
    debug_server_record_frame();
    const DisplayRingSlot* off = debug_display_ring_slot(5);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->frame, 64u * 3 + 5);
    EXPECT_EQ(off->valid, 0) << "a disabled display leaves the slot invalid";
    EXPECT_EQ(s_frame_count, 64u * 3 + 6) << "the counter still advances";

    psx_write_word(0x1F801814, 0x03000000);  // display on
    gpu_get_display_info(&info);
    ASSERT_EQ(info.disabled, 0);
    ASSERT_GT(info.width, 0);
    ASSERT_GT(info.height, 0);
    // The renderer the host frame would have set up over the GPU's VRAM.
    gr_init(gpu_get_vram_ptr());
    // Pixels reach VRAM the way the game sends them: CPU-to-VRAM copies on the GPU's port.
    const u32 x = static_cast<u32>(info.display_x), y = static_cast<u32>(info.display_y);
    // Sends one copy of two pixels by one line: the command word, the position with y in the upper
    // half, the size, and a data word whose lower half is the left pixel.
    auto upload = [](u32 px, u32 py, u16 first, u16 second) {
        for (u32 word : {0xA0000000u, (py << 16) | px, (1u << 16) | 2u, (u32(second) << 16) | first})
            psx_write_word(0x1F801810, word);
    };
    upload(x, y, 0x7C1F, 0x0001);
    upload(x + 2, y + 1, 0x03E0, 0x0002);
    // Covers the last two pixels of the last line, so the check of index 511 * 1024 + 1023 looks
    // at the very end of VRAM.
    upload(1022, 511, 0x1111, 0x1234);
    debug_server_record_frame();
    const DisplayRingSlot* on = debug_display_ring_slot(6);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->valid, 1);
    EXPECT_EQ(on->width, std::min(info.width, 640));
    EXPECT_EQ(on->height, std::min(info.height, 256));
    EXPECT_EQ(on->display[0], 0x7C1F);
    // Lines of the copy are packed at the stored width, not at VRAM's 1024. The pixel uploaded at
    // x + 2, y + 1 is therefore at width + 2.
    EXPECT_EQ(on->display[on->width + 2], 0x03E0);
    EXPECT_EQ(on->vram[511 * 1024 + 1023], 0x1234) << "all of VRAM is kept beside the display";
}

TEST_F(FrameRecord, FmvQuietOnlyCountsFramesAndSilencesWatchpoints)
{
    EXPECT_EQ(debug_server_set_fmv_quiet(1), 1);
    EXPECT_EQ(debug_server_fmv_quiet(), 1);
    s_frame_count = 20;
    debug_server_record_frame();
    EXPECT_EQ(s_frame_count, 21u);
    // The count still moves with the frame counter, so it says nothing about whether frame 20 has
    // a record.
    EXPECT_EQ(debug_history_count(), 21u);
    EXPECT_EQ(debug_frame_history_get(20), nullptr) << "nothing recorded while quiet";

    const u32 addr = 0x80020000;
    EXPECT_EQ(ask("watch", ",\"addr\":\"" + hex(addr) + "\""), "{\"id\":1,\"ok\":true,\"slot\":0,\"addr\":\"" +
                                                                     hex(addr) + "\"}\n");
    psx_write_byte(addr, 0x5A);
    // While quiet, the check returns before it updates the remembered byte. The old value is kept,
    // and the same change is found once quiet ends.
    EXPECT_EQ(debug_server_check_watchpoints(), 0);
    EXPECT_EQ(debug_server_set_fmv_quiet(0), 0);
    EXPECT_EQ(debug_server_check_watchpoints(), 1) << "the change is still seen once quiet ends";
}

TEST_F(FrameRecord, WatchpointEventsRideAheadOfTheNextReply)
{
    const u32 a = 0x80020000, b = 0x80020005;
    ask("watch", ",\"addr\":\"" + hex(a) + "\"");
    ask("watch", ",\"addr\":\"" + hex(b) + "\"");
    EXPECT_EQ(debug_server_check_watchpoints(), 0) << "nothing changed";
    s_frame_count = 300;
    psx_write_byte(a, 0x01);
    psx_write_byte(b, 0xEE);
    // Returns the number of changed bytes and remembers the new values, which is why the second
    // call finds none.
    EXPECT_EQ(debug_server_check_watchpoints(), 2);
    EXPECT_EQ(debug_server_check_watchpoints(), 0) << "a change is reported once";
    // The events are queued and sent with whichever reply comes next, in slot order and before the
    // answer itself; turbo_state serves here for its short reply.
    EXPECT_EQ(ask("turbo_state"),
              "{\"event\":\"watchpoint\",\"addr\":\"0x80020000\",\"old\":\"0x44\",\"new\":\"0x01\",\"frame\":300}\n"
              "{\"event\":\"watchpoint\",\"addr\":\"0x80020005\",\"old\":\"0x77\",\"new\":\"0xEE\",\"frame\":300}\n"
              "{\"id\":1,\"ok\":true,\"enabled\":0}\n");
    EXPECT_EQ(ask("turbo_state"), "{\"id\":1,\"ok\":true,\"enabled\":0}\n") << "events go out once";

    // Only this slot is removed. The other watchpoint remains, but its byte has not changed since
    // the last check.
    ask("unwatch", ",\"addr\":\"" + hex(a) + "\"");
    psx_write_byte(a, 0x02);
    EXPECT_EQ(debug_server_check_watchpoints(), 0) << "an unwatched byte is not compared";
}

// Uses no fixture, so neither a server nor a registered CPU exists. The call entry is stored all
// the same, but the frame counter must not move.
TEST(FrameRecordOff, WithoutAServerNothingIsRecordedOrQueued)
{
    debug_server_log_call_entry_fn(0x80044580);
    EXPECT_EQ(g_psx_last_fn_entry, 0x80044580u) << "the entry the phase sampler reads";
    const u64 frames = s_frame_count;
    debug_server_record_frame();
    EXPECT_EQ(s_frame_count, frames) << "no registered CPU and no running server: not even counted";
    EXPECT_EQ(debug_server_check_watchpoints(), 0);
}

// ---- JSON writers ----

TEST(DebugWriters, AnEventBlockSnapshotInReplyLines)
{
    const EvcbSnapshotEntry entries[2] = {{0xF0000001, 0x2000, 0x20, 0x1000, 0x80011000}, {0xF4000001, 0x1000, 4, 0x2000, 0}};
    // Initialised by position, so the values must follow the field order of the structure. The
    // size 0x1C0 appears in the output as decimal 448, the addresses and flags as hexadecimal
    // text.
    EvcbSnapshot s{7, 99, true, 0x80009000, 0x1C0, 2, 1, 2, 3, 14, 0x55, 0x66, 1234, entries};
    std::string out;
    emit_evcb_snapshot_json(out, s);
    EXPECT_EQ(out, "{\"seq\":7,\"fn_entry_seq\":99,\"tag\":\"exit\",\"evcb_base\":\"0x80009000\",\"evcb_total_bytes\":448,"
                   "\"entry_count\":2,\"a0\":\"0x00000001\",\"a1\":\"0x00000002\",\"v0\":\"0x00000003\","
                   "\"counter_7514\":14,\"flag_755A\":\"0x00000055\",\"flag_75C0\":\"0x00000066\",\"frame\":1234,"
                   "\"entries\":[\n"
                   "{\"i\":0,\"class\":\"0xF0000001\",\"status\":\"0x00002000\",\"spec\":\"0x00000020\","
                   "\"mode\":\"0x00001000\",\"fhandler\":\"0x80011000\"},\n"
                   "{\"i\":1,\"class\":\"0xF4000001\",\"status\":\"0x00001000\",\"spec\":\"0x00000004\","
                   "\"mode\":\"0x00002000\",\"fhandler\":\"0x00000000\"}\n]}");
    // The exit flag alone decides between the tags "exit" and "entry".
    s.exit = false;
    s.entry_count = 0;
    out.clear();
    emit_evcb_snapshot_json(out, s);
    EXPECT_TRUE(out.find("\"tag\":\"entry\"") != std::string::npos);
    // The 15 characters are the 11 of the key with its bracket, two line feeds and the closing
    // pair: with no entries both line feeds are still written.
    EXPECT_EQ(out.substr(out.size() - 15), "\"entries\":[\n\n]}");
}

TEST(DebugWriters, ACardTransactionWithItsEndReasonAndBytes)
{
    struct Case {
        u32 reason;
        const char* name;
    };
    // Codes 0 to 6 have names. 7, the first beyond them, and the largest value both give
    // "unknown", so the lookup has to be bounded.
    const Case cases[] = {{0, "open"},        {1, "success"},       {2, "abort_reselect"}, {3, "abort_reset"},
                          {4, "abort_slot"},  {5, "abort_bad_cmd"}, {6, "abort_other"},    {7, "unknown"},
                          {0xFFFFFFFF, "unknown"}};
    for (const Case& c : cases)
        EXPECT_STREQ(card_txn_end_reason_name(c.reason), c.name) << c.reason;

    CardTxn t{};
    t.txn_seq = 3;
    t.slot = 1;
    t.cmd = 0x52;
    t.sector = 0x3F;
    t.bytes = 3;
    t.acks = 2;
    t.start_byte_seq = 10;
    t.end_byte_seq = 13;
    t.start_func = 0x80040000;
    t.end_func = 0x80040100;
    t.end_reason = 1;
    t.terminal_state = 9;
    t.tx[0] = 0x81, t.tx[1] = 0x52, t.tx[2] = 0x00;
    t.rx[0] = 0xFF, t.rx[1] = 0x08, t.rx[2] = 0x5A;
    std::string out;
    emit_card_txn_json(out, t, true);
    // Only the first t.bytes values of each direction are listed, here three; the sector is
    // written with four digits and the command with two.
    EXPECT_EQ(out, "{\"txn_seq\":3,\"slot\":1,\"cmd\":\"0x52\",\"sector\":\"0x003F\",\"bytes\":3,\"acks\":2,"
                   "\"start_byte_seq\":10,\"end_byte_seq\":13,\"start_func\":\"0x80040000\",\"end_func\":\"0x80040100\","
                   "\"end_reason\":\"success\",\"terminal_state\":9,\"live\":true,\"tx\":[\n"
                   "\"0x81\",\"0x52\",\"0x00\"\n],\"rx\":[\n\"0xFF\",\"0x08\",\"0x5A\"\n]}");
    // A count larger than the writer's limit must be cut: 256 sent and 256 received bytes make the
    // 512 expected below.
    t.bytes = 1000;
    out.clear();
    emit_card_txn_json(out, t, false);
    EXPECT_NE(out.find("\"live\":false"), std::string::npos);
    size_t n = 0;
    // The search starts at the tx key because the command, sector and function fields before it
    // are quoted hexadecimal values too and would be counted.
    for (size_t at = out.find("\"0x", out.find("\"tx\"")); at != std::string::npos; at = out.find("\"0x", at + 1))
        ++n;
    EXPECT_EQ(n, 512u) << "at most 256 bytes each way";
}

// ---- PNG output ----

class DebugPng : public ServedMachine {};

TEST_F(DebugPng, PicturesGoIntoTheOutputFolderOnly)
{
    // Two rows of three pixels, three bytes each, without padding between the rows.
    const u8 rgb[2 * 3 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::string path;
    ASSERT_TRUE(debug_server_write_png("shot.png", rgb, 3, 2, &path));
    EXPECT_EQ(path, (dir_.path() / kDebugOutputDir / "shot.png").string());
    const std::vector<u8> file = test_support::read_file(path);
    // 33 bytes are the 8 of the signature and the 25 of the header chunk: length 4, type 4, data
    // 13, checksum 4. The reads below go no further than byte 25.
    ASSERT_GT(file.size(), 33u);
    const u8 signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(file.data(), signature, 8), 0);
    EXPECT_EQ(std::memcmp(file.data() + 12, "IHDR", 4), 0);
    // The header's data starts at 8 + 4 + 4 = 16 with the width, followed by the height at 20.
    EXPECT_EQ(be32(file, 16), 3u);
    EXPECT_EQ(be32(file, 20), 2u);
    EXPECT_EQ(file[24], 8);  // bit depth
    EXPECT_EQ(file[25], 2);  // RGB

    // A name that climbs out of the folder, is absolute or starts with a dot is refused, not
    // shortened to a usable one. Null is allowed for the path when the caller does not want it.
    for (const char* bad : {"../shot.png", "/tmp/shot.png", "", ".hidden.png"})
        EXPECT_FALSE(debug_server_write_png(bad, rgb, 3, 2, nullptr)) << bad;
    EXPECT_FALSE(fs::exists(dir_.path() / "shot.png"));
    EXPECT_FALSE(debug_server_write_png("empty.png", rgb, 0, 2, nullptr)) << "a picture without pixels";
}

} // namespace
