// The interrupt, timer and BIOS commands: the interrupt controller and the guest status
// register, the history of interrupt-mask writes, the ring of interrupt deliveries, the
// root counters, the cycles until each device's next interrupt, the vertical-blank
// counters, the kernel's table of event control blocks, and the identity of the BIOS image
// the translated code was made from. The machine core, the GPU and the devices own every
// value but the event-callback walk ring, which is the server's; these handlers select and
// format.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/timers.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_frame_record.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/sio/sio.h"

namespace {

using ull = unsigned long long;

// The event-callback walk ring: snapshots of the event control block table taken around
// event callbacks. Nothing records into it in a run, so its counters stay 0; the commands
// still read it as it is.
constexpr u32 kEvcbRingEntries = 4096;
// Sizes the array in every record, caps the count handed to the JSON writer and is the figure
// reported by the stats command. The 923-byte limit in cmd_evcb_snapshot is tied to it: 923 / 28
// is 32, the largest quotient that still fits the array, so change the two together.
constexpr u32 kEvcbMaxEntries = 32;
// Records have a fixed size and hold their table copy inline, so the ring is one flat allocation
// and an all-zero record is a valid empty one.
struct EvcbRingRecord {
    u64 seq, fn_entry_seq;
    u32 tag;  // 0 entry, 1 exit
    u32 evcb_base, evcb_total_bytes, entry_count;
    u32 a0, a1, v0, counter_7514, flag_755a, flag_75c0, frame;
    EvcbSnapshotEntry entries[kEvcbMaxEntries];
};
// Stays null until debug_evcb_ring_start allocates it, and also if that allocation fails;
// cmd_evcb_walk_dump tests for null before it indexes.
EvcbRingRecord* s_evcb_ring = nullptr;
// Treated by the dump as the number of records ever written, not as a slot: the newest record sits
// at (sequence - 1) modulo the ring size.
u64 s_evcb_ring_seq = 0;
u64 s_evcb_ring_entry_count = 0;
u64 s_evcb_ring_exit_count = 0;
u64 s_evcb_unwound_count = 0;
u32 s_evcb_pending_active = 0;

// The result is handed the record's own entries array, so the record must outlive any use of the
// snapshot. The count is capped at 32 here, whatever the record says, which keeps a reader inside
// that array.
EvcbSnapshot snapshot_of(const EvcbRingRecord& r)
{
    return EvcbSnapshot{r.seq,          r.fn_entry_seq, r.tag != 0,      r.evcb_base,
                        r.evcb_total_bytes, std::min(r.entry_count, kEvcbMaxEntries),
                        r.a0,           r.a1,           r.v0,            r.counter_7514,
                        r.flag_755a,    r.flag_75c0,    r.frame,         r.entries};
}

// A guest word read byte by byte through the bus, little-endian.
u32 guest_word(u32 address)
{
    u32 w = 0;
    // Going by bytes means the address needs no alignment. Bytes 78 56 34 12 at rising addresses
    // give 0x12345678; the mask keeps anything above the low byte from spilling into its
    // neighbours.
    for (u32 i = 0; i < 4; ++i)
        w |= (psx_read_byte(address + i) & 0xFF) << (8 * i);
    return w;
}

} // namespace

// May be called again: the buffer is allocated once and kept, and only the counters restart. Old
// records stay in memory but cannot be listed, because the dump shows no more records than the
// sequence counts.
void debug_evcb_ring_start()
{
    if (s_evcb_ring == nullptr)
        s_evcb_ring = static_cast<EvcbRingRecord*>(std::calloc(kEvcbRingEntries, sizeof(EvcbRingRecord)));
    s_evcb_ring_seq = 0;
    s_evcb_ring_entry_count = 0;
    s_evcb_ring_exit_count = 0;
    s_evcb_unwound_count = 0;
    s_evcb_pending_active = 0;
}

namespace dbgcmd {

// Without a CPU pointer the status register is reported as 0, so IEc, IM2 and BEV all read 0 while
// the controller and DMA values are still live.
void cmd_irq_state(int id, const char*)
{
    const u32 sr = g_debug_cpu ? g_debug_cpu->cop0[kCop0Sr] : 0;
    // A source in "pending" reaches the CPU only when IEc (bit 0) and IM2 (bit 10) are both 1. For
    // example, a status register of 0x00000401 gives IEc 1, IM2 1 and BEV 0.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pending\":\"0x%08X\","
                          "\"cop0_sr\":\"0x%08X\",\"IEc\":%d,\"IM2\":%d,\"BEV\":%d,\"dpcr\":\"0x%08X\","
                          "\"dicr\":\"0x%08X\"}",
                          id, i_stat, i_mask, i_stat & i_mask, sr, int(sr & 1), (sr >> 10) & 1 ? 1 : 0,
                          (sr >> 22) & 1 ? 1 : 0, dma_get_dpcr(), dma_get_dicr());
}

