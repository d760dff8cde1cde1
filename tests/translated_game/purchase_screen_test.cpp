// The purchase screen on the game machine: the set-up's sprites and grid, the selection's
// moves over both pages with each entry's message and sound, the Cross tests (listed, too
// dear, signed count, the leave), the confirmation's answer and the purchase (the list, the
// flags rebuilt by the real routine, the price, a list with no room), the pause, against
// tables worked out from the screen's rules. The printer and the sound stand in; the list
// search and the await run for real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/front_end_fixtures.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/front_sequence_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/sequence_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The record's address doubles as the argument of the phase calls, and at() and set() take offsets
// from it.
constexpr u32 kR = kFrontSeqRecord;
// The byte that opens page 1. With 2 here, Right at the end of a page 0 row stays put; with 3 it
// crosses over, and the set-up makes one sprite more.
constexpr u32 kLevel = kStageVars + kProgressPhase;

u8 at(const GameMachine& g, u32 field)
{
    return byte_of(g, kR + field);
}
void set(GameMachine& g, u32 field, u8 v)
{
    put_byte(g, kR + field, v);
}

// The shop's table: entry i holds id 20 + i at price 10 + i, entry 3 is empty.
u8 id_of(u32 i)
{
    return i == 3 ? kShopNoItem : static_cast<u8>(20 + i);
}
// Entry 3 gets no exception here: it has no item but still carries a price of 13, and the
// selection test expects that 13 in the record when the cursor lands on it.
u8 price_of(u32 i)
{
    return static_cast<u8>(10 + i);
}
void lay_table(GameMachine& g)
{
    // Two bytes an entry, the id first: entry 7 lies at kShopItemTable + 14 as 27, 17.
    for (u32 i = 0; i < kShopEntries; ++i)
        g.put_bytes(kShopItemTable + 2 * i, std::string{char(id_of(i)), char(price_of(i))});
}

// The record in state 4 at `phase`, with the game's phase table.
void fresh_record(GameMachine& g, u8 phase)
{
    // The order is the numbering of kSeqPhase: 0 set-up, 1 selection, 2 confirmation, 3 pause. A
    // test picks the routine to run by the phase it passes in.
    const u32 phases[kShopPhases] = {kShopSetup, kShopSelect, kShopConfirm, kShopPause};
    for (u32 p = 0; p < kShopPhases; ++p)
        g.put_word(kShopPhaseTable + 4 * p, phases[p]);
    // The whole record is zeroed before the state and phase go in, so a test must set its own
    // fields after this call, and whatever it leaves alone starts at 0.
    g.put_bytes(kR, std::string(kFrontSeqRecordBytes, '\0'));
    set(g, kSeqState, kFrontShopState);
    set(g, kSeqPhase, phase);
}

// The machine with the shop's table, the printer (its result 1) and the sound standing in.
struct Shop {
    // `more` names further routines to log beside the printer and the sound, such as kSeqFxSpawn
    // for the tests that compare sprites.
    Shop(std::vector<u32> more = {}) : log(g, with(more))
    {
        lay_table(g);
        // The tests expect kSeqMessageFlag to read 1 after a message, the same value as this
        // result.
        log.results(kSeqMessagePrint, {1});
    }
    // Static because it runs while `log` is still being initialised; it works on its own copy of
    // the list and touches no member.
    static std::vector<u32> with(std::vector<u32> more)
    {
        more.push_back(kSeqMessagePrint);
        more.push_back(kSfxPlay);
        return more;
    }
    // Must stay declared before `log`: members are initialised in declaration order, and the log
    // is built on this machine.
    GameMachine g;
    CallLog log;
};

