// The stage's objects created as the camera comes near them: a scan over a rectangle walks
// the spawn list up to its end mark, counts down the entries that wait, passes over the ones
// whose object lives, and creates an object through the entry's allocator for each entry
// strictly inside the rectangle, linking it to its entry. The whole window is scanned when a
// stage or area starts; each frame only the bands the camera's last step exposed.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// A band's or the window's bounds into a0-a3, each cut to 16 bits signed, the offsets at
// sp+16 and sp+20 of the caller's frame already 0.
#define SCAN_BOUNDS(x0, x1, y0, y1)                                                                            \
    r[A0] = sext16((x0) & 0xFFFF);                                                                             \
    r[A1] = sext16((x1) & 0xFFFF);                                                                             \
    r[A2] = sext16((y0) & 0xFFFF);                                                                             \
    r[A3] = sext16((y1) & 0xFFFF);

// spawn_scan_scroll: the camera's x (v1) against its previous x, then its y against its
// previous y; a band at the side the camera moved towards for each that changed.
GAME_ROUTINE(kSpawnScanScroll, 73, not_taken(0x80101AF4), not_taken(0x80101B00), kSpawnScrollAfterRight, label(0x80101B34),
             kSpawnScrollAfterLeft, not_taken(0x80101B74), not_taken(0x80101B80), kSpawnScrollAfterDown, label(0x80101BB4),
             kSpawnScrollAfterUp)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 16, 0);
        STORE32(r[SP] + 20, 0);
        RUN(1);
        r[V1] = LOAD16S(kLayerRecord0 + kLayerX);
        r[V0] = LOAD16S(kLayerRecord0 + kLayerPrevX);
        RUN(3);
        GOTO_IF(r[V0] == r[V1], kSpawnScrollAfterLeft);
    NOT_TAKEN(0x80101AF4)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= static_cast<i32>(r[V1]), 0x80101B34);
    NOT_TAKEN(0x80101B00)
        r[V0] = LOAD16S(kLayerRecord0 + kLayerY);
        RUN(10);
        SCAN_BOUNDS(r[V1] + kSpawnRight - kSpawnBand, r[V1] + kSpawnRight, r[V0] + kSpawnTop, r[V0] + kSpawnBottom)
        CALL(kSpawnScanRect, kSpawnScrollAfterRight);
    RESUME(kSpawnScrollAfterRight)
        RUN(2);
        GOTO(kSpawnScrollAfterLeft);
    LABEL(0x80101B34)
        r[V0] = LOAD16S(kLayerRecord0 + kLayerY);
        RUN(10);
        SCAN_BOUNDS(r[V1] + kSpawnLeft, r[V1] + kSpawnLeft + kSpawnBand, r[V0] + kSpawnTop, r[V0] + kSpawnBottom)
        CALL(kSpawnScanRect, kSpawnScrollAfterLeft);
    RESUME(kSpawnScrollAfterLeft)
        RUN(1);
        r[V1] = LOAD16S(kLayerRecord0 + kLayerY);
        r[V0] = LOAD16S(kLayerRecord0 + kLayerPrevY);
        RUN(2);
        GOTO_IF(r[V0] == r[V1], kSpawnScrollAfterUp);
    NOT_TAKEN(0x80101B74)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= static_cast<i32>(r[V1]), 0x80101BB4);
    NOT_TAKEN(0x80101B80)
        r[V0] = LOAD16S(kLayerRecord0 + kLayerX);
        RUN(10);
        SCAN_BOUNDS(r[V0] + kSpawnLeft, r[V0] + kSpawnRight, r[V1] + kSpawnBottom - kSpawnBand, r[V1] + kSpawnBottom)
        CALL(kSpawnScanRect, kSpawnScrollAfterDown);
    RESUME(kSpawnScrollAfterDown)
        RUN(2);
        GOTO(kSpawnScrollAfterUp);
    LABEL(0x80101BB4)
        r[V0] = LOAD16S(kLayerRecord0 + kLayerX);
        RUN(10);
        SCAN_BOUNDS(r[V0] + kSpawnLeft, r[V0] + kSpawnRight, r[V1] + kSpawnTop, r[V1] + kSpawnTop + kSpawnBand)
        CALL(kSpawnScanRect, kSpawnScrollAfterUp);
    RESUME(kSpawnScrollAfterUp)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// spawn_scan_window: the whole window around the camera's corner.
