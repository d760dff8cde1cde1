// The kit against the translated-code contract: the addresses a ROM, a kernel and an
// intro-shell body show the guest (pc, ra, EPC, fetches, store pc) and give the tables;
// one check per block end, the fall-through's check, the link written again after the
// delay slot; runs of plain instructions charged exactly as their steps one by one; loops that charge and check every pass; alias
// bodies; settling the clock for a runtime service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/core/irq_check.h"
#include "runtime/kit/kit_shortcuts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/runtime/core/dispatch_doubles.h"
#include "tests/runtime/kit/kit_routines.h"
#include "tests/runtime/kit/kit_sample.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"
#include "runtime/core/core_hooks.h"

using namespace kit;

namespace {

// What the region probes saw: their entry record when resumed, and the store pc at the
// moment the interrupt was delivered.
u32 s_entry_seen = 0;
u32 s_store_pc_seen = 0;

template <class K>
void probe_block(K& k)
{
    s_entry_seen = g_psx_last_fn_entry;
    if (k.r[S1] != 0) {
        SETTLE();
        psx_irq_raise(kIrqLineVblank, 0);
    }
}

} // namespace

// ---- One probe per place BIOS code runs: log s0 (a guest call), store a0 at s2, and, with
// s1 set, raise the vertical blank so that the next block end takes it; then on to s3. ----

#define REGION_PROBE(hex, after_call, checked)                                                                 \
    BIOS_ROUTINE(KitTest, hex, 8, after_call, checked)                                                         \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, T1, ZERO, testbios::kLogCall);                                                           \
            OP(move, A0, S0);                                                                                  \
            JAL(0xA0, OP(nop));                                                                                \
        RESUME(after_call)                                                                                     \
            probe_block(k);                                                                                    \
            OP(sw, A0, S2, 0);                                                                                 \
            OP(nop);                                                                                           \
        RESUME(checked)                                                                                        \
            JR(S3, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }

REGION_PROBE(1FC03400, 0xBFC03410, 0xBFC03418)
REGION_PROBE(00003400, 0x3410, 0x3418)
REGION_PROBE(1FC0A900, 0x80030410, 0x80030418)

// ---- A branch that is not taken, then a return, in each flavour ----

#define NOT_TAKEN_THEN_RETURN(after_branch)                                                                    \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, V0, ZERO, 1);                                                                            \
            BRANCH(OP(bne, ZERO, ZERO), ENTRY, OP(nop));                                                       \
        RESUME(after_branch)                                                                                   \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
BIOS_ROUTINE(KitTest, 1FC03500, 5, 0xBFC0350C) NOT_TAKEN_THEN_RETURN(0xBFC0350C)
BIOS_ROUTINE(KitTest, 00003500, 5, 0x350C) NOT_TAKEN_THEN_RETURN(0x350C)
GAME_ROUTINE(800C9500, 5, 0x800C950C) NOT_TAKEN_THEN_RETURN(0x800C950C)

// The same with the not-taken path's block declared as what it is (no row), and as a label
// that a later branch targets.
#define NOT_TAKEN_LABEL_THEN_RETURN(after_branch, loop_back)                                                   \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, V0, ZERO, 1);                                                                            \
            BRANCH(OP(bne, ZERO, ZERO), ENTRY, OP(nop));                                                       \
        NOT_TAKEN(after_branch)                                                                                \
            JR(RA, OP(nop));                                                                                   \
        LABEL(loop_back)                                                                                       \
            B(loop_back, OP(nop));                                                                             \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9540, 7, not_taken(0x800C954C), label(0x800C9554))
NOT_TAKEN_LABEL_THEN_RETURN(0x800C954C, 0x800C9554)

// ---- Calls whose delay slots write ra ----

GAME_ROUTINE(800C9600, 6, 0x800C9608, 0x800C9610)
{
    ROUTINE_BEGIN
        JAL(0x800C3008, OP(addiu, RA, ZERO, 0x1234));
    RESUME(0x800C9608)
        JALR(T9, OP(addiu, RA, ZERO, 0x1234));
    RESUME(0x800C9610)
        JR(S1, OP(nop));
    ROUTINE_END
}

// Calls that end the range: the return address is the next routine's entry, both forms.
GAME_ROUTINE(800C9640, 2)
{
    ROUTINE_BEGIN
        JAL(0x800C3008, OP(nop));
    ROUTINE_END
}

BIOS_ROUTINE(KitTest, 1FC03740, 4, 0xBFC03748)
{
    ROUTINE_BEGIN
        RUN(2);
    RESUME(0xBFC03748)
        RUN(2);
        CALL(r[T9], 0xBFC03750);
    ROUTINE_END
}

// A non-local return: ra and sp reloaded from a record at a0, then on at the loaded ra.
BIOS_ROUTINE(KitTest, 1FC03760, 4)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[A0]);
        r[SP] = LOAD32(r[A0] + 4);
        RUN(2);
        r[V0] = r[A1];
        JUMP_RESTORED(r[RA]);
    ROUTINE_END
}

// ---- Runs of plain instructions, against their steps one by one ----

// Plain instructions across a line start, one of them reading t0; the same from the ROM,
// uncached.
#define PLAIN_INSTRUCTIONS                                                                                     \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, T1, ZERO, 1);                                                                            \
            OP(addu, T2, T0, T1);                                                                              \
            OP(ori, T3, T3, 1);                                                                                \
            OP(sll, T4, T4, 2);                                                                                \
            OP(move, T5, T0);                                                                                  \
            OP(addiu, T6, T6, 1);                                                                              \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9808, 8) PLAIN_INSTRUCTIONS
BIOS_ROUTINE(KitTest, 1FC03608, 8) PLAIN_INSTRUCTIONS

// A block within one line: its run ends at the return, in the cache and from the ROM.
#define SHORT_BLOCK                                                                                            \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, T1, T0, 1);                                                                              \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9B44, 3) SHORT_BLOCK
BIOS_ROUTINE(KitTest, 1FC03704, 3) SHORT_BLOCK

// A block of two instructions, the second reading t0: the shortest runs end apart, their
// masks by value.
#define TWO_INSTRUCTION_BLOCK                                                                                  \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            JR(RA, OP(addiu, T1, T0, 1));                                                                      \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9B84, 2) TWO_INSTRUCTION_BLOCK
BIOS_ROUTINE(KitTest, 1FC03780, 2) TWO_INSTRUCTION_BLOCK

// The same at the description level.
#define SHORT_DESCRIPTION                                                                                      \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(3);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9B64, 3) SHORT_DESCRIPTION
BIOS_ROUTINE(KitTest, 1FC03724, 3) SHORT_DESCRIPTION

// A description-level run across two line starts.
GAME_ROUTINE(800C9908, 9)
{
    ROUTINE_BEGIN
        RUN(7);
        JR(RA, OP(nop));
    ROUTINE_END
}

// Loads with their results read at once and later; the same from the ROM, where the
// fetch at each line start stalls a load's overlap away.
#define LOADS                                                                                                  \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lw, T0, A0, 0);                                                                                 \
            OP(addu, T1, T0, T0);                                                                              \
            OP(nop);                                                                                           \
            OP(lw, T2, A0, 4);                                                                                 \
            OP(nop);                                                                                           \
            OP(addiu, T3, T2, 1);                                                                              \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9A08, 8) LOADS
BIOS_ROUTINE(KitTest, 1FC03788, 8) LOADS

// A single instruction after each load: inside the block (before the next load) and at
// its end, with the load's overlap still running.
#define ONE_AFTER_EACH_LOAD                                                                                    \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lw, T0, A0, 0);                                                                                 \
            OP(nop);                                                                                           \
            OP(lw, T1, A0, 4);                                                                                 \
            OP(addiu, T2, T2, 1);                                                                              \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9D0C, 4) ONE_AFTER_EACH_LOAD
BIOS_ROUTINE(KitTest, 1FC037AC, 4) ONE_AFTER_EACH_LOAD

// The same with an instruction that names a register (not the load's) after each load, so
// that the run inside the block is stepped with the load waiting.
#define ONE_NAMING_AFTER_EACH_LOAD                                                                             \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lw, T0, A0, 0);                                                                                 \
            OP(addiu, T3, T3, 1);                                                                              \
            OP(lw, T1, A0, 4);                                                                                 \
            OP(addiu, T2, T2, 1);                                                                              \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800CAC0C, 4) ONE_NAMING_AFTER_EACH_LOAD
BIOS_ROUTINE(KitTest, 1FC03E0C, 4) ONE_NAMING_AFTER_EACH_LOAD

// A single instruction after a load inside its block, before a store: the load's credit,
// live from that instruction on, pays the store's step and those after it while it lasts.
GAME_ROUTINE(800CAD04, 7)
{
    ROUTINE_BEGIN
        OP(lw, T0, A0, 0);
        OP(nop);
        OP(sw, T1, A0, 8);
        OP(addiu, T2, T2, 1);
        OP(addiu, T3, T3, 1);
        JR(RA, OP(nop));
    ROUTINE_END
}

// A description-level load (its value taken by the body, no register named) and a run
// across a line start after it.
#define DESCRIPTION_LOAD                                                                                       \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(1);                                                                                            \
            r[V0] = LOAD32(r[A0]);                                                                             \
            RUN(4);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9E04, 6) DESCRIPTION_LOAD
BIOS_ROUTINE(KitTest, 1FC037C4, 6) DESCRIPTION_LOAD

// Stores after a load: the first makes it live, the next one's step is paid by its
// credit, a later one follows the instruction that reads it.
#define STORES                                                                                                 \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lw, T0, A0, 0);                                                                                 \
            OP(sw, T1, A0, 8);                                                                                 \
            OP(sw, T2, A0, 12);                                                                                \
            OP(addu, T3, T0, T0);                                                                              \
            OP(sb, T3, A0, 16);                                                                                \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800C9F08, 7) STORES
