/*
 * Builds a small stage, the player's tables and the player's record in the guest machine's memory,
 * then steps the player through it and reads the result back. The stage and table setup write
 * separate areas, and both have to be in place before a frame is run. A put_player function then
 * clears the record and fills in its starting state, and run_player_frame feeds one frame of pad
 * input through the update and the map collision. All of these share only the guest memory, so
 * whatever a test leaves there carries over to the next frame.
 */
#include "tests/translated_game/player_stage.h"

#include <gtest/gtest.h>

#include <iterator>

#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {

using namespace game;

namespace {

// The player tables the game's data holds, as the routines' list gives them.
constexpr u32 kTopStates[] = {0x8010BD84, 0x8010BEE0, 0x8010C184, 0x8010EB88, 0x8010EC40};
constexpr u32 kEntranceSteps[] = {0x8010BF1C, 0x8010C000, 0x8010C0A0, 0x8010C114};
// The position in the list is the state number: state 7, the slide, is the eighth entry,
// 0x8010CAC8. Reordering or dropping an entry sends every later state to the wrong routine.
constexpr u32 kActionStates[] = {
    0x8010C2BC, 0x8010C3D8, 0x8010C4DC, 0x8010C5B8, 0x8010C698, 0x8010C748, 0x8010C834, 0x8010CAC8, 0x8010CDB8,
    0x8010D1B4, 0x8010D240, 0x8010D2DC, 0x8010D34C, 0x8010D450, 0x8010D548, 0x8010D5A0, 0x8010D6BC, 0x8010D93C,
    0x8010D9CC, 0x8010DA34, 0x8010DBC4, 0x8010DDB0, 0x8010E21C, 0x8010E344, 0x8010E39C, 0x8010EA24, 0x8010EA70,
};
static_assert(std::size(kActionStates) == kPlayerActionStateCount);

// Animation bank 0: the script list, then the scripts (three entries each).
constexpr u32 kStageScriptList = 0x80150000;
// Away from the game's tables above the list (the pools' kind tables from 0x8015022C).
constexpr u32 kStageScripts = 0x801EC000;
// The list takes 4 bytes an animation, so 48 end at 0x801500C0. Up to 139 would fit before the
// kind tables at 0x8015022C.
constexpr u32 kStageAnimations = 48;
constexpr u32 kScriptBytes = 12;

} // namespace

const std::vector<std::string>& player_stage_picture()
{
    // Each row is one string of 40 characters. The ladder in column 20 runs from the platform down
    // to the floor, and the gap in columns 9 and 10 opens straight into the water.
    static const std::vector<std::string> picture = {
        "........................................",  // 0
        "........................................",  // 1
        "........................................",  // 2
        "........................................",  // 3
        "........................................",  // 4
        ".................###T###................",  // 5: the platform, the ladder's top tile
        "....................H...............#...",  // 6: the ladder, the wall
        "....................H...............#...",  // 7
        "....................H...............#...",  // 8
        "....................H...............#...",  // 9
        "#########..##############dbau##xx#######",  // 10: the floor, the gap, the dip, the lethal tiles
        "#########ww#############################",  // 11: the basin's water
        "#########ww#############################",  // 12: the surface line at its top
        "#########ww#############################",  // 13
        "########################################",  // 14: the basin's floor
        "########################################",  // 15
    };
    return picture;
}

