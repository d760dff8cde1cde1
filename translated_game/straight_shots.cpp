// The two straight shots of the second pool (kinds 0 and 1): a per-frame routine that runs
// the state routine of +1 and then frees a shot that went off screen, a set-up at the player's
// frame point, a flight step at constant speed that moves with layer 0, and the hit
// outcomes. Shot 1 ends on every outcome; shot 2 ends on 2 and 3 and flies on after 4 with
// its hit test open again. Every ending lowers live counter 0 once, with no test at 0.
//
// The routines lie back to back, each range running to the next routine's entry; the
// instructions the steps leave over are charged with the routine's set-up and exit. s0
// holds the record across calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/second_pool_addresses.h"
#include "translated_game/second_pool_steps.h"

using namespace kit;
using namespace game;

// The per-frame routine of a shot: its state's routine from `states`; a record still in use
// afterwards is made visible or, off screen, counted out and freed.
#define SHOT_FRAME(entry, states, ret_state, test_visible, ret_visible, count_out, end)                    \
    GAME_ROUTINE(entry, 35, ret_state, not_taken(test_visible), ret_visible, not_taken(count_out), end)    \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            OPEN_FRAME(24, 1);                                                                             \
            RUN(6);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            r[V0] = LOAD8U(r[S0] + kObjState);                                                             \
            RUN(2);                                                                                        \
            r[V0] = LOAD32((states) + 4 * r[V0]);                                                          \
            RUN(2);                                                                                        \
            CALL(r[V0], ret_state);                                                                        \
        RESUME(ret_state)                                                                                  \
            r[V0] = LOAD8U(r[S0] + kObjInUse);                                                             \
            RUN(2);                                                                                        \
            GOTO_IF(r[V0] == 0, end);                                                                      \
        NOT_TAKEN(test_visible)                                                                            \
            RUN(3);                                                                                        \
            r[A0] = r[S0];                                                                                 \
            CALL(kObjVisibleUpdate, ret_visible);                                                          \
        RESUME(ret_visible)                                                                                \
            r[V0] = LOAD8U(r[S0] + kObjVisible);                                                           \
            RUN(2);                                                                                        \
            GOTO_IF(r[V0] != 0, end);                                                                      \
        NOT_TAKEN(count_out)                                                                               \
            COUNT_OUT_AND_FREE(kStraightShotLive, 3, end);                                                 \
        RESUME(end)                                                                                        \
            CLOSE_FRAME(24, 1);                                                                            \
        ROUTINE_END                                                                                        \
    }
// The state byte indexes a table of 4-byte routine addresses, so state 1 calls the word at states
// + 4. The in-use byte is read again after that call because an ending may already have lowered
// the live counter and freed the record. Without this test, such a record could go on to the
// visibility check and be counted out a second time. Both shots share the body and differ only in
// their state table and resume addresses.
SHOT_FRAME(kShot1Frame, kShot1States, 0x80115764, 0x80115770, 0x8011577C, 0x80115788, 0x801157A0)
SHOT_FRAME(kShot2Frame, kShot2States, 0x80115B44, 0x80115B50, 0x80115B5C, 0x80115B68, 0x80115B80)