BIOS_ROUTINE(KitTest, 1FC037E8, 7) STORES

// ---- A loop across the two parts of a split body, and the same body in one part ----
// v0 = a0 passes: the loop's head is a resume point in the first part, its test in the
// second, whose back-edge hands over to the first part.

#define LOOP_ACROSS(head, second, second_at, done)                                                                        \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(2);                                                                                            \
            r[V0] = 0;                                                                                         \
        RESUME(head)                                                                                           \
            r[T0] = LOAD32(r[SP]);                                                                             \
            RUN(1);                                                                                            \
            r[V0] += 1;                                                                                        \
        second(second_at)                                                                                      \
            RUN(2);                                                                                            \
            r[A0] -= 1;                                                                                        \
            GOTO_IF(r[A0] != 0, head);                                                                         \
        NOT_TAKEN(done)                                                                                        \
            RUN(2);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE_PARTS(800CA000, 8, 0x800CA008, part_at(0x800CA010), not_taken(0x800CA018))
LOOP_ACROSS(0x800CA008, PART, 0x800CA010, 0x800CA018)
GAME_ROUTINE(800CA100, 8, 0x800CA108, 0x800CA110, not_taken(0x800CA118))
LOOP_ACROSS(0x800CA108, RESUME, 0x800CA110, 0x800CA118)

// ---- An alias body: two entries, one call ----

GAME_ALIAS_BODY(800C9C00, 9, (800C9C08), 0x800C9C1C)
{
    ALIAS_BODY_BEGIN
        OP(addiu, V0, ZERO, 1);
        OP(addiu, V0, V0, 10);
    ALIAS_ENTRY(0x800C9C08)
        OP(addiu, V0, V0, 100);
        OP(move, A0, V0);
        OP(addiu, T1, ZERO, testbios::kLogCall);
        JAL(0xA0, OP(nop));
    RESUME(0x800C9C1C)
        JR(S1, OP(nop));
    ROUTINE_END
}

// ---- Two ways on, a delay slot in the next body, one position either way, an entry at
// a data word ----

// On at 0x800CA314 (v0 = 1) when a0 is 0, else at 0x800CA31C (v0 = 2); the block between is
// never reached from the entry.
GAME_ROUTINE(800CA300, 9, 0x800CA30C, 0x800CA314, 0x800CA31C)
{
    ROUTINE_BEGIN
        OP(addiu, T1, ZERO, 1);
        OP(addiu, T2, ZERO, 2);
        OP(nop);
        GOTO_EITHER(r[A0] == 0, 0x800CA314, 0x800CA31C);
    RESUME(0x800CA30C)
        JR(RA, OP(addiu, V0, ZERO, 0));
    RESUME(0x800CA314)
        JR(RA, OP(addiu, V0, T1, 0));
    RESUME(0x800CA31C)
        JR(RA, OP(addiu, V0, T2, 0));
    ROUTINE_END
}

// A branch at the end of the range whose delay slot, a store, is the next body's first word
// (a line start): taken (a0 != a1) to 0x800C3008, not taken on past the delay slot.
GAME_ROUTINE(800CA40C, 1)
{
    ROUTINE_BEGIN
        BRANCH_OUT(OP(bne, A0, A1), 0x800C3008, DELAY_IN_NEXT(OP(sw, T1, A0, 8)));
    ROUTINE_END
}
GAME_ROUTINE(800CA42C, 1)
{
    ROUTINE_BEGIN
        BRANCH_OUT(OP(beq, A0, A1), 0x800C3008, DELAY_IN_NEXT(OP(sw, T1, A0, 8)));
    ROUTINE_END
}

// The same as a loop: a1 counts up to a0, the delay slot's store made every pass.
GAME_ROUTINE(800CA440, 3, label(0x800CA444))
{
    ROUTINE_BEGIN
        OP(addiu, T2, ZERO, 0);
    LABEL(0x800CA444)
        OP(addiu, A1, A1, 1);
        BRANCH(OP(bne, A1, A0), 0x800CA444, DELAY_IN_NEXT(OP(sw, A1, T3, 0)));
    ROUTINE_END
}

// A store when a0 is not 0 (and, in the second, when it is), a plain instruction otherwise:
// one position either way.
GAME_ROUTINE(800CA460, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32_OR_RUN(r[A0] != 0, r[A0] + 8, r[T1]);
        RUN(1);
        RETURN();
    ROUTINE_END
}
GAME_ROUTINE(800CA470, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32_OR_RUN(r[A0] == 0, r[A0] + 8, r[T1]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// Entered at a data word: the word and the next instruction are its first block's run.
#define GAME_ENTRY_kKitDataEntry GAME_AT(800CA500)
GAME_ROUTINE_DATA_ENTRY(kKitDataEntry, 1, 4, 0x800CA508)
{
    ROUTINE_BEGIN
        RUN(2);
    RESUME(0x800CA508)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// A store or a load, then a run inside the block across a line start before a load: cold, the
// line the run reaches is filled on its way (its steps before the line in the batch, the fill
// on the clock, a waiting load's overlap ended there).
#define INSIDE_LINE(first, rt, offset)                                                                         \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(first, rt, A0, offset);                                                                         \
            OP(addiu, T1, ZERO, 1);                                                                            \
            OP(addu, T2, T0, T1);                                                                              \
            OP(ori, T3, T3, 1);                                                                                \
            OP(lw, T5, A0, 4);                                                                                 \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800CA608, 7) INSIDE_LINE(sw, T1, 8)
GAME_ROUTINE(800CA704, 7) INSIDE_LINE(lw, T4, 0)
// From the ROM the line's uncached fetch brings the steps before it to the clock and stalls a
// waiting load's overlap away where it falls.
BIOS_ROUTINE(KitTest, 1FC03A08, 7) INSIDE_LINE(sw, T1, 8)
BIOS_ROUTINE(KitTest, 1FC03B04, 7) INSIDE_LINE(lw, T4, 0)

// The same with the run from a line start (its first fetch due) into the next line: from the
// ROM both fetches miss, the first stalling a live credit away before the run's first step.
#define INSIDE_FROM_LINE_START(first, rt, offset)                                                              \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(first, rt, A0, offset);                                                                         \
            OP(addiu, T1, ZERO, 1);                                                                            \
            OP(addu, T2, T0, T1);                                                                              \
            OP(ori, T3, T3, 1);                                                                                \
            OP(addiu, T6, ZERO, 2);                                                                            \
            OP(addu, T7, T6, T6);                                                                              \
            OP(lw, T5, A0, 4);                                                                                 \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800CAA0C, 9) INSIDE_FROM_LINE_START(sw, T1, 8)
GAME_ROUTINE(800CAB0C, 9) INSIDE_FROM_LINE_START(lw, T4, 0)
BIOS_ROUTINE(KitTest, 1FC03C0C, 9) INSIDE_FROM_LINE_START(sw, T1, 8)
BIOS_ROUTINE(KitTest, 1FC03D0C, 9) INSIDE_FROM_LINE_START(lw, T4, 0)

// A load, then the block's last run across a line start, naming none of the load's register:
// from the ROM the line's uncached fetch stalls the load's overlap away where it falls; in
// the cache the line is filled cold and a hit warm.
#define END_LINE_AFTER_LOAD                                                                                    \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lw, T4, A0, 0);                                                                                 \
            OP(addiu, T1, ZERO, 1);                                                                            \
            OP(addu, T2, T0, T1);                                                                              \
            OP(ori, T3, T3, 1);                                                                                \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800CA804, 6) END_LINE_AFTER_LOAD
BIOS_ROUTINE(KitTest, 1FC03804, 6) END_LINE_AFTER_LOAD
// The same from a line's first word: the run from its second word spends more of the latency
// before the line's fetch.
BIOS_ROUTINE(KitTest, 1FC03F40, 6) END_LINE_AFTER_LOAD

// A load whose register the instruction after its delay slot reads, at the block's end (as a
// return through a link just loaded).
#define END_READ_AFTER_LOAD                                                                                    \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lw, T4, A0, 0);                                                                                 \
            OP(addiu, T1, ZERO, 1);                                                                            \
            OP(addu, T5, T4, T4);                                                                              \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800CA900, 5) END_READ_AFTER_LOAD
BIOS_ROUTINE(KitTest, 1FC03900, 5) END_READ_AFTER_LOAD

// No load, the block's run across a line start, its second instruction naming t7 and its
// third t0 (after the line): a credit live at the entry pays for the instructions before the
// line up to the first that names its register, and the line's fill stalls the rest away.
// From the ROM its first fetch and the line's are uncached fetches.
#define END_LINE_NAMING                                                                                        \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, T1, ZERO, 1);                                                                            \
            OP(addu, T2, T7, T1);                                                                              \
            OP(ori, T3, T0, 1);                                                                                \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800CAE18, 5) END_LINE_NAMING
BIOS_ROUTINE(KitTest, 1FC03E48, 5) END_LINE_NAMING

// No load, the block's run from a line's last word across two line starts: a credit live at
// the entry that no instruction of it names lasts through the run where its lines are hits.
#define END_TWO_LINES                                                                                          \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(addiu, T1, ZERO, 1);                                                                            \
            OP(addu, T2, T1, T1);                                                                              \
            OP(ori, T3, T2, 1);                                                                                \
            OP(addiu, T4, ZERO, 2);                                                                            \
            OP(addu, T5, T4, T4);                                                                              \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }
GAME_ROUTINE(800CAF0C, 7) END_TWO_LINES
BIOS_ROUTINE(KitTest, 1FC03F0C, 7) END_TWO_LINES

