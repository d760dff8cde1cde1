// Effect groups: `fx_spawn_group` throws a group's pieces out of an object (every entry of the
// group's list a base count plus a random extra, each piece at the entry's offset, mirrored
// with the object); a piece (effect kind 2) starts from its entry on its first frame (look,
// layer, motion mode, random launch, gravity, animation), then runs its mode's routine from
// the mode table and falls under gravity, flickering on alternate frames unless its entry
// draws it always, until it leaves the screen. The modes step the animation, bounce once on
// the ground or flip the piece vertically at random intervals.
#include "runtime/kit/translated_kit.h"
#include "translated_game/effect_group_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// fx_spawn_group's frame: s0 the parent, s1 the group number, s2 its header, s3 the entry
// index, s4 the entry, s5 its count, s6 the pieces tried, s7 the piece.
constexpr u32 kSpawnFrame = 56;
// fx_group_piece_start's frame: s0 the piece, s1 its header, s2 its entry.
constexpr u32 kStartFrame = 32;

constexpr u32 header_of(u32 group)
{
    return kFxGroupHeaders + kFxGroupHeaderBytes * group;
}

// The s32 negated and halved as sra leaves it.
constexpr u32 bounce_speed(u32 vy)
{
    return static_cast<u32>(static_cast<i32>(0u - vy) >> 1);
}

} // namespace

// ---- fx_spawn_group ----

GAME_ROUTINE(kFxSpawnGroup, 22, 0x8012AE5C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(kSpawnFrame, 8);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        RUN(3);
        r[S2] = header_of(r[A1]);
        r[V0] = LOAD8U(r[S2] + kFxGroupCount);
        RUN(5);
        r[S3] = 0;
        JUMP_IF(r[V0] == 0, kFxSpawnGroupRestore);
    // The first entry of the list.
    RESUME(0x8012AE5C)
        r[S4] = LOAD32(r[S2] + kFxGroupEntries);
        FALL_THROUGH(kFxSpawnGroupEntry);
    ROUTINE_END
}

// An entry: its base count, and with a count range the draw whose remainder adds to it.
GAME_ROUTINE(kFxSpawnGroupEntry, 11, 0x8012AE70, 0x8012AE78)
{
    ROUTINE_BEGIN
        r[S5] = LOAD8U(r[S4] + kFxEntryBase);
        r[V1] = LOAD8U(r[S4] + kFxEntryRange);
        RUN(2);
        JUMP_IF(r[V1] == 0, 0x8012AE9C);
    RESUME(0x8012AE70)
        CALL_AT(kRngNext, 0x8012AE78)
        r[V1] = LOAD8U(r[S4] + kFxEntryRange);
        RUN(1);
        DIV(r[V0] & 0x7F, r[V1]);
        RUN(2);
        JUMP_IF(r[V1] != 0, kFxSpawnGroupCount);
        FALL_THROUGH(kFxSpawnGroupTrap);
    ROUTINE_END
}

// The divide-by-zero trap after the division: the range was tested, so it does nothing.
GAME_ROUTINE(kFxSpawnGroupTrap, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kFxSpawnGroupCount);
    ROUTINE_END
}

// The remainder added; no pieces go on to the next entry; else the pieces' loop.
GAME_ROUTINE(kFxSpawnGroupCount, 9, 0x8012AE9C, 0x8012AEA4, 0x8012AEA8)
{
    ROUTINE_BEGIN
        r[V0] = MFHI();
        RUN(2);
        r[S5] += r[V0];
    RESUME(0x8012AE9C)
        RUN(2);
        JUMP_IF(r[S5] == 0, kFxSpawnGroupNextEntry);
    RESUME(0x8012AEA4)
        RUN(1);
        r[S6] = 0;
    RESUME(0x8012AEA8)
        RUN(3);
        CALL(kObjAllocFx, kFxSpawnGroupAlloc);
    ROUTINE_END
}

// A full pool skips the piece (no draw); the loop goes on.
GAME_ROUTINE(kFxSpawnGroupAlloc, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = 1;
        JUMP_IF(r[V0] == 0, kFxSpawnGroupNextPiece);
        FALL_THROUGH(kFxSpawnGroupPiece);
    ROUTINE_END
}

