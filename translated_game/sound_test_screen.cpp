// The sound test screen and the voice level bars it draws. The screen runs as a task of the
// scheduler and never returns: each frame the effect number (0-511) and the music number
// (0-69) move by the first pad's buttons, the effect and the music are played and stopped,
// three lines report the choice and the bars show the 24 voices. A voice's bars are opaque
// tiles built in the current buffer's packets and linked into its ordering table's second
// entry: the envelope's bar hanging from line 158, the two volume bars standing on line 165.
#include "runtime/kit/translated_kit.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The level of a halfword: bits 15-9 as a signed 7-bit number.
constexpr u32 bar_level(u32 h)
{
    return static_cast<u32>(static_cast<i32>(h << 16) >> 25);
}
// The column of voice n: 11 pixels apart, 20 more between voices 16 and 17.
constexpr u32 bar_column(u32 n)
{
    return 11 * n + (n <= 16 ? 8 : 28);
}

} // namespace

// ---- Voice level bars ----

// The voice's packet of bar array `bar` in the current buffer.
#define BAR_PACKET(bar) (kVoiceBarPackets[bar] + kVoiceBarPacketBytes * r[S1] + kVoiceBarBufferBytes * r[V0])

// The voice's packet of bar `bar` given its header (ten instructions), back at `ret`.
#define BAR_HEADER(bar, ret)                                                                               \
    RUN(1);                                                                                                \
    r[V0] = LOAD8S(kFrameIndex);                                                                           \
    RUN(8);                                                                                                \
    r[A0] = BAR_PACKET(bar);                                                                               \
    CALL(kGpuSetRectangle, ret)
// The packet in t1 and its level in t2 from the attribute halfword at `field` (21 instructions).
#define BAR_LEVEL(bar, field)                                                                              \
    RUN(1);                                                                                                \
    r[V0] = LOAD8S(kFrameIndex);                                                                           \
    RUN(6);                                                                                                \
    r[T1] = BAR_PACKET(bar);                                                                               \
    r[T2] = LOAD16U(r[S0] + (field));                                                                      \
    RUN(11);                                                                                               \
    r[T2] = bar_level(r[T2])
// A volume bar standing on the line: 3 pixels wide, from the base line less its level.
#define VOLUME_BAR_SIZE()                                                                                  \
    RUN(1);                                                                                                \
    STORE16(r[T1] + 10, r[S3] - r[T2]);                                                                    \
    RUN(1);                                                                                                \
    STORE16(r[T1] + 12, 3);                                                                                \
    STORE16(r[T1] + 14, r[T2] + 8)
// The packet in t1 linked into the current ordering table's second entry (six instructions).
#define BAR_LINK(ret)                                                                                      \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(kFrameCurrent);                                                                         \
    RUN(3);                                                                                                \
    r[A0] = r[V0] + kFrameTableSecond;                                                                     \
    r[A1] = r[T1];                                                                                         \
    CALL(kGpuLinkPacket, ret)

// voice_bars: s0 the voice-attribute record, s1 the voice, s2 the colour intensity, s3 the
// base line; on into the first voice.
GAME_ROUTINE(kVoiceBars, 15)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(9);
        r[S0] = kVoiceBarsAttributes;
        r[S1] = 0;
        r[S2] = 128;
        r[S3] = kVoiceBarLine;
        FALL_THROUGH(kVoiceBarsVoice);
    ROUTINE_END
}

