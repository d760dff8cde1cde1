// What the tests of the main pool's enemies share: the main pool run by the behaviours'
// runner through a per-kind routine table the test lays (the stage code's own table is not
// in the game's image), a kind's `obj_kind_table` entry and its bank's palette and VRAM slot.
#pragma once

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {

// Free RAM below the game's text, clear of the guest drivers.
inline constexpr RunnerPool kRunMainPool{game::kPoolMain, 0x8006D000};

struct KindEntry {
    u8 bank, life, damage, damage_class;
};
inline void put_kind_entry(GameMachine& g, u8 kind, const KindEntry& e, u8 palette, u16 slot)
{
    const u32 at = game::kObjKindTable + game::kObjKindEntryBytes * kind;
    put_byte(g, at + game::kKindBank, e.bank);
    put_byte(g, at + game::kKindLife, e.life);
    put_byte(g, at + game::kKindDamage, e.damage);
    put_byte(g, at + game::kKindDamageClass, e.damage_class);
    put_byte(g, game::kBankPaletteTable + e.bank, palette);
    g.put_half(game::kBankVramSlotTable + 2u * e.bank, slot);
}

// A listened routine's calls as (frame, a0, a1), for routines of two arguments.
struct FirstTwo {
    u32 frame, a0, a1;
    bool operator==(const FirstTwo&) const = default;
};
inline std::vector<FirstTwo> two_arguments(const std::vector<Heard>& heard)
{
    std::vector<FirstTwo> out;
    for (const Heard& h : heard)
        out.push_back({h.frame, h.a[0], h.a[1]});
    return out;
}

} // namespace gametest