// The piece's bytes in the order the game writes them, its phase drawn after its flip.
GAME_ROUTINE(kFxSpawnGroupPiece, 31, 0x8012AEC4, 0x8012AED0, 0x8012AEFC, 0x8012AF28)
{
    ROUTINE_BEGIN
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[S7] = r[V0];
    RESUME(0x8012AEC4)
        RUN(1);
        STORE8(r[S7] + kObjKind, kFxKindGroupPiece);
        STORE8(r[S7] + kGroupPieceGroup, r[S1]);
    RESUME(0x8012AED0)
        r[V0] = LOAD8U(r[S2] + kFxGroupBank);
        RUN(1);
        STORE8(r[S7] + kObjAnimBank, r[V0]);
        STORE8(r[S7] + kGroupPieceSpare, 0);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[S7] + kObjFlip, r[V0]);
        RUN(4);
        CALL(kRngNext, 0x8012AEFC);
    RESUME(0x8012AEFC)
        RUN(1);
        STORE8(r[S7] + kGroupPiecePhase, r[V0] & 1);
        STORE8(r[S7] + kGroupPieceEntry, r[S3]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD8S(r[S4] + kFxEntryDx);
        r[A0] = LOAD8U(r[S0] + kObjFlip);
        RUN(5);
    RESUME(0x8012AF28)
        RUN(4);
        JUMP_IF((r[A0] & kFlipX) != 0, kFxSpawnGroupLeft);
        FALL_THROUGH(kFxSpawnGroupRight);
    ROUTINE_END
}

GAME_ROUTINE(kFxSpawnGroupRight, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] += r[V1];
        JUMP(kFxSpawnGroupPlace);
    ROUTINE_END
}

// The parent mirrored: the offset the other way.
GAME_ROUTINE(kFxSpawnGroupLeft, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[V0] -= r[V1];
        FALL_THROUGH(kFxSpawnGroupPlace);
    ROUTINE_END
}

// x as computed, y the parent's plus the entry's (never mirrored), both kept to 16 bits.
GAME_ROUTINE(kFxSpawnGroupPlace, 7)
{
    ROUTINE_BEGIN
        STORE16(r[S7] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        r[V1] = LOAD8S(r[S4] + kFxEntryDy);
        RUN(1);
        STORE16(r[S7] + kObjYPixel, r[V0] + r[V1]);
        RUN(2);
        FALL_THROUGH(kFxSpawnGroupNextPiece);
    ROUTINE_END
}

GAME_ROUTINE(kFxSpawnGroupNextPiece, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S6] += 1;
        r[V0] = signed_less(r[S6], r[S5]) ? 1 : 0;
        FALL_THROUGH(kFxSpawnGroupPieceLoop);
    ROUTINE_END
}

GAME_ROUTINE(kFxSpawnGroupPieceLoop, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] != 0, 0x8012AEA8);
        FALL_THROUGH(kFxSpawnGroupNextEntry);
    ROUTINE_END
}

// The next entry while the index is below the header's count, read again each time.
GAME_ROUTINE(kFxSpawnGroupNextEntry, 6)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S3] += 1;
        r[S4] += kFxGroupEntryBytes;
        r[V0] = LOAD8U(r[S2] + kFxGroupCount);
        RUN(3);
        JUMP_IF(signed_less(r[S3], r[V0]), kFxSpawnGroupEntry);
        FALL_THROUGH(kFxSpawnGroupRestore);
    ROUTINE_END
}

#define SPAWN_LOAD_S_(i) r[S0 + (i)] = LOAD32(r[SP] + 16 + 4 * (i));

GAME_ROUTINE(kFxSpawnGroupRestore, 8)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 48);
        REPEAT(6, SPAWN_LOAD_S_)
        RUN(1);
        FALL_THROUGH(kFxSpawnGroupReturn);
    ROUTINE_END
}

GAME_ROUTINE(kFxSpawnGroupReturn, 5)
{
    ROUTINE_BEGIN
        r[S6] = LOAD32(r[SP] + 40);
        r[S7] = LOAD32(r[SP] + 44);
        RUN(3);
        r[V0] = 0;
        r[SP] += kSpawnFrame;
        RETURN();
    ROUTINE_END
}

// ---- fx_group_piece (effect kind 2) ----

