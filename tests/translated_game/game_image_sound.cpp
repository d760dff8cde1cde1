// The SPU layer's and the sound front layer's data in the standard game image, and the
// program start's two stack words.
#include <cmath>

#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_image_sound.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace gametest {

namespace {

// The console's registers the layer reaches through its pointer words.
constexpr u32 kDmaSpuAddress = 0x1F8010C0, kDmaSpuBlock = 0x1F8010C4, kDmaSpuControl = 0x1F8010C8;
constexpr u32 kDmaControl = 0x1F8010F0;
constexpr u32 kSpuDelayRegister = 0x1F801014;

} // namespace

std::vector<u16> pitch_step_values()
{
    std::vector<u16> values;
    for (u32 i = 0; i < 192; ++i)
        values.push_back(static_cast<u16>(std::lround(4096.0 * std::pow(2.0, i / 192.0))));
    return values;
}

void add_program_start_data(GameImage& image)
{
    // The stack top lies among the start routine's instruction words (the image's text there
    // is what the translation was made from), the reservation in the data.
    image.code(game::kStackTopWord, {kStackTopValue});
    image.word(game::kStackSizeWord, kStackSizeValue);
}

void add_spu_data(GameImage& image)
{
    using namespace game;
    image.word(kSpuBasePointer, kSpuConsoleBase);
    image.words(kDmaSpuAddrPtr, {kDmaSpuAddress, kDmaSpuBlock, kDmaSpuControl, kDmaControl, kSpuDelayRegister});
    image.bytes(kSpuInitBlock, std::string(kSpuInitBlockValue, kSpuInitBlockBytes));
    std::vector<u32> work;
    for (u32 type = 0; type < 10; ++type)
        work.push_back(reverb_work_start(type));
    image.words(kReverbWorkStartTable, work);
    const std::vector<u16> steps = pitch_step_values();
    for (u32 i = 0; i < steps.size(); ++i)
        image.half(kPitchStepTable + 2 * i, steps[i]);
    // The mode tables: mode n to its sweep target n, 7 to direct mode.
    image.words(kSpuLeftModeTable, {std::begin(kSpuCommonLeftTargets), std::end(kSpuCommonLeftTargets)});
    image.words(kSpuRightModeTable, {std::begin(kSpuCommonRightTargets), std::end(kSpuCommonRightTargets)});
    image.text_before(kSpuWaitFormat, kSpuSetUpWaitText, kSpuWaitFormatValue);
    image.text_before(kSpuSetUpWaitText, kSpuBlockWaitText, kSpuSetUpWaitTextValue);
    image.text_before(kSpuBlockWaitText, kSpuUploadWaitText, kSpuBlockWaitTextValue);
    image.text_before(kSpuUploadWaitText, kSpuLeftModeTable, kSpuUploadWaitTextValue);
}

std::vector<u32> control_handler_words()
{
    using namespace game;
    std::vector<u32> table(kControlHandlers, kControlTail);
    for (const ControlHandler& h : kControlHandlerChoice)
        table[h.controller] = h.entry;
    return table;
}

void add_sound_data(GameImage& image)
{
    using namespace game;
    image.words(kControlHandlerTable, control_handler_words());
    image.words(kToneAttrTable, {std::begin(kToneAttrTargets), std::end(kToneAttrTargets)});
    image.words(kEnvelopeAttrTable, {std::begin(kEnvelopeAttrTargets), std::end(kEnvelopeAttrTargets)});
    image.words(kTickModeTable, {std::begin(kTickModeTargets), std::end(kTickModeTargets)});
    image.text_before(kSeqVersionText, kSeqTagText, kSeqVersionTextValue);
    image.text_before(kSeqTagText, kSeqFullText, kSeqTagTextValue);
    image.text_before(kSeqFullText, kControlHandlerTable, kSeqFullTextValue);
    image.halves(kSpuVoiceInitRegs, {std::begin(kVoiceInitValues), std::end(kVoiceInitValues)});
    image.halves(kSpuMainInitRegs, {std::begin(kMainInitValues), std::end(kMainInitValues)});
    image.word(kSoundTickRoutine, kSoundTick);
}

} // namespace gametest
