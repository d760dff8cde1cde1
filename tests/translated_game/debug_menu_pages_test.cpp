// The debug menu's list pages, one frame a call: the page list and the switch page (cursor
// wraps both ways, Square choosing a page or toggling a switch, the lines printed), the sound
// test page (the number's wrap through the leave entry, the repeat with Cross held, the two
// tables and the loaded group, the tone attribute byte's bounds, the sound played), the flag
// and slot pages (the wraps, the toggles, the slot numbers stepped past the ones held, the
// lines and the closing block). Prints are recorded: format and values per line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/player_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// One printed line: the format's address and up to two values after it. The defaulted equality
// lets whole lists of lines be compared in one expectation, order and count included.
struct Line {
    u32 format, a1, a2;
    bool operator==(const Line&) const = default;
};
// gtest finds this through argument-dependent lookup, so a mismatch prints as hex words.
std::ostream& operator<<(std::ostream& o, const Line& l)
{
    return o << std::hex << "{" << l.format << ", " << l.a1 << ", " << l.a2 << "}";
}

// A page's frame: the pad words as the vertical blank leaves them, the routine called, its
// printed lines (values the page does not set are not compared: `values` says how many).
struct Page {
    GameMachine g;
    Page()
    {
        g.record_calls(kGpuPrint);
        g.record_calls(kSfxPlay);
    }
    // Both pad words are written on every call, so a button from an earlier frame does not stay
    // down. Earlier calls are forgotten before the routine runs, so the prints returned, and the
    // sounds a test reads afterwards, belong to this frame. The check is an EXPECT because gtest's
    // ASSERT cannot be used in a function that returns a value.
    std::vector<GameMachine::GuestCall> frame(u32 routine, u16 pressed, u16 held = 0)
    {
        g.put_half(kPad2Pressed, pressed);
        g.put_half(kPad2Held, held);
        g.forget_calls();
        EXPECT_EQ(g.call(routine), End::Returned);
        return g.calls_of(kGpuPrint);
    }
    u8 at(u32 address) const { return byte_at(g, address); }
    void set(u32 address, u8 value) { put_byte(g, address, value); }
};

std::vector<u32> formats_of(const std::vector<GameMachine::GuestCall>& prints)
{
    std::vector<u32> out;
    for (const auto& p : prints)
        out.push_back(p.a[0]);
    return out;
}
// Positions past the count in `values` become 0, since they hold whatever the argument happened to
// be. Expected lines have to carry 0 in the same places.
std::vector<Line> lines_of(const std::vector<GameMachine::GuestCall>& prints, u32 values)
{
    std::vector<Line> out;
    for (const auto& p : prints)
        out.push_back({p.a[0], values > 0 ? p.a[1] : 0, values > 1 ? p.a[2] : 0});
    return out;
}

// ---- Page list ----

TEST(DebugPageList, CursorWrapsAndSquareChoosesAPage)
{
    struct Case {
        const char* what;
        u8 cursor;
        u16 pressed;
        u8 cursor_after, page_after;
    };
    // The cursor runs from 0 to 4 and a choice goes to page cursor + 1. A value past 4 falls to 0,
    // while 200, which is -56 as a signed byte, goes to 4. The move comes before Square: Up from 0
    // gives 4, so Square picks page 5, and the choice puts the cursor back to 0.
    const Case cases[] = {
        {"Up from 0 wraps to 4", 0, kPadUp, 4, 0},
        {"Down from 4 wraps to 0", 4, kPadDown, 0, 0},
        {"Up and Down together", 2, kPadUp | kPadDown, 2, 0},
        {"a cursor of 7 from another page", 7, 0, 0, 0},
        {"a cursor read negative", 200, 0, 4, 0},
        {"Square on entry 3: page 4", 3, kPadSquare, 0, 4},
        {"Up and Square: the entry after the move", 0, kPadUp | kPadSquare, 0, 5},
        {"Square on entry 0: page 1", 0, kPadSquare, 0, 1},
    };
    // Six lines for five entries, their formats 12 bytes apart. The same six are expected whatever
    // the cursor and buttons, the frame of a choice included.
    std::vector<u32> six;
    for (u32 i = 0; i < 6; ++i)
        six.push_back(kPageListFormats + 12 * i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page p;
        p.set(kDebugCursor, c.cursor);
        p.set(kDebugPage, 0);
        // Starts away from 0, so the 0 expected below has to be written by the page.
        p.set(kDebugBoxColumn, 9);
        EXPECT_EQ(formats_of(p.frame(kDebugPageList, c.pressed)), six);
        EXPECT_EQ(p.at(kDebugCursor), c.cursor_after);
        EXPECT_EQ(p.at(kDebugPage), c.page_after);
        EXPECT_EQ(p.at(kDebugBoxColumn), 0);
        // The entries begin on row 2, so cursor 4 puts the box on row 6. After a choice the cursor
        // is already 0 and the box is on row 2.
        EXPECT_EQ(p.at(kDebugBoxRow), c.cursor_after + 2);
    }
}

