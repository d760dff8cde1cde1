// The whole game from the synthetic disc (game_disc.h), booted through the translated BIOS
// with the intro skipped and with it run, with no double for any routine of the game: the
// program start, main and the start-up with the sound start-up's two requests, the start-up
// movie, front-end scene 0's movie, the title (module 0, its request, its music), the title
// screen raised by the module, Start on the wait and Start on the menu's first item, the
// hand-over to the game's scene task, the new game's movie and resource load, and the stage
// start. Pad input reaches the game only through the pad on the serial port, pressed when the
// screen asks for it. Each step is checked in guest state (the scene bytes, the loads the CD
// layer was asked for, what they put in RAM and VRAM, the module and music bytes), the
// pictures of a start-up movie frame and of the title's loaded tile, and the SPU's output
// (silent before the title's music, sounding while it plays).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guest/game_title_module.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sio/pad.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_stage_files.h"
#include "tests/translated_game/movie_oracle.h"
#include "tests/translated_game/sequence_piece.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4;
constexpr u32 kBudget = 4000;  // fields; each run ends itself once it has seen what it checks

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

struct Modes {
    i8 scene, play, step;
    bool operator==(const Modes&) const = default;
};
std::string text_of(const Modes& m)
{
    return std::to_string(m.scene) + "/" + std::to_string(m.play) + "/" + std::to_string(m.step);
}

// What the game asked of the disc and of its movie and music routines, with the frame.
struct Asked {
    std::string what;
    u32 number;
    u32 frame;
};

// The run: the disc booted, one hook a field (the game's vertical-blank callback counting its
// frame) keeping the scene bytes, pressing the pad where the screen asks for it and rendering
// the SPU; watches on the routines whose calls the test checks.
class WholeGameRun {
public:
    explicit WholeGameRun(bool skip_intro) : disc_(game_disc_paths(DUREZAVOR_GAME_DISC_DIR)),
                                             g(game_image_of_disc(disc_.iso), BootDisc{disc_.iso})
    {
        if (!skip_intro) {
            psx_bios_hle_configure(0, 0);
            g.m.intercept_bios_calls = false;
        }
        gr_set_backend(GR_KIND_SOFTWARE);
        gpu_init();
        let_unknown_callers_pass(g);
        g.m.log_only({kGameMain, kProgramStart});
        sio_set_pad_connected(0, 1);
        sio_set_pad_state(PAD_BUTTONS_RELEASED);
        watch(kCdRequestStart, "request");
        watch(kCdFileLoad, "file");
        watch(kStartupMovie, "startup movie");
        watch(kMoviePlayWait, "movie");
        watch(kBgmPlay, "music");
        watch(kBgmRequest, "music request");
        watch(kStageStart, "stage start", false);
        g.m.on_store = [this](u32 address, u32, u32 width) {
            if (width == 4 && (address & 0x1FFFFFFF) == (kFrameCounter & 0x1FFFFFFF))
                field();
        };
    }

    // A press of `buttons` for three frames once the scene bytes are `when`.
    void press_at(Modes when, u16 buttons) { presses_.push_back({when, buttons, false}); }
    // `check` runs in the frame after the first frame whose scene bytes are `when`.
    void at(Modes when, std::function<void()> check) { checks_.push_back({when, std::move(check), false}); }
    // `check` runs at the end of frame `frame`.
    void at_frame(u32 frame, std::function<void()> check) { frame_checks_[frame] = std::move(check); }
    // The run ends in the frame after the first frame whose bytes are `when`.
    End run_until(Modes when)
    {
        until_ = when;
        return g.boot(kBudget);
    }

    std::vector<Modes> changes() const
    {
        std::vector<Modes> out;
        for (const Modes& m : seen)
            if (out.empty() || !(out.back() == m))
                out.push_back(m);
        return out;
    }
    // The first frame with these bytes (0: never).
    u32 first(Modes m) const
    {
        const auto it = std::find(seen.begin(), seen.end(), m);
        return it == seen.end() ? 0 : static_cast<u32>(it - seen.begin()) + 1;
    }
    std::vector<std::string> asked_names() const
    {
        std::vector<std::string> out;
        for (const Asked& a : asked)
            out.push_back(a.what + " " + std::to_string(a.number));
        return out;
    }
    const Asked* find(const std::string& what, u32 number) const
    {
        for (const Asked& a : asked)
            if (a.what == what && a.number == number)
                return &a;
        return nullptr;
    }

