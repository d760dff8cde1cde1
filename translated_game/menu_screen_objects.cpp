// The menu screens' pictures: `menu_draw` animates the cursor (record 0 of the effect pool),
// lights the selected entry (records 3 and up), puts the cursor on its row, blinks record 2
// and draws the records with the camera at the origin; `menu_data_load` loads the menus'
// data (CD request 107), printing the bytes delivered once a frame while it waits. In
// menu_draw s0 is the record number, s1 the count and s2 the record across its host functions.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/disc_load_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// a0 the count (its low byte): draw lists cleared, the cursor animated; each entry record gets
// the plain item palette, the selected one two above it (an 8-bit store).
GAME_ROUTINE(kMenuDraw, 49, 0x80121B98, 0x80121BA8, not_taken(0x80121BB4), label(0x80121BBC), label(0x80121BE4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S1] = r[A0] & 0xFF;
        RUN(2);
        CALL(kDrawListsClear, 0x80121B98);
    RESUME(0x80121B98)
        RUN(4);
        r[A0] = kPoolFx.base;
        CALL(kObjAnimStep, 0x80121BA8);
    RESUME(0x80121BA8)
        RUN(3);
        GOTO_IF(r[S1] <= kFirstEntryRecord, 0x80121BE4);
    NOT_TAKEN(0x80121BB4)
        RUN(2);
        r[V1] = kFirstEntryRecord;
        r[A1] = kPoolFx.base + kFirstEntryRecord * kPoolFx.record_bytes;
    LABEL(0x80121BBC)
        r[V0] = LOAD8U(kMenuSelect);
        r[A0] = LOAD8U(kBankPaletteTable + kItemBank);
        RUN(3);
        if (r[V1] - kFirstEntryRecord == r[V0])
            r[A0] += kSelectedPaletteStep;
        STORE8(r[A1] + kObjPalette, r[A0] & 0xFF);
        RUN(4);
        r[V1] += 1;
        r[A1] += kPoolFx.record_bytes;
        GOTO_IF(r[V1] < r[S1], 0x80121BBC);
    LABEL(0x80121BE4)
        r[V0] = LOAD8U(kMenuSelect);
        RUN(21);
        r[V0] = kCursorTop + kCursorRowStep * r[V0];
        FALL_THROUGH(kMenuDrawRow);
    ROUTINE_END
}

// v0 the cursor's y; the queueing starts at record 0 unless the count is 0.
GAME_ROUTINE(kMenuDrawRow, 8)
{
    ROUTINE_BEGIN
        STORE16(kPoolFx.base + kObjYPixel, r[V0]);
        RUN(7);
        r[S0] = 0;
        r[S2] = kPoolFx.base;
        JUMP(r[S1] == 0 ? kMenuDrawFinish : kMenuDrawNext);
    ROUTINE_END
}

GAME_ROUTINE(kMenuDrawNext, 5, not_taken(0x80121C68))
{
    ROUTINE_BEGIN
        RUN(3);
        JUMP_IF(r[S0] != kBlinkRecord, kMenuDrawQueue);
    NOT_TAKEN(0x80121C68)
        r[V0] = LOAD8U(kSeqFrame);
        RUN(1);
        FALL_THROUGH(kMenuDrawBlink);
    ROUTINE_END
}

// Record 2 is left out while bit 0x20 of `seq_frame` is set: 32 frames shown, 32 hidden.
GAME_ROUTINE(kMenuDrawBlink, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        JUMP((r[V0] & kBlinkBit) != 0 ? kMenuDrawStep : kMenuDrawQueue);
    ROUTINE_END
}

GAME_ROUTINE(kMenuDrawQueue, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[A0] = r[S2];
        CALL(kObjVisibleUpdate, kMenuDrawStep);
    ROUTINE_END
}

GAME_ROUTINE(kMenuDrawStep, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[S0] += 1;
        r[S2] += kPoolFx.record_bytes;
        JUMP(r[S0] < r[S1] ? kMenuDrawNext : kMenuDrawFinish);
    ROUTINE_END
}

GAME_ROUTINE(kMenuDrawFinish, 14, 0x80121CB0)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(kObjViewX, 0);
        STORE16(kObjViewY, 0);
        RUN(2);
        CALL(kObjDrawAll, 0x80121CB0);
    RESUME(0x80121CB0)
        RUN(2);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// The completion test comes before the first print: a request already done prints nothing.
GAME_ROUTINE(kMenuDataLoad, 30, 0x80121B28, 0x80121B30, not_taken(0x80121B38), 0x80121B50, 0x80121B58,
             label(0x80121B60))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        CD_TITLE_TABLES();
        RUN(2);
        r[A0] = kMenuRequest;
        CALL(kCdRequestStart, 0x80121B28);
    RESUME(0x80121B28)
        RUN(2);
        CALL(kCdRequestDone, 0x80121B30);
    RESUME(0x80121B30)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80121B60);
    NOT_TAKEN(0x80121B38)
        RUN(3);
        r[A0] = kMenuLoadFormat;
        r[A1] = LOAD32(kCdBytesLoaded);
        RUN(2);
        CALL(kGpuPrint, 0x80121B50);
    RESUME(0x80121B50)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80121B58);
    RESUME(0x80121B58)
        RUN(2);
        GOTO(0x80121B28);
    LABEL(0x80121B60)
        RUN(2);
        r[V0] = 1;
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
