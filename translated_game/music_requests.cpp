// The music: each piece is one streamed file holding its sequence, its bank and the
// definitions of the effects that use that bank. A start of music closes the open sequence,
// releases the effect voices of the music bank, keys off voices 0-16 and, for a piece whose
// file is not the one loaded, closes the music bank and starts the file's read: the play waits
// for the read inside the call, the request leaves the wait to the load task in slot 1. A
// piece already loaded is only opened and started again. The loop flag of the piece chooses
// between repeating without end (count 0) and playing once. s0 keeps the piece across the
// calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// The common start: the close of the open sequence at `close`, the release at `release`, the
// key-off at `key_off`, the compare at `compare` (not taken on at `load`); a piece that is
// the loaded one on to `loaded`.
#define BGM_START(close, release, key_off, compare, loaded)                                                                           \
    ROUTINE_BEGIN                                                                                          \
        RUN(1);                                                                                            \
        r[SP] -= 24;                                                                                       \
        STORE32(r[SP] + 16, r[S0]);                                                                        \
        STORE32(r[SP] + 20, r[RA]);                                                                        \
        RUN(2);                                                                                            \
        r[S0] = r[A0];                                                                                     \
        r[A0] = LOAD16S(kBgmSeqHandle);                                                                    \
        RUN(3);                                                                                            \
        GOTO_IF(r[A0] == kBgmNone, release);                                                        \
    NOT_TAKEN(close)                                                                              \
        RUN(3);                                                                                            \
        CALL(kSeqClose, release);                                                                   \
    RESUME(release)                                                                                 \
        RUN(2);                                                                                            \
        CALL(kSfxStopMusicBank, key_off);                                                           \
    RESUME(key_off)                                                                                 \
        RUN(5);                                                                                            \
        r[A0] = 0;                                                                                         \
        r[A1] = kBgmKeyOffMask;                                                                            \
        CALL(kSpuKeyWrite, compare);                                                                \
    RESUME(compare)                                                                                 \
        RUN(1);                                                                                            \
        r[V0] = LOAD8U(kBgmCurrent);                                                                       \
        RUN(4);                                                                                            \
        r[V1] = r[S0] & 0xFF;                                                                              \
        GOTO_IF(r[V0] == r[V1], loaded);

// The music bank closed and the piece's file requested with the sound copy targets (eleven
// instructions from the bank close's return); the request's return is `after`.
#define BGM_FILE_REQUEST(after)                                                                            \
        RUN(3);                                                                                            \
        STORE32(kCdCopyTargets, kSoundCopyTargets);                                                   \
        RUN(4);                                                                                            \
        r[A0] = LOAD32(kBgmFiles + 4 * (r[S0] & 0xFF));                                                    \
        RUN(2);                                                                                            \
        CALL(kCdRequestStart, after);

// The sequence opened on the music bank (six instructions).
#define BGM_OPEN(after)                                                                                    \
        RUN(3);                                                                                            \
        r[A0] = kBgmSeqData;                                                                               \
        r[A1] = LOAD16S(kBgmBank);                                                                         \
        RUN(2);                                                                                            \
        CALL(kSeqOpen, after);

// From the open's return: the handle kept (a failed open's -1 as 0xFFFF), then the play with
// the loaded piece's loop flag (thirteen instructions).
#define BGM_STORE_AND_PLAY(after)                                                                          \
        RUN(1);                                                                                            \
        STORE16(kBgmSeqHandle, r[V0]);                                                                     \
        BGM_PLAY_LOOPED(after)
#define BGM_PLAY_LOOPED(after)                                                                             \
        RUN(1);                                                                                            \
        r[V1] = LOAD8U(kBgmCurrent);                                                                       \
        RUN(2);                                                                                            \
        r[V1] = LOAD8U(kBgmLoopFlags + r[V1]);                                                             \
        RUN(1);                                                                                            \
        r[A2] = r[V1] == 0 ? 1 : 0;                                                                        \
        RUN(2);                                                                                            \
        r[A0] = sext16(r[V0]);                                                                             \
        RUN(1);                                                                                            \
        r[A1] = kSeqPlayMode;                                                                              \
        RUN(2);                                                                                            \
        CALL(kSeqPlay, after);

