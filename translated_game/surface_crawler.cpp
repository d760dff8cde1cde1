// The surface crawler (second-pool kind 4): a head thrown from the player's hand falls, lands
// and then steps 16 pixels every third frame round the outside of the map's solid tiles,
// snapped to tile centres, along floors, up and down walls; at every step it leaves a trail
// record of its own kind that plays its animation once and leaves a third-pool child. Heads
// count in `shot_live_count` [4]; trail records do not.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_addresses.h"
#include "translated_game/thrown_object_steps.h"
#include "translated_game/tile_map_addresses.h"
#include "translated_game/game_sound_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kSubFall = 0, kSubTrail = 1, kSubFloor = 2, kSubClimb = 3, kSubDescend = 4;
constexpr u8 kKindCrawler = 4;
constexpr u8 kHeadLayer = 7, kHeadPalette = 19, kHeadLife = 2, kHitColumn = 5;
constexpr u8 kAnimHead = 29, kAnimFloorTrail = 24, kAnimWallTrail = 26;
constexpr u32 kHeadGravity = 0x40000;
constexpr u32 kFallCap = 0u - 0x60000;
constexpr u8 kSfxThrow = 34, kSfxStep = 35;
constexpr u8 kChildExactVariant = 3;
constexpr u8 kStepFrames = 3;
// A tile ahead of or below the head stops it from 49 on; the wall beside it holds from 48.
constexpr u32 kBlockAhead = 49, kWallBeside = 48;
constexpr u32 kTile = 16;

// The step's direction: towards smaller x while the flip byte is 0, else towards larger x.
constexpr u32 step_of(u32 flip)
{
    return flip == 0 ? 0u - kTile : kTile;
}

// The centre of the 16-pixel tile a coordinate lies in, folded into 0-8191.
constexpr u32 tile_centre(u32 v)
{
    return (v & 0x1FF0) + 8;
}

} // namespace

#define CRAWLER_COUNT_DOWN() THROWN_COUNT_DOWN(kCrawlerCount)

