// Three helpers of game objects: the target search that picks, among the visible hittable
// main-pool objects, the nearest of those fewest steering objects have picked; the player's
// screen-window step (carried with the camera layer in its x-mode 1, held inside the camera's
// window and run through the map collision); and the test whether an object's tile-collision
// box has a corner on a solid tile.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The scan's end: the first address past the last record it looks at.
constexpr u32 kTargetScanEnd = 0x8015C974;
// Passes beyond this threshold admit no lock count a byte can hold: the search gives up.
constexpr u32 kLastThreshold = 256;
constexpr u32 kNoDistance = 0x7FFF;
constexpr u32 kSolidAbove = 48;

constexpr u32 half(i32 v)
{
    return static_cast<u32>(v) & 0xFFFF;
}

} // namespace

// nearest_target: s0, s1 the point (sign-extended), s2 the record, s3 the candidates; then a3
// the threshold, a1 the candidate, v1 the best distance and v0 its record.
GAME_ROUTINE(kNearestTarget, 120, label(0x80112190), not_taken(0x801121A0), not_taken(0x801121B0),
             not_taken(0x801121C0), not_taken(0x801121D0), not_taken(0x801121F4), 0x80112210, label(0x8011221C),
             not_taken(0x8011222C), not_taken(0x80112234), label(0x80112238), label(0x80112244), not_taken(0x8011225C),
             label(0x80112264), not_taken(0x80112270), not_taken(0x8011227C), label(0x80112288), label(0x8011228C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(43);
        r[S0] = static_cast<u32>(static_cast<i32>(static_cast<i16>(r[A0])));
        r[S1] = static_cast<u32>(static_cast<i32>(static_cast<i16>(r[A1])));
        r[S2] = kPoolMain.base;
        r[S3] = 0;
    // The candidates: in use, hittable, +70 clear, visible, and a descriptor without 0x80.
    LABEL(0x80112190)
        r[V0] = LOAD8U(r[S2] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011221C);
    NOT_TAKEN(0x801121A0)
        r[V0] = LOAD8U(r[S2] + kObjLife);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011221C);
    NOT_TAKEN(0x801121B0)
        r[V0] = LOAD8U(r[S2] + kObjHitLock);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011221C);
    NOT_TAKEN(0x801121C0)
        r[V0] = LOAD8U(r[S2] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011221C);
    NOT_TAKEN(0x801121D0)
        r[V0] = LOAD8U(r[S2] + kObjDamageClass);
        RUN(2);
        r[V0] = LOAD32(kDamageTable + 4 * r[V0]);
        RUN(1);
        r[V0] = LOAD8U(r[V0] + kObjDescriptorFlags);
        RUN(3);
        GOTO_IF(r[V0] & kNoTargetDescriptor, 0x8011221C);
    NOT_TAKEN(0x801121F4)
        RUN(1);
        STORE32(kTargetList + 4 * r[S3], r[S2]);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = LOAD16S(r[S2] + kObjXPixel);
        r[A3] = LOAD16S(r[S2] + kObjYPixel);
        RUN(1);
        CALL_AT(kPointDistance, 0x80112210)
        RUN(1);
        STORE16(kTargetDistances + 2 * r[S3], r[V0]);
        RUN(1);
        r[S3] += 1;
    LABEL(0x8011221C)
        RUN(4);
        r[S2] += kPoolMain.record_bytes;
        GOTO_IF(r[S2] < kTargetScanEnd, 0x80112190);
    NOT_TAKEN(0x8011222C)
        RUN(2);
        GOTO_IF(r[S3] == 0, 0x80112288);
    NOT_TAKEN(0x80112234)
        RUN(1);
        r[A3] = 1;
    // A pass: the nearest candidate (strictly nearer wins) of lock count below the threshold.
    LABEL(0x80112238)
        RUN(3);
        r[V1] = kNoDistance;
        r[A1] = 0;
        r[V0] = 0;
    LABEL(0x80112244)
        r[A2] = LOAD32(kTargetList + 4 * r[A1]);
        r[T0] = LOAD8U(r[A2] + kObjTargetCount);
        r[T1] = LOAD16S(kTargetDistances + 2 * r[A1]);
        RUN(3);
        GOTO_IF(!(r[T0] < r[A3] && static_cast<i16>(r[T1]) < static_cast<i16>(r[V1])), 0x80112264);
    NOT_TAKEN(0x8011225C)
        RUN(2);
        r[V1] = r[T1];
        r[V0] = r[A2];
    LABEL(0x80112264)
        RUN(3);
        r[A1] += 1;
        GOTO_IF(r[A1] < r[S3], 0x80112244);
    NOT_TAKEN(0x80112270)
        RUN(3);
        GOTO_IF(static_cast<i16>(r[V1]) != static_cast<i16>(kNoDistance), 0x8011228C);
    NOT_TAKEN(0x8011227C)
        RUN(3);
        r[A3] += 1;
        GOTO_IF(r[A3] <= kLastThreshold, 0x80112238);
    LABEL(0x80112288)
        RUN(1);
        r[V0] = 0;
    LABEL(0x8011228C)
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// The player's screen-window step, worked out on the position as it stands: x and y read as
// unsigned halfwords, every difference a signed halfword, the results stored once.
GAME_ROUTINE(kPlayerWindowStep, 117, not_taken(0x80112468), 0x80112470)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[T0] = LOAD8U(kLayerRecord0 + kLayerMode);
        r[T1] = LOAD16U(kCameraX);
        r[T2] = LOAD16U(kCameraY);
        r[A0] = LOAD16U(kPlayerRecord + kObjXPixel);
        r[A1] = LOAD16U(kPlayerRecord + kObjYPixel);
        r[T3] = LOAD16S(kLayerRecord0 + kLayerVx);
        r[T4] = LOAD16S(kLayerRecord0 + kLayerVy);
        r[T5] = LOAD8U(kWindowMode);
        RUN(95);
        {
            const i32 cx = static_cast<i32>(r[T1]), cy = static_cast<i32>(r[T2]);
            u32 x = r[A0], y = r[A1];
            const auto diff = [](u32 v) { return static_cast<i32>(static_cast<i16>(v)); };
            if (r[T0] == 1) {
                x = half(static_cast<i32>(x) + static_cast<i32>(r[T3]));
                y = half(static_cast<i32>(y) + static_cast<i32>(r[T4]));
            }
            if (r[T5] != 2) {
                const i32 push = r[T0] == 1 ? 4 : 8;
                const i32 d = diff(static_cast<u32>(static_cast<i32>(x) - 16 - cx));
                if (d < 0)
                    x = d < -push ? half(static_cast<i32>(x) + push) : half(cx + 16);
                const i32 e = diff(static_cast<u32>(cx + 304 - static_cast<i32>(x)));
                if (e < 0)
                    x = e < -8 ? half(static_cast<i32>(x) - 8) : half(cx + 304);
            }
            if (r[T5] == 1) {
                const i32 d = diff(static_cast<u32>(static_cast<i32>(y) - 16 - cy));
                if (d < 0)
                    y = d < -8 ? half(static_cast<i32>(y) + 8) : half(cy + 16);
                const i32 e = diff(static_cast<u32>(cy + 224 - static_cast<i32>(y)));
                if (e < 0)
                    y = e < -8 ? half(static_cast<i32>(y) - 8) : half(cy + 224);
            }
            if (diff(y) < diff(r[T2]) - 32)
                y = half(diff(r[T2]) - 32);
            r[A0] = x;
            r[A1] = y;
        }
        STORE16(kPlayerRecord + kObjXPixel, r[A0]);
        STORE16(kPlayerRecord + kObjYPixel, r[A1]);
        r[V0] = LOAD8U(kCollisionOff);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80112470);
    NOT_TAKEN(0x80112468)
        r[A0] = kPlayerRecord;
        CALL_AT(kObjMapCollide, 0x80112470)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The tile-box test: s0, s1 the box's top left (signed halfwords), s2 and s3 its full width
