// Kind-32 screen pieces and the two typewriters that print texts with them, one character
// each time a record's countdown runs out. The pieces' own behaviour is the kind-32 routine's;
// these only create them and fill the glyph and target fields it reads.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/stage_opening_addresses.h"

using namespace kit;
using namespace game;

// fx_kind32_spawn: a0 variant, a1 x, a2 y (screen positions; the piece stores them 256 on).
GAME_ROUTINE(kFxKind32Spawn, 28, kFxKind32SpawnAfterAlloc, kFxKind32SpawnFill, kFxKind32SpawnDone)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        CALL(kObjAllocFx, kFxKind32SpawnAfterAlloc);
    RESUME(kFxKind32SpawnAfterAlloc)
        RUN(3);
        GOTO_IF(r[V0] == 0, kFxKind32SpawnDone);
    RESUME(kFxKind32SpawnFill)
        RUN(3);
        STORE8(r[V0] + kObjInUse, 1);
        STORE8(r[V0] + kObjKind, kPieceKind);
        STORE16(r[V0] + kObjXPixel, r[S1] + kPieceOrigin);
        STORE8(r[V0] + kObjParam, r[S0]);
        STORE16(r[V0] + kObjYPixel, r[S2] + kPieceOrigin);
    RESUME(kFxKind32SpawnDone)
        RUN(1);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// text_type_step: a0 the cursor record, a1 frames a character. s0 keeps the record and s1
// the character printed (its bit 7 is the result) through the spawn; a countdown that has
// not run out leaves with s1 = 0.
GAME_ROUTINE(kTextTypeStep, 9)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kTextCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kTextCountdown, r[V0]);
        RUN(1);
        FALL_THROUGH(kTextTypeRead);
    ROUTINE_END
}

// A blank advances the pen and, unless it ends the text, hands on the character after it
// whatever that is.
GAME_ROUTINE(kTextTypeRead, 24, kTextTypeFetch, kTextTypeBlank, kTextTypeAfterBlank)
{
    ROUTINE_BEGIN
        RUN(5);
        r[S1] = 0;
        JUMP_IF(r[V0] != 0, kTextTypeResult);
    RESUME(kTextTypeFetch)
        r[T0] = LOAD32(r[S0] + kTextCursor);
        RUN(1);
        STORE8(r[S0] + kTextCountdown, r[A1]);
        r[S1] = LOAD8U(r[T0]);
        RUN(3);
        JUMP_IF((r[S1] & 0x7F) != kGlyphBlank, kTextTypeGlyph);
    RESUME(kTextTypeBlank)
        STORE32(r[S0] + kTextCursor, r[T0] + 1);
        r[V1] = LOAD16U(r[S0] + kTextPenX);
        RUN(1);
        STORE16(r[S0] + kTextPenX, r[V1] + kGlyphAdvance);
        RUN(4);
        r[V0] = kGlyphLast;
        JUMP_IF((r[S1] & kGlyphLast) != 0, kTextTypeLeave);
    RESUME(kTextTypeAfterBlank)
        r[S1] = LOAD8U(r[T0] + 1);
        RUN(3);
        FALL_THROUGH(kTextTypeGlyph);
    ROUTINE_END
}

GAME_ROUTINE(kTextTypeGlyph, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kTextTypePrint);
    ROUTINE_END
}

