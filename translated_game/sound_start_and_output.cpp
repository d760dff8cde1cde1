// The sound start-up, once at system start: the library, the sequence work table, the tick,
// the reverb, the two sound files (their reads polled to their ends without yielding), the
// tick interrupt, the volumes and reverb depths, then the effect voice tables cleared and no
// music. The output mode switches the library between stereo and mono; two routines of the
// stretch do nothing.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// The read of start-up file `file` requested, polled at `poll` (its test at `test`) until complete.
#define SOUND_FILE_READ(file, poll, test)                                                                 \
        RUN(3);                                                                                            \
        r[A0] = file;                                                                                      \
        CALL(kCdRequestStart, poll);                                                                  \
    RESUME(poll)                                                                                           \
        RUN(2);                                                                                            \
        CALL(kCdRequestDone, test);                                                             \
    RESUME(test)                                                                                     \
        RUN(2);                                                                                            \
        GOTO_IF(r[V0] == 0, poll);

GAME_ROUTINE(kSoundInit, 71, 0x800FD134, 0x800FD14C, 0x800FD158, 0x800FD164, 0x800FD16C, 0x800FD188, 0x800FD190,
             not_taken(0x800FD198), 0x800FD1A4, 0x800FD1AC, not_taken(0x800FD1B4), 0x800FD1BC, 0x800FD1CC, 0x800FD1DC,
             0x800FD1EC, label(0x800FD1F8), not_taken(0x800FD21C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        CALL(kSoundStartUp, 0x800FD134);
    RESUME(0x800FD134)
        RUN(6);
        r[A0] = kSoundSeqWork;
        r[A1] = kSoundSeqCount;
        r[A2] = kSoundTrackCount;
        CALL(kSeqTableSetUp, 0x800FD14C);
    RESUME(0x800FD14C)
        RUN(3);
        r[A0] = kSoundInitTickMode;
        CALL(kTickMode, 0x800FD158);
    RESUME(0x800FD158)
        RUN(3);
        r[A0] = kSoundReverbType;
        CALL(kReverbType, 0x800FD164);
    RESUME(0x800FD164)
        RUN(2);
        CALL(kReverbOn, 0x800FD16C);
    RESUME(0x800FD16C)
        RUN(3);
        STORE32(kCdCopyTargets, kSoundCopyTargets);
        SOUND_FILE_READ(kSoundStartupFiles[0], 0x800FD188, 0x800FD190)
    NOT_TAKEN(0x800FD198)
        SOUND_FILE_READ(kSoundStartupFiles[1], 0x800FD1A4, 0x800FD1AC)
    NOT_TAKEN(0x800FD1B4)
        RUN(2);
        CALL(kTickSetUpCounter, 0x800FD1BC);
    RESUME(0x800FD1BC)
        RUN(4);
        r[A0] = kSoundMasterVolume;
        r[A1] = kSoundMasterVolume;
        CALL(kSpuMainVolume, 0x800FD1CC);
    RESUME(0x800FD1CC)
        RUN(4);
        r[A0] = kSoundReverbDepth;
        r[A1] = kSoundReverbDepth;
        CALL(kReverbDepthPair, 0x800FD1DC);
    RESUME(0x800FD1DC)
        RUN(4);
        r[A0] = kSoundSpuReverbDepth;
        r[A1] = kSoundSpuReverbDepth;
        CALL(kSpuReverbDepth, 0x800FD1EC);
    RESUME(0x800FD1EC)
        RUN(3);
        r[V1] = 0;
    LABEL(0x800FD1F8)
        RUN(1);
        STORE8(kSfxVoicePrio + r[V1], 0);
        RUN(2);
        STORE16(kSfxVoiceOwner + 2 * r[V1], 0);
        RUN(4);
        r[V1] += 1;
        GOTO_IF(r[V1] < kSfxVoiceCount, 0x800FD1F8);
    NOT_TAKEN(0x800FD21C)
        RUN(1);
        r[V0] = kBgmNone;
        STORE16(kBgmSeqHandle, r[V0]);
        STORE8(kBgmCurrent, r[V0]);
        STORE8(kBgmTag, r[V0]);
        STORE8(kBgmLoading, 0);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kSoundNothingA, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kSoundNothingB, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// sound_set_stereo(a0): the low byte non-zero selects stereo, zero mono.
GAME_ROUTINE(kSoundStereoOrMono, 14, not_taken(0x800FD2E8), 0x800FD2F0, label(0x800FD2F8), 0x800FD300)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        GOTO_IF((r[A0] & 0xFF) == 0, 0x800FD2F8);
    NOT_TAKEN(0x800FD2E8)
        RUN(2);
        CALL(kSoundSetStereo, 0x800FD2F0);
    RESUME(0x800FD2F0)
        RUN(2);
        GOTO(0x800FD300);
    LABEL(0x800FD2F8)
        RUN(2);
        CALL(kSoundSetMono, 0x800FD300);
    RESUME(0x800FD300)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
