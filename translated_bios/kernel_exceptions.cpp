// The resident kernel's spine: the kernel-call dispatchers the vectors at 0xA0, 0xB0 and
// 0xC0 lead to (a jump through the call table with the tag in t0, ra untouched, so the
// handler returns straight to the caller), the untagged table dispatch and the report of an
// unimplemented call; and the exception path: the entry from the vector at 0x80 that saves
// the interrupted context into the current thread control block (with the saved pc moved
// past a GTE command the interrupt was taken on, which the CPU has carried out already),
// the walk of the four interrupt-handler queues on the kernel's stack, and the two ways out:
// the long jump into the current exit context, and the return from exception, which reloads
// the thread control block and resumes it through RFE.
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// t0 = the table, t2 = its entry t1 (a trapping add), t2 = the handler; the tag in the
// load's delay slot.
#define TAGGED_DISPATCH(table, tag)                                                                            \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OP(lui, T0, hi(table));                                                                            \
            OP(addiu, T0, T0, lo(table));                                                                      \
            OP(sll, T2, T1, 2);                                                                                \
            OP(add, T2, T0, T2);                                                                               \
            OP(lw, T2, T2, 0);                                                                                 \
            OP(addiu, T0, ZERO, tag);                                                                          \
            JR(T2, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 00002A80, 8) TAGGED_DISPATCH(kA0Table, 0xA0)
BIOS_ROUTINE(VireZAZI, 00002AA0, 8) TAGGED_DISPATCH(kB0Table, 0xB0)
BIOS_ROUTINE(VireZAZI, 00002AC0, 8) TAGGED_DISPATCH(kC0Table, 0xC0)

// The untagged dispatch through the jump table at 0x4B7C: t0 keeps the table's address.
BIOS_ROUTINE(VireZAZI, 00002AE0, 7)
{
    ROUTINE_BEGIN
        OP(addiu, T0, ZERO, kTableDispatchJumps);
        OP(sll, T2, T1, 2);
        OP(add, T2, T0, T2);
        OP(lw, T2, T2, 0);
        OP(nop);
        JR(T2, OP(nop));
    ROUTINE_END
}

// An unimplemented call: the ROM's report with the tag, the number and the caller's return
// address; it does not return.
BIOS_ROUTINE(VireZAZI, 00002AFC, 6)
{
    ROUTINE_BEGIN
        OP(lui, V0, hi(kUnresolvedCall));
        OP(addiu, V0, V0, lo(kUnresolvedCall));
        OP(move, A0, T0);
        OP(move, A1, T1);
        JR(V0, OP(move, A2, RA));
    ROUTINE_END
}

// Cause and EPC for the entry.
BIOS_ROUTINE(VireZAZI, 0000279C, 4)
{
    ROUTINE_BEGIN
        OP(mfc0, V0, CAUSE);
        OP(mfc0, V1, EPC);
        JR(RA, OP(nop));
    ROUTINE_END
}

// The exception entry: k0 = the current thread control block + 8 (register n's slot at
// k0 + 4n), at, v0, v1 and ra saved, Cause and EPC read; an interrupt taken on a GTE
// command (primary opcode 0x12 with bit 25 set) continues at the adjustment of 0x2810,
// anything else at its store of the saved pc. The branch's delay slot is 0x2810's first
// word, a no-operation.
BIOS_ROUTINE(VireZAZI, 000027AC, 25, 0x27EC, 0x27F8)
{
    ROUTINE_BEGIN
        OP(nop);
        OP(nop);
        OP(nop);
        OP(nop);
        OP(addiu, K0, ZERO, kQueueArrayWord);
        OP(lw, K0, K0, 8);
        OP(nop);
        OP(lw, K0, K0, 0);
        OP(nop);
        OP(addi, K0, K0, kTcbRegs);
        OP(sw, AT, K0, 4);
        OP(sw, V0, K0, 8);
        OP(sw, V1, K0, 12);
        OP(sw, RA, K0, 124);
        JAL(kReadCauseEpc, OP(nop));
    RESUME(0x27EC)
        OP(andi, V0, V0, 0x3C);
        BRANCH_OUT(OP(bne, V0, ZERO), 0x2818, OP(nop));
    RESUME(0x27F8)
        OP(lw, V0, V1, 0);
        OP(nop);
        OP(srl, V0, V0, 24);
        OP(andi, V0, V0, 0xFE);
        OP(addiu, AT, ZERO, 0x4A);
        // Anything but a GTE command skips the adjustment (0x2818); a GTE command goes on
        // past the delay slot, 0x2810's first word, at the adjustment (0x2814).
        BRANCH_OUT(OP(bne, V0, AT), 0x2818, DELAY_IN_NEXT(OP(nop)));
    ROUTINE_END
}

