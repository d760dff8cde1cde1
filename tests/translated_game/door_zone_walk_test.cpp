// A door-zone room transition on the player's test stage, the real player and the effect pool
// run frame by frame: the player walks right into the zone of a door on the
// floor, the controller drives it to the door, hides it behind the entering effect, closes the
// screen, builds the room on the upper platform, opens the screen, waits for the room to be
// done and its object to go, walks the player out, closes the screen, rebuilds the stage at the
// door, opens it and gives the controls back. The screen transitions' game-mode task, the CD
// layer and the music loader are stood in by doubles that keep the bytes their callers poll as
// those services keep them: the mode task runs 60 frames from the frame of its start, the room
// file is in at the 64th poll, the music loads for 100 frames.
//
// A frame, as the behaviours' runner runs it: the player's frame with the pad, the effect pool
// (the controller), then the stood-in mode task's and music loader's step. What each frame must leave comes from a table of the
// controller's phases, counted from the frame at which the player arrives at the door.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/player_states_rig.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kP = kPlayerRecord;
constexpr u32 kModeByte = kEffectState + kEffectNumber;
const u32 kController = record_of(kPoolFx, 0);
constexpr u32 kRoomObject = kPoolP4.base + 3 * kPoolP4.record_bytes;
constexpr u32 kZone = 2;
constexpr u32 kKindEffect = 15;
constexpr u32 kEffectRoutine = 0x80134F00;  // the other effects' kind routine, stood in
constexpr int kTaskFrames = 60;
constexpr int kFilePolls = 64;
constexpr int kMusicFrames = 100;

// The door on the floor left of the gap, the room on the upper platform.
constexpr i16 kDoorX = 110, kZoneTopY = 123;  // the standing player's y (147) is inside
constexpr i16 kRoomX = 300, kRoomY = kStagePlatformTop - 1 - kStageBoxHalfHeight;
constexpr i16 kRoomCameraX = 240, kRoomCameraY = 0, kReturnCameraX = 8;
constexpr u8 kRoomFile = 77;

const ZoneEntry kDoorZone{kDoorX, kZoneTopY, 3, 0, 1, 0, {4, 5, 6}, kRoomX, kRoomY, kRoomCameraX, kRoomCameraY,
                          260, 220, 40, 0, 33, kRoomFile, kReturnCameraX};

// What a frame leaves.
struct Row {
    int state, sub, step, mode, running;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Row& r)
{
    return o << "{" << r.state << "," << r.sub << "," << r.step << " mode " << r.mode << " running " << r.running
             << "}";
}

// The controller's phases from the frame of the arrival A: frames [from, to] relative to A, the
// controller's state, sub-state and step, and the mode byte and running byte after the task's
// step. The mode task takes its first step in the frame that starts it, after the controller,
// and its 60th clears the running byte, which the controller sees in the frame after. The
// closing starts at A+30 (idle from A+89, seen at A+90); the room file is in at the 64th poll
// (polls from A+31: A+94), where the opening starts (idle from A+153, seen at A+154); the room
// is done at A+170 and its object gone at A+180; the player's arrival is seen at A+181 with the
// closing started (idle seen at A+241), the opening and the music at A+241 (the music loaded at
// the 100th step, A+340, seen at A+341).
struct Phase {
    int from, to;
    Row row;
};
const Phase kPhases[] = {
    {0, 29, {1, 1, 1, 0, 0}},
    {30, 88, {2, 0, 0, kModeClosing, 1}},
    {89, 89, {2, 0, 0, kModeClosing, 0}},
    {90, 93, {2, 1, 0, kModeClosing, 0}},
    {94, 152, {2, 2, 0, kModeOpening, 1}},
    {153, 153, {2, 2, 0, kModeOpening, 0}},
    {154, 169, {3, 0, 0, kModeOpening, 0}},
    {170, 179, {3, 1, 0, kModeOpening, 0}},
    {180, 180, {3, 2, 0, kModeOpening, 0}},
    {181, 239, {4, 0, 0, kModeClosing, 1}},
    {240, 240, {4, 0, 0, kModeClosing, 0}},
    {241, 299, {4, 1, 0, kModeOpening, 1}},
    {300, 340, {4, 1, 0, kModeOpening, 0}},
    {341, 360, {1, 0, 0, kModeOpening, 0}},
};
constexpr int kBuiltAt = 94, kOpenedAt = 154, kReturnAt = 241, kReleasedAt = 341;
constexpr int kRoomDoneAt = 170, kObjectGoneAt = 180, kLastFrame = 360;

