/*
 * Runs the host frame inside a test process, with recording doubles in place of machine state and
 * diagnostics. A static initialiser puts the doubles into the hooks records; from then on they log
 * calls into one shared World and take their answers from it. SetUp replaces that World and resets
 * the emulated devices and frontend globals, a test then sets up a display and drives frames, and
 * TearDown releases the present path. Guest time moves by hand through the cycle counter, and a
 * process exit arrives as an exception. Windows outlive the tests, while renderers, textures and
 * pixel buffers do not.
 */
#include "tests/frontend/host_frame_rig.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

#include "frontend/frame_pacing.h"
#include "frontend/host_frame.h"
#include "frontend/host_frame_services.h"
#include "frontend/perf_diag.h"
#include "frontend/present_cadence.h"
#include "frontend/present_paths.h"
#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "frontend/screenshot.h"
#include "frontend/startup.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/host_input/host_keymap.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sio/sio.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/state/state_entries.h"
#include "runtime/diag/trace/diag_entries.h"
#include "runtime/gpu/gpu_host_hooks.h"

namespace host_rig {
// The doubles reach this object by name, so assigning a fresh World in SetUp is enough to reset
// them; the hooks records need no refilling between tests.
World world;
}

using host_rig::world;

// The doubles of the hooks' owners, filled into the hooks records below (machine state's
// and diagnostics' own records of what the host frame calls among them). They have no
// linkage, so the real owners linked into the frontend never meet them.
namespace {

// ---- Machine state ----
// In a namespace of their own: the frontend links machine state, whose functions have the
// same names; these reach the host frame only through machine state's record.
namespace state_doubles {
// The slot is logged even when accept_requests makes the answer a refusal, so a test can tell a
// refused request from one that was never made.
int savestate_request_save(int slot)
{
    world.saves.push_back(slot);
    return world.accept_requests;
}
int savestate_request_load(int slot)
{
    world.loads.push_back(slot);
    return world.accept_requests;
}
int savestate_slot_exists(int slot)
{
    return world.existing_slots.count(slot) ? 1 : 0;
}
// The state is logged before the callback runs, so a callback that looks at menu_states already
// finds this entry last.
void psx_savestate_menu_set_state(int open, int slot)
{
    world.menu_states.emplace_back(open, slot);
    if (world.on_menu_state)
        world.on_menu_state(open, slot);
}
void psx_savestate_menu_note_slots_changed()
{
    ++world.slots_changed;
}
// Flips rewind_open, which psx_rewind_is_open then reports, so host code that toggles and
// afterwards asks sees a consistent answer.
int psx_rewind_toggle()
{
    ++world.rewind_toggles;
    world.rewind_open = !world.rewind_open;
    return 1;
}
int psx_rewind_is_open()
{
    return world.rewind_open ? 1 : 0;
}
void psx_rewind_note_frame()
{
    ++world.rewind_frame_notes;
}
void psx_rewind_present_tick(uint32_t)
{
    ++world.rewind_present_ticks;
}
// Held buttons are stored in the order left, right, confirm, cancel; the last argument is ignored.
// The callback lets a test react from inside the rewind loop, for instance by changing World.
void psx_rewind_nav_held(int left, int right, int confirm, int cancel, uint32_t)
{
    std::array<int, 4> held{left, right, confirm, cancel};
    world.rewind_nav.push_back(held);
    if (world.on_rewind_nav)
        world.on_rewind_nav(held);
}
void psx_selfcheck_flush_load()
{
    ++world.selfcheck_flushes;
}
int psx_selfcheck_replay_input()
{
    return 0;
}
// With mash off the caller's word is left untouched and 0 is returned; otherwise the word is
// replaced by mash_word.
int psx_selfcheck_mash_override(uint16_t* word)
{
    if (!world.mash)
        return 0;
    *word = world.mash_word;
    return 1;
}
void psx_selfcheck_finish_frame(int flag)
{
    world.finish_flags.push_back(flag);
}
int psx_selfcheck_resim_active()
{
    return 0;
}
int psx_selfcheck_input_locked()
{
    return 0;
}
} // namespace state_doubles

// ---- Diagnostics ----
void latency_ring_frame_begin()
{
    ++world.frame_begins;
}
void latency_ring_mark(int stage)
{
    world.latency_marks.push_back(stage);
}
void latency_ring_restamp_input()
{
    ++world.restamps;
}
void audio_trace_note_frame(uint64_t frame)
{
    world.audio_frames.push_back(frame);
}
void audio_trace_event(u16 kind, i32, u32)
{
    world.audio_event_kinds.push_back(kind);
}
// Gives a test a foothold inside loops that do not return until something happens: on_pass
// receives the running count and can queue input or change state at a chosen pass.
void starvation_watchdog_heartbeat()
{
    ++world.heartbeats;
    // The count starts again with each test's World. Heartbeat 2000 still reaches on_pass;
    // heartbeat 2001 throws instead, so a stuck loop fails the test rather than hanging the run.
    if (world.heartbeats > 2000)
        throw std::runtime_error("a modal loop never ended");
    if (world.on_pass)
        world.on_pass(world.heartbeats);
}
void psx_crash_trace_set_exit_origin(const char* origin)
{
    world.exit_origin = origin ? origin : "";
}
int fntrace_is_game_started()
{
    return world.game_started ? 1 : 0;
}

} // namespace

