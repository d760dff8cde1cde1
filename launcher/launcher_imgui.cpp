// The launcher's user-interface back end: Dear ImGui over the platform layer's window, the
// launcher's images and fonts, and the frame loop that routes events, polls controllers,
// draws one frame and presents it until the model holds a result, the window is closed or
// the program is asked to end (Ctrl+C, SIGTERM: as a closed window). Also the window that the
// launcher's C entry opens when the host registered none.
#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/launcher_capture.h"
#include "launcher/launcher_debug.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_gl.h"
#include "launcher/launcher_imgui_compat.h"
#include "launcher/launcher_ng_capi.h"
#include "launcher/launcher_screens.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_exit_request.h"

LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark, g_cart[5];
LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none, g_memcard;
// Refilled by the poll in every drawn frame; the first g_pad_count entries count. The last poll's
// contents outlive the loop, because launch preparation reads them after input has been shut down.
LauncherPadInfo g_pads[8];
int g_pad_count = 0;

namespace {

// Set by the first controller button press outside a capture: gamepad navigation is on.
bool s_pad_nav_armed = false;

// A second event type that route() treats exactly like SDL_QUIT.
constexpr Uint32 kQuitEventType = 0x7FFFFFF0;
const char* const kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                   "cart_green.tga"};
// Glyph ranges of the fonts. Characters above U+FFFF do not fit the 16-bit characters of
// the Dear ImGui build, so the emoji font's ranges are left out.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
// Pairs of first and last character, both included, ended by a zero. Dear ImGui keeps the pointer
// until the atlas is built, so a range table must not be a local that dies earlier.
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0, 0x25FF,
                                 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};

// The most recent pointer position from a motion event this frame: the event, not the
// system's pointer, is where the user (or a script) put the mouse.
bool s_motion_seen = false;
ImVec2 s_motion_pos;

// Turns an asset name into a full path: backslashes become slashes, an absolute path is returned
// as it is, and anything else is put under the program's own directory. With the base "/opt/app/",
// "assets\img\a.tga" becomes "/opt/app/assets/img/a.tga".
std::string asset_path(const char* path)
{
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // OR with 0x20 lowers an ASCII letter, so "C:/x" and "c:/x" both pass as drive paths. "C:x"
    // has no slash after the colon and is treated as relative.
    if (!p.empty() && (p[0] == '/' || (p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') &&
                                      p[1] == ':' && (p[2] == '/' || p[2] == '\\'))))
        return p;
    std::string dir;
    // SDL hands over ownership of the string, hence the SDL_free. When it returns null, dir stays
    // empty and the path is resolved against the working directory.
    if (char* base = SDL_GetBasePath()) {
        dir = base;
        SDL_free(base);
    }
    for (char& c : dir)
        if (c == '\\')
            c = '/';
    if (!dir.empty() && !p.empty() && dir.back() != '/')
        dir += '/';
    return dir + p;
}

std::string img(const char* name)
{
    return asset_path((std::string("assets/img/") + (name ? name : "")).c_str());
}

bool file_opens(const std::string& path)
{
    return !path.empty() && lm_file_opens(path.c_str());
}

// A 32-bit TGA keeps its alpha; anything else is keyed on its top-left colour.
void load_pad_texture(const std::string& path)
{
    unsigned char header[18] = {};
    bool alpha = false;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // Byte 16 of the 18-byte TGA header is the number of bits per pixel. A file that can't be
        // opened or is shorter than the header counts as having no alpha and goes to the
        // colour-key loader.
        alpha = std::fread(header, 1, sizeof header, f) == sizeof header && header[16] == 32;
        std::fclose(f);
    }
    if (alpha)
        launcher_texture_load(&g_pad, path.c_str());
    else
        launcher_texture_load_colorkey(&g_pad, path.c_str(), 24);
}