GAME_ROUTINE(kFxGroupPiece, 38, 0x8012A8A8, 0x8012A8B0, 0x8012A8B8, 0x8012A8C0, 0x8012A8C8, 0x8012A8D4,
             0x8012A8DC, 0x8012A8E4, 0x8012A8F4, 0x8012A8FC, 0x8012A90C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012A8B8);
    RESUME(0x8012A8A8)
        r[A0] = r[S0];
        CALL_AT(kFxGroupPieceStart, 0x8012A8B0)
        RUN(2);
        GOTO(0x8012A8C0);
    RESUME(0x8012A8B8)
        r[A0] = r[S0];
        CALL_AT(kFxGroupPieceRun, 0x8012A8C0)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012A8C8)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x8012A8E4);
    RESUME(0x8012A8D4)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012A8DC)
        RUN(2);
        GOTO(0x8012A90C);
    // Drawn when the phase or the always-drawn byte is set (read as one half-word).
    RESUME(0x8012A8E4)
        r[V0] = LOAD16U(r[S0] + kGroupPiecePhase);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012A8FC);
    RESUME(0x8012A8F4)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012A8FC)
        r[V0] = LOAD8U(r[S0] + kGroupPiecePhase);
        RUN(2);
        STORE8(r[S0] + kGroupPiecePhase, r[V0] ^ 1);
    RESUME(0x8012A90C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- fx_group_piece_start ----

GAME_ROUTINE(kFxGroupPieceStart, 134, 0x8012A99C, 0x8012A9B8, 0x8012A9DC, 0x8012A9E4,
                   0x8012A9F0, 0x8012A9F8, 0x8012AA18, 0x8012AA20, 0x8012AA28, 0x8012AA48, 0x8012AA50, 0x8012AA60,
                   0x8012AA68, 0x8012AA70, 0x8012AA84, 0x8012AA8C, 0x8012AA9C, 0x8012AAAC, 0x8012AAC0, 0x8012AAC8,
                   0x8012AACC, 0x8012AAE0, 0x8012AB04, 0x8012AB0C, 0x8012AB20, 0x8012AB24, 0x8012AB30)
{
    ROUTINE_BEGIN
        OPEN_FRAME(kStartFrame, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kGroupPieceGroup);
        RUN(3);
        r[S1] = header_of(r[V0]);
        r[V1] = LOAD8U(r[S0] + kGroupPieceEntry);
        r[V0] = LOAD32(r[S1] + kFxGroupEntries);
        RUN(2);
        r[S2] = r[V0] + kFxGroupEntryBytes * r[V1];
        r[V1] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(2);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V1]);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kBankPaletteTable + r[V1]);
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[V1] = LOAD8U(r[S0] + kGroupPieceGroup);
        RUN(8);
        GOTO_IF(r[V1] != kFxGroupBrightPalette, 0x8012A9B8);
    // Group 64: the palette two on.
    RESUME(0x8012A99C)
        r[V1] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(1);
        r[V0] = LOAD8U(kBankPaletteTable + r[V1]);
        RUN(2);
        STORE8(r[S0] + kObjPalette, r[V0] + kFxBrightPaletteStep);
        RUN(1);
    RESUME(0x8012A9B8)
        r[V0] = LOAD8U(r[S2] + kFxEntryLayer);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        r[V0] = LOAD8U(r[S2] + kFxEntryFlags);
        STORE8(r[S0] + kGroupPieceMode, r[V0]);
        RUN(5);
        GOTO_IF((r[V0] & kFxEntryDirected) != 0, 0x8012AA50);
    // Undirected: the side from bit 15 of a draw, the wide speed and the base outward.
    RESUME(0x8012A9DC)
        CALL_AT(kRngNext, 0x8012A9E4)
        RUN(3);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x8012AA20);
    RESUME(0x8012A9F0)
        CALL_AT(kRngSpeedWide, 0x8012A9F8)
        r[V1] = LOAD32(r[S2] + kFxEntryVx);
        RUN(1);
        STORE32(r[S0] + kObjVx, r[V0] + r[V1]);
        r[V0] = LOAD8U(r[S1] + kFxGroupFacingRule);
        RUN(4);
        GOTO_IF(r[V0] != 0, 0x8012AAC0);
    RESUME(0x8012AA18)
        RUN(1);
        STORE8(r[S0] + kObjFlip, kFlipX);
        GOTO(0x8012AAC0);
    RESUME(0x8012AA20)
        CALL_AT(kRngSpeedWide, 0x8012AA28)
        r[V1] = LOAD32(r[S2] + kFxEntryVx);
        RUN(2);
        STORE32(r[S0] + kObjVx, 0u - r[V0] - r[V1]);
        r[V0] = LOAD8U(r[S1] + kFxGroupFacingRule);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012AAC0);
    RESUME(0x8012AA48)
        RUN(1);
        STORE8(r[S0] + kObjFlip, 0);
        GOTO(0x8012AAC0);
    // Directed: the narrow speed added outward from the base; a base of 0 leaves vx alone.
    RESUME(0x8012AA50)
        r[V1] = LOAD32(r[S2] + kFxEntryVx);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V1]) <= 0, 0x8012AA84);
    RESUME(0x8012AA60)
        CALL_AT(kRngSpeedNarrow, 0x8012AA68)
        r[V1] = LOAD32(r[S2] + kFxEntryVx);
        RUN(1);
    RESUME(0x8012AA70)
        STORE32(r[S0] + kObjVx, r[V1] + r[V0]);
        RUN(4);
        GOTO(0x8012AAAC);
    RESUME(0x8012AA84)
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x8012AAAC);
    RESUME(0x8012AA8C)
        RUN(4);
        CALL(kRngSpeedNarrow, 0x8012AA9C);
    RESUME(0x8012AA9C)
        r[V1] = LOAD32(r[S2] + kFxEntryVx);
        RUN(2);
        STORE32(r[S0] + kObjVx, r[V1] - r[V0]);
    RESUME(0x8012AAAC)
        r[V0] = LOAD8U(r[S0] + kGroupPieceMode);
        RUN(3);
        STORE8(r[S0] + kGroupPieceMode, r[V0] & 0x7F);
    // The always-drawn byte from bit 6, then the mode alone; the fall and its gravity.
    RESUME(0x8012AAC0)
        r[V0] = LOAD8U(r[S0] + kGroupPieceMode);
        RUN(1);
    RESUME(0x8012AAC8)
        RUN(1);
    RESUME(0x8012AACC)
        STORE8(r[S0] + kGroupPieceAlwaysDrawn, (r[V0] & kFxEntryAlwaysDrawn) != 0 ? 1 : 0);
        RUN(1);
        STORE8(r[S0] + kGroupPieceMode, r[V0] & kFxEntryModeMask);
        CALL_AT(kRngSpeedWide, 0x8012AAE0)
        r[V1] = LOAD32(r[S2] + kFxEntryVy);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGroupPieceGravity);
        RUN(1);
        STORE32(r[S0] + kObjVy, r[V0] + r[V1]);
        r[V0] = LOAD8U(r[S2] + kFxEntryPick);
        RUN(3);
        r[V1] = 0;
        JUMP_IF(r[V0] == 0, kFxPieceStartAnim);
    // The pick: the draw's remainder by the pick range.
    RESUME(0x8012AB04)
        CALL_AT(kRngNext, 0x8012AB0C)
        r[V1] = LOAD8U(r[S2] + kFxEntryPick);
        RUN(1);
        DIV(r[V0] & 0x7F, r[V1]);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8012AB24);
    // The divide-by-zero trap, passed over: the range was tested.
    RESUME(0x8012AB20)
        RUN(1);
    RESUME(0x8012AB24)
        RUN(3);
        JUMP_IF(r[V1] != 0xFFFFFFFF, kFxPieceStartPick);
    RESUME(0x8012AB30)
        RUN(2);
        JUMP_IF((r[V0] & 0x7F) != 0x80000000, kFxPieceStartPick);
        FALL_THROUGH(kFxPieceStartOverflowTrap);
    ROUTINE_END
}

