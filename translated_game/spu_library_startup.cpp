// The SPU library's start-up: the callback manager and the hardware set-up with the mode,
// the voices' reference notes reset (mode 0), the transfer-completion event opened once per
// run with the DMA completion callback registered inside one critical section, the reverb
// state reset and the type-0 work-area start written unshifted, DMA chosen for transfers.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// The start-up, a0 mode. 24-byte frame: s0 (the mode) at +16, ra at +20.
GAME_ROUTINE(kSpuLibraryStart, 50, 0x800C1DA4, 0x800C1DB0, not_taken(0x800C1DB8), label(0x800C1DD8), label(0x800C1DEC),
             0x800C1DF4, 0x800C1E34)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        CALL(kInstallCallbackManager, 0x800C1DA4);
    RESUME(0x800C1DA4)
        RUN(3);
        r[A0] = r[S0];
        CALL(kSpuHardwareSetUp, 0x800C1DB0);
    RESUME(0x800C1DB0)
        RUN(2);
        GOTO_IF(r[S0] != 0, 0x800C1DEC);
    NOT_TAKEN(0x800C1DB8)
        // Mode 0: every voice's reference note 0xC000, from the last entry down.
        RUN(8);
        r[V0] = kVoiceNoteTable + 2 * (kSpuVoices - 1);
        r[A0] = kSpuVoices - 1;
    LABEL(0x800C1DD8)
        STORE16(r[V0], kVoiceNoteStart);
        RUN(4);
        r[V0] -= 2;
        r[A0] -= 1;
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0x800C1DD8);
    LABEL(0x800C1DEC)
        RUN(2);
        CALL(kSpuOpenTransferEvent, 0x800C1DF4);
    RESUME(0x800C1DF4)
        RUN(1);
        r[V0] = LOAD32(kReverbWorkStartTable);
        RUN(1);
        STORE32(kSpuReverbState + kRsOn, 0);
        STORE32(kSpuReverbState + kRsReserved, 0);
        STORE32(kSpuReverbState + kRsType, 0);
        STORE16(kSpuReverbState + kRsDepthLeft, 0);
        STORE16(kSpuReverbState + kRsDepthRight, 0);
        STORE32(kSpuReverbState + kRsDelay, 0);
        STORE32(kSpuReverbState + kRsFeedback, 0);
        STORE32(kSpuReverbState + kRsWorkStart, r[V0]);
        // The work-area start register, unscaled.
        RUN(5);
        r[A0] = kSpuReverbWorkIndex;
        r[A1] = r[V0];
        r[A2] = 0;
        CALL(kSpuRegisterWrite, 0x800C1E34);
    RESUME(0x800C1E34)
        RUN(1);
        STORE32(kSpuTransferMode, 0);
        STORE32(kSpuTransferFifo, 0);
        STORE32(kSpuKeyOnBits, 0);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The transfer event, once per run: the flag set before the critical section; inside it
// the DMA completion callback registered and the event opened (class 0xF0000009, event 0x20,
// mode 0x2000, no handler) and enabled. 24-byte frame: ra at +16.
GAME_ROUTINE(kSpuOpenTransferEvent, 33, not_taken(0x800C1E74), 0x800C1E88, 0x800C1E9C, 0x800C1EB4, 0x800C1EC4, 0x800C1ECC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD32(kSpuEventOpened);
        RUN(4);
        GOTO_IF(r[V0] != 0, 0x800C1ECC);
    NOT_TAKEN(0x800C1E74)
        RUN(2);
        STORE32(kSpuEventOpened, 1);
        RUN(2);
        CALL(kEnterCriticalSection, 0x800C1E88);
    RESUME(0x800C1E88)
        RUN(1);
        STORE32(kSpuEventWord, 0);
        RUN(3);
        r[A0] = kSpuDmaCompletion;
        CALL(kSpuSetDmaCallback, 0x800C1E9C);
    RESUME(0x800C1E9C)
        RUN(6);
        r[A0] = kSpuEventClass;
        r[A1] = kSpuEventSpec;
        r[A2] = kSpuEventMode;
        r[A3] = 0;
        CALL(kOpenEventStub, 0x800C1EB4);
    RESUME(0x800C1EB4)
        RUN(1);
        STORE32(kSpuTransferEvent, r[V0]);
        RUN(2);
        r[A0] = r[V0];
        CALL(kEnableEventStub, 0x800C1EC4);
    RESUME(0x800C1EC4)
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800C1ECC);
    RESUME(0x800C1ECC)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 registered as DMA channel 4's completion callback; v0 = the manager's result.
// 24-byte frame: ra at +16.
GAME_ROUTINE(kSpuSetDmaCallback, 9, 0x800C1EEC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[A1] = r[A0];
        r[A0] = kSpuDmaChannel;
        CALL(kSetDmaCallback, 0x800C1EEC);
    RESUME(0x800C1EEC)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
