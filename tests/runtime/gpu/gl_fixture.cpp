#include "tests/runtime/gpu/gl_fixture.h"

#include <SDL.h>

#include <cstdio>

#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "tests/runtime/gpu/render_doubles.h"
#include "runtime/gpu/ws_hooks.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"

namespace gl_doubles {
GpuDisplayInfo display{};
int depth24 = 0;
int span_resets = 0;
int netplay = 0;
Overlay osd_text, osd_volume, rewind, savestate_menu;
float rewind_slide = 0.0f;
int osd_needs_present = 0;
int osd_present_done = 0;
int vsync_owns_cadence = 0;
std::string shot_path;
std::vector<int> shot_results;
std::vector<int> latency_marks;
int gate_snapshots = 0;
int flat_backdrop = 0;
int tagged = 0;
std::function<void(int)> on_latency;

void reset()
{
    display = GpuDisplayInfo{};
    // A test that sets no display size still gets a non-empty 320 x 240 picture.
    display.width = 320;
    display.height = 240;
    depth24 = 0;
    span_resets = 0;
    netplay = 0;
    osd_text = osd_volume = rewind = savestate_menu = Overlay{};
    rewind_slide = 0.0f;
    osd_needs_present = 0;
    osd_present_done = 0;
    vsync_owns_cadence = 0;
    shot_path.clear();
    shot_results.clear();
    latency_marks.clear();
    gate_snapshots = 0;
    flat_backdrop = 0;
    tagged = 0;
    on_latency = nullptr;
}

namespace {
// Lends the overlay's own pixel storage: the pointer holds until the overlay is set again or
// reset. Both sizes must be positive for an image to count as shown, so set(8, 0, c) yields null,
// 0 x 0 and a return of 0.
int hand_over(const Overlay& o, const uint32_t** pixels, int* width, int* height)
{
    const bool shown = o.width > 0 && o.height > 0;
    *pixels = shown ? o.pixels.data() : nullptr;
    *width = shown ? o.width : 0;
    *height = shown ? o.height : 0;
    return shown ? 1 : 0;
}
} // namespace
} // namespace gl_doubles

int host_osd_needs_present()
{
    return gl_doubles::osd_needs_present;
}

int host_osd_image(const uint32_t** pixels, int* width, int* height)
{
    return gl_doubles::hand_over(gl_doubles::osd_text, pixels, width, height);
}

int host_osd_volume_image(const uint32_t** pixels, int* width, int* height)
{
    return gl_doubles::hand_over(gl_doubles::osd_volume, pixels, width, height);
}

int host_osd_present_done()
{
    ++gl_doubles::osd_present_done;
    return 0;
}

bool psx_rewind_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    return gl_doubles::hand_over(gl_doubles::rewind, pixels, width, height) != 0;
}

bool psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    return gl_doubles::hand_over(gl_doubles::savestate_menu, pixels, width, height) != 0;
}

float psx_rewind_slide()
{
    return gl_doubles::rewind_slide;
}

// Hands a path out once: a successful take empties shot_path, so the next take and
// present_shot_pending both return 0. A null buffer or a size below 1 leaves the request pending.
// A path longer than size - 1 characters is cut and terminated, and still counts as taken.
int present_shot_take(char* buffer, int size)
{
    if (!buffer || size <= 0 || gl_doubles::shot_path.empty())
        return 0;
    std::snprintf(buffer, size_t(size), "%s", gl_doubles::shot_path.c_str());
    gl_doubles::shot_path.clear();
    return 1;
}

int present_shot_pending()
{
    return gl_doubles::shot_path.empty() ? 0 : 1;
}

void present_shot_done(int ok)
{
    gl_doubles::shot_results.push_back(ok);
}

int psx_present_vsync_owns_cadence()
{
    return gl_doubles::vsync_owns_cadence;
}

void latency_ring_mark(int stage)
{
    gl_doubles::latency_marks.push_back(stage);
    // The stage is already in latency_marks here, so the callback finds it as the last entry.
    // Calling an empty std::function would throw, hence the test.
    if (gl_doubles::on_latency)
        gl_doubles::on_latency(stage);
}

// The OpenGL back end reaches these through the widescreen engine's hooks record.
namespace {
// The constant exists only for its initialiser, which runs the assignments before any test in the
// fixture starts. The hooks read the globals at each call, so a test can change flat_backdrop or
// tagged midway.
[[maybe_unused]] const bool s_ws_hooks_filled = [] {
    g_ws_hooks.dbg_gate_frame_snapshot = [] { ++gl_doubles::gate_snapshots; };
    g_ws_hooks.nw_flat_backdrop_enabled = [] { return gl_doubles::flat_backdrop; };
    g_ws_hooks.prim_is_tagged = [] { return gl_doubles::tagged; };
    return true;
}();
} // namespace

