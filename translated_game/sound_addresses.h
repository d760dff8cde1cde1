// Guest addresses of the game library's sound front layer, its share from 0x800C2C5C (the
// sequence open and close, the track step and its event handlers, the sound tick with its
// requests and volume ramps, the delta-time reader, pitch bend and meta events, the envelope
// words, the sound start-up, the tick source and rate), the routines of the voice engine and
// of the layer's later share that they call, its state words and the `seq_track_record`
// layout. Shared by the routines and their tests.
#pragma once

#include "runtime/core/game_entries.h"
#include "runtime/core/psx_types.h"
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
inline constexpr u32 kSeqTableSetUp = 0x800C6068;     // a0 work area, a1 sequences, a2 tracks
inline constexpr u32 kTrackStop = 0x800C65DC;         // a0 seq, a1 track
inline constexpr u32 kTempoRamp = 0x800C679C;         // a0 seq, a1 track
inline constexpr u32 kEnvelopeOffsetZero = 0x800C79B8;
inline constexpr u32 kEnvelopeOffsetTwo = 0x800C79C8;
inline constexpr u32 kProgramRead = 0x800C79DC;       // bank, program, destination
inline constexpr u32 kToneRead = 0x800C7BA8;          // bank, program, tone, destination
inline constexpr u32 kReverbType = 0x800C7DE4;        // type
inline constexpr u32 kReverbOn = 0x800C8BCC;
inline constexpr u32 kReverbOff = 0x800C8BEC;
inline constexpr u32 kReverbFeedback = 0x800C8C0C;    // feedback
inline constexpr u32 kReverbDepthPair = 0x800C8C4C;   // left, right
inline constexpr u32 kReverbDelay = 0x800C8CE4;       // delay
inline constexpr u32 kToneWrite = 0x800C8D24;         // bank, program, tone, source
inline constexpr u32 kVoiceReset = 0x800CAC14;        // voice count
inline constexpr u32 kVoiceFlush = 0x800CB4A8;
inline constexpr u32 kVoicePitchBend = 0x800CB3B8;    // owner, bank, program, value
inline constexpr u32 kVoiceNoteOn = 0x800CB854;       // owner, bank, program, note; +16 velocity, +20 pan
inline constexpr u32 kVoiceNoteOff = 0x800CBE44;      // owner, bank, program, note
inline constexpr u32 kVoiceKeyOffOwner = 0x800CC3DC;  // owner
inline constexpr u32 kVoiceTrackVolume = 0x800CC15C;  // owner, left, right, apply
inline constexpr u32 kVoiceTrackVolumeRead = 0x800CC2D0;  // owner, left address, right address
inline constexpr u32 kProgramVolume = 0x800CC520;     // bank, program, value
inline constexpr u32 kVoiceVolumes = 0x800CC6B0;      // owner, bank, program, volume; +16 pan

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

} // namespace game
