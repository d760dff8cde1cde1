// What the player stands in: the head probe (a blocking tile 16 pixels above the middle or 12
// pixels to either side keeps the low-ceiling flag), the ladder-tile probe (a ladder attribute
// both at the position and 6 pixels above it), and the lethal check of the play state (a lethal
// contact attribute, or the player gone off the screen to the left or below).
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr i32 kHeadAbove = 16, kHeadSide = 12, kLadderAbove = 6;
constexpr u32 kBlockingAttr = 48, kLadderAttrA = 46, kLadderAttrB = 15;
constexpr u32 kLethalAttrA = 63, kLethalAttrB = 4;
constexpr i32 kScreenLeftSlack = 8, kScreenBottom = 0x110;

constexpr bool blocks(u32 attr)
{
    return static_cast<i32>(attr) >= static_cast<i32>(kBlockingAttr);
}

constexpr bool ladder(u32 attr)
{
    const u32 a = attr & 0xFF;
    return a == kLadderAttrA || a == kLadderAttrB;
}

constexpr bool lethal(u32 attr)
{
    return attr == kLethalAttrA || attr == kLethalAttrB;
}

} // namespace

// player_head_probe: a0 = player. 32-byte frame, s0 the player, s1 x, s2 y - 16; v0 = 1.
GAME_ROUTINE(kPlayerHeadProbe, 43, 0x8011099C, not_taken(0x801109A4), 0x801109B4, not_taken(0x801109BC), 0x801109CC,
             not_taken(0x801109D4), label(0x801109DC), label(0x801109E4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        r[S1] = LOAD16S(r[A0] + kObjXPixel);
        r[V0] = LOAD16S(r[A0] + kObjYPixel);
        RUN(10);
        r[S0] = r[A0];
        r[S2] = sext16(r[V0] - kHeadAbove);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kMapTileAttr, 0x8011099C);
    RESUME(0x8011099C)
        RUN(2);
        GOTO_IF(blocks(r[V0]), 0x801109DC);
    NOT_TAKEN(0x801109A4)
        RUN(4);
        r[A0] = sext16(r[S1] - kHeadSide);
        r[A1] = r[S2];
        CALL(kMapTileAttr, 0x801109B4);
    RESUME(0x801109B4)
        RUN(2);
        GOTO_IF(blocks(r[V0]), 0x801109DC);
    NOT_TAKEN(0x801109BC)
        RUN(4);
        r[A0] = sext16(r[S1] + kHeadSide);
        r[A1] = r[S2];
        CALL(kMapTileAttr, 0x801109CC);
    RESUME(0x801109CC)
        RUN(2);
        GOTO_IF(blocks(r[V0]), 0x801109DC);
    NOT_TAKEN(0x801109D4)
        RUN(1);
        STORE8(r[S0] + kPlayerLowCeiling, 0);
        GOTO(0x801109E4);
    LABEL(0x801109DC)
        RUN(1);
        STORE8(r[S0] + kPlayerLowCeiling, 1);
    LABEL(0x801109E4)
        RUN(1);
        r[V0] = 1;
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// player_ladder_tile_probe: a0 = player. 24-byte frame, s0 the player. The tile at the position
// is read only when the one 6 pixels above it is a ladder tile.
GAME_ROUTINE(kPlayerLadderTileProbe, 34, 0x80110AE4, not_taken(0x80110AF8), 0x80110B08, label(0x80110B24),
             label(0x80110B28))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[S0] = r[A0];
        r[V0] = LOAD16S(r[A0] + kObjYPixel);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        RUN(7);
        r[A1] = r[V0] - kLadderAbove;
        CALL(kMapTileAttr, 0x80110AE4);
    RESUME(0x80110AE4)
        RUN(5);
        GOTO_IF(!ladder(r[V0]), 0x80110B24);
    NOT_TAKEN(0x80110AF8)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        CALL(kMapTileAttr, 0x80110B08);
    RESUME(0x80110B08)
        RUN(6);
        STORE8(r[S0] + kPlayerLadderTile, ladder(r[V0]) ? 1 : 0);
        GOTO(0x80110B28);
    LABEL(0x80110B24)
        STORE8(r[S0] + kPlayerLadderTile, 0);
    LABEL(0x80110B28)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_lethal_check: a0 = player. The life byte is only ever cleared, at the first rule that
// matches; the contact attributes count only while the protection fold is clear.
GAME_ROUTINE(kPlayerLethalCheck, 36, not_taken(0x80110DC0), label(0x80110DEC), not_taken(0x80110E08),
             not_taken(0x80110E24), label(0x80110E38), label(0x80110E3C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPlayerHitGuard);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80110DEC);
    NOT_TAKEN(0x80110DC0)
        r[V0] = LOAD8U(r[A0] + kObjSideProbe);
        r[V1] = LOAD8U(r[A0] + kObjVerticalProbe);
        RUN(9);
        GOTO_IF(lethal(r[V0]) || lethal(r[V1]), 0x80110E38);
    LABEL(0x80110DEC)
        r[V0] = LOAD16S(r[A0] + kObjXPixel);
        r[V1] = LOAD16S(kCameraX);
        RUN(5);
        GOTO_IF(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1]) - kScreenLeftSlack, 0x80110E38);
    NOT_TAKEN(0x80110E08)
        r[V0] = LOAD16S(r[A0] + kObjYPixel);
        r[V1] = LOAD16S(kCameraY);
        RUN(5);
        GOTO_IF(!(static_cast<i32>(r[V0]) > static_cast<i32>(r[V1]) + kScreenBottom), 0x80110E3C);
    NOT_TAKEN(0x80110E24)
        r[V0] = LOAD8U(r[A0] + kPlayerProtectSource);
        RUN(4);
        GOTO_IF(r[V0] != 0, 0x80110E3C);
    LABEL(0x80110E38)
        STORE8(r[A0] + kObjLife, 0);
    LABEL(0x80110E3C)
        RUN(2);
        RETURN();
    ROUTINE_END
}
