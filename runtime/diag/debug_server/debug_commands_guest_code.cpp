// The guest-code commands: the native overlay loader (status, candidates, shadow and
// fingerprint reports, the native execution switches, interrupt suppression, the block
// list, capture and the dirty-page dump), the overlay compiler, the RAM interpreter's
// statistics, last-record logs and freeze watch, the address-range break, the kernel-body
// check and the frontend's CD load transitions. Each reads or sets the owner's own state;
// only the instruction gate, which nothing else reads, is kept here.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_probes.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/disc/crc32.h"
#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/code_provider.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/exec_probe_hooks.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/interp.h"
#include "runtime/guest_code/overlay_capture.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/platform/host_files.h"

namespace {

using ull = unsigned long long;

// Sent by output_file when a name is refused, and by cmd_overlay_dump when its directory cannot be
// made or is not a real directory, so a client sees one text for both cases.
constexpr const char* kPathRefused = "path must be a file name in the output folder";

// The instruction gate: stored and reported, read by nothing else.
u32 s_gate_lo = 0;
// Both bounds start at 0 and change only through cmd_dirty_insn_gate, one field at a time, so a
// request that names only one bound leaves the other as it was.
u32 s_gate_hi = 0;


// Reads an optional hex field. A missing field is not an error here, unlike in commands such as
// cmd_dirty_break_range that test the result of debug_hex_field themselves.
u32 hex_or(const char* request, const char* name, u32 fallback)
{
    // The fallback goes in first, so it stands whenever debug_hex_field writes nothing; that is
    // why its result can be ignored.
    u32 v = fallback;
    debug_hex_field(request, name, &v);
    return v;
}

// A report of another layer written into a buffer of `capacity`, as a string.
template <typename Fn>
std::string report(size_t capacity, Fn fn)
{
    std::string text(capacity, '\0');
    // `fn` gets the buffer and its full size and returns a length in the manner of snprintf, so
    // the result may be zero, negative or larger than the buffer.
    const int n = fn(text.data(), capacity);
    // A length of zero or less gives an empty string, and a larger one is held to capacity - 1:
    // with a capacity of 4096, a result of 5000 becomes 4095. The cast comes after the sign test
    // because a negative int would turn into a huge size_t.
    text.resize(n > 0 ? std::min(static_cast<size_t>(n), capacity - 1) : 0);
    // Cuts at the first zero byte, so a returned length beyond the text really written does not
    // leave zero bytes inside the string.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The output-folder path of a client's file name, or the refusal.
bool output_file(int id, const char* name, std::string* path)
{
    if (debug_server_output_path(name, path))
        return true;
    // The refusal is sent here, so a caller that gets false must simply return; a second reply
    // would answer the same request twice.
    debug_reply_error(id, kPathRefused);
    return false;
}

// ---- Last-record logs ----

void insn_entry(std::string& out, const char* sep)
{
    // The values below are matched to the format by position, with sp, ra and frame standing
    // between runs of zeros. A field added or moved must change place in the format and in the
    // argument list together.
    const InsnLogRecord& r = g_dirty_ram_insn_log;
    // The record holds the pc, word, sp, ra and frame; the log's other members have no
    // source in the record and are 0.
    debug_appendf(out,
                  "%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"next_pc\":\"0x%08X\",\"target\":\"0x%08X\","
                  "\"before_s0\":\"0x%08X\",\"after_s0\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\","
                  "\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                  "\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"t2\":\"0x%08X\",\"at\":\"0x%08X\","
                  "\"k0\":\"0x%08X\",\"k1\":\"0x%08X\",\"current_tcb\":\"0x%08X\",\"task_ptr\":\"0x%08X\","
                  "\"task_mode\":\"0x%08X\",\"task_submode\":\"0x%08X\",\"frame\":%u,\"transferred\":%u}",
                  sep, static_cast<ull>(g_dirty_ram_insn_log_seq), r.pc, r.word, 0u, 0u, 0u, 0u, r.sp, r.ra, 0u, 0u, 0u,
                  0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, r.frame, 0u);
}

// Has the same signature as insn_entry and block_entry, so the shared printers can take it as a
// function pointer. `sep` is written before the object, which would let a caller put several in
// one array.
void flow_entry(std::string& out, const char* sep)
{
    const FlowLogRecord& r = g_dirty_ram_flow_log;
    // The printed seq is the log's running counter, the same number target_log reports as total,
    // not an index into stored records.
    debug_appendf(out,
                  "%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
                  "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
                  sep, static_cast<ull>(g_dirty_ram_flow_log_seq), r.pc, r.target, r.ra, r.a[0], r.a[1], r.a[2], r.a[3],
                  r.sp, r.frame);
}

// Serves both cmd_dirty_block_log and cmd_dirty_block_dump_file, so a change to its fields alters
// the reply and the file alike.
void block_entry(std::string& out, const char* sep)
{
    // A reference to the live global, not a copy: the entry shows whatever the record holds while
    // it is being formatted.
    const BlockLogRecord& r = g_dirty_ram_block_log;
    debug_appendf(out,
                  "%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                  "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\","
                  "\"t2\":\"0x%08X\",\"frame\":%u}",
                  sep, static_cast<ull>(g_dirty_ram_block_log_seq), r.target, r.ra, r.a[0], r.a[1], r.a[2], r.a[3],
                  r.sp, r.t[0], r.t[1], r.t[2], r.frame);
}

// A flow or block log: the record's target within [target_lo, target_hi).
void target_log(int id, const char* request, u64 total, u32 target, void (*entry)(std::string&, const char*))
{
    // Without bounds the range is 0 up to but not including 0xFFFFFFFF. A request with lo at or
    // above hi is not refused; it just matches nothing.
    const u32 lo = hex_or(request, "target_lo", 0);
    const u32 hi = hex_or(request, "target_hi", 0xFFFFFFFF);
    std::string out;
    // `available` tells whether a record exists at all and `emitted` whether it passed the filter,
    // so 1 and 0 together mean that the last record lies outside the asked range.
    debug_appendf(out,
                  "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"target_lo\":\"0x%08X\","
                  "\"target_hi\":\"0x%08X\",\"entries\":[",
                  id, static_cast<ull>(total), static_cast<ull>(total > 0 ? 1 : 0), lo, hi);
    int emitted = 0;
    // The total is tested first because before the first record the target is not a real one. With
    // lo 0x80010000 and hi 0x80010004, a target of 0x80010000 is listed and 0x80010004 is not.
    if (total > 0 && target >= lo && target < hi) {
        entry(out, "");
        emitted = 1;
    }
    debug_appendf(out, "],\"emitted\":%d}\n", emitted);
    debug_server_send_line(out.c_str());
}

// The dump-file form: "[", the record when there is one, "]".
void dump_file(int id, const char* request, const char* fallback, u64 total,
               void (*entry)(std::string&, const char*))
{
    char name[512];
    // The default name passes through the same output_file check as a name from the client.
    if (json_get_str(request, "path", name, sizeof name) == nullptr)
        std::snprintf(name, sizeof name, "%s", fallback);
    std::string path;
    if (!output_file(id, name, &path))
        return;
    // The whole text is built before the file is opened, so the write is a single call whose
    // length can be checked. With no record the file still holds a valid empty array, "[]".
    std::string text = "[";
    int entries = 0;
    if (total > 0) {
        entry(text, "");
        entries = 1;
    }
    text += "]\n";
    FILE* f = host_fopen_write_nofollow(path);
    if (f == nullptr)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"open failed\"}\n", id);
    // The result is kept instead of acted on at once, because the file has to be closed whether or
    // not the write was complete.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the condition on purpose: with the operands swapped, a short write
    // would skip it and leave the file open. Its own result counts too, since buffered data may
    // reach the disk only at the close.
    if (std::fclose(f) != 0 || !ok)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"open failed\"}\n", id);
    char shown[1024];
    // The path goes into a JSON string, so quotes and backslashes in it have to be escaped first.
    json_escape_string(shown, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, shown, entries);
}

