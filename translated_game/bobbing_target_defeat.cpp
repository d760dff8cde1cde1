// The bobbing target's last stage: the outcome its variant picks once, in the frame its
// defeat ends (a roll for a main-pool object of kind 3 or 1 or a weighted drop with debris;
// a fourth-pool record of kind 14; a fourth-pool drop with spawn byte 5 and debris), the
// flight up and down of state 4 with its burst when the fuse ends, and the debris burst of
// 32 effect records a size step that two outcomes share.
#include "runtime/kit/translated_kit.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/enemy_steps.h"
#include "translated_game/guest_frames.h"

using namespace kit;
using namespace game;

// Variant 0: one random number; a rare low nibble of 0 on a sized target makes a kind-3
// object 24 pixels lower, else the weighted roll of row size + 2 with debris, and a roll that
// makes nothing leaves a kind-1 object in its place on a sized target. The three sounds
// share one call, and both main-pool objects one fill.
GAME_ROUTINE(kDefeatDropRoll, 61, 0x80124360, not_taken(0x8012436C), not_taken(0x80124378), 0x80124384,
             label(0x8012438C), 0x801243B0, not_taken(0x801243B8), 0x801243C0, label(0x801243C8),
             not_taken(0x801243D4), 0x801243E4, label(0x801243E8), not_taken(0x801243F0), label(0x80124420),
             0x8012442C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kRngNext, 0x80124360);
    RESUME(0x80124360)
        RUN(3);
        GOTO_IF((r[V0] & 0x0F) != 0, 0x8012438C);
    NOT_TAKEN(0x8012436C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012438C);
    NOT_TAKEN(0x80124378)
        RUN(3);
        CALL(kObjAlloc, 0x80124384);
    RESUME(0x80124384)
        RUN(2);
        r[V1] = kDropKindRare;
        GOTO(0x801243E8);
    LABEL(0x8012438C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(8);
        r[A0] = r[S0];
        r[A1] = (r[V0] + 2) & 0xFF;
        CALL(kSpawnWeightedRandom, 0x801243B0);
    RESUME(0x801243B0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801243C8);
    NOT_TAKEN(0x801243B8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kDebrisBurst, 0x801243C0);
    RESUME(0x801243C0)
        RUN(2);
        r[A1] = kSfxDefeatDrop;
        GOTO(0x80124420);
    LABEL(0x801243C8)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012442C);
    NOT_TAKEN(0x801243D4)
        RUN(4);
        CALL(kObjAlloc, 0x801243E4);
    RESUME(0x801243E4)
        RUN(1);
        r[V1] = kDropKindFallback;
    LABEL(0x801243E8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012442C);
    NOT_TAKEN(0x801243F0)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        STORE8(r[V0] + kObjKind, r[V1]);
        STORE8(r[V0] + kObjParam, 0);
        r[A0] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[V0] + kObjFlip, r[A0]);
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[A0]);
        r[A0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[A0] + kDropBelow);
        RUN(1);
        r[A1] = kSfxDefeatMain;
    LABEL(0x80124420)
        RUN(3);
        r[A0] = r[S0];
        CALL(kSfxPlayPanned, 0x8012442C);
    RESUME(0x8012442C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Variant 1: a fourth-pool record of kind 14 at the target, and sound 39; none free, no sound.
GAME_ROUTINE(kDefeatSpawnKind14, 17, 0x80124454, not_taken(0x8012445C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAllocP4, 0x80124454);
    RESUME(0x80124454)
        RUN(2);
        JUMP_IF(r[V0] == 0, kDefeatSpawnKind14Restore);
    NOT_TAKEN(0x8012445C)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kFourthKind14);
        STORE8(r[V0] + kObjParam, 0);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kSfxDefeatDrop;
        FALL_THROUGH(kDefeatSpawnKind14Y);
    ROUTINE_END
}

// The new record's y (v1) stored in the sound call's delay slot; its return lands on the
// restore after it.
GAME_ROUTINE(kDefeatSpawnKind14Y, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        CALL(kSfxPlayPanned, 0x8012448C);
    ROUTINE_END
}

