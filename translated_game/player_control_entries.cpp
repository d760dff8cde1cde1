// The entry points through which other game code takes the player over for scripted moments:
// its animation stepped from outside, the hold flag, the forced scripted walk or hold (the
// interrupted action state saved once), the scripted jump, the release that restores the
// saved state, the plain reset to standing, and the two ways into the pose state. Each works
// on the one player record by its fixed address; the state handlers act on what they wrote at
// the player's next update.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kP = kPlayerRecord;

constexpr u32 kStateScriptJump = 17, kStateScriptedPose = 25;


} // namespace

// player_anim_tick: the player's animation stepped and its sprite refreshed while its own
// handlers are not running. 24-byte frame.
GAME_ROUTINE(kPlayerAnimTick, 14, 0x801118E4, 0x801118F4)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(4);
        r[A0] = kP;
        CALL(kObjAnimStep, 0x801118E4);
    RESUME(0x801118E4)
        RUN(4);
        r[A0] = kP;
        CALL(kObjSpriteRefresh, 0x801118F4);
    RESUME(0x801118F4)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_set_hold: v0 = 1.
GAME_ROUTINE(kPlayerSetHold, 5)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = 1;
        STORE8(kP + kPlayerHold, 1);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// player_release: the hold flag and the settled flag cleared in every state; from a scripted
// walk, hold or jump the saved state comes back, from the scripted pose the player stands.
GAME_ROUTINE(kPlayerRelease, 50, not_taken(0x80111948), label(0x801119B0), not_taken(0x801119B8), label(0x801119D8))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(kP + kPlayerState);
        RUN(1);
        STORE8(kP + kPlayerHold, 0);
        STORE8(kP + kPlayerSettled, 0);
        RUN(8);
        GOTO_IF(!(scripted_walk_or_hold(r[V1]) || r[V1] == kStateScriptJump), 0x801119B0);
    NOT_TAKEN(0x80111948)
        r[V0] = LOAD8U(kP + kPlayerSavedState);
        r[A0] = LOAD8U(kP + kPlayerSavedSubState);
        r[A1] = LOAD8U(kP + kPlayerSavedSubState2);
        RUN(17);
        STORE8(kP + kPlayerScriptFlagA, 0);
        STORE8(kP + kPlayerScriptFlagB, 0);
        STORE8(kP + kPlayerState, r[V0]);
        STORE8(kP + kPlayerSubState, r[A0]);
        RUN(1);
        STORE8(kP + kPlayerSubState2, r[A1]);
        RETURN();
    LABEL(0x801119B0)
        RUN(2);
        GOTO_IF(r[V1] != kStateScriptedPose, 0x801119D8);
    NOT_TAKEN(0x801119B8)
        RUN(1);
        STORE8(kP + kPlayerState, kStateStand);
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
        STORE8(kP + kPlayerScriptFlagA, 0);
        STORE8(kP + kPlayerScriptFlagB, 0);
        RUN(1);
        STORE8(kP + kPlayerAnimLock, 0);
        RETURN();
    LABEL(0x801119D8)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_force_state: a0 = target x (low half, signed), a1 = facing flags. The state is saved
// only when the player is not in the scripted walk or hold already, with the held pad word as
// the saved state's previous one; the player's own x selects the hold.
GAME_ROUTINE(kPlayerForceState, 48, not_taken(0x801119F8), label(0x80111A64), not_taken(0x80111A78),
             label(0x80111A88), label(0x80111A90))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kP + kPlayerState);
        RUN(5);
        GOTO_IF(scripted_walk_or_hold(r[V0]), 0x80111A64);
    NOT_TAKEN(0x801119F8)
        r[V0] = LOAD8U(kP + kPlayerState);
        r[V1] = LOAD8U(kP + kPlayerSubState);
        r[A2] = LOAD8U(kP + kPlayerSubState2);
        RUN(16);
        STORE8(kP + kPlayerSavedState, r[V0]);
        STORE8(kP + kPlayerSavedSubState, r[V1]);
        STORE8(kP + kPlayerSavedSubState2, r[A2]);
        STORE8(kP + kPlayerScriptFlagA, 1);
        STORE8(kP + kPlayerScriptFlagB, 1);
        r[V0] = LOAD16U(kP + kPlayerPadHeld);
        RUN(1);
        STORE16(kP + kPlayerSavedPadPrevious, r[V0]);
    LABEL(0x80111A64)
        r[V0] = LOAD16S(kP + kObjXPixel);
        RUN(4);
        GOTO_IF(r[V0] == sext16(r[A0]), 0x80111A88);
    NOT_TAKEN(0x80111A78)
        RUN(1);
        STORE8(kP + kPlayerState, kStateScriptWalk);
        RUN(1);
        STORE16(kP + kPlayerScriptTargetX, r[A0]);
        GOTO(0x80111A90);
    LABEL(0x80111A88)
        RUN(1);
        STORE8(kP + kPlayerState, kStateScriptHold);
    LABEL(0x80111A90)
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
        RUN(1);
        STORE8(kP + kPlayerScriptFacing, r[A1]);
        RETURN();
    ROUTINE_END
}

