#include "tests/runtime/core/test_bios.h"

#include <cstring>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/timers.h"
#include "runtime/core/traps.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/sio/sio.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/support/core_power_on.h"

using namespace kit;

namespace testbios {
extern const PsxBiosImage kImage;
}

PSX_DEFINE_BIOS_BACKEND(KitTest, "kit test", testbios::kImage);

namespace testbios {

u32 g_raise_on_log = 0xFFFFFFFF;
void (*g_on_interrupt)(CPUState*) = nullptr;
CPUState* ctx = nullptr;

namespace {

alignas(64) CPUState s_ctx;
// The reference text image the game's routines were "made from": the bytes RAM holds at
// boot (zero), kept for the whole run as the code-page bookkeeping requires.

} // namespace

const PsxBiosImage kImage = {
    0x500,      // kernel copy in RAM
    0x4BA0,
    0x1E4D4,    // ROM offset of the copy
    0x30000,    // intro shell entry
    0,          // no interception anchor
    0x80000,
    0x5EED0001,  // a CRC-32 no real image has
    0x12345678,
    "0000000000000000000000000000000000000000000000000000000000000001",
    "KITTEST",
    1,
    0x1FC0A500,  // the intro shell's ROM copy
    0x13D44,
};

const PsxBiosBackend& kBackend = KitTest_psx_bios_backend;

CPUState* boot()
{
    ddoubles::reset();
    ctx = &s_ctx;
    vblank_cycles = kVblankCyclesNtsc;
    psx_set_midframe_audio_pump(nullptr);
    core_rig::power_on(&s_ctx, nullptr);
    g_psx_precise_slice = 0;
    psx_plain_access_watch_recompute();
    g_psx_call_bail = 0;
    g_psx_dispatch_depth = 0;
    g_psx_cyc_bb_defer = 0;
    psx_bios_hle_hook_set(nullptr);
    g_psx_load_delay = 1;
    psx_plain_access_watch_recompute();
    psx_bail_ledger_reset();
    psx_bios_activate(&kBackend);
    // The frontend's bounds of the game text, and the reference equal to RAM.
    core_rig::register_game_text();
    g_raise_on_log = 0xFFFFFFFF;
    g_on_interrupt = nullptr;
    g_sched_return_tcb = 0;
    g_sched_top_level_resume = 0;
    g_return_to_lobby_req = 0;
    return ctx;
}

void put_word(u32 address, u32 value)
{
    std::memcpy(&g_psx_memory.ram[address & kRamMask], &value, 4);
}

void put_words(u32 address, const u32* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        put_word(address + 4 * static_cast<u32>(i), words[i]);
}

u32 word(u32 address)
{
    u32 v;
    std::memcpy(&v, &g_psx_memory.ram[address & kRamMask], 4);
    return v;
}

void install_kernel()
{
    auto stub = [](u32 at, u32 target) {
        u32 hi = (target >> 16) + ((target & 0x8000) ? 1 : 0);
        const u32 words[4] = {0x3C080000 | (hi & 0xFFFF), 0x25080000 | (target & 0xFFFF), 0x01000008, 0};
        put_words(at, words, 4);
    };
    stub(0xA0, kA0Dispatch);
    stub(0xB0, kB0Dispatch);
    stub(0xC0, kC0Dispatch);
    put_word(kA0Table + 4 * kLogCall, kLogService);
    put_word(kC0Table + 4 * kCopyCall, kCopyService);
    put_word(kB0Table + 4 * kChangeThreadCall, kChangeThreadService);
}

void install_vector(u32 handler)
{
    u32 hi = (handler >> 16) + ((handler & 0x8000) ? 1 : 0);
    const u32 words[4] = {0x3C1A0000 | (hi & 0xFFFF), 0x275A0000 | (handler & 0xFFFF), 0x03400008, 0};
    put_words(kExceptionVector, words, 4);
}

void install_threads(const ThreadStart& a, const ThreadStart& b)
{
    put_word(kKernelProcess, kProcess);
    put_word(kProcess, kTcbA);
    put_word(kKernelTcbArray, kTcbArray);
    put_word(kKernelTcbArrayBytes, kTcbCount * kTcbBytes);
    const ThreadStart* starts[2] = {&a, &b};
    for (u32 i = 0; i < kTcbCount; ++i) {
        u32 tcb = kTcbArray + i * kTcbBytes;
        put_word(tcb + kTcbStatus, kTcbInUse);
        put_word(tcb + kTcbPc, starts[i]->pc);
        put_word(tcb + kTcbRegs + 4 * SP, starts[i]->sp);
        put_word(tcb + kTcbRegs + 4 * A0, starts[i]->a0);
        put_word(tcb + kTcbRegs + 4 * RA, kSentinelRa);
    }
}

std::vector<u32> log_words()
{
    u32 n = word(kLog);
    std::vector<u32> out;
    for (u32 i = 0; i < n && i < 4096; ++i)
        out.push_back(word(kLog + 4 + 4 * i));
    return out;
}

void run(u32 pc, u32 sp, u32 a0)
{
    ctx->gpr[SP] = sp;
    ctx->gpr[A0] = a0;
    ctx->gpr[RA] = kSentinelRa;
    ctx->pc = pc;
    psx_scheduler_run(ctx);
}

} // namespace testbios

