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
            k.lui(T0, hi(table));                                                                              \
            k.addiu(T0, T0, lo(table));                                                                        \
            k.sll(T2, T1, 2);                                                                                  \
            k.add(T2, T0, T2);                                                                                 \
            k.lw(T2, T2, 0);                                                                                   \
            k.addiu(T0, ZERO, tag);                                                                            \
            JR(T2, k.nop());                                                                                   \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE(VireZAZI, 00002A80, 8) TAGGED_DISPATCH(kA0Table, 0xA0)
BIOS_ROUTINE(VireZAZI, 00002AA0, 8) TAGGED_DISPATCH(kB0Table, 0xB0)
BIOS_ROUTINE(VireZAZI, 00002AC0, 8) TAGGED_DISPATCH(kC0Table, 0xC0)

// The untagged dispatch through the jump table at 0x4B7C: t0 keeps the table's address.
BIOS_ROUTINE(VireZAZI, 00002AE0, 7)
{
    ROUTINE_BEGIN
        k.addiu(T0, ZERO, kTableDispatchJumps);
        k.sll(T2, T1, 2);
        k.add(T2, T0, T2);
        k.lw(T2, T2, 0);
        k.nop();
        JR(T2, k.nop());
    ROUTINE_END
}

// An unimplemented call: the ROM's report with the tag, the number and the caller's return
// address; it does not return.
BIOS_ROUTINE(VireZAZI, 00002AFC, 6)
{
    ROUTINE_BEGIN
        k.lui(V0, hi(kUnresolvedCall));
        k.addiu(V0, V0, lo(kUnresolvedCall));
        k.move(A0, T0);
        k.move(A1, T1);
        JR(V0, k.move(A2, RA));
    ROUTINE_END
}

// Cause and EPC for the entry.
BIOS_ROUTINE(VireZAZI, 0000279C, 4)
{
    ROUTINE_BEGIN
        k.mfc0(V0, CAUSE);
        k.mfc0(V1, EPC);
        JR(RA, k.nop());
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
        k.nop();
        k.nop();
        k.nop();
        k.nop();
        k.addiu(K0, ZERO, kQueueArrayWord);
        k.lw(K0, K0, 8);
        k.nop();
        k.lw(K0, K0, 0);
        k.nop();
        k.addi(K0, K0, kTcbRegs);
        k.sw(AT, K0, 4);
        k.sw(V0, K0, 8);
        k.sw(V1, K0, 12);
        k.sw(RA, K0, 124);
        JAL(kReadCauseEpc, k.nop());
    RESUME(0x27EC)
        k.andi(V0, V0, 0x3C);
        BRANCH_OUT(k.bne(V0, ZERO), 0x2818, k.nop());
    RESUME(0x27F8)
        k.lw(V0, V1, 0);
        k.nop();
        k.srl(V0, V0, 24);
        k.andi(V0, V0, 0xFE);
        k.addiu(AT, ZERO, 0x4A);
        if (k.beq(V0, AT))
            JUMP(0x2814);
        JUMP(0x2818);
    ROUTINE_END
}

// The rest of the save, then the four queues on the kernel's stack: s3 walks the queue
// array to s4, s6 the nodes of a queue; a node's first function (s1) runs when it is not 0,
// its second (s0) only when the first answered nonzero, with that answer in a0. The
// sixteen no-operations at 0x281C are the slot the card driver patches a call into.
BIOS_ROUTINE(VireZAZI, 00002810, 87, 0x2814, 0x2818, 0x2914, 0x2924, 0x2934, 0x293C, 0x2944, 0x294C, 0x2954,
             0x2964)
{
    ROUTINE_BEGIN
        k.nop();
    RESUME(0x2814)
        k.addi(V1, V1, 4);  // past the GTE command
    RESUME(0x2818)
        k.sw(V1, K0, 128);
        for (int i = 0; i < 16; ++i)
            k.nop();
        k.sw(A0, K0, 16);
        k.sw(A1, K0, 20);
        k.sw(A2, K0, 24);
        k.sw(A3, K0, 28);
        k.mfc0(A0, SR);
        k.sw(A0, K0, 140);
        k.mfc0(A1, CAUSE);
        k.sw(A1, K0, 144);
        k.sw(K1, K0, 108);
        k.sw(S0, K0, 64);
        k.sw(S1, K0, 68);
        k.sw(S2, K0, 72);
        k.sw(S3, K0, 76);
        k.sw(S4, K0, 80);
        k.sw(S5, K0, 84);
        k.sw(S6, K0, 88);
        k.sw(S7, K0, 92);
        k.sw(T0, K0, 32);
        k.sw(T1, K0, 36);
        k.sw(T2, K0, 40);
        k.sw(T3, K0, 44);
        k.sw(T4, K0, 48);
        k.sw(T5, K0, 52);
        k.sw(T6, K0, 56);
        k.sw(T7, K0, 60);
        k.sw(T8, K0, 96);
        k.sw(T9, K0, 100);
        k.sw(GP, K0, 112);
        k.sw(SP, K0, 116);
        k.sw(FP, K0, 120);
        k.mfhi(A0);
        k.sw(A0, K0, 132);
        k.mflo(A0);
        k.sw(A0, K0, 136);
        k.lw(SP, ZERO, kExceptionStackWord);
        k.lw(S3, ZERO, kQueueArrayWord);
        k.nop();
        k.move(GP, ZERO);
        k.move(FP, SP);
        k.addi(S4, S3, 32);
        k.nop();
        k.nop();
        k.nop();
        k.nop();
        k.nop();
        k.nop();
    RESUME(0x2914)
        k.lw(S6, S3, 0);  // a queue's first node
        k.nop();
        BRANCH(k.beq(S6, ZERO), 0x2964, k.nop());
    RESUME(0x2924)
        k.lw(S1, S6, 8);
        k.lw(S0, S6, 4);
        BRANCH(k.beq(S1, ZERO), 0x2954, k.nop());
    RESUME(0x2934)
        JALR(S1, k.nop());
    RESUME(0x293C)
        BRANCH(k.beq(V0, ZERO), 0x2954, k.nop());
    RESUME(0x2944)
        BRANCH(k.beq(S0, ZERO), 0x2954, k.nop());
    RESUME(0x294C)
        JALR(S0, k.move(A0, V0));
    RESUME(0x2954)
        k.lw(S6, S6, 0);
        k.nop();
        BRANCH(k.bne(S6, ZERO), 0x2924, k.nop());
    RESUME(0x2964)
        k.addi(S3, S3, 8);
        // The delay slot is the exit's first word, a no-operation; the walk's end goes on at
        // the exit's second.
        if (k.bne(S3, S4))
            GOTO(0x2914);
        JUMP(0x2970);
    ROUTINE_END
}

