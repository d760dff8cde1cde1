// The current selection of the voice engine laid directly (as the program selection leaves
// it) for the tests of the routines that read it: a program table, one tone block of a tone
// table and a bank header in RAM, with the selection's globals pointing at them.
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

} // namespace gametest::sound
