// Small helpers the tests of the object services share: single guest bytes in and out of
// RAM, and the records of a pool by index.
#pragma once

#include <string>

#include "tests/translated_game/game_machine.h"
#include "translated_game/object_addresses.h"

namespace gametest {

inline void put_byte(GameMachine& g, u32 address, u8 value)
{
    g.put_bytes(address, std::string(1, static_cast<char>(value)));
}

// From the word that holds it (RAM is little-endian): no string made for one byte.
inline u8 byte_at(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.word(address & ~3u) >> (8 * (address & 3u)));
}

inline u32 record_of(const game::ObjPool& pool, u32 index)
{
    return pool.base + pool.record_bytes * index;
}

// Every byte of the pool's records set to `byte`.
inline void fill_records(GameMachine& g, const game::ObjPool& pool, char byte = '\0')
{
    g.put_bytes(pool.base, std::string(pool.bytes(), byte));
}

// `rng_next` from its rule, for the tests' own oracles: t = (3s mod 2^32) >> 16; the new state
// has t in its high half and the low half of s + t in its low half; the result (v0) is that
// low half sign-extended.
inline u32 rng_step(u32& state)
{
    const u32 t = (3 * state) >> 16;
    state = (t << 16) | ((state + t) & 0xFFFF);
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(state & 0xFFFF)));
}

} // namespace gametest
