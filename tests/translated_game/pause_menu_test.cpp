// The pause menu over a menu screen, run frame by frame as the screen's main state runs it:
// the menu's frame routine first, and the screen's objects only in the frames it does not
// take. The runner's gate is that screen; its objects are second-pool records moved by the
// object service. What each frame leaves (result, page, cursor, draw list 0) is worked out
// here from the button order and the window's script.
#include <gtest/gtest.h>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/second_pool_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kTriangle = 0x0010, kCross = 0x0040, kSelect = 0x0100, kUp = 0x1000, kDown = 0x4000;
constexpr u32 kWindow = 0x801573A0, kCursorRecord = 0x801573E0;
constexpr u32 kItemA = 0x80157420, kItemB = 0x80157460, kItemC = 0x801574A0;
constexpr u32 kList0 = 0x80043000;     // draw list 0's record words
constexpr u32 kBankList = 0x80043100;  // bank 147's script words
constexpr u32 kWindowScript = 0x80043200;
constexpr u8 kOpenTicks[] = {2, 3};    // the window script's two frames before its end frame
constexpr u16 kSlot = 0x0477;

// What a frame of the menu left.
struct Seen {
    u32 result;
    u8 active, page, cursor;
    std::vector<u32> drawn;  // draw list 0
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    os << "{result " << s.result << " active " << int(s.active) << " page " << int(s.page) << " cursor "
       << int(s.cursor) << " drawn";
    for (u32 d : s.drawn)
        os << ' ' << std::hex << d << std::dec;
    return os << '}';
}

// The item frames and the cursor's row a frame showed.
struct Shown {
    u16 a, b, c;
    i16 cursor_y;
    bool operator==(const Shown&) const = default;
};

struct MenuScreen {
    GameMachine g;
    BehaviourRunner run{g};
    std::vector<Seen> seen;
    std::vector<Shown> shown;
    u32 mover = 0;

    MenuScreen()
    {
        g.put_word(kAnimBankTable + 4 * kPauseBank, kBankList);
        g.put_word(kBankList, kWindowScript);
        g.put_bytes(kWindowScript,
                    anim_script_bytes({{1, kOpenTicks[0], 0}, {2, kOpenTicks[1], 0}, {0x8003, 1, 0}, {1, 0, 0}}));
        g.put_half(kPauseSlot, kSlot);
        g.put_word(kDrawListPtrs, kList0);
        put_byte(g, kDrawListCaps, 8);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 0, kObjMove);
        mover = run.spawn(kRunSecondPool, {.kind = 0, .x = 50, .y = 60});
        g.put_word(mover + kObjVx, 0x20000);  // 2 pixels right a frame
        run.watch(mover, {kFieldX});
        run.pools_when([this](u32) {
            EXPECT_EQ(g.call(kPauseMenuFrame), End::Returned);
            Seen s{g.r[2], byte_at(g, kPauseMenuActive), byte_at(g, kPauseMenuPage), byte_at(g, kPauseMenuRow), {}};
            for (u32 i = 0; i < byte_at(g, kDrawListCounts); ++i)
                s.drawn.push_back(g.word(kList0 + 4 * i));
            seen.push_back(s);
            shown.push_back({g.half(kItemA + kObjFrame), g.half(kItemB + kObjFrame), g.half(kItemC + kObjFrame),
                             static_cast<i16>(g.half(kCursorRecord + kObjYPixel))});
            return s.result == 0;
        });
    }
};

