// What the scene markers' tests share: the effect pool run by the behaviours' runner with the
// camera at the map's corner, the stage spawn entry's byte the markers' link words point at,
// and the player record placed by hand (the markers read its position and a few of its
// bytes, nothing of its update).
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/scene_marker_addresses.h"

namespace gametest {

inline constexpr u32 kMarkerSpawnByte = 0x80075F00;
// Where a marker stands in the cases: well inside the window `obj_on_screen` accepts around
// the camera at the origin.
inline constexpr i32 kMarkerX = 160, kMarkerY = 120;

// On a machine of the case's own (the cases of a resume check share one): the effect pool,
// the player record, the three layer records and the stage's bytes cleared, the calls kept so
// far forgotten.
struct MarkerStage {
    GameMachine& g;
    BehaviourRunner run{g};

    explicit MarkerStage(GameMachine& machine) : g(machine)
    {
        g.forget_calls();
        fill_records(g, game::kPoolFx);
        g.put_bytes(game::kPlayerRecord, std::string(0xA8, '\0'));
        g.put_bytes(game::kLayerRecord0, std::string(3 * game::kLayerRecordBytes, '\0'));
        g.put_bytes(game::kStageVars, std::string(20, '\0'));
        run.add_pool(kRunEffectPool);
        put_camera(g, 0, 0);
        put_byte(g, kMarkerSpawnByte, 1);
    }
    // A marker of `kind` run by `routine`, its link word on the spawn byte.
    u32 marker(u8 kind, u32 routine, u8 param, i32 x = kMarkerX, i32 y = kMarkerY)
    {
        run.set_kind(kRunEffectPool, kind, routine);
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kind, .param = param, .x = x, .y = y});
        g.put_word(rec + game::kObjSpawnLink, kMarkerSpawnByte);
        return rec;
    }
    void player_at(i32 x, i32 y)
    {
        g.put_half(game::kPlayerRecord + game::kObjXPixel, static_cast<u16>(x));
        g.put_half(game::kPlayerRecord + game::kObjYPixel, static_cast<u16>(y));
    }
    // Moves the player at the start of frame `frame` (before the pools run).
    void player_at_frame(u32 frame, i32 x, i32 y)
    {
        moves_.push_back({frame, x, y});
        if (moves_.size() == 1)
            run.pools_when([this](u32 f) {
                for (const Move& m : moves_)
                    if (m.frame == f)
                        player_at(m.x, m.y);
                return true;
            });
    }

private:
    struct Move {
        u32 frame;
        i32 x, y;
    };
    std::vector<Move> moves_;
};

} // namespace gametest
