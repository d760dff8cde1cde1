// The first stage from the synthetic game disc (game_disc.h; the stage's files and tables of
// stage_content.h) in the CD-ROM controller model, on a machine started from the disc's
// executable through the game's own start-up (the SDK libraries, the pads, the card, CD and
// sound services with the effects' bank loaded from the disc, the frame records, the
// vertical-blank callback and the GTE's exception patch). The game's stage start, on the
// stage entry as the select scene prepares it, loads request 113, the stage's data file and
// module 1 through the game's CD request layer; then each frame runs as the frame loop runs
// it (the drawing's end, the flip, the vertical blank with its uploads, drawing and pad read,
// the play scene's handler, the palette fade), the pad coming from the controller model, the
// SPU's output rendered, and each play frame runs the loaded module's frame
// (guest/stage_module.c), interpreted. Stood in: a task's sleep (a double that lets the
// disc's time pass, the frame loop's tasks not running here), the loading screen's objects
// and print, the effect start (the effect task does not run), the music's requests and stop
// (recorded: the music's load task does not run either). The whole game booted from the disc
// plays the same stage with nothing stood in (whole_game_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sio/pad.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/game_stage_files.h"
#include "tests/translated_game/sequence_piece.h"
#include "tests/translated_game/stage_content.h"
#include "tests/translated_game/stage_play_script.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/tile_map_addresses.h"
#include "translated_game/timing_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kBobbingTargetDefeatState = 2;  // the target's states' table order

// The disc: the synthetic game disc the build makes (game_disc.h: SYSTEM.CNF, the executable,
// the sound start-up's files, the music, the stage's files among the rest), the executable's
// image as the disc carries it.
struct StageDisc {
    std::filesystem::path iso = game_disc_paths(DUREZAVOR_GAME_DISC_DIR).iso;
    GameImage image = game_image_of_disc(iso);
};

class StagePlay : public testing::Test {
protected:
    StagePlay() : g(disc.image)
    {
        gr_set_backend(GR_KIND_SOFTWARE);  // the GPU draws into its VRAM
        gpu_init();
        spu_init();
        cdrom_init(disc.iso.string().c_str());
        sio_set_pad_connected(0, 1);
        sio_set_pad_state(0xFFFF);
        // The game's start-up: the SDK libraries, the pads, the card, CD and sound services,
        // the frame records and the interrupt-level callbacks, the GTE's exception patch among them.
        EXPECT_EQ(g.call(kSystemStartup, {}, {}, 600), End::Returned);
        // The loaded module runs as code placed at run time.
        dirty_ram_mark_executable_range(kModuleArea & kRamMask, 0x8000);
        // A task's sleep: a frame of the disc's time passes.
        g.record_calls(kTaskSleep, 0, 0, [](CPUState*) {
            psx_advance_cycles(kCdSectorCyclesSingle / 8);
            psx_devices_service_to_now();
        });
        for (u32 a : {kScreenObjectsInit, kScreenObjectsFrame, kGpuPrint, kBgmRequest, kEffectStart, kBgmStop})
            g.record_calls(a);
        // The effects play; their starts and the stops are kept, by frame.
        watch(kSfxPlay, effects_played);
        watch(kSfxStopAll, effects_stopped);
        spu = SpuOutput();
    }

    // Each call of `routine`, its first argument with the frame, kept in `into`; the routine runs.
    void watch(u32 routine, std::vector<std::pair<size_t, u32>>& into)
    {
        biostest::Double w;
        w.then = biostest::Double::Then::Watch;
        w.action = [this, &into](CPUState* c) { into.push_back({frames_run, c->gpr[4]}); };
        g.m.stand_in(routine, w);
    }

    // The stage entry as the select scene prepares it, then the stage start.
    End start_stage()
    {
        put_byte(g, kSceneState, 3);
        put_byte(g, kSceneSubstate, 0);
        put_byte(g, kSceneStep, 0);
        put_byte(g, kStageVars + kStage, kContentStage);
        put_byte(g, kStageVars + kLives, 2);
        g.put_bytes(kStageVars + kStageArea, std::string{0, 1, 1, 0});  // area, entry mark, reload, part
        put_byte(g, kModuleCurrent, 0);
        // The button configuration as the root task's option set-up leaves it: each button its
        // own logical bit.
        for (u32 i = 0; i < kButtonConfigEntries; ++i)
            g.put_half(kOptionBlock + 2 * i, kButtonConfigBits[i]);
        return g.call(kStageStart, {}, {}, 2000);
    }