// A store, then the block's last run across a line start with nothing loaded: from the ROM
// the run fetches no first line (the store's run did) and its later line is an uncached fetch.
BIOS_ROUTINE(KitTest, 1FC03F88, 6)
{
    ROUTINE_BEGIN
        OP(sw, T1, A0, 8);
        OP(addiu, T1, ZERO, 1);
        OP(addu, T2, T0, T1);
        OP(ori, T3, T3, 1);
        JR(RA, OP(nop));
    ROUTINE_END
}

// ---- A service that reads the clock ----

namespace {
u64 s_clock_before_settle = 0;
u64 s_clock_after_settle = 0;
u32 s_batch_after_settle = 0;
} // namespace

GAME_ROUTINE(800C9B00, 5)
{
    ROUTINE_BEGIN
        OP(addiu, V0, ZERO, 1);
        OP(addiu, V0, V0, 1);
        OP(addiu, V0, V0, 1);
        s_clock_before_settle = psx_get_cycle_count();
        SETTLE();
        s_clock_after_settle = psx_cycle_count;
        s_batch_after_settle = g_psx_cyc_batch;
        JR(RA, OP(nop));
    ROUTINE_END
}

extern "C" void KitTest_func_1FC03500(CPUState* ctx);
extern "C" void KitTest_func_00003500(CPUState* ctx);
extern "C" void func_800C9500(CPUState* ctx);
extern "C" void func_800CA000(CPUState* ctx);
extern "C" void func_800CA100(CPUState* ctx);
extern "C" void func_800C9540(CPUState* ctx);
extern "C" void func_800C9600(CPUState* ctx);
extern "C" void func_800C9640(CPUState* ctx);
extern "C" void KitTest_func_1FC03740(CPUState* ctx);
extern "C" void KitTest_func_1FC03760(CPUState* ctx);
extern "C" void func_800C9808(CPUState* ctx);
extern "C" void KitTest_func_1FC03608(CPUState* ctx);
extern "C" void func_800C9908(CPUState* ctx);
extern "C" void func_800C9B44(CPUState* ctx);
extern "C" void func_800C9B64(CPUState* ctx);
extern "C" void KitTest_func_1FC03724(CPUState* ctx);
extern "C" void KitTest_func_1FC03704(CPUState* ctx);
extern "C" void func_800C9B84(CPUState* ctx);
extern "C" void KitTest_func_1FC03780(CPUState* ctx);
extern "C" void func_800C9A08(CPUState* ctx);
extern "C" void KitTest_func_1FC03788(CPUState* ctx);
extern "C" void func_800C9D0C(CPUState* ctx);
extern "C" void func_800CAC0C(CPUState* ctx);
extern "C" void func_800CAD04(CPUState* ctx);
extern "C" void KitTest_func_1FC03E0C(CPUState* ctx);
extern "C" void KitTest_func_1FC037AC(CPUState* ctx);
extern "C" void func_800C9E04(CPUState* ctx);
extern "C" void KitTest_func_1FC037C4(CPUState* ctx);
extern "C" void func_800C9F08(CPUState* ctx);
extern "C" void KitTest_func_1FC037E8(CPUState* ctx);
extern "C" void func_800C9C08(CPUState* ctx);
extern "C" void func_800C9B00(CPUState* ctx);
extern "C" void func_800C4000(CPUState* ctx);
extern "C" void func_800CA300(CPUState* ctx);
extern "C" void func_800CA40C(CPUState* ctx);
extern "C" void func_800CA42C(CPUState* ctx);
extern "C" void func_800CA440(CPUState* ctx);
extern "C" void func_800CA460(CPUState* ctx);
extern "C" void func_800CA470(CPUState* ctx);
extern "C" void func_800CA500(CPUState* ctx);
extern "C" void func_800CA608(CPUState* ctx);
extern "C" void func_800CA704(CPUState* ctx);
extern "C" void KitTest_func_1FC03A08(CPUState* ctx);
extern "C" void KitTest_func_1FC03B04(CPUState* ctx);
extern "C" void func_800CAA0C(CPUState* ctx);
extern "C" void func_800CAB0C(CPUState* ctx);
extern "C" void KitTest_func_1FC03C0C(CPUState* ctx);
extern "C" void KitTest_func_1FC03D0C(CPUState* ctx);
extern "C" void func_800CA804(CPUState* ctx);
extern "C" void KitTest_func_1FC03804(CPUState* ctx);
extern "C" void func_800CA900(CPUState* ctx);
extern "C" void func_800CAE18(CPUState* ctx);
extern "C" void func_800CAF0C(CPUState* ctx);
extern "C" void KitTest_func_1FC03900(CPUState* ctx);
extern "C" void KitTest_func_1FC03E48(CPUState* ctx);
extern "C" void KitTest_func_1FC03F0C(CPUState* ctx);
extern "C" void KitTest_func_1FC03F88(CPUState* ctx);
extern "C" void KitTest_func_1FC03F40(CPUState* ctx);

namespace {

using namespace testbios;

constexpr u32 kStack = 0x801FFF00;
constexpr u32 kStoreAt = 0x80011000;

u64 checks_made()
{
    return g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits + psx_interrupt_total_checks();
}

void enable_vblank_delivery(CPUState* c)
{
    install_vector(kIrqHandler);
    i_mask = 1u << kIrqLineVblank;
    c->cop0[kCop0Sr] = kSrIec | kSrIm2;
}

const PsxBiosDispatchEntry* bios_row(u32 pc)
{
    u32 count = 0;
    const PsxBiosDispatchEntry* rows = psx_bios_dispatch_table(&count);
    u32 key = psx_bios_dispatch_key(pc);
    for (u32 i = 0; i < count; ++i)
        if (rows[i].address == key)
            return &rows[i];
    return nullptr;
}

struct Region {
    const char* name;
    u32 entry;        // run address
    u32 key;          // the address in the body's name
    u32 resume_form;  // the pc slot's value for the block at entry + 0x10
    u32 store_pc;     // what the store at entry + 0x10 records
    bool cached;
};

const Region kRegions[] = {
    {"ROM", 0xBFC03400, 0x1FC03400, 0xBFC03410, 0xBFC03410, false},
    {"kernel", 0x00003400, 0x00003400, 0xBFC1E4D4 + 0x3410 - 0x500, 0xBFC1E4D4 + 0x3410 - 0x500, true},
    {"intro shell", 0x80030400, 0x1FC0A900, 0xBFC0A910, 0x80030410, true},
};

TEST_F(MachineTest, EachRegionShowsTheGuestItsRunAddresses)
{
    for (const Region& region : kRegions) {
        ctx = boot();
        install_kernel();
        enable_vblank_delivery(ctx);
        g_on_interrupt = [](CPUState*) { s_store_pc_seen = g_debug_last_store_pc; };
        s_entry_seen = 0;
        s_store_pc_seen = 0;
        ctx->gpr[S0] = 0x4242;
        ctx->gpr[S1] = 1;
        ctx->gpr[S2] = kStoreAt;
        ctx->gpr[S3] = 0;
        run(region.entry, kStack, 0);

        SCOPED_TRACE(region.name);
        EXPECT_EQ(log_words(), (std::vector<u32>{0x4242})) << "the guest call ran";
        EXPECT_EQ(word(kStoreAt), 0x4242u) << "the store reached guest memory";
        const std::vector<u32>& d = ddoubles::dispatched;
        auto service = std::find(d.begin(), d.end(), kLogService);
        ASSERT_NE(service, d.end());
        ASSERT_NE(service + 1, d.end());
        EXPECT_EQ(*(service + 1), region.entry + 0x10) << "ra is the run address after the delay slot";
        EXPECT_EQ(word(kIrqCount), 1u);
        EXPECT_EQ(word(kIrqLastEpc), region.entry + 0x18) << "the block end's check was made at the run address";
        EXPECT_EQ(s_entry_seen, region.key) << "the entry record is the body's table key";
        EXPECT_EQ(s_store_pc_seen, region.store_pc);
        u32 tag = g_psx_icache_tv[(region.entry >> 2) & (kIcacheWords - 1)];
        if (region.cached)
            EXPECT_EQ(tag, region.entry) << "fetched through the cache at the run address";
        else
            EXPECT_NE(tag, region.entry) << "ROM code is fetched uncached";

        const PsxBiosDispatchEntry* entry_row = bios_row(region.entry);
        ASSERT_NE(entry_row, nullptr);
        EXPECT_EQ(entry_row->address, region.key);
        EXPECT_EQ(entry_row->resume_pc, 0u);
        const PsxBiosDispatchEntry* resume_row = bios_row(region.entry + 0x10);
        ASSERT_NE(resume_row, nullptr);
        EXPECT_EQ(resume_row->resume_pc, region.resume_form);
        EXPECT_EQ(resume_row->function, entry_row->function);
    }
}

// The kit derives resume values from the layout of the image its bodies were written for;
// a backend whose image puts the kernel's ROM copy or the intro shell elsewhere is refused
// when it is activated, before any body runs with the wrong values.
TEST(KitLayout, AnImageLaidOutOtherwiseIsRefused)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        void (*move)(PsxBiosImage&);
        const char* message;
    } cases[] = {
        {"the kernel's ROM copy", [](PsxBiosImage& i) { i.kbless_rom_off -= 0x100; },
         "declares resume point 0xBFC[0-9A-F]+ outside its code range 0x0000"},
        {"the intro shell", [](PsxBiosImage& i) { i.shell_rom_phys += 0x100; },
         "declares resume point 0xBFC0A[0-9A-F]+ outside its code range 0x8003"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                testbios::boot();
                static PsxBiosImage image = testbios::kImage;
                c.move(image);
                static PsxBiosBackend backend = KitTest_psx_bios_backend;
                backend.image = &image;
                psx_bios_activate(&backend);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.what;
    }
}

