// The metered object's scripted scenes: its set-up and trigger (the first visit's CD load, the
// player walked in, the camera pinned), the first-visit introduction of seventeen steps, the
// short arrival of later visits, and the helpers the steps share: the slow bob, the player's
// pose held while a message runs, and the two companion spawners. Every step returns at once
// while its condition is unmet and otherwise makes its requests in a fixed order and sets the
// next sub-state, which runs from the next frame on.
#include "runtime/kit/translated_kit.h"
#include "translated_game/metered_object_addresses.h"
#include "translated_game/metered_object_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr bool less16(u32 a, i32 plus, u32 b)
{
    return static_cast<i32>(sext16(a)) + plus < static_cast<i32>(sext16(b));
}

} // namespace

// ---- Shared helpers ----

// One pixel on every count that is a multiple of 4: down while bit 6 of the count is clear, up
// while it is set.
GAME_ROUTINE(kObjBobStep, 21, not_taken(0x80127EDC), not_taken(0x80127EE8), label(0x80127EF8), not_taken(0x80127F04),
             label(0x80127F10))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kMeteredBob);
        RUN(1);
        r[V1] = (r[V1] + 1) & 0xFF;
        STORE8(r[A0] + kMeteredBob, r[V1]);
        RUN(3);
        GOTO_IF((r[V1] & 0x40) != 0, 0x80127EF8);
    NOT_TAKEN(0x80127EDC)
        RUN(3);
        GOTO_IF((r[V1] & 3) != 0, 0x80127F10);
    NOT_TAKEN(0x80127EE8)
        r[V0] = LOAD16U(r[A0] + kObjYPixel);
        RUN(2);
        STORE16(r[A0] + kObjYPixel, r[V0] + 1);
        GOTO(0x80127F10);
    LABEL(0x80127EF8)
        RUN(3);
        GOTO_IF((r[V1] & 3) != 0, 0x80127F10);
    NOT_TAKEN(0x80127F04)
        r[V0] = LOAD16U(r[A0] + kObjYPixel);
        RUN(1);
        STORE16(r[A0] + kObjYPixel, r[V0] - 1);
    LABEL(0x80127F10)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The talking pose while the message state reads 2, the standing pose otherwise; the player
// routine is called only when the animation differs.
GAME_ROUTINE(kPlayerPoseHold, 18, not_taken(0x80128210), 0x80128218)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(4);
        r[A0] = r[V0] == kPoseTalkPhase ? r[A1] & 0xFF : kPoseStand;
        r[V1] = LOAD8U(kPlayerAnimNow);
        RUN(3);
        GOTO_IF(r[V1] == r[A0], 0x80128218);
    NOT_TAKEN(0x80128210)
        RUN(2);
        r[A1] = kMeteredWalkFacing;
        CALL(kPlayerForceState25, 0x80128218);
    RESUME(0x80128218)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// A kind-92 companion with parameter 0 after the object, linked to it; the first scene byte
// cleared when one was taken.
GAME_ROUTINE(kMeteredCompanionSpawn0, 20, 0x80127F68, not_taken(0x80127F70), label(0x80127F90))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAllocAfter, 0x80127F68);
    RESUME(0x80127F68)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80127F90);
    NOT_TAKEN(0x80127F70)
        STORE8(r[V0] + kObjInUse, 1);
        RUN(2);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        STORE8(r[V0] + kObjParam, 0);
        STORE32(r[V0] + kCompanionLink, r[S0]);
        RUN(1);
        STORE8(kFollowerPermission, 0);
    LABEL(0x80127F90)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The same with parameter 4, the scene byte left alone.
