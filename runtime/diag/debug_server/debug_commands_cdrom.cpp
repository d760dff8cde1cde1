// The CD-ROM and DMA commands: the drive's state and its own rings (register trace,
// command and sector histories, sector timing, read bursts), the last sector's bytes, the
// instant-read rate, and the DMA controller's state, trace and channel-3 records. Every
// ring belongs to its device; these handlers only select and format.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/machine/dma.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"

// These have external linkage, unlike the helpers below, so that code in other translation units
// can update them. Here they are just read, by cmd_cd_overwrite, and no command in this file
// resets them. While the count is 0 the first and last values are mere initial zeros, not a
// recorded event.
u32 g_cd_overwrite_count = 0;
u8 g_cd_overwrite_first_prev = 0;
u8 g_cd_overwrite_first_new = 0;
u32 g_cd_overwrite_first_frame = 0;
u8 g_cd_overwrite_last_prev = 0;
u8 g_cd_overwrite_last_new = 0;
u32 g_cd_overwrite_last_frame = 0;

namespace {

using ull = unsigned long long;


// The closing members of a ring dump ("],"emitted":N}") take at most this much.
constexpr size_t kCloseRoom = 32;

// The letters are case sensitive and a pair can have opposite meanings: 'S' is a sector and 's' a
// skipped one, 'F' a fired interrupt and 'f' a masked one. Folding case would mix them up. A
// letter not listed becomes "unknown", so the %s in the dump has a valid string to print.
const char* trace_kind(u8 kind)
{
    switch (kind) {
    case 'A': return "xa_audio";
    case 'C': return "cmd";
    case 'D': return "dma";
    case 'F': return "fire_irq";
    case 'I': return "set_irq";
    case 'N': return "init";
    case 'O': return "overwrite";
    case 'R': return "read";
    case 'S': return "sector";
    case 'W': return "write";
    case 'X': return "xa_unsupported";
    case 'a': return "xa_skip";
    case 'f': return "irq_masked";
    case 's': return "sector_skip";
    default: return "unknown";
    }
}

// Kept apart from trace_kind because the same letters mean other things here: 'S' is a start
// rather than a sector, 'C' a completion rather than a command.
const char* dma_kind(u32 kind)
{
    switch (kind) {
    case 'S': return "start";
    case 'W': return "write";
    case 'C': return "complete";
    default: return "unknown";
    }
}

// Both ends are inclusive, and a negative bound leaves its side open. The sign is tested before
// the cast because -1 as u32 is 0xFFFFFFFF, which as a lower bound would reject nearly all frames.
// With lo 100 and hi -1, frame 99 fails and frame 100 passes.
bool frame_in(u32 frame, int lo, int hi)
{
    return (lo < 0 || frame >= static_cast<u32>(lo)) && (hi < 0 || frame <= static_cast<u32>(hi));
}

// Oldest sequence still held by a ring of `capacity` that took `total` records.
u64 oldest_of(u64 total, u64 capacity)
{
    // With capacity 4 and total 10 this gives 6, so records 6 to 9 are live. Until the ring has
    // wrapped, the answer is 0.
    return total >= capacity ? total - capacity : 0;
}

// First sequence of an oldest-first window of n records.
u64 window_start(u64 total, u64 oldest, u64 n)
{
    // Testing n against total first keeps the unsigned subtraction from wrapping. With total 10
    // and oldest 6, n 3 starts at 7, while n 8 would start at 2 and is raised to 6. Callers limit
    // n to the ring's capacity, so the early 0 is returned just when nothing has been overwritten
    // yet.
    return n >= total ? 0 : std::max(total - n, oldest);
}

// Two lowercase digits per byte, high half first: 0x3F becomes "3f". A count of 0 gives an empty
// string and reads nothing from the pointer.
std::string hex_bytes(const u8* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

} // namespace

namespace dbgcmd {

void cmd_cdrom_state(int id, const char*)
{
    CdromDebugState s{};
    cdrom_debug_snapshot(&s);
    // The arguments must stay in step with the format string, member by member. The 64-bit
    // counters are cast to match %llu, because a variadic call does not convert them. When adding
    // a member, change both lists at the same place.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"seq\":%llu,\"has_disc\":%d,\"index\":%u,\"stat\":\"0x%02X\",\"request\":\"0x%02X\","
        "\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\",\"param_count\":%d,\"response_read\":%d,"
        "\"response_count\":%d,\"sector_available\":%d,\"sector_read_pos\":%d,\"sector_size\":%d,\"reading\":%d,"
        "\"read_msf\":[%d,%d,%d],\"read_cmd\":\"0x%02X\",\"read_delay\":%d,\"read_hold_cycles\":%llu,"
        "\"read_hold_events\":%llu,\"int1_pended\":%llu,\"int1_lost\":%llu,\"int1_pending_now\":%u,"
        "\"accel_consumer_waits\":%llu,\"accel_consumer_wait_cycles\":%llu,\"ring_starved\":%llu,\"ring_dropped\":%llu,"
        "\"filter_file\":%u,\"filter_channel\":%u,\"muted\":%u,\"seek_msf\":[%u,%u,%u],"
        "\"pending\":{\"cmd\":\"0x%02X\",\"active\":%d,\"delay\":%d,\"phase\":%d},"
        "\"last_sector\":{\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u},\"i_stat\":\"0x%08X\"}",
        id, static_cast<ull>(s.trace_seq), s.disc_present, s.index_reg, s.stat_reg, s.request_reg, s.irq_enable,
        s.irq_flag, s.mode_reg, s.param_count, s.response_read, s.response_count, s.sector_available, s.sector_pos,
        s.sector_size, s.reading, s.read_min, s.read_sec, s.read_sect, s.read_cmd, s.read_delay,
        static_cast<ull>(s.read_hold_cycles), static_cast<ull>(s.read_hold_events), static_cast<ull>(s.int1_pended),
        static_cast<ull>(s.int1_lost), s.pending_dataready, static_cast<ull>(s.accel_consumer_waits),
        static_cast<ull>(s.accel_consumer_wait_cycles), static_cast<ull>(s.ring_starved),
        static_cast<ull>(s.ring_dropped), s.filter_file, s.filter_channel, s.cd_muted, s.seek_min, s.seek_sec,
        s.seek_sect, s.pending_cmd, s.pending_active, s.pending_delay, s.pending_phase, s.last_sector_lba,
        s.last_sector_size, static_cast<u32>(s.last_sector_frame), s.last_sector_mode, s.last_sector_have_raw,
        s.i_stat);
}

void cmd_cdrom_timing(int id, const char* request)
{
    // The reset has to come before the statistics are fetched, or the reply would still show the
    // old figures.
    if (json_get_int(request, "reset", 0) == 1)
        cdrom_timing_reset();
    char stats[2048];
    // The text produced here is a run of JSON members without outer braces, since it is spliced
    // into the reply object below.
    const int n = cdrom_timing_stats_json(stats, sizeof stats);
    // The returned length is forced into the buffer before it is used as an index. A negative
    // result gives 0 and so an empty string; a result of 3000 gives 2047, the last byte.
    stats[std::clamp(n, 0, static_cast<int>(sizeof stats) - 1)] = '\0';
    // The comma depends on there being any text: with empty statistics an unconditional one would
    // leave "true,}" and break the JSON.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true%s%s}\n", id, stats[0] ? "," : "", stats);
}

void cmd_cdrom_timing_dump(int id, const char* request)
{
    // The clamp is done on the signed value, before the cast, so a negative tail becomes 1 rather
    // than a huge unsigned number.
    const u64 n = static_cast<u64>(std::clamp(json_get_int(request, "tail", 1024), 1, kCdromTimingEntries));
    const int lba_lo = json_get_int(request, "lba_lo", -1);
    const int lba_hi = json_get_int(request, "lba_hi", -1);
    const u64 total = cdrom_timing_total();
    // This reply is sent in pieces instead of being built in a DebugReply, so there is no buffer
    // to size. Once this piece is out, the handler must reach the closing "]}" on all paths.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, static_cast<ull>(total));
    int emitted = 0;
    // With total 5000 and n 1024 the walk covers 3976 to 4999. The comparison guards the
    // subtraction while fewer than n records exist.
    for (u64 seq = total > n ? total - n : 0; seq < total; ++seq) {
        CdromTimingRecord r{};
        // A sequence for which no record can be supplied is passed over, so the list may have gaps
        // in "seq".
        if (!cdrom_timing_record(seq, &r))
            continue;
        if ((lba_lo >= 0 && r.lba < lba_lo) || (lba_hi >= 0 && r.lba > lba_hi))
            continue;
        // The low six bits of flags are spread into separate members, from bit 0 for "data" up to
        // bit 5 for "intc_seen". For example, flags 0x13 gives data 1, dma 1 and irq_armed 1, with
        // the others 0. Raising emitted inside the argument puts a comma before all entries but
        // the first, even when filters skip records.
        debug_server_send_fmt(
            "%s{\"seq\":%llu,\"lba\":%d,\"frame\":%u,\"due\":%llu,\"buffer\":%llu,\"irq_arm\":%llu,\"intc\":%llu,"
            "\"data\":%u,\"dma\":%u,\"pended\":%u,\"lost\":%u,\"irq_armed\":%u,\"intc_seen\":%u}",
            emitted++ ? "," : "", static_cast<ull>(r.seq), r.lba, r.frame, static_cast<ull>(r.scheduled_cycle),
            static_cast<ull>(r.actual_cycle), static_cast<ull>(r.set_cycle), static_cast<ull>(r.raised_cycle),
            r.flags & 1u, (r.flags >> 1) & 1u, (r.flags >> 2) & 1u, (r.flags >> 3) & 1u, (r.flags >> 4) & 1u,
            (r.flags >> 5) & 1u);
    }
    debug_server_send_line("]}\n");
}

void cmd_cdrom_bursts(int id, const char* request)
{
    const int n = std::clamp(json_get_int(request, "count", 32), 1, kCdromBurstEntries);
    // The array has the full ring size and n is clamped to the same constant, so the copy cannot
    // be asked for more than fits.
    CdromBurst bursts[kCdromBurstEntries];
    const int got = cdrom_get_bursts(bursts, n);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"instant_max_per_frame\":%d,\"bursts\":[", id,
                          cdrom_get_burst_total(), cdrom_get_instant_rate());
    for (int i = 0; i < got; ++i) {
        const CdromBurst& b = bursts[i];
        // Frames are counted with both ends included: a burst from frame 100 to 102 lasts 3
        // frames, and one within a single frame lasts 1. The milliseconds are a plain difference
        // and can be 0.
        debug_server_send_fmt("%s{\"start_frame\":%u,\"end_frame\":%u,\"frames\":%u,\"ms\":%llu,\"sectors\":%u,"
                              "\"rate\":%u,\"divisor\":%u}",
                              i ? "," : "", b.first_frame, b.last_frame, b.last_frame - b.first_frame + 1,
                              static_cast<ull>(b.last_tick_ms - b.first_tick_ms), b.sectors,
                              static_cast<u32>(b.rate), static_cast<u32>(b.divisor));
    }
    debug_server_send_line("]}\n");
}

