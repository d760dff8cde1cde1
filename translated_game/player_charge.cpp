// The charge counter and the player's colours: the per-frame handling of the two fire buttons
// (which one charges, the restart on a switch, the release), the charge steps up to the
// variant's limit (then 255, full), and the palette flashes of a selection change and of a
// running charge over the variant's own colour block.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kFlashAbove = 30, kFlashPhases = 6;
constexpr u32 kSelectFlashA = 10, kSelectFlashB = 11, kChargeFlash = 12, kFullFlash = 14;

constexpr u32 colour_block(u32 n)
{
    return kVariantColourBlocks + kVariantColourBlockBytes * n;
}

// The block of a running charge's flash phase (2-5): two frames of each flash block.
constexpr u32 flash_block(u32 phase, u32 charge)
{
    return ((phase - 2) >> 1) + (charge == kChargeFull ? kFullFlash : kChargeFlash);
}

} // namespace

// player_charge_step: a0 = player. The limit is variant 0's.
GAME_ROUTINE(kPlayerChargeStep, 24, not_taken(0x801105D8), label(0x80110620))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPlayerCharge);
        RUN(3);
        GOTO_IF(r[V0] == kChargeFull, 0x80110620);
    NOT_TAKEN(0x801105D8)
        r[V1] = LOAD8U(kChargeRateDouble);
        r[A1] = LOAD8U(kVariantChargeLimits);
        RUN(12);
        r[V0] = (r[V0] + (r[V1] != 0 ? 2 : 1)) & 0xFF;
        STORE8(r[A0] + kPlayerCharge, r[V0]);
        RUN(2);
        STORE8_OR_RUN(!(r[V0] < r[A1]), r[A0] + kPlayerCharge, kChargeFull);
    LABEL(0x80110620)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_charge_step_variant: a0 = player. 24-byte frame, s0 the player. A variant whose limit
