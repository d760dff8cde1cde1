// The pickups' collection routines, one a variant (the pickup's states 1 to 7): each moves the
// pickup, lets a life or level pickup expire, and on the player's touch applies its effect,
// plays its sound and frees it without clearing its spawn entry, so that the stage does not
// make it again. The life pickups refill the life up to 40 (at 40, with the game's flag, a
// selection level instead), the level pickups the current selection level (or, with the other
// flag, the lowest available one) and are left lying when nothing takes them, one raises the
// lives up to 9, and two fill every available level (one the life too).
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kLifeSmall = 4, kLifeSmallMore = 6, kLifeLarge = 12, kLifeLargeMore = 18;
constexpr u32 kFirstEntry = kVariantRecordBytes, kEntriesEnd = kVariantRecordBytes * kSelectionEntries;

} // namespace

// The frame every collection routine opens (24 bytes, s0 then ra) and the fall step it calls
// first, the record kept in s0 from the call's delay slot.
#define COLLECT_OPEN_AND_FALL(ret)                                                                             \
    OPEN_FRAME(24, 1);                                                                                         \
    RUN(2);                                                                                                    \
    r[S0] = r[A0];                                                                                             \
    CALL(kPickupFallStep, ret)

// A call of `routine` on the pickup from a block of its own.
#define ON_PICKUP(routine, ret)                                                                                \
    r[A0] = r[S0];                                                                                             \
    CALL_AT(routine, ret)

// Every available entry from 1 to 9 filled to level 40 (a0 holds 40), its byte +2 cleared: the
// loop's head, fill and step, v1 the entry's offset.
#define FILL_LEVELS(head, fill, step)                                                                          \
    RESUME(head)                                                                                               \
        RUN(2);                                                                                                \
        r[V0] = LOAD8U(kVariantRecords + r[V1] + kVariantAvailable);                                           \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, step);                                                                             \
    RESUME(fill)                                                                                               \
        STORE8(kVariantRecords + r[V1] + kSelectionLevel, r[A0]);                                              \
        STORE8(kVariantRecords + r[V1] + kSelectionFraction, 0);                                               \
        RUN(4);                                                                                                \
    RESUME(step)                                                                                               \
        RUN(4);                                                                                                \
        r[V1] += kVariantRecordBytes;                                                                          \
        GOTO_IF(r[V1] < kEntriesEnd, head);

// ---- pickup_life_small (variant 0): 4 (or 6) life ----
GAME_ROUTINE(kPickupLifeSmall, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        FALL_THROUGH(kPickupLifeSmallBody);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLifeSmallBody, 17, 0x80128B20, 0x80128B28, 0x80128B30, 0x80128B38, 0x80128B4C, 0x80128B50)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        CALL(kPickupFallStep, 0x80128B20);
    RESUME(0x80128B20)
        ON_PICKUP(kPickupExpireStep, 0x80128B28)
        ON_PICKUP(kPickupTouchPlayer, 0x80128B30)
        RUN(2);
        JUMP_IF(r[V0] == 0, kPickupLifeSmallExit);
    RESUME(0x80128B38)
        RUN(1);
        r[V0] = LOAD8U(kBiggerRefills);
        RUN(3);
        r[A1] = kLifeSmall;
        GOTO_IF(r[V0] == 0, 0x80128B50);
    RESUME(0x80128B4C)
        RUN(1);
        r[A1] = kLifeSmallMore;
    RESUME(0x80128B50)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPickupRefillLife, kPickupLifeSmallFree);
    ROUTINE_END
}

// The refill call's delay-slot word entered on its own: the pickup into a0, on to its free.
GAME_ROUTINE(kPickupLifeSmallSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = r[S0];
        FALL_THROUGH(kPickupLifeSmallFree);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLifeSmallFree, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kPickupLifeSmallExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLifeSmallExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- pickup_life_large (variant 1): 12 (or 18) life ----
GAME_ROUTINE(kPickupLifeLarge, 9, 0x80128B88, 0x80128B90)
{
    ROUTINE_BEGIN
        COLLECT_OPEN_AND_FALL(0x80128B88);
    RESUME(0x80128B88)
        ON_PICKUP(kPickupExpireStep, 0x80128B90)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPickupTouchPlayer, kPickupLifeLargeTouched);
    ROUTINE_END
}