TEST(ShopSetup, Message2TheSpritesAndTheGridWithTheCursorOnEntry5)
{
    Shop shop({kSeqFxSpawn});
    GameMachine& g = shop.g;
    CallLog& log = shop.log;
    std::vector<u32> ys;
    // The expected calls spell out three arguments, so the fourth, the sprite's y in register 7
    // (a3), is gathered apart, in call order, and compared as its own list.
    log.hooks[kSeqFxSpawn] = [&](CPUState* c) { ys.push_back(c->gpr[7]); };
    // 2 and 3 are the two sides of the fifth sprite's condition. 200 checks that the byte is read
    // unsigned: as a signed byte it would be -56 and lose the sprite.
    for (u8 level : {2, 3, 200}) {
        SCOPED_TRACE(int(level));
        log.clear();
        ys.clear();
        // The cursor and page then get values the set-up must replace; left at 0, the page check
        // below would pass even if nothing were written.
        fresh_record(g, 0);
        set(g, kSeqCursor, 9);
        set(g, kSeqPage, 1);
        put_byte(g, kLevel, level);
        ASSERT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
        std::vector<LoggedCall> want = {{kSeqMessagePrint, kShopMessage}};
        std::vector<u32> want_ys;
        // Each row is the first three arguments, the third being x, and then y. The last row is
        // the sprite that depends on the level, so it has to stay last for the loop's shorter
        // count to drop it.
        const u32 fixed[5][4] = {{10, 0, 152, 162}, {7, 0, 166, 165}, {9, 0, 296, 160}, {1, 0, 48, 183}, {2, 0, 192, 194}};
        for (u32 s = 0; s < (level >= 3 ? 5u : 4u); ++s) {
            want.push_back({kSeqFxSpawn, fixed[s][0], fixed[s][1], fixed[s][2]});
            want_ys.push_back(fixed[s][3]);
        }
        // The grid: two rows of five on page 0 from x 48, two of four on page 1 from x 64.
        for (u32 i = 0; i < kShopEntries; ++i) {
            // Entry 16 is on page 1 at place 6 with four to a row: column 2, so x is 64 + 32 * 2 =
            // 128, and the second row, so y is 204.
            const u32 page = i >= 10, in_page = page ? i - 10 : i, per_row = page ? 4 : 5;
            const u32 x = (page ? 64 : 48) + 32 * (in_page % per_row);
            // Bit 7 of the second argument marks page 1: entry 12, id 32, is passed as 160, while
            // entry 7 is passed as plain 27.
            want.push_back({kSeqFxSpawn, 5, static_cast<u32>(id_of(i) | (page ? 0x80 : 0)), x});
            want_ys.push_back(in_page < per_row ? 183 : 204);
        }
        // For the printer just the message number is compared. The other two argument registers
        // are zeroed to match the expected entries, which leave them out.
        for (LoggedCall& c : log.log)
            if (c.callee == kSeqMessagePrint)
                c.a1 = c.a2 = 0;
        EXPECT_EQ(log.log, want);
        EXPECT_EQ(ys, want_ys);
        // The cursor starts on the entry that leaves the shop, so a Cross pressed straight away
        // buys nothing.
        EXPECT_EQ(at(g, kSeqCursor), kShopLeaveEntry);
        EXPECT_EQ(at(g, kSeqPage), 0);
        EXPECT_EQ(at(g, kSeqPhase), 1);
        EXPECT_EQ(at(g, kSeqMessageFlag), 1);
    }
}

// A selection frame with a direction.
struct MoveCase {
    const char* what;
    u8 cursor, page, level;
    u16 pad;
    u8 want_cursor, want_page;
    // True in the rows where the cursor ends on another entry. Up and Down together take 7 to 2
    // and back to 7, so that row expects silence.
    bool sound;
};