// One voice: its attributes read through the voice mask of its column, the level bar (red
// while the envelope is up, else a blue 6 x 8 box) and, with the envelope up, the two volume
// bars standing on line 165, each linked into the ordering table's second entry.
GAME_ROUTINE(kVoiceBarsVoice, 145, 0x80136B4C, 0x80136B74, 0x80136C04, not_taken(0x80136C18), 0x80136C40, 0x80136CC8,
             0x80136CF0)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = LOAD32(kVoiceBitTable + 4 * r[S1]);
        STORE32(r[S0] + 0, r[T0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kSpuVoiceReadback, 0x80136B4C);
    RESUME(0x80136B4C)
        BAR_HEADER(0, 0x80136B74);
    RESUME(0x80136B74)
        BAR_LEVEL(0, kVoiceAttrEnvelope);
        STORE16(r[T1] + 8, bar_column(r[S1]));
        RUN(1);
        STORE16(r[T1] + 12, 6);
        STORE16(r[T1] + 14, r[T2] + 8);
        STORE16(r[T1] + 10, r[S3]);
        RUN(3);
        STORE8(r[T1] + 4, r[T2] != 0 ? r[S2] : 0);
        STORE8(r[T1] + 5, 0);
        STORE8(r[T1] + 6, r[T2] != 0 ? 0 : r[S2]);
        BAR_LINK(0x80136C04);
    RESUME(0x80136C04)
        r[V0] = LOAD16U(r[S0] + kVoiceAttrEnvelope);
        RUN(4);
        JUMP_IF(bar_level(r[V0]) == 0, kVoiceBarsNext);
    NOT_TAKEN(0x80136C18)
        BAR_HEADER(1, 0x80136C40);
    RESUME(0x80136C40)
        BAR_LEVEL(1, kVoiceAttrVolumeLeft);
        STORE16(r[T1] + 8, bar_column(r[S1]));
        STORE8(r[T1] + 4, r[S2]);
        STORE8(r[T1] + 5, r[S2]);
        STORE8(r[T1] + 6, 0);
        VOLUME_BAR_SIZE();
        BAR_LINK(0x80136CC8);
    RESUME(0x80136CC8)
        BAR_HEADER(2, 0x80136CF0);
    RESUME(0x80136CF0)
        BAR_LEVEL(2, kVoiceAttrVolumeRight);
        STORE16(r[T1] + 8, bar_column(r[S1]) + 3);
        STORE8(r[T1] + 4, 0);
        STORE8(r[T1] + 5, r[S2]);
        STORE8(r[T1] + 6, r[S2]);
        VOLUME_BAR_SIZE();
        BAR_LINK(kVoiceBarsNext);
    ROUTINE_END
}

// The loop's test: the next voice while there is one.
GAME_ROUTINE(kVoiceBarsNext, 6)
{
    ROUTINE_BEGIN
        RUN(6);
        r[S1] += 1;
        JUMP_IF(static_cast<i32>(r[S1]) < static_cast<i32>(kVoiceBarVoices), kVoiceBarsVoice);
        FALL_THROUGH(kVoiceBarsDone);
    ROUTINE_END
}

GAME_ROUTINE(kVoiceBarsDone, 7)
{
    ROUTINE_BEGIN
        CLOSE_FRAME_SHORT(40, 4);
    ROUTINE_END
}

// ---- Sound test screen ----

// sound_test_screen: the frame-time display on and both numbers 0, then the frames; s0 the
// pressed word's address (the held word 4 bytes before it).
GAME_ROUTINE(kSoundTestScreen, 12)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = kPad1Pressed;
        r[V0] = 1;
        STORE8(kTimingMeterOn, r[V0]);
        STORE16(kSoundTestEffect, 0);
        STORE8(kSoundTestMusic, 0);
        RUN(3);
        FALL_THROUGH(kSoundTestFrame);
    ROUTINE_END
}

// A button newly pressed (the word at s0): a0 the value `load` reads, then the call; on at
// `next` either way (nine instructions over two blocks).
#define ON_PRESS_CALL(button, call_at, load, value, callee, next)                                          \
        r[V0] = LOAD16U(r[S0]);                                                                            \
        RUN(5);                                                                                            \
        GOTO_IF((r[V0] & (button)) == 0, next);                                                            \
    NOT_TAKEN(call_at)                                                                                     \
        RUN(1);                                                                                            \
        r[A0] = load(value);                                                                               \
        RUN(2);                                                                                            \
        CALL(callee, next);