// The crawler's per-frame routine: its state's routine, nothing else.
GAME_ROUTINE(kCrawlerFrame, 15, 0x80116BCC)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_DISPATCH(kObjState, kCrawlerStates, 0x80116BCC);
    RESUME(0x80116BCC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the common fields, then a head (placed at the player's hand, falling; released at
// once inside a wall) or a trail record (a random one of its two pictures and hitboxes, and a
// random flip), then the visibility step.
GAME_ROUTINE(kCrawlerSetUp, 110, not_taken(0x80116C3C), not_taken(0x80116C48), not_taken(0x80116C50), 0x80116C74,
             0x80116C7C, 0x80116C98, 0x80116CA0, 0x80116CA8, not_taken(0x80116CB0), 0x80116CB8, 0x80116CC0,
             0x80116CD4, label(0x80116CDC), 0x80116CEC, 0x80116D14, label(0x80116D1C), 0x80116D2C, 0x80116D5C, 0x80116D64)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(6);
        STORE8(r[S0] + kObjDrawLayer, kHeadLayer);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjAnimBank, kThrownBank);
        STORE8(r[S0] + kObjPalette, kHeadPalette);
        STORE8(r[S0] + kObjLife, kHeadLife);
        STORE8(r[S0] + kObjDamageClass, kHitColumn);
        r[V0] = LOAD16U(kBank9VramSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjGroundMode, 1);
        STORE8(r[S0] + kObjHitLock, 0);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 1, 0x80116CDC);
    NOT_TAKEN(0x80116C3C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] == 2, 0x80116D1C);
    NOT_TAKEN(0x80116C48)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        GOTO_IF(r[V0] != 0, 0x80116D5C);
    NOT_TAKEN(0x80116C50)
        // A head: falls from the player's hand.
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kCrawlerHeadBox);
        STORE8(r[S0] + kObjByte3, kSubFall);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kCrawlerHeadHitbox);
        THROWN_CALL(kObjAnimSet, kAnimHead, 0x80116C74);
    RESUME(0x80116C74)
        THROWN_CALL(kAttachToPlayerFrame, 0, 0x80116C7C);
    RESUME(0x80116C7C)
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kHeadGravity);
        RUN(2);
        r[A0] = kSfxThrow;
        CALL(kSfxPlay, 0x80116C98);
    RESUME(0x80116C98)
        THROWN_CALL(kObjMapCollide, 0, 0x80116CA0);
    RESUME(0x80116CA0)
        THROWN_CALL(kTileBoxTest, 0, 0x80116CA8);
    RESUME(0x80116CA8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80116D5C);
    NOT_TAKEN(0x80116CB0)
        // Inside a wall: its remains, the step sound where it is, and gone.
        THROWN_CALL(kObjSpawnChildExact, kChildExactVariant, 0x80116CB8);
    RESUME(0x80116CB8)
        THROWN_CALL(kSfxPlayPanned, kSfxStep, 0x80116CC0);
    RESUME(0x80116CC0)
        CRAWLER_COUNT_DOWN();
        THROWN_CALL(kObjFree, 0, 0x80116CD4);
    RESUME(0x80116CD4)
        RUN(2);
        GOTO(0x80116D5C);
    LABEL(0x80116CDC)
        // A trail record left on a floor: a random horizontal flip alone.
        RUN(1);
        STORE8(r[S0] + kObjByte3, kSubTrail);
        THROWN_CALL(kRngNext, 0, 0x80116CEC);
    RESUME(0x80116CEC)
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] & kFlipX);
        RUN(5);
        STORE32(r[S0] + kObjHitbox, kCrawlerFloorTrailHitboxes + 4 * (r[V0] & 1));
        THROWN_CALL(kObjAnimSet, kAnimFloorTrail + (r[V0] & 1), 0x80116D14);
    RESUME(0x80116D14)
        RUN(2);
        GOTO(0x80116D5C);
    LABEL(0x80116D1C)
        // A trail record left on a wall: its creator's flags and a random vertical flip.
        RUN(1);
        STORE8(r[S0] + kObjByte3, kSubTrail);
        THROWN_CALL(kRngNext, 0, 0x80116D2C);
    RESUME(0x80116D2C)
        RUN(5);
        STORE32(r[S0] + kObjHitbox, kCrawlerWallTrailHitboxes + 4 * (r[V0] & 1));
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE8(r[S0] + kObjFlip, r[V1] | (r[V0] & kFlipY));
        THROWN_CALL(kObjAnimSet, kAnimWallTrail + (r[V0] & 1), 0x80116D5C);
    RESUME(0x80116D5C)
        THROWN_CALL(kCrawlerVisibility, 0, 0x80116D64);
    RESUME(0x80116D64)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: the sub-state's routine.
GAME_ROUTINE(kCrawlerRun, 15, 0x80116DC0)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_DISPATCH(kObjByte3, kCrawlerSubStates, 0x80116DC0);
    RESUME(0x80116DC0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2 (a hit that leaves the struck object standing): an effect child at the hot spot, a
// third-pool child where it is, and gone; a head off the live count.
GAME_ROUTINE(kCrawlerEndTwo, 26, 0x80116DEC, 0x80116DF4, not_taken(0x80116E00), label(0x80116E0C), 0x80116E14)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjSpawnChild, 0, 0x80116DEC);
    RESUME(0x80116DEC)
        THROWN_CALL(kObjSpawnChildExact, kChildExactVariant, 0x80116DF4);
    RESUME(0x80116DF4)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80116E0C);
    NOT_TAKEN(0x80116E00)
        CRAWLER_COUNT_DOWN();
    LABEL(0x80116E0C)
        THROWN_CALL(kObjFree, 0, 0x80116E14);
    RESUME(0x80116E14)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: the third-pool child alone, and gone.