// and height; the corners probed top left, top right, bottom left, bottom right, the first
// above attribute 48 answering 1.
GAME_ROUTINE(kTileBoxTest, 75, 0x80112538, not_taken(0x80112544), 0x8011254C, not_taken(0x80112558), 0x80112560,
             not_taken(0x8011256C), 0x80112574, not_taken(0x80112580), label(0x80112588), label(0x8011258C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        r[V0] = LOAD32(r[A0] + kObjProbeBox);
        r[T0] = LOAD8S(r[V0] + 0);
        r[T1] = LOAD8S(r[V0] + 1);
        r[T2] = LOAD8S(r[V0] + 2);
        r[T3] = LOAD8S(r[V0] + 3);
        r[T4] = LOAD8U(r[A0] + kObjFlip);
        r[T5] = LOAD16S(r[A0] + kObjXPixel);
        r[T6] = LOAD16S(r[A0] + kObjYPixel);
        RUN(30);
        {
            const i32 w = static_cast<i32>(r[T0]), h = static_cast<i32>(r[T1]);
            const i32 ox = (r[T4] & kFlipX) ? -static_cast<i32>(r[T2]) : static_cast<i32>(r[T2]);
            r[S0] = static_cast<u32>(static_cast<i32>(static_cast<i16>(static_cast<i32>(r[T5]) - w + ox)));
            r[S1] = static_cast<u32>(
                static_cast<i32>(static_cast<i16>(static_cast<i32>(r[T6]) - h + static_cast<i32>(r[T3]))));
            r[S2] = static_cast<u32>(2 * w);
            r[S3] = static_cast<u32>(2 * h);
        }
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL_AT(kMapTileAttr, 0x80112538)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) > static_cast<i32>(kSolidAbove), 0x80112588);
    NOT_TAKEN(0x80112544)
        r[A0] = r[S0] + r[S2];
        r[A1] = r[S1];
        CALL_AT(kMapTileAttr, 0x8011254C)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) > static_cast<i32>(kSolidAbove), 0x80112588);
    NOT_TAKEN(0x80112558)
        r[A0] = r[S0];
        r[A1] = static_cast<u32>(static_cast<i32>(static_cast<i16>(r[S1] + r[S3])));
        CALL_AT(kMapTileAttr, 0x80112560)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) > static_cast<i32>(kSolidAbove), 0x80112588);
    NOT_TAKEN(0x8011256C)
        r[A0] = r[S0] + r[S2];
        r[A1] = static_cast<u32>(static_cast<i32>(static_cast<i16>(r[S1] + r[S3])));
        CALL_AT(kMapTileAttr, 0x80112574)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) > static_cast<i32>(kSolidAbove), 0x80112588);
    NOT_TAKEN(0x80112580)
        RUN(2);
        r[V0] = 0;
        GOTO(0x8011258C);
    LABEL(0x80112588)
        RUN(1);
        r[V0] = 1;
    LABEL(0x8011258C)
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}
