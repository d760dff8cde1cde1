// The two layers the interrupt manager's install sets up. The vertical-blank layer owns
// interrupt 0: it counts the blanks in `vblank_count` and calls up to eight callbacks once a
// blank, slot 0 first. The DMA layer owns interrupt 3: it acknowledges each channel's
// completion flag in DICR, alone and just before that channel's callback runs, walks again
// while flags are set, and reports a DMA interrupt that no channel explains (or a set bus
// error bit) with every channel's control word, leaving the condition as it is. Each set-up
// returns its setter, which the install puts in the manager's table. Callbacks are called
// with no arguments, inside the exception, on the manager's handler stack.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 bit_of(u32 n)
{
    return 1u << (n & 31);
}

} // namespace

// ---- Vertical-blank layer ----

// Counter 1 on the horizontal blank, the counter at 0, the slots empty, and the handler of
// interrupt 0 registered through the manager.
GAME_ROUTINE(kVblankSetUp, 22, 0x800CE82C, 0x800CE83C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD32(kRcnt1ModePtr);
        RUN(2);
        r[V1] = kRcnt1HblankMode;
        STORE32(r[V0], r[V1]);
        STORE32(kVblankCount, 0);
        RUN(4);
        r[A0] = kVblankCallbacks;
        r[A1] = kVblankSlots;
        CALL(kWordClearVblank, 0x800CE82C);
    RESUME(0x800CE82C)
        RUN(4);
        r[A0] = 0;
        r[A1] = kVblankHandler;
        CALL(kSetIrqHandler, 0x800CE83C);
    RESUME(0x800CE83C)
        RUN(2);
        r[V0] = kVblankSetter;
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The handler: the count first (a callback already sees the new one), then slots 0-7; s0 =
// the slot, s1 = its word.
GAME_ROUTINE(kVblankHandler, 30, 0x800CE88C, 0x800CE89C, 0x800CE8A4, 0x800CE8B4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[V0] = LOAD32(kVblankCount);
        RUN(2);
        STORE32(kVblankCount, r[V0] + 1);
        RUN(5);
        r[S0] = 0;
        r[S1] = kVblankCallbacks;
    RESUME(0x800CE88C)
        r[V0] = LOAD32(r[S1]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800CE8A4);
    RESUME(0x800CE89C)
        RUN(2);
        CALL(r[V0], 0x800CE8A4);
    RESUME(0x800CE8A4)
        RUN(4);
        r[S0] += 1;
        r[S1] += 4;
        GOTO_IF(static_cast<i32>(r[S0]) < static_cast<i32>(kVblankSlots), 0x800CE88C);
    RESUME(0x800CE8B4)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The setter: a0 = slot, a1 = callback; v0 = the slot's old word, which is written only when
// it changes.
GAME_ROUTINE(kVblankSetter, 11, 0x800CE8EC, 0x800CE8F0)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = kVblankCallbacks + 4 * r[A0];
        r[V0] = LOAD32(r[V1]);
        RUN(3);
        GOTO_IF(r[A1] == r[V0], 0x800CE8F0);
    RESUME(0x800CE8EC)
        STORE32(r[V1], r[A1]);
    RESUME(0x800CE8F0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- DMA layer ----

// The callbacks cleared, DICR 0, the handler of interrupt 3 registered through the manager.
GAME_ROUTINE(kDmaSetUp, 20, 0x800CE93C, 0x800CE95C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(4);
        r[A0] = kDmaCallbacks;
        r[A1] = kVblankSlots;
        CALL(kWordClearDma, 0x800CE93C);
    RESUME(0x800CE93C)
        RUN(1);
        r[V0] = LOAD32(kDicrPtr);
        RUN(1);
        STORE32(r[V0], 0);
        RUN(4);
        r[A0] = 3;
        r[A1] = kDmaHandler;
        CALL(kSetIrqHandler, 0x800CE95C);
    RESUME(0x800CE95C)
        RUN(2);
        r[V0] = kDmaSetter;
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// DICR's completion flags, read afresh.
#define READ_DMA_FLAGS()                                                                                   \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(kDicrPtr);                                                                              \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(r[V0])

// The handler: s0 = the channel, s1 = the flags of the walk, s2 = the channel's callback word.
GAME_ROUTINE(kDmaHandler, 97, 0x800CE9B4, 0x800CE9C8, 0x800CE9D0, 0x800CE9D4, 0x800CE9E0, 0x800CE9E8, 0x800CEA14,
             0x800CEA1C, 0x800CEA2C, 0x800CEA50, 0x800CEA74, 0x800CEA88, 0x800CEA9C, 0x800CEAC4, 0x800CEAD0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 6);
        READ_DMA_FLAGS();
        RUN(4);
        r[S1] = (r[V0] >> kDicrFlagsShift) & kDicrFlagsMask;
        GOTO_IF(r[S1] == 0, 0x800CEA50);
    RESUME(0x800CE9B4)
        // A walk from channel 0.
        RUN(5);
        r[S0] = 0;
        r[S2] = kDmaCallbacks;
    RESUME(0x800CE9C8)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S0]) >= static_cast<i32>(kDmaChannels), 0x800CEA2C);
    RESUME(0x800CE9D0)
        RUN(1);
        r[V0] = r[S1] >> (r[S0] & 31);
    RESUME(0x800CE9D4)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800CEA2C);
    RESUME(0x800CE9E0)
        RUN(2);
        GOTO_IF((r[V0] & 1) == 0, 0x800CEA1C);
    RESUME(0x800CE9E8)
        // Only this channel's flag written as 1: the others and bits 0-23 as read.
        r[V1] = LOAD32(kDicrPtr);
        RUN(1);
        r[V0] = LOAD32(r[V1]);
        RUN(2);
        r[V0] &= kDicrLowBits | bit_of(kDicrFlagsShift + r[S0]);
        r[V1] = LOAD32(kDicrPtr);
        RUN(1);
        STORE32(r[V1], r[V0]);
        r[V0] = LOAD32(r[S2]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800CEA1C);
    RESUME(0x800CEA14)
        RUN(2);
        CALL(r[V0], 0x800CEA1C);
    RESUME(0x800CEA1C)
        RUN(4);
        r[S0] += 1;
        r[S2] += 4;
        GOTO(0x800CE9C8);
    RESUME(0x800CEA2C)
        READ_DMA_FLAGS();
        RUN(5);
        r[S1] = (r[V0] >> kDicrFlagsShift) & kDicrFlagsMask;
        GOTO_IF(r[S1] != 0, 0x800CE9B4);
    RESUME(0x800CEA50)
        // The report: the master flag without a channel's, or the bus error bit.
        READ_DMA_FLAGS();
        RUN(5);
        r[S0] = 0;
        GOTO_IF((r[V0] & kDicrTopByte) == kDicrMasterFlag, 0x800CEA88);
    RESUME(0x800CEA74)
        r[V0] = LOAD32(kDicrPtr);
        RUN(1);
        r[V0] = LOAD32(r[V0]);
        RUN(2);
        GOTO_IF((r[V0] & kDicrBusError) == 0, 0x800CEAD0);
    RESUME(0x800CEA88)
        RUN(1);
        r[V0] = LOAD32(kDicrPtr);
        RUN(2);
        r[A0] = kDmaReportFormat;
        r[A1] = LOAD32(r[V0]);  // in the call's delay slot
        CALL(kPrintfStub, 0x800CEA9C);
    RESUME(0x800CEA9C)
        // Channel s0's control word.
        RUN(1);
        r[V0] = LOAD32(kDmaChannelBasePtr);
        RUN(2);
        r[A2] = LOAD32(r[V0] + kDmaChannelStride * r[S0] + kDmaChannelControl);
        RUN(5);
        r[A0] = kDmaChannelFormat;
        r[A1] = r[S0];
        CALL(kPrintfStub, 0x800CEAC4);
    RESUME(0x800CEAC4)
        RUN(3);
        r[S0] += 1;
        GOTO_IF(static_cast<i32>(r[S0]) < static_cast<i32>(kDmaChannels), 0x800CEA9C);
    RESUME(0x800CEAD0)
        CLOSE_FRAME(48, 6);
    ROUTINE_END
}