namespace {

// Installed as g_runtime_exit, so code that would end the process unwinds to the test instead,
// with the status kept in the exception.
void exit_by_throwing(int status)
{
    throw host_rig::ProcessExit{status};
}

// SDL is initialised once per process by the static, but both checks run for every test. The
// offscreen driver is only checked here, not selected, so the environment of the run has to
// provide it.
void start_sdl()
{
    static const bool started = [] {
        // Offscreen windows cannot be relied on for input focus, and without this hint SDL drops
        // controller events while the application has none.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
    }();
    ASSERT_TRUE(started) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
}

// Can be called repeatedly, as open_window and TearDown do: each pointer is tested or valid to
// delete as null, and all are cleared at the end.
void release_present_path()
{
    // Textures go before their renderer, because destroying a renderer frees its textures and
    // would leave these handles dangling. The OSD drops its own for the same reason.
    if (sdl_texture)
        SDL_DestroyTexture(sdl_texture);
    if (sdl_renderer) {
        host_osd_drop_textures();
        SDL_DestroyRenderer(sdl_renderer);
    }
    // The window stays for the next test of this process (see test_window).
    if (sdl_window)
        SDL_SetWindowFullscreen(sdl_window, 0);
    delete[] sdl_pixel_buf;
    sdl_texture = nullptr;
    sdl_renderer = nullptr;
    sdl_window = nullptr;
    sdl_pixel_buf = nullptr;
    sdl_pixel_buf_pixels = 0;
}


} // namespace

// Hands out one window per width, height and flags, so two calls with the same three values share
// a window. A failed creation returns null and is not remembered, so a later call tries again.
SDL_Window* test_window(int width, int height, uint32_t flags)
{
    // SDL unloads the GL driver with the last GL window, so windows live for the process.
    static std::vector<std::pair<std::array<uint32_t, 3>, SDL_Window*>> windows;
    const std::array<uint32_t, 3> key{uint32_t(width), uint32_t(height), flags};
    for (const auto& [k, w] : windows)
        if (k == key) {
            // An earlier test may have resized the window, so its size is set back to the one it
            // is filed under.
            SDL_SetWindowSize(w, width, height);
            return w;
        }
    SDL_Window* w = SDL_CreateWindow("host frame", 0, 0, width, height, flags);
    if (w)
        windows.emplace_back(key, w);
    return w;
}

