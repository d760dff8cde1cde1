/* The overlay library ABI (overlay_abi.h) as plain C, for the library sources the overlay
 * generator writes: the CPU context and the services table with the same layout, field for
 * field, under names of their own. Every offset is pinned here as it is in the C++ headers,
 * and a test compiles both views together and compares them member by member, so the two
 * cannot drift apart. */
#ifndef DUREZAVOR_OVERLAY_ABI_C_H
#define DUREZAVOR_OVERLAY_ABI_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* C++ has no _Static_assert keyword, and C before C23 has static_assert only as a macro from
   assert.h, so this macro lets the same layout checks compile in either language. */
#define OVL_STATIC_ASSERT(cond, text) static_assert(cond, text)
extern "C" {
#else
#define OVL_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

typedef uint8_t ovl_u8;
typedef uint32_t ovl_u32;
typedef int32_t ovl_i32;
typedef uint64_t ovl_u64;

/* Reads of all three widths share this type, so a byte or halfword also comes back in a 32-bit
   value. */
typedef ovl_u32 (*OvlReadFn)(ovl_u32 address);
typedef void (*OvlWriteFn)(ovl_u32 address, ovl_u32 value);

/* Compiled library code reaches these fields by fixed offset, so their order and widths are the
   contract. Inserting or resizing a field moves everything after it. */
typedef struct OvlCpu {
    ovl_u32 gpr[32];
    ovl_u32 pc;
    ovl_u32 hi;
    ovl_u32 lo;
    ovl_u32 cop0[32];
    ovl_u32 cop2_data[32];
    ovl_u32 cop2_ctrl[32];
    /* cop2_ctrl ends at 396 + 128 = 524, and 8-byte pointer alignment adds four bytes of padding,
       so the handlers start at 528. The six of them take 48 bytes and end at 576. */
    OvlReadFn read_word;
    OvlWriteFn write_word;
    OvlReadFn read_half;
    OvlWriteFn write_half;
    OvlReadFn read_byte;
    OvlWriteFn write_byte;
    ovl_u64 muldiv_ready_cycle;
    ovl_u64 gte_ready_cycle;
    /* The 33 bytes run from 592 to 625 and the three single-byte fields fill 625 to 627, so
       pending_load_latency lands on 628 with no padding. */
    ovl_u8 credit[33];
    ovl_u8 credit_reg;
    ovl_u8 last_load_dest;
    ovl_u8 pending_load_dest;
    ovl_i32 pending_load_latency;
} OvlCpu;

/* The order must match OverlayPgxpHooks. load and store have the same signature, so exchanging
   them would still compile and would call the wrong hook. */
typedef struct OvlPgxpHooks {
    void (*load)(OvlCpu* ctx, ovl_u32 instruction, ovl_u32 address, ovl_u32 value);
    void (*store)(OvlCpu* ctx, ovl_u32 instruction, ovl_u32 address, ovl_u32 value);
    void (*alu)(OvlCpu* ctx, ovl_u32 instruction, ovl_u32 result, ovl_u32 operand1, ovl_u32 operand2);
    void (*muldiv)(OvlCpu* ctx, ovl_u32 instruction, ovl_u32 hi, ovl_u32 lo);
    void (*cop2)(OvlCpu* ctx, ovl_u32 instruction, ovl_u32 value, ovl_u32 address);
} OvlPgxpHooks;

/* A slot is known only by its position, counted from 0. Members must therefore keep the order of
   OverlayServices, even where neighbours share a type and the compiler would accept a swap. */
typedef struct OvlServices {
    void (*dispatch_call)(OvlCpu* ctx, ovl_u32 target, ovl_u32 return_pc);
    void (*check_interrupts)(OvlCpu* ctx);
    void (*check_interrupts_at)(OvlCpu* ctx, ovl_u32 pc);
    void (*advance_cycles)(ovl_u32 cycles);
    void (*gte_execute)(OvlCpu* ctx, ovl_u32 command);
    ovl_i32 (*syscall)(OvlCpu* ctx);
    void (*unknown_dispatch)(OvlCpu* ctx, ovl_u32 address, ovl_u32 physical);
    /* Holds slot 7 so that restore_state_escape stays at slot 8 and the later slots keep their
       numbers. */
    const void* reserved7;
    /* The explicit void matters in C, where empty parentheses before C23 declare a function with
       unspecified parameters and leave calls unchecked. */
    int (*restore_state_escape)(void);
    /* Slots 9 to 11 are addresses of variables, not functions, so the library must dereference
       them to see the current value. */
    ovl_i32* call_bail;
    ovl_u64* bail_first;
    ovl_u64* bail_resolved;
    int (*ws_backdrop_x)(int x);
    int (*ws_x_margin)(void);
    void (*ws_sprite_tag)(OvlCpu* ctx);
    ovl_u32 (*ws_backdrop_value)(ovl_u32 base, int wide_side, ovl_i32 amount);
    void (*native_bad_entry)(OvlCpu* ctx, ovl_u32 owner, ovl_u32 pc);
    ovl_u32 (*load_word_slow)(OvlCpu* ctx, ovl_u32 address, ovl_u32 rt, ovl_u32 mask);
    ovl_u32 (*load_half_slow)(OvlCpu* ctx, ovl_u32 address, ovl_u32 rt, ovl_u32 mask);
    ovl_u32 (*load_byte)(OvlCpu* ctx, ovl_u32 address, ovl_u32 rt, ovl_u32 mask);
    ovl_u32 (*lwc2_read)(OvlCpu* ctx, ovl_u32 address);
    void (*icache_fetch)(OvlCpu* ctx, ovl_u32 address);
    void (*muldiv_set)(OvlCpu* ctx, ovl_u32 latency);
    void (*muldiv_stall)(OvlCpu* ctx);
    ovl_u32 (*mult_latency_s)(ovl_u32 rs);
    ovl_u32 (*mult_latency_u)(ovl_u32 rs);
    void (*gte_stall)(OvlCpu* ctx);
    void (*gte_read)(OvlCpu* ctx, ovl_u32 rt);
    int (*slice_block)(OvlCpu* ctx, ovl_u32 block_pc, ovl_u32 block_instructions, int force);
    ovl_u32 (*gte_read_data)(const OvlCpu* ctx, ovl_u32 reg);
    ovl_u32 (*gte_read_ctrl)(const OvlCpu* ctx, ovl_u32 reg);
    void (*gte_write_data)(OvlCpu* ctx, ovl_u32 reg, ovl_u32 value);
    void (*gte_write_ctrl)(OvlCpu* ctx, ovl_u32 reg, ovl_u32 value);
    ovl_u32 (*rfe_mark_escape)(void);
    int (*ws_player_x_bound)(int value);
    void (*gte_precision_store_word)(ovl_u32 address, ovl_u32 reg);
    int (*ws_depth_bound)(ovl_i32 z);
    int (*ws_plane_nx)(int nx);
    int (*ws_xclip_bound)(int bound);
    int (*ws_cull_keep_result)(int vanilla, int configured);
    int (*ws_aspect_cone_result)(ovl_u32 pc, int vanilla, ovl_u32 obj, int x, int z, int y);
    ovl_u32 (*ws_angle_widen)(ovl_u32 angle);
    /* Slot 42 points to a second table, so the hooks take only one slot here however many there
       are. */
    const OvlPgxpHooks* pgxp;
    const void* reserved43;
} OvlServices;

/* With 4-byte pointers the handlers would take 24 bytes instead of 48, and the offsets after them
   would no longer match. */
OVL_STATIC_ASSERT(sizeof(void*) == 8, "the overlay ABI is defined for 64-bit hosts");
OVL_STATIC_ASSERT(offsetof(OvlCpu, pc) == 128, "pc");
OVL_STATIC_ASSERT(offsetof(OvlCpu, cop0) == 140, "cop0");
OVL_STATIC_ASSERT(offsetof(OvlCpu, cop2_data) == 268, "cop2_data");
OVL_STATIC_ASSERT(offsetof(OvlCpu, cop2_ctrl) == 396, "cop2_ctrl");
OVL_STATIC_ASSERT(offsetof(OvlCpu, read_word) == 528, "read_word");
OVL_STATIC_ASSERT(offsetof(OvlCpu, muldiv_ready_cycle) == 576, "muldiv_ready_cycle");
OVL_STATIC_ASSERT(offsetof(OvlCpu, credit) == 592, "credit");
OVL_STATIC_ASSERT(offsetof(OvlCpu, credit_reg) == 625, "credit_reg");
OVL_STATIC_ASSERT(offsetof(OvlCpu, pending_load_latency) == 628, "pending_load_latency");
OVL_STATIC_ASSERT(sizeof(OvlCpu) == 632, "OvlCpu");
/* The size check catches an added or dropped slot. The offset checks below also catch a slot moved
   across one of the pinned positions, which leaves the size unchanged. */
OVL_STATIC_ASSERT(sizeof(OvlServices) == 44 * sizeof(void*), "OvlServices");
OVL_STATIC_ASSERT(offsetof(OvlServices, native_bad_entry) == 16 * sizeof(void*), "slot 16");
OVL_STATIC_ASSERT(offsetof(OvlServices, icache_fetch) == 21 * sizeof(void*), "slot 21");
OVL_STATIC_ASSERT(offsetof(OvlServices, rfe_mark_escape) == 33 * sizeof(void*), "slot 33");
OVL_STATIC_ASSERT(offsetof(OvlServices, pgxp) == 42 * sizeof(void*), "slot 42");

#ifdef __cplusplus
}
#endif

#endif
