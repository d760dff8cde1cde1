// The room transition scrollers through the behaviours' runner: arming on either side (a
// one-way marker armed from its far side freed at once), the trigger distances of both kinds
// and the climbing way from below, the trigger's pinned limits, hold and purge, the scroll's
// steps and arrival (the exit set of the side, the release, the re-arm or the free and its
// side-0 last step), and a whole passage into the next room with the real camera moving the
// limits and clamping the view; every block start resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/scene_marker_stage.h"
#include "translated_game/stage_opening_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindHroom = 80, kKindVroom = 81;
constexpr RecordField kSideField{"side", kRoomSide, 1, false};
constexpr RecordField kClimbField{"climb", kRoomClimbTrigger, 1, false};
constexpr RecordField kCamX{"cam_x", kLayerX, 2, true};
constexpr RecordField kTargetX1{"tx1", kLayerTargetXMax, 2, true};
constexpr RecordField kPlayerXField{"px", kObjXPixel, 2, true};
constexpr RecordField kPlayerY16{"py16", kObjY, 4, true};
constexpr RecordField kHoldField{"hold", kPlayerHold, 1, false};
constexpr RecordField kYModeField{"y_mode", kLayerYMode, 1, false};
constexpr RecordField kTargets[4] = {{"t0", kLayerTargetXMax, 2, false},
                                     {"t1", kLayerTargetXMax + 2, 2, false},
                                     {"t2", kLayerTargetXMax + 4, 2, false},
                                     {"t3", kLayerTargetXMax + 6, 2, false}};

// The frames a listened routine that takes no arguments was called in.
std::vector<u32> frames_of(const BehaviourRunner& run, const char* name)
{
    std::vector<u32> frames;
    for (const Heard& h : run.heard(name))
        frames.push_back(h.frame);
    return frames;
}

struct RoomStage : MarkerStage {
    explicit RoomStage(GameMachine& machine) : MarkerStage(machine)
    {
        g.put_word(kHroomStates + 0, kHroomArm);
        g.put_word(kHroomStates + 4, kHroomWait);
        g.put_word(kHroomStates + 8, kHroomScroll);
        g.put_word(kVroomStates + 0, kVroomArm);
        g.put_word(kVroomStates + 4, kVroomWait);
        g.put_word(kVroomStates + 8, kVroomScroll);
        put_byte(g, kPlayerRecord + kPlayerHold, 0);
        put_byte(g, kPlayerRecord + kPlayerByte103, 0);
        put_byte(g, kPlayerRecord + kPlayerOnLadder, 0);
        run.listen(kPlayerAnimTick, "anim");
        run.listen(kPlayerReleaseHold, "release_hold");
        run.listen(kPlayerRelease, "release");
    }
    u32 room(u8 kind, u8 param)
    {
        return marker(kind, kind == kKindHroom ? kHroomUpdate : kVroomUpdate, param);
    }
    // The player `offset` pixels from the marker on the kind's axis.
    void player_off(u8 kind, i32 offset)
    {
        player_at(kind == kKindHroom ? kMarkerX + offset : 40, kind == kKindHroom ? 150 : kMarkerY + offset);
    }
};

struct ArmCase {
    u8 kind, param;
    i32 offset;
    bool alive;
    u8 side;
};
const ArmCase kArms[] = {
    {kKindHroom, 0x03, -30, true, 1}, {kKindHroom, 0x03, 0, true, 0},    {kKindHroom, 0x03, 30, true, 0},
    {kKindHroom, 0x83, -1, true, 1},  {kKindHroom, 0x83, 0, false, 0},   {kKindHroom, 0x83, 30, false, 0},
    {kKindVroom, 0x03, -30, true, 1}, {kKindVroom, 0x03, 0, true, 0},    {kKindVroom, 0x03, 30, true, 0},
    {kKindVroom, 0x83, -1, true, 1},  {kKindVroom, 0x83, 0, false, 0},   {kKindVroom, 0x83, 30, false, 0},
};

TEST(RoomScrollerBehaviour, ArmingNotesTheSideAndAOneWayMarkerFromItsFarSideGoes)
{
    for (const ArmCase& c : kArms) {
        SCOPED_TRACE(std::to_string(c.kind) + " param " + std::to_string(c.param) + " offset " +
                     std::to_string(c.offset));
        GameMachine g;
        RoomStage s(g);
        s.player_off(c.kind, c.offset);
        const u32 rec = s.room(c.kind, c.param);
        put_byte(g, rec + kRoomClimbTrigger, 9);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(g, rec + kObjInUse), c.alive ? 1 : 0);
        EXPECT_EQ(byte_at(g, kMarkerSpawnByte), c.alive ? 1 : 0);
        if (c.alive) {
            EXPECT_EQ(byte_at(g, rec + kObjState), 1);
            EXPECT_EQ(byte_at(g, rec + kRoomSide), c.side);
        }
        EXPECT_EQ(byte_at(g, rec + kRoomClimbTrigger), c.kind == kKindVroom ? 0 : 9)
            << "kind 81 clears its climb flag, freed or not";
    }
}

