// Guest addresses of the game library's sequence, bank and voice share of its sound code:
// the sequence work table with its track controls and tempo ramp, the mono flag, the SPU
// RAM block allocator, the transfer lock, the sound-bank open, body transfer and close, the
// bank records with the program selection and attribute access, the reverb set-up, and the
// note computations of the voice engine (voice pick, pitch, sample start and envelope,
// volumes, pan and key-on, noise voices), with the routines of the SPU layer and of the
// rest of the voice engine they call, their globals, the tables of the game image they
// read and the layouts of their records. Shared by the routines and their tests.
//
// The sound front layer's own header names the sequence records and the SPU layer's words
// as well; the names here are its names, so that the two fold into one.
#pragma once

#include "runtime/core/psx_types.h"

namespace game {

// ---- Sequence work table and track controls ----
inline constexpr u32 kSeqTableSetUp = 0x800C6068;     // `seq_table_init`: a0 area, a1 sequences, a2 tracks
inline constexpr u32 kTrackPauseWorker = 0x800C6248;  // `seq_track_pause`: a0 seq, a1 track
inline constexpr u32 kSeqPause = 0x800C6320;          // a0 seq (track 0)
inline constexpr u32 kTrackPauseEntry = 0x800C6348;   // a0 seq, a1 track
inline constexpr u32 kTrackPlayWorker = 0x800C6374;   // `seq_track_play`: a0 seq, a1 track, a2 mode, a3 count
inline constexpr u32 kSeqPlay = 0x800C6474;           // a0 seq, a1 mode, a2 count (track 0)
inline constexpr u32 kTrackPlayEntry = 0x800C64AC;    // a0 seq, a1 track, a2 mode, a3 count
inline constexpr u32 kTrackResumeWorker = 0x800C64E4; // `seq_track_resume`: a0 seq, a1 track
inline constexpr u32 kSeqResume = 0x800C6588;         // a0 seq (track 0)
inline constexpr u32 kTrackResumeEntry = 0x800C65B0;  // a0 seq, a1 track
inline constexpr u32 kTrackStop = 0x800C65DC;         // `seq_track_stop`: a0 seq, a1 track
inline constexpr u32 kSeqStop = 0x800C6748;           // a0 seq (track 0)
inline constexpr u32 kTrackStopEntry = 0x800C6770;    // a0 seq, a1 track
inline constexpr u32 kTempoRamp = 0x800C679C;         // `seq_tempo_ramp_step`: a0 seq, a1 track
inline constexpr u32 kSoundSetMono = 0x800C6978;      // `sound_set_mono`
inline constexpr u32 kSoundSetStereo = 0x800C698C;    // `sound_set_stereo`

// ---- SPU RAM blocks, the transfer lock and the sound banks ----
inline constexpr u32 kBankClose = 0x800C699C;            // `bank_close`: a0 bank
inline constexpr u32 kBankLoad = 0x800C6A20;             // `bank_load`: a0 bank file
inline constexpr u32 kSpuBlockFree = 0x800C6A78;         // `spu_block_free`: a0 SPU address
inline constexpr u32 kSpuBlockTidy = 0x800C6AF4;         // `spu_block_tidy`
inline constexpr u32 kBankOpen = 0x800C6DF4;             // `bank_open`: a0 header, a1 bank
inline constexpr u32 kBankOpenAt = 0x800C6E28;           // `bank_open_at`: a0 header, a1 bank, a2 SPU address
inline constexpr u32 kBankOpenAtOther = 0x800C6E5C;      // the same, no caller in the game
inline constexpr u32 kBankOpenWorker = 0x800C6E90;       // `bank_open_worker`: a0 header, a1 bank, a2 mode, a3 address
inline constexpr u32 kSpuBlockAlloc = 0x800C7298;        // `spu_block_alloc`: a0 bytes
inline constexpr u32 kSpuTransferBusySet = 0x800C7560;   // `spu_transfer_busy_set`: a0 1 busy
inline constexpr u32 kSpuTransferBusy = 0x800C758C;      // `spu_transfer_busy`
inline constexpr u32 kBankBodyTransfer = 0x800C759C;     // `bank_body_transfer`: a0 body, a1 bank
inline constexpr u32 kSpuBodyWrite = 0x800C765C;         // `spu_body_write`: a0 source, a1 bytes
inline constexpr u32 kSpuWriteStartSet = 0x800C76BC;     // `spu_write_start_set`: a0 SPU address
inline constexpr u32 kBankBodyTransferPiece = 0x800C76F8;  // `bank_body_transfer_piece`: a0 piece, a1 bytes, a2 bank
inline constexpr u32 kSpuWriteNext = 0x800C7858;         // `spu_write_next`: a0 source, a1 bytes
inline constexpr u32 kSpuTransferSyncEntry = 0x800C78E4; // a0 mode (signed 16 bits)
inline constexpr u32 kSpuTransferSync = 0x800C7910;      // `spu_transfer_sync`: a0 1 waits
inline constexpr u32 kEnvelopeOffsetZero = 0x800C79B8;   // `env_offset_off`
inline constexpr u32 kEnvelopeOffsetTwo = 0x800C79C8;    // `env_offset_on`

// ---- Bank records and attribute access ----
inline constexpr u32 kProgramRead = 0x800C79DC;    // `prog_attr_get`: a0 bank, a1 program, a2 copy
inline constexpr u32 kBankProgSelect = 0x800C7AE4; // `bank_prog_select`: a0 bank, a1 program
inline constexpr u32 kToneRead = 0x800C7BA8;       // `tone_attr_get`: a0 bank, a1 program, a2 tone, a3 copy
inline constexpr u32 kToneWrite = 0x800C8D24;      // `tone_attr_set`: the same, the copy written back
inline constexpr u32 kProgramVolume = 0x800CC520;  // `prog_volume_set`: a0 bank, a1 program, a2 volume
inline constexpr u32 kProgramVolumeGet = 0x800CC594;
inline constexpr u32 kProgramPanSet = 0x800CC5E8;
inline constexpr u32 kProgramPanGet = 0x800CC65C;
inline constexpr u32 kVoiceVolumes = 0x800CC6B0;   // `voice_volume_refresh`: a0 key, a1 bank, a2 program, a3 volume; +16 pan

// ---- Reverb ----
inline constexpr u32 kReverbType = 0x800C7DE4;        // `reverb_set_type`: a0 type
inline constexpr u32 kReverbTypeGet = 0x800C7E88;     // `reverb_get_type`
inline constexpr u32 kReverbSwitch = 0x800C7E98;      // `reverb_switch`: a0 0 off, 1 on
inline constexpr u32 kReverbAreaBusyBytes = 0x800C7F68;  // `reverb_area_busy_bytes`: a0 SPU address
inline constexpr u32 kReverbAreaBusy = 0x800C7FD8;    // `reverb_area_busy`: a0 start in units
inline constexpr u32 kReverbSetAttr = 0x800C8050;     // `reverb_set_attr`: a0 `reverb_attr`
inline constexpr u32 kReverbWriteRegs = 0x800C8560;   // `reverb_write_regs`: a0 `reverb_regs`
inline constexpr u32 kReverbClearArea = 0x800C8A30;   // `reverb_clear_area`: a0 type
inline constexpr u32 kReverbClearLoop = 0x800C8B1C;   // its pieces
inline constexpr u32 kReverbClearWait = 0x800C8B60;
inline constexpr u32 kReverbClearWaitSlot = 0x800C8B68;
inline constexpr u32 kReverbClearTest = 0x800C8B6C;
inline constexpr u32 kReverbClearExit = 0x800C8BA4;
inline constexpr u32 kReverbOn = 0x800C8BCC;          // `reverb_switch_on`
inline constexpr u32 kReverbOff = 0x800C8BEC;         // `reverb_switch_off`
inline constexpr u32 kReverbFeedback = 0x800C8C0C;    // `reverb_set_feedback`: a0 feedback
inline constexpr u32 kReverbDepthPair = 0x800C8C4C;   // `reverb_set_depth`: a0 left, a1 right
inline constexpr u32 kReverbDepthTail = 0x800C8C80;   // its second piece
inline constexpr u32 kReverbDelay = 0x800C8CE4;       // `reverb_set_delay`: a0 delay

// ---- Note computations ----
inline constexpr u32 kNoteVoicePick = 0x800C8EEC;     // `note_voice_pick`
inline constexpr u32 kNoteVoiceStart = 0x800C9154;    // `note_voice_start`: a1 pitch
inline constexpr u32 kNoteVoiceMix = 0x800C91CC;      // `note_voice_mix`
inline constexpr u32 kNoteReverbOn = 0x800C9578;      // `note_reverb_on`
inline constexpr u32 kNoteReverbOff = 0x800C95A4;     // `note_reverb_off`
inline constexpr u32 kVoiceKeyOnQueue = 0x800C95D4;   // `voice_key_on_queue`
inline constexpr u32 kNoteSampleEnvelope = 0x800C9638;  // `note_sample_envelope`
inline constexpr u32 kNoiseNoteStart = 0x800C984C;    // `noise_note_start`: a0 voice
inline constexpr u32 kNoiseNoteMix = 0x800C9934;      // `noise_note_mix`
inline constexpr u32 kNoiseVoiceStart = 0x800C9D1C;   // `noise_voice_start`: a0 voice, a1 left, a2 right
inline constexpr u32 kNotePitch = 0x800C9EB8;         // `note_pitch`
inline constexpr u32 kNotePitchFine = 0x800C9F70;     // `note_pitch_fine`: a0 note, a1 fine offset

// ---- Routines of other areas, called by address ----
// The SPU layer.
inline constexpr u32 kSpuTransferControl = 0x800C18CC;  // a0 command, a1, a2
inline constexpr u32 kSpuRamWrite = 0x800C1B74;         // a0 source, a1 bytes
inline constexpr u32 kSpuRegisterWrite = 0x800C1C64;    // a0 half index, a1 value, a2 scaled
inline constexpr u32 kSpuAddressConvert = 0x800C1CAC;   // a0 index, -1 or -2; a1 bytes
inline constexpr u32 kSpuTransferMethod = 0x800C2368;   // a0 method
// The rest of the voice engine.
inline constexpr u32 kVoiceTrackVolume = 0x800CC15C;      // `seq_track_volume_set`: key, left, right, apply
inline constexpr u32 kVoiceTrackVolumeRead = 0x800CC2D0;  // `seq_track_volume_get`: key, left address, right address
inline constexpr u32 kVoiceKeyOffOwner = 0x800CC3DC;      // `seq_track_key_off`: key
inline constexpr u32 kNoiseEnableUpdate = 0x800CDD90;     // a0 mode, a1 voice mask

// ---- The SPU layer's words (the game's data) ----
inline constexpr u32 kSpuTransferUnits = 0x800D83A8;     // next-write address (u16, 8-byte units)
inline constexpr u32 kSpuBasePointer = 0x800D83AC;       // the SPU register block, 0x1F801C00
inline constexpr u32 kSpuTransferFifo = 0x800D83C4;      // I/O-mode word: 1 through the data port
inline constexpr u32 kSpuAddrRound = 0x800D83CC;         // non-zero: addresses rounded up to the unit
inline constexpr u32 kSpuAddrShift = 0x800D83D0;         // 3
inline constexpr u32 kSpuAddrUnit = 0x800D83D4;          // 8
inline constexpr u32 kSpuAddrMask = 0x800D83D8;          // 7
inline constexpr u32 kSpuTransferDone = 0x800D83DC;      // transfer-idle word: 1 idle, 0 busy
inline constexpr u32 kSpuTransferCallback = 0x800D83E0;  // completion callback, 0 none
inline constexpr u32 kSpuTransferMode = 0x800D8408;      // 1 data port, else DMA
inline constexpr u32 kSpuTransferEvent = 0x800D845C;     // the completion event's handle
inline constexpr u32 kSpuEventClass = 0xF0000009;        // the event: its class and spec
inline constexpr u32 kSpuEventSpec = 0x0020;
inline constexpr u32 kReverbWorkStartTable = 0x800D8868; // reverb area table: 10 words, units
// The reverb state words.
inline constexpr u32 kReverbOnWord = 0x800D840C;
inline constexpr u32 kReverbReserveWord = 0x800D8410;
inline constexpr u32 kReverbAreaStart = 0x800D8414;      // units
inline constexpr u32 kReverbCurrentType = 0x800D841C;
inline constexpr u32 kReverbDepthShadow = 0x800D8420;    // left, right (u16)
inline constexpr u32 kReverbCurrentDelay = 0x800D8424;
inline constexpr u32 kReverbCurrentFeedback = 0x800D8428;

// The SPU's registers, as offsets from its register block.
inline constexpr u32 kSpuConsoleBase = 0x1F801C00;
inline constexpr u32 kSpuVoiceBytes = 16;
inline constexpr u32 kSpuReverbDepthLeftReg = 0x184, kSpuReverbDepthRightReg = 0x186;
inline constexpr u32 kSpuNoiseLow = 0x194, kSpuNoiseHigh = 0x196;
inline constexpr u32 kSpuReverbWorkIndex = 209;          // register 0x1A2 as a halfword index
inline constexpr u32 kSpuControlReg = 0x1AA;
inline constexpr u32 kSpuReverbRegs = 0x1C0;             // 32 configuration registers
inline constexpr u32 kSpuReverbMasterEnable = 0x0080;    // control register bit 7
inline constexpr u32 kSpuNoiseClockBits = 0x3F00;        // control register bits 8-13

// ---- Sequence work table (the game's data) ----
inline constexpr u32 kSoundTickRate = 0x800F6C30;     // `sound_tick_rate`: ticks a second
inline constexpr u32 kSeqTable = 0x800F6C44;          // `seq_table`: one word a sequence
inline constexpr u32 kSeqCount = 0x800F74C4;          // `seq_count` (i16)
inline constexpr u32 kSeqTrackCount = 0x800F74CC;     // `seq_track_count` (i16)
inline constexpr u32 kSoundMonoFlag = 0x800F53C4;     // `sound_mono_flag` (i16): 1 mono

// ---- `seq_track_record` (172 bytes) ----
inline constexpr u32 kTrackBytes = 172;
inline constexpr u32 kTrFollowTrack = 0;      // `chain_track` (u8)
inline constexpr u32 kTrRead = 4;             // `read_ptr`
inline constexpr u32 kTrStart = 8;            // `data_start`
inline constexpr u32 kTrLoopStart = 12;       // `loop_ptr`
inline constexpr u32 kTrLoopGiven = 16;       // `aux_byte` (u8)
inline constexpr u32 kTrStatus = 17;          // `running_status` (u8)
inline constexpr u32 kTrChannel = 18;         // `channel` (u8)
inline constexpr u32 kTrFirstLow = 19, kTrFirstHigh = 20;     // `param_sel_a`, `param_sel_b`
inline constexpr u32 kTrSecondLow = 21, kTrSecondHigh = 22;   // `param_data_a`, `param_data_b`
inline constexpr u32 kTrPan = 23;             // `pan`: 16 bytes
inline constexpr u32 kTrLoopSeen = 39;        // `loop_marked` (u8)
inline constexpr u32 kTrLoopCount = 40;       // `loop_count` (u8)
inline constexpr u32 kTrFirstCount = 41, kTrSecondCount = 42;  // `param_sel_count`, `param_data_count`
inline constexpr u32 kTrPlayState = 43;       // `sounding` (u8)
inline constexpr u32 kTrProgram = 44;         // `program`: 16 bytes
inline constexpr u32 kTrFollowSeq = 60;       // `chain_seq` (u8): 0xFF none
inline constexpr u32 kTrRampAmount = 62, kTrRampLeft = 64, kTrRampRate = 66;  // `vol_ramp_*` (i16)
inline constexpr u32 kTrTempoRampRate = 68;   // `tempo_ramp_rate` (i16)
inline constexpr u32 kTrPasses = 70;          // `play_count` (i16)
inline constexpr u32 kTrPassesDone = 72;      // `plays_done` (i16)
inline constexpr u32 kTrResolution = 74;      // `resolution` (i16)
inline constexpr u32 kTrBank = 76;            // `bank` (i16)
inline constexpr u32 kTrVolume = 78;          // `channel_volume`: 16 x i16
inline constexpr u32 kTrDivider = 110;        // `tick_divider` (i16)
inline constexpr u32 kTrStep = 112;           // `units_per_tick` (i16)
inline constexpr u32 kTrStepOpened = 114;     // `units_per_tick_initial` (u16)
inline constexpr u32 kTrLeft = 116, kTrRight = 118;            // `volume_left`, `volume_right` (u16)
inline constexpr u32 kTrLeftCopy = 120, kTrRightCopy = 122;    // `saved_volume_left`, `saved_volume_right`
inline constexpr u32 kTrWaitOpened = 124;     // `first_delta`
inline constexpr u32 kTrElapsed = 128;        // `elapsed`
inline constexpr u32 kTrTempoOpened = 132;    // `tempo_initial`
inline constexpr u32 kTrWait = 136;           // `time_to_event`
inline constexpr u32 kTrTempo = 140;          // `tempo`
inline constexpr u32 kTrFlags = 144;          // `flags`
inline constexpr u32 kTrRampLength = 148, kTrRampTicksLeft = 152;  // `vol_ramp_length`, `vol_ramp_ticks_left`
inline constexpr u32 kTrCleared156 = 156;     // `spare_word`
inline constexpr u32 kTrTempoRampCount = 160, kTrTempoRampTarget = 164;  // `tempo_ramp_ticks_left`, `tempo_target`
inline constexpr u32 kTrVelocity = 168;       // `last_velocity` (u16)
inline constexpr u32 kTrChannelMask = 170;    // `channel_mute_mask` (u16)
inline constexpr u32 kTrChannels = 16;
inline constexpr u32 kTrFullVolume = 127;
inline constexpr u32 kTrCentrePan = 64;
inline constexpr u32 kTrNoChain = 0xFF;

// `flags` bits.
inline constexpr u32 kTrPlaying = 0x01, kTrPauseAsked = 0x02, kTrStopAsked = 0x04, kTrResumeAsked = 0x08,
                     kTrRampUp = 0x10, kTrRampDown = 0x20, kTrTempoRampA = 0x40, kTrTempoRampB = 0x80,
                     kTrFollowBit = 0x100, kTrEnded = 0x200;

// ---- SPU block table ----
inline constexpr u32 kSpuBlockCapacity = 0x800D8D2C;   // M: the terminator's highest index
inline constexpr u32 kSpuBlockCount = 0x800D8D30;      // N: the terminator's index
inline constexpr u32 kSpuBlockTablePtr = 0x800D8D34;   // entry 0's address
inline constexpr u32 kSpuBlockTable = 0x800F0CB4;      // where the voice-engine reset puts it: 33 entries
// `spu_block`: the address word, then the size in bytes.
inline constexpr u32 kSpuBlockBytes = 8;
inline constexpr u32 kSpuBlockSize = 4;
inline constexpr u32 kSpuBlockFreeBit = 0x80000000;
inline constexpr u32 kSpuBlockTerminatorBit = 0x40000000;
inline constexpr u32 kSpuBlockAddressMask = 0x0FFFFFFF;
inline constexpr u32 kSpuBlockDead = 0x2FFFFFFF;
inline constexpr u32 kSpuRamBytes = 0x80000;
inline constexpr u32 kSpuRamUnits = 0x10000;           // 8-byte units
inline constexpr u32 kSpuRamFirstBlock = 0x1010;       // bytes below it are never handed out
inline constexpr u32 kSpuWriteLimit = 0x7F000;         // the most one SPU RAM write moves

// ---- Body transfers in pieces (the game's data) ----
inline constexpr u32 kBankPieceRemaining = 0x800D8D38;  // bytes of the body still to come
inline constexpr u32 kBankPieceBank = 0x800D8D3C;       // the bank coming in pieces (i16), -1 none

// ---- `bank_header` ----
inline constexpr u32 kBankMagicShifted = 0x564142;     // bits 8-31 of the first word
inline constexpr u32 kBankWideMark = 0x70;             // byte +0 with version 5 or more: 128 programs
inline constexpr u32 kBhMagic = 0, kBhVersion = 4, kBhToneBlocks = 18, kBhLastSample = 22, kBhMasterVolume = 24;
inline constexpr u32 kBhPrograms = 32;                 // the program table
inline constexpr u32 kBankProgramsWide = 128, kBankProgramsNarrow = 64;
inline constexpr u32 kBankToneBlockBytes = 512;        // 16 tone records
inline constexpr u32 kBankSizeEntries = 256;           // the sample-size table's u16 entries
inline constexpr u32 kBankWideVersion = 5;             // sizes in 8-byte units from here on

// ---- Bank slots (the game's data) ----
inline constexpr u32 kBankSlots = 16;
inline constexpr u32 kBankState = 0x800F5418;          // `bank_state`: a byte a bank
inline constexpr u32 kBankOpenCount = 0x800F7520;      // `bank_open_count` (u16)
inline constexpr u32 kBankHeaderAddr = 0x800F5338;     // `bank_header_addr`: a word a bank
inline constexpr u32 kBankProgTable = 0x800F52F4;      // `bank_prog_table`
inline constexpr u32 kBankToneTable = 0x800F537C;      // `bank_tone_table`
inline constexpr u32 kBankBodySrc = 0x800F7564;        // `bank_body_src`
inline constexpr u32 kBankSpuAddr = 0x800F7524;        // `bank_spu_addr`
inline constexpr u32 kBankBodySize = 0x800F74E0;       // `bank_body_size`
inline constexpr u32 kProgSlotCount = 0x800F53CC;      // `prog_slot_count` (i16)
inline constexpr u32 kBankFree = 0, kBankReady = 1, kBankHeaderOpen = 2;

// `program_record` (16 bytes).
inline constexpr u32 kProgramBytes = 16;
inline constexpr u32 kPrToneCount = 0, kPrVolume = 1, kPrAux2 = 2, kPrAux3 = 3, kPrPan = 4, kPrAux6 = 6,
                     kPrToneBlock = 8, kPrSampleOdd = 12, kPrSampleEven = 14;
// `tone_record` (32 bytes).
inline constexpr u32 kToneBytes = 32;
inline constexpr u32 kTnPriority = 0, kTnMode = 1, kTnVolume = 2, kTnPan = 3, kTnCenter = 4, kTnFine = 5,
                     kTnLow = 6, kTnHigh = 7, kTnAux8 = 8, kTnBendDown = 12, kTnBendUp = 13, kTnEnv1 = 16,
                     kTnEnv2 = 18, kTnAux20 = 20, kTnSample = 22;
inline constexpr u32 kTonesPerProgram = 16;
inline constexpr u32 kToneModeReverb = 0x04;
inline constexpr u32 kNoiseSample = 255;

// The current selection.
inline constexpr u32 kCurProgTable = 0x800F53D0;   // `cur_prog_table`
inline constexpr u32 kCurBankHeader = 0x800F53D8;  // `cur_bank_header`
inline constexpr u32 kCurToneTable = 0x800F53DC;   // `cur_tone_table`
inline constexpr u32 kCurBank = 0x800F53F9;        // `cur_bank` (u8)
inline constexpr u32 kCurProg = 0x800F53FE;        // `cur_prog` (u8)
inline constexpr u32 kCurToneBlock = 0x800F53FF;   // `cur_tone_block` (u8)

// ---- `note_params` ----
inline constexpr u32 kNpToneCount = 0x800F53F8;
inline constexpr u32 kNpNote = 0x800F53FA;
inline constexpr u32 kNpFine = 0x800F53FB;
inline constexpr u32 kNpVolume = 0x800F53FC;
inline constexpr u32 kNpPan = 0x800F53FD;
inline constexpr u32 kNpProgVolume = 0x800F5402;
inline constexpr u32 kNpProgPan = 0x800F5403;
inline constexpr u32 kNpTone = 0x800F5404;
inline constexpr u32 kNpToneVolume = 0x800F5405;
inline constexpr u32 kNpTonePan = 0x800F5406;
inline constexpr u32 kNpPriority = 0x800F5407;
inline constexpr u32 kNpCenter = 0x800F5408;
inline constexpr u32 kNpFineTune = 0x800F5409;
inline constexpr u32 kNpMode = 0x800F540C;
inline constexpr u32 kNpOwner = 0x800F540E;        // u16: the track key, 33 none
inline constexpr u32 kNpSample = 0x800F5410;       // u16
inline constexpr u32 kNpVoice = 0x800F5412;        // i16
inline constexpr u32 kNpVoiceTimes8 = 0x800F5414;  // u16
inline constexpr u32 kNpToneNumber = 0x800F5416;   // u16
inline constexpr u32 kNoTrackOwner = 33;
inline constexpr u32 kVoiceEnvelopeOffset = 0x800F5378;  // u16: 0 or 2

// The pitch table of the game image: 192 halfwords, 16 fine steps of 12 semitones.
inline constexpr u32 kPitchTable = 0x800D8D44;
inline constexpr u32 kPitchTableEntries = 192;

// ---- Voice tables ----
inline constexpr u32 kVoiceCount = 0x800F53EC;     // `voice_count` (u8)
inline constexpr u32 kVoiceTable = 0x800F078C;     // `voice_entry`: 24 records
inline constexpr u32 kVoiceEntryBytes = 52;
inline constexpr u32 kVeSample = 0, kVeAge = 2, kVePitch = 4, kVeEnvLevel = 6, kVeVelocity = 8, kVePan = 10,
                     kVeNote = 12, kVeOwner = 14, kVeToneBlock = 16, kVeProgram = 18, kVeTone = 20, kVeBank = 22,
                     kVePriority = 24, kVeState = 27;
inline constexpr u32 kVoiceFree = 0, kVoiceKeyedOn = 1, kVoiceNoise = 2;
inline constexpr u32 kVoiceRegShadow = 0x800F05F4; // `voice_reg_shadow`: 24 x 16 bytes
inline constexpr u32 kShVolLeft = 0, kShVolRight = 2, kShPitch = 4, kShStart = 6, kShEnv1 = 8, kShEnv2 = 10;
inline constexpr u32 kVoiceDirty = 0x800F0774;     // `voice_dirty`: a byte a voice
inline constexpr u32 kDirtyVolume = 0x03, kDirtyPitch = 0x04, kDirtyStart = 0x08, kDirtyEnvelope = 0x30;
inline constexpr u32 kKeyOnLow = 0x800F52B8, kKeyOnHigh = 0x800F52BC;       // `key_on_mask_lo`, `_hi`
inline constexpr u32 kKeyOffLow = 0x800F75A8, kKeyOffHigh = 0x800F75AC;     // `key_off_mask_lo`, `_hi`
inline constexpr u32 kReverbOnLow = 0x800F52C0, kReverbOnHigh = 0x800F52C4; // `reverb_on_mask_lo`, `_hi`
inline constexpr u32 kEnvZeroRing = 0x800F0C70;    // `env_zero_ring`: 16 words
inline constexpr u32 kEnvZeroRingWords = 16;
inline constexpr u32 kSpuVoiceBase = 0x800D8D40;   // `spu_voice_base`: the SPU register block
inline constexpr u32 kVoices = 24;
inline constexpr u32 kNoVoiceFound = 99;
inline constexpr u32 kEnvelopeSounding = 0x7FFF;
inline constexpr u32 kNoisePitch = 10;
inline constexpr u32 kAllVoicesMask = 0x00FFFFFF;

// ---- Reverb records and tables ----
inline constexpr u32 kReverbAttr = 0x800F52CC;     // the library's `reverb_attr`
// `reverb_attr` (20 bytes).
inline constexpr u32 kRaMask = 0, kRaType = 4, kRaDepthLeft = 8, kRaDepthRight = 10, kRaDelay = 12, kRaFeedback = 16;
inline constexpr u32 kRaTypeBit = 0x01, kRaDepthLeftBit = 0x02, kRaDepthRightBit = 0x04, kRaDelayBit = 0x08,
                     kRaFeedbackBit = 0x10;
inline constexpr u32 kReverbClearRequest = 0x100;
inline constexpr u32 kReverbTypes = 10;
// `reverb_regs` (68 bytes): the mask word, then 32 register values.
inline constexpr u32 kReverbRegsBytes = 68;
inline constexpr u32 kReverbRegCount = 32;
inline constexpr u32 kReverbDelayRegsMask = 0x0C011C00;  // registers 10, 11, 12, 16, 26, 27
inline constexpr u32 kReverbFeedbackRegMask = 0x80;      // register 7
inline constexpr u32 kReverbDelayType = 7, kReverbEchoType = 8;
inline constexpr u32 kReverbPresetTable = 0x800D88B8;    // 10 `reverb_regs`
inline constexpr u32 kReverbClearSource = 0x800D8464;    // 1024 bytes the clear sends
inline constexpr u32 kReverbClearChunk = 1024;

// ---- The voice flush, the releases, the track volumes and the voice masks ----
inline constexpr u32 kVoicePitchBendOne = 0x800CA06C;      // `voice_pitch_bend`: a0 voice, a1 bend
inline constexpr u32 kVoiceVolSlideSet = 0x800CA220;       // `voice_vol_slide_set`: voice, start, end, steps
inline constexpr u32 kVoiceVolSlideTick = 0x800CA3D0;      // `voice_vol_slide_tick`: a0 voice
inline constexpr u32 kVoicePanSlideSet = 0x800CA720;       // `voice_pan_slide_set`: voice, start, end, steps
inline constexpr u32 kVoicePanSlideTick = 0x800CA8D0;      // `voice_pan_slide_tick`: a0 voice
inline constexpr u32 kVoiceReset = 0x800CAC14;             // `voice_engine_reset`: a0 voices
inline constexpr u32 kNoiseVoiceOn = 0x800CAFE4;           // `noise_voice_on`: a0 left, a1 right, a2, a3 unread
inline constexpr u32 kNoiseVoiceOff = 0x800CB07C;          // `noise_voice_off`
inline constexpr u32 kNoiseVoiceOnFixed = 0x800CB134;      // `noise_voice_on_fixed`: a0 left, a1 right
inline constexpr u32 kVoiceMatchBend = 0x800CB1B4;         // `voice_match_bend`: voice, owner, bank, program; +16 bend
inline constexpr u32 kVoicePitchBend = 0x800CB3B8;         // `owner_pitch_bend`: owner, bank, program, bend
inline constexpr u32 kVoiceFlush = 0x800CB4A8;             // `voice_flush`
inline constexpr u32 kVoiceNoteOn = 0x800CB854;            // `seq_note_on`: owner, bank, program, note; +16 velocity,
                                                           // +20 pan
inline constexpr u32 kVoiceNoteOff = 0x800CBE44;           // `note_release_match`: owner, bank, program, note
inline constexpr u32 kBankNoteOn = 0x800CC034;             // `bank_note_on`: bank, program, note; +16 left, +20 right
inline constexpr u32 kBankNoteOff = 0x800CC120;            // `bank_note_off`: bank, program, note
inline constexpr u32 kTrackVolumeEmpty = 0x800CC154;       // returns at once
inline constexpr u32 kVoiceTrackVolumeBody = 0x800CC170;   // the set's body: t0 the sequence's `seq_table` word
inline constexpr u32 kTrackVolumeLeftGet = 0x800CC33C;     // `seq_track_volume_left_get`: key
inline constexpr u32 kTrackVolumeRightGet = 0x800CC38C;    // `seq_track_volume_right_get`: key
inline constexpr u32 kTrackVolumesEnd = 0x800CC520;        // the next routine's entry
inline constexpr u32 kDirectNoteOn = 0x800CCBE8;           // `direct_note_on`: bank, program, tone, note; +16 fine,
                                                           // +20 left, +24 right
inline constexpr u32 kDirectNoteOff = 0x800CCF8C;          // `direct_note_off`: voice, bank, program, tone; +16 note
inline constexpr u32 kVoiceNoteOnOne = 0x800CD180;         // `voice_note_on`: voice, bank, program, tone; +16 note,
                                                           // +20 fine, +24 left, +28 right
inline constexpr u32 kVoiceKeyOffOne = 0x800CD51C;         // `voice_key_off`: voice
inline constexpr u32 kVoiceBendDirect = 0x800CD634;        // `voice_pitch_bend`: voice, bank, program; +16 bend
inline constexpr u32 kVoiceChangePitch = 0x800CD6C4;       // `voice_change_pitch`: voice, bank, program, note;
                                                           // +20 new note, +24 new fine
inline constexpr u32 kVoiceChangeEnvelope = 0x800CD804;    // `voice_change_envelope`: voice, bank, program, note;
                                                           // +16 word 1, +20 word 2
inline constexpr u32 kVoiceVolumeRawGet = 0x800CD8DC;      // `voice_get_volume_raw`: voice, left, right addresses
inline constexpr u32 kVoiceVolumeRawSet = 0x800CD934;      // `voice_set_volume_raw`: voice, left, right
inline constexpr u32 kVoiceVolumeGet = 0x800CD9A0;         // `voice_get_volume`: voice, left, right addresses
inline constexpr u32 kVoiceVolumeSet = 0x800CDA2C;         // `voice_set_volume`: voice, left, right (0-127)
inline constexpr u32 kVoiceAutoVolume = 0x800CDAB8;        // `voice_auto_volume`: voice, start, end, steps
inline constexpr u32 kVoiceAutoPan = 0x800CDB0C;           // `voice_auto_pan`: voice, start, end, steps
inline constexpr u32 kVoiceResetAll = 0x800CDB60;          // `voice_reset_all`
inline constexpr u32 kSpuAllocInit = 0x800CDD3C;           // `spu_alloc_init`: a0 capacity, a1 table
inline constexpr u32 kSpuVoiceMaskUpdate = 0x800CDDB4;     // `spu_voice_mask_update`: mode, mask, low, high index
inline constexpr u32 kVoiceMasksEnd = 0x800CDE68;          // the end of the voice engine's code

inline constexpr u32 kVeVolSlideOn = 28, kVePanSlideOn = 40;
inline constexpr u32 kNoBend = 64;    // the bend value of `owner_pitch_bend` that bends nothing
// The dirty bits the flush tests for the volume pair and the envelope pair.
inline constexpr u32 kDirtyVolumeTested = 0x01, kDirtyEnvelopeTested = 0x10;
inline constexpr u32 kEnvZeroRingIndex = 0x800F0C6C;  // `env_zero_ring_index`: 0-15
inline constexpr u32 kEnvScanOff = 0x800F542C;        // `env_scan_off` (u8): non-zero skips the envelope-end scan
// The voice registers and masks as offsets from `spu_voice_base`.
inline constexpr u32 kSpuEnvLevel = 12;
inline constexpr u32 kSpuKeyOnLow = 0x188, kSpuKeyOnHigh = 0x18A;
inline constexpr u32 kSpuKeyOffLow = 0x18C, kSpuKeyOffHigh = 0x18E;
inline constexpr u32 kSpuReverbOnLow = 0x198, kSpuReverbOnHigh = 0x19A;
// The noise-enable pair as halfword indices of the register block.
inline constexpr u32 kSpuNoiseLowIndex = 0xCA, kSpuNoiseHighIndex = 0xCB;
inline constexpr u32 kSpuBlockTableTerminator = 0x40001010;  // entry 0 of a fresh table
inline constexpr u32 kNpNoteLow = 0x800F540A, kNpNoteHigh = 0x800F540B;  // `note_params` key range
inline constexpr u32 kSoundLock = 0x800F53C8;      // `sound_busy`: 1 while the tables are being changed
inline constexpr u32 kVoiceResetHalf = 0x800F53F0;  // a halfword the reset clears, nothing reads
inline constexpr u32 kTrackVolumeMost = 127;
inline constexpr u32 kTrackVolumeScale = 129;  // 0-127 to 0-0x3FFF
// What the resets give a voice's SPU registers.
inline constexpr u32 kVoiceStartAddress = 0x0200, kVoiceStartPitch = 0x1000, kVoiceStartEnvelope1 = 0x80FF,
                     kVoiceStartEnvelope2 = 0x4000;

} // namespace game
