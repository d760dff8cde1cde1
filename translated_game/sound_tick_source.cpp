// What drives the sound tick and at which rate: the tick mode (the rate the tempo arithmetic
// assumes, through a jump table of the game's data to six case entries), the tick set-up
// (root counter 2 at a computed target, the vertical-blank interrupt with the handler that
// was there before chained in front, the callback manager's vertical-blank callback, or
// nothing), and the two small handlers between an interrupt and the tick routine. The tick
// routine itself is named by a word of the game's data.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/root_counter_addresses.h"
#include "translated_game/sound_addresses.h"

using namespace kit;
using namespace game;

// The tick mode, a0 = the mode (bit 0x1000: no doubling of low rates, the rest the mode).
// 24-byte frame: s0 (the mode) at +16, ra at +20; v1 the video mode for the cases.
GAME_ALIAS_BODY(kTickMode, 91, (kTickCase50, kTickCase60, kTickCase120, kTickCase240, kTickCaseVideo, kTickCaseVideo2), 0x800C5F14,
                not_taken(0x800C5F24), label(0x800C5F34), label(0x800C5F40), not_taken(0x800C5F54), label(0x800C5F60),
                not_taken(0x800C5F68), label(0x800C5F74), not_taken(0x800C5F98), label(0x800C5FA4),
                not_taken(0x800C5FC0), label(0x800C5FCC), not_taken(0x800C601C), not_taken(0x800C6028),
                label(0x800C6038), label(0x800C6048), label(0x800C6054))
{
    ALIAS_BODY_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        CALL(kGetVideoMode, 0x800C5F14);
    RESUME(0x800C5F14)
        RUN(4);
        r[V1] = r[V0];
        GOTO_IF((r[S0] & kTickDirectBit) == 0, 0x800C5F34);
    NOT_TAKEN(0x800C5F24)
        RUN(1);
        STORE32(kSoundTickDirect, 1);
        STORE32(kSoundTickModeWord, r[S0] & 0xFFF);
        RUN(1);
        GOTO(0x800C5F40);
    LABEL(0x800C5F34)
        RUN(1);
        STORE32(kSoundTickDirect, 0);
        STORE32(kSoundTickModeWord, r[S0]);
    LABEL(0x800C5F40)
        RUN(1);
        r[V0] = LOAD32(kSoundTickModeWord);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) < 6, 0x800C5F60);
    NOT_TAKEN(0x800C5F54)
        // Six and above: the mode is the rate.
        RUN(1);
        STORE32(kSoundTickRate, r[V0]);
        RUN(1);
        GOTO(0x800C6054);
    LABEL(0x800C5F60)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x800C5F74);
    NOT_TAKEN(0x800C5F68)
        RUN(1);
        STORE32(kSoundTickRate, kSoundTickDefaultRate);
        RUN(1);
        GOTO(0x800C6054);
    LABEL(0x800C5F74)
        RUN(1);
        r[V0] = LOAD32(kTickModeTable + 4 * r[V0]);
        RUN(2);
        JUMP(r[V0]);
    ALIAS_ENTRY(kTickCase50)
        // 50: the rate, then the mode (5 in the 50 Hz video mode).
        RUN(1);
        STORE32(kSoundTickRate, 50);
        RUN(3);
        GOTO_IF(r[V1] == 1, 0x800C5FA4);
    NOT_TAKEN(0x800C5F98)
        RUN(2);
        STORE32(kSoundTickModeWord, 50);
        GOTO(0x800C6054);
    LABEL(0x800C5FA4)
        RUN(1);
        STORE32(kSoundTickModeWord, 5);
        GOTO(0x800C6054);
    ALIAS_ENTRY(kTickCase60)
        // 60: the rate, then the mode (5 in the 60 Hz video mode).
        RUN(1);
        STORE32(kSoundTickRate, 60);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x800C5FCC);
    NOT_TAKEN(0x800C5FC0)
        RUN(2);
        STORE32(kSoundTickModeWord, 60);
        GOTO(0x800C6054);
    LABEL(0x800C5FCC)
        RUN(1);
        STORE32(kSoundTickModeWord, 5);
        GOTO(0x800C6054);
    ALIAS_ENTRY(kTickCase120)
        RUN(2);
        STORE32(kSoundTickRate, 120);
        RUN(2);
        GOTO(0x800C6054);
    ALIAS_ENTRY(kTickCase240)
        RUN(2);
        STORE32(kSoundTickRate, 240);
        RUN(2);
        GOTO(0x800C6054);
    ALIAS_ENTRY(kTickCaseVideo)
        // The video mode's rate.
        RUN(3);
        STORE32(kSoundTickRate, r[V1] == 1 ? 50 : 60);
        RUN(2);
        GOTO(0x800C6054);
    ALIAS_ENTRY(kTickCaseVideo2)
        // The same, tested for 0 first, then 1; any other gives 60.
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800C6038);
    NOT_TAKEN(0x800C601C)
        RUN(3);
        GOTO_IF(r[V1] == 1, 0x800C6048);
    NOT_TAKEN(0x800C6028)
        RUN(2);
        STORE32(kSoundTickRate, 60);
        RUN(1);
        GOTO(0x800C6054);
    LABEL(0x800C6038)
        RUN(2);
        STORE32(kSoundTickRate, 60);
        RUN(1);
        GOTO(0x800C6054);
    LABEL(0x800C6048)
        RUN(2);
        STORE32(kSoundTickRate, 50);
    LABEL(0x800C6054)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The tick set-up, a0 = the counter flag (1: root counter 2 also for the vertical-blank
// source, which then names counter 3). 32-byte frame: s0 (the target) at +16, s1 (the
// counter) at +20, ra at +24.
GAME_ROUTINE(kTickSetUp, 154, label(0x800C5BDC), not_taken(0x800C5BE4), not_taken(0x800C5C10), not_taken(0x800C5C18),
             not_taken(0x800C5C24), not_taken(0x800C5C30), not_taken(0x800C5C44), not_taken(0x800C5C50),
             label(0x800C5C78), label(0x800C5C90), label(0x800C5C94), label(0x800C5C98), label(0x800C5CA0),
             not_taken(0x800C5CAC), label(0x800C5CB8), label(0x800C5CC0), not_taken(0x800C5CD4), 0x800C5CDC,
             0x800C5CEC, 0x800C5CF4, label(0x800C5CFC), 0x800C5D04, 0x800C5D0C, 0x800C5D20, not_taken(0x800C5D34),
             0x800C5D40, 0x800C5D58, 0x800C5D60, label(0x800C5D68), 0x800C5E10, 0x800C5E18)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        // A fixed wait: 1,000 turns of a two-instruction loop.
        RUN(2);
        r[V0] = 999 - 1;
    LABEL(0x800C5BDC)
        RUN(2);
        r[V1] = r[V0];
        r[V0] -= 1;
        GOTO_IF(static_cast<i32>(r[V1]) >= 0, 0x800C5BDC);
    NOT_TAKEN(0x800C5BE4)
        RUN(1);
        STORE8(kSoundTickVsyncCb, 0);
        r[V1] = LOAD32(kSoundTickModeWord);
        RUN(1);
        STORE8(kSoundTickIrq, kTickIrqCounter2);
        STORE8(kSoundTickHalve, 0);
        STORE32(kSoundTickSavedHandler, 0);
        RUN(4);
        r[S1] = kTickCounter2;
        GOTO_IF(r[V1] == 2, 0x800C5C90);
    NOT_TAKEN(0x800C5C10)
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800C5C98);
    NOT_TAKEN(0x800C5C18)
        RUN(3);
        GOTO_IF(r[V1] == 3, 0x800C5C94);
    NOT_TAKEN(0x800C5C24)
        RUN(3);
        GOTO_IF(r[V1] == 5, 0x800C5CA0);
    NOT_TAKEN(0x800C5C30)
        // Any other mode is a rate in Hz.
        RUN(1);
        r[V0] = LOAD32(kSoundTickDirect);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800C5C78);
    NOT_TAKEN(0x800C5C44)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V1]) >= 70, 0x800C5C78);
    NOT_TAKEN(0x800C5C50)
        // Below 70 Hz without bit 0x1000: twice the rate, every second interrupt ticks.
        RUN(2);
        DIV(kTickClock / 2, r[V1]);
        RUN(1);
        r[S0] = MFLO();
        r[V0] = LOAD8U(kSoundTickHalve);
        RUN(2);
        STORE8(kSoundTickHalve, r[V0] + 1);
        RUN(1);
        GOTO(0x800C5CC0);
    LABEL(0x800C5C78)
        RUN(2);
        DIV(kTickClock, r[V1]);
        RUN(1);
        r[S0] = MFLO();
        RUN(1);
        GOTO(0x800C5CC0);
    LABEL(0x800C5C90)
        RUN(1);
        r[S0] = kTickClock / 240;
        GOTO(0x800C5CC0);
    LABEL(0x800C5C94)
        RUN(1);
        r[S0] = kTickClock / 120;
        GOTO(0x800C5CC0);
    LABEL(0x800C5C98)
        // No source: nothing else, no critical section.
        RUN(1);
        STORE8(kSoundTickIrq, kTickIrqNone);
        GOTO(0x800C5E18);
    LABEL(0x800C5CA0)
        RUN(1);
        STORE8(kSoundTickIrq, kTickIrqVblank);
        RUN(1);
        GOTO_IF(r[A0] == 0, 0x800C5CB8);
    NOT_TAKEN(0x800C5CAC)
        RUN(3);
        r[S1] = kTickCounter3;
        r[S0] = 1;
        GOTO(0x800C5CC0);
    LABEL(0x800C5CB8)
        RUN(1);
        STORE8(kSoundTickVsyncCb, 1);
    LABEL(0x800C5CC0)
        RUN(1);
        r[V0] = LOAD8U(kSoundTickVsyncCb);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800C5CFC);
    NOT_TAKEN(0x800C5CD4)
        RUN(2);
        CALL(kEnterCriticalSection, 0x800C5CDC);
    RESUME(0x800C5CDC)
        RUN(1);
        r[A0] = LOAD32(kSoundTickRoutine);
        RUN(2);
        CALL(kSetVblankCallback, 0x800C5CEC);
    RESUME(0x800C5CEC)
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800C5CF4);
    RESUME(0x800C5CF4)
        RUN(2);
        GOTO(0x800C5E18);
    LABEL(0x800C5CFC)
        RUN(2);
        CALL(kEnterCriticalSection, 0x800C5D04);
    RESUME(0x800C5D04)
        RUN(2);
        r[A0] = r[S1];
        CALL(kRcntResetCount, 0x800C5D0C);
    RESUME(0x800C5D0C)
        RUN(5);
        r[A0] = r[S1];
        r[A1] = r[S0] & 0xFFFF;
        r[A2] = kTickCounterFlags;
        CALL(kRcntSetUp, 0x800C5D20);
    RESUME(0x800C5D20)
        RUN(1);
        r[V0] = LOAD8U(kSoundTickIrq);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800C5D68);
    NOT_TAKEN(0x800C5D34)
        // On the vertical blank: the handler there before kept, then the chaining one.
        RUN(3);
        r[A0] = kTickIrqVblank;
        r[A1] = 0;
        CALL(kSetIrqHandler, 0x800C5D40);
    RESUME(0x800C5D40)
        RUN(1);
        STORE32(kSoundTickSavedHandler, r[V0]);
        RUN(4);
        r[A0] = kTickIrqVblank;
        r[A1] = kTickChained;
        CALL(kSetIrqHandler, 0x800C5D58);
    RESUME(0x800C5D58)
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800C5D60);
    RESUME(0x800C5D60)
        RUN(2);
        GOTO(0x800C5E18);
    LABEL(0x800C5D68)
        RUN(1);
        r[V1] = LOAD8U(kSoundTickHalve);
        RUN(1);
        r[A1] = LOAD32(kSoundTickRoutine);
        RUN(38);
        r[A0] = r[V0];
        if (r[V1] != 0)
            r[A1] = kTickHalved;
        CALL(kSetIrqHandler, 0x800C5E10);
    RESUME(0x800C5E10)
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800C5E18);
    RESUME(0x800C5E18)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The set-up with the counter flag 1 (the game's), and with 0 (called by nothing). 24-byte
// frame: ra at +16.
#define TICK_SET_UP(entry, flag, back)                                                                     \
    GAME_ROUTINE(entry, 8, back)                                                                           \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[RA]);                                                                    \
            RUN(2);                                                                                        \
            r[A0] = flag;                                                                                  \
            CALL(kTickSetUp, back);                                                                        \
        RESUME(back)                                                                                       \
            r[RA] = LOAD32(r[SP] + 16);                                                                    \
            RUN(3);                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