    // One play frame with `pad` held on controller 1 (its wire form is active-low), as the
    // frame loop runs it: the wait for the drawing's end, the flip asked for, the wait for the
    // vertical blank (whose callback, the start-up's, flips, uploads, draws and reads the
    // pads), the play scene's handler (the scene task's part of the slot walk), the palette
    // fade.
    End frame(u16 pad)
    {
        // The controller sends the game word's high byte first.
        sio_set_pad_state(static_cast<u16>(~(pad >> 8 | pad << 8)));
        if (g.call(kGpuSyncFront, {0}, {}, 10) != End::Returned)
            return End::OutOfTime;
        put_byte(g, kFlipRequest, 1);
        if (g.call(kVsync, {0}, {}, 10) != End::Returned)
            return End::OutOfTime;
        const u32 handlers[] = {kStageStart, kPlayFrame, kPlayerLostFrame, kPartClearedFrame};
        const End end = g.call(handlers[byte_at(g, kSceneSubstate) & 3], {}, {}, 600);
        if (end != End::Returned)
            return end;
        const End faded = g.call(kPaletteFadeApply, {}, {}, 10);
        spu.render_to_now();
        ++frames_run;
        return faded;
    }

    // The play by the stage's script from the stage start, to the second part in play;
    // `after` (if any) sees each frame the script has recorded, by its number.
    void play_script(StagePlayScript& script, const std::function<void(size_t)>& after = {})
    {
        for (bool more = true; more;) {
            const u16 pad = script.pad(g);
            ASSERT_EQ(frame(pad), End::Returned) << "frame " << script.frames().size() << ": " << where();
            more = script.seen(g, spu.audio().size());
            if (after && !script.frames().empty())
                after(script.frames().size() - 1);
        }
    }

    // The colours of 16-colour row `row` of the stage palette (its entries 1-15).
    static std::set<u16> colour_row(u32 row)
    {
        const std::string palette = stage_palette();
        std::set<u16> out;
        for (u32 i = 16 * row + 1; i < 16 * row + 16; ++i)
            out.insert(static_cast<u16>(static_cast<u8>(palette[2 * i]) | static_cast<u8>(palette[2 * i + 1]) << 8));
        return out;
    }
    static bool colour_in(u32 x, u32 y, const std::set<u16>& colours)
    {
        return colours.count(gpu_vram_peek(x, y) & 0x7FFF) != 0;
    }
    // Whether the frame buffer at `origin` shows a sprite of `colours` centred at screen
    // (sx, sy) (its 16 x 16 piece placed from 8 left and 8 above): all of its inner 14 x 14
    // of those colours, none of them 4 pixels beyond its left and top edges (the right is
    // where the player's shots leave it).
    static bool sprite_shown(u32 origin, i32 sx, i32 sy, const std::set<u16>& colours)
    {
        for (i32 y = sy - 7; y <= sy + 6; ++y)
            for (i32 x = sx - 7; x <= sx + 6; ++x)
                if (x < 0 || y < 0 || x >= 320 || y >= 240 || !colour_in(x, origin + y, colours))
                    return false;
        if (sx - 13 >= 0 && colour_in(sx - 13, origin + sy, colours))
            return false;
        return sy - 13 < 0 || !colour_in(sx, origin + sy - 13, colours);
    }
    // The screen places of the objects in use (the player's and the pools'), with the camera.
    std::vector<std::pair<i32, i32>> objects_on_screen() const
    {
        const i32 cx = static_cast<i16>(g.half(kCameraX)), cy = static_cast<i16>(g.half(kCameraY));
        std::vector<std::pair<i32, i32>> out;
        const auto add = [&](u32 rec) {
            if (byte_at(g, rec + kObjInUse) != 0)
                out.push_back({static_cast<i16>(g.half(rec + kObjXPixel)) - cx,
                               static_cast<i16>(g.half(rec + kObjYPixel)) - cy});
        };
        add(kPlayerRecord);
        for (const ObjPool& pool : {kPoolMain, kPoolP2, kPoolFx})
            for (u32 k = 0; k < pool.records; ++k)
                add(pool.base + pool.record_bytes * k);
        return out;
    }
    // The main pool's record of `kind` in use (0: none).
    u32 main_pool_object(u8 kind) const
    {
        for (u32 k = 0; k < kPoolMain.records; ++k) {
            const u32 rec = kPoolMain.base + kPoolMain.record_bytes * k;
            if (byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kind)
                return rec;
        }
        return 0;
    }

