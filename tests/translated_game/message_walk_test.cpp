// The message task walked frame by frame: a message holding every glyph and control code,
// started into slot 2 and run by the translated frame loop's slot walk, with the pad words
// a player gives (a tap at the prompt; a face button held from the start in a second run).
// After each frame's walk the grid, the window record, the frame record and the key clicks
// are compared with a table worked out by hand from the engine's rules: which step lands
// in which frame, what each step writes, the prompt's blink while it waits, the scroll's
// frames, the frame's seven movement steps and the finish. A plain message then shows its
// glyphs one every four frames, and the immediate printer lays the same page in one call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/message_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::message;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kNumber = 5;
constexpr u32 kOffset = 0x0234;  // both bytes of the table entry matter
constexpr u32 kText = kMessageTable + kOffset;
constexpr u8 kUntouched = 0x44;  // the window bytes before the start
constexpr u16 kTap = 0x0010, kHold = 0x0020, kOtherFace = 0x0040;
constexpr u8 kClick = kClicks[1];

// Stream offsets are counted from kText; the comments give each step's bytes.
std::string walk_text()
{
    return stream({
        255, 0x12, 1, 255, 0x11, 13, 255, 0x15, 1, 'A',  // 0: speed 1, colour 13, click 58, A
        'B',                                             // 10
        252, 'C',                                        // 11: page on, a large C
        0,                                               // 13: the page on: glyph 0x100
        253, 0, 255, 0x10, 3, 'E',                       // 14: page off, new line, pause 3, E
        255, 0x07, 'F',                                  // 20: filler, F
        255, 0x00, 'G',                                  // 23: backspace, G over F
        254,                                             // 26: prompt
        'H',                                             // 27
        255, 0x20, 28, 1, 'I',                           // 28: locate column 8 of row 1, I
        255, 0x14, 1, 255, 0x14, 3, 'J',                 // 33: signal 1 (nothing), signal 3, J
        255, 0x01,                                       // 40: scroll a row slowly
        'K',                                             // 42
        255, 0x05, 'L',                                  // 43: clear, L
        255, 0x13, 2, 'M',                               // 46: the frame along path 2, M
        255, 0x02,                                       // 50: scroll two rows slowly
        255, 0x03,                                       // 52: a row at once
        255, 0x04,                                       // 54: two rows at once
        'N',                                             // 56
        255, 0x06,                                       // 57: the end
        0x5A,                                            // 59: never read
    });
}

// Path 2 runs entry 1 from A to B: a step of (63 / 6, 61 / 6) = (10, 10), the seventh
// clamped at B.
constexpr i16 kAx = 100, kAy = 50, kBx = 163, kBy = 111;
constexpr i16 kFrameStartX = 120, kFrameStartY = 90;  // where an earlier movement left it

GameImage walk_image()
{
    GameImage image = message_image();
    image.bytes(kFramePaths + 8, le16(kAx) + le16(kAy) + le16(kBx) + le16(kBy));
    return image;
}

// The message table's entry and the text, as the disc's load leaves them.
void put_message(GameMachine& g, const std::string& text)
{
    g.put_bytes(kMessageTable + 2 * kNumber, le16(kOffset));
    g.put_bytes(kText, text);
}

// ---- The expected records ----

struct Page {
    std::vector<u16> cells = std::vector<u16>(kTextLines * kTextCells, kPrefill);
    std::string window = std::string(24, static_cast<char>(kUntouched));
    std::string frame;

