// Guest addresses of the game's sound services: the sound effects on their fixed voices with
// a priority per voice, the music pieces loaded with their own bank and played by the sound
// library's sequencer, the sound start-up and the output mode. The single place for these:
// the routines, their rows and their tests, and the game areas that call them, read them
// from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/cd_request_addresses.h"  // the CD requests the music loads make

namespace game {

// ---- Sound effects ----
#define GAME_ENTRY_kSfxStopAll GAME_AT(800FCDE4)
inline constexpr u32 kSfxStopAll = GAME_ENTRY(kSfxStopAll);              // `sfx_stop_all`
inline constexpr u32 kSfxStopAllAfterKeyOff = 0x800FCDFC;
#define GAME_ENTRY_kSfxStop GAME_AT(800FCE30)
inline constexpr u32 kSfxStop = GAME_ENTRY(kSfxStop);                    // `sfx_stop`: a0 effect
inline constexpr u32 kSfxStopAfterKeyOff = 0x800FCE9C;
#define GAME_ENTRY_kSfxVoiceAlloc GAME_AT(800FCEB4)
inline constexpr u32 kSfxVoiceAlloc = GAME_ENTRY(kSfxVoiceAlloc);        // `sfx_voice_alloc`: a0 effect, a1 pan
inline constexpr u32 kSfxAllocAfterStatus = 0x800FCFB4;
inline constexpr u32 kSfxAllocAfterStart = 0x800FD0E0;
#define GAME_ENTRY_kSfxPlay GAME_AT(800FD100)
inline constexpr u32 kSfxPlay = GAME_ENTRY(kSfxPlay);                    // `sfx_play`: a0 effect
inline constexpr u32 kSfxPlayAfterAlloc = 0x800FD114;
#define GAME_ENTRY_kSfxStopMusicBank GAME_AT(800FD240)
inline constexpr u32 kSfxStopMusicBank = GAME_ENTRY(kSfxStopMusicBank);  // `sfx_stop_music_bank`
inline constexpr u32 kSfxReleaseAfterKeyOff = 0x800FD28C;

// `sfx_def`: four bytes per effect.
inline constexpr u32 kSfxDefTag = 0;      // bits 0-6: the music piece + 1 (music-bank effects)
inline constexpr u32 kSfxDefProgram = 1;  // bits 0-6 program, bit 7 the pan from the tone
inline constexpr u32 kSfxDefPriority = 2; // bits 0-3 priority, 4-7 tone
inline constexpr u32 kSfxDefVoice = 3;    // bits 0-4 voice
inline constexpr u32 kSfxDefBytes = 4;
inline constexpr u32 kSfxTagMask = 0x7F, kSfxProgramMask = 0x7F, kSfxPanFromTone = 0x80, kSfxPriorityMask = 0x0F,
                     kSfxVoiceMask = 0x1F;
inline constexpr u32 kSfxGeneralIds = 81;            // ids below: the general bank
inline constexpr u32 kSfxDefs = 0x801B0840;          // `sfx_defs`: ids 0-80
inline constexpr u32 kSfxMusicDefs = 0x8016FB34;     // `sfx_music_defs`: indexed by the whole id
inline constexpr u32 kSfxVoicePrio = 0x801D28FC;     // `sfx_voice_prio`: 24 bytes
inline constexpr u32 kSfxVoiceOwner = 0x801D2860;    // `sfx_voice_owner`: 24 halves
inline constexpr u32 kSfxVoiceCount = 24;            // the entries of both voice tables
inline constexpr u32 kSfxFirstVoice = 16, kSfxLastVoice = 23;  // the effect voices
inline constexpr u32 kSfxVoicesMask = 0xFF0000;
inline constexpr u32 kSfxMusicOwners = 80;           // owners released with the music bank
inline constexpr u32 kSfxBank = 0x801C333C;          // `sfx_bank`: u16, its low byte read
inline constexpr u32 kBgmBank = 0x801C3358;          // `bgm_bank`: u16
inline constexpr u32 kSfxBankHeader = 0x801BA9AC;    // `sfx_bank_header`
inline constexpr u32 kBgmBankHeader = 0x801BE9AC;    // `bgm_bank_header`
inline constexpr u32 kSfxPanTable = 0x80137694;      // `sfx_pan_table`: 32 signed halves
inline constexpr u32 kSfxCentrePan = 16;
// `tone_attr` in a bank header: header + 0x820 + program * 512 + tone * 32.
inline constexpr u32 kToneRecords = 0x820, kToneProgramBytes = 512, kToneBytes = 32;
inline constexpr u32 kToneVolume = 2, kTonePan = 3, kToneFine = 5, kToneNote = 6;

// ---- Music ----
#define GAME_ENTRY_kBgmPlay GAME_AT(800FCA4C)
inline constexpr u32 kBgmPlay = GAME_ENTRY(kBgmPlay);                    // `bgm_play`: a0 piece
#define GAME_ENTRY_kBgmRequest GAME_AT(800FCB80)
inline constexpr u32 kBgmRequest = GAME_ENTRY(kBgmRequest);              // `bgm_request`: a0 piece; v0 1 loading
#define GAME_ENTRY_kBgmLoadTask GAME_AT(800FCCD4)
inline constexpr u32 kBgmLoadTask = GAME_ENTRY(kBgmLoadTask);            // `bgm_load_task`: slot 1's entry
#define GAME_ENTRY_kBgmStop GAME_AT(800FCD84)
inline constexpr u32 kBgmStop = GAME_ENTRY(kBgmStop);                    // `bgm_stop`
#define GAME_ENTRY_kBgmResume GAME_AT(800FCDB4)
inline constexpr u32 kBgmResume = GAME_ENTRY(kBgmResume);                // `bgm_resume`

inline constexpr u32 kBgmCurrent = 0x801D28F8;       // `bgm_current`: byte, 255 none
inline constexpr u32 kBgmSeqHandle = 0x80170548;     // `bgm_seq_handle`: half, read signed, 255 none
inline constexpr u32 kBgmTag = 0x8015E9C4;           // `bgm_tag`: byte, the piece + 1
inline constexpr u32 kBgmLoading = 0x801CF53C;       // `bgm_loading`: byte
inline constexpr u32 kBgmNone = 255;
inline constexpr u32 kBgmSeqData = 0x801B29AC;       // `bgm_seq_data`
inline constexpr u32 kBgmFiles = 0x80137714;         // `bgm_files`: a file number per piece
inline constexpr u32 kBgmLoopFlags = 0x801376D4;     // `bgm_loop_flags`: a byte per piece
inline constexpr u32 kBgmKeyOffMask = 0x1FFFF;       // voices 0-16
inline constexpr u32 kBgmTaskSlot = 1;
inline constexpr u32 kSeqPlayMode = 1;               // the library's play mode
inline constexpr u32 kSoundCopyTargets = 0x801378BC; // `sound_copy_targets`: six words
inline constexpr u32 kSoundSeqWork = 0x80170578;     // `sound_seq_work`: 4 sequences x 4 tracks

// ---- Start-up and output mode ----
#define GAME_ENTRY_kSoundInit GAME_AT(800FD124)
inline constexpr u32 kSoundInit = GAME_ENTRY(kSoundInit);                // `sound_init`
#define GAME_ENTRY_kSoundNothingA GAME_AT(800FD2C4)
inline constexpr u32 kSoundNothingA = GAME_ENTRY(kSoundNothingA);        // returns at once
#define GAME_ENTRY_kSoundNothingB GAME_AT(800FD2CC)
inline constexpr u32 kSoundNothingB = GAME_ENTRY(kSoundNothingB);        // returns at once
#define GAME_ENTRY_kSoundStereoOrMono GAME_AT(800FD2D4)
inline constexpr u32 kSoundStereoOrMono = GAME_ENTRY(kSoundStereoOrMono);  // `sound_set_stereo`: a0 low byte, 0 mono
inline constexpr u32 kSoundSeqCount = 4, kSoundTrackCount = 4;
inline constexpr u32 kSoundInitTickMode = 0x1000;        // tick mode 0 with the interrupt-source bit
inline constexpr u32 kSoundReverbType = 1;
inline constexpr u32 kSoundStartupFiles[] = {93, 23};
inline constexpr u32 kSoundMasterVolume = 127, kSoundReverbDepth = 64, kSoundSpuReverbDepth = 100;

} // namespace game