struct TriggerCase {
    const char* name;
    u8 kind;
    i32 armed_at, then;  // the player's offsets at arming and on the next frame
    bool climbing;
    bool fires;
};
const TriggerCase kTriggers[] = {
    {"80 from the left at 17", kKindHroom, -40, -17, false, true},
    {"80 from the left at 18", kKindHroom, -40, -18, false, false},
    {"80 from the right at 17", kKindHroom, 40, 17, false, true},
    {"80 from the right at 18", kKindHroom, 40, 18, false, false},
    {"81 from above at 5", kKindVroom, -40, -5, false, true},
    {"81 from above at 6", kKindVroom, -40, -6, false, false},
    {"81 from above past it", kKindVroom, -40, 3, false, true},
    {"81 from below, level, not climbing", kKindVroom, 40, 0, false, false},
    {"81 from below, climbing, still below", kKindVroom, 40, 1, true, false},
    {"81 from below, climbing, level", kKindVroom, 40, 0, true, true},
    {"81 from below, climbing, far above", kKindVroom, 40, -50, true, true},
    {"81 from below, far above, not climbing", kKindVroom, 40, -50, false, false},
};

// The frame after arming: fired or still waiting; fired, the camera pinned on the next room,
// the player held (and his hold released first when his +103 flag is up) and the main pool's
// ordinary objects freed.
TEST(RoomScrollerBehaviour, TheTriggerDistancesAndThePinnedView)
{
    for (const TriggerCase& c : kTriggers)
        for (u8 flag103 : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (flag103 ? " +103 up" : ""));
            GameMachine g;
            RoomStage s(g);
            put_camera(g, 24, 8);
            put_byte(g, kLayerRecord0 + kLayerYMode, 0);
            put_byte(g, kPlayerRecord + kPlayerByte103, flag103);
            put_byte(g, kPlayerRecord + kPlayerOnLadder, c.climbing ? 1 : 0);
            const u32 ordinary = 0x8015B174, kept = ordinary + 96;
            put_byte(g, ordinary + kObjInUse, 1);
            put_byte(g, kept + kObjInUse, 2);
            s.player_off(c.kind, c.armed_at);
            const u32 rec = s.room(c.kind, 0x01);
            s.run.pools_when([&](u32 f) {
                if (f == 1)
                    s.player_off(c.kind, c.then);
                return true;
            });
            ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
            const u8 side = c.armed_at < 0 ? 1 : 0;
            ASSERT_EQ(byte_at(g, rec + kObjState), c.fires ? 2 : 1);
            EXPECT_EQ(byte_at(g, kPlayerRecord + kPlayerHold), c.fires ? 1 : 0);
            EXPECT_EQ(byte_at(g, ordinary + kObjInUse), c.fires ? 0 : 1);
            EXPECT_EQ(byte_at(g, kept + kObjInUse), 2);
            EXPECT_EQ(s.run.heard("release_hold").size(), c.fires && flag103 ? 1u : 0u);
            if (!c.fires)
                continue;
            EXPECT_EQ(byte_at(g, kLayerRecord0 + kLayerYMode), 2);
            const i16 pin = c.kind == kKindHroom ? (side ? kMarkerX : kMarkerX - 320) : (side ? kMarkerY : kMarkerY - 256);
            const i16 frozen = c.kind == kKindHroom ? 8 : 24;  // the camera's other coordinate
            const u32 moving = c.kind == kKindHroom ? kLayerTargetXMax : kLayerTargetYMax;
            const u32 still = c.kind == kKindHroom ? kLayerTargetYMax : kLayerTargetXMax;
            EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord0 + moving)), pin);
            EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord0 + moving + 2)), pin);
            EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord0 + still)), frozen);
            EXPECT_EQ(static_cast<i16>(g.half(kLayerRecord0 + still + 2)), frozen);
            EXPECT_EQ(byte_at(g, rec + kRoomClimbTrigger), 0);
        }
}

