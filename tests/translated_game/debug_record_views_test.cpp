// The debug menu's record viewer: Left and Right over the views (the index cleared, the view
// cut to three bits only after the bounds are read), Up and Down over the records (Up from 0
// lands on the bound itself, Down wraps at it), each view's title and the dumps it calls on
// which record, the way back; and the record field dumps: every field's format and value as
// loaded (bytes zero-extended, the previous position's halfwords sign-extended), their
// resumes and the cost of one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The bounds around the table: entry -1 and entry 8 are the bytes beside it.
constexpr u8 kBounds[10] = {0x61, 3, 5, 0, 4, 2, 7, 6, 1, 0x62};

// Fixture for one pass of the record viewer: the constructor lays the tables the routine reads and
// stands in for its callees, frame() runs a single pass from given state, and shown() turns the
// recorded calls into one ordered list to compare.
struct Viewer {
    GameMachine g;
    Viewer()
    {
        // Written from one byte before the table, so the bound of view v is kBounds[v + 1]: view 1
        // has 5, view 2 has 0, view 5 has 7. The two outer bytes, 0x61 and 0x62, differ from every
        // real bound, so a read beside the table shows in the index.
        g.put_bytes(kRecordViewBounds - 1, std::string(reinterpret_cast<const char*>(kBounds), 10));
        const u32 views[kRecordViews] = {kRecordViewPlayer, kRecordViewThird, kRecordViewSecond, kRecordViewMain,
                                         kRecordViewFourth, kRecordViewEffect, kRecordViewSmall,  kRecordViewLeave};
        for (u32 i = 0; i < kRecordViews; ++i)
            g.put_word(kRecordViewTable + 4 * i, views[i]);
        g.record_calls(kGpuPrint);
        // The dumps are recorded rather than run, so the only print a pass logs is the viewer's
        // own title line.
        for (u32 d : {kDumpHead, kDumpMotion, kDumpBoxes, kDumpHits})
            g.record_calls(d);
    }
    void frame(u8 view, u8 index, u16 pressed)
    {
        // The page starts at the viewer's own number, 2, so a pass that leaves for page 0 can be
        // told from one that stays.
        put_byte(g, kDebugPage, 2);
        put_byte(g, kDebugCursor, view);
        put_byte(g, kDebugValue, index);
        // Both box bytes start at 9, a value the viewer must overwrite: the button cases expect 0
        // in each after every pass, even one without a press.
        put_byte(g, kDebugBoxColumn, 9);
        put_byte(g, kDebugBoxRow, 9);
        g.put_half(kPad2Pressed, pressed);
        // Dropped before the call so that shown() covers this pass alone, even when one Viewer
        // runs several.
        g.forget_calls();
        EXPECT_EQ(g.call(kDebugRecordView), End::Returned);
    }
    // The calls after the buttons: the title's format and value, then each dump as
    // (dump, record).
    std::vector<std::pair<u32, u32>> shown() const
    {
        std::vector<std::pair<u32, u32>> out;
        // One counter per watched routine. The sequence gives only the order of callees, so the
        // n-th appearance of a routine is matched with its n-th recorded call to get the
        // arguments.
        size_t at[5] = {};
        const u32 watched[] = {kGpuPrint, kDumpHead, kDumpMotion, kDumpBoxes, kDumpHits};
        for (u32 a : g.m.sequence_of({std::begin(watched), std::end(watched)}))
            for (u32 i = 0; i < 5; ++i)
                if (a == watched[i]) {
                    const auto& c = g.calls_of(a)[at[i]++];
                    out.push_back({a, c.a[0]});
                    if (i == 0)
                        out.push_back({0, c.a[1]});
                }
        return out;
    }
};

