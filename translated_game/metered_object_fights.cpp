// The metered object's fights and its fall: the first fight with its five-step attack cycle and
// three hitboxes, the destruction sequence with its sparks, flash and rise, the finale that
// brings it back with a refilled meter, the second fight in which it vanishes, reappears at one
// of eight spots, circles and casts, and the cast emitter's four patterns.
#include "runtime/kit/translated_kit.h"
#include "translated_game/metered_object_addresses.h"
#include "translated_game/metered_object_steps.h"

using namespace kit;
using namespace game;

namespace {

// The spark's offset on one axis from two draws: (a & 0x3F) + (b & 0x1F) - base, signed 16-bit.
constexpr u32 scatter_offset(u32 a, u32 b, u32 base)
{
    // The u32 subtraction wraps when the two draws sum to less than the base, and sext16 keeps the
    // result readable as a negative offset. Draws masking to 10 and 5 with base 52 give
    // 0xFFFFFFDB, which is -37. Adding two draws also makes middle offsets likelier than the ends
    // of the range.
    return sext16((a & 0x3F) + (b & 0x1F) - base);
}

} // namespace

// ---- First fight (state 3) ----

// Bob, cycle, then the three hitboxes: the body (blinking for 60 frames after a hit, defeated
// when its life runs out), the exposed part while the cycle is open, and the contact box.
GAME_ROUTINE(kMeteredFight, 122, 0x80126754, 0x8012675C, not_taken(0x8012679C), 0x801267D8, not_taken(0x801267E0),
             0x801267EC, label(0x801267F4), 0x801267FC, not_taken(0x80126808), 0x80126824, label(0x8012682C),
             not_taken(0x80126834), 0x8012683C, 0x80126894, 0x8012689C, label(0x801268A4), not_taken(0x801268B0),
             0x801268D4, label(0x801268E0), 0x801268F8, 0x80126900, 0x8012690C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(2);
        // S0 holds the object across all the calls below. S1 is kept for the object's true life
        // while another value sits in kObjLife, so nothing between a save and its restore may
        // reuse it.
        r[S0] = r[A0];
        CALL(kObjBobStep, 0x80126754);
    // The cycle runs before the hit tests. A part it opens in this run can be hit at once, while a
    // part shot down to 0 below is noticed by kCycleExposed only on the next run.
    RESUME(0x80126754)
        CALL_OBJ(kMeteredCycle, 0x8012675C);
    RESUME(0x8012675C)
        RUN(1);
        r[V0] = LOAD8U(kPlayerLife);
        RUN(2);
        // The lock is written afresh in each run: 1 once the player's life is 0, otherwise 0.
        STORE8(r[S0] + kObjHitLock, r[V0] == 0 ? 1 : 0);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kCycleDamageRow);
        RUN(2);
        // One object stands in for three targets by having its kObjHitbox pointer swapped before
        // each test. The damage class set just above serves both the body and the exposed part.
        STORE32(r[S0] + kObjHitbox, kMeteredHitboxBody);
        RUN(1);
        r[V0] = LOAD8U(kBasePalette);
        // The base palette is put back in every run, so the blink only has to write palette 0 on
        // its own frames and needs no clean-up when it ends.
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[V0] = LOAD8U(r[S0] + kMeteredBlink);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801267F4);
    NOT_TAKEN(0x8012679C)
        r[V0] = LOAD8U(r[S0] + kMeteredBlink);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kMeteredBlink, r[V0]);
        RUN(4);
        // The new count's low bit picks the look. After a hit sets 60, the next run stores 59 and
        // draws palette 0, the run after stores 58 and keeps the base palette, and so on down to
        // 0.
        STORE8_OR_RUN((r[V0] & 1) != 0, r[S0] + kObjPalette, 0);
        r[S1] = LOAD8U(r[S0] + kObjLife);
        RUN(2);
        STORE8(r[S0] + kObjLife, kMeteredBlinkLife);
        CALL_OBJ(kObjHitBySecondPool, 0x801267D8);
    RESUME(0x801267D8)
        RUN(2);
        // Only the low byte of the result counts. The code acts on 2 as a hit and, in the branch
        // without the blink, on 4 as the hit that ends the life.
        GOTO_IF((r[V0] & 0xFF) != 2, 0x801267EC);
    NOT_TAKEN(0x801267E0)
        CALL_OBJ_A1(kSfxPlayPanned, 79, 0x801267EC);
    RESUME(0x801267EC)
        RUN(1);
        STORE8(r[S0] + kObjLife, r[S1]);
        GOTO(0x801268A4);
    LABEL(0x801267F4)
        CALL_OBJ(kObjHitBySecondPool, 0x801267FC);
    RESUME(0x801267FC)
        RUN(3);
        r[V0] &= 0xFF;
        // V0 stays masked to a byte here because the comparison with 4 after the jump reads it
        // again without another load.
        GOTO_IF(r[V0] != 2, 0x8012682C);
    NOT_TAKEN(0x80126808)
        RUN(2);
        // Setting the count in the same run as the hit sends the next run into the blink branch,
        // so at most one hit on the body counts per blink.
        STORE8(r[S0] + kMeteredBlink, kFightBlinkFrames);
        STORE8(r[S0] + kObjPalette, 0);
        CALL_OBJ_A1(kSfxPlayPanned, 16, 0x80126824);
    RESUME(0x80126824)
        RUN(2);
        GOTO(0x801268A4);
    LABEL(0x8012682C)
        RUN(2);
        // The sound number is loaded ahead of the branch, and the call on the defeat path passes
        // only the object and relies on this A1. It is the same sound 16 that an ordinary hit
        // plays.
        r[A1] = 16;
        GOTO_IF(r[V0] != 4, 0x801268A4);
    NOT_TAKEN(0x80126834)
        CALL_OBJ(kSfxPlayPanned, 0x8012683C);
    RESUME(0x8012683C)
        RUN(2);
        STORE8(kPlayerByte115, 1);
        RUN(1);
        // State 4 hands the object to kMeteredWreck. The sub-state and both step bytes go back to
        // 0 with it, because the destruction table is entered by sub-state and kWreckRise uses
        // kObjByte3 as its own phase flag.
        STORE8(r[S0] + kObjState, 4);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjByte4, 0);
        RUN(1);
        r[V0] = LOAD8U(kBasePalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        // These three bytes and kPlayerByte115 stay at 1 through the destruction and most of the
        // finale; kFinaleAwaitMusic clears all four when the second fight starts.
        // kFollowerPermission is given back earlier, at the end of kWreckRise.
        STORE8(kPhaseSceneBytes + 0, 1);
        STORE8(kPhaseSceneBytes + 1, 1);
        STORE8(kPhaseSceneBytes + 2, 1);
        RUN(1);
        STORE8(kFollowerPermission, 255);
        CALL_OBJ_A1(kObjVisibleUpdateMargin, 48, 0x80126894);
    RESUME(0x80126894)
        RUN(2);
        CALL(kBgmStop, 0x8012689C);
    RESUME(0x8012689C)
        RUN(2);
        // Defeat leaves past the part and contact tests, so the object cannot hurt the player in
        // the run in which it falls. It has already made its own visibility update above.
        GOTO(0x8012690C);
    LABEL(0x801268A4)
        r[V0] = LOAD8U(r[S0] + kMeteredPart);
        RUN(2);
        // kMeteredPart is the exposed part's life, and nonzero also means "open". When it is 0 the
        // part's hitbox is not tested at all.
        GOTO_IF(r[V0] == 0, 0x801268E0);
    NOT_TAKEN(0x801268B0)
        r[S1] = LOAD8U(r[S0] + kObjLife);
        RUN(4);
        // The part borrows the object's life field: the body's life goes to S1, the part's own
        // goes into kObjLife, and the shot test then works on it like on any object.
        STORE32(r[S0] + kObjHitbox, kMeteredHitboxPart);
        STORE8(r[S0] + kObjLife, r[V0]);
        CALL_OBJ(kObjHitBySecondPool, 0x801268D4);
    RESUME(0x801268D4)
        r[V0] = LOAD8U(r[S0] + kObjLife);
        // What remains is copied back to the part before the body's life returns to kObjLife. In
        // the other order the part would receive the body's life.
        STORE8(r[S0] + kMeteredPart, r[V0]);
        STORE8(r[S0] + kObjLife, r[S1]);
    LABEL(0x801268E0)
        STORE8(r[S0] + kObjDamageClass, kContactDamageRow);
        RUN(2);
        // The contact box comes last and stays in kObjHitbox after the run. The shot test's result
        // is not read here, so blink and defeat follow from the body test alone; the player test
        // below then uses this same box and damage row.
        STORE32(r[S0] + kObjHitbox, kMeteredHitboxContact);
        CALL_OBJ(kObjHitBySecondPool, 0x801268F8);
    RESUME(0x801268F8)
        CALL_OBJ(kObjHitPlayer, 0x80126900);
    RESUME(0x80126900)
        CALL_OBJ_A1(kObjVisibleUpdateMargin, 48, 0x8012690C);
    RESUME(0x8012690C)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The attack cycle: the entry of the sub-state from the jump table (5 or more: the return).
// Wait, open (animation 20, then a kind-92 companion of parameter 5 and the part's life of 5),
// exposed until the countdown or the part's life runs out, recover, shut (animation 21), close.
GAME_ALIAS_BODY(kMeteredCycle, 109,
                (kCycleWait, kCycleOpen, kCycleExposed, kCycleRecover, kCycleShut, kCycleClose, kCycleReturn),
                not_taken(0x80126944), not_taken(0x80126974), 0x80126990, 0x801269A0, not_taken(0x801269AC),
                0x801269B8, not_taken(0x801269C0), 0x80126A04, not_taken(0x80126A18), not_taken(0x80126A2C),
                0x80126A4C, not_taken(0x80126A78), 0x80126A9C, 0x80126AAC, not_taken(0x80126AB8))
{
    ALIAS_BODY_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        // The bound guards the jump table, which is indexed by sub-state at four bytes an entry.
        // The stores below lead through 0, 1, 2, 3, 4 and back to 0.
        GOTO_IF(r[V0] >= 5, kCycleReturn);
    NOT_TAKEN(0x80126944)
        RUN(4);
        r[V0] = LOAD32(kMeteredCycleJumps + 4 * r[V0]);
        RUN(2);
        // The jump lands on one of the alias entries inside this same body. They share the frame
        // opened above, so each path has to end at kCycleReturn, where it is closed.
        JUMP(r[V0]);
    ALIAS_ENTRY(kCycleWait)
        COUNT_DOWN(kMeteredCountdown);
        RUN(2);
        GOTO_IF(r[V0] != 0, kCycleReturn);
    NOT_TAKEN(0x80126974)
        RUN(3);
        STORE8(r[S0] + kObjSubState, 1);
        CALL_OBJ_A1(kObjAnimSet, 20, 0x80126990);
    RESUME(0x80126990)
        RUN(2);
        GOTO(kCycleReturn);
    ALIAS_ENTRY(kCycleOpen)
        CALL_OBJ(kObjAnimStep, 0x801269A0);
    RESUME(0x801269A0)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        // Bit 15 of the frame word marks the end of an animation. The same test ends the other
        // animation waits in these routines.
        GOTO_IF((r[V0] & 0x8000) == 0, kCycleReturn);
    NOT_TAKEN(0x801269AC)
        RUN(1);
        CALL_OBJ(kObjAllocAfter, 0x801269B8);
    RESUME(0x801269B8)
        RUN(2);
        // With no free record the run ends before anything is written, so the sub-state stays at 1
        // and the opening is tried again on the next run. The part is therefore not exposed
        // without its companion.
        GOTO_IF(r[V0] == 0, kCycleReturn);
    NOT_TAKEN(0x801269C0)
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjParam, 5);
        // The link gives the companion a pointer back to this object. V0 is the new record up to
        // this point, and S0 remains the parent.
        STORE32(r[V0] + kCompanionLink, r[S0]);
        RUN(1);
        // kScenePhase follows the cycle: 1 when the part opens, 2 when its time runs out, 0 when
        // it shuts.
        STORE8(kScenePhase, 1);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, 180);
        STORE8(r[S0] + kMeteredPart, kCycleOpenLife);
        CALL_OBJ_A1(kSfxPlayPanned, 463, 0x80126A04);
    RESUME(0x80126A04)
        RUN(2);
        GOTO(kCycleReturn);
    ALIAS_ENTRY(kCycleExposed)
        r[V0] = LOAD8U(r[S0] + kMeteredPart);
        RUN(2);
        // A destroyed part goes straight to the shutting step. It skips phase 2, sound 464 and the
        // recovery wait, all of which belong to a part that outlasted its time.
        GOTO_IF(r[V0] == 0, kCycleShut);
    NOT_TAKEN(0x80126A18)
        COUNT_DOWN(kMeteredCountdown);
        RUN(2);
        GOTO_IF(r[V0] != 0, kCycleReturn);
    NOT_TAKEN(0x80126A2C)
        RUN(4);
        STORE8(kScenePhase, 2);
        CALL_OBJ_A1(kSfxPlayPanned, 464, 0x80126A4C);
    RESUME(0x80126A4C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        // Clearing the part's life is what closes the target: kMeteredFight tests it right after
        // this routine returns and skips the exposed hitbox in the same run.
        STORE8(r[S0] + kMeteredPart, 0);
        RUN(2);
        STORE8(r[S0] + kMeteredCountdown, kCycleRecoverFrames);
        GOTO(kCycleReturn);
    ALIAS_ENTRY(kCycleRecover)
        COUNT_DOWN(kMeteredCountdown);
        RUN(2);
        GOTO_IF(r[V0] != 0, kCycleReturn);
    NOT_TAKEN(0x80126A78)
        RUN(3);
    // Reached in two ways: by falling out of the recovery when its count ends, or by a jump from
    // the exposed step when the part is destroyed. It does its work in one run and moves on to
    // sub-state 4.
    ALIAS_ENTRY(kCycleShut)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 4);
        STORE8(kScenePhase, 0);
        CALL_OBJ_A1(kObjAnimSet, 21, 0x80126A9C);
    RESUME(0x80126A9C)
        RUN(2);
        GOTO(kCycleReturn);
    ALIAS_ENTRY(kCycleClose)
        CALL_OBJ(kObjAnimStep, 0x80126AAC);
    RESUME(0x80126AAC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF((r[V0] & 0x8000) == 0, kCycleReturn);
    NOT_TAKEN(0x80126AB8)
        STORE8(r[S0] + kObjSubState, 0);
        // The 0 left here is the value from which the waiting step's next COUNT_DOWN starts.
        STORE8(r[S0] + kMeteredCountdown, 0);
        RUN(1);
    ALIAS_ENTRY(kCycleReturn)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Destruction (state 4) ----

GAME_ROUTINE(kMeteredWreck, 21, 0x80126B0C, 0x80126B18)
{
    // The margin of 48 matches the one the first fight passes to kObjVisibleUpdateMargin. The
    // finale and the ordinary runs of the second fight use 40.
    STEP_AND_SHOW(kMeteredWreckTable, 0x80126B0C, 48, 0x80126B18)
}

// Sets the smoke count and moves to sub-state 1. It makes no calls, so it opens no frame and works
// from A0 directly. The size in the header counts each load or store as one and RUN for the rest:
// 1 + 1 + 2 + 1 makes 5.
GAME_ROUTINE(kWreckStart, 5)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kObjSubState, 1);
        RUN(2);
        STORE8(r[A0] + kMeteredCount, kSmokeFrames);
        RETURN();
    ROUTINE_END
}

