// The serial port, pad and memory-card commands: the port's registers and counters, its byte
// trace and interrupt ring, its pacing model, the card transactions and hand-off events, the
// per-device audit of interrupt arming, the pads as the port sees them, the two card slots and
// the raw bytes of a card image. The port and the cards own all of that; these handlers
// select and format. The control-register and card-manager traces are the server's own.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_frame_record.h"
#include "runtime/diag/debug_server/debug_serial_rings.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/platform/diag_ring.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_inspect.h"

namespace {

using ull = unsigned long long;

// Filled by debug_sio_ctrl_reg_append and read by the two sio_ctrl_reg commands. This ring lives
// here, while the byte, interrupt and transaction rings are borrowed from the port by pointer at
// each request.
DiagRing<SioCtrlRegRecord, kSioCtrlRegTraceEntries> s_sio_ctrl_reg_trace;
DiagRing<CardMgrRecord, kCardMgrTraceEntries> s_card_mgr_trace;

// The capacities are held as u32 so that the ring index sums below stay in unsigned arithmetic,
// where adding the capacity before a subtraction keeps the result from going below zero.
constexpr u32 kTraceCap = u32(SIO_TRACE_CAP);
constexpr u32 kIrqCap = u32(SIO_IRQ_RING_CAP);
constexpr u32 kTxnCap = u32(SIO_TXN_RING_CAP);

// Turns the numeric source into text for the reply. The "src" filter of the interrupt commands
// compares the raw number, so a request for pad records passes 2, not "pad".
const char* irq_source_name(u32 source)
{
    return source == 1 ? "card" : source == 2 ? "pad" : "unknown";
}

const char* handoff_kind_name(u32 kind)
{
    // Indexed directly by the event kind, so the order is part of the meaning: kind 4 is "tx" and
    // kind 10 is "b7_hold". A new kind needs its name at the matching position.
    static const char* const kNames[] = {"?",      "probe_abort",      "b7_set",
                                         "b7_clear", "tx",             "card_ack",
                                         "unstick", "select_flush_ack", "ack_deferred_istat7",
                                         "nest_irq_pulse", "b7_hold"};
    // Kind 0 and a kind past the end of the table both give "?", so an unknown value never reads
    // beyond the array.
    return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "?";
}

// The byte window [byte_seq - before, byte_seq + after] of the window commands, as unsigned
// bounds: a negative "before" counts as 0, one not smaller than byte_seq reaches 0; a
// negative "after" ends the window at byte_seq.
struct ByteWindow {
    // Both ends belong to the window. They are 64-bit because the sum of two large i32 request
    // values would overflow a signed 32-bit bound.
    u64 lo, hi;
    bool holds(u32 value) const { return value >= lo && value <= hi; }
};
// Expects byte_seq to be non-negative, which callers check first, since a negative one would
// convert to a huge u64. With 100, 8 and 16 the window is 92 to 116; with 5, 8 and 16 it is 0 to
// 21.
ByteWindow byte_window(i32 byte_seq, i32 before, i32 after)
{
    const u64 seq = u64(byte_seq);
    const u64 back = before < 0 ? 0 : u64(before);
    return ByteWindow{back >= seq ? 0 : seq - back, after < 0 ? seq : seq + u64(after)};
}

// Writes one element of a JSON array. The comma goes in front of the record and the caller says
// whether it is the first, so a caller that skips records must count what it sent, not its loop
// index.
void send_byte_record(const SioTraceRecord& r, bool first)
{
    debug_server_send_fmt("%s{\"seq\":%u,\"tx\":\"0x%02X\",\"rx\":\"0x%02X\",\"mc_pre\":%d,\"mc_post\":%d,"
                          "\"dev_pre\":%d,\"dev_post\":%d,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"abort\":%d,"
                          "\"irq_cd\":%d,\"in_exc\":%d,\"ctr\":%d,\"sr\":\"0x%08X\",\"slot0\":%d,\"slot1\":%d}",
                          first ? "" : ",", r.seq, r.sent, r.received, r.card_state_before, r.card_state_after,
                          r.device_before, r.device_after, r.ctrl, r.func_addr, r.abort_counted, r.countdown_before,
                          r.in_exception, r.guest_byte_7514, r.cop0_sr, r.slot_state[0], r.slot_state[1]);
}

// The byte_seq field ties an interrupt to the byte trace; cmd_sio_irq_window selects on it. The
// seq field is the record's own number and is not comparable with it.
void send_irq_record(const SioIrqRecord& r, bool first)
{
    debug_server_send_fmt("%s{\"seq\":%u,\"src\":\"%s\",\"slot\":%u,\"delay\":%u,\"byte_seq\":%u,\"mc_state\":%u,"
                          "\"active_device\":%u,\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"counter_7514\":%u,"
                          "\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\"}",
                          first ? "" : ",", r.seq, irq_source_name(r.source), unsigned(r.port), unsigned(r.delay),
                          r.byte_seq, r.card_state, r.active_device, r.ctrl, r.func_addr, r.guest_byte_7514,
                          r.i_stat_before, r.i_stat_after);
}

// Carries two numberings: seq is the position stamped by debug_sio_ctrl_reg_append, byte_seq the
// serial byte the write belongs to. The window command selects on the second.
void send_ctrl_reg_record(const SioCtrlRegRecord& r, bool first)
{
    debug_server_send_fmt("%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"func\":\"0x%08X\",\"value\":\"0x%08X\",\"byte_seq\":%u,"
                          "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\","
                          "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sr\":\"0x%08X\","
                          "\"epc\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"width\":%u,\"in_exc\":%u,"
                          "\"ctr\":%u}",
                          first ? "" : ",", ull(r.seq), r.pc, r.func, r.value, r.byte_seq, r.cpu_pc, r.ra, r.sp, r.v0,
                          r.v1, r.a0, r.a1, r.a2, r.a3, r.sr, r.epc, r.istat, r.imask, unsigned(r.width),
                          unsigned(r.in_exc), unsigned(r.ctr));
}

// Builds the text in a string instead of sending it, because cmd_card_mgr_trace has to know the
// full length of an entry before deciding whether it still fits in its reply.
void append_card_mgr_record(std::string& out, const CardMgrRecord& r, bool first)
{
    // Names pair with r.words by index, so the order must follow the order in which the words are
    // captured. If kCardMgrWords grows past these 24 names, the added slots are null pointers
    // handed to "%s".
    static const char* const kWordNames[kCardMgrWords] = {
        "s9f20", "s9f24", "s9f28", "s9f2c", "s9f30", "s9f34", "s7258", "s725c", "s7264", "s74bc", "s7500", "s7504",
        "s7508", "s750c", "s7510", "s7514", "s7518", "s751c", "s7520", "s7528", "s752c", "s7558", "s7568", "s756c"};
    debug_appendf(out,
                  "%s{\"seq\":%llu,\"src\":%u,\"rep\":%u,\"frame\":%u,\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
                  "\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\","
                  "\"v0\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\"",
                  first ? "" : ",", ull(r.seq), r.src, r.rep, r.frame, r.func, r.pc, r.ra, r.a0, r.a1, r.a2, r.a3,
                  r.v0, r.t0, r.t1);
    for (int i = 0; i < kCardMgrWords; ++i)
        debug_appendf(out, ",\"%s\":\"0x%08X\"", kWordNames[i], r.words[i]);
    out += '}';
}

// Copies the port's transaction record into the form emit_card_txn_json takes, so closed and still
// open transactions share one formatter. Fields not assigned here stay zero from the initialiser.
CardTxn card_txn_of(const SioCardTxnRecord& r)
{
    CardTxn t{};
    t.txn_seq = r.seq;
    t.slot = r.port;
    t.cmd = r.command;
    // Narrowed to 16 bits: only the low half of the port's sector value reaches the reply.
    t.sector = u16(r.sector);
    t.bytes = r.bytes_recorded;
    t.acks = r.acked_address_bytes;
    t.start_byte_seq = r.byte_seq_open;
    t.end_byte_seq = r.byte_seq_last;
    t.start_func = r.func_open;
    t.end_func = r.func_close;
    t.end_reason = r.kind;
    t.terminal_state = r.state_at_close;
    // The length comes from the destination, so the port's sent and received arrays must be at
    // least as large as tx and rx in CardTxn.
    std::memcpy(t.tx, r.sent, sizeof t.tx);
    std::memcpy(t.rx, r.received, sizeof t.rx);
    return t;
}

} // namespace

