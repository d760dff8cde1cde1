// The intro shell's own CD-ROM driver, polled with interrupts off: the start (reset and
// Init), the three status queries, the poll with its retry timer, the shared return of the
// poll's frame, the interrupt acknowledge and dispatch through the image's type table, the
// data-ready, complete and acknowledge dispatchers, the one-byte and stop handlers, the
// error count, the sector read by DMA channel 3 and the transfer check. Every handler runs
// in the poll's 56-byte frame and leaves through its return at 0x80030E78; the dispatch
// tables come with the shell image.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

// The poll's frame: s0-s5 at sp+28 onward (ra at sp+52), saved and restored one word each.
#define CD_SAVE_S(i) STORE32(r[SP] + 28 + 4 * (i), r[S0 + (i)]);
#define CD_RESTORE_S(i) r[S0 + (i)] = LOAD32(r[SP] + 28 + 4 * (i));
// The jump through a dispatch table by t0 - 1, a block of its own: sll, addiu (the table),
// addu, lw, nop, jr, nop.
#define CD_TABLE_JUMP(table)                                                                                   \
    RUN(3);                                                                                                    \
    r[T2] = LOAD32((table) + 4 * (r[T0] - 1));                                                                 \
    RUN(3);                                                                                                    \
    JUMP(r[T2]);

// The sector read: the drive's bus delays, the request for the sector's data, channel 3
// enabled and started for one block of 0x200 words into the buffer, then Pause.
BIOS_ROUTINE(VireZAZI, 1FC0B184, 37)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE32(kCdBusDelay, 0x00020943);
        RUN(1);
        STORE32(kCdCommonDelay, 0x0000132C);
        RUN(1);
        STORE8(kCdIndex, 0);
        r[V0] = LOAD8U(kCdIndex);
        STORE8(kCdRequest, 0);
        r[V0] = LOAD8U(kCdRequest);
        RUN(1);
        STORE8(kCdIndex, 0);
        STORE8(kCdRequest, 0x80);
        r[V0] = LOAD32(kDmaInterrupt);
        RUN(3);
        STORE32(kDmaInterrupt, (r[V0] & 0x00FFFFFF) | 0x00880000);
        r[V0] = LOAD32(kDmaControl);
        RUN(1);
        STORE32(kDmaControl, r[V0] | 0x8000);
        RUN(2);
        STORE32(kDma3Address, kCdSector);
        RUN(1);
        STORE32(kDma3Block, 0x00010200);
        RUN(1);
        STORE32(kDma3Control, 0x11000000);
        STORE8(kCdIndex, 0);
        RUN(1);
        STORE8(kCdCommand, kCdPause);
        RUN(6);
        RETURN();
    ROUTINE_END
}

// The start: all five interrupt flags acknowledged and enabled, Init sent, state 1.
BIOS_ROUTINE(VireZAZI, 1FC0B218, 14)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(kCdIndex, 1);
        STORE8(kCdFlags, 0x1F);
        STORE8(kCdIndex, 1);
        STORE8(kCdEnable, 0x1F);
        STORE8(kCdIndex, 0);
        RUN(1);
        STORE8(kCdCommand, kCdInit);
        RUN(1);
        STORE32(kCdState, 1);
        RUN(3);
        RETURN();
    ROUTINE_END
}

// Gave up: the state is 0 or ten errors have been counted.
BIOS_ROUTINE(VireZAZI, 1FC0B250, 12, 0x80030D64, 0x80030D78)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(kCdState);
        RUN(4);
        r[V0] = 1;
        GOTO_IF(r[V1] == 0, 0x80030D78);
    RESUME(0x80030D64)
        r[V1] = LOAD32(kCdErrors);
        RUN(1);
        r[V0] = r[V1] >= 10 ? 1 : 0;
        RUN(3);
    RESUME(0x80030D78)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Found: state 14 or 15.