    std::string where() const
    {
        char text[200];
        std::snprintf(text, sizeof text, "pc %08X scene %d play %d step %d player x %d y %d state %d", g.ctx->pc,
                      static_cast<i8>(byte_at(g, kSceneState)), static_cast<i8>(byte_at(g, kSceneSubstate)),
                      static_cast<i8>(byte_at(g, kSceneStep)), static_cast<i16>(g.half(kPlayerRecord + kObjXPixel)),
                      static_cast<i16>(g.half(kPlayerRecord + kObjYPixel)), byte_at(g, kPlayerRecord + kPlayerState));
        return text;
    }

    // A symbol of the module's list.
    static u32 module_symbol(const std::string& name)
    {
        std::ifstream sym(test_support::guest_dir() / "stage_module.sym");
        std::string address, type, found;
        while (sym >> address >> type >> found)
            if (found == name)
                return static_cast<u32>(std::stoul(address, nullptr, 16));
        ADD_FAILURE() << "no " << name << " in the module";
        return 0;
    }

    StageDisc disc;
    GameMachine g;
    SpuOutput spu{};  // rendered from the start-up's end on
    size_t frames_run = 0;
    std::vector<std::pair<size_t, u32>> effects_played, effects_stopped;  // frame, effect
};

// The stage start loads request 113, the stage's data file and module 1 from the disc: every
// copy part lands where its chunk goes (the map, the blocks and their working copy, the
// palette and its working copy, the spawn table with its states cleared), the module is in
// its area with its frame routine in the entry word; play follows with the player in use.
TEST_F(StagePlay, TheStageStartLoadsTheStageFromTheDisc)
{
    ASSERT_EQ(start_stage(), End::Returned) << where();
    EXPECT_EQ(g.word(kCdReadState), kCdReadComplete);
    EXPECT_EQ(g.bytes(kBlockMap, kBlockMapBytes), stage_block_map());
    const std::string blocks = stage_tile_blocks();
    EXPECT_EQ(g.bytes(kLoadedTileBlocks, static_cast<u32>(blocks.size())), blocks);
    EXPECT_EQ(g.bytes(kBlockStore, static_cast<u32>(blocks.size())), blocks) << "the working blocks restored";
    EXPECT_EQ(g.bytes(kLoadedPalette, kSourcePaletteBytes), stage_palette());
    const std::string spawns = stage_spawn_table();
    const std::string held = g.bytes(kSpawnList, static_cast<u32>(spawns.size()));
    for (size_t e = 0; e < spawns.size(); e += kSpawnEntryBytes)
        EXPECT_EQ(held.substr(e + 1, kSpawnEntryBytes - 1), spawns.substr(e + 1, kSpawnEntryBytes - 1)) << "entry "
                                                                                                       << e / 8;
    const StageModule module = stage_module(test_support::guest_dir());
    EXPECT_EQ(g.bytes(kModuleArea, static_cast<u32>(module.bytes.size())), module.bytes);
    EXPECT_EQ(byte_at(g, kModuleCurrent), kContentModule);
    EXPECT_EQ(g.word(kModuleEntry), module.frame_entry);
    EXPECT_EQ(byte_at(g, kSceneSubstate), 1) << "play next";
    EXPECT_EQ(byte_at(g, kPlayerRecord + kObjInUse), 1);
    EXPECT_EQ(static_cast<i16>(g.half(kPlayerRecord + kObjXPixel)), kContentStartX) << "the area's start";
    EXPECT_EQ(g.calls_of(kBgmRequest).size(), 1u);
    EXPECT_EQ(g.calls_of(kBgmRequest)[0].a[0], kStageMusic);
}