GAME_ROUTINE(kCrawlerEndOne, 23, 0x80116E54, not_taken(0x80116E60), label(0x80116E6C), 0x80116E74)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjSpawnChildExact, kChildExactVariant, 0x80116E54);
    RESUME(0x80116E54)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80116E6C);
    NOT_TAKEN(0x80116E60)
        CRAWLER_COUNT_DOWN();
    LABEL(0x80116E6C)
        THROWN_CALL(kObjFree, 0, 0x80116E74);
    RESUME(0x80116E74)
        RUN(4);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4 (the struck object's life ran out): an effect child, hit-testable again, and the
// sub-state run in this same frame.
GAME_ROUTINE(kCrawlerKill, 16, 0x80116EB0, 0x80116EC4)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjSpawnChild, 0, 0x80116EB0);
    RESUME(0x80116EB0)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjHitLock, 0);
        THROWN_CALL(kCrawlerRun, 0, 0x80116EC4);
    RESUME(0x80116EC4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 0: a head falls (at most 6 pixels a frame) until the map reports ground under it,
// then rests on the tile's centre with its landed box, hit-tested no more, to step from the
// next frame on.
GAME_ROUTINE(kCrawlerFall, 41, 0x80116EF0, 0x80116EF8, 0x80116F00, not_taken(0x80116F0C), label(0x80116F14),
             0x80116F1C, not_taken(0x80116F2C), 0x80116F58, 0x80116F60, 0x80116F68)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjAnimStep, 0, 0x80116EF0);
    RESUME(0x80116EF0)
        THROWN_CALL(kObjFollowLayer0, 0, 0x80116EF8);
    RESUME(0x80116EF8)
        THROWN_CALL(kObjMoveGravity, 0, 0x80116F00);
    RESUME(0x80116F00)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], kFallCap), 0x80116F14);
    NOT_TAKEN(0x80116F0C)
        RUN(1);
        STORE32(r[S0] + kObjVy, kFallCap);
    LABEL(0x80116F14)
        THROWN_CALL(kObjMapCollide, 0, 0x80116F1C);
    RESUME(0x80116F1C)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & 0x80) == 0, 0x80116F60);
    NOT_TAKEN(0x80116F2C)
        RUN(1);
        STORE8(r[S0] + kObjByte3, kSubFloor);
        RUN(1);
        STORE8(r[S0] + kCrawlerStepTimer, 1);
        STORE8(r[S0] + kObjHitLock, 1);
        STORE8(r[S0] + kObjGroundMode, 0);
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kCrawlerGroundBox);
        THROWN_CALL(kCrawlerSnap, 0, 0x80116F58);
    RESUME(0x80116F58)
        THROWN_CALL(kObjMapCollide, 0, 0x80116F60);
    RESUME(0x80116F60)
        THROWN_CALL(kCrawlerVisibility, 0, 0x80116F68);
    RESUME(0x80116F68)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: a trail record plays its animation to the end-marked frame, then leaves its
