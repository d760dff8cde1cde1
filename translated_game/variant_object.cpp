// The variant object (main-pool kind 33): its per-frame routine and start, which make of the
// spawn byte a shot (4), an emerging shooter with a second-pool companion (0x80), a child
// shooter (3) or a stationary shooter; the active state with its watch, turn and a child's
// rise, stay and sink; the emerging and destroyed states; and the aim-frame step and the
// shot hit test that the states share.
#include "runtime/kit/translated_kit.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/enemy_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"

using namespace kit;
using namespace game;

// Per frame: the state's routine and the draw queue; every kind but the child goes once it
// leaves the camera window, its stage entry free to spawn it again.
GAME_ROUTINE(kVariantObjUpdate, 30, 0x80124E44, 0x80124E4C, not_taken(0x80124E5C), 0x80124E64,
             not_taken(0x80124E6C), 0x80124E74)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(5);
        r[V0] = LOAD32(kVariantStates + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x80124E44);
    RESUME(0x80124E44)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80124E4C);
    RESUME(0x80124E4C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] == kVariantChild, 0x80124E74);
    NOT_TAKEN(0x80124E5C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjOnScreen, 0x80124E64);
    RESUME(0x80124E64)
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80124E74);
    NOT_TAKEN(0x80124E6C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x80124E74);
    RESUME(0x80124E74)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the kind's entry, the shots a volley, then the set-up the spawn byte picks. The
// shot keeps the facing its shooter gave it and takes its launch from the table by the aim
// frame it was fired with, its vertical part raised by +74.
GAME_ROUTINE(kVariantObjStart, 135, 0x80124EA0, not_taken(0x80124EB8), not_taken(0x80124EC0), 0x80124F08,
             0x80124F14, 0x80124F1C, not_taken(0x80124F24), label(0x80124F54), label(0x80125018), 0x80125050,
             not_taken(0x80125068), label(0x80125088), 0x80125090)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        CALL(kObjInitKind, 0x80124EA0);
    RESUME(0x80124EA0)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        STORE8(r[S0] + kVariantVolley, (r[V1] & 0x0F) + 1);
        RUN(2);
        GOTO_IF(r[V1] == kVariantShot, 0x80124F54);
    NOT_TAKEN(0x80124EB8)
        RUN(2);
        GOTO_IF(r[V1] != kVariantEmerging, 0x80125018);
    NOT_TAKEN(0x80124EC0)
        RUN(8);
        STORE8(r[S0] + kObjDrawLayer, 6);
        STORE8(r[S0] + kVariantAimFrame, kVariantAimNearest);
        STORE32(r[S0] + kObjVy, 0x20000);
        STORE8(r[S0] + kVariantTimer, kVariantEmergeFrames);
        STORE32(r[S0] + kObjHitbox, kVariantHitbox);
        STORE8(r[S0] + kObjState, 3);
        STORE32(r[S0] + kObjProbeBox, 0);
        STORE8(r[S0] + kObjDamageClass, kVariantEmergeClass);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFacePlayer, 0x80124F08);
    RESUME(0x80124F08)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kVariantAnimEmerge;
        CALL(kObjAnimSet, 0x80124F14);
    RESUME(0x80124F14)
        RUN(2);
        CALL(kObjAllocP2, 0x80124F1C);
    RESUME(0x80124F1C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125090);
    NOT_TAKEN(0x80124F24)
        RUN(3);
        STORE8(r[V0] + kObjInUse, 1);
        STORE8(r[V0] + kObjKind, kVariantCompanionKind);
        STORE8(r[V0] + kObjParam, 1);
        STORE8(r[V0] + kObjHitLock, 1);
        STORE32(r[V0] + kObjOwner, r[S0]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[V0] + kObjFlip, r[V1]);
        RUN(2);
        GOTO(0x80125090);
    LABEL(0x80124F54)
        STORE8(r[S0] + kObjState, 2);
        STORE8(r[S0] + kObjLife, kVariantShotLife);
        STORE8(r[S0] + kObjDrawLayer, 5);
        STORE32(r[S0] + kObjHitbox, kVariantShotHitbox);
        STORE32(r[S0] + kObjProbeBox, kVariantShotProbeBox);
        STORE8(r[S0] + kObjContactDamage, kVariantShotDamage);
        r[T0] = LOAD8U(r[S0] + kVariantAimFrame);
        RUN(31);
        r[T0] = kVariantLaunchTable + kVariantLaunchBytes * r[T0];
        r[V0] = LOAD16S(r[T0]);
        r[V1] = LOAD16S(r[S0] + kVariantShotLift);
        r[T1] = LOAD16S(r[T0] + 2);
        r[T2] = LOAD8U(r[S0] + kObjFlip);
        r[V0] = signed_half(r[V0]) << 8;
        r[V1] = (signed_half(r[V1]) + signed_half(r[T1])) << 8;
        STORE32(r[S0] + kObjVx, (r[T2] & kFlipX) != 0 ? r[V0] : 0u - r[V0]);
        STORE32(r[S0] + kObjVy, r[V1]);
        STORE8(r[S0] + kVariantTimer, kVariantShotTrail);
        r[T1] = LOAD16S(r[T0] + 4);
        STORE32(r[S0] + kObjAy, signed_half(r[T1]));
        RUN(2);
        r[A1] = kVariantAnimShot;
        GOTO(0x80125088);
    LABEL(0x80125018)
        RUN(6);
        STORE8(r[S0] + kObjDrawLayer, 6);
        STORE8(r[S0] + kVariantTimer, kVariantWatchFrames);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kVariantAimFrame, 0);
        STORE32(r[S0] + kObjHitbox, kVariantHitbox);
        STORE32(r[S0] + kObjProbeBox, 0);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFacePlayer, 0x80125050);
    RESUME(0x80125050)
        STORE8(r[S0] + kVariantIsChild, 0);
        STORE8(r[S0] + kVariantChildPhase, 0);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[A1] = kVariantAnimIdle;
        GOTO_IF(r[V1] != kVariantChild, 0x80125088);
    NOT_TAKEN(0x80125068)
        RUN(3);
        STORE8(r[S0] + kObjDrawLayer, 7);
        STORE8(r[S0] + kVariantIsChild, 1);
        STORE8(r[S0] + kVariantChildCount, kVariantChildRise);
        STORE8(r[S0] + kVariantVolley, 1);
        STORE8(r[S0] + kVariantTimer, 1);
    LABEL(0x80125088)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80125090);
    RESUME(0x80125090)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The word before the active routine: an entry of its own that only goes on into it.
