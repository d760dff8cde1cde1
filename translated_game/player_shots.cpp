// The player's fire routines: the two fire buttons each frame (the normal shot on a new
// press, the charged shots on the release of a charged button, the automatic fire of a full
// charge at the top charge level, the burst's two later shots), button 0x10 handed to the
// variant action while a variant is selected, and the firing pose after every shot. The
// projectiles are second-pool records whose kind the object behaviours act on; the live count
// of entry 0 covers every normal and charged shot.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

// Any non-zero byte selects the raised limit, not just 1. The callers compare with >=, so the
// result is the highest live count reached by firing: at that count the next shot is refused.
constexpr u32 shot_limit(u32 raised)
{
    return raised != 0 ? kShotLimitRaised : kShotLimit;
}

// The charge a button is called with: the counter for the button the charge belongs to.
constexpr u32 charge_for(bool owns, u32 charge)
{
    return owns ? charge : 0;
}

} // namespace

// player_shot_check: s0 the player, s1 a burst shot's record. The result: a block byte, the
// variant's result, the pose's 1 after a shot, 7 while the burst counts, else 0.
GAME_ROUTINE(kPlayerShotCheck, 118, not_taken(0x8010F65C), not_taken(0x8010F668), not_taken(0x8010F678), 0x8010F680,
             not_taken(0x8010F688), label(0x8010F690), 0x8010F6C8, label(0x8010F6D0), 0x8010F708,
             not_taken(0x8010F710), not_taken(0x8010F720), not_taken(0x8010F73C), not_taken(0x8010F748),
             label(0x8010F750), label(0x8010F758), not_taken(0x8010F788), 0x8010F790, not_taken(0x8010F798),
             not_taken(0x8010F7A8), 0x8010F7B0, label(0x8010F7EC), 0x8010F7F4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        // RUN(n) stands for n guest instructions, and each LOAD or STORE counts as one more. The
        // labels agree with these sums: from 0x8010F65C to 0x8010F668 there is one load and
        // RUN(2), three instructions of four bytes, 12 bytes in all. An edit to a step has to keep
        // its sum.
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerScriptFlagA);
        RUN(4);
        // The jump goes straight to the frame's close with v0 untouched, so the non-zero block
        // byte itself becomes the result. Neither button nor the burst counter is looked at in
        // that case.
        GOTO_IF(r[V0] != 0, 0x8010F7F4);
    NOT_TAKEN(0x8010F65C)
        r[V0] = LOAD8U(r[S0] + kPlayerFireBlock);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010F7F4);
    NOT_TAKEN(0x8010F668)
        RUN(1);
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010F690);
    NOT_TAKEN(0x8010F678)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerVariantDispatch, 0x8010F680);
    RESUME(0x8010F680)
        RUN(2);
        // A non-zero result of the variant action is returned as it is, past the pose call. Only a
        // zero result lets the frame go on to the other fire button.
        GOTO_IF(r[V0] != 0, 0x8010F7F4);
    NOT_TAKEN(0x8010F688)
        RUN(2);
        // With a variant selected the first button test is skipped, because that button's press
        // was already offered to the variant action. kPadFireA and the burst still work as usual.
        GOTO(0x8010F6D0);
    LABEL(0x8010F690)
        r[A1] = LOAD16U(r[S0] + kPlayerPadHeld);
        r[A2] = LOAD16U(r[S0] + kPlayerPadPressed);
        r[V0] = LOAD8U(r[S0] + kPlayerChargeButton);
        r[A3] = LOAD8U(r[S0] + kPlayerCharge);
        RUN(10);
        r[A1] &= kPadFireB;
        r[A2] &= kPadFireB;
        // The charge has one owner: a non-zero kPlayerChargeButton gives the counter to kPadFireB,
        // zero gives it to kPadFireA further down. The other button is called with charge 0, so
        // one counter is never passed to both calls.
        r[A3] = charge_for(r[V0] != 0, r[A3]);
        r[A0] = r[S0];
        CALL(kPlayerShotButton, 0x8010F6C8);
    RESUME(0x8010F6C8)
        RUN(2);
        // A shot from this button ends the tests for the frame: the second button is not asked and
        // the burst counter is not lowered. One call therefore takes at most one record through
        // the button routine.
        GOTO_IF(r[V0] != 0, 0x8010F7EC);
    LABEL(0x8010F6D0)
        r[A1] = LOAD16U(r[S0] + kPlayerPadHeld);
        r[A2] = LOAD16U(r[S0] + kPlayerPadPressed);
        r[V0] = LOAD8U(r[S0] + kPlayerChargeButton);
        r[A3] = LOAD8U(r[S0] + kPlayerCharge);
        RUN(10);
        r[A1] &= kPadFireA;
        r[A2] &= kPadFireA;
        r[A3] = charge_for(r[V0] == 0, r[A3]);
        r[A0] = r[S0];
        CALL(kPlayerShotButton, 0x8010F708);
    RESUME(0x8010F708)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010F7EC);
    NOT_TAKEN(0x8010F710)
        r[V0] = LOAD8U(r[S0] + kPlayerBurst);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010F750);
    NOT_TAKEN(0x8010F720)
        RUN(2);
        // The counter is lowered before it is tested, so the shots fall on the values after the
        // decrement: one when it arrives at kBurstSecond and the last when it goes from 1 to 0.
        // The next call then finds 0 above and leaves the burst alone.
        STORE8(r[S0] + kPlayerBurst, r[V0] - 1);
        r[V0] = LOAD8U(r[S0] + kPlayerBurst);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010F758);
    NOT_TAKEN(0x8010F73C)
        RUN(3);
        GOTO_IF(r[V0] == kBurstSecond, 0x8010F758);
    NOT_TAKEN(0x8010F748)
        RUN(2);
        r[V0] = 7;
        GOTO(0x8010F7F4);
    LABEL(0x8010F750)
        RUN(2);
        r[V0] = 0;
        GOTO(0x8010F7F4);
    LABEL(0x8010F758)
        RUN(1);
        r[V0] = LOAD8U(kShotLimitRaise);
        RUN(1);
        r[V1] = LOAD8U(kVariantLiveCounts);
        RUN(8);
        // The limit is tested again here because burst shots do not go through kPlayerShotButton.
        // The counter has already moved on, so a burst shot refused by the limit, or by a full
        // pool below, is dropped and not tried again on the next frame.
        GOTO_IF(r[V1] >= shot_limit(r[V0]), 0x8010F750);
    NOT_TAKEN(0x8010F788)
        RUN(2);
        CALL(kObjAllocP2, 0x8010F790);
    RESUME(0x8010F790)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010F750);
    NOT_TAKEN(0x8010F798)
        RUN(1);
        // The record moves to s1 at once, since v0 is reused for the ladder test and the copies,
        // and the facing call may come in between.
        r[S1] = r[V0];
        r[V0] = LOAD8U(r[S0] + kPlayerOnLadder);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010F7B0);
    NOT_TAKEN(0x8010F7A8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerFaceInput, 0x8010F7B0);
    RESUME(0x8010F7B0)
        RUN(1);
        STORE8(r[S1] + kObjInUse, 1);
        STORE8(r[S1] + kObjKind, kShotKindNormal);
        // The facing is read after the ladder branch, so that a shot fired from a ladder gets the
        // direction just refreshed by kPlayerFaceInput. Reading it before that call would send the
        // shot the old way.
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[S1] + kObjFlip, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S1] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S1] + kObjYPixel, r[V0]);
        RUN(2);
        r[V1] = LOAD8U(kVariantLiveCounts);
        RUN(2);
        // The count goes up once for each record filled, and only after the allocation succeeded.
        // Both limit tests read this byte, so a path that fills a record without raising it would
        // let more shots live than the limit allows.
        STORE8(kVariantLiveCounts, r[V1] + 1);
    LABEL(0x8010F7EC)
        RUN(2);
        // The three ways to a shot meet here: either button returning 1, or a burst shot just
        // written. The pose routine's return value becomes the result of the whole check.
        r[A0] = r[S0];
        CALL(kPlayerShotPose, 0x8010F7F4);
    RESUME(0x8010F7F4)
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}

