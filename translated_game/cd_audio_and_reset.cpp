// The CD-audio track under one of the game's scenes, and the soft restart's stop of the
// drive: the track's play with the drive's audio routed into the SPU at the volume asked for
// (halved on both sides in mono), its position reports followed until one second before the
// track's end, where the drive is paused, and a drive error under play answered by playing on
// from the last position reported; the stop; and the reset, which stops whatever the drive
// does and returns the request record to its start-up state.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/cd_request_steps.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/timing_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kCdCmdPlay = 3;
constexpr u32 kSpuFull = 127;
constexpr u32 kCdInput = 0;
constexpr u32 kCodeReport = 1;
constexpr u32 kCodeError = 5;
constexpr u32 kStatusPlaying = 0x80;
constexpr u32 kWithinTrack = 0x80;      // byte 4 of a report: the position within the track
constexpr u32 kRawSectorBytes = 2352;
constexpr u32 kOneSecond = 75;
constexpr u32 kBlanks = 3;

} // namespace

GAME_ROUTINE(kCdAudioPlay, 106, 0x800FC6C4, 0x800FC6DC, 0x800FC6F4, not_taken(0x800FC70C), label(0x800FC728),
             label(0x800FC73C), 0x800FC750, 0x800FC764, 0x800FC76C, 0x800FC780, not_taken(0x800FC78C), 0x800FC794,
             0x800FC7AC, 0x800FC7E0, 0x800FC7E4, 0x800FC7F4, not_taken(0x800FC800), 0x800FC80C, not_taken(0x800FC818),
             label(0x800FC828))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(6);
        r[S0] = r[A0] & 0xFF;
        r[A0] = kSpuFull;
        r[A1] = kSpuFull;
        CALL(kSpuMainVolume, 0x800FC6C4);
    RESUME(0x800FC6C4)
        RUN(6);
        r[A0] = kCdInput;
        r[A1] = 0;
        r[A2] = 1;
        CALL(kSpuInputSwitch, 0x800FC6DC);
    RESUME(0x800FC6DC)
        RUN(6);
        r[A0] = kCdInput;
        r[A1] = r[S0];
        r[A2] = r[S0];
        CALL(kSpuInputVolume, 0x800FC6F4);
    RESUME(0x800FC6F4)
        r[V0] = LOAD8U(kSoundOutputMode);
        RUN(5);
        GOTO_IF(r[V0] != 0, 0x800FC728);
    NOT_TAKEN(0x800FC70C)
        STORE8(kCdAudioMix + 0, r[S0]);
        STORE8(kCdAudioMix + 1, 0);
        STORE8(kCdAudioMix + 2, r[S0]);
        RUN(3);
        STORE8(kCdAudioMix + 3, 0);
        GOTO(0x800FC73C);
    LABEL(0x800FC728)
        RUN(1);
        r[V0] = r[S0] >> 1;
        STORE8(kCdAudioMix + 0, r[V0]);
        STORE8(kCdAudioMix + 1, r[V0]);
        STORE8(kCdAudioMix + 2, r[V0]);
        STORE8(kCdAudioMix + 3, r[V0]);
    LABEL(0x800FC73C)
        RUN(5);
        r[A0] = kCdAudioMix;
        CALL(kCdMix, 0x800FC750);
    // The reports' callback before the drive is set to play.
    RESUME(0x800FC750)
        RUN(5);
        r[A0] = kCdAudioReadyCb;
        CALL(kCdSetReadyCallback, 0x800FC764);
    RESUME(0x800FC764)
        RUN(1);
        STORE8(kCdRequestBlock + kCdrDriveMode, kCdAudioMode);
    RESUME(0x800FC76C)
        RUN(5);
        r[A0] = kCdCmdSetmode;
        r[A1] = kCdRequestBlock + kCdrDriveMode;
        r[A2] = 0;
        CALL(kCdRetry, 0x800FC780);
    RESUME(0x800FC780)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FC76C);
    NOT_TAKEN(0x800FC78C)
        RUN(2);
        r[A0] = kBlanks;
        CALL(kVsync, 0x800FC794);
    RESUME(0x800FC794)
        RUN(6);
        r[A0] = kCdAudioTrackFile;
        r[A1] = kCdRequestBlock;
        CALL(kCdFileLookup, 0x800FC7AC);
    // The end mark: one second before the track's last sector.
    RESUME(0x800FC7AC)
        r[V0] = LOAD32(kCdRequestBlock + kCdrStartSector);
        r[V1] = LOAD32(kCdRequestBlock + kCdrSize);
        RUN(3);
        r[T0] = kRawSectorBytes;
        DIVU(r[V1], r[T0]);
        r[T1] = MFLO();
        RUN(2);
        r[T1] = r[V0] - kOneSecond + r[T1];
        STORE32(kCdRequestBlock + kCdrAudioEnd, r[T1]);
        RUN(3);
        r[A0] = r[V0];
        r[A1] = kCdRequestBlock;
        CALL(kCdSectorToPosition, 0x800FC7E0);
    RESUME(0x800FC7E0)
        RUN(1);
        r[S1] = 0;
    RESUME(0x800FC7E4)
        RUN(4);
        r[A0] = kCdCmdPlay;
        r[A1] = kCdRequestBlock + kCdrPos;
        r[A2] = 0;
        CALL(kCdRetryComplete, 0x800FC7F4);
    RESUME(0x800FC7F4)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800FC7E4);
    NOT_TAKEN(0x800FC800)
        RUN(3);
        r[A0] = 1;
        r[A1] = 0;
        CALL(kCdSyncWaitEntry, 0x800FC80C);
    RESUME(0x800FC80C)
        RUN(3);
        GOTO_IF(r[V0] != kCodeError, 0x800FC828);
    // The drive answered Play with its error: Play again, a thousand times in all.
    NOT_TAKEN(0x800FC818)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(r[S1] < kCdAudioPlayAttempts, 0x800FC7E4);
    LABEL(0x800FC828)
        RUN(1);
        STORE8(kCdAudioState, 1);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// At interrupt time, for every report or error of the drive under play.