// The touch call's delay-slot word entered on its own.
GAME_ROUTINE(kPickupLifeLargeSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = r[S0];
        FALL_THROUGH(kPickupLifeLargeTouched);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLifeLargeTouched, 15, 0x80128BA0, 0x80128BB4, 0x80128BB8, 0x80128BC0, 0x80128BC8)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80128BC8);
    RESUME(0x80128BA0)
        RUN(1);
        r[V0] = LOAD8U(kBiggerRefills);
        RUN(3);
        r[A1] = kLifeLarge;
        GOTO_IF(r[V0] == 0, 0x80128BB8);
    RESUME(0x80128BB4)
        RUN(1);
        r[A1] = kLifeLargeMore;
    RESUME(0x80128BB8)
        ON_PICKUP(kPickupRefillLife, 0x80128BC0)
        ON_PICKUP(kObjFree, 0x80128BC8)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        FALL_THROUGH(kPickupLifeLargeExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLifeLargeExit, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The head of the routines with the expiry step: the frame and the fall, the expiry, the touch,
// and without a touch on to the exit.
#define EXPIRING_HEAD(at_expire, at_touch, at_test, exit)                                                      \
    COLLECT_OPEN_AND_FALL(at_expire);                                                                          \
    RESUME(at_expire)                                                                                          \
        ON_PICKUP(kPickupExpireStep, at_touch)                                                                 \
        ON_PICKUP(kPickupTouchPlayer, at_test)                                                                 \
        RUN(2);                                                                                                \
        JUMP_IF(r[V0] == 0, exit);

// ---- pickup_level_small (variant 2) and pickup_level_large (variant 3) ----
// A level pickup that `selection_refill` turns down stays where it is, with no sound.
GAME_ROUTINE(kPickupLevelSmall, 14, 0x80128BF0, 0x80128BF8, 0x80128C00, 0x80128C08)
{
    ROUTINE_BEGIN
        EXPIRING_HEAD(0x80128BF0, 0x80128BF8, 0x80128C00, kPickupLevelSmallExit)
    RESUME(0x80128C08)
        RUN(1);
        r[V0] = LOAD8U(kBiggerRefills);
        RUN(1);
        FALL_THROUGH(kPickupLevelSmallRefill);
    ROUTINE_END
}

// The refill, its sound and the free, from the amount flag in v0 (its test `lead` words).
#define LEVEL_REFILL(lead, small, more, sound, at_more, at_call, at_test, at_sound, at_free, exit)             \
    ROUTINE_BEGIN                                                                                              \
        RUN(lead);                                                                                             \
        r[A1] = (small);                                                                                       \
        GOTO_IF(r[V0] == 0, at_call);                                                                          \
    RESUME(at_more)                                                                                            \
        RUN(1);                                                                                                \
        r[A1] = (more);                                                                                        \
    RESUME(at_call)                                                                                            \
        CALL_AT(kSelectionRefill, at_test)                                                                     \
        RUN(2);                                                                                                \
        JUMP_IF(r[V0] == 0, exit);                                                                             \
    RESUME(at_sound)                                                                                           \
        r[A0] = (sound);                                                                                       \
        CALL_AT(kSfxPlay, at_free)                                                                             \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjFree, exit);                                                                                  \
    ROUTINE_END

GAME_ROUTINE(kPickupLevelSmallRefill, 11, 0x80128C1C, 0x80128C20, 0x80128C28, 0x80128C30, 0x80128C38)
{
    LEVEL_REFILL(2, kLifeSmall, kLifeSmallMore, kSfxLevelSmall, 0x80128C1C, 0x80128C20, 0x80128C28, 0x80128C30,
                 0x80128C38, kPickupLevelSmallExit)
}

GAME_ROUTINE(kPickupLevelSmallExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLevelLarge, 13, 0x80128C68, 0x80128C70, 0x80128C78, 0x80128C80)
{
    ROUTINE_BEGIN
        EXPIRING_HEAD(0x80128C68, 0x80128C70, 0x80128C78, kPickupLevelLargeExit)
    RESUME(0x80128C80)
        RUN(1);
        r[V0] = LOAD8U(kBiggerRefills);
        FALL_THROUGH(kPickupLevelLargeRefill);
    ROUTINE_END
}