// The writes of a normal projectile into s4 (its position and facing the player's), the
// live count raised.
#define NORMAL_SHOT_WRITES                                                                                     \
    RUN(1);                                                                                                    \
    STORE8(r[S4] + kObjInUse, 1);                                                                              \
    STORE8(r[S4] + kObjKind, kShotKindNormal);                                                                 \
    r[V0] = LOAD16U(r[S0] + kObjXPixel);                                                                       \
    STORE16(r[S4] + kObjXPixel, r[V0]);                                                                        \
    r[V0] = LOAD16U(r[S0] + kObjYPixel);                                                                       \
    STORE16(r[S4] + kObjYPixel, r[V0]);                                                                        \
    r[V0] = LOAD8U(r[S0] + kObjFlip);                                                                          \
    STORE8(r[S4] + kObjFlip, r[V0]);                                                                           \
    RUN(1);                                                                                                    \
    r[V1] = LOAD8U(kVariantLiveCounts);                                                                        \
    RUN(1);                                                                                                    \
    STORE8(kVariantLiveCounts, r[V1] + 1)

// A record of the second pool into s4 (returning to `taken`; a full pool returns 0), and on a
// ladder the facing refreshed from the input first; on at `write`.
#define TAKE_SHOT_RECORD(taken, ladder, face, write)                                                           \
    CALL(kObjAllocP2, taken);                                                                                  \
    RESUME(taken)                                                                                              \
        RUN(3);                                                                                                \
        r[S4] = r[V0];                                                                                         \
        GOTO_IF(r[V0] == 0, 0x8010FA98);                                                                       \
    NOT_TAKEN(ladder)                                                                                          \
        r[V0] = LOAD8U(r[S0] + kPlayerOnLadder);                                                               \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] == 0, write);                                                                            \
    NOT_TAKEN(face)                                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kPlayerFaceInput, write);                                                                         \
    RESUME(write)