using namespace testbios;

// ---- The kernel-call dispatchers behind the stubs: t1 = call number, the handler's
// address from the table, t0 = the vector's tag, a jump (no link) to the handler. ----

BIOS_ROUTINE(KitTest, 00002A80, 7)
{
    ROUTINE_BEGIN
        OP(addiu, T0, ZERO, kA0Table);
        OP(sll, T2, T1, 2);
        OP(add, T2, T0, T2);
        OP(lw, T2, T2, 0);
        OP(addiu, T0, ZERO, 0xA0);
        JR(T2, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(KitTest, 00002AA0, 7)
{
    ROUTINE_BEGIN
        OP(addiu, T0, ZERO, kB0Table);
        OP(sll, T2, T1, 2);
        OP(add, T2, T0, T2);
        OP(lw, T2, T2, 0);
        OP(addiu, T0, ZERO, 0xB0);
        JR(T2, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(KitTest, 00002AC0, 7)
{
    ROUTINE_BEGIN
        OP(addiu, T0, ZERO, kC0Table);
        OP(sll, T2, T1, 2);
        OP(add, T2, T0, T2);
        OP(lw, T2, T2, 0);
        OP(addiu, T0, ZERO, 0xC0);
        JR(T2, OP(nop));
    ROUTINE_END
}

// ---- Services ----

// A0 0x00: log[count++] = a0.
BIOS_ROUTINE(KitTest, 00003000, 10)
{
    ROUTINE_BEGIN
        if (r[A0] == g_raise_on_log)  // test hook: an interrupt due at the return
            psx_irq_raise(kIrqLineVblank, 0);
        OP(lui, T3, kLog >> 16);
        OP(lw, T4, T3, 0);
        OP(nop);
        OP(sll, T5, T4, 2);
        OP(addu, T5, T5, T3);
        OP(sw, A0, T5, 4);
        OP(addiu, T4, T4, 1);
        OP(sw, T4, T3, 0);
        JR(RA, OP(nop));
    ROUTINE_END
}

// C0 0x01: v0 = a0 (in the delay slot of the return).
BIOS_ROUTINE(KitTest, 00003100, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(move, V0, A0));
    ROUTINE_END
}

// B0 0x10: change thread to the TCB in a0 (system call 3, target in a1).
BIOS_ROUTINE(KitTest, 00003200, 5)
{
    ROUTINE_BEGIN
        OP(move, A1, A0);
        OP(addiu, A0, ZERO, 3);
        SYSCALL();
        JR(RA, OP(nop));
    ROUTINE_END
}

// The interrupt handler: acknowledges every line, counts the delivery, keeps its EPC and
// returns from the exception.
BIOS_ROUTINE(KitTest, 00003800, 12)
{
    ROUTINE_BEGIN
        if (g_on_interrupt)
            g_on_interrupt(k.ctx);
        OP(lui, K1, 0x1F80);
        OP(sw, ZERO, K1, 0x1070);
        OP(lui, K1, kIrqCount >> 16);
        OP(lw, K0, K1, kIrqCount & 0xFFFF);
        OP(nop);
        OP(addiu, K0, K0, 1);
        OP(sw, K0, K1, kIrqCount & 0xFFFF);
        OP(mfc0, K0, EPC);
        OP(nop);
        OP(sw, K0, K1, kIrqLastEpc & 0xFFFF);
        JR(K0, OP(rfe));
    ROUTINE_END
}