// Gives the colour the display code shows for a 15-bit VRAM value, so that tests need not repeat
// the conversion. It borrows the VRAM word at (1023, 511), reads it as a one-pixel display and
// puts the old value back.
uint32_t shown_rgb(uint16_t color)
{
    GpuDisplayInfo info{};
    info.width = 1;
    info.height = 1;
    uint16_t* vram = gpu_get_vram();
    const uint16_t saved = vram[kGpuVramWidth * 511 + 1023];
    vram[kGpuVramWidth * 511 + 1023] = color;
    info.display_x = 1023;
    info.display_y = 511;
    const uint32_t argb = gpu_display_pixel_argb(&info, 0, 0);
    vram[kGpuVramWidth * 511 + 1023] = saved;
    return argb & 0xFFFFFF;
}

void HostFrameTest::SetUp()
{
    world = host_rig::World{};
    start_sdl();
    // The event queue belongs to the process, so input left over from the previous test would
    // otherwise reach this one.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    g_runtime_exit = exit_by_throwing;
    g_headless = 0;
    g_video_renderer = 0;
    g_gl_active = false;
    g_video_scale = 1;
    g_video_aa = 0;
    g_video_aspect_num = 4;
    g_video_aspect_den = 3;
    g_video_vsync = 1;
    g_smooth_60fps = 0;
    g_ws_engaged = false;
    g_ws_native_wide = 1;
    // Uncapped: a frame does not wait for the wall clock unless a test asks.
    g_guest_frame_period_ms = 0.0;
    g_frame_period_ms = 0.0;
    // At the 33868.8 cycles per millisecond used by advance_guest_ms, this starts the guest clock
    // about 2.95 seconds in.
    psx_cycle_count = 100'000'000;
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    mdec_init();
    sio_init();
    host_keymap_load(nullptr);
    for (PlayerInput& p : g_players)
        p = PlayerInput{};
    g_players[0].kind = PLAYER_KIND_KEYBOARD;
    // The host frame, cadence and diagnostics keep state between calls, so each is reset for a
    // test to start as if no frame had been presented.
    host_frame_reset_statics();
    present_cadence_reset();
    perf_diag_reset();
    s_frame_count = 0;
}

void HostFrameTest::TearDown()
{
    for (PlayerInput& p : g_players) {
        // Close the controller before the entry is overwritten, since the entry holds the handle.
        if (p.controller)
            SDL_GameControllerClose(reinterpret_cast<SDL_GameController*>(p.controller));
        p = PlayerInput{};
    }
    release_present_path();
    // Exit handler, clock and display probe are process-wide, so replacements made by a test are
    // undone here.
    g_runtime_exit = nullptr;
    frame_pacer_use_host_clock();
    display_probe_use_sdl();
}

// Replaces any present path that is already open. The aspect is set before the path is built, and
// window_w and window_h come from the renderer's real output, which read_window then relies on.
void HostFrameTest::open_window(int width, int height, int aspect_num, int aspect_den)
{
    release_present_path();
    g_video_aspect_num = aspect_num;
    g_video_aspect_den = aspect_den;
    sdl_window = test_window(width, height, SDL_WINDOW_SHOWN);
    ASSERT_NE(sdl_window, nullptr) << SDL_GetError();
    ASSERT_EQ(ensure_sw_sdl_present(), 0);
    SDL_GetRendererOutputSize(sdl_renderer, &window_w, &window_h);
}

// Centres the picture in the 240 visible lines: 240 lines give the range 16 to 256, 224 lines give
// 24 to 248. More than 240 must not be asked for, because the subtraction is unsigned and would
// wrap.
void HostFrameTest::set_display(int lines, bool depth24)
{
    const uint32_t first = 16 + (240 - uint32_t(lines)) / 2;
    gpu_write_gp1(0x05000000);                                    // display area at (0, 0)
    // The range 512 to 3072 spans 2560 video clocks, and at 8 clocks a pixel that is 320 pixels.
    gpu_write_gp1(0x06000000 | (3072u << 12) | 512u);              // 320 pixels wide
    gpu_write_gp1(0x07000000 | ((first + uint32_t(lines)) << 10) | first);
    gpu_write_gp1(0x08000001 | (depth24 ? 0x10u : 0u));          // 320, NTSC, 15 or 24 bit
    display_enabled(true);
}