GAME_ROUTINE(kVariantObjActiveEntry, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kVariantObjActive);
    ROUTINE_END
}

// State 1: the sub-state's routine (not for a child that rises or sinks), the hit class of
// the active state and the player's shots; the last of its life sends it to state 4 without
// the player's test this frame, else the hit tail.
GAME_ROUTINE(kVariantObjActive, 31, not_taken(0x801250C4), label(0x801250D4), 0x801250FC, 0x8012510C,
             not_taken(0x80125114))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kVariantIsChild);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801250D4);
    NOT_TAKEN(0x801250C4)
        r[V0] = LOAD8U(r[S0] + kVariantChildPhase);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x801250FC);
    LABEL(0x801250D4)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        r[V0] = LOAD32(kVariantSubStates + 4 * r[V0]);
        RUN(5);
        r[A0] = r[S0];
        CALL(r[V0], 0x801250FC);
    RESUME(0x801250FC)
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kVariantActiveClass);
        RUN(2);
        r[A0] = r[S0];
        CALL(kVariantObjShotCheck, 0x8012510C);
    RESUME(0x8012510C)
        RUN(2);
        JUMP_IF(r[V0] != kHitKilled, kVariantObjActiveTail);
    NOT_TAKEN(0x80125114)
        RUN(1);
        STORE8(r[S0] + kObjState, 4);
        RUN(2);
        DELAY_IN_NEXT(STORE8(r[S0] + kObjSubState, 0));
        JUMP(kVariantObjActiveExit);
    ROUTINE_END
}

// The state-4 way's delay slot, entered on its own: +2 cleared, on into the hit tail.
GAME_ROUTINE(kVariantObjActiveClear, 1)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjSubState, 0);
        FALL_THROUGH(kVariantObjActiveTail);
    ROUTINE_END
}