void cmd_cdrom_instant_rate(int id, const char* request)
{
    const int n = json_get_int(request, "n", 0);
    // Zero doubles as the default for a missing "n", so it cannot be used as a setting.
    if (n > 0)
        cdrom_set_instant_rate(n);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"instant_max_per_frame\":%d}\n", id, cdrom_get_instant_rate());
}

void cmd_cdrom_trace_dump(int id, const char* request)
{
    // The lower limit of 1 matters beyond the window size: the stop test below subtracts 144 from
    // 360 * n in unsigned arithmetic, which would wrap to a huge number for n 0. With n 1 it is
    // 216.
    const u64 n = static_cast<u64>(std::clamp(json_get_int(request, "count", 256), 1, kCdromTraceEntries));
    const int frame_lo = json_get_int(request, "frame_lo", -1);
    const int frame_hi = json_get_int(request, "frame_hi", -1);
    DebugReply out(360 * n + 256);
    if (!out.ok())
        return debug_reply_error(id, "oom");
    const CdromTraceEntry* ring = nullptr;
    const u64 total = cdrom_debug_get_trace(&ring);
    const u64 oldest = oldest_of(total, kCdromTraceEntries);
    out.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(oldest));
    int emitted = 0;
    std::string entry;
    for (u64 seq = window_start(total, oldest, n); ring != nullptr && seq < total; ++seq) {
        // The buffer was sized as 360 * n + 256, so stopping at 360 * n - 144 means that a new
        // entry is begun just while more than 400 bytes remain. The reply can therefore end before
        // the window does.
        if (out.size() >= 360 * n - 144)
            break;
        const CdromTraceEntry& e = ring[seq % kCdromTraceEntries];
        // A slot counts only if it carries the sequence expected for it. This passes over slots
        // whose contents belong to another record, which the modulo index alone cannot tell.
        if (e.seq != seq || !frame_in(e.frame, frame_lo, frame_hi))
            continue;
        entry.clear();
        // The entry is formatted into its own string first, so that it can be added whole or left
        // out. "w" is reported as 0 when the record has no address.
        debug_appendf(entry,
                "%s{\"seq\":%llu,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"w\":%u,\"func\":\"0x%08X\","
                "\"pc\":\"0x%08X\",\"frame\":%u,\"i_stat\":\"0x%08X\",\"index\":%u,\"stat\":\"0x%02X\","
                "\"request\":\"0x%02X\",\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\","
                "\"param\":%u,\"resp_read\":%u,\"resp_count\":%u,\"sector_avail\":%u,\"sector_pos\":%d,"
                "\"sector_size\":%d,\"pending_cmd\":\"0x%02X\",\"pending\":%u,\"pending_delay\":%d,\"reading\":%u,"
                "\"read_cmd\":\"0x%02X\",\"read_delay\":%d}",
                emitted ? "," : "", static_cast<ull>(e.seq), trace_kind(e.kind), e.addr, e.val, e.addr ? e.w : 0u,
                e.func, e.pc, e.frame, e.i_stat, e.index, e.stat, e.request, e.irq_enable, e.irq_flag, e.mode,
                e.param, e.resp_read, e.resp_count, e.sector_avail, e.sector_pos, e.sector_size, e.pending_cmd,
                e.pending, e.pending_delay, e.reading, e.read_cmd, e.read_delay);
        // kCloseRoom is held back so that the closing members below still fit. Stopping here,
        // before emitted is raised, keeps the count equal to the entries in the reply.
        if (!out.put_whole(entry, kCloseRoom))
            break;
        ++emitted;
    }
    out.put("],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_cdrom_trace_clear(int id, const char*)
{
    cdrom_debug_clear_trace();
    debug_reply_ok(id);
}

void cmd_cdrom_command_history(int id, const char* request)
{
    const u64 n = static_cast<u64>(std::clamp(json_get_int(request, "count", 128), 1, kCdromCommandHistoryEntries));
    const int frame_lo = json_get_int(request, "frame_lo", -1);
    const int frame_hi = json_get_int(request, "frame_hi", -1);
    DebugReply out(640 * n + 256);
    if (!out.ok())
        return debug_reply_error(id, "oom");
    const CdromCommandHistoryEntry* ring = nullptr;
    const u64 total = cdrom_debug_get_command_history(&ring);
    const u64 oldest = oldest_of(total, kCdromCommandHistoryEntries);
    out.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(oldest));
    u64 emitted = 0;
    std::string entry;
    // The index starts one past the newest record and is lowered at the top of the body, so the
    // first one read is total - 1. Counting down this way also ends cleanly at oldest 0, where an
    // unsigned "seq >= oldest" test would never fail.
    for (u64 seq = total; ring != nullptr && seq > oldest && emitted < n;) {
        --seq;
        // As in the trace dump, but with larger entries: 640 * n + 256 less 640 * n - 384 leaves
        // more than 640 bytes when an entry is begun.
        if (out.size() >= 640 * n - 384)
            break;
        const CdromCommandHistoryEntry& e = ring[seq % kCdromCommandHistoryEntries];
        // Skipped records do not raise emitted, so the search goes on to older ones until n have
        // matched.
        if (e.seq != seq || !frame_in(e.frame, frame_lo, frame_hi))
            continue;
        entry.clear();
        debug_appendf(entry, "%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"kind\":\"%s\",\"cmd\":\"0x%02X\",\"param_count\":%u,"
                       "\"params\":[",
                emitted ? "," : "", static_cast<ull>(e.seq), static_cast<ull>(e.cycle), e.frame,
                e.kind == 'C' ? "exec" : e.kind == 'Q' ? "queued" : "unknown", e.cmd, e.param_count);
        // "param_count" above is printed as recorded, while the list is cut at 16 values, so a
        // larger recorded count cannot lead the loop past them.
        for (int i = 0; i < std::min<int>(e.param_count, 16); ++i)
            debug_appendf(entry, "%s\"0x%02X\"", i ? "," : "", e.params[i]);
        debug_appendf(entry,
                "],\"stat\":\"0x%02X\",\"request\":\"0x%02X\",\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\","
                "\"mode\":\"0x%02X\",\"seek_msf\":[%u,%u,%u],\"read_msf\":[%u,%u,%u],\"read_cmd\":\"0x%02X\","
                "\"reading\":%u,\"pending_cmd\":\"0x%02X\",\"pending\":%u,\"queued_cmd\":\"0x%02X\",\"queued\":%u,"
                "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"i_stat\":\"0x%08X\"}",
                e.stat, e.request, e.irq_enable, e.irq_flag, e.mode, e.seek_min, e.seek_sec, e.seek_sect, e.read_min,
                e.read_sec, e.read_sect, e.read_cmd, e.reading, e.pending_cmd, e.pending_scheduled, e.queued_cmd,
                e.queued, e.func, e.pc, e.i_stat);
        if (!out.put_whole(entry, kCloseRoom))
            break;
        ++emitted;
    }
    out.put("],\"emitted\":%llu}", static_cast<ull>(emitted));
    debug_server_send_line(out.c_str());
}

