// What the tests of the main pool's enemy kinds share: the stage (a floor of 16-pixel tiles
// the case draws, the camera at the map's corner), the main pool run by the behaviours' runner
// through kind words of the test's own, the player placed with a hitbox and a life, banks 1
// and 2 as the case scripts them, and the second pool's hit test made to answer a chosen
// code through a player's shot over the enemy and a damage-table row of the test's own.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "tests/translated_game/thrown_object_stage.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"

namespace gametest {

// The main pool run through the kind words main_pool_stage.h lays, and the boxes the test
// lays in free RAM.
inline constexpr u32 kEnemyPlayerBox = 0x80068100, kEnemyShotBox = 0x80068108;
inline constexpr u32 kEnemyDamageRows = 0x80068200;  // 16 bytes a row
inline constexpr u8 kEnemyPlayerLife = 20;
inline constexpr u8 kEnemyAttack = 5;  // the player's shot's attack code (+68)

struct EnemyStage {
    GameMachine g;
    BehaviourRunner run{g};

    // Rows 6-9 and the floor row (row 10, y 160-175) of thrown_map; row 11 solid.
    explicit EnemyStage(const std::string& floor = std::string(18, '#'),
                        const std::vector<std::string>& rows = open_rows())
    {
        put_thrown_stage(g, thrown_map(rows, floor), {});
        put_quarter_sine(g);
        g.put_bytes(kEnemyPlayerBox, std::string{6, 12, 0, 0});
        g.put_word(game::kPlayerRecord + game::kObjHitbox, kEnemyPlayerBox);
        put_byte(g, game::kPlayerRecord + game::kObjLife, kEnemyPlayerLife);
        put_byte(g, game::kPlayerRecord + game::kPlayerHitGuard, 0);
        put_byte(g, game::kPlayerRecord + game::kObjHitLock, 0);
        place_player(600, 40);  // out of reach of every case that does not place it
        for (u32 row = 0; row < 4; ++row)
            damage_row(row, game::kDamageNoEffect);
        put_byte(g, game::kGlobalHitFlag, 0);
        run.add_pool(kRunMainPool);
    }

    void place_player(i32 x, i32 y) { put_player_at(g, x, y, 0); }

    // The row's answer to the player's shot's attack code (every other code no effect).
    void damage_row(u32 row, u8 value)
    {
        const u32 at = kEnemyDamageRows + 16 * row;
        g.put_word(game::kDamageTable + 4 * row, at);
        g.put_bytes(at, std::string(16, static_cast<char>(game::kDamageNoEffect)));
        put_byte(g, at + kEnemyAttack, value);
    }

    // A player's shot (second pool, record `index`) over (x, y), 4 pixels each way.
    void shot_at(i32 x, i32 y, u32 index = 0)
    {
        const u32 shot = record_of(game::kPoolP2, index);
        g.put_bytes(kEnemyShotBox, std::string{4, 4, 0, 0});
        put_byte(g, shot + game::kObjInUse, 1);
        put_byte(g, shot + game::kObjHitLock, 0);
        put_byte(g, shot + game::kObjDamageClass, kEnemyAttack);
        g.put_half(shot + game::kObjXPixel, static_cast<u16>(x));
        g.put_half(shot + game::kObjYPixel, static_cast<u16>(y));
        g.put_word(shot + game::kObjHitbox, kEnemyShotBox);
    }

    // `shots` shots over (x, y) in frame `frame` alone (a shot that hits is spent on it).
    void shot_for_one_frame(i32 x, i32 y, u32 frame, u32 shots = 1)
    {
        run.after_pools([this, x, y, frame, shots](u32 f) {
            for (u32 i = 0; i < shots; ++i) {
                if (f + 1 == frame)
                    shot_at(x, y, i);
                else
                    put_byte(g, record_of(game::kPoolP2, i) + game::kObjInUse, 0);
            }
        });
    }

    void kind(u8 kind, u32 routine) { run.set_kind(kRunMainPool, kind, routine); }
    u32 spawn(u8 kind, i32 x, i32 y, u8 flip = 0)
    {
        return run.spawn(kRunMainPool, {.kind = kind, .x = x, .y = y, .flip = flip});
    }
};

// A sound request's effect numbers, in order.
inline std::vector<u32> effects_of(const std::vector<Heard>& heard)
{
    std::vector<u32> numbers;
    for (const Heard& h : heard)
        numbers.push_back(h.a[0]);
    return numbers;
}

// The velocity obj_set_velocity_dir gives from the test's own quarter sine: speed x sin(d)
// over 128 for x, speed x cos(d) for y.
inline i32 velocity_x(u32 speed, u8 direction)
{
    const u32 i = direction & 0x3F;
    const u32 entry = quarter_sine_entry((direction & 0x40) != 0 ? 64 - i : i);
    const i32 v = static_cast<i32>((entry * speed) >> 7);
    return (direction & 0x80) != 0 ? -v : v;
}
inline i32 velocity_y(u32 speed, u8 direction)
{
    return velocity_x(speed, static_cast<u8>(direction + 64));
}

} // namespace gametest
