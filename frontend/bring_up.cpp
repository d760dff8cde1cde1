// Builds the console in a fixed order (devices read the option variables the layers
// settled; the CD-ROM model must exist before the disc checks) and opens the host side:
// SDL, audio, the window and the present path. The host frame is registered last, once
// everything it presents to exists.
#include <SDL.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <vector>

#include "frontend/bios_choice.h"
#include "frontend/boot_watch.h"
#include "frontend/disc_choice.h"
#include "frontend/frontend_hooks.h"
#include "frontend/frontend_seams.h"
#include "frontend/host_frame.h"
#include "frontend/netplay_frontend.h"
#include "frontend/present_cadence.h"
#include "netplay/psx_netplay.h"
#include "frontend/runtime_paths.h"
#include "frontend/startup.h"
#include "frontend/window_icon.h"
#include "runtime/config/game_options.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/disc_path.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/widescreen/ws_install.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/mdec.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/host_input/controller_map.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/sio/sio.h"
#include "runtime/sound_host/audio_pump.h"
#include "runtime/sound_host/host_audio_output.h"
#include "runtime/sound/spu.h"
#include "runtime/sound/spu_shadow.h"

namespace fs = std::filesystem;

namespace {

// std::atexit registrations cannot be taken back, and bring_up may run more than once in a
// process, so this flag keeps the hooks and the freeze heartbeat from being set up twice.
bool s_exit_hooks_registered = false;

// std::atexit accepts a plain function without arguments, hence this wrapper and the next one.
void exit_hook_memcards()
{
    memcard_flush_all();
}

void exit_hook_game_options()
{
    game_options_save_now();
}

const char* on_off(int v)
{
    return v ? "on" : "off";
}

// The environment's word for a switch, when it is set.
void env_switch(const char* name, int& value)
{
    // An unset variable leaves the value the earlier layers settled. A set one replaces it in
    // either direction, so the environment can turn a switch off as well as on.
    if (host_env_is_set(name))
        value = host_env_flag(name) ? 1 : 0;
}

// Turns the two players' configured device words into the records in g_players, which connect_pads
// and open_host_side read afterwards. The dead zone is copied as it is and may still be negative,
// meaning "not set"; open_host_side replaces that with a real value.
void set_up_player_records(const Startup& s)
{
    for (int p = 0; p < 2; ++p) {
        PlayerInput& player = g_players[p];
        std::string word = trim_copy(s.players[p].device);
        // The cast to unsigned char matters: std::tolower is undefined for a negative char, which
        // a non-ASCII byte in the device text can be.
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Cleared first, so a generic word leaves no controller id behind from an earlier set-up.
        player.guid[0] = '\0';
        if (word.empty() || word == "none") {
            player.kind = PLAYER_KIND_NONE;
        } else if (word == "keyboard") {
            player.kind = PLAYER_KIND_KEYBOARD;
        } else {
            player.kind = PLAYER_KIND_CONTROLLER;
            // A word outside the generic ones is taken as the id of one particular controller. It
            // is copied from the configured text rather than from the lower-cased word, so its
            // case is kept, and it is cut if longer than the field. "Auto" thus gives a controller
            // with an empty id.
            if (word != "auto" && word != "gamepad" && word != "controller")
                std::snprintf(player.guid, sizeof player.guid, "%s", trim_copy(s.players[p].device).c_str());
        }
        player.pad_mode = s.players[p].pad_mode;
        player.deadzone = s.players[p].deadzone;
    }
}

// Passes the player records on to the serial port's pads; set_up_player_records must have filled
// g_players before.
void connect_pads()
{
    for (int port = 0; port < 2; ++port) {
        const PlayerInput& player = g_players[port];
        // The first port counts as connected even without a device when developer input is
        // enabled, so that input has a pad to arrive on. The second port depends on its record
        // alone.
        bool connected = player.kind != PLAYER_KIND_NONE || (port == 0 && dev_any_input_enabled());
        sio_set_pad_connected(port, connected ? 1 : 0);
        int mode = effective_player_mode_for_sio(player, port);
        sio_set_pad_analog(port, mode == PAD_MODE_ANALOG ? 1 : 0, 128, 128, 128, 128);
        // Configuration capability is refused in digital mode only, so a mode that is neither
        // digital nor analog starts with analog off but can still be configured by the game.
        sio_set_pad_config_capable(port, mode != PAD_MODE_DIGITAL ? 1 : 0);
    }
}

// The message of a disc the drive could not mount.
std::string unmountable_disc_text(const fs::path& disc)
{
    std::string text = "The disc image was found and verified, but the CD-ROM drive could not mount it, so the game "
                       "would boot with an empty drive.\n\nSelected:\n" +
                       disc.string();
    DUREzavorV4::DiscPathResolution r = DUREzavorV4::resolve_disc_path(disc);
    // The mounted path is added only when it differs from the selection. fs::absolute makes a
    // relative selection comparable, so the same file is not listed twice.
    if (!r.mount_path.empty() && r.mount_path != fs::absolute(disc))
        text += "\nMounted as:\n" + r.mount_path.string();
    if (!r.message.empty())
        text += "\n\n" + r.message;
    text += "\n\nIf this is a .cue, check that every FILE line it names exists next to it; selecting the .bin "
            "directly also works.";
    return text;
}

// Needs a live OpenGL context, so it is called after the context came up. Artwork that cannot be
// loaded costs a log line and the run goes on without it.
void load_bezel()
{
    std::ifstream in(g_bezel_path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, channels = 0;
    // A missing or unreadable file yields no bytes and joins the decode-failure path below. The
    // last argument makes stb_image deliver four channels whatever the file holds; channels
    // receives the file's own count.
    stbi_uc* pixels = bytes.empty() ? nullptr
                                    : stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        psx_log_info("bezel artwork not loaded: %s", g_bezel_path.c_str());
        return;
    }
    // The pixels are freed a few lines below, so the renderer must be done with this pointer when
    // the call returns.
    gl_renderer_set_bezel(pixels, w, h);
    psx_log_info("bezel artwork %dx%d from %s", w, h, g_bezel_path.c_str());
    stbi_image_free(pixels);
}

// Steps 36-37: the window size for the display's usable area.
void window_size(int& width, int& height)
{
    // Display 0 is asked because no window exists yet to tell which display it will be on. The
    // rectangle starts zeroed, so a failed query passes zeros on.
    SDL_Rect usable{};
    bool have = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0;
    game_window_size(have, usable.w, usable.h, g_video_win_w, g_video_aspect_num, g_video_aspect_den, width, height);
}

} // namespace

