// The tail of the kernel's system-call handler (a first function of a handler queue, run on
// the exception path with the interrupted thread saved in the current thread control
// block) and the installer of its queue node. The head classifies the exception and
// branches here: function 1 (enter a critical section: the saved SR's interrupt bits 2 and
// 10 cleared, the caller's v0 = whether both were set), function 2 (leave it: both set),
// function 3 (the block named by the saved a1 becomes the current one, the old thread's v0
// = 1), other exceptions (event 0xF0000010/0x1000, then A0:40h as a tail call), and
// interrupts (v0 = 0, no frame). The range is split into bodies of one to five instructions
// that run on into each other; v0 holds the current block's address throughout.
//
// Two jumps here have their delay slot in the next body (0x2014's store of the saved SR at
// 0x2020, 0x2060's release of the frame at 0x2070): the jumping body carries it out itself
// (DELAY_IN_NEXT), charged and fetched at its own address.
#include "translated_bios/kernel_core_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// Function 1: the load-delay slot of the head's load of the saved SR (a0), then the test of
// both interrupt bits.
BIOS_ROUTINE(VireZAZI, 00002000, 1)
{
    ROUTINE_BEGIN
        OP(nop);
        FALL_THROUGH(0x2004);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00002004, 1)
{
    ROUTINE_BEGIN
        OP(andi, V1, A0, 0x404);
        FALL_THROUGH(0x2008);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00002008, 1)
{
    ROUTINE_BEGIN
        OP(xori, V1, V1, 0x404);
        FALL_THROUGH(0x200C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000200C, 1)
{
    ROUTINE_BEGIN
        OP(sltiu, V1, V1, 1);
        FALL_THROUGH(0x2010);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00002010, 1)
{
    ROUTINE_BEGIN
        OP(sw, V1, V0, kTcbRegs + 4 * V0);  // the caller's v0
        FALL_THROUGH(0x2014);
    ROUTINE_END
}

// Both bits cleared, then the return from exception (0x1FD4) with the saved SR stored in
// the jump's delay slot, the first word of the next body.
BIOS_ROUTINE(VireZAZI, 00002014, 3)
{
    ROUTINE_BEGIN
        OP(addiu, V1, ZERO, -0x405);  // 0xFFFFFBFB
        OP(and_, A0, A0, V1);
        J_OUT(kSyscallReturn, DELAY_IN_NEXT(OP(sw, A0, V0, kTcbSr)));
    ROUTINE_END
}

// Function 2 from 0x2024: the saved SR with both bits set, stored in the delay slot of the
// jump to the return from exception at 0x2030. (From 0x2020 the store of function 1's
// saved SR comes first.)
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00002020, 4, 0x2024)
{
    ROUTINE_BEGIN
        OP(sw, A0, V0, kTcbSr);
    RESUME(0x2024)
        OP(lw, V1, V0, kTcbSr);
        OP(nop);
        OP(ori, V1, V1, 0x404);
        FALL_THROUGH(0x2030);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00002020, BFC1FFF8)

// The jump of function 2; function 3 begins at 0x2038 with the saved a1.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00002030, 3, 0x2038)
{
    ROUTINE_BEGIN
        J_OUT(kSyscallReturn, OP(sw, V1, V0, kTcbSr));
    RESUME(0x2038)
        OP(lw, V1, V0, kTcbRegs + 4 * A1);
        FALL_THROUGH(0x203C);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00002030, BFC2000C)

BIOS_ROUTINE(VireZAZI, 0000203C, 1)
{
    ROUTINE_BEGIN
        OP(nop);
        FALL_THROUGH(0x2040);
    ROUTINE_END
}

// The named block becomes the current one (a0 = the process control block); nothing checks
// the address.
BIOS_ROUTINE(VireZAZI, 00002040, 1)
{
    ROUTINE_BEGIN
        OP(sw, V1, A0, 0);
        FALL_THROUGH(0x2044);
    ROUTINE_END
}

// The old thread finds v0 = 1 when it runs again; from 0x2050 the event of an exception
// that is neither an interrupt nor a system call.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00002044, 5, 0x2050)
{
    ROUTINE_BEGIN
        OP(addiu, V1, ZERO, 1);
        J_OUT(kSyscallReturn, OP(sw, V1, V0, kTcbRegs + 4 * V0));
    RESUME(0x2050)
        OP(lui, A0, 0xF000);
        OP(ori, A1, ZERO, 0x1000);
        FALL_THROUGH(0x2058);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00002044, BFC20024)

BIOS_ROUTINE(VireZAZI, 00002058, 2)
{
    ROUTINE_BEGIN
        JAL(kDeliverEvent, OP(addiu, A0, A0, 0x10));
    ROUTINE_END
}

// A0:40h as a tail call with the frame released in the jump's delay slot, the first word of
// the next body.
BIOS_ROUTINE(VireZAZI, 00002060, 4)
{
    ROUTINE_BEGIN
        OP(addiu, T1, ZERO, kExceptionCall);
        OP(lw, RA, SP, 20);
        OP(addiu, T9, ZERO, kA0Vector);
        JR(T9, DELAY_IN_NEXT(OP(addiu, SP, SP, 24)));
    ROUTINE_END
}

// The frame released; from 0x2074 the return of an interrupt, v0 = 0.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00002070, 3, 0x2074)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, 24);
    RESUME(0x2074)
        JR(RA, OP(addiu, V0, ZERO, 0));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00002070, BFC20048)

// The installer: the node at 0x463C put at the head of queue a0.
BIOS_ROUTINE(VireZAZI, 0000207C, 3)
{
    ROUTINE_BEGIN
        OP(lui, A1, 0);
        J_OUT(kQueueInsert, OP(addiu, A1, A1, kSyscallQueueNode));
    ROUTINE_END
}