// Stores a copy stamped with its sequence number and returns that number. Whatever the caller left
// in the seq field is overwritten.
u64 debug_sio_ctrl_reg_append(const SioCtrlRegRecord& record)
{
    // Read before the append, because afterwards the ring's count has moved on. The stamp then
    // equals the number under which at() finds the record.
    const u64 seq = s_sio_ctrl_reg_trace.sequence();
    SioCtrlRegRecord r = record;
    r.seq = seq;
    s_sio_ctrl_reg_trace.append(r);
    return seq;
}

// Also the number the next appended record will get, since append takes its stamp from the same
// counter.
u64 debug_sio_ctrl_reg_total()
{
    return s_sio_ctrl_reg_trace.sequence();
}

// Same stamping as the control-register trace. Here the stamp is checked again on reading:
// cmd_card_mgr_trace drops a record whose seq differs from the number it asked for.
u64 debug_card_mgr_append(const CardMgrRecord& record)
{
    const u64 seq = s_card_mgr_trace.sequence();
    CardMgrRecord r = record;
    r.seq = seq;
    s_card_mgr_trace.append(r);
    return seq;
}

u64 debug_card_mgr_total()
{
    return s_card_mgr_trace.sequence();
}

namespace dbgcmd {

// Reads the port's current values one accessor at a time, with no ring involved. The casts to i32
// make the counters match their "%d" conversions.
void cmd_sio_state(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"sio_rx\":\"0x%02X\","
                          "\"pad_buttons\":\"0x%04X\",\"mc_probes\":%d,\"mc_acks\":%d,\"mc_cmds\":%d,\"mc_reads\":%d,"
                          "\"mc_read_done\":%d,\"mc_last_caller\":\"0x%08X\",\"mc_aborts\":%d,\"mc_abort_state\":%d,"
                          "\"mc_abort_ctrl\":\"0x%04X\",\"mc_max_state\":%d,\"tx_writes\":%d,\"tx_gated\":%d,"
                          "\"last_ctrl_on_tx\":\"0x%04X\"}",
                          id, sio_peek_stat(), sio_peek_ctrl(), sio_peek_rx_data() & 0xFF, unsigned(sio_get_pad_buttons()),
                          i32(sio_get_mc_probe_count()), i32(sio_get_mc_ack_count()), i32(sio_get_mc_cmd_count()),
                          i32(sio_get_mc_read_count()), i32(sio_get_mc_read_done()), sio_get_mc_last_caller(),
                          i32(sio_get_mc_abort_count()), i32(sio_get_mc_abort_state()), sio_get_mc_abort_ctrl(),
                          i32(sio_get_mc_max_state()), i32(sio_get_tx_writes()), i32(sio_get_tx_gated()),
                          sio_get_last_ctrl_on_tx());
}