    Page()
    {
        window[kWindowShown] = 0;
        frame = std::string("\x00\x21\x22\x23", 4) + le16(kFrameStartX) + le16(kFrameStartY) +
                std::string(8, static_cast<char>(0x66));
    }
    void put(u32 row, u32 column, u16 v) { cells[kTextCells * row + column] = v; }
    u16 at(u32 row, u32 column) const { return cells[kTextCells * row + column]; }
    // a glyph and the end mark after it, as the glyph writer leaves them
    void glyph(u32 row, u32 column, u16 v)
    {
        put(row, column, v);
        put(row, column + 1, 0);
    }
    void cleared()
    {
        for (u32 row = 0; row < kTextLines; ++row)
            put(row, 0, 0);
    }
    void set(u32 offset, u8 v) { window[offset] = static_cast<char>(v); }
    u8 get(u32 offset) const { return static_cast<u8>(window[offset]); }
    void text(u32 at) { window.replace(kWindowText, 4, le32(kText + at)); }
    void cursor(u8 column, u8 row)
    {
        set(kWindowColumn, column);
        set(kWindowRow, row);
    }
};

struct Frame {
    Page page;
    u32 clicks;
    u16 slot_state;
};

// What a test's frames have shown so far and the page they build on.
struct Walk {
    Page p;
    bool held = false;
    u32 clicks = 0;
    std::vector<Frame> frames;

    void end_frame(u16 slot_state = kTaskSleeping)
    {
        frames.push_back({p, clicks, slot_state});
        clicks = 0;
    }
    void click()
    {
        if (!held)
            ++clicks;
    }

    void set_up()
    {
        p.set(kWindowShown, 1);
        p.cleared();
        p.text(0);
        p.set(kWindowNumber, kNumber);
        p.set(kWindowDelay, kMessageStartDelay);
        p.set(kWindowCountdown, 1);
        p.set(kWindowPage, 0);
        p.set(kWindowClut, kMessageStartColour);
        p.cursor(0, 0);
        p.set(kWindowClick, 0);
        p.set(kWindowScrollOn, 0);
        p.set(kWindowScroll, 0);
        p.window.replace(kWindowX, 4, le16(kFrameStartX - 80) + le16(kFrameStartY - 26));
    }

    // A step that ends on a glyph: the glyph and its end mark, the cursor after it, the
    // text past it, its click.
    void placed(u8 row, u8 column, u16 v, u32 text_after)
    {
        p.glyph(row, column, v);
        p.cursor(static_cast<u8>(column + 1), row);
        p.text(text_after);
        click();
    }

    // ---- The text steps of walk_text(), in order ----
    void step_a()
    {
        p.set(kWindowDelay, 1);
        p.set(kWindowCountdown, 1);
        p.set(kWindowClut, 13);
        p.set(kWindowClick, kClick);
        placed(0, 0, 'A', 10);
    }
    void step_b() { placed(0, 1, 'B', 11); }
    void step_large_c()
    {
        p.set(kWindowPage, 1);
        placed(0, 2, 0x100 | 'C', 13);
    }
    void step_large_0() { placed(0, 3, 0x100, 14); }
    void step_e()  // the pause's countdown of 3 replaces the reloaded 1
    {
        p.set(kWindowPage, 0);
        p.set(kWindowCountdown, 3);
        placed(1, 0, 'E', 20);
    }
    void step_f()
    {
        p.put(1, 1, kFillerGlyph);
        placed(1, 2, 'F', 23);
    }
    void step_g()
    {
        p.glyph(1, 3, 0);  // the backspace's end mark at the cursor
        placed(1, 2, 'G', 26);
    }
    void step_prompt()
    {
        p.set(kWindowBlink, 0x80);
        p.set(kWindowBlinkTimer, kBlinkLengths[0]);
        p.text(27);
    }
    void step_h() { placed(1, 3, 'H', 28); }
    void step_i()  // cells 0-3 of row 1 hold text, 4 the first end mark: 4-7 filled
    {
        for (u32 column = 4; column < 8; ++column)
            p.put(1, column, kFillerGlyph);
        placed(1, 8, 'I', 33);
    }
    void step_j()
    {
        p.set(kWindowShown, 3);
        placed(1, 9, 'J', 40);
    }
    void step_scroll(u8 frames, i8 step, u8 lines, u32 text_after)
    {
        p.set(kWindowScrollFrames, frames);
        p.set(kWindowScrollStep, static_cast<u8>(step));
        p.set(kWindowScrollOn, lines);
        p.text(text_after);
    }
    void step_k() { placed(0, 0, 'K', 43); }
    void step_l()
    {
        p.cleared();
        placed(0, 1, 'L', 46);
    }
    void step_m() { placed(0, 2, 'M', 50); }
    void step_n() { placed(0, 0, 'N', 57); }
    void step_end_and_finish()
    {
        p.set(kWindowRow, 6);
        p.text(59);
        p.set(kWindowCountdown, 1);
        p.cleared();
        p.set(kWindowShown, 0);
    }

