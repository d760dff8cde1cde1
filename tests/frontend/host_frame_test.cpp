// The host frame driven the way a player drives it: events pushed into SDL's queue for the
// hotkeys and the window, virtual game controllers for the pads, hot-plugging and rumble,
// and the modal save-state menu and rewind browser left by keys and buttons injected while
// they run.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/frontend_services.h"
#include "frontend/host_frame.h"
#include "frontend/netplay_frontend.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "frontend/savestate_menu.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/freeze_heartbeat.h"
#include "runtime/host_input/host_keymap.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sio/sio.h"
#include "runtime/sound_host/host_volume.h"
#include "tests/frontend/host_frame_rig.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_pad.h"

using host_rig::world;
using test_sdl::VirtualPad;

namespace {

// Hands out SDL's own table of held keys, indexed by scancode, with the const cast away so that a
// test can hold a key down. Events put in the queue with SDL_PushEvent do not change this table,
// so the hotkey tests push events while the rewind browser test writes here. The array belongs to
// SDL and lasts as long as the program, so a written key stays held until something overwrites it.
uint8_t* keyboard()
{
    return const_cast<uint8_t*>(SDL_GetKeyboardState(nullptr));
}

// Gives each test below the same start: a 640x480 window, a 240-line display and no key held. The
// helpers stand in for the world around the host frame: a controller being plugged in, the guest's
// pad driver and the end of a child process.
class HostFrame : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        open_window(640, 480);
        set_display(240);
        // SDL reports the size of its key table through count, and the whole table is cleared. The
        // rewind browser test ends with Escape still written as held, and the table outlives the
        // test, so without this the next test in the process would start with that key down.
        int count = 0;
        SDL_GetKeyboardState(&count);
        std::fill(keyboard(), keyboard() + count, 0);
    }
    // In a death test's child: ends with 0 when the next frame ends the run the orderly way
    // with SIGTERM as the exit origin, else with 1 (or 2 when the frame returned).
    [[noreturn]] void exit_with_the_next_frame()
    {
        // The fixture's exit hook throws instead of ending the process, so the frame's exit
        // arrives here as an exception and its status and origin can be turned into the child's
        // exit code.
        try {
            frame();
        } catch (const host_rig::ProcessExit& e) {
            // _Exit ends the child at once, without atexit handlers or static destructors, which
            // belong to the parent's test run.
            std::_Exit(e.status == 0 && world.exit_origin == "sigterm" ? 0 : 1);
        }
        std::_Exit(2);
    }
    // A controller for player 1, plugged in and seen by the host frame.
    void plug(VirtualPad& pad)
    {
        // The player is set to an analog controller before the event is queued, so the frame that
        // handles the device event already finds a player waiting for one.
        g_players[0].kind = PLAYER_KIND_CONTROLLER;
        g_players[0].pad_mode = PAD_MODE_ANALOG;
        SDL_Event e{};
        e.type = SDL_CONTROLLERDEVICEADDED;
        // For an added device SDL takes a device index here, not an instance id. Index 0 fits only
        // while the virtual pad is the first joystick; the instance check below catches another
        // device in its place.
        e.cdevice.which = 0;
        SDL_PushEvent(&e);
        frame();
        // A fatal assertion leaves plug() only, and the calling test carries on, so a failure here
        // can be followed by others that come from the same cause.
        ASSERT_NE(g_players[0].controller, nullptr);
        ASSERT_EQ(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                      reinterpret_cast<SDL_GameController*>(g_players[0].controller))),
                  pad.instance());
    }
    static int queued()
    {
        // With no buffer and SDL_PEEKEVENT, SDL counts the events in the range and leaves them in
        // the queue. It does not pump either, so the count is not changed by asking.
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // The guest's pad driver on port 0: one command, byte by byte.
    static void pad_command(const std::vector<uint8_t>& bytes)
    {
        // Select stays asserted from the first byte to the last, since the pad takes the bytes as
        // one command only while it is selected. The final write of 0 drops it and ends the
        // command.
        const uint16_t ctrl = SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE;
        sio_write(SIO_REG_CTRL, ctrl);
        for (uint8_t b : bytes) {
            sio_write(SIO_REG_DATA, b);
            // Each byte gets 40 steps of 64 cycles, 2,560 in all, for its transfer and the pad's
            // acknowledge. The global cycle counter moves by the same amount as the port, so the
            // two clocks stay in step.
            for (int i = 0; i < 40; ++i) {
                psx_cycle_count += 64;
                sio_advance(64);
            }
            // Acknowledges the interrupt with the other control bits kept, then reads the reply
            // byte and drops it, so that neither is left over when the next byte is sent.
            sio_write(SIO_REG_CTRL, ctrl | SIO_CTRL_ACKNOWLEDGE);
            sio_read(SIO_REG_DATA);
        }
        sio_write(SIO_REG_CTRL, 0);
    }
    // The guest maps both motors (small from byte 3, large from byte 4) and polls with them.
    static void guest_motors(uint8_t small, uint8_t large)
    {
        // The mapping is sent once per process and not once per test, so later calls count on the
        // port still holding it. The two assertions at the end show whether it does.
        static bool mapped = false;
        if (!mapped) {
            // Command 0x43 with 1 enters the pad's configuration mode, the only mode in which it
            // accepts the motor mapping of 0x4D, and 0x43 with 0 leaves it again. The order of the
            // three commands therefore matters.
            pad_command({0x01, 0x43, 0x00, 0x01, 0x00});
            pad_command({0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
            pad_command({0x01, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
            mapped = true;
        }
        // An ordinary poll, 0x42, carries the motor values in the two bytes mapped above. Reading
        // them back from the port proves they arrived before a test judges what the host frame
        // makes of them.
        pad_command({0x01, 0x42, 0x00, small, large});
        uint8_t s = 0, l = 0;
        sio_get_pad_rumble(0, &s, &l);
        ASSERT_EQ(s, small);
        ASSERT_EQ(l, large);
    }
};

} // namespace

// The rows run in order on shared state, so each expected value builds on the rows before it:
// volume goes 50, 55, 60, 55, and the readout goes on, stays on through a repeat, then goes off.
// Moving or removing a row changes what later rows must expect.
TEST_F(HostFrame, HotkeysActOnKeyDownAndOnlyVolumeRepeats)
{
    test_support::TempDir dir;
    // The last argument is the length of the text in bytes, 9 for the section line and 13 for the
    // key line, and has to change along with the text.
    test_support::write_file(dir / "config.ini", "[KeyMap]\nScanlines=F2\n", 22);
    host_keymap_load((dir / "config.ini").string().c_str());
    host_volume_set(50);

    struct Case {
        int key;
        uint16_t mods;
        bool repeat;
        const char* osd;  // null: no message
        std::function<void()> check;
    };
    const Case cases[] = {
        {SDLK_f, 0, false, "FPS readout on", [] { EXPECT_EQ(host_frame_fps_readout_enabled(), 1); }},
        {SDLK_f, 0, true, nullptr, [] { EXPECT_EQ(host_frame_fps_readout_enabled(), 1) << "repeat ignored"; }},
        {SDLK_f, 0, false, "FPS readout off", [] { EXPECT_EQ(host_frame_fps_readout_enabled(), 0); }},
        {SDLK_F2, 0, false, "Scanlines on", [] { EXPECT_EQ(g_video_scanlines, 1); }},
        {SDLK_F2, 0, false, "Scanlines off", [] { EXPECT_EQ(g_video_scanlines, 0); }},
        {SDLK_KP_PLUS, 0, false, nullptr, [] { EXPECT_EQ(host_volume_get(), 55); }},
        {SDLK_KP_PLUS, 0, true, nullptr, [] { EXPECT_EQ(host_volume_get(), 60) << "volume follows auto-repeat"; }},
        {SDLK_KP_MINUS, 0, true, nullptr, [] { EXPECT_EQ(host_volume_get(), 55); }},
        {SDLK_f, KMOD_LCTRL, false, "Fullscreen",
         [] { EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP); }},
        {SDLK_f, KMOD_LCTRL, true, nullptr,
         [] { EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) << "repeat ignored"; }},
        {SDLK_f, KMOD_LCTRL, false, "Windowed",
         [] { EXPECT_FALSE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP); }},
        {SDLK_F8, 0, true, nullptr, [] { EXPECT_EQ(world.rewind_toggles, 0) << "rewind ignores repeats"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.key) << " mods " << c.mods << (c.repeat ? " repeat" : ""));
        // A marker message goes up before each key. A row without a message then expects the
        // marker to be still there, and a row with one cannot pass on text left by the row before.
        host_osd_push("-", 1000);
        push_key(c.key, c.mods, c.repeat, true);
        frame();
        c.check();
        if (c.osd)
            EXPECT_TRUE(osd_shows(c.osd));
        else
            EXPECT_TRUE(osd_shows("-"));
    }
    // Ctrl+C reinserts the disc, on repeats too.
    const std::string out = captured_stdout([&] {
        // The comparison is exact, so this frame may print nothing else to standard output, and
        // the accented letter must come out as UTF-8.
        push_key(SDLK_c, KMOD_RCTRL, true);
        frame();
    });
    EXPECT_EQ(out, "[DEBUG] Forzando reinserci\u00f3n de CD...\n");
    EXPECT_TRUE(osd_shows("CD reinsert"));
}

