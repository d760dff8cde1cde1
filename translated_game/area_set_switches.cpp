// The side switches of the stage's area sets: invisible markers that, by the side of them the
// player stands on, pick one of the two set numbers packed into their parameter (high nibble
// on the low side, low nibble otherwise) and, when the stage's set of their sort holds another
// number, store it and reload that part of the stage: the animated tiles (kinds 64 and 65),
// the four palette cycles (66 and 67) or the two background layers (74 and 75). The tile and
// palette switches count a player on the marker's line as past it, the layer switches as
// before it. Freed with their spawn entry's byte cleared once off screen.
#include "runtime/kit/translated_kit.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/scene_marker_steps.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

// The frame, the record in s0 and the two coordinates loaded, `rest` instructions to the
// branch's delay slot after them.
#define SWITCH_COMPARE(player, field, rest)                                                                   \
    THROWN_OPEN();                                                                                             \
    RUN(1);                                                                                                    \
    r[V0] = LOAD16S(player);                                                                                   \
    r[V1] = LOAD16S(r[S0] + (field));                                                                          \
    RUN(rest)

// The wanted set from the parameter's high nibble (three instructions, on at `pick`) or its
// low one (two, falling into `pick`).
#define SWITCH_HIGH(pick)                                                                                      \
    r[V0] = LOAD8U(r[S0] + kObjParam);                                                                         \
    RUN(2);                                                                                                    \
    r[V0] >>= 4;                                                                                               \
    GOTO(pick)
#define SWITCH_LOW()                                                                                           \
    r[V0] = LOAD8U(r[S0] + kObjParam);                                                                         \
    RUN(1);                                                                                                    \
    r[V0] &= 0x0F

// The set compared with the stage's; a change stored first, then the one reload, which
// returns to `skip` (nine instructions in two blocks).
#define SWITCH_STORE_RELOAD(set, reload, store, skip)                                                          \
    RUN(1);                                                                                                    \
    r[V1] = LOAD8U(set);                                                                                       \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] == r[V1], skip);                                                                             \
    NOT_TAKEN(store)                                                                                           \
        RUN(1);                                                                                                \
        STORE8(set, r[V0]);                                                                                    \
        RUN(2);                                                                                                \
        CALL(reload, skip);                                                                                    \
    RESUME(skip)

// The tile-animation switches: high when the player's coordinate is the smaller.
GAME_ROUTINE(kTileAnimSwitchX, 37, label(0x80131B74), label(0x80131B80), label(0x80131B88), not_taken(0x80131B9C),
             0x80131BAC, 0x80131BB4, not_taken(0x80131BC0), 0x80131BC8)
{
    ROUTINE_BEGIN
        SWITCH_COMPARE(kPlayerXPixel, kObjXPixel, 4);
        r[V0] = signed_less(r[V0], r[V1]) ? 1 : 0;
        GOTO_IF(r[V0] == 0, 0x80131B80);
    LABEL(0x80131B74)
        SWITCH_HIGH(0x80131B88);
    LABEL(0x80131B80)
        SWITCH_LOW();
    LABEL(0x80131B88)
        SWITCH_STORE_RELOAD(kTileAnimSet, kTileAnimSetup, 0x80131B9C, 0x80131BAC);
        MARKER_FREE_OFF_SCREEN(0x80131BB4, 0x80131BC0, 0x80131BC8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kTileAnimSwitchY, 37, label(0x80131C08), label(0x80131C14), label(0x80131C1C), not_taken(0x80131C30),
             0x80131C40, 0x80131C48, not_taken(0x80131C54), 0x80131C5C)
{
    ROUTINE_BEGIN
        SWITCH_COMPARE(kPlayerYPixel, kObjYPixel, 4);
        r[V0] = signed_less(r[V0], r[V1]) ? 1 : 0;
        GOTO_IF(r[V0] == 0, 0x80131C14);
    LABEL(0x80131C08)
        SWITCH_HIGH(0x80131C1C);
    LABEL(0x80131C14)
        SWITCH_LOW();
    LABEL(0x80131C1C)
        SWITCH_STORE_RELOAD(kTileAnimSet, kTileAnimSetup, 0x80131C30, 0x80131C40);
        MARKER_FREE_OFF_SCREEN(0x80131C48, 0x80131C54, 0x80131C5C);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The palette switches keep the slot counter in s1: the frame holds s0, s1 and ra. Their tail
// compares and stores the set, starts slots 0-3 each at its own entry, and runs the off-screen
// test (twenty-eight instructions).
#define PALETTE_SWITCH_TAIL(store, loop, after_start, skip, at, free_at, exit)                                 \
    RUN(1);                                                                                                    \
    r[V1] = LOAD8U(kPaletteAnimSet);                                                                           \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] == r[V1], skip);                                                                             \
    NOT_TAKEN(store)                                                                                           \
        RUN(1);                                                                                                \
        STORE8(kPaletteAnimSet, r[V0]);                                                                        \
        RUN(1);                                                                                                \
        r[S1] = 0;                                                                                             \
    LABEL(loop)                                                                                                \
        RUN(3);                                                                                                \
        r[A0] = r[S1];                                                                                         \
        r[A1] = r[S1];                                                                                         \
        CALL(kPaletteCycleStart, after_start);                                                                 \
    RESUME(after_start)                                                                                        \
        RUN(4);                                                                                                \
        r[S1] += 1;                                                                                            \
        r[V0] = r[S1] < kPaletteSwitchSlots ? 1 : 0;                                                           \
        GOTO_IF(r[V0] != 0, loop);                                                                             \
    LABEL(skip)                                                                                                \
        MARKER_FREE_OFF_SCREEN(at, free_at, exit);                                                             \
        CLOSE_FRAME(24, 2)