// DICR with bits 0-23 as read and the master enable set, the top byte written as 0 so that
// no completion flag is acknowledged (three loads and a store).
#define DICR_WITH_ENABLE(run, change)                                                                      \
    r[T0] = LOAD32(kDicrPtr);                                                                              \
    RUN(1);                                                                                                \
    r[T1] = LOAD32(r[T0]);                                                                                 \
    RUN(run);                                                                                              \
    r[T1] = change(((r[T1] & kDicrLowBits) | kDicrMasterEnable), bit_of(kDicrEnableShift + r[A0]));        \
    r[T0] = LOAD32(kDicrPtr);                                                                              \
    RUN(1);                                                                                                \
    STORE32(r[T0], r[T1])
#define DICR_ENABLE(value, channel_bit) ((value) | (channel_bit))
#define DICR_DISABLE(value, channel_bit) ((value) & ~(channel_bit))

// The setter: a0 = channel, a1 = callback; v0 = the channel's old callback. Setting a
// callback turns the channel's interrupt on, removing one turns it off; the master enable is
// set either way.
GAME_ROUTINE(kDmaSetter, 42, 0x800CEB1C, 0x800CEB24, 0x800CEB60, 0x800CEB98)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V1] = kDmaCallbacks + 4 * r[A0];
        r[V0] = LOAD32(r[V1]);
        RUN(4);
        GOTO_IF(r[A1] == r[V0], 0x800CEB98);
    RESUME(0x800CEB1C)
        RUN(2);
        GOTO_IF(r[A1] == 0, 0x800CEB60);
    RESUME(0x800CEB24)
        STORE32(r[V1], r[A1]);
        DICR_WITH_ENABLE(6, DICR_ENABLE);
        RUN(2);
        GOTO(0x800CEB98);
    RESUME(0x800CEB60)
        STORE32(r[V1], 0);
        DICR_WITH_ENABLE(7, DICR_DISABLE);
    RESUME(0x800CEB98)
        RUN(2);
        RETURN();
    ROUTINE_END
}