void gpu_get_display_info(GpuDisplayInfo* out)
{
    *out = gl_doubles::display;
    // Overrides the field copied from display, so this query and gpu_display_is_depth24 agree; a
    // test sets gl_doubles::depth24, not display.depth24.
    out->depth24 = gl_doubles::depth24;
}

int gpu_display_is_depth24()
{
    return gl_doubles::depth24;
}

void gpu_depth24_upload_span_reset()
{
    ++gl_doubles::span_resets;
}


int readbacks_barred()
{
    return gl_doubles::netplay;
}

namespace {

void APIENTRY on_debug_message(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                               const void*)
{
    // Other kinds, such as performance notes, are ignored and fail no test. A null message becomes
    // "?", since a std::string can't be built from null.
    if (type == GL_DEBUG_TYPE_ERROR || type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR)
        GlTest::gl_errors().push_back(message ? message : "?");
}

// Needs the context current, because it looks up an entry point and changes GL state. It returns
// void as ASSERT_NE demands, so a missing entry point shows as a test failure and not as a result.
void install_debug_hook()
{
    auto callback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(
        SDL_GL_GetProcAddress("glDebugMessageCallback"));
    ASSERT_NE(callback, nullptr) << "the driver offers no debug output";
    gl::glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback inside the GL call that caused it, so the message is in
    // the list when that call returns and the list needs no lock.
    gl::glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    callback(&on_debug_message, nullptr);
}

} // namespace

// Static because the debug callback gets no fixture pointer; the tests share one list, which SetUp
// and TearDown clear.
std::vector<std::string>& GlTest::gl_errors()
{
    static std::vector<std::string> errors;
    return errors;
}

