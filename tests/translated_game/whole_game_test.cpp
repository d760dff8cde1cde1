// The whole game from the synthetic disc (game_disc.h), booted through the translated BIOS
// with the intro skipped and with it run, with no double for any routine of the game, driven
// by the pad on the serial port alone (whole_game_run.h): the program start, main and the
// start-up with the sound start-up's two requests, the start-up movie, front-end scene 0's
// movie, the title (module 0, its request, its music), Start on the title's wait and on the
// menu's first item, the hand-over to the game's scene task, the new game's movie and
// resource load, the stage start loading the stage from the disc, the stage's play (the walk,
// the shots defeating the enemy, the jump, the pickup, the life lost on the pit and the
// restart at the restart point, the cleared part and the second part), the second part
// walked to its end point and the stage finished, the between-stages screen's second entry,
// the stage select (its cursor moved and stage 0 chosen, loaded from the disc again and
// played), and Start and Select held back to the title. One run serves the tests of the
// skipped intro; each step is checked in guest state (the scene bytes, the loads the CD layer
// was asked for, what they put in RAM and VRAM, the player's record and the object pools, the
// select screen's record), in the picture (a start-up movie frame, the title's tile, the
// stage's texture, palette and the frame buffers' floor, the select screen's palette and
// background) and in
// the SPU (its output silent before the title's music and sounding while the title's and the
// stage's music play; the effects' voices sounding after the title's and the pickup's effects).
// A second run leaves the title alone: its wait runs out into the attract demo, which plays
// the disc's recording on the first stage, then the logo, the movie and the title again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "guest/game_title_module.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sio/pad.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/stage_content.h"
#include "tests/translated_game/stage_play_script.h"
#include "tests/translated_game/whole_game_run.h"
#include "tests/translated_game/game_stage_files.h"
#include "tests/translated_game/movie_oracle.h"
#include "tests/translated_game/sequence_piece.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/global_sequence_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/tile_map_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/stage_opening_addresses.h"