// Sends the newest records of the port's byte ring, oldest of them first. "total" counts the bytes
// ever recorded, "count" the entries in this reply.
void cmd_sio_trace(int id, const char* request)
{
    const SioTraceRecord* ring = nullptr;
    u32 next = 0;
    const u32 total = sio_get_trace(&ring, &next);
    // A count of zero or less becomes 1 and one above the ring size becomes the ring size, so this
    // command cannot be asked for an empty list.
    const u32 asked = u32(std::clamp(json_get_int(request, "count", 64), 1, i32(kTraceCap)));
    // Limited by total as well, so a ring that has not filled yet does not show slots that were
    // never written. A null ring gives 0 and the loop does not run.
    const u32 n = ring ? std::min({total, kTraceCap, asked}) : 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"count\":%d,\"entries\":[", id, total, i32(n));
    // `next` is the slot to be written next, so the newest n records end just before it. For a
    // ring of 1024 with next 3 and n 5, start is 1022 and the loop visits 1022, 1023, 0, 1 and 2.
    const u32 start = (next + kTraceCap - n) % kTraceCap;
    for (u32 k = 0; k < n; ++k)
        send_byte_record(ring[(start + k) % kTraceCap], k == 0);
    debug_server_send_line("]}\n");
}

// Looks records up by their byte number, unlike cmd_sio_trace, which counts back from the newest.
// The number in the request is the one shown as "seq" in the trace entries.
void cmd_sio_trace_window(int id, const char* request)
{
    const i32 seq = json_get_int(request, "seq", -1);
    if (seq < 0) {
        debug_reply_error(id, "missing seq");
        return;
    }
    // Clamped here because the value is converted to u64 below, where a negative one would turn
    // into an enormous distance.
    const i32 before = std::max(json_get_int(request, "before", 8), 0);
    const i32 after = json_get_int(request, "after", 16);
    const SioTraceRecord* ring = nullptr;
    u32 next = 0;
    const u64 total = sio_get_trace(&ring, &next);
    const u64 oldest = total >= kTraceCap ? total - kTraceCap : 0;
    const u64 s = u64(seq);
    const u64 first = (u64(before) < s && s - u64(before) >= oldest) ? s - u64(before) : oldest;
    // The port numbers its bytes from 1, so the newest record carries the total itself.
    const u64 last = std::min(after < 0 ? s : s + u64(after), total);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"seq\":%d,\"entries\":[", id,
                          ull(total), ull(oldest), seq);
    int emitted = 0;
    for (u64 want = first; ring && want <= last; ++want) {
        // The newest record sits just before `next`; the one `total - want` back from it
        // holds `want` unless the ring has moved past it.
        const u64 back = total - want;
        if (back >= kTraceCap)
            continue;
        // Adding twice the capacity keeps the sum positive even when next is 0. For a ring of 4096
        // with total 5000 and next 904, byte 4998 is 2 back from the newest and lies in slot 901.
        const SioTraceRecord& r = ring[(next + 2 * kTraceCap - 1 - u32(back)) % kTraceCap];
        if (r.seq != want)
            continue;
        send_byte_record(r, emitted == 0);
        ++emitted;
    }
    debug_server_send_fmt("],\"emitted\":%d}\n", emitted);
}