GAME_ROUTINE(kMeteredCompanionSpawn4, 19, 0x80127FB8, not_taken(0x80127FC0), label(0x80127FDC))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAllocAfter, 0x80127FB8);
    RESUME(0x80127FB8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80127FDC);
    NOT_TAKEN(0x80127FC0)
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 4);
        STORE32(r[V0] + kCompanionLink, r[S0]);
        RUN(1);
    LABEL(0x80127FDC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Set-up and trigger ----

// The two load words, then the CD request of entry 97.
GAME_ROUTINE(kMeteredCdLoadStart, 16, 0x80127E5C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(3);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(3);
        STORE32(kCdImageTargets, kTitleChunkParams);
        CALL_A0(kCdRequestStart, kMeteredCdEntry, 0x80127E5C);
    RESUME(0x80127E5C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// +80: 0 nothing to do; 2 seen done, cleared; 1 asks whether the request finished.
GAME_ROUTINE(kMeteredCdLoadPoll, 22, not_taken(0x80127E8C), not_taken(0x80127E94), label(0x80127E9C), 0x80127EA4,
             not_taken(0x80127EAC), label(0x80127EB0))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kMeteredLoad);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80127EB0);
    NOT_TAKEN(0x80127E8C)
        RUN(2);
        GOTO_IF(r[V0] != 2, 0x80127E9C);
    NOT_TAKEN(0x80127E94)
        RUN(1);
        STORE8(r[S0] + kMeteredLoad, 0);
        GOTO(0x80127EB0);
    LABEL(0x80127E9C)
        RUN(2);
        CALL(kCdRequestDone, 0x80127EA4);
    RESUME(0x80127EA4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80127EB0);
    NOT_TAKEN(0x80127EAC)
        STORE8(r[S0] + kMeteredLoad, 2);
    LABEL(0x80127EB0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

#define CLEAR_SCENE_FLAG_(i) STORE8(kFollowerPermission + (i), 0);

// Sub-state 0: the kind's fields, layer 7, the status bytes set and the scene bytes cleared; on
// the first visit the CD load and the player's display, bytes and selection.
GAME_ROUTINE(kMeteredSetup, 54, 0x80125AF4, not_taken(0x80125B70), 0x80125B7C, label(0x80125BA0))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        CALL_OBJ(kObjInitKind, 0x80125AF4);
    RESUME(0x80125AF4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kMeteredLoad, 0);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kMeteredLayer);
        RUN(2);
        r[V1] = LOAD8U(kIntroSeen);
        RUN(2);
        STORE8(kPhaseSceneBytes + 0, 1);
        RUN(1);
        STORE8(kPhaseSceneBytes + 1, 1);
        RUN(1);
        STORE8(kPhaseSceneBytes + 2, 1);
        RUN(5);
        REPEAT(8, CLEAR_SCENE_FLAG_)  // the eight scene bytes
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80125BA0);
    NOT_TAKEN(0x80125B70)
        STORE8(r[S0] + kMeteredLoad, 1);
        CALL_OBJ(kMeteredCdLoadStart, 0x80125B7C);
    RESUME(0x80125B7C)
        RUN(1);
        STORE8(kStatusDisplayA, 0);
        RUN(2);
        STORE8(kPlayerByte130, 1);
        STORE8(kPlayerByte137, 1);
        RUN(2);
        STORE8(kSelectedVariant, 0);
    LABEL(0x80125BA0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: once no load is pending and the hold byte is clear, the player walked to 2272
// and the music of this visit requested.
GAME_ROUTINE(kMeteredApproach, 31, 0x80125BC8, not_taken(0x80125BD8), not_taken(0x80125BE8), 0x80125BFC, 0x80125C1C)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kMeteredCdLoadPoll, 0x80125BC8);
    RESUME(0x80125BC8)
        r[V0] = LOAD8U(r[S0] + kMeteredLoad);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80125C1C);
    NOT_TAKEN(0x80125BD8)
        RUN(1);
        r[V0] = LOAD8U(kTransitionHold);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80125C1C);
    NOT_TAKEN(0x80125BE8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(3);
        r[A0] = kMeteredWalkX;
        r[A1] = kMeteredWalkFacing;
        CALL(kPlayerForceState, 0x80125BFC);
    RESUME(0x80125BFC)
        RUN(1);
        r[V0] = LOAD8U(kIntroSeen);
        RUN(4);
        r[A0] = r[V0] == 0 ? 61 : 63;
        RUN(2);
        CALL(kBgmRequest, 0x80125C1C);
    RESUME(0x80125C1C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2: the camera's limits pinned at 2240 while the player stands beyond 2208; once the
// music has loaded, the player is settled and the camera stands at 2240, state 1 on the first
// visit (marked seen), else state 2.
GAME_ROUTINE(kMeteredTrigger, 41, not_taken(0x80125C44), label(0x80125C54), not_taken(0x80125C64),
             not_taken(0x80125C74), not_taken(0x80125C88), not_taken(0x80125C98), label(0x80125CA8),
             label(0x80125CB0), label(0x80125CCC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = (LOAD16S(kPlayerXPixelNow));
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) <= kMeteredPinFrom, 0x80125C54);
    NOT_TAKEN(0x80125C44)
        RUN(2);
        STORE16(kCameraLimitA, kMeteredPinX);
        STORE16(kCameraLimitB, kMeteredPinX);
    LABEL(0x80125C54)
        RUN(1);
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80125CCC);
    NOT_TAKEN(0x80125C64)
        RUN(1);
        r[V0] = LOAD8U(kPlayerByte116);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125CCC);
    NOT_TAKEN(0x80125C74)
        RUN(1);
        r[V0] = (LOAD16S(kCameraX));
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) != kMeteredPinX, 0x80125CCC);
    NOT_TAKEN(0x80125C88)
        RUN(1);
        r[V0] = LOAD8U(kIntroSeen);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80125CA8);
    NOT_TAKEN(0x80125C98)
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        RUN(1);
        STORE8(kIntroSeen, 1);
        GOTO(0x80125CB0);
    LABEL(0x80125CA8)
        RUN(1);
        STORE8(r[A0] + kObjState, 2);
    LABEL(0x80125CB0)
        RUN(4);
        STORE8(r[A0] + kObjSubState, 0);
        STORE8(r[A0] + kObjByte3, 0);
        STORE8(r[A0] + kObjByte4, 0);
    LABEL(0x80125CCC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- Introduction (state 1) ----

GAME_ROUTINE(kMeteredIntro, 21, 0x80125D08, 0x80125D14)
{
    STEP_AND_SHOW(kMeteredIntroTable, 0x80125D08, 64, 0x80125D14)
}

// Step 0: placed above the view, message 17, animation 19, companion 4 and a kind-92 record of
// parameter 19 linked to it.
GAME_ROUTINE(kIntroEnter, 39, 0x80125D70, 0x80125D7C, 0x80125D84, 0x80125D8C, not_taken(0x80125D94),
             label(0x80125DB0))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(1);
        r[V0] = LOAD16U(kCameraX);
        r[V1] = LOAD16U(kCameraY);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V0] + 272);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V1] - 96);
        RUN(2);
        CALL_A0(kMessageTaskStart, 17, 0x80125D70);
    RESUME(0x80125D70)
        CALL_OBJ_A1(kObjAnimSet, 19, 0x80125D7C);
    RESUME(0x80125D7C)
        CALL_OBJ(kMeteredCompanionSpawn4, 0x80125D84);
    RESUME(0x80125D84)
        CALL_OBJ(kObjAllocAfter, 0x80125D8C);
    RESUME(0x80125D8C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125DB0);
    NOT_TAKEN(0x80125D94)
        RUN(2);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjParam, 19);
        STORE32(r[V0] + kCompanionLink, r[S0]);
    LABEL(0x80125DB0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 1: the pose held until the message ends; then the cue cleared and a kind-92 record of
// parameter 14.
GAME_ROUTINE(kIntroGreet, 30, 0x80125DDC, not_taken(0x80125DEC), 0x80125E08, not_taken(0x80125E10), label(0x80125E28))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A1] = kPoseTalk;
        CALL(kPlayerPoseHold, 0x80125DDC);
    RESUME(0x80125DDC)
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80125E28);
    NOT_TAKEN(0x80125DEC)
        RUN(2);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE8(kScriptCue, 0);
        CALL_OBJ(kObjAllocAfter, 0x80125E08);
    RESUME(0x80125E08)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125E28);
    NOT_TAKEN(0x80125E10)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 14);
    LABEL(0x80125E28)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 2: waits for the cue, then 30 frames; message 19 and sound 485.
