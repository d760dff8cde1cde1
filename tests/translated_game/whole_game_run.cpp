/*
 * Boots the whole game on the test machine and follows it frame by frame. Each end of a game
 * frame, noticed by a store to the frame counter or by its change at a vertical blank, leads to
 * field(), which runs the due checks and hooks, samples the game's mode bytes and sets the pad for
 * the frame to come. Presses, checks and hooks are therefore registered before run_until() boots
 * the machine. What happened is then read from the lists of modes and of watched requests gathered
 * on the way.
 */
#include "tests/translated_game/whole_game_run.h"

#include <algorithm>
#include <memory>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sio/pad.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"

namespace gametest {

using namespace game;

namespace {

// The index of register a0 in the MIPS register file, which holds a call's first argument.
constexpr u32 kA0 = 4;

// The controller's wire form of a game pad word: its bytes the other way round, active-low.
u16 wire_of(u16 game_buttons)
{
    // For example 0x0008 is swapped to 0x0800 and inverted to 0xF7FF; 0 gives 0xFFFF, nothing
    // pressed. The cast drops the bits the shift pushes above 16.
    return static_cast<u16>(~(game_buttons >> 8 | game_buttons << 8));
}

u8 byte_of(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

} // namespace

std::string text_of(const Modes& m)
{
    return std::to_string(m.scene) + "/" + std::to_string(m.play) + "/" + std::to_string(m.step);
}

WholeGameRun::WholeGameRun(bool skip_intro)
    : WholeGameRun(skip_intro, game_disc_paths(DUREZAVOR_GAME_DISC_DIR), game_disc_paths(DUREZAVOR_GAME_DISC_DIR).iso,
                   true)
{
}

// The disc and the image to boot are separate, so a program other than the disc's own can be
// started. watch_stores picks how a frame's end is noticed, and without it no requests are
// recorded.
WholeGameRun::WholeGameRun(bool skip_intro, const GameDisc& disc, const std::filesystem::path& boot,
                           bool watch_stores)
    : disc_(disc), g(game_image_of_disc(boot), BootDisc{boot})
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
    if (watch_stores) {
        watch(kCdRequestStart, "request");
        watch(kCdFileLoad, "file");
        watch(kStartupMovie, "startup movie");
        watch(kMoviePlayWait, "movie");
        watch(kBgmPlay, "music");
        watch(kBgmRequest, "music request");
        watch(kStageStart, "stage start", false);
        watch(kSfxPlay, "sound");
        watch(kGameRestart, "restart", false);
        biostest::Double play;
        play.then = biostest::Double::Then::Watch;
        play.action = [this](CPUState*) { ++play_frames_; };
        g.m.stand_in(kPlayFrame, play);
        g.m.on_store = [this](u32 address, u32, u32 width) {
            // The mask removes the segment bits, so a store through 0x80000000 or 0xA0000000
            // counts as the same address. Only a whole-word store ends a frame.
            if (width == 4 && (address & 0x1FFFFFFF) == (kFrameCounter & 0x1FFFFFFF))
                field();
        };
    } else {
        // The program's run: nothing is asked of the routines the tests look at, and once
        // main has run (the last routine a benchmark's stretch opens at) the harness is out of
        // the dispatch loop. The counter read at each blank: a frame of the game's ended when
        // it moved.
        g.m.on_vblank = [this](u32) {
            const u32 counter = g.word(kFrameCounter);
            // Compared for change and not for growth, so a wrap or reset of the counter still ends
            // a frame; two steps between blanks count as one.
            if (counter != frame_counter_) {
                frame_counter_ = counter;
                field();
            }
        };
        g.m.step_out_after(kGameMain);
    }
}

void WholeGameRun::press_at(Modes when, u16 buttons)
{
    presses_.push_back({when, buttons, false});
}

void WholeGameRun::at(Modes when, std::function<void()> check)
{
    checks_.push_back({when, std::move(check), false});
}

// One check per frame number: a second one for the same frame replaces the first.
void WholeGameRun::at_frame(u32 frame, std::function<void()> check)
{
    frame_checks_[frame] = std::move(check);
}

End WholeGameRun::run_until(Modes when, u32 budget)
{
    until_ = when;
    return g.boot(budget);
}

Modes WholeGameRun::modes() const
{
    // The bytes are signed, so 0xFF reads as -1.
    return {static_cast<i8>(byte_of(g, kSceneState)), static_cast<i8>(byte_of(g, kSceneSubstate)),
            static_cast<i8>(byte_of(g, kSceneStep))};
}

std::vector<Modes> WholeGameRun::changes() const
{
    std::vector<Modes> out;
    // Only neighbouring repeats are merged: A A B A becomes A B A, so a return to an earlier mode
    // stays visible.
    for (const Modes& m : seen)
        if (out.empty() || !(out.back() == m))
            out.push_back(m);
    return out;
}

u32 WholeGameRun::first(Modes m) const
{
    // Frames are numbered from 1, which leaves 0 free to mean that the modes never came up.
    const auto it = std::find(seen.begin(), seen.end(), m);
    return it == seen.end() ? 0 : static_cast<u32>(it - seen.begin()) + 1;
}

std::vector<std::string> WholeGameRun::asked_names() const
{
    std::vector<std::string> out;
    for (const Asked& a : asked)
        out.push_back(a.what + " " + std::to_string(a.number));
    return out;
}

// Gives the earliest match, or nullptr. The pointer leads into the list itself, so use it only
// while no further request is being added.
const Asked* WholeGameRun::find(const std::string& what, u32 number) const
{
    for (const Asked& a : asked)
        if (a.what == what && a.number == number)
            return &a;
    return nullptr;
}

void WholeGameRun::watch(u32 routine, const char* what, bool with_argument)
{
    biostest::Double w;
    w.then = biostest::Double::Then::Watch;
    // The text pointer is kept for the whole run, so it must outlive it, as the literals above do.
    // Routines watched without an argument are recorded with number 0.
    w.action = [this, what, with_argument](CPUState* c) {
        asked.push_back({what, with_argument ? c->gpr[kA0] : 0, static_cast<u32>(seen.size())});
    };
    g.m.stand_in(routine, w);
}

void WholeGameRun::field()
{
    spu.render_to_now();
    // Rendering first brings the sound up to this moment, so the stored size marks where the ended
    // frame's audio stops.
    audio_at.push_back(spu.audio().size());
    // The frame that ended: its bytes' checks, the frame's checks, the hooks, the run's end.
    if (!seen.empty()) {
        for (Check& c : checks_)
            if (!c.done && seen.back() == c.when) {
                c.done = true;
                c.run();
            }
        const auto f = frame_checks_.find(frame());
        if (f != frame_checks_.end())
            f->second();
        for (const auto& hook : hooks_)
            hook(frame());
        if (seen.back() == until_)
            g.m.stop();
    }
    seen.push_back(modes());
    // A press made at the start of frame 10 is released at 13, so it lasts three frames. Clearing
    // this before the loop lets a waiting press follow at once.
    if (release_at_ != 0 && frame() >= release_at_)
        release_at_ = 0;
    for (Press& p : presses_)
        if (!p.done && release_at_ == 0 && seen.back() == p.when) {
            // These buttons are already in the controller's bit order and only need inverting,
            // unlike the held word, which also needs its bytes swapped.
            sio_set_pad_state(static_cast<u16>(~p.buttons));
            release_at_ = frame() + 3;
            p.done = true;
        }
    if (release_at_ == 0)
        sio_set_pad_state(wire_of(held_));
}

void drive_to_new_game(WholeGameRun& w)
{
    w.press_at(modes::kTitleWait, PAD_BTN_START);
    w.press_at(modes::kMenuRaised, PAD_BTN_START);
}

std::shared_ptr<const StagePlayScript> play_stage(WholeGameRun& w, std::vector<PlaySeen>& seen,
                                                  std::function<void()> then)
{
    auto script = std::make_shared<StagePlayScript>();
    auto playing = std::make_shared<bool>(true);
    // The hook runs before field() sets the pad, so what it holds applies to the very next frame.
    // It keeps references to the run and the list, and both must outlive it.
    w.each_frame([&w, &seen, script, playing, then = std::move(then)](u32) {
        if (!*playing)
            return;
        const bool going = script->seen(w.g, w.spu.audio().size());
        // At most one frame is copied per call, so the caller's list has to start empty to stay in
        // step with the script's.
        if (script->frames().size() > seen.size())
            seen.push_back(script->frames().back());
        if (!going) {
            *playing = false;
            // The pad is let go before the callback, so that anything the callback holds is not
            // undone.
            w.hold(0);
            then();
            return;
        }
        w.hold(script->pad(w.g));
    });
    return script;
}

} // namespace gametest