// The exit through the current exit context: ra, gp, sp, fp and s0-s7 from it, v0 = 1, on
// at its ra as a long jump (a running exception delivery is left there).
BIOS_ROUTINE(VireZAZI, 0000296C, 24, 0x2970)
{
    ROUTINE_BEGIN
        k.nop();
    RESUME(0x2970)
        k.addiu(K0, ZERO, kQueueArrayWord);
        k.lw(K0, K0, kPcbWord - kQueueArrayWord);
        k.move(A0, ZERO);
        k.lw(K0, K0, 0);
        k.lw(A0, ZERO, kExitContextWord);
        k.addiu(A1, ZERO, 1);
        k.addi(K0, K0, kTcbRegs);
        k.lw(RA, A0, 0);
        k.lw(GP, A0, 44);
        k.lw(SP, A0, 4);
        k.lw(FP, A0, 8);
        k.lw(S0, A0, 12);
        k.lw(S1, A0, 16);
        k.lw(S2, A0, 20);
        k.lw(S3, A0, 24);
        k.lw(S4, A0, 28);
        k.lw(S5, A0, 32);
        k.lw(S6, A0, 36);
        k.lw(S7, A0, 40);
        k.nop();
        k.nop();
        k.jr_(RA);
        k.move(V0, A1);
        k.ends_at(0x29CC);
        JUMP_RESTORED(r[RA]);
    ROUTINE_END
}

// The return from exception: everything but k0 (the resume pc) and Cause from the current
// thread control block, then RFE in the jump's delay slot.
BIOS_ROUTINE(VireZAZI, 000029CC, 45)
{
    ROUTINE_BEGIN
        k.addiu(K1, ZERO, kQueueArrayWord);
        k.lw(K1, K1, 8);
        k.nop();
        k.lw(K1, K1, 0);
        k.nop();
        k.lw(V0, K1, kTcbLo);
        k.addi(K1, K1, kTcbRegs);
        k.mtlo(V0);
        k.lw(V1, K1, 132);
        k.lw(K0, K1, 128);
        k.mthi(V1);
        k.lw(A1, K1, 140);
        k.lw(AT, K1, 4);
        k.mtc0(A1, SR);
        k.lw(V0, K1, 8);
        k.lw(V1, K1, 12);
        k.lw(A0, K1, 16);
        k.lw(A1, K1, 20);
        k.lw(A2, K1, 24);
        k.lw(A3, K1, 28);
        k.lw(T0, K1, 32);
        k.lw(T1, K1, 36);
        k.lw(T2, K1, 40);
        k.lw(T3, K1, 44);
        k.lw(T4, K1, 48);
        k.lw(T5, K1, 52);
        k.lw(T6, K1, 56);
        k.lw(T7, K1, 60);
        k.lw(S0, K1, 64);
        k.lw(S1, K1, 68);
        k.lw(S2, K1, 72);
        k.lw(S3, K1, 76);
        k.lw(S4, K1, 80);
        k.lw(S5, K1, 84);
        k.lw(S6, K1, 88);
        k.lw(S7, K1, 92);
        k.lw(T8, K1, 96);
        k.lw(T9, K1, 100);
        k.lw(GP, K1, 112);
        k.lw(SP, K1, 116);
        k.lw(FP, K1, 120);
        k.lw(RA, K1, 124);
        k.lw(K1, K1, 108);
        JR(K0, k.rfe());
    ROUTINE_END
}