void HostFrameTest::display_enabled(bool on)
{
    // Bit 0 of this command means display off, hence the inverted value.
    gpu_write_gp1(0x03000000 | (on ? 0u : 1u));
}

// Writes the VRAM array directly, without a GPU command and without clipping, so the rectangle has
// to lie inside VRAM.
void HostFrameTest::fill_vram(int x, int y, int w, int h, uint16_t color)
{
    uint16_t* vram = gpu_get_vram();
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            vram[size_t(row) * kGpuVramWidth + size_t(col)] = color;
}

// Here x counts 24-bit pixels from the start of the VRAM line, not 16-bit words: pixel 1 takes
// bytes 3 to 5, and 320 pixels fill 960 bytes, or 480 words. Bytes are stored red, green, blue.
void HostFrameTest::put_rgb24(int line, int x, uint32_t rgb)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(gpu_get_vram() + size_t(line) * kGpuVramWidth);
    bytes[3 * x] = uint8_t(rgb >> 16);
    bytes[3 * x + 1] = uint8_t(rgb >> 8);
    bytes[3 * x + 2] = uint8_t(rgb);
}

void HostFrameTest::mdec_color_decode()
{
    constexpr uint32_t kData = 0x1F801820;
    // One macroblock of six blocks that hold only their DC word and the end code, in
    // 24-bit colour.
    mdec_write(kData, (MDEC_CMD_DECODE << MDEC_CMD_SHIFT) | (MDEC_DEPTH_24BIT << MDEC_CMD_DEPTH_SHIFT) | 6);
    for (int block = 0; block < 6; ++block)
        mdec_write(kData, 0xFE000000u);
}

// Moves guest time without running guest code. 33868.8 is the 33.8688 MHz CPU clock per
// millisecond; 16 ms adds 541900 cycles, the fraction being dropped.
void HostFrameTest::advance_guest_ms(double ms)
{
    psx_cycle_count += uint64_t(ms * 33868.8);
}

std::vector<uint32_t> HostFrameTest::read_window()
{
    std::vector<uint32_t> out(size_t(window_w) * size_t(window_h));
    SDL_Rect all{0, 0, window_w, window_h};
    // The whole output, whatever the logical size says.
    SDL_Rect viewport;
    SDL_RenderGetViewport(sdl_renderer, &viewport);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(sdl_renderer, &lw, &lh);
    // SDL clips a pixel read to the viewport, and a logical size narrows that to the letterboxed
    // picture, so the bars would be missing from the result.
    SDL_RenderSetLogicalSize(sdl_renderer, 0, 0);
    SDL_RenderSetViewport(sdl_renderer, nullptr);
    EXPECT_EQ(SDL_RenderReadPixels(sdl_renderer, &all, SDL_PIXELFORMAT_ARGB8888, out.data(), window_w * 4), 0)
        << SDL_GetError();
    // Later frames draw with the logical size the host frame chose, so it is put back after the
    // read.
    SDL_RenderSetLogicalSize(sdl_renderer, lw, lh);
    for (uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}

void HostFrameTest::frame()
{
    sdl_vblank_present();
}

// Only queues the events; the host frame sees them when it next polls. The release reuses the same
// event, so key, scancode and modifiers match the press.
void HostFrameTest::push_key(int keycode, uint16_t mods, bool repeat, bool up)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = keycode;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    e.key.keysym.mod = mods;
    SDL_PushEvent(&e);
    if (up) {
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        e.key.repeat = 0;
        SDL_PushEvent(&e);
    }
}

