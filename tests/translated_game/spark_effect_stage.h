// What the tests of the small effect kinds share (bank 6's and the table-driven effect, the
// attached effects, the drifting particle, the sparks and the tethered riser): the effect pool
// run by the behaviours' runner with the camera at the origin, every record free, and
// animation scripts of the test's own laid into the banks a case names.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/object_addresses.h"

namespace gametest {

// Guest register numbers, for results and for what a double reads.
inline constexpr u32 kRegV0 = 2, kRegV1 = 3, kRegA0 = 4, kRegA2 = 6;

// Where the banks' script lists and scripts go (free RAM below the game's text).
inline constexpr u32 kEffectBankLists = 0x80076000;  // 64 words a bank
inline constexpr u32 kEffectScripts = 0x80077000;
// A routine of kind 0 that does nothing (a recording double), for the records a case fills
// the pool with.
inline constexpr u32 kIdleEffect = 0x80076F00;

// Animation `number` of `bank` as the run of entries given; a bank's list is laid the first
// time the bank is named.
class EffectAnims {
public:
    explicit EffectAnims(GameMachine& g) : g_(g) {}
    void put(u8 bank, u8 number, const std::vector<AnimEntry>& entries)
    {
        auto list = lists_.find(bank);
        if (list == lists_.end()) {
            list = lists_.emplace(bank, kEffectBankLists + 256 * static_cast<u32>(lists_.size())).first;
            g_.put_word(game::kAnimBankTable + 4 * bank, list->second);
        }
        const std::string bytes = anim_script_bytes(entries);
        g_.put_word(list->second + 4 * number, next_);
        g_.put_bytes(next_, bytes);
        next_ += (static_cast<u32>(bytes.size()) + 3) & ~3u;
    }

private:
    GameMachine& g_;
    std::map<u8, u32> lists_;
    u32 next_ = kEffectScripts;
};

// A script that shows `frames` frames of `ticks` steps each (frame words 0x100 * (i + 1), the
// last end-marked), then loops back over all of them.
inline std::vector<AnimEntry> looped_frames(u32 frames, u8 ticks, u8 param = 0)
{
    std::vector<AnimEntry> e;
    for (u32 i = 0; i < frames; ++i)
        e.push_back({static_cast<u16>(0x100 * (i + 1) | (i + 1 == frames ? 0x8000 : 0)), ticks, param});
    e.push_back({static_cast<u16>(frames), 0, 0});
    return e;
}

struct SmallEffectStage {
    GameMachine g;
    BehaviourRunner run{g};
    EffectAnims anims{g};

    SmallEffectStage()
    {
        g.put_half(game::kLayerRecord0 + game::kLayerX, 0);
        g.put_half(game::kLayerRecord0 + game::kLayerY, 0);
        for (u32 i = 0; i < game::kPoolFx.records; ++i)
            put_byte(g, record_of(game::kPoolFx, i) + game::kObjInUse, 0);
        run.add_pool(kRunEffectPool);
        run.listen(kIdleEffect, "idle");
        run.set_kind(kRunEffectPool, 0, kIdleEffect);
    }

    // Every effect record taken (by kind 0, idle) but those at `free` (by index).
    void fill_pool_but(const std::vector<u32>& free)
    {
        for (u32 i = 0; i < game::kPoolFx.records; ++i) {
            put_byte(g, record_of(game::kPoolFx, i) + game::kObjInUse, 1);
            put_byte(g, record_of(game::kPoolFx, i) + game::kObjKind, 0);
        }
        for (u32 i : free)
            put_byte(g, record_of(game::kPoolFx, i) + game::kObjInUse, 0);
    }
};

} // namespace gametest
