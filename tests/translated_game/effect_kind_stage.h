// What the tests of the effect kinds 5, 6, 8, 12 and 15 share: the effect pool run by the
// behaviours' runner with every record free, the camera at the origin, the panned and plain
// sounds and the draw-list queue listened to (the visibility tests themselves run for real),
// and two-frame animation scripts whose frame words the cases name.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/linked_effect_addresses.h"

namespace gametest {

// An animation of two frames: `first` for `first_steps` steps, then `last` with the end mark
// for `last_steps` steps, then back to the first (the script's loop).
inline BankAnimation two_frame_animation(u8 number, u16 first, u8 first_steps, u16 last, u8 last_steps)
{
    return {number, {{first, first_steps, 0}, {static_cast<u16>(0x8000 | last), last_steps, 0}, {2, 0, 0}}};
}

struct EffectStage {
    GameMachine g;
    BehaviourRunner run{g};

    EffectStage()
    {
        fill_records(g, game::kPoolFx);
        put_camera(g, 0, 0);
        run.add_pool(kRunEffectPool);
        run.listen(game::kSfxPlayPanned, "sfx_panned");
        run.listen(game::kSfxPlay, "sfx_play");
        run.listen(game::kObjDrawQueue, "draw");
    }

    // The frames a record was offered to its draw list in.
    std::vector<u32> drawn(u32 record) const
    {
        return frames_with(run, "draw", record);
    }
};

} // namespace gametest