GAME_ROUTINE(kIntroCue, 34, not_taken(0x80125E58), not_taken(0x80125E68), label(0x80125E7C), not_taken(0x80125E94),
             0x80125EAC, 0x80125EB4)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80125E7C);
    NOT_TAKEN(0x80125E58)
        RUN(1);
        r[V0] = LOAD8U(kScriptCue);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125EB4);
    NOT_TAKEN(0x80125E68)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        STORE8(r[S0] + kMeteredCount, 30);
        GOTO(0x80125EB4);
    LABEL(0x80125E7C)
        COUNT_DOWN(kMeteredCount);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80125EB4);
    NOT_TAKEN(0x80125E94)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        CALL_A0(kMessageTaskStart, 19, 0x80125EAC);
    RESUME(0x80125EAC)
        CALL_A0(kSfxPlay, 485, 0x80125EB4);
    RESUME(0x80125EB4)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// Step 3: once the message ends, 2 pixels a frame downward, the bob counter cleared, sound 465.
GAME_ROUTINE(kIntroDropStart, 16, not_taken(0x80125EDC), 0x80125EF4)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80125EF4);
    NOT_TAKEN(0x80125EDC)
        STORE8(r[A0] + kObjSubState, 4);
        STORE32(r[A0] + kObjVy, 0xFFFE0000u);
        STORE8(r[A0] + kMeteredBob, 0);
        RUN(3);
        r[A0] = 465;
        CALL(kSfxPlay, 0x80125EF4);
    RESUME(0x80125EF4)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Step 4: moved down until more than 128 pixels below the camera's top; then message 20.
