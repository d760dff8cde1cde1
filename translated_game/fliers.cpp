// The accelerating flier (second-pool kind 7), which speeds up to the right through walls and
// on a hit bursts into a kind-0 effect and four kind-24 shards 10 frames apart, and the lobbed
// flier (kind 8), which falls on an arc and breaks into five effects at its first map contact
// or hit. No routine of the game creates either; their creators set the position and state 0.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// A burst shard's coordinate: -16 to +15 pixels off, in 16 bits.
constexpr u32 displaced(u32 at, u32 random)
{
    return (at + (random & 31) - 16) & 0xFFFF;
}

} // namespace

// The set-up both fliers share up to their palette byte: state 1, layer, bank 41 and its slot,
// life, hit column 2, hit-tested, facing right.
#define FLIER_SET_UP_START()                                                                               \
    OPEN_FRAME(24, 1);                                                                                     \
    RUN(1);                                                                                                \
    r[S0] = r[A0];                                                                                         \
    RUN(1);                                                                                                \
    STORE8(r[S0] + kObjState, 1);                                                                          \
    RUN(1);                                                                                                \
    STORE8(r[S0] + kObjDrawLayer, kFlierLayer);                                                            \
    RUN(1);                                                                                                \
    STORE8(r[S0] + kObjAnimBank, kBank41);                                                                 \
    r[V0] = LOAD16U(kBank41Slot);                                                                          \
    STORE16(r[S0] + kObjVramSlot, r[V0]);                                                                  \
    RUN(1);                                                                                                \
    STORE8(r[S0] + kObjLife, kFlierLife);                                                                  \
    STORE8(r[S0] + kObjDamageClass, kFlierColumn);                                                         \
    STORE8(r[S0] + kObjHitLock, 0);                                                                        \
    RUN(1);                                                                                                \
    STORE8(r[S0] + kObjFlip, kFlipX);                                                                      \
    r[V0] = LOAD8U(kBank41Palette)

// Kind 7, state 0: the set-up, its sound, a kind-24 effect of variant 0 and the visibility.
GAME_ROUTINE(kAccelFlierSetUp, 49, 0x80118110, 0x80118144, 0x8011814C, 0x80118154)
{
    ROUTINE_BEGIN
        FLIER_SET_UP_START();
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAccelFlierAnim;
        CALL(kObjAnimSet, 0x80118110);
    RESUME(0x80118110)
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kAccelFlierHitbox);
        RUN(1);
        STORE32(r[S0] + kObjProbeBox, kAccelFlierProbeBox);
        RUN(1);
        STORE32(r[S0] + kObjVx, kAccelFlierVx);
        RUN(1);
        STORE32(r[S0] + kObjAx, kAccelFlierAx);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAccelFlierSfx;
        CALL(kSfxPlayPanned, 0x80118144);
    RESUME(0x80118144)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kFxKind24Spawn, 0x8011814C);
    RESUME(0x8011814C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80118154);
    RESUME(0x80118154)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 7, state 1: speeding up to the right with no map test; gone once not visible.
GAME_ROUTINE(kAccelFlierFlight, 22, 0x80118194, 0x8011819C, 0x801181A4, 0x801181AC, not_taken(0x801181B8),
             0x801181C0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjAnimStep, 0x80118194);
    RESUME(0x80118194)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveAccelX, 0x8011819C);
    RESUME(0x8011819C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFollowLayer0, 0x801181A4);
    RESUME(0x801181A4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x801181AC);
    RESUME(0x801181AC)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801181C0);
    NOT_TAKEN(0x801181B8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801181C0);
    RESUME(0x801181C0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 7, states 2-4: a kind-0 effect and, at once and then every 10 frames, a kind-24 shard of
// variant 1-4 displaced from the flier (x, y and variant from three random numbers, the
// position put back afterwards); gone with the fourth shard. No visibility test: it bursts to
// its end off screen too.
GAME_ROUTINE(kAccelFlierEnding, 58, not_taken(0x801181F8), 0x80118214, not_taken(0x80118228), 0x80118244,
             0x80118258, 0x8011826C, 0x8011827C, not_taken(0x80118298), 0x801182A0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118214);
    NOT_TAKEN(0x801181F8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kAccelBurstTimer, 1);
        RUN(1);
        STORE8(r[S0] + kAccelBurstLeft, kAccelBurstShards);
        RUN(2);
        r[A0] = r[S0];
        CALL(kFxSpawnAt, 0x80118214);
    RESUME(0x80118214)
        r[V0] = LOAD8U(r[S0] + kAccelBurstTimer);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kAccelBurstTimer, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801182A0);
    NOT_TAKEN(0x80118228)
        r[V0] = LOAD8U(r[S0] + kAccelBurstLeft);
        RUN(1);
        STORE8(r[S0] + kAccelBurstLeft, r[V0] - 1);
        r[S1] = LOAD16U(r[S0] + kObjXPixel);
        r[S2] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        CALL(kRngNext, 0x80118244);
    RESUME(0x80118244)
        RUN(2);
        STORE16(r[S0] + kObjXPixel, displaced(r[S1], r[V0]));
        RUN(2);
        CALL(kRngNext, 0x80118258);
    RESUME(0x80118258)
        RUN(2);
        STORE16(r[S0] + kObjYPixel, displaced(r[S2], r[V0]));
        RUN(2);
        CALL(kRngNext, 0x8011826C);
    RESUME(0x8011826C)
        RUN(2);
        r[A1] = (r[V0] & 3) + 1;
        RUN(2);
        r[A0] = r[S0];
        CALL(kFxKind24Spawn, 0x8011827C);
    RESUME(0x8011827C)
        STORE16(r[S0] + kObjXPixel, r[S1]);
        STORE16(r[S0] + kObjYPixel, r[S2]);
        RUN(1);
        STORE8(r[S0] + kAccelBurstTimer, kAccelBurstGap);
        r[V0] = LOAD8U(r[S0] + kAccelBurstLeft);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801182A0);
    NOT_TAKEN(0x80118298)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801182A0);
    RESUME(0x801182A0)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// Kind 8, state 0: the set-up with its arc's speeds and gravity, its sound and the visibility.
