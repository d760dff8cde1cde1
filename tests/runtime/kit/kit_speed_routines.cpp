// The translated bodies of kit_speed_game.s and kit_speed_kernel.s (kit_speed.h), a test
// backend of their own, and the machine both the test and the benchmark run them on.
#include "tests/runtime/kit/kit_speed.h"

#include <cstring>

#include "guest/kit_speed_game.h"
#include "guest/kit_speed_game_desc.h"
#include "guest/kit_speed_game_plain.h"
#include "guest/kit_speed_kernel.h"
#include "guest/kit_speed_kernel_desc.h"
#include "guest/kit_speed_kernel_plain.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/support/core_power_on.h"

using namespace kit;

namespace {
// The shipped BIOS's layout: the kernel copy at RAM 0x500-0x4BA0 from ROM offset 0x1E4D4.
const PsxBiosImage kImage = {0x500, 0x4BA0, 0x1E4D4, 0x30000, 0, 0x80000, 0, 0, "", "KITSPEED", 1, 0x1FC0A500, 0x13D44};

namespace g1 = guest_words;

// Where each copy's words lie (the assembler's symbols), checked against the bodies below.
static_assert(g1::kit_speed_game_strlen == 0x800C4000 && g1::kit_speed_game_wordcopy == 0x800C4020 &&
              g1::kit_speed_game_calls == 0x800C4048 && g1::kit_speed_game_leaf == 0x800C4088 &&
              g1::kit_speed_game_kcalls == 0x800C4094 && g1::kit_speed_game_kcall_stub == 0x800C40E4);
static_assert(g1::kit_speed_game_desc_strlen == 0x800C5000 && g1::kit_speed_game_desc_kcall_stub == 0x800C50E4);
static_assert(g1::kit_speed_kernel_dispatcher == 0x2000 && g1::kit_speed_kernel_service == 0x2020 &&
              g1::kit_speed_kernel_table == 0x2028);
static_assert(g1::kit_speed_kernel_desc_dispatcher == 0x2400 && g1::kit_speed_kernel_desc_table == 0x2428);
} // namespace

PSX_DEFINE_BIOS_BACKEND(KitSpeed, "kit speed", kImage);

// The loops' frame (calls, kcalls): ra and s0 saved, s0 = a0, v1 = 0; and its end, up to
// the jr ra whose delay slot pops it. Both forms of each (macros: they take positions of
// the body they stand in).
#define KIT_SPEED_FRAME_IN                                                                                     \
    OP(addiu, SP, SP, -16);                                                                                    \
    OP(sw, RA, SP, 12);                                                                                        \
    OP(sw, S0, SP, 8);                                                                                         \
    OP(move, S0, A0);                                                                                          \
    OP(move, V1, ZERO);
#define KIT_SPEED_FRAME_OUT                                                                                    \
    OP(move, V0, V1);                                                                                          \
    OP(lw, RA, SP, 12);                                                                                        \
    OP(lw, S0, SP, 8);
#define KIT_SPEED_FRAME_IN_DESCRIBED                                                                           \
    RUN(1);                                                                                                    \
    r[SP] -= 16;                                                                                               \
    STORE32(r[SP] + 12, r[RA]);                                                                                \
    STORE32(r[SP] + 8, r[S0]);                                                                                 \
    RUN(2);                                                                                                    \
    r[S0] = r[A0];                                                                                             \
    r[V1] = 0;
// The last block but its last instruction pair (jr ra and the pop, RUN(2)).
#define KIT_SPEED_FRAME_OUT_DESCRIBED                                                                          \
    RUN(1);                                                                                                    \
    r[V0] = r[V1];                                                                                             \
    r[RA] = LOAD32(r[SP] + 12);                                                                                \
    r[S0] = LOAD32(r[SP] + 8);

// ---- Instruction by instruction, from the words at 0x800C4000 and 0x2000 ----

