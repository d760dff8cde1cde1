// The variant actions of fire button 0x10: the dispatch through the ten-entry handler table by
// the selected variant (and variant 8's release, which launches the lock-on markers), the
// handlers (a projectile of the variant's kind with or without a live limit, the single
// projectile whose second press strikes, the grapple line, the action and the state-22 move),
// the projectile spawn, and the gauge each action pays its cost from.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 gauge_of(u32 variant)
{
    return kVariantRecords + kVariantRecordBytes * variant + kVariantGauge;
}

// What a payment leaves: the difference to 16 bits, 0 when its bit 15 is set.
constexpr u32 paid(u32 gauge, u32 cost)
{
    const u32 left = (gauge - cost) & 0xFFFF;
    return (left & 0x8000) != 0 ? 0 : left;
}

constexpr u32 kHandledVariants = 10;  // entries of `variant_handlers`
constexpr u8 kKindGrappleLine = 11, kKindAction = 10;

constexpr u8 kRecordHeld = 0x80;      // in use, kept by its behaviour

} // namespace

// The gauge of variant `v` (a register) in `gauge` (a register) paid with the variant's cost
// from the table `variant_cost_table_ptr` names.
#define PAY_GAUGE(v, gauge)                                                                                    \
    RUN(1);                                                                                                    \
    r[T1] = LOAD32(kVariantCostTablePtr);                                                                      \
    RUN(1);                                                                                                    \
    r[T2] = LOAD16U(r[T1] + 2 * r[v]);                                                                         \
    RUN(3);                                                                                                    \
    STORE16(gauge_of(r[v]), paid(r[gauge], r[T2]))

// The gauge paid, then a record of the second pool into s1 (returning to `taken`); a full pool
// goes on at `none` with the gauge paid.
#define PAY_AND_TAKE(taken, none)                                                                              \
    PAY_GAUGE(V1, V0);                                                                                         \
    RUN(2);                                                                                                    \
    CALL(kObjAllocP2, taken);                                                                                  \
    RESUME(taken)                                                                                              \
        RUN(3);                                                                                                \
        r[S1] = r[V0];                                                                                         \
        GOTO_IF(r[V0] == 0, none)

// The selected variant into v1 and its gauge (signed) into v0.
#define LOAD_VARIANT_GAUGE                                                                                     \
    RUN(1);                                                                                                    \
    r[V1] = LOAD8U(kSelectedVariant);                                                                          \
    RUN(2);                                                                                                    \
    r[V0] = LOAD16S(gauge_of(r[V1]))

// player_variant_dispatch: s0 the player. A variant past the handler table acts like variant
// 0: the table holds ten entries and a selection of 10-15 has no handler.
GAME_ROUTINE(kPlayerVariantDispatch, 57, not_taken(0x8010FB10), not_taken(0x8010FB20), 0x8010FB48, label(0x8010FB5C),
             not_taken(0x8010FB68), not_taken(0x8010FB7C), not_taken(0x8010FB8C), 0x8010FB94, label(0x8010FBA0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        LOAD_VARIANT_GAUGE;
        RUN(2);
        r[A1] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(4);
        GOTO_IF((r[A1] & kPadFireB) == 0, 0x8010FB5C);
    NOT_TAKEN(0x8010FB10)
        RUN(4);
        GOTO_IF(r[V1] >= kHandledVariants, 0x8010FBA0);
    NOT_TAKEN(0x8010FB20)
        RUN(5);
        r[T0] = LOAD32(kVariantHandlers + 4 * r[V1]);
        RUN(4);
        r[A1] = r[V0] != 0 ? 1 : 0;
        r[A0] = r[S0];
        CALL(r[T0], 0x8010FB48);
    RESUME(0x8010FB48)
        CLOSE_FRAME(24, 1);
    LABEL(0x8010FB5C)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FBA0);
    NOT_TAKEN(0x8010FB68)
        r[A1] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(4);
        GOTO_IF((r[A1] & kPadFireB) != 0, 0x8010FBA0);
    NOT_TAKEN(0x8010FB7C)
        RUN(4);
        GOTO_IF(r[V1] != 8, 0x8010FBA0);
    NOT_TAKEN(0x8010FB8C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerLockonFire, 0x8010FB94);
    RESUME(0x8010FB94)
        RUN(3);
        GOTO(0x8010FB48);
    LABEL(0x8010FBA0)
        RUN(3);
        r[V0] = 0;
        GOTO(0x8010FB48);
    ROUTINE_END
}