TEST(PauseMenuBehaviour, OpensByThePadFreezesTheObjectsAndLetsThemMoveAgainWhenClosed)
{
    MenuScreen m;
    // Frames 0-2 nothing, 3 Select, 4-7 nothing, 8 Down, 9 nothing, 10 Cross, 11 Up, 12 Down,
    // 13 Cross, 14-16 nothing.
    ASSERT_TRUE(m.run.run({{3, 0}, {1, kSelect}, {4, 0}, {1, kDown}, {1, 0}, {1, kCross}, {1, kUp}, {1, kDown},
                           {1, kCross}, {3, 0}}))
        << m.run.failure();

    // The window's script shows its end frame on the opening's (2 + 3)th step, and the frame
    // the menu opens already takes the first: the first page from the frame after.
    constexpr u32 kOpened = 3, kEndShown = kOpened + kOpenTicks[0] + kOpenTicks[1] - 1;
    static_assert(kEndShown == 7);
    const std::vector<u32> window{kWindow};
    const std::vector<u32> page1{kCursorRecord, kItemA, kItemB, kWindow};
    const std::vector<u32> page2{kCursorRecord, kItemA, kItemB, kItemC, kWindow};
    const std::vector<Seen> expected{
        {0, 0, 0, 0, {}},     {0, 0, 0, 0, {}},     {0, 0, 0, 0, {}},
        {1, 1, 0, 0, window}, {1, 1, 0, 0, window}, {1, 1, 0, 0, window}, {1, 1, 0, 0, window},
        {1, 1, 1, 0, window},  // the end frame: the first page
        {1, 1, 1, 1, page1},   // Down
        {1, 1, 1, 1, page1},
        {1, 1, 2, 2, page1},   // Cross on item 1: the second page, drawn with the first's items
        {1, 1, 2, 1, page2},   // Up
        {1, 1, 2, 2, page2},   // Down
        {1, 0, 2, 2, page2},   // Cross on item 2 closes; this frame is still the menu's
        {0, 0, 2, 2, {}},     {0, 0, 2, 2, {}},     {0, 0, 2, 2, {}},
    };
    ASSERT_EQ(m.seen.size(), expected.size());
    for (u32 f = 0; f < expected.size(); ++f)
        EXPECT_EQ(m.seen[f], expected[f]) << "frame " << f;
    for (u32 f : {8u, 9u, 10u})
        EXPECT_EQ(m.shown[f], (Shown{5, 6, m.shown[f].c, static_cast<i16>(96 + 24 * m.seen[f].cursor)})) << f;
    for (u32 f : {11u, 12u, 13u})
        EXPECT_EQ(m.shown[f], (Shown{7, 8, 9, static_cast<i16>(96 + 24 * m.seen[f].cursor)})) << f;

    // The object moves in the frames the menu does not take, and only in those.
    EXPECT_EQ(m.run.changes(m.mover, "x"), (Changes{{0, 52}, {1, 54}, {2, 56}, {14, 58}, {15, 60}, {16, 62}}));

    // The records as the opening laid them out.
    struct Laid {
        u32 record;
        i16 x, y;
    };
    const Laid laid[] = {{kWindow, 160, 120}, {kCursorRecord, 92, 120 /* then its row */},
                         {kItemA, 104, 86},   {kItemB, 104, 110},
                         {kItemC, 104, 134}};
    for (const Laid& l : laid) {
        SCOPED_TRACE(l.record);
        EXPECT_EQ(byte_at(m.g, l.record + kObjAnimBank), 147);
        EXPECT_EQ(byte_at(m.g, l.record + kObjPalette), 12);
        EXPECT_EQ(byte_at(m.g, l.record + kObjFlip), 0);
        EXPECT_EQ(byte_at(m.g, l.record + kObjDrawLayer), 0);
        EXPECT_EQ(m.g.half(l.record + kObjVramSlot), kSlot);
        EXPECT_EQ(static_cast<i16>(m.g.half(l.record + kObjXPixel)), l.x);
        if (l.record != kCursorRecord) {
            EXPECT_EQ(static_cast<i16>(m.g.half(l.record + kObjYPixel)), l.y);
        }
    }
    EXPECT_EQ(m.g.half(kWindow + kObjFrame), 0x8003);
    EXPECT_EQ(byte_at(m.g, kWindow + kObjAnimNumber), 0);
}

