// The slide-in sprite group (effect kind 8): a head (parameter 0-2) that takes five parts
// (parameters 3-7) when it starts, all of bank 31 on one screen row, each entering from the
// right edge, holding and leaving to the right again on its own timers, then freed; a head
// sounds every 33 updates while it is shown.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/linked_effect_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_state_dispatch.h"

using namespace kit;
using namespace game;

// fx_slide_group_update: the start or the motion, then the drawing window; it never frees.
GAME_ROUTINE(kFxSlideGroupUpdate, 4)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        FALL_THROUGH(kFxSlideGroupUpdateBody);
    ROUTINE_END
}

GAME_ROUTINE(kFxSlideGroupUpdateBody, 17, 0x8012BB94, 0x8012BB9C, 0x8012BBA4, 0x8012BBAC, 0x8012BBB4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x8012BBA4);
    RESUME(0x8012BB94)
        CALL_AT(kFxSlideGroupStart, 0x8012BB9C)
        RUN(2);
        r[A0] = r[S0];
        GOTO(0x8012BBAC);
    RESUME(0x8012BBA4)
        CALL_AT(kFxSlideGroupRun, 0x8012BBAC)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012BBB4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The return's delay slot (the frame is released before the return) entered on its own.
GAME_ROUTINE(kFxSlideGroupUpdateSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kFxSlideGroupStart);
    ROUTINE_END
}

// fx_slide_group_start: bank 31's look, x 192 past the middle, the slide-in's 30, sub-state 0,
// the sound countdown, the layer and animation by the parameter; a head takes its row and the
// five parts. 40-byte frame, s0 the record, s1 the part's parameter.
GAME_ROUTINE(kFxSlideGroupStart, 15)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(2);
        r[S0] = r[A0];
        STORE8(r[S0] + kObjAnimBank, kSlideGroupBank);
        r[V0] = LOAD16U(kSlideGroupSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(4);
        FALL_THROUGH(kFxSlideGroupStartFields);
    ROUTINE_END
}

GAME_ROUTINE(kFxSlideGroupStartFields, 16, 0x8012BC40)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjFlip, 0);
        r[V0] = LOAD8U(kSlideGroupPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        STORE8(r[S0] + kSlideGroupOffsetX, kSlideGroupStartX);
        STORE8(r[S0] + kSlideGroupCountdown, kSlideGroupInFrames);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kSlideGroupSound, kSlideGroupSoundFrames);
        r[A1] = LOAD8U(r[S0] + kObjParam);
        r[V0] = LOAD8U(kSlideGroupLayers + r[A1]);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        RUN(5);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012BC40);
    RESUME(0x8012BC40)
        RUN(1);
        FALL_THROUGH(kFxSlideGroupStartHead);
    ROUTINE_END
}

GAME_ROUTINE(kFxSlideGroupStartHead, 11, 0x8012BC54)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        JUMP_IF(r[V0] >= kSlideGroupFirstPart, kFxSlideGroupStartExit);
    RESUME(0x8012BC54)
        r[V1] = LOAD8U(kSlideGroupRows + r[V0]);
        RUN(1);
        STORE8(r[S0] + kSlideGroupRow, r[V1]);
        RUN(4);
        r[S1] = kSlideGroupFirstPart;
        FALL_THROUGH(kFxSlideGroupStartAlloc);
    ROUTINE_END
}

// One part: a full pool skips it and the loop goes on.
GAME_ROUTINE(kFxSlideGroupStartAlloc, 5, 0x8012BC78)
{
    ROUTINE_BEGIN
        CALL_AT(kObjAllocFx, 0x8012BC78)
        RUN(3);
        r[V1] = 1;
        JUMP_IF(r[V0] == 0, kFxSlideGroupStartNext);
        FALL_THROUGH(kFxSlideGroupStartFill);
    ROUTINE_END
}

GAME_ROUTINE(kFxSlideGroupStartFill, 12)
{
    ROUTINE_BEGIN
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjKind, kKindSlideGroup);
        STORE8(r[V0] + kObjParam, r[S1]);
        r[A0] = LOAD32(r[S0] + kObjX);
        STORE32(r[V0] + kObjX, r[A0]);
        r[A0] = LOAD32(r[S0] + kObjY);
        STORE32(r[V0] + kObjY, r[A0]);
        STORE8(r[V0] + kObjState, 0);
        r[A0] = LOAD8U(r[S0] + kSlideGroupRow);
        RUN(1);
        STORE8(r[V0] + kSlideGroupRow, r[A0]);
        FALL_THROUGH(kFxSlideGroupStartNext);
    ROUTINE_END
}

GAME_ROUTINE(kFxSlideGroupStartNext, 4)
{
    ROUTINE_BEGIN
        RUN(4);
        r[S1] += 1;
        JUMP_IF(r[S1] <= kSlideGroupLastPart, kFxSlideGroupStartAlloc);
        FALL_THROUGH(kFxSlideGroupStartExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxSlideGroupStartExit, 9)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjState, 1);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// fx_slide_group_run: the sub-state's timers (8-bit), the position on the screen row, a head's
