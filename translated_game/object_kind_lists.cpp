// The walks over whole pools: the six lists by kind, which gather into `obj_kind_list` every
// record of a pool that is in use and of a kind (the caller's own record left out) and
// return how many, and the world shift, which moves every object position of the scene by
// one offset.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// A list by kind over `pool`: a0 the record left out, a1 the kind (its low byte). v0 counts,
// t0 is the list's next slot, t1 the record, t2 the pool's end. No end mark is written.
#define LIST_KIND(entry, pool, loop, kind_test, self_test, listed, next, done)                                 \
    GAME_ROUTINE(entry, 29, label(loop), not_taken(kind_test), not_taken(self_test), not_taken(listed),        \
                 label(next), not_taken(done))                                                                 \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(8);                                                                                            \
            r[V0] = 0;                                                                                         \
            r[A1] &= 0xFF;                                                                                     \
            r[T0] = kObjKindList;                                                                              \
            r[T1] = (pool).base;                                                                               \
            r[T2] = (pool).end();                                                                              \
        LABEL(loop)                                                                                            \
            r[V1] = LOAD8U(r[T1] + kObjInUse);                                                                 \
            RUN(3);                                                                                            \
            GOTO_IF(r[V1] == 0, next);                                                                         \
        NOT_TAKEN(kind_test)                                                                                   \
            r[V1] = LOAD8U(r[T1] + kObjKind);                                                                  \
            RUN(3);                                                                                            \
            GOTO_IF(r[V1] != r[A1], next);                                                                     \
        NOT_TAKEN(self_test)                                                                                   \
            RUN(2);                                                                                            \
            GOTO_IF(r[T1] == r[A0], next);                                                                     \
        NOT_TAKEN(listed)                                                                                      \
            STORE32(r[T0], r[T1]);                                                                             \
            RUN(2);                                                                                            \
            r[T0] += 4;                                                                                        \
            r[V0] += 1;                                                                                        \
        LABEL(next)                                                                                            \
            RUN(6);                                                                                            \
            r[T1] += (pool).record_bytes;                                                                      \
            GOTO_IF(r[T1] < r[T2], loop);                                                                      \
        NOT_TAKEN(done)                                                                                        \
            RUN(2);                                                                                            \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

LIST_KIND(kObjListKindP2, kPoolP2, 0x80105C80, 0x80105C90, 0x80105CA0, 0x80105CA8, 0x80105CB4, 0x80105CCC)
LIST_KIND(kObjListKindP3, kPoolP3, 0x80105CF4, 0x80105D04, 0x80105D14, 0x80105D1C, 0x80105D28, 0x80105D40)
LIST_KIND(kObjListKind, kPoolMain, 0x80105D68, 0x80105D78, 0x80105D88, 0x80105D90, 0x80105D9C, 0x80105DB4)
LIST_KIND(kObjListKindP4, kPoolP4, 0x80105DDC, 0x80105DEC, 0x80105DFC, 0x80105E04, 0x80105E10, 0x80105E28)
LIST_KIND(kObjListKindFx, kPoolFx, 0x80105E50, 0x80105E60, 0x80105E70, 0x80105E78, 0x80105E84, 0x80105E9C)
LIST_KIND(kObjListKindSmall, kPoolSmall, 0x80105EC4, 0x80105ED4, 0x80105EE4, 0x80105EEC, 0x80105EF8, 0x80105F10)

// One halfword moved by `by` with 16-bit wrap-around: the fraction below it is not touched.
#define SHIFT_HALF(address, by)                                                                                \
    r[V0] = LOAD16U(address);                                                                                  \
    RUN(2);                                                                                                    \
    STORE16(address, r[V0] + (by))
// A record's four halves: x and `prev_x` by a0, y and `prev_y` by a1, x and y first.
#define SHIFT_RECORD(record)                                                                                   \
    SHIFT_HALF((record) + kObjXPixel, r[A0]);                                                                  \
    SHIFT_HALF((record) + kObjYPixel, r[A1]);                                                                  \
    SHIFT_HALF((record) + kObjPrevX, r[A0]);                                                                   \
    SHIFT_HALF((record) + kObjPrevY, r[A1])
// A pool's pass, in use or not (t1 the record, t2 the end, set up in the block before).
#define SHIFT_FROM(pool)                                                                                       \
    RUN(5);                                                                                                    \
    r[T1] = (pool).base;                                                                                       \
    r[T2] = (pool).end()
#define SHIFT_PASS(loop, pool)                                                                                 \
    LABEL(loop)                                                                                                \
        SHIFT_RECORD(r[T1]);                                                                                   \
        RUN(4);                                                                                                \
        r[T1] += (pool).record_bytes;                                                                          \
        GOTO_IF(r[T1] < r[T2], loop);

// The world shift: the player, the two fixed records, then the second, third, main, fourth and
// effect pools; the small pool has no +52/+54 and is left alone. A leaf without a frame.
GAME_ROUTINE(kWorldShift, 177, label(0x80105FF4), not_taken(0x80106044), label(0x80106058), not_taken(0x801060A8),
             label(0x801060BC), not_taken(0x8010610C), label(0x80106120), not_taken(0x80106170), label(0x80106184),
             not_taken(0x801061D4))
{
    ROUTINE_BEGIN
        RUN(2);
        SHIFT_RECORD(kPlayerRecord);
        SHIFT_RECORD(kObjFixed64);
        SHIFT_RECORD(kObjFixed96);
        SHIFT_FROM(kPoolP2);
    SHIFT_PASS(0x80105FF4, kPoolP2)
    NOT_TAKEN(0x80106044)
        SHIFT_FROM(kPoolP3);
    SHIFT_PASS(0x80106058, kPoolP3)
    NOT_TAKEN(0x801060A8)
        SHIFT_FROM(kPoolMain);
    SHIFT_PASS(0x801060BC, kPoolMain)
    NOT_TAKEN(0x8010610C)
        SHIFT_FROM(kPoolP4);
    SHIFT_PASS(0x80106120, kPoolP4)
    NOT_TAKEN(0x80106170)
        SHIFT_FROM(kPoolFx);
    SHIFT_PASS(0x80106184, kPoolFx)
    NOT_TAKEN(0x801061D4)
        RUN(2);
        RETURN();
    ROUTINE_END
}