// Cases at the menu's edges: the pads of each frame, then what the last frame left.
TEST(PauseMenuBehaviour, ButtonEdges)
{
    struct Case {
        const char* name;
        bool mode_task_running;
        std::vector<PadSpan> pads;
        std::vector<u32> results;  // a frame each
        u8 active, page, cursor, reset_count;
    };
    constexpr u32 kOpen = 5;  // frames from Select to the first page's first frame
    const Case cases[] = {
        {"Select while the game-mode task runs is not kept", true, {{1, kSelect}, {2, 0}}, {0, 0, 0}, 0, 0, 0, 0},
        {"Select and Triangle in one frame open and close", false, {{1, kSelect | kTriangle}, {1, 0}}, {0, 0}, 0, 0,
         0, 0},
        {"Triangle closes the first page",
         false,
         {{1, kSelect}, {kOpen, 0}, {1, kTriangle}, {1, 0}},
         {1, 1, 1, 1, 1, 1, 0, 0},
         0,
         1,
         0,
         0},
        {"Cross on item 0 closes",
         false,
         {{1, kSelect}, {kOpen, 0}, {1, kCross}, {1, 0}},
         {1, 1, 1, 1, 1, 1, 1, 0},
         0,
         1,
         0,
         0},
        {"Up and Down in one frame: Down",
         false,
         {{1, kSelect}, {kOpen, 0}, {1, kUp | kDown}},
         {1, 1, 1, 1, 1, 1, 1},
         1,
         1,
         1,
         0},
        {"Cross on item 1 of the second page asks for the restart and stays",
         false,
         {{1, kSelect}, {kOpen - 1, 0}, {1, kDown}, {1, kCross}, {1, kUp}, {1, kCross}, {1, 0}},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         1,
         2,
         1,
         121},
        {"Down on the second page stays on item 2",
         false,
         {{1, kSelect}, {kOpen - 1, 0}, {1, kDown}, {1, kCross}, {1, kDown}, {1, 0}, {1, kDown}},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         1,
         2,
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuScreen m;
        put_byte(m.g, kModeTaskRunning, c.mode_task_running ? 1 : 0);
        if (c.mode_task_running)
            m.run.after_pools([&](u32 frame) {
                if (frame == 0)
                    put_byte(m.g, kModeTaskRunning, 0);
            });
        put_byte(m.g, kDrawListCounts, 5);  // emptied by the first call, open or not
        ASSERT_TRUE(m.run.run(c.pads)) << m.run.failure();
        std::vector<u32> results;
        for (const Seen& s : m.seen)
            results.push_back(s.result);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(m.seen.back().active, c.active);
        EXPECT_EQ(m.seen.back().page, c.page);
        EXPECT_EQ(m.seen.back().cursor, c.cursor);
        EXPECT_EQ(byte_at(m.g, kResetHoldCount), c.reset_count);
        EXPECT_TRUE(m.seen.front().result == 1 || m.seen.front().drawn.empty());
    }
}

// The frame routine with an interrupt at each block start leaves the same menu.
// The opening in guest cycles, the window's animation stood in (at no cost) and loads untimed:
// the window's fields and the animation's call (0x801152E4 to 0x80115340, the slot code
// loaded), the cursor's fields (to 0x80115384, the slot code again), three passes of an item's
// fields and the count's test (0x80115384 to 0x801153C4), the end (29, ra loaded); each item
// at y = 86 + 24 x its row with the menu's look.
TEST(PauseMenuBehaviour, TheOpeningsItemPassesCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kObjAnimSet);
    g.put_half(kPauseSlot, 0x0456);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        g.m.fill(kPauseItems, 4 * kPauseRecordBytes, 0x77);
        ASSERT_EQ(g.call(kPauseMenuOpen), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kPauseMenuOpen, 0x80115340}}) - 1 +
                              instructions_of({{0x80115340, 0x80115384}}) - 1 +
                              3 * instructions_of({{0x80115384, 0x801153C4}}) + 29 - 1);
    for (u32 i = 0; i < 3; ++i) {
        const u32 item = kPauseItems + kPauseRecordBytes * i;
        EXPECT_EQ(g.half(item + kObjYPixel), kPauseItemTop + kPauseRowStep * i) << i;
        EXPECT_EQ(g.half(item + kObjXPixel), kPauseItemX) << i;
        EXPECT_EQ(byte_at(g, item + kObjAnimBank), kPauseBank) << i;
        EXPECT_EQ(byte_at(g, item + kObjPalette), kPausePalette) << i;
        EXPECT_EQ(byte_at(g, item + kObjFlip), 0) << i;
        EXPECT_EQ(byte_at(g, item + kObjDrawLayer), 0) << i;
        EXPECT_EQ(g.half(item + kObjVramSlot), 0x0456) << i;
    }
    EXPECT_EQ(byte_at(g, kPauseItems + 3 * kPauseRecordBytes), 0x77) << "no fourth item";
    ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], 0u);
}

TEST(PauseMenuBehaviour, ResumesAtItsBlockStarts)
{
    MenuScreen m;
    m.g.record_calls(kObjAnimStep);  // the window's script reaches its end at once
    struct Case {
        u8 active, page, cursor;
        u16 pressed;
    };
    const Case cases[] = {{0, 0, 0, kSelect}, {1, 0, 0, 0},     {1, 1, 1, kUp | kCross}, {1, 1, 1, kDown | kCross},
                          {1, 2, 2, kUp},     {1, 2, 1, kCross}, {1, 2, 2, kCross | kDown}, {1, 3, 0, 0}};
    auto run_case = [&](size_t i) {
        const Case& c = cases[i];
        put_byte(m.g, kPauseMenuActive, c.active);
        put_byte(m.g, kPauseMenuPage, c.page);
        put_byte(m.g, kPauseMenuRow, c.cursor);
        put_byte(m.g, kResetHoldCount, 0);
        m.g.put_bytes(kWindow, std::string(5 * kPauseRecordBytes, '\0'));
        m.g.put_bytes(kList0, std::string(32, '\0'));
        m.g.put_half(kWindow + kObjFrame, 0x8001);
        m.g.put_half(kPad1Pressed, c.pressed);
        EXPECT_EQ(m.g.call(kPauseMenuFrame), End::Returned);
        return std::to_string(m.g.r[2]) + m.g.bytes(kPauseMenuActive, 12) + m.g.bytes(kWindow, 5 * 64) +
               m.g.bytes(kList0, 32) + m.g.bytes(kDrawListCounts, 1) + m.g.bytes(kResetHoldCount, 1);
    };
    const std::vector<u32> starts{0x801150C0, 0x80115108, 0x80115114, 0x80115188, 0x801151A4, 0x801151B0,
                                  0x801151BC, 0x80115220, 0x80115244, 0x80115250, 0x8011525C, 0x80115268,
                                  0x80115340, 0x8011546C};
    EXPECT_EQ(check_resumes(m.g, starts, std::size(cases), run_case), std::vector<u32>{});
}

} // namespace
} // namespace gametest