void load_textures(const LauncherModel* m)
{
    const LauncherSystemProfile* prof = m->profile;
    // The game-information record names no box art of its own: the asset is used.
    launcher_texture_load(&g_boxart, img("boxart.tga").c_str());
    load_pad_texture(img(prof && !lm_empty(prof->pad_image) ? prof->pad_image : "pad.tga"));
    if (prof && !lm_empty(prof->pad_image_analog))
        launcher_texture_load(&g_pad_analog, img(prof->pad_image_analog).c_str());
    if (prof && !lm_empty(prof->pad_image_digital))
        launcher_texture_load(&g_pad_digital, img(prof->pad_image_digital).c_str());
    // Null and empty differ here: a null brand_image selects the default mark, while an empty
    // string means that no brand image is loaded.
    const char* brand = prof && prof->brand_image ? prof->brand_image : "brand_mark.tga";
    if (*brand)
        launcher_texture_load(&g_brand, img(brand).c_str());
    // The five cartridge pictures cost loading time and texture memory, so they are read just for
    // a game that reports at least one tpak.
    if (m->info.tpak_count > 0)
        for (int i = 0; i < 5; ++i)
            launcher_texture_load(&g_cart[i], img(kCartFiles[i]).c_str());
    launcher_texture_load(&g_verdict_ok, img("verdict_ok.tga").c_str());
    launcher_texture_load(&g_verdict_warn, img("verdict_warn.tga").c_str());
    launcher_texture_load(&g_verdict_bad, img("verdict_bad.tga").c_str());
    launcher_texture_load(&g_verdict_none, img("verdict_none.tga").c_str());
    launcher_texture_load(&g_memcard, img("memcard.tga").c_str());
}

// Also passes textures that load_textures() may have skipped or, like g_wordmark, does not load at
// all, so launcher_texture_free() has to accept a texture that was never filled.
void free_textures()
{
    for (LauncherTexture* t : {&g_boxart, &g_pad, &g_pad_analog, &g_pad_digital, &g_brand, &g_verdict_ok,
                               &g_verdict_warn, &g_verdict_bad, &g_verdict_none, &g_memcard, &g_wordmark})
        launcher_texture_free(t);
    for (LauncherTexture& t : g_cart)
        launcher_texture_free(&t);
}

// Holds paths rather than loaded fonts, because apply_scale() reads the files again whenever the
// scale changes.
struct Fonts {
    std::string main, japanese, symbols, emoji;
};

// Rebuilds the font atlas and the whole style from the theme's current sizes and colours. It must
// run outside a frame, since Dear ImGui locks the atlas between NewFrame and the end of the frame.
void apply_scale(const LauncherTheme* th, float /*scale*/, const Fonts& fonts)
{
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontConfig cfg;
    cfg.OversampleH = cfg.OversampleV = 2;
    ImFont* main = nullptr;
    // The file is tested first because Dear ImGui asserts on a font file it can't read, instead of
    // just returning null.
    if (file_opens(fonts.main))
        main = io.Fonts->AddFontFromFileTTF(fonts.main.c_str(), th->font_size, &cfg, kRanges);
    // A base font has to exist before the loop below: merge mode adds glyphs to the font added
    // last and asserts when there is none.
    if (!main) {
        ImFontConfig def;
        def.SizePixels = th->font_size;
        io.Fonts->AddFontDefault(&def);
    }
    struct Merge {
        const std::string* path;
        const ImWchar* ranges;
        bool snap;
    } merges[] = {{&fonts.japanese, io.Fonts->GetGlyphRangesJapanese(), false},
                  {&fonts.symbols, kSymbolRanges, true}};
    // Order matters, since a merged font does not replace glyphs already present. U+2026 lies in
    // both kRanges and kSymbolRanges, so it comes from the main font if that has it, and from a
    // later font otherwise. A missing file just leaves its glyphs out.
    for (const Merge& mg : merges) {
        if (!file_opens(*mg.path))
            continue;
        ImFontConfig merge;
        merge.MergeMode = true;
        merge.OversampleH = merge.OversampleV = 2;
        merge.PixelSnapH = mg.snap;
        io.Fonts->AddFontFromFileTTF(mg.path->c_str(), th->font_size, &merge, mg.ranges);
    }
    io.Fonts->Build();
    // Build() renews the pixels in memory only. The texture on the GPU still holds the old atlas
    // and would not match the new glyph coordinates, so it is replaced too.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();

    // Starts from a fresh style, so nothing from the previous scale is carried over, and becomes
    // the active one in a single assignment at the end.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = style.ChildRounding = th->radius_l;
    style.WindowPadding = ImVec2(th->space_l, th->space_l);
    style.FrameRounding = style.GrabRounding = th->radius_s;
    style.FramePadding = ImVec2(th->space_m, th->space_s);
    style.ItemSpacing = ImVec2(th->space_m, th->space_s);
    style.ChildBorderSize = style.FrameBorderSize = 1;
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = col(th->bg);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = col(th->panel);
    c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = col(th->frame);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] =
        c[ImGuiCol_HeaderHovered] = c[ImGuiCol_ScrollbarGrabHovered] = col(th->hover);
    c[ImGuiCol_Border] = c[ImGuiCol_Separator] = c[ImGuiCol_ScrollbarGrab] = col(th->border);
    c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = col(th->accent);
    c[ImGuiCol_Text] = col(th->text);
    c[ImGuiCol_TextDisabled] = col(th->text_dim);
    c[launcher_compat::kColNavCursor] = col(th->focus);
    ImGui::GetStyle() = style;
}