TEST_F(HostFrame, ClosingTheWindowEndsTheProcessInOrder)
{
    push_event(SDL_QUIT);
    // Reaching FAIL means that frame() came back. The expected way out is the exit hook's
    // exception, which unwinds through the frame to the handler below.
    try {
        frame();
        FAIL() << "the frame returned";
    } catch (const host_rig::ProcessExit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(world.exit_origin, "sdl_window_close");
}

// Ctrl+C or SIGTERM only raise a request; the next frame ends the run the orderly way
// (the same way as closing the window), with the signal as the exit origin. The request
// lasts for the process, so the case runs in a child of its own.
TEST_F(HostFrame, AnExitSignalEndsTheRunAtTheNextFrame)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            frame();
            psx_soft_exit_handler(SIGTERM);
            exit_with_the_next_frame();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HostFrame, AFrameMarksLatencyAroundThePresentAndFeedsTheAudioTrace)
{
    frame();
    frame();
    // Each frame leaves marks 1, 2, 3 in that order, so two frames give the run twice. The audio
    // trace gets frame numbers 1 and 2, which needs a frame count that starts afresh for each
    // test.
    EXPECT_EQ(world.latency_marks, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(world.frame_begins, 2);
    EXPECT_EQ(world.audio_frames, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(world.selfcheck_flushes, 2);
    EXPECT_EQ(world.rewind_frame_notes, 2);
    EXPECT_EQ(world.finish_flags, (std::vector<int>{0, 0}));
}

TEST_F(HostFrame, HeadlessFramesNeitherPollNorPresent)
{
    g_headless = 1;
    // Making the window may have queued events of its own. They are dropped so that the count of 1
    // below stands for the quit event alone.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push_event(SDL_QUIT);
    HostFrameResult r{};
    // The body is called directly, since the test needs the result it fills in. Had it polled, the
    // quit event would have thrown ProcessExit here.
    sdl_vblank_present_body(&r);
    EXPECT_EQ(r.present_skipped, 1);
    EXPECT_EQ(r.barrier_slot, -1);
    EXPECT_EQ(queued(), 1) << "the window's events stay queued";
    EXPECT_TRUE(world.latency_marks.empty());
    EXPECT_EQ(world.audio_frames, (std::vector<uint64_t>{1}));
    // Pad bits are active low: 0xFFFF is no button pressed, and the mash word 0xFFF7 below has bit
    // 3 clear, so one button is down.
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFF);
    // The self-check's mash override still reaches the pad.
    world.mash = true;
    world.mash_word = 0xFFF7;
    sdl_vblank_present_body(&r);
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFF7);
    // The quit event was deliberately left unread; in the queue it would end the run at the next
    // frame that polls.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(HostFrame, ControllerButtonsReachThePadAndHotPlugIsFollowed)
{
    VirtualPad pad("Host Pad", 0x1234, 0x0001);
    plug(pad);
    pad.button(SDL_CONTROLLER_BUTTON_A);
    frame();
    // A pressed button reads as a 0 bit, so the masked value is 0 while Cross is down and the mask
    // itself once it is released.
    EXPECT_EQ(sio_get_pad_buttons_slot(0) & PAD_BTN_CROSS, 0) << "A presses Cross";
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    frame();
    EXPECT_EQ(sio_get_pad_buttons_slot(0) & PAD_BTN_CROSS, PAD_BTN_CROSS);

    // Another device going away leaves player 1's controller alone.
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removed device SDL gives the instance id here, unlike the index used for an added one.
    // Adding 100 makes an id that is not player 1's.
    e.cdevice.which = pad.instance() + 100;
    SDL_PushEvent(&e);
    frame();
    EXPECT_NE(g_players[0].controller, nullptr);

    // Player 1's controller unplugged: closed and forgotten.
    pad.detach();
    // The id is read after the detach, so the pad object must still know it once the device is
    // gone.
    e.cdevice.which = pad.instance();
    SDL_PushEvent(&e);
    frame();
    EXPECT_EQ(g_players[0].controller, nullptr);
    EXPECT_EQ(g_players[0].instance, -1);
}

TEST_F(HostFrame, RumbleIsKeptAliveWhileTheMotorsRunAndStoppedAfter)
{
    VirtualPad pad("Rumble Pad", 0x1234, 0x0002);
    plug(pad);
    frame();
    EXPECT_TRUE(pad.rumbles.empty()) << "motors off from the start: nothing sent";

    guest_motors(0x01, 0x80);
    const std::string trace = captured_stdout([&] {
        // Frames 40 ms apart for 320 ms: each 100 ms pulse is renewed before it ends.
        for (int i = 0; i < 8; ++i) {
            frame();
            SDL_Delay(40);
        }
    });
    ASSERT_FALSE(pad.rumbles.empty());
    // SDL takes the low-frequency motor first, which is the guest's large one. Multiplying by 257
    // spreads 0 to 255 over 0 to 65,535, so 0x80 becomes 0x8080; the small motor is on or off and
    // goes to full strength.
    EXPECT_EQ(pad.rumbles.front(), (std::pair<uint16_t, uint16_t>{0x80 * 257, 0xFFFF}));
    // When a pulse runs out SDL itself sends the device a zero rumble, so a single {0, 0} among
    // the records would show that a renewal came too late.
    for (const auto& r : pad.rumbles)
        EXPECT_NE(r, (std::pair<uint16_t, uint16_t>{0, 0})) << "the pulse lapsed while the motors ran";

    guest_motors(0x00, 0x00);
    frame();
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 0})) << "stopped at once";
    EXPECT_EQ(g_players[0].motor.small, 0);
    EXPECT_EQ(g_players[0].motor.large, 0);
    (void)trace;

    // Without frames the last pulse would have lapsed on its own: that is what the
    // keep-alive prevents.
    guest_motors(0x00, 0x40);
    frame();
    const size_t sent = pad.rumbles.size();
    // 150 ms outlasts the 100 ms pulse. SDL ends an expired rumble during a joystick update, and
    // no frame runs here to cause one, so the update is called by hand.
    SDL_Delay(150);
    SDL_JoystickUpdate();
    ASSERT_GT(pad.rumbles.size(), sent);
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 0}));
}

