// Guest addresses of the game library's movie decoder: the routines that drive the MDEC and
// its DMA channels (reset with the table upload, sending a run-level buffer, receiving
// pixels, the waits and their time-out report, the completion callbacks), the
// variable-length decoder that turns a compressed movie frame into a run-level buffer, and
// the data of the game image they read: the table packets, the device register pointers,
// the messages, the code tables, the output limit and the resume state. Also the layouts
// of `movie_frame` and `mdec_rl_buffer`. Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- Routines of the decoder library ----
#define GAME_ENTRY_kMovieReset GAME_AT(800D78FC)
inline constexpr u32 kMovieReset = GAME_ENTRY(kMovieReset);          // a0 mode: 0 with the manager installed
#define GAME_ENTRY_kMovieCopyTables GAME_AT(800D7934)
inline constexpr u32 kMovieCopyTables = GAME_ENTRY(kMovieCopyTables);     // a0 destination of 256 bytes
#define GAME_ENTRY_kMovieSetQuantTables GAME_AT(800D79C0)
inline constexpr u32 kMovieSetQuantTables = GAME_ENTRY(kMovieSetQuantTables); // a0 source of 128 bytes
#define GAME_ENTRY_kMovieBufferLength GAME_AT(800D7A5C)
inline constexpr u32 kMovieBufferLength = GAME_ENTRY(kMovieBufferLength);   // a0 run-level buffer
#define GAME_ENTRY_kMovieSend GAME_AT(800D7A68)
inline constexpr u32 kMovieSend = GAME_ENTRY(kMovieSend);           // a0 run-level buffer, a1 mode
#define GAME_ENTRY_kMovieReceive GAME_AT(800D7AE4)
inline constexpr u32 kMovieReceive = GAME_ENTRY(kMovieReceive);        // a0 destination, a1 words
#define GAME_ENTRY_kMovieInputWait GAME_AT(800D7B04)
inline constexpr u32 kMovieInputWait = GAME_ENTRY(kMovieInputWait);
#define GAME_ENTRY_kMovieOutputWait GAME_AT(800D7B24)
inline constexpr u32 kMovieOutputWait = GAME_ENTRY(kMovieOutputWait);
#define GAME_ENTRY_kMovieInputCallback GAME_AT(800D7B44)
inline constexpr u32 kMovieInputCallback = GAME_ENTRY(kMovieInputCallback);  // a0 callback of DMA channel 0
#define GAME_ENTRY_kMovieOutputCallback GAME_AT(800D7B68)
inline constexpr u32 kMovieOutputCallback = GAME_ENTRY(kMovieOutputCallback); // a0 callback of DMA channel 1
#define GAME_ENTRY_kMovieDecoderReset GAME_AT(800D7B8C)
inline constexpr u32 kMovieDecoderReset = GAME_ENTRY(kMovieDecoderReset);   // a0 mode
#define GAME_ENTRY_kMovieSendPacket GAME_AT(800D7C88)
inline constexpr u32 kMovieSendPacket = GAME_ENTRY(kMovieSendPacket);     // a0 command word, a1 data words
#define GAME_ENTRY_kMovieStartOutput GAME_AT(800D7D1C)
inline constexpr u32 kMovieStartOutput = GAME_ENTRY(kMovieStartOutput);    // a0 destination, a1 words
#define GAME_ENTRY_kMovieInputWaitBody GAME_AT(800D7DAC)
inline constexpr u32 kMovieInputWaitBody = GAME_ENTRY(kMovieInputWaitBody);
#define GAME_ENTRY_kMovieOutputWaitBody GAME_AT(800D7E44)
inline constexpr u32 kMovieOutputWaitBody = GAME_ENTRY(kMovieOutputWaitBody);
#define GAME_ENTRY_kMovieTimeOutReport GAME_AT(800D7EDC)
inline constexpr u32 kMovieTimeOutReport = GAME_ENTRY(kMovieTimeOutReport);  // a0 name text
inline constexpr u32 kMovieWaitCountdown = 0x100000;    // passes of a wait, at sp+16
inline constexpr u32 kMovieResetFull = 0;
inline constexpr u32 kMovieResetKeepTables = 1;

// ---- Data of the decoder library ----
// `mdec_quant_packet`: the command word, then the two 64-byte quantisation tables.
inline constexpr u32 kMdecQuantPacket = 0x800DF49C;
inline constexpr u32 kMdecQuantLuma = 0x800DF4A0;
inline constexpr u32 kMdecQuantChroma = 0x800DF4E0;
inline constexpr u32 kMdecQuantTableBytes = 64;
// `mdec_scale_packet`: the command word, then the 64-half-word scale table.
inline constexpr u32 kMdecScalePacket = 0x800DF520;
inline constexpr u32 kMdecScaleTable = 0x800DF524;
inline constexpr u32 kMdecScaleTableBytes = 128;
inline constexpr u32 kMdecPacketDataWords = 32;
// `mdec_io_pointers`: 15 register addresses, each loaded again for every access.
inline constexpr u32 kMdecIoPointers = 0x800DF5A4;
inline constexpr u32 kMdecIoPointerCount = 15;
inline constexpr u32 kIoDma0Address = 0x800DF5A4;
inline constexpr u32 kIoDma0Block = 0x800DF5A8;
inline constexpr u32 kIoDma0Control = 0x800DF5AC;
inline constexpr u32 kIoDma1Address = 0x800DF5B0;
inline constexpr u32 kIoDma1Block = 0x800DF5B4;
inline constexpr u32 kIoDma1Control = 0x800DF5B8;
inline constexpr u32 kIoDma2Address = 0x800DF5BC;   // channels 2 and 3: not used here
inline constexpr u32 kIoMdecCommand = 0x800DF5D4;
inline constexpr u32 kIoMdecControl = 0x800DF5D8;
inline constexpr u32 kIoDmaControl = 0x800DF5DC;
// Messages of the game image, printed by address.
inline constexpr u32 kMovieBadModeText = 0x800C0A88;
inline constexpr u32 kMovieInputName = 0x800C0AA4;
inline constexpr u32 kMovieOutputName = 0x800C0AB4;
inline constexpr u32 kMovieDmaStateFormat = 0x800C0AC4;
inline constexpr u32 kMovieStatusFormat = 0x800C0AEC;
inline constexpr u32 kMovieTimeOutFormat = 0x800C0B24;