// Sub-state 1: a spark and a burst every 16 frames for 120 frames; at the end 180 frames to
// count, the camera timer at 200 and a kind-92 companion of parameter 7 at the object's place.
GAME_ROUTINE(kWreckSmoke, 47, not_taken(0x80126B64), 0x80126B94, not_taken(0x80126B9C), label(0x80126BCC),
             not_taken(0x80126BD4), 0x80126BDC, 0x80126BE8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN(kMeteredCount);
        RUN(2);
        // The count runs from 119 down to 0. Zero takes the closing path instead of the effect
        // path, so the effects come on 112, 96, 80, 64, 48, 32 and 16, seven times in all.
        GOTO_IF(r[V0] != 0, 0x80126BCC);
    NOT_TAKEN(0x80126B64)
        RUN(1);
        // The move to the blast is stored before the allocation, so a missing companion costs only
        // its own effect and the sequence still goes on.
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, kBlastFrames);
        RUN(3);
        STORE16(kCameraTimer, 200);
        RUN(2);
        CALL_OBJ(kObjAllocAfter, 0x80126B94);
    RESUME(0x80126B94)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80126BE8);
    NOT_TAKEN(0x80126B9C)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 7);
        // Only the position is copied and no link is set, unlike the companion of the opening
        // part.
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        RUN(2);
        GOTO(0x80126BE8);
    LABEL(0x80126BCC)
        RUN(2);
        GOTO_IF((r[V0] & 15) != 0, 0x80126BE8);
    NOT_TAKEN(0x80126BD4)
        CALL_OBJ(kFxSpawnScatter, 0x80126BDC);
    RESUME(0x80126BDC)
        CALL_OBJ_A1(kFxBurstRandom, 0, 0x80126BE8);
    RESUME(0x80126BE8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2: a spark every 4 frames and a burst every 16 for 180 frames, the last frame
// included; then 13 frames of flashing with the fade switched on and sound 490.
GAME_ROUTINE(kWreckBlast, 37, not_taken(0x80126C20), 0x80126C30, not_taken(0x80126C3C), 0x80126C4C,
             not_taken(0x80126C58), 0x80126C74, 0x80126C7C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN(kMeteredCount);
        RUN(2);
        // Counts 179 to 0 give 45 sparks, on 176, 172 and so on down to 0. Every multiple of 16 is
        // also a multiple of 4, so the burst test can sit inside this branch; it passes 12 times.
        GOTO_IF((r[V0] & 3) != 0, 0x80126C4C);
    NOT_TAKEN(0x80126C20)
        RUN(2);
        CALL_OBJ(kFxSpawnScatter, 0x80126C30);
    RESUME(0x80126C30)
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        // The count is read from the object again because the spark call leaves its own value in
        // V0. The end test below reloads it for the same reason.
        GOTO_IF((r[V0] & 15) != 0, 0x80126C4C);
    NOT_TAKEN(0x80126C3C)
        RUN(1);
        CALL_OBJ_A1(kFxBurstRandom, 0, 0x80126C4C);
    RESUME(0x80126C4C)
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80126C7C);
    NOT_TAKEN(0x80126C58)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        RUN(1);
        // The count is handed over through the same byte in each sub-state, so the next length
        // must be stored here, after the last test of the old one.
        STORE8(r[S0] + kMeteredCount, kFlashFrames);
        RUN(3);
        r[A0] = 0;
        r[A1] = 0;
        CALL(kFadeSetAll, 0x80126C74);
    RESUME(0x80126C74)
        CALL_A0(kSfxPlay, 490, 0x80126C7C);
    RESUME(0x80126C7C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: the level 32 on the counts with bit 1 set, else 0; at the end a kind-92 copy of
// the object's look (parameter 8), then the object moved one layer up, 16 pixels up, three
// palettes on, rising at 4 pixels a frame with animation 50.
GAME_ROUTINE(kWreckFlash, 69, 0x80126CCC, not_taken(0x80126CD8), 0x80126CF0, not_taken(0x80126CF8), label(0x80126D44),
             0x80126D8C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        COUNT_DOWN(kMeteredCount);
        RUN(8);
        // With 13 frames the counts are 12 to 0. The level is 0 on 12, 32 on 11 and 10, 0 on 9 and
        // 8, and so on in pairs; 1 and 0 both give 0, so the flashing ends dark before the rise
        // begins.
        r[A0] = (r[V0] & 2) != 0 ? kFlashLevel : 0;
        CALL(kFadeSetLevel, 0x80126CCC);
    RESUME(0x80126CCC)
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80126D8C);
    NOT_TAKEN(0x80126CD8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 4);
        RUN(1);
        // kWreckRise raises this level step by step, so it needs its starting value before that
        // sub-state's first run.
        STORE8(r[S0] + kMeteredFade, kFadeFrom);
        CALL_OBJ(kObjAllocAfter, 0x80126CF0);
    RESUME(0x80126CF0)
        RUN(2);
        // Without a record there is no copy left behind, but the object itself still changes and
        // rises.
        GOTO_IF(r[V0] == 0, 0x80126D44);
    NOT_TAKEN(0x80126CF8)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 8);
        // The copy has to be taken before the changes below. It needs the old position, layer,
        // palette and frame, all of which the object is about to lose.
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjVramSlot);
        STORE16(r[V0] + kObjVramSlot, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjPalette);
        STORE8(r[V0] + kObjPalette, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjDrawLayer);
        STORE8(r[V0] + kObjDrawLayer, r[V1]);
        STORE8(r[V0] + kObjFlip, 0);
        r[V1] = LOAD16U(r[S0] + kObjFrame);
        STORE16(r[V0] + kObjFrame, r[V1]);
    LABEL(0x80126D44)
        RUN(5);
        // From here the object itself becomes the rising figure. Layer, height and palette are
        // changed relative to their present values, so this block may run only once; the sub-state
        // stored above sees to that.
        STORE32(r[S0] + kObjVy, kRiseVy);
        r[V0] = LOAD8U(r[S0] + kObjDrawLayer);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, r[V0] + 1);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] - 16);
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        // Defeat left the base palette here, so this gives base + 3, the same palette that
        // kMeteredWarpFight writes in each of its runs.
        STORE8(r[S0] + kObjPalette, r[V0] + 3);
        CALL_OBJ_A1(kObjAnimSet, 50, 0x80126D8C);
    RESUME(0x80126D8C)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 4: rising and animating; the level raised on every odd count up to 32, then 30