// The glyph of s1: pre-spacing, a variant-5 piece at the pen (y 256), then the advance of 14
// and the post-spacing. A full pool loses the piece, not the character.
GAME_ROUTINE(kTextTypePrint, 36, kTextTypeAfterSpawn, kTextTypeFill, kTextTypeAdvance)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T1] = r[S1] & 0x7F;
        r[T2] = LOAD8S(kGlyphPreSpacing + r[T1]);
        r[V1] = LOAD16U(r[S0] + kTextPenX);
        RUN(1);
        r[V1] = (r[V1] + r[T2]) & 0xFFFF;
        STORE16(r[S0] + kTextPenX, r[V1]);
        RUN(8);
        r[A0] = kTypedGlyphVariant;
        r[A1] = sext16(r[V1]);
        r[A2] = kPieceOrigin;
        CALL(kFxKind32Spawn, kTextTypeAfterSpawn);
    RESUME(kTextTypeAfterSpawn)
        RUN(3);
        GOTO_IF(r[V0] == 0, kTextTypeAdvance);
    RESUME(kTextTypeFill)
        STORE8(r[V0] + kPieceGlyph, r[S1] & 0x7F);
        r[V1] = LOAD16U(r[S0] + kTextPenY);
        RUN(2);
        STORE16(r[V0] + kPieceTarget, r[V1] + kPieceOrigin);
    RESUME(kTextTypeAdvance)
        r[T0] = LOAD32(r[S0] + kTextCursor);
        RUN(1);
        STORE32(r[S0] + kTextCursor, r[T0] + 1);
        r[T1] = r[S1] & 0x7F;
        r[T2] = LOAD8S(kGlyphPostSpacing + r[T1]);
        r[V1] = LOAD16U(r[S0] + kTextPenX);
        RUN(8);
        STORE16(r[S0] + kTextPenX, r[V1] + kGlyphAdvance + r[T2]);
        FALL_THROUGH(kTextTypeResult);
    ROUTINE_END
}

GAME_ROUTINE(kTextTypeResult, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = r[S1] & kGlyphLast;
        FALL_THROUGH(kTextTypeLeave);
    ROUTINE_END
}

GAME_ROUTINE(kTextTypeLeave, 8)
{
    ROUTINE_BEGIN
        RUN(2);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// text_type_step_fixed: runs of blanks are skipped in one call (their bit 7 unread), and each
// glyph is a variant-4 piece at x 352 and the pen y, whose target is the pen x. s0 keeps the
// record, s1 the character and s2 the frames a character.
GAME_ROUTINE(kTextTypeStepFixed, 61, kFixedTypeHead, kFixedTypeSkip, kFixedTypeBlank, kFixedTypePrint,
             kFixedTypeCall, kFixedTypeAfterSpawn, kFixedTypeFill, kFixedTypeAdvance, kFixedTypeLeave)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S0] = r[A0];
        r[S2] = r[A1];
        r[V0] = LOAD8U(r[A0] + kTextCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kTextCountdown, r[V0]);
        RUN(4);
        r[S1] = 0;
        GOTO_IF(r[V0] != 0, kFixedTypeLeave);
    RESUME(kFixedTypeHead)
        r[T0] = LOAD32(r[S0] + kTextCursor);
        RUN(1);
        r[S1] = LOAD8U(r[T0]);
        RUN(4);
        GOTO_IF((r[S1] & 0x7F) != kGlyphBlank, kFixedTypePrint);
    RESUME(kFixedTypeSkip)
        RUN(1);
    RESUME(kFixedTypeBlank)
        STORE32(r[S0] + kTextCursor, r[T0] + 1);
        r[V1] = LOAD16U(r[S0] + kTextPenX);
        RUN(1);
        STORE16(r[S0] + kTextPenX, r[V1] + kGlyphAdvance);
        RUN(9);
        GOTO(kFixedTypeHead);
    RESUME(kFixedTypePrint)
        RUN(1);
        r[A0] = kFixedGlyphVariant;
    RESUME(kFixedTypeCall)
        r[A2] = LOAD16S(r[S0] + kTextPenY);
        RUN(2);
        r[A1] = kFixedGlyphX;
        CALL(kFxKind32Spawn, kFixedTypeAfterSpawn);
    RESUME(kFixedTypeAfterSpawn)
        RUN(3);
        GOTO_IF(r[V0] == 0, kFixedTypeAdvance);
    RESUME(kFixedTypeFill)
        STORE8(r[V0] + kPieceGlyph, r[S1] & 0x7F);
        r[V1] = LOAD16U(r[S0] + kTextPenX);
        RUN(1);
        STORE16(r[V0] + kPieceTarget, r[V1]);
    RESUME(kFixedTypeAdvance)
        STORE8(r[S0] + kTextCountdown, r[S2]);
        r[T0] = LOAD32(r[S0] + kTextCursor);
        RUN(1);
        STORE32(r[S0] + kTextCursor, r[T0] + 1);
        r[V1] = LOAD16U(r[S0] + kTextPenX);
        RUN(1);
        STORE16(r[S0] + kTextPenX, r[V1] + kGlyphAdvance);
    RESUME(kFixedTypeLeave)
        RUN(1);
        r[V0] = r[S1] & kGlyphLast;
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