// One of the sixteen words of the hook slot.
#define EXCEPTION_HOOK_SLOT_NOP(i) OP(nop);

// The rest of the save, then the four queues on the kernel's stack: s3 walks the queue
// array to s4, s6 the nodes of a queue; a node's first function (s1) runs when it is not 0,
// its second (s0) only when the first answered nonzero, with that answer in a0. The
// sixteen no-operations at 0x281C are the slot the card driver patches a call into.
BIOS_ROUTINE(VireZAZI, 00002810, 87, 0x2814, 0x2818, 0x2914, 0x2924, 0x2934, 0x293C, 0x2944, 0x294C, 0x2954,
             0x2964)
{
    ROUTINE_BEGIN
        OP(nop);
    RESUME(0x2814)
        OP(addi, V1, V1, 4);  // past the GTE command
    RESUME(0x2818)
        OP(sw, V1, K0, 128);
        REPEAT(16, EXCEPTION_HOOK_SLOT_NOP)
        OP(sw, A0, K0, 16);
        OP(sw, A1, K0, 20);
        OP(sw, A2, K0, 24);
        OP(sw, A3, K0, 28);
        OP(mfc0, A0, SR);
        OP(sw, A0, K0, 140);
        OP(mfc0, A1, CAUSE);
        OP(sw, A1, K0, 144);
        OP(sw, K1, K0, 108);
        OP(sw, S0, K0, 64);
        OP(sw, S1, K0, 68);
        OP(sw, S2, K0, 72);
        OP(sw, S3, K0, 76);
        OP(sw, S4, K0, 80);
        OP(sw, S5, K0, 84);
        OP(sw, S6, K0, 88);
        OP(sw, S7, K0, 92);
        OP(sw, T0, K0, 32);
        OP(sw, T1, K0, 36);
        OP(sw, T2, K0, 40);
        OP(sw, T3, K0, 44);
        OP(sw, T4, K0, 48);
        OP(sw, T5, K0, 52);
        OP(sw, T6, K0, 56);
        OP(sw, T7, K0, 60);
        OP(sw, T8, K0, 96);
        OP(sw, T9, K0, 100);
        OP(sw, GP, K0, 112);
        OP(sw, SP, K0, 116);
        OP(sw, FP, K0, 120);
        OP(mfhi, A0);
        OP(sw, A0, K0, 132);
        OP(mflo, A0);
        OP(sw, A0, K0, 136);
        OP(lw, SP, ZERO, kExceptionStackWord);
        OP(lw, S3, ZERO, kQueueArrayWord);
        OP(nop);
        OP(move, GP, ZERO);
        OP(move, FP, SP);
        OP(addi, S4, S3, 32);
        OP(nop);
        OP(nop);
        OP(nop);
        OP(nop);
        OP(nop);
        OP(nop);
    RESUME(0x2914)
        OP(lw, S6, S3, 0);  // a queue's first node
        OP(nop);
        BRANCH(OP(beq, S6, ZERO), 0x2964, OP(nop));
    RESUME(0x2924)
        OP(lw, S1, S6, 8);
        OP(lw, S0, S6, 4);
        BRANCH(OP(beq, S1, ZERO), 0x2954, OP(nop));
    RESUME(0x2934)
        JALR(S1, OP(nop));
    RESUME(0x293C)
        BRANCH(OP(beq, V0, ZERO), 0x2954, OP(nop));
    RESUME(0x2944)
        BRANCH(OP(beq, S0, ZERO), 0x2954, OP(nop));
    RESUME(0x294C)
        JALR(S0, OP(move, A0, V0));
    RESUME(0x2954)
        OP(lw, S6, S6, 0);
        OP(nop);
        BRANCH(OP(bne, S6, ZERO), 0x2924, OP(nop));
    RESUME(0x2964)
        OP(addi, S3, S3, 8);
        // The delay slot is the exit's first word, a no-operation; the walk's end goes on at
        // the exit's second.
        BRANCH(OP(bne, S3, S4), 0x2914, DELAY_IN_NEXT(OP(nop)));
    ROUTINE_END
}