// Appends the bitmap words as hex strings while the text stays below `limit`.
void bitmap_words(std::string& out, size_t limit, u32 count, u32 (*word)(u32))
{
    // The size is tested before each word, not after, so the text can end slightly above the
    // limit. A word takes at most 13 characters with its comma and quotes, so a text of exactly
    // 32703 bytes can still grow to 32716. Words that no longer fit are left out and nothing in
    // the list marks the cut.
    for (u32 i = 0; i < count && out.size() <= limit; ++i)
        debug_appendf(out, "%s\"0x%08X\"", i ? "," : "", word(i));
}

} // namespace

namespace dbgcmd {

// ---- Overlay loader and compiler ----

void cmd_overlay_rescan(int id, const char*)
{
    overlay_loader_rescan();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}\n", id);
}

// Collects the loader's state through several getters, then builds one JSON object in pieces. The
// pieces after the first begin with a comma because the object is already open, so their order can
// change but the first and the last must keep their places.
void cmd_overlay_loader_status(int id, const char*)
{
    // Everything starts at zero or empty, so an output that a getter leaves alone is still printed
    // as a defined value.
    int active = 0, valid = 0, checked_count = 0, listed = 0, found = 0;
    char root[766] = "", game[64] = "";
    u32 checked[8] = {}, last_crc = 0;
    // The 8 is the capacity of `checked` and has to follow the array's size.
    overlay_loader_get_status(&active, &valid, &checked_count, root, sizeof root, game, sizeof game, checked, 8,
                              &listed, &last_crc, &found);
    int libraries = 0, libraries_again = 0;
    u32 invalidations = 0, no_manifest = 0, store_pc = 0, write_addr = 0, write_size = 0, revalidations = 0;
    u64 native = 0, interpreted = 0, stale = 0;
    // Several locals appear under other keys in the reply: `libraries` as regions,
    // `libraries_again` as loads, `no_manifest` as unregistered_funcs and `interpreted` as
    // dispatch_interp_fallback. Follow the argument positions, not the names, when changing either
    // side.
    overlay_loader_get_counters(&libraries, &invalidations, &no_manifest, &native, &interpreted, &stale, &store_pc,
                                &write_addr, &write_size, &libraries_again, &revalidations);
    int r_valid = 0, r_candidates = 0, r_libraries = 0;
    u32 r_blacklist = 0, r_crc = 0, r_rehash = 0, r_miss = 0, r_crc_again = 0;
    // Here too the reply keys differ from the locals: `r_blacklist` is printed as
    // r0_writes_since_invalid, `r_candidates` and `r_libraries` as r0_fn_lo and r0_fn_hi,
    // `r_rehash` as reval_attempts and `r_crc_again` as last_reval_crc.
    overlay_loader_get_reload_debug(&r_valid, &r_blacklist, &r_candidates, &r_libraries, &r_crc, &r_rehash, &r_miss,
                                    &r_crc_again);
    u64 irq[6] = {};
    // The array order fixes the meaning of each slot in the reply: need_defer, need_delivery, then
    // the four skip counters none, sr, cooldown and nested.
    psx_interrupt_delivery_diag(&irq[0], &irq[1], &irq[2], &irq[3], &irq[4], &irq[5]);
    int warm_pending = 0, warm_loaded = 0;
    overlay_loader_get_warm_counts(&warm_pending, &warm_loaded);

    char root_text[1024], msg[510], msg_text[1024];
    json_escape_string(root_text, root);
    // A null message becomes an empty string, because %s needs a valid pointer. The copy also cuts
    // the message to 509 characters before it is escaped.
    std::snprintf(msg, sizeof msg, "%s", overlay_loader_last_msg() ? overlay_loader_last_msg() : "");
    json_escape_string(msg_text, msg);
    std::string out;
    debug_appendf(out,
                  "{\"id\":%d,\"ok\":true,\"active\":%d,\"registered\":%d,\"regions_checked\":%d,"
                  "\"last_crc\":\"0x%08X\",\"file_found\":%d,\"cache_dir\":\"%s\",\"game_id\":\"%s\",\"last_msg\":\"%s\"",
                  id, active, overlay_loader_registered_count(), checked_count, last_crc, found, root_text, game,
                  msg_text);
    // The "checked" key is absent, not an empty array, when no region has been checked, so a
    // client has to treat it as optional.
    if (checked_count > 0) {
        out += ",\"checked\":[";
        // `listed` comes from the loader and may exceed the array; a value of 12 prints the 8
        // entries that `checked` can hold.
        for (int i = 0; i < std::min(listed, 8); ++i)
            debug_appendf(out, "%s\"0x%08X\"", i ? "," : "", checked[i]);
        out += "]";
    }
    debug_appendf(out,
                  ",\"regions\":%d,\"loads\":%d,\"invalidations\":%u,\"revalidations\":%u,\"unregistered_funcs\":%u,"
                  "\"dispatch_native\":%llu,\"dispatch_interp_fallback\":%llu,\"stale_blocked\":%llu,"
                  "\"last_write_pc\":\"0x%08X\",\"last_write_addr\":\"0x%08X\",\"last_write_size\":%u",
                  libraries, libraries_again, invalidations, revalidations, no_manifest, static_cast<ull>(native),
                  static_cast<ull>(interpreted), static_cast<ull>(stale), store_pc, write_addr, write_size);
    debug_appendf(out,
                  ",\"r0_valid\":%d,\"r0_writes_since_invalid\":%u,\"r0_fn_lo\":%d,\"r0_fn_hi\":%d,"
                  "\"r0_crc_live\":\"0x%08X\",\"reval_attempts\":%u,\"reval_crc_miss\":%u,\"last_reval_crc\":\"0x%08X\","
                  "\"gen_fastpath\":%llu,\"range_links\":%d,\"range_index_overflow\":%d,\"lazy_manifests\":%d,"
                  "\"lazy_manifest_overflow\":%d,\"candidate_overflow\":%llu,\"pair_aliases\":%u",
                  r_valid, r_blacklist, r_candidates, r_libraries, r_crc, r_rehash, r_miss, r_crc_again,
                  static_cast<ull>(overlay_loader_gen_fastpath()), overlay_loader_range_link_count(),
                  overlay_loader_range_index_overflow(), overlay_loader_lazy_manifest_count(),
                  overlay_loader_lazy_manifest_overflow(), static_cast<ull>(overlay_loader_candidate_overflow()),
                  overlay_loader_pair_aliases());
    debug_appendf(out,
                  ",\"irq_need_defer\":%llu,\"irq_need_delivery\":%llu,\"irq_skip_none\":%llu,\"irq_skip_sr\":%llu,"
                  "\"irq_skip_cooldown\":%llu,\"irq_skip_nested\":%llu,\"image_warm_loaded\":%d,"
                  "\"image_warm_pending\":%d}\n",
                  static_cast<ull>(irq[0]), static_cast<ull>(irq[1]), static_cast<ull>(irq[2]),
                  static_cast<ull>(irq[3]), static_cast<ull>(irq[4]), static_cast<ull>(irq[5]), warm_loaded,
                  warm_pending);
    // The reply is held to 4095 bytes, and a longer text loses its end. Every field added above
    // counts towards that limit, as do the cache path and the last message, whose lengths vary.
    if (out.size() > 4095)
        out.resize(4095);
    debug_server_send_raw(out.data(), out.size());
}