// The walk's x from pixel x0 with Right held, after n frames (the player's own figures: the
// press seen in the first frame, five frames of the start nudging one pixel, then 1.5 pixels a
// frame).
i32 walked_pixel(i32 x0, int n)
{
    const i32 fixed = n == 1 ? x0 << 16 : n <= 6 ? (x0 + 1) << 16 : ((x0 + 1) << 16) + 0x18000 * (n - 6);
    return fixed >> 16;
}

struct Walk {
    GameMachine g;
    BehaviourRunner run{g};
    int frame = 0;
    int task_steps = -1;  // the mode task's frames counted; -1 idle
    int music_left = 0;
    int polls = 0;
    std::vector<int> music_at, sound_at, load_at, effect_at;

    Walk()
    {
        run.with_player_stage();
        put_substate_tables(g);
        put_timed_substates(g);
        put_grapple_substates(g);
        put_player_standing(g, kStageStartX);
        g.put_word(kRngState, 0);
        g.record_calls(kVramUploadQueue);

        g.put_bytes(kDoorStateTable, door_zone_tables_bytes());
        for (u32 i = 0; i < kZoneCount; ++i) {
            put_byte(g, kZoneBitTable + i, static_cast<u8>(1u << i));
            // The other zones far off the walk.
            std::string far(kZoneEntryBytes, '\0');
            far[1] = static_cast<char>(0x40);  // x 16384
            g.put_bytes(kZoneTable + kZoneEntryBytes * i, far);
        }
        g.put_bytes(kZoneTable + kZoneEntryBytes * kZone, zone_entry_bytes(kDoorZone));
        put_byte(g, kKindFlagBits, 0);

        // The effect pool, run after the player every frame: the controller in its first record.
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.records * kPoolFx.record_bytes, '\0'));
        run.add_pool(kRunEffectPool);
        // Every other effect (the entering effect, the player's dust) stood in by one double.
        for (u32 kind = 0; kind < 256; ++kind)
            run.set_kind(kRunEffectPool, static_cast<u8>(kind), kind == kKindDoorZone ? kDoorZoneRun : kEffectRoutine);
        g.record_calls(kEffectRoutine);
        put_byte(g, kController + kObjInUse, 1);
        put_byte(g, kController + kObjKind, kKindDoorZone);

        // The room's object: fourth pool, kind 0, marked 1.
        put_byte(g, kRoomObject + kObjInUse, 1);
        put_byte(g, kRoomObject + kObjKind, kRoomObjectKind);
        put_byte(g, kRoomObject + kObjParam, kRoomObjectMark);

        g.record_calls(kEffectStart, 0, 0, [this](CPUState* c) {
            put_byte(g, kModeByte, static_cast<u8>(c->gpr[4]));
            put_byte(g, kModeTaskRunning, 1);
            task_steps = 0;
        });
        g.record_calls(kCdRequestStart, 0, 0, [this](CPUState*) { load_at.push_back(frame); });
        g.record_calls(kCdRequestDone, 0, 0, [this](CPUState* c) { c->gpr[2] = ++polls >= kFilePolls ? 1 : 0; });
        g.record_calls(kBgmRequest, 0, 1, [this](CPUState*) {
            put_byte(g, kBgmLoading, 1);
            music_left = kMusicFrames;
            music_at.push_back(frame);
        });
        g.record_calls(kSfxPlayPanned, 0, 0, [this](CPUState*) { sound_at.push_back(frame); });
        g.record_calls(kLinkedEffectSpawn, 2, 0, [this](CPUState* c) {
            const u32 effect = record_of(kPoolFx, 1);
            put_byte(g, effect + kObjInUse, 1);
            put_byte(g, effect + kObjKind, kKindEffect);
            c->gpr[2] = effect;
            effect_at.push_back(frame);
        });
        g.record_calls(kFadeReset, 0, 0, [this](CPUState*) {
            put_byte(g, kFadeFlags, 0);
            for (u32 i = 0; i < 3; ++i)
                put_byte(g, kFadeLevels + i, kFadeNeutral);
        });
        for (u32 callee : {kStageListApplyOrigin, kFadeSetAll, kPaletteCycleStart, kTileAnimSetup, kTileLayerSetup,
                           kSpawnScanWindow})
            g.record_calls(callee);
        // The game-mode task's and the music loader's step, after the pools.
        run.after_pools([this](u32) {
            if (task_steps >= 0 && ++task_steps == kTaskFrames) {
                put_byte(g, kModeTaskRunning, 0);
                task_steps = -1;
            }
            if (music_left > 0 && --music_left == 0)
                put_byte(g, kBgmLoading, 0);
        });
    }

    void run_frame(u16 pad)
    {
        ++frame;
        ASSERT_TRUE(run.frame(pad)) << frame << ": " << run.failure();
    }
    Row row() const
    {
        return {byte_at(g, kController + kObjState), byte_at(g, kController + kObjSubState),
                byte_at(g, kController + kObjByte3), byte_at(g, kModeByte), byte_at(g, kModeTaskRunning)};
    }
    i16 px() const { return static_cast<i16>(g.half(kP + kObjXPixel)); }
    i16 py() const { return static_cast<i16>(g.half(kP + kObjYPixel)); }
    i16 layer0(u32 field) const { return static_cast<i16>(g.half(kLayerRecord0 + field)); }
    std::vector<u8> locks() const
    {
        return {byte_at(g, kVariantCycleLock), byte_at(g, kStartLock), byte_at(g, kExitRequest)};
    }
};

