// The door-zone controller, effect kind 115: it watches the stage's eight door zones, walks the
// player into the door of a room not done yet behind an entering effect, closes the screen and
// loads the room's file; it then builds the room as the zone entry says, keeps the player there
// until the room is done and its object gone, walks the player out, rebuilds the stage at the
// door and gives the controls back. Its state and sub-state bytes pick the handler of each frame
// through the tables of the game's data.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_animation_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kPlayer = kPlayerRecord;
constexpr u32 kAreaBytes = kStageVars + kStageTileAnimSet;

} // namespace

// The three bytes the player update ORs into its hold byte, all set to `v` (in v0).
#define PLAYER_HOLDS(v)                                                                                        \
    STORE8(kPlayer + kPlayerHoldC, v);                                                                         \
    STORE8(kPlayer + kPlayerHoldB, v);                                                                         \
    STORE8(kPlayer + kPlayerHoldA, v)

// The three control locks, in the order 0x801B2992, 0x801B2993, 0x801B2994.
#define CONTROL_LOCKS(v)                                                                                       \
    STORE8(kVariantCycleLock, v);                                                                              \
    STORE8(kStartLock, v);                                                                                     \
    STORE8(kExitRequest, v)

GAME_ROUTINE(kDoorZoneRun, 15, 0x80133DC4)
{
    DISPATCH_BY(kObjState, kDoorStateTable, 0x80133DC4)
}

// State 0: the stage list of every done zone's door, zone 0 first, from the flags read once
// (s1); s2 the zone. 32-byte frame, s0-s2 from +16.
GAME_ROUTINE(kDoorZoneStart, 33, label(0x80133DF8), not_taken(0x80133E08), 0x80133E1C, not_taken(0x80133E2C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD8U(kKindFlagBits);
        RUN(2);
        r[S2] = 0;
    LABEL(0x80133DF8)
        RUN(4);
        GOTO_IF(((r[S1] >> r[S2]) & 1) == 0, 0x80133E1C);
    NOT_TAKEN(0x80133E08)
        RUN(2);
        r[A0] = LOAD8U(kZoneTable + kZoneEntryBytes * r[S2] + kZoneDoneList);
        RUN(2);
        CALL(kStageListApplyOrigin, 0x80133E1C);
    RESUME(0x80133E1C)
        RUN(4);
        r[S2] += 1;
        GOTO_IF(r[S2] < kZoneCount, 0x80133DF8);
    NOT_TAKEN(0x80133E2C)
        RUN(2);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 1: the zone watch while the sub-state is 0, else the entering.
GAME_ROUTINE(kDoorZoneState1, 16, not_taken(0x80133E6C), 0x80133E74, label(0x80133E7C), 0x80133E84)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80133E7C);
    NOT_TAKEN(0x80133E6C)
        RUN(2);
        CALL(kDoorZoneWatch, 0x80133E74);
    RESUME(0x80133E74)
        RUN(2);
        GOTO(0x80133E84);
    LABEL(0x80133E7C)
        RUN(2);
        CALL(kDoorZoneEnter, 0x80133E84);
    RESUME(0x80133E84)
        RUN(1);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The zone watch: the first zone, by index, that holds the player (px in s1, py in s2) and whose
// room is not done; s3 the zone, s4 its entry. 40-byte frame, s0-s4 from +16.
GAME_ROUTINE(kDoorZoneWatch, 68, label(0x80133EC8), not_taken(0x80133EE4), not_taken(0x80133EF4),
             not_taken(0x80133F04), not_taken(0x80133F18), 0x80133F4C, label(0x80133F60), label(0x80133F74))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 5);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD16S(kPlayer + kObjXPixel);
        r[S2] = LOAD16S(kPlayer + kObjYPixel);
        RUN(2);
        r[S3] = 0;
        r[S4] = kZoneTable;
    LABEL(0x80133EC8)
        r[V0] = LOAD16S(r[S4] + kZoneDoorX);
        RUN(6);
        r[V0] -= r[S1];
        GOTO_IF(static_cast<i32>(r[V0]) >= kZoneHalfWidth || static_cast<i32>(r[V0]) <= -kZoneHalfWidth,
                0x80133F60);
    NOT_TAKEN(0x80133EE4)
        r[V0] = LOAD16S(r[S4] + kZoneTop);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S2]) < static_cast<i32>(r[V0]), 0x80133F60);
    NOT_TAKEN(0x80133EF4)
        RUN(4);
        GOTO_IF(static_cast<i32>(r[S2]) >= static_cast<i32>(r[V0]) + kZoneHeight, 0x80133F60);
    NOT_TAKEN(0x80133F04)
        r[V0] = LOAD8U(kKindFlagBits);
        RUN(4);
        GOTO_IF(((r[V0] >> r[S3]) & 1) != 0, 0x80133F60);
    NOT_TAKEN(0x80133F18)
        STORE32(r[S0] + kDoorZoneEntry, r[S4]);
        STORE8(r[S0] + kDoorZoneIndex, r[S3]);
        RUN(1);
        r[V0] = 1;
        STORE8(kPlayer + kPlayerHoldB, r[V0]);
        STORE8(kPlayer + kPlayerHoldA, r[V0]);
        STORE8(kPlayer + kPlayerHoldC, r[V0]);
        STORE8(kStartLock, r[V0]);
        STORE8(kVariantCycleLock, r[V0]);
        STORE8(kExitRequest, r[V0]);
        r[A0] = LOAD16S(r[S4] + kZoneDoorX);
        r[A1] = LOAD8U(kPlayer + kObjFlip);
        RUN(2);
        CALL(kPlayerForceState, 0x80133F4C);
    RESUME(0x80133F4C)
        RUN(2);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(2);
        GOTO(0x80133F74);
    LABEL(0x80133F60)
        RUN(5);
        r[S3] += 1;
        r[S4] += kZoneEntryBytes;
        GOTO_IF(r[S3] < kZoneCount, 0x80133EC8);
    LABEL(0x80133F74)
        RUN(4);
        CLOSE_FRAME(40, 5);
    ROUTINE_END
}