TEST_F(HostFrame, RumbleTraceReportsTheFirstFrameAndEveryChange)
{
    setenv("PSX_RUMBLE_TRACE", "1", 1);
    VirtualPad pad("Traced Pad", 0x1234, 0x0003);
    plug(pad);
    // plug() has already run a frame with the trace on, before the capture starts, so what that
    // first frame prints is not in out. Of the four frames here only the one that sees the motors
    // change adds a line; 0x20 is printed as 32.
    const std::string out = captured_stdout([&] {
        frame();
        frame();
        guest_motors(0x01, 0x20);
        frame();
        frame();
    });
    unsetenv("PSX_RUMBLE_TRACE");
    EXPECT_EQ(out, "durezavor rumble: slot=1 small=1 large=32\n");
}

TEST_F(HostFrame, RefusedRumbleIsReportedOncePerPlayer)
{
    VirtualPad pad("Refusing Pad", 0x1234, 0x0007);
    pad.refuse_rumble = true;
    plug(pad);
    guest_motors(0x01, 0x00);
    const std::string err = captured_stderr([&] {
        // The large motor goes 0, 50, 100, so the three frames have different commands to send and
        // the count of 3 does not hang on how soon a pulse is renewed. The pad records a command
        // even when it refuses it.
        for (int i = 0; i < 3; ++i) {
            guest_motors(0x01, uint8_t(i * 50));
            frame();
        }
    });
    EXPECT_EQ(err, "durezavor runtime: controller for slot 1 rejected rumble: the test pad refuses rumble\n");
    EXPECT_EQ(pad.rumbles.size(), 3u) << "commands keep being sent";
}