// frames of waiting, scene byte 0 cleared at their end.
GAME_ROUTINE(kWreckRise, 50, 0x80126DB8, 0x80126DC0, not_taken(0x80126DCC), not_taken(0x80126DE0), 0x80126E08,
             not_taken(0x80126E18), label(0x80126E30), not_taken(0x80126E44), label(0x80126E58))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80126DB8);
    RESUME(0x80126DB8)
        CALL_OBJ(kObjMoveY, 0x80126DC0);
    RESUME(0x80126DC0)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        // kObjByte3 splits the sub-state in two: 0 while the level climbs, 1 during the wait. The
        // object keeps animating and rising through both.
        GOTO_IF(r[V0] != 0, 0x80126E30);
    NOT_TAKEN(0x80126DCC)
        COUNT_UP(kMeteredCount);
        RUN(2);
        // The flash leaves the count at 0, so the first step up gives 1 and raises the level at
        // once. After that it rises on every second run.
        GOTO_IF((r[V0] & 1) == 0, 0x80126E58);
    NOT_TAKEN(0x80126DE0)
        COUNT_UP(kMeteredFade);
        RUN(7);
        r[A0] = r[V0];
        CALL(kFadeSetLevel, 0x80126E08);
    RESUME(0x80126E08)
        r[V0] = LOAD8U(r[S0] + kMeteredFade);
        RUN(3);
        // The stored level is compared again after the call, since V0 no longer holds it.
        GOTO_IF(r[V0] != kFadeTop, 0x80126E58);
    NOT_TAKEN(0x80126E18)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        // The same byte that counted upwards now counts down, which is why the phase flag has to
        // change in the same run.
        STORE8(r[S0] + kMeteredCount, kRiseWait);
        RUN(2);
        GOTO(0x80126E58);
    LABEL(0x80126E30)
        COUNT_DOWN(kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80126E58);
    NOT_TAKEN(0x80126E44)
        RUN(1);
        STORE8(kFollowerPermission, 0);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 5);
        // The step byte goes back to 0 so that the finale's later sub-states find their phase flag
        // clear. The count is 0 here too, and the fade-out depends on that.
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x80126E58)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 5: the level lowered every frame; at 0 state 5, the fade reset and music 65.
GAME_ROUTINE(kWreckFadeOut, 29, not_taken(0x80126E88), not_taken(0x80126E9C), 0x80126EB8, 0x80126EC0,
             label(0x80126EC8), 0x80126ED0)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        // The rise leaves this count at 0 and nothing here changes it, so the test lets every run
        // through and the level drops by one each time. A nonzero value with low bits set would
        // hold the fade still.
        GOTO_IF((r[V0] & 3) != 0, 0x80126ED0);
    NOT_TAKEN(0x80126E88)
        COUNT_DOWN(kMeteredFade);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80126EC8);
    NOT_TAKEN(0x80126E9C)
        RUN(1);
        // State 5 starts the finale at its sub-state 0, which waits for the music requested just
        // below. No movement is called in this sub-state, so the object hangs where the rise left
        // it until the finale places it anew.
        STORE8(r[S0] + kObjState, 5);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(4);
        CALL(kFadeReset, 0x80126EB8);
    RESUME(0x80126EB8)
        CALL_A0(kBgmRequest, 65, 0x80126EC0);
    RESUME(0x80126EC0)
        RUN(2);
        GOTO(0x80126ED0);
    LABEL(0x80126EC8)
        RUN(2);
        // The level just counted down is passed on directly; V0 still holds it because no call
        // comes between.
        r[A0] = r[V0];
        CALL(kFadeSetLevel, 0x80126ED0);
    RESUME(0x80126ED0)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// A spark of effect kind 0 at a random offset: x from -52 to 42, y from -66 to 28.
