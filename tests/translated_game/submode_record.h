// The stage-select screen's sub-mode record as the tests of its handlers lay it out and read
// it back: its 15 bytes by name, and the effect task's running byte the handlers poll.
#pragma once

#include <ostream>
#include <string>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"

namespace gametest {

// Members stand in the order of the game's bytes, but the struct is never copied whole: alignment
// of the u16 pads it to 16 bytes, one more than the record has.
struct SubmodeRecord {
    u8 submode = 0, step = 0, substep = 0, swap_locked = 0, selection = 0;
    u8 cursor = 0, cursor_return = 0, page = 0, input_locked = 0, entry_flags = 0;
    u16 delay = 0;
    u8 timer = 0, timed = 0, next = 0;

    // A new field joins this comparison by itself, but the printer, the writer and the reader each
    // need it added by hand.
    bool operator==(const SubmodeRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SubmodeRecord& s)
{
    // Unary plus promotes each u8 to int; without it the stream would print characters.
    return out << "{submode " << +s.submode << " step " << +s.step << " substep " << +s.substep << " swap_locked "
               << +s.swap_locked << " selection " << +s.selection << " cursor " << +s.cursor << " cursor_return "
               << +s.cursor_return << " page " << +s.page << " input_locked " << +s.input_locked << " entry_flags "
               << +s.entry_flags << " delay " << s.delay << " timer " << +s.timer << " timed " << +s.timed
               << " next " << +s.next << "}";
}

inline void put_submode_record(GameMachine& g, const SubmodeRecord& s)
{
    // The delay goes in low byte first: 0x0123 puts 0x23 at offset 10 and 0x01 at 11.
    const u8 bytes[15] = {s.submode,      s.step,        s.substep,   s.swap_locked,
                          s.selection,    s.cursor,      s.cursor_return, s.page,
                          s.input_locked, s.entry_flags, static_cast<u8>(s.delay), static_cast<u8>(s.delay >> 8),
                          s.timer,        s.timed,       s.next};
    // The explicit length keeps zero bytes, which would otherwise end the string early.
    g.put_bytes(game::kSubmodeState, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

inline SubmodeRecord submode_record(const GameMachine& g)
{
    const std::string b = g.bytes(game::kSubmodeState, 15);
    // The cast stops a signed char of 0x80 or more from sign-extending into the delay's high byte.
    auto at = [&](int i) { return static_cast<u8>(b[i]); };
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9),
            static_cast<u16>(at(10) | at(11) << 8), at(12), at(13), at(14)};
}

inline void put_effect_running(GameMachine& g, u8 running)
{
    put_byte(g, game::kEffectRunningByte, running);
}

} // namespace gametest