TEST_F(HostFrame, AdaptiveViewFollowsTheWindowShape)
{
    g_ws_adaptive_view = 1;
    g_ws_adaptive_max_num = 16;
    g_ws_adaptive_max_den = 9;
    struct Case {
        int w, h, num, den, logical_w;
    };
    // The logical height stays 480 and the width is 480 * num / den rounded down: 16:9 gives 853,
    // 14:9 gives 746 and 4:3 gives 640. 1400x900 reduces to 14:9, which lies between the 4:3
    // minimum and the 16:9 maximum, so it is used as it is.
    const Case cases[] = {
        {1920, 1080, 16, 9, 853},  // wider than 4:3, within the maximum
        {1600, 900, 16, 9, 853},
        {1400, 900, 14, 9, 746},   // narrower than the maximum: the window's own shape
        {800, 600, 4, 3, 640},     // 4:3
        {700, 600, 4, 3, 640},     // taller than 4:3
        {2560, 1080, 16, 9, 853},  // wider than the maximum: the maximum
    };
    for (const Case& c : cases) {
        SDL_SetWindowSize(sdl_window, c.w, c.h);
        frame();
        EXPECT_EQ(g_video_aspect_num, c.num) << c.w << "x" << c.h;
        EXPECT_EQ(g_video_aspect_den, c.den) << c.w << "x" << c.h;
        EXPECT_EQ(g_logical_w, c.logical_w) << c.w << "x" << c.h;
        int lw = 0, lh = 0;
        SDL_RenderGetLogicalSize(sdl_renderer, &lw, &lh);
        EXPECT_EQ(lw, c.logical_w);
        EXPECT_EQ(lh, 480);
    }
}

