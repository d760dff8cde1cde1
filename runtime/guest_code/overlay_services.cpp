// The services table handed to every overlay library, the two services that are the
// loader's own (the guest call from native code and the refusal of a call), and the
// loader's message buffer. The widescreen entries are copied from the engine's hooks record
// when the table is filled (overlay_loader_init, after start-up installed the engine).
#include <cstdarg>
#include <cstdio>

#include "runtime/core/exec_probes.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/core/traps.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/gpu/ws_hooks.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_loader_internal.h"
#include "runtime/guest_code/precise_slice.h"

namespace overlay_detail {

namespace {

char s_last_msg[256] = "";
u64 s_bad_entry_count = 0;
u32 s_bad_entry_owner = 0;
u32 s_bad_entry_pc = 0;

// Filled by position, so the order must follow the fields of OverlayPgxpHooks. The services table
// stores its address, which is why it has static lifetime.
const OverlayPgxpHooks kPgxpHooks = {psx_pgxp_load, psx_pgxp_store, psx_pgxp_alu, psx_pgxp_muldiv, psx_pgxp_cop2};

// The loader's own copies of the per-unit helpers the table hands out.
void advance_cycles_service(u32 cycles)
{
    psx_advance_cycles(cycles);
}

u32 load_byte_service(CPUState* ctx, u32 address, u32 rt, u32 mask)
{
    return psx_cyc_load_byte(ctx, address, rt, mask);
}

} // namespace

// Keeps just the newest message, cut to 255 characters and terminated. The arguments must not
// point into the text from last_msg(), since vsnprintf may not read the buffer it writes.
void loader_log(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(s_last_msg, sizeof s_last_msg, fmt, args);
    va_end(args);
}

// Returns the buffer itself: the text changes with the next loader_log or bad_entry_reset, so copy
// it to keep it.
const char* last_msg()
{
    return s_last_msg;
}

// Also drops the flag in g_loader and empties the message, so these diagnostics start over
// together.
void bad_entry_reset()
{
    s_bad_entry_count = 0;
    s_bad_entry_owner = 0;
    s_bad_entry_pc = 0;
    g_loader.native_bad_entry = 0;
    s_last_msg[0] = '\0';
}

void bad_entry_stats(u32* owner, u32* pc, u64* count)
{
    if (owner)
        *owner = s_bad_entry_owner;
    if (pc)
        *pc = s_bad_entry_pc;
    if (count)
        *count = s_bad_entry_count;
}

// Fills g_loader.callbacks in place, so the pointer from overlay_loader_services stays the same
// and shows the new entries after a refill.
void fill_services_table()
{
    OverlayServices& s = g_loader.callbacks;
    // Cleared first, so a field without an assignment below takes its default and keeps nothing
    // from an earlier fill.
    s = OverlayServices{};
    s.dispatch_call = overlay_dispatch_call_probed;
    s.check_interrupts = overlay_ci_wrapper;
    s.check_interrupts_at = overlay_ci_at_wrapper;
    s.advance_cycles = advance_cycles_service;
    s.gte_execute = gte_execute;
    s.syscall = psx_syscall;
    s.unknown_dispatch = psx_unknown_dispatch;
    s.reserved7 = nullptr;
    s.restore_state_escape = psx_restore_state_escape;
    // These three are addresses of the live globals, so a library that reads through them sees a
    // bail as soon as it is raised. The ws_ entries are copied values instead: a later change in
    // g_ws_hooks shows only after another fill.
    s.call_bail = &g_psx_call_bail;
    s.bail_first = &g_psx_bail_first;
    s.bail_resolved = &g_psx_bail_resolved;
    s.ws_backdrop_x = g_ws_hooks.backdrop_x;
    s.ws_x_margin = g_ws_hooks.x_margin;
    s.ws_sprite_tag = g_ws_hooks.sprite_tag;
    s.ws_backdrop_value = g_ws_hooks.backdrop_value;
    s.native_bad_entry = psx_native_bad_entry;
    s.load_word_slow = psx_cyc_load_word_slow;
    s.load_half_slow = psx_cyc_load_half_slow;
    s.load_byte = load_byte_service;
    s.lwc2_read = psx_cyc_lwc2_read;
    s.icache_fetch = psx_icache_fetch_fn;
    s.muldiv_set = psx_muldiv_set;
    s.muldiv_stall = psx_muldiv_stall;
    s.mult_latency_s = psx_mult_latency_s;
    s.mult_latency_u = psx_mult_latency_u;
    s.gte_stall = psx_gte_stall;
    s.gte_read = psx_gte_read;
    s.slice_block = psx_slice_block_impl;
    s.gte_read_data = gte_read_data;
    s.gte_read_ctrl = gte_read_ctrl;
    s.gte_write_data = gte_write_data;
    s.gte_write_ctrl = gte_write_ctrl;
    s.rfe_mark_escape = psx_rfe_mark_escape;
    s.ws_player_x_bound = g_ws_hooks.player_x_bound;
    s.gte_precision_store_word = gte_precision_store_word;
    s.ws_depth_bound = g_ws_hooks.depth_bound;
    s.ws_plane_nx = g_ws_hooks.plane_nx;
    s.ws_xclip_bound = g_ws_hooks.xclip_bound;
    s.ws_cull_keep_result = g_ws_hooks.cull_keep_result;
    s.ws_aspect_cone_result = g_ws_hooks.aspect_cone_result;
    s.ws_angle_widen = g_ws_hooks.angle_widen;
    s.pgxp = &kPgxpHooks;
    s.reserved43 = nullptr;
}

} // namespace overlay_detail

using namespace overlay_detail;

// Notes the call for the probe before (0) and after (1) the dispatch. The phase is 3 while the
// callee runs and then returns to the value found on entry, which nesting needs: an inner call
// made in phase 3 leaves the outer one in phase 3.
void overlay_dispatch_call_probed(CPUState* ctx, u32 target, u32 return_pc)
{
    dirty_ram_xprobe_call_note(ctx, target, return_pc, 0);
    const i32 phase = g_exec_phase;
    g_exec_phase = 3;
    psx_dispatch_call(ctx, target, return_pc);
    g_exec_phase = phase;
    dirty_ram_xprobe_call_note(ctx, target, return_pc, 1);
}

// Only records: the count grows, owner and pc hold the latest refusal, and native_bad_entry stays
// set in g_loader until something clears it, as bad_entry_reset does.
void psx_native_bad_entry(CPUState*, u32 owner, u32 pc)
{
    ++s_bad_entry_count;
    g_loader.native_bad_entry = 1;
    s_bad_entry_owner = owner;
    s_bad_entry_pc = pc;
}

const OverlayServices* overlay_loader_services()
{
    return &g_loader.callbacks;
}

const char* overlay_loader_arch_abi()
{
    return kOverlayArchTag;
}

const char* overlay_loader_last_msg()
{
    return last_msg();
}

void overlay_loader_bad_entry_stats(u32* owner, u32* pc, u64* count)
{
    bad_entry_stats(owner, pc, count);
}