void put_player_stage(GameMachine& g)
{
    TileMap map = tile_map_of(player_stage_picture(),
                              {{'.', 0}, {'#', kStageSolid}, {'w', kStageWater}, {'d', kStageFallTop}, {'b', kStageFall},
                               {'a', kStageRise}, {'u', kStageRiseTop}, {'H', kStageLadder}, {'T', kStageLadderTop},
                               {'x', kStageLethal}});
    // Each tile number is its own attribute, so the constants that place tiles in the picture also
    // select their collision routines below.
    for (u8 attr : {kStageSolid, kStageWater, kStageFallTop, kStageFall, kStageRise, kStageRiseTop, kStageLadder,
                    kStageLadderTop, kStageLethal})
        map.attrs[attr] = attr;
    put_tile_map(g, map);
    // Every attribute starts open on all sides, and the calls after this replace just the ones
    // that differ, so this loop has to come first. Water and the ladder's body keep the open
    // routines.
    for (u32 a = 0; a < kTileAttrs; ++a)
        put_tile_routines(g, a, kTileOpenSide, kTileOpenUp, kTileOpenDown);
    put_tile_routines(g, kStageSolid, kTileSolidSide, kTileSolidUp, kTileSolidDown);
    // The four slope tiles join end to end in the picture's order d, b, a, u: the heights go 0 to
    // 4, 4 to 8, 8 to 4 and 4 to 0, which gives a dip without steps.
    put_tile_routines(g, kStageFallTop, kTileOpenSide, kTileOpenUp, kSlope0To4);
    put_tile_routines(g, kStageFall, kTileOpenSide, kTileOpenUp, kSlope4To8);
    put_tile_routines(g, kStageRise, kTileOpenSide, kTileOpenUp, kSlope8To4);
    put_tile_routines(g, kStageRiseTop, kTileOpenSide, kTileOpenUp, kSlope4To0);
    put_tile_routines(g, kStageLadderTop, kTileOpenSide, kTileOpenUp, kTileSolidDown);
    put_tile_routines(g, kStageLethal, kTileOpenSide, kTileOpenUp, kTileSolidDown);
    g.put_half(kSurfaceLineY, static_cast<u16>(kStageSurfaceLine));
    g.put_half(kLayerRecord0 + kLayerX, static_cast<u16>(kStageCameraX));
    g.put_half(kLayerRecord0 + kLayerY, static_cast<u16>(kStageCameraY));
}

const std::vector<u32>& player_top_state_routines()
{
    static const std::vector<u32> words(std::begin(kTopStates), std::end(kTopStates));
    return words;
}
const std::vector<u32>& player_entrance_step_routines()
{
    static const std::vector<u32> words(std::begin(kEntranceSteps), std::end(kEntranceSteps));
    return words;
}
const std::vector<u32>& player_action_state_routines()
{
    static const std::vector<u32> words(std::begin(kActionStates), std::end(kActionStates));
    return words;
}

// Scripts lie back to back, so animation 16 is at 0x801EC000 + 12 * 16 = 0x801EC0C0.
u32 stage_anim_script(u32 animation)
{
    return kStageScripts + kScriptBytes * animation;
}

void put_player_tables(GameMachine& g)
{
    for (u32 i = 0; i < std::size(kTopStates); ++i)
        g.put_word(kPlayerTopStates + 4 * i, kTopStates[i]);
    for (u32 i = 0; i < std::size(kEntranceSteps); ++i)
        g.put_word(kPlayerEntranceSteps + 4 * i, kEntranceSteps[i]);
    for (u32 i = 0; i < std::size(kActionStates); ++i)
        g.put_word(kPlayerActionStates + 4 * i, kActionStates[i]);
    const std::string box = probe_box_bytes(kStageBoxHalfWidth, kStageBoxHalfHeight, 0, 0, 2);
    // Half the height, with the centre lowered by the same amount, keeps the bottom edge where the
    // tall box has it: for a half height of 20, 0 + 20 and 10 + 10. An odd half height would lift
    // it by one.
    const std::string low = probe_box_bytes(kStageBoxHalfWidth, kStageBoxHalfHeight / 2, 0, kStageBoxHalfHeight / 2, 2);
    g.put_bytes(kPlayerCollisionBox, box);
    g.put_bytes(kPlayerHitBox, box);
    g.put_bytes(kPlayerCollisionBoxLow, low);
    g.put_bytes(kPlayerHitBoxLow, low);
    g.put_word(kAnimBankTable, kStageScriptList);
    for (u32 n = 0; n < kStageAnimations; ++n) {
        g.put_word(kStageScriptList + 4 * n, stage_anim_script(n));
        // Sixteen frame numbers apart, so a frame tells which animation is showing: animation 16
        // has 256, then 257 stored as 0x8101 with the top bit set.
        const u16 frame = static_cast<u16>(16 * n);
        g.put_bytes(stage_anim_script(n),
                    anim_script_bytes({{frame, kStageAnimTicks, 0},
                                       {static_cast<u16>(0x8000 | (frame + 1)), kStageAnimTicks, 1},
                                       {1, 0, 0}}));
    }
    put_byte(g, kBankPaletteTable, kStagePalette);
    g.put_half(kBankVramSlotTable, kStageVramSlot);
}

void put_player_as_set_up(GameMachine& g, u8 countdown, i32 x)
{
    g.put_bytes(kPlayerRecord, std::string(kPlayerRecordBytes, '\0'));
    put_byte(g, kPlayerRecord + kObjInUse, 1);
    put_byte(g, kPlayerRecord + kPlayerSubState2, 1);
    put_byte(g, kPlayerRecord + kPlayerEntranceCount, countdown);
    // This flag lies outside the record, so clearing the record does not reset it; it is written
    // for a zero countdown too. put_player_standing leaves it as it is.
    put_byte(g, kExitRiseFlag, countdown != 0 ? 1 : 0);
    g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x));
}

