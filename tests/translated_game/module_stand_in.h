// The stand-in for the code module the game loads from the disc (guest/module_stand_in.s,
// mipsel-built): put at its entries in RAM, it runs interpreted through the dispatcher like
// the module's own code and logs every call with the arguments its entry takes.
#pragma once

#include <iterator>
#include <vector>

#include "guest/game_module_stand_in.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/save_file_addresses.h"

namespace gametest {

struct ModuleCall {
    u32 entry, a[4];
    bool operator==(const ModuleCall&) const = default;
};

class ModuleStandIn {
public:
    explicit ModuleStandIn(GameMachine& g) : g_(g)
    {
        for (u32 i = 0; i < std::size(guest_words::game_module_stand_in); ++i)
            g_.put_word(guest_words::game_module_stand_in_address + 4 * i, guest_words::game_module_stand_in[i]);
        clear();
    }
    void clear() { g_.put_word(guest_words::game_module_stand_in_module_log, kLog); }
    std::vector<ModuleCall> calls() const
    {
        std::vector<ModuleCall> out;
        const u32 end = g_.word(guest_words::game_module_stand_in_module_log);
        for (u32 at = kLog; at < end; at += 20) {
            const Entry& e = kEntries[g_.word(at) % std::size(kEntries)];
            ModuleCall call{e.address, {}};
            for (u32 i = 0; i < e.arguments; ++i)
                call.a[i] = g_.word(at + 4 + 4 * i);
            out.push_back(call);
        }
        return out;
    }

private:
    static constexpr u32 kLog = 0x801DC000;  // above the stand-in's code
    struct Entry {
        u32 address, arguments;  // the screen opening's a0 is what its caller left there
    };
    static constexpr Entry kEntries[] = {
        {0, 0},
        {game::kModuleScreenOpen, 1},
        {game::kModuleHeading, 1},
        {game::kModuleText, 4},
        {game::kModulePrompt, 3},
        {game::kModuleEntryShow, 2},
        {game::kModuleEffectRoutines[0], 1},
        {game::kModuleEffectRoutines[1], 1},
        {game::kModuleEffectRoutines[2], 1},
        {game::kModuleEffectRoutines[3], 1},
        {game::kModuleShow, 0},
    };
    GameMachine& g_;
};

} // namespace gametest