// bgm_play(a0 piece): loads a piece that is not the loaded one and polls the read to its end
// without yielding, then opens and starts the sequence; the tag names the piece from then on.
GAME_ROUTINE(kBgmPlay, 77, not_taken(0x800FCA70), 0x800FCA7C, 0x800FCA84, 0x800FCA98, not_taken(0x800FCAB0), 0x800FCAC8, 0x800FCAF4, 0x800FCAFC, label(0x800FCB04), 0x800FCB1C,
             0x800FCB5C)
{
    BGM_START(0x800FCA70, 0x800FCA7C, 0x800FCA84, 0x800FCA98, 0x800FCB04)
    NOT_TAKEN(0x800FCAB0)
        RUN(1);
        r[A0] = LOAD16S(kBgmBank);
        RUN(1);
        STORE8(kBgmCurrent, r[S0]);
        RUN(2);
        CALL(kBankClose, 0x800FCAC8);
    RESUME(0x800FCAC8)
        BGM_FILE_REQUEST(0x800FCAF4)
    RESUME(0x800FCAF4)
        RUN(2);
        CALL(kCdRequestDone, 0x800FCAFC);
    RESUME(0x800FCAFC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FCAF4);
    LABEL(0x800FCB04)
        BGM_OPEN(0x800FCB1C)
    RESUME(0x800FCB1C)
        RUN(1);
        STORE16(kBgmSeqHandle, r[V0]);
        RUN(2);
        r[V1] = r[S0] + 1;
        STORE8(kBgmTag, r[V1]);
        BGM_PLAY_LOOPED(0x800FCB5C)
    RESUME(0x800FCB5C)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(7);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// bgm_request(a0 piece): v0 0 when the piece is the loaded one and plays at once; else the
// piece and its tag recorded, the bank closed, the read started, `bgm_loading` set and the load
// task started in slot 1 (replacing whatever held it): v0 1.
GAME_ROUTINE(kBgmRequest, 85, not_taken(0x800FCBA4), 0x800FCBB0, 0x800FCBB8, 0x800FCBCC, not_taken(0x800FCBE4), 0x800FCC08, 0x800FCC34, 0x800FCC54, label(0x800FCC60), 0x800FCC78,
             0x800FCCAC, label(0x800FCCB0))
{
    BGM_START(0x800FCBA4, 0x800FCBB0, 0x800FCBB8, 0x800FCBCC, 0x800FCC60)
    NOT_TAKEN(0x800FCBE4)
        RUN(1);
        r[A0] = LOAD16S(kBgmBank);
        RUN(1);
        STORE8(kBgmCurrent, r[S0]);
        RUN(2);
        r[V0] = r[S0] + 1;
        STORE8(kBgmTag, r[V0]);
        RUN(2);
        CALL(kBankClose, 0x800FCC08);
    RESUME(0x800FCC08)
        BGM_FILE_REQUEST(0x800FCC34)
    RESUME(0x800FCC34)
        RUN(2);
        STORE8(kBgmLoading, 1);
        RUN(5);
        r[A0] = kBgmTaskSlot;
        r[A1] = kBgmLoadTask;
        CALL(kTaskStart, 0x800FCC54);
    RESUME(0x800FCC54)
        RUN(3);
        r[V0] = 1;
        GOTO(0x800FCCB0);
    LABEL(0x800FCC60)
        BGM_OPEN(0x800FCC78)
    RESUME(0x800FCC78)
        BGM_STORE_AND_PLAY(0x800FCCAC)
    RESUME(0x800FCCAC)
        RUN(1);
        r[V0] = 0;
    LABEL(0x800FCCB0)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(7);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// bgm_load_task: polls the read once a frame; when it is complete opens and starts the
// sequence, clears `bgm_loading` and ends its task.
GAME_ROUTINE(kBgmLoadTask, 44, label(0x800FCCDC), 0x800FCCE4, not_taken(0x800FCCEC), 0x800FCCF8, label(0x800FCD00), 0x800FCD18,
             0x800FCD4C, 0x800FCD5C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
    LABEL(0x800FCCDC)
        RUN(2);
        CALL(kCdRequestDone, 0x800FCCE4);
    RESUME(0x800FCCE4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FCD00);
    NOT_TAKEN(0x800FCCEC)
        RUN(3);
        r[A0] = 1;
        CALL(kTaskSleep, 0x800FCCF8);
    RESUME(0x800FCCF8)
        RUN(2);
        GOTO(0x800FCCDC);
    LABEL(0x800FCD00)
        BGM_OPEN(0x800FCD18)
    RESUME(0x800FCD18)
        BGM_STORE_AND_PLAY(0x800FCD4C)
    RESUME(0x800FCD4C)
        RUN(1);
        STORE8(kBgmLoading, 0);
        RUN(2);
        CALL(kTaskExit, 0x800FCD5C);
    // task_exit does not come back; the frame's end as the routine has it.
    RESUME(0x800FCD5C)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(9);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// bgm_stop and bgm_resume: the open sequence paused or played on; nothing without one.
#define BGM_SEQUENCE_CALL(callee, call, done)                                                                   \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[RA]);                                                                    \
            RUN(1);                                                                                        \
            r[A0] = LOAD16S(kBgmSeqHandle);                                                                \
            RUN(3);                                                                                        \
            GOTO_IF(r[A0] == kBgmNone, done);                                                    \
        NOT_TAKEN(call)                                                                          \
            RUN(2);                                                                                        \
            CALL(callee, done);                                                                  \
        RESUME(done)                                                                             \
            r[RA] = LOAD32(r[SP] + 16);                                                                    \
            RUN(2);                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

GAME_ROUTINE(kBgmStop, 12, not_taken(0x800FCDA0), 0x800FCDA8)
BGM_SEQUENCE_CALL(kSeqPause, 0x800FCDA0, 0x800FCDA8)

GAME_ROUTINE(kBgmResume, 12, not_taken(0x800FCDD0), 0x800FCDD8)
BGM_SEQUENCE_CALL(kSeqResume, 0x800FCDD0, 0x800FCDD8)