// Chooses among three loader reports: all candidates without a pc, those at one address with a pc,
// or the lazy ones at that address when `lazy` is nonzero as well.
void cmd_overlay_candidates(int id, const char* request)
{
    u32 pc = 0;
    const bool at = debug_hex_field(request, "pc", &pc);
    const int lazy = json_get_int(request, "lazy", 0);
    const std::string text = report(65536, [&](char* b, size_t n) {
        // `lazy` has no effect without a pc, because the full dump is chosen before it is looked
        // at.
        if (!at)
            return overlay_loader_dump_candidates(b, n);
        return lazy != 0 ? overlay_loader_dump_lazy_at(pc, b, n) : overlay_loader_dump_candidates_at(pc, b, n);
    });
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"candidates\":%s}\n", id, text.c_str());
}

void cmd_overlay_native_ring(int id, const char*)
{
    // The loader function already has the signature that report calls, so it is passed as it
    // stands; cmd_overlay_candidates needs a lambda only because it has a pc to hand over.
    const std::string text = report(2 * 1024 * 1024, overlay_loader_dump_native_ring);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"ring\":%s}", id, text.c_str());
}

void cmd_overlay_irq_suppress_on(int id, const char*)
{
    // The second argument is the rate. Zero is used here and cannot come from
    // cmd_overlay_irq_ratelimit, which passes at least 1, so the two forms of suppression stay
    // distinct.
    overlay_loader_set_irq_suppress(1, 0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":1}\n", id);
}