TEST_F(HostFrame, FpsReadoutShowsTheGameRateOnTheTitle)
{
    SDL_SetWindowTitle(sdl_window, "Probe");
    push_key(SDLK_f, 0, false, true);
    std::string err = captured_stderr([&] {
        const uint32_t start = SDL_GetTicks();
        // The readout comes once a second of host time; a loaded machine may take longer
        // to run the frames of that second.
        while (SDL_GetTicks() - start < 5000 &&
               std::string(SDL_GetWindowTitle(sdl_window)).rfind("Probe  [Game ", 0) != 0) {
            frame();
            SDL_Delay(10);
        }
    });
    const std::string title = SDL_GetWindowTitle(sdl_window);
    EXPECT_EQ(title.rfind("Probe  [Game ", 0), 0u) << title;
    EXPECT_NE(title.find(" fps "), std::string::npos) << title;
    EXPECT_NE(err.find("[FPS] game: "), std::string::npos) << err;
    // Turning it off puts the title back.
    push_key(SDLK_f, 0, false, true);
    frame();
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window), "Probe");
    EXPECT_TRUE(osd_shows("FPS readout off"));
}

TEST_F(HostFrame, FpsReadoutReportsTheNetplayBarrierTiming)
{
    // Two admits on a counter that reads 10, 12, 20 and 23 ms: one frame of guest time
    // (12 to 20) and 2 + 3 ms inside the barrier.
    static const uint64_t reads[] = {10'000'000, 12'000'000, 20'000'000, 23'000'000};
    // The counter lambda captures nothing, so its position is a static, set back to 0 in case the
    // test runs again in the same process. Reads past the fourth keep returning 23 ms.
    static size_t next = 0;
    next = 0;
    NetplayBarrierServices services = netplay_default_barrier_services();
    services.counter = [] { return reads[std::min(next++, std::size(reads) - 1)]; };
    setenv("PSX_NETPLAY_TIMING", "1", 1);
    netplay_barrier_reset();
    netplay_set_barrier_services(&services);
    netplay_barrier_admit(-1);
    netplay_barrier_admit(-1);
    // services is a local, so the barrier goes back to its defaults before the frames below, which
    // also run on the real clock.
    netplay_set_barrier_services(nullptr);
    ASSERT_EQ(netplay_barrier_timing().frames, 1u);

    push_key(SDLK_f, 0, false, true);
    std::string err = captured_stderr([&] {
        const uint32_t start = SDL_GetTicks();
        // The report clears the sums, so a frame count of 0 tells that it has been printed. Five
        // seconds bound the wait.
        while (SDL_GetTicks() - start < 5000 && netplay_barrier_timing().frames != 0) {
            frame();
            SDL_Delay(20);
        }
    });
    unsetenv("PSX_NETPLAY_TIMING");
    EXPECT_NE(err.find(" | guest=8.00 ms/f admit=5.00 ms/f replay=0% present_gap_p95=0 ms max=0 ms (n=0)\n"),
              std::string::npos)
        << err;
    // The report clears the sums; the last admit end stays for the next frame's guest time.
    EXPECT_EQ(netplay_barrier_timing().frames, 0u);
    EXPECT_EQ(netplay_barrier_timing().guest_ticks, 0u);
    EXPECT_EQ(netplay_barrier_timing().admit_ticks, 0u);
    EXPECT_EQ(netplay_barrier_timing().last_admit_end, 23'000'000u);
    push_key(SDLK_f, 0, false, true);
    frame();
    netplay_barrier_reset();
}