// sound, the animation step; all of it still runs on a record the slide-out has just freed.
// 32-byte frame, s0 the record. v1 holds the sub-state, then the old countdown, then the sound
// countdown; v0 the parameter through the sound.
GAME_ROUTINE(kFxSlideGroupRun, 89, 0x8012BD14, 0x8012BD1C, 0x8012BD24, 0x8012BD2C, 0x8012BD38, 0x8012BD40,
             not_taken(0x8012BD4C), 0x8012BD5C, 0x8012BD68, 0x8012BD7C, 0x8012BD84, 0x8012BD94, 0x8012BDB0,
             0x8012BDB8, not_taken(0x8012BDE8), 0x8012BDF0, 0x8012BE00, 0x8012BE08, 0x8012BE0C, 0x8012BE14,
             0x8012BE1C, 0x8012BE28, 0x8012BE2C, 0x8012BE34)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD8U(r[S0] + kObjSubState);
        RUN(5);
        GOTO_IF(r[V1] == 0, 0x8012BD7C);
    RESUME(0x8012BD14)
        RUN(2);
        GOTO_IF(r[V1] == 2, 0x8012BDB0);
    RESUME(0x8012BD1C)
        RUN(2);
        GOTO_IF(r[V1] != 1, 0x8012BDF0);
    // Hold: at the countdown's end, 5 updates of slide-out.
    RESUME(0x8012BD24)
        r[V1] = LOAD8U(r[S0] + kSlideGroupCountdown);
        RUN(1);
    RESUME(0x8012BD2C)
        STORE8(r[S0] + kSlideGroupCountdown, r[V1] - 1);
        STORE8_OR_RUN(r[V1] == 0, r[S0] + kSlideGroupCountdown, kSlideGroupOutFrames);
        STORE8_OR_RUN(r[V1] == 0, r[S0] + kObjSubState, 2);
    RESUME(0x8012BD38)
        RUN(2);
        GOTO(0x8012BDF0);
    // A head's sound: sound 253 for head 0, 127 for the others, every 33 updates.
    RESUME(0x8012BD40)
        r[V1] = LOAD8U(r[S0] + kSlideGroupSound);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8012BD68);
    NOT_TAKEN(0x8012BD4C)
        RUN(4);
        r[A0] = r[V0] == 0 ? kSfxSlideGroupHead0 : kSfxSlideGroupHead;
        CALL(kSfxPlay, 0x8012BD5C);
    RESUME(0x8012BD5C)
        STORE8(r[S0] + kSlideGroupSound, kSlideGroupSoundFrames);
        RUN(2);
        GOTO(0x8012BE2C);
    RESUME(0x8012BD68)
        RUN(1);
        STORE8(r[S0] + kSlideGroupSound, r[V1] - 1);
        RUN(3);
        GOTO(0x8012BE2C);
    // Slide in: 3 pixels left an update; at the countdown's end, 46 updates of hold.
    RESUME(0x8012BD7C)
        r[V0] = LOAD8U(r[S0] + kSlideGroupOffsetX);
        RUN(1);
    RESUME(0x8012BD84)
        RUN(1);
        STORE8(r[S0] + kSlideGroupOffsetX, r[V0] - kSlideGroupInStep);
        r[V1] = LOAD8U(r[S0] + kSlideGroupCountdown);
        RUN(1);
    RESUME(0x8012BD94)
        STORE8(r[S0] + kSlideGroupCountdown, r[V1] - 1);
        STORE8_OR_RUN(r[V1] == 0, r[S0] + kSlideGroupCountdown, kSlideGroupHoldFrames);
        STORE8_OR_RUN(r[V1] == 0, r[S0] + kObjSubState, 1);
        RUN(4);
        GOTO(0x8012BDF0);
    // Slide out: 16 pixels right an update; at the countdown's end the record goes.
    RESUME(0x8012BDB0)
        r[V0] = LOAD8U(r[S0] + kSlideGroupOffsetX);
        RUN(1);
    RESUME(0x8012BDB8)
        RUN(1);
        STORE8(r[S0] + kSlideGroupOffsetX, r[V0] + kSlideGroupOutStep);
        r[V1] = LOAD8U(r[S0] + kSlideGroupCountdown);
        RUN(1);
        STORE8(r[S0] + kSlideGroupCountdown, r[V1] - 1);
        RUN(7);
        GOTO_IF(r[V1] != 0, 0x8012BDF0);
    NOT_TAKEN(0x8012BDE8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x8012BDF0);
    // The screen row's place: the offsets unsigned, the sums 16-bit.
    RESUME(0x8012BDF0)
        r[V0] = LOAD8U(r[S0] + kSlideGroupOffsetX);
        r[V1] = LOAD16U(kCameraX);
        RUN(2);
        r[V0] += r[V1] + kSlideGroupViewMiddle;
    RESUME(0x8012BE00)
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V0] = LOAD8U(r[S0] + kSlideGroupRow);
    RESUME(0x8012BE08)
        r[V1] = LOAD16U(kCameraY);
    RESUME(0x8012BE0C)
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[V1]);
    RESUME(0x8012BE14)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
    RESUME(0x8012BE1C)
        RUN(3);
        GOTO_IF(r[V0] < kSlideGroupFirstPart, 0x8012BD40);
    RESUME(0x8012BE28)
        RUN(1);
    RESUME(0x8012BE2C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012BE34);
    RESUME(0x8012BE34)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