void cmd_overlay_irq_suppress_off(int id, const char*)
{
    u64 suppressed = 0;
    // The counter is read before the switch is turned off, so was_suppressed does not depend on
    // what the setter does to it. The two null arguments are outputs this reply has no use for.
    overlay_loader_get_irq_suppress(nullptr, nullptr, &suppressed);
    overlay_loader_set_irq_suppress(0, 0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":%llu}\n", id,
                          static_cast<ull>(suppressed));
}

void cmd_overlay_irq_ratelimit(int id, const char* request)
{
    int n = json_get_int(request, "n", 1);
    // Zero and negative rates become 1. Besides keeping 0 for the plain switch, this protects the
    // cast below: -5 as a u32 would be 4294967291.
    if (n <= 0)
        n = 1;
    overlay_loader_set_irq_suppress(1, static_cast<u32>(n));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":%d}\n", id, n);
}

void cmd_overlay_native_event_granularity(int id, const char* request)
{
    char mode[32];
    if (json_get_str(request, "mode", mode, sizeof mode) == nullptr)
        return debug_reply_error(id, "missing mode (conservative|normal)");
    // Only the exact word "conservative" selects that mode; any other text, a misspelt one
    // included, selects normal.
    psx_set_event_step_conservative(std::strcmp(mode, "conservative") == 0 ? 1 : 0);
    // The reply reads the setting back instead of repeating the request, so a client can see from
    // it how its word was taken.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"event_granularity\":\"%s\"}\n", id,
                          g_event_step_conservative ? "conservative" : "normal");
}

void cmd_overlay_diff_on(int id, const char*)
{
    overlay_loader_set_diff_mode(1);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"diff_mode\":1}\n", id);
}

void cmd_overlay_diff_off(int id, const char*)
{
    overlay_loader_set_diff_mode(0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"diff_mode\":0}\n", id);
}

void cmd_overlay_shadow_dump(int id, const char*)
{
    const std::string text = report(262144, overlay_loader_dump_shadow);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"shadow\":%s}\n", id, text.c_str());
}

void cmd_overlay_shadow_detail(int id, const char*)
{
    const std::string text = report(8192, overlay_loader_dump_shadow_detail);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"detail\":%s}\n", id, text.c_str());
}

void cmd_overlay_fp_dump(int id, const char* request)
{
    char name[512];
    if (json_get_str(request, "path", name, sizeof name) == nullptr)
        std::snprintf(name, sizeof name, "overlay_fp.json");
    std::string path;
    if (!output_file(id, name, &path))
        return;
    // The loader opens and writes the file itself and returns the number of entries. Only a
    // negative result is a failure; zero entries is a successful, empty dump.
    const int entries = overlay_loader_write_fp_file(path.c_str());
    if (entries < 0)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"open failed\"}\n", id);
    char shown[1024];
    json_escape_string(shown, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, shown, entries);
}

void cmd_overlay_native_on(int id, const char*)
{
    overlay_loader_set_native_exec(1);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_exec\":1}\n", id);
}

void cmd_overlay_native_off(int id, const char*)
{
    overlay_loader_set_native_exec(0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_exec\":0}\n", id);
}

// Edits and lists in one command: a request with neither `clear` nor `addr` changes nothing and
// just returns the current list and its hit count.
void cmd_overlay_native_block(int id, const char* request)
{
    // Clearing comes before adding, so a request with both leaves a list of just the new address.
    // In the other order the new address would be wiped at once.
    if (json_get_int(request, "clear", 0) != 0)
        overlay_loader_native_block_clear();
    u32 addr = 0;
    if (debug_hex_field(request, "addr", &addr))
        overlay_loader_native_block_add(addr);
    u32 list[64];
    const int count = overlay_loader_native_block_list(list, 64);
    // Large enough for a full list: 64 addresses at 13 characters make 832, and the head and tail
    // take about 90 more.
    char text[1200];
    int n = std::snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"count\":%d,\"hits\":%llu,\"blocked\":[", id,
                          count, static_cast<ull>(overlay_loader_native_block_hits()));
    // snprintf returns the length it wanted, not the length it wrote, so `n` can pass the buffer's
    // size. The test on `n` stops the loop before the subtraction wraps round to a huge size.
    for (int i = 0; i < std::min(count, 64) && n > 0 && static_cast<size_t>(n) < sizeof text; ++i)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s\"0x%08X\"", i ? "," : "", list[i]);
    if (n > 0 && static_cast<size_t>(n) < sizeof text)
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "]}\n");
    debug_server_send_line(text);
}