// third-pool child and goes (the live count is the heads' alone).
GAME_ROUTINE(kCrawlerTrail, 22, 0x80116F94, not_taken(0x80116FA0), 0x80116FA8, 0x80116FB0, label(0x80116FB8),
             0x80116FC0)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjAnimStep, 0, 0x80116F94);
    RESUME(0x80116F94)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x80116FB8);
    NOT_TAKEN(0x80116FA0)
        THROWN_CALL(kObjSpawnChildExact, kChildExactVariant, 0x80116FA8);
    RESUME(0x80116FA8)
        THROWN_CALL(kObjFree, 0, 0x80116FB0);
    RESUME(0x80116FB0)
        RUN(2);
        GOTO(0x80116FC0);
    LABEL(0x80116FB8)
        THROWN_CALL(kCrawlerVisibility, 0, 0x80116FC0);
    RESUME(0x80116FC0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The step frame the three moving sub-states share, up to their own move: the timer counted
// down (none left: to the on-screen test at `on_screen`), the step counted with the step sound
// on every odd count, a trail record with parameter `trail` at the head's place before it
// moves (`flip`, a macro's name, writes its flip byte, if any), and the timer set again (the block at `timer`).
// The block starts after the first: b36, b56, b64, b72 and b80 bytes on.
#define CRAWLER_STEP_FRAME(b36, b56, b64, b72, b80, timer, on_screen, trail, flip)                            \
    THROWN_OPEN();                                                                                            \
    r[V0] = LOAD8U(r[S0] + kCrawlerStepTimer);                                                                 \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kCrawlerStepTimer, r[V0] - 1);                                                              \
    RUN(2);                                                                                                    \
    GOTO_IF(((r[V0] - 1) & 0xFF) != 0, on_screen);                                                             \
    NOT_TAKEN(b36)                                                                                             \
    r[V0] = LOAD8U(r[S0] + kCrawlerSteps);                                                                     \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kCrawlerSteps, r[V0] + 1);                                                                  \
    RUN(2);                                                                                                    \
    GOTO_IF(((r[V0] + 1) & 1) == 0, b64);                                                                      \
    NOT_TAKEN(b56)                                                                                             \
    THROWN_CALL(kSfxPlayPanned, kSfxStep, b64);                                                               \
    RESUME(b64)                                                                                                \
    THROWN_CALL(kObjAllocP2, 0, b72);                                                                         \
    RESUME(b72)                                                                                                \
    RUN(2);                                                                                                    \
    GOTO_IF(r[V0] == 0, timer);                                                                                \
    NOT_TAKEN(b80)                                                                                             \
    RUN(3);                                                                                                    \
    STORE8(r[V0] + kObjInUse, 1);                                                                              \
    STORE8(r[V0] + kObjKind, kKindCrawler);                                                                    \
    STORE8(r[V0] + kObjParam, trail);                                                                          \
    STORE8(r[V0] + kObjHitLock, 1);                                                                            \
    r[V1] = LOAD32(r[S0] + kObjX);                                                                             \
    STORE32(r[V0] + kObjX, r[V1]);                                                                             \
    r[V1] = LOAD32(r[S0] + kObjY);                                                                             \
    STORE32(r[V0] + kObjY, r[V1]);                                                                             \
    flip()                                                                                                     \
    LABEL(timer)                                                                                               \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kCrawlerStepTimer, kStepFrames);

// The trail record's flip byte: left as it was (from a floor), the head's with the horizontal
// flag turned (going up a wall), the head's (going down one).
#define CRAWLER_FLIP_KEPT()
#define CRAWLER_FLIP_TURNED()                                                                                  \
    r[V1] = LOAD8U(r[S0] + kObjFlip);                                                                          \
    RUN(1);                                                                                                    \
    STORE8(r[V0] + kObjFlip, r[V1] ^ kFlipX);
#define CRAWLER_FLIP_COPIED()                                                                                  \
    r[V1] = LOAD8U(r[S0] + kObjFlip);                                                                          \
    STORE8(r[V0] + kObjFlip, r[V1]);

// The on-screen test at `at` that ends a moving head's frame (its blocks at `at8` and `at16`):
// off the widened window, gone.
#define CRAWLER_ON_SCREEN(at8, at16, out)                                                                      \
    THROWN_CALL(kObjOnScreen, 0, at8);                                                                        \
    RESUME(at8)                                                                                                \
    RUN(2);                                                                                                    \
    GOTO_IF(r[V0] != 0, out);                                                                                  \
    NOT_TAKEN(at16)                                                                                            \
    CRAWLER_COUNT_DOWN();                                                                                      \
    THROWN_CALL(kObjFree, 0, out);

// The x of the tile ahead (or, with `sign` -1, behind) of the head, into a0; y into a1.
#define CRAWLER_BESIDE(sign, dy)                                                                               \
    r[V0] = LOAD16S(r[S0] + kObjXPixel);                                                                       \
    r[V1] = LOAD16S(r[S0] + kObjYPixel);                                                                       \
    r[A2] = LOAD8U(r[S0] + kObjFlip);                                                                          \
    RUN(3);                                                                                                    \
    r[A0] = r[V0] + (sign) * step_of(r[A2]);                                                                   \
    r[A1] = r[V1] + (dy)