// Settles the width first and derives the height from the aspect ratio. The display's measurements
// come in as arguments, so the result depends on nothing but the parameters.
void game_window_size(bool have_usable, int usable_w, int usable_h, int configured_w, int aspect_num, int aspect_den,
                      int& width, int& height)
{
    // Non-positive aspect parts become 4 and 3, which also keeps the divisions below from dividing
    // by zero.
    const int a = aspect_num > 0 ? aspect_num : 4;
    const int b = aspect_den > 0 ? aspect_den : 3;
    const int w = configured_w;
    if (!have_usable || usable_w <= 0) {
        // With no usable area known there is nothing to fit into: a configured width is raised to
        // at least 640, and an unset one becomes 1280.
        width = w > 0 ? std::max(640, w) : 1280;
    } else {
        width = w > 0 ? std::max(640, w) : std::max(640, usable_w);
        if (usable_h > 0) {
            // The usable width wins over the floor of 640: a configured 800 on a display with 600
            // usable pixels gives 600.
            width = std::min(width, usable_w);
            // When the height would not fit, the width is recomputed from the usable height. At
            // 4:3 on a usable 1920x1040 with no configured width, 1920 would need a height of
            // 1440, so the width becomes 1040 * 4 / 3 = 1386 and the height below 1039.
            if (b * width / a > usable_h)
                width = usable_h * a / b;
        }
        // With the usable height unknown, filling the whole width could give a window taller than
        // the screen, so an unset width falls back to 1280.
        if (w <= 0 && usable_h <= 0)
            width = 1280;
    }
    height = b * width / a;
}

