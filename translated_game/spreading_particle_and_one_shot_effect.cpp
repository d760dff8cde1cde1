// The third pool's self-contained effects of kinds 0 and 1: the particle that flies out in
// one of sixteen directions until it leaves the view, and the one-shot effect of eight
// variants (bank, animation, layer and palette from four byte tables of the game's data)
// that ends with its animation. Each sets itself up in its first frame and runs on in it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/attack_object_addresses.h"
#include "translated_game/third_pool_steps.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

// Kind 0: sixteen steps of the circle apart by the parameter, speed 0x180, freed once out of
// view after its move.
GAME_ROUTINE(kSpreadParticle, 42, 0x8011A47C, 0x8011A4A8, 0x8011A4BC, 0x8011A4C0, 0x8011A4C8, 0x8011A4D0,
             0x8011A4D8, 0x8011A4E8, 0x8011A4F0)
{
    SIXTEEN_WAY_FLIER(kSpreadParticleBank, kSpreadParticleSlot, kSpreadParticlePalette, kSpreadParticleAnim,
                      kSpreadParticleSpeed, 0x8011A47C, 0x8011A4A8, 0x8011A4BC, 0x8011A4C0, 0x8011A4C8, 0x8011A4D0,
                      0x8011A4D8, 0x8011A4E8, 0x8011A4F0)
}

// Kind 1: its variant's bank, slot, layer, palette (the bank's own for a 0 entry) and
// animation; freed, undrawn, in the frame its animation step reaches the end-marked frame.
GAME_ROUTINE(kOneShotEffect, 63, 0x8011A524, 0x8011A58C, 0x8011A59C, 0x8011A5BC, 0x8011A5C4, 0x8011A5D4,
             0x8011A5DC, 0x8011A5E4, 0x8011A5EC)
{
    ROUTINE_BEGIN
        SET_UP_ONCE(0x8011A5BC);
    RESUME(0x8011A524)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        r[T0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = LOAD8U(kOneShotBanks + r[T0]);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, r[V1]);
        RUN(3);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V1]);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        r[V0] = LOAD8U(kOneShotLayers + r[T0]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        RUN(2);
        r[V0] = LOAD8U(kOneShotPalettes + r[T0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011A59C);
    RESUME(0x8011A58C)
        RUN(2);
        r[V0] = LOAD8U(kBankPaletteTable + r[V1]);
        RUN(1);
    RESUME(0x8011A59C)
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        r[A1] = LOAD8U(kOneShotAnims + r[T0]);
        RUN(4);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8011A5BC);
    RESUME(0x8011A5BC)
        THROWN_CALL(kObjAnimStep, 0, 0x8011A5C4);
    RESUME(0x8011A5C4)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011A5E4);
    RESUME(0x8011A5D4)
        THROWN_CALL(kObjFree, 0, 0x8011A5DC);
    RESUME(0x8011A5DC)
        RUN(2);
        GOTO(0x8011A5EC);
    RESUME(0x8011A5E4)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011A5EC);
    RESUME(0x8011A5EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