// strlen
GAME_ROUTINE(800C4000, 8, label(0x800C4004), label(0x800C4018))
{
    ROUTINE_BEGIN
        OP(move, V0, ZERO);
    LABEL(0x800C4004)
        OP(addu, T0, A0, V0);
        OP(lbu, T1, T0, 0);
        OP(nop);
        BRANCH(OP(bne, T1, ZERO), 0x800C4004, OP(addiu, V0, V0, 1));
    LABEL(0x800C4018)
        JR(RA, OP(addiu, V0, V0, -1));
    ROUTINE_END
}

// wordcopy
GAME_ROUTINE(800C4020, 10, label(0x800C4028), label(0x800C4040))
{
    ROUTINE_BEGIN
        BRANCH(OP(beq, A2, ZERO), 0x800C4040, OP(move, V0, A0));
    LABEL(0x800C4028)
        OP(lw, T0, A1, 0);
        OP(addiu, A1, A1, 4);
        OP(addiu, A2, A2, -1);
        OP(sw, T0, V0, 0);
        BRANCH(OP(bne, A2, ZERO), 0x800C4028, OP(addiu, V0, V0, 4));
    LABEL(0x800C4040)
        JR(RA, OP(nop));
    ROUTINE_END
}

// calls
GAME_ROUTINE(800C4048, 16, label(0x800C405C), 0x800C4064, label(0x800C4074))
{
    ROUTINE_BEGIN
        KIT_SPEED_FRAME_IN
    LABEL(0x800C405C)
        JAL(0x800C4088, OP(move, A0, S0));
    RESUME(0x800C4064)
        OP(addu, V1, V1, V0);
        OP(addiu, S0, S0, -1);
        BRANCH(OP(bne, S0, ZERO), 0x800C405C, OP(nop));
    LABEL(0x800C4074)
        KIT_SPEED_FRAME_OUT
        JR(RA, OP(addiu, SP, SP, 16));
    ROUTINE_END
}

// leaf
GAME_ROUTINE(800C4088, 3)
{
    ROUTINE_BEGIN
        OP(sll, V0, A0, 1);
        JR(RA, OP(addiu, V0, V0, 3));
    ROUTINE_END
}

// kcalls
GAME_ROUTINE(800C4094, 20, label(0x800C40A8), 0x800C40C0, label(0x800C40D0))
{
    ROUTINE_BEGIN
        KIT_SPEED_FRAME_IN
    LABEL(0x800C40A8)
        OP(lui, T2, hi(0x800C40E4));
        OP(lw, T2, T2, lo(0x800C40E4));
        OP(move, A0, S0);
        OP(move, A1, V1);
        JALR(T2, OP(addiu, T1, ZERO, 1));
    RESUME(0x800C40C0)
        OP(move, V1, V0);
        OP(addiu, S0, S0, -1);
        BRANCH(OP(bne, S0, ZERO), 0x800C40A8, OP(nop));
    LABEL(0x800C40D0)
        KIT_SPEED_FRAME_OUT
        JR(RA, OP(addiu, SP, SP, 16));
    ROUTINE_END
}

// dispatcher
BIOS_ROUTINE(KitSpeed, 00002000, 8)
{
    ROUTINE_BEGIN
        OP(lui, T0, hi(0x2028));
        OP(addiu, T0, T0, lo(0x2028));
        OP(sll, T2, T1, 2);
        OP(addu, T0, T0, T2);
        OP(lw, T0, T0, 0);
        OP(nop);
        JR(T0, OP(nop));
    ROUTINE_END
}

// service
BIOS_ROUTINE(KitSpeed, 00002020, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(addu, V0, A0, A1));
    ROUTINE_END
}

// ---- At the description level, from the words at 0x800C5000 and 0x2400 ----
// A load whose value an instruction soon after uses is the per-instruction load, and the
// instruction that waits for it names the register (OP(plain, bit(r))): a description-level
// load names no destination, so it would charge no load-use wait.