// The play by the stage's script (stage_play_script.h), from the stage start to the second
// part in play, each step checked in the frames it left, its effects in the SPU's output; the
// player's and the enemy's sprites in the picture through the walk and the defeat; and what
// the harness saw of the game's calls on the way: the small refill's effect as the pickup is
// taken, the effects stopped by the player-lost scene and by the cleared part, the loading
// screen of the second part's load, the music asked for at each start.
TEST_F(StagePlay, OpeningWalkShotsEnemyJumpPickupPitRestartAndTheClearedPart)
{
    ASSERT_EQ(start_stage(), End::Returned) << where();
    StagePlayScript script;
    // The picture a frame's vertical blank draws shows the frame before it: for each frame,
    // whether either buffer shows the player's sprite where the frame before left the player
    // record (in any of the sprites' colours: firing flashes the player's palette), and the
    // enemy's colours anywhere on the screen.
    std::vector<bool> player_shown;
    std::vector<u32> enemy_pixels;
    std::set<u16> player_colours;
    for (u32 row = 1; row < 64; ++row)
        player_colours.merge(colour_row(row));
    const std::set<u16> enemy_colours = colour_row(kEnemyColourRow);
    play_script(script, [&](size_t n) {
        bool shown = false;
        if (n > 0) {
            const StagePlayFrame& before = script.frames()[n - 1];
            for (u32 origin : {0u, 240u})
                shown = shown || sprite_shown(origin, before.x - before.camera_x, before.y - before.camera_y,
                                              player_colours);
        }
        player_shown.push_back(shown);
        u32 pixels = 0;
        for (u32 origin : {0u, 240u})
            for (u32 y = 0; y < 240; y += 2)
                for (u32 x = 0; x < 320; x += 2)
                    pixels += colour_in(x, origin + y, enemy_colours) ? 1 : 0;
        enemy_pixels.push_back(pixels);
    });
    ASSERT_FALSE(HasFatalFailure());
    script.check_steps();
    // In the picture: the player's sprite following the player record through the walk, the
    // camera following, and the jump; the enemy's sprite on the screen as it is defeated,
    // and nowhere once it has gone (from the frame after the next: both buffers redrawn).
    for (size_t n = script.walk_from() + 1; n < script.jump_from() + 60; ++n)
        EXPECT_TRUE(player_shown[n]) << "the player's sprite at the player record's place, frame " << n;
    const size_t defeated =
        script.first([](const StagePlayFrame& s) { return s.enemy_state == kBobbingTargetDefeatState; });
    const size_t gone = script.first([](const StagePlayFrame& s) { return s.enemy_state == 255; }, defeated);
    ASSERT_LT(gone + 2, enemy_pixels.size());
    EXPECT_GT(enemy_pixels[defeated], 0u) << "the enemy on the screen as it is defeated";
    for (size_t n = gone + 2; n < gone + 30; ++n)
        EXPECT_EQ(enemy_pixels[n], 0u) << "the enemy in the picture after it has gone, frame " << n;
    // The music stays a request here (its load task does not run): the effects alone sound.
    script.check_sound(spu.audio(), false);
    const auto& seen = script.frames();
    const size_t spawned = script.first([](const StagePlayFrame& s) { return s.pickup_in_use != 0; });
    const size_t taken = script.first([](const StagePlayFrame& s) { return s.pickup_in_use == 0; }, spawned);
    ASSERT_LT(taken, seen.size());
    bool refill_sound = false;
    for (const auto& [at, effect] : effects_played)
        refill_sound = refill_sound || (effect == kSfxLifeSmall && at + 1 >= taken && at <= taken + 1);
    EXPECT_TRUE(refill_sound) << "the small refill's sound as the pickup is taken";
    const size_t lost = script.first([](const StagePlayFrame& s) { return s.play == 2; });
    const size_t cleared = script.first([](const StagePlayFrame& s) { return s.play == 3; });
    ASSERT_EQ(effects_stopped.size(), 2u) << "the player-lost scene's stop, the cleared part's";
    EXPECT_GE(effects_stopped[0].first, lost);
    EXPECT_LT(effects_stopped[0].first, cleared);
    EXPECT_GE(effects_stopped[1].first, cleared);
    ASSERT_EQ(g.calls_of(kScreenObjectsInit).size(), 2u) << "two loads";
    EXPECT_EQ(g.calls_of(kScreenObjectsInit)[1].a[0], 1u) << "the second part's loading screen";
    EXPECT_EQ(g.calls_of(kBgmRequest).size(), 3u) << "the music asked for at each start";
}