// player_shot_button: s0 the player, s1 the button's held bits, s2 its new bits, s3 the
// charge, s4 the record taken. 1 after a record was taken, else 0.
GAME_ROUTINE(kPlayerShotButton, 175, not_taken(0x8010F860), not_taken(0x8010F86C), not_taken(0x8010F878),
             not_taken(0x8010F88C), 0x8010F894, not_taken(0x8010F8A0), not_taken(0x8010F8AC), 0x8010F8B4,
             not_taken(0x8010F8D4), not_taken(0x8010F8E8), not_taken(0x8010F8F4), label(0x8010F908), label(0x8010F91C),
             label(0x8010F934), label(0x8010F944), label(0x8010F96C), not_taken(0x8010F978), 0x8010F980,
             not_taken(0x8010F98C), not_taken(0x8010F998), 0x8010F9A0, not_taken(0x8010F9EC), label(0x8010F9F8),
             not_taken(0x8010FA0C), not_taken(0x8010FA1C), not_taken(0x8010FA2C), 0x8010FA34, not_taken(0x8010FA40),
             not_taken(0x8010FA4C), 0x8010FA54, label(0x8010FA98), label(0x8010FAA0), label(0x8010FAA4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 5);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        RUN(1);
        r[V0] = LOAD8U(kShotLimitRaise);
        RUN(1);
        r[V1] = LOAD8U(kVariantLiveCounts);
        RUN(6);
        // The limit comes before the choice of shot, so it holds back charged and automatic shots
        // as well as normal ones. The refusal writes nothing to the player record.
        GOTO_IF(r[V1] >= shot_limit(r[V0]), 0x8010FA98);
    NOT_TAKEN(0x8010F860)
        RUN(3);
        // The button's state picks the path: up leads to the charged shot, down leads to the
        // normal shot on a new press or else to the automatic fire. Only the low 16 bits count, as
        // the pad words are halfwords.
        GOTO_IF((r[S1] & 0xFFFF) != 0, 0x8010F96C);
    NOT_TAKEN(0x8010F86C)
        RUN(3);
        // No release edge is tested. A button that is up while its charge is still at least
        // kChargeShotLeast counts as released, and this routine does not clear the counter itself.
        GOTO_IF((r[S3] & 0xFF) < kChargeShotLeast, 0x8010FA98);
    NOT_TAKEN(0x8010F878)
        RUN(1);
        r[V0] = LOAD8U(kChargeLevel);
        RUN(3);
        // Charge level 3 has no charged shot on release; its full charge is spent by the automatic
        // fire further down while the button is held.
        GOTO_IF(r[V0] == 3, 0x8010FA98);
    NOT_TAKEN(0x8010F88C)
        RUN(2);
        TAKE_SHOT_RECORD(0x8010F894, 0x8010F8A0, 0x8010F8AC, 0x8010F8B4);
        // The position is the same for every kind of charged shot, so it is copied before the
        // branches. Each branch then sets the in-use byte and the kind, and they join again for
        // the facing and the live count.
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S4] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S4] + kObjYPixel, r[V0]);
        RUN(4);
        // The test is for equality: only a counter standing exactly at kChargeFull gives a full
        // shot, whose kind depends on the charge level. Any other charge that got this far gives
        // the plain charged kind with parameter 0, whatever the level.
        GOTO_IF((r[S3] & 0xFF) != kChargeFull, 0x8010F934);
    NOT_TAKEN(0x8010F8D4)
        RUN(1);
        r[V0] = LOAD8U(kChargeLevel);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x8010F908);
    NOT_TAKEN(0x8010F8E8)
        RUN(3);
        GOTO_IF(r[V0] == 2, 0x8010F91C);
    NOT_TAKEN(0x8010F8F4)
        RUN(1);
        // This is the full charge at a level other than 1 or 2; level 3 was turned away before the
        // record was taken. It shares its kind with the partly charged shot and differs from it by
        // parameter 1 instead of 0.
        STORE8(r[S4] + kObjInUse, 1);
        STORE8(r[S4] + kObjKind, kShotKindCharged);
        RUN(1);
        STORE8(r[S4] + kObjParam, 1);  // in the branch's delay slot
        GOTO(0x8010F944);
    LABEL(0x8010F908)
        RUN(1);
        STORE8(r[S4] + kObjInUse, 1);
        RUN(2);
        STORE8(r[S4] + kObjKind, kShotKindFullLevel1);  // in the branch's delay slot
        GOTO(0x8010F944);
    LABEL(0x8010F91C)
        RUN(1);
        STORE8(r[S4] + kObjInUse, 1);
        RUN(1);
        STORE8(r[S4] + kObjKind, kShotKindFullLevel2);
        RUN(1);
        STORE8(r[S4] + kObjParam, 0);  // in the branch's delay slot
        GOTO(0x8010F944);
    LABEL(0x8010F934)
        RUN(1);
        STORE8(r[S4] + kObjInUse, 1);
        STORE8(r[S4] + kObjKind, kShotKindCharged);
        STORE8(r[S4] + kObjParam, 0);
    LABEL(0x8010F944)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[S4] + kObjFlip, r[V0]);
        RUN(2);
        r[V1] = LOAD8U(kVariantLiveCounts);
        RUN(2);
        STORE8(kVariantLiveCounts, r[V1] + 1);
        RUN(2);
        GOTO(0x8010FAA0);
    LABEL(0x8010F96C)
        RUN(3);
        // Held without a new bit means the button was already down, which leaves only the
        // automatic fire to consider.
        GOTO_IF((r[S2] & 0xFFFF) == 0, 0x8010F9F8);
    NOT_TAKEN(0x8010F978)
        RUN(2);
        // A new press fires a normal shot at any charge level and without looking at s3. When the
        // pool is full the macro leaves through the 0 result before anything is written.
        TAKE_SHOT_RECORD(0x8010F980, 0x8010F98C, 0x8010F998, 0x8010F9A0);
        NORMAL_SHOT_WRITES;
        RUN(1);
        r[V0] = LOAD8U(kShotBurstEnable);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8010FAA0);
    NOT_TAKEN(0x8010F9EC)
        RUN(2);
        // The caller goes to the pose after this shot, so the countdown starts with its next call.
        // A further press that fires during a burst sets the counter afresh, and the burst starts
        // over.
        STORE8(r[S0] + kPlayerBurst, kBurstFrames);  // in the branch's delay slot
        GOTO(0x8010FAA0);
    LABEL(0x8010F9F8)
        RUN(1);
        r[V0] = LOAD8U(kChargeLevel);
        RUN(3);
        GOTO_IF(r[V0] != 3, 0x8010FA98);
    NOT_TAKEN(0x8010FA0C)
        r[V0] = LOAD8U(r[S0] + kPlayerCharge);
        RUN(3);
        GOTO_IF(r[V0] != kChargeFull, 0x8010FA98);
    NOT_TAKEN(0x8010FA1C)
        r[V0] = LOAD8U(r[S0] + kPlayerFrameCount);
        RUN(3);
        // Only frame counts divisible by 4 pass: with a count of 8 the shot is fired, with 9, 10
        // and 11 it is not, and 12 fires again. This spaces the automatic shots while the button
        // stays down.
        GOTO_IF((r[V0] & 3) != 0, 0x8010FA98);
    NOT_TAKEN(0x8010FA2C)
        RUN(2);
        TAKE_SHOT_RECORD(0x8010FA34, 0x8010FA40, 0x8010FA4C, 0x8010FA54);
        // The automatic shot is the same normal projectile as a pressed one, but it does not start
        // a burst.
        NORMAL_SHOT_WRITES;
        RUN(4);
        GOTO(0x8010FAA0);
    LABEL(0x8010FA98)
        RUN(2);
        // Every refusal ends here: limit reached, too little charge, level 3 on release, full
        // pool, or no automatic shot due. The caller takes 0 as leave to try the next source of a
        // shot.
        r[V0] = 0;
        GOTO(0x8010FAA4);
    LABEL(0x8010FAA0)
        RUN(1);
        r[V0] = 1;
    LABEL(0x8010FAA4)
        CLOSE_FRAME(40, 5);
    ROUTINE_END
}

