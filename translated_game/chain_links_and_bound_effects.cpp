// The third pool's effects of kinds 4 to 7, all on animation bank 9: the effect that stays or
// drifts the way its subtype points, the chain links strung evenly from their parent's anchor
// toward its tip, the effect bound to a target (and to the homing shot that claimed it) that
// sits on the target until either goes, and the effect kept at the player's feet until its
// animation reaches its closing frames.
#include "runtime/kit/translated_kit.h"
#include "translated_game/attack_object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/third_pool_steps.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

// Kind 4: subtype 0 stays with animation 42; any other subtype is a direction it drifts in at
// speed 768 with animation 43, moving twice in its first frame. A frame whose script byte is
// set is animated but not drawn; the end-marked frame frees it.
GAME_ROUTINE(kDriftEffect, 59, 0x8011AB88, 0x8011ABB8, 0x8011ABC0, 0x8011ABCC, 0x8011ABD4, 0x8011ABDC, 0x8011ABE8,
             0x8011ABF8, 0x8011AC00, 0x8011AC08, 0x8011AC18, 0x8011AC20, 0x8011AC28, 0x8011AC38, 0x8011AC40)
{
    ROUTINE_BEGIN
        SET_UP_ONCE(0x8011ABE8);
    RESUME(0x8011AB88)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        STORE8(r[S0] + kObjPalette, kDriftEffectPalette);
        STORE8(r[S0] + kObjDrawLayer, kDriftEffectLayer);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[A2] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A1] = kDriftEffectSpeed;
        GOTO_IF(r[A2] == 0, 0x8011ABDC);
    RESUME(0x8011ABB8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x8011ABC0);
    RESUME(0x8011ABC0)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kDriftEffectAnimMoving, 0x8011ABCC);
    RESUME(0x8011ABCC)
        THROWN_CALL(kObjMove, 0, 0x8011ABD4);
    RESUME(0x8011ABD4)
        RUN(2);
        GOTO(0x8011ABE8);
    RESUME(0x8011ABDC)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kDriftEffectAnimStill, 0x8011ABE8);
    RESUME(0x8011ABE8)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011AC00);
    RESUME(0x8011ABF8)
        THROWN_CALL(kObjMove, 0, 0x8011AC00);
    RESUME(0x8011AC00)
        THROWN_CALL(kObjAnimStep, 0, 0x8011AC08);
    RESUME(0x8011AC08)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011AC28);
    RESUME(0x8011AC18)
        THROWN_CALL(kObjFree, 0, 0x8011AC20);
    RESUME(0x8011AC20)
        RUN(2);
        GOTO(0x8011AC40);
    RESUME(0x8011AC28)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011AC40);
    RESUME(0x8011AC38)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011AC40);
    RESUME(0x8011AC40)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 5, every frame: while the player's line byte (+124) holds, the link's state routine;
// once it reads 0 the link frees itself.
GAME_ROUTINE(kChainLinkFrame, 22, 0x8011AC68, 0x8011AC70, 0x8011AC78, 0x8011AC9C)
{
    GATED_STATE_FRAME(kPlayerLineControl, kChainLinkStates, 0x8011AC68, 0x8011AC70, 0x8011AC78, 0x8011AC9C)
}

// Kind 5, state 0: bank 9, a random flip of either axis, animation 58 stepped on 1 to 16
// times at random so that the links do not beat together, then placed in the same frame.
GAME_ROUTINE(kChainLinkSetUp, 42, 0x8011ACE8, 0x8011AD04, 0x8011AD0C, 0x8011AD1C, 0x8011AD24, 0x8011AD34,
             0x8011AD3C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(2);
        r[S0] = r[A0];
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        STORE8(r[S0] + kObjPalette, kChainLinkPalette);
        CALL(kRngNext, 0x8011ACE8);
    RESUME(0x8011ACE8)
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] & kChainLinkFlipBits);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kChainLinkLayer);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kChainLinkAnim, 0x8011AD04);
    RESUME(0x8011AD04)
        RUN(2);
        CALL(kRngNext, 0x8011AD0C);
    RESUME(0x8011AD0C)
        RUN(4);
        r[S1] = (r[V0] & 0x0F) + 1;
    RESUME(0x8011AD1C)
        THROWN_CALL(kObjAnimStep, 0, 0x8011AD24);
    RESUME(0x8011AD24)
        RUN(4);
        r[S1] -= 1;
        GOTO_IF(r[S1] != 0, 0x8011AD1C);
    RESUME(0x8011AD34)
        THROWN_CALL(kChainLinkPlace, 0, 0x8011AD3C);
    RESUME(0x8011AD3C)
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}