// ---- `mdec_rl_buffer` ----
inline constexpr u32 kRlCommand = 0;          // u32: low half the data length in words
inline constexpr u32 kRlData = 4;             // u16 per coefficient
inline constexpr u16 kRlEndOfBlock = 0xFE00;
inline constexpr u32 kRlTrailingEnds = 65;    // end-of-block half-words after the last block
inline constexpr u32 kRlDepthLowBit = 1u << 27;  // cleared by mode bit 0
inline constexpr u32 kRlBit15 = 1u << 25;        // set by mode bit 1

// ---- `movie_frame` ----
inline constexpr u32 kFrameLength = 0;        // u16, to the command word's low half
inline constexpr u32 kFrameCommandHigh = 2;   // u16, to its high half
inline constexpr u32 kFrameQuantScale = 4;    // u16, shifted left by 10 into every DC
inline constexpr u32 kFrameVersion = 6;       // u16, 3 or more: the DC values coded as differences
inline constexpr u32 kFrameStream = 8;        // 16-bit units, each from bit 15 down
inline constexpr u32 kFrameVersionDifferences = 3;

// ---- The variable-length decoder ----
#define GAME_ENTRY_kVlcDecode GAME_AT(800D8040)
inline constexpr u32 kVlcDecode = GAME_ENTRY(kVlcDecode);        // a0 frame or 0 (continue), a1 output
inline constexpr u32 kVlcDecodeBytes = 0x30C;
#define GAME_ENTRY_kVlcStop GAME_AT(800D834C)
inline constexpr u32 kVlcStop = GAME_ENTRY(kVlcStop);          // saves the state at the limit
#define GAME_ENTRY_kVlcSetLimit GAME_AT(800D800C)
inline constexpr u32 kVlcSetLimit = GAME_ENTRY(kVlcSetLimit);      // a0 words
#define GAME_ENTRY_kVlcClearLimit GAME_AT(800D8030)
inline constexpr u32 kVlcClearLimit = GAME_ENTRY(kVlcClearLimit);
// `vlc_output_limit`: half-words, 0x00FFFFFF for none; the first word of kVlcSetLimit, which
// is entered at it.
inline constexpr u32 kVlcOutputLimit = kVlcSetLimit;
inline constexpr u32 kVlcNoLimit = 0x00FFFFFF;
// `vlc_resume_state`: the registers of a stopped decode.
inline constexpr u32 kVlcResumeState = 0x800D8380;
inline constexpr u32 kVlcResumeInput = 0;
inline constexpr u32 kVlcResumeOutput = 4;
inline constexpr u32 kVlcResumeWindow = 8;
inline constexpr u32 kVlcResumeBitCount = 12;
inline constexpr u32 kVlcResumeQuant = 16;
inline constexpr u32 kVlcResumeBlock = 20;
inline constexpr u32 kVlcResumeDcBlock1 = 28;
inline constexpr u32 kVlcResumeDcBlock2 = 32;
inline constexpr u32 kVlcResumeDcLuma = 36;
inline constexpr u32 kVlcResumeBytes = 40;
// The code tables.
inline constexpr u32 kVlcAcTable = 0x800DFDE0;       // `vlc_ac_table`: 8192 entries of 8 bytes
inline constexpr u32 kVlcAcEntries = 8192;           // indexed by the next 13 stream bits
inline constexpr u32 kVlcAcLongTable = 0x800EFDE0;   // `vlc_ac_long_table`: 512 entries of 4 bytes
inline constexpr u32 kVlcAcLongEntries = 512;        // the 9 bits after 8 dropped zero bits
inline constexpr u32 kVlcDcLumaTable = 0x800DF5E0;   // `vlc_dc_luma_table`: 256 entries of 4 bytes
inline constexpr u32 kVlcDcChromaTable = 0x800DF9E0; // `vlc_dc_chroma_table`
inline constexpr u32 kVlcDcEntries = 256;            // indexed by the next 8 stream bits
inline constexpr u16 kVlcEscape = 0x7C1F;            // the 16 bits after the code are the half-word
inline constexpr u32 kVlcLongPrefixBits = 8;

static_assert(kVlcAcTable - 1024 == kVlcDcChromaTable && kVlcAcTable - 2048 == kVlcDcLumaTable,
              "the decoder forms the DC tables' addresses from the AC table's");
static_assert(kVlcAcTable + 8 * kVlcAcEntries == kVlcAcLongTable, "the long table follows the AC table");
static_assert(kMdecQuantPacket + 4 + 2 * kMdecQuantTableBytes == kMdecScalePacket, "the packets lie back to back");

} // namespace game