// Picks the newest records first and applies the "src" filter afterwards. With a filter the reply
// may therefore hold fewer entries than "count" although older matching ones are still in the
// ring; "emitted" gives the real number.
void cmd_sio_irq_dump(int id, const char* request)
{
    const SioIrqRecord* ring = nullptr;
    u32 next = 0;
    const u32 total = sio_get_irq_ring(&ring, &next);
    const u32 asked = u32(std::clamp(json_get_int(request, "count", 64), 1, i32(kIrqCap)));
    const i32 src = json_get_int(request, "src", -1);
    const u32 shown = ring ? std::min({total, kIrqCap, asked}) : 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"shown\":%d,\"src_filter\":%d,\"entries\":[", id, total,
                          i32(shown), src);
    const u32 start = (next + kIrqCap - shown) % kIrqCap;
    int emitted = 0;
    for (u32 k = 0; k < shown; ++k) {
        const SioIrqRecord& r = ring[(start + k) % kIrqCap];
        // A negative src, which is also the default, means no filter. The sign test must come
        // first, since -1 cast to u32 would match no normal source.
        if (src >= 0 && r.source != u32(src))
            continue;
        // The comma depends on emitted rather than k, because the filter may have dropped the
        // records at the start.
        send_irq_record(r, emitted == 0);
        ++emitted;
    }
    debug_server_send_fmt("],\"emitted\":%d}\n", emitted);
}

// Finds the interrupts raised around a given serial byte. An interrupt's position in the ring says
// nothing about its byte number, so the whole ring is scanned and each record is tested against
// the window.
void cmd_sio_irq_window(int id, const char* request)
{
    const i32 byte_seq = json_get_int(request, "byte_seq", -1);
    if (byte_seq < 0) {
        debug_reply_error(id, "missing byte_seq");
        return;
    }
    const ByteWindow w = byte_window(byte_seq, json_get_int(request, "before", 8), json_get_int(request, "after", 16));
    const i32 src = json_get_int(request, "src", -1);
    const SioIrqRecord* ring = nullptr;
    u32 next = 0;
    const u32 total = sio_get_irq_ring(&ring, &next);
    // Only written slots are scanned: 10 interrupts in a larger ring give 10, a ring that has
    // wrapped gives its full capacity.
    const u32 available = ring ? std::min(total, kIrqCap) : 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"available\":%u,\"byte_seq\":%d,\"src_filter\":%d,"
                          "\"entries\":[",
                          id, total, available, byte_seq, src);
    const u32 start = (next + kIrqCap - available) % kIrqCap;
    int emitted = 0;
    for (u32 k = 0; k < available; ++k) {
        const SioIrqRecord& r = ring[(start + k) % kIrqCap];
        if (!w.holds(r.byte_seq) || (src >= 0 && r.source != u32(src)))
            continue;
        send_irq_record(r, emitted == 0);
        ++emitted;
    }
    debug_server_send_fmt("],\"emitted\":%d}\n", emitted);
}

// Formats one snapshot filled in by the port. The last break reason is a code, 1 to 3, and a
// different value, such as the 0 of the initialiser, is shown as "n/a".
void cmd_sio_burst_stats(int id, const char*)
{
    SioBurstStats b{};
    sio_get_burst_stats(&b);
    const char* reason = b.last_break_reason == 1   ? "idle"
                         : b.last_break_reason == 2 ? "mode_clear"
                         : b.last_break_reason == 3 ? "capped"
                                                    : "n/a";
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"calls\":%llu,\"iters_total\":%llu,\"iter_max\":%llu,"
                          "\"break_idle\":%llu,\"break_mode_clear\":%llu,\"break_capped\":%llu,"
                          "\"fires_in_burst\":%llu,\"last_iters\":%llu,\"last_break_reason\":\"%s\"}\n",
                          id, ull(b.calls), ull(b.iters_total), ull(b.iter_max), ull(b.break_idle),
                          ull(b.break_mode_clear), ull(b.break_capped), ull(b.fires_in_burst), ull(b.last_iters),
                          reason);
}