// The trap blocks around a signed division by the link count: a count of 0 or a -1 against
// 0x80000000 would break there; the links' divisions never do, and the trap does nothing.
#define LINK_DIVIDE_CHECKS(zero_trap, minus_one, overflow, overflow_trap, quotient)                             \
    RESUME(zero_trap)                                                                                          \
        RUN(1);                                                                                                \
    RESUME(minus_one)                                                                                          \
        RUN(3);                                                                                                \
        GOTO_IF(r[A1] != 0xFFFFFFFF, quotient);                                                                \
    RESUME(overflow)                                                                                           \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] != 0x80000000, quotient);                                                                \
    RESUME(overflow_trap)                                                                                      \
        RUN(1);

// Kind 5, state 1: link i of the n the parent shows sits at anchor + i x ((tip - anchor) / n)
// on each axis, the step rounded toward zero before it is multiplied; a link past the count
// only steps its animation, keeping its place and visibility.
GAME_ROUTINE(kChainLinkPlace, 66, 0x8011AD80, 0x8011ADA4, 0x8011ADA8, 0x8011ADB4, 0x8011ADBC, 0x8011ADC0,
             0x8011AE00, 0x8011AE04, 0x8011AE10, 0x8011AE18, 0x8011AE1C, 0x8011AE40, 0x8011AE48)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V1] = LOAD32(r[S0] + kAnchorLineLinkOwner);
        r[A2] = LOAD8U(r[S0] + kObjParam);
        r[A1] = LOAD8U(r[V1] + kAnchorLineLinkCount);
        RUN(4);
        GOTO_IF(r[A2] >= r[A1], 0x8011AE40);
    RESUME(0x8011AD80)
        r[V0] = LOAD16U(r[V1] + kObjXPixel);
        r[T0] = LOAD16U(r[V1] + kAnchorLineAttachX);
        RUN(4);
        r[V0] = sext16(r[V0] - r[T0]);
        DIV(r[V0], r[A1]);
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x8011ADA8);
    LINK_DIVIDE_CHECKS(0x8011ADA4, 0x8011ADA8, 0x8011ADB4, 0x8011ADBC, 0x8011ADC0)
    RESUME(0x8011ADC0)
        r[V0] = MFLO();
        MULT(r[V0], r[A2]);
        r[V0] = MFLO();
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + r[T0]);
        r[V0] = LOAD16U(r[V1] + kObjYPixel);
        r[T0] = LOAD16U(r[V1] + kAnchorLineAttachY);
        RUN(6);
        r[V0] = sext16(r[V0] - r[T0]);
        DIV(r[V0], r[A1]);
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x8011AE04);
    LINK_DIVIDE_CHECKS(0x8011AE00, 0x8011AE04, 0x8011AE10, 0x8011AE18, 0x8011AE1C)
    RESUME(0x8011AE1C)
        r[V0] = MFLO();
        MULT(r[V0], r[A2]);
        r[V0] = MFLO();
        RUN(3);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[T0]);
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011AE40);
    RESUME(0x8011AE40)
        THROWN_CALL(kObjAnimStep, 0, 0x8011AE48);
    RESUME(0x8011AE48)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

#undef LINK_DIVIDE_CHECKS

