// What the selection menu's tests lay out as the game's data would: the menu's routine tables
// (with the handlers of later areas at stand-in addresses), an animation bank 17 of the
// test's own scripts, and the record's bytes in and out.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/object_addresses.h"
#include "translated_game/selection_menu_addresses.h"

namespace gametest {

// The variant routines 11-14 and the index routines 3-6 belong to later areas: stand-ins here.
constexpr u32 later_variant(u32 v)
{
    return 0x80079000 + 0x10 * v;
}
constexpr u32 later_index(u32 i)
{
    return 0x80079100 + 0x10 * i;
}

inline void put_words(GameMachine& g, u32 at, const std::vector<u32>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        g.put_word(at + 4 * static_cast<u32>(i), words[i]);
}

// The tables back to back as the game's data holds them.
inline void lay_menu_tables(GameMachine& g)
{
    using namespace game;
    put_words(g, kMenuStateTable, {kMenuEnterDispatch, kMenuRunFrame, kMenuLeaveDispatch});
    put_words(g, kMenuEnterTable, {kMenuEntryStep, kMenuOpening});
    put_words(g, kMenuRunTable, {kMenuGrid, kMenuList, kMenuPanelStart});
    // The list's positions 1-4 follow; position 0's word is the run table's entry 2.
    put_words(g, kMenuListTable + 4, {kChoiceConfirmed, kChoiceCopied, kAcceptGate, kSlotPosition});
    put_words(g, kMenuSlotStepTable, {kSlotOpen, kSlotBrowse, kMenuPanelDone});
    put_words(g, kMenuLeaveTable, {kMenuLeavePanel, kMenuLeaveWait, kMenuRestore, kMenuClose});
    put_words(g, kScreenStateTable, {kScreenObjSetup, kScreenVariantDispatch});
    put_words(g, kScreenVariantTable,
              {kScreenIndexDispatch, kPageTab, kCursorMarkA, kBlinkingEntry, kCursorMarkB, kAnimatedEntry,
               kAnimationOnly, kSelectorMarkA, kSelectorMarkB, kSlotMark, kDescriptionPanel, later_variant(11),
               later_variant(12), later_variant(13), later_variant(14)});
    put_words(g, kScreenIndexTable,
              {kPageContents, kPageTurn, kPageToggle, later_index(3), later_index(4), later_index(5), later_index(6)});
}

// Bank 17's scripts, by animation number, at the test's own addresses.
constexpr u32 kBank17Pointers = 0x80078000;
constexpr u32 kBank17Scripts = 0x80078400;
inline void lay_bank17(GameMachine& g, const std::map<u32, std::vector<AnimEntry>>& scripts)
{
    g.put_word(game::kAnimBankTable + 4 * 17, kBank17Pointers);
    u32 at = kBank17Scripts;
    for (const auto& [number, entries] : scripts) {
        g.put_word(kBank17Pointers + 4 * number, at);
        const std::string bytes = anim_script_bytes(entries);
        g.put_bytes(at, bytes);
        at += static_cast<u32>(bytes.size() + 3) & ~3u;
    }
}

using MenuBytes = std::array<u8, 14>;

inline MenuBytes menu_bytes(const GameMachine& g)
{
    const std::string b = g.bytes(game::kMenu, 14);
    MenuBytes out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<u8>(b[i]);
    return out;
}

inline void put_menu(GameMachine& g, const MenuBytes& m)
{
    g.put_bytes(game::kMenu, std::string(m.begin(), m.end()));
}

inline std::string text_of(const MenuBytes& m)
{
    std::string s;
    for (u8 b : m)
        s += std::to_string(b) + " ";
    return s;
}

// The a0 of every call of `callee` kept so far.
inline std::vector<u32> a0_of(const GameMachine& g, u32 callee)
{
    std::vector<u32> out;
    for (const auto& c : g.calls_of(callee))
        out.push_back(c.a[0]);
    return out;
}

// Screen-pool entry n.
constexpr u32 screen_record(u32 n)
{
    return game::kScreenPool + game::kScreenRecordBytes * n;
}

} // namespace gametest
