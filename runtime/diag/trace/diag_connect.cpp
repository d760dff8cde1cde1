/*
 * Fills the diagnostics' hooks with the guest-code and CD-ROM modules' functions and counters, and
 * writes those modules' part of the run report. diag_connect_runtime only stores pointers; the
 * work happens when the diagnostics later call report_members or read a counter through them. The
 * report goes straight into the caller's text, except for two large members that are first
 * produced in static buffers and then copied.
 */
#include "runtime/core/exec_probes.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_services.h"
#include "runtime/guest_code/autocompile.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/overlay_loader.h"

namespace {

// Static because a megabyte is too much to put on a stack. Every report shares these two buffers,
// so two reports must not fill them at the same time.
char s_embed_re954[8 << 10];
char s_embed_xprobe[1 << 20];

// Adds a producer's whole output or nothing. With a name it writes the key before and a comma
// after; with a null name the text goes in as it is, so the producer has to bring its own key and
// comma.
void embed(DiagText& out, const char* name, char* buffer, size_t size, int (*producer)(char*, size_t))
{
    buffer[0] = '\0';
    const int n = producer(buffer, size);
    // A length equal to the buffer size already counts as cut off, since the terminator needs a
    // byte: for the 8192-byte buffer, 8191 is the longest text accepted.
    if (n <= 0 || size_t(n) >= size)
        return;
    const size_t mark = out.size();
    bool ok = true;
    if (name)
        ok = out.str("  \"") && out.str(name) && out.str("\": ");
    ok = ok && out.raw(buffer, size_t(n));
    if (name)
        ok = ok && out.str(",\n");
    // Rolls back the key too, so a full report never holds a name without its value.
    if (!ok)
        out.truncate(mark);
}

// Each member written here ends in a comma, so the caller has to write another member after it to
// keep the JSON valid.
void report_members(DiagText& out, bool in_signal)
{
    out.str("  \"interp_unsupported\": {");
    diag_kv_u64(out, "midblock_count", g_dirty_ram_unsupported_midblock, true);
    diag_kv_hex32(out, "pc", g_dirty_ram_last_unsupported_pc);
    diag_kv_hex32(out, "insn", g_dirty_ram_last_unsupported_insn);
    out.str(",\"reason\":");
    out.quoted(g_dirty_ram_last_unsupported_reason ? g_dirty_ram_last_unsupported_reason : "(none)", 383);
    diag_kv_hex32(out, "block_entry", g_dirty_ram_last_unsupported_entry);
    diag_kv_hex32(out, "entry_ra", g_dirty_ram_last_unsupported_entry_ra);
    diag_kv_hex32(out, "entry_sp", g_dirty_ram_last_unsupported_entry_sp);
    diag_kv_u64(out, "insns_into_block", g_dirty_ram_last_unsupported_insns);
    out.str("},\n");

    // Everything starts at 0, so the report prints a defined value even for an output a getter
    // leaves alone.
    int active = 0, valid = 0, checked = 0, file_found = 0, libraries = 0, registered = 0, frozen = 0, resim = 0;
    u32 last_crc = 0, invalidations = 0, no_manifest = 0, revalidations = 0, inprogress = 0;
    u64 native = 0, interp = 0, stale = 0;
    overlay_loader_get_status(&active, &valid, &checked, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &last_crc,
                              &file_found);
    overlay_loader_get_counters(&libraries, &invalidations, &no_manifest, &native, &interp, &stale, nullptr, nullptr,
                                nullptr, nullptr, &revalidations);
    registered = overlay_loader_registered_count();
    frozen = overlay_loader_load_frozen();
    inprogress = overlay_loader_get_inprogress();
    resim = g_machine_hooks.resimulating();
    out.str("  \"overlay_loader\": {");
    diag_kv_hex32(out, "inprogress", inprogress, true);
    diag_kv_u64(out, "load_freeze", uint64_t(frozen));
    diag_kv_u64(out, "resimulating", uint64_t(resim));
    // Derived, not read: either a load freeze or a resimulation makes it 0, and only both being 0
    // gives 1.
    diag_kv_u64(out, "loads_allowed", (frozen || resim) ? 0 : 1);
    diag_kv_u64(out, "active", uint64_t(active));
    diag_kv_u64(out, "valid_count", uint64_t(valid));
    diag_kv_u64(out, "registered", uint64_t(registered));
    diag_kv_u64(out, "regions_checked", uint64_t(checked));
    diag_kv_hex32(out, "last_crc", last_crc);
    diag_kv_u64(out, "last_file_found", uint64_t(file_found));
    diag_kv_u64(out, "loads", uint64_t(libraries));
    diag_kv_u64(out, "invalidations", invalidations);
    diag_kv_u64(out, "revalidations", revalidations);
    diag_kv_u64(out, "stale_blocked", stale);
    diag_kv_u64(out, "disp_native", native);
    diag_kv_u64(out, "disp_interp", interp);
    out.str("},\n");
    // Their writers format with the C library: not inside a signal handler.
    if (!in_signal) {
        embed(out, nullptr, s_embed_re954, sizeof s_embed_re954, dirty_ram_re954_json);
        embed(out, "xprobe", s_embed_xprobe, sizeof s_embed_xprobe, dirty_ram_xprobe_json);
    }
}

void game_started()
{
    cdrom_notify_game_started();
}

} // namespace

void diag_connect_runtime()
{
    g_diag_hooks.game_text_native_ok = psx_game_text_native_ok;
    g_diag_hooks.on_game_started = game_started;
    g_diag_hooks.overlay_load_in_progress = overlay_loader_get_inprogress;
    g_diag_hooks.interpreter_active = dirty_ram_interp_is_active;
    g_diag_hooks.autocompile_degraded_reason = autocompile_degraded_reason;
    g_diag_hooks.report_members = report_members;
    // Addresses, not values: the readers see each counter as it stands when they look, without a
    // call into the interpreter.
    g_diag_hooks.dirty_insns = &g_dirty_ram_insns_run;
    g_diag_hooks.dirty_blocks = &g_dirty_ram_blocks_run;
    g_diag_hooks.pump_max_gap = &g_dirty_pump_max_gap_insns;
    g_diag_hooks.pump_count = &g_dirty_pump_count;
}
