// The frame's objects: the draw context set up in the scratchpad (view, quad count, tint),
// then six passes over the 13 draw lists and the player, each handing its objects to the quad
// builder with the ordering-table entry that gives their depth. Each object's chain goes to
// the head of its entry, so within a list the object queued first is drawn in front. The
// passes read `frame_index` for every object and the list's count after every object; they
// change no list.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/renderer_steps.h"

using namespace kit;
using namespace game;

namespace {

// Entry `entry` of the table of the buffer being built.
constexpr u32 table_entry(u32 buffer, u32 entry)
{
    return kFrameRecord0 + sext8(buffer) * kFrameRecordBytes + kFrameOrderingTable + 4 * entry;
}

} // namespace

GAME_ROUTINE(kObjDrawAll, 42, 0x800F8960, 0x800F8968, 0x800F8970, 0x800F8978, 0x800F8980, 0x800F8988)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[RA]);
        RUN(1);
        STORE16(kDrawQuadCount, 0);
        r[V0] = LOAD16U(kObjViewX);
        RUN(1);
        STORE16(kDrawViewX, r[V0]);
        r[V0] = LOAD16U(kObjViewY);
        RUN(1);
        STORE16(kDrawViewY, r[V0]);
        // The tint: the fade levels while the objects fade, else neutral.
        r[V0] = LOAD8U(kFadeFlags);
        RUN(3);
        r[A0] = LOAD8U(kFadeLevels);
        r[A1] = LOAD8U(kFadeLevels + 1);
        r[A2] = LOAD8U(kFadeLevels + 2);
        RUN(2);
        if ((r[V0] & kFadeObjects) == 0)
            r[A0] = r[A1] = r[A2] = kFadeNeutral;
        STORE8(kDrawTint, r[A0]);
        STORE8(kDrawTint + 1, r[A1]);
        STORE8(kDrawTint + 2, r[A2]);
        RUN(2);
        CALL(kObjDrawLists01, 0x800F8960);
    RESUME(0x800F8960)
        RUN(2);
        CALL(kObjDrawLists25, 0x800F8968);
    RESUME(0x800F8968)
        RUN(2);
        CALL(kObjDrawPlayer, 0x800F8970);
    RESUME(0x800F8970)
        RUN(2);
        CALL(kObjDrawList12, 0x800F8978);
    RESUME(0x800F8978)
        RUN(2);
        CALL(kObjDrawLists69, 0x800F8980);
    RESUME(0x800F8980)
        RUN(2);
        CALL(kObjDrawLists1011, 0x800F8988);
    RESUME(0x800F8988)
        r[V0] = LOAD16U(kDrawQuadCount);
        RUN(1);
        STORE16(kObjQuadsLastFrame, r[V0]);
        r[RA] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// A list pass keeps the index in s0 and the list's array in s1.
// List `k` into `entry`: skipped at count 0 (on at `next`), else every object in turn; the
// loop goes on while the index, as a signed byte, is below the count read again.
#define LIST_CHECK(k, next)                                                                                    \
    r[V0] = LOAD8U(kDrawListCounts + (k));                                                                     \
    RUN(4);                                                                                                    \
    r[S0] = 0;                                                                                                 \
    r[S1] = kDrawListArrays[k];                                                                                \
    GOTO_IF(r[V0] == 0, next)

#define LIST_LOOP(k, entry, loop, back)                                                                        \
    RESUME(loop)                                                                                               \
        r[V1] = LOAD8S(kFrameIndex);                                                                           \
        RUN(8);                                                                                                \
        r[A1] = table_entry(r[V1], entry);                                                                     \
        r[A0] = LOAD32(r[S1] + 4 * sext8(r[S0]));                                                              \
        RUN(4);                                                                                                \
        CALL(kObjQuadBuild, back);                                                                             \
    RESUME(back)                                                                                               \
        RUN(2);                                                                                                \
        r[S0] += 1;                                                                                            \
        r[V0] = LOAD8S(kDrawListCounts + (k));                                                                 \
        RUN(7);                                                                                                \
        GOTO_IF(signed_less(sext8(r[S0]), r[V0]), loop)

// A later list of the pass: its check opens at `at`, the previous list's skip and end.
#define LIST_NEXT(k, at, next)                                                                                 \
    LABEL(at)                                                                                                  \
        LIST_CHECK(k, next)