void cmd_cdrom_command_history_clear(int id, const char*)
{
    cdrom_debug_clear_command_history();
    debug_reply_ok(id);
}

void cmd_cdrom_sector_history(int id, const char* request)
{
    const u64 n = static_cast<u64>(std::clamp(json_get_int(request, "count", 64), 1, kCdromSectorHistoryEntries));
    // The LBA is read as hexadecimal text: a bare JSON number arrives as "0x<hex>" of its
    // decimal value, a quoted "150" means 0x150.
    bool filter = false;
    u64 want = 0;
    char text[32];
    if (json_get_str(request, "lba", text, sizeof text) != nullptr) {
        const char* digits = text;
        if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits += 2;
        // Parsing stops at the first character that is not a hex digit, and text with none at all
        // gives 0, which then filters on LBA 0.
        want = std::strtoull(digits, nullptr, 16);
        // Values from 2^31 up do not fit a positive i32, so they switch the filter off rather than
        // being compared as negative addresses. "0xFFFFFFFF" therefore lists all sectors.
        filter = want < (1ull << 31);
    }
    DebugReply out(760 * n + 256);
    if (!out.ok())
        return debug_reply_error(id, "oom");
    const CdromSectorHistoryEntry* ring = nullptr;
    const u64 total = cdrom_debug_get_sector_history(&ring);
    const u64 oldest = oldest_of(total, kCdromSectorHistoryEntries);
    out.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(oldest));
    u64 emitted = 0;
    std::string entry;
    for (u64 seq = total; ring != nullptr && seq > oldest && emitted < n;) {
        --seq;
        if (out.size() >= 760 * n - 504)
            break;
        const CdromSectorHistoryEntry& e = ring[seq % kCdromSectorHistoryEntries];
        if (e.seq != seq || (filter && e.lba != static_cast<i32>(want)))
            continue;
        // The recorded length is limited to the size of the stored head before it is used for
        // reading. "size" still reports the sector's own length, and "bytes_len" this shorter one.
        const size_t kept = std::min<size_t>(e.kept, kCdromSectorHistoryBytes);
        entry.clear();
        debug_appendf(entry,
                "%s{\"seq\":%llu,\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u,"
                "\"raw_mode\":\"0x%02X\",\"xa_file\":%u,\"xa_channel\":%u,\"xa_submode\":\"0x%02X\","
                "\"xa_coding\":\"0x%02X\",\"data_delivered\":%u,\"xa_audio_delivered\":%u,\"skip_reason\":%u,"
                "\"bytes_len\":%u,\"hex\":\"",
                emitted ? "," : "", static_cast<ull>(e.seq), e.lba, static_cast<i32>(e.bytes), e.frame, e.mode,
                e.have_raw, e.raw_mode, e.xa_file, e.xa_channel, e.xa_submode, e.xa_coding, e.delivered, e.xa_audio,
                e.skipped, static_cast<u32>(kept));
        entry += hex_bytes(e.head, kept);
        entry += "\"}";
        if (!out.put_whole(entry, kCloseRoom))
            break;
        ++emitted;
    }
    out.put("],\"emitted\":%llu}", static_cast<ull>(emitted));
    debug_server_send_line(out.c_str());
}