// Its test one word longer than the small one's: the flag's load delay.
GAME_ROUTINE(kPickupLevelLargeRefill, 12, 0x80128C94, 0x80128C98, 0x80128CA0, 0x80128CA8, 0x80128CB0)
{
    LEVEL_REFILL(3, kLifeLarge, kLifeLargeMore, kSfxLevelLarge, 0x80128C94, 0x80128C98, 0x80128CA0, 0x80128CA8,
                 0x80128CB0, kPickupLevelLargeExit)
}

GAME_ROUTINE(kPickupLevelLargeExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- pickup_counter_up (variant 4): one more life, capped at 9; never expires ----
GAME_ROUTINE(kPickupCounterUp, 30, 0x80128CE0, 0x80128CE8, 0x80128CF0, 0x80128D1C, 0x80128D20, 0x80128D28,
             0x80128D30)
{
    ROUTINE_BEGIN
        COLLECT_OPEN_AND_FALL(0x80128CE0);
    RESUME(0x80128CE0)
        ON_PICKUP(kPickupTouchPlayer, 0x80128CE8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80128D30);
    RESUME(0x80128CF0)
        RUN(1);
        r[V0] = LOAD8U(kLivesByte);
        RUN(2);
        STORE8(kLivesByte, r[V0] + 1);
        r[V0] = LOAD8U(kLivesByte);
        RUN(5);
        r[V1] = kLivesMost;
        GOTO_IF(r[V0] <= kLivesMost, 0x80128D20);
    RESUME(0x80128D1C)
        STORE8(kLivesByte, r[V1]);
    RESUME(0x80128D20)
        r[A0] = kSfxLifeUp;
        CALL_AT(kSfxPlay, 0x80128D28)
        ON_PICKUP(kObjFree, 0x80128D30)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- pickup_levels_full (variant 5): every available level of entries 1-9 to 40 ----
GAME_ROUTINE(kPickupLevelsFull, 9, 0x80128D58, 0x80128D60)
{
    ROUTINE_BEGIN
        COLLECT_OPEN_AND_FALL(0x80128D58);
    RESUME(0x80128D58)
        ON_PICKUP(kPickupTouchPlayer, 0x80128D60)
        RUN(2);
        r[A0] = kLevelFull;
        JUMP_IF(r[V0] == 0, kPickupLevelsFullExit);
        FALL_THROUGH(kPickupLevelsFullLoop);
    ROUTINE_END
}

// The branch's delay-slot word entered on its own: 40 into a0 for the loop.
GAME_ROUTINE(kPickupLevelsFullSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = kLevelFull;
        FALL_THROUGH(kPickupLevelsFullLoop);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLevelsFullLoop, 21, 0x80128D6C, 0x80128D84, 0x80128D9C, 0x80128DAC, 0x80128DB4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = kFirstEntry;
    FILL_LEVELS(0x80128D6C, 0x80128D84, 0x80128D9C)
    RESUME(0x80128DAC)
        r[A0] = kSfxLevelsFull;
        CALL_AT(kSfxPlay, 0x80128DB4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kPickupLevelsFullExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupLevelsFullExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- pickup_all_full (variant 6): the life to 40, then the same fill ----
GAME_ROUTINE(kPickupAllFull, 38, 0x80128DE4, 0x80128DEC, 0x80128DF4, 0x80128E04, 0x80128E1C, 0x80128E34, 0x80128E44,
             0x80128E4C, 0x80128E54)
{
    ROUTINE_BEGIN
        COLLECT_OPEN_AND_FALL(0x80128DE4);
    RESUME(0x80128DE4)
        ON_PICKUP(kPickupTouchPlayer, 0x80128DEC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80128E54);
    RESUME(0x80128DF4)
        RUN(2);
        STORE8(kPlayerLife, kLifeFull);
        RUN(1);
        r[A0] = kLevelFull;
        r[V1] = kFirstEntry;
    FILL_LEVELS(0x80128E04, 0x80128E1C, 0x80128E34)
    RESUME(0x80128E44)
        r[A0] = kSfxLevelsFull;
        CALL_AT(kSfxPlay, 0x80128E4C)
        ON_PICKUP(kObjFree, 0x80128E54)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- pickup_refill_life: a1 the amount, kept in s0 ----
// Below 40 the life takes it (capped at 40) with the life sound; at 40 or more, with the game's
// flag, a selection level takes its low byte with the level sound; else only the life sound.
GAME_ROUTINE(kPickupRefillLife, 13, 0x80128FCC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A1];
        RUN(1);
        r[V0] = LOAD8U(kPlayerLife);
        RUN(4);
        JUMP_IF(r[V0] < static_cast<u32>(kLifeFull), kRefillLifeAdd);
    RESUME(0x80128FCC)
        RUN(1);
        r[V0] = LOAD8U(kFullLifeRefills);
        RUN(1);
        r[A1] = r[S0] & 0xFF;
        FALL_THROUGH(kRefillLifeFull);
    ROUTINE_END
}

GAME_ROUTINE(kRefillLifeFull, 8, not_taken(0x80128FE0), 0x80128FF0)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] == 0, kRefillLifeSound);
    NOT_TAKEN(0x80128FE0)
        RUN(4);
        CALL(kSelectionRefill, 0x80128FF0);
    RESUME(0x80128FF0)
        RUN(2);
        JUMP(kRefillLifeLevelSound);
    ROUTINE_END
}

// The life (in v0) plus the amount, stored, read back and capped at 40.
GAME_ROUTINE(kRefillLifeAdd, 8, 0x8012900C, not_taken(0x80129014))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kPlayerLife, r[V0] + r[S0]);
        r[V0] = LOAD8U(kPlayerLife);
        RUN(2);
    RESUME(0x8012900C)
        RUN(2);
        r[V1] = kLifeFull;
        JUMP_IF(r[V0] <= static_cast<u32>(kLifeFull), kRefillLifeSound);
    NOT_TAKEN(0x80129014)
        STORE8(kPlayerLife, r[V1]);
        FALL_THROUGH(kRefillLifeSound);
    ROUTINE_END
}

