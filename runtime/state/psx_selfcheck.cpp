/*
 * Runs as a state machine stepped at frame boundaries. psx_selfcheck_finish_frame counts the
 * boundary and acts on s_phase: 0 off, 1 waiting for the next window, 2 armed for a snapshot, 3
 * recording, 4 waiting to restore, 5 replaying. Two steps happen outside it: psx_selfcheck_poll
 * takes the snapshot, and psx_selfcheck_flush_load rewinds to it. After a pass the phase goes back
 * to 4 for another rewind, until the third counted pass lets finish_window print the verdict and
 * return to phase 1. psx_selfcheck_init has to run first, as phase 0 turns the other steps into
 * no-ops.
 */
#include "runtime/state/psx_selfcheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/core/traps.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/sio/pad.h"
#include "runtime/sound/spu.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/part_digests.h"
#include "runtime/state/savestate.h"
#include "runtime/state/state_services.h"
#include "runtime/diag/trace/diag_entries.h"

namespace {

// Size of the per-frame arrays. read_settings clamps the span to it, so a frame index below s_span
// stays inside them.
constexpr int kMaxSpan = 120;
constexpr int kPorts = 8;

struct PadSample {
    uint16_t buttons;
    uint8_t sticks[4];
    uint8_t analog;
    uint8_t present;
};

// What a frame is judged by. The pads are input for the replay and take no part in
// compare_records; the rest are digests, so a difference names a part of the machine but not an
// address.
struct FrameRecord {
    PadSample pads[kPorts];
    StateCoreParts core;
    uint32_t av, aux, cd, spad, dma;
    StateSioParts sio;
};

// Single-bit masks for mashing, with 1 meaning pressed; psx_selfcheck_mash_override inverts the
// combined result. Bit 0x0008 is not in the table and gets a draw of its own there.
const uint16_t sc_mash_bits[12] = {0x0010, 0x0040, 0x0080, 0x0020, 0x1000, 0x2000,
                                   0x4000, 0x8000, 0x0400, 0x0800, 0x0100, 0x0200};

// Settings.
uint32_t s_interval = 600, s_span = 32, s_prime = 1, s_mash_rate = 75;
int s_fault = 0, s_mash = 0;
uint32_t s_mash_rng = 0xC0FFEE;

// The query functions further down test ranges of this number, so a new phase has to fit their
// ranges as well.
int s_phase = 0;
CPUState* s_cpu = nullptr;
uint32_t s_bios_checksum = 0, s_entry_pc = 0;
uint32_t s_boundary = 0, s_next_window = 900, s_window_no = 0, s_arm_deadline = 0;
// Owned here and released with free(). One blob serves all the restores of a window, so it is kept
// until end_window.
uint8_t* s_blob = nullptr;
size_t s_blob_len = 0;
uint32_t s_snap_boundary = 0, s_snap_csv = 0;
uint64_t s_snap_host_frame = 0;
PadSample s_staged[kPorts];
// s_rec is the original run. s_r1 and the other s_r1_ arrays hold the reference pass: pass 1 until
// pass 2 has been compared with it, then pass 2.
FrameRecord s_rec[kMaxSpan], s_r1[kMaxSpan];
uint32_t s_r1_gpr[kMaxSpan][32];
uint64_t s_r1_cyc[kMaxSpan];
uint32_t s_r1_csv[kMaxSpan], s_r1_pc[kMaxSpan];
int s_pass = 0;
uint32_t s_prime_left = 0;
// Non-zero while the replays are warm-up passes, which s_pass does not count.
int s_warming = 0;
uint32_t s_replay_idx = 0;
uint32_t s_mismatches = 0, s_first_bad_idx = 0, s_cold_mismatches = 0, s_cold_first_idx = 0;
uint32_t s_drift = 0, s_drift_first_idx = 0;
char s_drift_parts[128] = {};
// The state straight after the first counted restore, before a frame has run. Later restores are
// held against it, which tells a restore that differs from a replay that drifts.
FrameRecord s_post_load_r1;
int s_post_load_r1_valid = 0;
uint32_t s_post_load_r1_gpr[32];
uint32_t s_post_load_r1_pc = 0;
uint64_t s_post_load_r1_cyc = 0, s_post_load_r1_host_frame = 0;
uint32_t s_windows_pass = 0, s_windows_fail = 0;
int s_load_after_present = 0;
uint16_t s_mash_word = 0xFFFF;
int s_mash_hold_left = 0;
// -1 matches no boundary, so the first call draws a word; 64 bits keep it apart from any 32-bit
// boundary value.
int64_t s_mash_latched_boundary = -1;
uint32_t s_mash_edges = 0;

// Adds the prefix but no newline; finish_window relies on that to append to its line.
void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::fputs("durezavor: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fflush(stderr);
}

// An unsigned decimal setting, or false when unset or empty.
bool env_number(const char* name, unsigned long& out)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return false;
    // Text that does not start with a number gives 0, so an interval of "abc" ends up as 120; "-1"
    // converts to the largest value and ends up as 1000000.
    out = std::strtoul(v, nullptr, 10);
    return true;
}