TEST_F(MachineTest, ABranchNotTakenEndsItsBlockWithOneCheck)
{
    struct Case {
        const char* flavour;
        PsxTranslatedFn fn;
    } cases[] = {
        {"ROM", KitTest_func_1FC03500},
        {"kernel", KitTest_func_00003500},
        {"game", func_800C9500},
    };
    for (const Case& c : cases) {
        ctx->gpr[RA] = 0x800C9000;
        ctx->pc = 0;
        u64 before = checks_made();
        c.fn(ctx);
        EXPECT_EQ(checks_made() - before, 2u) << c.flavour << ": the branch's block end and the return";
        EXPECT_EQ(ctx->pc, 0x800C9000u) << c.flavour;
        EXPECT_EQ(g_psx_cyc_bb_defer, 0) << c.flavour;
    }
}

// A not-taken start has no dispatch row: its check is the one that resumes nothing there
// (the snapshot poll of a due upkeep waits for a check at a pc with a row); at a resume
// point the same upkeep polls with that pc.
TEST_F(MachineTest, ACheckAtABlockStartWithoutARowTakesNoSnapshotThere)
{
    static std::vector<u32> s_polled;
    s_polled.clear();
    const CoreHooks saved = g_core_hooks;
    g_core_hooks.savestate_poll = [](CPUState*, u32 pc) { s_polled.push_back(pc); };
    struct Case {
        PsxTranslatedFn fn;
        u32 after_branch;
        bool row;
    } cases[] = {
        {func_800C9500, 0x800C950C, true},
        {func_800C9540, 0x800C954C, false},
    };
    for (const Case& c : cases) {
        s_polled.clear();
        // The next fast exit owes the periodic upkeep.
        g_irq_check.fast_none_exits = kIrqPollInterval - 1 - g_irq_check.fast_sr_exits % kIrqPollInterval;
        ctx->gpr[RA] = 0x800C9000;
        ctx->pc = 0;
        c.fn(ctx);
        EXPECT_EQ(ctx->pc, 0x800C9000u);
        if (c.row)
            EXPECT_EQ(s_polled, std::vector<u32>{c.after_branch}) << "the upkeep polled at the resume point";
        else
            EXPECT_TRUE(s_polled.empty()) << "polled at 0x" << std::hex << (s_polled.empty() ? 0 : s_polled[0]);
    }
    g_core_hooks = saved;
}

TEST_F(MachineTest, AFallThroughIsABlockEndWithItsCheck)
{
    install_kernel();
    enable_vblank_delivery(ctx);
    psx_irq_raise(kIrqLineVblank, 0);
    ctx->gpr[RA] = 0x800C9300;
    func_800C4000(ctx);
    EXPECT_EQ(word(kIrqCount), 1u);
    EXPECT_EQ(word(kIrqLastEpc), kitgame::kFallTarget) << "taken at the address the code goes on at";
    EXPECT_EQ(ctx->gpr[V1], 7u) << "and the next function ran";
}

TEST_F(MachineTest, ACallWritesItsLinkAgainAfterTheDelaySlot)
{
    ctx->pc = 0;
    func_800C9600(ctx);
    EXPECT_EQ(ctx->pc, 0x800C3008u);
    EXPECT_EQ(ctx->gpr[RA], 0x800C9608u) << "JAL";

    ctx->gpr[T9] = 0x800C3100;
    ctx->pc = 0x800C9608;
    func_800C9600(ctx);
    EXPECT_EQ(ctx->pc, 0x800C3100u);
    EXPECT_EQ(ctx->gpr[RA], 0x800C9610u) << "JALR";
}

TEST_F(MachineTest, ACallEndingTheRangeReturnsToTheNextRoutine)
{
    ctx->pc = 0;
    func_800C9640(ctx);
    EXPECT_EQ(ctx->pc, 0x800C3008u);
    EXPECT_EQ(ctx->gpr[RA], 0x800C9648u) << "JAL: the instruction after the range";

    ctx->gpr[T9] = 0xBFC03000;
    ctx->pc = 0xBFC03748;
    KitTest_func_1FC03740(ctx);
    EXPECT_EQ(ctx->pc, 0xBFC03000u);
    EXPECT_EQ(ctx->gpr[RA], 0xBFC03750u) << "CALL: the entry of the next routine";
}

TEST_F(MachineTest, AJumpAfterARestoredRegisterSetLeavesLikeAJumpOutsideAHandler)
{
    put_word(0x80010200, 0x80012340);
    put_word(0x80010204, 0x801FF000);
    ctx->gpr[A0] = 0x80010200;
    ctx->gpr[A1] = 5;
    ctx->pc = 0;
    KitTest_func_1FC03760(ctx);
    EXPECT_EQ(ctx->pc, 0x80012340u) << "the pc slot holds the reloaded ra";
    EXPECT_EQ(ctx->gpr[SP], 0x801FF000u);
    EXPECT_EQ(ctx->gpr[V0], 5u);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0) << "the body left through its exit";
}

// ---- Runs ----

struct Scoreboard {
    u64 clock;
    u8 credit[33];
    u8 credit_reg, last_load_dest, pending_load_dest;
    i32 pending_load_latency;
    u32 pc;
    u32 batch;  // the open batch and the nesting depth the routine leaves
    i32 depth;

    bool operator==(const Scoreboard& o) const
    {
        return clock == o.clock && std::memcmp(credit, o.credit, sizeof credit) == 0 && credit_reg == o.credit_reg &&
               last_load_dest == o.last_load_dest && pending_load_dest == o.pending_load_dest &&
               pending_load_latency == o.pending_load_latency && pc == o.pc && batch == o.batch && depth == o.depth;
    }
};

std::ostream& operator<<(std::ostream& os, const Scoreboard& s)
{
    os << "clock " << s.clock << ", batch " << s.batch << ", depth " << s.depth << ", credit_reg " << int(s.credit_reg) << ", last " << int(s.last_load_dest)
       << ", pending " << int(s.pending_load_dest) << "/" << s.pending_load_latency << ", credits";
    for (int i = 0; i < 33; ++i)
        if (s.credit[i])
            os << " " << i << ":" << int(s.credit[i]);
    return os;
}

Scoreboard scoreboard(const CPUState* c)
{
    Scoreboard s{};
    s.clock = psx_get_cycle_count();
    std::memcpy(s.credit, c->credit, sizeof s.credit);
    s.credit_reg = c->credit_reg;
    s.last_load_dest = c->last_load_dest;
    s.pending_load_dest = c->pending_load_dest;
    s.pending_load_latency = c->pending_load_latency;
    s.pc = c->pc;
    s.batch = g_psx_cyc_batch;
    s.depth = g_psx_cyc_bb_defer;
    return s;
}

// The contract's steps made one by one: a fetch at the block start and at every line
// start, then each instruction's step or timed load, then the leave's check.
class Steps {
public:
    Steps(CPUState* c, u32 entry) : c_(c), start_(entry), pc_(entry) { ++g_psx_cyc_bb_defer; }
    void step(u32 mask)
    {
        fetch();
        psx_cyc_step(c_, mask);
        pc_ += 4;
    }
    void load(u32 rt, u32 base, u32 offset)
    {
        fetch();
        u32 value = psx_cyc_load_word(c_, c_->gpr[base] + offset, rt, 1u << base);
        if (rt != 0)
            c_->gpr[rt] = value;
        pc_ += 4;
    }
    void store(u32 mask, u32 address, u32 value, bool byte)
    {
        fetch();
        psx_cyc_step(c_, mask);
        if (byte)
            c_->write_byte(address, value);
        else
            c_->write_word(address, value);
        pc_ += 4;
    }
    void leave(u32 to)
    {
        psx_check_interrupts_at(c_, to);
        c_->pc = to;
        psx_cyc_bb_defer_end();
    }
    // On inside the routine at the block start `to` (it fetches its line), after the check.
    void go(u32 to)
    {
        psx_check_interrupts_at(c_, to);
        pc_ = start_ = to;
    }

private:
    void fetch()
    {
        if (pc_ == start_ || (pc_ & 15) == 0)
            psx_icache_fetch(c_, pc_);
    }
    CPUState* c_;
    u32 start_;
    u32 pc_;
};

void plain_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(bit(T1));
    s.step(mask(T0, T1, T2));
    s.step(bit(T3));
    s.step(bit(T4));
    s.step(mask(T0, T5));
    s.step(bit(T6));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void short_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(mask(T0, T1));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void two_instruction_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(bit(RA));
    s.step(mask(T0, T1));
    s.leave(c->gpr[RA]);
}

void short_description_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    for (int i = 0; i < 3; ++i)
        s.step(0);
    s.leave(c->gpr[RA]);
}

void description_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    for (int i = 0; i < 7; ++i)
        s.step(0);
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.load(T0, A0, 0);
    s.step(mask(T0, T1));
    s.step(0);
    s.load(T2, A0, 4);
    s.step(0);
    s.step(mask(T2, T3));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void one_after_each_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.load(T0, A0, 0);
    s.step(0);
    s.load(T1, A0, 4);
    s.step(bit(T2));
    s.leave(c->gpr[RA]);
}

void one_before_a_store_after_a_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    const u32 base = c->gpr[A0];
    s.load(T0, A0, 0);
    s.step(0);
    s.store(mask(A0, T1), base + 8, c->gpr[T1], false);
    s.step(bit(T2));
    s.step(bit(T3));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void one_naming_after_each_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.load(T0, A0, 0);
    s.step(bit(T3));
    s.load(T1, A0, 4);
    s.step(bit(T2));
    s.leave(c->gpr[RA]);
}