// Accepts the raw joystick event as well as the mapped one, so a pad without an SDL controller
// mapping can arm navigation too.
bool is_pad_button_down(const SDL_Event& e)
{
    return e.type == SDL_JOYBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONDOWN;
}

// While this holds, input belongs to the binding being recorded: route() keeps events from Dear
// ImGui and the frame loop turns gamepad navigation off.
bool any_capture(const LauncherModel* m)
{
    return m->capture_active || m->hotkey_capture || m->camera_capture;
}

// Takes one event through the launcher in a fixed order. Quit requests and the pointer position
// are noted first, so the window can still be closed during a capture; then the capture code gets
// the event, and what is left goes to Dear ImGui.
void route(LauncherPlatform* p, LauncherModel* m, const SDL_Event& e)
{
    if (e.type == SDL_QUIT || e.type == kQuitEventType)
        p->quit = true;
    if (e.type == SDL_MOUSEMOTION) {
        s_motion_seen = true;
        s_motion_pos = ImVec2(float(e.motion.x), float(e.motion.y));
    }
    if (launcher_capture_route_event(m, &e))
        return;
    // Events the capture did not take are withheld as well. Otherwise a key or button pressed
    // while binding could also move the focus or press a widget, and a pad button would arm
    // navigation.
    if (any_capture(m))
        return;
    if (is_pad_button_down(e))
        s_pad_nav_armed = true;
    ImGui_ImplSDL2_ProcessEvent(&e);
}

} // namespace

const char* launcher_backend_name()
{
    return "Dear ImGui";
}