TEST(DebugRecordView, ButtonsMoveTheViewAndTheIndex)
{
    struct Case {
        const char* what;
        u8 view, index;
        u16 pressed;
        u8 view_after, index_after;
    };
    // Traced for Left with Up from view 0: the index 2 is cleared, the view steps to -1, Up from 0
    // takes the bound there, 0x61, and only then is the view cut to 7. For Right with Down from
    // view 7, the index goes 0 to 1, stays below 0x62, and the view 8 is cut to 0.
    const Case cases[] = {
        {"Up from 0: the bound itself", 1, 0, kPadUp, 1, 5},
        {"Down from bound - 1 wraps to 0", 3, 3, kPadDown, 3, 0},
        {"Down below the bound", 3, 2, kPadDown, 3, 3},
        {"a bound of 0: Down keeps 0", 2, 0, kPadDown, 2, 0},
        {"a bound of 0: Up sets 0", 2, 0, kPadUp, 2, 0},
        {"Left from view 0: view 7, index 0", 0, 2, kPadLeft, 7, 0},
        {"Left with Up reads the byte before the table", 0, 2, kPadLeft | kPadUp, 7, 0x61},
        {"Right from 7 with Down reads the byte after it", 7, 4, kPadRight | kPadDown, 0, 1},
        {"Left and Right together: index 0, view kept", 4, 1, kPadLeft | kPadRight, 4, 0},
        {"an index above the bound stays without Up or Down", 5, 9, 0, 5, 9},
        {"an index above the bound, Down: 0", 5, 9, kPadDown, 5, 0},
        {"an index above the bound, Up: one less", 5, 9, kPadUp, 5, 8},
        {"a view of 12 cut to 4", 12, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer v;
        v.frame(c.view, c.index, c.pressed);
        EXPECT_EQ(byte_at(v.g, kDebugCursor), c.view_after);
        EXPECT_EQ(byte_at(v.g, kDebugValue), c.index_after);
        EXPECT_EQ(byte_at(v.g, kDebugBoxColumn), 0);
        EXPECT_EQ(byte_at(v.g, kDebugBoxRow), 0);
        EXPECT_EQ(byte_at(v.g, kDebugPage), 2);
    }
}

TEST(DebugRecordView, EachViewsTitleAndDumps)
{
    constexpr u32 P = kPlayerRecord;
    // With no button pressed the index is used as it stands, even in view 2, whose bound is 0. It
    // places the record by the pool's own stride: 96 * 2 = 192 bytes past the base in view 2, 24 *
    // 2 = 48 in view 6.
    constexpr u8 i = 2;
    using Shown = std::vector<std::pair<u32, u32>>;
    struct Case {
        u8 view;
        Shown shown;
    };
    // In views 2 to 4 the head and motion dumps take the chosen record, while the boxes and hits
    // dumps, where the view calls them, take the player's record. Views 1, 5 and 6 call neither of
    // those two.
    const Case cases[] = {
        {0, {{kGpuPrint, 0x800F7780}, {0, 0}, {kDumpHead, P}, {kDumpMotion, P}, {kDumpBoxes, P}, {kDumpHits, P}}},
        {1, {{kGpuPrint, 0x800F7788}, {0, i}, {kDumpHead, kPoolP3.base + 64 * i}, {kDumpMotion, kPoolP3.base + 64 * i}}},
        {2,
         {{kGpuPrint, 0x800F7794},
          {0, i},
          {kDumpHead, kPoolP2.base + 96 * i},
          {kDumpMotion, kPoolP2.base + 96 * i},
          {kDumpBoxes, P},
          {kDumpHits, P}}},
        {3,
         {{kGpuPrint, 0x800F77A0},
          {0, i},
          {kDumpHead, kPoolMain.base + 96 * i},
          {kDumpMotion, kPoolMain.base + 96 * i},
          {kDumpBoxes, P},
          {kDumpHits, P}}},
        {4,
         {{kGpuPrint, 0x800F77AC},
          {0, i},
          {kDumpHead, kPoolP4.base + 80 * i},
          {kDumpMotion, kPoolP4.base + 80 * i},
          {kDumpBoxes, P}}},
        {5, {{kGpuPrint, 0x800F77B8}, {0, i}, {kDumpHead, kPoolFx.base + 64 * i}, {kDumpMotion, kPoolFx.base + 64 * i}}},
        {6, {{kGpuPrint, 0x800F77C4}, {0, i}, {kDumpHead, kPoolSmall.base + 24 * i}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << int(c.view));
        Viewer v;
        v.frame(c.view, i, 0);
        // Not const, because the second pair, the title's value argument, is overwritten for view
        // 0.
        Shown got = v.shown();
        if (c.view == 0)
            got[1].second = 0;  // the player's title passes no value
        EXPECT_EQ(got, c.shown);
    }
}

TEST(DebugRecordView, TheWayBack)
{
    Viewer v;
    v.frame(7, 3, 0);
    EXPECT_EQ(v.shown().front(), (std::pair<u32, u32>{kGpuPrint, kLeaveLabel}));
    // One print gives two pairs, its format and its value, so a size of 2 means a single title and
    // no dump.
    EXPECT_EQ(v.shown().size(), 2u) << "its line alone";
    EXPECT_EQ(byte_at(v.g, kDebugPage), 2);
    EXPECT_EQ(byte_at(v.g, kDebugValue), 3);
    // frame() sets the page back to 2, the cursor to 7 and the index to 3 first, so the three
    // zeros below come from Square.
    v.frame(7, 3, kPadSquare);
    EXPECT_EQ(byte_at(v.g, kDebugPage), 0);
    EXPECT_EQ(byte_at(v.g, kDebugCursor), 0);
    EXPECT_EQ(byte_at(v.g, kDebugValue), 0);
}

TEST(DebugRecordView, ResumesLeaveWhatTheStraightRunLeaves)
{
    Viewer v;
    // Addresses inside the viewer at which it can be entered again. Each must be reached by at
    // least one of the eight runs below, or it comes back in the unreached list and the test
    // fails.
    const u32 starts[] = {0x801354D8, 0x801354E4, 0x801354F0, 0x80135508, 0x80135538, 0x80135568,
                          0x801355A8, 0x801355B4, 0x801355C4, 0x801355CC, 0x801355E4, 0x80135624,
                          0x80135630, 0x8013563C, 0x80135658, 0x80135688, 0x80135694, 0x801356AC,
                          0x801356D8, 0x801356F0};
    // One press per starting view, chosen to take the different button paths. Right from view 3
    // shows view 4 and Left from view 4 shows view 3, so only runs 0 and 7 print a title without a
    // value, which is why the filter below can test n.
    const u16 presses[kRecordViews] = {0, kPadDown, kPadUp, kPadRight, kPadLeft, 0, kPadDown, kPadSquare};
    const std::vector<u32> unreached =
        check_resumes(v.g, {std::begin(starts), std::end(starts)}, kRecordViews, [&](size_t n) {
            v.frame(static_cast<u8>(n), 1, presses[n]);
            // The state from the page byte on is compared together with the calls, so a resume
            // that prints correctly but leaves a wrong byte still fails.
            std::string left = v.g.bytes(kDebugPage, 20);
            // The player's and the way back's titles pass no value: their a1 is not compared.
            for (const auto& s : v.shown())
                if (s.first != 0 || (n != 0 && n != 7))
                    left += std::to_string(s.first) + ":" + std::to_string(s.second) + ";";
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

// ---- Record field dumps ----

// The fields as the dumps print them, in order: offset and width (1 byte, -2 signed
// halfword, 4 word).
struct Field {
    u32 offset;
    int width;
};
// A field's place in this list is also its line number and picks its format string. The 37 entries
// skip offsets 44 to 47, which no dump prints.
const Field kFields[] = {
    {0, 1},   {1, 1},   {2, 1},   {3, 1},   {4, 1},   {5, 1},   {6, 1},   {7, 1},   {8, 4},   {12, 4},
    {16, 4},  {20, 4},  {24, 4},  {28, 4},  {32, 4},  {36, 1},  {37, 1},  {38, 1},  {39, 1},  {40, 4},
    {48, 1},  {49, 1},  {50, 1},  {51, 1},  {52, -2}, {54, -2}, {56, 4},  {60, 4},  {64, 1},  {65, 1},
    {66, 1},  {67, 1},  {68, 1},  {69, 1},  {70, 1},  {71, 1},  {72, 1}};

constexpr u32 kRecord = 0x80070000;

std::string record_bytes()
{
    std::string r(80, '\0');
    // Steps of 3 give 80 different bytes, so a load from a wrong offset changes the value. Bytes 0
    // to 42 have the top bit set, which exposes a byte load that extends the sign; from 43 on the
    // sum passes 255 and wraps.
    for (u32 k = 0; k < 80; ++k)
        r[k] = static_cast<char>(0x80 + 3 * k);
    r[0] = 0;      // a free record is printed like any other
    r[6] = '\xFF'; // a kind of 255 arrives as 255
    r[52] = '\xF0', r[53] = '\xFF';  // -16
    r[54] = '\x05', r[55] = '\x00';  // 5
    return r;
}

u32 value_of(const std::string& r, const Field& f)
{
    // The cast through u8 comes first because char may be signed, and a byte of 0x80 or more would
    // otherwise widen to a negative number.
    const auto b = [&](u32 i) { return static_cast<u32>(static_cast<u8>(r[f.offset + i])); };
    if (f.width == 1)
        return b(0);
    // Bytes F0 FF make 0xFFF0, which is -16 as a signed halfword and 0xFFFFFFF0 in the argument
    // register.
    if (f.width == -2)
        return static_cast<u32>(static_cast<i32>(static_cast<i16>(b(0) | b(1) << 8)));
    // Words are little-endian: offset 8 holds 98 9B 9E A1 and gives 0xA19E9B98.
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

TEST(RecordFieldDumps, EveryFieldItsFormatAndItsValueAsLoaded)
{
    struct Case {
        u32 routine, first, last;  // the lines it prints
    };
    // The ranges include both ends and follow on without a gap from 0 to 36, so each field is
    // checked in exactly one dump. The head dump prints 11 lines, the hits dump 5.
    const Case cases[] = {{kDumpHead, 0, 10}, {kDumpMotion, 11, 25}, {kDumpBoxes, 26, 31}, {kDumpHits, 32, 36}};
    const std::string r = record_bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        GameMachine g;
        g.put_bytes(kRecord, r);
        g.record_calls(kGpuPrint);
        ASSERT_EQ(g.call(c.routine, {kRecord}), End::Returned);
        const auto& prints = g.calls_of(kGpuPrint);
        // Asserted rather than expected, since the loop below indexes the prints by line number.
        ASSERT_EQ(prints.size(), c.last - c.first + 1);
        for (u32 k = c.first; k <= c.last; ++k) {
            SCOPED_TRACE(testing::Message() << "line " << k);
            EXPECT_EQ(prints[k - c.first].a[0], 0x800F7994 + 12 * k);
            EXPECT_EQ(prints[k - c.first].a[1], value_of(r, kFields[k]));
        }
        // These literal values do not go through value_of, so a mistake in that helper cannot hide
        // a wrong extension.
        if (c.routine == kDumpHead) {
            EXPECT_EQ(prints[6].a[1], 255u) << "a byte zero-extended";
        }
        if (c.routine == kDumpMotion) {
            EXPECT_EQ(prints[24 - 11].a[1], 0xFFFFFFF0u) << "the previous x sign-extended";
        }
    }
}

TEST(RecordFieldDumps, ResumesAndTheCostOfTheLastDump)
{
    GameMachine g;
    g.put_bytes(kRecord, record_bytes());
    g.record_calls(kGpuPrint);
    g.time_loads(false);
    // Run twice so that the cycles read afterwards are those of a repeated call, without what only
    // a first run costs.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kDumpHits, {kRecord}), End::Returned);
    // Straight through: five field loads, s0 and ra loaded back.
    EXPECT_EQ(g.cycles(), instructions_of({{kDumpHits, 0x8013684C}}) - 7);
    g.time_loads(true);
    auto run = [&](u32 routine) {
        // Each run's text must hold its own prints only, since the resume check below joins two
        // runs in one result.
        g.forget_calls();
        EXPECT_EQ(g.call(routine, {kRecord}), End::Returned);
        // Register 16 is s0, which the dump saves and loads back; having it in the text makes a
        // resume that loses the caller's value fail.
        std::string left = std::to_string(g.r[16]) + ";";
        for (const auto& p : g.calls_of(kGpuPrint))
            left += std::to_string(p.a[0]) + "=" + std::to_string(p.a[1]) + ";";
        return left;
    };
    // Case 0 runs the head dump and case 1 the motion dump, each with the boxes dump, so the two
    // together must reach all eight addresses.
    const std::vector<u32> unreached = check_resumes(
        g, {0x801364FC, 0x80136588, 0x8013659C, 0x801365C4, 0x801365FC, 0x80136714, 0x8013674C, 0x801367B0},
        2, [&](size_t i) { return run(i == 0 ? kDumpHead : kDumpMotion) + run(kDumpBoxes); });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
