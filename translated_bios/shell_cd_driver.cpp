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

// The sector read: the drive's bus delays, the request for the sector's data, channel 3
// enabled and started for one block of 0x200 words into the buffer, then Pause.
BIOS_ROUTINE(VireZAZI, 1FC0B184, 37)
{
    ROUTINE_BEGIN
        k.run(2);
        k.store32(kCdBusDelay, 0x00020943);
        k.run(1);
        k.store32(kCdCommonDelay, 0x0000132C);
        k.run(1);
        k.store8(kCdIndex, 0);
        r[V0] = k.load8u(kCdIndex);
        k.store8(kCdRequest, 0);
        r[V0] = k.load8u(kCdRequest);
        k.run(1);
        k.store8(kCdIndex, 0);
        k.store8(kCdRequest, 0x80);
        r[V0] = k.load32(kDmaInterrupt);
        k.run(3);
        k.store32(kDmaInterrupt, (r[V0] & 0x00FFFFFF) | 0x00880000);
        r[V0] = k.load32(kDmaControl);
        k.run(1);
        k.store32(kDmaControl, r[V0] | 0x8000);
        k.run(2);
        k.store32(kDma3Address, kCdSector);
        k.run(1);
        k.store32(kDma3Block, 0x00010200);
        k.run(1);
        k.store32(kDma3Control, 0x11000000);
        k.store8(kCdIndex, 0);
        k.run(1);
        k.store8(kCdCommand, kCdPause);
        SHELL_FILL();
        RETURN();
    ROUTINE_END
}

// The start: all five interrupt flags acknowledged and enabled, Init sent, state 1.
BIOS_ROUTINE(VireZAZI, 1FC0B218, 14)
{
    ROUTINE_BEGIN
        k.run(2);
        k.store8(kCdIndex, 1);
        k.store8(kCdFlags, 0x1F);
        k.store8(kCdIndex, 1);
        k.store8(kCdEnable, 0x1F);
        k.store8(kCdIndex, 0);
        k.run(1);
        k.store8(kCdCommand, kCdInit);
        k.run(1);
        k.store32(kCdState, 1);
        SHELL_FILL();
        RETURN();
    ROUTINE_END
}