void cmd_cdrom_sector_history_clear(int id, const char*)
{
    cdrom_debug_clear_sector_history();
    debug_reply_ok(id);
}

void cmd_cdrom_sector_dump(int id, const char* request)
{
    const int offset = std::max(0, json_get_int(request, "offset", 0));
    const int len = std::clamp(json_get_int(request, "len", 128), 1, 2340);
    u8* bytes = static_cast<u8*>(std::malloc(static_cast<size_t>(len)));
    // Two hex digits per byte plus 512 for the other members: the largest request, 2340 bytes,
    // needs 5192.
    DebugReply out(2 * static_cast<size_t>(len) + 512);
    if (bytes == nullptr || !out.ok()) {
        // Either allocation may be the one that failed. free accepts null, so one call covers both
        // cases without leaking the byte buffer.
        std::free(bytes);
        return debug_reply_error(id, "oom");
    }
    CdromLastSectorInfo info{};
    // A negative result is treated as nothing copied; cast to size_t unchanged, it would make
    // hex_bytes read far past the buffer.
    const int copied = std::max(0, cdrom_debug_copy_last_sector(offset, len, bytes, &info));
    // The string from hex_bytes is a temporary that lives until the end of this statement, so its
    // c_str stays valid throughout the call. Do not move the pointer into a variable of its own.
    out.put("{\"id\":%d,\"ok\":true,\"current\":{\"available\":%d,\"read_pos\":%d,\"size\":%d},"
            "\"last\":{\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u},"
            "\"offset\":%d,\"len\":%u,\"hex\":\"%s\"}",
            id, info.slot_available, info.slot_pos, info.slot_size, info.lba, info.size,
            static_cast<u32>(info.frame), info.mode, info.have_raw, offset, static_cast<u32>(copied),
            hex_bytes(bytes, static_cast<size_t>(copied)).c_str());
    std::free(bytes);
    debug_server_send_line(out.c_str());
}

