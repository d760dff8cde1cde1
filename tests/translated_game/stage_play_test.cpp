// The first stage from a disc the test makes (SYSTEM.CNF, the executable and the stage's files
// of stage_content.h, the file table naming the sectors xorriso gave them) in the CD-ROM
// controller model, on a machine through the game's own start-up (the SDK libraries, the pads,
// the card, CD and sound services, the frame records and the vertical-blank callback; the
// GTE's exception patch stood in). The game's stage start, on the stage entry as the select
// scene prepares it, loads request 113, the stage's data file and module 1 through the game's
// CD request layer; then each frame runs as the frame loop runs it (the drawing's end, the
// flip, the vertical blank with its uploads, drawing and pad read, the play scene's handler,
// the palette fade), the pad coming from the controller model, and each play frame runs the
// loaded module's frame (guest/stage_module.c), interpreted. Stood in: a task's sleep (a
// double that lets the disc's time pass, the frame loop's tasks not running here), the
// loading screen's objects and print, the effect start (the effect task does not run), the
// music and sound requests (recorded).
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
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
#include "tests/translated_bios/cd_disc_images.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/stage_content.h"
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

constexpr const char* kSystemCnf = "BOOT = cdrom:\\GAME.EXE;1\r\nTCB = 4\r\nEVENT = 16\r\nSTACK = 801FFF00\r\n";

// The disc: SYSTEM.CNF, the executable and the stage's files, with the file table naming
// the files' sectors as xorriso placed them (found by their first sector's bytes; the second
// image has the same layout, since no file changes size).
struct StageDisc {
    test_support::TempDir dir;
    GameImage image = GameImage::standard();
    std::filesystem::path iso;

    StageDisc()
    {
        const StageModule module = stage_module(test_support::guest_dir());
        add_stage_image_data(image, module);
        const std::vector<StageFile> files = stage_files(module);
        biostest::Files disc{{"SYSTEM.CNF", kSystemCnf}};
        for (const StageFile& f : files)
            disc[f.name] = f.bytes;
        disc["GAME.EXE"] = image.exe(kProgramStart, kTextEnd);
        std::vector<u8> sectors = biostest::make_iso(dir, disc);
        for (const StageFile& f : files)
            image.words(kCdFileTable + kCdFileEntryBytes * f.number,
                        {sector_of(sectors, f.bytes), static_cast<u32>(f.bytes.size()), 0});
        disc["GAME.EXE"] = image.exe(kProgramStart, kTextEnd);
        sectors = biostest::make_iso(dir, disc);
        for (const StageFile& f : files)
            EXPECT_EQ(sector_of(sectors, f.bytes), image.word_at(kCdFileTable + kCdFileEntryBytes * f.number))
                << f.name << " moved";
        iso = dir.path() / "disc.iso";
    }

    static u32 sector_of(const std::vector<u8>& disc, const std::string& bytes)
    {
        std::string first = bytes.substr(0, 2048);
        first.resize(2048, '\0');
        for (size_t at = 0; at + 2048 <= disc.size(); at += 2048)
            if (std::memcmp(first.data(), disc.data() + at, 2048) == 0)
                return static_cast<u32>(at / 2048);
        ADD_FAILURE() << "a file is not on the disc";
        return 0;
    }
};

constexpr u8 kBobbingTargetBobState = 1, kBobbingTargetDefeatState = 2;  // the target's states' table order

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
        // the frame records and the interrupt-level callbacks. The GTE's exception patch
        // stands in (nothing here needs it).
        g.record_calls(kExceptionPatch);
        EXPECT_EQ(g.call(kSystemStartup, {}, {}, 600), End::Returned);
        // The loaded module runs as code placed at run time.
        dirty_ram_mark_executable_range(kModuleArea & kRamMask, 0x8000);
        // A task's sleep: a frame of the disc's time passes.
        g.record_calls(kTaskSleep, 0, 0, [](CPUState*) {
            psx_advance_cycles(kCdSectorCyclesSingle / 8);
            psx_devices_service_to_now();
        });
        for (u32 a : {kScreenObjectsInit, kScreenObjectsFrame, kGpuPrint, kBgmRequest, kEffectStart, kBgmStop,
                      kSfxStopAll, kSfxPlay})
            g.record_calls(a);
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
        return g.call(kPaletteFadeApply, {}, {}, 10);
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