GAME_ROUTINE(kSpawnScanWindow, 25, kSpawnWindowAfterScan)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 16, 0);
        STORE32(r[SP] + 20, 0);
        RUN(1);
        r[V1] = LOAD16S(kLayerRecord0 + kLayerX);
        r[V0] = LOAD16S(kLayerRecord0 + kLayerY);
        RUN(14);
        SCAN_BOUNDS(r[V1] + kSpawnLeft, r[V1] + kSpawnRight, r[V0] + kSpawnTop, r[V0] + kSpawnBottom)
        CALL(kSpawnScanRect, kSpawnWindowAfterScan);
    RESUME(kSpawnWindowAfterScan)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// spawn_scan_rect: s0 the entry, s1-s4 the bounds x0, x1, y0, y1 (exclusive), s5 and s6 the
// offsets added to a new object's position.
GAME_ROUTINE(kSpawnScanRect, 90, label(0x80101CB8), not_taken(0x80101CCC), not_taken(0x80101CD4), label(0x80101CE0),
             not_taken(0x80101D20), kSpawnRectAfterAlloc, not_taken(0x80101D34), label(0x80101D78), label(0x80101D8C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[S5]);
        STORE32(r[SP] + 40, r[S6]);
        STORE32(r[SP] + 44, r[RA]);
        RUN(6);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[S3] = r[A2];
        r[S4] = r[A3];
        r[S5] = LOAD16U(r[SP] + 48 + 16);
        r[S6] = LOAD16U(r[SP] + 48 + 20);
        RUN(2);
        r[S0] = kSpawnList;
        r[V0] = LOAD8U(kSpawnList + kSpawnAllocator);
        RUN(5);
        GOTO_IF(r[V0] == kSpawnListEnd, 0x80101D8C);
    LABEL(0x80101CB8)
        r[V0] = LOAD8U(r[S0] + kSpawnState);
        RUN(4);
        GOTO_IF((r[V0] & kSpawnAlive) != 0, 0x80101D78);
    NOT_TAKEN(0x80101CCC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80101CE0);
    NOT_TAKEN(0x80101CD4)
        RUN(2);
        r[V0] -= 1;
        STORE8(r[S0] + kSpawnState, r[V0]);
        GOTO(0x80101D78);
    LABEL(0x80101CE0)
        r[V0] = LOAD16S(r[S0] + kSpawnX);
        r[V1] = LOAD16S(r[S0] + kSpawnY);
        RUN(14);
        r[AT] = static_cast<i32>(r[S1]) < static_cast<i32>(r[V0]) && static_cast<i32>(r[V0]) < static_cast<i32>(r[S2]) &&
                static_cast<i32>(r[S3]) < static_cast<i32>(r[V1]) && static_cast<i32>(r[V1]) < static_cast<i32>(r[S4]);
        GOTO_IF(r[AT] == 0, 0x80101D78);
    NOT_TAKEN(0x80101D20)
        r[A0] = LOAD8U(r[S0] + kSpawnAllocator);
        RUN(2);
        CALL(kSpawnAllocCall, kSpawnRectAfterAlloc);
    RESUME(kSpawnRectAfterAlloc)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80101D78);
    NOT_TAKEN(0x80101D34)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        r[V1] = LOAD8U(r[S0] + kSpawnKind);
        STORE8(r[V0] + kObjKind, r[V1]);
        r[V1] = LOAD8U(r[S0] + kSpawnParam);
        STORE8(r[V0] + kObjParam, r[V1]);
        r[V1] = LOAD16U(r[S0] + kSpawnX);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1] + r[S5]);
        STORE32(r[V0] + kObjSpawnLink, r[S0]);
        r[V1] = LOAD16U(r[S0] + kSpawnY);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1] + r[S6]);
        RUN(2);
        STORE8(r[S0] + kSpawnState, kSpawnAlive);
        RUN(1);
    LABEL(0x80101D78)
        RUN(1);
        r[S0] += kSpawnEntryBytes;
        r[V0] = LOAD8U(r[S0] + kSpawnAllocator);
        RUN(3);
        GOTO_IF(r[V0] != kSpawnListEnd, 0x80101CB8);
    LABEL(0x80101D8C)
        r[RA] = LOAD32(r[SP] + 44);
        r[S6] = LOAD32(r[SP] + 40);
        r[S5] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}

// spawn_states_clear: the state byte of all 256 entries, end mark or not.
GAME_ROUTINE(kSpawnStatesClear, 10, label(0x80101DC8), not_taken(0x80101DDC))
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = kSpawnList;
        r[V1] = kSpawnList + kSpawnEntries * kSpawnEntryBytes;
    LABEL(0x80101DC8)
        STORE8(r[V0] + kSpawnState, 0);
        RUN(4);
        r[V0] += kSpawnEntryBytes;
        GOTO_IF(r[V0] < r[V1], 0x80101DC8);
    NOT_TAKEN(0x80101DDC)
        RUN(2);
        RETURN();
    ROUTINE_END
}