void cmd_cd_overwrite(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"overwrites\":%u,"
                          "\"first\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u},"
                          "\"last\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u}}\n",
                          id, g_cd_overwrite_count, g_cd_overwrite_first_prev, g_cd_overwrite_first_new,
                          g_cd_overwrite_first_frame, g_cd_overwrite_last_prev, g_cd_overwrite_last_new,
                          g_cd_overwrite_last_frame);
}

void cmd_cd_read_log(int id, const char* request)
{
    // The cast turns a negative tail into a very large number, so the minimum below then falls to
    // the total or the log size.
    const u32 tail = static_cast<u32>(json_get_int(request, "tail", 256));
    const int lba_lo = json_get_int(request, "lba_lo", -1);
    const int lba_hi = json_get_int(request, "lba_hi", -1);
    const int max_entries = json_get_int(request, "max_entries", 65536);
    const u32 total = cd_dma_log_get_total();
    const u32 count = std::min({total, kCdDmaLogEntries, tail});
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"count\":%d,\"entries\":[", id, total,
                          static_cast<int>(count));
    int emitted = 0;
    // count is at most total, so the start cannot wrap below 0. With total 1000 and count 256 the
    // walk covers 744 to 999.
    for (u32 index = total - count; index < total && emitted < max_entries; ++index) {
        // Preset to -1 so that an entry the call leaves unfilled is skipped by the test below, as
        // is one recorded without an address.
        i32 lba = -1;
        u32 dest = 0, size = 0;
        cd_dma_log_get_entry(index, &lba, &dest, &size);
        if (lba == -1 || (lba_lo >= 0 && lba < lba_lo) || (lba_hi >= 0 && lba > lba_hi))
            continue;
        debug_server_send_fmt("%s{\"lba\":%d,\"dest\":\"0x%08X\",\"size\":%u}", emitted++ ? "," : "", lba, dest, size);
    }
    debug_server_send_line("]}\n");
}

