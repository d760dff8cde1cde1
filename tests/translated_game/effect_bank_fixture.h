// What the effect kinds' tests share: an animation bank of the test's own (every animation n
// eight frames n * 8 + j of two steps each, the last end-marked, looping back), its palette
// byte and VRAM slot, and the frames the game's own animation routines show after each step,
// for the tests' animation oracles.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {

inline constexpr u32 kEffectBankList = 0x80074000;  // 256 animation words
inline constexpr u32 kEffectScripts = 0x80074400;   // 36 bytes an animation
inline constexpr u32 kEffectScriptBytes = 36;
inline constexpr u32 kEffectRefRecord = 0x80077E00;  // a 64-byte record outside the pools

inline u16 effect_frame(u32 anim, u32 j)
{
    return static_cast<u16>(((anim & 0xFF) << 3) | (j & 7));
}

inline void put_effect_bank(GameMachine& g, u8 bank, u8 palette, u16 slot)
{
    g.put_word(game::kAnimBankTable + 4 * bank, kEffectBankList);
    for (u32 n = 0; n < 256; ++n) {
        const u32 script = kEffectScripts + kEffectScriptBytes * n;
        g.put_word(kEffectBankList + 4 * n, script);
        std::vector<AnimEntry> frames;
        for (u32 j = 0; j < 8; ++j)
            frames.push_back({static_cast<u16>(effect_frame(n, j) | (j == 7 ? 0x8000 : 0)), 2, 0});
        frames.push_back({8, 0, 0});
        g.put_bytes(script, anim_script_bytes(frames));
    }
    put_byte(g, game::kBankPaletteTable + bank, palette);
    g.put_half(game::kBankVramSlotTable + 2 * bank, slot);
}

// A record in use, cleared, with animation `anim` of `bank` set up by the game's `obj_anim_set`.
inline void put_animated_record(GameMachine& g, u32 record, u8 bank, u32 anim)
{
    g.put_bytes(record, std::string(64, '\0'));
    put_byte(g, record + game::kObjInUse, 1);
    put_byte(g, record + game::kObjAnimBank, bank);
    EXPECT_EQ(g.call(game::kObjAnimSet, {record, anim}), End::Returned);
}

// The frame word after each of `steps` steps (0 .. steps) from animation `anim` of `bank` set
// up on a record of the test's, by the game's `obj_anim_set` and `obj_anim_step`.
inline std::vector<i64> stepped_frames(GameMachine& g, u8 bank, u32 anim, u32 steps)
{
    g.put_bytes(kEffectRefRecord, std::string(64, '\0'));
    put_byte(g, kEffectRefRecord + game::kObjAnimBank, bank);
    std::vector<i64> frames;
    if (g.call(game::kObjAnimSet, {kEffectRefRecord, anim}) != End::Returned)
        return frames;
    frames.push_back(static_cast<i16>(g.half(kEffectRefRecord + game::kObjFrame)));
    for (u32 i = 0; i < steps; ++i) {
        if (g.call(game::kObjAnimStep, {kEffectRefRecord}) != End::Returned)
            return frames;
        frames.push_back(static_cast<i16>(g.half(kEffectRefRecord + game::kObjFrame)));
    }
    return frames;
}

} // namespace gametest