// A description-level load names no register: its value goes to the body, r0 in the steps.
void description_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(0);
    s.load(ZERO, A0, 0);
    for (int i = 0; i < 4; ++i)
        s.step(0);
    s.leave(c->gpr[RA]);
}

void store_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    const u32 base = c->gpr[A0];
    s.load(T0, A0, 0);
    s.store(mask(A0, T1), base + 8, c->gpr[T1], false);
    s.store(mask(A0, T2), base + 12, c->gpr[T2], false);
    s.step(mask(T0, T3));
    c->gpr[T3] = c->gpr[T0] + c->gpr[T0];
    s.store(mask(A0, T3), base + 16, c->gpr[T3], true);
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

// a0 is not 0: on at the last block.
void either_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(bit(T1));
    s.step(bit(T2));
    s.step(0);
    s.go(entry + 0x1C);
    s.step(bit(RA));
    s.step(mask(V0, T2));
    s.leave(c->gpr[RA]);
}

// The branch and the store in its delay slot, at its own address, then on at `to`.
void delay_in_next_steps(CPUState* c, u32 entry, u32 to)
{
    Steps s(c, entry);
    s.step(mask(A0, A1));
    s.store(mask(A0, T1), c->gpr[A0] + 8, c->gpr[T1], false);
    s.leave(to);
}

void delay_in_next_taken_steps(CPUState* c, u32 entry)
{
    delay_in_next_steps(c, entry, 0x800C3008);
}

void delay_in_next_not_taken_steps(CPUState* c, u32 entry)
{
    delay_in_next_steps(c, entry, entry + 8);
}

void store_way_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(0);
    s.store(0, c->gpr[A0] + 8, c->gpr[T1], false);
    s.step(0);
    s.leave(c->gpr[RA]);
}

// The data word runs as an instruction, then the rest.
void data_entry_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(0);
    s.step(0);
    s.go(entry + 8);
    s.step(0);
    s.step(0);
    s.leave(c->gpr[RA]);
}

void inside_line_rest(Steps& s, CPUState* c)
{
    s.step(bit(T1));
    s.step(mask(T0, T1, T2));
    s.step(bit(T3));
    s.load(T5, A0, 4);
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void inside_from_line_start_rest(Steps& s, CPUState* c)
{
    s.step(bit(T1));
    s.step(mask(T0, T1, T2));
    s.step(bit(T3));
    s.step(bit(T6));
    s.step(mask(T6, T7));
    s.load(T5, A0, 4);
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void inside_from_line_start_after_store_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.store(mask(A0, T1), c->gpr[A0] + 8, c->gpr[T1], false);
    inside_from_line_start_rest(s, c);
}

void inside_from_line_start_after_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.load(T4, A0, 0);
    inside_from_line_start_rest(s, c);
}

void inside_line_after_store_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.store(mask(A0, T1), c->gpr[A0] + 8, c->gpr[T1], false);
    inside_line_rest(s, c);
}

void inside_line_after_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.load(T4, A0, 0);
    inside_line_rest(s, c);
}

void end_line_after_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.load(T4, A0, 0);
    s.step(bit(T1));
    s.step(mask(T0, T1, T2));
    s.step(bit(T3));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void end_read_after_load_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.load(T4, A0, 0);
    s.step(bit(T1));
    s.step(mask(T4, T5));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void end_line_naming_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(bit(T1));
    s.step(mask(T7, T1));
    s.step(mask(T0, T3));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void end_line_after_store_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.store(mask(A0, T1), c->gpr[A0] + 8, c->gpr[T1], false);
    s.step(bit(T1));
    s.step(mask(T0, T1, T2));
    s.step(bit(T3));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

void end_two_lines_steps(CPUState* c, u32 entry)
{
    Steps s(c, entry);
    s.step(bit(T1));
    s.step(mask(T1, T2));
    s.step(mask(T2, T3));
    s.step(bit(T4));
    s.step(mask(T4, T5));
    s.step(bit(RA));
    s.step(0);
    s.leave(c->gpr[RA]);
}

// The cache's tags holding the lines of the routines' two pages by turns (the first page's
// in the lines of even index, the second's in the others): a block that starts in a line
// held reaches a later line that is not.
void hold_every_other_line()
{
    psx_icache_reset();  // the switch read, as a running machine's first miss reads it
    for (u32 i = 0; i < kIcacheWords; ++i)
        g_psx_icache_tv[i] = ((i / 4) % 2 == 0 ? 0x800C9000u : 0x800CA000u) + 4 * i;
}

// The tags holding every line of the routines' second page: a block there finds its lines
// hits from its first run, the first page's miss.
void hold_second_page()
{
    psx_icache_reset();
    for (u32 i = 0; i < kIcacheWords; ++i)
        g_psx_icache_tv[i] = 0x800CA000u + 4 * i;
}

// The same but every third line, not held: a run across two line starts finds its first two
// lines hits and its last a miss where its first line's index leaves 0 divided by 3.
void hold_two_lines_of_three()
{
    hold_second_page();
    for (u32 i = 0; i < kIcacheWords; ++i)
        if ((i / 4) % 3 == 2)
            g_psx_icache_tv[i] = kIcacheInvalidTag;
}