void HostFrameTest::push_event(uint32_t type)
{
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

// Compares pictures, since the text itself cannot be read back: it keeps the current OSD image,
// pushes the expected text and looks for an identical result. The text stays pushed afterwards, so
// a second check compares against it. With no OSD image the answer is false.
bool HostFrameTest::osd_shows(const char* text)
{
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    if (!host_osd_image(&pixels, &w, &h))
        return false;
    // A copy, because pushing the text can change the pixels behind the pointer.
    std::vector<uint32_t> now(pixels, pixels + size_t(w) * size_t(h));
    host_osd_push(text, 1000);
    int w2 = 0, h2 = 0;
    host_osd_image(&pixels, &w2, &h2);
    // The sizes are compared first, which keeps std::equal from reading past the end of a smaller
    // second image.
    return w == w2 && h == h2 && std::equal(now.begin(), now.end(), pixels);
}

// These doubles answer through the hooks records, as the owners' functions would.
namespace {
// The initialiser runs for its side effects during static initialisation, so the records are
// filled before a test body starts; the bool merely gives it something to initialise.
[[maybe_unused]] const bool s_hooks_filled = [] {
    // The host frame calls the recorders through diagnostics' record, the devices below it
    // through the machine's hooks: both get the same doubles.
    g_machine_hooks.fntrace_is_game_started = fntrace_is_game_started;
    g_diag_entries.fntrace_is_game_started = fntrace_is_game_started;
    g_machine_hooks.starvation_watchdog_heartbeat = starvation_watchdog_heartbeat;
    g_machine_hooks.audio_trace_event = audio_trace_event;
    g_diag_entries.audio_trace_event = audio_trace_event;
    g_diag_entries.audio_trace_note_frame = audio_trace_note_frame;
    g_diag_entries.psx_crash_trace_set_exit_origin = psx_crash_trace_set_exit_origin;
    g_diag_entries.latency_ring_frame_begin = latency_ring_frame_begin;
    g_diag_entries.latency_ring_mark = latency_ring_mark;
    // The GPU side marks latency through its own record, and both routes append to the same
    // latency_marks, so their relative order is kept.
    g_gpu_host_hooks.latency_ring_mark = latency_ring_mark;
    g_diag_entries.latency_ring_restamp_input = latency_ring_restamp_input;
    // The screenshot hand-off is the frontend's own, as the program installs it.
    g_gpu_host_hooks.present_shot_take = present_shot_take;
    g_gpu_host_hooks.present_shot_pending = present_shot_pending;
    g_gpu_host_hooks.present_shot_done = present_shot_done;
    g_state_entries.savestate_request_save = state_doubles::savestate_request_save;
    g_state_entries.savestate_request_load = state_doubles::savestate_request_load;
    g_state_entries.savestate_slot_exists = state_doubles::savestate_slot_exists;
    g_state_entries.psx_savestate_menu_set_state = state_doubles::psx_savestate_menu_set_state;
    g_state_entries.psx_savestate_menu_note_slots_changed = state_doubles::psx_savestate_menu_note_slots_changed;
    g_state_entries.psx_rewind_toggle = state_doubles::psx_rewind_toggle;
    g_state_entries.psx_rewind_is_open = state_doubles::psx_rewind_is_open;
    g_state_entries.psx_rewind_note_frame = state_doubles::psx_rewind_note_frame;
    g_state_entries.psx_rewind_present_tick = state_doubles::psx_rewind_present_tick;
    g_state_entries.psx_rewind_nav_held = state_doubles::psx_rewind_nav_held;
    g_state_entries.psx_selfcheck_flush_load = state_doubles::psx_selfcheck_flush_load;
    g_state_entries.psx_selfcheck_replay_input = state_doubles::psx_selfcheck_replay_input;
    g_state_entries.psx_selfcheck_mash_override = state_doubles::psx_selfcheck_mash_override;
    g_state_entries.psx_selfcheck_finish_frame = state_doubles::psx_selfcheck_finish_frame;
    g_state_entries.psx_selfcheck_resim_active = state_doubles::psx_selfcheck_resim_active;
    g_state_entries.psx_selfcheck_input_locked = state_doubles::psx_selfcheck_input_locked;
    return true;
}();
} // namespace