// player_variant_none.
GAME_ROUTINE(kPlayerVariantNone, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// player_variant_single: one projectile at a time; a press while it lives, on the ground or in
// free move, starts the strike. s0 the player; a1 the live count of variant 1.
GAME_ROUTINE(kPlayerVariantSingle, 44, not_taken(0x8010FBF4), not_taken(0x8010FBFC), 0x8010FC04, 0x8010FC0C,
             label(0x8010FC18), label(0x8010FC20), not_taken(0x8010FC30), label(0x8010FC3C), label(0x8010FC4C),
             label(0x8010FC50))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        LOAD_VARIANT_GAUGE;
        RUN(1);
        r[A1] = LOAD8U(kVariantLiveCounts + 1);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FC18);
    NOT_TAKEN(0x8010FBF4)
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x8010FC20);
    NOT_TAKEN(0x8010FBFC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerVariantSpawn, 0x8010FC04);
    RESUME(0x8010FC04)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerShotPose, 0x8010FC0C);
    RESUME(0x8010FC0C)
        RUN(3);
        r[V0] = 1;
        GOTO(0x8010FC50);
    LABEL(0x8010FC18)
        RUN(2);
        GOTO_IF(r[A1] == 0, 0x8010FC4C);
    LABEL(0x8010FC20)
        r[V0] = LOAD8U(r[S0] + kPlayerAirborne);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FC3C);
    NOT_TAKEN(0x8010FC30)
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010FC4C);
    LABEL(0x8010FC3C)
        RUN(2);
        STORE8(r[S0] + kPlayerState, kStateStrike);
        STORE8(r[S0] + kPlayerSubState, 0);
    LABEL(0x8010FC4C)
        RUN(1);
        r[V0] = 0;
    LABEL(0x8010FC50)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_variant_counted: a projectile while the variant's live count is below its limit.