    GameDisc disc_;
    GameMachine g;
    SpuOutput spu;
    std::vector<Modes> seen;  // by frame (1 the first)
    std::vector<Asked> asked;
    std::vector<size_t> audio_at;  // the audio's length at the end of each frame

private:
    struct Press {
        Modes when;
        u16 buttons;
        bool done;
    };
    struct Check {
        Modes when;
        std::function<void()> run;
        bool done;
    };

    Modes modes() const
    {
        return {static_cast<i8>(g.bytes(kSceneState, 1)[0]), static_cast<i8>(g.bytes(kSceneSubstate, 1)[0]),
                static_cast<i8>(g.bytes(kSceneStep, 1)[0])};
    }

    void watch(u32 routine, const char* what, bool with_argument = true)
    {
        biostest::Double w;
        w.then = biostest::Double::Then::Watch;
        w.action = [this, what, with_argument](CPUState* c) {
            asked.push_back({what, with_argument ? c->gpr[kA0] : 0, static_cast<u32>(seen.size())});
        };
        g.m.stand_in(routine, w);
    }

    void field()
    {
        spu.render_to_now();
        audio_at.push_back(spu.audio().size());
        // The frame that ended: its bytes, its checks, the run's end.
        if (!seen.empty()) {
            for (Check& c : checks_)
                if (!c.done && seen.back() == c.when) {
                    c.done = true;
                    c.run();
                }
            const auto f = frame_checks_.find(static_cast<u32>(seen.size()));
            if (f != frame_checks_.end())
                f->second();
            if (seen.back() == until_)
                g.m.stop();
        }
        seen.push_back(modes());
        const u32 frame = static_cast<u32>(seen.size());
        if (release_at_ != 0 && frame >= release_at_) {
            sio_set_pad_state(PAD_BUTTONS_RELEASED);
            release_at_ = 0;
        }
        for (Press& p : presses_)
            if (!p.done && release_at_ == 0 && seen.back() == p.when) {
                sio_set_pad_state(static_cast<u16>(~p.buttons));
                release_at_ = frame + 3;
                p.done = true;
            }
    }

    std::vector<Press> presses_;
    std::vector<Check> checks_;
    std::map<u32, std::function<void()>> frame_checks_;
    Modes until_{-100, -100, -100};
    u32 release_at_ = 0;
};

// The scene bytes of the front end and the new game, in the order they come.
constexpr Modes kMovieScene{0, 0, 0};
constexpr Modes kTitleSetup{1, 0, 0};
constexpr Modes kTitleScreen{1, 1, 0};
constexpr Modes kTitleRaised{1, 1, 1};
constexpr Modes kTitleFade{1, 1, 2};
constexpr Modes kTitleWait{1, 1, 3};
constexpr Modes kMenu{1, 2, 0};
constexpr Modes kMenuRaised{1, 2, 1};
constexpr Modes kMenuLeave{1, 3, 4};
constexpr Modes kHandover{4, 0, 0};
constexpr Modes kNewGame{0, 0, 0};
constexpr Modes kGameScene1{1, 0, 0};
constexpr Modes kGameScene2{2, 0, 0};
constexpr Modes kStageStartScene{3, 0, 0};
constexpr Modes kPlay{3, 1, 0};

