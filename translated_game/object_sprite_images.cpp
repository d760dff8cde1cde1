// The image of an object's current frame copied into its VRAM slot: the frame index (bits
// 0-11 of the frame value) picks an image number from the object's image set, the number an
// entry (offset from the object's image base, size in tiles), and the upload is queued for the
// next vertical blank. The refresh queues only an image the slot does not hold yet; the reload
// queues it whatever the slot holds. The image number is kept after the queueing call returns.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// obj_sprite_refresh (a0 the record, kept in s0; the image number in s1).
GAME_ROUTINE(kObjSpriteRefresh, 40, not_taken(0x801031CC), kObjSpriteRefreshAfterQueue)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        RUN(1);
        r[S0] = r[A0];
        STORE32(r[SP] + 12, r[RA]);
        r[V0] = LOAD8U(r[S0] + kObjImageTable);
        r[V1] = LOAD16U(r[S0] + kObjFrame);
        RUN(3);
        r[A1] = LOAD32(kFrameImageTables + 4 * r[V0]);
        RUN(2);
        r[A1] += r[V1] & kFrameIndexMask;
        r[S1] = LOAD8U(r[A1]);
        r[V1] = LOAD16U(r[S0] + kObjImageLoaded);
        RUN(3);
        GOTO_IF(r[S1] == r[V1], kObjSpriteRefreshAfterQueue);
    NOT_TAKEN(0x801031CC)
        r[V0] = LOAD8U(r[S0] + kObjImageTable);
        RUN(3);
        r[V0] = LOAD32(kImageEntryTables + 4 * r[V0]);
        RUN(2);
        r[V1] = LOAD32(r[V0] + 4 * r[S1]);
        r[A0] = LOAD32(r[S0] + kObjImageBase);
        r[A1] = LOAD16U(r[S0] + kObjVramSlot);
        RUN(6);
        r[A0] += r[V1] & kImageOffsetMask;
        r[A2] = r[V1] >> 24;
        CALL(kVramUploadQueue, kObjSpriteRefreshAfterQueue);
    RESUME(kObjSpriteRefreshAfterQueue)
        STORE16(r[S0] + kObjImageLoaded, r[S1]);
        r[RA] = LOAD32(r[SP] + 12);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// obj_sprite_reload: the same without the test against the image the slot holds.
GAME_ROUTINE(kObjSpriteReload, 35, kObjSpriteReloadAfterQueue)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        RUN(1);
        r[S0] = r[A0];
        STORE32(r[SP] + 12, r[RA]);
        r[V0] = LOAD8U(r[S0] + kObjImageTable);
        r[V1] = LOAD16U(r[S0] + kObjFrame);
        RUN(1);
        r[A1] = LOAD32(kFrameImageTables + 4 * r[V0]);
        r[A2] = LOAD32(kImageEntryTables + 4 * r[V0]);
        RUN(3);
        r[A1] += r[V1] & kFrameIndexMask;
        r[S1] = LOAD8U(r[A1]);
        RUN(2);
        r[V1] = LOAD32(r[A2] + 4 * r[S1]);
        r[A0] = LOAD32(r[S0] + kObjImageBase);
        r[A1] = LOAD16U(r[S0] + kObjVramSlot);
        RUN(10);
        r[A0] += r[V1] & kImageOffsetMask;
        r[A2] = r[V1] >> 24;
        CALL(kVramUploadQueue, kObjSpriteReloadAfterQueue);
    RESUME(kObjSpriteReloadAfterQueue)
        STORE16(r[S0] + kObjImageLoaded, r[S1]);
        r[RA] = LOAD32(r[SP] + 12);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
