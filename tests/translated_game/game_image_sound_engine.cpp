// The data of the game image that the sound library's sequence, bank and voice routines read:
// the voice engine's SPU register block word, the pitch table, the reverb preset table, the
// block the reverb clear sends, and the start values of a body transfer in pieces.
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace gametest {

// The note-pitch table holds the same octave of pitch values as the SPU layer's pitch steps.
std::vector<u16> pitch_table_values()
{
    return pitch_step_values();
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

void add_sound_engine_data(GameImage& image)
{
    using namespace game;
    image.word(kSpuVoiceBase, kSpuConsoleBase);
    const std::vector<u16> pitches = pitch_table_values();
    std::string table;
    for (u16 p : pitches)
        table += le16(p);
    image.bytes(kPitchTable, table);
    std::string presets;
    for (u32 t = 0; t < kReverbTypes; ++t)
        presets += reverb_regs_bytes(reverb_preset(t));
    image.bytes(kReverbPresetTable, presets);
    std::string clear(kReverbClearChunk, '\0');
    for (u32 i = 0; i < clear.size(); ++i)
        clear[i] = static_cast<char>(i * 7 + 3);
    image.bytes(kReverbClearSource, clear);
    image.word(kBankPieceRemaining, 0);
    image.half(kBankPieceBank, 0xFFFF);
}

} // namespace gametest