// The VRAM units of a movie frame's picture: 24-bit pixels, column k (macroblocks 2k and
// 2k + 1, one above the other) at x 24k.
std::vector<u16> movie_picture(const movie::EncodedFrame& e)
{
    const std::vector<u8> px = movie::decode_pixels(e.expected.halfwords, movie::standard_tables(), {movie::Depth::Bits24});
    const u32 columns = kGameMovieWidth / 16, per_column = kGameMovieHeight / 16;
    std::vector<u16> out(24 * columns * kGameMovieHeight);
    for (u32 k = 0; k < columns; ++k)
        for (u32 row = 0; row < kGameMovieHeight; ++row) {
            const u32 mb = k * per_column + row / 16;
            const u8* line = &px[mb * 768 + (row % 16) * 48];
            for (u32 h = 0; h < 24; ++h)
                out[row * 24 * columns + 24 * k + h] = static_cast<u16>(line[2 * h] | line[2 * h + 1] << 8);
        }
    return out;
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

TEST(WholeGame, FromTheDiscThroughTheTitleIntoANewGamesStageStartDrivenByThePad)
{
    WholeGameRun w(true);
    w.press_at(kTitleWait, PAD_BTN_START);
    w.press_at(kMenuRaised, PAD_BTN_START);

    // The title screen's first frame: module 0 in its area, the request's parts where the
    // title's tables send them, the tile in VRAM, the set-up's copy of the palette.
    std::string module_area, palette_loaded, palette_copy;
    std::vector<u16> title_tile;
    w.at(kTitleScreen, [&] {
        module_area = w.g.bytes(kModuleArea, static_cast<u32>(file(disc_file::kModuleBase).bytes.size()));
        palette_loaded = w.g.bytes(0x8015A064, 4096);
        palette_copy = w.g.bytes(0x80158F64, 4096);
        title_tile = vram_rect(512, 0, 64, 16);
    });
    // A frame of the start-up movie: the picture of one of its frames in either drawing
    // buffer's area.
    std::vector<u16> movie_top, movie_bottom;
    w.at_frame(3, [&] {
        movie_top = vram_rect(0, 0, 48, kGameMovieHeight);
        movie_bottom = vram_rect(0, 256, 48, kGameMovieHeight);
    });
    ASSERT_EQ(w.run_until(kPlay), End::Stopped) << "the run reached play; last " << text_of(w.seen.back());

    // The program start ran once, from the loader, and main once.
    EXPECT_EQ(w.g.m.calls_to(kProgramStart).size(), 1u);
    EXPECT_EQ(w.g.m.calls_to(kGameMain).size(), 1u);

    // The scenes in order: scene 0's movie, the title's set-up, its screen until the module
    // raises the step, the flash and fade, the wait, Start: the menu, raised by the module,
    // Start on item 0: the leave step and the hand-over; the game's scenes 0, 1, 2, the
    // stage start and play.
    const std::vector<Modes> want = {kMovieScene, kTitleSetup, kTitleScreen, kTitleRaised, kTitleFade, kTitleWait,
                                     kMenu, kMenuRaised, kMenuLeave, kHandover, kNewGame, kGameScene1, kGameScene2,
                                     kStageStartScene, kPlay};
    std::vector<Modes> changes = w.changes();
    ASSERT_FALSE(changes.empty());
    changes.erase(changes.begin());  // the bytes before the game's start-up clears them
    ASSERT_EQ(changes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(changes[i], want[i]) << i << ": " << text_of(changes[i]) << ", wanted " << text_of(want[i]);
    // What follows from the scenes' rules: the module raises the title screen's step on its
    // fifth frame and the menu's on its third; the flash and fade take 64 frames; the menu
    // comes in the frame after Start.
    EXPECT_EQ(w.first(kTitleRaised) - w.first(kTitleScreen), 4u);
    EXPECT_EQ(w.first(kMenuRaised) - w.first(kMenu), 2u);
    EXPECT_EQ(w.first(kTitleWait) - w.first(kTitleFade), 64u);

    // The disc's files in the order the game asked for them, each once: the sound start-up's
    // two requests, the start-up movie (file 2) and scene 0's movie 3, module 0 and the
    // title's request, its music piece and the piece's file, the new game's movie and its
    // resource request, the stage start.
    const std::vector<std::string> asked = {
        "request 93", "request 23", "startup movie 127", "movie 3", "file 120", "request 106", "music 16",
        "request 44", "movie 4", "request 103", "stage start 0"};
    std::vector<std::string> seen_asked = w.asked_names();
    ASSERT_EQ(seen_asked, asked);

    // The start-up movie's picture in VRAM: a frame of the stream, decoded.
    u32 shown = 0;
    for (u32 n = kStartupMovieFirstFrame; n <= kStartupMovieEndFrame; ++n) {
        const std::vector<u16> picture = movie_picture(game_movie_frame(disc_file::kStartupMovie, n));
        if (picture == movie_top || picture == movie_bottom)
            shown = n;
    }
    EXPECT_NE(shown, 0u) << "a start-up movie frame's picture in a drawing buffer at frame 100";

    // Module 0 as the disc carries it, booked as the current module with its frame routine.
    // (its two words of its own state as it left them)
    const std::string& module = file(disc_file::kModuleBase).bytes;
    constexpr u32 kModuleState = guest_words::game_title_module_shown_screen - kModuleArea;
    EXPECT_TRUE(module_area.substr(0, kModuleState) == module.substr(0, kModuleState)) << "module 0 in its area";
    EXPECT_TRUE(module_area.substr(kModuleState + 8) == module.substr(kModuleState + 8)) << "module 0 in its area";
    EXPECT_EQ(w.g.word(kModuleEntry), kTitleModuleFrame);
    // The title's parts where its tables send them: the palette copy, and the picture's first
    // tile in VRAM at the position the table gives, each pixel with its mask bit as uploaded.
    EXPECT_TRUE(palette_loaded == part_of(disc_file::kTitle, 1)) << "the title's palette part";
    EXPECT_TRUE(palette_copy == palette_loaded) << "the set-up's copy of it";
    const std::string tile = part_of(disc_file::kTitle, 2).substr(0, 2048);
    ASSERT_EQ(title_tile.size(), 1024u);
    u32 differing = 0;
    for (u32 i = 0; i < 1024; ++i)
        differing += title_tile[i] != static_cast<u16>(static_cast<u8>(tile[2 * i]) | static_cast<u8>(tile[2 * i + 1]) << 8);
    EXPECT_EQ(differing, 0u) << "the title's tile in VRAM";

    // The sound start-up's parts: the general effects' definitions and bank, the music bank
    // and piece 16 loaded and playing.
    EXPECT_TRUE(w.g.bytes(kSfxDefs, kSfxGeneralIds * kSfxDefBytes) == part_of(disc_file::kSoundFirst, 0));
    // The bank's header as the part copied it: its fields and its tone records (the open fills
    // in the program records' words it uses).
    const std::string header = part_of(disc_file::kSoundFirst, 1);
    const std::string header_in_ram = w.g.bytes(kSfxBankHeader, static_cast<u32>(header.size()));
    EXPECT_TRUE(header_in_ram.substr(0, 32) == header.substr(0, 32));
    EXPECT_TRUE(header_in_ram.substr(kToneRecords) == header.substr(kToneRecords));
    EXPECT_EQ(w.g.half(kSfxBank), 0u);
    EXPECT_EQ(w.g.half(kBgmBank), 1u);
    EXPECT_EQ(w.g.bytes(kBgmCurrent, 1)[0], 16);
    EXPECT_EQ(w.g.bytes(kBgmLoading, 1)[0], 0);
    EXPECT_NE(w.g.half(kBgmSeqHandle), kBgmNone) << "the title's music open";
    EXPECT_TRUE(w.g.bytes(kBgmSeqData, 16) == part_of(disc_file::kTitleMusic, 2).substr(0, 16));

    // The SPU: silent up to the title's music, sounding once it plays (the title screen's
    // frames), and on through the menu.
    const Asked* music = w.find("music", 16);
    ASSERT_NE(music, nullptr);
    const std::vector<i16>& audio = w.spu.audio();
    ASSERT_GT(w.audio_at.size(), w.first(kMenuLeave));
    EXPECT_TRUE(silent(audio, 0, w.audio_at[music->frame - 1])) << "no sound before the music";
    const size_t title_from = w.audio_at[w.first(kTitleScreen)], title_to = w.audio_at[w.first(kMenuLeave)];
    EXPECT_GT(sounding(audio, title_from, title_to), (title_to - title_from) / 10) << "the title's music sounds";

    // The new game: slot 0's task is the game's scene task; the stage start ran for stage 0.
    EXPECT_EQ(w.g.word(kTaskTable + kTaskEntry), kGameSceneTask);
    EXPECT_EQ(w.g.bytes(kStageVars + kStage, 1)[0], 0);
}

} // namespace