// Shot 1's set-up: the variant flag picks bank, palette, speed (s1) and animation; then the
// hit fields, the player's facing, the frame point, the sign of vx by the whole flip byte,
// its sound and its launch effect (variant 5 fast, 0 slow).
GAME_ROUTINE(kShot1SetUp, 74, not_taken(0x801157E8), label(0x80115814), label(0x80115838), 0x80115844,
             0x80115878, not_taken(0x80115884), label(0x80115888), 0x80115898, not_taken(0x801158A8),
             label(0x801158AC), 0x801158B4)
{
    // s0 keeps the record and s1 the speed, because both are needed again after calls; the frame
    // saves the caller's two values first. The second argument of a CALL is the address of the
    // RESUME that follows it, and it must also stand in the GAME_ROUTINE list, so a new call needs
    // all three.
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        // From the next frame on, the per-frame routine dispatches on state 1, so this set-up runs
        // once for a shot.
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kShot1Layer);
        r[V0] = LOAD8U(kShotVariantFlag);
        RUN(2);
        // Only zero selects the slow shot; any other value of the flag falls through to the fast
        // one. Both arms must leave the speed in s1 and the animation in a1, since the code where
        // they join uses them without setting them.
        GOTO_IF(r[V0] == 0, 0x80115814);
    NOT_TAKEN(0x801157E8)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, 9);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kShot1PaletteFast);
        // The bank number and the slot word belong together: bank 9 goes with kBankSlot9 here,
        // bank 2 with kBankSlot2 in the other arm. The palette is a constant in this arm but is
        // read from memory in the slow one.
        r[V0] = LOAD16U(kBankSlot9);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        r[S1] = kShotSpeedFast;
        r[A1] = kShot1AnimFast;
        RUN(2);
        GOTO(0x80115838);
    LABEL(0x80115814)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, 2);
        r[V0] = LOAD16U(kBankSlot2);
        r[V1] = LOAD8U(kBankPalette2);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjPalette, r[V1]);
        RUN(2);
        r[S1] = kShotSpeedSlow;
        r[A1] = kShot1AnimSlow;
    LABEL(0x80115838)
        RUN(3);
        // a1 still holds the animation chosen by whichever arm ran, so nothing between the branch
        // and this call may overwrite it.
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80115844);
    RESUME(0x80115844)
        RUN(1);
        // The life value is the same for both shots. The hit lock starts at 0, the value shot 2
        // also writes when it reopens its hit test after a 4 outcome.
        STORE8(r[S0] + kObjLife, kStraightShotLife);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kShot1Hitbox);
        STORE8(r[S0] + kObjDamageClass, 0);
        // The facing is copied before the attach call here, whereas shot 2 copies it afterwards.
        // The sign of the speed below comes from the shot's own byte, read again after the call,
        // not from the player's.
        r[V0] = LOAD8U(kPlayerRecord + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(kAttachToPlayerFrame, 0x80115878);
    RESUME(0x80115878)
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        // The positive speed is put in v0 before the branch, so the taken path stores it
        // unchanged. Flip 0 falls through and replaces it with its negative: a speed of 0x200
        // would be stored as 0xFFFFFE00, which is -0x200 in two's complement.
        r[V0] = r[S1];
        GOTO_IF(r[V1] != 0, 0x80115888);
    NOT_TAKEN(0x80115884)
        RUN(1);
        r[V0] = 0 - r[S1];
    LABEL(0x80115888)
        STORE32(r[S0] + kObjVx, r[V0]);
        RUN(3);
        r[A0] = kSfxShot1;
        CALL(kSfxPlay, 0x80115898);
    RESUME(0x80115898)
        RUN(1);
        r[A0] = r[S0];
        // The flag is read afresh because v0 has not been kept across the calls. a1 is already 0
        // when the branch is taken, so the slow shot keeps effect 0 and only the fall-through
        // changes it to 5.
        r[V0] = LOAD8U(kShotVariantFlag);
        RUN(2);
        r[A1] = 0;
        GOTO_IF(r[V0] == 0, 0x801158AC);
    NOT_TAKEN(0x801158A8)
        RUN(1);
        r[A1] = 5;
    LABEL(0x801158AC)
        RUN(2);
        CALL(kObjSpawnChildExact, 0x801158B4);
    RESUME(0x801158B4)
        RUN(4);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The flight step: animation, x += vx, layer 0's shift; the last callee's v0 is the result.
#define SHOT_FLIGHT(entry, ret_step, ret_move, ret_follow)                                                 \
    GAME_ROUTINE(entry, 14, ret_step, ret_move, ret_follow)                                                \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            OPEN_FRAME(24, 1);                                                                             \
            RUN(2);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            CALL(kObjAnimStep, ret_step);                                                                  \
        RESUME(ret_step)                                                                                   \
            RUN(2);                                                                                        \
            r[A0] = r[S0];                                                                                 \
            CALL(kObjMoveX, ret_move);                                                                     \
        RESUME(ret_move)                                                                                   \
            RUN(2);                                                                                        \
            r[A0] = r[S0];                                                                                 \
            CALL(kObjFollowLayer0, ret_follow);                                                            \
        RESUME(ret_follow)                                                                                 \
            CLOSE_FRAME(24, 1);                                                                            \
        ROUTINE_END                                                                                        \
    }
// a0 is loaded again from s0 before each call, since a callee may change it. The routine relies on
// nothing but a0 at entry, which is what lets kShot2Defeated jump straight into it. Both moves are
// done before the per-frame routine checks visibility, so that check sees this frame's position.
SHOT_FLIGHT(kShot1Flight, 0x801158F0, 0x801158F8, 0x80115900)
SHOT_FLIGHT(kShot2Flight, 0x80115D5C, 0x80115D64, 0x80115D6C)