struct ScrollCase {
    const char* name;
    u8 kind, param;
    i32 armed_at;   // the player's offset on the frame after arming, the trigger's frame
    bool climbing;
    u32 arrive;     // state-2 frames up to the one that finds the camera on the pin
};
const ScrollCase kScrolls[] = {
    {"80 two-way from the left", kKindHroom, 0x04, -10, false, 6},
    {"80 two-way from the right", kKindHroom, 0x04, 10, false, 3},
    {"80 one-way from the left", kKindHroom, 0x84, -10, false, 5},
    {"80 arriving at once", kKindHroom, 0x04, -10, false, 1},
    {"81 two-way from above", kKindVroom, 0x04, -4, false, 4},
    {"81 two-way from below, climbing", kKindVroom, 0x04, 0, true, 4},
    {"81 one-way from above", kKindVroom, 0x84, -4, false, 3},
};

// Armed on frame 0 from the side of `armed_at`, fired on frame 1; the test puts the camera on
// the pin before the pools of frame 1 + `arrive`. Every state-2 frame steps the player the way
// the side names (kind 80 a pixel, kind 81 a pixel down or a pixel and a quarter up, fractions
// kept) and steps his animation; the arrival loads the side's exit set, clears the y-mode,
// releases the player and arms again or frees the marker, whose cleared side flag makes that
// frame's step the side-0 one.
TEST(RoomScrollerBehaviour, TheScrollStepsThePlayerAndTheArrivalLoadsTheExitSet)
{
    for (const ScrollCase& c : kScrolls) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        RoomStage s(g);
        const bool h = c.kind == kKindHroom;
        const u32 exits = h ? kHroomExitSets : kVroomExitSets;
        g.put_half(exits + 4 * 4, 6);       // side 0: limit set 6
        g.put_half(exits + 4 * 4 + 2, 11);  // side 1: limit set 11
        for (u32 n : {6u, 11u})
            for (u32 i = 0; i < 4; ++i)
                g.put_half(kCameraLimitTable + 8 * n + 2 * i, static_cast<u16>(100 * n + i));
        put_byte(g, kPlayerRecord + kPlayerOnLadder, c.climbing ? 1 : 0);
        const u8 side = c.armed_at < 0 ? 1 : 0;
        s.player_off(c.kind, side ? -40 : 40);
        const u32 rec = s.room(c.kind, c.param);
        const u32 arrival = 1 + c.arrive;
        s.run.pools_when([&](u32 f) {
            if (f == 1)
                s.player_off(c.kind, c.armed_at);
            if (f == arrival) {
                const i32 pin = static_cast<i16>(g.half(kLayerRecord0 + (h ? kLayerTargetXMax : kLayerTargetYMax)));
                put_camera(g, h ? pin : 0, h ? 0 : pin);
            }
            return true;
        });
        s.run.watch(rec, {kFieldState, kFieldInUse});
        s.run.watch(kPlayerRecord, {kPlayerXField, kPlayerY16, kHoldField});
        s.run.watch(kLayerRecord0, {kYModeField, kTargets[0], kTargets[1], kTargets[2], kTargets[3]});
        ASSERT_TRUE(s.run.run({{arrival + 3, 0}})) << s.run.failure();
        ASSERT_EQ(s.run.value(1, rec, "state"), 2);
        const bool one_way = (c.param & kRoomOneWay) != 0;
        EXPECT_EQ(s.run.value(arrival - 1, rec, "state"), 2);
        EXPECT_EQ(s.run.value(arrival, rec, "in_use"), one_way ? 0 : 1);
        if (!one_way) {
            EXPECT_EQ(s.run.value(arrival, rec, "state"), 0) << "armed again";
        }
        const u32 set = side ? 11 : 6;
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(s.run.value(arrival, kLayerRecord0, kTargets[i].name), 100 * set + i) << i;
        EXPECT_EQ(s.run.value(arrival - 1, kLayerRecord0, "y_mode"), 2);
        EXPECT_EQ(s.run.value(arrival, kLayerRecord0, "y_mode"), 0);
        EXPECT_EQ(frames_of(s.run, "release"), std::vector<u32>{arrival});
        EXPECT_EQ(s.run.value(arrival, kPlayerRecord, "hold"), 1) << "held from the trigger on";
        std::vector<u32> anim_frames, want_frames;
        for (const Heard& hd : s.run.heard("anim"))
            anim_frames.push_back(hd.frame);
        for (u32 f = 2; f <= arrival; ++f)
            want_frames.push_back(f);
        EXPECT_EQ(anim_frames, want_frames);
        i64 px = s.run.value(1, kPlayerRecord, "px"), y16 = s.run.value(1, kPlayerRecord, "py16");
        for (u32 f = 2; f <= arrival + 2; ++f) {
            if (f <= arrival) {
                const u8 step_side = (one_way && f == arrival) ? 0 : side;
                if (h)
                    px = static_cast<i16>(px + (step_side ? 1 : -1));
                else
                    y16 = static_cast<i32>(static_cast<u32>(y16) + (step_side ? kRoomDownStep : kRoomUpStep));
            }
            EXPECT_EQ(s.run.value(f, kPlayerRecord, "px"), px) << f;
            EXPECT_EQ(s.run.value(f, kPlayerRecord, "py16"), y16) << f;
        }
    }
}

