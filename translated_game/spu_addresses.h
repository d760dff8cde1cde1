// Guest addresses of the game library's SPU layer (key-on and key-off, the hardware set-up,
// SPU RAM transfers through the FIFO and by DMA, address conversion, the library start-up,
// voice readback, the common attributes, the transfer method, reverb depth and the CD and
// external inputs), the state words it keeps in the game's data and the data it reads there.
// Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/interrupt_addresses.h"

namespace game {

// ---- Routines ----
#define GAME_ENTRY_kSpuKeyWrite GAME_AT(800C0BF8)
inline constexpr u32 kSpuKeyWrite = GAME_ENTRY(kSpuKeyWrite);          // a0 1 on, 0 off; a1 voice mask
#define GAME_ENTRY_kSpuControlPulse GAME_AT(800C0C80)
inline constexpr u32 kSpuControlPulse = GAME_ENTRY(kSpuControlPulse);      // a0 control value, v1 register block
#define GAME_ENTRY_kSpuHardwareSetUp GAME_AT(800C0CFC)
inline constexpr u32 kSpuHardwareSetUp = GAME_ENTRY(kSpuHardwareSetUp);     // a0 mode (0 full)
#define GAME_ENTRY_kSpuFifoUpload GAME_AT(800C1218)
inline constexpr u32 kSpuFifoUpload = GAME_ENTRY(kSpuFifoUpload);        // a0 data, a1 bytes
#define GAME_ENTRY_kSpuDmaCompletion GAME_AT(800C154C)
inline constexpr u32 kSpuDmaCompletion = GAME_ENTRY(kSpuDmaCompletion);     // DMA channel 4's completion callback
#define GAME_ENTRY_kSpuReadWithDelays GAME_AT(800C16EC)
inline constexpr u32 kSpuReadWithDelays = GAME_ENTRY(kSpuReadWithDelays);    // a0 RAM, a1 SPU units, a2 blocks
#define GAME_ENTRY_kSpuReadDelayBody GAME_AT(800C17D8)
inline constexpr u32 kSpuReadDelayBody = GAME_ENTRY(kSpuReadDelayBody);     // its third delay loop's body
#define GAME_ENTRY_kSpuReadDelayTest GAME_AT(800C1800)
inline constexpr u32 kSpuReadDelayTest = GAME_ENTRY(kSpuReadDelayTest);     // that loop's test
#define GAME_ENTRY_kSpuReadDelayTail GAME_AT(800C180C)
inline constexpr u32 kSpuReadDelayTail = GAME_ENTRY(kSpuReadDelayTail);     // the branch back, the rest
#define GAME_ENTRY_kSpuTransferControl GAME_AT(800C18CC)
inline constexpr u32 kSpuTransferControl = GAME_ENTRY(kSpuTransferControl);   // a0 mode, arguments by slot
#define GAME_ENTRY_kSpuRamWrite GAME_AT(800C1B74)
inline constexpr u32 kSpuRamWrite = GAME_ENTRY(kSpuRamWrite);          // a0 source, a1 bytes
#define GAME_ENTRY_kSpuRamRead GAME_AT(800C1BFC)
inline constexpr u32 kSpuRamRead = GAME_ENTRY(kSpuRamRead);           // a0 destination, a1 bytes
#define GAME_ENTRY_kSpuRegisterWrite GAME_AT(800C1C64)
inline constexpr u32 kSpuRegisterWrite = GAME_ENTRY(kSpuRegisterWrite);     // a0 half index, a1 value, a2 scaled
#define GAME_ENTRY_kSpuAddressConvert GAME_AT(800C1CAC)
inline constexpr u32 kSpuAddressConvert = GAME_ENTRY(kSpuAddressConvert);    // a0 index, -1 or -2; a1 bytes
#define GAME_ENTRY_kSpuAddressRead GAME_AT(800C1D50)
inline constexpr u32 kSpuAddressRead = GAME_ENTRY(kSpuAddressRead);       // a0 half index, a1 -1 raw
#define GAME_ENTRY_kSpuLibraryStart GAME_AT(800C1D8C)
inline constexpr u32 kSpuLibraryStart = GAME_ENTRY(kSpuLibraryStart);      // a0 mode
#define GAME_ENTRY_kSpuOpenTransferEvent GAME_AT(800C1E54)
inline constexpr u32 kSpuOpenTransferEvent = GAME_ENTRY(kSpuOpenTransferEvent);
#define GAME_ENTRY_kSpuSetDmaCallback GAME_AT(800C1ED8)
inline constexpr u32 kSpuSetDmaCallback = GAME_ENTRY(kSpuSetDmaCallback);    // a0 handler
#define GAME_ENTRY_kSpuVoiceReadback GAME_AT(800C1EFC)
inline constexpr u32 kSpuVoiceReadback = GAME_ENTRY(kSpuVoiceReadback);     // a0 `voice_attr`
#define GAME_ENTRY_kSpuKeyStatus GAME_AT(800C22D4)
inline constexpr u32 kSpuKeyStatus = GAME_ENTRY(kSpuKeyStatus);         // a0 voice mask
#define GAME_ENTRY_kSpuTransferMethod GAME_AT(800C2368)
inline constexpr u32 kSpuTransferMethod = GAME_ENTRY(kSpuTransferMethod);    // a0 method
#define GAME_ENTRY_kSpuNoteToPitch GAME_AT(800C239C)
inline constexpr u32 kSpuNoteToPitch = GAME_ENTRY(kSpuNoteToPitch);       // a0 note, a1 fine, a2 note, a3 fine
#define GAME_ENTRY_kSpuPitchToNote GAME_AT(800C248C)
inline constexpr u32 kSpuPitchToNote = GAME_ENTRY(kSpuPitchToNote);       // a0 note, a1 fine, a2 pitch
#define GAME_ENTRY_kSpuMainVolume GAME_AT(800C25E8)
inline constexpr u32 kSpuMainVolume = GAME_ENTRY(kSpuMainVolume);        // a0 left, a1 right (0-127)
#define GAME_ENTRY_kSpuCommonAttr GAME_AT(800C2638)
inline constexpr u32 kSpuCommonAttr = GAME_ENTRY(kSpuCommonAttr);        // a0 `spu_common_attr`
#define GAME_ENTRY_kSpuReverbDepth GAME_AT(800C29CC)
inline constexpr u32 kSpuReverbDepth = GAME_ENTRY(kSpuReverbDepth);       // a0 left, a1 right (0-127)
#define GAME_ENTRY_kSpuReverbDepthTail GAME_AT(800C2A00)
inline constexpr u32 kSpuReverbDepthTail = GAME_ENTRY(kSpuReverbDepthTail);   // its second piece
#define GAME_ENTRY_kSpuReverbDepthSet GAME_AT(800C2A54)
inline constexpr u32 kSpuReverbDepthSet = GAME_ENTRY(kSpuReverbDepthSet);    // a0 `reverb_attr`
#define GAME_ENTRY_kSpuInputSwitch GAME_AT(800C2ACC)
inline constexpr u32 kSpuInputSwitch = GAME_ENTRY(kSpuInputSwitch);       // a0 input, a1 switch, a2 on
#define GAME_ENTRY_kSpuInputVolume GAME_AT(800C2B60)
inline constexpr u32 kSpuInputVolume = GAME_ENTRY(kSpuInputVolume);       // a0 input, a1 left, a2 right

// The common-attribute setter's further entries: the sweep targets of the left and right
// mode tables (the direct-mode target last), and the pieces the setter runs on through.
inline constexpr u32 kSpuCommonLeftTargets[8] = {0x800C2694, 0x800C269C, 0x800C26A4, 0x800C26AC,
                                                 0x800C26B4, 0x800C26BC, 0x800C26C4, 0x800C26CC};
inline constexpr u32 kSpuCommonRightTargets[8] = {0x800C275C, 0x800C2764, 0x800C276C, 0x800C2774,
                                                  0x800C277C, 0x800C2784, 0x800C278C, 0x800C2794};
inline constexpr u32 kSpuCommonCdRightTest = 0x800C2808;
inline constexpr u32 kSpuCommonCdRightChoice = 0x800C280C;
inline constexpr u32 kSpuCommonCdRightLoad = 0x800C2814;
inline constexpr u32 kSpuCommonCdRightStore = 0x800C2824;
inline constexpr u32 kSpuCommonRest = 0x800C2828;
inline constexpr u32 kSpuCommonEnd = kSpuReverbDepth;  // the next routine's entry

// ---- State words of the layer (the game's data) ----
inline constexpr u32 kSpuWaitCounter = 0x800D83A4;       // `spu_wait_counter`
inline constexpr u32 kSpuTransferUnits = 0x800D83A8;      // `spu_transfer_addr` (u16, 8-byte units)
inline constexpr u32 kSpuBasePointer = 0x800D83AC;           // `spu_reg_base`: 0x1F801C00
inline constexpr u32 kDmaSpuAddrPtr = 0x800D83B0;        // `dma_spu_addr_ptr`
inline constexpr u32 kDmaSpuBlockPtr = 0x800D83B4;       // `dma_spu_block_ptr`
inline constexpr u32 kDmaSpuCtrlPtr = 0x800D83B8;        // `dma_spu_ctrl_ptr`
inline constexpr u32 kDmaControlPtr = 0x800D83BC;        // `dma_control_ptr`
inline constexpr u32 kSpuBusTimingPtr = 0x800D83C0;      // `spu_bus_timing_ptr`
inline constexpr u32 kSpuTransferFifo = 0x800D83C4;      // `spu_transfer_fifo`
inline constexpr u32 kSpuSetUpWord = 0x800D83C8;         // cleared by the set-up, read by none
inline constexpr u32 kSpuAddrRound = 0x800D83CC;         // `spu_addr_round`
inline constexpr u32 kSpuAddrShift = 0x800D83D0;         // `spu_addr_shift`
inline constexpr u32 kSpuAddrUnit = 0x800D83D4;          // `spu_addr_unit`
inline constexpr u32 kSpuAddrMask = 0x800D83D8;          // `spu_addr_mask`
inline constexpr u32 kSpuTransferDone = 0x800D83DC;      // `spu_transfer_done`
inline constexpr u32 kSpuTransferCallback = 0x800D83E0;  // `spu_transfer_callback`
inline constexpr u32 kSpuSetUpWord2 = 0x800D83E4;        // cleared by the set-up, read by none
inline constexpr u32 kSpuInitBlock = 0x800D83E8;         // `spu_init_block`: 16 bytes of data
inline constexpr u32 kSpuInitBlockBytes = 16;
inline constexpr u32 kSpuTransferDir = 0x800D83F8;       // `spu_transfer_dir`: 1 read, 0 write
inline constexpr u32 kSpuTransferRamAddr = 0x800D83FC;   // `spu_transfer_ram_addr`
inline constexpr u32 kSpuTransferBlocks = 0x800D8400;    // `spu_transfer_blocks`
inline constexpr u32 kSpuEventWord = 0x800D8404;         // cleared when the event is opened
inline constexpr u32 kSpuTransferMode = 0x800D8408;      // `spu_transfer_mode`: 1 FIFO, else DMA
inline constexpr u32 kSpuReverbState = 0x800D840C;       // `spu_reverb_state`: 32 bytes
inline constexpr u32 kReverbDepthShadow = 0x800D8420;    // `reverb_depth_shadow`: left, right
inline constexpr u32 kVoiceNoteTable = 0x800D842C;       // `voice_note_table`: 24 halves
inline constexpr u32 kSpuTransferEvent = 0x800D845C;     // `spu_transfer_event`
inline constexpr u32 kSpuKeyOnBits = 0x800D8460;         // `spu_key_on_bits`
inline constexpr u32 kSpuEventOpened = 0x800D8864;       // `spu_event_opened`
inline constexpr u32 kReverbWorkStartTable = 0x800D8868; // `reverb_work_start_table`: 10 words
inline constexpr u32 kPitchStepTable = 0x800D8B60;       // `pitch_step_table`: 192 halves

// `spu_reverb_state` fields.
inline constexpr u32 kRsOn = 0;
inline constexpr u32 kRsReserved = 4;
inline constexpr u32 kRsWorkStart = 8;
inline constexpr u32 kRsUntouched = 12;
inline constexpr u32 kRsType = 16;
inline constexpr u32 kRsDepthLeft = 20;
inline constexpr u32 kRsDepthRight = 22;
inline constexpr u32 kRsDelay = 24;
inline constexpr u32 kRsFeedback = 28;

// ---- Texts and tables of the game's read-only data ----
inline constexpr u32 kSpuWaitFormat = 0x800C0000;        // the bounded waits' message
inline constexpr u32 kSpuSetUpWaitText = 0x800C0010;
inline constexpr u32 kSpuBlockWaitText = 0x800C0020;
inline constexpr u32 kSpuUploadWaitText = 0x800C0034;
inline constexpr u32 kSpuLeftModeTable = 0x800C0048;     // 8 code addresses
inline constexpr u32 kSpuRightModeTable = 0x800C0068;    // 8 code addresses

// ---- The SPU's registers, as offsets from the register block ----
inline constexpr u32 kSpuConsoleBase = 0x1F801C00;
inline constexpr u32 kSpuVoiceBytes = 16;
inline constexpr u32 kSpuVoices = 24;
inline constexpr u32 kSpuVoiceVolLeft = 0x0, kSpuVoiceVolRight = 0x2, kSpuVoicePitchReg = 0x4, kSpuVoiceStartReg = 0x6,
                     kSpuVoiceEnvLow = 0x8, kSpuVoiceEnvHigh = 0xA, kSpuVoiceEnvLevel = 0xC, kSpuVoiceRepeatReg = 0xE;
inline constexpr u32 kSpuMainVolLeft = 0x180, kSpuMainVolRight = 0x182;
inline constexpr u32 kSpuReverbDepthLeftReg = 0x184, kSpuReverbDepthRightReg = 0x186;
inline constexpr u32 kSpuKeyOnLow = 0x188, kSpuKeyOnHigh = 0x18A, kSpuKeyOffLow = 0x18C, kSpuKeyOffHigh = 0x18E;
inline constexpr u32 kSpuPitchModLow = 0x190, kSpuPitchModHigh = 0x192;
inline constexpr u32 kSpuNoiseLow = 0x194, kSpuNoiseHigh = 0x196;
inline constexpr u32 kSpuReverbOnLow = 0x198, kSpuReverbOnHigh = 0x19A;
inline constexpr u32 kSpuReverbWorkReg = 0x1A2;
inline constexpr u32 kSpuReverbWorkIndex = 209;          // the same, as a halfword index
inline constexpr u32 kSpuTransferAddrReg = 0x1A6;
inline constexpr u32 kSpuFifoReg = 0x1A8;
inline constexpr u32 kSpuControlReg = 0x1AA;
inline constexpr u32 kSpuTransferCtrlReg = 0x1AC;
inline constexpr u32 kSpuStatusReg = 0x1AE;
inline constexpr u32 kSpuCdVolLeft = 0x1B0, kSpuCdVolRight = 0x1B2;
inline constexpr u32 kSpuExtVolLeft = 0x1B4, kSpuExtVolRight = 0x1B6;
inline constexpr u32 kSpuCurrentVolumes = 0x200;         // voice n: left +4n, right +4n + 2
inline constexpr u32 kSpuReverbRegs = 0x1C0;             // the 32 reverb configuration registers

// Control register: the transfer mode in bits 5-4.
inline constexpr u32 kSpuControlModeBits = 0x0030;
inline constexpr u32 kSpuControlFifoWrite = 0x0010;
inline constexpr u32 kSpuControlDmaWrite = 0x0020;
inline constexpr u32 kSpuControlDmaRead = 0x0030;
inline constexpr u32 kSpuReverbMasterEnable = 0x0080;    // bit 7
inline constexpr u32 kSpuNoiseClockBits = 0x3F00;        // bits 8-13
inline constexpr u32 kSpuControlOn = 0xC000;             // enabled, unmuted, mode 0
inline constexpr u32 kSpuStatusMask = 0x07FF;
inline constexpr u32 kSpuStatusBusy = 0x0400;

// ---- The delay loop and the bounded waits ----
inline constexpr u32 kSpuDelaySeed = 13;
inline constexpr u32 kSpuDelayPasses = 240;
inline constexpr u32 kSpuWaitReads = 5001;
inline constexpr u32 kSpuPollRetries = 3840;             // the transfer polls: 3841 reads at most
inline constexpr u32 kSpuPollGaveUp = 0xFFFFFFFE;        // -2

// ---- The SPU DMA channel ----
inline constexpr u32 kDmaSpuChannelEnable = 0x000B0000;  // ORed into DPCR: channel 4 on, priority 3
inline constexpr u32 kSpuBusTimingKeep = 0xF0FFFFFF;
inline constexpr u32 kSpuBusTimingRead = 0x22000000;
inline constexpr u32 kSpuBusTimingWrite = 0x20000000;
inline constexpr u32 kDmaSpuBlockWords = 0x10;            // 16 words a block
inline constexpr u32 kDmaSpuToRam = 0x01000200;
inline constexpr u32 kDmaSpuFromRam = 0x01000201;
inline constexpr u32 kSpuDmaChannel = 4;

// ---- The transfer-completion event ----
inline constexpr u32 kSpuEventClass = 0xF0000009;
inline constexpr u32 kSpuEventSpec = 0x0020;
inline constexpr u32 kSpuEventMode = 0x2000;
inline constexpr u32 kSpuCallbackArgument = 0xF0000000;  // a0 when the completion routine runs

// ---- `voice_attr` (62 bytes; offsets 4-7 untouched) ----
inline constexpr u32 kVaMask = 0, kVaVolLeft = 8, kVaVolRight = 10, kVaModeLeft = 12, kVaModeRight = 14,
                     kVaCurLeft = 16, kVaCurRight = 18, kVaPitch = 20, kVaNote = 22, kVaRefNote = 24,
                     kVaEnvLevel = 26, kVaStart = 28, kVaRepeat = 32, kVaAttackMode = 36, kVaSustainMode = 40,
                     kVaReleaseMode = 44, kVaAttackRate = 48, kVaDecayRate = 50, kVaSustainRate = 52,
                     kVaReleaseRate = 54, kVaSustainLevel = 56, kVaEnvLow = 58, kVaEnvHigh = 60;
inline constexpr u32 kVaBytes = 62;
inline constexpr u32 kVoiceNoteStart = 0xC000;           // the start-up's entry (note 192, fine 0)

// ---- `spu_common_attr` (40 bytes) ----
inline constexpr u32 kCaMask = 0, kCaMainLeft = 4, kCaMainRight = 6, kCaModeLeft = 8, kCaModeRight = 10,
                     kCaCdLeft = 16, kCaCdRight = 18, kCaCdReverb = 20, kCaCdMix = 24, kCaExtLeft = 28,
                     kCaExtRight = 30, kCaExtReverb = 32, kCaExtMix = 36;
inline constexpr u32 kCaBytes = 40;
inline constexpr u32 kCaMainVolLeftBit = 0x0001, kCaMainVolRightBit = 0x0002, kCaModeLeftBit = 0x0004,
                     kCaModeRightBit = 0x0008, kCaCdLeftBit = 0x0040, kCaCdRightBit = 0x0080,
                     kCaCdReverbBit = 0x0100, kCaCdMixBit = 0x0200, kCaExtLeftBit = 0x0400,
                     kCaExtRightBit = 0x0800, kCaExtReverbBit = 0x1000, kCaExtMixBit = 0x2000;
// The control-register bits of the input switches.
inline constexpr u32 kSpuCdMix = 0x0001, kSpuExtMix = 0x0002, kSpuCdReverb = 0x0004, kSpuExtReverb = 0x0008;

// ---- `reverb_attr` as the depth setter reads it ----
inline constexpr u32 kRaMask = 0, kRaDepthLeft = 8, kRaDepthRight = 10;
inline constexpr u32 kRaDepthLeftBit = 0x2, kRaDepthRightBit = 0x4;

} // namespace game