// Each play frame runs the module's frame, loaded from the disc and run as code placed at run
// time: its frame count rises by one a frame; the pad reaches the player's input words.
// What a frame of the play leaves, kept for the checks.
struct Seen {
    i8 play;
    u8 top, state, lives, restart_point, marker_in_use, pickup_in_use, life, exit, part;
    u8 enemy_state;  // 255: no enemy in the pool
    u8 shots;        // the player's shots in the second pool
    i16 x, y, camera_x;
};

// The play from the stage start: the opening sign slides in, bursts and drifts off, which
// lets the player drop in; then Right walks it on, the camera following, while Square fires
// the shots that defeat the enemy ahead; Cross jumps; the restart-point marker passed makes area 1 the restart point; the
// pit's lethal tiles lose the player: the player-lost scene, a life taken and the part
// started again without a load, at area 1's place, short of the pit. On the way the pickup
// is taken. Then the pit jumped over, the exit at the far end clears the part, and the stage
// goes on in its second part.
TEST_F(StagePlay, OpeningWalkShotsEnemyJumpPickupPitRestartAndTheClearedPart)
{
    ASSERT_EQ(start_stage(), End::Returned) << where();
    // The pad: nothing for 400 frames, then Right, with Cross held from frame 460 for 20
    // frames; after the restart, Cross held for 24 frames from where the player, walking on,
    // is 20 pixels short of the pit. Until the second part is in play.
    std::vector<Seen> seen;
    u32 second_jump = 0;
    while (seen.size() < 2400) {
        const size_t f = seen.size();
        const i16 x = static_cast<i16>(g.half(kPlayerRecord + kObjXPixel));
        u16 pad = f < 400 ? 0 : kPadRight;
        if (f >= 460 && f < 480)
            pad |= kPadCross;
        if (f >= 400 && f < 440 && f % 8 < 2)
            pad |= kPadSquare;
        if (byte_at(g, kStageVars + kLives) == 1 && byte_at(g, kPlayerRecord + kPlayerTopState) == kTopPlay &&
            second_jump == 0 && x >= kContentPitLeft - 28 && x < kContentPitLeft - 16)
            second_jump = 1;
        if (second_jump > 0 && second_jump <= 24) {
            pad |= kPadCross;
            ++second_jump;
        }
        ASSERT_EQ(frame(pad), End::Returned) << "frame " << f << ": " << where();
        bool marker_alive = false, pickup_alive = false;
        u8 enemy_state = 255, shots = 0;
        for (u32 k = 0; k < kPoolMain.records; ++k) {
            const u32 rec = kPoolMain.base + kPoolMain.record_bytes * k;
            if (byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kContentPickupKind)
                pickup_alive = true;
            if (byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kContentEnemyKind)
                enemy_state = byte_at(g, rec + kObjState);
        }
        for (u32 k = 0; k < kPoolP2.records; ++k)
            shots += byte_at(g, kPoolP2.base + kPoolP2.record_bytes * k + kObjInUse) != 0 ? 1 : 0;
        for (u32 k = 0; k < kPoolFx.records; ++k) {
            const u32 rec = kPoolFx.base + kPoolFx.record_bytes * k;
            if (byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kContentMarkerKind)
                marker_alive = true;
        }
        seen.push_back({static_cast<i8>(byte_at(g, kSceneSubstate)), byte_at(g, kPlayerRecord + kPlayerTopState),
                        byte_at(g, kPlayerRecord + kPlayerState), byte_at(g, kStageVars + kLives),
                        byte_at(g, kStageVars + kStageArea), static_cast<u8>(marker_alive),
                        static_cast<u8>(pickup_alive), byte_at(g, kPlayerRecord + kObjLife),
                        byte_at(g, kExitDoneFlag), byte_at(g, kStageVars + kStagePart), enemy_state, shots,
                        static_cast<i16>(g.half(kPlayerRecord + kObjXPixel)),
                        static_cast<i16>(g.half(kPlayerRecord + kObjYPixel)), static_cast<i16>(g.half(kCameraX))});
        if (seen.back().part == 1 && seen.back().play == 1)
            break;
    }
    const auto first = [&](auto&& pred, size_t from = 0) {
        for (size_t i = from; i < seen.size(); ++i)
            if (pred(seen[i]))
                return i;
        return seen.size();
    };
    // The opening: the player waits in its entrance until the sign's first piece has gone.
    const size_t in_play = first([](const Seen& s) { return s.top == kTopPlay; });
    ASSERT_LT(in_play, 400u) << "the player never entered play";
    EXPECT_GT(in_play, 100u) << "the entrance waited for the sign";
    EXPECT_EQ(seen[in_play].y, kContentFloorTop - 1 - 12) << "landed on the floor";
    EXPECT_EQ(seen[in_play].x, kContentStartX);
    // The walk: right from frame 400 on, the camera following once past the view's middle.
    EXPECT_EQ(seen[399].x, kContentStartX) << "nothing held: the player stands";
    EXPECT_EQ(seen[459].state, kStateWalk);
    EXPECT_GT(seen[459].x, seen[400].x + 50);
    // The jump: Cross held from frame 460 for 20 frames lifts the player, who comes down on the floor again.
    const size_t top = first([](const Seen& s) { return s.state == kStateJump; }, 460);
    ASSERT_LT(top, 470u) << "no jump";
    i16 highest = seen[460].y;
    for (size_t i = 460; i < 520; ++i)
        highest = std::min(highest, seen[i].y);
    EXPECT_LT(highest, seen[459].y - 32) << "the jump's height";
    EXPECT_EQ(seen[519].y, seen[459].y) << "back on the floor";
    // The shots and the enemy: Square pressed five times while walking fires the straight
    // shots, which defeat the bobbing target from afar; it rises off the screen and is gone;
    // the player passes under it untouched.
    EXPECT_EQ(seen[in_play].enemy_state, kBobbingTargetBobState) << "bobbing when the player comes in";
    EXPECT_EQ(seen[399].shots, 0);
    u32 most_shots = 0;
    for (size_t i = 400; i < 440; ++i)
        most_shots = std::max<u32>(most_shots, seen[i].shots);
    EXPECT_GE(most_shots, 3u) << "shots in the air";
    const size_t defeated = first([](const Seen& s) { return s.enemy_state == kBobbingTargetDefeatState; }, 400);
    ASSERT_LT(defeated, seen.size()) << "the enemy was never defeated";
    const size_t gone = first([](const Seen& s) { return s.enemy_state == 255; }, defeated);
    ASSERT_LT(gone, seen.size()) << "the defeated enemy never went";
    EXPECT_LT(seen[defeated].x, kContentEnemyX - 64) << "defeated from afar";
    const size_t below = first([](const Seen& s) { return s.x >= kContentEnemyX; }, in_play);
    EXPECT_NE(seen[below].enemy_state, kBobbingTargetBobState) << "no longer a danger when the player passes";
    EXPECT_EQ(seen[below].life, seen[in_play].life) << "the player untouched";
    // The pickup: taken as the player walks through it, the life raised by the small
    // refill's 4 with its sound.
    const size_t taken = first([](const Seen& s) { return s.pickup_in_use == 0; }, in_play);
    ASSERT_LT(taken, seen.size()) << "the pickup was never taken";
    EXPECT_NEAR(seen[taken].x, kContentPickupX, 12);
    EXPECT_EQ(seen[taken].life, seen[taken - 1].life + 4);
    bool refill_sound = false;
    for (const auto& c : g.calls_of(kSfxPlay))
        refill_sound = refill_sound || c.a[0] == kSfxLifeSmall;
    EXPECT_TRUE(refill_sound) << "the small refill's sound";
    // The camera and the marker: spawned as the camera brought it into the window, reached by
    // the player moving right, gone, with the restart point it names.
    const size_t marker_seen = first([](const Seen& s) { return s.marker_in_use != 0; });
    ASSERT_LT(marker_seen, seen.size()) << "the marker never spawned";
    EXPECT_GT(seen[marker_seen].camera_x, 0);
    const size_t reached = first([](const Seen& s) { return s.restart_point == kContentRestartArea; });
    ASSERT_LT(reached, seen.size()) << "the restart point was never set";
    EXPECT_GE(seen[reached].x, kContentMarkerX);
    EXPECT_EQ(seen[reached].marker_in_use, 0) << "the marker is removed once reached";
    // The pit: the player lost on the lethal tiles, a life taken, the part started again.
    const size_t lost = first([](const Seen& s) { return s.play == 2; });
    ASSERT_LT(lost, seen.size()) << "the player was never lost";
    EXPECT_GE(seen[lost].x + 6, kContentPitLeft) << "lost at the pit";
    EXPECT_EQ(seen[lost].lives, 2);
    const size_t again = first([](const Seen& s) { return s.play == 1; }, lost);
    ASSERT_LT(again, seen.size()) << "the part was never started again";
    EXPECT_EQ(seen[again].lives, 1);
    EXPECT_EQ(seen[again].x, kContentRestartX) << "at the restart point's area";
    EXPECT_EQ(seen[again].camera_x, kContentRestartX - 160);
    // The pit jumped over after the restart, the exit taken at the far end: the part is
    // cleared and the stage goes on in its second part, loaded from the disc behind the second
    // part's loading screen, from the second part's first area.
    const size_t over = first([](const Seen& s) { return s.lives == 1 && s.x > kContentPitRight + 8; }, again);
    ASSERT_LT(over, seen.size()) << "the pit was never crossed";
    EXPECT_EQ(seen[over].play, 1);
    const size_t cleared = first([](const Seen& s) { return s.play == 3; }, over);
    ASSERT_LT(cleared, seen.size()) << "the part was never cleared";
    EXPECT_NEAR(seen[cleared].x, kContentExitX, 12);
    EXPECT_EQ(seen[cleared].exit, kOnceTakenRequest);
    const size_t second = first([](const Seen& s) { return s.part == 1 && s.play == 1; }, cleared);
    ASSERT_LT(second, seen.size()) << "the second part never started";
    EXPECT_EQ(seen[second].lives, 1);
    EXPECT_EQ(seen[second].x, kContentStartX);
    EXPECT_EQ(seen[second].exit, 0);
    ASSERT_EQ(g.calls_of(kScreenObjectsInit).size(), 2u) << "two loads";
    EXPECT_EQ(g.calls_of(kScreenObjectsInit)[1].a[0], 1u) << "the second part's loading screen";
    EXPECT_EQ(g.calls_of(kSfxStopAll).size(), 2u) << "the player-lost scene's stop, the cleared part's";
    EXPECT_EQ(g.calls_of(kBgmRequest).size(), 3u) << "the music asked for at each start";
}