#define PALETTE_SWITCH_OPEN(player, field, rest)                                                              \
    OPEN_FRAME(24, 2);                                                                                         \
    RUN(2);                                                                                                    \
    r[S0] = r[A0];                                                                                             \
    r[V0] = LOAD16S(player);                                                                                   \
    r[V1] = LOAD16S(r[S0] + (field));                                                                          \
    RUN(rest);                                                                                                 \
    r[V0] = signed_less(r[V0], r[V1]) ? 1 : 0

// Kind 66 in four pieces: the comparison, the two nibbles, and the tail they reach.
GAME_ROUTINE(kPaletteSwitchX, 12)
{
    ROUTINE_BEGIN
        PALETTE_SWITCH_OPEN(kPlayerXPixel, kObjXPixel, 4);
        JUMP_IF(r[V0] == 0, kPaletteSwitchXLow);
        FALL_THROUGH(kPaletteSwitchXHigh);
    ROUTINE_END
}

GAME_ROUTINE(kPaletteSwitchXHigh, 3)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V0] >>= 4;
        JUMP(kPaletteSwitchXTail);
    ROUTINE_END
}

GAME_ROUTINE(kPaletteSwitchXLow, 3)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V0] &= 0x0F;
        FALL_THROUGH(kPaletteSwitchXTail);
    ROUTINE_END
}

GAME_ROUTINE(kPaletteSwitchXTail, 28, not_taken(0x80131CCC), label(0x80131CD8), 0x80131CE4, label(0x80131CF4),
             0x80131CFC, not_taken(0x80131D08), 0x80131D10)
{
    ROUTINE_BEGIN
        PALETTE_SWITCH_TAIL(0x80131CCC, 0x80131CD8, 0x80131CE4, 0x80131CF4, 0x80131CFC, 0x80131D08, 0x80131D10);
    ROUTINE_END
}

// Kind 67, one body.
GAME_ROUTINE(kPaletteSwitchY, 46, label(0x80131D5C), label(0x80131D68), label(0x80131D70), not_taken(0x80131D84),
             label(0x80131D90), 0x80131D9C, label(0x80131DAC), 0x80131DB4, not_taken(0x80131DC0), 0x80131DC8)
{
    ROUTINE_BEGIN
        PALETTE_SWITCH_OPEN(kPlayerYPixel, kObjYPixel, 5);
        GOTO_IF(r[V0] == 0, 0x80131D68);
    LABEL(0x80131D5C)
        SWITCH_HIGH(0x80131D70);
    LABEL(0x80131D68)
        SWITCH_LOW();
    LABEL(0x80131D70)
        PALETTE_SWITCH_TAIL(0x80131D84, 0x80131D90, 0x80131D9C, 0x80131DAC, 0x80131DB4, 0x80131DC0, 0x80131DC8);
    ROUTINE_END
}

// The layer switches: high when the player's coordinate is not the greater.
GAME_ROUTINE(kLayerSwitchX, 36, label(0x80131F44), label(0x80131F50), label(0x80131F58), not_taken(0x80131F6C),
             0x80131F7C, 0x80131F84, not_taken(0x80131F90), 0x80131F98)
{
    ROUTINE_BEGIN
        SWITCH_COMPARE(kPlayerXPixel, kObjXPixel, 3);
        r[V0] = signed_less(r[V1], r[V0]) ? 1 : 0;
        GOTO_IF(r[V0] != 0, 0x80131F50);
    LABEL(0x80131F44)
        SWITCH_HIGH(0x80131F58);
    LABEL(0x80131F50)
        SWITCH_LOW();
    LABEL(0x80131F58)
        SWITCH_STORE_RELOAD(kLayerSet, kTileLayerSetup, 0x80131F6C, 0x80131F7C);
        MARKER_FREE_OFF_SCREEN(0x80131F84, 0x80131F90, 0x80131F98);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kLayerSwitchY, 36, label(0x80131FD4), label(0x80131FE0), label(0x80131FE8), not_taken(0x80131FFC),
             0x8013200C, 0x80132014, not_taken(0x80132020), 0x80132028)
{
    ROUTINE_BEGIN
        SWITCH_COMPARE(kPlayerYPixel, kObjYPixel, 3);
        r[V0] = signed_less(r[V1], r[V0]) ? 1 : 0;
        GOTO_IF(r[V0] != 0, 0x80131FE0);
    LABEL(0x80131FD4)
        SWITCH_HIGH(0x80131FE8);
    LABEL(0x80131FE0)
        SWITCH_LOW();
    LABEL(0x80131FE8)
        SWITCH_STORE_RELOAD(kLayerSet, kTileLayerSetup, 0x80131FFC, 0x8013200C);
        MARKER_FREE_OFF_SCREEN(0x80132014, 0x80132020, 0x80132028);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