// Each setting returns to its default before the environment is read, so a second init inherits
// nothing from the first. The clamps work on the unsigned long, before the cast to 32 bits, so an
// oversized value stops at its limit instead of wrapping.
void read_settings()
{
    unsigned long v = 0;
    s_interval = 600;
    if (env_number("PSX_RB_SELFCHECK_INTERVAL", v))
        s_interval = uint32_t(v < 120 ? 120 : v > 1000000 ? 1000000 : v);
    s_span = 32;
    if (env_number("PSX_RB_SELFCHECK_SPAN", v))
        s_span = uint32_t(v < 4 ? 4 : v > kMaxSpan ? kMaxSpan : v);
    s_fault = env_number("PSX_RB_SELFCHECK_FAULT", v) && v != 0 ? 1 : 0;
    s_prime = 1;
    if (env_number("PSX_RB_SELFCHECK_PRIME", v))
        s_prime = uint32_t(v > 4 ? 4 : v);
    s_mash = env_number("PSX_RB_SELFCHECK_MASH", v) && v != 0 ? 1 : 0;
    s_mash_rate = 75;
    if (env_number("PSX_RB_SELFCHECK_MASH_RATE", v))
        s_mash_rate = uint32_t(v < 1 ? 1 : v > 100 ? 100 : v);
    // 12648430 is 0xC0FFEE, the same value as the initializer. A seed of 0 becomes 1, because zero
    // is a fixed point of the shifts in mash_next.
    s_mash_rng = 12648430;
    if (env_number("PSX_RB_SELFCHECK_MASH_SEED", v))
        s_mash_rng = v == 0 ? 1 : uint32_t(v);
}

// The first character decides: "0" and "01" mean off, while other non-empty text, "no" included,
// means on.
bool switched_on()
{
    const char* v = std::getenv("PSX_RB_SELFCHECK");
    return v && *v && v[0] != '0';
}

void release_blob()
{
    std::free(s_blob);
    s_blob = nullptr;
    s_blob_len = 0;
}

// Common exit of finished and aborted windows. The next one is due a full interval after this end,
// not after this start: with an interval of 600, a window that ends at boundary 1040 is followed
// by one at 1640 or later.
void end_window()
{
    release_blob();
    overlay_loader_set_load_freeze(0);
    s_load_after_present = 0;
    s_phase = 1;
    s_next_window = s_boundary + s_interval;
}

// Leaves the pass and fail counts alone, so an aborted window is neither.
void abort_window(const char* reason)
{
    say("selfcheck win#%u aborted (%s)\n", s_window_no, reason);
    s_warming = 0;
    end_window();
}

// Does not touch r.pads; the callers copy those in themselves.
void capture_record(FrameRecord& r)
{
    if (s_cpu) {
        // The digest is taken of a copy with pc zeroed, so two runs that stop at different
        // instructions but agree otherwise still match. The raw pc is printed separately.
        CPUState copy = *s_cpu;
        copy.pc = 0;
        state_core_digest_parts(&copy, &r.core);
    } else {
        r.core = StateCoreParts{};
    }
    r.av = state_av_digest();
    r.aux = state_aux_digest();
    r.cd = state_cdrom_digest();
    r.spad = state_spad_digest();
    r.dma = state_dma_digest();
    state_sio_digest_parts(&r.sio);
}