void cmd_sio_arm_audit(int id, const char*)
{
    // Three devices with seven words each, laid out one device after the other. The size, the
    // stride of 7 below and the port's own layout have to change together.
    u32 audit[21] = {};
    sio_get_card_arm_audit(audit);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"countdown_after_last_card\":%d,\"by_device\":{", id,
                          i32(sio_get_card_arm_countdown_after()));
    // The order is that of the groups in the audit array, so the names cannot be rearranged on
    // their own.
    static const char* const kDevices[3] = {"card", "pad", "none"};
    for (int d = 0; d < 3; ++d) {
        // Device d starts at word 7 * d: the pad's words are 7 to 13, and its "armed" count is
        // word 8. In each group the first four words are counters and the last three are register
        // values, shown in hex.
        const u32* a = audit + 7 * d;
        if (d > 0)
            debug_server_send_line(",");
        debug_server_send_fmt("\"%s\":{\"tx_total\":%u,\"armed\":%u,\"no_ack\":%u,\"no_ackirqen\":%u,"
                              "\"ctrl_last\":\"0x%04X\",\"stat_pre_last\":\"0x%04X\",\"stat_post_last\":\"0x%04X\"}",
                              kDevices[d], a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    }
    debug_server_send_line("}}\n");
}

void cmd_sio_pc_trace(int id, const char* request)
{
    // The port keeps no record of guest PCs around its accesses: the fields are read as the
    // command takes them and the answer is always empty.
    char lo[32], hi[32];
    (void)json_get_int(request, "count", 200);
    (void)json_get_str(request, "addr_lo", lo, sizeof lo);
    (void)json_get_str(request, "addr_hi", hi, sizeof hi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[", id);
    debug_server_send_line("]}\n");
}

void cmd_sio_pc_window(int id, const char* request)
{
    // The argument is still checked although the list is always empty, so a request without
    // byte_seq gets the same error as in the other window commands.
    const i32 byte_seq = json_get_int(request, "byte_seq", -1);
    if (byte_seq < 0) {
        debug_reply_error(id, "missing byte_seq");
        return;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"byte_seq\":%d,\"entries\":[", id,
                          byte_seq);
    debug_server_send_line("],\"emitted\":0}\n");
}

// Sends the newest records of this file's own ring, oldest of them first. "available" is what the
// ring still holds, "total" what its sequence counter has reached.
void cmd_sio_ctrl_reg_trace(int id, const char* request)
{
    const u64 total = s_sio_ctrl_reg_trace.sequence();
    const u64 available = s_sio_ctrl_reg_trace.size();
    // The lower limit is 0 here, not 1 as in the byte and interrupt dumps, so a count of 0 asks
    // for the two totals alone.
    const i32 asked = std::clamp(json_get_int(request, "count", 200), 0, i32(kSioCtrlRegTraceEntries));
    const u64 n = std::min<u64>(u64(asked), available);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, ull(total),
                          ull(available));
    for (u64 k = 0; k < n; ++k) {
        // newest() counts backwards from the latest record, so the index runs down from n - 1 to 0
        // to give ascending order. With n 3 it asks for 2, 1 and 0.
        const SioCtrlRegRecord* r = s_sio_ctrl_reg_trace.newest(n - 1 - k);
        if (r)
            send_ctrl_reg_record(*r, k == 0);
    }
    debug_server_send_line("]}\n");
}

// Selects control-register writes by the serial byte they belong to. Several writes can carry the
// same byte_seq, so the number of entries is not tied to the width of the window.
void cmd_sio_ctrl_reg_window(int id, const char* request)
{
    const i32 byte_seq = json_get_int(request, "byte_seq", -1);
    if (byte_seq < 0) {
        debug_reply_error(id, "missing byte_seq");
        return;
    }
    const ByteWindow w = byte_window(byte_seq, json_get_int(request, "before", 8), json_get_int(request, "after", 16));
    const u64 total = s_sio_ctrl_reg_trace.sequence();
    const u64 available = s_sio_ctrl_reg_trace.size();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"byte_seq\":%d,\"entries\":[", id,
                          ull(total), ull(available), byte_seq);
    int emitted = 0;
    // The records still held are numbered from total - available up to total - 1. With total 5000
    // and 4096 available, the scan starts at 904.
    for (u64 s = total - available; s < total; ++s) {
        const SioCtrlRegRecord* r = s_sio_ctrl_reg_trace.at(s);
        if (!r || !w.holds(r->byte_seq))
            continue;
        send_ctrl_reg_record(*r, emitted == 0);
        ++emitted;
    }
    debug_server_send_fmt("],\"emitted\":%d}\n", emitted);
}

// Empties the control-register trace alone; the byte and interrupt rings belong to the port and
// keep their contents.
void cmd_sio_ctrl_reg_clear(int id, const char*)
{
    s_sio_ctrl_reg_trace.clear();
    debug_reply_ok(id);
}

