// Two routines with the shape of the sequencer's event handlers that nothing calls: one byte
// (+8 or +11) of every tone of the program the track's channel plays set to the value's low
// byte, through the voice engine's tone read and write, then the next wait. The change goes
// to the bank's tone records, so every track that plays the program hears it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/sound_layer_idioms.h"

using namespace kit;
using namespace game;

// A setter of tone byte `byte`: the program's tone count read, then every tone read,
// changed and written back, then the next wait.
#define TONE_SETTER(entry, byte, after_program, tone_test, tone, tone_read, tone_written, done, after_wait) \
    GAME_ROUTINE(entry, 78, after_program, label(tone_test), not_taken(tone), tone_read, tone_written,     \
                 label(done), after_wait)                                                                  \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            TONE_SETTER_SAVE();                                                                            \
            TRACK_RECORD(S0);                                                                              \
            RUN(3);                                                                                        \
            r[S1] = r[A0];                                                                                 \
            r[S2] = r[A1];                                                                                 \
            r[S3] = r[A2];                                                                                 \
            TRACK_PROGRAM();                                                                               \
            RUN(3);                                                                                        \
            r[A2] = r[SP] + 16;                                                                            \
            CALL(kProgramRead, after_program);                                                             \
        RESUME(after_program)                                                                              \
            RUN(1);                                                                                        \
            r[S4] = 0;                                                                                     \
        LABEL(tone_test)                                                                                   \
            r[V0] = LOAD8U(r[SP] + 16);                                                                    \
            RUN(4);                                                                                        \
            GOTO_IF(static_cast<i32>(r[S4]) >= static_cast<i32>(r[V0]), done);                             \
        NOT_TAKEN(tone)                                                                                    \
            TRACK_PROGRAM();                                                                               \
            RUN(5);                                                                                        \
            r[A2] = sext16(r[S4]);                                                                         \
            r[A3] = r[SP] + 32;                                                                            \
            CALL(kToneRead, tone_read);                                                                    \
        RESUME(tone_read)                                                                                  \
            RUN(1);                                                                                        \
            STORE8(r[SP] + 32 + (byte), r[S3] & 0xFF);                                                     \
            TRACK_PROGRAM();                                                                               \
            RUN(5);                                                                                        \
            r[A2] = sext16(r[S4]);                                                                         \
            r[A3] = r[SP] + 32;                                                                            \
            CALL(kToneWrite, tone_written);                                                                \
        RESUME(tone_written)                                                                               \
            RUN(2);                                                                                        \
            r[S4] += 1;                                                                                    \
            GOTO(tone_test);                                                                               \
        LABEL(done)                                                                                        \
            RUN(3);                                                                                        \
            r[A0] = r[S1];                                                                                 \
            r[A1] = r[S2];                                                                                 \
            CALL(kDeltaTime, after_wait);                                                                  \
        RESUME(after_wait)                                                                                 \
            STORE32(r[S0] + kTrWait, r[V0]);                                                               \
            TONE_SETTER_RESTORE();                                                                         \
            RUN(5);                                                                                        \
            r[SP] += 112;                                                                                  \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// Byte +8 of each tone, then byte +11.
TONE_SETTER(kToneByte8, 8, 0x800C390C, 0x800C3910, 0x800C3924, 0x800C3948, 0x800C3974, 0x800C397C, 0x800C3988)
TONE_SETTER(kToneByte11, 11, 0x800C3A44, 0x800C3A48, 0x800C3A5C, 0x800C3A80, 0x800C3AAC, 0x800C3AB4, 0x800C3AC0)
