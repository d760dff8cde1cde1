// The palette fade: the setters that pick the level of all three channels and which drawers
// use the faded palette, and the rebuild of the faded copy, which runs once a frame and only
// when a drawer uses it and something asked for it. A level is a channel offset of
// (level >> 2) - 32; every faded entry but the first of its palette has its mask bit set,
// and the first is left transparent whatever the source holds.
#include "runtime/kit/translated_kit.h"
#include "translated_game/screen_transition_addresses.h"

using namespace kit;
using namespace game;

namespace {

// One 5-bit channel moved by the offset and held to 0..31 (the sum compared as a signed byte).
constexpr u32 faded_channel(u32 value, i32 offset)
{
    const i32 v = static_cast<i8>(static_cast<u8>(static_cast<i32>(value) + offset));
    return v < 0 ? 0u : v >= 32 ? 31u : static_cast<u32>(v);
}

constexpr u16 faded_entry(u32 source, i32 red, i32 green, i32 blue)
{
    return static_cast<u16>(0x8000 | faded_channel(source & 31, red) | faded_channel(source >> 5 & 31, green) << 5 |
                            faded_channel(source >> 10 & 31, blue) << 10);
}

} // namespace

// palette_fade_apply: nothing unless a drawer uses the faded palette and a rebuild is due;
// then the offsets in t0-t2 and, entry by entry (t3 the index), the faded copy.
GAME_ROUTINE(kPaletteFadeApply, 94, not_taken(0x8010BA1C), not_taken(0x8010BA28), label(0x8010BA90),
             not_taken(0x8010BA9C), label(0x8010BAA4), label(0x8010BB68), label(0x8010BB80))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kFadeFlags);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010BB80);
    NOT_TAKEN(0x8010BA1C)
        r[V0] = LOAD8U(kPaletteDirty);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010BB80);
    NOT_TAKEN(0x8010BA28)
        STORE8(kPaletteDirty, 0);
        r[T0] = LOAD8U(kFadeLevels);
        r[T1] = LOAD8U(kFadeLevels + 1);
        r[T2] = LOAD8U(kFadeLevels + 2);
        RUN(22);
        r[T0] = (r[T0] >> 2) - 32;
        r[T1] = (r[T1] >> 2) - 32;
        r[T2] = (r[T2] >> 2) - 32;
        r[T3] = 0;
    LABEL(0x8010BA90)
        RUN(3);
        GOTO_IF((r[T3] & (kPaletteSize - 1)) != 0, 0x8010BAA4);
    NOT_TAKEN(0x8010BA9C)
        RUN(1);
        STORE16(kPaletteFaded + 2 * r[T3], 0);  // in the jump's delay slot: the source not read
        GOTO(0x8010BB68);
    LABEL(0x8010BAA4)
        r[V0] = LOAD16U(kPaletteSource + 2 * r[T3]);
        RUN(47);
        r[V0] = faded_entry(r[V0], static_cast<i32>(r[T0]), static_cast<i32>(r[T1]), static_cast<i32>(r[T2]));
        STORE16(kPaletteFaded + 2 * r[T3], r[V0]);
    LABEL(0x8010BB68)
        RUN(6);
        r[T3] += 1;
        GOTO_IF(r[T3] < kPaletteEntries, 0x8010BA90);
    LABEL(0x8010BB80)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// fade_set_all(a1 step): every drawer on the faded palette, then the level of the step.
GAME_ROUTINE(kFadeSetAll, 12, kFadeSetAllAfterLevel)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE8(kFadeFlags, kFadeAllDrawers);
        RUN(3);
        r[A0] = static_cast<u32>(static_cast<i32>(r[A1] << 24) >> 24);
        CALL(kFadeSetLevel, kFadeSetAllAfterLevel);
    RESUME(kFadeSetAllAfterLevel)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// fade_reset: no drawer on the faded palette, the levels neutral; a pending rebuild stays.
GAME_ROUTINE(kFadeReset, 11)
{
    ROUTINE_BEGIN
        RUN(4);
        STORE8(kFadeFlags, 0);
        RUN(2);
        STORE8(kFadeLevels, kFadeNeutral);
        STORE8(kFadeLevels + 1, kFadeNeutral);
        RUN(1);
        STORE8(kFadeLevels + 2, kFadeNeutral);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// fade_set_level(a0 step, its low byte signed): 128 for 0, 128 + 4n below, 128 + 4(n - 1)
// above, each kept to 8 bits, into the three level bytes; then a rebuild asked for.
GAME_ROUTINE(kFadeSetLevel, 23, not_taken(0x8010BBF8), label(0x8010BC00), not_taken(0x8010BC10),
             label(0x8010BC1C), label(0x8010BC28))
{
    ROUTINE_BEGIN
        RUN(5);
        r[A0] = static_cast<u32>(static_cast<i32>(r[A0] << 24) >> 24);
        GOTO_IF(r[A0] != 0, 0x8010BC00);
    NOT_TAKEN(0x8010BBF8)
        RUN(2);
        r[V0] = kFadeNeutral;
        GOTO(0x8010BC28);
    LABEL(0x8010BC00)
        RUN(4);
        GOTO_IF(static_cast<i32>(r[A0]) > 0, 0x8010BC1C);
    NOT_TAKEN(0x8010BC10)
        RUN(3);
        r[V0] = (4 * r[A0] - 128) & 0xFF;
        GOTO(0x8010BC28);
    LABEL(0x8010BC1C)
        RUN(3);
        r[V0] = (4 * (r[A0] - 1) - 128) & 0xFF;
    LABEL(0x8010BC28)
        STORE8(kFadeLevels, r[V0]);
        STORE8(kFadeLevels + 1, r[V0]);
        STORE8(kFadeLevels + 2, r[V0]);
        RUN(2);
        STORE8(kPaletteDirty, 1);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// The empty routine after the setters.
GAME_ROUTINE(kFadeIdle, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}