    // ---- What a pass does besides the steps ----
    // A pass waiting at the prompt (cursor (3, 1)): bit 7 of `active` set, the blink's
    // state as the pass leaves it; the visible phase writes the prompt glyph, an end mark
    // after it, and through the writer's own end mark one more.
    void waiting(u8 blink, u8 timer)
    {
        p.set(kWindowShown, p.get(kWindowShown) | 0x80);
        p.set(kWindowBlink, blink);
        p.set(kWindowBlinkTimer, timer);
        if (blink & 0x80) {
            p.glyph(1, 3, kPromptGlyph);
            p.put(1, 5, 0);
        } else {
            p.glyph(1, 3, 0);
        }
    }
    // the press: bit 7 dropped, the blink restarted hidden and erasing at once
    void pressed()
    {
        p.set(kWindowShown, p.get(kWindowShown) & 0x7F);
        p.set(kWindowBlink, 0);
        p.set(kWindowBlinkTimer, 0);
        p.glyph(1, 3, 0);
    }
    // a prompt waiting `frames` frames before the press: 16 frames of the visible phase,
    // then the hidden phase of entry 1
    void wait_frames(u32 frames)
    {
        for (u32 w = 1; w <= frames; ++w) {
            if (w <= 16)
                waiting(0x80, static_cast<u8>(16 - w));
            else
                waiting(1, static_cast<u8>(kBlinkLengths[1] - (w - 16)));
            end_frame();
        }
    }
    // the scroll's frames counting down to 1, one a frame
    void scroll_frames(u8 from)
    {
        for (u8 left = from; left >= 1; --left) {
            p.set(kWindowScrollFrames, left);
            end_frame();
        }
    }
    // the scroll's last frame: rows n-5 moved onto rows 0-(5-n), the rows left behind ended
    void shifted(u32 n)
    {
        const Page before = p;
        for (u32 row = 0; row + n < 6; ++row)
            for (u32 column = 0; column < kTextCells; ++column)
                p.put(row, column, before.at(row + n, column));
        for (u32 row = 6 - n; row < 6; ++row)
            p.put(row, 0, 0);
        const i8 row = static_cast<i8>(p.get(kWindowRow) - n);
        p.cursor(0, row < 0 ? 0 : static_cast<u8>(row));
        p.set(kWindowScrollFrames, 0);
        p.set(kWindowScrollOn, 0);
        p.set(kWindowScroll, 0);
    }
    // After the two-row scroll is set: its eight frames, in the last of them the one-row
    // scroll at once (a frame), then the two-row one (a frame), then N.
    void scrolls_to_n()
    {
        scroll_frames(7);
        shifted(2);
        step_scroll(1, -8, 1, 54);
        end_frame();
        shifted(1);
        step_scroll(1, -16, 2, 56);
        end_frame();
        shifted(2);
        step_n();
    }
    // The frame's movement along path 2 (even, below 16: shown, size 2 for three steps and
    // 1 for four, 0 at the end), a frame a step; the text pointer rests on the operand.
    void moving()
    {
        struct At {
            i16 x, y;
            u8 size;
        };
        const At steps[7] = {{110, 60, 2}, {120, 70, 2}, {130, 80, 2}, {140, 90, 1},
                             {150, 100, 1}, {160, 110, 1}, {kBx, kBy, 1}};
        p.cleared();
        p.text(47);
        p.frame = std::string("\x01\x02\x00\x00", 4) + le16(kAx) + le16(kAy) + le16(kBx) + le16(kBy) + le16(10) +
                  le16(10);
        for (u32 k = 1; k <= 7; ++k) {
            p.frame[kFrameShape] = static_cast<char>(steps[k - 1].size);
            p.frame[kFrameSteps] = static_cast<char>(k);
            p.frame.replace(kFrameCentreX, 4, le16(steps[k - 1].x) + le16(steps[k - 1].y));
            if (k < 7)
                end_frame();
        }
        p.frame[kFrameShape] = 0;
        p.window.replace(kWindowX, 4, le16(kBx - 80) + le16(kBy - 26));
    }
};