TEST(KitRuns, ChargeExactlyWhatTheirStepsOneByOneCharge)
{
    struct Routine {
        const char* name;
        PsxTranslatedFn kit;
        void (*steps)(CPUState*, u32);
        u32 entry;
    } routines[] = {
        {"plain instructions", func_800C9808, plain_steps, 0x800C9808},
        {"plain instructions from the ROM", KitTest_func_1FC03608, plain_steps, 0xBFC03608},
        {"a description-level run", func_800C9908, description_steps, 0x800C9908},
        {"a block within one line", func_800C9B44, short_steps, 0x800C9B44},
        {"a block within one line from the ROM", KitTest_func_1FC03704, short_steps, 0xBFC03704},
        {"a block of two instructions", func_800C9B84, two_instruction_steps, 0x800C9B84},
        {"a block of two instructions from the ROM", KitTest_func_1FC03780, two_instruction_steps, 0xBFC03780},
        {"a description-level block within one line", func_800C9B64, short_description_steps, 0x800C9B64},
        {"a description-level block within one line from the ROM", KitTest_func_1FC03724, short_description_steps,
         0xBFC03724},
        {"loads", func_800C9A08, load_steps, 0x800C9A08},
        {"loads from the ROM", KitTest_func_1FC03788, load_steps, 0xBFC03788},
        {"one instruction after each load", func_800C9D0C, one_after_each_load_steps, 0x800C9D0C},
        {"one instruction after each load from the ROM", KitTest_func_1FC037AC, one_after_each_load_steps, 0xBFC037AC},
        {"one instruction that names a register after each load", func_800CAC0C, one_naming_after_each_load_steps,
         0x800CAC0C},
        {"one instruction that names a register after each load from the ROM", KitTest_func_1FC03E0C,
         one_naming_after_each_load_steps, 0xBFC03E0C},
        {"one instruction after a load before a store", func_800CAD04, one_before_a_store_after_a_load_steps,
         0x800CAD04},
        {"a description-level load", func_800C9E04, description_load_steps, 0x800C9E04},
        {"a description-level load from the ROM", KitTest_func_1FC037C4, description_load_steps, 0xBFC037C4},
        {"stores after a load", func_800C9F08, store_steps, 0x800C9F08},
        {"stores after a load from the ROM", KitTest_func_1FC037E8, store_steps, 0xBFC037E8},
        {"a block with two ways on", func_800CA300, either_steps, 0x800CA300},
        {"a branch taken with its delay slot in the next body", func_800CA40C, delay_in_next_taken_steps, 0x800CA40C},
        {"a branch not taken with its delay slot in the next body", func_800CA42C, delay_in_next_not_taken_steps,
         0x800CA42C},
        {"one position that stores", func_800CA460, store_way_steps, 0x800CA460},
        {"one position that runs", func_800CA470, short_description_steps, 0x800CA470},
        {"an entry at a data word", func_800CA500, data_entry_steps, 0x800CA500},
        {"a run inside a block across a line start after a store", func_800CA608, inside_line_after_store_steps,
         0x800CA608},
        {"a run inside a block across a line start after a load", func_800CA704, inside_line_after_load_steps,
         0x800CA704},
        {"a run inside a block across a line start after a store from the ROM", KitTest_func_1FC03A08,
         inside_line_after_store_steps, 0xBFC03A08},
        {"a run inside a block across a line start after a load from the ROM", KitTest_func_1FC03B04,
         inside_line_after_load_steps, 0xBFC03B04},
        {"a run inside a block from a line start into the next after a store", func_800CAA0C,
         inside_from_line_start_after_store_steps, 0x800CAA0C},
        {"a run inside a block from a line start into the next after a load", func_800CAB0C,
         inside_from_line_start_after_load_steps, 0x800CAB0C},
        {"a run inside a block from a line start into the next after a store from the ROM", KitTest_func_1FC03C0C,
         inside_from_line_start_after_store_steps, 0xBFC03C0C},
        {"a run inside a block from a line start into the next after a load from the ROM", KitTest_func_1FC03D0C,
         inside_from_line_start_after_load_steps, 0xBFC03D0C},
        {"a block's last run across a line start after a load", func_800CA804, end_line_after_load_steps,
         0x800CA804},
        {"a block's last run across a line start after a load from the ROM", KitTest_func_1FC03804,
         end_line_after_load_steps, 0xBFC03804},
        {"a block's last run from a line's second word across a line start after a load from the ROM",
         KitTest_func_1FC03F40, end_line_after_load_steps, 0xBFC03F40},
        {"a load read at once at a block's end", func_800CA900, end_read_after_load_steps, 0x800CA900},
        {"a load read at once at a block's end from the ROM", KitTest_func_1FC03900, end_read_after_load_steps,
         0xBFC03900},
        {"a block's run across a line start with nothing loaded", func_800CAE18, end_line_naming_steps, 0x800CAE18},
        {"a block's run across two line starts with nothing loaded", func_800CAF0C, end_two_lines_steps, 0x800CAF0C},
        {"a block's run across a line start with nothing loaded from the ROM", KitTest_func_1FC03E48,
         end_line_naming_steps, 0xBFC03E48},
        {"a block's run across two line starts with nothing loaded from the ROM", KitTest_func_1FC03F0C,
         end_two_lines_steps, 0xBFC03F0C},
        {"a block's last run across a line start after a store from the ROM", KitTest_func_1FC03F88,
         end_line_after_store_steps, 0xBFC03F88},
    };
    struct State {
        const char* name;
        void (*arrange)(CPUState*);
        i32 depth = 0;  // the nesting depth the routine is entered at (-1: it runs outside any)
    } states[] = {
        {"nothing waiting", [](CPUState*) {}},
        {"a load waiting to become live",
         [](CPUState* c) {
             c->pending_load_dest = T0;
             c->pending_load_latency = 5;
         }},
        {"a live credit the run reads",
         [](CPUState* c) {
             c->credit_reg = T0;
             c->credit[T0] = 3;
         }},
        {"a live credit longer than the run",
         [](CPUState* c) {
             c->credit_reg = T7;
             c->credit[T7] = 20;
         }},
        {"stale credits",
         [](CPUState* c) {
             c->credit[T3] = 4;
             c->credit[T7] = 2;
         }},
        {"a credit in the slot an uncached fetch makes live",
         [](CPUState* c) {
             c->credit_reg = T5;
             c->credit[0] = 3;
         }},
        // As the last block's uncached fetch leaves it: the next uncached fetch stalls it away.
        {"slot 0 leading with a credit of its own",
         [](CPUState* c) {
             c->credit_reg = 0;
             c->credit[0] = 2;
         }},
        // Then a fetch costs nothing, from the ROM too.
        {"the instruction cache off", [](CPUState*) { g_psx_icache_active = 0; }},
        // Tags as a snapshot may bring them: a fetch from the ROM whose address its tag
        // holds is a hit.
        {"the ROM's addresses in the tags",
         [](CPUState*) {
             for (u32 i = 0; i < kIcacheWords; ++i)
                 g_psx_icache_tv[i] = 0xBFC03000 + 4 * i;
         }},
        {"an interrupt due at the block end",
         [](CPUState* c) {
             install_vector(kIrqHandler);
             c->cop0[kCop0Sr] = kSrIec | kSrIm2;
             i_mask = 1u << kIrqLineVblank;
             psx_irq_raise(kIrqLineVblank, 0);
         }},
        // As after a scheduler's escape reset the depth under a running routine: its block
        // ends charge as the same steps made outside a routine.
        {"outside any nesting", [](CPUState*) {}, -1},
        // A masked handler's checks are settled where they are made, and counted as its.
        {"inside a handler with interrupts disabled",
         [](CPUState* c) {
             g_irq_check.in_exception = 1;
             c->cop0[kCop0Sr] &= ~kSrIec;
         }},
        {"a live credit inside a handler with interrupts disabled",
         [](CPUState* c) {
             g_irq_check.in_exception = 1;
             c->cop0[kCop0Sr] &= ~kSrIec;
             c->credit_reg = T7;
             c->credit[T7] = 3;
         }},
        {"a load waiting inside a handler with interrupts disabled",
         [](CPUState* c) {
             g_irq_check.in_exception = 1;
             c->cop0[kCop0Sr] &= ~kSrIec;
             c->pending_load_dest = T0;
             c->pending_load_latency = 5;
         }},
        // The check's fast exit counts itself apart when an interrupt waits that the status
        // masks: a live end and a waiting end count it as the check would.
        // A block whose first line is in the cache and whose later line is not, while a credit
        // is live (slot 0 leading with one of its own too): the fill stalls the credit away.
        {"a live credit, the cache holding every other line",
         [](CPUState* c) {
             c->credit_reg = T7;
             c->credit[T7] = 20;
             hold_every_other_line();
         }},
        {"a live credit the run reads, slot 0 leading, the cache holding every other line",
         [](CPUState* c) {
             c->credit_reg = T0;
             c->credit[T0] = 3;
             c->credit[0] = 2;
             hold_every_other_line();
         }},
        {"slot 0's credit live, the cache holding every other line",
         [](CPUState* c) {
             c->credit_reg = 0;
             c->credit[0] = 3;
             hold_every_other_line();
         }},
        // A block whose lines are all in the cache, or all but every third: a run that
        // reaches two later lines finds them hits, or its last a miss.
        {"the cache holding the second page", [](CPUState*) { hold_second_page(); }},
        {"the cache holding two of every three lines of the second page",
         [](CPUState*) { hold_two_lines_of_three(); }},
        // A credit live at the entry of such a block: it lasts through a run that reaches two
        // later lines, as through one within a line.
        {"a live credit, the cache holding the second page",
         [](CPUState* c) {
             c->credit_reg = T7;
             c->credit[T7] = 20;
             hold_second_page();
         }},
        {"a live credit, the cache holding two of every three lines of the second page",
         [](CPUState* c) {
             c->credit_reg = T7;
             c->credit[T7] = 20;
             hold_two_lines_of_three();
         }},
        {"a live credit inside a handler with interrupts disabled, the cache holding the second page",
         [](CPUState* c) {
             g_irq_check.in_exception = 1;
             c->cop0[kCop0Sr] &= ~kSrIec;
             c->credit_reg = T7;
             c->credit[T7] = 3;
             hold_second_page();
         }},
        {"an interrupt pending that the status masks",
         [](CPUState* c) {
             i_mask = 1u << kIrqLineVblank;
             psx_irq_raise(kIrqLineVblank, 0);
             c->cop0[kCop0Sr] = kSrIm2;
         }},
        {"slot 0 leading with a credit of its own, an interrupt pending that the status masks",
         [](CPUState* c) {
             i_mask = 1u << kIrqLineVblank;
             psx_irq_raise(kIrqLineVblank, 0);
             c->cop0[kCop0Sr] = kSrIm2;
             c->credit_reg = 0;
             c->credit[0] = 2;
         }},
        {"a live credit with an interrupt pending that the status masks",
         [](CPUState* c) {
             i_mask = 1u << kIrqLineVblank;
             psx_irq_raise(kIrqLineVblank, 0);
             c->cop0[kCop0Sr] = kSrIm2;
             c->credit_reg = T7;
             c->credit[T7] = 3;
         }},
        {"a load waiting with an interrupt pending that the status masks",
         [](CPUState* c) {
             i_mask = 1u << kIrqLineVblank;
             psx_irq_raise(kIrqLineVblank, 0);
             c->cop0[kCop0Sr] = kSrIm2;
             c->pending_load_dest = T0;
             c->pending_load_latency = 5;
         }},
    };
    // What the checks counted: the ends that stand for a check count as it would.
    struct Checks {
        u64 fast_none, fast_sr, entries, settled;
        bool operator==(const Checks&) const = default;
    };
    auto checks = [] {
        return Checks{g_irq_check.fast_none_exits, g_irq_check.fast_sr_exits, g_irq_check.full_entries,
                      g_irq_handler_checks_settled};
    };
    auto since = [&](const Checks& from) {
        const Checks now = checks();
        return Checks{now.fast_none - from.fast_none, now.fast_sr - from.fast_sr, now.entries - from.entries,
                      now.settled - from.settled};
    };
    auto arrange = [](const State& st) {
        g_irq_check.in_exception = 0;
        CPUState* c = testbios::boot();
        psx_devices_service_to_now();  // a service point ahead, as in a running machine
        c->gpr[A0] = 0x80012000;
        c->gpr[RA] = 0x800C9000;
        st.arrange(c);
        return c;
    };
    // With the quick end of a run that starts with a live credit and without it; with the
    // ends and runs whose fetches miss settled at once and without it; with a run inside a
    // block that starts with a live credit settled at once and without it.
    for (const i32 live_ends : {1, 0}) {
        g_psx_kit_live_ends_enabled = live_ends;
        g_psx_kit_missed_fetches_enabled = live_ends;
        g_psx_kit_live_runs_enabled = live_ends;
        g_psx_kit_live_lines_missed_enabled = live_ends;
        const u64 live_ends_before = g_psx_kit_live_ends;
        const u64 missed_before = g_psx_kit_missed_fetches;
        const u64 live_runs_before = g_psx_kit_live_runs;
        const u64 live_lines_missed_before = g_psx_kit_live_lines_missed;
        for (const Routine& r : routines) {
            for (const State& st : states) {
                std::vector<Scoreboard> by_kit, by_steps;
                std::vector<Checks> kit_checks, steps_checks;
                CPUState* c = arrange(st);
                for (int pass = 0; pass < 2; ++pass) {  // cold, then warm
                    c->pc = 0;
                    g_psx_cyc_bb_defer = st.depth;
                    const Checks from = checks();
                    r.kit(c);
                    kit_checks.push_back(since(from));
                    by_kit.push_back(scoreboard(c));
                }
                c = arrange(st);
                for (int pass = 0; pass < 2; ++pass) {
                    c->pc = 0;
                    g_psx_cyc_bb_defer = st.depth;
                    const Checks from = checks();
                    r.steps(c, r.entry);
                    steps_checks.push_back(since(from));
                    by_steps.push_back(scoreboard(c));
                }
                g_irq_check.in_exception = 0;
                for (int pass = 0; pass < 2; ++pass) {
                    EXPECT_EQ(kit_checks[pass].fast_none, steps_checks[pass].fast_none) << r.name << ", " << st.name;
                    EXPECT_EQ(kit_checks[pass].fast_sr, steps_checks[pass].fast_sr) << r.name << ", " << st.name;
                    EXPECT_EQ(kit_checks[pass].entries, steps_checks[pass].entries) << r.name << ", " << st.name;
                    EXPECT_EQ(kit_checks[pass].settled, steps_checks[pass].settled) << r.name << ", " << st.name;
                }
                const char* way = live_ends != 0 ? "live ends, missed fetches and live runs at once"
                                                 : "live ends, missed fetches and live runs the whole way";
                EXPECT_EQ(by_kit[0], by_steps[0]) << r.name << ", " << st.name << ", cold, " << way;
                EXPECT_EQ(by_kit[1], by_steps[1]) << r.name << ", " << st.name << ", warm, " << way;
            }
        }
        if (live_ends != 0) {
            EXPECT_GT(g_psx_kit_live_ends, live_ends_before) << "some runs ended quickly with their credit live";
            EXPECT_GT(g_psx_kit_missed_fetches, missed_before) << "some cold runs were settled with their fills";
            EXPECT_GT(g_psx_kit_live_runs, live_runs_before) << "some runs inside a block started with a live credit";
            EXPECT_GT(g_psx_kit_live_lines_missed, live_lines_missed_before)
                << "some ends filled their later line with a credit live";
        } else {
            EXPECT_EQ(g_psx_kit_live_ends, live_ends_before);
            EXPECT_EQ(g_psx_kit_missed_fetches, missed_before);
            EXPECT_EQ(g_psx_kit_live_runs, live_runs_before);
            EXPECT_EQ(g_psx_kit_live_lines_missed, live_lines_missed_before);
        }
    }
    g_psx_kit_live_ends_enabled = 1;
    g_psx_kit_missed_fetches_enabled = 1;
    g_psx_kit_live_runs_enabled = 1;
    g_psx_kit_live_lines_missed_enabled = 1;
}