void cmd_overlay_cps_probe(int id, const char* request)
{
    u32 addr = 0;
    // With an address the probe is set first and then read in the same request; without one the
    // present probe is only read, so a client sets it once and polls afterwards.
    if (debug_hex_field(request, "addr", &addr))
        overlay_loader_cps_probe_set(addr);
    u32 pc = 0, count = 0, chosen = 0;
    i32 ci = 0, ranges = 0, match = 0, outcome = 0, in_range = 0;
    overlay_loader_cps_probe_get(&pc, &count, &chosen, &ci, &ranges, &match, &outcome, &in_range);
    // The getter hands over `in_range` last, but the reply prints it before `match`, so the
    // argument order here differs on purpose from the call above.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"probe_pc\":\"0x%08X\",\"count\":%llu,\"chosen_addr\":\"0x%08X\","
                          "\"ci\":%d,\"chosen_nranges\":%d,\"cands_in_range\":%d,\"crc_matched\":%d,\"outcome\":%d}\n",
                          id, pc, static_cast<ull>(count), chosen, ci, ranges, in_range, match, outcome);
}

void cmd_overlay_capture_dump(int id, const char*)
{
    overlay_capture_write_json();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"capture_entries\":%d}\n", id, overlay_capture_count());
}

// Walks the dirty-page bitmap from `lo` to its end, joins neighbouring dirty pages into regions,
// writes each region's bytes to a file named after its CRC and lists the regions in the reply.
void cmd_overlay_dump(int id, const char* request)
{
    char lo_text[32], dir_name[512];
    // `lo` is an offset into RAM, since it is divided straight into a page number; this default is
    // page 152. An address with segment bits, such as 0x80098000, would give page 0x80098, past
    // the end of a bitmap of 512 pages, and list nothing.
    u32 lo = 0x98000;
    // Base 0 lets the text be decimal, hex with 0x, or octal with a leading zero. A value inside a
    // page starts at that page: 0x98123 also gives page 152.
    if (json_get_str(request, "lo", lo_text, sizeof lo_text) != nullptr)
        lo = static_cast<u32>(std::strtoul(lo_text, nullptr, 0));
    if (json_get_str(request, "dir", dir_name, sizeof dir_name) == nullptr)
        std::snprintf(dir_name, sizeof dir_name, "overlays");
    // The directory is a name inside the output folder, like every file the server writes.
    std::string dir;
    if (!output_file(id, dir_name, &dir))
        return;
    struct stat st{};
    // A directory that already exists is fine, hence the EEXIST case. lstat does not follow links,
    // so a symbolic link is refused even when it points to a directory. mkdir makes one level
    // only, and mode 0700 gives access to the owner alone.
    if ((::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) || ::lstat(dir.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return debug_reply_error(id, kPathRefused);
    const u8* ram = memory_get_ram_ptr();
    // One bitmap word covers 32 pages of 4096 bytes, so this is the number of pages that the
    // bitmap can describe.
    const u32 pages = dirty_ram_get_bitmap_word_count() * 32;
    // The upper bits of the page number pick the word and the low five the bit: page 152 is word
    // 4, bit 24.
    auto dirty = [](u32 page) { return (dirty_ram_get_bitmap_word(page >> 5) >> (page & 31)) & 1u; };
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"regions\":[", id);
    int listed = 0;
    // The header has no step because both paths in the body advance `page`; a new path that does
    // not would loop for ever. Without a RAM pointer the list stays empty.
    for (u32 page = lo / 4096; page < pages && ram != nullptr;) {
        if (!dirty(page)) {
            ++page;
            continue;
        }
        const u32 first = page;
        // Ends on the first clean page or at the bitmap's end, so the region is [first, page).
        // Dirty pages 152 to 154 stop at 155 and give address 0x98000 and size 0x3000.
        while (page < pages && dirty(page))
            ++page;
        const u32 addr = first * 4096;
        const u32 size = (page - first) * 4096;
        // The CRC of the contents is the file name, so dumping unchanged bytes again writes the
        // same file, and two regions with equal contents share one.
        const u32 crc = crc32_compute(ram + addr, size);
        char file[16];
        std::snprintf(file, sizeof file, "%08X.bin", crc);
        const std::string path = dir + "/" + file;
        if (FILE* f = host_fopen_write_nofollow(path, "wb")) {
            std::fwrite(ram + addr, 1, size, f);
            std::fclose(f);
        }
        char shown[1024];
        json_escape_string(shown, path.c_str());
        std::string entry;
        debug_appendf(entry, "%s{\"addr\":\"0x%08X\",\"size\":%u,\"crc32\":\"0x%08X\",\"file\":\"%s\"}",
                      listed ? "," : "", addr, size, crc, shown);
        // Tested before the entry is appended, with 4 bytes spare for the closing "]}", the
        // newline and a terminator, so the JSON stays complete when regions are left out. The
        // break ends the scan too: no later region is written or listed.
        if (out.size() + entry.size() + 4 >= 65536)
            break;
        out += entry;
        ++listed;
    }
    out += "]}\n";
    debug_server_send_line(out.c_str());
}

// Joins the overlay capture's own counters and gates with the compiler's status, which arrives as
// ready-made JSON and is nested under "compile".
void cmd_autocompile_status(int id, const char*)
{
    int enabled = 0;
    u32 triggers = 0, backoff = 0, futile = 0, job_attempts = 0, provider_attempts = 0;
    u64 last_delta = 0, provider_sig = 0;
    int capture_active = 0, write_state = 0, job_pending = 0;
    overlay_autocapture_get_status(&enabled, &triggers, &last_delta);
    overlay_autocapture_get_futility(&backoff, &futile);
    overlay_autocapture_get_gates(&capture_active, &write_state, &job_pending, &job_attempts, &provider_sig,
                                  &provider_attempts);
    const u64 since = overlay_autocapture_ms_since_sample();
    const char* gate = overlay_autocapture_gate_name();
    // An empty report is replaced by "{}" in the reply, because the key needs a value for the line
    // to remain valid JSON.
    const std::string compile = report(4096, autocompile_status_json);
    // `wedged` is worked out here: capture must be enabled and the last sample more than 30000 ms
    // old, so exactly 30000 still gives 0. The provider signature is reduced to 0 or 1 as
    // provider_pending.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"autocapture_enabled\":%d,\"triggers\":%u,\"futile_skips\":%u,\"backoff_mult\":%u,"
        "\"last_pressure\":%llu,\"last_insns_pressure\":%llu,\"autocapture\":{\"wedged\":%d,\"gate\":\"%s\","
        "\"ms_since_sample\":%llu,\"capture_active\":%d,\"write_state\":%d,\"write_job_pending\":%d,"
        "\"write_job_attempts\":%u,\"provider_pending\":%d,\"provider_attempts\":%u},\"compile\":%s}\n",
        id, enabled, triggers, futile, backoff, static_cast<ull>(last_delta),
        static_cast<ull>(overlay_autocapture_last_insns_delta()), (enabled && since > 30000) ? 1 : 0,
        gate ? gate : "", static_cast<ull>(since), capture_active, write_state, job_pending, job_attempts,
        provider_sig != 0 ? 1 : 0, provider_attempts, compile.empty() ? "{}" : compile.c_str());
}

