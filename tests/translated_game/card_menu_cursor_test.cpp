// The card menu's shared steps on the game machine: the cursor over lists of two, three and
// four entries (the port list stepping over a port without a card), its sound and result;
// the prompt's cursor by kind and its call into the code module; the opening phase ended once
// the mode task has stopped, with the cycles of both ways.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/game_machine.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/player_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kR = kCardMenuRecord;
constexpr u8 kUntouched = 7;  // a pending sound left from before

u8 byte(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

struct CursorCase {
    const char* what;
    u32 n;
    u8 cursor, mask;
    u16 pressed;
    u8 want_cursor;
    u32 want_v0;
    u8 want_sound;
};

// Worked out from the rules: Up (no wrap), Down (stopping at n + 1), the port list's jumps
// over port 1 without a card, port 0 without a card never left selected; the sound only with
// a move made by Up or Down.
const CursorCase kCursorCases[] = {
    {"ports, both cards: Down 0 to 1", 1, 0, 3, kPadDown, 1, 1, kCardSoundCursor},
    {"ports, both cards: Down 1 to 2", 1, 1, 3, kPadDown, 2, 1, kCardSoundCursor},
    {"ports, both cards: Down stops at 2", 1, 2, 3, kPadDown, 2, 0, kUntouched},
    {"ports, both cards: Up 2 to 1", 1, 2, 3, kPadUp, 1, 1, kCardSoundCursor},
    {"ports, both cards: Up stops at 0", 1, 0, 3, kPadUp, 0, 0, kUntouched},
    {"ports, no card in port 1: Down 0 to 2", 1, 0, 1, kPadDown, 2, 1, kCardSoundCursor},
    {"ports, no card in port 1: Up 2 to 0", 1, 2, 1, kPadUp, 0, 1, kCardSoundCursor},
    {"ports, no card in port 0: no button, 0 to 1, silent", 1, 0, 2, 0, 1, 1, kUntouched},
    {"ports, no card at all: Up 2 to 0, then to 1", 1, 2, 0, kPadUp, 1, 1, kCardSoundCursor},
    {"two entries: Down on 1 changes nothing", 0, 1, 3, kPadDown, 1, 0, kUntouched},
    {"two entries: Down 0 to 1", 0, 0, 3, kPadDown, 1, 1, kCardSoundCursor},
    {"two entries: Up 1 to 0", 0, 1, 0, kPadUp, 0, 1, kCardSoundCursor},
    {"four entries: Down 2 to 3", 2, 2, 0, kPadDown, 3, 1, kCardSoundCursor},
    {"four entries: Down stops at 3", 2, 3, 0, kPadDown, 3, 0, kUntouched},
    {"four entries: Up and Down together, up then down: back where it was", 2, 1, 0, kCardUpDown, 1, 0, kUntouched},
    {"four entries: Up and Down on 0: down to 1", 2, 0, 0, kCardUpDown, 1, 1, kCardSoundCursor},
    {"a button other than a direction moves nothing", 2, 1, 0, kPadCross, 1, 0, kUntouched},
    {"only the low byte of n counts", 0x100 + 2, 2, 0, kPadDown, 3, 1, kCardSoundCursor},
};

TEST(MenuCursorStep, MovesOverItsListAndStepsOverAPortWithoutACard)
{
    GameMachine g;
    for (const CursorCase& k : kCursorCases) {
        SCOPED_TRACE(k.what);
        put_byte(g, kR + kCardCursor, k.cursor);
        put_byte(g, kR + kCardMask, k.mask);
        put_byte(g, kR + kCardSound, kUntouched);
        g.put_half(kPad1Pressed, k.pressed);
        ASSERT_EQ(g.call(kCardMenuCursorStep, {kR, k.n}), End::Returned);
        EXPECT_EQ(byte(g, kR + kCardCursor), k.want_cursor);
        EXPECT_EQ(g.r[kV0], k.want_v0);
        EXPECT_EQ(byte(g, kR + kCardSound), k.want_sound);
    }
}

struct PromptCase {
    u32 prompt, kind;
    u8 want_cursor;
};

TEST(MenuPromptOpen, PutsTheCursorByKindThenHandsThePromptToTheModule)
{
    const PromptCase cases[] = {{0, 1, 0}, {3, 0, 0}, {7, 2, 1}, {11, 5, 0}, {0x109, 0x302, 1}};
    GameMachine g;
    for (const PromptCase& k : cases) {
        SCOPED_TRACE(k.prompt);
        g.forget_calls();
        u8 cursor_at_call = 0xEE;
        g.record_calls(kModulePrompt, 0, 0x1234, [&](CPUState*) { cursor_at_call = byte(g, kR + kCardCursor); });
        put_byte(g, kR + kCardCursor, 0x55);
        ASSERT_EQ(g.call(kMenuPromptOpen, {kR, k.prompt, k.kind}), End::Returned);
        ASSERT_EQ(g.calls_of(kModulePrompt).size(), 1u);
        const GameMachine::GuestCall& c = g.calls_of(kModulePrompt)[0];
        EXPECT_EQ(c.a[0], k.prompt & 0xFF);
        EXPECT_EQ(c.a[1], k.prompt);
        EXPECT_EQ(c.a[2], k.kind & 0xFF);
        EXPECT_EQ(cursor_at_call, k.want_cursor) << "the cursor is set before the module runs";
        EXPECT_EQ(byte(g, kR + kCardCursor), k.want_cursor);
        EXPECT_EQ(g.r[kV0], 0x1234u) << "the module's result";
    }
}

TEST(MenuStartWhenModeIdle, EndsTheOpeningPhaseOnlyOnceTheModeTaskHasStopped)
{
    GameMachine g;
    g.call(kMenuStartWhenModeIdle, {kR});
    g.time_loads(false);
    for (const u8 running : {u8{1}, u8{0}}) {
        SCOPED_TRACE(running);
        put_byte(g, kEffectState + kEffectRunning, running);
        put_byte(g, kR + kCardPhase, 0);
        put_byte(g, kR + kCardShown, 1);
        ASSERT_EQ(g.call(kMenuStartWhenModeIdle, {kR}), End::Returned);
        EXPECT_EQ(g.r[kV0], 1u);
        EXPECT_EQ(byte(g, kR + kCardPhase), running ? 0 : 1);
        EXPECT_EQ(byte(g, kR + kCardShown), running ? 1 : 0);
        // The test and its return (one load), with the two stores between when idle.
        const u64 blocks = running ? instructions_of({{0x80120C28, 0x80120C38}, {0x80120C44, 0x80120C4C}})
                                   : instructions_of({{0x80120C28, 0x80120C4C}});
        EXPECT_EQ(g.cycles(), blocks - 1);
    }
}

} // namespace

namespace {

// Down on entry 0 of two: every step of the routine but Up's; nine loads (the cursor and the
// word at the entry, the word again, the cursor and mask twice, the cursor, the word).
TEST(MenuCursorStep, AMoveDownCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, kR + kCardCursor, 0);
        g.put_half(kPad1Pressed, kPadDown);
        ASSERT_EQ(g.call(kCardMenuCursorStep, {kR, 0}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kCardMenuCursorStep, 0x80120C68}, {0x80120CB0, 0x80120D78}}) - 9);
    // The prompt: its whole range, one load (ra).
    g.record_calls(kModulePrompt);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kMenuPromptOpen, {kR, 3, 1}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kMenuPromptOpen, 0x8012130C}}) - 1);
}

} // namespace