// The picture while the player stands at the start: the tile texture the stage's data file
// sent to VRAM (512, 256) and the ground's palette row in the CLUT rows, both through the vertical
// blank's uploads; each of the two frame buffers (from VRAM rows 0 and 240) showing the map
// from the camera at (0, 16): the wall's column at the left, the floor from screen row 144
// with its edge colour along the top, black above it; and the palette cycle alternating the
// lethal tiles' row of the CLUT between the colour bank's two blocks.
TEST_F(StagePlay, ThePictureShowsTheStageAndItsPaletteCycle)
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
    const std::string palette = stage_palette();
    const auto colour = [&](u32 i) {
        return static_cast<u16>(static_cast<u8>(palette[2 * i]) | static_cast<u8>(palette[2 * i + 1]) << 8);
    };
    for (u32 i = kTileColours; i < kTileColours + 16; ++i)
        EXPECT_EQ(gpu_vram_peek(i % 256, kPaletteSourceY + i / 256), colour(i)) << "CLUT entry " << i;
    const auto tile_colour = [&](u32 i) { return colour(kTileColours + i); };
    for (u32 origin : {0u, 240u}) {
        SCOPED_TRACE(origin);
        const u32 edge = origin + kContentFloorTop - 16;  // the camera's y
        for (u32 x = 16; x < 320; x += 5) {
            EXPECT_EQ(gpu_vram_peek(x, edge), tile_colour(2)) << "the floor's edge at x " << x;
            EXPECT_EQ(gpu_vram_peek(x, edge + 1), tile_colour(2));
            const u16 below = gpu_vram_peek(x, edge + 6);
            EXPECT_TRUE(below == tile_colour(1) || below == tile_colour(3)) << "the ground at x " << x;
            for (u32 y = origin + 60; y < edge; y += 7)
                EXPECT_EQ(gpu_vram_peek(x, y), 0u) << "above the floor at " << x << "," << y - origin;
        }
        for (u32 y = origin + 40; y < origin + 144; y += 9)
            EXPECT_NE(gpu_vram_peek(4, y), 0u) << "the wall's column at row " << y - origin;
    }
    std::set<u16> cycled;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(frame(0), End::Returned);
        cycled.insert(gpu_vram_peek((kTileColours + 17) % 256, kPaletteSourceY + (kTileColours + 17) / 256));
    }
    const u16 first_block = static_cast<u16>(8 | 31 << 5 | 9 << 10), second_block = static_cast<u16>(31 | 8 << 5 | 9 << 10);
    EXPECT_EQ(cycled, (std::set<u16>{first_block, second_block})) << "entry 17 alternates between the two blocks";
}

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
