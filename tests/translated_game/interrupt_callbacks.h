// The guest program guest/interrupt_callbacks.c loaded above the harness's driver: callbacks
// of guest code (run interpreted, as code placed at run time) that a test registers with the
// interrupt layers, and the words they read and fill, by their symbols.
#pragma once

#include <string>

#include "tests/translated_game/game_machine.h"

namespace gametest {

class InterruptCallbacks {
public:
    explicit InterruptCallbacks(GameMachine& machine);

    u32 address(const std::string& symbol) const { return program_.symbol(symbol); }
    void put(const std::string& symbol, u32 value) { g_.put_word(address(symbol), value); }
    u32 word(const std::string& symbol, u32 index = 0) const { return g_.word(address(symbol) + 4 * index); }

private:
    GameMachine& g_;
    GuestProgram program_;
};

} // namespace gametest
