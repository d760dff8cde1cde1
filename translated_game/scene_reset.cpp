// The object world as a whole: the scene reset that zeroes the scene's shared state (scene
// variables, the player and fixed records, the three tile-layer records, the six pools, the
// stage records, the message bytes) and has the text lines cleared and the fade set neutral;
// the purge of the main pool's ordinary objects; and the word copy that moves stage data
// into place.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// An area's clear: p in v0 and its end in v1 set up at the end of the block before, then a
// pass of one store of `width` bits that runs while p is below the end (the area is never
// empty, so the first store is made without a test).
#define CLEAR_FROM(start, bytes)                                                                              \
    RUN(4);                                                                                                    \
    r[V0] = (start);                                                                                           \
    r[V1] = (start) + (bytes)
#define CLEAR_PASS(loop, width, unit)                                                                          \
    LABEL(loop)                                                                                                \
        STORE##width(r[V0], 0);                                                                                \
        RUN(6);                                                                                                \
        r[V0] += (unit);                                                                                       \
        GOTO_IF(r[V0] < r[V1], loop);
// The same after a branch not taken: the block that sets the area up, then its pass.
#define CLEAR_AREA(set_up, start, bytes, loop, width, unit)                                                   \
    NOT_TAKEN(set_up)                                                                                          \
        CLEAR_FROM(start, bytes);                                                                              \
    CLEAR_PASS(loop, width, unit)

// The scene reset. 24-byte frame, ra at +16, kept across its two calls.
GAME_ROUTINE(kObjPoolsReset, 191, label(0x80105908), not_taken(0x80105924), label(0x8010594C), not_taken(0x80105968),
             label(0x80105978), not_taken(0x80105994), label(0x801059A4), not_taken(0x801059C0), label(0x801059D0),
             not_taken(0x801059EC), label(0x801059FC), not_taken(0x80105A18), label(0x80105A28), not_taken(0x80105A44),
             label(0x80105A54), not_taken(0x80105A70), label(0x80105A80), not_taken(0x80105A9C), label(0x80105AAC),
             not_taken(0x80105AC8), label(0x80105AD8), not_taken(0x80105AF4), label(0x80105B04), not_taken(0x80105B20),
             label(0x80105B30), not_taken(0x80105B4C), label(0x80105B58), not_taken(0x80105B68), label(0x80105B78),
             not_taken(0x80105B94), label(0x80105BA4), not_taken(0x80105BC0), 0x80105BD4, 0x80105BDC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        CLEAR_FROM(kSceneVarsB, kSceneVarsBBytes);
    CLEAR_PASS(0x80105908, 8, 1)
    NOT_TAKEN(0x80105924)
        // The fade levels made neutral over the cleared bytes, then the flags cleared.
        RUN(2);
        STORE8(kFadeLevels, kFadeNeutral);
        STORE8(kFadeLevels + 1, kFadeNeutral);
        STORE8(kFadeLevels + 2, kFadeNeutral);
        STORE8(kFadeFlags, 0);
        CLEAR_FROM(kSceneVarsA, kSceneVarsABytes);
    CLEAR_PASS(0x8010594C, 8, 1)
    CLEAR_AREA(0x80105968, kPlayerRecord, kPlayerRecordBytes, 0x80105978, 32, 4)
    CLEAR_AREA(0x80105994, kObjFixed96, kObjFixed96Bytes, 0x801059A4, 32, 4)
    CLEAR_AREA(0x801059C0, kLayerRecord0, kLayerRecordBytes, 0x801059D0, 32, 4)
    CLEAR_AREA(0x801059EC, kLayerRecord0 + kLayerRecordBytes, kLayerRecordBytes, 0x801059FC, 32, 4)
    CLEAR_AREA(0x80105A18, kLayerRecord0 + 2 * kLayerRecordBytes, kLayerRecordBytes, 0x80105A28, 32, 4)
    CLEAR_AREA(0x80105A44, kPoolP2.base, kPoolP2.bytes(), 0x80105A54, 32, 4)
    CLEAR_AREA(0x80105A70, kPoolP3.base, kPoolP3.bytes(), 0x80105A80, 32, 4)
    CLEAR_AREA(0x80105A9C, kPoolMain.base, kPoolMain.bytes(), 0x80105AAC, 32, 4)
    CLEAR_AREA(0x80105AC8, kPoolP4.base, kPoolP4.bytes(), 0x80105AD8, 32, 4)
    CLEAR_AREA(0x80105AF4, kPoolFx.base, kPoolFx.bytes(), 0x80105B04, 32, 4)
    CLEAR_AREA(0x80105B20, kPoolSmall.base, kPoolSmall.bytes(), 0x80105B30, 32, 4)
    NOT_TAKEN(0x80105B4C)
        // `obj_fixed_64` by a count of words.
        RUN(3);
        r[V1] = kObjFixed64Words;
        r[V0] = kObjFixed64;
    LABEL(0x80105B58)
        STORE32(r[V0], 0);
        RUN(3);
        r[V1] -= 1;
        r[V0] += 4;
        GOTO_IF(r[V1] != 0, 0x80105B58);
    CLEAR_AREA(0x80105B68, kStageAreaRecords, kStageAreaBytes, 0x80105B78, 32, 4)
    CLEAR_AREA(0x80105B94, kStageSlotTable, kStageSlotBytes, 0x80105BA4, 32, 4)
    NOT_TAKEN(0x80105BC0)
        RUN(1);
        STORE8(kMessageStateA, 0);
        STORE8(kMessageStateB, 0);
        RUN(2);
        CALL(kMessageLinesClear, 0x80105BD4);
    RESUME(0x80105BD4)
        RUN(2);
        CALL(kFadeReset, 0x80105BDC);
    RESUME(0x80105BDC)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The purge: every main-pool record whose `in_use` is exactly 1 released with
// obj_free_clear_link, so that its spawn entry may spawn again; other values spare the record.
// 32-byte frame: s0 (p) at +16, s1 (1) at +20, s2 (the end) at +24, ra at +28.
GAME_ROUTINE(kObjPurgeMain, 29, label(0x80105C18), not_taken(0x80105C28), 0x80105C30, not_taken(0x80105C44))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(6);
        r[S1] = 1;
        r[S0] = kPoolMain.base;
        r[S2] = kPoolMain.end();
    LABEL(0x80105C18)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] != r[S1], 0x80105C30);
    NOT_TAKEN(0x80105C28)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x80105C30);
    RESUME(0x80105C30)
        RUN(5);
        r[S0] += kPoolMain.record_bytes;
        GOTO_IF(r[S0] < r[S2], 0x80105C18);
    NOT_TAKEN(0x80105C44)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The word copy: a2 >> 2 words from a1 to a0, strictly ascending, one loaded and stored
// before the next (an overlapping source above the destination reads copied words again).
// An 8-byte frame with nothing in it.
GAME_ROUTINE(kWordCopy, 14, label(0x801061EC), label(0x8010620C))
{
    ROUTINE_BEGIN
        RUN(4);
        r[SP] -= 8;
        r[A2] >>= 2;
        r[V1] = 0;
        GOTO_IF(r[A2] == 0, 0x8010620C);
    LABEL(0x801061EC)
        r[V0] = LOAD32(r[A1]);
        RUN(3);
        r[A1] += 4;
        r[V1] += 1;
        STORE32(r[A0], r[V0]);
        RUN(3);
        r[A0] += 4;
        GOTO_IF(r[V1] < r[A2], 0x801061EC);
    LABEL(0x8010620C)
        RUN(2);
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}