BIOS_ROUTINE(VireZAZI, 1FC0B280, 6)
{
    ROUTINE_BEGIN
        // lui, lw, nop, addiu, jr, sltiu in the delay slot
        RUN(1);
        r[V0] = LOAD32(kCdState);
        RUN(4);
        r[V0] = r[V0] - 14 < 2 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

// State 15 (no driver path sets it).
BIOS_ROUTINE(VireZAZI, 1FC0B298, 6)
{
    ROUTINE_BEGIN
        // lui, lw, nop, xori, jr, sltiu in the delay slot
        RUN(1);
        r[V0] = LOAD32(kCdState);
        RUN(4);
        r[V0] = r[V0] == 15 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

// The poll, a0 = the retry limit (0: never retry). s0 = s2 = the state words' base,
// s1 = the limit. The transfer states go to the transfer check with the state that follows
// in v0; the retry timer then decides between servicing the drive, counting, and retrying
// by state.
BIOS_ROUTINE(VireZAZI, 1FC0B2B0, 50, 0x80030DE0, 0x80030DEC, 0x80030DF4, not_taken(0x80030E00), 0x80030E08,
             not_taken(0x80030E1C), 0x80030E24, 0x80030E28, 0x80030E2C, not_taken(0x80030E34), 0x80030E3C, 0x80030E44, 0x80030E4C, not_taken(0x80030E54), 0x80030E5C,
             not_taken(0x80030E64), 0x80030E68)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        REPEAT(6, CD_SAVE_S)
        STORE32(r[SP] + 52, r[RA]);
        RUN(3);
        r[S0] = kCdBase;
        r[S1] = r[A0];
        r[T0] = LOAD32(kCdState);
    RESUME(0x80030DE0)
        RUN(3);
        r[V0] = 13;
        JUMP_IF(r[T0] == 12, kCdTransferCheck);
    RESUME(0x80030DEC)
        RUN(2);
        JUMP_IF(r[T0] == 14, kCdPollReturn);
    RESUME(0x80030DF4)
        RUN(3);
        r[V0] = 9;
        JUMP_IF(r[T0] == 8, kCdTransferCheck);
    NOT_TAKEN(0x80030E00)
        RUN(2);
    RESUME(0x80030E08)  // the retry timer
        RUN(1);
        r[S2] = kCdBase;
        r[T0] = LOAD32(kCdWait);
        RUN(3);
        GOTO_IF(r[T0] != 0, 0x80030E24);
    NOT_TAKEN(0x80030E1C)  // idle: service the drive, a1 = 1 in the jump's delay slot
        RUN(2);
        r[A1] = 1;
        JUMP(kCdService);
    RESUME(0x80030E24)
        RUN(1);
        JUMP_IF(r[S1] == 0, kCdPollReturn);
    RESUME(0x80030E28)
        RUN(1);
        r[T1] = r[T0] < r[S1] ? 1 : 0;
    RESUME(0x80030E2C)
        RUN(2);
        GOTO_IF(r[T1] == 0, 0x80030E3C);
    NOT_TAKEN(0x80030E34)  // below the limit: one more poll counted, the store in the jump's delay slot
        RUN(1);
        STORE32(kCdWait, r[T0] + 1);
        JUMP(kCdPollReturn);
    RESUME(0x80030E3C)  // the retry, by state; the state itself stays
        STORE32(kCdWait, 0);
        r[T2] = LOAD32(kCdState);
    RESUME(0x80030E44)
        RUN(2);
        JUMP_IF(r[T2] == 4, kCdGetIdSend);
    RESUME(0x80030E4C)
        RUN(2);
        JUMP_IF(r[T2] == 3, kCdGetTnSend);
    NOT_TAKEN(0x80030E54)
        RUN(2);
    RESUME(0x80030E5C)
        RUN(2);
        JUMP_IF(r[T2] - 1 < 2, kCdRestart);
    NOT_TAKEN(0x80030E64)
        RUN(1);
    RESUME(0x80030E68)
        RUN(4);
        FALL_THROUGH(kCdPollReturn);
    ROUTINE_END
}

// The poll's return: s0-s5 and ra back, the frame released.
BIOS_ROUTINE(VireZAZI, 1FC0B378, 9)
{
    ROUTINE_BEGIN
        REPEAT(6, CD_RESTORE_S)
        r[RA] = LOAD32(r[SP] + 52);
        RUN(2);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// The transfer check: with channel 3 idle, its interrupt acknowledged and the state in v0
// stored; then on with the retry timer.
BIOS_ROUTINE(VireZAZI, 1FC0B39C, 17, 0x80030EB4, 0x80030ED4)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kDma3Control);
        RUN(5);
        JUMP_IF((r[T0] & 0x01000000) != 0, kCdRetryTimer);
    RESUME(0x80030EB4)
        r[T1] = LOAD32(kDmaInterrupt);
        RUN(3);
        STORE32(kDmaInterrupt, (r[T1] & 0x00FFFFFF) | 0x88000000);
        STORE32(kCdState, r[V0]);
        RUN(2);
    RESUME(0x80030ED4)
        RUN(3);
        JUMP(kCdRetryTimer);
    ROUTINE_END
}

// GetID sent (from the state-3 handler and the state-4 retry); at 0x80030EEC the poll's
// frame is given back and the driver starts over (which returns to the poll's caller).
BIOS_ROUTINE(VireZAZI, 1FC0B3E0, 12, 0x80030EEC)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
        RUN(2);
        r[V1] = kCdGetId;
        JUMP(kCdCommandTail);
    RESUME(0x80030EEC)
        REPEAT(6, CD_RESTORE_S)
        r[RA] = LOAD32(r[SP] + 52);
        RUN(2);
        r[SP] += 56;
        JUMP(kCdStart);
    ROUTINE_END
}

