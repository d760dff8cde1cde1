// Guest addresses of the game library's sound front layer, its share from 0x800C2C5C (the
// sequence open and close, the track step and its event handlers, the sound tick with its
// requests and volume ramps, the delta-time reader, pitch bend and meta events, the envelope
// words, the sound start-up, the tick source and rate), the routines of the voice engine and
// of the layer's later share that they call, its state words and the `seq_track_record`
// layout; then the share from 0x800C6068 (the sequence work table with its track controls and
// tempo ramp, the mono flag, the SPU RAM block allocator, the transfer lock, the bank open,
// body transfer and close, the bank records with the program selection and attribute access,
// the reverb set-up and the voice engine's note computations) with their globals, the game
// image's tables they read and their records. Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/timing_addresses.h"

namespace game {

// ---- Routines ----
#define GAME_ENTRY_kSeqSetUpTrack GAME_AT(800C2C5C)
inline constexpr u32 kSeqSetUpTrack = GAME_ENTRY(kSeqSetUpTrack);     // a0 slot, a1 bank, a2 data
#define GAME_ENTRY_kSeqOpen GAME_AT(800C2F84)
inline constexpr u32 kSeqOpen = GAME_ENTRY(kSeqOpen);           // a0 data, a1 bank; v0 slot or -1
#define GAME_ENTRY_kTrackStep GAME_AT(800C3050)
inline constexpr u32 kTrackStep = GAME_ENTRY(kTrackStep);         // a0 seq, a1 track
#define GAME_ENTRY_kTrackEvent GAME_AT(800C3160)
inline constexpr u32 kTrackEvent = GAME_ENTRY(kTrackEvent);        // a0 seq, a1 track
#define GAME_ENTRY_kTrackNote GAME_AT(800C340C)
inline constexpr u32 kTrackNote = GAME_ENTRY(kTrackNote);         // a0 seq, a1 track, a2 note, a3 velocity
#define GAME_ENTRY_kTrackProgram GAME_AT(800C34FC)
inline constexpr u32 kTrackProgram = GAME_ENTRY(kTrackProgram);      // a0 seq, a1 track, a2 program
#define GAME_ENTRY_kTrackControl GAME_AT(800C3574)
inline constexpr u32 kTrackControl = GAME_ENTRY(kTrackControl);      // a0 seq, a1 track, a2 controller
#define GAME_ENTRY_kToneByte8 GAME_AT(800C388C)
inline constexpr u32 kToneByte8 = GAME_ENTRY(kToneByte8);         // a0 seq, a1 track, a2 value
#define GAME_ENTRY_kToneByte11 GAME_AT(800C39C4)
inline constexpr u32 kToneByte11 = GAME_ENTRY(kToneByte11);
#define GAME_ENTRY_kToneByte1 GAME_AT(800C3AFC)
inline constexpr u32 kToneByte1 = GAME_ENTRY(kToneByte1);
#define GAME_ENTRY_kControllerReset GAME_AT(800C3C60)
inline constexpr u32 kControllerReset = GAME_ENTRY(kControllerReset);   // a0 seq, a1 track
#define GAME_ENTRY_kSecondPairLow GAME_AT(800C3D28)
inline constexpr u32 kSecondPairLow = GAME_ENTRY(kSecondPairLow);     // a0 seq, a1 track, a2 value
#define GAME_ENTRY_kSecondPairHigh GAME_AT(800C3E58)
inline constexpr u32 kSecondPairHigh = GAME_ENTRY(kSecondPairHigh);
#define GAME_ENTRY_kFirstPairLow GAME_AT(800C3F9C)
inline constexpr u32 kFirstPairLow = GAME_ENTRY(kFirstPairLow);
#define GAME_ENTRY_kFirstPairHigh GAME_AT(800C4014)
inline constexpr u32 kFirstPairHigh = GAME_ENTRY(kFirstPairHigh);
#define GAME_ENTRY_kDataEntry GAME_AT(800C408C)
inline constexpr u32 kDataEntry = GAME_ENTRY(kDataEntry);         // a0 seq, a1 track, a2 value
#define GAME_ENTRY_kToneAttrSet GAME_AT(800C462C)
inline constexpr u32 kToneAttrSet = GAME_ENTRY(kToneAttrSet);       // bank, program, tone, block, number, value
#define GAME_ENTRY_kPitchBend GAME_AT(800C48F0)
inline constexpr u32 kPitchBend = GAME_ENTRY(kPitchBend);         // a0 seq, a1 track
#define GAME_ENTRY_kMetaEvent GAME_AT(800C499C)
inline constexpr u32 kMetaEvent = GAME_ENTRY(kMetaEvent);         // a0 seq, a1 track, a2 type
#define GAME_ENTRY_kDeltaTime GAME_AT(800C4CF0)
inline constexpr u32 kDeltaTime = GAME_ENTRY(kDeltaTime);         // a0 seq, a1 track; v0 the wait
#define GAME_ENTRY_kEnvelopeUnpack GAME_AT(800C4DA8)
inline constexpr u32 kEnvelopeUnpack = GAME_ENTRY(kEnvelopeUnpack);    // a0 low, a1 high, a2 `envelope_params`
#define GAME_ENTRY_kEnvelopePack GAME_AT(800C4E04)
inline constexpr u32 kEnvelopePack = GAME_ENTRY(kEnvelopePack);      // a0 params, a1 low address, a2 high address
#define GAME_ENTRY_kFollowOnStart GAME_AT(800C4E90)
inline constexpr u32 kFollowOnStart = GAME_ENTRY(kFollowOnStart);     // a0 seq, a1 track
#define GAME_ENTRY_kSoundTick GAME_AT(800C4F98)
inline constexpr u32 kSoundTick = GAME_ENTRY(kSoundTick);
#define GAME_ENTRY_kVolumeRampUp GAME_AT(800C520C)
inline constexpr u32 kVolumeRampUp = GAME_ENTRY(kVolumeRampUp);      // a0 seq, a1 track
#define GAME_ENTRY_kVolumeRampDown GAME_AT(800C54E8)
inline constexpr u32 kVolumeRampDown = GAME_ENTRY(kVolumeRampDown);
#define GAME_ENTRY_kTrackPause GAME_AT(800C5794)
inline constexpr u32 kTrackPause = GAME_ENTRY(kTrackPause);
#define GAME_ENTRY_kTrackStepCall GAME_AT(800C5834)
inline constexpr u32 kTrackStepCall = GAME_ENTRY(kTrackStepCall);
#define GAME_ENTRY_kTrackResume GAME_AT(800C5860)
inline constexpr u32 kTrackResume = GAME_ENTRY(kTrackResume);
#define GAME_ENTRY_kSeqCloseBody GAME_AT(800C58C8)
inline constexpr u32 kSeqCloseBody = GAME_ENTRY(kSeqCloseBody);      // a0 slot
#define GAME_ENTRY_kSeqClose GAME_AT(800C5A44)
inline constexpr u32 kSeqClose = GAME_ENTRY(kSeqClose);
#define GAME_ENTRY_kSeqCloseOther GAME_AT(800C5A68)
inline constexpr u32 kSeqCloseOther = GAME_ENTRY(kSeqCloseOther);
#define GAME_ENTRY_kSoundRegisterReset GAME_AT(800C5A8C)
inline constexpr u32 kSoundRegisterReset = GAME_ENTRY(kSoundRegisterReset);
#define GAME_ENTRY_kSoundStartUp GAME_AT(800C5B74)
inline constexpr u32 kSoundStartUp = GAME_ENTRY(kSoundStartUp);
#define GAME_ENTRY_kSoundSpuStart GAME_AT(800C5BA4)
inline constexpr u32 kSoundSpuStart = GAME_ENTRY(kSoundSpuStart);
#define GAME_ENTRY_kTickSetUp GAME_AT(800C5BC4)
inline constexpr u32 kTickSetUp = GAME_ENTRY(kTickSetUp);         // a0 counter flag
#define GAME_ENTRY_kTickSetUpCounter GAME_AT(800C5E2C)
inline constexpr u32 kTickSetUpCounter = GAME_ENTRY(kTickSetUpCounter);  // the set-up with flag 1
#define GAME_ENTRY_kTickSetUpPlain GAME_AT(800C5E4C)
inline constexpr u32 kTickSetUpPlain = GAME_ENTRY(kTickSetUpPlain);    // with flag 0
#define GAME_ENTRY_kTickChained GAME_AT(800C5E6C)
inline constexpr u32 kTickChained = GAME_ENTRY(kTickChained);       // vertical-blank handler: saved one, then the tick
#define GAME_ENTRY_kTickHalved GAME_AT(800C5EAC)
inline constexpr u32 kTickHalved = GAME_ENTRY(kTickHalved);        // root-counter 2 handler: every second one
#define GAME_ENTRY_kTickMode GAME_AT(800C5EFC)
inline constexpr u32 kTickMode = GAME_ENTRY(kTickMode);          // a0 mode

// The control-change dispatch's entries (the targets of `control_handler_table`).
inline constexpr u32 kControlBank = 0x800C3618;
inline constexpr u32 kControlDataEntry = 0x800C3630;
inline constexpr u32 kControlVolume = 0x800C3650;
inline constexpr u32 kControlPan = 0x800C36A0;
inline constexpr u32 kControlProgramVolume = 0x800C36EC;
inline constexpr u32 kControlEnvelopeOffset = 0x800C3748;
inline constexpr u32 kControlToneByte1 = 0x800C3774;
inline constexpr u32 kControlReverbDepth = 0x800C3794;
inline constexpr u32 kControlSecondLow = 0x800C37A8;
inline constexpr u32 kControlSecondHigh = 0x800C37C8;
inline constexpr u32 kControlFirstLow = 0x800C37E8;
inline constexpr u32 kControlFirstHigh = 0x800C3808;
inline constexpr u32 kControlReset = 0x800C3828;
inline constexpr u32 kControlTail = 0x800C3844;       // nothing, then the delta time

// The tone attribute setter's entries (the targets of its two tables).
inline constexpr u32 kToneAttrByte0 = 0x800C46C0;
inline constexpr u32 kToneAttrByte1 = 0x800C46C8;
inline constexpr u32 kToneAttrByte6 = 0x800C4738;
inline constexpr u32 kToneAttrByte7 = 0x800C4740;
inline constexpr u32 kToneAttrEnvelope = 0x800C476C;
inline constexpr u32 kToneAttrAttackLinear = 0x800C47AC;
inline constexpr u32 kToneAttrAttackExp = 0x800C47B8;
inline constexpr u32 kToneAttrDecay = 0x800C47C8;
inline constexpr u32 kToneAttrSustainLevel = 0x800C47D0;
inline constexpr u32 kToneAttrSustainLinear = 0x800C47D8;
inline constexpr u32 kToneAttrSustainExp = 0x800C47E4;
inline constexpr u32 kToneAttrReleaseLinear = 0x800C47F4;
inline constexpr u32 kToneAttrReleaseExp = 0x800C4800;
inline constexpr u32 kToneAttrSustainDirection = 0x800C4810;
inline constexpr u32 kToneAttrByte9 = 0x800C4844;
inline constexpr u32 kToneAttrByte10 = 0x800C484C;
inline constexpr u32 kToneAttrReverbType = 0x800C488C;
inline constexpr u32 kToneAttrReverbDepth = 0x800C489C;
inline constexpr u32 kToneAttrReverbFeedback = 0x800C48B0;
inline constexpr u32 kToneAttrReverbDelay = 0x800C48C0;
inline constexpr u32 kToneAttrNone = 0x800C48C8;      // the epilogue
inline constexpr u32 kToneAttrAfterRead = 0x800C4690; // the tone read's return
inline constexpr u32 kToneAttrTableJump = 0x800C46A8;

// The tick mode's case entries (the targets of its table).
#define GAME_ENTRY_kTickCase50 GAME_AT(800C5F84)
inline constexpr u32 kTickCase50 = GAME_ENTRY(kTickCase50);
#define GAME_ENTRY_kTickCase60 GAME_AT(800C5FAC)
inline constexpr u32 kTickCase60 = GAME_ENTRY(kTickCase60);
#define GAME_ENTRY_kTickCase120 GAME_AT(800C5FD4)
inline constexpr u32 kTickCase120 = GAME_ENTRY(kTickCase120);
#define GAME_ENTRY_kTickCase240 GAME_AT(800C5FE8)
inline constexpr u32 kTickCase240 = GAME_ENTRY(kTickCase240);
#define GAME_ENTRY_kTickCaseVideo GAME_AT(800C5FFC)
inline constexpr u32 kTickCaseVideo = GAME_ENTRY(kTickCaseVideo);
#define GAME_ENTRY_kTickCaseVideo2 GAME_AT(800C6014)
inline constexpr u32 kTickCaseVideo2 = GAME_ENTRY(kTickCaseVideo2);

// ---- Routines of the voice engine and the layer's later share, called by address ----
#define GAME_ENTRY_kSeqTableSetUp GAME_AT(800C6068)
inline constexpr u32 kSeqTableSetUp = GAME_ENTRY(kSeqTableSetUp);     // a0 work area, a1 sequences, a2 tracks
#define GAME_ENTRY_kTrackStop GAME_AT(800C65DC)
inline constexpr u32 kTrackStop = GAME_ENTRY(kTrackStop);         // a0 seq, a1 track
#define GAME_ENTRY_kTempoRamp GAME_AT(800C679C)
inline constexpr u32 kTempoRamp = GAME_ENTRY(kTempoRamp);         // a0 seq, a1 track
#define GAME_ENTRY_kEnvelopeOffsetZero GAME_AT(800C79B8)
inline constexpr u32 kEnvelopeOffsetZero = GAME_ENTRY(kEnvelopeOffsetZero);
#define GAME_ENTRY_kEnvelopeOffsetTwo GAME_AT(800C79C8)
inline constexpr u32 kEnvelopeOffsetTwo = GAME_ENTRY(kEnvelopeOffsetTwo);
#define GAME_ENTRY_kProgramRead GAME_AT(800C79DC)
inline constexpr u32 kProgramRead = GAME_ENTRY(kProgramRead);       // bank, program, destination
#define GAME_ENTRY_kToneRead GAME_AT(800C7BA8)
inline constexpr u32 kToneRead = GAME_ENTRY(kToneRead);          // bank, program, tone, destination
#define GAME_ENTRY_kReverbType GAME_AT(800C7DE4)
inline constexpr u32 kReverbType = GAME_ENTRY(kReverbType);        // type
#define GAME_ENTRY_kReverbOn GAME_AT(800C8BCC)
inline constexpr u32 kReverbOn = GAME_ENTRY(kReverbOn);
#define GAME_ENTRY_kReverbOff GAME_AT(800C8BEC)
inline constexpr u32 kReverbOff = GAME_ENTRY(kReverbOff);
#define GAME_ENTRY_kReverbFeedback GAME_AT(800C8C0C)
inline constexpr u32 kReverbFeedback = GAME_ENTRY(kReverbFeedback);    // feedback
#define GAME_ENTRY_kReverbDepthPair GAME_AT(800C8C4C)
inline constexpr u32 kReverbDepthPair = GAME_ENTRY(kReverbDepthPair);   // left, right
#define GAME_ENTRY_kReverbDelay GAME_AT(800C8CE4)
inline constexpr u32 kReverbDelay = GAME_ENTRY(kReverbDelay);       // delay
#define GAME_ENTRY_kToneWrite GAME_AT(800C8D24)
inline constexpr u32 kToneWrite = GAME_ENTRY(kToneWrite);         // bank, program, tone, source
#define GAME_ENTRY_kProgramVolume GAME_AT(800CC520)
inline constexpr u32 kProgramVolume = GAME_ENTRY(kProgramVolume);     // bank, program, value
#define GAME_ENTRY_kVoiceVolumes GAME_AT(800CC6B0)
inline constexpr u32 kVoiceVolumes = GAME_ENTRY(kVoiceVolumes);      // owner, bank, program, volume; +16 pan

// ---- State of the layer (the game's data) ----
inline constexpr u32 kSoundLock = 0x800F53C8;         // `sound_lock`
inline constexpr u32 kSeqOpenMask = 0x800F53F4;       // `seq_open_mask`
inline constexpr u32 kSoundTickRate = 0x800F6C30;     // `sound_tick_rate`: ticks a second
inline constexpr u32 kSeqTable = 0x800F6C44;          // `seq_table`: 32 words
inline constexpr u32 kTrackCallbackTable = 0x800F6CC4;  // `track_callback_table`: 16 words a slot
inline constexpr u32 kTrackCallbackBytes = 2048;
inline constexpr u32 kSeqCount = 0x800F74C4;          // `seq_count` (i16)
inline constexpr u32 kSeqTrackCount = 0x800F74CC;     // `seq_track_count` (i16)
inline constexpr u32 kSeqSlots = 32;
inline constexpr u32 kSoundTickDefaultRate = 60;

inline constexpr u32 kSpuVoiceInitRegs = 0x800D8CE4;  // `spu_voice_init_regs`: 8 halves
inline constexpr u32 kSpuMainInitRegs = 0x800D8CF4;   // `spu_main_init_regs`: 16 halves
inline constexpr u32 kSpuVoiceRegsStart = 0x1F801C00;
inline constexpr u32 kSpuMainRegsStart = 0x1F801D80;
inline constexpr u32 kSoundVoices = 24;

// The tick source.
inline constexpr u32 kSoundTickModeWord = 0x800D8D14;    // `sound_tick_mode`
inline constexpr u32 kSoundTickDirect = 0x800D8D18;      // `sound_tick_direct`
inline constexpr u32 kSoundTickRoutine = 0x800D8D1C;     // `sound_tick_routine` (data)
inline constexpr u32 kSoundTickSavedHandler = 0x800D8D20;  // `sound_tick_saved_handler`
inline constexpr u32 kSoundTickVsyncCb = 0x800D8D24;     // `sound_tick_vsync_cb` (byte)
inline constexpr u32 kSoundTickHalve = 0x800D8D25;       // `sound_tick_halve` (byte)
inline constexpr u32 kSoundTickIrq = 0x800D8D26;         // `sound_tick_irq` (byte)
inline constexpr u32 kSoundTickPhase = 0x800D8D28;       // `sound_tick_phase`
inline constexpr u32 kTickModeTable = 0x800C035C;        // six code addresses
inline constexpr u32 kTickDirectBit = 0x1000;
inline constexpr u32 kTickCounter2 = 0xF2000002;
inline constexpr u32 kTickCounter3 = 0xF2000003;
inline constexpr u32 kTickCounterFlags = 0x1000;
inline constexpr u32 kTickClock = 4233600;               // root counter 2's counts a second
inline constexpr u32 kTickIrqCounter2 = 6;
inline constexpr u32 kTickIrqVblank = 0;
inline constexpr u32 kTickIrqNone = 255;

// Texts and tables of the game's read-only data.
inline constexpr u32 kSeqVersionText = 0x800C0088;
inline constexpr u32 kSeqTagText = 0x800C00A0;
inline constexpr u32 kSeqFullText = 0x800C00C4;
inline constexpr u32 kControlHandlerTable = 0x800C00E8;  // `control_handler_table`: 122 words
inline constexpr u32 kControlHandlers = 122;
inline constexpr u32 kToneAttrTable = 0x800C02D0;        // 23 words
inline constexpr u32 kToneAttrNumbers = 23;
inline constexpr u32 kEnvelopeAttrTable = 0x800C0330;    // 11 words, numbers 4-14
inline constexpr u32 kEnvelopeAttrNumbers = 11;

// The voice engine's halfword its two envelope-offset routines set.
inline constexpr u32 kVoiceEnvelopeOffset = 0x800F5378;

// ---- Sequence data ----
inline constexpr u32 kSeqTagS = 0x53, kSeqTagP = 0x70;
inline constexpr u32 kSeqVersion = 1;
inline constexpr u32 kSeqHeaderResolution = 8;       // 2 bytes, big-endian
inline constexpr u32 kSeqHeaderTempo = 10;           // 3 bytes: microseconds a beat
inline constexpr u32 kSeqHeaderBytes = 15;           // the first delta time follows
inline constexpr u32 kMetaTempo = 0x51;
inline constexpr u32 kMetaEnd = 0x2F;
inline constexpr u32 kMicrosecondsPerMinute = 60000000;

// ---- `seq_track_record` (172 bytes) ----
inline constexpr u32 kTrackBytes = 172;
inline constexpr u32 kTrFollowTrack = 0;      // u8
inline constexpr u32 kTrRead = 4;             // u32: read position
inline constexpr u32 kTrStart = 8;            // u32: start position
inline constexpr u32 kTrLoopStart = 12;       // u32
inline constexpr u32 kTrLoopGiven = 16;       // u8
inline constexpr u32 kTrStatus = 17;          // u8: running status
inline constexpr u32 kTrChannel = 18;         // u8
inline constexpr u32 kTrFirstLow = 19, kTrFirstHigh = 20, kTrSecondLow = 21, kTrSecondHigh = 22;  // u8
inline constexpr u32 kTrPan = 23;             // 16 bytes
inline constexpr u32 kTrLoopSeen = 39;        // u8
inline constexpr u32 kTrLoopCount = 40;       // u8
inline constexpr u32 kTrFirstCount = 41, kTrSecondCount = 42;  // u8
inline constexpr u32 kTrPlayState = 43;       // u8
inline constexpr u32 kTrProgram = 44;         // 16 bytes
inline constexpr u32 kTrFollowSeq = 60;       // u8: 0xFF none
inline constexpr u32 kTrRampAmount = 62, kTrRampLeft = 64, kTrRampRate = 66;  // i16
inline constexpr u32 kTrTempoRampRate = 68;   // i16
inline constexpr u32 kTrPasses = 70;          // i16
inline constexpr u32 kTrPassesDone = 72;      // u16
inline constexpr u32 kTrResolution = 74;      // i16
inline constexpr u32 kTrBank = 76;            // i16
inline constexpr u32 kTrVolume = 78;          // 16 x i16
inline constexpr u32 kTrDivider = 110;        // i16
inline constexpr u32 kTrStep = 112;           // i16
inline constexpr u32 kTrStepOpened = 114;     // u16
inline constexpr u32 kTrLeft = 116, kTrRight = 118;  // u16: the track's volume
inline constexpr u32 kTrLeftCopy = 120, kTrRightCopy = 122;
inline constexpr u32 kTrWaitOpened = 124;     // u32
inline constexpr u32 kTrElapsed = 128;        // u32
inline constexpr u32 kTrTempoOpened = 132;    // u32
inline constexpr u32 kTrWait = 136;           // i32
inline constexpr u32 kTrTempo = 140;          // u32
inline constexpr u32 kTrFlags = 144;          // u32
inline constexpr u32 kTrRampLength = 148, kTrRampTicksLeft = 152;  // i32
inline constexpr u32 kTrCleared156 = 156;
inline constexpr u32 kTrTempoRampCount = 160, kTrTempoRampTarget = 164;
inline constexpr u32 kTrVelocity = 168;       // i16
inline constexpr u32 kTrChannelMask = 170;    // i16

// Flags word bits.
inline constexpr u32 kTrPlaying = 0x01, kTrPauseAsked = 0x02, kTrStopAsked = 0x04, kTrResumeAsked = 0x08,
                     kTrRampUp = 0x10, kTrRampDown = 0x20, kTrTempoRampA = 0x40, kTrTempoRampB = 0x80,
                     kTrFollowBit = 0x100, kTrEnded = 0x200;

// ---- Sound-bank records of the voice engine (read and written through its routines) ----
inline constexpr u32 kProgramAttrBytes = 16;  // byte 0: the tone count
inline constexpr u32 kToneAttrBytes = 32;
inline constexpr u32 kToneEnvLow = 16, kToneEnvHigh = 18;
// `tone_edit_block`: a `tone_attr`, then `envelope_params` at +32 (18 bytes).
inline constexpr u32 kEditBlockBytes = 50;
inline constexpr u32 kEditEnvelope = 32;
// `envelope_params` fields.
inline constexpr u32 kEpAttackRate = 0, kEpDecayRate = 2, kEpSustainLevel = 4, kEpSustainRate = 6,
                     kEpReleaseRate = 8, kEpAttackMode = 10, kEpSustainMode = 12, kEpReleaseMode = 14,
                     kEpSustainDirection = 16;

// ==== The sequence, SPU block, bank and voice share (from 0x800C6068) ====

// ---- Sequence work table and track controls ----
#define GAME_ENTRY_kTrackPauseWorker GAME_AT(800C6248)
inline constexpr u32 kTrackPauseWorker = GAME_ENTRY(kTrackPauseWorker);  // `seq_track_pause`: a0 seq, a1 track
#define GAME_ENTRY_kSeqPause GAME_AT(800C6320)
inline constexpr u32 kSeqPause = GAME_ENTRY(kSeqPause);          // a0 seq (track 0)
#define GAME_ENTRY_kTrackPauseEntry GAME_AT(800C6348)
inline constexpr u32 kTrackPauseEntry = GAME_ENTRY(kTrackPauseEntry);   // a0 seq, a1 track
#define GAME_ENTRY_kTrackPlayWorker GAME_AT(800C6374)
inline constexpr u32 kTrackPlayWorker = GAME_ENTRY(kTrackPlayWorker);   // `seq_track_play`: a0 seq, a1 track, a2 mode, a3 count
#define GAME_ENTRY_kSeqPlay GAME_AT(800C6474)
inline constexpr u32 kSeqPlay = GAME_ENTRY(kSeqPlay);           // a0 seq, a1 mode, a2 count (track 0)
#define GAME_ENTRY_kTrackPlayEntry GAME_AT(800C64AC)
inline constexpr u32 kTrackPlayEntry = GAME_ENTRY(kTrackPlayEntry);    // a0 seq, a1 track, a2 mode, a3 count
#define GAME_ENTRY_kTrackResumeWorker GAME_AT(800C64E4)
inline constexpr u32 kTrackResumeWorker = GAME_ENTRY(kTrackResumeWorker); // `seq_track_resume`: a0 seq, a1 track
#define GAME_ENTRY_kSeqResume GAME_AT(800C6588)
inline constexpr u32 kSeqResume = GAME_ENTRY(kSeqResume);         // a0 seq (track 0)
#define GAME_ENTRY_kTrackResumeEntry GAME_AT(800C65B0)
inline constexpr u32 kTrackResumeEntry = GAME_ENTRY(kTrackResumeEntry);  // a0 seq, a1 track
#define GAME_ENTRY_kSeqStop GAME_AT(800C6748)
inline constexpr u32 kSeqStop = GAME_ENTRY(kSeqStop);           // a0 seq (track 0)
#define GAME_ENTRY_kTrackStopEntry GAME_AT(800C6770)
inline constexpr u32 kTrackStopEntry = GAME_ENTRY(kTrackStopEntry);    // a0 seq, a1 track
#define GAME_ENTRY_kSoundSetMono GAME_AT(800C6978)
inline constexpr u32 kSoundSetMono = GAME_ENTRY(kSoundSetMono);      // `sound_set_mono`
#define GAME_ENTRY_kSoundSetStereo GAME_AT(800C698C)
inline constexpr u32 kSoundSetStereo = GAME_ENTRY(kSoundSetStereo);    // `sound_set_stereo`

// ---- SPU RAM blocks, the transfer lock and the sound banks ----
#define GAME_ENTRY_kBankClose GAME_AT(800C699C)
inline constexpr u32 kBankClose = GAME_ENTRY(kBankClose);            // `bank_close`: a0 bank
#define GAME_ENTRY_kBankLoad GAME_AT(800C6A20)
inline constexpr u32 kBankLoad = GAME_ENTRY(kBankLoad);             // `bank_load`: a0 bank file
#define GAME_ENTRY_kSpuBlockFree GAME_AT(800C6A78)
inline constexpr u32 kSpuBlockFree = GAME_ENTRY(kSpuBlockFree);         // `spu_block_free`: a0 SPU address
#define GAME_ENTRY_kSpuBlockTidy GAME_AT(800C6AF4)
inline constexpr u32 kSpuBlockTidy = GAME_ENTRY(kSpuBlockTidy);         // `spu_block_tidy`
#define GAME_ENTRY_kBankOpen GAME_AT(800C6DF4)
inline constexpr u32 kBankOpen = GAME_ENTRY(kBankOpen);             // `bank_open`: a0 header, a1 bank
#define GAME_ENTRY_kBankOpenAt GAME_AT(800C6E28)
inline constexpr u32 kBankOpenAt = GAME_ENTRY(kBankOpenAt);           // `bank_open_at`: a0 header, a1 bank, a2 SPU address
#define GAME_ENTRY_kBankOpenAtOther GAME_AT(800C6E5C)
inline constexpr u32 kBankOpenAtOther = GAME_ENTRY(kBankOpenAtOther);      // the same, no caller in the game
#define GAME_ENTRY_kBankOpenWorker GAME_AT(800C6E90)
inline constexpr u32 kBankOpenWorker = GAME_ENTRY(kBankOpenWorker);       // `bank_open_worker`: a0 header, a1 bank, a2 mode, a3 address
#define GAME_ENTRY_kSpuBlockAlloc GAME_AT(800C7298)
inline constexpr u32 kSpuBlockAlloc = GAME_ENTRY(kSpuBlockAlloc);        // `spu_block_alloc`: a0 bytes
#define GAME_ENTRY_kSpuTransferBusySet GAME_AT(800C7560)
inline constexpr u32 kSpuTransferBusySet = GAME_ENTRY(kSpuTransferBusySet);   // `spu_transfer_busy_set`: a0 1 busy
#define GAME_ENTRY_kSpuTransferBusy GAME_AT(800C758C)
inline constexpr u32 kSpuTransferBusy = GAME_ENTRY(kSpuTransferBusy);      // `spu_transfer_busy`
#define GAME_ENTRY_kBankBodyTransfer GAME_AT(800C759C)
inline constexpr u32 kBankBodyTransfer = GAME_ENTRY(kBankBodyTransfer);     // `bank_body_transfer`: a0 body, a1 bank
#define GAME_ENTRY_kSpuBodyWrite GAME_AT(800C765C)
inline constexpr u32 kSpuBodyWrite = GAME_ENTRY(kSpuBodyWrite);         // `spu_body_write`: a0 source, a1 bytes
#define GAME_ENTRY_kSpuWriteStartSet GAME_AT(800C76BC)
inline constexpr u32 kSpuWriteStartSet = GAME_ENTRY(kSpuWriteStartSet);     // `spu_write_start_set`: a0 SPU address
#define GAME_ENTRY_kBankBodyTransferPiece GAME_AT(800C76F8)
inline constexpr u32 kBankBodyTransferPiece = GAME_ENTRY(kBankBodyTransferPiece);  // `bank_body_transfer_piece`: a0 piece, a1 bytes, a2 bank
#define GAME_ENTRY_kSpuWriteNext GAME_AT(800C7858)
inline constexpr u32 kSpuWriteNext = GAME_ENTRY(kSpuWriteNext);         // `spu_write_next`: a0 source, a1 bytes
#define GAME_ENTRY_kSpuTransferSyncEntry GAME_AT(800C78E4)
inline constexpr u32 kSpuTransferSyncEntry = GAME_ENTRY(kSpuTransferSyncEntry); // a0 mode (signed 16 bits)
#define GAME_ENTRY_kSpuTransferSync GAME_AT(800C7910)
inline constexpr u32 kSpuTransferSync = GAME_ENTRY(kSpuTransferSync);      // `spu_transfer_sync`: a0 1 waits

// ---- Bank records and attribute access ----
#define GAME_ENTRY_kBankProgSelect GAME_AT(800C7AE4)
inline constexpr u32 kBankProgSelect = GAME_ENTRY(kBankProgSelect); // `bank_prog_select`: a0 bank, a1 program
#define GAME_ENTRY_kProgramVolumeGet GAME_AT(800CC594)
inline constexpr u32 kProgramVolumeGet = GAME_ENTRY(kProgramVolumeGet);
#define GAME_ENTRY_kProgramPanSet GAME_AT(800CC5E8)
inline constexpr u32 kProgramPanSet = GAME_ENTRY(kProgramPanSet);
#define GAME_ENTRY_kProgramPanGet GAME_AT(800CC65C)
inline constexpr u32 kProgramPanGet = GAME_ENTRY(kProgramPanGet);

// ---- Reverb ----
#define GAME_ENTRY_kReverbTypeGet GAME_AT(800C7E88)
inline constexpr u32 kReverbTypeGet = GAME_ENTRY(kReverbTypeGet);     // `reverb_get_type`
#define GAME_ENTRY_kReverbSwitch GAME_AT(800C7E98)
inline constexpr u32 kReverbSwitch = GAME_ENTRY(kReverbSwitch);      // `reverb_switch`: a0 0 off, 1 on
#define GAME_ENTRY_kReverbAreaBusyBytes GAME_AT(800C7F68)
inline constexpr u32 kReverbAreaBusyBytes = GAME_ENTRY(kReverbAreaBusyBytes);  // `reverb_area_busy_bytes`: a0 SPU address
#define GAME_ENTRY_kReverbAreaBusy GAME_AT(800C7FD8)
inline constexpr u32 kReverbAreaBusy = GAME_ENTRY(kReverbAreaBusy);    // `reverb_area_busy`: a0 start in units
#define GAME_ENTRY_kReverbSetAttr GAME_AT(800C8050)
inline constexpr u32 kReverbSetAttr = GAME_ENTRY(kReverbSetAttr);     // `reverb_set_attr`: a0 `reverb_attr`
#define GAME_ENTRY_kReverbWriteRegs GAME_AT(800C8560)
inline constexpr u32 kReverbWriteRegs = GAME_ENTRY(kReverbWriteRegs);   // `reverb_write_regs`: a0 `reverb_regs`
#define GAME_ENTRY_kReverbClearArea GAME_AT(800C8A30)
inline constexpr u32 kReverbClearArea = GAME_ENTRY(kReverbClearArea);   // `reverb_clear_area`: a0 type
#define GAME_ENTRY_kReverbClearLoop GAME_AT(800C8B1C)
inline constexpr u32 kReverbClearLoop = GAME_ENTRY(kReverbClearLoop);   // its pieces
#define GAME_ENTRY_kReverbClearWait GAME_AT(800C8B60)
inline constexpr u32 kReverbClearWait = GAME_ENTRY(kReverbClearWait);
#define GAME_ENTRY_kReverbClearWaitSlot GAME_AT(800C8B68)
inline constexpr u32 kReverbClearWaitSlot = GAME_ENTRY(kReverbClearWaitSlot);
#define GAME_ENTRY_kReverbClearTest GAME_AT(800C8B6C)
inline constexpr u32 kReverbClearTest = GAME_ENTRY(kReverbClearTest);
#define GAME_ENTRY_kReverbClearExit GAME_AT(800C8BA4)
inline constexpr u32 kReverbClearExit = GAME_ENTRY(kReverbClearExit);
#define GAME_ENTRY_kReverbDepthTail GAME_AT(800C8C80)
inline constexpr u32 kReverbDepthTail = GAME_ENTRY(kReverbDepthTail);   // its second piece

// ---- Note computations ----
#define GAME_ENTRY_kNoteVoicePick GAME_AT(800C8EEC)
inline constexpr u32 kNoteVoicePick = GAME_ENTRY(kNoteVoicePick);     // `note_voice_pick`
#define GAME_ENTRY_kNoteVoiceStart GAME_AT(800C9154)
inline constexpr u32 kNoteVoiceStart = GAME_ENTRY(kNoteVoiceStart);    // `note_voice_start`: a1 pitch
#define GAME_ENTRY_kNoteVoiceMix GAME_AT(800C91CC)
inline constexpr u32 kNoteVoiceMix = GAME_ENTRY(kNoteVoiceMix);      // `note_voice_mix`
#define GAME_ENTRY_kNoteReverbOn GAME_AT(800C9578)
inline constexpr u32 kNoteReverbOn = GAME_ENTRY(kNoteReverbOn);      // `note_reverb_on`
#define GAME_ENTRY_kNoteReverbOff GAME_AT(800C95A4)
inline constexpr u32 kNoteReverbOff = GAME_ENTRY(kNoteReverbOff);     // `note_reverb_off`
#define GAME_ENTRY_kVoiceKeyOnQueue GAME_AT(800C95D4)
inline constexpr u32 kVoiceKeyOnQueue = GAME_ENTRY(kVoiceKeyOnQueue);   // `voice_key_on_queue`
#define GAME_ENTRY_kNoteSampleEnvelope GAME_AT(800C9638)
inline constexpr u32 kNoteSampleEnvelope = GAME_ENTRY(kNoteSampleEnvelope);  // `note_sample_envelope`
#define GAME_ENTRY_kNoiseNoteStart GAME_AT(800C984C)
inline constexpr u32 kNoiseNoteStart = GAME_ENTRY(kNoiseNoteStart);    // `noise_note_start`: a0 voice
#define GAME_ENTRY_kNoiseNoteMix GAME_AT(800C9934)
inline constexpr u32 kNoiseNoteMix = GAME_ENTRY(kNoiseNoteMix);      // `noise_note_mix`
#define GAME_ENTRY_kNoiseVoiceStart GAME_AT(800C9D1C)
inline constexpr u32 kNoiseVoiceStart = GAME_ENTRY(kNoiseVoiceStart);   // `noise_voice_start`: a0 voice, a1 left, a2 right
#define GAME_ENTRY_kNotePitch GAME_AT(800C9EB8)
inline constexpr u32 kNotePitch = GAME_ENTRY(kNotePitch);         // `note_pitch`


// ---- Sequence work table (the game's data) ----
inline constexpr u32 kSoundMonoFlag = 0x800F53C4;     // `sound_mono_flag` (i16): 1 mono

// ---- `seq_track_record` ----
inline constexpr u32 kTrChannels = 16;
inline constexpr u32 kTrFullVolume = 127;
inline constexpr u32 kTrCentrePan = 64;
inline constexpr u32 kTrNoChain = 0xFF;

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

// `program_record` (kProgramAttrBytes).
inline constexpr u32 kPrToneCount = 0, kPrVolume = 1, kPrAux2 = 2, kPrAux3 = 3, kPrPan = 4, kPrAux6 = 6,
                     kPrToneBlock = 8, kPrSampleOdd = 12, kPrSampleEven = 14;
// `tone_record` (kToneAttrBytes; `env_word1` and `env_word2` at kToneEnvLow and kToneEnvHigh).
inline constexpr u32 kTnPriority = 0, kTnMode = 1, kTnVolume = 2, kTnPan = 3, kTnCenter = 4, kTnFine = 5,
                     kTnLow = 6, kTnHigh = 7, kTnAux8 = 8, kTnBendDown = 12, kTnBendUp = 13,
                     kTnAux20 = 20, kTnSample = 22;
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
inline constexpr u32 kNoVoiceFound = 99;
inline constexpr u32 kEnvelopeSounding = 0x7FFF;
inline constexpr u32 kNoisePitch = 10;
inline constexpr u32 kAllVoicesMask = 0x00FFFFFF;

// ---- Reverb records and tables ----
inline constexpr u32 kReverbAttr = 0x800F52CC;     // the library's `reverb_attr`
// `reverb_attr` (20 bytes).
inline constexpr u32 kRaType = 4, kRaDelay = 12, kRaFeedback = 16;
inline constexpr u32 kRaTypeBit = 0x01, kRaDelayBit = 0x08, kRaFeedbackBit = 0x10;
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

// ---- The voice engine from 0x800C9F70: fine pitch and bends, slides, reset, noise entries,
// flush, note set-ups, releases, track volumes, direct notes, voice changes and masks ----
#define GAME_ENTRY_kNotePitchFine GAME_AT(800C9F70)
inline constexpr u32 kNotePitchFine = GAME_ENTRY(kNotePitchFine);  // `note_pitch_fine`: a0 note, a1 fine offset
#define GAME_ENTRY_kVoicePitchBendOne GAME_AT(800CA06C)
inline constexpr u32 kVoicePitchBendOne = GAME_ENTRY(kVoicePitchBendOne);  // `voice_pitch_bend`: a0 voice, a1 bend
#define GAME_ENTRY_kSlideEmptyA GAME_AT(800CA210)
inline constexpr u32 kSlideEmptyA = GAME_ENTRY(kSlideEmptyA);  // returns at once
#define GAME_ENTRY_kSlideEmptyB GAME_AT(800CA218)
inline constexpr u32 kSlideEmptyB = GAME_ENTRY(kSlideEmptyB);  // returns at once
#define GAME_ENTRY_kVoiceVolSlideSet GAME_AT(800CA220)
inline constexpr u32 kVoiceVolSlideSet = GAME_ENTRY(kVoiceVolSlideSet);  // `voice_vol_slide_set`: voice, start, end, steps
#define GAME_ENTRY_kVoiceVolSlideTick GAME_AT(800CA3D0)
inline constexpr u32 kVoiceVolSlideTick = GAME_ENTRY(kVoiceVolSlideTick);  // `voice_vol_slide_tick`: a0 voice
#define GAME_ENTRY_kVoicePanSlideSet GAME_AT(800CA720)
inline constexpr u32 kVoicePanSlideSet = GAME_ENTRY(kVoicePanSlideSet);  // `voice_pan_slide_set`: voice, start, end, steps
#define GAME_ENTRY_kVoicePanSlideTick GAME_AT(800CA8D0)
inline constexpr u32 kVoicePanSlideTick = GAME_ENTRY(kVoicePanSlideTick);  // `voice_pan_slide_tick`: a0 voice
#define GAME_ENTRY_kVoiceReset GAME_AT(800CAC14)
inline constexpr u32 kVoiceReset = GAME_ENTRY(kVoiceReset);  // `voice_engine_reset`: a0 voices
#define GAME_ENTRY_kNoiseVoiceOn GAME_AT(800CAFE4)
inline constexpr u32 kNoiseVoiceOn = GAME_ENTRY(kNoiseVoiceOn);  // `noise_voice_on`: a0 left, a1 right, a2, a3 unread
#define GAME_ENTRY_kNoiseVoiceOff GAME_AT(800CB07C)
inline constexpr u32 kNoiseVoiceOff = GAME_ENTRY(kNoiseVoiceOff);  // `noise_voice_off`
#define GAME_ENTRY_kNoiseVoiceOnFixed GAME_AT(800CB134)
inline constexpr u32 kNoiseVoiceOnFixed = GAME_ENTRY(kNoiseVoiceOnFixed);  // `noise_voice_on_fixed`: a0 left, a1 right
#define GAME_ENTRY_kVoiceMatchBend GAME_AT(800CB1B4)
inline constexpr u32 kVoiceMatchBend = GAME_ENTRY(kVoiceMatchBend);  // `voice_match_bend`: voice, owner, bank, program; +16 bend
#define GAME_ENTRY_kVoicePitchBend GAME_AT(800CB3B8)
inline constexpr u32 kVoicePitchBend = GAME_ENTRY(kVoicePitchBend);  // `owner_pitch_bend`: owner, bank, program, bend
#define GAME_ENTRY_kVoiceFlush GAME_AT(800CB4A8)
inline constexpr u32 kVoiceFlush = GAME_ENTRY(kVoiceFlush);  // `voice_flush`
#define GAME_ENTRY_kVoiceNoteOn GAME_AT(800CB854)
inline constexpr u32 kVoiceNoteOn = GAME_ENTRY(kVoiceNoteOn);  // `seq_note_on`: owner, bank, program, note; +16 velocity, +20 pan
#define GAME_ENTRY_kVoiceNoteOff GAME_AT(800CBE44)
inline constexpr u32 kVoiceNoteOff = GAME_ENTRY(kVoiceNoteOff);  // `note_release_match`: owner, bank, program, note
#define GAME_ENTRY_kBankNoteOn GAME_AT(800CC034)
inline constexpr u32 kBankNoteOn = GAME_ENTRY(kBankNoteOn);  // `bank_note_on`: bank, program, note; +16 left, +20 right
#define GAME_ENTRY_kBankNoteOff GAME_AT(800CC120)
inline constexpr u32 kBankNoteOff = GAME_ENTRY(kBankNoteOff);  // `bank_note_off`: bank, program, note
#define GAME_ENTRY_kTrackVolumeEmpty GAME_AT(800CC154)
inline constexpr u32 kTrackVolumeEmpty = GAME_ENTRY(kTrackVolumeEmpty);  // returns at once
#define GAME_ENTRY_kVoiceTrackVolume GAME_AT(800CC15C)
inline constexpr u32 kVoiceTrackVolume = GAME_ENTRY(kVoiceTrackVolume);  // `seq_track_volume_set`: key, left, right, apply
#define GAME_ENTRY_kVoiceTrackVolumeBody GAME_AT(800CC170)
inline constexpr u32 kVoiceTrackVolumeBody = GAME_ENTRY(kVoiceTrackVolumeBody);  // its body: t0 the sequence's `seq_table` word
#define GAME_ENTRY_kVoiceTrackVolumeRead GAME_AT(800CC2D0)
inline constexpr u32 kVoiceTrackVolumeRead = GAME_ENTRY(kVoiceTrackVolumeRead);  // `seq_track_volume_get`: key, left address, right address
#define GAME_ENTRY_kTrackVolumeLeftGet GAME_AT(800CC33C)
inline constexpr u32 kTrackVolumeLeftGet = GAME_ENTRY(kTrackVolumeLeftGet);  // `seq_track_volume_left_get`: key
#define GAME_ENTRY_kTrackVolumeRightGet GAME_AT(800CC38C)
inline constexpr u32 kTrackVolumeRightGet = GAME_ENTRY(kTrackVolumeRightGet);  // `seq_track_volume_right_get`: key
#define GAME_ENTRY_kVoiceKeyOffOwner GAME_AT(800CC3DC)
inline constexpr u32 kVoiceKeyOffOwner = GAME_ENTRY(kVoiceKeyOffOwner);  // `seq_track_key_off`: key
#define GAME_ENTRY_kDirectNoteOn GAME_AT(800CCBE8)
inline constexpr u32 kDirectNoteOn = GAME_ENTRY(kDirectNoteOn);  // `direct_note_on`: bank, program, tone, note; +16 fine, +20 left, +24 right
#define GAME_ENTRY_kDirectNoteOff GAME_AT(800CCF8C)
inline constexpr u32 kDirectNoteOff = GAME_ENTRY(kDirectNoteOff);  // `direct_note_off`: voice, bank, program, tone; +16 note
#define GAME_ENTRY_kVoiceNoteOnOne GAME_AT(800CD180)
inline constexpr u32 kVoiceNoteOnOne = GAME_ENTRY(kVoiceNoteOnOne);  // `voice_note_on`: voice, bank, program, tone; +16 note, +20 fine, +24 left, +28 right
#define GAME_ENTRY_kVoiceKeyOffOne GAME_AT(800CD51C)
inline constexpr u32 kVoiceKeyOffOne = GAME_ENTRY(kVoiceKeyOffOne);  // `voice_key_off`: voice
#define GAME_ENTRY_kVoiceBendDirect GAME_AT(800CD634)
inline constexpr u32 kVoiceBendDirect = GAME_ENTRY(kVoiceBendDirect);  // `voice_pitch_bend`: voice, bank, program; +16 bend
#define GAME_ENTRY_kVoiceChangePitch GAME_AT(800CD6C4)
inline constexpr u32 kVoiceChangePitch = GAME_ENTRY(kVoiceChangePitch);  // `voice_change_pitch`: voice, bank, program, note; +20 note, +24 fine
#define GAME_ENTRY_kVoiceChangeEnvelope GAME_AT(800CD804)
inline constexpr u32 kVoiceChangeEnvelope = GAME_ENTRY(kVoiceChangeEnvelope);  // `voice_change_envelope`: voice, bank, program, note; +16, +20 words
#define GAME_ENTRY_kVoiceVolumeRawGet GAME_AT(800CD8DC)
inline constexpr u32 kVoiceVolumeRawGet = GAME_ENTRY(kVoiceVolumeRawGet);  // `voice_get_volume_raw`: voice, left, right addresses
#define GAME_ENTRY_kVoiceVolumeRawSet GAME_AT(800CD934)
inline constexpr u32 kVoiceVolumeRawSet = GAME_ENTRY(kVoiceVolumeRawSet);  // `voice_set_volume_raw`: voice, left, right
#define GAME_ENTRY_kVoiceVolumeGet GAME_AT(800CD9A0)
inline constexpr u32 kVoiceVolumeGet = GAME_ENTRY(kVoiceVolumeGet);  // `voice_get_volume`: voice, left, right addresses
#define GAME_ENTRY_kVoiceVolumeSet GAME_AT(800CDA2C)
inline constexpr u32 kVoiceVolumeSet = GAME_ENTRY(kVoiceVolumeSet);  // `voice_set_volume`: voice, left, right (0-127)
#define GAME_ENTRY_kVoiceAutoVolume GAME_AT(800CDAB8)
inline constexpr u32 kVoiceAutoVolume = GAME_ENTRY(kVoiceAutoVolume);  // `voice_auto_volume`: voice, start, end, steps
#define GAME_ENTRY_kVoiceAutoPan GAME_AT(800CDB0C)
inline constexpr u32 kVoiceAutoPan = GAME_ENTRY(kVoiceAutoPan);  // `voice_auto_pan`: voice, start, end, steps
#define GAME_ENTRY_kVoiceResetAll GAME_AT(800CDB60)
inline constexpr u32 kVoiceResetAll = GAME_ENTRY(kVoiceResetAll);  // `voice_reset_all`
#define GAME_ENTRY_kSpuAllocInit GAME_AT(800CDD3C)
inline constexpr u32 kSpuAllocInit = GAME_ENTRY(kSpuAllocInit);  // `spu_alloc_init`: a0 capacity, a1 table
#define GAME_ENTRY_kNoiseEnableUpdate GAME_AT(800CDD90)
inline constexpr u32 kNoiseEnableUpdate = GAME_ENTRY(kNoiseEnableUpdate);  // `voice_noise_mask`: a0 mode, a1 voice mask
#define GAME_ENTRY_kSpuVoiceMaskUpdate GAME_AT(800CDDB4)
inline constexpr u32 kSpuVoiceMaskUpdate = GAME_ENTRY(kSpuVoiceMaskUpdate);  // `spu_voice_mask_update`: mode, mask, low, high index
inline constexpr u32 kVoiceEngineEnd = 0x800CDE68;  // the end of the voice engine's code

inline constexpr u32 kVeVolSlideOn = 28, kVePanSlideOn = 40;
inline constexpr u32 kNoBend = 64;    // the bend value that bends nothing
// The dirty bits the flush tests for the volume pair and the envelope pair.
inline constexpr u32 kDirtyVolumeTested = 0x01, kDirtyEnvelopeTested = 0x10;
inline constexpr u32 kEnvZeroRingIndex = 0x800F0C6C;  // `env_zero_ring_index`: 0-15
inline constexpr u32 kEnvScanOff = 0x800F542C;        // `env_scan_off` (u8): non-zero skips the envelope-end scan
// The noise-enable pair as halfword indices of the register block.
inline constexpr u32 kSpuNoiseLowIndex = 0xCA, kSpuNoiseHighIndex = 0xCB;
inline constexpr u32 kSpuBlockTableTerminator = 0x40001010;  // entry 0 of a fresh table
inline constexpr u32 kNpNoteLow = 0x800F540A, kNpNoteHigh = 0x800F540B;  // `note_params` key range
inline constexpr u32 kVoiceResetHalf = 0x800F53F0;  // a halfword the reset clears, nothing reads
inline constexpr u32 kTrackVolumeMost = 127;
inline constexpr u32 kTrackVolumeScale = 129;  // 0-127 to 0-0x3FFF
// What the resets give a voice's SPU registers.
inline constexpr u32 kVoiceStartAddress = 0x0200, kVoiceStartPitch = 0x1000, kVoiceStartEnvelope1 = 0x80FF,
                     kVoiceStartEnvelope2 = 0x4000;

} // namespace game
