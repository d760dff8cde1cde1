// An object put at the point of the player's pose that its current frame gives: the frame
// (its end mark dropped) picks a range's base, and the frame less the base indexes a table of
// signed (dx, dy) byte pairs; dx is mirrored by the player's facing bit alone. The ranges
// overlap in the table and a frame below its base reads before it, with no check: the
// shots, platforms and lines placed this way rely on exactly these entries.
#include "runtime/kit/translated_kit.h"
#include "translated_game/second_pool_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kFrameMask = 0x7FFF;

} // namespace

// attach_to_player_frame: the range chain sets a1 to the base; the tail reads the pair and
// writes the object's integer x and y only.
GAME_ROUTINE(kAttachToPlayerFrame, 59, not_taken(0x80115A30), label(0x80115A38), not_taken(0x80115A44),
             label(0x80115A4C), not_taken(0x80115A58), label(0x80115A60), not_taken(0x80115A6C),
             label(0x80115A74), not_taken(0x80115A80), label(0x80115A88), label(0x80115A8C),
             not_taken(0x80115AE4), label(0x80115AEC), label(0x80115AF0))
{
    ROUTINE_BEGIN
        r[V1] = LOAD16U(kPlayerRecord + kObjFrame);
        RUN(4);
        r[V1] &= kFrameMask;
        GOTO_IF(r[V1] >= kPlayerFrameRanges[0].below, 0x80115A38);
    NOT_TAKEN(0x80115A30)
        RUN(2);
        r[A1] = kPlayerFrameRanges[0].base;
        GOTO(0x80115A8C);
    LABEL(0x80115A38)
        RUN(3);
        GOTO_IF(r[V1] >= kPlayerFrameRanges[1].below, 0x80115A4C);
    NOT_TAKEN(0x80115A44)
        RUN(2);
        r[A1] = kPlayerFrameRanges[1].base;
        GOTO(0x80115A8C);
    LABEL(0x80115A4C)
        RUN(3);
        GOTO_IF(r[V1] >= kPlayerFrameRanges[2].below, 0x80115A60);
    NOT_TAKEN(0x80115A58)
        RUN(2);
        r[A1] = kPlayerFrameRanges[2].base;
        GOTO(0x80115A8C);
    LABEL(0x80115A60)
        RUN(3);
        GOTO_IF(r[V1] >= kPlayerFrameRanges[3].below, 0x80115A74);
    NOT_TAKEN(0x80115A6C)
        RUN(2);
        r[A1] = kPlayerFrameRanges[3].base;
        GOTO(0x80115A8C);
    LABEL(0x80115A74)
        RUN(3);
        GOTO_IF(r[V1] >= kPlayerFrameRanges[4].below, 0x80115A88);
    NOT_TAKEN(0x80115A80)
        RUN(2);
        r[A1] = kPlayerFrameRanges[4].base;
        GOTO(0x80115A8C);
    LABEL(0x80115A88)
        RUN(1);
        r[A1] = kPlayerFrameBaseLast;
    LABEL(0x80115A8C)
        RUN(15);
        // The index as a signed halfword, doubled into a byte offset from the table.
        r[T0] = kPlayerFrameOffsets + 2 * sext16((r[V1] - r[A1]) & 0xFFFF);
        r[T1] = LOAD8S(r[T0]);      // dx
        r[T2] = LOAD8S(r[T0] + 1);  // dy
        r[V0] = LOAD8U(kPlayerRecord + kObjFlip);
        r[T3] = LOAD16S(kPlayerRecord + kObjXPixel);
        RUN(3);
        GOTO_IF((r[V0] & kFlipX) == 0, 0x80115AEC);
    NOT_TAKEN(0x80115AE4)
        RUN(2);
        r[T3] += r[T1];
        GOTO(0x80115AF0);
    LABEL(0x80115AEC)
        RUN(1);
        r[T3] -= r[T1];
    LABEL(0x80115AF0)
        STORE16(r[A0] + kObjXPixel, r[T3]);
        r[T4] = LOAD16S(kPlayerRecord + kObjYPixel);
        RUN(1);
        STORE16(r[A0] + kObjYPixel, r[T4] + r[T2]);
        RUN(2);
        RETURN();
    ROUTINE_END
}
