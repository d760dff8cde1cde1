// The lock-on markers of variant 8: the six-slot table of markers and their targets, its
// per-frame recount (stale slots emptied), the spawn of a marker at the nearest target while
// the charge allows one more, the launch of one projectile per filed marker (the gauge pays
// once), and the release of all markers with its wrapper.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kLockonCharge = 30, kChargePerMarker = 10;

constexpr u32 marker_slot(u32 i)
{
    return kLockonMarkers + 4 * i;
}
constexpr u32 target_slot(u32 i)
{
    return kLockonTargets + 4 * i;
}

// The markers a charge c (30 or more) allows: one per ten units above 30, six at most.
constexpr u32 marker_limit(u32 c)
{
    const u32 n = (c - kLockonCharge) / kChargePerMarker;
    return n > kLockonSlots ? kLockonSlots : n;
}

// The gauge after a launch: g less twice the cost, 0 where the 16-bit result is negative.
constexpr u32 gauge_after(u32 g, u32 cost)
{
    return (g - 2 * cost) & 0xFFFF;
}

} // namespace

// player_lockon_recount: a2 the slot, a1 the count. A slot whose marker is no longer in use or
// no longer a marker is emptied with its target.
GAME_ROUTINE(kPlayerLockonRecount, 35, label(0x801113D0), not_taken(0x801113DC), not_taken(0x801113E8),
             not_taken(0x801113F8), label(0x80111400), label(0x80111408), not_taken(0x80111418))
{
    ROUTINE_BEGIN
        RUN(10);
        r[A1] = 0;
        r[A2] = 0;
    LABEL(0x801113D0)
        r[V0] = LOAD32(marker_slot(r[A2]));
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111408);
    NOT_TAKEN(0x801113DC)
        r[V1] = LOAD8U(r[V0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80111400);
    NOT_TAKEN(0x801113E8)
        r[V1] = LOAD8U(r[V0] + kObjKind);
        RUN(3);
        GOTO_IF(r[V1] != kLockonMarkerKind, 0x80111400);
    NOT_TAKEN(0x801113F8)
        RUN(2);
        r[A1] += 1;
        GOTO(0x80111408);
    LABEL(0x80111400)
        STORE32(marker_slot(r[A2]), 0);
        STORE32(target_slot(r[A2]), 0);
    LABEL(0x80111408)
        RUN(4);
        r[A2] += 1;
        GOTO_IF(r[A2] < kLockonSlots, 0x801113D0);
    NOT_TAKEN(0x80111418)
        RUN(6);
        STORE8(kLockonCount, r[A1]);
        RETURN();
    ROUTINE_END
}

// player_lockon_reset: player_lockon_free_all with a0 = the player record. 24-byte frame.
GAME_ROUTINE(kPlayerLockonReset, 10, 0x8011144C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(4);
        r[A0] = kPlayerRecord;
        CALL(kPlayerLockonFreeAll, 0x8011144C);
    RESUME(0x8011144C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_lockon_free_all: a0 not used. 24-byte frame, s0 the slot. Every filed marker freed
// and its target's lock count lowered while the target is in use; the slots stay filled until
// the next recount empties them.
GAME_ROUTINE(kPlayerLockonFreeAll, 45, label(0x8011148C), not_taken(0x80111498), 0x801114A0, not_taken(0x801114B4),
             label(0x801114C4), not_taken(0x801114D4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(9);
        r[S0] = 0;
    LABEL(0x8011148C)
        r[A0] = LOAD32(marker_slot(r[S0]));
        RUN(2);
        GOTO_IF(r[A0] == 0, 0x801114C4);
    NOT_TAKEN(0x80111498)
        RUN(2);
        CALL(kObjFree, 0x801114A0);
    RESUME(0x801114A0)
        r[V1] = LOAD32(target_slot(r[S0]));
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801114C4);
    NOT_TAKEN(0x801114B4)
        r[V0] = LOAD8U(r[V1] + kObjTargetCount);
        RUN(2);
        STORE8(r[V1] + kObjTargetCount, (r[V0] - 1) & 0xFF);
    LABEL(0x801114C4)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] < kLockonSlots, 0x8011148C);
    NOT_TAKEN(0x801114D4)
        RUN(9);
        STORE8(kLockonCount, 0);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_lockon_spawn: a0 = player. 32-byte frame, s0 the player, s1 the target. A new marker is
// filed in the first empty slot; the search stops after the sixth, so while the count lags
// behind a full table the marker lives on outside it (its own behaviour still ends it).
GAME_ROUTINE(kPlayerLockonSpawn, 82, not_taken(0x80111530), not_taken(0x8011159C), 0x801115AC, not_taken(0x801115B4),
             0x801115BC, not_taken(0x801115C4), label(0x80111618), not_taken(0x80111624), label(0x80111630),
             label(0x80111640))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        r[V0] = LOAD8U(r[A0] + kPlayerCharge);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[V0] < kLockonCharge, 0x80111640);
    NOT_TAKEN(0x80111530)
        RUN(24);
        r[V1] = marker_limit(r[V0]);
        r[V0] = LOAD8U(kLockonCount);
        RUN(2);
        GOTO_IF(r[V0] >= r[V1], 0x80111640);
    NOT_TAKEN(0x8011159C)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        CALL(kNearestTarget, 0x801115AC);
    RESUME(0x801115AC)
        RUN(2);
        r[S1] = r[V0];
        GOTO_IF(r[V0] == 0, 0x80111640);
    NOT_TAKEN(0x801115B4)
        RUN(2);
        CALL(kObjAllocP3, 0x801115BC);
    RESUME(0x801115BC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111640);
    NOT_TAKEN(0x801115C4)
        r[V1] = LOAD8U(kLockonCount);
        RUN(1);
        STORE8(kLockonCount, r[V1] + 1);
        r[V1] = LOAD8U(r[S1] + kObjTargetCount);
        RUN(1);
        STORE8(r[S1] + kObjTargetCount, r[V1] + 1);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kLockonMarkerKind);
        STORE32(r[V0] + 28, r[S1]);
        STORE32(r[V0] + 32, 0);
        RUN(9);
        r[A2] = 0;
    LABEL(0x80111618)
        r[V1] = LOAD32(marker_slot(r[A2]));
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80111630);
    NOT_TAKEN(0x80111624)
        STORE32(marker_slot(r[A2]), r[V0]);
        RUN(1);
        STORE32(target_slot(r[A2]), r[S1]);
        GOTO(0x80111640);
    LABEL(0x80111630)
        RUN(4);
        r[A2] += 1;
        GOTO_IF(r[A2] < kLockonSlots, 0x80111618);
    LABEL(0x80111640)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// player_lockon_fire: a0 = player; v0 = 1 when a projectile left. 32-byte frame, s0 the player,