// Gave up: the state is 0 or ten errors have been counted.
BIOS_ROUTINE(VireZAZI, 1FC0B250, 12, 0x80030D64, 0x80030D78)
{
    ROUTINE_BEGIN
        r[V1] = k.load32(kCdState);
        k.run(4);
        r[V0] = 1;
        if (r[V1] == 0)
            GOTO(0x80030D78);
    RESUME(0x80030D64)
        r[V1] = k.load32(kCdErrors);
        k.run(1);
        r[V0] = r[V1] >= 10 ? 1 : 0;
        SHELL_FILL();
    RESUME(0x80030D78)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// Found: state 14 or 15.
BIOS_ROUTINE(VireZAZI, 1FC0B280, 6)
{
    ROUTINE_BEGIN
        r[V0] = k.load32(kCdState);
        k.run(3);
        r[V0] = r[V0] - 14 < 2 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

// State 15 (no driver path sets it).
BIOS_ROUTINE(VireZAZI, 1FC0B298, 6)
{
    ROUTINE_BEGIN
        r[V0] = k.load32(kCdState);
        k.run(3);
        r[V0] = r[V0] == 15 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

// The poll, a0 = the retry limit (0: never retry). s0 = s2 = the state words' base,
// s1 = the limit. The transfer states go to the transfer check with the state that follows
// in v0; the retry timer then decides between servicing the drive, counting, and retrying
// by state.
BIOS_ROUTINE(VireZAZI, 1FC0B2B0, 50, 0x80030DE0, 0x80030DEC, 0x80030DF4, 0x80030E08, 0x80030E24,
             0x80030E28, 0x80030E2C, 0x80030E3C, 0x80030E44, 0x80030E4C, 0x80030E5C, 0x80030E68)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 56;
        #pragma GCC unroll 32
        for (u32 i = 0; i < 6; ++i)
            k.store32(r[SP] + 28 + 4 * i, r[S0 + i]);
        k.store32(r[SP] + 52, r[RA]);
        k.run(3);
        r[S0] = kCdBase;
        r[S1] = r[A0];
        r[T0] = k.load32(kCdState);
    RESUME(0x80030DE0)
        k.run(3);
        r[V0] = 13;
        if (r[T0] == 12)
            JUMP(kCdTransferCheck);
    RESUME(0x80030DEC)
        k.run(2);
        if (r[T0] == 14)
            JUMP(kCdPollReturn);
    RESUME(0x80030DF4)
        k.run(3);
        r[V0] = 9;
        if (r[T0] == 8)
            JUMP(kCdTransferCheck);
        SHELL_FILL();
    RESUME(0x80030E08)  // the retry timer
        k.run(1);
        r[S2] = kCdBase;
        r[T0] = k.load32(kCdWait);
        k.run(2);
        if (r[T0] == 0) {
            r[A1] = 1;
            JUMP(kCdService);
        }
        SHELL_FILL();
    RESUME(0x80030E24)
        k.run(1);
        if (r[S1] == 0)
            JUMP(kCdPollReturn);
    RESUME(0x80030E28)
        k.run(1);
        r[T1] = r[T0] < r[S1] ? 1 : 0;
    RESUME(0x80030E2C)
        k.run(2);
        if (r[T1] != 0) {
            k.store32(kCdWait, r[T0] + 1);
            JUMP(kCdPollReturn);
        }
        SHELL_FILL();
    RESUME(0x80030E3C)  // the retry, by state; the state itself stays
        k.store32(kCdWait, 0);
        r[T2] = k.load32(kCdState);
    RESUME(0x80030E44)
        k.run(2);
        if (r[T2] == 4)
            JUMP(kCdGetIdSend);
    RESUME(0x80030E4C)
        k.run(2);
        if (r[T2] == 3)
            JUMP(kCdGetTnSend);
        SHELL_FILL();
    RESUME(0x80030E5C)
        k.run(2);
        if (r[T2] - 1 < 2)
            JUMP(kCdRestart);
        SHELL_FILL();
    RESUME(0x80030E68)
        SHELL_FILL();
        FALL_THROUGH(kCdPollReturn);
    ROUTINE_END
}

// The poll's return: s0-s5 and ra back, the frame released.
BIOS_ROUTINE(VireZAZI, 1FC0B378, 9)
{
    ROUTINE_BEGIN
        #pragma GCC unroll 32
        for (u32 i = 0; i < 6; ++i)
            r[S0 + i] = k.load32(r[SP] + 28 + 4 * i);
        r[RA] = k.load32(r[SP] + 52);
        k.run(2);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// The transfer check: with channel 3 idle, its interrupt acknowledged and the state in v0
// stored; then on with the retry timer.
BIOS_ROUTINE(VireZAZI, 1FC0B39C, 17, 0x80030EB4, 0x80030ED4)
{
    ROUTINE_BEGIN
        r[T0] = k.load32(kDma3Control);
        k.run(5);
        if ((r[T0] & 0x01000000) != 0)
            JUMP(kCdRetryTimer);
    RESUME(0x80030EB4)
        r[T1] = k.load32(kDmaInterrupt);
        k.run(3);
        k.store32(kDmaInterrupt, (r[T1] & 0x00FFFFFF) | 0x88000000);
        k.store32(kCdState, r[V0]);
        SHELL_FILL();
    RESUME(0x80030ED4)
        SHELL_FILL();
        JUMP(kCdRetryTimer);
    ROUTINE_END
}

// GetID sent (from the state-3 handler and the state-4 retry); at 0x80030EEC the poll's
// frame is given back and the driver starts over (which returns to the poll's caller).
BIOS_ROUTINE(VireZAZI, 1FC0B3E0, 12, 0x80030EEC)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        k.run(2);
        r[V1] = kCdGetId;
        JUMP(kCdCommandTail);
    RESUME(0x80030EEC)
        #pragma GCC unroll 32
        for (u32 i = 0; i < 6; ++i)
            r[S0 + i] = k.load32(r[SP] + 28 + 4 * i);
        r[RA] = k.load32(r[SP] + 52);
        k.run(2);
        r[SP] += 56;
        JUMP(kCdStart);
    ROUTINE_END
}

// The service: the flags read at index a1 (1), types 1-7 acknowledged with 7, bits 3-4
// with themselves, then types 1-5 dispatched through the type table. t3 = the flags,
// t0 = the type.
BIOS_ROUTINE(VireZAZI, 1FC0B410, 29, 0x80030F30, 0x80030F3C, 0x80030F48, 0x80030F54, 0x80030F68)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store8(kCdIndex, r[A1]);
        r[T3] = k.load8u(kCdFlags);
        k.run(2);
        r[T0] = r[T3] & 7;
        if (r[T0] == 0)
            GOTO(0x80030F3C);
        SHELL_FILL();
    RESUME(0x80030F30)
        k.store8(kCdIndex, 1);
        k.run(1);
        k.store8(kCdFlags, 7);
    RESUME(0x80030F3C)
        k.run(3);
        r[T1] = r[T3] & 0x18;
        if (r[T1] == 0)
            GOTO(0x80030F54);
    RESUME(0x80030F48)
        k.store8(kCdIndex, 1);
        k.run(1);
        k.store8(kCdFlags, r[T1]);
    RESUME(0x80030F54)
        k.run(3);
        if (r[T0] - 1 >= 5)
            JUMP(kCdPollReturn);
        SHELL_FILL();
    RESUME(0x80030F68)
        k.run(2);
        r[T2] = k.load32(kCdTypeTable + 4 * (r[T0] - 1));
        k.run(2);
        JUMP(r[T2]);
    ROUTINE_END
}

// Data ready: one response byte; in states 7 and 11 the sector is read and the state moves
// on to 8 or 12. At 0x80030FC8 the shared tail stores v0 as the state.
BIOS_ROUTINE(VireZAZI, 1FC0B484, 19, 0x80030FA4, 0x80030FAC, 0x80030FB4, 0x80030FBC, 0x80030FC4,
             0x80030FC8)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        r[V0] = k.load8u(kCdResponse);
        r[T0] = k.load32(kCdState);
        k.run(2);
        if (r[T0] == 11)
            GOTO(0x80030FB4);
        k.run(2);
        if (r[T0] != 7)
            JUMP(kCdPollReturn);
        SHELL_FILL();
    RESUME(0x80030FA4)
        k.run(2);
        CALL(kCdReadStart, 0x80030FAC);
    RESUME(0x80030FAC)
        k.run(2);
        r[V0] = 8;
        GOTO(0x80030FC8);
    RESUME(0x80030FB4)
        k.run(2);
        CALL(kCdReadStart, 0x80030FBC);
    RESUME(0x80030FBC)
        k.run(2);
        r[V0] = 12;
    RESUME(0x80030FC4)
        k.run(1);
    RESUME(0x80030FC8)  // the state-store tail
        k.run(1);
        k.store32(kCdState, r[V0]);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Command complete: one response byte, then the handler of the state from the complete
// table (states 1-13).
BIOS_ROUTINE(VireZAZI, 1FC0B4D0, 17, 0x80030FF8)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        r[V0] = k.load8u(kCdResponse);
        r[T0] = k.load32(kCdState);
        k.run(3);
        if (r[T0] - 1 >= 13)
            JUMP(kCdPollReturn);
        r[T2] = k.load32(kCdCompleteTable + 4 * (r[T0] - 1));
        SHELL_FILL();
    RESUME(0x80030FF8)
        k.run(2);
        JUMP(r[T2]);
    ROUTINE_END
}