// Rows are five long on page 0 and four on page 1, so Up takes 8 to 3 but 16 to 12. Crossing pages
// keeps the row: 4 goes to 10 and 9 to 14, and Left undoes it. Two directions add up in one frame:
// Down and Right take 2 to 7 and then 8.
const MoveCase kMoveCases[] = {
    {"Left on entry 0", 0, 0, 3, kPadLeft, 0, 0, false},
    {"Left on entry 5", 5, 0, 3, kPadLeft, 5, 0, false},
    {"Left on entry 7", 7, 0, 3, kPadLeft, 6, 0, true},
    {"Right on entry 13", 13, 1, 3, kPadRight, 13, 1, false},
    {"Right on entry 17", 17, 1, 3, kPadRight, 17, 1, false},
    {"Right on entry 12", 12, 1, 3, kPadRight, 13, 1, true},
    {"Up on entry 2", 2, 0, 3, kPadUp, 2, 0, false},
    {"Up on entry 12", 12, 1, 3, kPadUp, 12, 1, false},
    {"Up on entry 8", 8, 0, 3, kPadUp, 3, 0, true},
    {"Up on entry 16", 16, 1, 3, kPadUp, 12, 1, true},
    {"Down on entry 7", 7, 0, 3, kPadDown, 7, 0, false},
    {"Down on entry 15", 15, 1, 3, kPadDown, 15, 1, false},
    {"Down on entry 1", 1, 0, 3, kPadDown, 6, 0, true},
    {"Down on entry 11", 11, 1, 3, kPadDown, 15, 1, true},
    {"Right on entry 4 below level 3", 4, 0, 2, kPadRight, 4, 0, false},
    {"Right on entry 9 below level 3", 9, 0, 2, kPadRight, 9, 0, false},
    {"Right on entry 4: page 1", 4, 0, 3, kPadRight, 10, 1, true},
    {"Right on entry 9: page 1", 9, 0, 3, kPadRight, 14, 1, true},
    {"Left on entry 10: page 0", 10, 1, 3, kPadLeft, 4, 0, true},
    {"Left on entry 14: page 0", 14, 1, 3, kPadLeft, 9, 0, true},
    {"Up and Down together on entry 7", 7, 0, 3, kPadUp | kPadDown, 7, 0, false},
    {"Down and Right on entry 2", 2, 0, 3, kPadDown | kPadRight, 8, 0, true},
    {"Up then Right from entry 9 onto page 1", 9, 0, 3, kPadUp | kPadRight, 10, 1, true},
    {"no press: the entry refreshed, no message", 8, 0, 3, 0, 8, 0, false},
};

TEST(ShopSelect, DirectionsMoveTheCursorOverBothPagesAndPrintTheEntry)
{
    Shop shop;
    GameMachine& g = shop.g;
    CallLog& log = shop.log;
    for (const MoveCase& k : kMoveCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        // The 0x42 put in the message flag below is a marker: if it survives the frame, no message
        // was printed.
        fresh_record(g, 1);
        set(g, kSeqCursor, k.cursor);
        set(g, kSeqPage, k.page);
        set(g, kSeqMessageFlag, 0x42);
        put_byte(g, kLevel, k.level);
        g.put_half(kPad1Pressed, k.pad);
        ASSERT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
        EXPECT_EQ(at(g, kSeqCursor), k.want_cursor);
        EXPECT_EQ(at(g, kSeqPage), k.want_page);
        // The id and price must be those of the entry the cursor ends on, even in the frame
        // without a press. A later Cross tests these stored values.
        EXPECT_EQ(at(g, kSeqItemId), id_of(k.want_cursor));
        EXPECT_EQ(at(g, kSeqPrice), price_of(k.want_cursor));
        std::vector<LoggedCall> want;
        // Any direction prints the entry again, even one that could not move the cursor; the sound
        // has its own condition.
        if (k.pad != 0) {
            const u8 id = id_of(k.want_cursor);
            // An item's message number is its id plus 8, kept to a byte: entry 7 has id 27 and
            // prints message 35. An entry with no item prints the screen's general message
            // instead.
            want.push_back({kSeqMessagePrint, id == kShopNoItem ? kShopMessage : (id + 8u) & 0xFF});
        }
        if (k.sound)
            want.push_back({kSfxPlay, kSoundCursor});
        for (LoggedCall& c : log.log)
            c.a1 = c.a2 = 0;
        EXPECT_EQ(log.log, want) << "the message first, then the sound";
        EXPECT_EQ(at(g, kSeqMessageFlag), k.pad != 0 ? 1 : 0x42);
        EXPECT_EQ(at(g, kSeqPhase), 1);
        EXPECT_EQ(at(g, kSeqState), kFrontShopState);
    }
}

TEST(ShopSelect, AnEmptyEntryPrintsMessage2)
{
    Shop shop;
    GameMachine& g = shop.g;
    CallLog& log = shop.log;
    fresh_record(g, 1);
    set(g, kSeqCursor, 4);
    // Left takes the cursor from 4 to 3, the entry with no item. The move succeeds, so two calls
    // are expected, the message and then the cursor sound.
    g.put_half(kPad1Pressed, kPadLeft);
    ASSERT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
    EXPECT_EQ(at(g, kSeqCursor), 3);
    ASSERT_EQ(log.log.size(), 2u);
    EXPECT_EQ(log.log[0].a0, kShopMessage);
}