// Returns how many parts differ and joins their names, as in "ram,sioT" for two. core.total and
// the pads are left out. All fourteen names with their commas take 60 characters, which fits the
// 128-byte buffers the callers pass.
int compare_records(const FrameRecord& a, const FrameRecord& b, char* names, size_t size)
{
    const struct {
        const char* name;
        uint32_t x, y;
    } fields[] = {
        {"cpu", a.core.cpu, b.core.cpu},     {"clk", a.core.clk, b.core.clk},       {"tim", a.core.tim, b.core.tim},
        {"ram", a.core.ram, b.core.ram},     {"dirty", a.core.dirty, b.core.dirty}, {"av", a.av, b.av},
        {"aux", a.aux, b.aux},               {"cd", a.cd, b.cd},                    {"spad", a.spad, b.spad},
        {"dma", a.dma, b.dma},               {"sioR", a.sio.part[0], b.sio.part[0]},
        {"sioP", a.sio.part[1], b.sio.part[1]}, {"sioM", a.sio.part[2], b.sio.part[2]},
        {"sioT", a.sio.part[3], b.sio.part[3]},
    };
    int n = 0;
    if (names && size)
        names[0] = '\0';
    for (const auto& f : fields) {
        if (f.x == f.y)
            continue;
        if (names && size) {
            const size_t used = std::strlen(names);
            std::snprintf(names + used, size - used, "%s%s", n ? "," : "", f.name);
        }
        ++n;
    }
    return n;
}

void dump_registers(const char* tag, const uint32_t* saved)
{
    char text[512] = {};
    int n = 0;
    bool more = false;
    for (int r = 0; r < 32 && s_cpu; ++r) {
        if (saved[r] == s_cpu->gpr[r])
            continue;
        // Twelve entries of at most 22 characters make 264, well within the 512-byte text; further
        // differences show up as " ...".
        if (n == 12) {
            more = true;
            break;
        }
        const size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, "%sr%d=%08x/%08x", n ? " " : "", r, saved[r], s_cpu->gpr[r]);
        ++n;
    }
    say("selfcheck %s gpr_diff n=%d %s%s\n", tag, n, n ? text : "(none)", more ? " ..." : "");
}

// Asks for a rewind instead of doing it. psx_selfcheck_flush_load acts on the flag, and
// psx_selfcheck_finish_frame aborts the window when the deadline passes first.
void wait_for_restore()
{
    s_phase = 4;
    s_load_after_present = 1;
    s_arm_deadline = s_boundary + 10;
}