void cmd_dma_state(int id, const char*)
{
    DmaDebugState s{};
    dma_debug_get_state(&s);
    char buffer[2048];
    size_t pos = 0;
    auto put = [&](const char* format, auto... args) {
        // snprintf returns the length it wanted, which can exceed the space left. Holding pos at
        // 2047 or less keeps the remaining size at 1 or more, so later calls still have a valid
        // place to write.
        const int n = std::snprintf(buffer + pos, sizeof buffer - pos, format, args...);
        if (n > 0)
            pos = std::min(pos + static_cast<size_t>(n), sizeof buffer - 1);
    };
    put("{\"id\":%d,\"ok\":true,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\",\"channels\":[", id, s.dpcr, s.dicr);
    // The limit on pos leaves 192 bytes before the final terminator when a channel is begun. That
    // is enough for a whole channel object and the closing "]}", so the array is not cut in the
    // middle of a member.
    for (int ch = 0; ch < static_cast<int>(kDmaChannels) && pos <= 1855; ++ch)
        put("%s{\"ch\":%d,\"madr\":\"0x%08X\",\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"active\":%u,"
            "\"remaining_words\":%u,\"cycles_accum\":%u}",
            ch ? "," : "", ch, s.ch[ch].madr, s.ch[ch].bcr, s.ch[ch].chcr, s.ch[ch].active, s.ch[ch].remaining,
            s.ch[ch].cycles);
    put("]}");
    debug_server_send_line(buffer);
}

