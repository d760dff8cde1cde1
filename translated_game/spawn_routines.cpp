// The spawn routines: each takes a free record from one pool through its allocator, marks it
// in use (the first store), writes its kind and the few fields the routine gives (position,
// parameter, fields of the parent), and returns the record or 0 when the pool is full, writing
// nothing then. Beside them: the weighted random choice of a parameter, the kind set-up from
// `obj_kind_table`, turning towards the player and an empty routine.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// The pool's allocator called (to `back`); a full pool goes on at `none`.
#define TAKE_RECORD(allocator, back, none)                                                                     \
    CALL(allocator, back);                                                                                     \
    RESUME(back)                                                                                               \
        RUN(2);                                                                                                \
        r[V1] = 1;                                                                                             \
        GOTO_IF(r[V0] == 0, none)

// fx_spawn_at: the parent's whole-pixel position; a1 is not used. s0 the parent.
GAME_ROUTINE(kFxSpawnAt, 21, 0x80108E9C, not_taken(0x80108EA4), label(0x80108EC4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        TAKE_RECORD(kObjAllocFx, 0x80108E9C, 0x80108EC4);
    NOT_TAKEN(0x80108EA4)
        STORE8(r[V0] + kObjInUse, r[V1]);
        STORE8(r[V0] + kObjKind, 0);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1]);
    LABEL(0x80108EC4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_spawn_offset: the parent's position plus (a1, a2), a1 negated for a parent mirrored in x;
// 16-bit sums. s0 the parent, s1 the x offset, s2 the y offset.
GAME_ROUTINE(kFxSpawnOffset, 37, 0x80108EFC, not_taken(0x80108F04), label(0x80108F50))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        TAKE_RECORD(kObjAllocFx, 0x80108EFC, 0x80108F50);
    NOT_TAKEN(0x80108F04)
        STORE8(r[V0] + kObjInUse, r[V1]);
        STORE8(r[V0] + kObjKind, 0);
        r[A0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(10);
        r[V1] = (r[A0] & kFlipX) ? r[V1] - r[S1] : r[V1] + r[S1];
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[V0] + kObjYPixel, r[V1] + r[S2]);
    LABEL(0x80108F50)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// p4_spawn_at: kind 0 with parameter a1 at the parent's position. s0 the parent, s1 the
// parameter.
GAME_ROUTINE(kP4SpawnAt, 27, 0x80108F8C, not_taken(0x80108F94), label(0x80108FC0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        TAKE_RECORD(kObjAllocP4, 0x80108F8C, 0x80108FC0);
    NOT_TAKEN(0x80108F94)
        STORE8(r[V0] + kObjInUse, r[V1]);
        STORE8(r[V0] + kObjKind, 0);
        STORE8(r[V0] + kObjParam, r[S1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[V0] + kObjYPixel, r[V1]);
    LABEL(0x80108FC0)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// spawn_weighted_random: r = the random byte; the weights of row a1 taken off r in turn, and
// the first index that brings r to 0 or below spawned through p4_spawn_at (its result
// returned); a byte above the row's sum spawns nothing. s0 the parent, s1 the row; v0 r, v1 i,
// a1 the row's address.
GAME_ROUTINE(kSpawnWeightedRandom, 40, 0x80108FF8, label(0x8010902C), not_taken(0x80109040), not_taken(0x80109050),
             label(0x80109058), 0x80109060)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        CALL(kRngNext, 0x80108FF8);
    RESUME(0x80108FF8)
        RUN(13);
        r[V0] &= 0xFF;
        r[A1] = kSpawnWeightTable + kSpawnWeights * (r[S1] & 0xFF);
        r[V1] = 0;
    LABEL(0x8010902C)
        r[A2] = LOAD8U(r[A1] + r[V1]);
        RUN(4);
        r[V0] -= r[A2];
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x80109058);
    NOT_TAKEN(0x80109040)
        RUN(4);
        r[V1] += 1;
        GOTO_IF(signed_less(r[V1], kSpawnWeights), 0x8010902C);
    NOT_TAKEN(0x80109050)
        RUN(2);
        r[V0] = 0;
        GOTO(0x80109060);
    LABEL(0x80109058)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = r[V1];
        CALL(kP4SpawnAt, 0x80109060);
    RESUME(0x80109060)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// nop_routine.
GAME_ROUTINE(kNopRoutine, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// obj_init_kind: the kind's bank, its palette and VRAM slot, the damage and its class, the
// hit-lock, ground mode, contact and solid bytes and the four motion words cleared, the life
// last. A leaf.
GAME_ROUTINE(kObjInitKind, 35)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjKind);
        RUN(3);
        r[A1] = kObjKindTable + kObjKindEntryBytes * r[V0];
        r[V1] = LOAD8U(r[A1] + kKindBank);
        RUN(2);
        r[V0] = LOAD8U(kBankPaletteTable + r[V1]);
        RUN(1);
        STORE8(r[A0] + kObjPalette, r[V0]);
        STORE8(r[A0] + kObjAnimBank, r[V1]);
        RUN(2);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V1]);
        RUN(1);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        r[V0] = LOAD8U(r[A1] + kKindDamage);
        RUN(1);
        STORE8(r[A0] + kObjContactDamage, r[V0]);
        r[V0] = LOAD8U(r[A1] + kKindDamageClass);
        RUN(1);
        STORE8(r[A0] + kObjDamageClass, r[V0]);
        STORE8(r[A0] + kObjHitLock, 0);
        STORE8(r[A0] + kObjGroundMode, 0);
        STORE8(r[A0] + kObjMapContact, 0);
        STORE8(r[A0] + kObjSolidContact, 0);
        STORE32(r[A0] + kObjVx, 0);
        STORE32(r[A0] + kObjVy, 0);
        STORE32(r[A0] + kObjAx, 0);
        STORE32(r[A0] + kObjAy, 0);
        r[V0] = LOAD8U(r[A1] + kKindLife);
        RUN(3);
        STORE8(r[A0] + kObjLife, r[V0]);
        RETURN();
    ROUTINE_END
}