// The overflow test's last words: the slot before the trap and the trap, which does nothing.
GAME_ROUTINE(kFxPieceStartOverflowSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kFxPieceStartOverflowTrap);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceStartOverflowTrap, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kFxPieceStartPick);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceStartPick, 3)
{
    ROUTINE_BEGIN
        r[V1] = MFHI();
        RUN(2);
        FALL_THROUGH(kFxPieceStartAnim);
    ROUTINE_END
}

// Mode 3 takes the pick range itself; the animation by the group's rule.
GAME_ROUTINE(kFxPieceStartAnim, 11, 0x8012AB58, 0x8012AB5C, 0x8012AB6C)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kGroupPieceMode);
        RUN(3);
        GOTO_IF(r[V0] != kGroupPieceModeBounce, 0x8012AB5C);
    RESUME(0x8012AB58)
        r[V1] = LOAD8U(r[S2] + kFxEntryPick);
    RESUME(0x8012AB5C)
        r[V0] = LOAD8U(r[S1] + kFxGroupAnimRule);
        RUN(3);
        r[A0] = r[S0];
    RESUME(0x8012AB6C)
        RUN(2);
        JUMP_IF(r[V0] == 0, kFxPieceStartAnimPlain);
        FALL_THROUGH(kFxPieceStartAnimAt);
    ROUTINE_END
}