GAME_ROUTINE(kPlayerVariantCounted, 34, not_taken(0x8010FC9C), not_taken(0x8010FCBC), 0x8010FCC4, 0x8010FCCC,
             label(0x8010FCD4), label(0x8010FCD8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        LOAD_VARIANT_GAUGE;
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FCD4);
    NOT_TAKEN(0x8010FC9C)
        RUN(1);
        r[A1] = LOAD8U(kVariantLiveCounts + r[V1]);
        RUN(1);
        r[A2] = LOAD8U(kVariantLiveLimits + r[V1]);
        RUN(4);
        GOTO_IF(r[A1] >= r[A2], 0x8010FCD4);
    NOT_TAKEN(0x8010FCBC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerVariantSpawn, 0x8010FCC4);
    RESUME(0x8010FCC4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerShotPose, 0x8010FCCC);
    RESUME(0x8010FCCC)
        RUN(2);
        r[V0] = 1;
        GOTO(0x8010FCD8);
    LABEL(0x8010FCD4)
        RUN(1);
        r[V0] = 0;
    LABEL(0x8010FCD8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_variant_grapple: the cost paid, the line's record (kind 11), then the grapple state's
// sub-state by where the player is, the pose, state 21. s0 the player, s1 the record.
GAME_ROUTINE(kPlayerVariantGrapple, 106, not_taken(0x8010FD20), 0x8010FD48, not_taken(0x8010FD54),
             not_taken(0x8010FD90), not_taken(0x8010FDA0), not_taken(0x8010FDB0), label(0x8010FDC4), label(0x8010FDD0),
             0x8010FDD8, label(0x8010FDE4), not_taken(0x8010FDF8), label(0x8010FE04), not_taken(0x8010FE10),
             label(0x8010FE1C), not_taken(0x8010FE38), 0x8010FE4C, label(0x8010FE50), 0x8010FE58, label(0x8010FE78),
             label(0x8010FE7C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(1);
        r[S0] = r[A0];
        LOAD_VARIANT_GAUGE;
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FE78);
    NOT_TAKEN(0x8010FD20)
        PAY_AND_TAKE(0x8010FD48, 0x8010FE78);
    NOT_TAKEN(0x8010FD54)
        RUN(1);
        STORE8(r[S1] + kObjInUse, kRecordHeld);
        RUN(1);
        STORE8(r[S1] + kObjKind, kKindGrappleLine);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S1] + kObjXPixel, r[V0]);
        RUN(1);
        STORE8(r[S1] + kObjHitLock, 1);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S1] + kObjYPixel, r[V0]);
        STORE8(r[S0] + kPlayerGrapple, 1);
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010FDC4);
    NOT_TAKEN(0x8010FD90)
        r[V0] = LOAD8U(r[S0] + kPlayerOnLadder);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010FDD0);
    NOT_TAKEN(0x8010FDA0)
        r[V0] = LOAD8U(r[S0] + kPlayerAirborne);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010FDE4);
    NOT_TAKEN(0x8010FDB0)
        RUN(1);
        STORE8(r[S0] + kPlayerAnimBase, 2);
        STORE8(r[S0] + kPlayerState, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 0);  // in the branch's delay slot
        GOTO(0x8010FE50);
    LABEL(0x8010FDC4)
        RUN(2);
        STORE8(r[S0] + kPlayerSubState, 4);  // in the branch's delay slot
        GOTO(0x8010FE50);
    LABEL(0x8010FDD0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerFaceInput, 0x8010FDD8);
    RESUME(0x8010FDD8)
        RUN(2);
        STORE8(r[S0] + kPlayerSubState, 3);  // in the branch's delay slot
        GOTO(0x8010FE50);
    LABEL(0x8010FDE4)
        r[V0] = LOAD8U(r[S0] + kPlayerState);
        RUN(4);
        GOTO_IF(r[V0] != kStateSwim, 0x8010FE04);
    NOT_TAKEN(0x8010FDF8)
        RUN(2);
        STORE8(r[S0] + kPlayerSubState, 6);  // in the branch's delay slot
        GOTO(0x8010FE50);
    LABEL(0x8010FE04)
        RUN(3);
        GOTO_IF(r[V0] != kStateJump, 0x8010FE1C);
    NOT_TAKEN(0x8010FE10)
        RUN(2);
        STORE8(r[S0] + kPlayerSubState, 1);  // in the branch's delay slot
        GOTO(0x8010FE50);
    LABEL(0x8010FE1C)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 2);
        r[V0] = LOAD8U(r[S0] + kPlayerAnimBase);
        RUN(4);
        GOTO_IF(r[V0] != 4, 0x8010FE50);
    NOT_TAKEN(0x8010FE38)
        RUN(1);
        STORE8(r[S0] + kPlayerAnimBase, 6);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 6;
        CALL(kObjAnimSet, 0x8010FE4C);
    RESUME(0x8010FE4C)
        STORE8(r[S0] + kPlayerAnimLock, 0);
    LABEL(0x8010FE50)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerShotPose, 0x8010FE58);
    RESUME(0x8010FE58)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateGrapple);
        STORE8(r[S0] + kPlayerAnimLock, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerActionStarted, 1);
        RUN(2);
        r[V0] = 1;
        GOTO(0x8010FE7C);
    LABEL(0x8010FE78)
        RUN(1);
        r[V0] = 0;
    LABEL(0x8010FE7C)
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}