// obj_face_player: 0 when the player's x word is below the object's (signed), else 0x40; the
// whole flip byte written.
GAME_ROUTINE(kObjFacePlayer, 12)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kPlayerX);
        r[V1] = LOAD32(r[A0] + kObjX);
        RUN(7);
        r[V0] = signed_less(r[V0], r[V1]) ? 0 : kFlipX;
        STORE8(r[A0] + kObjFlip, r[V0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// obj_spawn: a main-pool record of kind 0 with parameter byte +4 = a1 at (a2, a3); 0 whether
// or not one was found. s0 the parameter, s1 x, s2 y.
GAME_ROUTINE(kObjSpawn, 26, 0x80109160, not_taken(0x80109168), label(0x80109188))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(4);
        r[S0] = r[A1];
        r[S1] = r[A2];
        r[S2] = r[A3];
        TAKE_RECORD(kObjAlloc, 0x80109160, 0x80109188);
    NOT_TAKEN(0x80109168)
        RUN(2);
        STORE8(r[V0] + kObjInUse, r[V1]);
        STORE8(r[V0] + kObjKind, 0);
        STORE8(r[V0] + kObjParam, 0);
        STORE8(r[V0] + kObjByte4, r[S0]);
        STORE16(r[V0] + kObjXPixel, r[S1]);
        STORE16(r[V0] + kObjYPixel, r[S2]);
    LABEL(0x80109188)
        r[V0] = 0;
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// fx_spawn_xy: kind 6 with parameter a2 at (a0, a1), on draw layer 5, +57 cleared. s0 x, s1 y,
// s2 the parameter.
GAME_ROUTINE(kFxSpawnXy, 29, 0x801091C8, not_taken(0x801091D0), label(0x801091FC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        TAKE_RECORD(kObjAllocFx, 0x801091C8, 0x801091FC);
    NOT_TAKEN(0x801091D0)
        RUN(2);
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kKindPoint;
        STORE8(r[V0] + kObjKind, r[V1]);
        STORE8(r[V0] + kObjParam, r[S2]);
        STORE16(r[V0] + kObjXPixel, r[S0]);
        STORE16(r[V0] + kObjYPixel, r[S1]);
        RUN(1);
        r[V1] = kPointLayer;
        STORE8(r[V0] + kObjDrawLayer, r[V1]);
        STORE8(r[V0] + kObjWork57, 0);
    LABEL(0x801091FC)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// obj_spawn_child: kind 10 with parameter a1 at the parent's hot spot, on its layer and with
// its flip flags. s0 the parent, s1 the parameter.
GAME_ROUTINE(kObjSpawnChild, 34, 0x80109238, not_taken(0x80109240), label(0x80109288))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        TAKE_RECORD(kObjAllocFx, 0x80109238, 0x80109288);
    NOT_TAKEN(0x80109240)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kKindChild;
        STORE8(r[V0] + kObjKind, r[V1]);
        STORE8(r[V0] + kObjParam, r[S1]);
        r[V1] = LOAD8U(r[S0] + kObjDrawLayer);
        RUN(2);
        STORE8(r[V0] + kObjDrawLayer, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE8(r[V0] + kObjFlip, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjHotSpotX);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjHotSpotY);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1]);
    LABEL(0x80109288)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// obj_spawn_child_exact: a third-pool record of kind 1 with parameter a1, the parent's flip
// flags and its whole position words. s0 the parent, s1 the parameter.
GAME_ROUTINE(kObjSpawnChildExact, 30, 0x801092C0, not_taken(0x801092C8), label(0x80109300))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        TAKE_RECORD(kObjAllocP3, 0x801092C0, 0x80109300);
    NOT_TAKEN(0x801092C8)
        RUN(1);
        r[V1] = kKindChildExact;
        STORE8(r[V0] + kObjInUse, r[V1]);
        STORE8(r[V0] + kObjKind, r[V1]);
        STORE8(r[V0] + kObjParam, r[S1]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE8(r[V0] + kObjFlip, r[V1]);
        r[V1] = LOAD32(r[S0] + kObjX);
        RUN(1);
        STORE32(r[V0] + kObjX, r[V1]);
        r[V1] = LOAD32(r[S0] + kObjY);
        RUN(1);
        STORE32(r[V0] + kObjY, r[V1]);
    LABEL(0x80109300)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// fx_spawn_pair: two attempts, i = 0 and 1, each on its own (a full pool skips one, not the
// loop): kind 7, parameter i, the parent's layer less 1 (i = 0) or plus 1 (i = 1), its x, state
// 0 and its y plus a1. s0 the parent, s1 dy, s2 i.
GAME_ROUTINE(kFxSpawnPair, 47, label(0x80109338), 0x80109340, not_taken(0x80109348), label(0x801093AC),
             not_taken(0x801093B8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = 0;
    LABEL(0x80109338)
        RUN(2);
        TAKE_RECORD(kObjAllocFx, 0x80109340, 0x801093AC);
    NOT_TAKEN(0x80109348)
        RUN(1);
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kKindPair;
        STORE8(r[V0] + kObjKind, r[V1]);
        STORE8(r[V0] + kObjParam, r[S2]);
        r[V1] = LOAD8U(r[S0] + kObjDrawLayer);
        RUN(10);
        r[V1] = r[S2] == 0 ? r[V1] - 1 : r[V1] + 1;
        STORE8(r[V0] + kObjDrawLayer, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        STORE8(r[V0] + kObjState, 0);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[V0] + kObjYPixel, r[V1] + r[S1]);
    LABEL(0x801093AC)
        RUN(3);
        r[S2] += 1;
        GOTO_IF(signed_less(r[S2], 2), 0x80109338);
    NOT_TAKEN(0x801093B8)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