GAME_ROUTINE(kIntroDrop, 20, 0x80125F18, not_taken(0x80125F30), 0x80125F40)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjMoveY, 0x80125F18);
    RESUME(0x80125F18)
        RUN(1);
        r[V0] = LOAD16S(kCameraY);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(3);
        GOTO_IF(!less16(r[V0], 128, r[V1]), 0x80125F40);
    NOT_TAKEN(0x80125F30)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 5);
        CALL_A0(kMessageTaskStart, 20, 0x80125F40);
    RESUME(0x80125F40)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 5: bobs until the message has ended and y is 3212 exactly; then 60 frames to count and a
// kind-92 record of parameter 16 linked to it.
GAME_ROUTINE(kIntroSettle, 33, 0x80125F68, not_taken(0x80125F78), not_taken(0x80125F88), 0x80125FA0,
             not_taken(0x80125FA8), label(0x80125FC4))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjBobStep, 0x80125F68);
    RESUME(0x80125F68)
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80125FC4);
    NOT_TAKEN(0x80125F78)
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(3);
        GOTO_IF(static_cast<i32>(sext16(r[V0])) != kIntroSettleY, 0x80125FC4);
    NOT_TAKEN(0x80125F88)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 6);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, 60);
        CALL_OBJ(kObjAllocAfter, 0x80125FA0);
    RESUME(0x80125FA0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125FC4);
    NOT_TAKEN(0x80125FA8)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 16);
        STORE32(r[V0] + kCompanionLink, r[S0]);
    LABEL(0x80125FC4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 6: 60 frames, then message 21.
GAME_ROUTINE(kIntroPause, 17, not_taken(0x80125FF4), 0x8012600C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kMeteredCount);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kMeteredCount, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012600C);
    NOT_TAKEN(0x80125FF4)
        RUN(1);
        STORE8(r[A0] + kObjSubState, 7);
        RUN(4);
        r[A0] = 21;
        CALL(kMessageTaskStart, 0x8012600C);
    RESUME(0x8012600C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Step 7: once the message ends, a record of kind 91.
GAME_ROUTINE(kIntroCall, 18, not_taken(0x80126034), 0x8012603C, not_taken(0x80126044), label(0x80126054))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80126054);
    NOT_TAKEN(0x80126034)
        RUN(1);
        STORE8(r[A0] + kObjSubState, 8);
        CALL(kObjAllocAfter, 0x8012603C);
    RESUME(0x8012603C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80126054);
    NOT_TAKEN(0x80126044)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kCallerKind);
    LABEL(0x80126054)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Step 8: once the count in scene byte 1 has reached 17, off to the right at 6 pixels a frame.
GAME_ROUTINE(kIntroCountWait, 11, not_taken(0x80126078), label(0x80126088))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kScenePhase);
        RUN(3);
        GOTO_IF(r[V0] < kIntroCountNeeded, 0x80126088);
    NOT_TAKEN(0x80126078)
        RUN(1);
        STORE8(r[A0] + kObjSubState, 9);
        RUN(1);
        STORE32(r[A0] + kObjVx, 0x60000);
    LABEL(0x80126088)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Step 9: moved right until more than 512 pixels right of the camera; then back at y 3232,
