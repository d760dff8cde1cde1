// What the tests of the player's later attack objects and their effects share: the view of
// `obj_visible_update` with the camera at the origin, the velocity `obj_set_velocity_dir`
// gives from the quarter sine, and the draw lists made real so that a case sees which frames
// queued a record for drawing.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/attack_object_addresses.h"

namespace gametest {

// `obj_visible_update`'s window with the camera at the origin: strict, 32 pixels round the
// 320-pixel view's left and top and out to 352 on both axes.
inline bool in_view(i32 x, i32 y)
{
    return x > -32 && x < 352 && y > -32 && y < 352;
}

// A velocity component from the test's quarter sine: (Q(d) x speed) >> 7, the x component at
// direction d and the y component (positive up) at d + 64.
inline i32 velocity_component(u8 d, i32 speed)
{
    const u32 i = (d & 64) != 0 ? 64 - (d & 63u) : d & 63u;
    const i32 q = static_cast<i32>(quarter_sine_entry(i));
    return ((d & 128) != 0 ? -q : q) * speed >> 7;
}

// Animation bank `bank` with longer scripts than put_bank's: its script list and up to 576
// bytes of scripts (144 entries in all) of its own in free RAM below the stack.
inline constexpr u32 kLongScriptLists = 0x801F1000, kLongScripts = 0x801F5000, kLongScriptRoom = 0x240;
inline void put_scripts(GameMachine& g, u8 bank, const std::vector<BankAnimation>& animations)
{
    const u32 list = kLongScriptLists + 0x100u * (bank & 63);
    u32 at = kLongScripts + kLongScriptRoom * (bank & 63);
    g.put_word(game::kAnimBankTable + 4u * bank, list);
    for (const BankAnimation& a : animations) {
        const std::string bytes = anim_script_bytes(a.entries);
        EXPECT_LE(at + bytes.size(), kLongScripts + kLongScriptRoom * ((bank & 63) + 1u)) << "bank " << int(bank);
        g.put_word(list + 4u * a.number, at);
        g.put_bytes(at, bytes);
        at += static_cast<u32>(bytes.size());
    }
}

// A script of `n` entries of one tick each, frame values base + 0 .. n - 1, the last one
// end-marked, then a loop entry back onto its first; the script bytes as given (0 past the
// list).
inline BankAnimation ticking(u8 number, u16 base, u32 n, const std::vector<u8>& params = {})
{
    BankAnimation a{number, {}};
    for (u32 i = 0; i < n; ++i)
        a.entries.push_back({static_cast<u16>((base + i) | (i + 1 == n ? 0x8000 : 0)), 1,
                             i < params.size() ? params[i] : u8{0}});
    a.entries.push_back({static_cast<u16>(n), 0, 0});  // back to the first
    return a;
}

// The thirteen draw lists in free RAM with room for 32 records each; after every frame the
// runner's step keeps which records each frame queued and empties the lists.
inline constexpr u32 kTestDrawLists = 0x801F0000;
class DrawnRecords {
public:
    explicit DrawnRecords(BehaviourRunner& run) : g_(run.g)
    {
        for (u32 l = 0; l < game::kDrawLists; ++l) {
            g_.put_word(game::kDrawListPtrs + 4 * l, kTestDrawLists + 0x80 * l);
            put_byte(g_, game::kDrawListCaps + l, 32);
            put_byte(g_, game::kDrawListCounts + l, 0);
        }
        run.after_pools([this](u32) { keep(); });
    }
    // Whether `record` was queued in frame `frame`, and on which list.
    bool drawn(u32 frame, u32 record) const { return list_of(frame, record) >= 0; }
    int list_of(u32 frame, u32 record) const
    {
        for (const auto& [r, l] : frames_.at(frame))
            if (r == record)
                return static_cast<int>(l);
        return -1;
    }

private:
    void keep()
    {
        std::vector<std::pair<u32, u32>> queued;
        for (u32 l = 0; l < game::kDrawLists; ++l) {
            const u32 n = byte_at(g_, game::kDrawListCounts + l);
            for (u32 i = 0; i < n; ++i)
                queued.push_back({g_.word(kTestDrawLists + 0x80 * l + 4 * i), l});
            put_byte(g_, game::kDrawListCounts + l, 0);
        }
        frames_.push_back(queued);
    }
    GameMachine& g_;
    std::vector<std::vector<std::pair<u32, u32>>> frames_;
};

} // namespace gametest
