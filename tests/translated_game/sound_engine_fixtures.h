// Fixtures of the sound library's sequence, bank and voice tests: the game image's values
// (game_image_sound_engine.cpp), the state the library's start-ups leave in RAM (the SPU
// layer's words, the block table and the voice tables as the voice-engine reset makes them,
// both routines of other shares of the library), a sound bank laid out and opened, and the
// readers of the records the routines write.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"

namespace gametest {

// ---- The game image's values ----
std::vector<u16> pitch_table_values();
ReverbRegs reverb_preset(u32 type);
inline constexpr u32 clear_block_byte(u32 i)
{
    return (i * 7 + 3) & 0xFF;
}

namespace sound {

// The SPU layer's words as its start-up leaves them: address shift 3, unit 8, mask 7,
// rounding on, no load under way (the transfer-idle word 1), DMA, no completion callback,
// the reverb state words 0 but the area start (type 0's).
void lay_spu_layer(GameMachine& g);

// The SPU block table at its place (0x800F0CB4): `entries`, the terminator's index and the
// capacity; fresh: the terminator alone at 0x1010 with the rest of SPU RAM.
void lay_block_table(GameMachine& g, const std::vector<SpuBlock>& entries, u32 terminator, u32 capacity = 32);
void lay_fresh_block_table(GameMachine& g);
std::vector<SpuBlock> block_table(const GameMachine& g, u32 entries);
u32 block_terminator(const GameMachine& g);

// The voice tables as the voice-engine reset leaves `count` voices: state 0, level 0, age 24,
// owner -1, tone 255, pan 64; masks and dirty bytes 0.
void lay_voices(GameMachine& g, u32 count = 24);

// A bank's header at `address`, opened into `slot` with its body at `spu_address` (placement
// given) and made ready (state 1) with the transfer lock released, as after its body's
// transfer; the open's result.
u32 load_bank(GameMachine& g, u32 slot, u32 address, const BankHeader& header, u32 spu_address);

// ---- Reading what the routines wrote ----
u8 byte_at(const GameMachine& g, u32 address);
void put_byte(GameMachine& g, u32 address, u8 value);

} // namespace sound
} // namespace gametest