// player_variant_action: the cost paid, the action's record (kind 10), state 20 with its
// sub-state and animation by where the player is. s0 the player, s1 the record, a1 the
// animation.
GAME_ROUTINE(kPlayerVariantAction, 96, not_taken(0x8010FED0), 0x8010FEF8, not_taken(0x8010FF04), not_taken(0x8010FF58),
             label(0x8010FF64), not_taken(0x8010FF74), 0x8010FF7C, label(0x8010FF90), not_taken(0x8010FFA0),
             label(0x8010FFB4), label(0x8010FFD0), 0x8010FFD8, label(0x8010FFF8), label(0x8010FFFC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(3);
        r[S0] = r[A0];
        LOAD_VARIANT_GAUGE;
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FFF8);
    NOT_TAKEN(0x8010FED0)
        PAY_AND_TAKE(0x8010FEF8, 0x8010FFF8);
    NOT_TAKEN(0x8010FF04)
        RUN(1);
        STORE8(r[S1] + kObjInUse, kRecordHeld);
        RUN(1);
        STORE8(r[S1] + kObjKind, kKindAction);
        RUN(1);
        STORE8(r[S1] + kObjHitLock, 1);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S1] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S1] + kObjYPixel, r[V0]);
        RUN(2);
        STORE8(r[S0] + kPlayerState, kStateAction);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerActionBusy, 1);
        STORE8(r[S0] + kPlayerAnimLock, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerAirborne);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010FF64);
    NOT_TAKEN(0x8010FF58)
        RUN(2);
        r[A1] = 41;
        STORE8(r[S0] + kPlayerSubState, 0);  // in the branch's delay slot
        GOTO(0x8010FFD0);
    LABEL(0x8010FF64)
        r[V0] = LOAD8U(r[S0] + kPlayerOnLadder);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FF90);
    NOT_TAKEN(0x8010FF74)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerFaceInput, 0x8010FF7C);
    RESUME(0x8010FF7C)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 3);
        RUN(3);
        r[A1] = 39;
        GOTO(0x8010FFD0);
    LABEL(0x8010FF90)
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010FFB4);
    NOT_TAKEN(0x8010FFA0)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 4);
        RUN(3);
        r[A1] = 41;
        GOTO(0x8010FFD0);
    LABEL(0x8010FFB4)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(5);
        r[A1] = 37;
        STORE8(r[S0] + kPlayerSubState, static_cast<i32>(r[V0]) > 0 ? 1 : 2);
    LABEL(0x8010FFD0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8010FFD8);
    RESUME(0x8010FFD8)
        RUN(1);
        STORE8(r[S0] + kPlayerActionStarted, 1);
        STORE8(r[S0] + kPlayerAnimLockCount, 0);
        STORE8(r[S0] + kPlayerAnimLock, 0);
        RUN(4);
        r[V0] = 1;
        GOTO(0x8010FFFC);
    LABEL(0x8010FFF8)
        RUN(1);
        r[V0] = 0;
    LABEL(0x8010FFFC)
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}

// player_variant_plain and its unused copy: a projectile without a live limit.
#define PLAIN_VARIANT(spawn, spawned, posed, zero, ret)                                                        \
    ROUTINE_BEGIN                                                                                              \
        OPEN_FRAME(24, 1);                                                                                     \
        RUN(1);                                                                                                \
        r[S0] = r[A0];                                                                                         \
        LOAD_VARIANT_GAUGE;                                                                                    \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, zero);                                                                             \
    NOT_TAKEN(spawn)                                                                                           \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kPlayerVariantSpawn, spawned);                                                                    \
    RESUME(spawned)                                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kPlayerShotPose, posed);                                                                          \
    RESUME(posed)                                                                                              \
        RUN(2);                                                                                                \
        r[V0] = 1;                                                                                             \
        GOTO(ret);                                                                                             \
    LABEL(zero)                                                                                                \
        RUN(1);                                                                                                \
        r[V0] = 0;                                                                                             \
    LABEL(ret)                                                                                                 \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END

