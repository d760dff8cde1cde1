// The data of the game image that the sound library's sequence, bank and voice routines read:
// the SPU register block's address words, the pitch table, the reverb work-area and preset
// tables, the block the reverb clear sends, and the start values of a body transfer in
// pieces.
#include <cmath>

#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_engine_addresses.h"

namespace gametest {

std::vector<u16> pitch_table_values()
{
    std::vector<u16> values;
    for (u32 i = 0; i < game::kPitchTableEntries; ++i)
        values.push_back(static_cast<u16>(std::lround(4096.0 * std::pow(2.0, i / 192.0))));
    return values;
}

ReverbRegs reverb_preset(u32 type)
{
    ReverbRegs regs;
    // Preset 3 names its registers (0-15), the others write all 32.
    regs.mask = type == 3 ? 0x0000FFFF : 0;
    for (u32 i = 0; i < regs.values.size(); ++i)
        regs.values[i] = static_cast<u16>(0x1000 * (type + 1) + 0x11 * i);
    return regs;
}

u32 reverb_area_start(u32 type)
{
    // Type 0's area is the last 16 units; the others grow with the type.
    return type == 0 ? 0xFFF0 : 0x10000 - 0x800 * type;
}

void add_sound_engine_data(GameImage& image)
{
    using namespace game;
    image.word(kSpuBasePointer, kSpuConsoleBase);
    image.word(kSpuVoiceBase, kSpuConsoleBase);
    const std::vector<u16> pitches = pitch_table_values();
    std::string table;
    for (u16 p : pitches)
        table += le16(p);
    image.bytes(kPitchTable, table);
    std::vector<u32> areas;
    std::string presets;
    for (u32 t = 0; t < kReverbTypes; ++t) {
        areas.push_back(reverb_area_start(t));
        presets += reverb_regs_bytes(reverb_preset(t));
    }
    image.words(kReverbWorkStartTable, areas);
    image.bytes(kReverbPresetTable, presets);
    std::string clear(kReverbClearChunk, '\0');
    for (u32 i = 0; i < clear.size(); ++i)
        clear[i] = static_cast<char>(i * 7 + 3);
    image.bytes(kReverbClearSource, clear);
    image.word(kBankPieceRemaining, 0);
    image.half(kBankPieceBank, 0xFFFF);
}

} // namespace gametest