GAME_ROUTINE(kFxSpawnScatter, 33, 0x80128088, 0x80128090, 0x801280A4, 0x801280AC, 0x801280D4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S0] = r[A0];
        CALL(kRngNext, 0x80128088);
    RESUME(0x80128088)
        RUN(2);
        // Each draw returns in V0, so the earlier one must be moved to a saved register before the
        // next call. The first two draws make x and the last two y; changing the order would
        // change which random numbers each axis gets.
        r[S1] = r[V0];
        CALL(kRngNext, 0x80128090);
    RESUME(0x80128090)
        RUN(3);
        r[S1] = scatter_offset(r[S1], r[V0], 52);
        RUN(2);
        CALL(kRngNext, 0x801280A4);
    RESUME(0x801280A4)
        RUN(2);
        r[S2] = r[V0];
        CALL(kRngNext, 0x801280AC);
    RESUME(0x801280AC)
        RUN(8);
        // With base 66 against 52 for x, the spread has the same width of 94 but lies further up:
        // both draws at their top give 63 + 31 - 66 = 28.
        r[A2] = scatter_offset(r[S2], r[V0], 66);
        r[A1] = r[S1];
        r[A0] = r[S0];
        RUN(2);
        CALL(kFxSpawnOffset, 0x801280D4);
    RESUME(0x801280D4)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// ---- Finale (state 5) ----

GAME_ROUTINE(kMeteredFinale, 21, 0x80126F14, 0x80126F20)
{
    // The finale's sub-states run from placing the object through the pose and the filling of its
    // life to the wait for the second fight's music.
    STEP_AND_SHOW(kMeteredFinaleTable, 0x80126F14, 40, 0x80126F20)
}

// Sub-state 0: once the music has loaded, placed at the camera origin + (160, 64) on layer 6 with
// an empty life and the finale's hitbox, animation 55, a companion (54), sound 478, and the
// player held where it stands.
GAME_ROUTINE(kFinaleStart, 42, not_taken(0x80126F54), 0x80126F98, 0x80126FA4, 0x80126FB0, 0x80126FC8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        // While the music is still loading nothing is written, so the sub-state stays at 0 and the
        // test repeats on the next run.
        GOTO_IF(r[V0] != 0, 0x80126FC8);
    NOT_TAKEN(0x80126F54)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kFinaleLayer);
        r[V0] = LOAD16U(kCameraX);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + 160);
        // The empty life is the starting point for kFinaleFillLife, which raises it to its full
        // value in view of the player.
        STORE8(r[S0] + kObjLife, 0);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kMeteredHitboxFinale);
        r[V0] = LOAD16U(kCameraY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + 64);
        CALL_OBJ_A1(kObjAnimSet, 55, 0x80126F98);
    RESUME(0x80126F98)
        CALL_OBJ_A1(kMeteredCompanionSpawn, kCompanionReappear, 0x80126FA4);
    RESUME(0x80126FA4)
        CALL_OBJ_A1(kSfxPlayPanned, 478, 0x80126FB0);
    RESUME(0x80126FB0)
        RUN(2);
        // The player's own x and facing are passed back as the target, which is why the player
        // does not walk anywhere. The hold lasts until kPlayerRelease in kFinaleAwaitMusic.
        r[A0] = (LOAD16S(kPlayerXPixelNow));
        r[A1] = LOAD8U(kPlayerFlipByte);
        RUN(2);
        CALL(kPlayerForceState, 0x80126FC8);
    RESUME(0x80126FC8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: the appearing animation to its end; then 90 runs to count and animation 50.
GAME_ROUTINE(kFinaleAppear, 21, 0x80126FF0, not_taken(0x80126FFC), 0x8012701C)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80126FF0);
    RESUME(0x80126FF0)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x8012701C);
    NOT_TAKEN(0x80126FFC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        // The pose takes this byte as its phase flag and the count as its wait, so both are set in
        // the run that hands over to it.
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, kFinaleWait);
        CALL_OBJ_A1(kObjAnimSet, 50, 0x8012701C);
    RESUME(0x8012701C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2: a still frame for 90 runs, then the pose animation 75 with sound 393; at its
// end frame on into the pose's end.
GAME_ROUTINE(kFinalePose, 32, not_taken(0x8012704C), not_taken(0x80127064), 0x8012707C, 0x80127088,
             label(0x80127090), 0x80127098, not_taken(0x801270A4))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        // Flag 0 means the still wait and 1 the running pose. The animation is stepped only in the
        // second phase, so the frame set by animation 50 stands still for the wait.
        GOTO_IF(r[V0] != 0, 0x80127090);
    NOT_TAKEN(0x8012704C)
        COUNT_DOWN(kMeteredCount);
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        // The exit is a routine of its own that closes the frame opened here, which is why this is
        // a JUMP and not a GOTO within the body.
        JUMP_IF(r[V0] != 0, kFinalePoseReturn);
    NOT_TAKEN(0x80127064)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        CALL_OBJ_A1(kObjAnimSet, 75, 0x8012707C);
    RESUME(0x8012707C)
        CALL_OBJ_A1(kSfxPlayPanned, 393, 0x80127088);
    RESUME(0x80127088)
        RUN(2);
        JUMP(kFinalePoseReturn);
    LABEL(0x80127090)
        CALL_OBJ(kObjAnimStep, 0x80127098);
    RESUME(0x80127098)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        JUMP_IF((r[V0] & 0x8000) == 0, kFinalePoseReturn);
    NOT_TAKEN(0x801270A4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        RUN(1);
        // This argument is for the sound call in kFinalePoseEnd, so A0 must not be touched between
        // here and there.
        r[A0] = 318;
        FALL_THROUGH(kFinalePoseEnd);
    ROUTINE_END
}

// The pose's end: sound 318 at the centre pan, then animation 50, returning into the pose's
// return.
GAME_ROUTINE(kFinalePoseEnd, 5, 0x801270B8)
{
    // Entered with the pose's frame still open, the object in S0 and the sound number in A0. The
    // animation call at the end names kFinalePoseReturn as its return address, so control comes
    // back there and not here.
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kObjByte3, 0);
        CALL(kSfxPlay, 0x801270B8);
    RESUME(0x801270B8)
        CALL_OBJ_A1(kObjAnimSet, 50, kFinalePoseReturn);
    ROUTINE_END
}