// Kind 81's upward steps keep their fractions: four frames move the player exactly five pixels.
TEST(RoomScrollerBehaviour, FourUpwardStepsMoveFivePixels)
{
    GameMachine g;
    RoomStage s(g);
    // From below, climbing, level with the marker: the way up.
    s.player_off(kKindVroom, 40);
    const u32 rec = s.room(kKindVroom, 0x00);
    s.run.pools_when([&](u32 f) {
        if (f == 1)
            g.put_word(kPlayerRecord + kObjY, static_cast<u32>(kMarkerY << 16));
        return true;
    });
    put_byte(g, kPlayerRecord + kPlayerOnLadder, 1);
    ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
    ASSERT_EQ(byte_at(g, rec + kObjState), 2);
    ASSERT_EQ(byte_at(g, rec + kRoomSide), 0);
    const i32 before = static_cast<i32>(g.word(kPlayerRecord + kObjY));
    ASSERT_EQ(before, kMarkerY << 16);
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    EXPECT_EQ(static_cast<i32>(g.word(kPlayerRecord + kObjY)), before - (5 << 16));
}

// A whole passage with the real camera (its mode tables as the game's data holds them): the
// player walks right, two pixels a frame, into the boundary of a one-screen room; within 17
// pixels the marker pins the next room's edge, and the camera in y-mode 2 is pushed along by
// its closing limit 8 pixels a frame while the marker walks the player through a pixel a
// frame; on the camera's arrival the next room's limits (set 5: x 320 to 640) hold the view,
// and once the player walks on the camera follows him again.
TEST(RoomScrollerBehaviour, APassageIntoTheNextRoomWithTheRealCamera)
{
    GameMachine g;
    RoomStage s(g);
    g.put_word(kCameraXModeTable + 0, kCameraTrackPlayer);
    g.put_word(kCameraXModeTable + 4, kCameraAutoscroll);
    g.put_word(kCameraYModeTable + 0, kCameraClamp);
    g.put_word(kCameraYModeTable + 8, kCameraClamp);
    g.put_bytes(kLayerRecord0, std::string(kLayerRecordBytes, '\0'));
    g.put_half(kLayerRecord0 + kLayerDeadTop, 40);
    g.put_half(kLayerRecord0 + kLayerDeadBottom, 200);
    const u16 next_room[4] = {640, 320, 0, 0};
    for (u32 i = 0; i < 4; ++i) {
        g.put_half(kCameraLimitTable + 8 * 5 + 2 * i, next_room[i]);
        g.put_half(kCameraLimitTable + 8 * 4 + 2 * i, 0);
    }
    g.put_half(kHroomExitSets + 4 * 2, 4);
    g.put_half(kHroomExitSets + 4 * 2 + 2, 5);
    const u32 rec = s.marker(kKindHroom, kHroomUpdate, 0x02, 320, 120);
    s.player_at(250, 150);
    s.run.pools_when([&](u32 f) {
        const u32 x = g.half(kPlayerRecord + kObjXPixel);
        if (byte_at(g, rec + kObjState) < 2 && f < 40)
            g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x + 2));
        if (f >= 80)
            g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(x + 4));
        return true;
    });
    s.run.after_pools([&](u32) {
        g.put_half(kPlayerFrameDx, 0);
        g.put_half(kPlayerFrameDy, 0);
        EXPECT_EQ(g.call(kCameraUpdate, {kLayerRecord0}), End::Returned);
    });
    s.run.watch(rec, {kFieldState});
    s.run.watch(kLayerRecord0, {kCamX, kTargetX1});
    s.run.watch(kPlayerRecord, {kPlayerXField, kHoldField});
    ASSERT_TRUE(s.run.run({{130, 0}})) << s.run.failure();
    // 252 + 2 f reaches 304, 16 pixels off the marker, on frame 26.
    constexpr u32 kTrigger = 26, kArrival = kTrigger + 40;
    const Changes states = s.run.changes(rec, "state");
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(Changes(states.begin(), states.begin() + 4), (Changes{{0, 1}, {kTrigger, 2}, {kArrival, 0}, {kArrival + 1, 1}}));
    EXPECT_EQ(s.run.value(kTrigger, kPlayerRecord, "hold"), 1);
    for (u32 k = 0; k <= 40; ++k)
        EXPECT_EQ(s.run.value(kTrigger + k, kLayerRecord0, "cam_x"), std::min<i64>(8 * (k + 1), 320)) << k;
    EXPECT_EQ(s.run.value(kTrigger, kPlayerRecord, "px"), 304);
    EXPECT_EQ(s.run.value(kArrival, kPlayerRecord, "px"), 344) << "one pixel a frame of the scroll";
    EXPECT_EQ(frames_of(s.run, "release"), std::vector<u32>{kArrival});
    EXPECT_EQ(s.run.value(kArrival, kLayerRecord0, "tx1"), 640);
    EXPECT_EQ(s.run.value(79, kLayerRecord0, "cam_x"), 320) << "held on the new room's left edge";
    const i64 px = s.run.value(129, kPlayerRecord, "px");
    ASSERT_GT(px, 480);
    EXPECT_EQ(s.run.value(129, kLayerRecord0, "cam_x"), px - 160) << "following the player again";
}

