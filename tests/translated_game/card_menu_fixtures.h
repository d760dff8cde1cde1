// What the card menu's state tests share: the record laid out by field, the calls into the
// code module (entry and a0-a3) as the states make them, and a rig that runs a state's
// handler for one frame with the module and the card probe stood in (the probe answering
// from a script), the pad word and the mode task's running byte set, and the save slots and
// `save_entry_work` laid.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/player_addresses.h"  // the pad buttons

namespace gametest {

inline constexpr u32 kR = game::kCardMenuRecord;

// The record's bytes by field.
struct Rec {
    u8 state = 0, phase = 0, shown = 0, message = 0, mode = 0, mask = 0, cursor = 0, cont = 0, status0 = 0, status1 = 0,
       slot = 0, port = 0, countdown = 0, sound = 0;
    std::string bytes() const
    {
        const u8 b[] = {state, phase,   shown,   message, mode, mask,      cursor,
                        cont,  status0, status1, slot,    port, countdown, sound};
        return std::string(reinterpret_cast<const char*>(b), sizeof b);
    }
};

// A module call as the state tests keep it: its entry and a0-a3 (the module stand-in of the
// save steps' tests keeps its own, `ModuleCall`).
struct MenuModuleCall {
    u32 entry, a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    bool operator==(const MenuModuleCall&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const MenuModuleCall& c)
{
    return os << std::hex << "{0x" << c.entry << ": " << c.a0 << ", " << c.a1 << ", " << c.a2 << ", " << c.a3 << "}"
              << std::dec;
}

struct Case {
    const char* what;
    u32 handler;
    Rec before;
    u16 pressed;
    u8 running;
    std::vector<u32> probe; // every probe's answer, in order
    Rec after;
    std::vector<MenuModuleCall> calls;
    u16 work_check = 0x0000; // `save_entry_work`'s check word
};

inline u32 save_slot(u32 n)
{
    return game::kSaveSlotEntries + game::kSaveEntryBytes * n;
}

// Slot 0 used, slot 1 with bit 15 alone (empty), slot 2 zero (empty).
inline void lay_slots(GameMachine& g)
{
    for (u32 n = 0; n < 3; ++n) {
        std::string e(game::kSaveEntryBytes, '\0');
        for (u32 i = 2; i < game::kSaveEntryBytes; ++i)
            e[i] = static_cast<char>(n * 50 + i);
        const u16 check = n == 0 ? 0x0123 : n == 1 ? 0x8000 : 0;
        e[0] = static_cast<char>(check & 0xFF);
        e[1] = static_cast<char>(check >> 8);
        g.put_bytes(save_slot(n), e);
    }
}

struct Rig {
    GameMachine g;
    std::vector<MenuModuleCall> calls;
    std::vector<u32> probe;
    size_t probed = 0;

    Rig()
    {
        for (u32 entry : {game::kModuleScreenOpen, game::kModuleHeading, game::kModuleText, game::kModulePrompt,
                          game::kModuleEntryShow})
            g.record_calls(entry, 0, 0, [this, entry](CPUState* c) {
                calls.push_back({entry, c->gpr[4], c->gpr[5], c->gpr[6], c->gpr[7]});
            });
        g.record_calls(game::kCardProbe, 0, 0, [this](CPUState* c) {
            c->gpr[2] = probed < probe.size() ? probe[probed] : 0xDEAD;
            ++probed;
        });
    }
    // The module calls with the arguments each entry takes (the screen call's a0 is whatever
    // was left in it, kept only where `screen_a0` says).
    std::vector<MenuModuleCall> module_calls(bool screen_a0 = true) const
    {
        std::vector<MenuModuleCall> got = calls;
        for (MenuModuleCall& c : got) {
            if (c.entry == game::kModuleScreenOpen || c.entry == game::kModuleHeading)
                c.a1 = c.a2 = c.a3 = 0;
            if (c.entry == game::kModuleScreenOpen && !screen_a0)
                c.a0 = game::kCardMenuRecord;
            if (c.entry == game::kModulePrompt || c.entry == game::kModuleEntryShow)
                c.a3 = 0;
            if (c.entry == game::kModuleEntryShow)
                c.a2 = 0;
        }
        return got;
    }
    std::string run(const Case& k)
    {
        calls.clear();
        probe = k.probe;
        probed = 0;
        g.forget_calls();
        lay_slots(g);
        g.put_bytes(game::kSaveEntryWork, std::string(game::kSaveEntryBytes, '\x11'));
        g.put_half(game::kSaveEntryWork, k.work_check);
        g.put_bytes(kR, k.before.bytes());
        g.put_half(game::kPad1Pressed, k.pressed);
        put_byte(g, game::kEffectState + game::kEffectRunning, k.running);
        EXPECT_EQ(g.call(k.handler, {kR}), End::Returned);
        std::string left =
            g.bytes(kR, game::kCardMenuRecordBytes) + g.bytes(game::kSaveEntryWork, game::kSaveEntryBytes);
        for (const MenuModuleCall& c : module_calls(false))
            left += std::to_string(c.entry) + ":" + std::to_string(c.a0) + "," + std::to_string(c.a1) + "," +
                    std::to_string(c.a2) + "," + std::to_string(c.a3) + ";";
        return left;
    }
};

} // namespace gametest
