// The converging particles, one main-pool kind of two variants by +7. Parameters 0 to 3: a
// leader placed a long step from the player along its direction +4 lays three trail records
// (kind 97) beyond itself; all four fly back the opposite way across the player and each is
// freed in the frame its hitbox touches the player's. Parameter 4 and on: the flash on the
// player, which frees every ordinary main-pool record at once, plays sound 440 and its
// animation once and frees itself at the end. The particle routines share one frame whose
// pieces the dispatcher may enter; the flash's exit is the next band's entry.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/landing_scene_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kPalette = 21, kImageTable = 10, kFlashLayer = 5, kLayerBase = 6;
constexpr u32 kSfxLeaders = 434, kSfxFlash = 440;
constexpr u8 kLeadersPerSound = 4;
constexpr u32 kPlaceSpeed = 0xB400, kTrailSpeed = 0x600, kFlySpeed = 0x800;
constexpr u32 kTrailRecords = 3;
constexpr u8 kInUseKept = 2;  // survives the pool's purge

} // namespace

// Per frame: the particle or the flash by the parameter.
GAME_ROUTINE(kConvergeUpdate, 17, not_taken(0x80128584), 0x8012858C, label(0x80128594), 0x8012859C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(4);
        GOTO_IF(r[V0] >= kConvergeFlashFrom, 0x80128594);
    NOT_TAKEN(0x80128584)
        RUN(2);
        CALL(kConvergeParticleUpdate, 0x8012858C);
    RESUME(0x8012858C)
        RUN(2);
        GOTO(0x8012859C);
    LABEL(0x80128594)
        RUN(2);
        CALL(kConvergeFlashUpdate, 0x8012859C);
    RESUME(0x8012859C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The kind's fields, palette 21 and the image tables of bank 10.
GAME_ROUTINE(kConvergeInitLook, 17, 0x801285C0)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjInitKind, 0x801285C0);
    RESUME(0x801285C0)
        RUN(1);
        STORE8(r[S0] + kObjPalette, kPalette);
        RUN(1);
        STORE8(r[S0] + kObjImageTable, kImageTable);
        RUN(2);
        STORE32(r[S0] + kObjImageBase, kConvergeImageBase);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- The particle: one frame of 40 bytes (s0 the record, s1 the trail count, s2 and s3 the
// leader's placed position) from here to its return ----
GAME_ROUTINE(kConvergeParticleUpdate, 88, not_taken(0x80128624), 0x8012862C, not_taken(0x80128640),
             not_taken(0x8012866C), 0x80128674, label(0x8012867C), 0x801286AC, 0x801286B4, 0x801286CC, 0x801286D4,
             0x801286DC, not_taken(0x801286E4), label(0x80128710), not_taken(0x80128720), label(0x80128728),
             0x80128748)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(5);
        JUMP_IF(r[V0] != 0, kConvergeParticleStep);
    NOT_TAKEN(0x80128624)
        RUN(2);
        CALL(kConvergeInitLook, 0x8012862C);
    RESUME(0x8012862C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, r[V0] + kLayerBase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80128728);
    NOT_TAKEN(0x80128640)
        // A leader: every fourth since the count was cleared sounds.
        RUN(1);
        r[V0] = LOAD8U(kConvergeSoundCount);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(kConvergeSoundCount, r[V0]);
        RUN(7);
        GOTO_IF(r[V0] < kLeadersPerSound, 0x8012867C);
    NOT_TAKEN(0x8012866C)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kSfxLeaders;
        CALL(kSfxPlayPanned, 0x80128674);
    RESUME(0x80128674)
        RUN(1);
        STORE8(kConvergeSoundCount, 0);
    LABEL(0x8012867C)
        // Placed a long step from the player along its direction.
        RUN(2);
        r[V0] = LOAD32(kPlayerX);
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(kPlayerX + 4);
        STORE32(r[S0] + kObjY, r[V0]);
        RUN(1);
        r[A1] = kPlaceSpeed;
        r[A2] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x801286AC);
    RESUME(0x801286AC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x801286B4);
    RESUME(0x801286B4)
        r[S2] = LOAD32(r[S0] + kObjX);
        r[S3] = LOAD32(r[S0] + kObjY);
        RUN(1);
        r[A1] = kTrailSpeed;
        r[S1] = 1;
        r[A2] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x801286CC);
    RESUME(0x801286CC)
        // The trail: a step on, a record where the leader is, three times.
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x801286D4);
    RESUME(0x801286D4)
        RUN(2);
        CALL(kObjAlloc, 0x801286DC);
    RESUME(0x801286DC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80128710);
    NOT_TAKEN(0x801286E4)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kConvergeTrailKind);
        STORE8(r[V0] + kObjParam, r[S1]);
        r[V1] = LOAD32(r[S0] + kObjX);
        STORE32(r[V0] + kObjX, r[V1]);
        r[V1] = LOAD32(r[S0] + kObjY);
        STORE32(r[V0] + kObjY, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjByte4);
        STORE8(r[V0] + kObjByte4, r[V1]);
    LABEL(0x80128710)
        RUN(2);
        r[S1] += 1;
        RUN(2);
        GOTO_IF(r[S1] <= kTrailRecords, 0x801286CC);
    NOT_TAKEN(0x80128720)
        STORE32(r[S0] + kObjX, r[S2]);
        STORE32(r[S0] + kObjY, r[S3]);
    LABEL(0x80128728)
        // Every particle flies back the opposite way.
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(3);
        r[A2] = (r[V0] - 128) & 0xFF;
        r[A1] = kFlySpeed;
        RUN(2);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x80128748);
    RESUME(0x80128748)
        RUN(2);
        FALL_THROUGH(kConvergeParticleStart);
    ROUTINE_END
}