namespace {

// Opens the host side for a run that is not headless. It relies on bring_up having filled the
// player records, chosen the renderer and settled the scale. Returns kContinue, or 1 after
// reporting what could not be opened.
int open_host_side(Startup& s)
{
    // 30. Hints.
    SDL_SetHint("SDL_RENDER_SCALE_QUALITY", g_video_aa ? "1" : "0");
    // The joystick hints come before SDL_InitSubSystem because SDL picks its controller drivers
    // when that subsystem starts. This one lets pads keep reporting while the window has no focus.
    SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    SDL_SetHint("SDL_JOYSTICK_HIDAPI", "1");
    SDL_SetHint("SDL_JOYSTICK_RAWINPUT", "0");
    // Override priority makes this value win even over an environment variable of the same name,
    // which would beat a plain SDL_SetHint.
    SDL_SetHintWithPriority("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1", SDL_HINT_OVERRIDE);
    SDL_SetHint("SDL_JOYSTICK_HIDAPI_XBOX", "1");
    // 31. SDL, unless the launcher left it up.
    const Uint32 wanted = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
    // Both subsystems must be up to skip this; if just one is, SDL counts the extra start of the
    // other. The DPI hints sit inside because SDL reads them when video starts.
    if (SDL_WasInit(wanted) != wanted) {
        SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
        SDL_SetHint("SDL_WINDOWS_DPI_SCALING", "0");
        if (SDL_InitSubSystem(wanted) != 0) {
            std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
            return 1;
        }
    }
    if (!sdl_video_has_display()) {
        report_no_display();
        return 1;
    }
    // 32-33. Input configuration and the dead zones.
    load_input_config(s.argv0.c_str());
    // A negative setting means none was given and takes 3277, about a tenth of the axis range of
    // 32767.
    controller_deadzone = s.global_deadzone < 0 ? 3277 : std::clamp(s.global_deadzone, 0, 32767);
    for (PlayerInput& player : g_players)
        player.deadzone = player.deadzone < 0 ? controller_deadzone : std::clamp(player.deadzone, 0, 32767);
    // Must follow the loop, because the second player's unset dead zone falls back to the global
    // value, not to the first player's. With no global setting, 8000 for the first player and -1
    // for the second, the players get 8000 and 3277 and the global variable ends at 8000.
    controller_deadzone = g_players[0].deadzone;
    refresh_player_devices();
    seam_audio_trace_init();
    // 34. Audio; a failure leaves the run silent.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        sdl_audio_open_output();
    } else {
        // Without an audio subsystem no output is opened, but the pump is still registered and run
        // once, as the headless branch of bring_up does.
        psx_set_midframe_audio_pump(sdl_audio_pump_midframe);
        sdl_audio_pump_midframe();
    }
    // 35-37. The window.
    const bool gl = g_video_renderer == 1;
    if (gl) {
        // These attributes must be set before SDL_CreateWindow, since the window's pixel format is
        // chosen from them. They ask for a 3.3 core context with a stencil buffer of 8 bits.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    }
    int width = 0, height = 0;
    window_size(width, height);
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (gl)
        flags |= SDL_WINDOW_OPENGL;
    // 2 is exclusive full screen, which may change the display mode; 1 is a borderless window at
    // the desktop's resolution; other values leave a normal window.
    if (g_fullscreen == 2)
        flags |= SDL_WINDOW_FULLSCREEN;
    else if (g_fullscreen == 1)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl_window = SDL_CreateWindow(s.window_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (sdl_window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return 1;
    }
    // 38.
    psx_apply_window_icon(sdl_window, s.argv0.c_str());
    // A width the user set explicitly is kept; otherwise a windowed run starts maximized.
    if (g_fullscreen == 0 && !g_video_win_w_explicit)
        SDL_MaximizeWindow(sdl_window);
    refresh_host_display_cadence(1, 1);
    // 39. The OpenGL context, or the software back end.
    if (gl) {
        gl_renderer_set_swap_interval(present_effective_swap_interval());
        g_gl_active = gl_renderer_init_context(sdl_window) != 0;
        if (g_gl_active && !g_bezel_path.empty())
            load_bezel();
        // A failed context does not end the run. The software back end takes over in the same
        // window, and the steps below test g_gl_active rather than gl, so they build SDL's
        // renderer and texture instead.
        if (!g_gl_active) {
            gr_set_backend(GR_KIND_SOFTWARE);
            gl_renderer_set_cpu_auth_dual(0);
            g_gl_fbo_present = 0;
        }
        // Read back because the back end may just have changed from OpenGL to software. A netplay
        // session keeps the scale settled earlier.
        if (!s.netplay.enabled)
            g_video_scale = gr_scale();
        // The picture rate interpolation starts from: a period of 20 ms gives 50 frames a second.
        // bring_up has already stored the PAL period where it applies; a period that is not
        // positive falls back to 59.94 instead of dividing by it.
        double source = g_frame_period_ms > 0.0 ? 1000.0 / g_frame_period_ms : 59.94;
        gl_renderer_set_interpolation(g_frame_interpolation != 0, g_host_refresh_hz, g_frame_interpolation_fps, source,
                                      g_frame_interpolation_blend);
    }
    if (s.netplay.enabled)
        netplay_after_window();
    // 40.
    seam_latency_ring_set_backend(g_gl_active ? "opengl" : "software");
    seam_latency_ring_set_present_mode(present_effective_swap_interval());
    // Clamped once more because this factor, squared, sizes the staging buffer and also sets the
    // texture's dimensions.
    const int f = std::clamp(g_video_scale, 1, 4);
    // 41. The software present path: SDL's renderer, with vertical sync when asked, then
    // without, then without acceleration as the last resort.
    if (!g_gl_active) {
        sdl_renderer = create_present_renderer(sdl_window, present_effective_swap_interval() != 0);
        if (sdl_renderer == nullptr) {
            std::fprintf(stderr, "SDL_CreateRenderer failed: %s\n", SDL_GetError());
            return 1;
        }
        // A session renders at scale 1.
        const int lf = netplay_sw_present_native_scale() ? 1 : f;
        // Multiplying before dividing keeps the integer result close: 16:9 at factor 2 gives 16 *
        // 2 * 480 / 9 = 1706 by 960. SDL then scales this logical picture to the window and keeps
        // its proportions.
        g_logical_w = g_video_aspect_num * lf * 480 / g_video_aspect_den;
        SDL_RenderSetLogicalSize(sdl_renderer, g_logical_w, lf * 480);
    }
    // 42. The staging buffer, sized once for the largest picture at this scale.
    sdl_pixel_buf = new (std::nothrow) uint32_t[size_t(f) * size_t(f) * 640u * 576u];
    if (sdl_pixel_buf == nullptr) {
        std::fprintf(stderr, "failed to allocate %dx staging buffer\n", f);
        return 1;
    }
    // The capacity is kept in pixels, not bytes.
    sdl_pixel_buf_pixels = size_t(f) * size_t(f) * 640u * 576u;
    if (!g_gl_active) {
        // Has the same dimensions as the staging buffer at this factor, with one 32-bit word a
        // pixel in both.
        sdl_texture =
            SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, f * 640, f * 576);
        if (sdl_texture == nullptr) {
            std::fprintf(stderr, "SDL_CreateTexture failed: %s\n", SDL_GetError());
            return 1;
        }
        SDL_SetTextureScaleMode(sdl_texture, g_video_aa ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    // 43. The present cadence.
    present_cadence_report();
    return kContinue;
}

} // namespace

// Returns kContinue when the machine is ready to run, otherwise the status to end with. An empty
// disc path is allowed and leaves the drive empty; a disc that was named but cannot be mounted
// ends the start-up.
int bring_up(Startup& s, const fs::path& bios, const fs::path& disc)
{
    const std::string bios_text = bios.string();
    // 1-2.
    psx_log_line(false, kLogRuntimePrefix, "loading BIOS from %s%s", bios_text.c_str(), "");
    // (Start-up filled them already; a bring-up of its own, as the tests run it, fills them too.)
    frontend_install_hooks();
    guest_code_install_hooks();
    widescreen_install_hooks();
    // These counters and flags are globals that outlive a machine. Clearing them here keeps a
    // second bring-up in the same process from starting with the cycle counts, call depths or
    // pending present of the first.
    psx_cycles_reset_for_boot();
    seam_starvation_ring_reset();
    host_frame_reset_statics();
    present_cadence_reset();
    sdl_audio_fadein_left = 0;
    psx_vblank_clear_deferred_present();
    psx_netplay_cold_reset();
    s_frame_count = 0;
    g_debug_current_func_addr = 0;
    g_debug_last_store_pc = 0;
    g_call_unit_depth = 0;
    g_psx_dispatch_depth = 0;

    // 3-4. The BIOS.
    if (!validate_bios_for_launch(bios)) {
        psx_log_error("BIOS activate failed for %s%s", bios_text.c_str(), "");
        return 1;
    }
    // Comes after validate_bios_for_launch, which has activated the backend whose translated code
    // belongs to this image.
    memory_init(bios_text.c_str());

    // 5. The renderer. A headless run has no GL context: it draws in software.
    if (g_video_renderer == 2) {
        psx_log_info("Vulkan renderer is not available in this build (PSX_ENABLE_VULKAN=OFF); using OpenGL instead.");
        g_video_renderer = 1;
    }
    // Tested after the Vulkan case, so a headless run ends up in software whichever renderer was
    // asked for.
    if (g_headless)
        g_video_renderer = 0;
    // Cleared before the netplay branch, so a run without a session does not inherit the choices
    // of an earlier one.
    s_netplay_gl_present = 0;
    s_netplay_sim_native_scale = 0;
    gl_renderer_set_cpu_auth_dual(0);
    if (s.netplay.enabled) {
        netplay_choose_renderer();
    } else {
        gr_set_backend(g_video_renderer == 1 ? GR_KIND_OPENGL : GR_KIND_SOFTWARE);
        psx_log_info("renderer backend requested: %s", g_video_renderer == 1 ? "opengl" : "software");
    }

    // 6-9. The GPU, the scale, the precision switches.
    gpu_init();
    g_video_scale = std::clamp(g_video_scale, 1, 4);
    if (s.netplay.enabled) {
        netplay_apply_scale();
    } else {
        gr_set_scale(g_video_scale);
        // The back end may settle on another scale than the one asked for; the messages and buffer
        // sizes further down use what it reports.
        g_video_scale = gr_scale();
    }
    gr_set_texture_filter(g_video_texfilter);
    // The environment is applied before the setters below, which hand the final values to the
    // geometry, texture and PGXP code.
    env_switch("PSX_GEOMETRY_CORRECTION", g_video_geometry_correction);
    env_switch("PSX_PERSPECTIVE_TEXTURING", g_video_perspective_texturing);
    env_switch("PSX_PGXP_CPU_MODE", g_video_pgxp_cpu_mode);
    gte_geometry_correction_set(g_video_geometry_correction);
    gpu_texture_correction_set(g_video_perspective_texturing);
    pgxp_set_cpu_mode(g_video_pgxp_cpu_mode);
    pgxp_set_tolerance(float(g_video_pgxp_tolerance));
    env_switch("PSX_SCANLINES", g_video_scanlines);
    if (const char* v = host_env_text("PSX_SCANLINE_STRENGTH")) {
        char* end = nullptr;
        double strength = std::strtod(v, &end);
        // When no number was read, end still equals v. Text without a leading number, "1.5" and
        // "nan" leave the configured strength alone, while "0.5x" counts as 0.5.
        if (end != v && strength >= 0.0 && strength <= 1.0)
            g_video_scanline_strength = strength;
    }
    gl_renderer_set_scanlines(g_video_scanlines, float(g_video_scanline_strength));
    // 10-14. What the picture will look like.
    if (g_video_geometry_correction || g_video_perspective_texturing)
        psx_log_info("geometry correction %s, perspective texturing %s%s", on_off(g_video_geometry_correction),
                     on_off(g_video_perspective_texturing),
                     g_video_geometry_correction && g_video_scale < 2
                         ? " (needs [video] supersampling >= 2 to be visible)"
                         : "");
    gl_renderer_set_display_aspect(g_video_aspect_num, g_video_aspect_den);
    // Compares the ratio with 4:3 by cross-multiplying, without rounding: 16:9 gives 48 against 36
    // and is wide, 8:6 gives 24 against 24 and is not. Widescreen starts disengaged, so the BIOS
    // screens run without it.
    if (g_video_aspect_num * 3 != g_video_aspect_den * 4) {
        g_ws_engaged = false;
        psx_log_info("widescreen %d:%d (%s%s%s; engages at game entry)", g_video_aspect_num, g_video_aspect_den,
                     g_ws_native_wide ? "native-wide, present 1:1" : "GTE X-squash + stretched present",
                     g_ws_anchor_addr != 0 ? " + sprite tags" : "", g_ws_hud_sprt ? " + HUD squash" : "");
    }
    gpu_set_screen_kind(u32(g_video_screen));
    if (g_video_scale >= 2 || g_video_texfilter)
        psx_log_info("supersampling %dx (antialiasing %s, texture filter %s)", g_video_scale, on_off(g_video_aa),
                     g_video_texfilter ? "bilinear" : "nearest");
    if (g_video_screen != 0)
        psx_log_info("screen-colour model %s",
                     g_video_screen == 1 ? "crt" : g_video_screen == 2 ? "composite" : "trinitron");

    // 15-18. The devices, the players and their pads, the SPU.
    dma_init();
    mdec_init();
    timers_init();
    interrupts_init();
    sio_init();
    psx_event_step_conservative_env_init();
    // The records must be filled before connect_pads reads them, and both follow sio_init, which
    // sets up the port the pads are connected to.
    set_up_player_records(s);
    connect_pads();
    spu_shadow_set_enabled(g_audio_spu_hq);
    if (g_audio_spu_hq)
        psx_log_info("SPU float-shadow enabled (verified-enhancement)");
    spu_init();

    // 19-20. The drive and the disc in it.
    const std::string disc_text = disc.string();
    cdrom_init(disc.empty() ? nullptr : disc_text.c_str());
    s.mounted_disc = disc;
    // Whether the mount worked is asked of the drive afterwards, as the result of cdrom_init is
    // not used. Going on would boot the BIOS with an empty drive although a disc was chosen.
    if (!disc.empty() && !cdrom_has_disc()) {
        launcher_warning("Disc Could Not Be Mounted", unmountable_disc_text(disc).c_str());
        return 1;
    }
    // Which disc the run plays, whichever way it was chosen.
    if (!disc.empty())
        psx_log_info("disc in the drive: %s", disc_text.c_str());
    // 21. Warm CD routes.
    for (const auto& route : s.game.runtime.warm_cd_routes) {
        cdrom_register_warm_route(route.arm_lba, route.lbas.data(), u32(route.lbas.size()),
                                  route.instant_max_per_frame);
        psx_log_info("warm CD route armed at LBA %d (%zu entries, %d sectors/frame)", route.arm_lba,
                     route.lbas.size(), route.instant_max_per_frame);
    }
    // 22. The disc's identity: a PAL disc runs at 50 frames a second.
    if (!disc.empty()) {
        DUREzavorV4::DiscIdentity id = DUREzavorV4::identify_disc(
            disc, expected_serial_for_disc(disc, s.game.id), s.game.disc_crc, s.game.has_disc_crc, false, nullptr);
        // The three values change together, so guest timing and host pacing agree. This must
        // precede open_host_side, which derives the interpolation rate from the period. Discs of
        // other regions leave the values as they were.
        if (id.region == "PAL") {
            g_guest_frame_period_ms = kPalFramePeriodMs;
            g_frame_period_ms = kPalFramePeriodMs;
            vblank_cycles = kPalVblankCycles;
        }
        if (!id.serial.empty())
            psx_log_info("disc region %s (serial %s)", id.region.c_str(), id.serial.c_str());
    }
    // 23-25. The text guard, the mods' disc patches, the disc speed.
    if (s.has_game)
        arm_text_image_guard(s.game.exe_path, s.game.load_address, disc);
    // Arming notes how many BIOS calls are already recorded and skips those, so it has to happen
    // before the BIOS starts running. With no disc the watch stays off.
    boot_watch_arm(disc);
    seam_mods_enable_disc_patches();
    const std::string& speed = s.game.runtime.disc_speed;
    // 0 stands for instant loading; an empty or unknown word gives 1, the normal speed.
    int divisor = speed == "instant" ? 0 : speed == "4x" ? 4 : speed == "2x" ? 2 : 1;
    // A negative value means no mod asked for a speed. Zero is a real request for instant loading,
    // which is why it is accepted here while the budget below must be above zero.
    if (g_mod_disc_speed_divisor >= 0)
        divisor = g_mod_disc_speed_divisor;
    cdrom_set_game_speed(divisor);
    // A mod's budget wins over the game's own; when neither is positive the drive keeps the rate
    // it has.
    if (g_mod_instant_budget > 0)
        cdrom_set_instant_rate(g_mod_instant_budget);
    else if (s.game.runtime.instant_max_per_frame > 0)
        cdrom_set_instant_rate(int(s.game.runtime.instant_max_per_frame));
    if (divisor != 1)
        psx_log_info("disc speed divisor=%d (applied post-BIOS, instant budget %d/frame)", divisor,
                     cdrom_get_instant_rate());

    // 26-28. Memory cards, the exit hooks, the freeze heartbeat, the game's trace range.
    const std::string card1 = s.card_path[0].string();
    const std::string card2 = s.card_path[1].string();
    // This structure holds bare pointers into card1 and card2, so those strings must live until
    // memcard_init_slots has been called. An empty path is passed as null rather than as empty
    // text.
    MemcardConfig cards{};
    cards.card[0] = {card1.empty() ? nullptr : card1.c_str(), s.card_enabled[0] ? 1 : 0};
    cards.card[1] = {card2.empty() ? nullptr : card2.c_str(), s.card_enabled[1] ? 1 : 0};
    memcard_init_slots(s.memcard_dir.string().c_str(), &cards);
    // Exit handlers run in reverse order of registration, so the game options are saved before the
    // memory cards are flushed.
    if (!s_exit_hooks_registered) {
        s_exit_hooks_registered = true;
        std::atexit(exit_hook_memcards);
        std::atexit(exit_hook_game_options);
        seam_freeze_heartbeat_start("psx-runtime");
    }
    if (s.game.entry_pc != 0)
        seam_fntrace_set_game_range(s.game.entry_pc);

    // 29. Headless: no SDL, window, audio device or renderer.
    if (g_headless) {
        // The audio pump still runs without a device, so the sound side is driven in a headless
        // run too.
        seam_audio_trace_init();
        psx_set_midframe_audio_pump(sdl_audio_pump_midframe);
        sdl_audio_pump_midframe();
        psx_log_info("headless frontend enabled");
    } else {
        int rc = open_host_side(s);
        // Returning here leaves the vertical-blank hook below uninstalled, so no host frame tries
        // to present to a window or renderer that failed to open.
        if (rc != kContinue)
            return rc;
        // What no message box could show is drawn in the game window now.
        runtime_show_unshown_messages();
    }
    // 44. From now on every guest vertical blank runs the host frame.
    psx_set_vblank_present(sdl_vblank_present);
    return kContinue;
}