// The pose's common exit, reached by its early jumps and as the return address of the call in
// kFinalePoseEnd. It closes the frame that kFinalePose opened, so it cannot be entered without
// one.
GAME_ROUTINE(kFinalePoseReturn, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: the life raised every second run until it reads 40; then 90 runs to count.
GAME_ROUTINE(kFinaleFillLife, 29, 0x801270EC, not_taken(0x80127104), not_taken(0x80127120), label(0x80127138))
{
    // The last argument is the wait handed to the next sub-state, the same kFinaleWait that
    // precedes the pose. The object goes on animating while its life fills.
    FILL_LIFE(kObjAnimStep, 0x801270EC, 0x80127104, 0x80127120, 0x80127138, kFinaleWait)
}

// Sub-state 4: animating; 90 runs, then music 66; once it has loaded, state 6 with the second
// fight's bytes and the status bytes cleared, and the player released.
GAME_ROUTINE(kFinaleAwaitMusic, 47, 0x80127160, not_taken(0x8012716C), not_taken(0x80127184), 0x8012719C,
             label(0x801271A4), not_taken(0x801271B4), 0x801271F4)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127160);
    RESUME(0x80127160)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        // Flag 0 counts the wait down and requests the music; flag 1 polls for it. The run that
        // makes the request leaves at once, so the first poll comes one run later.
        GOTO_IF(r[V0] != 0, 0x801271A4);
    NOT_TAKEN(0x8012716C)
        COUNT_DOWN(kMeteredCount);
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801271F4);
    NOT_TAKEN(0x80127184)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        CALL_A0(kBgmRequest, 66, 0x8012719C);
    RESUME(0x8012719C)
        RUN(2);
        GOTO(0x801271F4);
    LABEL(0x801271A4)
        RUN(1);
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801271F4);
    NOT_TAKEN(0x801271B4)
        RUN(3);
        STORE8(r[S0] + kObjState, 6);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        // Blink and intangibility start clear, so no leftover from the first fight carries over
        // into the second.
        STORE8(r[S0] + kMeteredBlink, 0);
        STORE8(r[S0] + kMeteredGhost, 0);
        RUN(1);
        // This undoes what the first defeat set: the three scene bytes and kPlayerByte115. It is
        // done only once the music is ready, together with the change of state and the player's
        // release.
        STORE8(kPhaseSceneBytes + 0, 0);
        STORE8(kPhaseSceneBytes + 1, 0);
        STORE8(kPhaseSceneBytes + 2, 0);
        RUN(1);
        STORE8(kPlayerByte115, 0);
        CALL_OBJ(kPlayerRelease, 0x801271F4);
    RESUME(0x801271F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Second fight (state 6) ----

// The sub-state's handler, then (unless intangible) the shot test, blinking for 240 runs after a
// hit, defeated when the life runs out, and the player hit test; the shot test ignores the
// object outside its own run.
GAME_ROUTINE(kMeteredWarpFight, 108, 0x80127240, not_taken(0x80127278), not_taken(0x80127284), 0x801272C4,
             label(0x801272CC), 0x801272D4, not_taken(0x801272E0), label(0x801272F0), not_taken(0x801272FC),
             0x80127368, 0x80127370, 0x8012737C, label(0x80127384), 0x8012738C, 0x801273A0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(5);
        // The sub-state is used as a table index as it stands, so it has to be one the table
        // holds. The handlers below store only 0 to 4. A0 still holds the object from entry, and
        // that is how the handler receives it.
        r[V0] = LOAD32(kMeteredWarpTable + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x80127240);
    RESUME(0x80127240)
        RUN(1);
        r[V0] = LOAD8U(kPlayerLife);
        RUN(2);
        // The handler has run by now, so the tests below already see the position and
        // intangibility it set in this same run.
        STORE8(r[S0] + kObjHitLock, r[V0] == 0 ? 1 : 0);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kWarpDamageRow);
        RUN(1);
        r[V0] = LOAD8U(kBasePalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 3);
        r[V0] = LOAD8U(r[S0] + kMeteredGhost);
        RUN(2);
        // An intangible object skips the shot test, the player test and the blink countdown as
        // well. A blink cut short by vanishing therefore keeps its remaining count until
        // kWarpReappear clears it.
        GOTO_IF(r[V0] != 0, 0x8012738C);
    NOT_TAKEN(0x80127278)
        r[V0] = LOAD8U(r[S0] + kMeteredBlink);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801272CC);
    NOT_TAKEN(0x80127284)
        RUN(7);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kMeteredBlink, r[V0]);
        RUN(2);
        STORE8_OR_RUN((r[V0] & 1) != 0, r[S0] + kObjPalette, 0);
        r[S1] = LOAD8U(r[S0] + kObjLife);
        RUN(1);
        STORE8(r[S0] + kObjLife, kMeteredBlinkLife);
        CALL_OBJ(kObjHitBySecondPool, 0x801272C4);
    RESUME(0x801272C4)
        RUN(1);
        STORE8(r[S0] + kObjLife, r[S1]);
        GOTO(0x80127384);
    LABEL(0x801272CC)
        CALL_OBJ(kObjHitBySecondPool, 0x801272D4);
    RESUME(0x801272D4)
        RUN(3);
        r[V0] &= 0xFF;
        GOTO_IF(r[V0] != 2, 0x801272F0);
    NOT_TAKEN(0x801272E0)
        RUN(1);
        // The blink also steers the handlers: kWarpCircle reads it on the next run and stops
        // circling at once.
        STORE8(r[S0] + kMeteredBlink, kWarpBlinkFrames);
        RUN(1);
        STORE8(r[S0] + kObjPalette, 0);
        GOTO(0x80127384);
    LABEL(0x801272F0)
        RUN(3);
        GOTO_IF(r[V0] != 4, 0x80127384);
    NOT_TAKEN(0x801272FC)
        RUN(4);
        STORE8(kPlayerByte115, 1);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjByte4, 0);
        RUN(1);
        r[V0] = LOAD8U(kBasePalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 3);
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        // The state is raised by one, from 6 to 7, where the first defeat stores its new state
        // outright. The sub-state and step bytes were cleared above, so the next state starts from
        // its beginning.
        STORE8(r[S0] + kObjState, r[V0] + 1);
        RUN(2);
        STORE8(kPhaseSceneBytes + 0, 1);
        STORE8(kPhaseSceneBytes + 1, 1);
        STORE8(kPhaseSceneBytes + 2, 1);
        STORE8(kPlayerByte130, 1);
        STORE8(kPlayerByte125, 1);
        RUN(1);
        STORE8(kFollowerPermission, 255);
        CALL_OBJ_A1(kObjVisibleUpdateMargin, 48, 0x80127368);
    RESUME(0x80127368)
        CALL_A0(kBgmRequest, 67, 0x80127370);
    RESUME(0x80127370)
        RUN(3);
        // Unlike in the finale's start, a fixed place and facing are given here, not the player's
        // present ones.
        r[A0] = kMeteredDefeatWalkX;
        r[A1] = kMeteredWalkFacing;
        CALL(kPlayerForceState, 0x8012737C);
    RESUME(0x8012737C)
        RUN(2);
        // The defeat path goes straight to the frame's end. It has made its own visibility update
        // with margin 48 and must not run the player test.
        GOTO(0x801273A0);
    LABEL(0x80127384)
        CALL_OBJ(kObjHitPlayer, 0x8012738C);
    RESUME(0x8012738C)
        RUN(1);
        // The lock is closed after the object's own tests and opened again near the top of the
        // next run, as long as the player has life left.
        STORE8(r[S0] + kObjHitLock, 1);
        CALL_OBJ_A1(kObjVisibleUpdateMargin, 40, 0x801273A0);
    RESUME(0x801273A0)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Sub-state 0: intangible, animation 52 with a companion (51) and sound 481, played to its end;