GAME_ROUTINE(kDefeatSpawnKind14Restore, 3)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[SP] += 24;
        FALL_THROUGH(kDefeatSpawnKind14Return);
    ROUTINE_END
}

GAME_ROUTINE(kDefeatSpawnKind14Return, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Variant 2: a fourth-pool drop with spawn byte 5 and sound 39 when a record is free, and the
// debris either way.
GAME_ROUTINE(kDefeatDrop5Debris, 26, 0x801244B4, not_taken(0x801244BC), 0x801244EC, 0x801244F4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAllocP4, 0x801244B4);
    RESUME(0x801244B4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801244EC);
    NOT_TAKEN(0x801244BC)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        STORE8(r[V0] + kObjKind, 0);
        RUN(1);
        STORE8(r[V0] + kObjParam, kFourthDropParam);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSfxDefeatDrop;
        CALL(kSfxPlayPanned, 0x801244EC);
    RESUME(0x801244EC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kDebrisBurst, 0x801244F4);
    RESUME(0x801244F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: up and down under the defeat's speeds; when the fuse (read, less one, stored)
// reaches 0, an effect, a burst, and the release asked of the per-frame routine.
GAME_ROUTINE(kBobbingTargetFall, 26, 0x8012451C, 0x80124524, not_taken(0x8012453C), 0x80124548, 0x80124554,
             label(0x8012455C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x8012451C);
    RESUME(0x8012451C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80124524);
    RESUME(0x80124524)
        COUNT_DOWN_AT(r[S0] + kObjFuse);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x8012455C);
    NOT_TAKEN(0x8012453C)
        RUN(3);
        r[A0] = r[S0];
        CALL(kFxSpawnAt, 0x80124548);
    RESUME(0x80124548)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kFxBurstRandom, 0x80124554);
    RESUME(0x80124554)
        RUN(1);
        STORE8(r[S0] + kObjReleaseRequest, 1);
    LABEL(0x8012455C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The debris: s0 the target, s1 the record count, s3 its size byte, on into the loop.
GAME_ROUTINE(kDebrisBurst, 9)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(1);
        r[S0] = r[A0];
        r[S3] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        r[S1] = 0;
        FALL_THROUGH(kDebrisBurstLoop);
    ROUTINE_END
}

// One debris record (s2) a pass, (size + 1) x 32 passes at most: kind 3 on layers 2-5 in
// turn, its sub-kind from the table by a first random number, its x spread by a second; the
// first full effect pool ends it.
GAME_ROUTINE(kDebrisBurstLoop, 54, 0x801245A4, not_taken(0x801245AC), 0x801245CC, 0x801245FC, label(0x8012464C))
{
    ROUTINE_BEGIN
        RUN(4);
        CALL(kObjAllocFx, 0x801245A4);
    RESUME(0x801245A4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012464C);
    NOT_TAKEN(0x801245AC)
        RUN(1);
        r[S2] = r[V0];
        RUN(1);
        STORE8(r[S2] + kObjInUse, 1);
        RUN(1);
        STORE8(r[S2] + kObjKind, kDebrisFxKind);
        STORE8(r[S2] + kObjDrawLayer, (r[S1] & 3) + 2);
        RUN(2);
        CALL(kRngNext, 0x801245CC);
    RESUME(0x801245CC)
        RUN(4);
        r[V0] = LOAD8U(kDebrisSubKinds + (r[V0] & 0x0F));
        RUN(4);
        STORE8(r[S2] + kObjParam, r[V0] & (r[S3] != 0 ? 3u : 1u));
        RUN(2);
        CALL(kRngNext, 0x801245FC);
    RESUME(0x801245FC)
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(6);
        STORE16(r[S2] + kObjXPixel, r[V1] + (r[V0] & 3) + 2 * r[S3]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(4);
        STORE16(r[S2] + kObjYPixel, r[V1] + (r[S3] != 0 ? 12u : 8u));
        RUN(6);
        r[S1] += 1;
        JUMP_IF(static_cast<i32>(r[S1]) < static_cast<i32>((r[S3] + 1) * kDebrisPerSize), kDebrisBurstLoop);
    LABEL(0x8012464C)
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}