GAME_ROUTINE(kLobFlierSetUp, 50, 0x80118350, 0x80118390, 0x80118398)
{
    ROUTINE_BEGIN
        FLIER_SET_UP_START();
        STORE8(r[S0] + kObjPalette, r[V0] + kLobPaletteStep);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kLobFlierAnim;
        CALL(kObjAnimSet, 0x80118350);
    RESUME(0x80118350)
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kLobFlierHitbox);
        RUN(1);
        STORE32(r[S0] + kObjProbeBox, kLobFlierProbeBox);
        RUN(2);
        STORE32(r[S0] + kObjVx, kLobFlierVx);
        STORE32(r[S0] + kObjAx, 0);
        RUN(2);
        STORE32(r[S0] + kObjVy, kLobFlierVy);
        RUN(1);
        STORE32(r[S0] + kObjAy, kLobFlierAy);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kLobFlierSfx;
        CALL(kSfxPlayPanned, 0x80118390);
    RESUME(0x80118390)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80118398);
    RESUME(0x80118398)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 8, state 1: the arc under gravity with the map; any contact asks for the break-up
// (state 2, out of the hit tests); gone once not visible, contact or not.
GAME_ROUTINE(kLobFlierFlight, 31, 0x801183D8, 0x801183E0, 0x801183E8, 0x801183F0, not_taken(0x801183FC),
             label(0x8011840C), 0x80118414, not_taken(0x80118420), 0x80118428)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjAnimStep, 0x801183D8);
    RESUME(0x801183D8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveGravity, 0x801183E0);
    RESUME(0x801183E0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFollowLayer0, 0x801183E8);
    RESUME(0x801183E8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMapCollide, 0x801183F0);
    RESUME(0x801183F0)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011840C);
    NOT_TAKEN(0x801183FC)
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        RUN(1);
        STORE8(r[S0] + kObjHitLock, 1);
    LABEL(0x8011840C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80118414);
    RESUME(0x80118414)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118428);
    NOT_TAKEN(0x80118420)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80118428);
    RESUME(0x80118428)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 8, states 2-4: a kind-0 effect and four kind-24 shards of variant 7 numbered 0-3 (a
// shard the effect pool had no room for is skipped with its number), then gone.
GAME_ROUTINE(kLobFlierEnding, 26, 0x80118458, label(0x8011845C), 0x80118464, not_taken(0x8011846C),
             label(0x80118470), not_taken(0x8011847C), 0x80118484)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kFxSpawnAt, 0x80118458);
    RESUME(0x80118458)
        RUN(1);
        r[S1] = 0;
    LABEL(0x8011845C)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kLobShardVariant;
        CALL(kFxKind24Spawn, 0x80118464);
    RESUME(0x80118464)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80118470);
    NOT_TAKEN(0x8011846C)
        STORE8(r[V0] + kLobShardNumber, r[S1]);
    LABEL(0x80118470)
        RUN(3);
        r[S1] += 1;
        GOTO_IF(r[S1] < kLobShards, 0x8011845C);
    NOT_TAKEN(0x8011847C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80118484);
    RESUME(0x80118484)
        RUN(2);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