// A routine whose one block loads (and is kept once measured, its lines cached) leaves as its
// steps leave at every pass, the nesting depth among what it leaves: entered inside a nesting
// level its later passes run kept, each ending in a kept block's leave; entered outside any
// (as after a scheduler's escape reset the depth under a running routine), its block is never
// kept, so its leave goes the long way, which keeps the depth from going below 0.
TEST(KitRuns, KeptLeavesLeaveTheNestingAsTheStepsDo)
{
    for (const i32 depth : {0, -1}) {
        const char* where = depth == 0 ? "inside a nesting level" : "outside any nesting";
        std::vector<Scoreboard> by_kit, by_steps;
        auto arrange = [] {
            CPUState* c = testbios::boot();
            psx_devices_service_to_now();  // a service point ahead, as in a running machine
            c->gpr[A0] = 0x80012000;
            c->gpr[RA] = 0x800C9000;
            return c;
        };
        constexpr int kPasses = 6;
        CPUState* c = arrange();
        const u64 kept = g_psx_kept_ends;
        for (int pass = 0; pass < kPasses; ++pass) {
            c->pc = 0;
            g_psx_cyc_bb_defer = depth;
            func_800C9A08(c);
            by_kit.push_back(scoreboard(c));
        }
        const u64 kept_ends = g_psx_kept_ends - kept;
        c = arrange();
        for (int pass = 0; pass < kPasses; ++pass) {
            c->pc = 0;
            g_psx_cyc_bb_defer = depth;
            load_steps(c, 0x800C9A08);
            by_steps.push_back(scoreboard(c));
        }
        for (int pass = 0; pass < kPasses; ++pass)
            EXPECT_EQ(by_kit[pass], by_steps[pass]) << where << ", pass " << pass;
        if (depth == 0) {
            EXPECT_GE(kept_ends, 2u) << "the later passes ran kept";
        } else {
            EXPECT_EQ(kept_ends, 0u) << "nothing kept outside any nesting";
        }
    }
    g_psx_cyc_bb_defer = 0;
}

// A kept block is given up only after starts in a row from no measured state: starts from its
// measurement between them, the commonest kept start among them, forget the misses. The same
// loading routine kept from one scoreboard state, then started in turn from another (a credit
// left on a register it does not name) with its loads sent to the interrupt registers, so that
// no measurement from there takes and each such start is a miss, and from its measured state:
// well past the misses that give a block up, every start from its measured state still runs
// kept, and none of the others.
TEST(KitRuns, AKeptBlockIsGivenUpOnlyForMissesInARow)
{
    CPUState* c = testbios::boot();
    psx_devices_service_to_now();  // a service point ahead, as in a running machine
    c->gpr[RA] = 0x800C9000;
    struct Board {
        u8 credit[33];
        u8 credit_reg, last_load_dest, pending_load_dest;
        i32 pending_load_latency;
    };
    auto pass = [&](u32 loads_from, const Board& from) {
        std::memcpy(c->credit, from.credit, sizeof from.credit);
        c->credit_reg = from.credit_reg;
        c->last_load_dest = from.last_load_dest;
        c->pending_load_dest = from.pending_load_dest;
        c->pending_load_latency = from.pending_load_latency;
        c->gpr[A0] = loads_from;
        c->pc = 0;
        g_psx_cyc_bb_defer = 0;
        const u64 kept = g_psx_kept_ends;
        func_800C9A08(c);
        return g_psx_kept_ends - kept;
    };
    constexpr u32 kRam = 0x80012000, kInterruptRegisters = 0x1F801070;
    Board measured{};
    for (int warm = 0; warm < 4; ++warm) {
        std::memcpy(measured.credit, c->credit, sizeof measured.credit);
        measured.credit_reg = c->credit_reg;
        measured.last_load_dest = c->last_load_dest;
        measured.pending_load_dest = c->pending_load_dest;
        measured.pending_load_latency = c->pending_load_latency;
        pass(kRam, measured);
    }
    ASSERT_EQ(pass(kRam, measured), 1u) << "kept from its measured state";
    Board other = measured;
    other.credit[S7] = 2;
    constexpr int kRounds = 100;  // well past the 64 misses in a row that give a block up
    u64 kept_measured = 0, kept_other = 0;
    for (int round = 0; round < kRounds; ++round) {
        kept_other += pass(kInterruptRegisters, other);
        kept_measured += pass(kRam, measured);
    }
    EXPECT_EQ(kept_other, 0u) << "no start from the other state kept";
    EXPECT_EQ(kept_measured, u64{kRounds}) << "every start from the measured state kept";
    g_psx_cyc_bb_defer = 0;
}

// ---- The block ends' watch word ----

// The quick block ends test one word in place of the flags it carries: each flag raised
// by its setter or its owner shows in the word and nothing else does, and a machine
// brought up fresh leaves the word empty, so a writer that forgets the word's upkeep
// shows here.
TEST(KitBlockEnds, WatchEveryConditionThatMayNotTakeTheQuickWay)
{
    struct Condition {
        const char* name;
        std::function<void()> raise, lower;
        u32 bit;
    } conditions[] = {
        {"a lockstep replay", [] { psx_set_ls_replay_active(1); }, [] { psx_set_ls_replay_active(0); },
         kBlockEndWatchReplay},
        {"a shadow replay",
         [] {
             ASSERT_EQ(ls_shadow_record_begin(), 1);
             int entries = 0, saw = 0;
             ASSERT_EQ(ls_shadow_record_end(&entries, &saw), 1);
             ASSERT_EQ(ls_shadow_replay_begin(), 1);
         },
         [] { ls_shadow_abort(); }, kBlockEndWatchReplay},
        {"exact event stepping", [] { psx_set_event_step_conservative(1); },
         [] { psx_set_event_step_conservative(0); }, kBlockEndWatchConservative},
        {"a device service", [] { psx_set_device_service(1); }, [] { psx_set_device_service(0); },
         kBlockEndWatchDeviceService},
        {"the idle skipper on", [] { psx_set_idle_skip_enabled(1); }, [] { psx_set_idle_skip_enabled(0); },
         kBlockEndWatchIdleSkip},
        {"the idle skipper's switch not read yet", [] { psx_set_idle_skip_enabled(-1); },
         [] { psx_set_idle_skip_enabled(0); }, kBlockEndWatchIdleSkip},
    };
    for (const Condition& c : conditions) {
        testbios::boot();
        psx_devices_service_to_now();  // a whole service run leaves its bit clear
        EXPECT_EQ(g_psx_block_end_watch, 0u) << c.name << ": a fresh machine";
        EXPECT_EQ(psx_irq_block_end_watched(), 0u) << c.name << ": a fresh machine";
        c.raise();
        EXPECT_EQ(g_psx_block_end_watch, c.bit) << c.name;
        EXPECT_NE(psx_irq_block_end_watched(), 0u) << c.name;
        c.lower();
        EXPECT_EQ(g_psx_block_end_watch, 0u) << c.name << ", lowered";
        EXPECT_EQ(psx_irq_block_end_watched(), 0u) << c.name << ", lowered";
    }
    // The flags themselves as the word says.
    psx_set_device_service(1);
    psx_set_ls_replay_active(1);
    EXPECT_EQ(psx_in_device_service, 1);
    EXPECT_EQ(g_ls_replay_active, 1);
    EXPECT_EQ(g_psx_block_end_watch, kBlockEndWatchDeviceService | kBlockEndWatchReplay);
    psx_set_device_service(0);
    psx_set_ls_replay_active(0);
    EXPECT_EQ(psx_in_device_service, 0);
    EXPECT_EQ(g_ls_replay_active, 0);
}

// ---- Loops ----

