// The current selection of the voice engine laid directly (as the program selection leaves
// it) for the tests of the routines that read it: a program table, one tone block of a tone
// table and a bank header in RAM, with the selection's globals pointing at them; and the
// tests' own reading of the fine-offset pitch.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace gametest::sound {

inline constexpr u32 kSelProgTable = 0x80140000;
inline constexpr u32 kSelToneTable = 0x80141000;
inline constexpr u32 kSelHeader = 0x80148000;

struct SelProgram {
    u8 tone_count, volume, pan, tone_block;
};

// Program `program` of the table as given, the tones in block `block` of the tone table, the
// header's tone-block count `blocks` and master volume; bank `bank` selected.
inline void lay_selection(GameMachine& g, u32 program, const SelProgram& p, u32 block, const std::vector<BankTone>& tones,
                          u16 blocks = 16, u8 master = 127, u8 bank = 3)
{
    using namespace game;
    std::string record(kProgramAttrBytes, '\0');
    record[kPrToneCount] = static_cast<char>(p.tone_count);
    record[kPrVolume] = static_cast<char>(p.volume);
    record[kPrPan] = static_cast<char>(p.pan);
    record[kPrToneBlock] = static_cast<char>(p.tone_block);
    g.put_bytes(kSelProgTable + kProgramAttrBytes * program, record);
    for (u32 t = 0; t < tones.size(); ++t)
        g.put_bytes(kSelToneTable + kToneAttrBytes * (kTonesPerProgram * block + t), tone_record_bytes(tones[t]));
    g.put_half(kSelHeader + kBhToneBlocks, blocks);
    put_byte(g, kSelHeader + kBhMasterVolume, master);
    g.put_word(kCurProgTable, kSelProgTable);
    g.put_word(kCurToneTable, kSelToneTable);
    g.put_word(kCurBankHeader, kSelHeader);
    put_byte(g, kCurToneBlock, static_cast<u8>(block));
    put_byte(g, kCurBank, bank);
}

// The pitch of a note with a fine offset as the description computes it, the table read
// from guest memory (negative indices reach before it).
inline u16 fine_pitch(const GameMachine& g, u32 note, u32 offset, u32 center, u32 fine_tune)
{
    u32 s = (fine_tune + (offset & 0xFFFF)) >> 3;
    u32 carry = 0;
    if (s >= 16) {
        carry = 1;
        s -= 16;
    }
    const i32 n = static_cast<i16>(note + 60 - center + carry);
    const i32 octave = n / 12, semitone = n - 12 * octave;
    const i32 index = static_cast<i16>(16 * semitone + static_cast<i32>(s));
    u32 value = g.half(game::kPitchTable + static_cast<u32>(2 * index));
    const i32 shift = static_cast<i16>(octave - 5);
    if (shift > 0)
        value <<= (shift & 31);
    else if (shift < 0)
        value >>= -shift;
    return static_cast<u16>(value);
}

} // namespace gametest::sound