// The rest of the set-up: its hitbox, animation 1 at the frame of its trail position, the
// image through the second tables, state 1; on into the step in the same run.
GAME_ROUTINE(kConvergeParticleStart, 9, 0x80128764, 0x8012876C)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kConvergeHitbox);
        r[A2] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        r[A1] = 1;
        r[A0] = r[S0];
        CALL(kObjAnimSetAt, 0x80128764);
    RESUME(0x80128764)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSpriteReload, 0x8012876C);
    RESUME(0x8012876C)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        FALL_THROUGH(kConvergeParticleStep);
    ROUTINE_END
}

// The step: a move, then the player's hitbox against its own; the branch's delay slot is
// the next entry.
GAME_ROUTINE(kConvergeParticleStep, 7, 0x8012877C, 0x8012878C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x8012877C);
    RESUME(0x8012877C)
        RUN(2);
        r[A0] = kPlayerRecord;
        r[A1] = r[S0];
        RUN(2);
        CALL(kHitboxOverlap, 0x8012878C);
    RESUME(0x8012878C)
        RUN(1);
        DELAY_IN_NEXT(RUN(1));
        JUMP_IF(r[V0] == 0, kConvergeParticleShow);
    ROUTINE_END
}

GAME_ROUTINE(kConvergeParticleNop, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kConvergeParticleFree);
    ROUTINE_END
}

// Touching the player: gone.
GAME_ROUTINE(kConvergeParticleFree, 4, 0x8012879C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012879C);
    RESUME(0x8012879C)
        RUN(2);
        JUMP(kConvergeParticleExit);
    ROUTINE_END
}

// Else its image and visibility, the latter returning to the exit.
GAME_ROUTINE(kConvergeParticleShow, 4, 0x801287AC)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSpriteRefresh, 0x801287AC);
    RESUME(0x801287AC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x801287B4);
    ROUTINE_END
}

// The saved registers back.
GAME_ROUTINE(kConvergeParticleExit, 7)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        FALL_THROUGH(kConvergeParticleReturn);
    ROUTINE_END
}

// The frame released.
GAME_ROUTINE(kConvergeParticleReturn, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// ---- The flash: on the player every run, then its state's piece; its pieces leave through
// the exit that closes the frame ----
GAME_ROUTINE(kConvergeFlashUpdate, 13)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        r[V0] = LOAD32(kPlayerX);
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(kPlayerX + 4);
        STORE32(r[S0] + kObjY, r[V0]);
        RUN(1);
        r[V1] = LOAD8U(r[S0] + kObjState);
        RUN(2);
        FALL_THROUGH(kConvergeFlashSwitch);
    ROUTINE_END
}

// The state switch: 1 and 2 to their pieces, anything but 0 to the exit; state 0 sets up its
// look here and goes on into its piece.
GAME_ROUTINE(kConvergeFlashSwitch, 16, not_taken(0x80128820), not_taken(0x8012882C), not_taken(0x80128838), 0x8012884C)
{
    ROUTINE_BEGIN
        RUN(4);
        JUMP_IF(r[V1] == 1, kConvergeFlashShow);
    NOT_TAKEN(0x80128820)
        RUN(3);
        JUMP_IF(r[V1] == 2, kConvergeFlashPlay);
    NOT_TAKEN(0x8012882C)
        RUN(3);
        JUMP_IF(r[V1] != 0, kConvergeFlashExit);
    NOT_TAKEN(0x80128838)
        RUN(3);
        RUN(2);
        r[A0] = r[S0];
        CALL(kConvergeInitLook, 0x8012884C);
    RESUME(0x8012884C)
        RUN(1);
        FALL_THROUGH(kConvergeFlashStart);
    ROUTINE_END
}

// State 0: kept through the purge (in-use 2), every ordinary main-pool record freed, state 1;
// nothing drawn.
GAME_ROUTINE(kConvergeFlashStart, 7, 0x80128860)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjDrawLayer, kFlashLayer);
        RUN(1);
        STORE8(r[S0] + kObjInUse, kInUseKept);
        RUN(1);
        CALL(kObjPurgeMain, 0x80128860);
    RESUME(0x80128860)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        JUMP(kConvergeFlashExit);
    ROUTINE_END
}

// State 1: its animation and sound, its image, visible, state 2.
GAME_ROUTINE(kConvergeFlashShow, 12, 0x80128878, 0x80128880, 0x80128888, 0x80128890)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A1] = 0;
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80128878);
    RESUME(0x80128878)
        RUN(2);
        r[A0] = kSfxFlash;
        CALL(kSfxPlay, 0x80128880);
    RESUME(0x80128880)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSpriteReload, 0x80128888);
    RESUME(0x80128888)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80128890);
    RESUME(0x80128890)
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        RUN(1);
        JUMP(kConvergeFlashExit);
    ROUTINE_END
}

// State 2: played to its end frame, then gone.
GAME_ROUTINE(kConvergeFlashPlay, 14, 0x801288A4, not_taken(0x801288B4), 0x801288BC, label(0x801288C4), 0x801288CC)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x801288A4);
    RESUME(0x801288A4)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x801288C4);
    NOT_TAKEN(0x801288B4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801288BC);
    RESUME(0x801288BC)
        RUN(2);
        JUMP(kConvergeFlashExit);
    LABEL(0x801288C4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSpriteRefresh, 0x801288CC);
    RESUME(0x801288CC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x801288D4);
    ROUTINE_END
}