// Kind 5, state 2: nothing.
GAME_ROUTINE(kChainLinkIdle, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The set-up block of the bound effect and the effect at the player's feet: state 1, bank 9
// with its slot, the palette, unflipped, the layer, then the animation (thirteen
// instructions, back at `ret`).
#define BANK9_EFFECT_SET_UP(palette, layer, anim, ret)                                                         \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjState, 1);                                                                              \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjAnimBank, kBank9);                                                                      \
    RUN(1);                                                                                                    \
    r[V0] = LOAD16U(kBankSlot9);                                                                               \
    STORE16(r[S0] + kObjVramSlot, r[V0]);                                                                      \
    STORE8(r[S0] + kObjPalette, palette);                                                                      \
    STORE8(r[S0] + kObjFlip, 0);                                                                               \
    STORE8(r[S0] + kObjDrawLayer, layer);                                                                      \
    RUN(1);                                                                                                    \
    THROWN_CALL(kObjAnimSet, anim, ret)

// Kind 6: on its target (+28) while the target is in use with life left, and, when it names
// one, while its homing shot (+32) is in use and still a homing shot; freed the frame either
// fails, its first frame included (after its sound has started).
GAME_ROUTINE(kLockOnMarker, 63, 0x8011AE84, 0x8011AEB8, 0x8011AEC4, 0x8011AED4, 0x8011AEE4, 0x8011AEF4, 0x8011AF0C,
             0x8011AF1C, 0x8011AF24, 0x8011AF2C, 0x8011AF44, 0x8011AF4C)
{
    ROUTINE_BEGIN
        SET_UP_ONCE(0x8011AEC4);
    RESUME(0x8011AE84)
        BANK9_EFFECT_SET_UP(kLockOnMarkerPalette, kLockOnMarkerLayer, kLockOnMarkerAnim, 0x8011AEB8);
    RESUME(0x8011AEB8)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kLockOnMarkerSfx, 0x8011AEC4);
    RESUME(0x8011AEC4)
        r[V1] = LOAD32(r[S0] + kHomingMarkerShot);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x8011AEF4);
    RESUME(0x8011AED4)
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011AF1C);
    RESUME(0x8011AEE4)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != kLockOnMarkerShotKind, 0x8011AF1C);
    RESUME(0x8011AEF4)
        r[V1] = LOAD32(r[S0] + kHomingMarkerTarget);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011AF1C);
    RESUME(0x8011AF0C)
        r[V0] = LOAD8U(r[V1] + kObjLife);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011AF2C);
    RESUME(0x8011AF1C)
        THROWN_CALL(kObjFree, 0, 0x8011AF24);
    RESUME(0x8011AF24)
        RUN(2);
        GOTO(0x8011AF4C);
    RESUME(0x8011AF2C)
        r[V0] = LOAD16U(r[V1] + kObjXPixel);
        r[A1] = LOAD16U(r[V1] + kObjYPixel);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        STORE16(r[S0] + kObjYPixel, r[A1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8011AF44);
    RESUME(0x8011AF44)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011AF4C);
    RESUME(0x8011AF4C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 7: at the player's feet (8 pixels below the player's position) every frame, freed when
// its frame word falls below 8 yet placed and queued once more in that frame.
GAME_ROUTINE(kFeetEffect, 45, 0x8011AF80, 0x8011AFB4, 0x8011AFBC, 0x8011AFD0, 0x8011AFD8, 0x8011B000)
{
    ROUTINE_BEGIN
        SET_UP_ONCE(0x8011AFB4);
    RESUME(0x8011AF80)
        BANK9_EFFECT_SET_UP(kFeetEffectPalette, kFeetEffectLayer, kFeetEffectAnim, 0x8011AFB4);
    RESUME(0x8011AFB4)
        THROWN_CALL(kObjAnimStep, 0, 0x8011AFBC);
    RESUME(0x8011AFBC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) >= kFeetEffectLastFrame, 0x8011AFD8);
    RESUME(0x8011AFD0)
        THROWN_CALL(kObjFree, 0, 0x8011AFD8);
    RESUME(0x8011AFD8)
        RUN(1);
        r[V0] = LOAD16U(kPlayerRecord + kObjXPixel);
        r[V1] = LOAD16U(kPlayerRecord + kObjYPixel);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V1] + kFeetEffectDrop);
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011B000);
    RESUME(0x8011B000)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