// An ending with an effect: the hot spot moved onto the shot, the effect of `variant` there,
// counter 0 lowered, the record freed.
#define SHOT_ENDING(entry, variant, ret_effect, ret_free)                                                  \
    GAME_ROUTINE(entry, 22, ret_effect, ret_free)                                                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            OPEN_FRAME(24, 1);                                                                             \
            RUN(1);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            r[V0] = LOAD16U(r[S0] + kObjXPixel);                                                           \
            r[V1] = LOAD16U(r[S0] + kObjYPixel);                                                           \
            RUN(1);                                                                                        \
            STORE16(r[S0] + kObjHotSpotX, r[V0]);                                                          \
            STORE16(r[S0] + kObjHotSpotY, r[V1]);                                                          \
            RUN(3);                                                                                        \
            r[A0] = r[S0];                                                                                 \
            r[A1] = (variant);                                                                             \
            CALL(kObjSpawnChild, ret_effect);                                                              \
        RESUME(ret_effect)                                                                                 \
            COUNT_OUT_AND_FREE(kStraightShotLive, 2, ret_free);                                            \
        RESUME(ret_free)                                                                                   \
            CLOSE_FRAME(24, 1);                                                                            \
        ROUTINE_END                                                                                        \
    }
SHOT_ENDING(kShot1Struck, 0, 0x80115944, 0x80115958)
SHOT_ENDING(kShot1Code129, 1, 0x8011599C, 0x801159B0)
SHOT_ENDING(kShot1Defeated, 0, 0x801159F4, 0x80115A08)
SHOT_ENDING(kShot2Struck, 2, 0x80115DB0, 0x80115DC4)
SHOT_ENDING(kShot2Code129, 3, 0x80115E08, 0x80115E1C)

