// The selection of the variant fire button 0x10 uses: 0x08 steps up, 0x04 down, both held
// return to 0 (no variant). A step skips the variants whose available flag is clear, wrapping
// at 16; each change of the selection (the first candidate of a step, or the return to 0)
// starts the selection flash, clears the charge and frees the lock-on markers.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kBothSelectors = kPadNextVariant | kPadPreviousVariant;

} // namespace

// The change of a step: the candidate in v0 stored, the flash and the charge reset, then the
// markers freed (returning to `back`).
#define VARIANT_STEP(next, back)                                                                               \
    RUN(1);                                                                                                    \
    r[V0] = LOAD8U(kSelectedVariant);                                                                          \
    RUN(3);                                                                                                    \
    r[V0] = (next) & (kVariantCount - 1);                                                                      \
    STORE8(kSelectedVariant, r[V0]);                                                                           \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kPlayerSelectTimer, kVariantChangeFlash);                                                   \
    STORE8(r[S0] + kPlayerCharge, 0);                                                                          \
    RUN(2);                                                                                                    \
    CALL(kPlayerLockonFreeAll, back)

// The skip after a step, from `back` (the call's return): the candidate reloaded, a1 the
// candidates left; an available one ends the step, and when a whole turn finds none the
// selection goes to 0 (no variant) rather than going round for ever.
#define VARIANT_SKIP(back, head, tail, none, next)                                                             \
    RESUME(back)                                                                                               \
        RUN(1);                                                                                                \
        r[V0] = LOAD8U(kSelectedVariant);                                                                      \
        RUN(1);                                                                                                \
        r[A1] = kVariantCount;                                                                                 \
    LABEL(head)                                                                                                \
        RUN(3);                                                                                                \
        r[V1] = LOAD8U(kVariantRecords + kVariantRecordBytes * r[V0] + kVariantAvailable);                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V1] != 0, 0x801105B4);                                                                       \
    NOT_TAKEN(tail)                                                                                            \
        RUN(3);                                                                                                \
        r[V0] = (next) & (kVariantCount - 1);                                                                  \
        STORE8(kSelectedVariant, r[V0]);                                                                       \
        RUN(3);                                                                                                \
        r[A1] -= 1;                                                                                            \
        GOTO_IF(r[A1] != 0, head);                                                                             \
    NOT_TAKEN(none)                                                                                            \
        RUN(1);                                                                                                \
        STORE8(kSelectedVariant, 0);                                                                           \
        RUN(2);                                                                                                \
        GOTO(0x801105B4)

// player_variant_cycle: s0 the player.
GAME_ROUTINE(kPlayerVariantCycle, 105, not_taken(0x80110448), not_taken(0x8011045C), not_taken(0x80110470),
             0x8011048C, not_taken(0x801104A0), 0x801104CC, label(0x801104D8), not_taken(0x801104F4),
             not_taken(0x80110510), label(0x80110520), not_taken(0x80110534), 0x80110560, label(0x8011056C),
             not_taken(0x80110588), not_taken(0x801105A4), label(0x801105B4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kVariantCycleLock);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801105B4);
    NOT_TAKEN(0x80110448)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(4);
        GOTO_IF((r[V0] & kBothSelectors) != kBothSelectors, 0x8011048C);
    NOT_TAKEN(0x8011045C)
        RUN(1);
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801105B4);
    NOT_TAKEN(0x80110470)
        RUN(1);
        STORE8(kSelectedVariant, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerSelectTimer, kVariantChangeFlash);
        STORE8(r[S0] + kPlayerCharge, 0);
        RUN(2);
        CALL(kPlayerLockonFreeAll, 0x8011048C);
    RESUME(0x8011048C)
        r[V0] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(4);
        GOTO_IF((r[V0] & kPadNextVariant) == 0, 0x80110520);
    NOT_TAKEN(0x801104A0)
        VARIANT_STEP(r[V0] + 1, 0x801104CC);
    VARIANT_SKIP(0x801104CC, 0x801104D8, 0x801104F4, 0x80110510, r[V0] + 1);
    LABEL(0x80110520)
        r[V0] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(4);
        GOTO_IF((r[V0] & kPadPreviousVariant) == 0, 0x801105B4);
    NOT_TAKEN(0x80110534)
        VARIANT_STEP(r[V0] + kVariantCount - 1, 0x80110560);
    VARIANT_SKIP(0x80110560, 0x8011056C, 0x80110588, 0x801105A4, r[V0] + kVariantCount - 1);
    LABEL(0x801105B4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