// Run 1: no button until a tap on the prompt's 19th frame (frame 29), which passes it and,
// the button being down in that frame, prints on at once up to the scroll. With `closed`,
// a task in slot 0 calls message_close in frame 15, before slot 2's pass: the close drops
// `active`, the waiting pass sets bit 7 again at once and erases the prompt (the blink
// restarted hidden), and from frame 16 the blink's next phase shows it again; the press
// then leaves `active` 0 until the signal.
std::vector<Frame> tapped_run(bool closed = false)
{
    Walk w;
    w.set_up();
    w.step_a();
    w.end_frame();  // 1
    w.step_b();
    w.end_frame();
    w.step_large_c();
    w.end_frame();
    w.step_large_0();
    w.end_frame();
    w.step_e();
    w.end_frame();  // 5: countdown 3
    for (u8 left : {2, 1}) {
        w.p.set(kWindowCountdown, left);
        w.end_frame();
    }
    w.p.set(kWindowCountdown, 1);
    w.step_f();
    w.end_frame();  // 8
    w.step_g();
    w.end_frame();
    w.step_prompt();
    w.end_frame();  // 10: the prompt reached, not yet blinked
    if (closed) {
        w.wait_frames(4);
        w.p.set(kWindowShown, 0);
        w.waiting(0, 0);
        w.end_frame();  // 15
        for (u8 left = 15; left >= 3; --left) {
            w.waiting(0x81, left);
            w.end_frame();
        }
    } else {
        w.wait_frames(18);
    }
    w.held = true;  // 29: the tap
    w.pressed();
    w.step_h();
    w.step_i();
    w.step_j();
    w.step_scroll(4, -2, 1, 42);
    w.end_frame();
    w.held = false;
    w.scroll_frames(3);
    w.shifted(1);  // 33
    w.step_k();
    w.end_frame();
    w.step_l();
    w.end_frame();
    w.moving();  // 35-41
    w.step_m();
    w.end_frame();
    w.step_scroll(8, -2, 2, 52);
    w.end_frame();  // 42
    w.scrolls_to_n();  // 43-52
    w.end_frame();
    w.step_end_and_finish();
    w.end_frame(kTaskFree);  // 53
    w.end_frame(kTaskFree);
    return w.frames;
}

// Run 2: a face button held from the start: no clicks and no waits between steps, the first
// frame printing up to the prompt; the prompt passed only by another button's press (frame
// 4); the frame's movement still takes its frames.
std::vector<Frame> held_run()
{
    Walk w;
    w.held = true;
    w.set_up();
    w.step_a();
    w.step_b();
    w.step_large_c();
    w.step_large_0();
    w.step_e();
    w.p.set(kWindowCountdown, 1);
    w.step_f();
    w.step_g();
    w.step_prompt();
    w.end_frame();  // 1
    w.wait_frames(2);
    w.pressed();
    w.step_h();
    w.step_i();
    w.step_j();
    w.step_scroll(4, -2, 1, 42);
    w.end_frame();  // 4
    w.scroll_frames(3);
    w.shifted(1);  // 8
    w.step_k();
    w.step_l();
    w.moving();  // 8-14
    w.step_m();
    w.step_scroll(8, -2, 2, 52);
    w.end_frame();
    w.scrolls_to_n();  // 15-24
    w.step_end_and_finish();
    w.end_frame(kTaskFree);
    w.end_frame(kTaskFree);
    return w.frames;
}

