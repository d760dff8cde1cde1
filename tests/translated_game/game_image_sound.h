// What the standard game image holds for the program start, the SPU layer and the sound
// front layer (game_image_sound.cpp lays it out): the tests read the same values back.
#pragma once

#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "translated_game/sound_addresses.h"

namespace gametest {

// The start routine's stack top (segment-less, as the routine takes it) and reservation.
inline constexpr u32 kStackTopValue = 0x001FFF00;
inline constexpr u32 kStackSizeValue = 0x8000;

// The 16 bytes the hardware set-up uploads to SPU RAM at 0x1000: a silent block that ends
// and loops at its own start.
inline constexpr char kSpuInitBlockValue[] = "\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00";
// Type 0's reverb work-area start (8-byte units); type n's lies 0x400 n lower.
inline constexpr u32 kReverbWorkStartValue = 0xF800;
inline constexpr u32 reverb_work_start(u32 type)
{
    return kReverbWorkStartValue - 0x400 * type;
}
// `pitch_step_table`: 4096 x 2^(i / 192) rounded, for i = semitone x 16 + step.
std::vector<u16> pitch_step_values();

inline constexpr const char* kSpuWaitFormatValue = "spu: %s wait\n";
inline constexpr const char* kSpuSetUpWaitTextValue = "set-up";
inline constexpr const char* kSpuBlockWaitTextValue = "fifo block";
inline constexpr const char* kSpuUploadWaitTextValue = "fifo end";
inline constexpr const char* kSeqVersionTextValue = "dz: seq version\n";
inline constexpr const char* kSeqTagTextValue = "dz: seq tag\n";
inline constexpr const char* kSeqFullTextValue = "dz: seq slots full\n";

// `control_handler_table`: these controllers to these entries, every other to the tail.
struct ControlHandler {
    u32 controller, entry;
};
inline constexpr ControlHandler kControlHandlerChoice[] = {
    {0, game::kControlBank},           {6, game::kControlDataEntry},     {7, game::kControlVolume},
    {10, game::kControlPan},           {11, game::kControlProgramVolume}, {64, game::kControlEnvelopeOffset},
    {65, game::kControlToneByte1},     {91, game::kControlReverbDepth},  {98, game::kControlSecondLow},
    {99, game::kControlSecondHigh},    {100, game::kControlFirstLow},    {101, game::kControlFirstHigh},
    {121, game::kControlReset},
};
std::vector<u32> control_handler_words();

// The tone attribute setter's tables: numbers 0-22, and 4-14 for the envelope.
inline constexpr u32 kToneAttrTargets[game::kToneAttrNumbers] = {
    game::kToneAttrByte0,        game::kToneAttrByte1,        game::kToneAttrByte6,
    game::kToneAttrByte7,        game::kToneAttrEnvelope,     game::kToneAttrEnvelope,
    game::kToneAttrEnvelope,     game::kToneAttrEnvelope,     game::kToneAttrEnvelope,
    game::kToneAttrEnvelope,     game::kToneAttrEnvelope,     game::kToneAttrEnvelope,
    game::kToneAttrEnvelope,     game::kToneAttrEnvelope,     game::kToneAttrEnvelope,
    game::kToneAttrByte9,        game::kToneAttrByte10,       game::kToneAttrReverbType,
    game::kToneAttrReverbDepth,  game::kToneAttrReverbFeedback, game::kToneAttrReverbDelay,
    game::kToneAttrNone,         game::kToneAttrNone,
};
inline constexpr u32 kEnvelopeAttrTargets[game::kEnvelopeAttrNumbers] = {
    game::kToneAttrAttackLinear,  game::kToneAttrAttackExp,    game::kToneAttrDecay,
    game::kToneAttrSustainLevel,  game::kToneAttrSustainLinear, game::kToneAttrSustainExp,
    game::kToneAttrReleaseLinear, game::kToneAttrReleaseExp,   game::kToneAttrSustainDirection,
    game::kToneAttrByte9,         game::kToneAttrByte10,
};
// The tick mode's table: modes 2 and 3 to their rates, 0 and 5 to the entries that keep the
// mode, 1 and 4 to the two that replace it.
inline constexpr u32 kTickModeTargets[6] = {game::kTickCaseVideo, game::kTickCase50, game::kTickCase240,
                                            game::kTickCase120, game::kTickCase60, game::kTickCaseVideo2};

// The registers' initial values the sound start-up copies.
inline constexpr u16 kVoiceInitValues[8] = {0x0101, 0x0202, 0x1000, 0x0200, 0x8001, 0x1FC2, 0x0000, 0x0200};
inline constexpr u16 kMainInitValues[16] = {0x3FFF, 0x3FFF, 0, 0, 0, 0, 0xFFFF, 0x00FF,
                                            0, 0, 0, 0, 0, 0, 0, 0};

} // namespace gametest