// The service: the flags read at index a1 (1), types 1-7 acknowledged with 7, bits 3-4
// with themselves, then types 1-5 dispatched through the type table. t3 = the flags,
// t0 = the type.
BIOS_ROUTINE(VireZAZI, 1FC0B410, 29, not_taken(0x80030F24), 0x80030F30, 0x80030F3C, 0x80030F48, 0x80030F54,
             not_taken(0x80030F60), 0x80030F68)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kCdIndex, r[A1]);
        r[T3] = LOAD8U(kCdFlags);
        RUN(2);
        r[T0] = r[T3] & 7;
        GOTO_IF(r[T0] == 0, 0x80030F3C);
    NOT_TAKEN(0x80030F24)
        RUN(3);
    RESUME(0x80030F30)
        STORE8(kCdIndex, 1);
        RUN(1);
        STORE8(kCdFlags, 7);
    RESUME(0x80030F3C)
        RUN(3);
        r[T1] = r[T3] & 0x18;
        GOTO_IF(r[T1] == 0, 0x80030F54);
    RESUME(0x80030F48)
        STORE8(kCdIndex, 1);
        RUN(1);
        STORE8(kCdFlags, r[T1]);
    RESUME(0x80030F54)
        RUN(3);
        JUMP_IF(r[T0] - 1 >= 5, kCdPollReturn);
    NOT_TAKEN(0x80030F60)
        RUN(2);
    RESUME(0x80030F68)
        CD_TABLE_JUMP(kCdTypeTable)
    ROUTINE_END
}

// Data ready: one response byte; in states 7 and 11 the sector is read and the state moves
// on to 8 or 12. At 0x80030FC8 the shared tail stores v0 as the state.
BIOS_ROUTINE(VireZAZI, 1FC0B484, 19, not_taken(0x80030F98), not_taken(0x80030FA0), 0x80030FA4, 0x80030FAC, 0x80030FB4,
             0x80030FBC, 0x80030FC4, 0x80030FC8)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
        r[V0] = LOAD8U(kCdResponse);
        r[T0] = LOAD32(kCdState);
        RUN(2);
        GOTO_IF(r[T0] == 11, 0x80030FB4);
    NOT_TAKEN(0x80030F98)
        RUN(2);
        JUMP_IF(r[T0] != 7, kCdPollReturn);
    NOT_TAKEN(0x80030FA0)
        RUN(1);
    RESUME(0x80030FA4)
        RUN(2);
        CALL(kCdReadStart, 0x80030FAC);
    RESUME(0x80030FAC)
        RUN(2);
        r[V0] = 8;
        GOTO(0x80030FC8);
    RESUME(0x80030FB4)
        RUN(2);
        CALL(kCdReadStart, 0x80030FBC);
    RESUME(0x80030FBC)
        RUN(2);
        r[V0] = 12;
    RESUME(0x80030FC4)
        RUN(1);
    RESUME(0x80030FC8)  // the state-store tail
        RUN(1);
        STORE32(kCdState, r[V0]);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Command complete: one response byte, then the handler of the state from the complete
// table (states 1-13).
BIOS_ROUTINE(VireZAZI, 1FC0B4D0, 17, not_taken(0x80030FE8), 0x80030FF8)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
        r[V0] = LOAD8U(kCdResponse);
        r[T0] = LOAD32(kCdState);
        RUN(3);
        JUMP_IF(r[T0] - 1 >= 13, kCdPollReturn);
    NOT_TAKEN(0x80030FE8)
        RUN(4);
    RESUME(0x80030FF8)
        CD_TABLE_JUMP(kCdCompleteTable)
    ROUTINE_END
}

// Command acknowledged: the handler of the state from the acknowledge table (states 1-10);
// the response bytes are the handler's.
BIOS_ROUTINE(VireZAZI, 1FC0B7A0, 13, not_taken(0x800312B4), 0x800312B8)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kCdState);
        RUN(4);
        JUMP_IF(r[T0] - 1 >= 10, kCdPollReturn);
    NOT_TAKEN(0x800312B4)
        RUN(1);
    RESUME(0x800312B8)
        CD_TABLE_JUMP(kCdAckTable)
    ROUTINE_END
}

// One response byte read, nothing else.
BIOS_ROUTINE(VireZAZI, 1FC0B7D4, 6)
{
    ROUTINE_BEGIN
        // lui (the registers' base), sb, lbu, nop, j, nop
        RUN(1);
        STORE8(kCdIndex, 0);
        r[V0] = LOAD8U(kCdResponse);
        RUN(3);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Stop: state 0.
BIOS_ROUTINE(VireZAZI, 1FC0B880, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kCdState, 0);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Error: its two response bytes read and counted; the 21st error since the last reset
// starts the sequence over from state 1; the retry timer starts either way.
BIOS_ROUTINE(VireZAZI, 1FC0B888, 17, not_taken(0x800313AC), 0x800313BC, 0x800313C4)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
        r[V0] = LOAD8U(kCdResponse);
        r[V0] = LOAD8U(kCdResponse);
        r[T0] = LOAD32(kCdErrors);
        RUN(2);
        STORE32(kCdErrors, r[T0] + 1);
        RUN(2);
        GOTO_IF(r[T0] != 20, 0x800313C4);
    NOT_TAKEN(0x800313AC)
        RUN(4);
    RESUME(0x800313BC)
        RUN(1);
        STORE32(kCdState, 1);
    RESUME(0x800313C4)  // the jump, v0 = 1 in its delay slot
        RUN(2);
        r[V0] = 1;
        JUMP(kCdWaitTail);
    ROUTINE_END
}