// The pad words each frame: held, newly pressed.
struct Pads {
    u16 held, pressed;
};
using PadScript = std::function<Pads(u32 frame)>;

Pads tapped_pads(u32 frame)
{
    return frame == 29 ? Pads{kTap, kTap} : Pads{0, 0};
}

Pads held_pads(u32 frame)
{
    return frame == 4 ? Pads{kHold | kOtherFace, kOtherFace} : Pads{kHold, 0};
}

// ---- The machine ----

u32 slot_record(u32 slot)
{
    return kTaskTable + kTaskRecordBytes * slot;
}

struct Shown {
    std::vector<u16> cells;
    std::string window, frame;
    u32 clicks;
    u16 slot_state;
};

Shown shown(GameMachine& g, u32 clicks)
{
    Shown s;
    const std::string grid = g.bytes(kTextGrid, kTextGridBytes);
    for (u32 i = 0; i < kTextLines * kTextCells; ++i)
        s.cells.push_back(read_le16(grid, 2 * i));
    s.window = g.bytes(kMessageWindow, 24);
    s.frame = g.bytes(kMessageFrame, 16);
    s.clicks = clicks;
    s.slot_state = g.half(slot_record(kMessageSlot) + kTaskState);
    return s;
}

void set_pads(GameMachine& g, const PadScript& pads, u32 frame)
{
    const Pads p = pads(frame);
    g.put_half(kPad1Held, p.held);
    g.put_half(kPad1Pressed, p.pressed);
}

void prepare(GameMachine& g, const Page& before)
{
    std::string grid;
    for (u16 c : before.cells)
        grid += le16(c);
    g.put_bytes(kTextGrid, grid + le16(0x7777));
    g.put_bytes(kMessageWindow, before.window);
    g.put_bytes(kMessageFrame, before.frame);
}

// The message started from the main thread, then the frame loop from after the reset check
// until `frames` walks have run; the stand-in for the palette fade, the walk's end, keeps
// each frame's records and sets the next frame's pad words. With `close_at`, slot 0 holds
// an interpreted task that calls message_close in that frame and then sleeps on.
std::vector<Shown> walk_frames(GameMachine& g, const PadScript& pads, u32 frames, u32 close_at = 0)
{
    for (u32 i = 0; i < kTaskSlots; ++i) {
        g.put_half(slot_record(i) + kTaskState, kTaskFree);
        g.put_word(slot_record(i) + kTaskStackTop, kTaskStackTop0 + kTaskStackBytes * i);
    }
    g.put_word(kTaskCurrent, kTaskWalkEnd);
    if (close_at != 0) {
        // entered in the frame before (where it sleeps a frame at once), the close in the next
        const GuestProgram body = load_guest_program("game_task_calls");
        g.put_word(body.symbol("task_service"), kMessageClose);
        EXPECT_EQ(g.call(kOpenThreadStub, {body.symbol("task_body"), kTaskStackTop0, body.gp}), End::Returned);
        g.put_word(slot_record(0) + kTaskThread, g.r[kV0]);
        g.put_half(slot_record(0) + kTaskState, kTaskSleeping);
        g.put_half(slot_record(0) + kTaskWait, static_cast<u16>(close_at - 1));
    }
    prepare(g, Page());
    EXPECT_EQ(g.call(kMessageTaskStart, {kNumber}), End::Returned);
    EXPECT_EQ(g.half(slot_record(kMessageSlot) + kTaskState), kTaskStartPending);
    std::vector<Shown> seen;
    u32 clicks = 0;
    set_pads(g, pads, 1);
    for (u32 callee : {kGpuSyncFront, kVsync, kSoftResetCheck})
        g.record_calls(callee);
    g.record_calls(kSfxPlay, 0, 0, [&](CPUState* ctx) {
        EXPECT_EQ(ctx->gpr[4], kClick);
        ++clicks;
    });
    g.record_calls(kPaletteFadeApply, 0, 0, [&](CPUState*) {
        seen.push_back(shown(g, clicks));
        clicks = 0;
        if (close_at != 0 && seen.size() == close_at)
            g.put_half(slot_record(0) + kTaskWait, 1000);  // asleep for the rest of the run
        if (seen.size() == frames)
            g.m.stop();
        else
            set_pads(g, pads, static_cast<u32>(seen.size()) + 1);
    });
    g.forget_calls();
    EXPECT_EQ(g.call(kMainAfterResetCheck, {}, {}, 20 * frames), End::Stopped);
    EXPECT_EQ(g.half(kTextGrid + kTextGridBytes), 0x7777) << "nothing written past the grid";
    return seen;
}

