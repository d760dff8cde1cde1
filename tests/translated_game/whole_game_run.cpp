#include "tests/translated_game/whole_game_run.h"

#include <algorithm>
#include <memory>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sio/pad.h"
#include "tests/translated_game/stage_content.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/scene_addresses.h"

namespace gametest {

using namespace game;

namespace {

constexpr u32 kA0 = 4;

// The controller's wire form of a game pad word: its bytes the other way round, active-low.
u16 wire_of(u16 game_buttons)
{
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
    watch(kCdRequestStart, "request");
    watch(kCdFileLoad, "file");
    watch(kStartupMovie, "startup movie");
    watch(kMoviePlayWait, "movie");
    watch(kBgmPlay, "music");
    watch(kBgmRequest, "music request");
    watch(kStageStart, "stage start", false);
    watch(kSfxPlay, "sound");
    watch(kGameRestart, "restart", false);
    watch(kGameRestart, "restart", false);
    biostest::Double play;
    play.then = biostest::Double::Then::Watch;
    play.action = [this](CPUState*) { ++play_frames_; };
    g.m.stand_in(kPlayFrame, play);
    if (watch_stores) {
        g.m.on_store = [this](u32 address, u32, u32 width) {
            if (width == 4 && (address & 0x1FFFFFFF) == (kFrameCounter & 0x1FFFFFFF))
                field();
        };
    } else {
        // The counter read at each blank: a frame of the game's ended when it moved.
        g.m.on_vblank = [this](u32) {
            const u32 counter = g.word(kFrameCounter);
            if (counter != frame_counter_) {
                frame_counter_ = counter;
                field();
            }
        };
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
    return {static_cast<i8>(byte_of(g, kSceneState)), static_cast<i8>(byte_of(g, kSceneSubstate)),
            static_cast<i8>(byte_of(g, kSceneStep))};
}

std::vector<Modes> WholeGameRun::changes() const
{
    std::vector<Modes> out;
    for (const Modes& m : seen)
        if (out.empty() || !(out.back() == m))
            out.push_back(m);
    return out;
}

u32 WholeGameRun::first(Modes m) const
{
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
    w.action = [this, what, with_argument](CPUState* c) {
        asked.push_back({what, with_argument ? c->gpr[kA0] : 0, static_cast<u32>(seen.size())});
    };
    g.m.stand_in(routine, w);
}

void WholeGameRun::field()
{
    spu.render_to_now();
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
    if (release_at_ != 0 && frame() >= release_at_)
        release_at_ = 0;
    for (Press& p : presses_)
        if (!p.done && release_at_ == 0 && seen.back() == p.when) {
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

void play_stage(WholeGameRun& w, std::vector<PlaySeen>& seen, std::function<void()> then)
{
    struct Script {
        u32 counted = 0;       // the play frames seen so far
        u32 second_jump = 0;   // the frames of the jump over the pit, from 1
        u32 walk_from = 0;     // the play frame the walk starts at (0: not yet in play)
        bool done = false;
    };
    auto script = std::make_shared<Script>();
    w.each_frame([&w, &seen, script, then = std::move(then)](u32 frame) {
        if (script->done || w.play_frames() == script->counted)
            return;
        script->counted = w.play_frames();
        const GameMachine& g = w.g;
        bool marker_alive = false, pickup_alive = false;
        u8 enemy_state = 255, shots = 0;
        for (u32 k = 0; k < kPoolMain.records; ++k) {
            const u32 rec = kPoolMain.base + kPoolMain.record_bytes * k;
            if (byte_of(g, rec + kObjInUse) != 0 && byte_of(g, rec + kObjKind) == kContentPickupKind)
                pickup_alive = true;
            if (byte_of(g, rec + kObjInUse) != 0 && byte_of(g, rec + kObjKind) == kContentEnemyKind)
                enemy_state = byte_of(g, rec + kObjState);
        }
        for (u32 k = 0; k < kPoolP2.records; ++k)
            shots += byte_of(g, kPoolP2.base + kPoolP2.record_bytes * k + kObjInUse) != 0 ? 1 : 0;
        for (u32 k = 0; k < kPoolFx.records; ++k) {
            const u32 rec = kPoolFx.base + kPoolFx.record_bytes * k;
            if (byte_of(g, rec + kObjInUse) != 0 && byte_of(g, rec + kObjKind) == kContentMarkerKind)
                marker_alive = true;
        }
        seen.push_back({frame, static_cast<i8>(byte_of(g, kSceneSubstate)), byte_of(g, kPlayerRecord + kPlayerTopState),
                        byte_of(g, kPlayerRecord + kPlayerState), byte_of(g, kStageVars + kLives),
                        byte_of(g, kStageVars + kStageArea), static_cast<u8>(marker_alive),
                        static_cast<u8>(pickup_alive), byte_of(g, kPlayerRecord + kObjLife),
                        byte_of(g, kExitDoneFlag), byte_of(g, kStageVars + kStagePart), enemy_state, shots,
                        static_cast<i16>(g.half(kPlayerRecord + kObjXPixel)),
                        static_cast<i16>(g.half(kPlayerRecord + kObjYPixel)), static_cast<i16>(g.half(kCameraX))});
        const PlaySeen& now = seen.back();
        if (now.part == 1 && now.play == 1 && now.top == kTopPlay) {
            script->done = true;
            w.hold(0);
            then();
            return;
        }
        // The pad for the next play frame, counted from kWalkAfter frames after the player
        // came into play.
        if (script->walk_from == 0 && now.top == kTopPlay)
            script->walk_from = static_cast<u32>(seen.size()) + kWalkAfter;
        const u32 f = script->walk_from == 0 ? 0 : static_cast<u32>(seen.size());
        const u32 w0 = script->walk_from;
        u16 pad = f < w0 || w0 == 0 ? 0 : kPadRight;
        if (w0 != 0 && f >= w0 + 60 && f < w0 + 80)
            pad |= kPadCross;
        if (w0 != 0 && f >= w0 && f < w0 + 40 && (f - w0) % 8 < 2)
            pad |= kPadSquare;
        if (now.lives == 1 && now.top == kTopPlay && script->second_jump == 0 && now.x >= kContentPitLeft - 28 &&
            now.x < kContentPitLeft - 16)
            script->second_jump = 1;
        if (script->second_jump > 0 && script->second_jump <= 24) {
            pad |= kPadCross;
            ++script->second_jump;
        }
        w.hold(pad);
    });
}

} // namespace gametest