TICK_SET_UP(kTickSetUpCounter, 1, 0x800C5E3C)
TICK_SET_UP(kTickSetUpPlain, 0, 0x800C5E5C)

// The vertical-blank handler of the chained source: the handler saved before, when there
// was one, then the tick routine. 24-byte frame: ra at +16.
GAME_ROUTINE(kTickChained, 16, not_taken(0x800C5E88), 0x800C5E90, 0x800C5EA4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD32(kSoundTickSavedHandler);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800C5E90);
    NOT_TAKEN(0x800C5E88)
        RUN(2);
        CALL(r[V0], 0x800C5E90);
    RESUME(0x800C5E90)
        RUN(1);
        r[V0] = LOAD32(kSoundTickRoutine);
        RUN(3);
        CALL(r[V0], 0x800C5EA4);
    RESUME(0x800C5EA4)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(1);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The root-counter-2 handler at twice the rate: every second interrupt runs the tick
// routine. 24-byte frame: ra at +16.
GAME_ROUTINE(kTickHalved, 20, not_taken(0x800C5EC8), label(0x800C5ED8), 0x800C5EF0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD32(kSoundTickPhase);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800C5ED8);
    NOT_TAKEN(0x800C5EC8)
        RUN(2);
        STORE32(kSoundTickPhase, 1);
        RUN(1);
        GOTO(0x800C5EF0);
    LABEL(0x800C5ED8)
        RUN(1);
        STORE32(kSoundTickPhase, 0);
        r[V0] = LOAD32(kSoundTickRoutine);
        RUN(3);
        CALL(r[V0], 0x800C5EF0);
    RESUME(0x800C5EF0)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