// A non-zero rule: the entry's animation from frame `pick`.
GAME_ROUTINE(kFxPieceStartAnimAt, 5, 0x8012AB80)
{
    ROUTINE_BEGIN
        r[A1] = LOAD8U(r[S2] + kFxEntryAnim);
        RUN(2);
        r[A2] = r[V1];
        CALL(kObjAnimSetAt, 0x8012AB80);
    RESUME(0x8012AB80)
        RUN(2);
        JUMP(kFxPieceStartDone);
    ROUTINE_END
}

// Rule 0: animation entry + pick, to 8 bits.
GAME_ROUTINE(kFxPieceStartAnimPlain, 4, 0x8012AB94)
{
    ROUTINE_BEGIN
        r[A1] = LOAD8U(r[S2] + kFxEntryAnim);
        RUN(2);
        r[A1] = (r[A1] + r[V1]) & 0xFF;
        CALL(kObjAnimSet, 0x8012AB94);
    RESUME(0x8012AB94)
        RUN(1);
        FALL_THROUGH(kFxPieceStartDone);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceStartDone, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        FALL_THROUGH(kFxPieceStartReturn);
    ROUTINE_END
}

// The return, the frame released in its delay slot (the next entry's word).
GAME_ROUTINE(kFxPieceStartReturn, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] += kStartFrame;
        RETURN();
    ROUTINE_END
}

// rng_speed_wide and rng_speed_narrow: a draw masked and made 16.16.
GAME_ROUTINE(kRngSpeedWide, 10, 0x8012ADC8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        CALL_AT(kRngNext, 0x8012ADC8)
        RUN(2);
        r[V0] = (r[V0] & 0x7FFF) << 3;
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

GAME_ROUTINE(kRngSpeedNarrow, 10, 0x8012ADF0)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        CALL_AT(kRngNext, 0x8012ADF0)
        RUN(2);
        r[V0] = (r[V0] & 0x3FFF) << 3;
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// ---- fx_group_piece_run and the motion modes ----

// The start's return delay slot entered on its own: the frame's release, on into the run.
GAME_ROUTINE(kFxPieceRunSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] += kStartFrame;
        FALL_THROUGH(kFxGroupPieceRun);
    ROUTINE_END
}