// Reports a snapshot of the pacing model. "timing_active" is the exception: it comes from the
// global g_sio_timing_active and not from the structure the port filled in.
void cmd_pace_state(int id, const char*)
{
    SioPaceState p{};
    sio_get_pace_state(&p);
    // The numbers agree with irq_source_name, 1 for card and 2 for pad, with 0 added for a bus
    // nobody owns.
    const char* owner = p.bus_owner == 0 ? "none" : p.bus_owner == 1 ? "card" : p.bus_owner == 2 ? "pad" : "unknown";
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"sio_model\":\"%s\",\"sio_quantum_cycles\":%llu,\"timing_active\":%d,"
        "\"shift_active\":%llu,\"shift_remaining\":%llu,\"tx_buffered\":%llu,\"ack_active\":%llu,\"ack_remaining\":%llu,"
        "\"bus_owner\":\"%s\",\"bus_byte_index\":%llu,\"tx_writes_buffered\":%llu,\"tx_writes_dropped_busy\":%llu,"
        "\"tx_writes_dropped_cross_device\":%llu,\"tx_buffer_promoted\":%llu,\"tx_buffer_promoted_during_card\":%llu,"
        "\"pad_byte_processed_in_card_data\":%llu,\"cross_device_pad_during_card\":%llu}",
        id, p.sio_model ? "cycle_paced" : "access_legacy", ull(p.sio_quantum_cycles), g_sio_timing_active,
        ull(p.shift_active), ull(p.shift_remaining), ull(p.tx_buffered), ull(p.ack_active), ull(p.ack_remaining), owner,
        ull(p.bus_byte_index), ull(p.tx_writes_buffered), ull(p.tx_writes_dropped_busy),
        ull(p.tx_writes_dropped_cross_device), ull(p.tx_buffer_promoted), ull(p.tx_buffer_promoted_during_card),
        ull(p.pad_byte_processed_in_card_data), ull(p.cross_device_pad_during_card));
}

// Joins three views: the port's overall button word, each slot as the port sees it, and the input
// override held by the debug server. The reply is collected in one string and sent once.
void cmd_pad_status(int id, const char*)
{
    std::string reply;
    debug_appendf(reply, "{\"id\":%d,\"ok\":true,\"pad\":\"0x%04X\"", id, unsigned(sio_get_pad_buttons()));
    for (int slot = 0; slot < 2; ++slot) {
        // Declared inside the loop so that each slot starts from zeros and slot 1 cannot show
        // values left over from slot 0.
        u8 sticks[4] = {};
        sio_get_pad_sticks(slot, sticks);
        debug_appendf(reply,
                      ",\"slot%d\":{\"buttons\":\"0x%04X\",\"connected\":%s,\"analog\":%s,\"sticks\":[%u,%u,%u,%u]}",
                      slot, unsigned(sio_get_pad_buttons_slot(slot) & 0xFFFF),
                      sio_get_pad_connected(slot) ? "true" : "false", sio_get_pad_analog(slot) ? "true" : "false",
                      sticks[0], sticks[1], sticks[2], sticks[3]);
    }
    // These starting values are what the reply shows for a field the override view leaves
    // unwritten. Because zero axes are also a possible reading, the reply carries a separate valid
    // flag.
    i32 buttons = -1, frames = 0;
    u8 axes[4] = {};
    int axes_valid = 0;
    debug_server_input_override_view(&buttons, &frames, axes, &axes_valid);
    debug_appendf(reply,
                  ",\"override\":%d,\"override_frames\":%d,\"override_axes\":[%u,%u,%u,%u],"
                  "\"override_axes_valid\":%s}\n",
                  buttons, frames, axes[0], axes[1], axes[2], axes[3], axes_valid ? "true" : "false");
    debug_server_send_line(reply.c_str());
}

// Describes both card slots in one reply. The path and the two leading bytes come from outside the
// program, so both pass through json_escape_string before they enter the JSON.
void cmd_mc_status(int id, const char*)
{
    std::string reply;
    debug_appendf(reply, "{\"id\":%d,\"ok\":true", id);
    for (int slot = 0; slot < 2; ++slot) {
        // All the outputs are reset for each slot, so a slot for which nothing is filled in shows
        // an empty path and zero bytes, not those of the slot before it.
        char path[MEMCARD_PATH_CAP] = {};
        u8 magic[2] = {};
        int present = 0, dirty = 0;
        memcard_debug_info(slot, path, sizeof path, magic, &present, &dirty);
        // The two bytes as text: printable ones as themselves (escaped, so a quote or a
        // backslash on a card cannot break the reply), the rest as "?".
        char magic_text[3];
        for (int i = 0; i < 2; ++i)
            magic_text[i] = (magic[i] >= 32 && magic[i] <= 126) ? char(magic[i]) : '?';
        magic_text[2] = '\0';
        char path_json[1024], magic_json[1024];
        json_escape_string(path_json, path);
        json_escape_string(magic_json, magic_text);
        debug_appendf(reply,
                      ",\"slot%d\":{\"present\":%s,\"dirty\":%s,\"path\":\"%s\",\"magic\":\"%s\",\"magic_hex\":\"%02X%02X\"}",
                      slot, present ? "true" : "false", dirty ? "true" : "false", path_json, magic_json, magic[0],
                      magic[1]);
    }
    reply += '}';
    debug_server_send_line(reply.c_str());
}

