// What the tests of the effect kinds 46, 48, 50, 53 and 55 share: the player's test stage (its
// map and the camera at (0, 16)), the quarter sine, an empty effect pool run every frame by the
// behaviours' runner or by the game's own `fx_update_all` (which enters a kind with v1 = the
// record's x), the draw lists made real, the frame counter advanced after every frame (frame f
// runs with the counter at f), and the banks' looks and scripts of the test's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/translated_game/attack_object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/marker_and_particle_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {

enum class FxKindLoop { Runner, Game };

struct FxKindStage {
    GameMachine g;
    BehaviourRunner run{g};
    std::optional<DrawnRecords> drawn;

    explicit FxKindStage(FxKindLoop loop = FxKindLoop::Runner)
    {
        using namespace game;
        put_player_stage(g);
        put_quarter_sine(g);
        fill_records(g, kPoolFx);
        g.put_word(kPlayFrameCounter, 0);
        if (loop == FxKindLoop::Runner)
            run.add_pool(kRunEffectPool);
        else
            run.after_pools([this](u32 f) { ASSERT_EQ(g.call(kFxUpdateAll), End::Returned) << "frame " << f; });
        drawn.emplace(run);
        run.after_pools([this](u32) { g.put_word(kPlayFrameCounter, g.word(kPlayFrameCounter) + 1); });
    }

    // The kind's routine word in `fx_kind_routines`.
    void set_kind(u8 kind, u32 routine) { g.put_word(game::kKindTableFx + 4u * kind, routine); }

    // A live record of the effect pool at `index`: state 0, the kind, its parameter byte and
    // the 16.16 position.
    u32 put_effect(u32 index, u8 kind, u8 param, u32 x16, u32 y16)
    {
        using namespace game;
        const u32 rec = record_of(kPoolFx, index);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, 0);
        put_byte(g, rec + kObjKind, kind);
        put_byte(g, rec + kObjParam, param);
        g.put_word(rec + kObjX, x16);
        g.put_word(rec + kObjY, y16);
        return rec;
    }

    // Every other record of the effect pool taken, by a kind whose routine does nothing.
    void fill_pool(u8 idle_kind, u32 idle_routine)
    {
        set_kind(idle_kind, idle_routine);
        run.listen(idle_routine, "idle");
        for (u32 i = 0; i < game::kPoolFx.records; ++i)
            if (byte_at(g, record_of(game::kPoolFx, i) + game::kObjInUse) == 0)
                put_effect(i, idle_kind, 0, 0, 0);
    }
};

// A bank's VRAM slot and palette byte in the per-bank tables.
inline void put_bank_look(GameMachine& g, u8 bank, u16 slot, u8 palette)
{
    g.put_half(game::kBankVramSlotTable + 2u * bank, slot);
    put_byte(g, game::kBankPaletteTable + bank, palette);
}

// Animation `number` of a bank as eight entries of `duration` frames, frame codes base + 0 ..
// base + 7 (the last end-marked, looping back to the first), every entry's parameter byte
// `param`.
inline BankAnimation stepping_animation(u8 number, u16 base, u8 param = 0, u8 duration = 1)
{
    std::vector<AnimEntry> entries;
    for (u16 i = 0; i < 8; ++i)
        entries.push_back({static_cast<u16>((i == 7 ? 0x8000 : 0) | (base + i)), duration, param});
    entries.push_back({8, 0, 0});
    return {number, entries};
}

// The frame code the test's scripts give animation `number` of `bank`.
inline u16 frame_base(u8 bank, u8 number)
{
    return static_cast<u16>(((bank & 63u) << 8) | (number << 3));
}

// `obj_visible_update`'s window (32 pixels round the 320-pixel view, 384 across) and
// `obj_on_screen`'s (56 pixels left and top, 376 right, 296 down) with the camera at (cx, cy).
inline bool in_draw_window(i32 x, i32 y, i32 cx, i32 cy)
{
    return x > cx - 32 && x < cx + 352 && y > cy - 32 && y < cy + 352;
}
inline bool on_screen(i32 x, i32 y, i32 cx, i32 cy)
{
    return x > cx - 56 && x < cx + 376 && y > cy - 56 && y < cy + 296;
}

} // namespace gametest
