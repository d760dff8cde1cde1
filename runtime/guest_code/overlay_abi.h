// The binary interface between the runtime and a native overlay library: a shared object,
// built outside the program from captured guest code, that holds one host function per
// guest entry point of a captured region. The runtime maps it, checks it, hands it the
// services table below through its `overlay_init` export and then calls its entries like
// translated functions.
//
// A library imports nothing from the program (the executable exports no symbols): every
// runtime function and variable it needs is a slot of the services table, or the one
// address handed to `overlay_bind_store_pc`. Libraries are built with hidden visibility
// (only the exports below are visible), -Bsymbolic and -z defs. This header is all a
// library's source needs besides the CPU context.
//
// Exports (C names, looked up with dlsym):
//   u32  overlay_abi()                  must return kOverlayAbiVersion
//   u64  overlay_pair_id()              optional: must equal the manifest's P line
//   void overlay_init(const OverlayServices*)   once per load, before any entry runs
//   void overlay_bind_store_pc(u32*)    optional: called right after overlay_init with the
//                                       address of the runtime's last-store pc, which the
//                                       library's code writes before every guest store as
//                                       translated code does
//   void overlay_flush_cycles()         charges the cycles the library counted but has not
//                                       charged yet; the runtime calls it around every
//                                       native call and before any long jump out of it
//   void func_XXXXXXXX(CPUState*)       one per manifest entry: eight upper-case hex
//                                       digits of the entry's KSEG0 address
//
// An entry follows the translated-code contract: cycles charged (every counted cycle
// before a load or store that reaches a device), guest memory reached through the
// context's handlers and the load services, interrupts checked at block ends through the
// services, and on return the next guest pc in the pc slot. On entry the pc
// slot holds 0 for a call at the function's entry, or the guest pc of the resume point
// the call enters at. A pc slot that is neither 0 nor one of the function's own resume
// points must be refused through `native_bad_entry` before anything in the context or in
// guest memory changes: the interpreter then runs the code from that pc.
#pragma once

#include "runtime/machine/cpu_state.h"

// What `overlay_abi` must return; also part of the preflight marker's name.
inline constexpr u32 kOverlayAbiVersion = 21;
// The architecture component of the cache directories.
inline constexpr const char kOverlayArchTag[] = "linux-x64";
// The identity of the generator the cache directories are named after (the
// "cg<version>_<tag>_gc<config hash>_f<flags>" component).
inline constexpr u32 kOverlayCodegenVersion = 2;
inline constexpr u32 kOverlayGeneratorTag = 0x445A4F31;  // "DZO1"
inline constexpr u32 kOverlayCodegenFlags = 0;
// File names: library, manifest and BIOS-resident marker share the stem.
inline constexpr const char kOverlayLibrarySuffix[] = ".so";
inline constexpr const char kOverlayManifestSuffix[] = ".ranges";
inline constexpr const char kOverlayResidentSuffix[] = ".resident";
inline constexpr const char kOverlayResidentMarker[] = "durezavor bios resident shard v1";

// The PGXP hooks for native code, after the instruction (runtime/gpu/pgxp.h).
struct OverlayPgxpHooks {
    void (*load)(CPUState* ctx, u32 instruction, u32 address, u32 value);
    void (*store)(CPUState* ctx, u32 instruction, u32 address, u32 value);
    void (*alu)(CPUState* ctx, u32 instruction, u32 result, u32 operand1, u32 operand2);
    void (*muldiv)(CPUState* ctx, u32 instruction, u32 hi, u32 lo);
    void (*cop2)(CPUState* ctx, u32 instruction, u32 value, u32 address);
};