// Command acknowledged: the handler of the state from the acknowledge table (states 1-10);
// the response bytes are the handler's.
BIOS_ROUTINE(VireZAZI, 1FC0B7A0, 13, 0x800312B8)
{
    ROUTINE_BEGIN
        r[T0] = k.load32(kCdState);
        k.run(4);
        if (r[T0] - 1 >= 10)
            JUMP(kCdPollReturn);
        SHELL_FILL();
    RESUME(0x800312B8)
        k.run(2);
        r[T2] = k.load32(kCdAckTable + 4 * (r[T0] - 1));
        k.run(2);
        JUMP(r[T2]);
    ROUTINE_END
}

// One response byte read, nothing else.
BIOS_ROUTINE(VireZAZI, 1FC0B7D4, 6)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        r[V0] = k.load8u(kCdResponse);
        k.run(2);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Stop: state 0.
BIOS_ROUTINE(VireZAZI, 1FC0B880, 2)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store32(kCdState, 0);
        JUMP(kCdPollReturn);
    ROUTINE_END
}

// Error: its two response bytes read and counted; the 21st error since the last reset
// starts the sequence over from state 1; the retry timer starts either way.
BIOS_ROUTINE(VireZAZI, 1FC0B888, 17, 0x800313BC, 0x800313C4)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
        r[V0] = k.load8u(kCdResponse);
        r[V0] = k.load8u(kCdResponse);
        r[T0] = k.load32(kCdErrors);
        k.run(2);
        k.store32(kCdErrors, r[T0] + 1);
        k.run(2);
        if (r[T0] != 20)
            GOTO(0x800313C4);
        SHELL_FILL();
    RESUME(0x800313BC)
        k.run(1);
        k.store32(kCdState, 1);
    RESUME(0x800313C4)
        k.run(1);
        r[V0] = 1;
        JUMP(kCdWaitTail);
    ROUTINE_END
}