// Rewinds the machine to the snapshot and starts one pass, warm-up or counted. The blob is loaded
// first, then the clocks and counters around it are brought into line, then the pass bookkeeping
// is set, and the resume comes last.
void restore(const char* via)
{
    s_load_after_present = 0;
    u64 kb[6] = {};  // body count, found clean, found changed, ...
    psx_kernel_bless_stats(kb);
    // Printed before the load, so the line shows what the preceding run left behind and can be
    // compared between passes.
    say("selfcheck win#%u load ambient pre pass=%d via=%s dirty_resume=%08x irq_resume=%08x irq_chk_pc=%08x "
        "irq_chk_cyc=%llu tot_chk=%llu fast_m=%u code_gen=%u stores=%llu irqctx=%llu ls_sup=%d ls_mode=%d "
        "idle_skip=%d ovl=%d txt_div=%u kb_clean=%llu kb_mism=%llu\n",
        s_window_no, s_warming ? 0 : s_pass + 1, via, g_dirty_safe_resume_pc, psx_compiled_irq_resume_pc(),
        psx_last_irq_check_pc(), static_cast<unsigned long long>(psx_last_irq_check_cycle()),
        static_cast<unsigned long long>(psx_interrupt_total_checks()), unsigned(psx_interrupt_fast_maintenance()),
        g_dirty_ram_code_gen, static_cast<unsigned long long>(g_guest_store_count),
        static_cast<unsigned long long>(g_irqctx_ring.sequence()), g_ls_suppress_record, g_ls_mode,
        g_idle_skip_enabled, overlay_loader_registered_count(), dirty_ram_text_diverged_pages(),
        static_cast<unsigned long long>(kb[1]), static_cast<unsigned long long>(kb[2]));
    CPUState* ctx = s_cpu;
    if (!boot_state_load_buffer(s_blob, s_blob_len, s_bios_checksum, s_entry_pc, ctx)) {
        abort_window("snap load failed");
        return;
    }
    psx_cycles_resync_after_restore(ctx);
    interrupts_resync_after_restore();
    // The position within the frame and the frame number come from the values take_snapshot kept
    // beside the blob, so that the passes start from the same point of the same frame.
    interrupts_set_cycles_since_vblank(s_snap_csv);
    s_frame_count = s_snap_host_frame;
    overlay_loader_clear_lazy_miss();
    spu_cd_audio_reset();
    g_state_frontend.psx_frontend_on_rb_snap_loaded();
    psx_vblank_release_present_flush_guard();
    psx_vblank_clear_deferred_present();
    s_replay_idx = 0;
    if (s_warming) {
        s_phase = 5;
        say("selfcheck win#%u ambient-prime begin pc=0x%08x span=%u via=%s\n", s_window_no, ctx->pc, s_span, via);
    } else {
        // First counted pass of the window: the tallies of the previous window are dropped here,
        // since end_window leaves them standing.
        if (s_pass == 0) {
            s_mismatches = s_first_bad_idx = s_cold_mismatches = s_cold_first_idx = 0;
            s_drift = s_drift_first_idx = 0;
            s_drift_parts[0] = '\0';
            s_post_load_r1_valid = 0;
        }
        ++s_pass;
        s_phase = 5;
        FrameRecord now{};
        capture_record(now);
        const int ovl = overlay_loader_registered_count(), freeze = overlay_loader_load_frozen();
        if (s_pass == 1) {
            s_post_load_r1 = now;
            s_post_load_r1_valid = 1;
            std::memcpy(s_post_load_r1_gpr, ctx->gpr, sizeof s_post_load_r1_gpr);
            s_post_load_r1_pc = ctx->pc;
            s_post_load_r1_cyc = psx_cycle_count;
            s_post_load_r1_host_frame = s_frame_count;
            say("selfcheck win#%u replay#1 begin pc=0x%08x span=%u post_load core=%08x ram=%08x cpu=%08x clk=%08x "
                "cyc=%llu host_f=%llu ovl=%d freeze=%d\n",
                s_window_no, ctx->pc, s_span, now.core.total, now.core.ram, now.core.cpu, now.core.clk,
                static_cast<unsigned long long>(psx_cycle_count), static_cast<unsigned long long>(s_frame_count), ovl,
                freeze);
        } else if (s_post_load_r1_valid) {
            char parts[128];
            const int diff = compare_records(s_post_load_r1, now, parts, sizeof parts);
            const FrameRecord& b = s_post_load_r1;
            say("selfcheck win#%u replay#%d begin pc=0x%08x span=%u post_load %s parts=%s core=%08x/%08x "
                "ram=%08x/%08x cpu=%08x/%08x clk=%08x/%08x cyc=%llu/%llu host_f=%llu/%llu ovl=%d freeze=%d\n",
                s_window_no, s_pass, ctx->pc, s_span, diff ? "MISMATCH" : "MATCH", diff ? parts : "-", b.core.total,
                now.core.total, b.core.ram, now.core.ram, b.core.cpu, now.core.cpu, b.core.clk, now.core.clk,
                static_cast<unsigned long long>(s_post_load_r1_cyc), static_cast<unsigned long long>(psx_cycle_count),
                static_cast<unsigned long long>(s_post_load_r1_host_frame),
                static_cast<unsigned long long>(s_frame_count), ovl, freeze);
            char tag[48];
            if (diff) {
                std::snprintf(tag, sizeof tag, "win#%u post_load", s_window_no);
                dump_registers(tag, s_post_load_r1_gpr);
            } else if (std::memcmp(s_post_load_r1_gpr, ctx->gpr, sizeof s_post_load_r1_gpr) != 0) {
                std::snprintf(tag, sizeof tag, "win#%u post_load_gpr", s_window_no);
                dump_registers(tag, s_post_load_r1_gpr);
            }
            if (ctx->pc != s_post_load_r1_pc)
                say("selfcheck win#%u post_load PC 0x%08x vs 0x%08x\n", s_window_no, s_post_load_r1_pc, ctx->pc);
        }
    }
    // Must stay last: phase, pass and replay index have to be in place before the guest runs on,
    // as the next finished frame goes to resimulate_frame.
    psx_scheduler_resume_at(ctx->pc);
}

// Beyond being dispatchable and word-aligned, the address must lie in a permitted range.
// 0x80010000 masks to 0x10000 and fits; 0x80000500 masks to 0x500, below 0x1000, and is refused. 0
// is refused the same way, which lets take_snapshot use it for "none found".
bool snapshot_pc_ok(uint32_t pc)
{
    if (!psx_is_dispatchable(pc) || (pc & 3) != 0 || pc == 0x80000000 || pc == 0x80000080 || pc == 0xBFC00180)
        return false;
    // Tested on the unmasked address: masked, 0xBFC00000 would become 0x1FC00000 and fail the
    // upper limit below.
    if (pc >= 0xBFC00000 && pc <= 0xBFCFFFFF)
        return true;
    const uint32_t phys = pc & 0x1FFFFFFF;
    return phys >= 0x1000 && phys <= 0x1FFFFF;
}