// Needs an open window with its GL context in p. The theme must outlive the call, as g_th points
// at it until teardown. Returns the model's launch result, which is no longer LAUNCH_RUNNING when
// the loop ended through a quit.
int launcher_backend_run(LauncherPlatform* p, LauncherModel* m, const LauncherTheme* th)
{
    launcher_boot_timing_mark("tvx:backend_run:begin");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Keeps Dear ImGui from reading or writing its settings file in the working directory.
    io.IniFilename = nullptr;
    // REZ_NAV_ALWAYS=1 (scripted runs and their screenshots): the focused item keeps its
    // navigation frame whatever the mouse does.
    const char* nav_always_env = SDL_getenv("REZ_NAV_ALWAYS");
    const bool nav_always = nav_always_env && nav_always_env[0] == '1';
    s_pad_nav_armed = false;
    g_th = th;
    ImGui_ImplSDL2_InitForOpenGL(p->window, p->gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");
    launcher_boot_timing_mark("tvx:imgui_gl_ready");
    load_textures(m);
    launcher_boot_timing_mark("tvx:textures_loaded");
    Fonts fonts{asset_path("assets/fonts/LatoLatin-Regular.ttf"), asset_path("assets/fonts/NotoSansJP-Subset.ttf"),
                asset_path("assets/fonts/NotoSansSymbols2-Regular.ttf"),
                asset_path("assets/fonts/OpenMoji-black-glyf.ttf")};
    launcher_debug_init();
    const char* smoke = SDL_getenv("REZ_SMOKE_FRAMES");
    // Unset, zero or non-numeric text means no limit. With 3, the counter reaches 4 at the start
    // of the fourth pass, so three frames are drawn and the launcher then ends as closed.
    const int frame_limit = smoke ? SDL_atoi(smoke) : 0;
    const char* force = SDL_getenv("REZ_FORCE_SCALE");
    // "1.5" turns this on; "1" or text that is not a number leaves it off. The value is used here
    // as a switch: the factor applied below is p->scale.
    const bool force_scale = force && *force && SDL_atof(force) > 1.0;

    // Negative, so that it differs from any real scale and the first pass builds the fonts before
    // the first frame.
    float built_scale = -1;
    bool first_swap = true;
    int frames = 0;
    while (m->launch_result == LAUNCH_RUNNING && !p->quit) {
        if (frame_limit > 0 && ++frames > frame_limit) {
            m->launch_result = LAUNCH_CLOSED;
            break;
        }
        s_motion_seen = false;
        SDL_Event e;
        // Sleeps until an event arrives or about 16 ms pass, so an idle screen still redraws for
        // job progress and controller polling. The inner loop then empties the queue, so a burst
        // of events does not trail behind by a frame each.
        if (SDL_WaitEventTimeout(&e, 16)) {
            route(p, m, e);
            while (SDL_PollEvent(&e))
                route(p, m, e);
        }
        // Ctrl+C or SIGTERM: the launcher ends as when its window is closed.
        if (host_exit_requested()) {
            p->quit = true;
            break;
        }
        launcher_platform_refresh_metrics(p);
        if (p->scale != built_scale) {
            const bool first = built_scale < 0;
            apply_scale(th, p->scale, fonts);
            built_scale = p->scale;
            if (first)
                launcher_boot_timing_mark("tvx:fonts_built");
        }
        // The two calls that follow work on this poll's result, so the order has to stay.
        g_pad_count = launcher_input_poll(g_pads, 8, m->info.gyro_offered);
        launcher_binds_sync_psx_pad_sources(m, g_pads, g_pad_count);
        launcher_capture_dpad_poll(m, g_pads, g_pad_count);

        ImGui_ImplOpenGL3_NewFrame();
        // Decided anew every frame and ahead of ImGui_ImplSDL2_NewFrame(), which reads this flag
        // to choose whether to feed the pad's buttons to navigation.
        if (!any_capture(m) && s_pad_nav_armed)
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        ImGui_ImplSDL2_NewFrame();
        // The SDL back end has just written the system pointer's position into io, so the override
        // must come after it and before ImGui::NewFrame(), which consumes the value. The forced
        // display size below follows the same rule.
        if (s_motion_seen)
            io.MousePos = s_motion_pos;
        if (force_scale) {
            io.DisplaySize = ImVec2(float(p->window_width), float(p->window_height));
            io.DisplayFramebufferScale = ImVec2(p->scale, p->scale);
        }
        ImGui::NewFrame();
        if (nav_always)
            launcher_compat::ShowNavCursorThisFrame();
        draw_ui(m, th, float(p->window_width));
        ImGui::Render();
        // Without a loaded table the clear is skipped and the interface is still drawn, since Dear
        // ImGui's renderer does not depend on it.
        if (const launcher_gl::Table* gl = launcher_gl::gl()) {
            gl->Viewport(0, 0, p->drawable_width, p->drawable_height);
            gl->ClearColor(th->bg[0], th->bg[1], th->bg[2], th->bg[3]);
            gl->Clear(launcher_gl::kColorBufferBit);
        }
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Sits between drawing and presenting because the back buffer holds the finished frame
        // just here; after the swap its contents are undefined.
        launcher_debug_step(p, m);
        launcher_platform_present(p);
        if (first_swap) {
            first_swap = false;
            launcher_boot_timing_mark("tvx:first_swap");
        }
    }

    // Teardown runs against the order of setup: textures go while the GL context is still there,
    // and the Dear ImGui context goes last because both back ends keep their state in it.
    launcher_input_shutdown();
    free_textures();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    g_th = nullptr;
    // A result chosen before the quit request stands: closing counts as LAUNCH_CLOSED only if the
    // model was still running. Play and relaunch hand the last polled pads to the launch
    // preparation.
    if (p->quit && m->launch_result == LAUNCH_RUNNING)
        m->launch_result = LAUNCH_CLOSED;
    else if (m->launch_result == LAUNCH_PLAY || m->launch_result == LAUNCH_RELAUNCH)
        launcher_binds_prepare_psx_launch(m, g_pads, g_pad_count);
    return m->launch_result;
}

// ---- The window the C entry opens -------------------------------------------------------

namespace {

// The single window behind the four functions below, so one can be open at a time and sdl_open()
// has to succeed before sdl_run().
LauncherPlatform s_platform;

bool sdl_open(const char* title, int w, int h)
{
    return launcher_platform_open(&s_platform, title, w, h);
}

void sdl_icon(const char* path)
{
    launcher_platform_set_icon(&s_platform, path);
}

int sdl_run(LauncherModel* m, const LauncherTheme* th)
{
    return launcher_backend_run(&s_platform, m, th);
}

void sdl_close()
{
    launcher_platform_close(&s_platform);
}

// Filled by position, so the functions must keep the order of the fields in LauncherWindowBackend.
const LauncherWindowBackend kSdlWindow = {sdl_open, sdl_icon, sdl_run, sdl_close};

} // namespace

const LauncherWindowBackend* launcher_sdl_window_backend()
{
    return &kSdlWindow;
}