GAME_ROUTINE(kRefillLifeSound, 4, 0x80129020)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0] & 0xFF;
        CALL(kPickupSoundLife, 0x80129020);
    RESUME(0x80129020)
        RUN(2);
        JUMP(kRefillLifeExit);
    ROUTINE_END
}

GAME_ROUTINE(kRefillLifeLevelSound, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kPickupSoundLevel, kRefillLifeExit);
    ROUTINE_END
}

GAME_ROUTINE(kRefillLifeExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- selection_refill: a1 the amount; v0 1 when the pickup counts as taken ----
// A leaf with an 8-byte frame. Nothing with index 0 unless the any-entry flag is set; a level
// below 40 at the current index takes it; a full one wastes it, or with the flag the lowest
// available entry of 1-9 (ties to the lower index, none: entry 0) takes it. a2 the target.
GAME_ROUTINE(kSelectionRefill, 5)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 8;
        RUN(1);
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(1);
        r[V1] = LOAD8U(kRefillAnyEntry);
        FALL_THROUGH(kSelectionRefillTest);
    ROUTINE_END
}

GAME_ROUTINE(kSelectionRefillTest, 5, not_taken(0x80129068))
{
    ROUTINE_BEGIN
        RUN(4);
        r[V0] |= r[V1];
        JUMP_IF(r[V0] == 0, kSelectionRefillExit);
    NOT_TAKEN(0x80129068)
        RUN(1);
        FALL_THROUGH(kSelectionRefillTarget);
    ROUTINE_END
}