void GlTest::SetUp()
{
    render_doubles::reset();
    gl_doubles::reset();
    gl_errors().clear();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // SDL reads these attributes when it creates a window or a context, so they must be set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // One window for the whole run: SDL unloads the GL driver with the last GL window.
    static SDL_Window* s_window = nullptr;
    if (!s_window)
        s_window = SDL_CreateWindow("durezavor test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // gtest builds a new fixture object for each test, so window_w and window_h are back at 64 and
    // match this window even if an earlier test used start_on.
    window = s_window;
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gl_renderer_set_cpu_auth_dual(0);
    ASSERT_TRUE(start(1));
}

bool GlTest::start(int scale)
{
    // The back end is selected first because the gr_ calls after it act on the selected one.
    gr_set_backend(GR_KIND_OPENGL);
    gr_init(vram.data());
    gr_set_scale(scale);
    bool ok = false;
    captured_stdout([&] { ok = gl_renderer_init_context(window) == 1; });
    if (ok)
        install_debug_hook();
    return ok;
}

void GlTest::stop()
{
    gl_renderer_shutdown();
}

bool GlTest::start_on(int w, int h, int scale)
{
    static std::vector<std::pair<std::pair<int, int>, SDL_Window*>> windows;
    SDL_Window* found = nullptr;
    for (const auto& [size, win] : windows)
        if (size == std::make_pair(w, h))
            found = win;
    if (!found) {
        found = SDL_CreateWindow("durezavor test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!found)
            return false;
        windows.push_back({{w, h}, found});
    }
    // Only reached once a window exists: if creation fails, the function has already returned and
    // the current back end keeps running on its old window.
    stop();
    window = found;
    window_w = w;
    window_h = h;
    return start(scale);
}

std::vector<uint32_t> GlTest::read_window()
{
    std::vector<uint8_t> rgba(size_t(window_w) * size_t(window_h) * 4);
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::glReadPixels(0, 0, window_w, window_h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> out(size_t(window_w) * size_t(window_h));
    for (int y = 0; y < window_h; ++y)
        for (int x = 0; x < window_w; ++x) {
            // GL returns rows from the bottom, so they are flipped: with a height of 64, output
            // row 0 comes from row 63. Bytes 12 34 56 (hex) pack to 0x123456 and alpha is dropped.
            const uint8_t* p = &rgba[(size_t(window_h - 1 - y) * size_t(window_w) + size_t(x)) * 4];
            out[size_t(y) * size_t(window_w) + size_t(x)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return out;
}

void GlTest::TearDown()
{
    // gtest calls TearDown even when SetUp failed, so there may be no context to ask. The query
    // must come before stop, which ends the context.
    if (gl::g_state.ctx && gl::glGetError) {
        const GLenum error = gl::glGetError();
        EXPECT_EQ(error, GLenum(GL_NO_ERROR)) << "GL error 0x" << std::hex << error;
    }
    // ADD_FAILURE doesn't leave the function, so every message is reported and the shutdown below
    // still runs.
    for (const std::string& message : gl_errors())
        ADD_FAILURE() << "GL debug message: " << message;
    gl_errors().clear();
    stop();
    gl_renderer_set_cpu_auth_dual(0);
    gr_set_backend(GR_KIND_SOFTWARE);
}

std::vector<uint16_t> GlTest::read_all()
{
    std::vector<uint16_t> out(1024 * 512);
    gr_vram_transfer_out(0, 0, 1024, 512, out.data());
    return out;
}

// The stream is called twice, so it must issue the same commands both times; one that advances a
// captured counter would make the results differ for no rendering reason.
GlTest::BothResults GlTest::run_both(const std::vector<uint16_t>& initial,
                                     const std::function<void()>& stream)
{
    BothResults out;
    gr_set_backend(GR_KIND_OPENGL);
    gr_init(vram.data());
    gr_vram_transfer_in(0, 0, 1024, 512, initial.data());
    stream();
    out.gl = read_all();

    std::vector<uint16_t> sw_vram(1024 * 512, 0);
    gr_set_backend(GR_KIND_SOFTWARE);
    gr_init(sw_vram.data());
    gr_vram_transfer_in(0, 0, 1024, 512, initial.data());
    stream();
    // The software pass draws straight into sw_vram, so its memory is the result without a
    // transfer out.
    out.sw = sw_vram;

    // sw_vram ends with this function, so the active back end has to be moved back to vram before
    // returning.
    gr_set_backend(GR_KIND_OPENGL);
    gr_init(vram.data());
    return out;
}

std::vector<uint16_t> noise_vram(uint32_t seed)
{
    std::vector<uint16_t> out(1024 * 512);
    // Xorshift never leaves zero, so the low bit is forced on; seeds 2 and 3 therefore give the
    // same image.
    uint32_t s = seed | 1;
    for (uint16_t& w : out) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        w = uint16_t(s & 0x7FFF);
        // Tests bits 20 and 21, which aren't part of the colour bits kept above. Seed 1 first
        // gives s = 0x42021: the colour is 0x2021, both bits are 0, and the pixel becomes 0xA021.
        if ((s >> 20) % 4 == 0)
            w |= 0x8000;
    }
    return out;
}

// Take gl_renderer_coh_total() as the mark before the action under test. With mark 10 and total
// 13, records 10, 11 and 12 are asked for. Those gl_renderer_coh_get can't supply are skipped, and
// kind 0 means no filter.
std::vector<GlCohRecord> GlTest::coh_since(uint64_t mark, int kind)
{
    std::vector<GlCohRecord> out;
    for (uint64_t n = mark; n < gl_renderer_coh_total(); ++n) {
        GlCohRecord r{};
        if (gl_renderer_coh_get(n, &r) && (kind == 0 || r.kind == kind))
            out.push_back(r);
    }
    return out;
}

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
// A new double for a host hook needs a line here too, since defining the function doesn't put it
// in the record.
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_gpu_host_hooks.latency_ring_mark = latency_ring_mark;
    g_gpu_host_hooks.gpu_readbacks_barred = readbacks_barred;
    g_gpu_host_hooks.present_shot_take = present_shot_take;
    g_gpu_host_hooks.present_shot_pending = present_shot_pending;
    g_gpu_host_hooks.present_shot_done = present_shot_done;
    g_gpu_host_hooks.psx_present_vsync_owns_cadence = psx_present_vsync_owns_cadence;
    g_gpu_host_hooks.psx_rewind_overlay_image = psx_rewind_overlay_image;
    g_gpu_host_hooks.psx_savestate_menu_overlay_image = psx_savestate_menu_overlay_image;
    g_gpu_host_hooks.psx_rewind_slide = psx_rewind_slide;
    g_gpu_host_hooks.host_osd_needs_present = host_osd_needs_present;
    g_gpu_host_hooks.host_osd_present_done = host_osd_present_done;
    g_gpu_host_hooks.host_osd_image = host_osd_image;
    g_gpu_host_hooks.host_osd_volume_image = host_osd_volume_image;
    return true;
}();
} // namespace