// then 90 runs to wait.
GAME_ROUTINE(kWarpVanish, 33, not_taken(0x801273D4), 0x801273E8, 0x801273F4, 0x80127400, 0x80127408,
             not_taken(0x80127414), label(0x80127428))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        // The set-up happens once, on the first run, and then falls into the animation step, so
        // animation 52 already advances in the run that sets it.
        GOTO_IF(r[V0] != 0, 0x80127400);
    NOT_TAKEN(0x801273D4)
        STORE8(r[S0] + kObjByte3, 1);
        // The handler runs before the fight's tests, so the object can neither be hit nor hurt the
        // player from this very run on. kWarpSettle takes the flag back.
        STORE8(r[S0] + kMeteredGhost, 1);
        CALL_OBJ_A1(kObjAnimSet, 52, 0x801273E8);
    RESUME(0x801273E8)
        CALL_OBJ_A1(kMeteredCompanionSpawn, kCompanionVanish, 0x801273F4);
    RESUME(0x801273F4)
        CALL_OBJ_A1(kSfxPlayPanned, 481, 0x80127400);
    RESUME(0x80127400)
        CALL_OBJ(kObjAnimStep, 0x80127408);
    RESUME(0x80127408)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        // Until bit 15 shows up only the animation advances. The step flag stays at 1, which keeps
        // the companion and the sound from being started again.
        GOTO_IF((r[V0] & 0x8000) == 0, 0x80127428);
    NOT_TAKEN(0x80127414)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, kWarpReappearWait);
    LABEL(0x80127428)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: after 90 runs, animation 55, a companion (54) and sound 478 at one of eight spots
// the two draws choose (x first), facing the player; the upper row casts patterns 2 and 3, the
// lower 0 and 1.
GAME_ROUTINE(kWarpReappear, 61, not_taken(0x80127464), 0x80127484, 0x80127490, 0x8012749C, 0x801274A4, 0x801274CC,
             0x80127500, label(0x80127518))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        COUNT_DOWN(kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80127518);
    NOT_TAKEN(0x80127464)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        // Needed because the blink stands still while the object is intangible. A hit during
        // circling leaves 179 of its 240 when the object vanishes after casting, and that
        // remainder would end the next circling on its first run.
        STORE8(r[S0] + kMeteredBlink, 0);
        RUN(2);
        CALL_OBJ_A1(kObjAnimSet, 55, 0x80127484);
    RESUME(0x80127484)
        CALL_OBJ_A1(kMeteredCompanionSpawn, kCompanionReappear, 0x80127490);
    RESUME(0x80127490)
        CALL_OBJ_A1(kSfxPlayPanned, 478, 0x8012749C);
    RESUME(0x8012749C)
        RUN(2);
        CALL(kRngNext, 0x801274A4);
    RESUME(0x801274A4)
        RUN(1);
        r[V1] = LOAD16U(kCameraX);
        RUN(5);
        // The low two bits choose 40, 120, 200 or 280 pixels from the camera's left edge. A draw
        // of 6 masks to 2 and gives 200.
        STORE16(r[S0] + kObjXPixel, r[V1] + 40 + 80 * (r[V0] & 3));
        RUN(2);
        CALL(kRngNext, 0x801274CC);
    RESUME(0x801274CC)
        RUN(1);
        // The row bit is kept in S1 because it is used twice, for the height now and for the
        // pattern after the facing call.
        r[S1] = r[V0] & 1;
        RUN(1);
        r[V1] = LOAD16U(kCameraY);
        RUN(7);
        // Bit 0 gives 70 and bit 1 gives 120 below the camera's origin. The position has to be
        // stored before kObjFacePlayer, so that the facing fits the new spot.
        STORE16(r[S0] + kObjYPixel, r[V1] + 70 + 50 * r[S1]);
        CALL_OBJ(kObjFacePlayer, 0x80127500);
    RESUME(0x80127500)
        RUN(5);
        // In this fight the byte that held the part's life holds the cast pattern. It stores the
        // even base here, and kWarpCircle adds the drawn low bit: 2 becomes 2 or 3, 0 becomes 0 or
        // 1.
        STORE8(r[S0] + kMeteredPart, r[S1] == 0 ? 2 : 0);
    LABEL(0x80127518)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Sub-state 2: animation 55 to its end; then 120 runs of circling, tangible, animation 50.
GAME_ROUTINE(kWarpSettle, 22, 0x80127544, not_taken(0x80127550), 0x80127574)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127544);
    RESUME(0x80127544)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x80127574);
    NOT_TAKEN(0x80127550)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        RUN(1);
        STORE8(r[S0] + kMeteredCount, kWarpCircleRuns);
        // The direction starts at 0 each time, so the path depends only on the spot and the
        // facing, not on the last round.
        STORE8(r[S0] + kMeteredCircle, 0);
        STORE8(r[S0] + kMeteredGhost, 0);
        CALL_OBJ_A1(kObjAnimSet, 50, 0x80127574);
    RESUME(0x80127574)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: circles 4 steps a run the way it faces, for 120 runs or until a hit blinks; then
// 60 runs of casting with the pattern's second bit drawn.
GAME_ROUTINE(kWarpCircle, 47, 0x8012759C, not_taken(0x801275C4), 0x801275D4, label(0x801275F0), 0x80127628,
             0x80127630)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8012759C);
    RESUME(0x8012759C)
        COUNT_DOWN(kMeteredCount);
        r[V1] = LOAD8U(r[S0] + kMeteredBlink);
        RUN(2);
        // A blink forces the count to 0 even though it was just lowered, so the branch below ends
        // the circling in this run. Without a blink the lowered count stands.
        STORE8_OR_RUN(r[V1] != 0, r[S0] + kMeteredCount, 0);
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801275F0);
    NOT_TAKEN(0x801275C4)
        STORE8(r[S0] + kObjSubState, 4);
        STORE8(r[S0] + kMeteredCount, kWarpCastRuns);
        RUN(2);
        CALL(kRngNext, 0x801275D4);
    RESUME(0x801275D4)
        STORE8(r[S0] + kMeteredCountdown, 0);
        r[V1] = LOAD8U(r[S0] + kMeteredPart);
        RUN(2);
        // The draw is still in V0, since the lines between use only V1. kMeteredCountdown was
        // cleared above because pattern 0 reads it as the number of casts still to drop.
        STORE8(r[S0] + kMeteredPart, r[V1] + (r[V0] & 1));
        RUN(2);
        GOTO(0x80127630);
    LABEL(0x801275F0)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD8U(r[S0] + kMeteredCircle);
        RUN(4);
        // The direction is a byte and wraps after 64 steps of 4. Facing one way it goes 0, 4, 8;
        // the other way 0, 252, 248. The last of the 120 runs only hands over, so 119 steps are
        // made and the first way ends on 476 - 256 = 220.
        r[A2] = (r[V0] != 0 ? r[V1] + 4 : r[V1] - 4) & 0xFF;
        STORE8(r[S0] + kMeteredCircle, r[A2]);
        RUN(7);
        r[A0] = r[S0];
        r[A1] = kWarpSpeed;
        // The velocity is set anew from the direction in each run, and kObjMove then applies it;
        // turning it a little every time is what bends the path into a circle.
        CALL(kObjSetVelocityDir, 0x80127628);
    RESUME(0x80127628)
        CALL_OBJ(kObjMove, 0x80127630);
    RESUME(0x80127630)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 4: 60 runs of the cast emitter, then back to vanishing.