// The stage's music: the stage start asks for its piece; for 60 frames with the request
// left pending (its load task does not run here) the stage is silent, no effect playing yet;
// then the piece's load and start as the load task does them, here by the music's play in
// one call, the piece's file read from the disc: the sequence in its area, the piece current
// and open, and over the next 120 frames its notes keyed on the music's voices again and
// again and the output sounding.
TEST_F(StagePlay, TheStagesMusicPlaysFromTheDisc)
{
    ASSERT_EQ(start_stage(), End::Returned) << where();
    ASSERT_EQ(g.calls_of(kBgmRequest).size(), 1u);
    const u32 piece = g.calls_of(kBgmRequest)[0].a[0];
    EXPECT_EQ(piece, kStageMusic);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(frame(0), End::Returned) << i;
    EXPECT_EQ(sounding_samples(spu.audio(), 0, spu.audio().size()), 0u) << "silent while the music is not in";
    ASSERT_EQ(g.call(kBgmPlay, {piece}, {}, 600), End::Returned);
    EXPECT_EQ(byte_at(g, kBgmCurrent), piece);
    EXPECT_NE(g.half(kBgmSeqHandle), kBgmNone) << "the piece's sequence open";
    const GameDiscFile* music = nullptr;
    const std::vector<GameDiscFile> files = sound_files();
    for (const GameDiscFile& f : files)
        music = f.number == disc_file::kTitleMusic ? &f : music;
    ASSERT_NE(music, nullptr);
    // The sequence is the piece file's third part (after the header sector, the bank's
    // header and body).
    const std::string& bytes = music->bytes;
    const auto le32_at = [&](size_t at) {
        return static_cast<u32>(static_cast<u8>(bytes[at]) | static_cast<u8>(bytes[at + 1]) << 8 |
                                static_cast<u8>(bytes[at + 2]) << 16 | static_cast<u8>(bytes[at + 3]) << 24);
    };
    size_t at = 2048;
    for (u32 part = 0; part < 2; ++part)
        at += (le32_at(12 + 8 * part) + 2047) / 2048 * 2048;
    EXPECT_EQ(g.bytes(kBgmSeqData, 16), bytes.substr(at, 16)) << "the sequence from the disc";
    const size_t from = spu.audio().size();
    StagePlayScript play;
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(frame(0), End::Returned) << i;
        play.seen(g, spu.audio().size());
    }
    u32 keyed = 0;
    for (const StagePlayFrame& f : play.frames())
        keyed += f.music_keys != 0 ? 1 : 0;
    EXPECT_GE(keyed, 4u) << "the tune's notes keyed on";
    EXPECT_GT(sounding_samples(spu.audio(), from, spu.audio().size()), (spu.audio().size() - from) / 2)
        << "the music sounds";
}

