// Translated code against the interpreter on the same guest routines: strlen, a word copy,
// a routine that calls another by jal in a loop, and kernel-call round trips through a call
// stub and a table-driven dispatcher. Their words are mipsel-built (kit_speed_game.s,
// kit_speed_kernel.s), each assembled at two addresses; the translated bodies
// (kit_speed_routines.cpp) are written from those words, instruction by instruction at the
// first address and at the description level at the second. With translations off the
// same words at the same address run in the interpreter, so both runs fetch the same cache
// lines: the results and the guest cycles must be equal (kit_speed_test.cpp), and
// bench/runtime/core/kit_speed_bench.cpp times them.
#pragma once

#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/platform/psx_types.h"

namespace kitspeed {

// Where the words lie, and which translated bodies cover them: the per-instruction bodies,
// the description-level bodies, or none (code the machine holds no translation for).
enum class Copy : u8 { Instructions, Description, Plain };

enum class Routine : u8 { StrLen, WordCopy, Calls, KernelCalls };

struct Case {
    const char* name;
    Routine routine;
    u32 size;  // string bytes, words copied, calls made
};

// The benchmark's and the test's cases.
inline constexpr Case kCases[] = {
    {"strlen64", Routine::StrLen, 64},
    {"wordcopy64", Routine::WordCopy, 64},
    {"jal_loop64", Routine::Calls, 64},
    {"kernel_calls64", Routine::KernelCalls, 64},
};

// What a run leaves: every register, HI and LO, the guest cycles it took, the bytes of its
// data area and its stack frame.
struct Outcome {
    u32 gpr[32] = {};
    u32 hi = 0, lo = 0;
    u64 cycles = 0;
    std::vector<u8> data;
    // The load-delay scoreboard as the run left it (every credit, the live and last load
    // registers, the waiting load and its latency).
    std::vector<u8> scoreboard;
};

// The machine at power-on with the routines' words in RAM (the kernel's written through
// the bus, as the BIOS copies it), the call stubs at 0xB0 and 0xC0, interrupts enabled and
// no line unmasked.
CPUState* boot();

// Translations on: the game's reference text and the kernel's ROM copy hold the words, so
// the translated bodies run. Off: neither does, so the words are interpreted.
void set_translations(bool on);

// A run's start: the routine's entry and the registers it begins with (ra = 0).
struct Start {
    u32 entry = 0;
    u32 gpr[32] = {};
};

// The case's inputs in place in guest memory, and where the run starts. A routine leaves
// its inputs as it found them, so runs may follow one start.
Start prepare(Copy copy, const Case& c);

// One run from a start through the dispatch loop (the registers set, HI and LO cleared).
void run(const Start& s);

// prepare, the instruction cache emptied, one run, and what it left.
Outcome run_once(Copy copy, const Case& c);
// The same from a start made by prepare and changed by the caller.
Outcome run_once_from(const Start& s);

// The guest instructions one run carries out (delay slots included).
u32 instructions(const Case& c);

} // namespace kitspeed