// 2 pixels a frame to the left, animation 48 and companion 0.
GAME_ROUTINE(kIntroExit, 28, 0x801260A4, not_taken(0x801260BC), 0x801260E4, 0x801260EC)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjMoveX, 0x801260A4);
    RESUME(0x801260A4)
        RUN(1);
        r[V0] = LOAD16S(kCameraX);
        r[V1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF(!less16(r[V0], 512, r[V1]), 0x801260EC);
    NOT_TAKEN(0x801260BC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 10);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, kIntroReturnY);
        RUN(1);
        STORE32(r[S0] + kObjVx, 0xFFFE0000u);
        STORE8(r[S0] + kMeteredBob, 0);
        CALL_OBJ_A1(kObjAnimSet, 48, 0x801260E4);
    RESUME(0x801260E4)
        CALL_OBJ(kMeteredCompanionSpawn0, 0x801260EC);
    RESUME(0x801260EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 10: stands while scene byte 1 is set; else bobs and drifts left until less than 272
// pixels right of the camera; then message 25, music 62 and sound 465.
GAME_ROUTINE(kIntroReturn, 35, 0x80126118, not_taken(0x80126128), 0x80126134, 0x8012613C, not_taken(0x80126154),
             0x80126168, 0x80126170, 0x80126178)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A1] = kPoseTalk;
        CALL(kPlayerPoseHold, 0x80126118);
    RESUME(0x80126118)
        RUN(1);
        r[V0] = LOAD8U(kScenePhase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80126178);
    NOT_TAKEN(0x80126128)
        RUN(1);
        CALL_OBJ(kObjBobStep, 0x80126134);
    RESUME(0x80126134)
        CALL_OBJ(kObjMoveX, 0x8012613C);
    RESUME(0x8012613C)
        RUN(1);
        r[V0] = LOAD16S(kCameraX);
        r[V1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(sext16(r[V1])) < static_cast<i32>(sext16(r[V0])) + 272), 0x80126178);
    NOT_TAKEN(0x80126154)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 11);
        STORE8(r[S0] + kObjByte3, 0);
        CALL_A0(kMessageTaskStart, 25, 0x80126168);
    RESUME(0x80126168)
        CALL_A0(kBgmRequest, 62, 0x80126170);
    RESUME(0x80126170)
        CALL_A0(kSfxPlay, 465, 0x80126178);
    RESUME(0x80126178)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 11: once the message ends, a record of kind 88; step 12 whether or not one was taken.
GAME_ROUTINE(kIntroSummon, 29, 0x801261A4, 0x801261AC, not_taken(0x801261BC), 0x801261C8, not_taken(0x801261D0),
             label(0x801261E4), label(0x801261EC))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A1] = kPoseTalk;
        CALL(kPlayerPoseHold, 0x801261A4);
    RESUME(0x801261A4)
        CALL_OBJ(kObjBobStep, 0x801261AC);
    RESUME(0x801261AC)
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x801261EC);
    NOT_TAKEN(0x801261BC)
        RUN(1);
        CALL_OBJ(kObjAllocAfter, 0x801261C8);
    RESUME(0x801261C8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801261E4);
    NOT_TAKEN(0x801261D0)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kSummonKind);
        STORE8(r[V0] + kObjParam, 0);
    LABEL(0x801261E4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 12);
    LABEL(0x801261EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 12: bobs until scene byte 7 is set; then message 26.
GAME_ROUTINE(kIntroCue7, 18, 0x80126214, not_taken(0x80126224), 0x80126234)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjBobStep, 0x80126214);
    RESUME(0x80126214)
        RUN(1);
        r[V0] = LOAD8U(kSceneCue7);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80126234);
    NOT_TAKEN(0x80126224)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 13);
        CALL_A0(kMessageTaskStart, 26, 0x80126234);
    RESUME(0x80126234)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 13: after the message, message 27; after that, 180 frames to count, scene byte 1 set to 1