// The entering: step 0 waits for the player's arrival at the door, then hides it behind the
// entering effect with its sound; step 1 counts 30 frames down, then closes the screen and
// starts the room's file. 24-byte frame, s0 at +16.
GAME_ROUTINE(kDoorZoneEnter, 48, not_taken(0x80133FC4), not_taken(0x80133FD4), 0x80133FE8, 0x80133FF8,
             label(0x80134010), not_taken(0x80134028), 0x80134030, 0x80134038, label(0x80134048))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80134010);
    NOT_TAKEN(0x80133FC4)
        r[V0] = LOAD8U(kPlayer + kPlayerArrived);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x80134048);
    NOT_TAKEN(0x80133FD4)
        STORE8(kPlayer + kObjVisible, 0);
        r[A1] = LOAD8U(kPlayer + kObjFlip);
        RUN(3);
        r[A0] = r[S0];
        CALL(kDoorEffectPlace, 0x80133FE8);
    RESUME(0x80133FE8)
        RUN(4);
        r[A0] = kPlayer;
        r[A1] = kDoorEnterSound;
        CALL(kSfxPlayPanned, 0x80133FF8);
    RESUME(0x80133FF8)
        RUN(1);
        STORE8(r[S0] + kDoorCountdown, kDoorEnterFrames);
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        GOTO(0x80134048);
    LABEL(0x80134010)
        r[V0] = LOAD8U(r[S0] + kDoorCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kDoorCountdown, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80134048);
    NOT_TAKEN(0x80134028)
        RUN(2);
        r[A0] = kModeClosing;
        CALL(kEffectStart, 0x80134030);
    RESUME(0x80134030)
        RUN(2);
        r[A0] = r[S0];
        CALL(kDoorRoomLoad, 0x80134038);
    RESUME(0x80134038)
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x80134048)
        RUN(3);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kDoorRoomInRun, 15, 0x80134094)
{
    DISPATCH_BY(kObjSubState, kDoorRoomInTable, 0x80134094)
}