void cmd_dma_trace_dump(int id, const char* request)
{
    const u64 n = static_cast<u64>(std::clamp(json_get_int(request, "count", 256), 1, static_cast<int>(kDmaTraceEntries)));
    DebugReply out(512 * n + 256);
    if (!out.ok())
        return debug_reply_error(id, "oom");
    const DmaTraceEntry* ring = nullptr;
    const u64 total = dma_debug_get_trace(&ring);
    const u64 oldest = oldest_of(total, kDmaTraceEntries);
    out.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(oldest));
    int emitted = 0;
    std::string entry;
    for (u64 seq = window_start(total, oldest, n); ring != nullptr && seq < total; ++seq) {
        // The capacity 512 * n + 256 less this limit leaves more than 512 bytes for the next
        // entry. Events come oldest first, so a reply that stops here lacks the latest ones of the
        // window.
        if (out.size() >= 512 * n - 256)
            break;
        const DmaTraceEntry& e = ring[seq % kDmaTraceEntries];
        if (e.seq != seq)
            continue;
        entry.clear();
        debug_appendf(entry,
                "%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"ch\":%u,\"words\":%u,\"madr\":\"0x%08X\","
                "\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\",\"dicr_before\":\"0x%08X\","
                "\"dicr_after\":\"0x%08X\",\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\","
                "\"func\":\"0x%08X\",\"pc\":\"0x%08X\"}",
                emitted ? "," : "", static_cast<ull>(e.seq), e.frame, dma_kind(e.kind), e.channel, e.words, e.madr,
                e.bcr, e.chcr, e.dpcr, e.dicr_before, e.dicr_after, e.i_stat_before, e.i_stat_after, e.func_addr,
                e.store_pc);
        if (!out.put_whole(entry, kCloseRoom))
            break;
        ++emitted;
    }
    out.put("],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_dma_trace_clear(int id, const char*)
{
    dma_debug_clear_trace();
    debug_reply_ok(id);
}

void cmd_dma_cdrom_history(int id, const char* request)
{
    const u64 n = static_cast<u64>(std::clamp(json_get_int(request, "count", 256), 1, static_cast<int>(kCdromHistoryEntries)));
    const int frame_lo = json_get_int(request, "frame_lo", -1);
    const int frame_hi = json_get_int(request, "frame_hi", -1);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    DebugReply out(1152 * n + 256);
    if (!out.ok())
        return debug_reply_error(id, "oom");
    const CdromDmaHistoryEntry* ring = nullptr;
    const u64 total = dma_debug_get_cdrom_history(&ring);
    const u64 oldest = oldest_of(total, kCdromHistoryEntries);
    out.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(oldest));
    u64 emitted = 0;
    char words[512];
    std::string entry;
    // Without "newest" the start is the oldest record and the emitted limit does the work of the
    // count; with it, the window already holds at most n records. The frame filter then cannot
    // reach back beyond that window.
    for (u64 seq = newest ? window_start(total, oldest, n) : oldest; ring != nullptr && seq < total && emitted < n;
         ++seq) {
        // These entries carry two word lists, so the margin is wider: 1152 * n + 256 less 1152 * n
        // - 896 leaves more than 2048 bytes.
        if (out.size() >= 1152 * n - 896)
            break;
        const CdromDmaHistoryEntry& e = ring[seq % kCdromHistoryEntries];
        // Just the starting frame is compared. A transfer that starts in frame 99 and ends in 100
        // is left out by "frame_lo" 100.
        if (e.seq != seq || !frame_in(e.frame_start, frame_lo, frame_hi))
            continue;
        entry.clear();
        debug_appendf(entry,
                "%s{\"seq\":%llu,\"frame_start\":%u,\"frame_end\":%u,\"start_addr\":\"0x%08X\",\"final_addr\":\"0x%08X\","
                "\"requested_words\":%u,\"moved_words\":%u,\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\","
                "\"dicr_start\":\"0x%08X\",\"dicr_end\":\"0x%08X\",\"i_stat_start\":\"0x%08X\",\"i_stat_end\":\"0x%08X\","
                "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"lba\":%d,\"sector_size\":%d,\"sector_read_pos_start\":%d,"
                "\"sector_read_pos_end\":%d,\"mode\":\"0x%02X\",\"sector_available_start\":%u,"
                "\"sector_available_end\":%u,\"completed\":%u,\"first_words\":",
                emitted ? "," : "", static_cast<ull>(e.seq), e.frame_start, e.frame_end, e.start_address,
                e.end_address, e.words, e.words_moved, e.bcr, e.chcr, e.dpcr, e.dicr_start, e.dicr_end, e.i_stat_start,
                e.i_stat_end, e.func_addr, e.store_pc, e.lba, e.sector_size, e.sector_pos_start, e.sector_pos_end,
                e.mode, e.sector_available_start, e.sector_available_end, e.finished);
        size_t pos = 0;
        // The word array goes through a plain buffer with its own write position. pos must be 0
        // before each use, and the append below takes exactly pos characters of it.
        append_word_array(words, sizeof words, &pos, e.first_words,
                          static_cast<int>(std::min<u32>(e.first_count, kCdromHistoryWords)));
        entry.append(words, pos);
        // The last words are kept as a ring: oldest first from the slot after the newest.
        u32 last[kCdromHistoryWords];
        // last_count counts the words ever put into the ring, so it may exceed the slots. With
        // four slots and a count of 10, kept is 4 and the slots are read in the order 2, 3, 0, 1.
        // With a count of 2 they are 0 and 1, and the unused slots are left out.
        const u32 kept = std::min<u32>(e.last_count, kCdromHistoryWords);
        for (u32 i = 0; i < kept; ++i)
            last[i] = e.last_words[(e.last_count - kept + i) % kCdromHistoryWords];
        entry += ",\"last_words\":";
        pos = 0;
        append_word_array(words, sizeof words, &pos, last, static_cast<int>(kept));
        entry.append(words, pos);
        entry += "}";
        // An entry that does not fit ends the dump instead of being cut, so both word lists of a
        // reported transfer are complete as formatted.
        if (!out.put_whole(entry, kCloseRoom))
            break;
        ++emitted;
    }
    out.put("],\"emitted\":%llu}", static_cast<ull>(emitted));
    debug_server_send_line(out.c_str());
}

} // namespace dbgcmd
