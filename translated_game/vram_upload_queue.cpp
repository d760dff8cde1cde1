// The sprite-image side of the VRAM upload queue: an image of n 128-byte units is cut into
// blocks of 16 rows (64 pixels wide, the last one 4 pixels per unit left over), each block
// queued as one request stacked below the previous one at the slot's place. The vertical-blank
// flush empties the list; each append writes its fields before the count it raises and runs
// in one block, so no interrupt lands between them.
#include "runtime/kit/translated_kit.h"
#include "translated_game/screen_transition_addresses.h"

using namespace kit;
using namespace game;

// vram_upload_queue(a0 source, a1 slot code, a2 units): t0 x, t1 y, t2 the block's source,
// t3 the units left, t4 the block's width. The count is a byte, so with 255 requests pending
// another append would wrap it to 0 and drop the whole list: such a block is left out instead.
GAME_ROUTINE(kVramUploadQueue, 52, label(0x8010B9A4), not_taken(0x8010B9B4), label(0x8010B9BC), label(0x8010B9C4),
             label(0x8010BA08))
{
    ROUTINE_BEGIN
        RUN(25);
        r[T0] = (r[A1] & 0x0F00) >> 2 | (r[A1] & 0xF) << 2;
        r[T1] = (r[A1] & 0x1000) >> 4 | (r[A1] & 0xF0);
        r[T2] = r[A0];
        r[T3] = r[A2];
        GOTO_IF((r[T3] & 0xFF) == 0, 0x8010BA08);
    LABEL(0x8010B9A4)
        RUN(4);
        r[V1] = r[T3] & 0xFF;
        GOTO_IF(r[V1] <= kVramBlockUnits, 0x8010B9BC);
    NOT_TAKEN(0x8010B9B4)
        RUN(2);
        r[T4] = 4 * kVramBlockUnits;
        r[T3] -= kVramBlockUnits;
        GOTO(0x8010B9C4);
    LABEL(0x8010B9BC)
        RUN(2);
        r[T4] = 4 * r[V1];
        r[T3] = 0;
    LABEL(0x8010B9C4)
        r[V0] = LOAD8U(kVramUploadCount);
        RUN(3);
        r[V1] = kVramUploadList + kVramRequestBytes * r[V0];
        r[T5] = r[V0] != kVramUploadEntries - 1;  // room for one more the count can still say
        STORE32_OR_RUN(r[T5], r[V1] + kVramRequestSource, r[T2]);
        STORE16_OR_RUN(r[T5], r[V1] + kVramRequestY, r[T1]);
        STORE16_OR_RUN(r[T5], r[V1] + kVramRequestX, r[T0]);
        STORE16_OR_RUN(r[T5], r[V1] + kVramRequestW, r[T4]);
        RUN(1);
        STORE16_OR_RUN(r[T5], r[V1] + kVramRequestH, kVramBlockRows);
        RUN(1);
        STORE8_OR_RUN(r[T5], kVramUploadCount, r[V0] + 1);
        RUN(5);
        r[T2] += kVramBlockBytes;
        r[T1] += kVramBlockRows;
        GOTO_IF((r[T3] & 0xFF) != 0, 0x8010B9A4);
    LABEL(0x8010BA08)
        RUN(2);
        RETURN();
    ROUTINE_END
}