// The moves again with an interrupt at the returns of the entry's message and the sound.
TEST(ShopSelect, AnInterruptAtTheReturnsOfItsCallsChangesNothing)
{
    Shop shop;
    GameMachine& g = shop.g;
    // Replays one case from a freshly laid record and returns all it left as one string, so that
    // two runs of the same case can be compared whole.
    const auto run = [&](size_t i) {
        const MoveCase& k = kMoveCases[i];
        shop.log.clear();
        // The printer's answer is given again after the clear, so each replay starts with the same
        // result waiting.
        shop.log.results(kSeqMessagePrint, {1});
        fresh_record(g, 1);
        set(g, kSeqCursor, k.cursor);
        set(g, kSeqPage, k.page);
        put_byte(g, kLevel, k.level);
        g.put_half(kPad1Pressed, k.pad);
        EXPECT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
        return g.bytes(kR, kFrontSeqRecordBytes) + shop.log.text();
    };
    // The run is handed over with the number of cases, so a new row in kMoveCases is covered here
    // too. The cases must between them reach both addresses: one needs a direction pressed, the
    // other a cursor that moved.
    const std::vector<u32> missed = check_resumes(g, {0x8011EAAC, 0x8011EAC0}, std::size(kMoveCases), run);
    EXPECT_TRUE(missed.empty());
}

// Cross and Triangle on the grid, with the id and price that +8 and +9 hold.
struct CrossCase {
    const char* what;
    u8 cursor;
    u16 pad;
    u8 id, price;
    // Signed, since the count is compared with the price as a signed number: -1 must refuse a
    // price of 0, where 65535 would pay for it.
    i16 currency;
    bool listed;
    // State 3 with phase 0 is the way out of the shop; state 4 stays in it, in phase 1 after a
    // refusal or in phase 2 for the confirmation.
    u8 state, phase;
    std::vector<LoggedCall> calls;
};

// Triangle is tested before Cross, as the first row presses both. A price of 101 against 100 is
// refused, while 100 against 100 goes on. In the last row the cursor is on entry 2, whose table
// values are 22 and 12, yet the 99 and 1 in the record are used and the Down pressed with Cross
// does not move the cursor.
const CrossCase kCrossCases[] = {
    {"Triangle leaves", 7, kPadTriangle | kPadCross, 27, 17, 100, false, 3, 0, {{kSfxPlay, kSoundLeave}}},
    {"Cross on entry 5 leaves", 5, kPadCross, 25, 15, 100, false, 3, 0, {{kSfxPlay, kSoundLeave}}},
    {"listed: message 5", 7, kPadCross, 27, 17, 100, true, 4, 1, {{kSeqMessagePrint, 5}, {kSfxPlay, kSoundRefused}}},
    {"too dear: message 4", 7, kPadCross, 27, 101, 100, false, 4, 1, {{kSeqMessagePrint, 4}, {kSfxPlay, kSoundRefused}}},
    {"the count equal to the price: the confirmation", 7, kPadCross, 27, 100, 100, false, 4, 2, {}},
    {"a negative count refuses a price of 0", 7, kPadCross, 27, 0, -1, false, 4, 1,
     {{kSeqMessagePrint, 4}, {kSfxPlay, kSoundRefused}}},
    {"the id and price left from before are tested", 2, kPadCross | kPadDown, 99, 1, 100, false, 4, 2, {}},
};