// State 2, sub-state 0: the room file polled; once the closing transition is over, the layers
// and the two status displays off (the displays kept in +22 and +23) and the picture black.
// 24-byte frame, s0 at +16.
GAME_ROUTINE(kDoorRoomBlackout, 36, 0x801340B8, not_taken(0x801340C4), 0x801340F8, label(0x80134100))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kDoorRoomLoaded, 0x801340B8);
    RESUME(0x801340B8)
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80134100);
    NOT_TAKEN(0x801340C4)
        r[V0] = LOAD8U(kStatusDisplayB);
        STORE8(kLayerRecord0 + kLayerEnable, 0);
        STORE8(kLayerRecord1 + kLayerEnable, 0);
        STORE8(kLayerRecord2 + kLayerEnable, 0);
        r[V1] = LOAD8U(kStatusDisplayA);
        STORE8(r[S0] + kDoorSavedDisplayB, r[V0]);
        STORE8(r[S0] + kDoorSavedDisplayA, r[V1]);
        STORE8(kStatusDisplayB, 0);
        STORE8(kStatusDisplayA, 0);
        RUN(4);
        r[A0] = 0;
        r[A1] = static_cast<u32>(-32);
        CALL(kFadeSetAll, 0x801340F8);
    RESUME(0x801340F8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
    LABEL(0x80134100)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// One halfword of the zone entry (s1) into the camera layer's `field` and its copy `copy`.
#define LIMIT_PAIR(from, field, copy)                                                                          \
    r[V0] = LOAD16U(r[S1] + (from));                                                                           \
    STORE16(kLayerRecord0 + (field), r[V0]);                                                                   \
    STORE16(kLayerRecord0 + (copy), r[V0])

// One stage call with its jal and delay slot.
#define STAGE_CALL(target, ret)                                                                                \
    RUN(2);                                                                                                    \
    CALL(target, ret)

// The area's set-up after its bytes are laid: palette slots 0-3 with entries 0-3 (`slot` the
// count, from its loop head `loop`), then its tile animations and its layers 1 and 2; the
// blocks at `back`, `done`, `anim` and `layers` after each step.
#define AREA_SET_UP(slot, loop, back, done, anim, layers)                                                      \
    LABEL(loop)                                                                                                \
        RUN(3);                                                                                                \
        r[A0] = r[slot];                                                                                       \
        r[A1] = r[slot];                                                                                       \
        CALL(kPaletteCycleStart, back);                                                                        \
    RESUME(back)                                                                                               \
        RUN(4);                                                                                                \
        r[slot] += 1;                                                                                          \
        GOTO_IF(r[slot] < 4, loop);                                                                            \
    NOT_TAKEN(done)                                                                                            \
        STAGE_CALL(kTileAnimSetup, anim);                                                                      \
    RESUME(anim)                                                                                               \
        STAGE_CALL(kTileLayerSetup, layers);                                                                   \
    RESUME(layers)

// State 2, sub-state 1: once the room file is in, the room built from the zone entry (s1):
// layers, area, player, camera and limits; palette slots 0-3 (s1 the slot), the area's tile
// animations and layers, the transition hold, the objects in view, the opening transition.
// 32-byte frame, s0 and s1 from +16.
GAME_ROUTINE(kDoorRoomBuild, 106, 0x8013414C, not_taken(0x80134154), 0x8013425C, label(0x80134278), 0x80134284,
             not_taken(0x80134294), 0x8013429C, 0x801342A4, 0x801342B4, 0x801342BC, label(0x801342C4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(2);
        r[S0] = r[A0];
        CALL(kDoorRoomLoaded, 0x8013414C);
    RESUME(0x8013414C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801342C4);
    NOT_TAKEN(0x80134154)
        r[S1] = LOAD32(r[S0] + kDoorZoneEntry);
        RUN(4);
        STORE8(kLayerRecord0 + kLayerEnable, 1);
        r[V0] = LOAD8U(r[S1] + kZoneLayerDepth);
        RUN(2);
        STORE8(kLayerRecord0 + kLayerDepth, r[V0]);
        r[V0] = LOAD8U(r[S1] + kZoneLayerMode);
        RUN(2);
        STORE8(kLayerRecord0 + kLayerMode, r[V0]);
        r[V0] = LOAD8U(r[S1] + kZoneLayer1);
        RUN(2);
        STORE8(kLayerRecord1 + kLayerEnable, r[V0]);
        r[V0] = LOAD8U(r[S1] + kZoneLayer2);
        RUN(2);
        STORE8(kLayerRecord2 + kLayerEnable, r[V0]);
        r[V0] = LOAD8U(r[S1] + kZoneAreas);
        RUN(2);
        STORE8(kAreaBytes, r[V0]);
        r[V0] = LOAD8U(r[S1] + kZoneAreas + 1);
        RUN(1);
        STORE8(kAreaBytes + 1, r[V0]);
        r[V0] = LOAD8U(r[S1] + kZoneAreas + 2);
        RUN(1);
        STORE8(kAreaBytes + 2, r[V0]);
        r[V0] = LOAD16U(r[S1] + kZoneRoomX);
        RUN(2);
        STORE16(kPlayer + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S1] + kZoneRoomY);
        RUN(1);
        STORE16(kPlayer + kObjYPixel, r[V0]);
        r[V0] = LOAD16U(r[S1] + kZoneCameraX);
        RUN(2);
        STORE16(kLayerRecord0 + kLayerX, r[V0]);
        r[V0] = LOAD16U(r[S1] + kZoneCameraY);
        RUN(1);
        STORE16(kLayerRecord0 + kLayerY, r[V0]);
        LIMIT_PAIR(kZoneLimit20, 20, 28);
        RUN(2);
        LIMIT_PAIR(kZoneLimit18, 18, 26);
        RUN(2);
        LIMIT_PAIR(kZoneLimit24, 24, 32);
        RUN(2);
        LIMIT_PAIR(kZoneLimit22, 22, 30);
        RUN(2);
        CALL(kFadeReset, 0x8013425C);
    RESUME(0x8013425C)
        r[V0] = LOAD8U(r[S0] + kDoorSavedDisplayB);
        STORE8(kStatusDisplayB, r[V0]);
        RUN(1);
        STORE8(kPlayer + kObjVisible, 1);
        r[V0] = LOAD8U(r[S0] + kDoorSavedDisplayA);
        STORE8(kStatusDisplayA, r[V0]);
        RUN(1);
        r[S1] = 0;
    AREA_SET_UP(S1, 0x80134278, 0x80134284, 0x80134294, 0x8013429C, 0x801342A4)
        RUN(1);
        STORE8(kTransitionHold, 1);
        STAGE_CALL(kSpawnScanWindow, 0x801342B4);
    RESUME(0x801342B4)
        RUN(2);
        r[A0] = kModeOpening;
        CALL(kEffectStart, 0x801342BC);
    RESUME(0x801342BC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
    LABEL(0x801342C4)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 2, sub-state 2: once the opening transition is over, the holds off, the player facing
// right and driven to the x it stands on; on to state 3. 24-byte frame, s0 at +16.
GAME_ROUTINE(kDoorRoomOpened, 32, not_taken(0x801342F8), 0x80134320, label(0x80134334))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80134334);
    NOT_TAKEN(0x801342F8)
        r[A0] = LOAD16S(kPlayer + kObjXPixel);
        STORE8(kTransitionHold, 0);
        PLAYER_HOLDS(0);
        RUN(1);
        STORE8(kPlayer + kObjFlip, kRoomFaceRight);
        RUN(3);
        r[A1] = kRoomFaceRight;
        CALL(kPlayerForceState, 0x80134320);
    RESUME(0x80134320)
        RUN(1);
        STORE8(r[S0] + kObjState, 3);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjByte4, 0);
    LABEL(0x80134334)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: the handler of the sub-state, then, with the player gone, the zone's bit cleared and
// the controller freed. 24-byte frame, s0 at +16.
GAME_ROUTINE(kDoorRoomRun, 34, 0x80134388, not_taken(0x80134398), 0x801343D0)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        r[V0] = kDoorRoomTable + 4 * r[V0];
        r[V0] = LOAD32(r[V0]);
        RUN(2);
        CALL(r[V0], 0x80134388);
    RESUME(0x80134388)
        RUN(1);
        r[V0] = LOAD8U(kPlayer + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801343D0);
    NOT_TAKEN(0x80134398)
        r[V0] = LOAD8U(r[S0] + kDoorZoneIndex);
        RUN(2);
        r[V1] = LOAD8U(kZoneBitTable + r[V0]);
        r[V0] = LOAD8U(kKindFlagBits);
        RUN(2);
        STORE8(kKindFlagBits, r[V0] & ~r[V1]);
        RUN(6);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801343D0);
    RESUME(0x801343D0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3, sub-state 0: once the zone's bit is set, the room object is the last kind-0
// fourth-pool record in the list (s2 walks it down, s1 the index) whose +7 is 1; with none
// listed at all the player walks at once. 32-byte frame, s0-s2 from +16.
GAME_ROUTINE(kDoorRoomWait, 51, not_taken(0x80134414), 0x80134420, not_taken(0x8013442C), 0x80134444,
             label(0x8013444C), label(0x80134458), not_taken(0x8013446C), label(0x80134480), label(0x80134490))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kDoorZoneIndex);
        r[V1] = LOAD8U(kZoneBitTable + r[V0]);
        r[V0] = LOAD8U(kKindFlagBits);
        RUN(3);
        GOTO_IF((r[V0] & r[V1]) == 0, 0x80134490);
    NOT_TAKEN(0x80134414)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kRoomObjectKind;
        CALL(kObjListKindP4, 0x80134420);
    RESUME(0x80134420)
        RUN(3);
        r[S1] = r[V0];
        GOTO_IF(r[V0] != 0, 0x8013444C);
    NOT_TAKEN(0x8013442C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        r[A0] = LOAD16S(kPlayer + kObjXPixel);
        r[A1] = LOAD8U(kPlayer + kObjFlip);
        RUN(2);
        CALL(kPlayerForceState, 0x80134444);
    RESUME(0x80134444)
        RUN(2);
        GOTO(0x80134490);
    LABEL(0x8013444C)
        RUN(3);
        r[S1] -= 1;
        r[S2] = kObjKindList + 4 * r[S1];
    LABEL(0x80134458)
        r[V0] = LOAD32(r[S2]);
        r[V1] = LOAD8U(r[V0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V1] != kRoomObjectMark, 0x80134480);
    NOT_TAKEN(0x8013446C)
        STORE32(r[S0] + kDoorRoomObject, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(2);
        GOTO(0x80134490);
    LABEL(0x80134480)
        RUN(4);
        r[S1] -= 1;
        r[S2] -= 4;
        GOTO_IF(static_cast<i32>(r[S1]) >= 0, 0x80134458);
    LABEL(0x80134490)
        RUN(1);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 3, sub-state 1: once the room object is free (and the player still there), the player
// walks. 24-byte frame, s0 at +16.
GAME_ROUTINE(kDoorRoomObjectWait, 29, not_taken(0x801344D0), not_taken(0x801344DC), 0x801344EC, label(0x801344F8))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD32(r[S0] + kDoorRoomObject);
        r[V0] = LOAD8U(r[V0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801344F8);
    NOT_TAKEN(0x801344D0)
        r[V0] = LOAD8U(kPlayer + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801344F8);
    NOT_TAKEN(0x801344DC)
        r[A0] = LOAD16S(kPlayer + kObjXPixel);
        r[A1] = LOAD8U(kPlayer + kObjFlip);
        RUN(2);
        CALL(kPlayerForceState, 0x801344EC);
    RESUME(0x801344EC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x801344F8)
        RUN(6);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3, sub-state 2: the locks held every frame; once the player has arrived, the closing
// transition and state 4. The frame is released here; the return is the next routine's.
GAME_ROUTINE(kDoorRoomLeave, 22, not_taken(0x80134554), 0x8013456C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD8U(kPlayer + kPlayerArrived);
        RUN(1);
        r[V0] = 1;
        CONTROL_LOCKS(r[V0]);
        STORE8(kPlayer + kPlayerHoldC, r[V0]);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x8013456C);
    NOT_TAKEN(0x80134554)
        RUN(1);
        STORE8(r[S0] + kObjState, 4);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(2);
        r[A0] = kModeClosing;
        CALL(kEffectStart, 0x8013456C);
    RESUME(0x8013456C)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        FALL_THROUGH(kDoorRoomLeaveReturn);
    ROUTINE_END
}

GAME_ROUTINE(kDoorRoomLeaveReturn, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kDoorReturnRun, 15, 0x801345B0)
{
    DISPATCH_BY(kObjSubState, kDoorReturnTable, 0x801345B0)
}

// State 4, sub-state 0: once the closing transition is over, the stage rebuilt at the door of
// the zone entry (s1): layers, area 0, the player under the door, the doors' camera; palette
// slots 0-3 (s2 the slot), the area's set-ups, the player's walk, the done door, the objects
// in view, the opening transition and the stage music. 32-byte frame, s0-s2 from +16.
GAME_ROUTINE(kDoorReturn, 99, not_taken(0x801345E4), label(0x801346C4), 0x801346D0, not_taken(0x801346E0),
             0x801346E8, 0x801346F0, 0x80134700, 0x8013470C, 0x80134714, 0x80134720, 0x80134728,
             label(0x80134730))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80134730);
    NOT_TAKEN(0x801345E4)
        r[S1] = LOAD32(r[S0] + kDoorZoneEntry);
        RUN(3);
        r[V0] = 1;
        STORE8(kLayerRecord0 + kLayerEnable, r[V0]);
        STORE8(kLayerRecord0 + kLayerDepth, r[V0]);
        STORE8(kLayerRecord0 + kLayerMode, 0);
        RUN(2);
        STORE8(kLayerRecord1 + kLayerEnable, r[V0]);
        RUN(2);
        STORE8(kLayerRecord2 + kLayerEnable, r[V0]);
        RUN(2);
        STORE8(kAreaBytes, 0);
        STORE8(kAreaBytes + 1, 0);
        STORE8(kAreaBytes + 2, 0);
        r[V1] = LOAD16U(r[S1] + kZoneDoorX);
        RUN(2);
        STORE16(kPlayer + kObjXPixel, r[V1]);
        STORE8(kPlayer + kPlayerHoldB, r[V0]);
        STORE8(kPlayer + kPlayerHoldA, r[V0]);
        r[V1] = LOAD16U(r[S1] + kZoneTop);
        RUN(2);
        r[V1] += kZoneReturnDrop;
        STORE16(kPlayer + kObjYPixel, r[V1]);
        RUN(3);
        r[V1] = kDoorAreaLimit20;
        STORE16(kLayerRecord0 + 20, r[V1]);
        STORE16(kLayerRecord0 + 28, r[V1]);
        RUN(3);
        r[V1] = kDoorAreaBottom;
        STORE16(kLayerRecord0 + kLayerY, r[V1]);
        RUN(3);
        r[A0] = kDoorAreaLimit18;
        STORE16(kLayerRecord0 + 18, r[A0]);
        STORE16(kLayerRecord0 + 26, r[A0]);
        RUN(2);
        STORE16(kLayerRecord0 + 24, r[V1]);
        STORE16(kLayerRecord0 + 32, r[V1]);
        RUN(1);
        STORE16(kLayerRecord0 + 22, r[V1]);
        STORE16(kLayerRecord0 + 30, r[V1]);
        r[V1] = LOAD16U(r[S1] + kZoneReturnCameraX);
        RUN(2);
        STORE16(kLayerRecord0 + kLayerX, r[V1]);
        RUN(3);
        r[S2] = 0;
    AREA_SET_UP(S2, 0x801346C4, 0x801346D0, 0x801346E0, 0x801346E8, 0x801346F0)
        r[A0] = LOAD16S(r[S1] + kZoneDoorX);
        r[A1] = LOAD8U(kPlayer + kObjFlip);
        RUN(2);
        CALL(kPlayerForceState, 0x80134700);
    RESUME(0x80134700)
        r[A0] = LOAD8U(r[S1] + kZoneDoneList);
        RUN(2);
        CALL(kStageListApplyOrigin, 0x8013470C);
    RESUME(0x8013470C)
        STAGE_CALL(kSpawnScanWindow, 0x80134714);
    RESUME(0x80134714)
        STORE32(kHudTarget, 0);
        RUN(2);
        r[A0] = kModeOpening;
        CALL(kEffectStart, 0x80134720);
    RESUME(0x80134720)
        RUN(2);
        r[A0] = kDoorMusic;
        CALL(kBgmRequest, 0x80134728);
    RESUME(0x80134728)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
    LABEL(0x80134730)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 4, sub-state 1: once the transition and the music load are over, the player released,
// the holds and locks off and the controller back at its zone watch; with every zone done it
// ends. 24-byte frame, s0 at +16.
GAME_ROUTINE(kDoorReturnDone, 42, not_taken(0x80134768), not_taken(0x80134774), 0x8013477C,
             not_taken(0x801347B4), 0x801347BC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801347BC);
    NOT_TAKEN(0x80134768)
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801347BC);
    NOT_TAKEN(0x80134774)
        RUN(2);
        CALL(kPlayerRelease, 0x8013477C);
    RESUME(0x8013477C)
        PLAYER_HOLDS(0);
        CONTROL_LOCKS(0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        r[V0] = LOAD8U(kKindFlagBits);
        RUN(3);
        GOTO_IF(r[V0] != 0xFF, 0x801347BC);
    NOT_TAKEN(0x801347B4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801347BC);
    RESUME(0x801347BC)
        RUN(9);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The entering effect: a kind-15 effect linked to the controller at offset (0, 0), then moved
// to the player's whole position with the flip flags of a1 (s0). 32-byte frame: the callee's
// two stack arguments at +16 and +20, s0 at +24, ra at +28.
GAME_ROUTINE(kDoorEffectPlace, 33, 0x80134820, not_taken(0x80134828), label(0x80134858))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(1);
        r[S0] = r[A1];
        STORE32(r[SP] + 16, 0);
        RUN(1);
        STORE32(r[SP] + 20, 1);
        RUN(4);
        r[A1] = r[A0];
        r[A2] = 0;
        r[A3] = 0;
        CALL(kLinkedEffectSpawn, 0x80134820);
    RESUME(0x80134820)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80134858);
    NOT_TAKEN(0x80134828)
        RUN(1);
        STORE8(r[V0] + kObjAnimBank, kDoorEffectBank);
        RUN(1);
        STORE8(r[V0] + kObjMapContact, kDoorEffectContact);
        STORE8(r[V0] + kObjParam, 0);
        RUN(1);
        STORE8(r[V0] + kObjDrawLayer, kDoorEffectLayer);
        r[V1] = LOAD32(kPlayer + kObjX);
        STORE32(r[V0] + kObjX, r[V1]);
        STORE8(r[V0] + kObjFlip, r[S0]);
        r[V1] = LOAD32(kPlayer + kObjY);
        STORE32(r[V0] + kObjY, r[V1]);
    LABEL(0x80134858)
        RUN(3);
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The room's file: the CD layer's two table words set, then the request of the entry's file.
GAME_ROUTINE(kDoorRoomLoad, 18, 0x801348A8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD32(r[A0] + kDoorZoneEntry);
        RUN(2);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(2);
        STORE32(kCdImageTargets, kTitleChunkParams);
        r[A0] = LOAD8U(r[V0] + kZoneCdFile);
        RUN(2);
        CALL(kCdRequestStart, 0x801348A8);
    RESUME(0x801348A8)
        RUN(2);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Whether the room's file is in: exactly 1 or 0, whatever non-zero the request reports.
GAME_ROUTINE(kDoorRoomLoaded, 9, 0x801348D0)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        CALL(kCdRequestDone, 0x801348D0);
    RESUME(0x801348D0)
        RUN(1);
        r[V0] = r[V0] != 0 ? 1 : 0;
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