void take_snapshot(CPUState* ctx, uint32_t resume_pc)
{
    // In order of preference: the first acceptable address wins, and the log line adds "(picked)"
    // when it is not resume_pc.
    const uint32_t candidates[] = {resume_pc, psx_last_irq_check_pc(), psx_compiled_irq_resume_pc(),
                                   ctx->gpr[kRegRa], ctx->pc};
    uint32_t pc = 0;
    for (uint32_t c : candidates)
        if (snapshot_pc_ok(c)) {
            pc = c;
            break;
        }
    // The phase stays 2, so a later poll tries again until the deadline.
    if (pc == 0)
        return;
    // The chosen pc goes into a copy; the running context keeps its own.
    CPUState copy = *ctx;
    copy.pc = pc;
    release_blob();
    if (!boot_state_save_buffer_raw(&copy, s_bios_checksum, s_entry_pc, &s_blob, &s_blob_len)) {
        abort_window("snap save failed");
        return;
    }
    // The frame now under way is the first of the span: it ends at s_snap_boundary + 1 and becomes
    // record 0.
    s_snap_boundary = s_boundary;
    s_snap_csv = interrupts_get_cycles_since_vblank();
    s_snap_host_frame = s_frame_count;
    s_phase = 3;
    say("selfcheck win#%u snap boundary=%u pc=0x%08x bytes=%zu span=%u csv=%u host_f=%llu%s\n", s_window_no,
        s_boundary, pc, s_blob_len, s_span, s_snap_csv, static_cast<unsigned long long>(s_snap_host_frame),
        pc != resume_pc ? " (picked)" : "");
}

// Puts back the input that psx_selfcheck_note_pad stored for one frame. A port without a note in
// that frame keeps its present state.
void apply_recorded_pads(const FrameRecord& r)
{
    for (int port = 0; port < kPorts; ++port) {
        const PadSample& p = r.pads[port];
        if (!p.present)
            continue;
        if (sio_pad_on_multitap(port))
            sio_set_pad_config_capable(port, 0);
        sio_set_pad_state_slot(port, p.buttons);
        sio_set_pad_sticks(port, p.sticks[0], p.sticks[1], p.sticks[2], p.sticks[3]);
        sio_request_pad_type(port, p.analog ? 1 : 0);
    }
}

// The verdict rests on s_mismatches alone. Cold mismatches and drift from the recording are
// printed but do not fail a window.
void finish_window()
{
    char drift[300];
    if (s_drift)
        std::snprintf(drift, sizeof drift, "restore-drift %u/%u (first idx=%u parts=%s)", s_drift, s_span,
                      s_drift_first_idx, s_drift_parts);
    else
        std::snprintf(drift, sizeof drift, "restore-drift 0/%u", s_span);
    if (s_mismatches == 0) {
        ++s_windows_pass;
        say("selfcheck win#%u PASS warm-resim(#2vs#3) %u/%u; cold(#1vs#2) mismatched=%u/%u; %s (pass=%u fail=%u)",
            s_window_no, s_span, s_span, s_cold_mismatches, s_span, drift, s_windows_pass, s_windows_fail);
    } else {
        ++s_windows_fail;
        say("selfcheck win#%u FAIL warm-resim(#2vs#3) mismatched=%u/%u first_idx=%u; cold(#1vs#2) mismatched=%u/%u "
            "first_idx=%u; %s (pass=%u fail=%u)",
            s_window_no, s_mismatches, s_span, s_first_bad_idx, s_cold_mismatches, s_span, s_cold_first_idx, drift,
            s_windows_pass, s_windows_fail);
    }
    // Written with plain fprintf because say would put its prefix in the middle of the line.
    if (s_mash)
        std::fprintf(stderr, " mash_edges=%u", s_mash_edges);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    end_window();
}

