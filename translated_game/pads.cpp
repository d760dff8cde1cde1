// The library's controllers, through the kernel's pad driver: the start puts nothing pressed
// into the driver's button word, installs the interrupt manager if it is not yet installed,
// starts the driver on that word and leaves the vertical blank's acknowledgement to the
// library's dispatcher; the read returns the word inverted, a set bit for a pressed button;
// the stop stops the driver and leaves the word as the driver last wrote it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/one_call_routine.h"
#include "translated_game/pad_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kPadStart, 20, 0x800CDE8C, 0x800CDEA0, 0x800CDEA8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE32(kPadModeWord, r[A0]);
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        STORE32(kPadButtonWord, r[V0]);
        RUN(2);
        CALL(kInstallCallbackManager, 0x800CDE8C);
    RESUME(0x800CDE8C)
        RUN(5);
        r[A0] = kPadDriverType;
        r[A1] = kPadButtonWord;
        CALL(kPadInitStartStub, 0x800CDEA0);
    RESUME(0x800CDEA0)
        RUN(2);
        r[A0] = 0;
        CALL(kPadChangeClearStub, 0x800CDEA8);
    RESUME(0x800CDEA8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The driver is asked for its buttons (its answer is not used), then the word is read.
GAME_ROUTINE(kPadRead, 12, 0x800CDEC8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        CALL(kPadButtonsStub, 0x800CDEC8);
    RESUME(0x800CDEC8)
        RUN(1);
        r[V0] = ~LOAD32(kPadButtonWord);
        RUN(2);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

ONE_CALL_ROUTINE(kPadStop, 8, 0x800CDEF8, kPadStopStub, 2, , 3, )