void cmd_autocompile_run(int id, const char*)
{
    // The pointer is used at once, so this relies on there being an active provider at all times.
    // Its members may be null: without a request function nothing starts and the reply says
    // started 0, still with ok true.
    const CodeProvider* provider = code_provider_active();
    const int started = provider->request != nullptr ? provider->request() : 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"started\":%d,\"backend\":\"%s\"}\n", id, started,
                          provider->name ? provider->name : "");
}

void cmd_load_transitions(int id, const char* request)
{
    // The count is held between 1 and 512, so 0 asks for one transition and 9999 for 512.
    const int count = std::clamp(json_get_int(request, "count", 128), 1, 512);
    const u64 total = g_diag_hooks.load_transition_total ? g_diag_hooks.load_transition_total() : 0;
    // The reply goes out in pieces: this head, one piece for each edge and the tail with the
    // newline. An early return between them would leave the client with an unfinished line.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"edges\":[", id, static_cast<ull>(total));
    // Picks the newest `count` transitions: a total of 1000 and a count of 128 start at 872. When
    // the total is not above the count it starts at 0, as the unsigned subtraction would otherwise
    // wrap.
    const u64 first = total > static_cast<u64>(count) ? total - static_cast<u64>(count) : 0;
    bool any = false;
    // A sequence number that the hook cannot supply is skipped, so fewer edges than asked may come
    // back. The comma therefore depends on `any`, not on the position in the loop.
    for (u64 seq = first; seq < total; ++seq) {
        DiagLoadTransition t{};
        if (g_diag_hooks.load_transition_get == nullptr || !g_diag_hooks.load_transition_get(seq, &t))
            continue;
        debug_server_send_fmt("%s{\"seq\":%llu,\"frame\":%u,\"host_ms\":%u,\"read\":%u,\"load\":%u,\"turbo\":%u,"
                              "\"load_run\":%u}",
                              any ? "," : "", static_cast<ull>(seq), t.frame, t.host_ms, t.read, t.load, t.turbo,
                              t.load_run);
        any = true;
    }
    debug_server_send_fmt("]}\n");
}

// ---- Dirty-RAM interpreter and kernel bodies ----