// Sends the newest hand-off events, oldest of them first. Here the ring, its capacity and its
// counters are plain ints, so the limits are handled differently from the unsigned rings.
void cmd_card_handoff(int id, const char* request)
{
    int next = 0, total = 0;
    const CardHandoffEvent* ring = sio_get_card_handoff(&next, &total);
    const int cap = sio_card_handoff_cap();
    // The request is only limited from above. A negative count makes n negative, the loop does not
    // run, and the reply reports 0 through the max below.
    const int n = ring ? std::min({json_get_int(request, "count", 64), cap, total}) : 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"total\":%d,\"count\":%d,\"entries\":[", id,
                          sio_card_handoff_armed(), total, std::max(n, 0));
    for (int k = 0; k < n; ++k) {
        // Reached only when n is positive, which implies a capacity of at least 1, so the
        // remainder never divides by zero. Adding cap before subtracting n keeps the index from
        // going negative after a wrap.
        const CardHandoffEvent& e = ring[(next + cap - n + k) % cap];
        debug_server_send_fmt("%s{\"kind\":\"%s\",\"byte\":\"0x%02X\",\"imask\":\"0x%03X\",\"pc\":\"0x%08X\","
                              "\"func\":\"0x%08X\",\"a6c10\":\"0x%08X\",\"b4e30\":\"0x%08X\",\"b4e38\":\"0x%08X\","
                              "\"cyc\":%llu}",
                              k ? "," : "", handoff_kind_name(e.kind), e.value, unsigned(e.imask), e.last_store_pc,
                              e.func_addr, e.w1, e.w2, e.w3, ull(e.cycle));
    }
    debug_server_send_line("]}\n");
}

// Lists the newest closed transactions, oldest of them first, followed by the one still in
// progress. "count" covers the closed ones considered before the slot filter, so "emitted" can be
// smaller, or one larger when an open transaction is added.
void cmd_card_txn_dump(int id, const char* request)
{
    const SioCardTxnRecord* ring = nullptr;
    u32 next = 0;
    int open = 0;
    const u32 closed = sio_get_card_txns(&ring, &next, &open);
    const u32 asked = u32(std::clamp(json_get_int(request, "count", 16), 1, i32(kTxnCap)));
    const i32 slot = json_get_int(request, "slot", -1);
    const u32 n = ring ? std::min({closed, kTxnCap, asked}) : 0;
    const SioCardTxnRecord* live = sio_get_card_txn_live();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total_closed\":%u,\"open\":%s,\"slot_filter\":%d,\"count\":%d,"
                          "\"entries\":[",
                          id, closed, open ? "true" : "false", slot, i32(n));
    int emitted = 0;
    std::string text;
    // Shared by the closed records and the live one, so the slot filter and the comma follow the
    // same rule for both. The live entry gets its comma only if something was sent before it.
    auto send = [&](const SioCardTxnRecord& r, bool is_live) {
        if (slot >= 0 && r.port != u32(slot))
            return;
        text.clear();
        if (emitted > 0)
            text += ",";
        emit_card_txn_json(text, card_txn_of(r), is_live);
        debug_server_send_line(text.c_str());
        ++emitted;
    };
    const u32 start = (next + kTxnCap - n) % kTxnCap;
    for (u32 k = 0; k < n; ++k)
        send(ring[(start + k) % kTxnCap], false);
    // Sent last because it is newer than every closed record. Both the open flag and the pointer
    // are tested, since the record is dereferenced here.
    if (open && live)
        send(*live, true);
    debug_server_send_fmt("],\"emitted\":%d}\n", emitted);
}