TEST(RoomScrollerBehaviour, EveryBlockStartResumes)
{
    GameMachine g;
    const size_t n_triggers = std::size(kTriggers), n_scrolls = std::size(kScrolls);
    const auto run = [&](size_t i) {
        RoomStage s(g);
        put_camera(g, 0, 0);
        put_byte(g, kMarkerSpawnByte, 1);
        put_byte(g, kLayerRecord0 + kLayerYMode, 0);
        u32 rec = 0;
        bool ran = false;
        if (i < n_triggers) {
            const TriggerCase& c = kTriggers[i];
            put_byte(g, kPlayerRecord + kPlayerByte103, static_cast<u8>(i & 1));
            put_byte(g, kPlayerRecord + kPlayerOnLadder, c.climbing ? 1 : 0);
            s.player_off(c.kind, c.armed_at);
            rec = s.room(c.kind, 0x01);
            s.run.pools_when([&](u32 f) {
                if (f == 1)
                    s.player_off(c.kind, c.then);
                return true;
            });
            ran = s.run.run({{2, 0}});
        } else if (i < n_triggers + n_scrolls) {
            const ScrollCase& c = kScrolls[i - n_triggers];
            const bool h = c.kind == kKindHroom;
            put_byte(g, kPlayerRecord + kPlayerOnLadder, c.climbing ? 1 : 0);
            s.player_off(c.kind, c.armed_at < 0 ? -40 : 40);
            rec = s.room(c.kind, c.param);
            s.run.pools_when([&](u32 f) {
                if (f == 1)
                    s.player_off(c.kind, c.armed_at);
                if (f == 1 + c.arrive) {
                    const i32 pin = static_cast<i16>(g.half(kLayerRecord0 + (h ? kLayerTargetXMax : kLayerTargetYMax)));
                    put_camera(g, h ? pin : 0, h ? 0 : pin);
                }
                return true;
            });
            ran = s.run.run({{c.arrive + 2, 0}});
        } else {
            // Waiting, then off screen.
            const u8 kind = i == n_triggers + n_scrolls ? kKindHroom : kKindVroom;
            s.player_off(kind, -60);
            rec = s.room(kind, 0x00);
            s.run.pools_when([&](u32 f) {
                if (f == 2)
                    put_camera(g, 3000, 3000);
                return true;
            });
            ran = s.run.run({{3, 0}});
        }
        std::string calls;
        for (const char* name : {"anim", "release_hold", "release"})
            calls += std::string(name) + std::to_string(s.run.heard(name).size()) + " ";
        const std::string out = std::to_string(ran) + g.bytes(rec, 64) + g.bytes(kLayerRecord0, 48) +
                                g.bytes(kPlayerRecord, 24) + g.bytes(kMarkerSpawnByte, 1) + calls;
        put_camera(g, 0, 0);
        return out;
    };
    std::vector<u32> starts;
    for (u32 routine : {kHroomUpdate, kHroomArm, kHroomWait, kHroomScroll, kVroomUpdate, kVroomArm, kVroomWait,
                        kVroomWaitTrigger, kVroomScroll})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_EQ(starts.size(), 21u);
    EXPECT_EQ(check_resumes(g, starts, n_triggers + n_scrolls + 2, run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