std::string cells_differ(const std::vector<u16>& got, const std::vector<u16>& want)
{
    std::string out;
    for (u32 i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            out += " (" + std::to_string(i / kTextCells) + "," + std::to_string(i % kTextCells) + ") " +
                   std::to_string(got[i]) + " not " + std::to_string(want[i]);
    return out;
}

void expect_frames(const std::vector<Shown>& seen, const std::vector<Frame>& want, bool slots)
{
    ASSERT_EQ(seen.size(), want.size());
    for (size_t f = 0; f < want.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        EXPECT_EQ(cells_differ(seen[f].cells, want[f].page.cells), "");
        EXPECT_EQ(testing::PrintToString(seen[f].window), testing::PrintToString(want[f].page.window));
        EXPECT_EQ(testing::PrintToString(seen[f].frame), testing::PrintToString(want[f].page.frame));
        EXPECT_EQ(seen[f].clicks, want[f].clicks);
        if (slots) {
            EXPECT_EQ(seen[f].slot_state, want[f].slot_state);
        }
    }
}

TEST(MessageWalk, EveryCodeFrameByFrameInSlotTwo)
{
    struct Case {
        const char* what;
        PadScript pads;
        std::vector<Frame> frames;
        u32 close_at;
    };
    const Case cases[] = {
        {"a tap at the prompt", tapped_pads, tapped_run(), 0},
        {"a face button held", held_pads, held_run(), 0},
        {"the window closed while the prompt waits", tapped_pads, tapped_run(true), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g(walk_image());
        put_message(g, walk_text());
        const std::vector<Shown> seen = walk_frames(g, c.pads, static_cast<u32>(c.frames.size()), c.close_at);
        expect_frames(seen, c.frames, true);
    }
}

// ---- The task called by itself: its sleeps and exit stood in ----

// A run of the task body on the walk's message with task_sleep as the frame's end: the
// records at every sleep (the frame movement's too) and at the exit.
std::vector<Shown> called_frames(GameMachine& g, const PadScript& pads)
{
    g.forget_calls();
    prepare(g, Page());
    put_field(g, kWindowNumber, kNumber);
    std::vector<Shown> seen;
    u32 clicks = 0;
    set_pads(g, pads, 1);
    g.record_calls(kSfxPlay, 0, 0, [&](CPUState*) { ++clicks; });
    g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) {
        seen.push_back(shown(g, clicks));
        clicks = 0;
        set_pads(g, pads, static_cast<u32>(seen.size()) + 1);
    });
    g.record_calls(kTaskExit, 0, 0, [&](CPUState*) {
        seen.push_back(shown(g, clicks));
        seen.push_back(shown(g, 0));  // the frame after: nothing runs
    });
    EXPECT_EQ(g.call(kMessageTask, {}, {}, 600), End::Returned);
    for (const auto& call : g.calls_of(kTaskSleep))
        EXPECT_EQ(call.a[0], 1u);
    return seen;
}

TEST(MessageTask, CalledAloneSleepsWhereTheFramesEnd)
{
    GameMachine g(walk_image());
    put_message(g, walk_text());
    expect_frames(called_frames(g, tapped_pads), tapped_run(), false);
    expect_frames(called_frames(g, held_pads), held_run(), false);
}