// and byte 7 cleared.
GAME_ROUTINE(kIntroTalk, 41, 0x80126260, 0x80126268, not_taken(0x80126278), not_taken(0x80126284), 0x80126298,
             label(0x801262A0), label(0x801262D8))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A1] = kPoseTalk;
        CALL(kPlayerPoseHold, 0x80126260);
    RESUME(0x80126260)
        CALL_OBJ(kObjBobStep, 0x80126268);
    RESUME(0x80126268)
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x801262D8);
    NOT_TAKEN(0x80126278)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801262A0);
    NOT_TAKEN(0x80126284)
        RUN(2);
        STORE8(r[S0] + kObjByte3, 1);
        CALL_A0(kMessageTaskStart, 27, 0x80126298);
    RESUME(0x80126298)
        RUN(2);
        GOTO(0x801262D8);
    LABEL(0x801262A0)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 14);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, 180);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(2);
        STORE8(kScenePhase, 1);
        STORE8(kSceneCue7, 0);
        RUN(5);
    LABEL(0x801262D8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 14: 180 frames, then music 63 and message 28; once that has ended, message 29.
GAME_ROUTINE(kIntroTimedTalk, 38, 0x80126304, 0x8012630C, not_taken(0x80126318), not_taken(0x80126328), 0x80126344,
             label(0x8012634C), not_taken(0x8012635C), label(0x80126368), 0x80126370)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A1] = kPoseTalk;
        CALL(kPlayerPoseHold, 0x80126304);
    RESUME(0x80126304)
        CALL_OBJ(kObjBobStep, 0x8012630C);
    RESUME(0x8012630C)
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012634C);
    NOT_TAKEN(0x80126318)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kMeteredCount, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80126370);
    NOT_TAKEN(0x80126328)
        RUN(5);
        CALL_A0(kBgmRequest, 63, 0x80126344);
    RESUME(0x80126344)
        RUN(2);
        r[A0] = 28;
        GOTO(0x80126368);
    LABEL(0x8012634C)
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80126370);
    NOT_TAKEN(0x8012635C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 15);
        RUN(1);
        r[A0] = 29;
    LABEL(0x80126368)
        RUN(2);
        CALL(kMessageTaskStart, 0x80126370);
    RESUME(0x80126370)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 15: bobs until the message has ended and the music has loaded; then 1 pixel a frame to
// the left and sound 465.
GAME_ROUTINE(kIntroDepart, 26, 0x80126398, not_taken(0x801263A8), not_taken(0x801263B8), 0x801263D8)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjBobStep, 0x80126398);
    RESUME(0x80126398)
        RUN(1);
        r[V0] = LOAD8S(kMessageStateB);
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x801263D8);
    NOT_TAKEN(0x801263A8)
        RUN(1);
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801263D8);
    NOT_TAKEN(0x801263B8)
        RUN(2);
        STORE8(r[S0] + kObjSubState, 16);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        STORE32(r[S0] + kObjVx, 0xFFFF0000u);
        CALL_A0(kSfxPlay, 465, 0x801263D8);
    RESUME(0x801263D8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 16: drifts until x is 2464 exactly; then state 2 at sub-state 2, registered as the meter's
// object with animation 74, the player's display back on and sound 393.
GAME_ROUTINE(kIntroHandover, 36, 0x80126400, 0x80126408, not_taken(0x80126418), 0x80126448, 0x80126468)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjBobStep, 0x80126400);
    RESUME(0x80126400)
        CALL_OBJ(kObjMoveX, 0x80126408);
    RESUME(0x80126408)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF(static_cast<i32>(sext16(r[V0])) != kIntroHomeX, 0x80126468);
    NOT_TAKEN(0x80126418)
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, 20);
        RUN(1);
        STORE8(kScenePhase, 0);
        STORE32(kHudTarget, r[S0]);
        CALL_OBJ_A1(kObjAnimSet, kPoseTalk, 0x80126448);
    RESUME(0x80126448)
        RUN(2);
        STORE8(kStatusDisplayA, 1);
        RUN(1);
        STORE8(kPlayerByte130, 0);
        CALL_OBJ_A1(kSfxPlayPanned, 393, 0x80126468);
    RESUME(0x80126468)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Arrival (state 2) ----

GAME_ROUTINE(kMeteredArrival, 21, 0x801264B0, 0x801264BC)
{
    STEP_AND_SHOW(kMeteredArrivalTable, 0x801264B0, 48, 0x801264BC)
}

// Sub-state 0: placed at (2464, 2976), animation 48, both companions and sound 465.
GAME_ROUTINE(kMeteredPlace, 25, 0x80126508, 0x80126510, 0x80126518, 0x80126520)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE16(r[S0] + kObjXPixel, kPlaceX);
        STORE8(r[S0] + kMeteredBob, 0);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, kPlaceY);
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(1);
        STORE8(r[S0] + kObjSubState, r[V0] + 1);
        RUN(2);
        r[A1] = 48;
        CALL(kObjAnimSet, 0x80126508);
    RESUME(0x80126508)
        CALL_OBJ(kMeteredCompanionSpawn4, 0x80126510);
    RESUME(0x80126510)
        CALL_OBJ(kMeteredCompanionSpawn0, 0x80126518);
    RESUME(0x80126518)
        CALL_A0(kSfxPlay, 465, 0x80126520);
    RESUME(0x80126520)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: a pixel a frame down until y passes 3232; then registered as the meter's object,