namespace {

using namespace gametest;
using namespace game;


u32 le32_at(const std::string& b, size_t at)
{
    return static_cast<u8>(b[at]) | static_cast<u8>(b[at + 1]) << 8 | static_cast<u8>(b[at + 2]) << 16 |
           static_cast<u32>(static_cast<u8>(b[at + 3])) << 24;
}

const GameDiscFile& file(u32 number)
{
    static const std::vector<GameDiscFile> files = game_disc_files();
    for (const GameDiscFile& f : files)
        if (f.number == number)
            return f;
    throw std::runtime_error("no file " + std::to_string(number));
}

// Part `index` of a request file, as its header lists it.
std::string part_of(u32 number, u32 index)
{
    const std::string& b = file(number).bytes;
    size_t at = 2048;
    for (u32 p = 0; p < index; ++p) {
        const u32 size = le32_at(b, 12 + 8 * p);
        at += (size + 2047) / 2048 * 2048 + (size == 0 ? 2048 : 0);
    }
    return b.substr(at, le32_at(b, 12 + 8 * index));
}


std::vector<u16> movie_picture(const movie::EncodedFrame& e)
{
    return movie::vram_picture_24(e, kGameMovieWidth, kGameMovieHeight);
}

std::vector<u16> vram_rect(u32 x, u32 y, u32 w, u32 h)
{
    std::vector<u16> out;
    for (u32 row = 0; row < h; ++row)
        for (u32 col = 0; col < w; ++col)
            out.push_back(gpu_vram_peek(x + col, y + row));
    return out;
}

bool silent(const std::vector<i16>& audio, size_t from, size_t to)
{
    return std::all_of(audio.begin() + static_cast<std::ptrdiff_t>(from), audio.begin() + static_cast<std::ptrdiff_t>(to),
                       [](i16 v) { return v == 0; });
}

size_t sounding(const std::vector<i16>& audio, size_t from, size_t to)
{
    return static_cast<size_t>(std::count_if(audio.begin() + static_cast<std::ptrdiff_t>(from),
                                             audio.begin() + static_cast<std::ptrdiff_t>(to),
                                             [](i16 v) { return v > 256 || v < -256; }));
}

// What the one run of the game from boot to the soft reset kept, for the tests to check.
struct Record {
    End end = End::Left;
    std::string failure;  // why the run stopped short, if it did
    // The title screen's first frame.
    std::string module_area, palette_loaded, palette_copy;
    std::vector<u16> title_tile;
    // The sound start-up's parts and the title's music as the title screen's first frame finds them.
    std::string sfx_defs, sfx_header, bgm_sequence;
    u16 sfx_bank = 0, bgm_bank = 0, bgm_handle = 0;
    u32 sfx_bank_record = 0, bgm_bank_record = 0;
    i8 bgm_current = 0, bgm_loading = 0;
    // The two drawing buffers' areas at a few frames of the start-up movie.
    std::vector<std::vector<u16>> movie_areas;
    // The first play frame: the stage as the loads left it.
    std::string block_map, loaded_palette, stage_module_area;
    u8 module_current = 0;
    u32 module_entry = 0, task_entry = 0;
    u8 stage = 0xFF, in_use = 0;
    i16 start_x = 0;
    // The SPU's voices sounding (their envelopes above zero) at the end of each frame from the
    // second (index frame - 2).
    std::vector<u32> voices;
    u32 play_from = 0;  // the run's frame of the first play frame
    // The stage's picture while the player stands at the start.
    std::vector<u16> tile_texture, clut_row;
    std::vector<u16> edge_rows[2], ground_rows[2];
    // The play, frame by frame.
    std::vector<PlaySeen> play;
    std::shared_ptr<const StagePlayScript> script;
    // The second part walked to its end point: the walk's first frame, the part-cleared
    // scene's (the exit value then, where the player stood), the stage-finished scene's.
    u32 walk_from = 0, second_cleared = 0, finished_at = 0;
    u8 second_exit = 0;
    i16 walked_to = 0;
    // The between-stages screen: the taps given, the frame its second entry was chosen.
    std::vector<u16> between_taps;
    u32 menu_down_at = 0;
    // The stage select: its first frame (the phase and entry flags then), the sub-mode by
    // frame, the cursor's first input frame, the cursor there and after each tap, the frame
    // back in the stage scene and the stage chosen; the drawing buffers at the first input.
    u32 select_at = 0, cursor_at = 0, again_at = 0, select_taps = 0, again_play = 0;
    u8 phase_after = 0xFF, entry_flags_after = 0xFF, chosen_stage = 0xFF;
    std::vector<i8> submodes, cursors;  // the sub-modes in the order they came
    std::vector<u16> select_picture[2], select_clut;
    std::string select_palette;
    // The soft reset: the frame the chord was first held, the frame the scene bytes went
    // back to the front end's start.
    u32 chord_from = 0, reset_at = 0;
    u32 title_again = 0, title_wait_again = 0;
    std::vector<Modes> changes;
    std::vector<Asked> asked;
    std::vector<i16> audio;
    std::vector<size_t> audio_at;
    u32 program_starts = 0, mains = 0;
    u32 frames = 0;
    // The frames of the scene bytes' first occurrences.
    std::map<std::string, u32> first;
};

// The play frames the picture is looked at in (the player standing at the start, the opening
// sign gone) and the columns of the floor's edge looked at (between the player and the enemy).
constexpr u32 kStandingFrame = 390;
constexpr u32 kEdgeFrom = 100, kEdgeTo = 220;
constexpr u32 kEdgeRow = kContentFloorTop - 16;  // the camera's y is 16

const Record& whole_run()
{
    static const Record rec = [] {
        Record r;
        WholeGameRun w(true);
        drive_to_new_game(w);
        w.at(modes::kTitleScreen, [&] {
            r.module_area = w.g.bytes(kModuleArea, static_cast<u32>(file(disc_file::kModuleBase).bytes.size()));
            r.palette_loaded = w.g.bytes(kLoadedPalette, 4096);
            r.palette_copy = w.g.bytes(kPaletteSource, 4096);
            r.title_tile = vram_rect(512, 0, 64, 16);
            r.sfx_defs = w.g.bytes(kSfxDefs, kSfxGeneralIds * kSfxDefBytes);
            r.sfx_header = w.g.bytes(kSfxBankHeader, static_cast<u32>(part_of(disc_file::kSoundFirst, 1).size()));
            r.sfx_bank = w.g.half(kSfxBank);
            r.bgm_bank = w.g.half(kBgmBank);
            r.sfx_bank_record = w.g.word(kCdBankRecords);
            r.bgm_bank_record = w.g.word(kCdBankRecords + 16);
            r.bgm_current = static_cast<i8>(w.g.bytes(kBgmCurrent, 1)[0]);
            r.bgm_loading = static_cast<i8>(w.g.bytes(kBgmLoading, 1)[0]);
            r.bgm_handle = w.g.half(kBgmSeqHandle);
            r.bgm_sequence = w.g.bytes(kBgmSeqData, 16);
        });
        for (u32 frame : {10u, 60u, 200u})
            w.at_frame(frame, [&] {
                r.movie_areas.push_back(vram_rect(0, 0, 48, kGameMovieHeight));
                r.movie_areas.push_back(vram_rect(0, 256, 48, kGameMovieHeight));
            });
        const StageModule module = stage_module(test_support::guest_dir());
        u32 looked = 0;
        w.each_frame([&](u32 frame) {
            if (r.play_from == 0 && w.play_frames() > 0)
                r.play_from = frame;
            u32 mask = 0;
            for (u32 v = 0; v < 24; ++v) {
                SpuVoiceState s{};
                spu_get_voice_state(v, &s);
                mask |= (s.env_level != 0 ? 1u : 0u) << v;
            }
            r.voices.push_back(mask);
            const u32 p = w.play_frames();
            if (p == looked)
                return;
            looked = p;
            if (p == 1) {
                r.block_map = w.g.bytes(kBlockMap, kBlockMapBytes);
                r.loaded_palette = w.g.bytes(kLoadedPalette, kSourcePaletteBytes);
                r.stage_module_area = w.g.bytes(kModuleArea, static_cast<u32>(module.bytes.size()));
                r.module_current = w.g.bytes(kModuleCurrent, 1)[0];
                r.module_entry = w.g.word(kModuleEntry);
                r.task_entry = w.g.word(kTaskTable + kTaskEntry);
                r.stage = w.g.bytes(kStageVars + kStage, 1)[0];
                r.in_use = w.g.bytes(kPlayerRecord + kObjInUse, 1)[0];
                r.start_x = static_cast<i16>(w.g.half(kPlayerRecord + kObjXPixel));
            }
            if (p == kStandingFrame) {
                r.tile_texture = vram_rect(kContentTileVramX, kContentTileVramY, 64, 16);
                r.clut_row = vram_rect(kTileColours % 256, kPaletteSourceY + kTileColours / 256, 16, 1);
                for (u32 b = 0; b < 2; ++b) {
                    r.edge_rows[b] = vram_rect(kEdgeFrom, 240 * b + kEdgeRow, kEdgeTo - kEdgeFrom, 2);
                    r.ground_rows[b] = vram_rect(kEdgeFrom, 240 * b + kEdgeRow + 6, kEdgeTo - kEdgeFrom, 1);
                }
            }
        });
        // Once the second part plays: Right held to its end point, which finishes the stage;
        // on the between-stages screen Down and Cross (its second entry, on to the stage
        // select); on the select screen Right and Left (the cursor there and back) and
        // Cross, which chooses stage 0 again; once it plays, Start and Select held until the
        // game starts again, then the title once more.
        r.script = play_stage(w, r.play, [&] {
            r.walk_from = w.frame();
            w.hold(kPadRight);
        });
        struct Tap {
            u16 buttons = 0;
            u32 until = 0;  // held to this frame, then let go for as long
        };
        auto tap = std::make_shared<Tap>();
        const auto tapping = [&w, tap](u16 buttons) {
            if (w.frame() < tap->until + 4)
                return false;
            tap->until = w.frame() + 4;
            w.hold(buttons);
            return true;
        };
        w.each_frame([&, tap, tapping](u32 frame) {
            if (r.walk_from == 0 || r.chord_from != 0)
                return;
            if (tap->until != 0 && frame == tap->until)
                w.hold(0);
            const Modes m = w.modes();
            const u8 part = w.g.bytes(kStageVars + kStagePart, 1)[0];
            const u8 submode = w.g.bytes(kSubmodeState + kSubmode, 1)[0];
            if (r.finished_at == 0) {
                if (m.scene == 3 && m.play == 3 && part == 1 && r.second_cleared == 0) {
                    r.second_cleared = frame;
                    r.second_exit = w.g.bytes(kExitDoneFlag, 1)[0];
                    r.walked_to = static_cast<i16>(w.g.half(kPlayerRecord + kObjXPixel));
                    w.hold(0);
                }
                if (m.scene == 4) {
                    r.finished_at = frame;
                    w.hold(0);
                }
                return;
            }
            if (r.select_at == 0) {
                if (m.scene == 2) {
                    r.select_at = frame;
                    r.phase_after = w.g.bytes(kStageVars + kProgressPhase, 1)[0];
                    r.entry_flags_after = w.g.bytes(kSubmodeState + kSubmodeEntryFlags, 1)[0];
                    return;
                }
                const u8 select = w.g.bytes(kMenuSelect, 1)[0];
                if (select == 1 && r.menu_down_at == 0)
                    r.menu_down_at = frame;
                if (r.menu_down_at != 0 ? tapping(kPadCross) : tapping(kPadDown))
                    r.between_taps.push_back(r.menu_down_at != 0 ? kPadCross : kPadDown);
                return;
            }
            if (r.again_at == 0) {
                if (r.submodes.empty() || r.submodes.back() != static_cast<i8>(submode))
                    r.submodes.push_back(static_cast<i8>(submode));
                if (m.scene == 3) {
                    r.again_at = frame;
                    r.chosen_stage = w.g.bytes(kStageVars + kStage, 1)[0];
                    return;
                }
                if (submode != 1 || w.g.bytes(kSubmodeState + kSubmodeInputLocked, 1)[0] != 0)
                    return;
                if (r.cursor_at == 0) {
                    r.cursor_at = frame;
                    r.cursors.push_back(static_cast<i8>(w.g.bytes(kSubmodeState + kSubmodeCursor, 1)[0]));
                    r.select_picture[0] = vram_rect(0, 0, 320, 240);
                    r.select_picture[1] = vram_rect(0, 240, 320, 240);
                    r.select_palette = w.g.bytes(kLoadedPalette, kSourcePaletteBytes);
                    r.select_clut = vram_rect(0, kPaletteSourceY, 256, 1);
                }
                static constexpr u16 kTaps[] = {kPadRight, kPadRight, kPadLeft, kPadLeft, kPadCross};
                if (w.frame() >= tap->until + 4 && r.select_taps < std::size(kTaps)) {
                    if (r.select_taps > 0)
                        r.cursors.push_back(static_cast<i8>(w.g.bytes(kSubmodeState + kSubmodeCursor, 1)[0]));
                    tapping(kTaps[r.select_taps++]);
                }
                return;
            }
            // The stage chosen plays: a while standing, then the chord.
            if (m == modes::kPlay && part == 0 && ++r.again_play == 60) {
                r.chord_from = frame;
                w.hold(kButtonStart | kPadSelect);
            }
        });
        w.each_frame([&](u32 frame) {
            const Modes m = w.modes();
            if (r.chord_from != 0 && r.reset_at == 0 && m.scene == 0 && m.play == 0) {
                r.reset_at = frame;
                w.hold(0);
            }
            if (r.reset_at != 0 && r.title_again == 0 && m == modes::kTitleScreen)
                r.title_again = frame;
            if (r.title_again != 0 && m == modes::kTitleWait) {
                r.title_wait_again = frame;
                w.stop();
            }
        });
        r.end = w.run_until({-100, -100, -100}, 9000);
        r.changes = w.changes();
        r.asked = w.asked;
        r.audio = w.spu.audio();
        r.audio_at = w.audio_at;
        r.program_starts = static_cast<u32>(w.g.m.calls_to(kProgramStart).size());
        r.mains = static_cast<u32>(w.g.m.calls_to(kGameMain).size());
        r.frames = w.frame();
        for (const Modes& m : {modes::kHandover, modes::kTitleScreen, modes::kTitleRaised, modes::kTitleFade, modes::kTitleWait, modes::kMenu, modes::kMenuRaised, modes::kMenuLeave, modes::kPlay})
            r.first[text_of(m)] = w.first(m);
        if (r.end != End::Stopped)
            r.failure = "the run ended " + std::string(to_string(r.end)) + " at frame " + std::to_string(w.frame()) +
                        ", scene bytes " + text_of(w.modes());
        return r;
    }();
    return rec;
}

std::vector<std::string> names_of(const std::vector<Asked>& asked, size_t from, size_t to)
{
    std::vector<std::string> out;
    for (size_t i = from; i < std::min(to, asked.size()); ++i)
        out.push_back(asked[i].what + " " + std::to_string(asked[i].number));
    return out;
}

size_t index_of(const std::vector<Asked>& asked, const std::string& what, u32 number, size_t from = 0)
{
    for (size_t i = from; i < asked.size(); ++i)
        if (asked[i].what == what && asked[i].number == number)
            return i;
    return asked.size();
}

// Whether an effect voice (16-23) that was silent at the end of frame `frame` - 1 sounds in one
// of the four frames after it.
bool effect_sounds_after(const Record& r, u32 frame)
{
    if (frame < 3 || frame + 4 >= r.voices.size())
        return false;
    u32 newly = 0;
    for (u32 k = 0; k < 4; ++k)
        newly |= r.voices[frame - 1 + k] & ~r.voices[frame - 3];
    return (newly >> kSfxFirstVoice) != 0;
}

class WholeGame : public testing::Test {
protected:
    static void SetUpTestSuite() { (void)whole_run(); }
    const Record& r = whole_run();
};

// The boot through the translated BIOS (the intro skipped) into the game's main, and the
// front end driven by the pad: the scenes in order, the files asked for, the start-up movie's
// picture, the title's module and parts, the music sounding.
TEST_F(WholeGame, BootsIntoMainAndThePadTakesTheFrontEndIntoANewGame)
{
    ASSERT_EQ(r.end, End::Stopped) << r.failure;
    // The program start ran once, from the loader, and main once (the soft reset restarts the
    // game inside main).
    EXPECT_EQ(r.program_starts, 1u);
    EXPECT_EQ(r.mains, 1u);

    // The scenes in order: scene 0's movie, the title's set-up, its screen until the module
    // raises the step, the flash and fade, the wait, Start: the menu, raised by the module,
    // Start on item 0: the leave step and the hand-over; the game's scenes 0, 1, 2, the
    // stage start and play.
    const std::vector<Modes> want = {modes::kMovieScene, modes::kTitleSetup, modes::kTitleScreen, modes::kTitleRaised, modes::kTitleFade, modes::kTitleWait,
                                     modes::kMenu, modes::kMenuRaised, modes::kMenuLeave, modes::kHandover, modes::kNewGame, modes::kGameScene1, modes::kGameScene2,
                                     modes::kStageStartScene, modes::kPlay};
    ASSERT_GT(r.changes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)  // after the bytes before the game's start-up clears them
        EXPECT_EQ(r.changes[i + 1], want[i]) << i << ": " << text_of(r.changes[i + 1]) << ", wanted " << text_of(want[i]);
    // What follows from the scenes' rules: the module raises the title screen's step on its
    // fifth frame and the menu's on its third; the flash and fade take 64 frames.
    const auto at = [&](const Modes& m) { return r.first.at(text_of(m)); };
    EXPECT_EQ(at(modes::kTitleRaised) - at(modes::kTitleScreen), 4u);
    EXPECT_EQ(at(modes::kMenuRaised) - at(modes::kMenu), 2u);
    EXPECT_EQ(at(modes::kTitleWait) - at(modes::kTitleFade), 64u);

    // The disc's files in the order the game asked for them, each once: the sound start-up's
    // two requests, the start-up movie (file 2) and scene 0's movie 3, module 0 and the
    // title's request, its music piece and the piece's file, the new game's movie and its
    // resource request, the stage start.
    const std::vector<std::string> front = {
        "request 93", "request 23", "startup movie 127", "movie 3", "file 120", "request 106", "music 16",
        "request 44", "movie 4", "request 103", "stage start 0"};
    std::vector<Asked> loads;
    for (const Asked& a : r.asked)
        if (a.what != "sound")
            loads.push_back(a);
    EXPECT_EQ(names_of(loads, 0, front.size()), front);
    // The title's effects: its jingle, the press of Start on the wait and the menu's choice.
    std::vector<Asked> title_sounds;
    for (const Asked& a : r.asked)
        if (a.what == "sound" && a.frame < at(modes::kHandover))
            title_sounds.push_back(a);
    EXPECT_EQ(names_of(title_sounds, 0, title_sounds.size()),
              (std::vector<std::string>{"sound 157", "sound 18", "sound 346"}));
    // The jingle and the press sound (the choice's, a music-bank effect, goes with the music
    // bank the choice closes).
    ASSERT_EQ(title_sounds.size(), 3u);
    EXPECT_TRUE(effect_sounds_after(r, title_sounds[0].frame)) << "the jingle sounds";
    EXPECT_TRUE(effect_sounds_after(r, title_sounds[1].frame)) << "the press sounds";

    // The start-up movie's picture in VRAM: a frame of the stream, decoded.
    u32 shown = 0;
    for (u32 n = kStartupMovieFirstFrame; n <= kStartupMovieEndFrame; ++n) {
        const std::vector<u16> picture = movie_picture(game_movie_frame(disc_file::kStartupMovie, n));
        for (const std::vector<u16>& area : r.movie_areas)
            if (picture == area)
                ++shown;
    }
    EXPECT_GE(shown, 2u) << "start-up movie frames' pictures in the drawing buffers";

    // Module 0 as the disc carries it (but for its two words of its own state).
    const std::string& module = file(disc_file::kModuleBase).bytes;
    constexpr u32 kModuleState = guest_words::game_title_module_shown_screen - kModuleArea;
    EXPECT_TRUE(r.module_area.substr(0, kModuleState) == module.substr(0, kModuleState)) << "module 0 in its area";
    EXPECT_TRUE(r.module_area.substr(kModuleState + 8) == module.substr(kModuleState + 8)) << "module 0 in its area";
    // The title's parts where its tables send them: the palette and the set-up's copy, and
    // the picture's first tile in VRAM at the position the table gives.
    EXPECT_TRUE(r.palette_loaded == part_of(disc_file::kTitle, 1)) << "the title's palette part";
    EXPECT_TRUE(r.palette_copy == r.palette_loaded) << "the set-up's copy of it";
    const std::string tile = part_of(disc_file::kTitle, 2).substr(0, 2048);
    ASSERT_EQ(r.title_tile.size(), 1024u);
    u32 differing = 0;
    for (u32 i = 0; i < 1024; ++i)
        differing += r.title_tile[i] != static_cast<u16>(static_cast<u8>(tile[2 * i]) | static_cast<u8>(tile[2 * i + 1]) << 8);
    EXPECT_EQ(differing, 0u) << "the title's tile in VRAM";

    // The sound start-up's parts: the general effects' definitions and bank header (the open
    // fills in the program records' words it uses), the banks' numbers as their records give
    // them; the title's piece 16 loaded, its sequence in place and open.
    EXPECT_TRUE(r.sfx_defs == part_of(disc_file::kSoundFirst, 0)) << "the effects' definitions";
    const std::string header = part_of(disc_file::kSoundFirst, 1);
    ASSERT_EQ(r.sfx_header.size(), header.size());
    EXPECT_TRUE(r.sfx_header.substr(0, 32) == header.substr(0, 32));
    EXPECT_TRUE(r.sfx_header.substr(kToneRecords) == header.substr(kToneRecords));
    EXPECT_EQ(r.sfx_bank, r.sfx_bank_record);
    EXPECT_EQ(r.bgm_bank, r.bgm_bank_record);
    EXPECT_NE(r.sfx_bank, r.bgm_bank);
    EXPECT_EQ(r.bgm_current, static_cast<i8>(disc_file::kTitleMusicPiece));
    EXPECT_EQ(r.bgm_loading, 0);
    EXPECT_NE(r.bgm_handle, kBgmNone) << "the title's music open";
    EXPECT_TRUE(r.bgm_sequence == part_of(disc_file::kTitleMusic, 2).substr(0, 16));

    // The SPU: silent up to the title's music, sounding once it plays (the title screen's
    // frames) and on through the menu.
    const size_t music = index_of(r.asked, "music", disc_file::kTitleMusicPiece);
    ASSERT_LT(music, r.asked.size());
    ASSERT_GT(r.audio_at.size(), at(modes::kMenuLeave));
    EXPECT_TRUE(silent(r.audio, 0, r.audio_at[r.asked[music].frame - 1])) << "no sound before the music";
    const size_t from = r.audio_at[at(modes::kTitleScreen)], to = r.audio_at[at(modes::kMenuLeave)];
    EXPECT_GT(sounding(r.audio, from, to), (to - from) / 10) << "the title's music sounds";

    // The new game: slot 0's task is the game's scene task.
    EXPECT_EQ(r.task_entry, kGameSceneTask);
}

// The new game's stage start loads the stage from the disc: request 113, the stage's data
// file and its code module, then the stage's music; at the first play frame the map, the
// palette and the module are in RAM as the disc carries them, the player at the area's start.
// While the player stands, the picture: the stage's tile texture in VRAM, its ground colours
// in the CLUT, and both frame buffers showing the floor's edge in the colour the stage's
// palette gives it, the ground below.
TEST_F(WholeGame, TheStageStartLoadsTheStageFromTheDiscAndItIsDrawn)
{
    ASSERT_EQ(r.end, End::Stopped) << r.failure;
    const size_t start = index_of(r.asked, "stage start", 0);
    ASSERT_LT(start, r.asked.size());
    const std::vector<std::string> loads = {"stage start 0", "request 113", "request 60", "file 121", "music request 16"};
    EXPECT_EQ(names_of(r.asked, start, start + loads.size()), loads);
    EXPECT_EQ(kStageDataFile, 60u);
    EXPECT_EQ(kStageModuleFile, 121u);

    EXPECT_EQ(r.stage, kContentStage);
    EXPECT_TRUE(r.block_map == stage_block_map()) << "the block map";
    EXPECT_TRUE(r.loaded_palette == stage_palette()) << "the palette";
    const StageModule module = stage_module(test_support::guest_dir());
    EXPECT_TRUE(r.stage_module_area.substr(0, 64) == module.bytes.substr(0, 64)) << "the module's code";
    EXPECT_EQ(r.module_current, kContentModule);
    EXPECT_EQ(r.module_entry, module.frame_entry);
    EXPECT_EQ(r.in_use, 1);
    EXPECT_EQ(r.start_x, kContentStartX);

    // The stage's music asked for and sounding from the first play frame on.
    const size_t music = index_of(r.asked, "music request", disc_file::kTitleMusicPiece, start);
    ASSERT_LT(music, r.asked.size());
    ASSERT_GT(r.audio_at.size(), r.play_from + kStandingFrame);
    const size_t from = r.audio_at[r.play_from], to = r.audio_at[r.play_from + kStandingFrame];
    EXPECT_GT(sounding(r.audio, from, to), (to - from) / 10) << "the stage's music sounds";

    const std::string pixels = stage_tile_pixels();
    ASSERT_EQ(r.tile_texture.size(), 1024u);
    for (u32 i = 0; i < 1024; ++i)
        ASSERT_EQ(r.tile_texture[i], static_cast<u8>(pixels[2 * i]) | static_cast<u8>(pixels[2 * i + 1]) << 8)
            << "the tile texture's unit " << i;
    const std::string palette = stage_palette();
    const auto colour = [&](u32 i) {
        return static_cast<u16>(static_cast<u8>(palette[2 * i]) | static_cast<u8>(palette[2 * i + 1]) << 8);
    };
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(r.clut_row[i], colour(kTileColours + i)) << "CLUT entry " << kTileColours + i;
    for (u32 b = 0; b < 2; ++b) {
        SCOPED_TRACE(b == 0 ? "the frame buffer at row 0" : "the frame buffer at row 240");
        const u32 width = kEdgeTo - kEdgeFrom;
        ASSERT_EQ(r.edge_rows[b].size(), 2 * width);
        // A column a sprite covers (the opening sign's pieces drift down past the floor)
        // shows one of the sprites' colours, the palette's first half, instead.
        const auto sprite = [&](u16 v) {
            for (u32 i = 0; i < kTileColours; ++i)
                if (i % 16 != 0 && v == colour(i))
                    return true;
            return false;
        };
        u32 edge = 0, ground = 0, covered = 0;
        for (u32 x = 0; x < width; ++x) {
            if (sprite(r.edge_rows[b][x]) || sprite(r.edge_rows[b][width + x]) || sprite(r.ground_rows[b][x])) {
                ++covered;
                continue;
            }
            edge += r.edge_rows[b][x] == colour(kTileColours + 2) && r.edge_rows[b][width + x] == colour(kTileColours + 2);
            const u16 below = r.ground_rows[b][x];
            ground += below == colour(kTileColours + 1) || below == colour(kTileColours + 3);
        }
        EXPECT_LE(covered, 3 * 17u) << "no more than the sign's pieces";
        EXPECT_EQ(edge + covered, width) << "the floor's edge in its colour";
        EXPECT_EQ(ground + covered, width) << "the ground below it";
    }
}

// The play, by the pad alone (the stage's script, stage_play_script.h): the player enters
// once the opening sign has gone, walks right, its shots defeat the enemy ahead, it jumps and
// lands, takes the pickup, passes the restart point's marker, is lost on the pit's lethal
// tiles, starts again with a life less at the restart point, jumps the pit and takes the
// exit, which clears the part: the second part is loaded from the disc and plays. The stage's
// music and its effects sound as they play.
TEST_F(WholeGame, ThePadPlaysTheStageThroughALostLifeToTheClearedPart)
{
    ASSERT_EQ(r.end, End::Stopped) << r.failure;
    ASSERT_TRUE(r.script);
    r.script->check_steps();
    ASSERT_EQ(r.play.size(), r.script->frames().size()) << "every frame the script saw, kept";
    EXPECT_EQ(r.play.back().part, 1) << "the second part in play at the end";
    r.script->check_sound(r.audio, true);
    // The second part's data asked for once the first part is cleared.
    const size_t first_load = index_of(r.asked, "request", kStageDataFile);
    ASSERT_LT(first_load, r.asked.size());
    EXPECT_LT(index_of(r.asked, "request", kStageSecondDataFile, first_load + 1), r.asked.size())
        << "the second part's load";
}

// The second part walked by Right to its end point, whose object latches an exit value that
// finishes the stage instead of going on: the part-cleared scene, then the stage-finished
// scene (stage 0's progress: phase 1, the select screen's entry flags 1) and the
// between-stages screen, its data loaded from the disc, where Down and Cross take its second
// entry on to the stage select. The select screen: module 0 and its data loaded from the
// disc, its music asked for, its palette in the CLUT and its black background drawn, the
// cursor on stage 0 and moved by Right and Left with the move sound, Cross choosing stage 0
// again, which is loaded from the disc and played.
TEST_F(WholeGame, TheSecondPartsEndFinishesTheStageAndTheStageSelectLeadsIntoItAgain)
{
    ASSERT_EQ(r.end, End::Stopped) << r.failure;
    ASSERT_NE(r.walk_from, 0u);
    ASSERT_NE(r.second_cleared, 0u) << "the second part never cleared";
    EXPECT_EQ(r.second_exit, kContentStageEndExit);
    EXPECT_EQ(r.second_exit & kExitSecondPart, 0);
    // The end point spawns as it comes near the screen's right edge.
    EXPECT_GT(r.walked_to, kContentStageEndX - 320);
    EXPECT_LT(r.walked_to, kContentStageEndX);
    ASSERT_NE(r.finished_at, 0u) << "the stage never finished";
    EXPECT_GT(r.finished_at, r.second_cleared);

    // The scene bytes from the second part's play on: cleared, finished (the between-stages
    // screen inside it), the stage select, the stage start and play, the reset's front end.
    const std::vector<Modes> tail = {modes::kPlay, modes::kPartCleared, {3, 3, 1}, {4, 0, 0}, {2, 0, 0},
                                     modes::kStageStartScene, modes::kPlay, modes::kMovieScene};
    const auto second = std::find(r.changes.begin(), r.changes.end(), Modes{3, 3, 1});
    ASSERT_NE(second, r.changes.end());
    const auto from = std::find(second + 1, r.changes.end(), modes::kPlay);
    ASSERT_GE(r.changes.end() - from, static_cast<std::ptrdiff_t>(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(from[static_cast<std::ptrdiff_t>(i)], tail[i]) << i << ": " << text_of(from[static_cast<std::ptrdiff_t>(i)]);

    // The stage's progress as the finished scene leaves it for the select screen.
    EXPECT_EQ(r.phase_after, 1);
    EXPECT_EQ(r.entry_flags_after, 1);
    // The between-stages screen: Down once (its second entry), then Cross.
    ASSERT_GE(r.between_taps.size(), 2u);
    EXPECT_EQ(r.between_taps.front(), kPadDown);
    EXPECT_EQ(r.between_taps.back(), kPadCross);
    EXPECT_EQ(std::count(r.between_taps.begin(), r.between_taps.end(), kPadCross), 1);
    ASSERT_NE(r.menu_down_at, 0u);
    EXPECT_LT(r.menu_down_at, r.select_at);

    // What the disc was asked for from the stage's end: the between-stages screen's data,
    // module 0, the select screen's data and its music (piece 0, the one tune's file), then
    // the stage chosen: its start, the data read before every first part, its data, its
    // module and its music.
    size_t end = 0;
    while (end < r.asked.size() && r.asked[end].frame < r.finished_at)
        ++end;
    std::vector<Asked> loads;
    for (size_t i = end; i < r.asked.size(); ++i)
        if (r.asked[i].what != "sound")
            loads.push_back(r.asked[i]);
    EXPECT_EQ(names_of(loads, 0, 15),
              (std::vector<std::string>{"request 107", "file 120", "request 114", "music request 0", "request 44",
                                        "stage start 0", "request 113", "request 60", "file 121", "music request 16",
                                        "request 44", "restart 0", "file 120", "request 106", "music 16"}));

    // The select screen's sub-modes: the entry, its wait for the opening effect, the cursor,
    // the confirm's wait, the close, and the record cleared as the stage scene follows.
    EXPECT_EQ(r.submodes, (std::vector<i8>{0, 3, 1, 3, 2, 0}));
    // The cursor on stage 0's position, then after each tap: Right, Right, Left, Left.
    EXPECT_EQ(r.cursors, (std::vector<i8>{0, 1, 2, 1, 0}));
    // The sounds from the stage's end to the stage chosen: the between-stages screen's move
    // and its second entry's, the select cursor's four moves and its confirm.
    std::vector<u32> sounds;
    for (const Asked& a : r.asked)
        if (a.what == "sound" && a.frame >= r.finished_at && a.frame < r.again_at)
            sounds.push_back(a.number);
    EXPECT_EQ(sounds, (std::vector<u32>{kSoundMenuMove, kSoundMenuSecond, kSfxCursorMoved, kSfxCursorMoved,
                                        kSfxCursorMoved, kSfxCursorMoved, kSfxConfirm}));
    EXPECT_EQ(r.chosen_stage, 0);
    ASSERT_NE(r.again_at, 0u);

    // The picture once the cursor takes input: the select data's palette as loaded and in the
    // CLUT's first row, both drawing buffers the screen's black background (the stage's floor
    // gone).
    const std::string palette = part_of(disc_file::kSelect, 0);
    EXPECT_TRUE(r.select_palette == palette) << "the select screen's palette";
    ASSERT_EQ(r.select_clut.size(), 256u);
    for (u32 i = 0; i < 256; ++i)
        ASSERT_EQ(r.select_clut[i], static_cast<u16>(static_cast<u8>(palette[2 * i]) | static_cast<u8>(palette[2 * i + 1]) << 8))
            << "CLUT entry " << i;
    for (u32 b = 0; b < 2; ++b) {
        ASSERT_EQ(r.select_picture[b].size(), 320u * 240u);
        EXPECT_EQ(std::count(r.select_picture[b].begin(), r.select_picture[b].end(), u16{0}), 320 * 240) << "buffer " << b;
    }
}

// Start and Select held in the stage chosen on the select screen restart the game: the scene bytes back to the
// front end's start, the title screen again, its music asked for again and sounding.
TEST_F(WholeGame, StartAndSelectHeldResetTheGameBackToTheTitle)
{
    ASSERT_EQ(r.end, End::Stopped) << r.failure;
    ASSERT_NE(r.chord_from, 0u);
    ASSERT_NE(r.reset_at, 0u) << "no reset";
    EXPECT_GT(r.reset_at - r.chord_from, 120u) << "the chord held through 121 checks";
    EXPECT_LT(r.reset_at - r.chord_from, 240u) << "(the count starts again while a streamed read runs)";
    ASSERT_NE(r.title_again, 0u) << "the title never came again";
    ASSERT_NE(r.title_wait_again, 0u);
    // The game's restart, once, from the reset check; then the title's module and request
    // loaded again.
    const size_t restart = index_of(r.asked, "restart", 0);
    ASSERT_LT(restart, r.asked.size());
    EXPECT_EQ(index_of(r.asked, "restart", 0, restart + 1), r.asked.size()) << "one restart";
    EXPECT_GE(r.asked[restart].frame, r.chord_from + 120);
    EXPECT_EQ(names_of(r.asked, restart, restart + 3),
              (std::vector<std::string>{"restart 0", "file 120", "request 106"}));
    u32 music_requests = 0;
    for (const Asked& a : r.asked)
        music_requests += a.what == "music" && a.number == disc_file::kTitleMusicPiece && a.frame >= r.reset_at;
    EXPECT_EQ(music_requests, 1u) << "the title's music after the reset";
    const size_t from = r.audio_at[r.title_again], to = r.audio_at[r.title_wait_again - 1];
    EXPECT_GT(sounding(r.audio, from, to), (to - from) / 10) << "the title's music sounds again";
}

// The boot with the intro run (the BIOS's own boot, no calls intercepted) comes to the same
// main and the same title.
TEST(WholeGameIntro, TheBootWithTheIntroRunComesToTheTitle)
{
    WholeGameRun w(false);
    ASSERT_EQ(w.run_until(modes::kTitleWait, 3000), End::Stopped) << "last " << text_of(w.seen.back());
    EXPECT_EQ(w.g.m.calls_to(kProgramStart).size(), 1u);
    EXPECT_EQ(w.g.m.calls_to(kGameMain).size(), 1u);
    EXPECT_EQ(names_of(w.asked, 0, 7),
              (std::vector<std::string>{"request 93", "request 23", "startup movie 127", "movie 3", "file 120",
                                        "request 106", "music 16"}));
    const size_t from = w.audio_at[w.first(modes::kTitleScreen)], to = w.audio_at.back();
    EXPECT_GT(sounding(w.spu.audio(), from, to), (to - from) / 10) << "the title's music sounds";
}

// The program's run (whole_game_run.h: nothing watched, the harness out of the dispatch loop
// once main has run) is the machine a run with the harness in the loop throughout is: at the
// same blanks, after main and on into the title, the same cycle count, RAM, VRAM and sound
// output; only the run that stepped out has the core's own interception as the loop's hook.
TEST(WholeGameProgramRun, IsTheMachineOfARunWithTheHarnessInTheLoop)
{
    struct AtBlank {
        u64 cycles;
        std::string ram;
        std::vector<u16> vram;
        std::vector<i16> audio;
        bool hook_the_cores;
    };
    const std::vector<u32> blanks = {400, 700, 900};
    auto run = [&](bool harness_kept) {
        std::vector<AtBlank> seen;
        const GameDisc disc = game_disc_paths(DUREZAVOR_GAME_DISC_DIR);
        WholeGameRun w(true, disc, disc.iso, false);
        if (harness_kept)
            w.g.m.step_out_after(0);
        drive_to_new_game(w);
        auto frame_end = w.g.m.on_vblank;
        w.g.m.on_vblank = [&](u32 frames) {
            if (frame_end)
                frame_end(frames);
            if (std::find(blanks.begin(), blanks.end(), frames) != blanks.end())
                seen.push_back({psx_get_cycle_count(), w.g.bytes(0x80000000, kRamSize), vram_rect(0, 0, 1024, 512),
                                w.spu.audio(), g_psx_bios_hle_hook == &bios_hle_dispatch});
        };
        EXPECT_EQ(w.run_until(Modes{-100, -100, -100}, blanks.back() + 1), End::OutOfTime);
        EXPECT_EQ(w.g.m.calls_to(kGameMain).size(), 1u);
        EXPECT_NE(w.first(modes::kTitleScreen), 0u) << "the runs reach the title";
        return seen;
    };
    // The first boot in a process leaves a few kernel and stack words otherwise than the boots
    // after it, so both runs compared come after one.
    run(false);
    const std::vector<AtBlank> kept = run(true);
    const std::vector<AtBlank> program = run(false);
    ASSERT_EQ(kept.size(), blanks.size());
    ASSERT_EQ(program.size(), blanks.size());
    for (size_t i = 0; i < blanks.size(); ++i) {
        EXPECT_FALSE(kept[i].hook_the_cores) << blanks[i];
        EXPECT_TRUE(program[i].hook_the_cores) << blanks[i];
        EXPECT_EQ(program[i].cycles, kept[i].cycles) << blanks[i];
        EXPECT_TRUE(program[i].ram == kept[i].ram) << blanks[i];
        EXPECT_TRUE(program[i].vram == kept[i].vram) << blanks[i];
        EXPECT_TRUE(program[i].audio == kept[i].audio) << blanks[i];
    }
}
} // namespace

namespace {

// The front end left to itself after the title: the title's wait runs out, the attract demo
// loads the first stage and plays its recording (the disc's one recording: a short walk to
// the right), its time runs out, the logo shows and the movie and the title follow, with
// no button pressed in the whole run.
namespace attract {
inline constexpr Modes kDemoLoad{2, 0, 0};
inline constexpr Modes kDemoPlay{2, 1, 0};
inline constexpr Modes kDemoClosing{2, 1, 1};
inline constexpr Modes kLogoSetup{3, 0, 0};
inline constexpr Modes kLogo{3, 1, 0};
} // namespace attract

struct DemoFrame {
    u32 frame; // the run's
    u32 index; // the recording's frame index
    u16 held;  // the player's held pad word
    i32 timer; // `demo_timer`
    i16 x;     // the player's x
};

struct AttractRecord {
    End end = End::Left;
    std::string failure;
    std::vector<Modes> changes;
    std::vector<Asked> asked;
    std::vector<i16> audio;
    std::vector<size_t> audio_at;
    std::map<std::string, u32> first; // the first frame of the bytes, from the title's first wait on
    u32 logo_again = 0, title_wait_again = 0, movie_again = 0;
    // The scene task's wait at the end of every frame of the demo (its largest), the demo's
    // frames whose step did not advance the recording by one.
    u32 slot0_wait_max = 0, demo_frames = 0, unstepped = 0;
    std::vector<DemoFrame> looked;
    std::vector<u16> tile_texture; // at the demo's 60th frame
    // The logo's sprite in its 10th frame and in the frame after the logo.
    u8 logo_in_use = 0, logo_bank = 0, logo_in_use_after = 1;
    i16 logo_x = 0, logo_y = 0;
    std::vector<u16> logo_picture[2]; // 32 x 32 round the logo's place, in both frame buffers
};

const AttractRecord& attract_run()
{
    static const AttractRecord rec = [] {
        AttractRecord r;
        WholeGameRun w(true);
        u32 title_wait = 0, last_index = 0;
        w.each_frame([&](u32 frame) {
            const Modes m = w.modes();
            if (title_wait == 0 && m == modes::kTitleWait)
                title_wait = frame;
            if (title_wait == 0)
                return;
            const std::string key = text_of(m);
            if (r.logo_again == 0 && !r.first.contains(key))
                r.first[key] = frame;
            const auto since = [&](const Modes& from) {
                const auto it = r.first.find(text_of(from));
                return it == r.first.end() ? 0u : frame - it->second + 1;
            };
            if (m.scene == 2 && m.play == 1) {
                r.slot0_wait_max = std::max<u32>(r.slot0_wait_max, w.g.half(kTaskTable + kTaskWait));
                // The load's own last frame has the play bytes already; the steps follow.
                const u32 index = w.g.word(kDemoBuffer + kDemoFrameIndex);
                const u32 k = since(attract::kDemoPlay);
                if (k > 1) {
                    ++r.demo_frames;
                    r.unstepped += index != last_index + 1 && index != kDemoFrames;
                }
                last_index = index;
                if (m == attract::kDemoPlay && (k == 1 || k == 31 || k == 60 || k == 120 || k == 600))
                    r.looked.push_back({frame, index, w.g.half(kPlayerRecord + kPlayerPadHeld),
                                        static_cast<i32>(w.g.word(kDemoTimer)),
                                        static_cast<i16>(w.g.half(kPlayerRecord + kObjXPixel))});
                if (k == 60)
                    r.tile_texture = vram_rect(kContentTileVramX, kContentTileVramY, 64, 16);
            }
            if (m == attract::kLogo && since(attract::kLogo) == 10) {
                r.logo_in_use = w.g.bytes(kPoolFx.base + kObjInUse, 1)[0];
                r.logo_bank = w.g.bytes(kPoolFx.base + kObjAnimBank, 1)[0];
                r.logo_x = static_cast<i16>(w.g.half(kPoolFx.base + kObjXPixel));
                r.logo_y = static_cast<i16>(w.g.half(kPoolFx.base + kObjYPixel));
                for (u32 b = 0; b < 2; ++b)
                    r.logo_picture[b] = vram_rect(kLogoX - 16, 240 * b + kLogoY - 16, 32, 32);
            }
            if (r.first.contains(text_of(attract::kLogo)) && r.movie_again == 0 && m == modes::kMovieScene) {
                r.movie_again = frame;
                r.logo_in_use_after = w.g.bytes(kPoolFx.base + kObjInUse, 1)[0];
            }
            if (r.movie_again != 0 && m == modes::kTitleWait) {
                r.title_wait_again = frame;
                w.stop();
            }
        });
        r.end = w.run_until({-100, -100, -100}, 5200);
        r.changes = w.changes();
        r.asked = w.asked;
        r.audio = w.spu.audio();
        r.audio_at = w.audio_at;
        if (r.end != End::Stopped)
            r.failure = "the run ended " + std::string(to_string(r.end)) + " at frame " + std::to_string(w.frame()) +
                        ", scene bytes " + text_of(w.modes());
        return r;
    }();
    return rec;
}

// The title's wait runs out into the demo: its load asks for the data every first part
// reads, the demo's request and the stage's module, then the stage's music; the scene task
// runs every frame of the demo (its wait never past the one frame it sleeps), each frame
// steps the recording by one, the recording's pad words reach the player and walk it to the
// right, the stage's texture is in VRAM and its music sounds; after its 1800 frames the
// closing effect, then the logo for its 180 frames, its sprite where the logo scene puts
// it and drawn there in both frame buffers, then the movie and the title again, all with the
// pad untouched.
TEST(WholeGameAttract, TheUnattendedTitleLeadsThroughTheDemoAndTheLogoBackToTheTitle)
{
    const AttractRecord& r = attract_run();
    ASSERT_EQ(r.end, End::Stopped) << r.failure;
    const auto at = [&](const Modes& m) {
        const auto it = r.first.find(text_of(m));
        return it == r.first.end() ? 0u : it->second;
    };
    // The scenes in order from the title's wait.
    std::vector<Modes> seen;
    bool from_wait = false;
    for (const Modes& m : r.changes) {
        from_wait = from_wait || m == modes::kTitleWait;
        if (from_wait)
            seen.push_back(m);
    }
    // (The title's leave step 2 waits for effect 3's end; the run ends in the title's wait.)
    const std::vector<Modes> want = {modes::kTitleWait,   Modes{1, 3, 2},        attract::kDemoLoad,
                                     attract::kDemoPlay,  attract::kDemoClosing, attract::kLogoSetup,
                                     attract::kLogo,      modes::kMovieScene,    modes::kTitleSetup,
                                     modes::kTitleScreen, modes::kTitleRaised,   modes::kTitleFade};
    std::vector<std::string> seen_text, want_text;
    for (const Modes& m : seen)
        seen_text.push_back(text_of(m));
    for (const Modes& m : want)
        want_text.push_back(text_of(m));
    EXPECT_EQ(seen_text, want_text);
    EXPECT_GE(at(attract::kDemoLoad) - at(modes::kTitleWait), 1800u) << "the title's 1800 frames first";
    EXPECT_EQ(at(attract::kDemoClosing) - at(attract::kDemoPlay), 1801u) << "the demo's 1800 frames, then the end seen";
    EXPECT_EQ(at(attract::kLogo) - at(attract::kLogoSetup), 1u);
    EXPECT_EQ(r.movie_again - at(attract::kLogo), kLogoFrames) << "179 drawn frames and the ending frame";

    // The loads: the common data, the demo's request, module 4 (demo 3's: the first after
    // power-on) from the stage's module file, the stage's music; then after the logo the
    // movie and the title's module, request and music.
    const size_t load = index_of(r.asked, "request", kCommonDataFile);
    ASSERT_LT(load, r.asked.size());
    EXPECT_EQ(names_of(r.asked, load, load + 4),
              (std::vector<std::string>{"request 113", "request 70", "file 121", "music request 16"}));
    EXPECT_EQ(disc_file::kDemo, 70u);
    const size_t movie = index_of(r.asked, "movie", disc_file::kSceneMovie, load);
    ASSERT_LT(movie, r.asked.size());
    EXPECT_GE(r.asked[movie].frame, at(attract::kLogo));
    EXPECT_EQ(names_of(r.asked, movie, movie + 4),
              (std::vector<std::string>{"movie 3", "file 120", "request 106", "music 16"}));

    // The demo played on the scene task every frame.
    EXPECT_LE(r.slot0_wait_max, 1u) << "the scene task left asleep";
    EXPECT_EQ(r.demo_frames, 1800u + (at(attract::kLogoSetup) - at(attract::kDemoClosing)));
    EXPECT_EQ(r.unstepped, 0u) << "demo frames without a step of the recording";
    ASSERT_EQ(r.looked.size(), 5u);
    for (size_t i = 0; i < r.looked.size(); ++i) {
        const DemoFrame& f = r.looked[i];
        SCOPED_TRACE("the demo's frame " + std::to_string(f.frame - at(attract::kDemoPlay)));
        EXPECT_EQ(f.index, f.frame - at(attract::kDemoPlay)) << "one step a frame after the load's";
        EXPECT_EQ(f.timer, static_cast<i32>(1800 - f.index));
        const bool walking = f.index > 30 && f.index <= 90;
        EXPECT_EQ(f.held, walking ? kPadRight : 0) << "the recording's pad word";
    }
    EXPECT_EQ(r.looked[0].x, kContentStartX) << "the area's start";
    EXPECT_GT(r.looked[3].x, r.looked[1].x) << "walked right";
    EXPECT_EQ(r.looked[4].x, r.looked[3].x) << "and stopped";
    const std::string pixels = stage_tile_pixels();
    ASSERT_EQ(r.tile_texture.size(), 1024u);
    u32 differing = 0;
    for (u32 i = 0; i < 1024; ++i)
        differing += r.tile_texture[i] != (static_cast<u8>(pixels[2 * i]) | static_cast<u8>(pixels[2 * i + 1]) << 8);
    EXPECT_EQ(differing, 0u) << "the stage's tile texture in VRAM";
    const size_t from = r.audio_at[at(attract::kDemoPlay)], to = r.audio_at[at(attract::kDemoClosing)];
    EXPECT_GT(sounding(r.audio, from, to), (to - from) / 10) << "the stage's music sounds in the demo";

    // The logo's sprite: the effect pool's first record, bank 144 at the screen's middle;
    // freed by the logo's last frame.
    EXPECT_EQ(r.logo_in_use, 1);
    EXPECT_EQ(r.logo_bank, kLogoBank);
    EXPECT_EQ(r.logo_x, static_cast<i16>(kLogoX));
    EXPECT_EQ(r.logo_y, static_cast<i16>(kLogoY));
    EXPECT_EQ(r.logo_in_use_after, 0);
    EXPECT_NE(r.title_wait_again, 0u);
    // In both frame buffers: the sprite's 16 x 16 cell centred on its place, its border and
    // its inside in the logo's palette row, the screen round it cleared to black.
    const std::string palette = stage_palette();
    const auto colour = [&](u32 i) {
        return static_cast<u16>(static_cast<u8>(palette[2 * i]) | static_cast<u8>(palette[2 * i + 1]) << 8);
    };
    for (u32 b = 0; b < 2; ++b) {
        SCOPED_TRACE(b == 0 ? "the frame buffer at row 0" : "the frame buffer at row 240");
        ASSERT_EQ(r.logo_picture[b].size(), 32u * 32u);
        u32 wrong = 0;
        for (u32 y = 0; y < 32; ++y)
            for (u32 x = 0; x < 32; ++x) {
                const bool in = x >= 8 && x < 24 && y >= 8 && y < 24;
                const bool edge = x == 8 || x == 23 || y == 8 || y == 23;
                const u16 want =
                    !in ? 0 : colour(16 * kLogoSpritePalette + (edge ? kLogoSpriteBorder : kLogoSpriteInside));
                wrong += r.logo_picture[b][32 * y + x] != want;
            }
        EXPECT_EQ(wrong, 0u) << "pixels round the logo's place that differ";
    }
}

} // namespace