// The player's test, then a child's rise, stay and sink.
GAME_ROUTINE(kVariantObjActiveTail, 8, 0x80125130, not_taken(0x8012513C))
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitPlayer, 0x80125130);
    RESUME(0x80125130)
        r[V0] = LOAD8U(r[S0] + kVariantIsChild);
        RUN(2);
        JUMP_IF(r[V0] == 0, kVariantObjActiveExit);
    NOT_TAKEN(0x8012513C)
        RUN(3);
        r[A0] = r[S0];
        CALL(kVariantObjChildStep, 0x80125148);
    ROUTINE_END
}

// The active routine's frame closed.
GAME_ROUTINE(kVariantObjActiveExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 0: the watch counts down only while the object stands from 20 pixels left of the
// camera to 327 right of it (an unsigned 16-bit difference), and its end starts an attack.
GAME_ROUTINE(kVariantObjWatch, 17, not_taken(0x8012517C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kObjXPixel);
        r[V1] = LOAD16U(kCameraX);
        RUN(6);
        r[V0] = (r[V0] - r[V1] + kVariantWatchLeft) & 0xFFFF;
        JUMP_IF(r[V0] >= kVariantWatchWidth, kVariantObjFaceCheck);
    NOT_TAKEN(0x8012517C)
        COUNT_DOWN_AT(r[A0] + kVariantTimer);
        RUN(6);
        r[A1] = 2;
        JUMP_IF(r[V1] != 0, kVariantObjFaceCheck);
        FALL_THROUGH(kVariantObjWatchAttack);
    ROUTINE_END
}

// The attack started (a1 = 2), on into the facing check.
GAME_ROUTINE(kVariantObjWatchAttack, 3)
{
    ROUTINE_BEGIN
        STORE8(r[A0] + kObjSubState, r[A1]);
        STORE8(r[A0] + kObjByte3, 0);
        STORE8(r[A0] + kObjByte4, 0);
        FALL_THROUGH(kVariantObjFaceCheck);
    ROUTINE_END
}

// A player at or right of the object's x is on the right; an object facing away turns.
GAME_ROUTINE(kVariantObjFaceCheck, 16)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(kPlayerRecord + kObjXPixel);
        r[V1] = LOAD16S(r[A0] + kObjXPixel);
        r[A1] = LOAD8U(r[A0] + kObjFlip);
        RUN(9);
        r[A2] = ((static_cast<i32>(r[V0]) >= static_cast<i32>(r[V1]) ? kFlipX : 0u) ^ r[A1]) & kFlipX;
        STORE8_OR_RUN(r[A2] != 0, r[A0] + kObjSubState, 1);
        STORE8_OR_RUN(r[A2] != 0, r[A0] + kObjByte3, 0);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Sub-state 1: the aim swept back to frame 0 one step a shown frame, then animation 2 to its
// marked frame, the facing flipped and the watch again with animation 0.
GAME_ROUTINE(kVariantObjTurn, 42, not_taken(0x80125208), not_taken(0x80125214), label(0x80125224), 0x80125230,
             not_taken(0x80125238), label(0x8012524C), 0x80125254, not_taken(0x80125260), label(0x80125274),
             0x80125280)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012524C);
    NOT_TAKEN(0x80125208)
        r[V0] = LOAD8U(r[S0] + kVariantAimFrame);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80125224);
    NOT_TAKEN(0x80125214)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        r[A1] = kVariantAnimTurn;
        GOTO(0x80125274);
    LABEL(0x80125224)
        RUN(3);
        r[A0] = r[S0];
        CALL(kVariantObjAimFrameStep, 0x80125230);
    RESUME(0x80125230)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125280);
    NOT_TAKEN(0x80125238)
        r[V0] = LOAD8U(r[S0] + kVariantAimFrame);
        RUN(1);
        STORE8(r[S0] + kVariantAimFrame, r[V0] - 1);
        RUN(2);
        GOTO(0x80125280);
    LABEL(0x8012524C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80125254);
    RESUME(0x80125254)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80125280);
    NOT_TAKEN(0x80125260)
        STORE8(r[S0] + kObjSubState, 0);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipX);
        RUN(1);
        r[A1] = kVariantAnimIdle;
    LABEL(0x80125274)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80125280);
    RESUME(0x80125280)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A child, after the player's test: gone with its parent (no longer in use, or no longer kind