GAME_ROUTINE(kSelectionRefillTarget, 64, 0x80129098, 0x801290AC, 0x801290B8, 0x801290D4, not_taken(0x801290E8),
             0x801290F4, 0x801290FC, not_taken(0x80129104), 0x80129110, not_taken(0x8012912C), 0x8012914C, 0x80129168)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(4);
        r[A2] = kVariantRecords + kVariantRecordBytes * r[V0];
        r[V1] = LOAD8S(r[A2] + kSelectionLevel);
        RUN(4);
        GOTO_IF(signed_less(r[V1], kLevelFull), 0x80129110);
    RESUME(0x80129098)
        RUN(1);
        r[V0] = LOAD8U(kRefillAnyEntry);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012914C);
    RESUME(0x801290AC)
        RUN(3);
        r[T0] = kLevelFull;
        r[A2] = kVariantRecords;
        r[A0] = 1;
    RESUME(0x801290B8)
        RUN(3);
        r[A3] = kVariantRecords + kVariantRecordBytes * r[A0];
        r[V0] = LOAD8U(r[A3] + kVariantAvailable);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801290F4);
    RESUME(0x801290D4)
        r[V1] = LOAD8S(r[A3] + kSelectionLevel);
        RUN(4);
        GOTO_IF(!signed_less(r[V1], r[T0]), 0x801290F4);
    NOT_TAKEN(0x801290E8)
        RUN(3);
        r[T0] = r[V1];
        r[A2] = r[A3];
    RESUME(0x801290F4)
        RUN(2);
        r[A0] += 1;
        r[V0] = r[A0] < kSelectionEntries ? 1 : 0;
    RESUME(0x801290FC)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801290B8);
    NOT_TAKEN(0x80129104)
        r[V1] = LOAD8S(r[A2] + kSelectionLevel);
        RUN(2);
    // The add, a byte store read back signed; from 40 on the level is held at 40 and its byte +2
    // cleared.
    RESUME(0x80129110)
        RUN(2);
        STORE8(r[A2] + kSelectionLevel, r[V1] + r[A1]);
        r[V1] = LOAD8S(r[A2] + kSelectionLevel);
        RUN(3);
        GOTO_IF(signed_less(r[V1], kLevelFull), 0x80129168);
    NOT_TAKEN(0x8012912C)
        RUN(1);
        STORE8(r[A2] + kSelectionLevel, kLevelFull);
        STORE8(r[A2] + kSelectionFraction, 0);
        RUN(5);
        GOTO(0x80129168);
    // A full current entry without the flag: taken, nothing added.
    RESUME(0x8012914C)
        RUN(7);
    RESUME(0x80129168)
        RUN(1);
        r[V0] = 1;
        FALL_THROUGH(kSelectionRefillExit);
    ROUTINE_END
}

GAME_ROUTINE(kSelectionRefillExit, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// ---- The sounds by amount: 10 or less the small one, else the large one ----
// The frame's ra stored in the test's delay slot; the small way jumps to the shared call with
// its number set in that jump's delay slot.
#define SOUND_BY_AMOUNT(small, large, at_small, at_large, at_call, at_close)                                   \
    ROUTINE_BEGIN                                                                                              \
        RUN(1);                                                                                                \
        r[SP] -= 24;                                                                                           \
        RUN(3);                                                                                                \
        r[A0] &= 0xFF;                                                                                         \
        STORE32(r[SP] + 16, r[RA]);                                                                            \
        GOTO_IF(r[A0] > 10, at_large);                                                                         \
    RESUME(at_small)                                                                                           \
        RUN(2);                                                                                                \
        r[A0] = (small);                                                                                       \
        GOTO(at_call);                                                                                         \
    RESUME(at_large)                                                                                           \
        RUN(1);                                                                                                \
        r[A0] = (large);                                                                                       \
    RESUME(at_call)                                                                                            \
        CALL_AT(kSfxPlay, at_close)

GAME_ROUTINE(kPickupSoundLife, 14, 0x8012918C, 0x80129194, 0x80129198, 0x801291A0)
{
    SOUND_BY_AMOUNT(kSfxLifeSmall, kSfxLifeLarge, 0x8012918C, 0x80129194, 0x80129198, 0x801291A0)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

GAME_ROUTINE(kPickupSoundLevel, 12, 0x801291C4, 0x801291CC, 0x801291D0, 0x801291D8)
{
    SOUND_BY_AMOUNT(kSfxLevelSmall, kSfxLevelLarge, 0x801291C4, 0x801291CC, 0x801291D0, 0x801291D8)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(1);
        FALL_THROUGH(kPickupSoundLevelExit);
    ROUTINE_END
}

GAME_ROUTINE(kPickupSoundLevelExit, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