// The picture while the player stands at the start: the tile texture the stage's data file
// sent to VRAM (512, 256), the sprite sheet at (384, 0) with the player's image in its cell,
// and the ground's palette row in the CLUT rows, all through the vertical blank's uploads;
// each of the two frame buffers (from VRAM rows 0 and 240) showing the map from the camera
// at (0, 16): the wall's column at the left, the floor from screen row 144 with its edge
// colour along the top, black above it but where the objects are; the player's sprite in its
// colours where the player record places it, the enemy's where its record places it; and the
// palette cycle alternating the lethal tiles' row of the CLUT between the colour bank's two
// blocks.
TEST_F(StagePlay, ThePictureShowsTheStageItsObjectsAndThePaletteCycle)
{
    ASSERT_EQ(start_stage(), End::Returned) << where();
    for (int i = 0; i < 420; ++i)
        ASSERT_EQ(frame(0), End::Returned) << i;
    const std::string pixels = stage_tile_pixels();
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 64; ++x)
            ASSERT_EQ(gpu_vram_peek(kContentTileVramX + x, kContentTileVramY + y),
                      static_cast<u8>(pixels[128 * y + 2 * x]) | static_cast<u8>(pixels[128 * y + 2 * x + 1]) << 8)
                << "texture at " << x << "," << y;
    // The sprite sheet's enemy row, and the player's cell holding the player's image: request
    // 113's first 128 bytes, a 16 x 16 cell of four VRAM units a line.
    const std::string player_image = g.bytes(kPlayerSpriteBase, 128);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 4; ++x)
            ASSERT_EQ(gpu_vram_peek(kContentSpriteVramX + x, kContentSpriteVramY + y),
                      static_cast<u8>(player_image[8 * y + 2 * x]) | static_cast<u8>(player_image[8 * y + 2 * x + 1]) << 8)
                << "the player's image at " << x << "," << y;
    EXPECT_EQ(gpu_vram_peek(kContentSpriteVramX + 1, kContentSpriteVramY + 16 + 5), 0x3333) << "the enemy's cell row";
    const std::string palette = stage_palette();
    const auto colour = [&](u32 i) {
        return static_cast<u16>(static_cast<u8>(palette[2 * i]) | static_cast<u8>(palette[2 * i + 1]) << 8);
    };
    for (u32 i = kTileColours; i < kTileColours + 16; ++i)
        EXPECT_EQ(gpu_vram_peek(i % 256, kPaletteSourceY + i / 256), colour(i)) << "CLUT entry " << i;
    const auto tile_colour = [&](u32 i) { return colour(kTileColours + i); };
    const std::vector<std::pair<i32, i32>> objects = objects_on_screen();
    const auto near_an_object = [&](i32 x, i32 y) {
        for (const auto& [ox, oy] : objects)
            if (std::abs(x - ox) <= 9 && std::abs(y - oy) <= 9)
                return true;
        return false;
    };
    const i32 camera_x = static_cast<i16>(g.half(kCameraX)), camera_y = static_cast<i16>(g.half(kCameraY));
    ASSERT_EQ(camera_x, 0);
    ASSERT_EQ(camera_y, 16);
    const u32 enemy = main_pool_object(kContentEnemyKind);
    ASSERT_NE(enemy, 0u) << "the enemy is on the screen";
    for (u32 origin : {0u, 240u}) {
        SCOPED_TRACE(origin);
        const u32 edge = origin + kContentFloorTop - 16;  // the camera's y
        for (u32 x = 16; x < 320; x += 5) {
            if (near_an_object(static_cast<i32>(x), static_cast<i32>(edge - origin)))
                continue;  // (the pickup rests on the floor)
            EXPECT_EQ(gpu_vram_peek(x, edge), tile_colour(2)) << "the floor's edge at x " << x;
            EXPECT_EQ(gpu_vram_peek(x, edge + 1), tile_colour(2));
            const u16 below = gpu_vram_peek(x, edge + 6);
            EXPECT_TRUE(below == tile_colour(1) || below == tile_colour(3)) << "the ground at x " << x;
            for (u32 y = origin + 60; y < edge; y += 7) {
                if (!near_an_object(static_cast<i32>(x), static_cast<i32>(y - origin))) {
                    EXPECT_EQ(gpu_vram_peek(x, y), 0u) << "above the floor at " << x << "," << y - origin;
                }
            }
        }
        for (u32 y = origin + 40; y < origin + 144; y += 9)
            EXPECT_NE(gpu_vram_peek(4, y), 0u) << "the wall's column at row " << y - origin;
        // Standing, the player is drawn alike in both buffers; the enemy bobs, so a buffer
        // shows it where it was as that buffer was drawn, one or two frames ago.
        EXPECT_TRUE(sprite_shown(origin, kContentStartX - camera_x,
                                 static_cast<i16>(g.half(kPlayerRecord + kObjYPixel)) - camera_y,
                                 colour_row(kPlayerColourRow)))
            << "the player's sprite at its record's place";
        const i32 ex = static_cast<i16>(g.half(enemy + kObjXPixel)) - camera_x;
        const i32 ey = static_cast<i16>(g.half(enemy + kObjYPixel)) - camera_y;
        bool enemy_shown = false;
        for (i32 dy = -3; dy <= 3; ++dy)
            enemy_shown = enemy_shown || sprite_shown(origin, ex, ey + dy, colour_row(kEnemyColourRow));
        EXPECT_TRUE(enemy_shown) << "the enemy's sprite at its record's place, " << ex << "," << ey;
    }
    std::set<u16> cycled;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(frame(0), End::Returned);
        cycled.insert(gpu_vram_peek((kTileColours + 17) % 256, kPaletteSourceY + (kTileColours + 17) / 256));
    }
    const u16 first_block = static_cast<u16>(8 | 31 << 5 | 9 << 10), second_block = static_cast<u16>(31 | 8 << 5 | 9 << 10);
    EXPECT_EQ(cycled, (std::set<u16>{first_block, second_block})) << "entry 17 alternates between the two blocks";
}

// Each play frame runs the module's frame, loaded from the disc and run as code placed at run
// time: its frame count rises by one a frame; the pad reaches the player's input words.
TEST_F(StagePlay, EachPlayFrameRunsTheLoadedModulesFrame)
{
    ASSERT_EQ(start_stage(), End::Returned) << where();
    const StageModule module = stage_module(test_support::guest_dir());
    const u32 count = module_symbol("frames_run");
    const u32 before = g.word(count);
    for (u32 i = 1; i <= 20; ++i) {
        ASSERT_EQ(frame(kPadRight), End::Returned) << "frame " << i << ": " << where();
        ASSERT_EQ(g.word(count), before + i) << "frame " << i;
    }
    EXPECT_EQ(g.half(kPlayerRecord + kPlayerPadHeld), kPadRight);
    EXPECT_EQ(byte_at(g, kSceneSubstate), 1);
}

} // namespace
} // namespace gametest