GAME_ROUTINE(kWarpCast, 20, 0x80127658, 0x8012766C, not_taken(0x80127678), label(0x80127680))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127658);
    // The count is lowered before the emitter reads it, so the emitter sees 59 down to 0. Its
    // trigger values 55, 50 and 30 thus fall on the 5th, 10th and 30th run.
    RESUME(0x80127658)
        COUNT_DOWN(kMeteredCount);
        CALL_OBJ(kCastEmit, 0x8012766C);
    RESUME(0x8012766C)
        r[V0] = LOAD8U(r[S0] + kMeteredCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80127680);
    NOT_TAKEN(0x80127678)
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
    LABEL(0x80127680)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A kind-92 companion of variant 9 after the parent, with the caller's parameter in +4, on the
// parent's layer and linked to it.
GAME_ROUTINE(kMeteredCompanionSpawn, 28, 0x8012818C, not_taken(0x80128194), label(0x801281C8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        // The caller's parameter arrives in A1 and has to outlast the allocation call, so it moves
        // to S1.
        r[S1] = r[A1];
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAllocAfter, 0x8012818C);
    RESUME(0x8012818C)
        RUN(2);
        // A full pool simply means no companion. The callers do not look at the result and go on
        // with their own step.
        GOTO_IF(r[V0] == 0, 0x801281C8);
    NOT_TAKEN(0x80128194)
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, kCompanionVariant);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        // The record starts at sub-state 1 with step byte 4, so it does not begin from the zero
        // steps.
        STORE8(r[V0] + kObjSubState, 1);
        RUN(1);
        STORE8(r[V0] + kObjByte3, 4);
        STORE8(r[V0] + kObjByte4, r[S1]);
        STORE32(r[V0] + kCompanionLink, r[S0]);
        r[V1] = LOAD8U(r[S0] + kObjDrawLayer);
        STORE8(r[V0] + kObjDrawLayer, r[V1]);
    LABEL(0x801281C8)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// ---- Cast emitter ----

// A pattern's loop head: a main-pool record after the parent (s1), back at `ret`; none: on at
// `skip`; else from `taken` on it is in use and of kind 92 (s2 and s3). Six instructions.
#define CAST_TAKEN(ret, skip, taken)                                                                       \
    RUN(2);                                                                                                \
    r[A0] = r[S1];                                                                                         \
    CALL(kObjAllocAfter, ret);                                                                             \
    RESUME(ret)                                                                                            \
        RUN(2);                                                                                            \
        JUMP_IF(r[V0] == 0, skip);                                                                         \
    NOT_TAKEN(taken)                                                                                       \
        STORE8(r[V0] + kObjInUse, r[S2]);                                                                  \
        STORE8(r[V0] + kObjKind, r[S3])
// One guest routine split at its entries: the parent in s1, the index in s0, a pattern's constants in s2-s4
// (in use 1, kind 92, pattern 1's shared +3 or pattern 3's variant 11).

// The registers saved, the pattern chosen; pattern 0 sets its count on 50 and drops a cast 16
// pixels above the parent on the runs that are multiples of 16 while the count lasts.
GAME_ROUTINE(kCastEmit, 57, not_taken(0x80128258), not_taken(0x80128264), not_taken(0x80128270), not_taken(0x80128278),
             not_taken(0x80128288), label(0x80128290), not_taken(0x8012829C), not_taken(0x801282AC), 0x801282CC,
             not_taken(0x801282D4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 5);
        RUN(1);
        // The five registers saved here serve all the routines up to kCastExit, which jump to one
        // another without opening frames of their own. Every path has to leave through kCastExit,
        // which restores them.
        r[S1] = r[A0];
        r[V0] = LOAD8U(r[S1] + kMeteredPart);
        RUN(3);
        // Patterns 1 to 3 branch off one after another and 0 stays in this routine. Any value
        // above 3 emits nothing.
        JUMP_IF(r[V0] == 1, kCastP1Start);
    NOT_TAKEN(0x80128258)
        RUN(3);
        JUMP_IF(r[V0] == 2, kCastP2Start);
    NOT_TAKEN(0x80128264)
        RUN(3);
        JUMP_IF(r[V0] == 3, kCastP3Start);
    NOT_TAKEN(0x80128270)
        RUN(2);
        JUMP_IF(r[V0] != 0, kCastExit);
    NOT_TAKEN(0x80128278)
        r[V0] = LOAD8U(r[S1] + kMeteredCount);
        RUN(3);
        GOTO_IF(r[V0] != 50, 0x80128290);
    NOT_TAKEN(0x80128288)
        RUN(1);
        // Two casts are owed from here on. They normally fall on counts 48 and 32, the next
        // multiples of 16 after 50.
        STORE8(r[S1] + kMeteredCountdown, 2);
    LABEL(0x80128290)
        r[V0] = LOAD8U(r[S1] + kMeteredCountdown);
        RUN(2);
        JUMP_IF(r[V0] == 0, kCastExit);
    NOT_TAKEN(0x8012829C)
        r[V0] = LOAD8U(r[S1] + kMeteredCount);
        RUN(3);
        JUMP_IF((r[V0] & 15) != 0, kCastExit);
    NOT_TAKEN(0x801282AC)
        RUN(6);
        RUN(2);
        r[A0] = r[S1];
        CALL(kObjAllocAfter, 0x801282CC);
    RESUME(0x801282CC)
        RUN(2);
        // A failed allocation leaves the number owed unchanged, so the cast is tried again on the
        // next multiple of 16: a miss on 48 still allows 32 and 16.
        JUMP_IF(r[V0] == 0, kCastExit);
    NOT_TAKEN(0x801282D4)
        RUN(3);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kCompanionKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 2);
        r[V1] = LOAD16U(r[S1] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S1] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1] - 16);
        // This load overwrites the record pointer in V0, so all writes to the new cast must come
        // before it. kCastP0Count expects the number owed in V0.
        r[V0] = LOAD8U(r[S1] + kMeteredCountdown);
        FALL_THROUGH(kCastP0Count);
    ROUTINE_END
}

// Takes one off the number of casts owed. It is reached only after a cast was really placed, with
// the old number in V0 and the parent in S1.
GAME_ROUTINE(kCastP0Count, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S1] + kMeteredCountdown, r[V0] - 1);
        RUN(2);
        JUMP(kCastExit);
    ROUTINE_END
}

// Pattern 1 on 55: one draw for the shared +3 (20-35), then sound 479.
GAME_ROUTINE(kCastP1Start, 9, not_taken(0x8012832C), 0x80128334)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S1] + kMeteredCount);
        RUN(3);
        // The count passes 55 once per casting phase, so this equality lets the whole pattern go
        // out in a single run.
        JUMP_IF(r[V0] != 55, kCastExit);
    NOT_TAKEN(0x8012832C)
        RUN(2);
        r[S0] = 0;
        CALL(kRngNext, 0x80128334);
    RESUME(0x80128334)
        RUN(3);
        // One draw serves all eight casts, which is why it is made before the loop and kept in S4.
        // A draw of 0x3A masks to 10 and gives 30.
        r[S4] = (r[V0] & 15) + 20;
        r[A1] = kCastSfx;
        FALL_THROUGH(kCastP1Sound);
    ROUTINE_END
}