// The exit through the current exit context: ra, gp, sp, fp and s0-s7 from it, v0 = 1, on
// at its ra as a long jump (a running exception delivery is left there).
BIOS_ROUTINE(VireZAZI, 0000296C, 24, 0x2970)
{
    ROUTINE_BEGIN
        OP(nop);
    RESUME(0x2970)
        OP(addiu, K0, ZERO, kQueueArrayWord);
        OP(lw, K0, K0, kPcbWord - kQueueArrayWord);
        OP(move, A0, ZERO);
        OP(lw, K0, K0, 0);
        OP(lw, A0, ZERO, kExitContextWord);
        OP(addiu, A1, ZERO, 1);
        OP(addi, K0, K0, kTcbRegs);
        OP(lw, RA, A0, 0);
        OP(lw, GP, A0, 44);
        OP(lw, SP, A0, 4);
        OP(lw, FP, A0, 8);
        OP(lw, S0, A0, 12);
        OP(lw, S1, A0, 16);
        OP(lw, S2, A0, 20);
        OP(lw, S3, A0, 24);
        OP(lw, S4, A0, 28);
        OP(lw, S5, A0, 32);
        OP(lw, S6, A0, 36);
        OP(lw, S7, A0, 40);
        OP(nop);
        OP(nop);
        OP(plain, bit(RA));  // jr ra
        OP(move, V0, A1);
        JUMP_RESTORED(r[RA]);
    ROUTINE_END
}

// The return from exception: everything but k0 (the resume pc) and Cause from the current
// thread control block, then RFE in the jump's delay slot.
BIOS_ROUTINE(VireZAZI, 000029CC, 45)
{
    ROUTINE_BEGIN
        OP(addiu, K1, ZERO, kQueueArrayWord);
        OP(lw, K1, K1, 8);
        OP(nop);
        OP(lw, K1, K1, 0);
        OP(nop);
        OP(lw, V0, K1, kTcbLo);
        OP(addi, K1, K1, kTcbRegs);
        OP(mtlo, V0);
        OP(lw, V1, K1, 132);
        OP(lw, K0, K1, 128);
        OP(mthi, V1);
        OP(lw, A1, K1, 140);
        OP(lw, AT, K1, 4);
        OP(mtc0, A1, SR);
        OP(lw, V0, K1, 8);
        OP(lw, V1, K1, 12);
        OP(lw, A0, K1, 16);
        OP(lw, A1, K1, 20);
        OP(lw, A2, K1, 24);
        OP(lw, A3, K1, 28);
        OP(lw, T0, K1, 32);
        OP(lw, T1, K1, 36);
        OP(lw, T2, K1, 40);
        OP(lw, T3, K1, 44);
        OP(lw, T4, K1, 48);
        OP(lw, T5, K1, 52);
        OP(lw, T6, K1, 56);
        OP(lw, T7, K1, 60);
        OP(lw, S0, K1, 64);
        OP(lw, S1, K1, 68);
        OP(lw, S2, K1, 72);
        OP(lw, S3, K1, 76);
        OP(lw, S4, K1, 80);
        OP(lw, S5, K1, 84);
        OP(lw, S6, K1, 88);
        OP(lw, S7, K1, 92);
        OP(lw, T8, K1, 96);
        OP(lw, T9, K1, 100);
        OP(lw, GP, K1, 112);
        OP(lw, SP, K1, 116);
        OP(lw, FP, K1, 120);
        OP(lw, RA, K1, 124);
        OP(lw, K1, K1, 108);
        JR(K0, OP(rfe));
    ROUTINE_END
}