const std::vector<u8> kLocked{1, 1, 1}, kUnlocked{0, 0, 0};

TEST(DoorZoneWalk, IntoTheRoomAndBack)
{
    Walk w;
    // The frame at which the zone takes the player: the controller watches from its second
    // frame, after the player's frame, for x within 23 pixels of the door.
    int taken = 0;
    for (int n = 2; taken == 0; ++n)
        if (std::abs(walked_pixel(kStageStartX, n) - kDoorX) < kZoneHalfWidth)
            taken = n;
    for (int n = 1; n < taken; ++n) {
        w.run_frame(kPadRight);
        ASSERT_EQ(w.px(), walked_pixel(kStageStartX, n)) << n;
        ASSERT_EQ(w.row(), (Row{1, 0, 0, 0, 0})) << n;
        ASSERT_EQ(w.locks(), kUnlocked) << n;
    }
    w.run_frame(kPadRight);
    EXPECT_EQ(w.row(), (Row{1, 1, 0, 0, 0}));
    EXPECT_EQ(w.locks(), kLocked);
    EXPECT_EQ(w.g.word(kController + kDoorZoneEntry), kZoneTable + kZoneEntryBytes * kZone);
    EXPECT_EQ(byte_at(w.g, kController + kDoorZoneIndex), kZone);
    EXPECT_EQ(byte_at(w.g, kP + kPlayerState), kStateScriptWalk);

    // The scripted walk to the door; the arrival is the frame whose player frame sets +116.
    int arrival = 0;
    while (arrival == 0) {
        ASSERT_LT(w.frame, taken + 60) << "no arrival";
        w.run_frame(0);
        if (byte_at(w.g, kP + kPlayerArrived) == 1) {
            arrival = w.frame;
        } else {
            ASSERT_EQ(w.row(), (Row{1, 1, 0, 0, 0})) << w.frame;
        }
    }
    EXPECT_EQ(w.px(), kDoorX);
    EXPECT_EQ(byte_at(w.g, kP + kObjVisible), 0);
    EXPECT_EQ(w.sound_at, std::vector<int>{arrival});
    EXPECT_EQ(w.effect_at, std::vector<int>{arrival});
    const u32 effect = record_of(kPoolFx, 1);
    EXPECT_EQ(w.g.word(effect + kObjX), w.g.word(kP + kObjX));
    EXPECT_EQ(w.g.word(effect + kObjY), w.g.word(kP + kObjY));

    const i16 stand_y = w.py();
    for (const Phase& ph : kPhases)
        for (int rel = ph.from; rel <= ph.to; ++rel) {
            if (rel > 0) {
                if (rel == kRoomDoneAt)
                    put_byte(w.g, kKindFlagBits, 1u << kZone);  // the room done
                if (rel == kObjectGoneAt)
                    put_byte(w.g, kRoomObject + kObjInUse, 0);
                w.run_frame(0);
            }
            ASSERT_EQ(w.row(), ph.row) << "A+" << rel;
            if (rel < 30) {
                ASSERT_EQ(byte_at(w.g, kController + kDoorCountdown), 30 - rel) << "A+" << rel;
            }
            // In the room from its build to the return's rebuild.
            if (rel >= kBuiltAt && rel < kReturnAt) {
                ASSERT_EQ(w.px(), kRoomX) << "A+" << rel;
                ASSERT_EQ(w.py(), kRoomY) << "A+" << rel;
                ASSERT_EQ(w.layer0(kLayerX), kRoomCameraX) << "A+" << rel;
                ASSERT_EQ(w.layer0(kLayerY), kRoomCameraY) << "A+" << rel;
                ASSERT_EQ(byte_at(w.g, kP + kObjVisible), 1) << "A+" << rel;
                ASSERT_EQ(byte_at(w.g, kTransitionHold), rel < kOpenedAt ? 1 : 0) << "A+" << rel;
            }
            if (rel >= kOpenedAt && rel < kReturnAt) {
                ASSERT_EQ(byte_at(w.g, kP + kObjFlip), kRoomFaceRight) << "A+" << rel;
            }
            if (rel >= kReturnAt) {
                ASSERT_EQ(w.px(), kDoorX) << "A+" << rel;
                ASSERT_EQ(w.py(), kZoneTopY + kZoneReturnDrop) << "A+" << rel;
                ASSERT_EQ(w.layer0(kLayerX), kReturnCameraX) << "A+" << rel;
                ASSERT_EQ(w.layer0(kLayerY), kDoorAreaBottom) << "A+" << rel;
            }
            ASSERT_EQ(w.locks(), rel < kReleasedAt ? kLocked : kUnlocked) << "A+" << rel;
        }
    EXPECT_EQ(stand_y, kZoneTopY + kZoneReturnDrop);
    EXPECT_EQ(w.load_at, std::vector<int>{arrival + 30});
    EXPECT_EQ(w.g.calls_of(kCdRequestStart)[0].a[0], kRoomFile);
    EXPECT_EQ(w.music_at, std::vector<int>{arrival + kReturnAt});
    EXPECT_EQ(w.g.calls_of(kBgmRequest)[0].a[0], kDoorMusic);
    EXPECT_EQ(w.g.calls_of(kStageListApplyOrigin).size(), 1u);
    EXPECT_EQ(w.g.calls_of(kStageListApplyOrigin)[0].a[0], kDoorZone.done_list);
    // The controller stays, watching, with its zone done: the player at the door is not taken.
    EXPECT_EQ(byte_at(w.g, kController + kObjInUse), 1);
    EXPECT_EQ(byte_at(w.g, kP + kPlayerHoldB), 0);
    EXPECT_EQ(kLastFrame, kPhases[std::size(kPhases) - 1].to);
}

} // namespace