// strlen: count the bytes before the terminator.
GAME_ROUTINE(800C5000, 8, label(0x800C5004), label(0x800C5018))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
    LABEL(0x800C5004)
        RUN(1);
        r[T0] = r[A0] + r[V0];
        OP(lbu, T1, T0, 0);
        OP(nop);
        OP(plain, bit(T1));  // the test of the byte waits for the load
        OP(plain, 0);
        r[V0] += 1;
        GOTO_IF(r[T1] != 0, 0x800C5004);
    LABEL(0x800C5018)
        RUN(2);
        r[V0] -= 1;
        RETURN();
    ROUTINE_END
}

// wordcopy: a2 words from a1 to a0, v0 past them.
GAME_ROUTINE(800C5020, 10, label(0x800C5028), label(0x800C5040))
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[A0];
        GOTO_IF(r[A2] == 0, 0x800C5040);
    LABEL(0x800C5028)
        OP(lw, T0, A1, 0);
        RUN(2);
        r[A1] += 4;
        r[A2] -= 1;
        OP(sw, T0, V0, 0);  // the store of the word waits for the load
        RUN(2);
        r[V0] += 4;
        GOTO_IF(r[A2] != 0, 0x800C5028);
    LABEL(0x800C5040)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// calls: the leaf of each count from a0 down to 1, summed.
GAME_ROUTINE(800C5048, 16, label(0x800C505C), 0x800C5064, label(0x800C5074))
{
    ROUTINE_BEGIN
        KIT_SPEED_FRAME_IN_DESCRIBED
    LABEL(0x800C505C)
        RUN(2);
        r[A0] = r[S0];
        CALL(0x800C5088, 0x800C5064);
    RESUME(0x800C5064)
        RUN(4);
        r[V1] += r[V0];
        r[S0] -= 1;
        GOTO_IF(r[S0] != 0, 0x800C505C);
    LABEL(0x800C5074)
        KIT_SPEED_FRAME_OUT_DESCRIBED
        RUN(2);
        r[SP] += 16;
        RETURN();
    ROUTINE_END
}

// leaf: 2 * a0 + 3.
GAME_ROUTINE(800C5088, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = (r[A0] << 1) + 3;
        RETURN();
    ROUTINE_END
}

// kcalls: a0 kernel calls of function 1 through the stub named at 0x800C50E4.
GAME_ROUTINE(800C5094, 20, label(0x800C50A8), 0x800C50C0, label(0x800C50D0))
{
    ROUTINE_BEGIN
        KIT_SPEED_FRAME_IN_DESCRIBED
    LABEL(0x800C50A8)
        RUN(1);
        r[T2] = 0x800C0000;
        OP(lw, T2, T2, lo(0x800C50E4));
        OP(plain, 0);
        OP(plain, 0);
        r[A0] = r[S0];
        r[A1] = r[V1];
        OP(plain, bit(T2));  // the call through the stub's address waits for the load
        OP(plain, 0);
        r[T1] = 1;
        CALL(r[T2], 0x800C50C0);
    RESUME(0x800C50C0)
        RUN(4);
        r[V1] = r[V0];
        r[S0] -= 1;
        GOTO_IF(r[S0] != 0, 0x800C50A8);
    LABEL(0x800C50D0)
        KIT_SPEED_FRAME_OUT_DESCRIBED
        RUN(2);
        r[SP] += 16;
        RETURN();
    ROUTINE_END
}

// dispatcher: on through the table entry of the function number in t1.
BIOS_ROUTINE(KitSpeed, 00002400, 8)
{
    ROUTINE_BEGIN
        RUN(4);
        r[T2] = r[T1] << 2;
        r[T0] = 0x2428 + r[T2];
        OP(lw, T0, T0, 0);
        OP(nop);
        OP(plain, bit(T0));  // the jump through the table entry waits for the load
        OP(nop);
        JUMP(r[T0]);
    ROUTINE_END
}

