// What the tests of the effect pool's kinds share: the runner on the effect pool, cleared, with
// the camera at the origin and the draw lists made real, and a change a case makes to the
// records round a kind's record between two frames.
#pragma once

#include <functional>
#include <string>

#include "tests/translated_game/attack_object_fixtures.h"

namespace gametest {

struct EffectPoolStage {
    GameMachine g;
    BehaviourRunner run{g};
    DrawnRecords drawn{run};

    EffectPoolStage()
    {
        put_camera(g, 0, 0);
        fill_records(g, game::kPoolFx);
        run.add_pool(kRunEffectPool);
    }
    // `change` made after frame `frame - 1`, so that frame `frame` is the first to meet it.
    void at_frame(u32 frame, std::function<void()> change)
    {
        run.after_pools([frame, change](u32 f) {
            if (f + 1 == frame)
                change();
        });
    }
    // Whether the record was queued for drawing in every frame from `from` to `to`.
    bool drawn_in(u32 rec, u32 from, u32 to) const
    {
        for (u32 f = from; f <= to; ++f)
            if (!drawn.drawn(f, rec))
                return false;
        return true;
    }
};

} // namespace gametest