// strlen at the description level: each pass through its loop charges the same guest time
// and ends with a check at the loop's head.
TEST_F(MachineTest, ALoopChargesAndChecksEveryPass)
{
    constexpr u32 kString = 0x80020000;
    constexpr u32 kDescStrLen = kitsample::kStrLen + kitsample::kDescriptionOffset;
    struct Pass {
        u64 cycles, checks;
    };
    auto measure = [](u32 length) {
        CPUState* c = boot();
        std::memset(&g_psx_memory.ram[kString & kRamMask], 'x', length);
        g_psx_memory.ram[(kString + length) & kRamMask] = 0;
        u64 c0 = psx_get_cycle_count(), k0 = checks_made();
        run(kDescStrLen, kStack, kString);
        EXPECT_EQ(c->gpr[V0], length);
        return Pass{psx_get_cycle_count() - c0, checks_made() - k0};
    };
    Pass p4 = measure(4), p8 = measure(8), p12 = measure(12);
    EXPECT_GT(p8.cycles, p4.cycles);
    EXPECT_EQ(p8.cycles - p4.cycles, p12.cycles - p8.cycles) << "every pass takes the same guest time";
    // Two checks per pass: where the loop's test, not taken, goes on, and at the back-edge.
    EXPECT_EQ(p8.checks - p4.checks, 8u) << "two checks per pass";
    EXPECT_EQ(p12.checks - p8.checks, 8u);
}

// ---- Bodies in parts ----

// A body split in two runs as it does in one: the same result, guest time and checks, a
// pass through the loop handing over between the parts each time without growing the host
// stack (a million passes), and a resume point of the second part entered directly.
TEST_F(MachineTest, ABodyInTwoPartsRunsAsItDoesInOne)
{
    struct Run {
        u32 v0;
        u64 cycles, checks;
    };
    auto run_one = [&](PsxTranslatedFn fn, u32 passes, u32 slot) {
        ctx = boot();  // each run from the same machine state
        ctx->gpr[A0] = passes;
        ctx->gpr[V0] = 7;
        ctx->gpr[SP] = 0x80100000;
        ctx->gpr[RA] = 0x800C9000;
        ctx->pc = slot;
        u64 c0 = psx_get_cycle_count(), k0 = checks_made();
        fn(ctx);
        EXPECT_EQ(ctx->pc, 0x800C9000u);
        EXPECT_EQ(g_psx_cyc_bb_defer, 0);
        return Run{ctx->gpr[V0], psx_get_cycle_count() - c0, checks_made() - k0};
    };
    for (u32 passes : {1u, 3u, 1000000u}) {
        Run split = run_one(func_800CA000, passes, 0);
        Run whole = run_one(func_800CA100, passes, 0);
        EXPECT_EQ(split.v0, passes);
        EXPECT_EQ(whole.v0, passes);
        EXPECT_EQ(split.cycles, whole.cycles) << passes << " passes";
        EXPECT_EQ(split.checks, whole.checks) << passes << " passes";
    }
    // Entered at the second part's resume point (what the dispatch loop does for its row):
    // no pass through the head, so v0 stays.
    Run split = run_one(func_800CA000, 1, 0x800CA010);
    Run whole = run_one(func_800CA100, 1, 0x800CA110);
    EXPECT_EQ(split.v0, 7u);
    EXPECT_EQ(whole.v0, 7u);
    EXPECT_EQ(split.cycles, whole.cycles);
    // A pc slot that names no resume point starts at the entry.
    EXPECT_EQ(run_one(func_800CA000, 2, 0x800CA014).v0, 2u);
}

// ---- Alias bodies ----

TEST_F(MachineTest, AnAliasBodyStartsAtTheEntryItWasCalledFor)
{
    install_kernel();
    ctx->gpr[S1] = 0;
    run(0x800C9C00, kStack, 0);
    EXPECT_EQ(log_words(), (std::vector<u32>{111})) << "from the first entry";

    ctx = boot();
    install_kernel();
    ctx->gpr[S1] = 0;
    ctx->gpr[V0] = 5;
    run(0x800C9C08, kStack, 0);
    EXPECT_EQ(log_words(), (std::vector<u32>{105})) << "from the second entry";

    // Both entries are rows of the game's table with the body's code range; the body's
    // resume point belongs to the first.
    u32 count = 0;
    const PsxGameDispatchEntry* rows = psx_game_dispatch_table(&count);
    const PsxCodeRange* ranges = psx_game_code_ranges(nullptr);
    int seen = 0;
    for (u32 i = 0; i < count; ++i) {
        const PsxGameDispatchEntry& e = rows[i];
        if (e.guest_pc == 0x800C9C00 || e.guest_pc == 0x800C9C08) {
            ++seen;
            EXPECT_EQ(e.resume_pc, 0u);
            EXPECT_EQ(ranges[e.range_index].start, 0x800C9C00u);
            EXPECT_EQ(ranges[e.range_index].length, 36u);
        }
        if (e.guest_pc == 0x800C9C1C) {
            EXPECT_EQ(e.resume_pc, 0x800C9C1Cu);
        }
    }
    EXPECT_EQ(seen, 2);

    // An entry records itself; a resume point continues whichever entry's function runs it.
    ctx->gpr[RA] = 0;
    ctx->pc = 0;
    func_800C9C08(ctx);
    EXPECT_EQ(g_psx_last_fn_entry, 0x800C9C08u);
    EXPECT_EQ(ctx->pc, 0xA0u);
    ctx->gpr[S1] = 0x800C9400;
    ctx->pc = 0x800C9C1C;
    func_800C9C08(ctx);
    EXPECT_EQ(ctx->pc, 0x800C9400u);
}

// ---- Two ways on, a delay slot in the next body, an entry at a data word ----

// Each way goes on inside the routine after one check at its target, not through the
// dispatch loop.
TEST_F(MachineTest, ABlockWithTwoWaysOnGoesOnAtEitherInside)
{
    const struct {
        u32 a0, v0;
    } cases[] = {{0, 1}, {5, 2}};
    for (const auto& c : cases) {
        ctx->gpr[A0] = c.a0;
        ctx->gpr[RA] = 0x800C9000;
        ctx->pc = 0;
        const u64 before = checks_made();
        func_800CA300(ctx);
        EXPECT_EQ(ctx->gpr[V0], c.v0) << "a0 = " << c.a0;
        EXPECT_EQ(ctx->pc, 0x800C9000u) << "returned, not left for the dispatch loop";
        EXPECT_EQ(checks_made() - before, 2u) << "the two-way end's check and the return's";
        EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    }
}

// Taken back into the routine or not, the branch's delay slot in the next body is made
// every pass at its own address; not taken, the routine leaves past it.
TEST_F(MachineTest, ABranchWithItsDelaySlotInTheNextBodyRunsItEitherWay)
{
    ctx->gpr[A0] = 3;
    ctx->gpr[A1] = 0;
    ctx->gpr[T3] = kStoreAt;
    ctx->pc = 0;
    g_debug_last_store_pc = 0;
    const u64 before = checks_made();
    func_800CA440(ctx);
    EXPECT_EQ(ctx->gpr[A1], 3u);
    EXPECT_EQ(word(kStoreAt), 3u) << "the last pass's store";
    EXPECT_EQ(g_debug_last_store_pc, 0x800CA44Cu) << "the delay slot's own address";
    EXPECT_EQ(ctx->pc, 0x800CA450u) << "on past the delay slot";
    EXPECT_EQ(checks_made() - before, 4u) << "into the loop, two passes back to its start, then the leave";
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

// The declaration of a routine entered at a data word: its entry at the word, its code
// range after it, the data's length in the record, and the game's tables built from it.
TEST_F(MachineTest, ARoutineEnteredAtADataWordDeclaresItsCodeAfterIt)
{
    const PsxRoutineDecl* decl = nullptr;
    for (const PsxRoutineLink* l = psx_game_routines.links; l != nullptr; l = l->next)
        if (l->decl->function == func_800CA500)
            decl = l->decl;
    ASSERT_NE(decl, nullptr);
    EXPECT_STREQ(decl->name, "func_800CA500");
    EXPECT_EQ(decl->entry, 0x800CA500u);
    EXPECT_EQ(decl->range_start, 0x800CA504u);
    EXPECT_EQ(decl->range_bytes, 12u);
    EXPECT_EQ(decl->entry_data_bytes, 4u);
    ASSERT_EQ(decl->resume_count, 1u);
    EXPECT_EQ(decl->resumes[0], 0x800CA508u);

    u32 count = 0;
    const PsxGameDispatchEntry* rows = psx_game_dispatch_table(&count);
    const PsxCodeRange* ranges = psx_game_code_ranges(nullptr);
    int seen = 0;
    for (u32 i = 0; i < count; ++i)
        if (rows[i].guest_pc == 0x800CA500 || rows[i].guest_pc == 0x800CA508) {
            ++seen;
            EXPECT_EQ(ranges[rows[i].range_index].start, 0x800CA504u);
            EXPECT_EQ(ranges[rows[i].range_index].length, 12u);
        }
    EXPECT_EQ(seen, 2) << "the entry's row and the resume point's";
}

// ---- Settling the clock ----

TEST_F(MachineTest, SettleBringsTheClockUpToTheLastInstruction)
{
    for (int pass = 0; pass < 2; ++pass) {  // the second with the cache warm
        ctx->gpr[RA] = 0x800C9000;
        ctx->pc = 0;
        u64 c0 = psx_get_cycle_count();
        func_800C9B00(ctx);
        if (pass == 1) {
            EXPECT_EQ(s_clock_before_settle - c0, 0u) << "the run is not in the clock before settling";
            EXPECT_EQ(s_clock_after_settle - c0, 3u) << "and all of it after";
            EXPECT_EQ(s_batch_after_settle, 0u);
        }
    }
}

} // namespace