TEST_F(HostFrame, SaveStateMenuIsDrivenByKeysAndClosesOnEscape)
{
    // The hook also runs for the states that the typed keys bring up, so the flag keeps the script
    // from being typed again at each of them.
    world.on_menu_state = [](int open, int) {
        static bool typed = false;
        if (open && !typed) {
            typed = true;
            push_key(SDLK_3);
            push_key(SDLK_RIGHT);
            push_key(SDLK_DOWN);
            push_key(SDLK_LEFT);
            push_key(SDLK_ESCAPE);
        }
    };
    // The release is queued right behind the press, so the menu sees F7 let go before it reads the
    // keys typed by the hook.
    push_key(SDLK_F7, 0, false, true);
    frame();
    EXPECT_EQ(savestate_menu_open, 0);
    // Opening shows slot index 0, key 3 goes to index 2, Right to 3, Down to 4 and Left back to 3,
    // and Escape closes the menu there.
    const std::vector<std::pair<int, int>> shown = {{1, 0}, {1, 2}, {1, 3}, {1, 4}, {1, 3}, {0, 3}};
    EXPECT_EQ(world.menu_states, shown);
    EXPECT_TRUE(osd_shows("Save states closed"));
    EXPECT_NE(g_savestate_input_guard_max_until, 0u) << "leaving sets the input guard";
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(savestate_menu_slot, 3) << "the slot is kept for the next opening";
}

// The menus hold the machine in a loop of their own: the freeze watch judges nothing while
// one is open (25 seconds of a still frame counter are no freeze), and again afterwards.
TEST_F(HostFrame, AnOpenMenuHoldsTheFreezeWatch)
{
    freeze_heartbeat_reset_for_test();
    HeartbeatSample still{};
    still.frame = 7;
    std::vector<int> kinds;
    int passes = 0;
    // Five passes of 50 samples make the 250 that stand for 25 seconds, and Escape is typed at the
    // fifth. The count is checked as at least 250, since the menu may make another pass before it
    // reads the key.
    world.on_pass = [&](int) {
        for (int i = 0; i < 50; ++i)
            kinds.push_back(freeze_heartbeat_feed_for_test(still));
        if (++passes == 5)
            push_key(SDLK_ESCAPE);
    };
    push_key(SDLK_F7, 0, false, true);
    frame();
    world.on_pass = nullptr;
    ASSERT_EQ(savestate_menu_open, 0);
    ASSERT_GE(kinds.size(), 250u);
    EXPECT_TRUE(std::all_of(kinds.begin(), kinds.end(), [](int k) { return k == -1; }));
    // Only the last verdict counts. The same still sample that gave -1 throughout the open menu
    // must reach a hard freeze within 20 feeds once the hold is gone.
    int after = -1;
    for (int i = 0; i < 20; ++i)
        after = freeze_heartbeat_feed_for_test(still);
    EXPECT_EQ(after, int(kFreezeHard)) << "released with the menu";
    freeze_heartbeat_reset_for_test();
}

// An exit request closes an open menu, and the next frame ends the run (in a child: the
// request lasts for the process).
TEST_F(HostFrame, AnExitRequestClosesAnOpenMenuAndTheNextFrameEndsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            world.on_pass = [](int) {
                // The signal comes at the second pass, when the menu is already running its own
                // loop. The exit codes tell failures apart: 4 for a menu that kept looping, 3 for
                // one still open after the frame, 1 or 2 from the helper.
                static int passes = 0;
                if (++passes == 2)
                    psx_soft_exit_handler(SIGTERM);
                if (passes > 200)
                    std::_Exit(4); // the menu did not hear it
            };
            push_key(SDLK_F7, 0, false, true);
            frame();
            if (savestate_menu_open)
                std::_Exit(3);
            exit_with_the_next_frame();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HostFrame, SaveStateMenuSlotsWrapAndHaveTheirKeys)
{
    world.on_menu_state = [](int open, int) {
        static bool typed = false;
        if (open && !typed) {
            typed = true;
            for (int key : {SDLK_LEFT, SDLK_RIGHT, SDLK_EQUALS, SDLK_RIGHT, SDLK_MINUS, SDLK_0, SDLK_9, SDLK_BACKSPACE})
                push_key(key);
        }
    };
    push_key(SDLK_F7, 0, false, true);
    frame();
    std::vector<int> slots;
    for (const auto& s : world.menu_states)
        slots.push_back(s.second);
    // Twelve slots, indexed 0 to 11. Left from 0 wraps to 11 and Right returns to 0; the equals
    // key picks 11, Right wraps to 0, minus picks 10, key 0 picks 9 and key 9 picks 8. Backspace
    // closes the menu, which repeats the 8.
    EXPECT_EQ(slots, (std::vector<int>{0, 11, 0, 11, 0, 10, 9, 8, 8}));
    EXPECT_EQ(world.menu_states.back().first, 0);
}