// Pages through the card-manager trace. "before" is an exclusive upper limit, and "newest" changes
// only the order within the page, not which records are chosen.
void cmd_card_mgr_trace(int id, const char* request)
{
    const u64 count = u64(std::clamp(json_get_int(request, "count", 256), 1, i32(kCardMgrTraceEntries)));
    const bool newest = json_get_int(request, "newest", 0) != 0;
    const i32 before = json_get_int(request, "before", -1);
    const u64 total = s_card_mgr_trace.sequence();
    // With total 1000, nothing overwritten, before 600 and count 256, the page is records 344 to
    // 599; passing 344 as the next "before" continues backwards without overlap. A missing or too
    // large value means the end of the trace.
    u64 end = (before >= 0 && u64(before) < total) ? u64(before) : total;
    const u64 oldest = total >= kCardMgrTraceEntries ? total - kCardMgrTraceEntries : 0;
    // A "before" older than the oldest kept record is raised to it. Without this the unsigned `end
    // - oldest` below would wrap to a huge count; with it the page is simply empty.
    end = std::max(end, oldest);
    const u64 n = std::min(end - oldest, count);
    // One buffer of 688 bytes per record asked plus 256; an entry goes in only whole and
    // while 688 bytes remain.
    constexpr size_t kPerEntry = 688;
    const size_t capacity = n ? kPerEntry * size_t(n) + 256 : 256;
    DebugReply reply(capacity);
    if (!reply.ok()) {
        debug_reply_error(id, "oom");
        return;
    }
    reply.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id, ull(total), ull(oldest));
    const u64 lo = std::max(end - n, oldest);
    std::string entry;
    bool first = true;
    for (u64 k = 0; k < end - lo; ++k) {
        // When the space runs out the rest of the page is left out. In ascending order that drops
        // the newest records of the page, with "newest" set the oldest, so a client should go by
        // the seq values it received.
        if (capacity - reply.size() < kPerEntry)
            break;
        const u64 seq = newest ? end - 1 - k : lo + k;
        const CardMgrRecord* r = s_card_mgr_trace.at(seq);
        // The stamp written by debug_card_mgr_append is compared as well, so a slot that holds a
        // different record is not passed off as the one asked for.
        if (!r || r->seq != seq)
            continue;
        entry.clear();
        append_card_mgr_record(entry, *r, first);
        // Room for "]}" and the terminator.
        if (!reply.put_whole(entry, 3))
            break;
        // Cleared only after an entry has really gone in, so skipped records at the start do not
        // leave a leading comma.
        first = false;
    }
    reply.put("]}");
    debug_server_send_line(reply.c_str());
}

void cmd_card_mgr_clear(int id, const char*)
{
    s_card_mgr_trace.clear();
    debug_reply_ok(id);
}

void cmd_card_trace_dump(int id, const char* request)
{
    // No per-access card trace exists; the request is echoed and the list is empty.
    const i32 count = std::min(json_get_int(request, "count", 200), 65536);
    char lo[32], hi[32];
    // One bound is enough to count as filtered. If addr_lo is present the second read is skipped,
    // which does no harm because neither text is used.
    const bool filtered = json_get_str(request, "addr_lo", lo, sizeof lo) != nullptr ||
                          json_get_str(request, "addr_hi", hi, sizeof hi) != nullptr;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"count\":%d,\"filtered\":%d,\"entries\":[]}\n", id, count,
                          filtered ? 1 : 0);
}

// Returns a range of a card image as hex. A range running past the end of the card is shortened,
// not refused, and "len" in the reply gives the bytes actually read.
void cmd_card_buffer_dump(int id, const char* request)
{
    const i32 slot = json_get_int(request, "slot", 0);
    // A negative offset becomes a very large unsigned value, -1 being 4294967295, and is then
    // refused by the same test that catches an offset past the end.
    const u32 offset = u32(json_get_int(request, "offset", 0));
    i32 len = json_get_int(request, "len", 256);
    if (slot != 0 && slot != 1) {
        debug_reply_error(id, "bad slot");
        return;
    }
    // An offset equal to the card size passes and leaves 0 bytes to read. Larger ones must stop
    // here, because the subtraction below would wrap.
    if (offset > MEMCARD_BYTES) {
        debug_reply_error(id, "bad offset");
        return;
    }
    if (len <= 0) {
        debug_reply_error(id, "bad len");
        return;
    }
    len = std::min<i32>(len, i32(MEMCARD_BYTES));
    // For a card of 131072 bytes, offset 131000 with len 256 leaves 72 bytes.
    const u32 want = std::min<u32>(u32(len), u32(MEMCARD_BYTES) - offset);
    std::string bytes, reply;
    try {
        bytes.resize(std::max<u32>(want, 1));
        // Two digits per byte plus 128 for the text around them. Reserving here puts the large
        // allocations inside the try block, so running out of memory gives an error reply and the
        // appends below need not grow the string.
        reply.reserve(2 * size_t(want) + 128);
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    // The read may return fewer bytes than wanted, so everything after this uses got. A result of
    // 0 is answered as an error, not as an empty hex string.
    const size_t got = memcard_debug_read_buffer(slot, offset, want, reinterpret_cast<u8*>(bytes.data()));
    if (got == 0) {
        debug_reply_error(id, "slot empty or read failed");
        return;
    }
    debug_appendf(reply, "{\"id\":%d,\"ok\":true,\"slot\":%d,\"offset\":%d,\"len\":%d,\"hex\":\"", id, slot,
                  i32(offset), i32(got));
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < got; ++i) {
        // Converted to u8 first because char may be signed, and a byte of 0x80 or more would then
        // give a negative table index. A byte of 0xA7 becomes "a7".
        const u8 b = u8(bytes[i]);
        reply += kHex[b >> 4];
        reply += kHex[b & 15];
    }
    reply += "\"}";
    debug_server_send_line(reply.c_str());
}

} // namespace dbgcmd