GAME_ROUTINE(kPlayerVariantPlain, 24, not_taken(0x80110044), 0x8011004C, 0x80110054, label(0x8011005C),
             label(0x80110060))
{
    PLAIN_VARIANT(0x80110044, 0x8011004C, 0x80110054, 0x8011005C, 0x80110060)
}

GAME_ROUTINE(kPlayerVariantPlainCopy, 24, not_taken(0x801100A4), 0x801100AC, 0x801100B4, label(0x801100BC),
             label(0x801100C0))
{
    PLAIN_VARIANT(0x801100A4, 0x801100AC, 0x801100B4, 0x801100BC, 0x801100C0)
}

// player_variant_state22: the variant, its record's offset (t0) and its gauge loaded, then on
// into its continuation.
GAME_ROUTINE(kPlayerVariantState22, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD8U(kSelectedVariant);
        RUN(2);
        r[T0] = kVariantRecordBytes * r[V1];
        RUN(1);
        r[V0] = LOAD16S(kVariantRecords + r[T0] + kVariantGauge);
        RUN(1);
        FALL_THROUGH(kPlayerVariantState22Tail);
    ROUTINE_END
}

// The continuation: with a gauge, the cost paid and state 22 started.
GAME_ROUTINE(kPlayerVariantState22Tail, 30, not_taken(0x80110100), label(0x8011015C))
{
    ROUTINE_BEGIN
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8011015C);
    NOT_TAKEN(0x80110100)
        PAY_GAUGE(V1, V0);
        RUN(4);
        STORE8(r[A0] + kPlayerState, kStateVolley);
        STORE8(r[A0] + kPlayerSubState, 0);
        RUN(3);
        STORE8(r[A0] + kPlayerProtectScript, 1);
        STORE8(r[A0] + kPlayerActionStarted, 1);
        RUN(4);
        r[V0] = 1;
        RETURN();
    LABEL(0x8011015C)
        RUN(3);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// player_variant_spawn: a second-pool record of the selected variant's kind at the player's
// position and facing (the facing refreshed first on a ladder), the variant's live count
// raised and its gauge paid; the record or 0. s0 the player, s1 the record.
GAME_ROUTINE(kPlayerVariantSpawn, 70, 0x80110188, not_taken(0x80110194), not_taken(0x801101A4), 0x801101AC,
             label(0x8011025C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(4);
        r[S0] = r[A0];
        CALL(kObjAllocP2, 0x80110188);
    RESUME(0x80110188)
        RUN(3);
        r[S1] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8011025C);
    NOT_TAKEN(0x80110194)
        r[V0] = LOAD8U(r[S0] + kPlayerOnLadder);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801101AC);
    NOT_TAKEN(0x801101A4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerFaceInput, 0x801101AC);
    RESUME(0x801101AC)
        RUN(1);
        STORE8(r[S1] + kObjInUse, 1);
        RUN(1);
        r[V1] = LOAD8U(kSelectedVariant);
        STORE8(r[S1] + kObjParam, 0);
        RUN(5);
        r[V0] = LOAD8U(kVariantKinds + r[V1]);
        STORE8(r[S1] + kObjKind, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[S1] + kObjFlip, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S1] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S1] + kObjYPixel, r[V0]);
        RUN(4);
        r[A0] = LOAD8U(kVariantLiveCounts + r[V1]);
        RUN(3);
        STORE8(kVariantLiveCounts + r[V1], r[A0] + 1);
        RUN(5);
        r[T3] = LOAD16S(gauge_of(r[V1]));
        RUN(3);
        PAY_GAUGE(V1, T3);
    LABEL(0x8011025C)
        RUN(3);
        r[V0] = r[S1];
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}