TEST(ShopSelect, CrossTriesTheEntryAndTriangleLeaves)
{
    Shop shop;
    GameMachine& g = shop.g;
    CallLog& log = shop.log;
    for (const CrossCase& k : kCrossCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        // The sub-phase is given 9 below so that its clearing on the way to the confirmation
        // shows, and so does its being left alone otherwise.
        fresh_record(g, 1);
        set(g, kSeqCursor, k.cursor);
        set(g, kSeqItemId, k.id);
        set(g, kSeqPrice, k.price);
        set(g, kSeqSubPhase, 9);
        // The list is emptied for each row, or an id listed by an earlier row would still be
        // found.
        g.put_bytes(kIdList, std::string(kIdListEntries, '\0'));
        // The list holds ids plus 1, as 0 means an empty entry: 27 is stored as 28. It goes
        // second, behind a 3, so the search has to pass an entry that does not match.
        if (k.listed)
            g.put_bytes(kIdList, std::string{char(3), char(k.id + 1)});
        g.put_half(kProgressRecord, static_cast<u16>(k.currency));
        g.put_half(kPad1Pressed, k.pad);
        ASSERT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
        for (LoggedCall& c : log.log)
            c.a1 = c.a2 = 0;
        EXPECT_EQ(log.log, k.calls);
        EXPECT_EQ(at(g, kSeqState), k.state);
        EXPECT_EQ(at(g, kSeqPhase), k.phase);
        // Leaving puts the cursor back to 0; a refusal or the confirmation keeps it on the entry.
        EXPECT_EQ(at(g, kSeqCursor), k.state == 3 ? 0 : k.cursor);
        EXPECT_EQ(at(g, kSeqSubPhase), k.phase == 2 ? 0 : 9);
        EXPECT_EQ(at(g, kSeqItemId), k.id) << "not refreshed in a frame with Cross";
        EXPECT_EQ(static_cast<i16>(g.half(kProgressRecord)), k.currency) << "nothing paid yet";
    }
}

// The confirmation's frames.
struct ConfirmCase {
    const char* what;
    // `sub` is 0 for the frame that sets the question up and 1 for the frames that wait for the
    // answer. `cursor` is then 0 for yes and 1 for no, with the grid's cursor held in `saved`
    // meanwhile.
    u8 sub, cursor, saved;
    u16 pad;
    u8 id, price;
    std::string list;  // `id_list` before
    u8 want_phase, want_sub, want_cursor, want_saved;
    std::string want_list;
    i16 want_currency;
    std::vector<LoggedCall> calls;
};

// The set-up row has Cross pressed and still asks, so the press that opened the question cannot
// answer it. Buying id 5 at price 5 writes 6 into the third list entry and takes 50 to 45. Up is
// handled before Down, so both together end on no. Lists with zero bytes give their length of 8,
// without which the string would stop at the first zero.
const ConfirmCase kConfirmCases[] = {
    {"set-up: the sprites, message 3, the grid cursor kept", 0, 12, 0, kPadCross, 30, 5, std::string(8, '\0'), 2, 1, 0, 12,
     std::string(8, '\0'), 50,
     {{kSeqFxSpawn, 11, 21, 184}, {kSeqFxSpawn, 11, 22, 184}, {kSeqFxSpawn, 0, 1, 52}, {kSeqMessagePrint, 3}}},
    {"Triangle cancels", 1, 0, 12, kPadTriangle | kPadCross, 30, 5, std::string(8, '\0'), 1, 0, 12, 0,
     std::string(8, '\0'), 50, {{kSeqMessagePrint, 2}, {kSfxPlay, kSoundLeave}}},
    {"Cross on no cancels", 1, 1, 7, kPadCross, 30, 5, std::string(8, '\0'), 1, 0, 7, 0, std::string(8, '\0'), 50,
     {{kSeqMessagePrint, 2}, {kSfxPlay, kSoundLeave}}},
    {"Cross on yes: the first empty entry, the price", 1, 0, 7, kPadCross | kPadDown, 5, 5,
     std::string("\x02\x09\0\0\0\0\0\0", 8), 3, 1, 0, 7, std::string("\x02\x09\x06\0\0\0\0\0", 8), 45,
     {{kSfxPlay, kSoundBought}, {kSfxPlay, kSoundBoughtSecond}}},
    {"an empty entry bought: 0 written, still paid", 1, 0, 7, kPadCross, kShopNoItem, 20, std::string(8, '\0'), 3, 1, 0,
     7, std::string(8, '\0'), 30, {{kSfxPlay, kSoundBought}, {kSfxPlay, kSoundBoughtSecond}}},
    {"a full list: nothing written, still paid", 1, 0, 7, kPadCross, 30, 5, "\x01\x02\x03\x04\x05\x06\x07\x08", 3, 1, 0,
     7, "\x01\x02\x03\x04\x05\x06\x07\x08", 45, {{kSfxPlay, kSoundBought}, {kSfxPlay, kSoundBoughtSecond}}},
    {"Down to no", 1, 0, 7, kPadDown, 30, 5, std::string(8, '\0'), 2, 1, 1, 7, std::string(8, '\0'), 50, {}},
    {"Up to yes", 1, 1, 7, kPadUp, 30, 5, std::string(8, '\0'), 2, 1, 0, 7, std::string(8, '\0'), 50, {}},
    {"Up and Down together from no: yes, then no", 1, 1, 7, kPadUp | kPadDown, 30, 5, std::string(8, '\0'), 2, 1, 1, 7,
     std::string(8, '\0'), 50, {}},
    {"Down on no stays", 1, 1, 7, kPadDown, 30, 5, std::string(8, '\0'), 2, 1, 1, 7, std::string(8, '\0'), 50, {}},
};

