// A machine for the dispatch, scheduler, trap and kit tests: the real core (bus, clock,
// interrupt controller and delivery, dispatch loop, scheduler) with a test BIOS backend of
// its own. The backend's image descriptor is synthetic (it has the layout of the shipped
// BIOS: kernel copy at RAM 0x500-0x4BA0 from ROM offset 0x1E4D4, intro shell at RAM
// 0x30000 from ROM 0x1FC0A500), and its bodies are written with the kit
// (test_bios.cpp): the three kernel-call dispatchers behind the A0/B0/C0 stubs, a few
// kernel services and an interrupt handler. Nothing needs a real BIOS image.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/kit/translated_kit.h"

PSX_DECLARE_ROUTINE_SET(KitTest);
extern const PsxBiosBackend KitTest_psx_bios_backend;

namespace testbios {

// ---- Guest layout of the test kernel ----
inline constexpr u32 kA0Table = 0x0200;
inline constexpr u32 kB0Table = 0x0600;
inline constexpr u32 kC0Table = 0x0700;
inline constexpr u32 kA0Dispatch = 0x2A80;
inline constexpr u32 kB0Dispatch = 0x2AA0;
inline constexpr u32 kC0Dispatch = 0x2AC0;
inline constexpr u32 kProcess = 0x0D00;      // the word at 0x108 points here
inline constexpr u32 kTcbArray = 0x0E00;
inline constexpr u32 kTcbCount = 2;
inline constexpr u32 kTcbA = kTcbArray;
inline constexpr u32 kTcbB = kTcbArray + 0xC0;
inline constexpr u32 kIrqHandler = 0x3800;

// Services, by table and call number.
inline constexpr u32 kLogService = 0x3000;           // A0 0x00: append a0 to the log
inline constexpr u32 kLogCall = 0x00;
inline constexpr u32 kCopyService = 0x3100;          // C0 0x01: v0 = a0
inline constexpr u32 kCopyCall = 0x01;
inline constexpr u32 kChangeThreadService = 0x3200;  // B0 0x10: change thread to the TCB in a0
inline constexpr u32 kChangeThreadCall = 0x10;

// The log: a count word, then the logged words.
inline constexpr u32 kLog = 0x80010000;
// The interrupt handler's record: deliveries, and the EPC of the last one.
inline constexpr u32 kIrqCount = 0x80010100;
inline constexpr u32 kIrqLastEpc = 0x80010104;

inline constexpr u32 kSentinelRa = 0;  // a top-level routine returns to 0: the run ends

extern const PsxBiosImage kImage;
extern const PsxBiosBackend& kBackend;

// Host-side test hooks inside the test bodies (not guest state).
extern u32 g_raise_on_log;                  // the log service raises line 0 when a0 equals it
extern void (*g_on_interrupt)(CPUState*);   // runs first in the interrupt handler

// ---- The machine ----
// Everything at power-on, the test backend active, the game's reference text registered
// (equal to RAM), no diagnostics armed.
CPUState* boot();
extern CPUState* ctx;

void put_word(u32 address, u32 value);
void put_words(u32 address, const u32* words, size_t count);
u32 word(u32 address);

// The three kernel-call stubs and their tables.
void install_kernel();
// The exception vector stub at 0x80000080 jumping to the handler.
void install_vector(u32 handler);
// Kernel variables and two TCBs (A current); each TCB gets pc, sp, a0 and ra, status in use.
struct ThreadStart {
    u32 pc;
    u32 sp;
    u32 a0;
};
void install_threads(const ThreadStart& a, const ThreadStart& b);
// The logged words.
std::vector<u32> log_words();

// Runs the scheduler from pc with ra = 0, sp as given and no current thread.
void run(u32 pc, u32 sp, u32 a0);

} // namespace testbios

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { ctx = testbios::boot(); }
    CPUState* ctx = nullptr;
};