GAME_ROUTINE(kCdAudioReadyCb, 59, not_taken(0x800FC870), label(0x800FC878), not_taken(0x800FC884),
             not_taken(0x800FC894), 0x800FC8A0, not_taken(0x800FC8B4), 0x800FC8CC, 0x800FC8D4, label(0x800FC8E8),
             not_taken(0x800FC8F4), 0x800FC8FC, not_taken(0x800FC908), 0x800FC918, 0x800FC928)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(3);
        r[S0] = r[A1];
        r[S1] = r[A0] & 0xFF;
        r[V0] = LOAD8U(r[S0]);
        RUN(3);
        GOTO_IF((r[V0] & kStatusPlaying) == 0, 0x800FC878);
    NOT_TAKEN(0x800FC870)
        RUN(1);
        STORE8(kCdAudioState, 2);
    LABEL(0x800FC878)
        RUN(3);
        GOTO_IF(r[S1] != kCodeReport, 0x800FC8E8);
    NOT_TAKEN(0x800FC884)
        r[V0] = LOAD8U(r[S0] + 4);
        RUN(3);
        GOTO_IF((r[V0] & kWithinTrack) != 0, 0x800FC8D4);
    NOT_TAKEN(0x800FC894)
        RUN(3);
        r[A0] = r[S0] + 3;
        CALL(kCdPositionToSector, 0x800FC8A0);
    RESUME(0x800FC8A0)
        STORE32(kCdRequestBlock + kCdrStartSector, r[V0]);
        r[V1] = LOAD32(kCdRequestBlock + kCdrAudioEnd);
        RUN(3);
        GOTO_IF(!(r[V1] < r[V0]), 0x800FC8D4);
    // Past the end mark: paused once, unanswered, and no more reports taken.
    NOT_TAKEN(0x800FC8B4)
        RUN(1);
        STORE8(kCdAudioState, 3);
        RUN(4);
        r[A0] = kCdCmdPause;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kCdRetry, 0x800FC8CC);
    RESUME(0x800FC8CC)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800FC8D4);
    RESUME(0x800FC8D4)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    // A drive error under Play: play on from the last absolute position reported, once.
    LABEL(0x800FC8E8)
        RUN(3);
        GOTO_IF(r[S1] != kCodeError, 0x800FC8D4);
    NOT_TAKEN(0x800FC8F4)
        RUN(2);
        CALL(kCdGetCommand, 0x800FC8FC);
    RESUME(0x800FC8FC)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != kCdCmdPlay, 0x800FC8D4);
    NOT_TAKEN(0x800FC908)
        r[A0] = LOAD32(kCdRequestBlock + kCdrStartSector);
        RUN(3);
        r[A1] = kCdRequestBlock;
        CALL(kCdSectorToPosition, 0x800FC918);
    RESUME(0x800FC918)
        RUN(4);
        r[A0] = kCdCmdPlay;
        r[A1] = kCdRequestBlock + kCdrPos;
        r[A2] = 0;
        CALL(kCdRetryComplete, 0x800FC928);
    RESUME(0x800FC928)
        RUN(2);
        GOTO(0x800FC8D4);
    ROUTINE_END
}

GAME_ROUTINE(kCdAudioStop, 28, 0x800FC940, 0x800FC950, not_taken(0x800FC95C), 0x800FC964, 0x800FC978,
             not_taken(0x800FC984), 0x800FC98C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800FC940);
    CD_PAUSE_TO_DATA_MODE(0x800FC940, 0x800FC950, 0x800FC95C, 0x800FC964, 0x800FC978, 0x800FC984, 0x800FC98C)
    RESUME(0x800FC98C)
        RUN(1);
        STORE8(kCdAudioState, 0);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Both callbacks removed before the drive is paused, so that nothing of a read or of play is
// handled during or after the reset; the record then cleared byte by byte as at start-up.
GAME_ROUTINE(kCdStreamReset, 43, 0x800FC9B0, 0x800FC9B8, 0x800FC9C8, not_taken(0x800FC9D4), 0x800FC9DC, 0x800FC9F0,
             not_taken(0x800FC9FC), 0x800FCA04, 0x800FCA10, not_taken(0x800FCA24))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800FC9B0);
    RESUME(0x800FC9B0)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetSyncCallback, 0x800FC9B8);
    CD_PAUSE_TO_DATA_MODE(0x800FC9B8, 0x800FC9C8, 0x800FC9D4, 0x800FC9DC, 0x800FC9F0, 0x800FC9FC, 0x800FCA04)
    RESUME(0x800FCA04)
        RUN(3);
        r[V0] = 0;
    RESUME(0x800FCA10)
        STORE8(kCdRequestBlock + r[V0], 0);
        RUN(4);
        r[V0] += 1;
        GOTO_IF(r[V0] < kCdRequestBlockBytes, 0x800FCA10);
    NOT_TAKEN(0x800FCA24)
        RUN(2);
        STORE8(kCdRequestBlock + kCdrDriveMode, kCdDataMode);
        STORE32(kCdReadState, 0);
        STORE8(kCdAudioState, 0);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
