// What the pickups' and the collectible's tests share: the player's test stage (its floor row
// 10, the camera at its corner), the game data these objects read laid with values of the
// test's own (the pickup's state table with the routines the game's table holds, its animation
// numbers and box records, the slot codes, the collectible's box and the bit masks), animation
// banks 2, 26 and 116 whose animation n loops two frames 0x100 n and 0x100 n + 1, and the
// second pool run by the behaviours' runner with the pickup, the collectible and the once-only
// pickup as its kinds. The player runs only in the cases that ask for it.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {

inline constexpr u8 kKindPickup = 20, kKindCollectible = 21;
// The box every pickup and the collectible use: 4 pixels each way, so that one resting on
// the stage's floor has its centre at y 155.
inline constexpr i8 kItemBoxHalf = 4;
inline constexpr i32 kItemRestY = kStageFloorTop - 1 - kItemBoxHalf;
// The animation numbers of variants 0-5 (the test's own table).
inline constexpr u8 kVariantAnims[6] = {3, 5, 7, 9, 11, 13};
inline constexpr u16 kPickupSlot = 0x0231, kPickupSlot6 = 0x0262, kCollectibleSlot = kPickupSlot;
inline constexpr u8 kBank2Palette = 0x17;
// The bit masks, in an order of the test's own (bit 7 - i for index i), so that a mask read
// from the wrong entry shows.
inline constexpr u8 mask_of(u32 number)
{
    return static_cast<u8>(0x80u >> (number & 7));
}
// The end of the guarded gate's code: the sounds asked for from the pickups' code up to it are
// these objects'.
inline constexpr u32 kItemCodeEnd = 0x8012A040;
// A stage spawn entry's byte the link words point at.
inline constexpr u32 kSpawnByte = 0x80074F00;

inline constexpr u32 kItemBankLists = 0x80074000;  // three lists of 32 words: banks 2, 26, 116
inline constexpr u32 kItemScripts = 0x80074200;    // 12 bytes an animation, by list and number

inline void put_item_bank(GameMachine& g, u32 bank, u32 list)
{
    const u32 at = kItemBankLists + 128 * list;
    g.put_word(game::kAnimBankTable + 4 * bank, at);
    for (u32 n = 0; n < 32; ++n) {
        const u32 script = kItemScripts + 0x180 * list + 12 * n;
        g.put_word(at + 4 * n, script);
        const u16 frame = static_cast<u16>(0x100 * n);
        g.put_bytes(script, anim_script_bytes({{frame, 4, 0}, {static_cast<u16>(0x8000 | (frame + 1)), 4, 0}, {2, 0, 0}}));
    }
}

inline void put_item_data(GameMachine& g)
{
    using namespace game;
    const u32 states[8] = {kPickupStart,      kPickupLifeSmall, kPickupLifeLarge,  kPickupLevelSmall,
                           kPickupLevelLarge, kPickupCounterUp, kPickupLevelsFull, kPickupAllFull};
    for (u32 i = 0; i < 8; ++i)
        g.put_word(kPickupStates + 4 * i, states[i]);
    for (u32 v = 0; v < 6; ++v)
        put_byte(g, kPickupAnims + v, kVariantAnims[v]);
    for (u32 v = 0; v < 7; ++v)
        g.put_bytes(kPickupBoxes + kPickupBoxBytes * v, probe_box_bytes(kItemBoxHalf, kItemBoxHalf, 0, 0, 2));
    g.put_half(kBankSlot2, kPickupSlot);
    g.put_half(kPickupBank6Slot, kPickupSlot6);
    put_byte(g, kBankPalette2, kBank2Palette);
    g.put_bytes(kCollectibleBox, probe_box_bytes(kItemBoxHalf, kItemBoxHalf, 0, 0, 2));
    for (u32 i = 0; i < 8; ++i)
        put_byte(g, kZoneBitTable + i, mask_of(i));
    put_item_bank(g, 2, 0);
    put_item_bank(g, kPickupVariant6Bank, 1);
    put_item_bank(g, 116, 2);
    put_byte(g, kSpawnByte, 1);
}

// The stage, the data and the second pool; with `player`, the real player standing on the
// floor at `player_x` facing right and run every frame.
struct ItemStage {
    GameMachine g;
    BehaviourRunner run{g};

    explicit ItemStage(bool player = false, i32 player_x = kStageStartX)
    {
        if (player) {
            run.with_player_stage();
            put_player_standing(g, player_x);
        } else {
            put_player_stage(g);
        }
        put_item_data(g);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, kKindPickup, game::kPickupFrame);
        run.set_kind(kRunSecondPool, kKindCollectible, game::kCollectibleUpdate);
        run.listen(game::kSfxPlay, "sfx_play");
    }

    // A pickup of `variant` at (x, y): launch byte `launch`, placed by the stage when `placed`.
    u32 pickup(u8 variant, i32 x, i32 y, u8 launch = 0, bool placed = false)
    {
        const u32 rec = run.spawn(kRunSecondPool, {.kind = kKindPickup, .param = variant, .x = x, .y = y});
        put_byte(g, rec + game::kPickupLaunch, launch);
        put_byte(g, rec + game::kPickupBounced, 0);
        g.put_word(rec + game::kObjSpawnLink, placed ? kSpawnByte : 0);
        return rec;
    }

    u32 collectible(u8 number, i32 x, i32 y)
    {
        const u32 rec = run.spawn(kRunSecondPool, {.kind = kKindCollectible, .param = number, .x = x, .y = y});
        g.put_word(rec + game::kObjSpawnLink, kSpawnByte);
        return rec;
    }

    // The sounds these objects' routines asked for (their calls' return addresses in their
    // code; the player's own sounds left out), with their frames.
    std::vector<Heard> item_sounds() const
    {
        const std::vector<Heard>& heard = run.heard("sfx_play");
        const auto& calls = g.calls_of(game::kSfxPlay);
        std::vector<Heard> mine;
        for (size_t i = 0; i < heard.size() && i < calls.size(); ++i)
            if (calls[i].ra >= game::kPickupLifeSmall && calls[i].ra < kItemCodeEnd)
                mine.push_back({heard[i].frame, {heard[i].a[0], 0, 0, 0}});
        return mine;
    }

    std::vector<u32> sounds() const
    {
        std::vector<u32> s;
        for (const Heard& h : item_sounds())
            s.push_back(h.a[0]);
        return s;
    }
};

} // namespace gametest