// Handles the end of one replayed frame: feeds in the recorded pads, digests the state and
// compares it by pass, 1 with the recording, 2 with pass 1, 3 with pass 2. After s_span frames it
// asks for another rewind or ends the window.
void resimulate_frame()
{
    if (savestate_pending()) {
        abort_window("user savestate during replay");
        return;
    }
    const uint32_t i = s_replay_idx;
    // Pads before digest, the same order as in the recording, where the notes for a frame precede
    // its digest.
    apply_recorded_pads(s_rec[i]);
    FrameRecord live{};
    capture_record(live);
    std::memcpy(live.pads, s_rec[i].pads, sizeof live.pads);
    if (s_warming) {
        if (++s_replay_idx < s_span)
            return;
        // With s_prime at 2, the first pass leaves 1 and repeats; the second clears s_warming, and
        // the next restore becomes counted pass 1.
        if (s_prime_left > 1) {
            --s_prime_left;
            say("selfcheck win#%u ambient-prime pass done (%u left)\n", s_window_no, s_prime_left);
        } else {
            s_prime_left = 0;
            say("selfcheck win#%u ambient-prime done \xE2\x80\x94 starting counted resims\n", s_window_no);
            s_warming = 0;
            s_pass = 0;
        }
        wait_for_restore();
        return;
    }
    char parts[128];
    const uint32_t pc = s_cpu ? s_cpu->pc : 0;
    auto keep_pass = [&] {
        s_r1[i] = live;
        if (s_cpu)
            std::memcpy(s_r1_gpr[i], s_cpu->gpr, sizeof s_r1_gpr[i]);
        s_r1_cyc[i] = psx_cycle_count;
        s_r1_csv[i] = interrupts_get_cycles_since_vblank();
        s_r1_pc[i] = pc;
    };
    if (s_pass == 1) {
        keep_pass();
        if (compare_records(s_rec[i], live, parts, sizeof parts)) {
            // Just the first drifting frame has its index and part names kept; later ones add to
            // the count.
            if (s_drift++ == 0) {
                s_drift_first_idx = i;
                std::snprintf(s_drift_parts, sizeof s_drift_parts, "%s", parts);
            }
        }
    } else if (s_pass == 2) {
        if (compare_records(s_r1[i], live, parts, sizeof parts)) {
            if (s_cold_mismatches++ == 0) {
                s_cold_first_idx = i;
                say("selfcheck win#%u COLD idx=%u parts=%s raw_pc=%08x/%08x\n", s_window_no, i, parts, s_r1_pc[i], pc);
                char tag[48];
                std::snprintf(tag, sizeof tag, "win#%u cold idx=%u", s_window_no, i);
                dump_registers(tag, s_r1_gpr[i]);
                interrupts_log_last_vblank_irqctx(tag);
            }
        }
        // Has to follow the comparison above: stored earlier, pass 2 would be compared with
        // itself. From here on it is the reference for pass 3.
        keep_pass();
    } else if (s_pass == 3) {
        if (compare_records(s_r1[i], live, parts, sizeof parts)) {
            const FrameRecord& a = s_r1[i];
            if (s_mismatches++ == 0)
                s_first_bad_idx = i;
            say("selfcheck win#%u DIVERGE idx=%u parts=%s core=%08x/%08x ram=%08x/%08x cpu=%08x/%08x clk=%08x/%08x "
                "av=%08x/%08x cd=%08x/%08x sioT=%08x/%08x cyc=%llu/%llu d_cyc=%lld csv=%u/%u host_f=%llu "
                "raw_pc=%08x/%08x\n",
                s_window_no, i, parts, a.core.total, live.core.total, a.core.ram, live.core.ram, a.core.cpu,
                live.core.cpu, a.core.clk, live.core.clk, a.av, live.av, a.cd, live.cd, a.sio.part[3],
                live.sio.part[3], static_cast<unsigned long long>(s_r1_cyc[i]),
                static_cast<unsigned long long>(psx_cycle_count),
                static_cast<long long>(psx_cycle_count - s_r1_cyc[i]), s_r1_csv[i],
                interrupts_get_cycles_since_vblank(), static_cast<unsigned long long>(s_frame_count), s_r1_pc[i], pc);
            // Registers are dumped for the first mismatch alone, since the frames after it build
            // on a state that already differs.
            if (s_mismatches == 1) {
                char tag[48];
                std::snprintf(tag, sizeof tag, "win#%u idx=%u", s_window_no, i);
                dump_registers(tag, s_r1_gpr[i]);
                interrupts_log_last_vblank_irqctx(tag);
            }
        }
    }
    if (++s_replay_idx < s_span)
        return;
    if (s_pass == 1) {
        if (s_fault) {
            s_r1[s_span / 2].core.ram ^= 1u;
            say("selfcheck win#%u fault injected idx=%u\n", s_window_no, s_span / 2);
        }
        wait_for_restore();
    } else if (s_pass == 2) {
        wait_for_restore();
    } else {
        finish_window();
    }
}

