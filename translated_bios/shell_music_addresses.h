// Guest addresses of the intro shell's music player (run addresses, as the shell runs from
// its RAM copy at 0x80030000) that its routines and their tests share.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/io_registers.h"  // the I/O registers several areas drive

namespace virezazi::shell {

// ---- Routines ----
inline constexpr u32 kSpuInit = 0x8003299C;
inline constexpr u32 kVoiceReset = 0x80032A14;
inline constexpr u32 kVoiceSetVolume = 0x80032A50;
inline constexpr u32 kSpuWaitIdle = 0x80032A90;
inline constexpr u32 kSpuUpload = 0x80033088;
inline constexpr u32 kMusicChannelCount = 0x80033124;
inline constexpr u32 kMusicSetTempo = 0x80032AC0;
inline constexpr u32 kMusicLoad = 0x80033198;
inline constexpr u32 kMusicLoadModule = 0x80033384;
inline constexpr u32 kMusicStop = 0x8003338C;
inline constexpr u32 kShellMemset = 0x80030C60;
inline constexpr u32 kShellPrintf = 0x80033B50;  // the shell's print stub

// ---- Data ----
inline constexpr u32 kMusicVolumeScale = 0x80043D40;  // comes with the shell image
inline constexpr u32 kMusicTickHblanks = 0x80043D44;
inline constexpr u32 kMusicTempo = 0x80043D6C;
inline constexpr u32 kMusicChannels = 0x80043D88;
inline constexpr u32 kMusicSongLength = 0x80043D84;
inline constexpr u32 kMusicOrder = 0x80043D80;
inline constexpr u32 kMusicPattern = 0x80043D7C;
inline constexpr u32 kMusicRow = 0x80043D78;
inline constexpr u32 kMusicSpeed = 0x80043D74;
inline constexpr u32 kMusicTick = 0x80043D70;
inline constexpr u32 kMusicRowCells = 0x80043D68;
inline constexpr u32 kMusicBreakPending = 0x80043D64;
inline constexpr u32 kMusicBreakRow = 0x80043D60;
inline constexpr u32 kMusicJumpPending = 0x80043D5C;
inline constexpr u32 kMusicJumpOrder = 0x80043D58;
inline constexpr u32 kMusicPatternDelay = 0x80043D54;  // a byte
inline constexpr u32 kMusicLoopRow = 0x80043D50;
inline constexpr u32 kMusicLoopCount = 0x80043D4C;
inline constexpr u32 kMusicChannelTable = 0x80044E88;  // 24 records of 16 bytes
inline constexpr u32 kMusicOrderTable = 0x80045008;    // a pointer into the module
inline constexpr u32 kMusicSampleTable = 0x8004500C;   // 31 entries of 4 bytes
inline constexpr u32 kRomRegionByte = 0xBFC7FF52;     // 'E' on the European ROM

// ---- Hardware ----
inline constexpr u32 kShellIoBase = 0x1F800000;
inline constexpr u32 kShellSpuVoices = 0x1F801C00;  // 16 bytes a voice
inline constexpr u32 kShellSpuTransferAddress = 0x1F801DA6;
inline constexpr u32 kShellSpuControl = 0x1F801DAA;
inline constexpr u32 kShellSpuStatus = 0x1F801DAE;
inline constexpr u32 kSpuBusDelay = 0x1F801014;
inline constexpr u32 kShellGpuStatus = 0x1F801814;
using virezazi::kDpcr;
inline constexpr u32 kDma4Base = 0x1F8010C0;
inline constexpr u32 kDma4Block = 0x1F8010C4;
inline constexpr u32 kDma4Control = 0x1F8010C8;

// ---- The sequencer, its tick effects and row commands ----
inline constexpr u32 kMusicTickEffects = 0x80032B24;
inline constexpr u32 kMusicFxNextChannel = 0x80032C1C;  // the tick pass's next-channel step
inline constexpr u32 kMusicSequencer = 0x800333C4;
inline constexpr u32 kMusicNextChannel = 0x80033834;  // the row tick's next-channel step
inline constexpr u32 kMusicStereo = 0x80043D48;       // never written: always 0
inline constexpr u32 kMusicFxTable = 0x8004372C;      // 15 tick-effect handlers (image data)
inline constexpr u32 kMusicRowFxTable = 0x80043768;   // 13 row-command handlers, command 3 first
inline constexpr u32 kMusicExtFxTable = 0x8004379C;   // 14 extended-command handlers, x = 1 first
inline constexpr u32 kMusicPeriodTable = 0x800437D4;  // 16 finetune rows of 36 periods
inline constexpr u32 kMusicWaveTable = 0x80043C54;    // 32 bytes: vibrato and tremolo wave
inline constexpr u32 kMusicMaxChannels = 24;          // channel records and SPU voices
inline constexpr u32 kMusicOrderEntries = 128;

} // namespace virezazi::shell
