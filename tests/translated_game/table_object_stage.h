// What the tests of the table-driven effect kinds (the placed objects, the table-started
// family, the rider sprite, the flung spark and debris) share: the effect pool cleared and run
// by the behaviours' runner with the frame counter advanced after every frame, the drawing
// queue listened to, and animation banks of the test's own whose animation n is two entries
// of `kStageTicks` frames each, frame 0x100 n then the end-marked 0x100 n + 1, looping.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {

inline constexpr u8 kStageTicks = 4;
inline constexpr u32 kStageBankLists = 0x80076000;  // 64 words a bank, four banks
inline constexpr u32 kStageScripts = 0x80076400;    // 12 bytes an animation, 64 a bank
inline constexpr u32 kStageCounterStart = 0x40;      // the frame counter's value in frame 0

// The frame value animation n shows first, and the end-marked one after it.
inline constexpr i64 stage_frame(u32 n)
{
    return 0x100 * n;
}
inline constexpr i64 stage_last_frame(u32 n)
{
    return static_cast<i16>(0x8000 | (0x100 * n + 1));
}

// Bank `bank` as the `list`-th of the test's banks, with its VRAM slot and palette byte.
inline void put_stage_bank(GameMachine& g, u32 bank, u32 list, u16 slot, u8 palette)
{
    const u32 at = kStageBankLists + 256 * list;
    g.put_word(game::kAnimBankTable + 4 * bank, at);
    for (u32 n = 0; n < 64; ++n) {
        const u32 script = kStageScripts + 0x300 * list + 12 * n;
        g.put_word(at + 4 * n, script);
        const u16 frame = static_cast<u16>(0x100 * n);
        g.put_bytes(script, anim_script_bytes({{frame, kStageTicks, static_cast<u8>(n)},
                                               {static_cast<u16>(0x8000 | (frame + 1)), kStageTicks, 0},
                                               {2, 0, 0}}));
    }
    g.put_half(game::kBankVramSlotTable + 2 * bank, slot);
    put_byte(g, game::kBankPaletteTable + bank, palette);
}

// The quarter-sine table laid with values of the test's own, and obj_set_velocity_dir's rule
// over it: one part of the velocity for a speed and a direction (vy's is that of direction
// + 64).
inline u16 stage_sine_entry(u32 i)
{
    return static_cast<u16>(2000 - 11 * i);
}
inline void put_stage_sine(GameMachine& g)
{
    for (u32 i = 0; i <= 64; ++i)
        g.put_half(game::kQuarterSineTable + 2 * i, stage_sine_entry(i));
}
inline u32 stage_velocity_part(u32 speed, u32 dir)
{
    const u32 i = dir & 0x3F;
    const u32 m = (static_cast<u32>(stage_sine_entry((dir & 0x40) != 0 ? 64 - i : i)) * (speed & 0xFFFF)) >> 7;
    return (dir & 0x80) != 0 ? 0u - m : m;
}

// The effect pool cleared and run, the frame counter counted, the camera at (cx, cy).
struct TableObjectStage {
    GameMachine g;
    BehaviourRunner run{g};

    explicit TableObjectStage(i16 cx = 0, i16 cy = 0)
    {
        fill_records(g, game::kPoolFx);
        g.put_half(game::kCameraX, static_cast<u16>(cx));
        g.put_half(game::kCameraY, static_cast<u16>(cy));
        g.put_word(game::kPlayFrameCounter, kStageCounterStart);
        run.add_pool(kRunEffectPool);
        run.listen(game::kObjDrawQueue, "draw");
        run.after_pools([this](u32) { g.put_word(game::kPlayFrameCounter, g.word(game::kPlayFrameCounter) + 1); });
    }

    // The frames in which `record` was queued for drawing.
    std::vector<u32> drawn(u32 record) const
    {
        return frames_with(run, "draw", record);
    }
};

} // namespace gametest