// The services table: 44 pointer-sized slots in a fixed order, filled once by the loader
// and shared by every library. Each function slot is the runtime function of that name,
// called with its own arguments.
struct OverlayServices {
    // 0: a guest call the library does not resolve itself; comes back when the callee
    // returns to return_pc with the stack pointer unchanged (or a call bail is set).
    void (*dispatch_call)(CPUState* ctx, u32 target, u32 return_pc);
    // 1-2: the interrupt check, and the check at a block end with its successor.
    void (*check_interrupts)(CPUState* ctx);
    void (*check_interrupts_at)(CPUState* ctx, u32 pc);
    // 3: charge cycles to the guest clock.
    void (*advance_cycles)(u32 cycles);
    // 4-6: a GTE command, the SYSCALL trap (nonzero when the pc slot holds where to go
    // on), an entry the generator could not translate.
    void (*gte_execute)(CPUState* ctx, u32 command);
    i32 (*syscall)(CPUState* ctx);
    void (*unknown_dispatch)(CPUState* ctx, u32 address, u32 physical);
    const void* reserved7;
    // 8: the kernel restored a saved context inside an exception (does not return then).
    int (*restore_state_escape)();
    // 9-11: a nested guest call must unwind; bail bookkeeping.
    i32* call_bail;
    u64* bail_first;
    u64* bail_resolved;
    // 12-15: widescreen fix-ups.
    int (*ws_backdrop_x)(int x);
    int (*ws_x_margin)();
    void (*ws_sprite_tag)(CPUState* ctx);
    u32 (*ws_backdrop_value)(u32 base, int wide_side, i32 amount);
    // 16: the library refuses the current call (see above); owner is the library's own
    // tag, kept for the diagnostics.
    void (*native_bad_entry)(CPUState* ctx, u32 owner, u32 pc);
    // 17-20: timed loads (rt: destination register, mask: source registers).
    u32 (*load_word_slow)(CPUState* ctx, u32 address, u32 rt, u32 mask);
    u32 (*load_half_slow)(CPUState* ctx, u32 address, u32 rt, u32 mask);
    u32 (*load_byte)(CPUState* ctx, u32 address, u32 rt, u32 mask);
    u32 (*lwc2_read)(CPUState* ctx, u32 address);
    // 21: instruction-cache fetch timing of one instruction.
    void (*icache_fetch)(CPUState* ctx, u32 address);
    // 22-27: multiply/divide and GTE latencies.
    void (*muldiv_set)(CPUState* ctx, u32 latency);
    void (*muldiv_stall)(CPUState* ctx);
    u32 (*mult_latency_s)(u32 rs);
    u32 (*mult_latency_u)(u32 rs);
    void (*gte_stall)(CPUState* ctx);
    void (*gte_read)(CPUState* ctx, u32 rt);
    // 28: precise time slicing at a block start (1: leave, the pc slot says where to).
    int (*slice_block)(CPUState* ctx, u32 block_pc, u32 block_instructions, int force);
    // 29-32: GTE register transfers.
    u32 (*gte_read_data)(const CPUState* ctx, u32 reg);
    u32 (*gte_read_ctrl)(const CPUState* ctx, u32 reg);
    void (*gte_write_data)(CPUState* ctx, u32 reg, u32 value);
    void (*gte_write_ctrl)(CPUState* ctx, u32 reg, u32 value);
    // 33: RFE inside a handler arms the escape; returns the in-exception flag.
    u32 (*rfe_mark_escape)();
    // 34-41: widescreen fix-ups.
    int (*ws_player_x_bound)(int value);
    void (*gte_precision_store_word)(u32 address, u32 reg);
    int (*ws_depth_bound)(i32 z);
    int (*ws_plane_nx)(int nx);
    int (*ws_xclip_bound)(int bound);
    int (*ws_cull_keep_result)(int vanilla, int configured);
    int (*ws_aspect_cone_result)(u32 pc, int vanilla, u32 obj, int x, int z, int y);
    u32 (*ws_angle_widen)(u32 angle);
    // 42: the PGXP hooks.
    const OverlayPgxpHooks* pgxp;
    const void* reserved43;
};

inline constexpr int kOverlayServiceSlots = 44;
static_assert(sizeof(OverlayServices) == kOverlayServiceSlots * sizeof(void*));
static_assert(offsetof(OverlayServices, reserved7) == 7 * sizeof(void*));
static_assert(offsetof(OverlayServices, native_bad_entry) == 16 * sizeof(void*));
static_assert(offsetof(OverlayServices, icache_fetch) == 21 * sizeof(void*));
static_assert(offsetof(OverlayServices, slice_block) == 28 * sizeof(void*));
static_assert(offsetof(OverlayServices, rfe_mark_escape) == 33 * sizeof(void*));
static_assert(offsetof(OverlayServices, ws_angle_widen) == 41 * sizeof(void*));
static_assert(offsetof(OverlayServices, reserved43) == 43 * sizeof(void*));

// The exports' types.
using OverlayAbiFn = u32 (*)();
using OverlayPairIdFn = u64 (*)();
using OverlayInitFn = void (*)(const OverlayServices* services);
using OverlayBindStorePcFn = void (*)(u32* last_store_pc);
using OverlayFlushFn = void (*)();
using OverlayEntryFn = void (*)(CPUState* ctx);

// How a library's source marks its exports.
#define OVERLAY_EXPORT extern "C" __attribute__((visibility("default")))