void cmd_dirty_ram_stats(int id, const char*)
{
    std::string out;
    out.reserve(32768);
    debug_appendf(out,
                  "{\"id\":%d,\"ok\":true,\"blocks_run\":%llu,\"insns_run\":%llu,\"aborts\":%llu,\"guard_yields\":%llu,"
                  "\"native_handoffs\":%llu,\"dirty_bitmap\":\"0x%08X\",\"per_pc\":[",
                  id, static_cast<ull>(g_dirty_ram_blocks_run), static_cast<ull>(g_dirty_ram_insns_run),
                  static_cast<ull>(g_dirty_ram_aborts), static_cast<ull>(g_dirty_ram_guard_yields),
                  static_cast<ull>(g_dirty_ram_native_handoffs), dirty_ram_get_bitmap());
    bool first = true;
    // The table stops growing near 30 KB, below the limits near 32 KB used further down, so a full
    // table still leaves room for the counters and bitmap words.
    for (u32 i = 0; i < kDirtyPcTableSize && out.size() <= 30719; ++i) {
        const DirtyPcStats& e = g_dirty_ram_pc_table[i];
        // Slots without a pc or without entries are passed over, which is why `first` and not the
        // index decides on the comma.
        if (e.pc == 0 || e.entries == 0)
            continue;
        // The keys differ from the members: "hits" prints `entries`, while "entries" prints
        // `unchained_entries`.
        debug_appendf(out, "%s{\"pc\":\"0x%08X\",\"hits\":%llu,\"insns\":%llu,\"entries\":%llu}", first ? "" : ",",
                      e.pc, static_cast<ull>(e.entries), static_cast<ull>(e.instructions),
                      static_cast<ull>(e.unchained_entries));
        first = false;
    }
    out += "],\"dirty_bitmap_words\":[";
    bitmap_words(out, 32703, dirty_ram_get_bitmap_word_count(), dirty_ram_get_bitmap_word);
    u64 mismatches = 0;
    u32 last[5] = {};
    // The five values are, in order, the range, the length, the mismatch address, the live value
    // and the reference value of the last mismatch; the format below depends on that order.
    dirty_ram_text_exact_mismatch_stats(&mismatches, last);
    debug_appendf(out,
                  "],\"text_native_blocked\":%llu,\"text_diverged_pages\":%u,\"text_exact_mismatches\":%llu,"
                  "\"text_exact_last_range\":\"0x%08X\",\"text_exact_last_len\":%u,"
                  "\"text_exact_last_mismatch\":\"0x%08X\",\"text_exact_last_live\":%u,\"text_exact_last_ref\":%u,"
                  "\"text_modified_bitmap_words\":[",
                  static_cast<ull>(dirty_ram_text_native_blocked()), dirty_ram_text_diverged_pages(),
                  static_cast<ull>(mismatches), last[0], last[1], last[2], last[3], last[4]);
    // The modified and diverged lists share one limit and the modified words go first, so the
    // diverged list is the first to lose words. The brackets and keys are added outside the limit,
    // which keeps the JSON whole even when a list is cut.
    bitmap_words(out, 32704, kPageBitmapWords, dirty_ram_text_modified_bitmap_word);
    out += "],\"text_diverged_bitmap_words\":[";
    bitmap_words(out, 32704, kPageBitmapWords, dirty_ram_text_diverged_bitmap_word);
    out += "]}\n";
    debug_server_send_line(out.c_str());
}

void cmd_dirty_ram_unsupported(int id, const char*)
{
    // The reason is null until one has been set, and %s needs a valid string.
    const char* reason = g_dirty_ram_last_unsupported_reason ? g_dirty_ram_last_unsupported_reason : "";
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"aborts\":%llu,\"midblock\":%llu,\"entry\":\"0x%08X\","
                          "\"entry_ra\":\"0x%08X\",\"entry_sp\":\"0x%08X\",\"entry_insns\":%u,\"last_pc\":\"0x%08X\","
                          "\"last_insn\":\"0x%08X\",\"reason\":\"%s\"}\n",
                          id, static_cast<ull>(g_dirty_ram_aborts), static_cast<ull>(g_dirty_ram_unsupported_midblock),
                          g_dirty_ram_last_unsupported_entry, g_dirty_ram_last_unsupported_entry_ra,
                          g_dirty_ram_last_unsupported_entry_sp,
                          static_cast<u32>(g_dirty_ram_last_unsupported_insns), g_dirty_ram_last_unsupported_pc,
                          g_dirty_ram_last_unsupported_insn, reason);
}

// Works like target_log but filters on the record's pc, and adds the changed_only switch, so it
// cannot share that helper.
void cmd_dirty_insn_log(int id, const char* request)
{
    const u32 lo = hex_or(request, "pc_lo", 0);
    const u32 hi = hex_or(request, "pc_hi", 0xFFFFFFFF);
    const int changed_only = json_get_int(request, "changed_only", 0);
    (void)json_get_int(request, "count", 0);  // read; one record is all the log holds
    const u64 total = g_dirty_ram_insn_log_seq;
    std::string out;
    debug_appendf(out,
                  "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"pc_lo\":\"0x%08X\",\"pc_hi\":\"0x%08X\","
                  "\"changed_only\":%d,\"entries\":[",
                  id, static_cast<ull>(total), static_cast<ull>(total > 0 ? 1 : 0), lo, hi, changed_only);
    const u32 pc = g_dirty_ram_insn_log.pc;
    // s0 before and after is not in the record (both 0), so a changed-only log is empty.
    const bool changed = false;
    int emitted = 0;
    // The upper bound is exclusive: to pick out a single instruction at 0x80010000, pc_hi must be
    // at least 0x80010001.
    if (total > 0 && pc >= lo && pc < hi && (changed_only == 0 || changed)) {
        insn_entry(out, "");
        emitted = 1;
    }
    debug_appendf(out, "],\"emitted\":%d}\n", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_dirty_flow_log(int id, const char* request)
{
    // The counter and target are passed by value for the filter, while flow_entry reads the global
    // record again when it prints. The target and the entry function must therefore belong to the
    // same log.
    target_log(id, request, g_dirty_ram_flow_log_seq, g_dirty_ram_flow_log.target, flow_entry);
}

void cmd_dirty_block_log(int id, const char* request)
{
    target_log(id, request, g_dirty_ram_block_log_seq, g_dirty_ram_block_log.target, block_entry);
}

void cmd_dirty_insn_dump_file(int id, const char* request)
{
    dump_file(id, request, "dirty_insn_log.json", g_dirty_ram_insn_log_seq, insn_entry);
}

void cmd_dirty_block_dump_file(int id, const char* request)
{
    dump_file(id, request, "dirty_block_log.json", g_dirty_ram_block_log_seq, block_entry);
}

void cmd_dirty_insn_gate(int id, const char* request)
{
    // A missing field keeps the earlier bound, so a request with neither works as a query. The
    // bounds are not compared with each other.
    debug_hex_field(request, "lo", &s_gate_lo);
    debug_hex_field(request, "hi", &s_gate_hi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"gate_lo\":\"0x%08X\",\"gate_hi\":\"0x%08X\"}\n", id, s_gate_lo,
                          s_gate_hi);
}

// Sets up the freeze watch by address and hit number. Even a request without `addr` restarts it:
// the old address stays, but nth falls back to 1 unless given.
void cmd_insn_freeze(int id, const char* request)
{
    u32 addr = 0;
    if (debug_hex_field(request, "addr", &addr))
        g_insn_freeze_addr = addr & 0x1FFFFFFF;
    g_insn_freeze_nth = static_cast<u32>(json_get_int(request, "nth", 1));
    // Counting begins again from zero and the frozen flag is cleared, so hits from the previous
    // watch do not count towards the new nth.
    g_insn_freeze_count = 0;
    g_insn_log_frozen = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u}\n", id, g_insn_freeze_addr,
                          g_insn_freeze_nth);
}