// The mode's routine from the table (unbounded), then the gravity move.
GAME_ROUTINE(kFxGroupPieceRun, 15, 0x8012ABEC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kGroupPieceMode);
        RUN(4);
        r[V0] = kFxPieceModeTable + 4 * r[V0];
        r[V0] = LOAD32(r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012ABEC);
    RESUME(0x8012ABEC)
        r[A0] = r[S0];
        RUN(2);
        CALL(kObjMoveGravity, kFxGroupPieceRunExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxGroupPieceRunExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Mode 0: the animation stepped under rule 0.
GAME_ROUTINE(kFxPieceModeAnim, 11)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kGroupPieceGroup);
        RUN(3);
        r[V0] = LOAD8U(header_of(r[V0]) + kFxGroupAnimRule);
        RUN(2);
        JUMP_IF(r[V0] != 0, kFxPieceModeAnimExit);
        FALL_THROUGH(kFxPieceModeAnimStep);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeAnimStep, 2)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        RUN(2);
        CALL(kObjAnimStep, kFxPieceModeAnimExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeAnimExit, 4)
{
    ROUTINE_BEGIN
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// Mode 1: the animation under rule 0, and on landing mode 0 with the fall turned into a rise
// of half its speed.
GAME_ROUTINE(kFxPieceModeAnimBounce, 10)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kGroupPieceGroup);
        RUN(2);
        r[V0] = LOAD8U(header_of(r[V0]) + kFxGroupAnimRule);
        RUN(2);
        JUMP_IF(r[V0] != 0, 0x8012AC80);
        FALL_THROUGH(kFxPieceModeAnimBounceBody);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeAnimBounceBody, 19, 0x8012AC80, 0x8012AC88, 0x8012AC90, 0x8012AC98, 0x8012ACAC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012AC80)
        r[A0] = r[S0];
        CALL_AT(kObjLandTestDown, 0x8012AC88)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012ACAC);
    RESUME(0x8012AC90)
        STORE8(r[S0] + kGroupPieceMode, kGroupPieceModeAnim);
        r[V0] = LOAD32(r[S0] + kObjVy);
    RESUME(0x8012AC98)
        RUN(3);
        STORE32(r[S0] + kObjVy, bounce_speed(r[V0]));
        RUN(1);
    RESUME(0x8012ACAC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Mode 2: the flip timer counted down; at 0 the piece flips vertically and the timer restarts
// at 3 to 10.
GAME_ROUTINE(kFxPieceModeFlip, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        FALL_THROUGH(kFxPieceModeFlipBody);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeFlipBody, 21, 0x8012ACE4, 0x8012ACF8, 0x8012AD04)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD8U(r[S0] + kGroupPieceFlipTimer);
        RUN(1);
        STORE8(r[S0] + kGroupPieceFlipTimer, r[V1] - 1);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8012AD04);
    RESUME(0x8012ACE4)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipY);
        CALL_AT(kRngNext, 0x8012ACF8)
        RUN(2);
        STORE8(r[S0] + kGroupPieceFlipTimer, 3 + (r[V0] & 7));
    RESUME(0x8012AD04)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Mode 3: one bounce on landing, the mode kept; after it the piece falls through the ground.
GAME_ROUTINE(kFxPieceModeBounce, 12, 0x8012AD38, 0x8012AD40)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kGroupPieceBounced);
        RUN(3);
        JUMP_IF(r[V0] != 0, kFxPieceModeBounceExit);
    RESUME(0x8012AD38)
        r[A0] = r[S0];
        CALL_AT(kObjLandTestDown, 0x8012AD40)
        // The landing branch, v1 = 1 in its delay slot (the next entry's word).
        RUN(2);
        r[V1] = 1;
        JUMP_IF(r[V0] == 0, kFxPieceModeBounceExit);
        FALL_THROUGH(kFxPieceModeBounceHit);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeBounceSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = 1;
        FALL_THROUGH(kFxPieceModeBounceHit);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeBounceHit, 3)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kGroupPieceBounced, r[V1]);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(1);
        FALL_THROUGH(kFxPieceModeBounceStore);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeBounceStore, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(r[S0] + kObjVy, bounce_speed(r[V0]));
        FALL_THROUGH(kFxPieceModeBounceExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceModeBounceExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// obj_land_test_down: 1 when the object falls onto a ground tile (attribute 16 and up) under
// its whole-pixel point; a still or rising object is 0 with no tile asked for.
GAME_ROUTINE(kObjLandTestDown, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        r[V1] = LOAD32(r[A0] + kObjVy);
        FALL_THROUGH(kObjLandTestDownTile);
    ROUTINE_END
}

GAME_ROUTINE(kObjLandTestDownTile, 8, 0x8012AD8C)
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] = 0;
        JUMP_IF(!signed_less(r[V1], 0), kObjLandTestDownExit);
    RESUME(0x8012AD8C)
        r[V0] = LOAD16S(r[A0] + kObjXPixel);
        RUN(2);
        r[A1] = LOAD16S(r[A0] + kObjYPixel);
        r[A0] = r[V0];
        CALL(kMapTileAttr, kObjLandTestDownAnswer);
    ROUTINE_END
}

GAME_ROUTINE(kObjLandTestDownAnswer, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = signed_less(r[V0], kGroupPieceGround) ? 0 : 1;
        FALL_THROUGH(kObjLandTestDownExit);
    ROUTINE_END
}

GAME_ROUTINE(kObjLandTestDownExit, 5)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
