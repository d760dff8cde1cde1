// The window frame's movement: the path's start, target and step for near and far paths of
// either parity, the seven steps with their size indices frame by frame (the six sleeps
// stood in), the clamps at the target, the shown flag and the text origin at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kText = 0x800A0200;

struct Point {
    i16 x, y;
};

// entry e: A = (10e + 100, 50), B = (160, 120); entry 1 short distances; entry 17 far.
std::string path_entry(Point a, Point b)
{
    return le16(static_cast<u16>(a.x)) + le16(static_cast<u16>(a.y)) + le16(static_cast<u16>(b.x)) +
           le16(static_cast<u16>(b.y));
}

GameImage frame_image()
{
    GameImage image = GameImage::standard();
    std::string paths;
    for (u32 e = 0; e < 18; ++e) {
        if (e == 1)
            paths += path_entry({0, 0}, {11, -5});
        else if (e == 10)
            paths += path_entry({200, 90}, {40, 90});
        else
            paths += path_entry({static_cast<i16>(10 * e + 100), 50}, {160, 120});
    }
    image.bytes(kFramePaths, paths);
    return image;
}

u16 half_of(GameMachine& g, u32 offset)
{
    return g.half(kMessageFrame + offset);
}

u8 byte_of(GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

struct Frame {
    i16 x, y;
    u8 size;
};

struct Move {
    u8 path;
    std::vector<Frame> frames;  // the frame at each of the six sleeps
    Frame end;
    u8 shown;
};

// Each sleep sees the frame after one more step; the seventh ends the movement.
TEST(MessageFrameMovement, StepsFrameByFrame)
{
    const Move moves[] = {
        // opening: A (100, 50) to B (160, 120), steps 10 and 11 (70 / 6), the seventh clamped
        {0, {{110, 61, 2}, {120, 72, 2}, {130, 83, 2}, {140, 94, 1}, {150, 105, 1}, {160, 116, 1}}, {160, 120, 0}, 1},
        // closing the same entry: B to A, steps -10 and -11; sizes 1 then 2; hidden at the end
        {1, {{150, 109, 1}, {140, 98, 1}, {130, 87, 1}, {120, 76, 2}, {110, 65, 2}, {100, 54, 2}}, {100, 50, 2}, 0},
        // entry 1: a distance of 11 steps 1 and ends 4 short; y's zero step behind the
        // target (-5 from 0) stays
        {2, {{1, 0, 2}, {2, 0, 2}, {3, 0, 2}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}}, {7, 0, 0}, 1},
        // entry 1 backwards: from (11, -5) to (0, 0): x steps -1, y's zero step in front of
        // the target jumps to it at once
        {3, {{10, 0, 1}, {9, 0, 1}, {8, 0, 1}, {7, 0, 2}, {6, 0, 2}, {5, 0, 2}}, {4, 0, 2}, 0},
        // path 20 (entry 10): size 0 throughout, -160 / 6 = -26 truncated toward zero
        {20, {{174, 90, 0}, {148, 90, 0}, {122, 90, 0}, {96, 90, 0}, {70, 90, 0}, {44, 90, 0}}, {40, 90, 0}, 1},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE("path " + std::to_string(m.path));
        GameMachine g(frame_image());
        std::vector<Frame> seen;
        g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) {
            seen.push_back({static_cast<i16>(half_of(g, kFrameCentreX)), static_cast<i16>(half_of(g, kFrameCentreY)),
                            byte_of(g, kMessageFrame + kFrameShape)});
            EXPECT_EQ(byte_of(g, kMessageFrame + kFrameShown), 1);
        });
        g.put_bytes(kTextGrid, std::string(kTextGridBytes, static_cast<char>(0x55)));
        g.put_bytes(kText, std::string{static_cast<char>(0x13), static_cast<char>(m.path)});
        g.put_bytes(kMessageWindow + kWindowText, le32(kText));
        g.put_bytes(kMessageFrame, std::string(16, static_cast<char>(0x77)));
        ASSERT_EQ(g.call(kMessageFrameMove, {kMessageWindow}), End::Returned);
        ASSERT_EQ(seen.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(seen[i].x, m.frames[i].x) << i;
            EXPECT_EQ(seen[i].y, m.frames[i].y) << i;
            EXPECT_EQ(seen[i].size, m.frames[i].size) << i;
        }
        for (const auto& call : g.calls_of(kTaskSleep))
            EXPECT_EQ(call.a[0], 1u);
        EXPECT_EQ(static_cast<i16>(half_of(g, kFrameCentreX)), m.end.x);
        EXPECT_EQ(static_cast<i16>(half_of(g, kFrameCentreY)), m.end.y);
        EXPECT_EQ(byte_of(g, kMessageFrame + kFrameShape), m.end.size);
        EXPECT_EQ(byte_of(g, kMessageFrame + kFrameShown), m.shown);
        EXPECT_EQ(byte_of(g, kMessageFrame + kFramePath), m.path);
        EXPECT_EQ(byte_of(g, kMessageFrame + kFrameSteps), kFrameMoveSteps);
        EXPECT_EQ(g.half(kMessageWindow + kWindowX), static_cast<u16>(m.end.x - 80));
        EXPECT_EQ(g.half(kMessageWindow + kWindowY), static_cast<u16>(m.end.y - 26));
        for (u32 row = 0; row < kTextLines; ++row)
            EXPECT_EQ(g.half(kTextGrid + 40 * row), 0) << row;
    }
}