// player_force_state17: a0 = facing flags. The scripted jump without saving the state, with the
// saved state's previous pad word cleared so that the jump button counts as newly pressed.
GAME_ROUTINE(kPlayerForceState17, 20)
{
    ROUTINE_BEGIN
        RUN(4);
        STORE8(kP + kPlayerScriptFlagA, 1);
        STORE8(kP + kPlayerScriptFlagB, 1);
        RUN(2);
        STORE8(kP + kPlayerScriptFacing, r[A0]);
        STORE16(kP + kPlayerSavedPadPrevious, 0);
        RUN(2);
        STORE8(kP + kPlayerState, kStateScriptJump);
        STORE8(kP + kPlayerSubState, 0);
        RUN(4);
        STORE8(kP + kPlayerSubState2, 0);
        STORE8(kP + kPlayerProtectScript, 0);
        RETURN();
    ROUTINE_END
}

// player_clear_state.
GAME_ROUTINE(kPlayerClearState, 14)
{
    ROUTINE_BEGIN
        RUN(4);
        STORE8(kP + kPlayerState, kStateStand);
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
        RUN(4);
        STORE8(kP + kPlayerFreeMove, 0);
        STORE8(kP + kPlayerScriptFlagA, 0);
        STORE8(kP + kPlayerScriptFlagB, 0);
        RETURN();
    ROUTINE_END
}

// The two ways into the pose state: refused (v0 = 0, nothing written) at the first of +103,
// +113 and +132 that is set. PROTECT() stores what the flags form sets beside the state.
#define TRY_POSE_STATE(entry, n, b1, b2, b3, nope, pad, PROTECT)                                                  \
    GAME_ROUTINE(entry, n, not_taken(b1), not_taken(b2), not_taken(b3), label(nope))                           \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            r[V0] = LOAD8U(kP + kPlayerByte103);                                                               \
            RUN(2);                                                                                            \
            GOTO_IF(r[V0] != 0, nope);                                                                         \
        NOT_TAKEN(b1)                                                                                          \
            r[V0] = LOAD8U(kP + kPlayerHitGuard);                                                              \
            RUN(2);                                                                                            \
            GOTO_IF(r[V0] != 0, nope);                                                                         \
        NOT_TAKEN(b2)                                                                                          \
            r[V0] = LOAD8U(kP + kPlayerAltLife);                                                               \
            RUN(2);                                                                                            \
            GOTO_IF(r[V0] != 0, nope);                                                                         \
        NOT_TAKEN(b3)                                                                                          \
            RUN(3);                                                                                            \
            STORE8(kP + kPlayerByte103, 1);                                                                    \
            PROTECT();                                                                                         \
            RUN(3);                                                                                            \
            STORE8(kP + kPlayerState, kStatePose);                                                             \
            STORE8(kP + kPlayerSubState, 0);                                                                   \
            STORE8(kP + kPlayerSubState2, 0);                                                                  \
            RUN(pad);                                                                                          \
            r[V0] = 1;                                                                                         \
            STORE8(kP + kPlayerByte150, 0);                                                                    \
            RETURN();                                                                                          \
        LABEL(nope)                                                                                            \
            RUN(2);                                                                                            \
            r[V0] = 0;                                                                                         \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

// The flags form also sets the protection source and its fold at once.
#define PROTECT_TOO()                                                                                          \
    STORE8(kP + kPlayerProtectScript, 1);                                                                      \
    STORE8(kP + kPlayerHitGuard, 1)
#define PROTECT_NOTHING() (void)0

TRY_POSE_STATE(kPlayerTryState15Flags, 34, 0x80111B34, 0x80111B40, 0x80111B4C, 0x80111BA8, 10, PROTECT_TOO)
TRY_POSE_STATE(kPlayerTryState15, 30, 0x80111BBC, 0x80111BC8, 0x80111BD4, 0x80111C20, 8, PROTECT_NOTHING)