// One xorshift step. A non-zero state stays non-zero, so the fallback serves a state of 0, which a
// seed of 4294967296 leaves where unsigned long has 64 bits: it passes the zero test and is then
// cut to 0.
uint32_t mash_next()
{
    uint32_t x = s_mash_rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    if (x == 0)
        x = 0xA5A5A5A5u;
    s_mash_rng = x;
    return x;
}

} // namespace

// Keeps the ctx pointer, so the CPU state has to outlive the check. When the setting is off or the
// scheduler is not enabled it returns before touching the phase.
void psx_selfcheck_init(CPUState* ctx, uint32_t bios_checksum, uint32_t entry_pc)
{
    if (!switched_on())
        return;
    if (!psx_hle_scheduler_enabled()) {
        say("selfcheck disabled \xE2\x80\x94 requires the HLE scheduler (rewind longjmp)\n");
        return;
    }
    s_cpu = ctx;
    s_bios_checksum = bios_checksum;
    s_entry_pc = entry_pc;
    read_settings();
    s_mash_word = 0xFFFF;
    s_mash_hold_left = 0;
    s_mash_latched_boundary = -1;
    s_mash_edges = 0;
    s_phase = 1;
    s_next_window = 900;
    if (g_idle_skip_enabled > 0) {
        psx_set_idle_skip_enabled(0);
        say("selfcheck \xE2\x80\x94 idle_skip forced off\n");
    } else {
        // Unread (-1) would be read as on later: the check needs it off for good.
        psx_set_idle_skip_enabled(0);
    }
    say("selfcheck enabled interval=%u span=%u fault=%d prime=%u mash=%d rate=%u seed=%u\n", s_interval, s_span,
        s_fault, s_prime, s_mash, s_mash_rate, s_mash_rng);
}

int32_t psx_selfcheck_enabled()
{
    return s_phase != 0 ? 1 : 0;
}

// Starts at arming, one phase before the two queries below, which begin with the recording.
int psx_selfcheck_defer_present()
{
    return s_phase >= 2 && s_phase <= 5 ? 1 : 0;
}

int psx_selfcheck_resim_active()
{
    return s_phase >= 3 && s_phase <= 5 ? 1 : 0;
}

int psx_selfcheck_input_locked()
{
    return s_phase >= 3 && s_phase <= 5 ? 1 : 0;
}

// Leaves out phase 3, where live input is still being noted for the record.
int psx_selfcheck_replay_input()
{
    return s_phase >= 4 && s_phase <= 5 ? 1 : 0;
}

// Phase 2 counts too: the snapshot may be taken later in the same frame as the note, and that
// frame becomes record 0.
void psx_selfcheck_note_pad(int port, uint16_t buttons, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, int analog)
{
    if (s_phase < 2 || s_phase > 3 || port < 0 || port >= kPorts)
        return;
    s_staged[port] = PadSample{buttons, {lx, ly, rx, ry}, uint8_t(analog ? 1 : 0), 1};
}

// Returns 1 with a replacement pad word, or 0 when the caller's own input stands. Waiting to
// restore and replaying are excluded, so those phases draw nothing from the generator.
int psx_selfcheck_mash_override(uint16_t* word)
{
    if (!s_mash || s_phase == 0 || s_phase == 4 || s_phase == 5 || !word)
        return 0;
    // One draw per boundary: further calls within a frame get the same word, however many ports
    // ask.
    if (int64_t(s_boundary) != s_mash_latched_boundary) {
        s_mash_latched_boundary = s_boundary;
        const uint16_t before = s_mash_word;
        if (s_mash_hold_left > 0) {
            --s_mash_hold_left;
        } else if (mash_next() % 100 >= s_mash_rate) {
            s_mash_word = 0xFFFF;
            s_mash_hold_left = int(mash_next() % 3);
        } else {
            // One to three draws in total; a repeated mask merges, so fewer bits may be set.
            const uint32_t n = mash_next() % 3;
            uint16_t bits = sc_mash_bits[mash_next() % 12];
            for (uint32_t k = 0; k < n; ++k)
                bits |= sc_mash_bits[mash_next() % 12];
            if (mash_next() % 100 < 8)
                bits |= 0x08;
            // Masks 0x0010 and 0x0040 give bits 0x0050 and the word 0xFFAF. A press is held for 1
            // to 3 further boundaries, an idle word for 0 to 2.
            s_mash_word = uint16_t(~bits);
            s_mash_hold_left = int(mash_next() % 3 + 1);
        }
        if (s_mash_word != before)
            ++s_mash_edges;
    }
    *word = s_mash_word;
    return 1;
}

