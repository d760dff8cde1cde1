// Sweeps over the pools: every in-use record of a kind in one of the four pools of
// `pool_desc_table` freed, and one object tested against every record of the second pool
// that takes part (in use, no hit-lock), each overlap reported to the hit source update, as a
// repelled hit or with what the damage gave; and the test of two objects lying within given
// ranges of each other on both axes.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// obj_near: (A.x - B.x + rx) & 0xFFFF against 2 rx, then the same on y; both inclusive.
GAME_ROUTINE(kObjNear, 24, not_taken(0x8010945C), label(0x80109488))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kObjXPixel);
        r[V1] = LOAD16U(r[A1] + kObjXPixel);
        RUN(9);
        r[V0] = (r[V0] - r[V1] + r[A2]) & 0xFFFF;
        r[A2] = 2 * (r[A2] & 0xFFFF);
        GOTO_IF(signed_less(r[A2], r[V0]), 0x80109488);
    NOT_TAKEN(0x8010945C)
        r[V0] = LOAD16U(r[A0] + kObjYPixel);
        r[V1] = LOAD16U(r[A1] + kObjYPixel);
        RUN(9);
        r[V0] = (r[V0] - r[V1] + r[A3]) & 0xFFFF;
        r[V0] = signed_less(2 * (r[A3] & 0xFFFF), r[V0]) ? 0 : 1;
        RETURN();
    LABEL(0x80109488)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// pool_free_kind: pool n's first record (s0), count (s1) and record size (s2) from the table,
// the kind in s3; obj_free for each record in use of that kind, in address order. 40-byte
// frame: s0-s3 from +16, ra at +32.
GAME_ROUTINE(kPoolFreeKind, 46, label(0x80109714), not_taken(0x80109724), not_taken(0x80109734), 0x8010973C,
             label(0x8010974C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(12);
        r[V0] = r[A0] & 0xFF;
        r[S3] = r[A1] & 0xFF;
        r[S1] = LOAD8U(kPoolDescCounts + r[V0]);
        r[S0] = LOAD32(kPoolDescTable + 4 * r[V0]);
        r[S2] = LOAD8U(kPoolDescSizes + r[V0]);
        RUN(3);
        GOTO_IF(r[S1] == 0, 0x8010974C);
    LABEL(0x80109714)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010973C);
    NOT_TAKEN(0x80109724)
        r[V0] = LOAD8U(r[S0] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != r[S3], 0x8010973C);
    NOT_TAKEN(0x80109734)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8010973C);
    RESUME(0x8010973C)
        RUN(4);
        r[S1] -= 1;
        r[S0] += r[S2];
        GOTO_IF(r[S1] != 0, 0x80109714);
    LABEL(0x8010974C)
        r[V0] = 0;
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// A sweep's test of record R (s1) against A (s0): skipped to `next` when free or hit-locked,
// else hitbox_overlap called (to `back`), and `next` when it gives 0.
#define SWEEP_TEST(loop, lock, call, back, next)                                                               \
    LABEL(loop)                                                                                                \
        r[V0] = LOAD8U(r[S1] + kObjInUse);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, next);                                                                             \
    NOT_TAKEN(lock)                                                                                            \
        r[V0] = LOAD8U(r[S1] + kObjHitLock);                                                                   \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, next);                                                                             \
    NOT_TAKEN(call)                                                                                            \
        RUN(3);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        r[A1] = r[S1];                                                                                         \
        CALL(kHitboxOverlap, back);                                                                            \
    RESUME(back)                                                                                               \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] == 0, next)

// The step to the next record of the second pool, back to `loop` while below its end.
#define SWEEP_NEXT(next, loop)                                                                                 \
    RESUME(next)                                                                                               \
        RUN(4);                                                                                                \
        r[S1] += kPoolP2.record_bytes;                                                                         \
        GOTO_IF(r[S1] < r[S2], loop)

// p2_hit_sweep_repel: every second-pool record R taking part whose hitbox overlaps A's is
// reported as repelled. 32-byte frame: s0 A, s1 R, s2 the pool's end from +16, ra at +28.
GAME_ROUTINE(kP2HitSweepRepel, 38, label(0x80109794), not_taken(0x801097A4), not_taken(0x801097B4), 0x801097C0,
             not_taken(0x801097C8), 0x801097D8, not_taken(0x801097E8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(5);
        r[S0] = r[A0];
        r[S1] = kPoolP2.base;
        r[S2] = kPoolP2.end();
    SWEEP_TEST(0x80109794, 0x801097A4, 0x801097B4, 0x801097C0, 0x801097D8);
    NOT_TAKEN(0x801097C8)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = kHitRepelled;
        CALL(kHitSourceUpdate, 0x801097D8);
    SWEEP_NEXT(0x801097D8, 0x80109794);
    NOT_TAKEN(0x801097E8)
        r[V0] = 0;
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// p2_hit_sweep: as the repelling sweep, but a record of kind 5 is reported repelled and any
// other goes through the damage of its attack kind (+68), reported with that result when it is
// not 0; 3 when anything overlapped. 40-byte frame: s0 A, s1 R, s2 the end, s3 the result
// from +16, ra at +32.
GAME_ROUTINE(kP2HitSweep, 57, label(0x80109830), not_taken(0x80109840), not_taken(0x80109850), 0x8010985C,
             not_taken(0x80109864), not_taken(0x80109878), 0x80109888, label(0x80109890), 0x801098A0,
             not_taken(0x801098AC), 0x801098B8, not_taken(0x801098C8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(5);
        r[S0] = r[A0];
        r[S3] = 0;
        r[S1] = kPoolP2.base;
        r[S2] = kPoolP2.end();
    SWEEP_TEST(0x80109830, 0x80109840, 0x80109850, 0x8010985C, 0x801098B8);
    NOT_TAKEN(0x80109864)
        RUN(1);
        r[S3] = kHitRepelled;
        r[V0] = LOAD8U(r[S1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != kKindRepelling, 0x80109890);
    NOT_TAKEN(0x80109878)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = kHitRepelled;
        CALL(kHitSourceUpdate, 0x80109888);
    RESUME(0x80109888)
        RUN(2);
        GOTO(0x801098B8);
    LABEL(0x80109890)
        r[A1] = LOAD8U(r[S1] + kObjDamageClass);
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjApplyDamage, 0x801098A0);
    RESUME(0x801098A0)
        RUN(3);
        r[V0] &= 0xFF;
        r[A2] = r[V0];
        GOTO_IF(r[V0] == 0, 0x801098B8);
    NOT_TAKEN(0x801098AC)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kHitSourceUpdate, 0x801098B8);
    SWEEP_NEXT(0x801098B8, 0x80109830);
    NOT_TAKEN(0x801098C8)
        r[V0] = r[S3];
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}