TEST(ShopConfirm, AsksYesOrNoAndBuys)
{
    Shop shop({kSeqFxSpawn});
    GameMachine& g = shop.g;
    CallLog& log = shop.log;
    for (const ConfirmCase& k : kConfirmCases) {
        SCOPED_TRACE(k.what);
        log.clear();
        fresh_record(g, 2);
        set(g, kSeqSubPhase, k.sub);
        set(g, kSeqCursor, k.cursor);
        set(g, kShopSavedCursor, k.saved);
        set(g, kSeqItemId, k.id);
        set(g, kSeqPrice, k.price);
        // The list, the count and the flags are all laid again for each row, because a purchase
        // changes all three.
        g.put_bytes(kIdList, k.list);
        g.put_half(kProgressRecord, 50);
        // 0x7F is neither of the values a rebuild writes, so a rebuilt table and an untouched one
        // can be told apart.
        g.put_bytes(kItemFlags, std::string(kItemFlagsBytes, '\x7F'));
        g.put_half(kPad1Pressed, k.pad);
        // A full list makes the search answer 0, and a store through that answer would land at the
        // bottom of RAM. This copy is compared after the call to show that none did.
        const std::string low = g.bytes(0, 64);
        ASSERT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
        for (LoggedCall& c : log.log)
            if (c.callee != kSeqFxSpawn)
                c.a1 = c.a2 = 0;
        EXPECT_EQ(log.log, k.calls);
        EXPECT_EQ(at(g, kSeqPhase), k.want_phase);
        EXPECT_EQ(at(g, kSeqSubPhase), k.want_sub);
        EXPECT_EQ(at(g, kSeqCursor), k.want_cursor);
        EXPECT_EQ(at(g, kShopSavedCursor), k.want_saved);
        EXPECT_EQ(g.bytes(kIdList, kIdListEntries), k.want_list);
        EXPECT_EQ(static_cast<i16>(g.half(kProgressRecord)), k.want_currency);
        EXPECT_EQ(g.bytes(0, 64), low) << "nothing stored at the search's 0";
        // Phase 3, the pause, is reached by a purchase alone; cancelling goes to phase 1 and an
        // open question stays in 2.
        const bool bought = k.want_phase == 3;
        EXPECT_EQ(at(g, kSeqCountdown), bought ? kShopPauseFrames : 0);
        if (bought) {
            // The flags rebuilt from the list: byte 0 for the empty entries, id + 1 for each id.
            std::string flags(kItemFlagsBytes, '\0');
            // A list of 2, 9, 6 and zeros sets bytes 2, 9, 6 and 0. The full list of 1 to 8 has no
            // empty entry, so byte 0 stays clear there. The cast keeps a value above 127 from
            // becoming a negative index.
            for (char e : k.want_list)
                flags[static_cast<u8>(e)] = 1;
            EXPECT_EQ(g.bytes(kItemFlags, 18), flags.substr(0, 18));
        } else {
            // Without a purchase the flags must not be rebuilt at all, so the filler has to be
            // intact over the whole table.
            EXPECT_EQ(g.bytes(kItemFlags, kItemFlagsBytes), std::string(kItemFlagsBytes, '\x7F'));
        }
    }
}

