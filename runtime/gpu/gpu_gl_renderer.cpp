// OpenGL back end: the context on the frontend's window, the shader programs, the
// textures and framebuffers that hold VRAM on the card, the vertex formats, the state
// setters, the table itself and shutdown. Drawing is in gpu_gl_batches.cpp, the
// coherence of the two VRAM copies in gpu_gl_coherence.cpp.
#include "runtime/gpu/gpu_gl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_gl_shaders.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_renderer.h"

namespace gl {

// The one renderer state; every source of the back end reaches it through the header.
RendererState g_state;

namespace {

unsigned s_hr_rb = 0;
StencilProgram s_stencil_prog;

constexpr int kInfoLogBytes = 1024;

// Returns 0 on failure, which is never a valid shader name, after logging the compiler's text, cut
// to 1024 bytes with its terminator.
GLuint compile_shader(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[kInfoLogBytes] = {};
        glGetShaderInfoLog(shader, kInfoLogBytes, nullptr, log);
        psx_log_info("GL shader compile failed: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// dual: the textured program's two outputs feed one colour attachment for dual-source
// blending.
GLuint build_program_ex(const char* vertex, const char* fragment, bool dual)
{
    const GLuint vs = compile_shader(GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fragment);
    // Both shaders are compiled before either is tested, so a failure in each is logged; the one
    // that did compile is deleted here.
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    if (dual) {
        // Output bindings take effect only at the next link, so they are set before glLinkProgram.
        // Both outputs go to colour attachment 0, "frag" as source index 0 and "blend_factor" as
        // index 1.
        glBindFragDataLocationIndexed(program, 0, 0, "frag");
        glBindFragDataLocationIndexed(program, 0, 1, "blend_factor");
    }
    glLinkProgram(program);
    // An attached shader is only marked by glDeleteShader and goes with the program, so both can
    // be let go here whether or not the link worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[kInfoLogBytes] = {};
        glGetProgramInfoLog(program, kInfoLogBytes, nullptr, log);
        psx_log_info("GL program link failed: %s", log);
        return 0;
    }
    return program;
}

} // namespace

// A renderbuffer of 0 leaves the framebuffer without depth and stencil. On failure *fbo still
// holds the new name; during the pipeline build, pipeline_failed then drops it with the context.
bool make_fbo(GLuint* fbo, GLuint texture, GLuint renderbuffer)
{
    glGenFramebuffers(1, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (renderbuffer)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        psx_log_info("GL FBO incomplete (0x%X)", unsigned(status));
        return false;
    }
    return true;
}

// Acts on the bound texture. OpenGL's default minifying filter expects mipmaps, so a texture with
// one level is incomplete until this is set; integer textures such as raw_tex also allow nothing
// but nearest filtering.
void set_nearest_clamp()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Nearest filtering and clamp-to-edge: every fetch of the drawing path is exact.
GLuint make_texture(GLint internal_format, int width, int height, GLenum format, GLenum type)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    set_nearest_clamp();
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, type, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

namespace {

// A uniform the linker dropped gives -1, and glUniform calls on -1 do nothing, so setting it needs
// no test.
WideUniforms wide_uniforms(GLuint program)
{
    WideUniforms u;
    u.shift = glGetUniformLocation(program, "u_shift");
    u.xoff = glGetUniformLocation(program, "u_xoff");
    u.xhalf = glGetUniformLocation(program, "u_xhalf");
    u.xscale = glGetUniformLocation(program, "u_xscale");
    u.xcenter = glGetUniformLocation(program, "u_xcenter");
    return u;
}

ScanlineUniforms scanline_uniforms(GLuint program)
{
    ScanlineUniforms u;
    u.on = glGetUniformLocation(program, "u_scanline");
    u.strength = glGetUniformLocation(program, "u_scanline_strength");
    u.lines = glGetUniformLocation(program, "u_scanline_lines");
    u.scale = glGetUniformLocation(program, "u_scanline_scale");
    return u;
}

// The texture for frames composed in memory, the presentation program and the frame-
// blending program with its capture textures.
bool build_presentation()
{
    g_state.present_tex = 0;
    // The texture gets no storage here: init_context has set present_w and present_h to 0, so the
    // first upload_bgra allocates it. The filter is set at each present that uses it.
    glGenTextures(1, &g_state.present_tex);
    glBindTexture(GL_TEXTURE_2D, g_state.present_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenVertexArrays(1, &g_state.present_vao);
    interp_create_textures();
    PresentProgram& p = g_state.present_prog;
    p.id = build_program_ex(shaders::kPresentVertex, shaders::kPresentFragment, false);
    InterpProgram& b = g_state.interp_prog;
    b.id = build_program_ex(shaders::kPresentVertex, shaders::kInterpFragment, false);
    if (!p.id || !b.id)
        return false;
    p.tex = glGetUniformLocation(p.id, "u_tex");
    p.uv_rect = glGetUniformLocation(p.id, "u_uv_rect");
    p.tex_size = glGetUniformLocation(p.id, "u_tex_size");
    p.sharp_scale = glGetUniformLocation(p.id, "u_sharp_scale");
    p.sharp = glGetUniformLocation(p.id, "u_sharp");
    p.scanline = scanline_uniforms(p.id);
    b.prev = glGetUniformLocation(b.id, "u_prev");
    b.curr = glGetUniformLocation(b.id, "u_curr");
    b.alpha = glGetUniformLocation(b.id, "u_alpha");
    b.blend_mode = glGetUniformLocation(b.id, "u_blend_mode");
    b.uv_rect = glGetUniformLocation(b.id, "u_uv_rect");
    b.scanline = scanline_uniforms(b.id);
    return true;
}

bool build_drawing_programs()
{
    // Every program is built before the result is tested, so one run logs all the programs that
    // fail. Among these, tex_prog alone asks for the dual outputs.
    g_state.geo_prog.id = build_program_ex(shaders::kGeoVertex, shaders::kGeoFragment, false);
    g_state.tex_prog.id = build_program_ex(shaders::kTexVertex, shaders::kTexFragment, true);
    g_state.blit_prog.id = build_program_ex(shaders::kBlitVertex, shaders::kBlitFragment, false);
    g_state.pack_prog.id = build_program_ex(shaders::kFullScreenVertex, shaders::kPackFragment, false);
    s_stencil_prog.id = build_program_ex(shaders::kFullScreenVertex, shaders::kStencilFragment, false);
    return g_state.geo_prog.id && g_state.tex_prog.id && g_state.blit_prog.id && g_state.pack_prog.id &&
           s_stencil_prog.id;
}

bool build_targets()
{
    const int s = g_state.scale;
    // Four bytes for each VRAM pixel whatever the scale, 2 MiB for 1024 x 512. Both
    // pipeline_failed and shutdown free it.
    g_state.conv = static_cast<uint8_t*>(std::malloc(size_t(kGpuVramWidth) * kGpuVramHeight * 4));
    if (!g_state.conv)
        return false;
    // The drawing and scratch targets are scaled, so their memory grows with the square of the
    // scale: 1024 x 512 at scale 4 is 4096 x 2048, 32 MiB each. The upload and raw textures stay
    // at VRAM size.
    g_state.hr_tex = make_texture(GL_RGBA8, kGpuVramWidth * s, kGpuVramHeight * s, GL_RGBA, GL_UNSIGNED_BYTE);
    g_state.scratch_tex = make_texture(GL_RGBA8, kGpuVramWidth * s, kGpuVramHeight * s, GL_RGBA, GL_UNSIGNED_BYTE);
    g_state.up_tex = make_texture(GL_RGBA8, kGpuVramWidth, kGpuVramHeight, GL_RGBA, GL_UNSIGNED_BYTE);
    g_state.raw_tex = make_texture(GL_R16UI, kGpuVramWidth, kGpuVramHeight, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    const uint32_t zero = 0;
    glBindTexture(GL_TEXTURE_2D, g_state.up_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &zero);
    glBindTexture(GL_TEXTURE_2D, g_state.raw_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT, &zero);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    glGenRenderbuffers(1, &s_hr_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, s_hr_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kGpuVramWidth * s, kGpuVramHeight * s);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return make_fbo(&g_state.hr_fbo, g_state.hr_tex, s_hr_rb) &&
           make_fbo(&g_state.raw_fbo, g_state.raw_tex, 0) &&
           make_fbo(&g_state.scratch_fbo, g_state.scratch_tex, 0);
}

// Locations exist only after a successful link and belong to one program object, so this has to
// run again for each new context.
void look_up_uniforms()
{
    g_state.geo_prog.wide = wide_uniforms(g_state.geo_prog.id);
    TexProgram& t = g_state.tex_prog;
    t.wide = wide_uniforms(t.id);
    t.vram = glGetUniformLocation(t.id, "u_vram");
    t.semipass = glGetUniformLocation(t.id, "u_semipass");
    t.semimode = glGetUniformLocation(t.id, "u_semimode");
    t.twin = glGetUniformLocation(t.id, "u_twin");
    t.maskset = glGetUniformLocation(t.id, "u_maskset");
    t.filter = glGetUniformLocation(t.id, "u_filter");
    BlitProgram& b = g_state.blit_prog;
    b.shift = glGetUniformLocation(b.id, "u_shift");
    b.src = glGetUniformLocation(b.id, "u_src");
    b.stp_pass = glGetUniformLocation(b.id, "u_stp_pass");
    b.maskset = glGetUniformLocation(b.id, "u_maskset");
    b.src_div = glGetUniformLocation(b.id, "u_src_div");
    b.src_off = glGetUniformLocation(b.id, "u_src_off");
    g_state.pack_prog.hr = glGetUniformLocation(g_state.pack_prog.id, "u_hr");
    g_state.pack_prog.scale = glGetUniformLocation(g_state.pack_prog.id, "u_scale");
    s_stencil_prog.src = glGetUniformLocation(s_stencil_prog.id, "u_src");
    s_stencil_prog.src_off = glGetUniformLocation(s_stencil_prog.id, "u_src_off");
}

// One float attribute group of a vertex format.
void attribute(GLuint location, GLint components, GLsizei stride, size_t offset)
{
    // With a buffer bound to GL_ARRAY_BUFFER the pointer argument is a byte offset into it. The
    // vertex array records the buffer at this call, so both must be bound beforehand.
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(location);
}

void build_vertex_arrays()
{
    glGenVertexArrays(1, &g_state.geo_vao);
    glGenBuffers(1, &g_state.geo_vbo);
    glBindVertexArray(g_state.geo_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.geo_vbo);
    // Each group names its first member and reads the floats behind it, so the members of a group
    // must stay floats next to each other in the struct: the 4 floats from r on here, or those
    // from u_min on below. The locations must match the ones the shaders declare.
    attribute(0, 2, sizeof(GeoVertex), offsetof(GeoVertex, x));
    attribute(1, 4, sizeof(GeoVertex), offsetof(GeoVertex, r));

    glGenVertexArrays(1, &g_state.tex_vao);
    glGenBuffers(1, &g_state.tex_vbo);
    glBindVertexArray(g_state.tex_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.tex_vbo);
    attribute(0, 2, sizeof(TexVertex), offsetof(TexVertex, x));
    attribute(1, 2, sizeof(TexVertex), offsetof(TexVertex, u));
    attribute(2, 4, sizeof(TexVertex), offsetof(TexVertex, r));
    attribute(3, 2, sizeof(TexVertex), offsetof(TexVertex, page_x));
    attribute(4, 2, sizeof(TexVertex), offsetof(TexVertex, clut_x));
    attribute(5, 1, sizeof(TexVertex), offsetof(TexVertex, depth));
    attribute(6, 1, sizeof(TexVertex), offsetof(TexVertex, raw));
    attribute(7, 4, sizeof(TexVertex), offsetof(TexVertex, u_min));
    attribute(8, 1, sizeof(TexVertex), offsetof(TexVertex, semi));
    attribute(9, 1, sizeof(TexVertex), offsetof(TexVertex, q));

    glGenVertexArrays(1, &g_state.blit_vao);
    glGenBuffers(1, &g_state.blit_vbo);
    glBindVertexArray(g_state.blit_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.blit_vbo);
    attribute(0, 2, 2 * sizeof(float), 0);

    // For draws that fetch no attributes, such as the single triangle in rebuild_target_stencil.
    glGenVertexArrays(1, &g_state.empty_vao);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Half a target pixel in VRAM units, less 1/64: 0.484375 at scale 1 and 0.109375 at scale 4. It
// depends on the scale, so the programs get it after g_state.scale is set.
float shift_for_scale()
{
    return 0.5f / float(g_state.scale) - 1.0f / 64.0f;
}

// Forgets every card object name and program (the context that held them is gone or
// about to go).
void forget_objects()
{
    // The names are cleared without glDelete calls, which would need a current context.
    g_state.hr_tex = s_hr_rb = g_state.hr_fbo = 0;
    g_state.raw_tex = g_state.raw_fbo = 0;
    g_state.up_tex = 0;
    g_state.scratch_tex = g_state.scratch_fbo = 0;
    g_state.geo_vao = g_state.geo_vbo = 0;
    g_state.tex_vao = g_state.tex_vbo = 0;
    g_state.blit_vao = g_state.blit_vbo = 0;
    g_state.empty_vao = 0;
    g_state.geo_prog = {};
    g_state.tex_prog = {};
    g_state.blit_prog = {};
    g_state.pack_prog = {};
    s_stencil_prog = {};
    g_state.present_prog = {};
    g_state.interp_prog = {};
    forget_present_objects();
    forget_interp_objects();
    reset_wide_state();
    g_state.osd_tex = 0;
    g_state.osd_tw = g_state.osd_th = 0;
}

// Any failure of the pipeline build: the context goes, and with it every object made so far.
int pipeline_failed()
{
    // Returns 0 so that init_context can return the call itself; it needs g_state.ctx set to
    // delete the context. With ctx cleared, the present operations return at once.
    psx_log_info("GL pipeline init failed \u2014 falling back to software renderer");
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(g_state.ctx));
    g_state.ctx = nullptr;
    g_state.raster_ok = 0;
    std::free(g_state.conv);
    g_state.conv = nullptr;
    forget_objects();
    unload_functions();
    return 0;
}

// The drawing state's start values, as the software renderer's init sets its own.
void reset_drawing_state()
{
    g_state.semi_en = g_state.semi_mode = 0;
    g_state.mask_set = g_state.mask_check = 0;
    g_state.tw_mask_x = g_state.tw_mask_y = g_state.tw_off_x = g_state.tw_off_y = 0;
    // 128 is the PlayStation's neutral factor, which leaves a texture colour unchanged.
    g_state.mod_r = g_state.mod_g = g_state.mod_b = 128;
    g_state.mod_raw = 0;
    g_state.tex_filter = 0;
    g_state.area_x1 = g_state.area_y1 = 0;
    g_state.area_x2 = kGpuVramWidth - 1;
    g_state.area_y2 = kGpuVramHeight - 1;
}

} // namespace

// Expects the program to be in use already, since glUniform writes to the current one;
// set_canonical_wide_uniforms binds it first.
void restore_canonical_wide_uniforms(const WideUniforms& u)
{
    glUniform1f(u.xscale, 1.0f);
    glUniform1f(u.xcenter, 0.0f);
    glUniform1f(u.xoff, 0.0f);
    glUniform1f(u.xhalf, 512.0f);
}

// Unlike the restore alone, this also sets u_shift, which stays right as long as the scale does.
void set_canonical_wide_uniforms(unsigned program, const WideUniforms& u)
{
    glUseProgram(program);
    glUniform1f(u.shift, shift_for_scale());
    restore_canonical_wide_uniforms(u);
    glUseProgram(0);
}

void rebuild_target_stencil(unsigned fbo, int width, int height)
{
    // A target may be wider than the scratch texture, so it is worked through in strips. At scale
    // 2 the scratch texture is 2048 wide, and a target 3000 wide takes strips of 2048 and 952. The
    // height is not split and must fit the scratch texture.
    const int strip = kGpuVramWidth * g_state.scale;  // the scratch texture's width
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    for (int x0 = 0; x0 < width; x0 += strip) {
        const int w = std::min(strip, width - x0);
        // The previous strip left the scissor on, and it would clip the blit.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_state.scratch_fbo);
        // The colour is copied because a shader cannot reliably read a texture that is also
        // attached to the framebuffer it draws to; the result would be undefined.
        glBlitFramebuffer(x0, 0, x0 + w, height, 0, 0, w, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, width, height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, 0, w, height);
        glEnable(GL_STENCIL_TEST);
        // The mask limits both the clear and the draw to bit 0. With the scissor set, the clear
        // touches this strip only and leaves the earlier ones.
        glStencilMask(1);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        // Every fragment that reaches the test passes and writes 1, so pixels the shader discards
        // keep the 0 from the clear.
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // Only the stencil is to change: the colours are what it is made from and must stay.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glUseProgram(s_stencil_prog.id);
        glBindTexture(GL_TEXTURE_2D, g_state.scratch_tex);
        glUniform1i(s_stencil_prog.src, 0);
        // Target column x0 + n was copied to scratch column n, so the shader needs x0 to find its
        // texel.
        glUniform2i(s_stencil_prog.src_off, x0, 0);
        glBindVertexArray(g_state.empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---------------------------------------------------------------------------------------
// State setters: each stores its values and forwards to the software renderer's slot.

void glb_init(uint16_t* vram)
{
    // The software renderer resets its drawing state here; this copy follows it, after
    // drawing what was issued under the old state.
    flush_batches();
    g_state.vram = vram;
    reset_drawing_state();
    sw_renderer_init(vram);
}

void glb_set_scale(int scale)
{
    // Only a request: it takes effect when init_context copies it to scale, because the targets
    // and the shift uniforms are built for one scale. A request of 9 is kept as 4. The software
    // renderer stays at 1.
    g_state.req_scale = std::clamp(scale, 1, 4);
    sw_renderer_set_scale(1);
}

int glb_scale()
{
    return g_state.scale;
}

void glb_set_texture_filter(int on)
{
    g_state.tex_filter = on != 0;
    sw_set_texture_filter(on);
}

int glb_texture_filter()
{
    return g_state.tex_filter;
}

void glb_set_semi_transparency(int enabled, int mode)
{
    g_state.semi_en = enabled != 0;
    // Keeps the two bits that select one of four modes, so 5 is stored as 1; the software renderer
    // gets the argument unchanged.
    g_state.semi_mode = mode & 3;
    sw_set_semi_transparency(enabled, mode);
}

void glb_set_texture_window(uint32_t word)
{
    // Four 5-bit fields from bit 0 up. The word 0x20C41 gives mask x 1, mask y 2, offset x 3 and
    // offset y 4; higher bits are dropped here.
    g_state.tw_mask_x = int(word & 31);
    g_state.tw_mask_y = int((word >> 5) & 31);
    g_state.tw_off_x = int((word >> 10) & 31);
    g_state.tw_off_y = int((word >> 15) & 31);
    sw_set_texture_window(word);
}

void glb_set_color_modulation(int r, int g, int b, int raw)
{
    g_state.mod_r = r;
    g_state.mod_g = g;
    g_state.mod_b = b;
    g_state.mod_raw = raw;
    sw_set_color_modulation(r, g, b, raw);
}

int glb_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2)
{
    // The coordinates are 16.16 fixed point: 98304 becomes 1.5. When valid is 0 the old positions
    // stay stored, so readers must look at pc_valid first.
    g_state.pc_valid = valid != 0;
    if (g_state.pc_valid) {
        const int32_t xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        for (int i = 0; i < 3; ++i) {
            g_state.pc_x[i] = float(xs[i]) / 65536.0f;
            g_state.pc_y[i] = float(ys[i]) / 65536.0f;
        }
    }
    sw_set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
    return g_state.pc_valid;
}

int glb_set_perspective_triangle(int valid, float q0, float q1, float q2)
{
    g_state.pq[0] = q0;
    g_state.pq[1] = q1;
    g_state.pq[2] = q2;
    // One zero, negative or NaN factor marks the whole triangle as invalid here, while the
    // software renderer gets the caller's own flag.
    g_state.pq_valid = valid && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f;
    sw_set_perspective_triangle(valid, q0, q1, q2);
    return g_state.pq_valid;
}

void glb_set_draw_area(int x1, int y1, int x2, int y2)
{
    // Triangles queued under the old area must be drawn before it changes, as a scissor applies to
    // a whole draw call.
    flush_batches();
    // Clamped as the software renderer clamps it: the scissor is made from these values.
    g_state.area_x1 = std::clamp(x1, 0, kGpuVramWidth - 1);
    g_state.area_y1 = std::clamp(y1, 0, kGpuVramHeight - 1);
    g_state.area_x2 = std::clamp(x2, 0, kGpuVramWidth - 1);
    g_state.area_y2 = std::clamp(y2, 0, kGpuVramHeight - 1);
    sw_set_draw_area(x1, y1, x2, y2);
}

void glb_get_draw_area(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    sw_get_draw_area(x1, y1, x2, y2);
}

void glb_set_draw_offset(int x, int y)
{
    flush_batches();
    sw_set_draw_offset(x, y);
}

// ---------------------------------------------------------------------------------------
// Context creation and shutdown

namespace {

int init_context(SDL_Window* window)
{
    g_state.present_w = g_state.present_h = 0;
    g_state.win = window;
    // SDL reads these attributes when it creates a context, so setting them later would have no
    // effect on this one.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        psx_log_info("GL context creation failed (%s)", SDL_GetError());
        return 0;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        psx_log_info("MakeCurrent failed (%s)", SDL_GetError());
        SDL_GL_DeleteContext(context);
        return 0;
    }
    // Set only once the context is current. Failures before this point clean up by themselves;
    // from here on pipeline_failed does it, through g_state.ctx.
    g_state.ctx = context;
    if (SDL_GL_SetSwapInterval(g_state.swap_interval) != 0 && g_state.swap_interval < 0) {
        SDL_GL_SetSwapInterval(1);
        g_state.swap_interval = 1;
    }

    if (!load_base_functions())
        return pipeline_failed();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    psx_log_info("OpenGL context created (%s)", version ? version : "?");

    if (!load_required_functions())
        return pipeline_failed();
    load_optional_functions();
    if (!build_presentation())
        return pipeline_failed();
    // The requested scale is adopted before the targets and the shift are made from it, so all of
    // them agree.
    g_state.scale = g_state.req_scale;
    if (!build_drawing_programs() || !build_targets())
        return pipeline_failed();

    look_up_uniforms();
    set_canonical_wide_uniforms(g_state.geo_prog.id, g_state.geo_prog.wide);
    set_canonical_wide_uniforms(g_state.tex_prog.id, g_state.tex_prog.wide);
    glUseProgram(g_state.blit_prog.id);
    glUniform1f(g_state.blit_prog.shift, shift_for_scale());
    glUseProgram(0);
    build_vertex_arrays();

    // The textures were allocated without content, so VRAM is cleared to start from zero colour
    // and stencil. The scissor is off and the stencil mask full because both limit glClear.
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
    glViewport(0, 0, kGpuVramWidth * g_state.scale, kGpuVramHeight * g_state.scale);
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    reset_batches();
    reset_coherence_for_pipeline();
    reset_present_state();
    reset_wide_state();
    interp_cancel();
    // Raised last: the VRAM and wide presents return early while it is 0.
    g_state.raster_ok = 1;
    if (g_state.cpu_auth_dual)
        psx_log_info("GL GPU pipeline ready (dual-raster, internal scale %dx, SW@1x authority, no FBO readback)",
                     g_state.scale);
    else
        psx_log_info("GL GPU pipeline ready (internal scale %dx, mask-bit stencil, texture window, GPU copy/upload)",
                     g_state.scale);
    return 1;
}

} // namespace

void shutdown()
{
    // Both calls need the live context: queued drawing is sent and the two VRAM copies are
    // synchronised while the card's copy still exists.
    if (g_state.ctx) {
        flush_batches();
        synchronise();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(g_state.ctx));
        g_state.ctx = nullptr;
    }
    // The rest also runs without a context, so a shutdown after a shutdown only clears state
    // again.
    reset_batches();
    std::free(g_state.conv);
    g_state.conv = nullptr;
    g_state.raster_ok = 0;
    g_state.present_w = g_state.present_h = 0;
    g_state.hold_kind = 0;
    interp_cancel();
    reset_depth24_state();
    forget_objects();
    unload_functions();
}

} // namespace gl

using namespace gl;

int gl_renderer_init_context(SDL_Window* window)
{
    // A further call replaces the old context after shutting it down, and is how a newly requested
    // scale comes into force.
    if (g_state.ctx)
        shutdown();
    return init_context(window);
}

void gl_renderer_shutdown()
{
    shutdown();
}

// ---------------------------------------------------------------------------------------
// Read-outs

void gl_renderer_batch_diag(GlBatchDiag* out)
{
    if (!out)
        return;
    out->total = g_state.batch_total;
    // The bound of 7 must match the reason arrays on both sides.
    for (int i = 0; i < 7; ++i)
        out->reason[i] = g_state.batch_reason[i];
}

// ---------------------------------------------------------------------------------------
// The table

const GrBackend GL_BACKEND = {
    "opengl",
    glb_init,
    glb_set_scale,
    glb_scale,
    glb_set_texture_filter,
    glb_texture_filter,
    glb_set_semi_transparency,
    glb_set_mask_bits,
    glb_set_texture_window,
    glb_set_color_modulation,
    glb_set_precise_triangle,
    glb_set_perspective_triangle,
    glb_fill_rect,
    glb_copy_rect,
    glb_draw_flat_triangle,
    glb_draw_gouraud_triangle,
    glb_draw_textured_triangle,
    glb_draw_shaded_textured_triangle,
    glb_draw_flat_rect,
    glb_draw_textured_rect,
    glb_draw_textured_rect_scaled,
    glb_draw_line,
    glb_draw_shaded_line,
    glb_render_display,
    glb_render_display_hires,
    glb_vram_write,
    glb_vram_read,
    glb_vram_transfer_in,
    glb_vram_transfer_out,
    glb_set_draw_area,
    glb_get_draw_area,
    glb_set_draw_offset,
    glb_wide_configure,
    glb_wide_set_target,
    glb_wide_disable_target,
    glb_wide_clear,
    glb_wide_clear_margins,
    glb_render_wide_display,
    glb_wide_dump_full,
};

// The table is filled by position, so its entries must stay in the order of GrBackend's members.
// The pointer refers to a constant that lives as long as the program.
const GrBackend* gl_backend_get()
{
    return &GL_BACKEND;
}