// Sub-state 2: along a floor; a tile of 49 or more ahead turns it up the wall without a move
// (and without the on-screen test); after a step with no ground under it, it goes down.
GAME_ROUTINE(kCrawlerFloor, 101, not_taken(0x80116FF8), not_taken(0x8011700C), 0x80117014, 0x8011701C,
             not_taken(0x80117024), label(0x80117050), 0x80117078, not_taken(0x80117084), 0x80117094,
             label(0x8011709C), 0x801170B8, not_taken(0x801170C4), 0x801170E0, 0x801170E8, not_taken(0x801170F0),
             0x80117104)
{
    ROUTINE_BEGIN
        CRAWLER_STEP_FRAME(0x80116FF8, 0x8011700C, 0x80117014, 0x8011701C, 0x80117024, 0x80117050, 0x801170E0, 1, CRAWLER_FLIP_KEPT)
        CRAWLER_BESIDE(1, 0);
        RUN(2);
        CALL(kMapTileAttr, 0x80117078);
    RESUME(0x80117078)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) < kBlockAhead, 0x8011709C);
    NOT_TAKEN(0x80117084)
        RUN(1);
        STORE8(r[S0] + kObjByte3, kSubClimb);
        THROWN_CALL(kCrawlerSnap, 0, 0x80117094);
    RESUME(0x80117094)
        RUN(2);
        GOTO(0x80117104);
    LABEL(0x8011709C)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V0] + step_of(r[V1]));
        THROWN_CALL(kObjMapCollide, 0, 0x801170B8);
    RESUME(0x801170B8)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(2);
        GOTO_IF((r[V0] & 0x80) != 0, 0x801170E0);
    NOT_TAKEN(0x801170C4)
        RUN(1);
        STORE8(r[S0] + kObjByte3, kSubDescend);
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + kTile);
        THROWN_CALL(kCrawlerSnap, 0, 0x801170E0);
    RESUME(0x801170E0)
        CRAWLER_ON_SCREEN(0x801170E8, 0x801170F0, 0x80117104)
    RESUME(0x80117104)
        RUN(20);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: up a wall; a tile of 49 or more above ends the head; where the wall beside it