// animation 74 and sound 393.
GAME_ROUTINE(kMeteredDescend, 29, not_taken(0x8012655C), 0x80126588, 0x80126594)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFFFF;
        STORE16(r[S0] + kObjYPixel, r[V0]);
        RUN(3);
        GOTO_IF(static_cast<i32>(sext16(r[V0])) <= kDescendTo, 0x80126594);
    NOT_TAKEN(0x8012655C)
        RUN(2);
        STORE8(r[S0] + kMeteredCount, kArrivalWait);
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(1);
        STORE8(r[S0] + kObjSubState, r[V0] + 1);
        RUN(1);
        STORE32(kHudTarget, r[S0]);
        CALL_OBJ_A1(kObjAnimSet, kPoseTalk, 0x80126588);
    RESUME(0x80126588)
        CALL_OBJ_A1(kSfxPlayPanned, 393, 0x80126594);
    RESUME(0x80126594)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2: bobs and animates to the end frame; then sound 318 and animation 48.
GAME_ROUTINE(kMeteredLand, 22, 0x801265BC, 0x801265C4, not_taken(0x801265D0), 0x801265E0, 0x801265EC)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjBobStep, 0x801265BC);
    RESUME(0x801265BC)
        CALL_OBJ(kObjAnimStep, 0x801265C4);
    RESUME(0x801265C4)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x801265EC);
    NOT_TAKEN(0x801265D0)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        CALL_A0(kSfxPlay, 318, 0x801265E0);
    RESUME(0x801265E0)
        CALL_OBJ_A1(kObjAnimSet, 48, 0x801265EC);
    RESUME(0x801265EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: the life raised on every even count until it reads 40.
GAME_ROUTINE(kMeteredFillLife, 29, 0x80126614, not_taken(0x8012662C), not_taken(0x80126648), label(0x80126660))
{
    FILL_LIFE(kObjBobStep, 0x80126614, 0x8012662C, 0x80126648, 0x80126660, kArrivalWait)
}

// Sub-state 4: 60 frames, then music 64; once it has loaded, on into the release.
GAME_ROUTINE(kMeteredAwaitMusic, 24, 0x80126688, not_taken(0x80126694), not_taken(0x801266A8), 0x801266C4,
             label(0x801266CC))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjBobStep, 0x80126688);
    RESUME(0x80126688)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801266CC);
    NOT_TAKEN(0x80126694)
        COUNT_DOWN(kMeteredCount);
        RUN(2);
        JUMP_IF(r[V0] != 0, kMeteredArriveReturn);
    NOT_TAKEN(0x801266A8)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(3);
        CALL_A0(kBgmRequest, 64, 0x801266C4);
    RESUME(0x801266C4)
        RUN(2);
        JUMP(kMeteredArriveReturn);
    LABEL(0x801266CC)
        RUN(2);
        FALL_THROUGH(kMeteredRelease);
    ROUTINE_END
}

// Waits while the music loads; then state 3 with the fight's bytes cleared, the player released,
// the status bytes cleared and scene byte 0 set.
GAME_ROUTINE(kMeteredRelease, 21, not_taken(0x801266E0), 0x80126704)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        JUMP_IF(r[V0] != 0, kMeteredArriveReturn);
    NOT_TAKEN(0x801266E0)
        STORE8(r[S0] + kObjState, 3);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjByte4, 0);
        STORE8(r[S0] + kMeteredBlink, 0);
        STORE8(r[S0] + kMeteredCountdown, 0);
        STORE8(r[S0] + kMeteredPart, 0);
        CALL_OBJ(kPlayerRelease, 0x80126704);
    RESUME(0x80126704)
        RUN(1);
        STORE8(kPhaseSceneBytes + 0, 0);
        STORE8(kPhaseSceneBytes + 1, 0);
        STORE8(kPhaseSceneBytes + 2, 0);
        RUN(1);
        STORE8(kFollowerPermission, 1);
        RUN(3);
        FALL_THROUGH(kMeteredArriveReturn);
    ROUTINE_END
}

// The common return of the arrival's last sub-state.
GAME_ROUTINE(kMeteredArriveReturn, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