// service: a0 + a1.
BIOS_ROUTINE(KitSpeed, 00002420, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = r[A0] + r[A1];
        RETURN();
    ROUTINE_END
}

namespace kitspeed {

namespace {

// By Copy. The plain copy lies outside the game's text and where no kernel body is, at
// addresses that share the first copy's instruction-cache lines.
constexpr u32 kCopies = 3;
constexpr u32 kGameBase[kCopies] = {0x800C4000, 0x800C5000, 0x80064000};
constexpr u32 kKernelBase[kCopies] = {0x2000, 0x2400, 0x3000};
constexpr u32 kStub[kCopies] = {0xC0, 0xB0, 0xA0};
constexpr u32 kStrLen = 0x00, kWordCopy = 0x20, kCalls = 0x48, kKernelCalls = 0x94, kStubWord = 0xE4;
constexpr u32 kGameWords = 0xF0;
constexpr u32 kKernelWords = 0x30;

constexpr u32 kData = 0x80020000;  // the string, or the copy's source and destination
constexpr u32 kDataBytes = 0x400;
constexpr u32 kStack = 0x801FFF00;
constexpr u32 kFrameBytes = 16;
constexpr u32 kKernelRomOffset = 0x1E4D4;

CPUState s_ctx;
u8 s_reference[kGameTextEnd - kGameTextStart];

const u32* const kGameWordsOf[kCopies] = {guest_words::kit_speed_game, guest_words::kit_speed_game_desc,
                                          guest_words::kit_speed_game_plain};
const u32* const kKernelWordsOf[kCopies] = {guest_words::kit_speed_kernel, guest_words::kit_speed_kernel_desc,
                                            guest_words::kit_speed_kernel_plain};
static_assert(sizeof guest_words::kit_speed_game == kGameWords && sizeof guest_words::kit_speed_game_desc == kGameWords &&
              sizeof guest_words::kit_speed_game_plain == kGameWords);
static_assert(sizeof guest_words::kit_speed_kernel == kKernelWords &&
              sizeof guest_words::kit_speed_kernel_desc == kKernelWords &&
              sizeof guest_words::kit_speed_kernel_plain == kKernelWords);
static_assert(guest_words::kit_speed_game_plain_address == kGameBase[2] &&
              guest_words::kit_speed_kernel_plain_address == kKernelBase[2]);

u32 index(Copy copy)
{
    return static_cast<u32>(copy);
}

u8* ram(u32 address)
{
    return &g_psx_memory.ram[address & kRamMask];
}

} // namespace

CPUState* boot()
{
    CPUState* ctx = &s_ctx;
    core_rig::power_on(ctx, &KitSpeed_psx_bios_backend);
    set_translations(false);
    for (u32 copy = 0; copy < kCopies; ++copy) {
        for (u32 i = 0; i < kKernelWords / 4; ++i)
            ctx->write_word(kKernelBase[copy] + 4 * i, kKernelWordsOf[copy][i]);
        const u32 target = kKernelBase[copy];
        const u32 stub[4] = {0x3C080000 | (target >> 16), 0x25080000 | (target & 0xFFFF), 0x01000008, 0};
        for (u32 i = 0; i < 4; ++i)
            ctx->write_word(kStub[copy] + 4 * i, stub[i]);
    }
    ctx->cop0[kCop0Sr] = kSrIec | kSrIm2;
    i_mask = 0;
    return ctx;
}

void set_translations(bool on)
{
    std::memset(s_reference, 0, sizeof s_reference);
    std::memset(&g_psx_memory.bios_rom[kKernelRomOffset + 0x2000 - 0x500], 0, 0x800);
    for (u32 copy = 0; copy < 2 && on; ++copy) {
        std::memcpy(s_reference + (kGameBase[copy] - kGameTextStart), kGameWordsOf[copy], kGameWords);
        std::memcpy(&s_reference[kGameBase[copy] + kStubWord - kGameTextStart], &kStub[copy], 4);
        std::memcpy(&g_psx_memory.bios_rom[kKernelRomOffset + kKernelBase[copy] - 0x500], kKernelWordsOf[copy],
                    kKernelWords);
    }
    g_text_image_lo = kGameTextPhysStart;
    g_overlay_region_floor = kGameTextEnd & 0x1FFFFFFF;
    dirty_ram_register_text_image(kGameTextPhysStart, s_reference, sizeof s_reference);
    psx_kernel_bless_reset_for_boot();
    // The game's words through the bus, as a loader stores them: with translations off they
    // differ from the reference, and their pages are compared (and found changed) before
    // anything runs there translated. Each copy's kernel calls go through a stub of their
    // own to its own dispatcher.
    CPUState* ctx = &s_ctx;
    for (u32 copy = 0; copy < kCopies; ++copy) {
        for (u32 i = 0; i < kGameWords / 4; ++i)
            ctx->write_word(kGameBase[copy] + 4 * i, kGameWordsOf[copy][i]);
        ctx->write_word(kGameBase[copy] + kStubWord, kStub[copy]);
    }
}

u32 instructions(const Case& c)
{
    switch (c.routine) {
    case Routine::StrLen:
        return 5 * c.size + 8;
    case Routine::WordCopy:
        return 6 * c.size + 4;
    case Routine::Calls:
        return 9 * c.size + 10;
    case Routine::KernelCalls:
        return 24 * c.size + 10;
    }
    return 0;
}

Start prepare(Copy copy, const Case& c)
{
    Start s;
    u32* r = s.gpr;
    s.entry = kGameBase[index(copy)];
    std::memset(ram(kData), 0, kDataBytes);
    std::memset(ram(kStack - kFrameBytes), 0, kFrameBytes);
    switch (c.routine) {
    case Routine::StrLen:
        std::memset(ram(kData), 'x', c.size);
        r[A0] = kData;
        s.entry += kStrLen;
        break;
    case Routine::WordCopy:
        for (u32 i = 0; i < c.size; ++i) {
            const u32 w = 0x01000193u * (i + 1);
            std::memcpy(ram(kData + 0x200 + 4 * i), &w, 4);
        }
        r[A0] = kData;
        r[A1] = kData + 0x200;
        r[A2] = c.size;
        s.entry += kWordCopy;
        break;
    case Routine::Calls:
        r[A0] = c.size;
        s.entry += kCalls;
        break;
    case Routine::KernelCalls:
        r[A0] = c.size;
        s.entry += kKernelCalls;
        break;
    }
    r[SP] = kStack;
    r[RA] = 0;
    return s;
}

void run(const Start& s)
{
    CPUState* ctx = &s_ctx;
    std::memcpy(ctx->gpr, s.gpr, sizeof ctx->gpr);
    ctx->hi = ctx->lo = 0;
    psx_dispatch(ctx, s.entry);
}

Outcome run_once(Copy copy, const Case& c)
{
    return run_once_from(prepare(copy, c));
}

Outcome run_once_from(const Start& s)
{
    CPUState* ctx = &s_ctx;
    psx_icache_reset();
    const u64 before = psx_get_cycle_count();
    run(s);
    Outcome out;
    out.cycles = psx_get_cycle_count() - before;
    std::memcpy(out.gpr, ctx->gpr, sizeof out.gpr);
    out.hi = ctx->hi;
    out.lo = ctx->lo;
    out.data.resize(kDataBytes + kFrameBytes);
    std::memcpy(out.data.data(), ram(kData), kDataBytes);
    std::memcpy(out.data.data() + kDataBytes, ram(kStack - kFrameBytes), kFrameBytes);
    const auto* board = reinterpret_cast<const u8*>(&ctx->credit);
    out.scoreboard.assign(board, reinterpret_cast<const u8*>(&ctx->pending_load_latency) + sizeof ctx->pending_load_latency);
    return out;
}

} // namespace kitspeed