// The entry at the Square branch's delay slot, in the frame the page list opened (ra at +16): its
// word does nothing, then the choice and the box run as on Square: the entry's page, the cursor
// back to 0, the box on row 2, the frame closed.
TEST(DebugPageList, TheDelaySlotEntryChoosesAsSquareDoes)
{
    Page p;
    p.set(kDebugCursor, 2);
    p.set(kDebugPage, 0);
    p.set(kDebugBoxColumn, 9);
    // Entering here skips the code that saves the return address, so the test plants it where the
    // closing code loads it. Without it the routine would return to whatever word lies there.
    p.g.put_word(kStack + 16, kSentinel);
    p.g.forget_calls();
    // No pad word is set, because the entry lies past the test for Square. An ASSERT, as the
    // checks below mean nothing if the routine did not come back.
    ASSERT_EQ(p.g.call(kDebugPageListSlot), End::Returned);
    EXPECT_EQ(p.at(kDebugPage), 3);
    EXPECT_EQ(p.at(kDebugCursor), 0);
    EXPECT_EQ(p.at(kDebugBoxColumn), 0);
    EXPECT_EQ(p.at(kDebugBoxRow), 2);
    EXPECT_TRUE(p.g.calls_of(kGpuPrint).empty()) << "no line printed";
    // r29 is the stack pointer. The closing code frees 24 bytes that this call never took, so it
    // ends 24 above where it began.
    EXPECT_EQ(p.g.r[29], kStack + 24);
}

// ---- Switch page ----

