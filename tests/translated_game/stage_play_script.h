// The first stage's play by pad, from the stage's first play frame to its second part in
// play, and the checks of each step, for any run that drives the game a frame at a time: the
// stage tests' own frame loop, or the whole game booted from the disc once a new game or the
// stage select has led into the stage.
//
// The play (stage_content.h's layout): nothing held while the opening sign slides in, bursts
// and drifts off and the player drops in, and for kStandFrames in play (at least up to frame
// kIdleFrames); then Right walks the player on, the camera
// following, Square pressed five times firing the straight shots that defeat the enemy ahead,
// Cross held once for a jump; the pickup taken on the way, the restart-point marker passed;
// the pit's lethal tiles lose the player, a life is taken and the part starts again at the
// restart point; walking on, Cross held short of the pit jumps it, and the exit at the far
// end clears the part, the second part loaded and played.
//
// A driver, each frame: pad() before the frame (its wire form through stage_pad_wire to the
// controller), the frame run, the SPU rendered up to the guest clock, then seen() with the
// audio's length so far; until seen() returns false. Frames before the stage's first play
// frame pass unrecorded (the script holds nothing in them), so the driver may start calling
// before the stage has been entered. With the whole game's run (whole_game_run.h):
//
//   StagePlayScript script;
//   w.each_frame([&](u32) {
//       if (!script.seen(w.g, w.spu.audio().size()))
//           return w.stop();
//       w.hold(script.pad(w.g));
//   });
//   w.run_until(...);
//   script.check_steps();
//   script.check_sound(w.spu.audio(), true);
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace gametest {

class GameMachine;

// What a frame of the play left.
struct StagePlayFrame {
    i8 play;  // the play scene's substate: 0 start, 1 play, 2 player lost, 3 part cleared
    u8 top, state, lives, restart_point, marker_in_use, pickup_in_use, life, exit, part;
    u8 enemy_state;  // 255: no enemy in the main pool
    u8 shots;        // the player's shots in the second pool
    i16 x, y, camera_x, camera_y;
    u16 pad;              // the pad word the player took in it
    u32 effect_keys = 0;  // the effect voices (SPU 16-23) keyed on in it, a bit each
    u32 music_keys = 0;   // the music's voices (0-15) keyed on in it
    size_t audio_end = 0; // the audio's length (samples of both channels) once it had run
};

inline constexpr size_t kStagePlayMaxFrames = 2400;

class StagePlayScript {
public:
    // The SPU's events up to now are not the play's.
    StagePlayScript();
    // The game's pad word to hold in the next frame.
    u16 pad(const GameMachine& g);
    // What the frame just run left. False once the second part is in play, or after
    // kStagePlayMaxFrames frames of the stage.
    bool seen(const GameMachine& g, size_t audio_end);

    const std::vector<StagePlayFrame>& frames() const { return frames_; }
    // The first frame from `from` on that `pred` holds for; frames().size() if none.
    template <class Pred>
    size_t first(Pred&& pred, size_t from = 0) const
    {
        for (size_t i = from; i < frames_.size(); ++i)
            if (pred(frames_[i]))
                return i;
        return frames_.size();
    }

    // The steps, each checked in the frames seen (gtest expectations): the entrance, the walk
    // and the camera, the jump, the shots and the enemy's defeat, the pickup, the marker and
    // the restart point, the loss on the pit, the restart, the pit jumped, the part cleared
    // and the second part in play.
    void check_steps() const;
    // The sound of the play in `audio` (what the driver's SPU rendering gave): the shot's, the
    // pickup's and the loss's effects keyed on an effect voice in the frames they play, the
    // output sounding over the shots and the pickup; with `music` the stage's music keyed on
    // through the play and heard where no effect plays (before the first, and from the
    // restart, the player-lost scene having stopped the effects, to the next), without it the
    // effects alone: the output silent up to the first effect, sounding from it on, silent
    // again from the player-lost scene's stop of the effects to the next effect.
    void check_sound(const std::vector<i16>& audio, bool music) const;

    // The frames where the script's steps began (valid once seen).
    size_t walk_from() const { return walk_from_; }
    size_t jump_from() const { return walk_from_ + kJumpAfter; }
    size_t shots_to() const { return walk_from_ + kShotFrames; }

    static constexpr size_t kIdleFrames = 400;  // at least, before the walk
    static constexpr size_t kStandFrames = 20;  // in play, before the walk
    static constexpr size_t kJumpAfter = 60, kJumpFrames = 20, kShotFrames = 40, kSecondJumpFrames = 24;

private:
    std::vector<StagePlayFrame> frames_;
    size_t in_play_ = 0;
    size_t walk_from_ = 0;
    u32 second_jump_ = 0;
    u8 start_lives_ = 0;
    u64 events_seen_ = 0;
};

// The controller's wire state for a game pad word (active-low, the word's high byte sent
// first), as sio_set_pad_state takes it.
inline u16 stage_pad_wire(u16 pad)
{
    return static_cast<u16>(~(pad >> 8 | pad << 8));
}

// Samples of `audio` in [from, to) beyond a quiet level.
size_t sounding_samples(const std::vector<i16>& audio, size_t from, size_t to);

} // namespace gametest
