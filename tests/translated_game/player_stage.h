// The player's test stage: a tile map the test draws (a floor with a gap over a water basin,
// an upper platform with a ladder down to the floor, a slope, a wall and a lethal tile), the
// player tables of the game's data filled with the routines the game's table lists, the
// player's boxes and animation bank, the camera, and the player record as the scene reset
// and the stage set-up leave it. Frames run as the game runs them: the pad words as the pad
// layer leaves them in the record, the player update, then the map collision on the record.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/player_addresses.h"

namespace gametest {

// ---- The stage: 16-pixel tiles from the map's top-left corner ----
// Attributes: '#' solid, 'T' a ladder's top tile (46, solid from above), 'H' a ladder column
// (15), 'x' lethal (63, solid from above), 'w' water (open, below the surface line), '.' open.
// The dip in the floor row, one pixel in four: 'd' falls from the tile's top 4 pixels and 'b'
// on to its middle, 'a' rises back 4 pixels and 'u' to the top. Steeper slopes would leave the
// box's bottom more than its side-probe inset under the next solid tile's top where the box's
// edge reaches it, and the side probe would stop the walk out of the dip.
const std::vector<std::string>& player_stage_picture();
inline constexpr u8 kStageSolid = 1, kStageWater = 2, kStageRise = 10, kStageFall = 11, kStageRiseTop = 12,
                    kStageFallTop = 13, kStageLadder = 15, kStageLadderTop = 46, kStageLethal = 63;
inline constexpr i32 kStageFloorTop = 160;          // row 10
inline constexpr i32 kStageGapLeft = 9 * 16;        // columns 9-10 of row 10 open
inline constexpr i32 kStageGapRight = 11 * 16 - 1;
inline constexpr i32 kStageBasinFloorTop = 14 * 16; // the basin under the gap
inline constexpr i32 kStageSurfaceLine = 12 * 16;   // the water's surface line y
inline constexpr i32 kStagePlatformTop = 5 * 16;    // row 5, columns 17-23
inline constexpr i32 kStageLadderLeft = 20 * 16;    // column 20: top tile in row 5, ladder rows 6-9
inline constexpr i32 kStageDipLeft = 25 * 16;       // columns 25-28 of row 10: 'd', 'b', 'a', 'u'
inline constexpr i32 kStageDipRight = 29 * 16 - 1;
inline constexpr i32 kStageLethalLeft = 31 * 16;    // columns 31-32 of row 10
inline constexpr i32 kStageWallLeft = 36 * 16;      // column 36, rows 6-9
inline constexpr i32 kStageStartX = 64;             // where the stage set-up leaves the player
inline constexpr i32 kStageCameraX = 0, kStageCameraY = 16;
// The player's collision box (`probe_box`): half-width, half-height.
inline constexpr i32 kStageBoxHalfWidth = 6, kStageBoxHalfHeight = 12;

// The map, its tile routines, the surface line and the camera.
void put_player_stage(GameMachine& g);

// `player_top_states`, `player_entrance_steps` and `player_action_states` as the game's data
// holds them (the routines' addresses), the player's four boxes, animation bank 0 (every
// animation n a two-frame one-shot script: frame 16 n, then the end-marked 16 n + 1 held),
// the bank's palette and VRAM slot entries.
void put_player_tables(GameMachine& g);
// The routines the three player tables hold, in table order.
const std::vector<u32>& player_top_state_routines();
const std::vector<u32>& player_entrance_step_routines();
const std::vector<u32>& player_action_state_routines();
inline constexpr u8 kStagePalette = 0x21;
inline constexpr u16 kStageVramSlot = 0x0140;
inline constexpr u8 kStageAnimTicks = 3;  // frames of each script entry
u32 stage_anim_script(u32 animation);     // the guest address of animation n's script

// The record as the scene reset clears it and the stage set-up fills it: in use, the
// entrance request, the entrance countdown (and the exit rise flag that comes with it), x.
void put_player_as_set_up(GameMachine& g, u8 countdown = 0, i32 x = kStageStartX);

// The record in play, standing on the stage's floor at pixel x (the box's bottom on the
// floor's last open row) with a full life, facing right.
inline constexpr i32 kStageRestY = (kStageFloorTop - 1 - kStageBoxHalfHeight) << 16;
void put_player_standing(GameMachine& g, i32 x);

// What a frame leaves of the player.
struct PlayerView {
    u8 top, state, sub, sub2;
    i32 x, y;    // 16.16
    i32 vx, vy;  // 16.16
    u8 life, airborne, contact, flip;
    bool operator==(const PlayerView&) const = default;
};
PlayerView player_view(const GameMachine& g);
std::string text_of(const PlayerView& v);

// One game frame with `pad` held: +90 the pad word of the frame before, +88 `pad`, +92 the
// bits newly pressed; the player update; the map collision on the player record.
PlayerView run_player_frame(GameMachine& g, u16 pad);

// Counts the guest's stores into the record's last six bytes (+162 to +167), which no player
// routine uses, and into the two bytes after the record, from its construction on.
struct PlayerRecordBounds {
    u32 stores = 0;
    explicit PlayerRecordBounds(GameMachine& g);
};

} // namespace gametest
