// The object pools: the ten first-free allocators, the three releases (one of them telling
// the record's spawn entry whether it may spawn again) and the spawn scan's call of a
// record-supplying routine through `spawn_alloc_table`. An allocator does not mark what it
// hands out: its caller writes `in_use`, so two calls with no write between them return the
// same record.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// A first-free search over `pool` from `from` (the base, or the caller's record in a0): p in
// v1, the end in a1, 0 at once when p is not below the end. The found record gets `CLEAR`
// (the pool's allocation field, or nothing) before it is returned; a taken record sends the
// search on to the next.
#define FIRST_FREE(entry, length, entry_run, from, pool, loop, found, next, none, found_run, CLEAR)               \
    GAME_ROUTINE(entry, length, label(loop), not_taken(found), label(next), label(none))                       \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(entry_run);                                                                                    \
            r[V1] = from;                                                                                      \
            r[A1] = (pool).end();                                                                              \
            GOTO_IF(!(r[V1] < r[A1]), none);                                                                   \
        LABEL(loop)                                                                                            \
            r[V0] = LOAD8U(r[V1] + kObjInUse);                                                                 \
            RUN(3);                                                                                            \
            GOTO_IF(r[V0] != 0, next);                                                                         \
        NOT_TAKEN(found)                                                                                       \
            CLEAR();                                                                                           \
            RUN(found_run);                                                                                    \
            r[V0] = r[V1];                                                                                     \
            RETURN();                                                                                          \
        LABEL(next)                                                                                            \
            RUN(4);                                                                                            \
            r[V1] += (pool).record_bytes;                                                                      \
            GOTO_IF(r[V1] < r[A1], loop);                                                                      \
        LABEL(none)                                                                                            \
            RUN(2);                                                                                            \
            r[V0] = 0;                                                                                         \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

// What the main pool clears on allocation: the target count; the second pool: the probe box.
#define CLEAR_TARGET_COUNT() STORE8(r[V1] + kObjTargetCount, 0)
#define CLEAR_PROBE_BOX() STORE32(r[V1] + kObjProbeBox, 0)
#define CLEAR_NOTHING() RUN(1)

FIRST_FREE(kObjAlloc, 18, 5, kPoolMain.base, kPoolMain, 0x801055B0, 0x801055C0, 0x801055CC, 0x801055DC, 2,
           CLEAR_TARGET_COUNT)
FIRST_FREE(kObjAllocAfter, 17, 4, r[A0], kPoolMain, 0x801055F4, 0x80105604, 0x80105610, 0x80105620, 2,
           CLEAR_TARGET_COUNT)
FIRST_FREE(kObjAllocP2, 18, 5, kPoolP2.base, kPoolP2, 0x8010563C, 0x8010564C, 0x80105658, 0x80105668, 2,
           CLEAR_PROBE_BOX)
FIRST_FREE(kObjAllocP2After, 17, 4, r[A0], kPoolP2, 0x80105680, 0x80105690, 0x8010569C, 0x801056AC, 2,
           CLEAR_PROBE_BOX)
FIRST_FREE(kObjAllocP3, 16, 4, kPoolP3.base, kPoolP3, 0x801056C4, 0x801056D4, 0x801056DC, 0x801056EC, 1,
           CLEAR_NOTHING)
FIRST_FREE(kObjAllocP4, 16, 4, kPoolP4.base, kPoolP4, 0x80105704, 0x80105714, 0x8010571C, 0x8010572C, 1,
           CLEAR_NOTHING)
FIRST_FREE(kObjAllocP4After, 15, 3, r[A0], kPoolP4, 0x80105740, 0x80105750, 0x80105758, 0x80105768, 1,
           CLEAR_NOTHING)
FIRST_FREE(kObjAllocFx, 16, 4, kPoolFx.base, kPoolFx, 0x80105780, 0x80105790, 0x80105798, 0x801057A8, 1,
           CLEAR_NOTHING)
FIRST_FREE(kObjAllocFxAfter, 15, 3, r[A0], kPoolFx, 0x801057BC, 0x801057CC, 0x801057D4, 0x801057E4, 1,
           CLEAR_NOTHING)
FIRST_FREE(kObjAllocSmall, 16, 4, kPoolSmall.base, kPoolSmall, 0x801057FC, 0x8010580C, 0x80105814, 0x80105824, 1,
           CLEAR_NOTHING)

// The spawn scan's record: routine a0 (its low byte) of `spawn_alloc_table`, called with a0 =
// its index times 4 and a1-a3 as they came; its v0 is returned as it is. 24-byte frame, ra at
// +16.
GAME_ROUTINE(kSpawnAllocCall, 14, 0x80105854)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(4);
        r[A0] = (r[A0] & 0xFF) * 4;
        r[V0] = LOAD32(kSpawnAllocTable + r[A0]);
        RUN(3);
        CALL(r[V0], 0x80105854);
    RESUME(0x80105854)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The header cleared: +0 to +5, the spawn link, then +7; the kind and everything from +12 on
// kept.
GAME_ROUTINE(kObjFree, 9)
{
    ROUTINE_BEGIN
        STORE8(r[A0] + kObjInUse, 0);
        STORE8(r[A0] + kObjState, 0);
        STORE8(r[A0] + kObjSubState, 0);
        STORE8(r[A0] + kObjByte3, 0);
        STORE8(r[A0] + kObjByte4, 0);
        STORE8(r[A0] + kObjVisible, 0);
        STORE32(r[A0] + kObjSpawnLink, 0);
        RUN(1);
        STORE8(r[A0] + kObjParam, 0);
        RETURN();
    ROUTINE_END
}

// A release through the spawn link: the link read before the header goes, `flag` written into
// the entry it names (when there is one), then obj_free. 24-byte frame, ra at +16.
#define FREE_THROUGH_LINK(entry, flag, store, free_call, back)                                                 \
    GAME_ROUTINE(entry, 13, not_taken(store), label(free_call), back)                                          \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(1);                                                                                            \
            r[SP] -= 24;                                                                                       \
            STORE32(r[SP] + 16, r[RA]);                                                                        \
            r[V0] = LOAD32(r[A0] + kObjSpawnLink);                                                             \
            RUN(3);                                                                                            \
            r[V1] = flag;                                                                                      \
            GOTO_IF(r[V0] == 0, free_call);                                                                    \
        NOT_TAKEN(store)                                                                                       \
            STORE8(r[V0], r[V1]);                                                                              \
        LABEL(free_call)                                                                                       \
            RUN(2);                                                                                            \
            CALL(kObjFree, back);                                                                              \
        RESUME(back)                                                                                           \
            r[RA] = LOAD32(r[SP] + 16);                                                                        \
            RUN(3);                                                                                            \
            r[SP] += 24;                                                                                       \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

FREE_THROUGH_LINK(kObjFreeMarkLink, kLinkSpent, 0x801058A0, 0x801058A4, 0x801058AC)
FREE_THROUGH_LINK(kObjFreeClearLink, kLinkSpawnAgain, 0x801058D4, 0x801058D8, 0x801058E0)
