// What the tests of the player's later second-pool kinds (the burst projectile, the fliers,
// the hit sprite, the anchor line, the homing shot) share: the game data their routines read
// (state tables, boxes, animation banks), the player and camera as a case places them, a
// stand-in for the player-frame attach point with its own rule, hit outcomes as the second
// pool's hit handling writes them, and the random sequence worked out from its rule.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/homing_and_burst_addresses.h"

namespace gametest {

inline void put_words(GameMachine& g, u32 at, const std::vector<u32>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        g.put_word(at + 4 * static_cast<u32>(i), words[i]);
}

// Animation bank `bank`: animation n's script is `entries` for each (n, entries) given.
struct BankAnimation {
    u8 number;
    std::vector<AnimEntry> entries;
};
void put_bank(GameMachine& g, u8 bank, const std::vector<BankAnimation>& animations);
// One frame held 256 steps (longer than any case runs): the frame code 0x100 x bank + n.
BankAnimation held_animation(u8 bank, u8 number);
inline u16 held_frame(u8 bank, u8 number)
{
    return static_cast<u16>(0x100 * bank + number);
}

// The player record's position, facing and script byte, as a case places them.
void put_player_at(GameMachine& g, i32 x, i32 y, u8 flip, u8 script_byte = 0);
void put_camera(GameMachine& g, i32 x, i32 y);

// The stand-in for `attach_to_player_frame` (another area's): it puts the record at the
// player's position moved kAttachAhead pixels the way the player faces (any flip bit is to
// the right) and kAttachUp pixels up.
inline constexpr i32 kAttachAhead = 10, kAttachUp = 6;
void stand_in_attach(BehaviourRunner& run);
inline i32 attach_x(i32 player_x, u8 player_flip)
{
    return player_x + (player_flip != 0 ? kAttachAhead : -kAttachAhead);
}
inline i32 attach_y(i32 player_y)
{
    return player_y - kAttachUp;
}

// A hit outcome as the second pool's hit handling leaves it: the state byte, +2 cleared, the
// contact point in the hot spot and, for every kind but 6, the hit flag set.
void put_hit(GameMachine& g, u32 record, u8 outcome, i16 x, i16 y);

// `rng_next`'s sequence from a state (rng_step, object_fixtures.h), its results signed.
struct RandomSequence {
    u32 state;
    i32 next() { return static_cast<i32>(rng_step(state)); }
};

// Third-pool records in use, in index order, as (x, y, kind, parameter).
struct PoolRecord {
    i32 x, y;
    u8 kind, param;
    bool operator==(const PoolRecord&) const = default;
};
std::vector<PoolRecord> records_in(const GameMachine& g, const game::ObjPool& pool);

// A listened routine's calls as (frame, a0): what the routines pass; a1-a3 are left over.
inline std::vector<std::pair<u32, u32>> first_arguments(const std::vector<Heard>& heard)
{
    std::vector<std::pair<u32, u32>> calls;
    for (const Heard& h : heard)
        calls.push_back({h.frame, h.a[0]});
    return calls;
}

inline i16 s16_of(const GameMachine& g, u32 address)
{
    return static_cast<i16>(g.half(address));
}

} // namespace gametest