// Clearing the record also clears the held pad, so a button down in the first frame counts as
// newly pressed.
void put_player_standing(GameMachine& g, i32 x)
{
    g.put_bytes(kPlayerRecord, std::string(kPlayerRecordBytes, '\0'));
    put_byte(g, kPlayerRecord + kObjInUse, 1);
    put_byte(g, kPlayerRecord + kObjVisible, 1);
    put_byte(g, kPlayerRecord + kPlayerTopState, kTopPlay);
    put_byte(g, kPlayerRecord + kPlayerState, kStateStand);
    put_byte(g, kPlayerRecord + kPlayerSubState, 1);
    put_byte(g, kPlayerRecord + kObjLife, kPlayerLifeMax);
    put_byte(g, kPlayerRecord + kObjFlip, kFlipX);
    put_byte(g, kPlayerRecord + kObjMapContact, kContactFloor);
    // Positions are 16.16 fixed point: x is given in pixels and shifted, 150 becoming 0x00960000,
    // while kStageRestY is already in that form.
    g.put_word(kPlayerRecord + kObjX, static_cast<u32>(x) << 16);
    g.put_word(kPlayerRecord + kObjY, static_cast<u32>(kStageRestY));
}

PlayerView player_view(const GameMachine& g)
{
    const std::string b = g.bytes(kPlayerRecord, kPlayerRecordBytes);
    const auto byte = [&](u32 at) { return static_cast<u8>(b[at]); };
    const auto word = [&](u32 at) { return static_cast<i32>(read_le32(b, at)); };
    return {byte(kPlayerTopState), byte(kPlayerState), byte(kPlayerSubState), byte(kPlayerSubState2),
            word(kObjX), word(kObjY), word(kObjVx), word(kObjVy),
            byte(kObjLife), byte(kPlayerAirborne), byte(kPlayerContact), byte(kObjFlip)};
}

std::string text_of(const PlayerView& v)
{
    // Dividing by 65536 shows fixed point as pixels: 0x18000 prints as 1.500000.
    const auto fixed = [](i32 f) { return std::to_string(f / 65536.0); };
    return "top " + std::to_string(v.top) + " state " + std::to_string(v.state) + "/" + std::to_string(v.sub) + "/" +
           std::to_string(v.sub2) + " at (" + fixed(v.x) + ", " + fixed(v.y) + ") v (" + fixed(v.vx) + ", " +
           fixed(v.vy) + ") life " + std::to_string(v.life) + " airborne " + std::to_string(v.airborne) +
           " contact " + std::to_string(v.contact) + " flip " + std::to_string(v.flip);
}

PlayerView run_player_frame(GameMachine& g, u16 pad)
{
    const u16 before = g.half(kPlayerRecord + kPlayerPadHeld);
    g.put_half(kPlayerRecord + kPlayerPadPrevious, before);
    g.put_half(kPlayerRecord + kPlayerPadHeld, pad);
    // Just the buttons that were up last frame: 0x40 held, then 0xC0, gives 0x80, and holding the
    // same pad gives 0. The old value must be read before the new one is stored.
    g.put_half(kPlayerRecord + kPlayerPadPressed, static_cast<u16>(pad & ~before));
    EXPECT_EQ(g.call(kPlayerUpdate, {kPlayerRecord}), End::Returned) << "the player update";
    EXPECT_EQ(g.call(kObjMapCollide, {kPlayerRecord}), End::Returned) << "the map collision";
    return player_view(g);
}

PlayerRecordBounds::PlayerRecordBounds(GameMachine& g)
{
    // The hook keeps a pointer to this object, which must be alive and unmoved whenever the
    // machine stores.
    g.m.on_store = [this](u32 address, u32, u32 width) {
        // Dropping the top three address bits makes a store through either the cached or the
        // uncached mirror compare equal.
        const u32 a = address & 0x1FFFFFFF, first = (kPlayerRecord & 0x1FFFFFFF) + kPlayerLastField + 1;
        // Counts a store that overlaps the bytes from just after the last field to two past the
        // record's end. A word starting two bytes before that range counts, a halfword there does
        // not.
        if (a + width > first && a < first + (kPlayerRecordBytes - kPlayerLastField - 1) + 2)
            ++stores;
    };
}

} // namespace gametest
