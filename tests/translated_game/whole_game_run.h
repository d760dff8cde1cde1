// The whole game booted from the synthetic disc (game_disc.h) through the translated BIOS,
// with no double for any routine of the game, driven only by the pad on the serial port: the
// run helpers the whole-game tests share. A run is one boot; what it is to do and to check
// is set before it goes (presses at scene bytes, checks at scene bytes or frames, a hook
// every field), and it runs to the scene bytes it is told to end at.
//
//   WholeGameRun w(true);                 // the intro skipped
//   drive_to_new_game(w);                 // Start on the title's wait and on the menu's item 0
//   w.at(modes::kTitleScreen, [&] { ... });      // a look at guest state, VRAM, the audio
//   ASSERT_EQ(w.run_until(modes::kPlay), End::Stopped);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_disc.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sequence_piece.h"
#include "tests/translated_game/stage_play_script.h"

namespace gametest {

// The scene bytes: `scene_id`, `play_scene_id`, `scene_step`.
struct Modes {
    i8 scene, play, step;
    bool operator==(const Modes&) const = default;
};
std::string text_of(const Modes& m);

// The scene bytes of the front end and of a new game, in the order they come (apart from the
// game's own names of the routines that share some of these names).
namespace modes {
inline constexpr Modes kMovieScene{0, 0, 0};
inline constexpr Modes kTitleSetup{1, 0, 0};
inline constexpr Modes kTitleScreen{1, 1, 0};
inline constexpr Modes kTitleRaised{1, 1, 1};
inline constexpr Modes kTitleFade{1, 1, 2};
inline constexpr Modes kTitleWait{1, 1, 3};
inline constexpr Modes kMenu{1, 2, 0};
inline constexpr Modes kMenuRaised{1, 2, 1};
inline constexpr Modes kMenuLeave{1, 3, 4};
inline constexpr Modes kHandover{4, 0, 0};
inline constexpr Modes kNewGame{0, 0, 0};
inline constexpr Modes kGameScene1{1, 0, 0};
inline constexpr Modes kGameScene2{2, 0, 0};
inline constexpr Modes kStageStartScene{3, 0, 0};
inline constexpr Modes kPlay{3, 1, 0};          // from the stage start's first frame (its load included)
inline constexpr Modes kPlayerLost{3, 2, 0};
inline constexpr Modes kPartCleared{3, 3, 0};
} // namespace modes

// What the game asked of the disc and of its movie and music routines, with the frame.
struct Asked {
    std::string what;
    u32 number;
    u32 frame;
};

class WholeGameRun {
public:
    // The disc booted with the intro skipped or run; the software renderer; pad 1 connected
    // with nothing held.
    explicit WholeGameRun(bool skip_intro);
    // The same on a disc of the caller's (`boot` one of its images). With `watch_stores` off
    // the run is the program's (a benchmark's): a frame ends at the first vertical blank
    // after the game's frame counter moved instead of at its store, the machine's stores
    // take their own path, no routine is watched (asked and play_frames() stay empty) and
    // the harness leaves the dispatch loop once the game's main has run.
    WholeGameRun(bool skip_intro, const GameDisc& disc, const std::filesystem::path& boot, bool watch_stores);

    // A press of `buttons` (the controller's wire form, PAD_BTN_*) for three frames once the
    // scene bytes are `when`, each press once.
    void press_at(Modes when, u16 buttons);
    // `check` runs in the frame after the first frame whose scene bytes are `when`.
    void at(Modes when, std::function<void()> check);
    // `check` runs at the end of frame `frame` (1 the first).
    void at_frame(u32 frame, std::function<void()> check);
    // `hook` runs at the end of every frame, after the checks, with the frame's number.
    void each_frame(std::function<void(u32 frame)> hook) { hooks_.push_back(std::move(hook)); }
    // The buttons held from the next frame on, as the game's pad word has them (kPadRight and
    // its kin; 0 none); a press of press_at takes precedence while it lasts.
    void hold(u16 game_buttons) { held_ = game_buttons; }
    // The run ends in the frame after the first frame whose bytes are `when` (or when
    // stop() is called from a hook or check).
    End run_until(Modes when, u32 budget = 6000);
    void stop() { g.m.stop(); }

    // The scene bytes by frame, their changes, the first frame with given bytes (0: never).
    Modes modes() const;
    std::vector<Modes> changes() const;
    u32 first(Modes m) const;
    u32 frame() const { return static_cast<u32>(seen.size()); }
    // The play frames run so far (the calls of the play scene's frame handler).
    u32 play_frames() const { return play_frames_; }

    std::vector<std::string> asked_names() const;
    const Asked* find(const std::string& what, u32 number) const;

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

    void watch(u32 routine, const char* what, bool with_argument = true);
    void field();

    std::vector<Press> presses_;
    std::vector<Check> checks_;
    std::map<u32, std::function<void()>> frame_checks_;
    std::vector<std::function<void(u32)>> hooks_;
    Modes until_{-100, -100, -100};
    u32 release_at_ = 0;
    u16 held_ = 0;
    u32 play_frames_ = 0;
    u32 frame_counter_ = 0;  // the game's frame counter at the last frame's end (blanks counted)
};

// The presses that take a booted game from the title into a new game: Start on the title
// screen's wait, Start on the menu's first item.
void drive_to_new_game(WholeGameRun& w);

// The stage's play by pad on the run (stage_play_script.h's script, from the stage's first
// play frame on): each frame the script has seen goes into `seen` as well; once the second
// part is in play (or the script's frames run out) the pad is let go and `then` is called,
// once. The script is given back for its checks.
using PlaySeen = StagePlayFrame;
std::shared_ptr<const StagePlayScript> play_stage(WholeGameRun& w, std::vector<PlaySeen>& seen,
                                                  std::function<void()> then);


} // namespace gametest