// s1 the slot, s2 the projectiles launched. A slot for which the second pool has no record
// keeps its marker; the gauge of variant 8 pays twice the variant's cost once, never below 0.
GAME_ROUTINE(kPlayerLockonFire, 88, label(0x80111678), not_taken(0x80111684), 0x8011168C, not_taken(0x80111694),
             label(0x801116F8), not_taken(0x80111708), not_taken(0x80111710), not_taken(0x80111784), label(0x80111788),
             0x80111790, label(0x80111798), label(0x8011179C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = 0;
        r[S2] = 0;
    LABEL(0x80111678)
        r[V0] = LOAD32(marker_slot(r[S1]));
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801116F8);
    NOT_TAKEN(0x80111684)
        RUN(2);
        CALL(kObjAllocP2, 0x8011168C);
    RESUME(0x8011168C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801116F8);
    NOT_TAKEN(0x80111694)
        r[V1] = LOAD8U(kLockonLiveCount);
        RUN(1);
        STORE8(kLockonLiveCount, r[V1] + 1);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kLockonShotKind);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[V0] + kObjFlip, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        r[V1] = LOAD32(target_slot(r[S1]));
        RUN(1);
        STORE32(r[V0] + 56, r[V1]);
        RUN(1);
        r[S2] += 1;
        r[V1] = LOAD32(marker_slot(r[S1]));
        RUN(1);
        STORE32(r[V1] + 32, r[V0]);
        STORE32(marker_slot(r[S1]), 0);
        STORE32(target_slot(r[S1]), 0);
    LABEL(0x801116F8)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(r[S1] < kLockonSlots, 0x80111678);
    NOT_TAKEN(0x80111708)
        RUN(2);
        GOTO_IF((r[S2] & 0xFF) == 0, 0x80111798);
    NOT_TAKEN(0x80111710)
        r[V0] = LOAD32(kVariantCostTablePtr);
        RUN(1);
        r[V1] = LOAD16S(r[V0] + kVariant8CostOffset);
        r[V0] = LOAD16U(kVariant8Gauge);
        RUN(21);
        STORE16(kVariant8Gauge, gauge_after(r[V0], r[V1]));
        r[V0] = LOAD16U(kVariant8Gauge);
        RUN(2);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x80111788);
    NOT_TAKEN(0x80111784)
        STORE16(kVariant8Gauge, 0);
    LABEL(0x80111788)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerShotPose, 0x80111790);
    RESUME(0x80111790)
        RUN(2);
        r[V0] = 1;
        GOTO(0x8011179C);
    LABEL(0x80111798)
        RUN(1);
        r[V0] = 0;
    LABEL(0x8011179C)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