// Expected once per frame, because it advances s_boundary, on which spans, deadlines and intervals
// are measured.
void psx_selfcheck_finish_frame(int hold_off)
{
    if (s_phase == 0)
        return;
    // Turns the check off until the next psx_selfcheck_init. end_window is not used, as it would
    // set phase 1 again, so the blob and the freeze are dealt with here.
    if (g_state_frontend.machine_shared()) {
        say("selfcheck off (netplay active)\n");
        release_blob();
        overlay_loader_set_load_freeze(0);
        s_phase = 0;
        return;
    }
    if (s_phase == 5)
        psx_scheduler_top_level_resume_clear();
    ++s_boundary;
    switch (s_phase) {
    case 1:
        // When a window is due but another condition fails, nothing changes and the test is
        // repeated at the next boundary.
        if (s_boundary >= s_next_window && !hold_off && g_diag_entries.fntrace_is_game_started() && !gpu_display_is_depth24() &&
            !savestate_pending()) {
            ++s_window_no;
            std::memset(s_staged, 0, sizeof s_staged);
            // Stays on through recording and replays until end_window lifts it.
            overlay_loader_set_load_freeze(1);
            s_phase = 2;
            // The deadline must be exceeded, not just reached: armed at boundary 900 it is 910,
            // and the abort comes at 911.
            s_arm_deadline = s_boundary + 10;
        }
        break;
    case 2:
        // Drops the notes of a frame that brought no snapshot, so record 0 holds its own frame's
        // input alone.
        std::memset(s_staged, 0, sizeof s_staged);
        if (s_boundary > s_arm_deadline)
            abort_window("no BB-edge save opportunity");
        break;
    case 3: {
        if (savestate_pending()) {
            abort_window("user savestate during record");
            break;
        }
        // With a snapshot at boundary 905 and a span of 32, boundary 906 gives e = 1 and record 0,
        // and 937 gives e = 32 and record 31, the last.
        const uint32_t e = s_boundary - s_snap_boundary;
        if (e >= 1 && e <= s_span) {
            std::memcpy(s_rec[e - 1].pads, s_staged, sizeof s_staged);
            capture_record(s_rec[e - 1]);
        }
        std::memset(s_staged, 0, sizeof s_staged);
        if (e == s_span) {
            // With s_prime at 0 there is no warm-up and the first restore is counted pass 1.
            s_pass = 0;
            s_prime_left = s_prime;
            s_warming = s_prime != 0;
            wait_for_restore();
        }
        break;
    }
    case 4:
        if (s_boundary > s_arm_deadline)
            abort_window("no BB-edge load opportunity");
        break;
    case 5:
        resimulate_frame();
        break;
    default:
        break;
    }
}

// Carries out the rewind that wait_for_restore asked for. In other phases it returns at once, so
// it can be called after any frame.
void psx_selfcheck_flush_load()
{
    if (s_phase != 4 || !s_load_after_present || g_state_frontend.machine_shared())
        return;
    if (!s_cpu) {
        abort_window("load with null cpu");
        return;
    }
    if (!s_blob) {
        abort_window("no snap blob");
        return;
    }
    restore("present");
}

// Offers a point at which the guest can be resumed; resume_pc is the first choice for the
// snapshot's pc.
void psx_selfcheck_poll(CPUState* ctx, uint32_t resume_pc)
{
    if (g_state_frontend.machine_shared())
        return;
    if (s_phase == 2 && ctx) {
        take_snapshot(ctx, resume_pc);
    } else if (s_phase == 4 && !s_load_after_present) {
        if (!s_blob) {
            abort_window("no snap blob");
            return;
        }
        restore("poll");
    }
}

int psx_selfcheck_phase()
{
    return s_phase;
}

uint32_t psx_selfcheck_windows_passed()
{
    return s_windows_pass;
}

uint32_t psx_selfcheck_windows_failed()
{
    return s_windows_fail;
}

// Settings and mash state are not reset here; psx_selfcheck_init sets them again.
void psx_selfcheck_reset_for_tests()
{
    release_blob();
    s_phase = 0;
    s_cpu = nullptr;
    s_boundary = 0;
    s_next_window = 900;
    s_window_no = 0;
    s_windows_pass = s_windows_fail = 0;
    s_load_after_present = 0;
    s_warming = 0;
    s_pass = 0;
}
