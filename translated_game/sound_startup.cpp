// The sound library's start-up: the callback manager, the SPU library's start-up in mode 0,
// the initial values of the game's data copied into every voice's registers (the same eight
// for each) and into the main register block, the voice engine reset for 24 voices, and the
// front layer emptied: no track callback, no slot open, the lock free, 60 ticks a second.
// Nothing guards against a second call, which does it all again.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// The start-up, with the a0-a3 its caller left. 24-byte frame: ra at +16.
GAME_ROUTINE(kSoundStartUp, 12, 0x800C5B84, 0x800C5B8C, 0x800C5B94)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        CALL(kInstallCallbackManager, 0x800C5B84);
    RESUME(0x800C5B84)
        RUN(2);
        CALL(kSoundSpuStart, 0x800C5B8C);
    RESUME(0x800C5B8C)
        RUN(2);
        CALL(kSoundRegisterReset, 0x800C5B94);
    RESUME(0x800C5B94)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The SPU library's start-up in mode 0. 24-byte frame: ra at +16.
GAME_ROUTINE(kSoundSpuStart, 8, 0x800C5BB4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A0] = 0;
        CALL(kSpuLibraryStart, 0x800C5BB4);
    RESUME(0x800C5BB4)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The registers' initial values (through their addresses, not `spu_reg_base`), the voice
// engine's reset, the layer's state. 24-byte frame: ra at +16.
GAME_ROUTINE(kSoundRegisterReset, 58, label(0x800C5AA0), label(0x800C5AAC), not_taken(0x800C5ACC), not_taken(0x800C5ADC),
             label(0x800C5AE8), not_taken(0x800C5B08), 0x800C5B10, label(0x800C5B18), label(0x800C5B30),
             not_taken(0x800C5B44), not_taken(0x800C5B54))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[A0] = kSpuVoiceRegsStart;
        r[A1] = 0;
    LABEL(0x800C5AA0)
        // One voice's eight registers from the table's start.
        RUN(3);
        r[A2] = kSpuVoiceInitRegs;
        r[A3] = 0;
    LABEL(0x800C5AAC)
        r[V0] = LOAD16U(r[A2]);
        RUN(1);
        STORE16(r[A0], r[V0]);
        RUN(5);
        r[A0] += 2;
        r[A2] += 2;
        r[A3] += 1;
        GOTO_IF(static_cast<i32>(r[A3]) < 8, 0x800C5AAC);
    NOT_TAKEN(0x800C5ACC)
        RUN(4);
        r[A1] += 1;
        GOTO_IF(static_cast<i32>(r[A1]) < static_cast<i32>(kSoundVoices), 0x800C5AA0);
    NOT_TAKEN(0x800C5ADC)
        RUN(3);
        r[A2] = kSpuMainInitRegs;
        r[A3] = 0;
    LABEL(0x800C5AE8)
        r[V0] = LOAD16U(r[A2]);
        RUN(1);
        STORE16(r[A0], r[V0]);
        RUN(5);
        r[A0] += 2;
        r[A2] += 2;
        r[A3] += 1;
        GOTO_IF(static_cast<i32>(r[A3]) < 16, 0x800C5AE8);
    NOT_TAKEN(0x800C5B08)
        RUN(2);
        r[A0] = kSoundVoices;
        CALL(kVoiceReset, 0x800C5B10);
    RESUME(0x800C5B10)
        // The track callbacks: each slot's 16 words, from the last down.
        RUN(2);
        r[A1] = 0;
    LABEL(0x800C5B18)
        RUN(6);
        r[A2] = kTrackCallbackTable + 64 * r[A1] + 60;
        r[A3] = 15;
    LABEL(0x800C5B30)
        STORE32(r[A2], 0);
        RUN(4);
        r[A2] -= 4;
        r[A3] -= 1;
        GOTO_IF(static_cast<i32>(r[A3]) >= 0, 0x800C5B30);
    NOT_TAKEN(0x800C5B44)
        RUN(4);
        r[A1] += 1;
        GOTO_IF(static_cast<i32>(r[A1]) < static_cast<i32>(kSeqSlots), 0x800C5B18);
    NOT_TAKEN(0x800C5B54)
        RUN(2);
        STORE32(kSoundTickRate, kSoundTickDefaultRate);
        STORE32(kSeqOpenMask, 0);
        STORE32(kSoundLock, 0);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