// Shot 2's set-up: bank 9, the frame point, the speed (s1) by the variant flag, the hitbox,
// column and animation of its form (+7 non-zero B, else A), the player's facing, 2 pixels on
// in the flight direction, then its sound (B: by the random word) and launch effect.
GAME_ROUTINE(kShot2SetUp, 109, 0x80115BE8, not_taken(0x80115BFC), label(0x80115C00), not_taken(0x80115C0C),
             label(0x80115C2C), label(0x80115C44), 0x80115C4C, not_taken(0x80115C64), label(0x80115C74),
             label(0x80115C80), not_taken(0x80115C90), 0x80115C98, not_taken(0x80115CA8), label(0x80115CB0),
             not_taken(0x80115CC0), label(0x80115CC4), 0x80115CCC, 0x80115CD8, label(0x80115CE0), 0x80115CE8,
             0x80115CF4)
{
    // The order matters more here than in shot 1: the attach call comes first, then the form's
    // data, then the nudge of the x position that the attach call has set. s0 is the record and s1
    // the speed until the velocity is stored.
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        STORE8(r[S0] + kObjDrawLayer, kShot2Layer);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        // Shot 2 uses bank 9 whatever the variant flag says, and takes both slot and palette from
        // that bank's memory words. The flag affects only its speed.
        STORE8(r[S0] + kObjAnimBank, 9);
        r[V0] = LOAD16U(kBankSlot9);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjLife, kStraightShotLife);
        r[V0] = LOAD8U(kBankPalette9);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        // This must run before the x pixel is read further down, because the 2-pixel step is added
        // to the position it gives the shot. Called later, it would overwrite that step.
        r[A0] = r[S0];
        CALL(kAttachToPlayerFrame, 0x80115BE8);
    RESUME(0x80115BE8)
        STORE8(r[S0] + kObjHitLock, 0);
        r[V0] = LOAD8U(kShotVariantFlag);
        RUN(3);
        // The slow speed is the default and is set before the test; a non-zero flag replaces it in
        // the block below.
        r[S1] = kShotSpeedSlow;
        GOTO_IF(r[V0] == 0, 0x80115C00);
    NOT_TAKEN(0x80115BFC)
        RUN(1);
        r[S1] = kShotSpeedFast;
    LABEL(0x80115C00)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80115C2C);
    // Form B carries damage class 2 and form A class 1, while shot 1 uses 0. Each form sets
    // hitbox, class and animation together, and a1 has to reach the shared animation call intact.
    NOT_TAKEN(0x80115C0C)
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kShot2HitboxB);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, 2);
        RUN(3);
        r[A1] = kShot2AnimB;
        GOTO(0x80115C44);
    LABEL(0x80115C2C)
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kShot2HitboxA);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, 1);
        RUN(1);
        r[A1] = kShot2AnimA;
    LABEL(0x80115C44)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80115C4C);
    RESUME(0x80115C4C)
        r[V0] = LOAD8U(kPlayerRecord + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        // x is read here, ahead of the branch, so that both directions adjust the same v1. v0
        // still holds the player's flip byte and decides the direction.
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80115C74);
    NOT_TAKEN(0x80115C64)
        STORE32(r[S0] + kObjVx, r[S1]);
        RUN(1);
        r[V1] += 2;
        RUN(2);
        GOTO(0x80115C80);
    LABEL(0x80115C74)
        RUN(1);
        // Flip 0 means flight towards smaller x, so the speed is negated and the 2 pixels are
        // subtracted; the other arm does the opposite.
        STORE32(r[S0] + kObjVx, 0 - r[S1]);
        RUN(1);
        r[V1] -= 2;
    // Only the low 16 bits are stored, so going below zero wraps cleanly into a signed value: x =
    // 1 less 2 gives 0xFFFFFFFF, kept as 0xFFFF, or -1.
    LABEL(0x80115C80)
        STORE16(r[S0] + kObjXPixel, r[V1]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80115CE0);
    // Only form B draws a random word; form A branches past this call, so the form decides whether
    // the random sequence advances here.
    NOT_TAKEN(0x80115C90)
        RUN(2);
        CALL(kRngNext, 0x80115C98);
    RESUME(0x80115C98)
        RUN(4);
        // The low four bits pick the sound. A word ending in 5 is below 8 and keeps kSfxShot2B;
        // one ending in 10 reaches the second test and takes the even sound, one ending in 11 the
        // odd. Of the 16 values, 8 give the first sound and 4 each of the others. v0 must stay
        // untouched until the second test.
        r[A0] = kSfxShot2B;
        GOTO_IF((r[V0] & 15) >= 8, 0x80115CB0);
    NOT_TAKEN(0x80115CA8)
        RUN(2);
        GOTO(0x80115CC4);
    LABEL(0x80115CB0)
        RUN(4);
        r[A0] = kSfxShot2BEven;
        GOTO_IF((r[V0] & 1) == 0, 0x80115CC4);
    NOT_TAKEN(0x80115CC0)
        RUN(1);
        r[A0] = kSfxShot2BOdd;
    LABEL(0x80115CC4)
        RUN(2);
        CALL(kSfxPlay, 0x80115CCC);
    RESUME(0x80115CCC)
        RUN(3);
        r[A0] = r[S0];
        // Form B launches with effect 2, form A with effect 1 in the block below; the jump after
        // this call skips form A's sound and effect.
        r[A1] = 2;
        CALL(kObjSpawnChildExact, 0x80115CD8);
    RESUME(0x80115CD8)
        RUN(2);
        GOTO(0x80115CF4);
    LABEL(0x80115CE0)
        RUN(2);
        r[A0] = kSfxShot2A;
        CALL(kSfxPlay, 0x80115CE8);
    RESUME(0x80115CE8)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 1;
        CALL(kObjSpawnChildExact, 0x80115CF4);
    RESUME(0x80115CF4)
        RUN(15);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Shot 2 hit with its target's life run out: the effect at the hit point, back into flight
// with the hit test open, and the flight step at once (a tail jump).
GAME_ROUTINE(kShot2Defeated, 16, 0x80115E4C)
{
    // Unlike the endings, this routine leaves the hot spot as it finds it, lowers no counter and
    // frees nothing, because the shot lives on and is still counted.
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 2;
        CALL(kObjSpawnChild, 0x80115E4C);
    RESUME(0x80115E4C)
        RUN(1);
        // State 1 makes the next frame dispatch to flight again, and clearing the lock lets the
        // shot strike another target. Leaving out either would stop it from carrying on as before
        // the hit.
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(2);
        // a0 must be taken from s0 before the two loads below, since they put the caller's s0
        // back; in the other order the flight step would receive the wrong record.
        r[A0] = r[S0];
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        // The frame is closed by hand because the routine leaves by a jump, not a return. With ra
        // and sp restored, the flight step opens its own frame at the same level and returns
        // directly to this routine's caller, with its own v0 as the result.
        r[SP] += 24;
        JUMP(kShot2Flight);
    ROUTINE_END
}