TEST_F(HostFrame, SaveStateMenuLoadsAndSaves)
{
    world.existing_slots = {4};
    int step = 0;
    // step is shared with the pass hook below. The opening types 3 and l at step 0, and showing
    // index 2 moves it on to 2, where the pass hook can check the message and type 5. Step 3 makes
    // the next slot shown press Enter.
    world.on_menu_state = [&](int open, int) {
        if (!open)
            return;
        if (step == 0) {
            // Slot 3 (index 2) is empty: only a message; then slot 5 loads.
            push_key(SDLK_3);
            push_key(SDLK_l);
        } else if (step == 2) {
            push_key(SDLK_5);
        } else if (step == 3) {
            push_key(SDLK_RETURN);
        }
        ++step;
    };
    push_key(SDLK_F7, 0, false, true);
    world.on_pass = [&](int) {
        if (step == 2 && world.loads.empty()) {
            EXPECT_TRUE(osd_shows("Slot 3 is empty"));
            push_key(SDLK_5);
            step = 3;
        }
    };
    frame();
    EXPECT_EQ(world.loads, (std::vector<int>{4}));
    EXPECT_EQ(world.menu_states.back(), (std::pair<int, int>{0, 4})) << "an accepted load closes the menu";
    EXPECT_EQ(savestate_menu_open, 0);

    // Saving: Shift+Enter or s; a refused save leaves the menu open. (The menu stopped
    // polling when it closed; what it left is not for the next opening.)
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    world.on_pass = nullptr;
    world.accept_requests = 0;
    world.on_menu_state = [](int open, int) {
        static bool typed = false;
        if (open && !typed) {
            typed = true;
            push_key(SDLK_RETURN, KMOD_LSHIFT);
            push_key(SDLK_s);
            push_key(SDLK_ESCAPE);
        }
    };
    push_key(SDLK_F7, 0, false, true);
    frame();
    // The slot is still index 4 from the load above. Both refused requests are recorded, which
    // shows that the menu stayed open after the first to take the second, and then Escape.
    EXPECT_EQ(world.saves, (std::vector<int>{4, 4}));
    EXPECT_TRUE(world.loads.size() == 1) << "Shift+Enter saves, it does not load";
}

TEST_F(HostFrame, TheOpeningKeyIsIgnoredUntilItsRelease)
{
    world.on_menu_state = [](int open, int) {
        static bool typed = false;
        if (open && !typed) {
            typed = true;
            push_key(SDLK_F7);              // still the opening press: ignored
            push_key(SDLK_F7, 0, true);     // a repeat: ignored
            // push_key sends a press before any release, so a release on its own has to be built
            // by hand.
            SDL_Event up{};
            up.type = SDL_KEYUP;
            up.key.keysym.sym = SDLK_F7;
            up.key.keysym.scancode = SDL_SCANCODE_F7;
            SDL_PushEvent(&up);
            push_key(SDLK_F7);              // a new press closes the menu
        }
    };
    // No release is queued here, so the menu opens with F7 still held and the hook decides when it
    // is let go.
    push_key(SDLK_F7);
    frame();
    EXPECT_EQ(savestate_menu_open, 0);
    EXPECT_EQ(world.menu_states, (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}}));
    EXPECT_EQ(queued(), 0) << "every key reached the menu";
}

TEST_F(HostFrame, PadChordOpensTheMenuAndMustBeReleasedBeforeItCloses)
{
    VirtualPad pad("Chord Pad", 0x1234, 0x0004);
    plug(pad);
    int closed_at = 0;
    world.on_pass = [&](int pass) {
        if (pass == 5) {
            pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
            pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
        } else if (pass == 8) {
            pad.button(SDL_CONTROLLER_BUTTON_BACK);
            pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        }
        // Each pass that finds the menu open moves closed_at on. The press at pass 8 is read at
        // the next poll, so pass 8 is the last one counted and the value stops at 9; closing on
        // the held chord would leave a smaller number.
        if (savestate_menu_open)
            closed_at = pass + 1;
    };
    pad.button(SDL_CONTROLLER_BUTTON_BACK);
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    frame();
    EXPECT_EQ(savestate_menu_open, 0);
    EXPECT_EQ(closed_at, 9) << "held through passes 1-4, released, pressed again at pass 8";
    EXPECT_EQ(world.menu_states.front(), (std::pair<int, int>{1, 0}));
    EXPECT_EQ(world.menu_states.back(), (std::pair<int, int>{0, 0}));
    pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
}