#define PASS_OF_TWO(name, k0, k1, entry, a)                                                                    \
    GAME_ROUTINE(name, 67, a##_loop0, a##_back0, label(a##_check1), a##_loop1, a##_back1, label(a##_end))      \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RENDER_FRAME_SAVE;                                                                                     \
            LIST_CHECK(k0, a##_check1);                                                                        \
            LIST_LOOP(k0, entry, a##_loop0, a##_back0);                                                        \
            LIST_NEXT(k1, a##_check1, a##_end);                                                                \
            LIST_LOOP(k1, entry, a##_loop1, a##_back1);                                                        \
        LABEL(a##_end)                                                                                         \
            RENDER_FRAME_RETURN;                                                                                     \
        ROUTINE_END                                                                                            \
    }

#define PASS_OF_FOUR(name, k0, k1, k2, k3, entry, a)                                                           \
    GAME_ROUTINE(name, 125, a##_loop0, a##_back0, label(a##_check1), a##_loop1, a##_back1, label(a##_check2),  \
                 a##_loop2, a##_back2, label(a##_check3), a##_loop3, a##_back3, label(a##_end))                \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RENDER_FRAME_SAVE;                                                                                     \
            LIST_CHECK(k0, a##_check1);                                                                        \
            LIST_LOOP(k0, entry, a##_loop0, a##_back0);                                                        \
            LIST_NEXT(k1, a##_check1, a##_check2);                                                             \
            LIST_LOOP(k1, entry, a##_loop1, a##_back1);                                                        \
            LIST_NEXT(k2, a##_check2, a##_check3);                                                             \
            LIST_LOOP(k2, entry, a##_loop2, a##_back2);                                                        \
            LIST_NEXT(k3, a##_check3, a##_end);                                                                \
            LIST_LOOP(k3, entry, a##_loop3, a##_back3);                                                        \
        LABEL(a##_end)                                                                                         \
            RENDER_FRAME_RETURN;                                                                                     \
        ROUTINE_END                                                                                            \
    }

// The passes' block starts: a list's loop 36 bytes after the entry (or 20 after its check),
// its return 56 after the loop, the next check 40 after that.
#define P01_loop0 0x800F8A08
#define P01_back0 0x800F8A40
#define P01_check1 0x800F8A68
#define P01_loop1 0x800F8A7C
#define P01_back1 0x800F8AB4
#define P01_end 0x800F8ADC
PASS_OF_TWO(kObjDrawLists01, 0, 1, kEntryObjectsFront, P01)

#define P25_loop0 0x800F8B14
#define P25_back0 0x800F8B4C
#define P25_check1 0x800F8B74
#define P25_loop1 0x800F8B88
#define P25_back1 0x800F8BC0
#define P25_check2 0x800F8BE8
#define P25_loop2 0x800F8BFC
#define P25_back2 0x800F8C34
#define P25_check3 0x800F8C5C
#define P25_loop3 0x800F8C70
#define P25_back3 0x800F8CA8
#define P25_end 0x800F8CD0
PASS_OF_FOUR(kObjDrawLists25, 2, 3, 4, 5, kEntryObjects, P25)

#define P69_loop0 0x800F8DF8
#define P69_back0 0x800F8E30
#define P69_check1 0x800F8E58
#define P69_loop1 0x800F8E6C
#define P69_back1 0x800F8EA4
#define P69_check2 0x800F8ECC
#define P69_loop2 0x800F8EE0
#define P69_back2 0x800F8F18
#define P69_check3 0x800F8F40
#define P69_loop3 0x800F8F54
#define P69_back3 0x800F8F8C
#define P69_end 0x800F8FB4
PASS_OF_FOUR(kObjDrawLists69, 6, 7, 8, 9, kEntryObjects, P69)

#define P1011_loop0 0x800F8FEC
#define P1011_back0 0x800F9024
#define P1011_check1 0x800F904C
#define P1011_loop1 0x800F9060
#define P1011_back1 0x800F9098
#define P1011_end 0x800F90C0
PASS_OF_TWO(kObjDrawLists1011, 10, 11, kEntryObjectsBack, P1011)

GAME_ROUTINE(kObjDrawList12, 38, 0x800F8D60, 0x800F8D98, label(0x800F8DC0))
{
    ROUTINE_BEGIN
        RENDER_FRAME_SAVE;
        LIST_CHECK(12, 0x800F8DC0);
        LIST_LOOP(12, kEntryObjects, 0x800F8D60, 0x800F8D98);
    LABEL(0x800F8DC0)
        RENDER_FRAME_RETURN;
    ROUTINE_END
}

// The player, in no list, while its visible byte is set. 24-byte frame, ra at +0x10.
GAME_ROUTINE(kObjDrawPlayer, 22, not_taken(0x800F8D00), 0x800F8D28)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[RA]);
        r[V0] = LOAD8U(kPlayerRecord + kObjVisible);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x800F8D28);
    NOT_TAKEN(0x800F8D00)
        r[V1] = LOAD8S(kFrameIndex);
        RUN(9);
        r[A1] = table_entry(r[V1], kEntryObjects);
        r[A0] = kPlayerRecord;
        CALL(kObjQuadBuild, 0x800F8D28);
    RESUME(0x800F8D28)
        r[RA] = LOAD32(r[SP] + 0x10);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