TEST(MessageTask, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g(walk_image());
    put_message(g, walk_text());
    const PadScript scripts[] = {tapped_pads, held_pads};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kMessageTaskAfterClear, kMessageTaskAfterStep, kMessageTaskAfterScroll, kMessageTaskAfterBlink,
         kMessageTaskAfterSleep, kMessageTaskAfterLastClear, kMessageTaskAfterExit},
        std::size(scripts), [&](size_t i) {
            std::string left;
            for (const Shown& s : called_frames(g, scripts[i])) {
                for (u16 c : s.cells)
                    left += le16(c);
                left += s.window + s.frame + le32(s.clicks);
            }
            return left;
        });
    EXPECT_TRUE(unreached.empty());
}

// The frames in which the glyphs land and the message ends, counted by the sleeps before
// them (the clicks mark the glyphs): a step every `delay` frames, a pause counted from the
// step that set it, and a countdown of 0 wrapping to 255, so 256 frames.
TEST(MessageTask, StepsLandEveryDelayFramesAndAZeroCountWaits256)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<u32> glyph_frames;
        u32 end_frame;
    };
    const Case cases[] = {
        {"the delay a message starts with", stream({255, 0x15, 1, 'A', 'B', 'C', 255, 0x06}), {1, 5, 9}, 13},
        {"speed 2", stream({255, 0x15, 1, 255, 0x12, 2, 'A', 'B', 'C', 255, 0x06}), {1, 3, 5}, 7},
        {"a pause of 7 set with B", stream({255, 0x15, 1, 255, 0x12, 1, 'A', 255, 0x10, 7, 'B', 'C', 255, 0x06}),
         {1, 2, 9}, 10},
        {"a pause of 0 set with B", stream({255, 0x15, 1, 255, 0x12, 1, 'A', 255, 0x10, 0, 'B', 'C', 255, 0x06}),
         {1, 2, 258}, 259},
        {"speed 0", stream({255, 0x15, 1, 255, 0x12, 0, 'A', 'B', 255, 0x06}), {1, 257}, 513},
        {"the sixth new line", stream({255, 0x15, 1, 'A', 0, 0, 'B', 0, 0, 0, 0, 'C'}), {1, 5}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g(walk_image());
        put_message(g, c.text);
        put_field(g, kWindowNumber, kNumber);
        g.put_half(kPad1Held, 0);
        g.put_half(kPad1Pressed, 0);
        u32 frame = 1;
        std::vector<u32> glyph_frames;
        g.record_calls(kSfxPlay, 0, 0, [&](CPUState*) { glyph_frames.push_back(frame); });
        g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) { ++frame; });
        g.record_calls(kTaskExit);
        ASSERT_EQ(g.call(kMessageTask, {}, {}, 600), End::Returned);
        EXPECT_EQ(glyph_frames, c.glyph_frames);
        EXPECT_EQ(frame, c.end_frame);
        EXPECT_EQ(g.calls_of(kTaskExit).size(), 1u);
        EXPECT_EQ(field(g, kWindowShown), 0);
    }
}

// The set-up and a message that ends in its first step, on stand-ins for the grid clear
// and the text step: set-up, one pass, the finish.
TEST(MessageTask, TheOneStepPathCostsItsBlocks)
{
    GameMachine g(walk_image());
    put_message(g, walk_text());
    g.record_calls(kMessageLinesClear);
    g.record_calls(kMessageTextStep, 0, kStepEnded);
    g.record_calls(kTaskSleep);
    g.record_calls(kTaskExit);
    g.put_half(kPad1Held, 0);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kMessageTask), End::Returned);
    }
    EXPECT_EQ(g.m.sequence_of({kMessageLinesClear, kMessageTextStep, kTaskSleep, kTaskExit}),
              (std::vector<u32>{kMessageLinesClear, kMessageTextStep, kMessageLinesClear, kTaskExit}));
    ASSERT_EQ(g.calls_of(kMessageTextStep).size(), 1u);
    EXPECT_EQ(g.calls_of(kMessageTextStep)[0].a[0], kMessageWindow);
    // eleven loads: the number, the offset's two bytes, the frame's x and y, the countdown,
    // the delay, the held pad word, and ra, s1 and s0
    EXPECT_EQ(g.cycles(), instructions_of({{kMessageTask, 0x80103964},
                                           {kMessageTaskSleepOrFinish, 0x801039FC},
                                           {kMessageTaskFinish, 0x80103A34}}) -
                              11);
}