// player_shot_pose: the standing pose (item, free move or state 0), the ladder pose (and the
// ladder hold state without a grapple), or the running animation's firing variant at its
// entry unless the lock already runs; then the lock for 12 frames. s0 the player.
GAME_ROUTINE(kPlayerShotPose, 49, not_taken(0x8011029C), not_taken(0x801102A8), not_taken(0x801102B4),
             not_taken(0x801102C0), 0x801102CC, not_taken(0x801102D8), label(0x801102E8), 0x801102F4,
             label(0x801102FC), not_taken(0x80110308), 0x80110320)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerItemFlag);
        RUN(2);
        // The order of the tests sets the priority: the item flag, free move and state 0 each
        // choose the standing pose before the ladder is considered.
        GOTO_IF(r[V0] != 0, 0x801102E8);
    NOT_TAKEN(0x8011029C)
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801102E8);
    NOT_TAKEN(0x801102A8)
        r[V0] = LOAD8U(r[S0] + kPlayerState);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801102E8);
    NOT_TAKEN(0x801102B4)
        r[V0] = LOAD8U(r[S0] + kPlayerOnLadder);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801102FC);
    NOT_TAKEN(0x801102C0)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kShotAnimLadder;
        CALL(kObjAnimSet, 0x801102CC);
    RESUME(0x801102CC)
        r[V0] = LOAD8U(r[S0] + kPlayerGrapple);
        RUN(2);
        // With the grapple byte set, the state and sub-state stay as they are and only the
        // animation and the lock change.
        GOTO_IF(r[V0] != 0, 0x80110320);
    NOT_TAKEN(0x801102D8)
        RUN(1);
        // The sub-state is cleared together with the state, because the old number belongs to the
        // state being left and would be read by the new one.
        STORE8(r[S0] + kPlayerState, kStateLadderHold);
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 0);  // in the branch's delay slot
        GOTO(0x80110320);
    LABEL(0x801102E8)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kShotAnimStanding;
        CALL(kObjAnimSet, 0x801102F4);
    RESUME(0x801102F4)
        RUN(2);
        GOTO(0x80110320);
    LABEL(0x801102FC)
        r[V0] = LOAD8U(r[S0] + kPlayerAnimLock);
        RUN(2);
        // While the lock runs the firing animation is already showing, so it is not set again. The
        // shot still renews the countdown below.
        GOTO_IF(r[V0] != 0, 0x80110320);
    NOT_TAKEN(0x80110308)
        r[V0] = LOAD8U(r[S0] + kPlayerAnimBase);
        r[A2] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(4);
        // The number is built from the stored base animation, not from the one now playing, so
        // repeated shots do not climb through the list. A base of 4 gives 5; the mask keeps the
        // sum in a byte, so 255 would give 0. The current frame parameter goes along in a2 to keep
        // the place in the movement.
        r[A1] = (r[V0] + 1) & 0xFF;
        r[A0] = r[S0];
        CALL(kObjAnimSetAt, 0x80110320);
    RESUME(0x80110320)
        RUN(1);
        // All paths meet here, so every shot writes the full countdown again. A second shot 5
        // frames after the first holds the pose for 12 frames from the second one, not for the 7
        // that were left.
        STORE8(r[S0] + kPlayerAnimLockCount, kShotLockFrames);
        RUN(1);
        STORE8(r[S0] + kPlayerAnimLock, 1);
        r[V0] = 1;
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