TEST_F(HostFrame, SaveStateMenuOnAController)
{
    VirtualPad pad("Menu Pad", 0x1234, 0x0005);
    plug(pad);
    uint32_t pressed_at = 0, released_at = 0;
    world.on_pass = [&](int pass) {
        if (pass == 1) {
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            pressed_at = SDL_GetTicks();
        } else if (released_at == 0 && SDL_GetTicks() - pressed_at >= 400) {
            // The direction is held for at least 400 ms and released before X is pressed, so the
            // slot no longer moves when the save is asked for.
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
            released_at = SDL_GetTicks();
        } else if (released_at != 0 && pass % 2 == 0) {
            pad.button(SDL_CONTROLLER_BUTTON_X);  // save directly; closes when accepted
        }
    };
    push_key(SDLK_F7, 0, false, true);
    frame();
    // A held direction steps at once and then every 160 ms.
    const int steps = int(world.menu_states.size()) - 2;
    // The opening and the closing state are not steps, hence the 2 taken off above. Held for 400
    // ms, the direction steps once at once and twice more at 160 ms intervals, 3 in all; one step
    // either way allows for when the passes fall.
    const int expected = 1 + int((released_at - pressed_at) / 160);
    EXPECT_NEAR(steps, expected, 1);
    EXPECT_EQ(world.saves.size(), 1u);
    EXPECT_EQ(world.saves.front(), savestate_menu_slot);
    EXPECT_EQ(savestate_menu_open, 0);
    pad.button(SDL_CONTROLLER_BUTTON_X, false);

    // B closes; A loads.
    world.existing_slots = {savestate_menu_slot};
    world.on_pass = [&](int) { pad.button(SDL_CONTROLLER_BUTTON_A); };
    push_key(SDLK_F7, 0, false, true);
    frame();
    EXPECT_EQ(world.loads.size(), 1u);
    // A is let go before the menu opens again, so that B is the button that closes it.
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    world.on_pass = [&](int) { pad.button(SDL_CONTROLLER_BUTTON_B); };
    push_key(SDLK_F7, 0, false, true);
    frame();
    EXPECT_EQ(savestate_menu_open, 0);
    EXPECT_TRUE(osd_shows("Save states closed"));
}

TEST_F(HostFrame, ClosingTheWindowInsideTheMenuEndsTheProcess)
{
    world.on_menu_state = [](int open, int) {
        if (open)
            push_event(SDL_QUIT);
    };
    push_key(SDLK_F7, 0, false, true);
    // The exception leaves through the menu's loop as well as the frame, and the origin recorded
    // is the same as for a window closed outside the menu.
    EXPECT_THROW(frame(), host_rig::ProcessExit);
    EXPECT_EQ(world.exit_origin, "sdl_window_close");
}

TEST_F(HostFrame, RewindBrowserNavigatesUntilCancelled)
{
    // Navigation is read before the pass hook runs, so a key set at pass 1 shows up in the second
    // record. Each comparison also releases its key at the other passes, which makes the four
    // records nothing, left, confirm, cancel.
    world.on_pass = [](int pass) {
        keyboard()[SDL_SCANCODE_LEFT] = pass == 1;
        keyboard()[SDL_SCANCODE_RETURN] = pass == 2;
        keyboard()[SDL_SCANCODE_ESCAPE] = pass == 3;
    };
    world.on_rewind_nav = [](const std::array<int, 4>& held) {
        // The double does not close itself on cancel. Without this the loop would go on until the
        // rig's limit on passes fails the test.
        if (held[3])
            world.rewind_open = false;  // the browser restores and closes on cancel
    };
    push_key(SDLK_F8, 0, false, true);
    frame();
    EXPECT_EQ(world.rewind_toggles, 1);
    ASSERT_EQ(world.rewind_nav.size(), 4u);
    EXPECT_EQ(world.rewind_nav[0], (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(world.rewind_nav[1], (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(world.rewind_nav[2], (std::array<int, 4>{0, 0, 1, 0}));
    EXPECT_EQ(world.rewind_nav[3], (std::array<int, 4>{0, 0, 0, 1}));
    EXPECT_GE(world.rewind_present_ticks, 3) << "the paused picture is presented every pass";
    EXPECT_NE(g_savestate_input_guard_max_until, 0u);
}

TEST_F(HostFrame, RewindHotkeyInsideTheBrowserClosesIt)
{
    VirtualPad pad("Rewind Pad", 0x1234, 0x0006);
    plug(pad);
    world.on_pass = [&](int pass) {
        if (pass == 1)
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        if (pass == 2)
            push_key(SDLK_F8);
    };
    push_key(SDLK_F8, 0, false, true);
    frame();
    // The first toggle opens the browser and the second, from the F8 typed at pass 2, closes it,
    // with no cancel sent.
    EXPECT_EQ(world.rewind_toggles, 2);
    EXPECT_FALSE(world.rewind_open);
    ASSERT_GE(world.rewind_nav.size(), 2u);
    EXPECT_EQ(world.rewind_nav[1], (std::array<int, 4>{0, 1, 0, 0})) << "the controller's d-pad steps right";
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
}