void cmd_imask_trace(int id, const char* request)
{
    i32 next = 0, total = 0;
    const ImaskTraceEntry* ring = memory_get_imask_trace(&next, &total);
    const i32 asked = json_get_int(request, "count", 64);
    const bool only_b7c = json_get_int(request, "only_b7c", 0) != 0;
    // The smallest of writes recorded, ring size and request. Once anything has been recorded, a
    // request of 0 or less still gives one entry.
    i32 n = std::min({total, kImaskTraceEntries, asked});
    if (total > 0)
        n = std::max(n, 1);
    // "count" is the number of entries examined. With only_b7c set the array can be shorter, since
    // the filter runs afterwards.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"bit7_sets\":%u,\"bit7_clears\":%u,\"total\":%d,\"count\":%d,"
                          "\"entries\":[",
                          id, memory_get_imask_bit7_set_count(), memory_get_imask_bit7_clear_count(), total, n);
    bool any = false;
    for (i32 k = 0; ring && k < n; ++k) {
        // Runs from oldest to newest, ending at slot next - 1. Twice the ring size is added
        // because % keeps the sign of a negative dividend. With a ring of 8, next 2 and n 5, the
        // first index is (2 - 5 + 16) % 8 = 5, then 6, 7, 0 and 1.
        const ImaskTraceEntry& e = ring[(next - n + k + 2 * kImaskTraceEntries) % kImaskTraceEntries];
        if (only_b7c && !e.bit7_cleared)
            continue;
        debug_server_send_fmt("%s{\"old\":\"0x%03X\",\"new\":\"0x%03X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
                              "\"w\":%d,\"b7s\":%d,\"b7c\":%d,\"exc\":%d}",
                              any ? "," : "", e.old_mask, e.new_mask, e.func_addr, e.store_pc, int(e.width_bits),
                              int(e.bit7_set), int(e.bit7_cleared), int(e.in_exception));
        // The comma depends on this flag rather than on k, since the filter may skip the first
        // entries.
        any = true;
    }
    debug_server_send_line("]}\n");
}

void cmd_irqctx_ring(int id, const char* request)
{
    // A bound left at -1 is off. The bounds filter the newest "count" records only; they do not
    // search further back for matches.
    const i32 frame_lo = json_get_int(request, "frame_lo", -1), frame_hi = json_get_int(request, "frame_hi", -1);
    const u64 count = u64(std::clamp(json_get_int(request, "count", 128), 1, 4096));
    const u64 total = g_irqctx_ring.sequence();
    const u64 m = std::min<u64>({total, kIrqCtxRingEntries, count});
    // One buffer of 410 bytes per record asked plus 512: entries go in while the text is
    // shorter than 410 bytes per record, each only whole within the buffer.
    const size_t budget = 410 * size_t(m);
    const size_t capacity = budget + 512;
    // With at most 4096 records the closing text is 17 characters, so it fits the space held back
    // for it.
    constexpr size_t kClose = 24;  // "],"emitted":N}"
    DebugReply reply(capacity);
    if (!reply.ok()) {
        debug_reply_error(id, "oom");
        return;
    }
    reply.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, ull(total));
    std::string entry;
    int emitted = 0;
    // Starts at the oldest selected record, so when the text budget runs out it is the newest ones
    // that are left off. newest() takes a distance back from the latest record: m - 1 on the first
    // pass, 0 on the last.
    for (u64 seq = total - m; seq < total && reply.size() < budget; ++seq) {
        const IrqCtxRecord* r = g_irqctx_ring.newest(total - 1 - seq);
        // Each bound is tested for its sign before the cast, because u32(-1) is 0xFFFFFFFF and as
        // a lower bound would reject nearly every frame.
        if (!r || (frame_lo >= 0 && r->frame < u32(frame_lo)) || (frame_hi >= 0 && r->frame > u32(frame_hi)))
            continue;
        entry.clear();
        debug_appendf(entry,
                      "%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"vblank\":%u,\"d44\":\"0x%08X\",\"cdrom_active\":%u,"
                      "\"dma_depth\":%d,\"sr\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\","
                      "\"take_pc\":\"0x%08X\",\"real_epc\":\"0x%08X\",\"exit_pc\":\"0x%08X\",\"exit_reason\":%u,"
                      "\"same_thread\":%u,\"restored\":%u,\"v0_exit\":\"0x%08X\",\"v0_saved\":\"0x%08X\","
                      "\"v1_exit\":\"0x%08X\",\"v1_saved\":\"0x%08X\",\"ra_exit\":\"0x%08X\",\"ra_saved\":\"0x%08X\","
                      "\"redirects\":%u,\"entry_sp\":\"0x%08X\",\"pump_site\":%u}",
                      emitted ? "," : "", ull(r->seq), ull(r->cycle), r->frame, unsigned(r->vblank_pending), r->d44,
                      unsigned(r->cdrom_dma_active), r->dma_exec_depth, r->sr, r->i_stat, r->i_mask, r->take_pc,
                      r->epc, r->exit_pc, r->escape_reason, unsigned(r->same_thread), unsigned(r->restored),
                      r->v0_exit, r->v0_saved, r->v1_exit, r->v1_saved, r->ra_exit, r->ra_saved, r->restore_escapes,
                      r->sp, u32(r->resume_site));
        // The entry is built apart and added whole or not at all, so a full buffer ends the list
        // between records and the JSON stays well formed.
        if (!reply.put_whole(entry, kClose - 1))
            break;
        ++emitted;
    }
    reply.put("],\"emitted\":%d}", emitted);
    debug_server_send_line(reply.c_str());
}