// The confirmation's cases again with an interrupt at each of its resume points.
TEST(ShopConfirm, AnInterruptAtEachResumePointChangesNothing)
{
    Shop shop({kSeqFxSpawn});
    GameMachine& g = shop.g;
    CallLog& log = shop.log;
    const auto run = [&](size_t i) {
        const ConfirmCase& k = kConfirmCases[i];
        log.clear();
        log.results(kSeqMessagePrint, {1});
        fresh_record(g, 2);
        set(g, kSeqSubPhase, k.sub);
        set(g, kSeqCursor, k.cursor);
        set(g, kShopSavedCursor, k.saved);
        set(g, kSeqItemId, k.id);
        set(g, kSeqPrice, k.price);
        g.put_bytes(kIdList, k.list);
        g.put_half(kProgressRecord, 50);
        g.put_bytes(kItemFlags, std::string(kItemFlagsBytes, '\x7F'));
        g.put_half(kPad1Pressed, k.pad);
        EXPECT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
        // All that a purchase can change goes into the compared string: the record, the list, the
        // flags, the count and the calls. An interrupt that spoiled a saved register would show in
        // one of them.
        return g.bytes(kR, kFrontSeqRecordBytes) + g.bytes(kIdList, 8) + g.bytes(kItemFlags, kItemFlagsBytes) +
               g.bytes(kProgressRecord, 2) + log.text();
    };
    // The addresses lie on different paths, among them the set-up, the cancel and the purchase, so
    // it takes the whole case table to reach them all.
    const std::vector<u32> missed =
        check_resumes(g, {0x8011E680, 0x8011EB08, 0x8011EB1C, 0x8011EB30, 0x8011EB38, 0x8011EB8C, 0x8011EBB0, 0x8011EBC8,
                          0x8011EBDC, 0x8011EC0C, 0x8011EC14},
                      std::size(kConfirmCases), run);
    EXPECT_TRUE(missed.empty());
}

// The pause: 48 frames, then message 2 and the selection on the kept grid cursor.
TEST(ShopPause, Returns48FramesLaterToTheSelection)
{
    GameMachine g;
    CallLog log(g, {kSeqMessagePrint});
    log.results(kSeqMessagePrint, {1});
    fresh_record(g, 3);
    set(g, kSeqCountdown, kShopPauseFrames);
    set(g, kShopSavedCursor, 14);
    set(g, kSeqSubPhase, 1);
    // The frame that brings the count to 0 is also the one that changes phase: frame 47 leaves 1
    // and still pauses, frame 48 leaves 0 and is back in the selection.
    for (u32 frame = 1; frame <= 48; ++frame) {
        ASSERT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
        EXPECT_EQ(at(g, kSeqCountdown), 48 - frame);
        EXPECT_EQ(at(g, kSeqPhase), frame < 48 ? 3 : 1) << "frame " << frame;
        // The message is printed once, in the last frame; the frames before it make no logged
        // call.
        EXPECT_EQ(log.log.size(), frame < 48 ? 0u : 1u);
    }
    EXPECT_EQ(log.log[0].a0, kShopMessage);
    // The grid's cursor comes back from where the confirmation kept it, and that place and the
    // sub-phase are cleared, ready for the next question.
    EXPECT_EQ(at(g, kSeqCursor), 14);
    EXPECT_EQ(at(g, kShopSavedCursor), 0);
    EXPECT_EQ(at(g, kSeqSubPhase), 0);
    EXPECT_EQ(at(g, kSeqMessageFlag), 1);
}

// A pause frame that goes on: the phase's call, then the countdown and the exit. Loads: the
// phase, the table's word, the count twice, ra and s0, then ra.
TEST(ShopPause, AFrameCostsItsBlocks)
{
    GameMachine g;
    g.put_word(kShopPhaseTable + 12, kShopPause);
    g.time_loads(false);
    // The first round warms the machine up, and the cycles are read after the second. The record
    // is laid anew each time so that both rounds count from 30 to 29 and take the same path.
    for (int warm = 0; warm < 2; ++warm) {
        fresh_record(g, 3);
        set(g, kSeqCountdown, 30);
        ASSERT_EQ(g.call(kShopRunPhase, {kR}), End::Returned);
    }
    // The pairs are the start and end addresses of the blocks run. The 7 taken off are the loads
    // listed above the test: 1 + 1 + 2 + 2 + 1.
    EXPECT_EQ(g.cycles(), instructions_of({{kShopRunPhase, kShopSetup}, {kShopPause, 0x8011ECAC},
                                           {0x8011ECD0, kFrontLeave}}) -
                              7);
}

} // namespace