// ends it steps over the edge on to the top.
GAME_ROUTINE(kCrawlerClimb, 96, not_taken(0x8011718C), not_taken(0x801171A0), 0x801171A8, 0x801171B0,
             not_taken(0x801171B8), label(0x801171F0), 0x80117210, not_taken(0x8011721C), 0x80117230,
             label(0x80117238), 0x80117258, not_taken(0x80117264), 0x80117288, 0x80117290, 0x80117298,
             not_taken(0x801172A0), 0x801172B4)
{
    ROUTINE_BEGIN
        CRAWLER_STEP_FRAME(0x8011718C, 0x801171A0, 0x801171A8, 0x801171B0, 0x801171B8, 0x801171F0, 0x80117290, 2,
                           CRAWLER_FLIP_TURNED)
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] - kTile);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        RUN(2);
        r[A1] = r[V0] - kTile;
        CALL(kMapTileAttr, 0x80117210);
    RESUME(0x80117210)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) < kBlockAhead, 0x80117238);
    NOT_TAKEN(0x8011721C)
        CRAWLER_COUNT_DOWN();
        THROWN_CALL(kObjFree, 0, 0x80117230);
    RESUME(0x80117230)
        RUN(2);
        GOTO(0x801172B4);
    LABEL(0x80117238)
        CRAWLER_BESIDE(1, 0);
        RUN(2);
        CALL(kMapTileAttr, 0x80117258);
    RESUME(0x80117258)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) >= kWallBeside, 0x80117290);
    NOT_TAKEN(0x80117264)
        RUN(1);
        STORE8(r[S0] + kObjByte3, kSubFloor);
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V0] + step_of(r[V1]));
        THROWN_CALL(kCrawlerSnap, 0, 0x80117288);
    RESUME(0x80117288)
        THROWN_CALL(kObjMapCollide, 0, 0x80117290);
    RESUME(0x80117290)
        CRAWLER_ON_SCREEN(0x80117298, 0x801172A0, 0x801172B4)
    RESUME(0x801172B4)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 4: down a wall; a tile of 49 or more below puts it on a floor (without the
// on-screen test); where the wall beside it ends the head is gone.
GAME_ROUTINE(kCrawlerDescend, 92, not_taken(0x8011730C), not_taken(0x80117320), 0x80117328, 0x80117330,
             not_taken(0x80117338), label(0x8011736C), 0x80117388, not_taken(0x80117394), 0x801173A4, 0x801173AC,
             label(0x801173B4), 0x801173D8, not_taken(0x801173E4), 0x801173F8, label(0x80117400), 0x80117408,
             not_taken(0x80117410), 0x80117424)
{
    ROUTINE_BEGIN
        CRAWLER_STEP_FRAME(0x8011730C, 0x80117320, 0x80117328, 0x80117330, 0x80117338, 0x8011736C, 0x80117400, 2,
                           CRAWLER_FLIP_COPIED)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(3);
        r[A1] = r[V1] + kTile;
        CALL(kMapTileAttr, 0x80117388);
    RESUME(0x80117388)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) < kBlockAhead, 0x801173B4);
    NOT_TAKEN(0x80117394)
        RUN(1);
        STORE8(r[S0] + kObjByte3, kSubFloor);
        THROWN_CALL(kCrawlerSnap, 0, 0x801173A4);
    RESUME(0x801173A4)
        THROWN_CALL(kObjMapCollide, 0, 0x801173AC);
    RESUME(0x801173AC)
        RUN(2);
        GOTO(0x80117424);
    LABEL(0x801173B4)
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + kTile);
        CRAWLER_BESIDE(-1, 0);
        CALL(kMapTileAttr, 0x801173D8);
    RESUME(0x801173D8)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) >= kWallBeside, 0x80117400);
    NOT_TAKEN(0x801173E4)
        CRAWLER_COUNT_DOWN();
        THROWN_CALL(kObjFree, 0, 0x801173F8);
    RESUME(0x801173F8)
        RUN(2);
        GOTO(0x80117424);
    LABEL(0x80117400)
        CRAWLER_ON_SCREEN(0x80117408, 0x80117410, 0x80117424)
    RESUME(0x80117424)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The visibility step the set-up and the falling and trail sub-states end with: nothing for a
// record already freed; off the visible window, gone (a head off the live count).
GAME_ROUTINE(kCrawlerVisibility, 31, not_taken(0x80117464), 0x8011747C, not_taken(0x80117488), not_taken(0x80117494),
             label(0x801174A0), 0x801174A8, label(0x801174CC))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801174CC);
    NOT_TAKEN(0x80117464)
        THROWN_OPEN();
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011747C);
    RESUME(0x8011747C)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801174A8);
    NOT_TAKEN(0x80117488)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801174A0);
    NOT_TAKEN(0x80117494)
        CRAWLER_COUNT_DOWN();
    LABEL(0x801174A0)
        THROWN_CALL(kObjFree, 0, 0x801174A8);
    RESUME(0x801174A8)
        RUN(4);
        CLOSE_FRAME(24, 1);
    LABEL(0x801174CC)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The record on the centre of its 16-pixel tile: the integer halves alone.
GAME_ROUTINE(kCrawlerSnap, 9)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kObjXPixel);
        RUN(2);
        STORE16(r[A0] + kObjXPixel, tile_centre(r[V0]));
        r[V0] = LOAD16U(r[A0] + kObjYPixel);
        RUN(3);
        STORE16(r[A0] + kObjYPixel, tile_centre(r[V0]));
        RETURN();
    ROUTINE_END
}