void cmd_timers_state(int id, const char*)
{
    u16 counts[3], targets[3];
    u32 modes[3], toggles[3], fracs[3];
    // The argument order differs from the declarations above: targets comes before toggles. Modes,
    // toggles and fracs share one type, so the compiler would not notice if they were swapped.
    timers_get_snapshot(counts, modes, targets, toggles, fracs);
    std::string reply;
    debug_appendf(reply, "{\"id\":%d,\"ok\":true,\"timers\":[", id);
    for (int ch = 0; ch < 3; ++ch)
        debug_appendf(reply, "%s{\"ch\":%d,\"counter\":%u,\"mode\":\"0x%04X\",\"target\":%u,\"irq_line\":%d,\"frac\":%u}",
                      ch ? "," : "", ch, unsigned(counts[ch]), modes[ch], unsigned(targets[ch]), int(toggles[ch]),
                      fracs[ch]);
    reply += "]}";
    debug_server_send_line(reply.c_str());
}

void cmd_cycles_to_next_event(int id, const char*)
{
    // Read once, so the mask printed is the same one the four device queries are given.
    const u32 mask = i_mask;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\","
                          "\"cycles_to_next_event\":%u,\"timers\":%u,\"cdrom\":%u,\"dma\":%u,\"sio\":%u}",
                          id, i_stat, mask, cycles_to_next_event(), timers_cycles_to_irq(mask), cdrom_cycles_to_irq(mask),
                          dma_cycles_to_irq(mask), sio_cycles_to_irq(mask));
}

// Reads the counters without resetting them, so a client gets a rate by asking twice and
// subtracting.
void cmd_vblank_rate(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"cycle_paced_raise\":%llu,\"delivered\":%llu,\"pollhack_raise\":%llu,"
                          "\"doff_min\":%d,\"doff_max\":%d,\"doff_cnt\":%u}",
                          id, ull(g_vblank_raise_count), ull(g_vblank_deliver_count), ull(g_pollhack_vblank_count),
                          g_doff_min_last, g_doff_max_last, g_doff_cnt_last);
}

void cmd_bios_info(int id, const char*)
{
    const PsxBiosImage& b = psx_bios_image;
    const u32 loaded = memory_get_bios_checksum();
    char reply[1024];
    // Null strings are replaced by empty ones because %s must not get a null pointer. "match"
    // compares word sums only; the SHA-256 and CRC-32 are those stored with the translated image,
    // not computed from the loaded one.
    std::snprintf(reply, sizeof reply,
                  "{\"id\":%d,\"ok\":true,\"image_id\":\"%s\",\"sha256\":\"%s\",\"crc32\":\"%08X\",\"size\":%u,"
                  "\"bundled\":%d,\"kbless_ram_lo\":\"0x%X\",\"kbless_ram_hi\":\"0x%X\",\"kbless_rom_off\":\"0x%X\","
                  "\"shell_entry_phys\":\"0x%X\",\"deliver_event_ret\":\"0x%X\",\"image_wordsum\":\"%08X\","
                  "\"loaded_wordsum\":\"%08X\",\"match\":%d}\n",
                  id, b.image_id ? b.image_id : "", b.sha256 ? b.sha256 : "", b.crc32, b.size, b.bundled,
                  b.kbless_ram_lo, b.kbless_ram_hi, b.kbless_rom_off, b.shell_entry_phys, b.deliver_event_ret,
                  b.image_wordsum, loaded, b.image_wordsum == loaded ? 1 : 0);
    debug_server_send_line(reply);
}