// ---- A plain message: a glyph every four frames, and the printer's page at once ----

// Rows as both the task and the printer read them: the page flag turned on and off inside
// a row, an empty row, and the end by the sixth new line (then empty rows for the printer).
std::string plain_text()
{
    return stream({'H', 'E', 'L', 'L', 'O', 0, 252, 'B', 'I', 'G', 252, '!', 0, 0, 'Z', 0, 0, 0, 0, 0, 0, 0});
}

struct Placed {
    u32 row, column;
    u16 glyph;
};
const Placed kPlainGlyphs[] = {{0, 0, 'H'}, {0, 1, 'E'}, {0, 2, 'L'}, {0, 3, 'L'}, {0, 4, 'O'}, {1, 0, 0x100 | 'B'},
                               {1, 1, 0x100 | 'I'}, {1, 2, 0x100 | 'G'}, {1, 3, '!'}, {3, 0, 'Z'}};

Page plain_page(size_t glyphs)
{
    Page p;
    p.cleared();
    for (size_t i = 0; i < glyphs; ++i)
        p.glyph(kPlainGlyphs[i].row, kPlainGlyphs[i].column, kPlainGlyphs[i].glyph);
    return p;
}

TEST(MessageWalk, APlainMessageAGlyphEveryFourFramesAndThePrintersPageAtOnce)
{
    GameMachine g(walk_image());
    put_message(g, plain_text());
    // glyph k in frame 4k - 3; the sixth new line in frame 41 ends the message
    constexpr u32 kFrames = 42;
    const std::vector<Shown> seen = walk_frames(g, [](u32) { return Pads{0, 0}; }, kFrames);
    ASSERT_EQ(seen.size(), kFrames);
    for (u32 f = 1; f <= kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Shown& s = seen[f - 1];
        const bool ended = f >= 41;
        const size_t glyphs = std::min<size_t>((f + 3) / 4, std::size(kPlainGlyphs));
        Page want = plain_page(glyphs);
        if (ended)
            want.cleared();  // the finish ends every row at its first cell
        EXPECT_EQ(cells_differ(s.cells, want.cells), "");
        EXPECT_EQ(static_cast<u8>(s.window[kWindowShown]), ended ? 0 : 1);
        EXPECT_EQ(static_cast<u8>(s.window[kWindowCountdown]), ended ? 1 : 4 - (f - 1) % 4);
        EXPECT_EQ(s.slot_state, ended ? kTaskFree : kTaskSleeping);
        if (!ended) {
            const Placed& last = kPlainGlyphs[glyphs - 1];
            EXPECT_EQ(static_cast<u8>(s.window[kWindowColumn]), last.column + 1);
            EXPECT_EQ(static_cast<u8>(s.window[kWindowRow]), last.row);
            EXPECT_EQ(static_cast<u8>(s.window[kWindowPage]), glyphs >= 6 && glyphs <= 8 ? 1 : 0) << "on for BIG";
        }
        EXPECT_EQ(s.clicks, 0u);
    }
    // The frame before the end showed the whole page; the printer lays it in one call.
    EXPECT_EQ(cells_differ(seen[39].cells, plain_page(std::size(kPlainGlyphs)).cells), "");
    prepare(g, Page());
    ASSERT_EQ(g.call(kMessagePrint, {kMessageTable, kNumber, 12, 40}, {64}), End::Returned);
    EXPECT_EQ(g.r[kV0] & 0xFF, 0u) << "no prompt mark";
    const Shown printed = shown(g, 0);
    EXPECT_EQ(cells_differ(printed.cells, plain_page(std::size(kPlainGlyphs)).cells), "");
    EXPECT_EQ(static_cast<u8>(printed.window[kWindowShown]), 1);
}

} // namespace
