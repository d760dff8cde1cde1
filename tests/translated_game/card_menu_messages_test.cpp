// The card menu's pages on the game machine, each walked frame by frame from its first frame
// to its leaving: the page drawn once, the 120-frame countdown with the buttons ignored and
// the prompt on its last frame, a direction alone never leaving, then the button (or, for
// the wait, the mode task's end) that leaves, with the next state, the clears and the sound
// worked out from the pages' rules; the module calls of every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/card_menu_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u16 kStart = 0x0800, kSelect = 0x0100;

struct Page {
    const char* what;
    u32 handler;
    Rec start;
    std::vector<MenuModuleCall> drawn;  // the first frame's calls
    bool counted;                   // 120 frames before the buttons count, then the prompt
    u32 prompt_y;
    u8 next, sound;
    bool clears_message;
    bool waits_for_mode = false;
};

constexpr u32 S = kModuleScreenOpen, H = kModuleHeading, T = kModuleText;

const Page kPages[] = {
    {"11, page 11, save menu: back to the port choice", kCardMessageState, {.state = 11, .message = 11}, {{S, kR}, {H, 11}},
     true, 176, 1, 0, true},
    {"13, page 12 with bit 7, save menu: back to the slot list", kCardMessageState, {.state = 13, .message = 0x8C},
     {{S, kR}, {H, 12}}, true, 176, 2, 0, true},
    {"12, page 12 with bit 7, load menu: state 9", kCardMessageState, {.state = 12, .message = 0x8C, .mode = 1},
     {{S, kR}, {H, 12}}, true, 176, 9, 0, true},
    {"11, page 11, load menu: state 8", kCardMessageState, {.state = 11, .shown = 1, .message = 11, .mode = 0xFF},
     {{S, kR}, {H, 11}}, true, 176, 8, 0, true},
    {"19: page 17, then out", kCardNoCardNotice, {.state = 19, .mode = 1}, {{S, kR}, {H, 17}}, true, 144, 14, 56, false},
    {"20: page 18, load menu: state 8, silently", kCardFormatFailed, {.state = 20, .mode = 1}, {{S, kR}, {H, 18}}, true,
     144, 8, 0, false},
    {"20: page 18, save menu: state 1", kCardFormatFailed, {.state = 20}, {{S, kR}, {H, 18}}, true, 144, 1, 0, false},
    {"17: format done on port 1, save menu", kCardFormatDone, {.state = 17, .port = 2},
     {{S, kR}, {H, 15}, {T, 8, kModuleNoRow, 176, 56}}, false, 0, 1, 63, false},
    {"17: format done on port 0, load menu", kCardFormatDone, {.state = 17, .mode = 1, .port = 1},
     {{S, kR}, {H, 15}, {T, 7, kModuleNoRow, 176, 56}}, false, 0, 8, 63, false},
    {"21: page 5 while the mode task runs", kCardMenuWait, {.state = 21, .mode = 1}, {{H, 5}}, false, 0, 8, 0, false, true},
};

// One frame as the runner makes it: the handler, then the pending sound taken and cleared.
struct Frame {
    u16 pressed;
    u8 running;
};

TEST(CardMenuPages, DrawCountDownWaitAndLeaveFrameByFrame)
{
    Rig rig;
    for (const Page& p : kPages) {
        SCOPED_TRACE(p.what);
        rig.g.put_bytes(kR, p.start.bytes());
        std::vector<Frame> frames = {{kPadCross, 1}};
        if (p.counted)
            frames.insert(frames.end(), 120, Frame{kPadCross, 0});
        frames.push_back({kCardUpDown, 1});
        frames.push_back({0, 1});
        frames.push_back({p.waits_for_mode ? kPadCross : p.counted ? kStart : kSelect, 0});
        Rec want = p.start;
        for (size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f + 1);
            rig.calls.clear();
            rig.g.put_half(kPad1Pressed, frames[f].pressed);
            put_byte(rig.g, kEffectState + kEffectRunning, p.waits_for_mode ? frames[f].running : 1);
            ASSERT_EQ(rig.g.call(p.handler, {kR}), End::Returned);
            const u8 sound = static_cast<u8>(rig.g.bytes(kR + kCardSound, 1)[0]);
            put_byte(rig.g, kR + kCardSound, 0);
            std::vector<MenuModuleCall> want_calls;
            u8 want_sound = 0;
            if (f == 0) {
                want.phase = 1;
                want_calls = p.drawn;
                if (p.counted) {
                    want.countdown = kCardMessageFrames;
                    want_sound = kCardSoundRefused;
                }
            } else if (p.counted && f <= 120) {
                want.countdown = static_cast<u8>(120 - f);
                if (f == 120)
                    want_calls = {{T, 19, kModuleNoRow, 212, p.prompt_y}};
            } else if (f + 1 == frames.size()) {
                want.state = p.next;
                want.phase = 0;
                want_sound = p.sound;
                if (p.clears_message)
                    want.shown = want.message = 0;
            }
            EXPECT_EQ(rig.g.bytes(kR, kCardMenuRecordBytes), want.bytes());
            EXPECT_EQ(sound, want_sound);
            EXPECT_EQ(rig.module_calls(), want_calls);
        }
    }
}

TEST(CardMenuPages, AnInterruptAtEachReturnChangesNothing)
{
    Rig rig;
    // The first frame of each page, and a countdown's last.
    const Case cases[] = {
        {"11", kCardMessageState, {.state = 11, .message = 0x85}, 0, 0, {}, {}, {}},
        {"11, last count", kCardMessageState, {.state = 11, .phase = 1, .countdown = 1}, 0, 0, {}, {}, {}},
        {"17", kCardFormatDone, {.state = 17, .port = 1}, 0, 0, {}, {}, {}},
        {"19", kCardNoCardNotice, {.state = 19}, 0, 0, {}, {}, {}},
        {"19, last count", kCardNoCardNotice, {.state = 19, .phase = 1, .countdown = 1}, 0, 0, {}, {}, {}},
        {"20", kCardFormatFailed, {.state = 20}, 0, 0, {}, {}, {}},
        {"20, last count", kCardFormatFailed, {.state = 20, .phase = 1, .countdown = 1}, 0, 0, {}, {}, {}},
        {"21", kCardMenuWait, {.state = 21}, 0, 1, {}, {}, {}},
    };
    const std::vector<u32> starts = {0x80120370, 0x80120380, 0x801203DC, 0x801206E8, 0x801206F4, 0x80120880,
                                     0x8012088C, 0x801208E8, 0x80120950, 0x8012095C, 0x801209B4, 0x80120A2C};
    const std::vector<u32> missed = check_resumes(rig.g, starts, std::size(cases),
                                                  [&](size_t i) { return rig.run(cases[i]); });
    EXPECT_TRUE(missed.empty());
}

} // namespace

namespace {

// A message page waiting for a button that does not come: the entry, the countdown test, the
// button test and the exit; seven loads (mode, phase, countdown, the word, ra, s0, s1).
TEST(CardMenuPages, AWaitingFrameCostsItsBlocks)
{
    Rig rig;
    rig.g.time_loads(false);
    const Case waiting{"", kCardMessageState, {.state = 11, .phase = 1}, 0x1000, 0, {}, {}, {}};
    for (int warm = 0; warm < 2; ++warm)
        rig.run(waiting);
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kCardMessageState, 0x80120368},
                                               {0x801203A0, 0x801203B0},
                                               {0x801203E4, 0x801203F8},
                                               {0x8012042C, kCardFormatConfirm}}) -
                                  7);
}

} // namespace