// A far path places the origin from entry p - 16's A point at once, hiding the frame.
TEST(MessageFrameMovement, FarPathPlacesTheOriginWithoutMoving)
{
    for (u8 path : {u8{32}, u8{33}}) {
        SCOPED_TRACE(std::to_string(path));
        GameMachine g(frame_image());
        g.record_calls(kTaskSleep);
        g.put_bytes(kTextGrid, std::string(kTextGridBytes, static_cast<char>(0x55)));
        g.put_bytes(kText, std::string{static_cast<char>(0x13), static_cast<char>(path)});
        g.put_bytes(kMessageWindow + kWindowText, le32(kText));
        g.put_bytes(kMessageFrame, std::string(16, static_cast<char>(0x77)));
        ASSERT_EQ(g.call(kMessageFrameMove, {kMessageWindow}), End::Returned);
        const i16 ax = static_cast<i16>(10 * (path - 16) + 100);
        EXPECT_TRUE(g.calls_of(kTaskSleep).empty());
        EXPECT_EQ(byte_of(g, kMessageFrame + kFrameShown), 0);
        EXPECT_EQ(static_cast<i16>(half_of(g, kFrameCentreX)), ax);
        EXPECT_EQ(half_of(g, kFrameCentreY), 50);
        EXPECT_EQ(static_cast<i16>(half_of(g, kFrameTargetX)), 160);
        EXPECT_EQ(static_cast<i16>(half_of(g, kFrameStepX)), (160 - ax) / 6);
        EXPECT_EQ(half_of(g, kFrameStepY), (120 - 50) / 6);
        EXPECT_EQ(byte_of(g, kMessageFrame + kFrameSteps), 0);
        EXPECT_EQ(g.half(kMessageWindow + kWindowX), static_cast<u16>(ax - 80));
        EXPECT_EQ(g.half(kMessageWindow + kWindowY), 50 - 26);
        EXPECT_EQ(g.half(kTextGrid), 0);
    }
}

// The call returns of the movement: an interrupt at each one leaves the same frame.
// The step loop in guest cycles, the grid's clear, the path's set-up, its step (answering 0 for
// the case's frames, then 1) and the sleep stood in (at no cost), loads untimed: the frame and
// the clear (5), the path byte and the set-up (5, two loads), the far test (3, one load), shown
// (2); a frame not done is the step and its test (2 + 2) and the sleep and the branch back
// (2 + 2); the last step (4); the parity test (3, one load) and its store (2); a far path goes
// from its test to its store (2); the origin and the end (20, four loads).
TEST(MessageFrameMovement, TheStepLoopsPassesCostTheirBlocks)
{
    constexpr u32 kWindow = 0x80120500, kStream = 0x80120600;
    struct Case {
        u8 path;
        u32 frames; // the steps that answer not done
    } const cases[] = {{0, 6}, {3, 1}, {4, 0}, {kFarPaths, 0}, {kFarPaths + 1, 0}};
    GameMachine g;
    g.time_loads(false);
    u32 steps = 0;
    const Case* now = nullptr;
    g.record_calls(kMessageLinesClear);
    g.record_calls(kFramePathSet);
    g.record_calls(kTaskSleep);
    g.record_calls(kFramePathStep, 0, 0, [&](CPUState* c) { c->gpr[2] = steps++ < now->frames ? 0 : 1; });
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.path});
        now = &c;
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            steps = 0;
            g.put_word(kWindow + kWindowText, kStream);
            g.put_bytes(kStream, std::string{0x13, static_cast<char>(c.path)});
            g.put_half(kMessageFrame + kFrameCentreX, 200);
            g.put_half(kMessageFrame + kFrameCentreY, 100);
            g.put_bytes(kMessageFrame + kFrameShown, std::string(1, '\x07'));
            ASSERT_EQ(g.call(kMessageFrameMove, {kWindow}), End::Returned);
        }
        const bool far = c.path >= kFarPaths;
        u64 want = 5 + (5 - 2) + (3 - 1);
        if (far)
            want += 2;
        else
            want += 2 + c.frames * 8 + 4 + (3 - 1) + 2;
        EXPECT_EQ(g.cycles(), want + (20 - 4));
        EXPECT_EQ(g.calls_of(kTaskSleep).size(), far ? 0u : c.frames);
        for (const auto& sleep : g.calls_of(kTaskSleep))
            EXPECT_EQ(sleep.a[0], 1u);
        EXPECT_EQ(g.calls_of(kFramePathStep).size(), far ? 0u : c.frames + 1);
        EXPECT_EQ(byte_of(g, kMessageFrame + kFramePath), c.path);
        EXPECT_EQ(byte_of(g, kMessageFrame + kFrameShown), far || (c.path & 1) != 0 ? 0 : 1);
        EXPECT_EQ(g.half(kWindow + kWindowX), 200 - kOriginLeft);
        EXPECT_EQ(g.half(kWindow + kWindowY), 100 - kOriginUp);
    }
}

TEST(MessageFrameMovement, ResumesAtCallReturns)
{
    GameMachine g(frame_image());
    g.record_calls(kTaskSleep);
    const auto run = [&](size_t) {
        g.put_bytes(kText, std::string{static_cast<char>(0x13), 2});
        g.put_bytes(kMessageWindow + kWindowText, le32(kText));
        EXPECT_EQ(g.call(kMessageFrameMove, {kMessageWindow}), End::Returned);
        return g.bytes(kMessageFrame, 16) + g.bytes(kMessageWindow, 24);
    };
    EXPECT_TRUE(check_resumes(g, {0x8010421C, 0x80104230, 0x8010424C, 0x8010425C}, 1, run).empty());
}

} // namespace