TEST(DebugSwitchPage, TogglesSwitchesAndLeavesOnTheLastRow)
{
    struct Case {
        const char* what;
        u8 cursor;
        u16 pressed;
        u8 cursor_after, page_after;
        std::string switches_after;
    };
    // The length is given because the bytes include zeros, at which a plain literal would be cut.
    const std::string before("\x00\x01\x02\x00\xFF\x00\x00", 7);
    auto with = [&](u32 i, u8 v) {
        std::string s = before;
        s[i] = static_cast<char>(v);
        return s;
    };
    // Rows 0 to 6 are the switches and row 7 is the way back. The results are those of a cursor
    // cut to its low three bits: 9 gives 1, 7 + 1 gives 0, 0 - 1 gives 7. Square flips bit 0 and
    // keeps the others, so 2 becomes 3 and 0xFF becomes 0xFE, both nonzero and therefore still on.
    const Case cases[] = {
        {"Up from 0 to the way back", 0, kPadUp, 7, 1, before},
        {"Up and Square: back to the page list, nothing toggled", 0, kPadUp | kPadSquare, 0, 0, before},
        {"Down from 7 wraps to 0", 7, kPadDown, 0, 1, before},
        {"a cursor of 9 cut to 1", 9, 0, 1, 1, before},
        {"Square on a 2: 3, still on", 2, kPadSquare, 2, 1, with(2, 3)},
        {"Square on a 1: off", 1, kPadSquare, 1, 1, with(1, 0)},
        {"Square on a 0: on", 6, kPadSquare, 6, 1, with(6, 1)},
        {"Square on 0xFF: 0xFE, on", 4, kPadSquare, 4, 1, with(4, 0xFE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page p;
        p.g.put_bytes(kDebugSwitches, before);
        p.set(kDebugCursor, c.cursor);
        p.set(kDebugPage, 1);
        const auto prints = p.frame(kDebugSwitchPage, c.pressed);
        EXPECT_EQ(p.g.bytes(kDebugSwitches, kDebugSwitchCount), c.switches_after);
        EXPECT_EQ(p.at(kDebugCursor), c.cursor_after);
        EXPECT_EQ(p.at(kDebugPage), c.page_after);
        // The row is the cursor itself here, without the page list's offset of 2.
        EXPECT_EQ(p.at(kDebugBoxRow), c.cursor_after);
        // The title, then a mark and a label for each of the seven switches: 15 prints, on the
        // frame that leaves too. The mark follows the byte after the toggle, so a switch changed
        // in this frame already shows its new state.
        std::vector<u32> expected{kSwitchPageTitle};
        for (u32 i = 0; i < kDebugSwitchCount; ++i) {
            expected.push_back(c.switches_after[i] != 0 ? kSwitchOnMark : kSwitchOffMark);
            expected.push_back(kSwitchLabels + 8 * i);
        }
        EXPECT_EQ(formats_of(prints), expected);
    }
}

// ---- Sound test page ----

struct Sound {
    // The index of the sound in both definition tables, at 4 bytes an entry.
    u8 n;
    u8 first[4], second[4];  // its entries in the two tables
};
// Sound 5: the first bank; 6: grouped, its group loaded; 7: grouped, another loaded;
// 8: grouped in the first table, 0 in the second (the first bank's image).
const Sound kSounds[] = {
    {5, {0x80, 0x83, 0x2B, 0xE9}, {0, 0, 0, 0}},
    {6, {0x02, 0, 0, 0}, {0x84, 0x01, 0x5C, 0x07}},
    {7, {0x02, 0, 0, 0}, {0x03, 0x01, 0x5C, 0x07}},
    {8, {0x09, 0, 0, 0}, {0x80, 0x02, 0x31, 0x1F}},
};
// The group of sound 6: its second entry begins with 0x84, whose low seven bits are 4. Sound 7's
// begins with 0x03, so its group is not the loaded one.
constexpr u8 kLoadedGroup = 4;

// Address of the byte that Left and Right step. If the low seven bits of the first table's opening
// byte are 0, that entry describes the sound, otherwise the second table's does. Sound 5 gives
// program 3 (0x83) and tone 2 (0x2B); sound 6 gives program 1 (0x01) and tone 5 (0x5C). The caller
// names the bank, because that also depends on the loaded group, which is not in the entries.
u32 tone_byte_of(const Sound& s, bool second_bank)
{
    const u8* e = s.first[0] & 0x7F ? s.second : s.first;
    const u32 image = second_bank ? kBgmBankHeader : kSfxBankHeader;
    return image + kToneAttributes + kProgramToneBytes * (e[1] & 0x7F) + kToneAttributeBytes * (e[2] >> 4) +
           kToneAttributeStepped;
}

// A page with both definition tables filled for the four sounds and group 4 marked as loaded. A
// test may write another group over it before its frame.
struct SoundPage : Page {
    SoundPage()
    {
        put_byte(g, kBgmTag, kLoadedGroup);
        for (const Sound& s : kSounds) {
            // The length 4 is needed because the entries contain zero bytes.
            g.put_bytes(kSfxDefs + 4 * s.n, std::string(reinterpret_cast<const char*>(s.first), 4));
            g.put_bytes(kSfxMusicDefs + 4 * s.n, std::string(reinterpret_cast<const char*>(s.second), 4));
        }
        set(kDebugPage, 3);
    }
};

TEST(DebugSoundPage, TheNumberWrapsThroughTheLeaveEntry)
{
    struct Case {
        const char* what;
        u8 value;
        u16 pressed, held;
        u8 value_after, page_after;
    };
    // The number is one byte, with 255 as the leave entry, so both wraps pass through it. Up
    // lowers and Down raises. A press moves at once, while a held button moves only together with
    // Cross. Both can act in one frame: 6 goes to 5 by the press of Up and back to 6 by the held
    // Down.
    const Case cases[] = {
        {"Up from 0: the leave entry", 0, kPadUp, 0, 255, 3},
        {"Down from 255: sound 0", 255, kPadDown, 0, 0, 3},
        {"Up held with Cross: every frame", 6, 0, kPadUp | kPadCross, 5, 3},
        {"Up held alone: nothing", 6, 0, kPadUp, 6, 3},
        {"Down held with Cross", 6, 0, kPadDown | kPadCross, 7, 3},
        {"Up pressed and Down held with Cross: back where it was", 6, kPadUp, kPadDown | kPadCross, 6, 3},
        {"the leave entry, Square: the page list", 255, kPadSquare | kPadLeft, 0, 0, 0},
        {"the leave entry, Left and Right: nothing", 255, kPadLeft | kPadRight, 0, 255, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundPage p;
        p.set(kDebugValue, c.value);
        p.set(kDebugBoxRow, 4);
        const auto prints = p.frame(kDebugSoundPage, c.pressed, c.held);
        EXPECT_EQ(p.at(kDebugValue), c.value_after);
        EXPECT_EQ(p.at(kDebugPage), c.page_after);
        EXPECT_EQ(p.at(kDebugBoxRow), 0);
        EXPECT_EQ(p.at(kDebugBoxColumn), 0);
        // The second condition catches the frame that leaves: its number is 0 afterwards although
        // its line still carries 255. The leave entry prints this single line and plays nothing,
        // even with Square pressed.
        if (c.value_after == 255 || c.page_after == 0) {
            EXPECT_EQ(lines_of(prints, 1), (std::vector<Line>{{kLeaveLabel, 255, 0}}));
            EXPECT_TRUE(p.g.calls_of(kSfxPlay).empty());
        }
    }
}

TEST(DebugSoundPage, TheDefinitionItsBankAndTheToneByte)
{
    struct Case {
        const char* what;
        u8 n;
        u16 pressed, held;
        u8 tone_before, tone_after;
        bool second_bank;
        bool plays;
        // Defaulted, so that a case names a group only where it needs one other than 4.
        u8 loaded = kLoadedGroup;
    };
    // The bounds stop a step at exactly 0 and 127. A byte already outside still moves, 200 to 201
    // or to 199. Left and Right together cancel out, 50 to 49 and back. Sound 8 has group 0 in its
    // second entry (0x80 without its top bit), and group 0 means the first bank even when the
    // loaded group is also 0.
    const Case cases[] = {
        {"first bank, Left at 0 stays 0", 5, kPadLeft, 0, 0, 0, false, false},
        {"first bank, Right at 127 stays 127", 5, kPadRight, 0, 127, 127, false, false},
        {"Right from 200: 201, not pulled back", 5, kPadRight, 0, 200, 201, false, false},
        {"Left from 200: 199", 5, kPadLeft, 0, 200, 199, false, false},
        {"Left held with Cross", 5, 0, kPadLeft | kPadCross, 50, 49, false, false},
        {"Left and Right together", 5, kPadLeft | kPadRight, 0, 50, 50, false, false},
        {"the loaded group: second bank, Square plays", 6, kPadSquare | kPadRight, 0, 10, 11, true, true},
        {"second table's group 0 with group 0 loaded: the first bank", 8, kPadSquare, 0, 10, 10, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundPage p;
        // The result is dereferenced directly, so a case's number has to be one of those in
        // kSounds.
        const Sound& s = *std::find_if(std::begin(kSounds), std::end(kSounds), [&](const Sound& x) { return x.n == c.n; });
        const u32 tone = tone_byte_of(s, c.second_bank);
        p.set(tone, c.tone_before);
        p.set(kDebugValue, c.n);
        // Has to follow the constructor, which wrote group 4 here.
        p.set(kBgmTag, c.loaded);
        const auto prints = p.frame(kDebugSoundPage, c.pressed, c.held);
        EXPECT_EQ(p.at(tone), c.tone_after);
        const u8* e = s.first[0] & 0x7F ? s.second : s.first;
        // The tone byte is printed as it stands after the step. For sound 5 the other fields are
        // 11 (low four bits of 0x2B), 9 (low five bits of 0xE9), program 3 and tone 2; for sound 6
        // they are 12, 7, 1 and 5.
        const std::vector<Line> expected{
            {kSoundPageNumber, c.n, 0},
            {c.second_bank ? kSoundPageSecondBank : kSoundPageFirstBank, 0, 0},
            {kSoundPageFields, c.tone_after, 0},
            {kSoundPageFields + 12, static_cast<u32>(e[2] & 0x0F), 0},
            {kSoundPageFields + 24, static_cast<u32>(e[3] & 0x1F), 0},
            {kSoundPageFields + 36, static_cast<u32>(e[1] & 0x7F), 0},
            {kSoundPageFields + 48, static_cast<u32>(e[2] >> 4), 0},
        };
        std::vector<Line> got = lines_of(prints, 1);
        // With the size test, a list that is too short fails in the comparison below instead of
        // being indexed past its end.
        if (got.size() > 1)
            got[1].a1 = 0;  // the bank line passes no value
        EXPECT_EQ(got, expected);
        const auto& played = p.g.calls_of(kSfxPlay);
        // The count is asserted first because the first call is read next.
        ASSERT_EQ(played.size(), c.plays ? 1u : 0u);
        if (c.plays) {
            EXPECT_EQ(played[0].a[0], c.n);
        }
    }
}

TEST(DebugSoundPage, AnotherGroupLoadedShowsOnlyTheNumber)
{
    SoundPage p;
    // Sound 7, of group 3, while group 4 is loaded.
    const Sound& s = kSounds[2];
    const u32 tone = tone_byte_of(s, true);
    p.set(tone, 40);
    p.set(kDebugValue, s.n);
    const auto prints = p.frame(kDebugSoundPage, kPadLeft | kPadRight | kPadSquare);
    // The number has a format of its own here and is the whole page: no bank line, no fields, and
    // Square plays nothing.
    EXPECT_EQ(lines_of(prints, 1), (std::vector<Line>{{kSoundPageOtherGroup, s.n, 0}}));
    EXPECT_EQ(p.at(tone), 40);
    EXPECT_TRUE(p.g.calls_of(kSfxPlay).empty());
}

// ---- Flag and slot pages ----

u32 word_of(u32 n)
{
    return 0xABC00000 + n;
}

struct ListPage : Page {
    ListPage()
    {
        // 32 words cover the indexes these tests lead to: flags 1 to 17, and slot values up to the
        // 20 (0x14) held out of range.
        for (u32 n = 0; n < 32; ++n)
            g.put_word(kDebugWordTable + 4 * n, word_of(n));
    }
    // Reads the four bytes from the machine at the time of the call, so it has to come after the
    // frame to expect toggled values. The fifth line passes no value.
    std::vector<Line> closing(u32 bytes) const
    {
        std::vector<Line> out;
        for (u32 i = 0; i < 4; ++i)
            out.push_back({kClosingFormats + 12 * i, byte_at(g, bytes + i), 0});
        out.push_back({kClosingFormats + 48, 0, 0});
        return out;
    }
};

TEST(DebugFlagPage, TogglesTheFlagUnderTheCursor)
{
    struct Case {
        const char* what;
        u8 cursor;
        u16 pressed;
        u8 cursor_after, page_after;
        int toggled;  // the flag byte +1 + cursor that changes, or -1
        u8 flag_after;
    };
    // Row c toggles flag byte c + 1, and row 21 is the way back. The toggle writes 0 or 1 and does
    // not flip a bit as the switch page does: 5 becomes 0, not 4. A cursor of 130 is -126 as a
    // signed byte and goes to 21, while 22 goes to 0.
    const Case cases[] = {
        {"Up from 0: the way back", 0, kPadUp, 21, 4, -1, 0},
        {"Up and Square: back, no flag changed", 0, kPadUp | kPadSquare, 0, 0, -1, 0},
        {"Down from 21 wraps", 21, kPadDown, 0, 4, -1, 0},
        {"a cursor of 22 from another page", 22, 0, 0, 4, -1, 0},
        {"a cursor read negative", 130, 0, 21, 4, -1, 0},
        {"a 5 toggled off", 4, kPadSquare, 4, 4, 5, 0},
        {"a 0 toggled on", 0, kPadSquare, 0, 4, 1, 1},
        {"the last flag, +21", 20, kPadSquare, 20, 4, 21, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListPage p;
        std::string flags(22, '\0');
        // Flags 2, 5, 8 and so on up to 20 hold their own index and the others 0, which gives
        // toggles in both directions and tells the printed values apart.
        for (u32 i = 1; i < 22; ++i)
            flags[i] = static_cast<char>(i % 3 == 2 ? i : 0);
        // Byte 0 belongs to no row, so its mark has to come through unchanged.
        flags[0] = '\x77';
        p.g.put_bytes(kItemFlags, flags);
        p.set(kDebugCursor, c.cursor);
        p.set(kDebugPage, 4);
        const auto prints = p.frame(kDebugFlagPage, c.pressed);
        std::string after = flags;
        if (c.toggled >= 0)
            after[c.toggled] = static_cast<char>(c.flag_after);
        EXPECT_EQ(p.g.bytes(kItemFlags, 22), after);
        EXPECT_EQ(p.at(kDebugCursor), c.cursor_after);
        EXPECT_EQ(p.at(kDebugPage), c.page_after);
        EXPECT_EQ(p.at(kDebugBoxRow), c.cursor_after);
        std::vector<Line> expected;
        // Flags 1 to 17 have a line each, with their table word and their value after the toggle.
        // Flags 18 to 21 are shown by the closing block, which makes 22 lines in all.
        for (u32 i = 1; i <= 17; ++i)
            expected.push_back({kFlagLineFormat, word_of(i), static_cast<u8>(after[i])});
        std::vector<Line> got = lines_of(prints, 2);
        for (Line l : p.closing(kItemFlags + 18))
            expected.push_back(l);
        // The closing lines pass one value (the last none): a2 is not theirs.
        for (size_t i = 17; i < got.size(); ++i)
            got[i].a2 = 0;
        got.back().a1 = 0;
        EXPECT_EQ(got, expected);
    }
}

TEST(DebugSlotPage, StepsSlotsPastNumbersHeldAndTogglesItsFlags)
{
    struct Case {
        const char* what;
        std::string slots;
        u8 cursor;
        u16 pressed;
        std::string slots_after;
        u8 cursor_after, page_after;
        // On a flag row this is the cursor + 8: row 8 is +16 and row 11 is +19.
        int flag;  // the flag byte (+16..+19) toggled, or -1
    };
    // Slots holding 1, empty, 17, 3, 4, 5, 20 and empty. The run 3, 4, 5 makes a step pass over
    // held numbers, and 20 lies above the range 1 to 17.
    const std::string base("\x01\x00\x11\x03\x04\x05\x14\x00", 8);
    auto with = [&](u32 k, u8 v) {
        std::string s = base;
        s[k] = static_cast<char>(v);
        return s;
    };
    // Rows 0 to 7 are slots, 8 to 11 flags, 12 the way back. Right on 3 finds 4 and 5 held and
    // stops at 6. Right on an empty slot finds 1 held and gives 2. With Left and Right on the slot
    // holding 5, Left decides: 4 and 3 are held, so it ends on 2, where Right would give 6.
    const Case cases[] = {
        {"Left on 1: empty", base, 0, kPadLeft, with(0, 0), 0, 5, -1},
        {"Left on empty stays empty", base, 1, kPadLeft, base, 1, 5, -1},
        {"Right on 17: empty", base, 2, kPadRight, with(2, 0), 2, 5, -1},
        {"Right on 3 past 4 and 5", base, 3, kPadRight, with(3, 6), 3, 5, -1},
        {"Right on empty: the smallest free", base, 7, kPadRight, with(7, 2), 7, 5, -1},
        {"Left wins over Right", base, 5, kPadLeft | kPadRight, with(5, 2), 5, 5, -1},
        {"a number above 17: Right gives 0", base, 6, kPadRight, with(6, 0), 6, 5, -1},
        {"Square on a slot: nothing", base, 4, kPadSquare, base, 4, 5, -1},
        {"Square on row 8: flag +16", base, 8, kPadSquare, base, 8, 5, 16},
        {"Square on row 11: flag +19", base, 11, kPadSquare, base, 11, 5, 19},
        {"Left and Right on a flag row: nothing", base, 9, kPadLeft | kPadRight, base, 9, 5, -1},
        {"Up from 0: the way back", base, 0, kPadUp, base, 12, 5, -1},
        {"Square on the way back", base, 12, kPadSquare, base, 0, 0, -1},
        {"Down from 12 wraps", base, 12, kPadDown, base, 0, 5, -1},
        {"Left on the way back: nothing", base, 12, kPadLeft, base, 12, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListPage p;
        const std::string flags("\x00\x03\x01\x00", 4);
        // The record as the page sees it: two marker bytes, the eight slots from +2, six filler
        // bytes, then the four flags from +16.
        p.g.put_bytes(kProgressRecord, std::string("\x5A\x5A") + c.slots + std::string(6, '\x66') + flags);
        p.set(kDebugCursor, c.cursor);
        p.set(kDebugPage, 5);
        const auto prints = p.frame(kDebugSlotPage, c.pressed);
        EXPECT_EQ(p.g.bytes(kSlotBytes, kSlotCount), c.slots_after);
        std::string flags_after = flags;
        if (c.flag >= 0)
            flags_after[c.flag - 16] = flags[c.flag - 16] == 0 ? '\x01' : '\x00';
        EXPECT_EQ(p.g.bytes(kProgressRecord + 16, 4), flags_after);
        EXPECT_EQ(p.g.bytes(kProgressRecord, 2), "\x5A\x5A");
        EXPECT_EQ(p.at(kDebugCursor), c.cursor_after);
        EXPECT_EQ(p.at(kDebugPage), c.page_after);
        EXPECT_EQ(p.at(kDebugBoxRow), c.cursor_after);
        std::vector<Line> expected;
        // The value passed is the table word of the number the slot holds after the step; an empty
        // slot shows word 0.
        for (u32 k = 0; k < kSlotCount; ++k)
            expected.push_back({kSlotLineFormats + 12 * k, word_of(static_cast<u8>(c.slots_after[k])), 0});
        for (Line l : p.closing(kProgressRecord + 16))
            expected.push_back(l);
        std::vector<Line> got = lines_of(prints, 1);
        got.back().a1 = 0;
        EXPECT_EQ(got, expected);
    }
}

TEST(DebugListPages, ResumesLeaveWhatTheStraightRunLeaves)
{
    ListPage p;
    // Right and Left are needed for the slot page to make its step call. From row 3 none of these
    // presses reaches the way back, so the page byte stays as it is.
    const u16 presses[] = {kPadUp, kPadRight, kPadSquare, kPadDown | kPadLeft};
    // One run for check_resumes: it puts back the slots, item flags and cursor that earlier runs
    // changed, then returns the bytes and prints left behind as one string. Without the reset a
    // later run would start from stepped slots or toggled flags and its string would differ.
    auto run = [&](u32 routine, size_t i) {
        p.g.put_bytes(kSlotBytes, std::string("\x01\x00\x11\x03\x04\x05\x14\x00", 8));
        p.g.put_bytes(kItemFlags, std::string(22, '\x01'));
        p.set(kDebugCursor, 3);
        const auto prints = p.frame(routine, presses[i]);
        std::string left = p.g.bytes(kProgressRecord, 20) + p.g.bytes(kItemFlags, 22) + p.g.bytes(kDebugPage, 20);
        for (const auto& l : lines_of(prints, 2))
            left += std::to_string(l.format) + "," + std::to_string(l.a1) + "," + std::to_string(l.a2) + ";";
        return left;
    };
    // Every call's resume point: the step's return, the lines and the closing block.
    const std::vector<u32> flag_starts{0x80135B74, 0x80135B8C, 0x80135BA4, 0x80135BBC, 0x80135BD4, 0x80135BEC,
                                       0x80135C04, 0x80135C1C, 0x80135C34, 0x80135C4C, 0x80135C64, 0x80135C7C,
                                       0x80135C94, 0x80135CAC, 0x80135CC4, 0x80135CDC, 0x80135CF4, 0x80135D08,
                                       0x80135D1C, 0x80135D30, 0x80135D44, 0x80135D50};
    // 14 points: the step's return, eight slot lines and five closing lines. The flag page has 22,
    // from 17 flag lines and the five closing ones.
    const std::vector<u32> slot_starts{0x80135E94, 0x80135F04, 0x80135F2C, 0x80135F54, 0x80135F7C,
                                       0x80135FA4, 0x80135FCC, 0x80135FF4, 0x8013601C, 0x80136030,
                                       0x80136044, 0x80136058, 0x8013606C, 0x80136078};
    for (u32 routine : {kDebugSlotPage, kDebugFlagPage}) {
        SCOPED_TRACE(routine);
        const std::vector<u32>& starts = routine == kDebugFlagPage ? flag_starts : slot_starts;
        // Returns the listed points that no run reached. An empty result is required, so an
        // address that these presses never lead to fails the test.
        const std::vector<u32> unreached =
            check_resumes(p.g, starts, std::size(presses), [&](size_t i) { return run(routine, i); });
        EXPECT_TRUE(unreached.empty());
    }
}

} // namespace

namespace {

TEST(DebugMenuPages, ResumesLeaveWhatTheStraightRunLeaves)
{
    // Each page over a few frames of buttons, from the same bytes every time.
    struct Page {
        u32 routine;
        std::vector<u32> starts;  // its calls' resume points
        std::vector<u16> presses;
    };
    const Page pages[] = {
        {kDebugPageList,
         {0x80134FB4, 0x80134FC0, 0x80134FCC, 0x80134FD8, 0x80134FE4, 0x80134FF0},
         {kPadUp, kPadSquare}},
        {kDebugSwitchPage,
         {0x801351A4, 0x801351D4, 0x801351E0, 0x80135210, 0x8013521C, 0x8013524C, 0x80135258, 0x80135288,
          0x80135294, 0x801352C4, 0x801352D0, 0x80135300, 0x8013530C, 0x8013533C, 0x80135348},
         {kPadSquare, kPadDown}},
        {kDebugSoundPage,
         {0x80135804, 0x80135888, 0x801358A4, 0x80135908, 0x80135924, 0x801359FC, 0x80135A0C, 0x80135A1C,
          0x80135A2C, 0x80135A3C, 0x80135A60},
         {kPadUp, kPadDown | kPadSquare, kPadRight, kPadLeft | kPadUp}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(testing::Message() << std::hex << page.routine);
        // One fixture serves all three pages: the sound page needs its tables, and the others work
        // from the bytes set in each run.
        SoundPage p;
        const std::vector<u32> unreached = check_resumes(p.g, page.starts, page.presses.size(), [&](size_t i) {
            // These bytes are rewritten on every run because the presses change them: Square on
            // row 2 turns that switch's 2 into 3.
            p.g.put_bytes(kDebugSwitches, std::string("\x01\x00\x02\x00\x00\x00\x01", 7));
            p.set(kDebugCursor, 2);
            p.set(kDebugPage, 3);
            // With the sound page's presses, Up takes 0 to 255; Down takes 6 to 7, a sound of
            // another group; Right stays on 6 in the second bank; Up with Left takes 6 to 5, in
            // the first bank. The four runs so take four different ways through the page.
            p.set(kDebugValue, i == 0 ? 0 : 6);  // the leave entry's way, then a sound of the loaded group
            // Right on sound 6 steps this byte to 11, so it has to start from 10 again in every
            // run.
            p.set(tone_byte_of(kSounds[1], true), 10);
            std::string left;
            // The frame runs in the loop's own initializer, so the sounds read in the next loop
            // are those of this same frame.
            for (const auto& l : lines_of(p.frame(page.routine, page.presses[i]), 1))
                left += std::to_string(l.format) + "," + std::to_string(l.a1) + ";";
            for (const auto& c : p.g.calls_of(kSfxPlay))
                left += "play " + std::to_string(c.a[0]) + ";";
            return left + p.g.bytes(kDebugSwitches, 25) + p.g.bytes(tone_byte_of(kSounds[1], true), 1);
        });
        EXPECT_TRUE(unreached.empty());
    }
}

} // namespace