// Touches only counters and constants, so it answers even before the ring is allocated, unlike the
// dump.
void cmd_evcb_walk_stats(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entry_count\":%llu,\"exit_count\":%llu,"
                          "\"unwound_count\":%llu,\"pending_active\":%d,\"ring_cap\":%u,\"max_entries\":%u}\n",
                          id, ull(s_evcb_ring_seq), ull(s_evcb_ring_entry_count), ull(s_evcb_ring_exit_count),
                          ull(s_evcb_unwound_count), int(s_evcb_pending_active), kEvcbRingEntries, kEvcbMaxEntries);
}

void cmd_evcb_walk_dump(int id, const char* request)
{
    if (s_evcb_ring == nullptr) {
        debug_reply_error(id, "evcb ring not allocated");
        return;
    }
    const u64 asked = u64(std::clamp(json_get_int(request, "count", 8), 1, i32(kEvcbRingEntries)));
    // No more than the sequence count, so the subtraction in the loop cannot wrap below zero, and
    // an unused ring gives an empty array.
    const u64 shown = std::min<u64>({s_evcb_ring_seq, kEvcbRingEntries, asked});
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entry_count\":%llu,\"exit_count\":%llu,"
                          "\"shown\":%d,\"snapshots\":[",
                          id, ull(s_evcb_ring_seq), ull(s_evcb_ring_entry_count), ull(s_evcb_ring_exit_count),
                          int(shown));
    std::string text;
    for (u64 k = 0; k < shown; ++k) {
        // Oldest first. With a sequence of 5000 and 8 shown, the slots run from 4992 % 4096 = 896
        // to 903.
        const EvcbRingRecord& r = s_evcb_ring[(s_evcb_ring_seq - shown + k) % kEvcbRingEntries];
        text.clear();
        if (k != 0)
            text.push_back(',');
        emit_evcb_snapshot_json(text, snapshot_of(r));
        debug_server_send_line(text.c_str());
    }
    debug_server_send_line("]}\n");
}

// Reads the table from guest memory at the time of the call, with no use of the ring, and fills a
// local record so that the same JSON writer serves both commands.
void cmd_evcb_snapshot(int id, const char*)
{
    const CPUState* cpu = g_debug_cpu;
    if (cpu == nullptr) {
        debug_reply_error(id, "no cpu ptr");
        return;
    }
    EvcbRingRecord r{};
    // All ones marks a snapshot that has no place in the ring's numbering.
    r.seq = ~0ull;
    r.fn_entry_seq = ~0ull;
    r.tag = 0;
    r.evcb_base = guest_word(0x120);
    r.evcb_total_bytes = guest_word(0x124);
    // Registers 4, 5 and 2 are a0, a1 and v0 in the MIPS convention; they hold whatever the guest
    // has in them now, not the arguments of a particular callback.
    r.a0 = cpu->gpr[4];
    r.a1 = cpu->gpr[5];
    r.v0 = cpu->gpr[2];
    r.counter_7514 = guest_word(0x7514);
    r.flag_755a = psx_read_byte(0x755A) & 0xFF;
    r.flag_75c0 = guest_word(0x75C0);
    r.frame = u32(s_frame_count);
    // 28 bytes per control block; a table of more than 923 bytes shows its first 32.
    constexpr u32 kBlockBytes = 28;
    // A 448-byte table gives 16 blocks. The size comes from guest memory and may be garbage before
    // the kernel sets it up, hence the cap.
    r.entry_count = r.evcb_total_bytes > 923 ? kEvcbMaxEntries : r.evcb_total_bytes / kBlockBytes;
    // Drops the segment bits to leave an offset into the 2 MB of RAM: 0xA000E028 becomes 0xE028.
    const u32 base = r.evcb_base & 0x1FFFFF;
    for (u32 i = 0; i < r.entry_count; ++i) {
        const u32 at = base + kBlockBytes * i;
        // Tests the end of the block, not its start, so the last offset accepted is 0x1FFFE4. The
        // entry count is left as it was.
        if (at + kBlockBytes > 0x200000)
            break;  // past the end of RAM: the rest stay zero
        // Five words are copied, the first 20 of the block's 28 bytes.
        EvcbSnapshotEntry& e = r.entries[i];
        e.cls = guest_word(at);
        e.status = guest_word(at + 4);
        e.spec = guest_word(at + 8);
        e.mode = guest_word(at + 12);
        e.fhandler = guest_word(at + 16);
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"snapshot\":", id);
    std::string text;
    emit_evcb_snapshot_json(text, snapshot_of(r));
    debug_server_send_line(text.c_str());
    debug_server_send_line("}\n");
}

} // namespace dbgcmd