// One frame's buttons: the numbers moved within their ranges (the effect's down and up by a
// press or every frame while held), then play and stop, then the title line.
GAME_ROUTINE(kSoundTestFrame, 107, not_taken(0x80136904), not_taken(0x8013691C), label(0x80136934),
             label(0x80136948), not_taken(0x80136958), not_taken(0x80136970), label(0x80136988), label(0x80136990),
             not_taken(0x801369A0), not_taken(0x801369B8), label(0x801369CC), not_taken(0x801369DC),
             not_taken(0x801369F4), label(0x801369FC), not_taken(0x80136A14), 0x80136A24, not_taken(0x80136A3C),
             0x80136A4C, not_taken(0x80136A64), 0x80136A74, not_taken(0x80136A8C), 0x80136A94)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16U(kSoundTestEffect);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x80136948);
    NOT_TAKEN(0x80136904)
        r[V0] = LOAD16U(r[S0]);
        RUN(5);
        GOTO_IF((r[V0] & kPadLeft) != 0, 0x80136934);
    NOT_TAKEN(0x8013691C)
        r[V0] = LOAD16U(r[S0] - 4);
        RUN(5);
        GOTO_IF((r[V0] & kTestEffectDownHeld) == 0, 0x80136948);
    LABEL(0x80136934)
        RUN(3);
        STORE16(kSoundTestEffect, r[V1] - 1);
        r[V1] = LOAD16U(kSoundTestEffect);
    LABEL(0x80136948)
        RUN(4);
        GOTO_IF(r[V1] == kSoundTestEffectLast, 0x80136990);
    NOT_TAKEN(0x80136958)
        r[V0] = LOAD16U(r[S0]);
        RUN(5);
        GOTO_IF((r[V0] & kPadRight) != 0, 0x80136988);
    NOT_TAKEN(0x80136970)
        r[V0] = LOAD16U(r[S0] - 4);
        RUN(5);
        GOTO_IF((r[V0] & kTestEffectUpHeld) == 0, 0x80136990);
    LABEL(0x80136988)
        RUN(1);
        STORE16(kSoundTestEffect, r[V1] + 1);
    LABEL(0x80136990)
        r[V1] = LOAD8U(kSoundTestMusic);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x801369CC);
    NOT_TAKEN(0x801369A0)
        r[V0] = LOAD16U(r[S0]);
        RUN(5);
        GOTO_IF((r[V0] & kPadUp) == 0, 0x801369CC);
    NOT_TAKEN(0x801369B8)
        RUN(3);
        STORE8(kSoundTestMusic, r[V1] - 1);
        r[V1] = LOAD8U(kSoundTestMusic);
    LABEL(0x801369CC)
        RUN(4);
        GOTO_IF(r[V1] == kSoundTestMusicLast, 0x801369FC);
    NOT_TAKEN(0x801369DC)
        r[V0] = LOAD16U(r[S0]);
        RUN(5);
        GOTO_IF((r[V0] & kPadDown) == 0, 0x801369FC);
    NOT_TAKEN(0x801369F4)
        RUN(1);
        STORE8(kSoundTestMusic, r[V1] + 1);
    LABEL(0x801369FC)
        ON_PRESS_CALL(kTestPlayEffect, 0x80136A14, LOAD16U, kSoundTestEffect, kSfxPlay, 0x80136A24)
    RESUME(0x80136A24)
        ON_PRESS_CALL(kTestPlayMusic, 0x80136A3C, LOAD8U, kSoundTestMusic, kBgmPlay, 0x80136A4C)
    RESUME(0x80136A4C)
        ON_PRESS_CALL(kTestStopEffect, 0x80136A64, LOAD16U, kSoundTestEffect, kSfxStop, 0x80136A74)
    // The music's stop is given no argument: a0 is whatever the last call left.
    RESUME(0x80136A74)
        r[V0] = LOAD16U(r[S0]);
        RUN(5);
        GOTO_IF((r[V0] & kTestStopMusic) == 0, 0x80136A94);
    NOT_TAKEN(0x80136A8C)
        RUN(2);
        CALL(kBgmStop, 0x80136A94);
    // The title passes no values: a1-a3 are what the calls before left.
    RESUME(0x80136A94)
        RUN(3);
        r[A0] = kSoundTestTitle;
        CALL(kGpuPrint, kSoundTestFrameEnd);
    ROUTINE_END
}

// The frame's lines (the effect with byte +0 of its entry in each definition table, the
// music), the voice bars and one frame's sleep; then the next frame.
GAME_ROUTINE(kSoundTestFrameEnd, 22, 0x80136ACC, 0x80136ADC, 0x80136AE4, 0x80136AEC)
{
    ROUTINE_BEGIN
        r[A1] = LOAD16U(kSoundTestEffect);
        RUN(3);
        r[A2] = LOAD8U(kSfxDefs + kSfxDefBytes * r[A1] + kSfxDefTag);
        RUN(2);
        r[A3] = LOAD8U(kSfxMusicDefs + kSfxDefBytes * r[A1] + kSfxDefTag);
        RUN(3);
        r[A0] = kSoundTestEffectLine;
        CALL(kGpuPrint, 0x80136ACC);
    RESUME(0x80136ACC)
        r[A1] = LOAD8U(kSoundTestMusic);
        RUN(3);
        r[A0] = kSoundTestMusicLine;
        CALL(kGpuPrint, 0x80136ADC);
    RESUME(0x80136ADC)
        RUN(2);
        CALL(kVoiceBars, 0x80136AE4);
    RESUME(0x80136AE4)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80136AEC);
    RESUME(0x80136AEC)
        RUN(3);
        JUMP(kSoundTestFrame);
    ROUTINE_END
}