// 0x26 with spawn byte 4); else 56 frames a pixel up, 192 frames staying, 56 frames a pixel
// down, and freed.
GAME_ROUTINE(kVariantObjChildStep, 70, not_taken(0x80125480), not_taken(0x80125494), not_taken(0x801254A0),
             not_taken(0x801254AC), not_taken(0x801254B8), not_taken(0x801254D8), label(0x801254E0),
             not_taken(0x80125500), label(0x80125514), not_taken(0x80125528), label(0x8012553C),
             label(0x80125550), 0x80125568)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[A1] = LOAD32(r[S0] + kVariantParent);
        r[V0] = LOAD8U(r[A1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012553C);
    NOT_TAKEN(0x80125480)
        r[V0] = LOAD32(r[A1] + kObjByte4);
        RUN(4);
        GOTO_IF((r[V0] >> 16) != kVariantParentKindParam, 0x8012553C);
    NOT_TAKEN(0x80125494)
        r[V0] = LOAD8U(r[S0] + kVariantChildPhase);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801254E0);
    NOT_TAKEN(0x801254A0)
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x80125514);
    NOT_TAKEN(0x801254AC)
        RUN(3);
        GOTO_IF(r[V0] != 2, 0x80125568);
    NOT_TAKEN(0x801254B8)
        COUNT_DOWN_AT(r[S0] + kVariantChildCount);
        r[A2] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[A2] + 1);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80125550);
    NOT_TAKEN(0x801254D8)
        RUN(2);
        GOTO(0x80125568);
    LABEL(0x801254E0)
        COUNT_DOWN_AT(r[S0] + kVariantChildCount);
        r[A2] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[A2] - 1);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80125568);
    NOT_TAKEN(0x80125500)
        RUN(1);
        STORE8(r[S0] + kVariantChildPhase, 1);
        RUN(2);
        STORE8(r[S0] + kVariantChildCount, kVariantChildStay);
        GOTO(0x80125568);
    LABEL(0x80125514)
        COUNT_DOWN_AT(r[S0] + kVariantChildCount);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80125568);
    NOT_TAKEN(0x80125528)
        RUN(1);
        STORE8(r[S0] + kVariantChildPhase, 2);
        RUN(2);
        STORE8(r[S0] + kVariantChildCount, kVariantChildRise);
        GOTO(0x80125568);
    LABEL(0x8012553C)
        RUN(1);
        STORE8(r[S0] + kObjState, 4);
        RUN(2);
        STORE8(r[S0] + kObjSubState, 0);
        GOTO(0x80125568);
    LABEL(0x80125550)
        RUN(6);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80125568);
    RESUME(0x80125568)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 3: the rise out of the ground or the sweep of the aim down to frame 0, and the
// player's shots; no contact with the player.
GAME_ROUTINE(kVariantObjEmerge, 27, not_taken(0x80125698), 0x801256A4, label(0x801256AC), 0x801256B4, 0x801256BC,
             not_taken(0x801256C4), label(0x801256D0))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801256AC);
    NOT_TAKEN(0x80125698)
        RUN(3);
        r[A0] = r[S0];
        CALL(kVariantObjEmergeRise, 0x801256A4);
    RESUME(0x801256A4)
        RUN(2);
        GOTO(0x801256B4);
    LABEL(0x801256AC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kVariantObjEmergeSweep, 0x801256B4);
    RESUME(0x801256B4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kVariantObjShotCheck, 0x801256BC);
    RESUME(0x801256BC)
        RUN(2);
        GOTO_IF(r[V0] != kHitKilled, 0x801256D0);
    NOT_TAKEN(0x801256C4)
        RUN(1);
        STORE8(r[S0] + kObjState, 4);
        STORE8(r[S0] + kObjSubState, 0);
    LABEL(0x801256D0)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The rise: the countdown (less one, stored) reaching 0 starts the sweep with frame 6 shown