// Plays the cast sound with the number already in A1 and the parent as its source, then starts
// loading the constants that the loop keeps in saved registers.
GAME_ROUTINE(kCastP1Sound, 3, 0x80128348)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S1];
        CALL(kSfxPlayPanned, 0x80128348);
    RESUME(0x80128348)
        RUN(1);
        r[S2] = 1;
        FALL_THROUGH(kCastP1Kind);
    ROUTINE_END
}

// Loads the kind that CAST_TAKEN stores from S3. It lies outside the loop, since the value
// survives the allocation calls.
GAME_ROUTINE(kCastP1Kind, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S3] = kCompanionKind;
        FALL_THROUGH(kCastP1Alloc);
    ROUTINE_END
}

// Pattern 1's loop head: a cast of variant 12 at the parent's x, or on to the index step.
GAME_ROUTINE(kCastP1Alloc, 12, 0x80128358, not_taken(0x80128360))
{
    ROUTINE_BEGIN
        CAST_TAKEN(0x80128358, kCastP1Next, 0x80128360);
        RUN(1);
        STORE8(r[V0] + kObjParam, 12);
        r[V1] = LOAD16U(r[S1] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S1] + kObjYPixel);
        RUN(1);
        FALL_THROUGH(kCastP1Place);
    ROUTINE_END
}

// Finishes one cast of pattern 1: its index 0 to 7, the shared drawn value and the parent's own
// height. It expects the record in V0 and that height in V1.
GAME_ROUTINE(kCastP1Place, 3)
{
    ROUTINE_BEGIN
        STORE8(r[V0] + kObjByte4, r[S0]);
        STORE8(r[V0] + kObjByte3, r[S4]);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        FALL_THROUGH(kCastP1Next);
    ROUTINE_END
}

// Steps the index and repeats until eight have been tried. A failed allocation also lands here, so
// it costs only its own index and the remaining ones are still attempted.
GAME_ROUTINE(kCastP1Next, 7, not_taken(0x80128398))
{
    ROUTINE_BEGIN
        RUN(1);
        r[S0] += 1;
        RUN(2);
        JUMP_IF((r[S0] & 0xFF) < 8, kCastP1Alloc);
    NOT_TAKEN(0x80128398)
        RUN(4);
        JUMP(kCastExit);
    ROUTINE_END
}

// Pattern 2 on 30: sound 479, returning into its set-up.
GAME_ROUTINE(kCastP2Start, 6, not_taken(0x801283B8))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S1] + kMeteredCount);
        RUN(3);
        JUMP_IF(r[V0] != 30, kCastExit);
    NOT_TAKEN(0x801283B8)
        RUN(2);
        r[A0] = r[S1];
        r[A1] = kCastSfx;
        // The return address is the entry of kCastP2Init, so the sound call comes back in the next
        // routine and nothing after this line runs here.
        CALL(kSfxPlayPanned, kCastP2Init);
    ROUTINE_END
}

// Sets the index and the two constants for the loop. It is entered by the return from the sound
// call, so it relies on S1 still holding the parent.
GAME_ROUTINE(kCastP2Init, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[S0] = 0;
        r[S2] = 1;
        r[S3] = kCompanionKind;
        FALL_THROUGH(kCastP2Alloc);
    ROUTINE_END
}

// Pattern 2's loop head: a cast of variant 10 at the parent's x with its index.
GAME_ROUTINE(kCastP2Alloc, 13, 0x801283D4, not_taken(0x801283DC))
{
    ROUTINE_BEGIN
        CAST_TAKEN(0x801283D4, kCastP2Step, 0x801283DC);
        RUN(1);
        STORE8(r[V0] + kObjParam, 10);
        r[V1] = LOAD16U(r[S1] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        STORE8(r[V0] + kObjByte4, r[S0]);
        r[V1] = LOAD16U(r[S1] + kObjYPixel);
        RUN(1);
        FALL_THROUGH(kCastP2Place);
    ROUTINE_END
}

// Places the cast 32 pixels above the parent, where pattern 0 uses 16 and patterns 1 and 3 use the
// parent's own height. It expects V0 as the record and V1 as the parent's y.
GAME_ROUTINE(kCastP2Place, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1] - 32);
        FALL_THROUGH(kCastP2Step);
    ROUTINE_END
}

// Raises the index. It is the target when no record was free, so a missed cast leaves a gap in the
// indices and does not shift the later ones.
GAME_ROUTINE(kCastP2Step, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S0] += 1;
        FALL_THROUGH(kCastP2Next);
    ROUTINE_END
}

// Repeats for indices 0 to 3, then leaves. Only the low byte of the index is compared.
GAME_ROUTINE(kCastP2Next, 6, not_taken(0x80128418))
{
    ROUTINE_BEGIN
        RUN(3);
        JUMP_IF((r[S0] & 0xFF) < 4, kCastP2Alloc);
    NOT_TAKEN(0x80128418)
        RUN(3);
        JUMP(kCastExit);
    ROUTINE_END
}

// Pattern 3 on 50: sound 479, then the index from 0.
GAME_ROUTINE(kCastP3Start, 7, not_taken(0x80128434), 0x8012843C)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S1] + kMeteredCount);
        RUN(3);
        JUMP_IF(r[V0] != 50, kCastExit);
    NOT_TAKEN(0x80128434)
        RUN(2);
        r[A0] = r[S1];
        r[A1] = kCastSfx;
        CALL(kSfxPlayPanned, 0x8012843C);
    RESUME(0x8012843C)
        RUN(1);
        // The index is cleared after the sound call has returned; the remaining constants follow
        // in kCastP3Init.
        r[S0] = 0;
        FALL_THROUGH(kCastP3Init);
    ROUTINE_END
}

// Loads the in-use mark, the kind and the variant. S4 carries the variant in this pattern, while
// in pattern 1 it carries the drawn value.
GAME_ROUTINE(kCastP3Init, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[S2] = 1;
        r[S3] = kCompanionKind;
        r[S4] = 11;
        FALL_THROUGH(kCastP3Alloc);
    ROUTINE_END
}

// Pattern 3's loop head: a cast of variant 11 at the parent's place with its index.
GAME_ROUTINE(kCastP3Alloc, 13, 0x80128454, not_taken(0x8012845C))
{
    ROUTINE_BEGIN
        CAST_TAKEN(0x80128454, kCastP3Next, 0x8012845C);
        STORE8(r[V0] + kObjParam, r[S4]);
        r[V1] = LOAD16U(r[S1] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        STORE8(r[V0] + kObjByte4, r[S0]);
        r[V1] = LOAD16U(r[S1] + kObjYPixel);
        RUN(2);
        FALL_THROUGH(kCastP3Place);
    ROUTINE_END
}

// Gives the cast the parent's height unchanged, from V1, and falls into the index step.
GAME_ROUTINE(kCastP3Place, 1)
{
    ROUTINE_BEGIN
        STORE16(r[V0] + kObjYPixel, r[V1]);
        FALL_THROUGH(kCastP3Next);
    ROUTINE_END
}

// Counts to four like pattern 2, but a failed allocation enters here directly, and the end falls
// into kCastExit without a jump.
GAME_ROUTINE(kCastP3Next, 5, not_taken(0x80128490))
{
    ROUTINE_BEGIN
        RUN(3);
        r[S0] += 1;
        JUMP_IF((r[S0] & 0xFF) < 4, kCastP3Alloc);
    NOT_TAKEN(0x80128490)
        RUN(2);
        FALL_THROUGH(kCastExit);
    ROUTINE_END
}

// The only way out of the emitter. It restores the return address and the five saved registers
// from the 40-byte frame opened by kCastEmit, so kWarpCast finds its own S0 unchanged.
GAME_ROUTINE(kCastExit, 9)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(40, 5);
    ROUTINE_END
}