// is 0 does not charge; variant 8 places its lock-on markers before the step, and the limit is
// read again after it.
GAME_ROUTINE(kPlayerChargeStepVariant, 46, not_taken(0x8011064C), not_taken(0x8011065C), 0x80110664,
             not_taken(0x80110674), label(0x801106CC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(2);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kVariantChargeLimits + r[V0]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801106CC);
    NOT_TAKEN(0x8011064C)
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(3);
        GOTO_IF(r[V0] != kLockonVariant, 0x80110664);
    NOT_TAKEN(0x8011065C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerLockonSpawn, 0x80110664);
    RESUME(0x80110664)
        r[V0] = LOAD8U(r[S0] + kPlayerCharge);
        RUN(3);
        GOTO_IF(r[V0] == kChargeFull, 0x801106CC);
    NOT_TAKEN(0x80110674)
        r[V1] = LOAD8U(kChargeRateDouble);
        RUN(13);
        r[V0] = (r[V0] + (r[V1] != 0 ? 2 : 1)) & 0xFF;
        STORE8(r[S0] + kPlayerCharge, r[V0]);
        r[V1] = LOAD8U(kSelectedVariant);
        RUN(2);
        r[A1] = LOAD8U(kVariantChargeLimits + r[V1]);
        RUN(2);
        STORE8_OR_RUN(!(r[V0] < r[A1]), r[S0] + kPlayerCharge, kChargeFull);
    LABEL(0x801106CC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_charge_input: a0 = player. 24-byte frame, s0 the player. A press of the other fire
// button switches the charging one (leaving button 0x10 frees the lock-on markers) and puts the
// variant's colours back; the button that now charges steps the counter while held, and its
// release drops the counter to 0.
GAME_ROUTINE(kPlayerChargeInput, 76, not_taken(0x801106F8), label(0x80110700), not_taken(0x80110710),
             not_taken(0x80110718), 0x80110728, 0x8011074C, label(0x80110754), not_taken(0x8011075C), label(0x8011076C),
             not_taken(0x8011078C), not_taken(0x80110794), 0x8011079C, label(0x801107A4), label(0x801107AC),
             not_taken(0x801107B4), not_taken(0x801107D0), 0x801107D8, label(0x801107E0), 0x801107E8, label(0x801107F0),
             0x801107FC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerChargeInhibit);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] == 0, 0x80110700);
    NOT_TAKEN(0x801106F8)
        RUN(1);
        STORE8(r[S0] + kPlayerCharge, 0);
        GOTO(0x801107FC);
    LABEL(0x80110700)
        r[V0] = LOAD8U(r[S0] + kPlayerChargeButton);
        r[V1] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80110754);
    NOT_TAKEN(0x80110710)
        RUN(2);
        GOTO_IF((r[V1] & kPadFireA) == 0, 0x8011076C);
    NOT_TAKEN(0x80110718)
        RUN(1);
        STORE8(r[S0] + kPlayerChargeButton, 0);
        STORE8(r[S0] + kPlayerCharge, 0);
        RUN(1);
        r[A0] = r[S0];
        CALL(kPlayerLockonFreeAll, 0x80110728);
    RESUME(0x80110728)
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(8);
        r[A0] = colour_block(r[V0]);
        CALL(kPalettePatch16, 0x8011074C);
    RESUME(0x8011074C)
        RUN(2);
        GOTO(0x8011076C);
    LABEL(0x80110754)
        RUN(2);
        GOTO_IF((r[V1] & kPadFireB) == 0, 0x8011076C);
    NOT_TAKEN(0x8011075C)
        RUN(1);
        STORE8(r[S0] + kPlayerChargeButton, 1);
        RUN(1);
        STORE8(r[S0] + kPlayerCharge, 0);
        GOTO(0x80110728);
    LABEL(0x8011076C)
        r[V0] = LOAD8U(r[S0] + kPlayerChargeButton);
        r[V1] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(6);
        GOTO_IF(r[V0] != 0, 0x801107AC);
    NOT_TAKEN(0x8011078C)
        RUN(2);
        GOTO_IF((r[V1] & kPadFireA) == 0, 0x801107A4);
    NOT_TAKEN(0x80110794)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerChargeStep, 0x8011079C);
    RESUME(0x8011079C)
        RUN(2);
        GOTO(0x801107FC);
    LABEL(0x801107A4)
        RUN(1);
        STORE8(r[S0] + kPlayerCharge, 0);
        GOTO(0x801107FC);
    LABEL(0x801107AC)
        RUN(2);
        GOTO_IF((r[V1] & kPadFireB) == 0, 0x801107F0);
    NOT_TAKEN(0x801107B4)
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(6);
        GOTO_IF(r[V0] == 0, 0x801107E0);
    NOT_TAKEN(0x801107D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerChargeStepVariant, 0x801107D8);
    RESUME(0x801107D8)
        RUN(2);
        GOTO(0x801107FC);
    LABEL(0x801107E0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerChargeStep, 0x801107E8);
    RESUME(0x801107E8)
        RUN(2);
        GOTO(0x801107FC);
    LABEL(0x801107F0)
        RUN(1);
        STORE8(r[S0] + kPlayerCharge, 0);
        RUN(1);
        r[A0] = r[S0];
        CALL(kPlayerLockonFreeAll, 0x801107FC);
    RESUME(0x801107FC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_palette_flash: a0 = player. 24-byte frame, s0 the player. At most one colour block a
// frame: the selection flash while its timer runs, the variant's block again when a charge has
// ended, and the charge flash (two frames each of the variant's block and the two flash
// blocks) while the charge is above 30.
GAME_ROUTINE(kPlayerPaletteFlash, 92, not_taken(0x80111250), label(0x80111294), not_taken(0x801112A0),
             not_taken(0x801112AC), label(0x801112D8), not_taken(0x801112E4), label(0x8011138C), 0x80111394)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerSelectTimer);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] == 0, 0x80111294);
    NOT_TAKEN(0x80111250)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerSelectTimer, r[V0]);
        r[V1] = LOAD8U(kSelectedVariant);
        RUN(14);
        r[A0] = colour_block(r[V0] == 0 ? r[V1] : r[V0] == 2 ? kSelectFlashB : kSelectFlashA);
        GOTO(0x8011138C);
    LABEL(0x80111294)
        r[V0] = LOAD8U(r[S0] + kPlayerCharge);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801112D8);
    NOT_TAKEN(0x801112A0)
        r[V0] = LOAD8U(r[S0] + kPlayerChargeFlash);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111394);
    NOT_TAKEN(0x801112AC)
        RUN(1);
        STORE8(r[S0] + kPlayerChargeFlash, 0);
        r[V1] = LOAD8U(kSelectedVariant);
        RUN(8);
        r[A0] = colour_block(r[V1]);
        GOTO(0x8011138C);
    LABEL(0x801112D8)
        RUN(3);
        GOTO_IF(r[V0] <= kFlashAbove, 0x80111394);
    NOT_TAKEN(0x801112E4)
        r[V0] = LOAD8U(r[S0] + kPlayerChargeFlash);
        RUN(10);
        r[V0] = (r[V0] + 1) & 0xFF;
        r[V0] = r[V0] == kFlashPhases ? 0 : r[V0];
        STORE8(r[S0] + kPlayerChargeFlash, r[V0]);
        r[V1] = LOAD8U(kSelectedVariant);
        r[A1] = LOAD8U(r[S0] + kPlayerCharge);
        RUN(28);
        r[A0] = colour_block(r[V0] < 2 ? r[V1] : flash_block(r[V0], r[A1]));
    LABEL(0x8011138C)
        RUN(2);
        CALL(kPalettePatch16, 0x80111394);
    RESUME(0x80111394)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