// at once; the move is made on every countdown frame.
GAME_ROUTINE(kVariantObjEmergeRise, 17, not_taken(0x80125708), label(0x80125714), 0x8012571C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN_AT(r[S0] + kVariantTimer);
        RUN(1);
        GOTO_IF(r[V1] != 0, 0x80125714);
    NOT_TAKEN(0x80125708)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjFrameTimer, 1);
    LABEL(0x80125714)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x8012571C);
    RESUME(0x8012571C)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// The sweep: frames 6 down to 0 four frames apart; the step that shows frame 0 makes it an
// active shooter that watches.
GAME_ROUTINE(kVariantObjEmergeSweep, 25, 0x80125740, not_taken(0x80125748), not_taken(0x80125754),
             label(0x80125764), label(0x80125778))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kVariantObjAimFrameStep, 0x80125740);
    RESUME(0x80125740)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125778);
    NOT_TAKEN(0x80125748)
        r[V0] = LOAD8U(r[S0] + kVariantAimFrame);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125764);
    NOT_TAKEN(0x80125754)
        RUN(1);
        STORE8(r[S0] + kVariantAimFrame, r[V0] - 1);
        RUN(2);
        GOTO(0x80125778);
    LABEL(0x80125764)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kVariantTimer, kVariantWatchFrames);
    LABEL(0x80125778)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: on its first frame an effect, a burst and effect group 16, no more hits, layer 7;
// emerging shooters and children go (their stage entry free again), a plain shooter stays as
// animation 12.
GAME_ROUTINE(kVariantObjDestroyed, 38, not_taken(0x801257AC), 0x801257BC, 0x801257C8, 0x801257D4,
             not_taken(0x801257F8), 0x80125800, label(0x80125808), 0x80125810)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80125810);
    NOT_TAKEN(0x801257AC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(2);
        r[A0] = r[S0];
        CALL(kFxSpawnAt, 0x801257BC);
    RESUME(0x801257BC)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kFxBurstRandom, 0x801257C8);
    RESUME(0x801257C8)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kVariantWreckGroup;
        CALL(kFxSpawnGroup, 0x801257D4);
    RESUME(0x801257D4)
        RUN(1);
        STORE8(r[S0] + kObjHitLock, 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kVariantWreckLayer);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        GOTO_IF((r[V0] & kVariantEmerging) == 0 && r[V0] != kVariantChild, 0x80125808);
    NOT_TAKEN(0x801257F8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x80125800);
    RESUME(0x80125800)
        RUN(2);
        GOTO(0x80125810);
    LABEL(0x80125808)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kVariantAnimWreck;
        CALL(kObjAnimSet, 0x80125810);
    RESUME(0x80125810)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Every fourth frame (the frame timer, less one, at 0) frame +81 of animation 1 is shown and
// v0 = 1; on other frames v0 = 0.
GAME_ROUTINE(kVariantObjAimFrameStep, 23, not_taken(0x801258E0), 0x801258F8, label(0x80125904), label(0x80125908))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN_AT(r[S0] + kObjFrameTimer);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80125904);
    NOT_TAKEN(0x801258E0)
        RUN(1);
        r[A1] = kVariantAnimAim;
        r[A2] = LOAD8U(r[S0] + kVariantAimFrame);
        RUN(4);
        r[A0] = r[S0];
        CALL(kObjAnimSetAt, 0x801258F8);
    RESUME(0x801258F8)
        STORE8(r[S0] + kObjFrameTimer, kVariantStepEvery);
        RUN(2);
        r[V0] = 1;
        GOTO(0x80125908);
    LABEL(0x80125904)
        RUN(1);
        r[V0] = 0;
    LABEL(0x80125908)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// The player's shots: a hit with life left shows palette 0 this frame, anything else the
// kind's palette; v0 the result's low byte.
GAME_ROUTINE(kVariantObjShotCheck, 22, 0x80125A20)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjHitBySecondPool, 0x80125A20);
    RESUME(0x80125A20)
        RUN(2);
        r[V0] &= 0xFF;
        r[V1] = LOAD8U(kVariantPalette);
        STORE8(r[S0] + kObjPalette, r[V0] == kHitDamaged ? 0u : r[V1]);
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