void cmd_insn_freeze_status(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_addr\":\"0x%08X\",\"nth\":%u,\"count\":%u,\"frozen\":%d,"
                          "\"insn_log_seq\":%llu}\n",
                          id, g_insn_freeze_addr, g_insn_freeze_nth, g_insn_freeze_count, g_insn_log_frozen,
                          static_cast<ull>(g_dirty_ram_insn_log_seq));
}

void cmd_insn_freeze_target(int id, const char* request)
{
    u32 target = 0;
    // Unlike the address in cmd_insn_freeze, the target is stored unmasked, segment bits included,
    // so 0x80012340 and 0xA0012340 are different targets here.
    if (debug_hex_field(request, "target", &target))
        g_insn_freeze_on_target = target;
    // This flag is shared with the address watch, so setting a target also releases a log frozen
    // by cmd_insn_freeze. That watch's address, nth and count are left alone.
    g_insn_log_frozen = 0;
    // Only the flag is cleared; the old registers stay in the snapshot, and
    // cmd_insn_freeze_snapshot prints them whatever the flag says. A client has to look at "valid"
    // before using them.
    g_insn_freeze_snapshot.valid = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_on_target\":\"0x%08X\"}\n", id, g_insn_freeze_on_target);
}

void cmd_insn_freeze_snapshot(int id, const char*)
{
    // The names stand in MIPS register-number order because they are paired with `gpr` by index:
    // 29 is sp and 31 is ra. Reordering them would put the wrong name on a value.
    static const char* const kNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                           "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                           "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    const InsnFreezeSnapshot& s = g_insn_freeze_snapshot;
    std::string out;
    // The target comes from the present setting, not from the snapshot, while the pc, instruction
    // and tcb belong to the snapshot.
    debug_appendf(out,
                  "{\"id\":%d,\"ok\":true,\"valid\":%d,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"tcb\":\"0x%08X\","
                  "\"target\":\"0x%08X\",\"regs\":{",
                  id, s.valid, s.pc, s.insn, s.tcb, g_insn_freeze_on_target);
    for (int i = 0; i < 32; ++i)
        debug_appendf(out, "%s\"%s\":\"0x%08X\"", i ? "," : "", kNames[i], s.gpr[i]);
    out += "}}\n";
    debug_server_send_line(out.c_str());
}

void cmd_dirty_break_range(int id, const char* request)
{
    u32 lo = 0, hi = 0;
    if (!debug_hex_field(request, "lo", &lo))
        return debug_reply_error(id, "missing lo");
    if (!debug_hex_field(request, "hi", &hi))
        return debug_reply_error(id, "missing hi");
    // An empty or reversed range is refused, so equal bounds are an error. The break is armed only
    // after all three checks, so a bad request leaves the earlier one untouched.
    if (lo >= hi)
        return debug_reply_error(id, "invalid range");
    debug_dirty_break_arm(lo, hi);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, lo, hi);
}

void cmd_dirty_break_clear(int id, const char*)
{
    debug_dirty_break_clear();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void cmd_dirty_break_state(int id, const char*)
{
    // Reading the state does not clear it, so it can be polled while the break stays armed.
    const DirtyBreak& b = debug_dirty_break();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"hits\":%llu,"
                          "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                          "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u,\"paused\":%s}",
                          id, b.active ? "true" : "false", b.lo, b.hi, static_cast<ull>(b.hits), b.target, b.ra,
                          b.a[0], b.a[1], b.a[2], b.a[3], b.sp, b.frame, "false");
}

void cmd_kernel_bless(int id, const char*)
{
    u64 s[6] = {};
    // Fills the six counters in a fixed order that the reply follows: entries, clean, mismatch,
    // native hits, verifies and invalidations.
    psx_kernel_bless_stats(s);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"entries\":%llu,\"clean\":%llu,\"mismatch\":%llu,"
                          "\"native_hits\":%llu,\"verifies\":%llu,\"invalidations\":%llu}",
                          id, static_cast<ull>(s[0]), static_cast<ull>(s[1]), static_cast<ull>(s[2]),
                          static_cast<ull>(s[3]), static_cast<ull>(s[4]), static_cast<ull>(s[5]));
}

} // namespace dbgcmd
