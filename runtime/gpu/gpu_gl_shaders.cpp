/*
 * GLSL 3.30 sources for drawing, copying, converting and presenting VRAM, kept as plain strings.
 * The drawing programs write colour to the scaled target, with alpha at 0.5 or above standing for
 * bit 15 of a VRAM word; the pack program turns that target back into 16-bit words, which is the
 * form the textured program samples. Freshly drawn pixels therefore have to be packed before a
 * textured draw can read them. The presentation programs share one vertex stage and end in the
 * same scanline step. Stages link by matching names and interpolation qualifiers, so a varying has
 * to be changed on both sides at once.
 */
#include "runtime/gpu/gpu_gl_shaders.h"

namespace gl::shaders {

// The x mapping shared by both drawing programs. With the canonical values (scale 1,
// centre 0, offset 0, half width 512) x maps to x / 512 - 1 over the 1024-pixel VRAM
// target; a wide pass changes them. A negative scale stretches only what lies outside the
// centre band [centre - h, centre + h].
#define DZ_GL_WIDE_X                                                           \
    "uniform float u_shift;\n"                                                 \
    "uniform float u_xoff;\n"                                                  \
    "uniform float u_xhalf;\n"                                                 \
    "uniform float u_xscale;\n"                                                \
    "uniform float u_xcenter;\n"                                               \
    "float wide_x(float x) {\n"                                                \
    "    if (u_xscale < 0.0) {\n"                                              \
    "        float s = -u_xscale;\n"                                           \
    "        float h = u_xhalf / s;\n"                                         \
    "        float l = u_xcenter - h;\n"                                       \
    "        float r = u_xcenter + h;\n"                                       \
    "        if (x < l) return l + (x - l) * s;\n"                             \
    "        if (x > r) return r + (x - r) * s;\n"                             \
    "        return x;\n"                                                      \
    "    }\n"                                                                  \
    "    return (x - u_xcenter) * u_xscale + u_xcenter;\n"                     \
    "}\n"                                                                      \
    "vec4 vram_clip(vec2 p) {\n"                                               \
    "    float x = wide_x(p.x);\n"                                             \
    "    return vec4((x + u_shift + u_xoff) / u_xhalf - 1.0,\n"                \
    "                (p.y + u_shift) / 256.0 - 1.0, 0.0, 1.0);\n"              \
    "}\n"

// Scanlines of both presentation programs: they fade in as a source line grows from one to
// two window pixels and apply fully from two pixels per line on; v is the vertical texture
// coordinate.
#define DZ_GL_SCANLINES                                                        \
    "uniform int u_scanline;\n"                                                \
    "uniform float u_scanline_strength;\n"                                     \
    "uniform float u_scanline_lines;\n"                                        \
    "uniform float u_scanline_scale;\n"                                        \
    "vec3 scanlines(vec3 c, float v) {\n"                                      \
    "    if (u_scanline == 0) return c;\n"                                     \
    "    float gate = clamp(u_scanline_scale - 1.0, 0.0, 1.0);\n"              \
    "    if (gate <= 0.0) return c;\n"                                         \
    "    float beam = sin(3.14159265 * fract(v * u_scanline_lines));\n"        \
    "    return c * (1.0 - u_scanline_strength * gate * (1.0 - beam));\n"      \
    "}\n"

// Positions arrive in VRAM pixels and the target is 512 rows high, so with the canonical values
// and no shift (256, 256) lands at clip (-0.5, 0). Only x goes through wide_x; y is never
// stretched. With u_xscale -1.5, u_xhalf 240 and u_xcenter 160 the band is 160 either side of the
// centre, 0 to 320: x = 330 becomes 320 + 10 * 1.5 = 335, while x = 300 stays put. The mapping is
// continuous at the band's edges, so a primitive that crosses one has no gap there.
const char* const kGeoVertex =
    "#version 330\n"
    "layout(location = 0) in vec2 a_pos;\n"
    "layout(location = 1) in vec4 a_col;\n"
    DZ_GL_WIDE_X
    "noperspective out vec4 v_col;\n"
    "void main() {\n"
    "    gl_Position = vram_clip(a_pos);\n"
    "    v_col = a_col;\n"
    "}\n";

// Every covered fragment is written, since nothing here discards. The vertex alpha passes straight
// through and ends up as the mask bit when the target is packed, so the caller has to put 0 or 1
// there and not an opacity.
const char* const kGeoFragment =
    "#version 330\n"
    "noperspective in vec4 v_col;\n"
    "out vec4 o_col;\n"
    "void main() {\n"
    "    o_col = v_col;\n"
    "}\n";

// The per-primitive attributes travel as floats and are rounded to integers here; without the
// added 0.5 a value that arrives as 2.9999 would truncate to 2. The limits use floor because they
// may be negative: -1 + 0.5 truncates to 0 but floors to -1. Flat outputs come from a single
// vertex of the triangle, so all its vertices should carry the same values, and a_q should be
// positive on all of them or on none. A q of 0 keeps w at 1 and the mapping affine; q = 0.5 gives
// w = 2, and the divide by w restores the position.
const char* const kTexVertex =
    "#version 330\n"
    "layout(location = 0) in vec2 a_pos;\n"
    "layout(location = 1) in vec2 a_uv;\n"
    "layout(location = 2) in vec4 a_col;\n"
    "layout(location = 3) in vec2 a_tpage;\n"
    "layout(location = 4) in vec2 a_clut;\n"
    "layout(location = 5) in float a_depth;\n"
    "layout(location = 6) in float a_raw;\n"
    "layout(location = 7) in vec4 a_limits;\n"
    "layout(location = 8) in float a_semi;\n"
    "layout(location = 9) in float a_q;\n"
    DZ_GL_WIDE_X
    "noperspective out vec2 v_uv;\n"
    "smooth out vec2 v_uv_persp;\n"
    "noperspective out vec4 v_col;\n"
    "flat out ivec2 v_tpage;\n"
    "flat out ivec2 v_clut;\n"
    "flat out int v_depth;\n"
    "flat out int v_raw;\n"
    "flat out ivec4 v_limits;\n"
    "flat out int v_semi;\n"
    "flat out int v_persp;\n"
    "void main() {\n"
    "    vec4 pos = vram_clip(a_pos);\n"
    // Scaling x, y and w by 1/q leaves the position where it was but makes the
    // rasteriser interpolate v_uv_persp hyperbolically.
    "    if (a_q > 0.0) {\n"
    "        float w = 1.0 / a_q;\n"
    "        pos = vec4(pos.xy * w, 0.0, w);\n"
    "    }\n"
    "    gl_Position = pos;\n"
    "    v_uv = a_uv;\n"
    "    v_uv_persp = a_uv;\n"
    "    v_col = a_col;\n"
    "    v_tpage = ivec2(a_tpage + 0.5);\n"
    "    v_clut = ivec2(a_clut + 0.5);\n"
    "    v_depth = int(a_depth + 0.5);\n"
    "    v_raw = int(a_raw + 0.5);\n"
    "    v_limits = ivec4(floor(a_limits + 0.5));\n"
    "    v_semi = int(a_semi + 0.5);\n"
    "    v_persp = a_q > 0.0 ? 1 : 0;\n"
    "}\n";

// Texels are raw words, so palette lookups happen here: at depth 0, u = 6 on page x 640 reads word
// 641 and takes bits 8 to 11 as the index. With window mask 3 and offset 1, u = 29 becomes 5 | 8 =
// 13. Word 0 is transparent, whereas 0x8000 is drawn as black. In the filtered path transparent
// neighbours weigh nothing and the sum is renormalised; it can't reach zero, because the centre
// texel is opaque and weighs at least 0.25. Passes 1 and 2 split texels by bit 15. blend_factor
// acts only when bound as the second blend source before linking.
const char* const kTexFragment =
    "#version 330\n"
    "uniform usampler2D u_vram;\n"
    "uniform int u_semipass;\n"
    "uniform int u_semimode;\n"
    "uniform ivec4 u_twin;\n"
    "uniform int u_maskset;\n"
    "uniform int u_filter;\n"
    "uniform float u_shift;\n"
    "noperspective in vec2 v_uv;\n"
    "smooth in vec2 v_uv_persp;\n"
    "noperspective in vec4 v_col;\n"
    "flat in ivec2 v_tpage;\n"
    "flat in ivec2 v_clut;\n"
    "flat in int v_depth;\n"
    "flat in int v_raw;\n"
    "flat in ivec4 v_limits;\n"
    "flat in int v_semi;\n"
    "flat in int v_persp;\n"
    "out vec4 frag;\n"
    "out vec4 blend_factor;\n"
    "uint vram_word(int x, int y) {\n"
    "    return texelFetch(u_vram, ivec2(x & 1023, y & 511), 0).r;\n"
    "}\n"
    // One texel: the window replaces the masked coordinate bits; without a window the
    // coordinate stays inside the primitive's own texel range.
    "uint fetch(int u, int v) {\n"
    "    u &= 255;\n"
    "    v &= 255;\n"
    "    if (u_twin.x != 0 || u_twin.y != 0) {\n"
    "        u = (u & ~(u_twin.x * 8)) | ((u_twin.z & u_twin.x) * 8);\n"
    "        v = (v & ~(u_twin.y * 8)) | ((u_twin.w & u_twin.y) * 8);\n"
    "    } else {\n"
    "        u = clamp(u, v_limits.x, v_limits.z);\n"
    "        v = clamp(v, v_limits.y, v_limits.w);\n"
    "    }\n"
    "    if (v_depth == 0) {\n"
    "        uint word = vram_word(v_tpage.x + u / 4, v_tpage.y + v);\n"
    "        uint index = (word >> uint((u & 3) * 4)) & 15u;\n"
    "        return vram_word(v_clut.x + int(index), v_clut.y);\n"
    "    }\n"
    "    if (v_depth == 1) {\n"
    "        uint word = vram_word(v_tpage.x + u / 2, v_tpage.y + v);\n"
    "        uint index = (word >> uint((u & 1) * 8)) & 255u;\n"
    "        return vram_word(v_clut.x + int(index), v_clut.y);\n"
    "    }\n"
    "    return vram_word(v_tpage.x + u, v_tpage.y + v);\n"
    "}\n"
    "vec3 word_colour(uint w) {\n"
    "    return vec3(float(w & 31u), float((w >> 5) & 31u), float((w >> 10) & 31u)) / 31.0;\n"
    "}\n"
    "void main() {\n"
    "    vec2 uv = v_persp != 0 ? v_uv_persp : v_uv;\n"
    "    vec3 colour;\n"
    "    bool stp;\n"
    "    if (u_filter == 0) {\n"
    "        uint word = fetch(int(floor(uv.x)), int(floor(uv.y)));\n"
    "        if (word == 0u) discard;\n"
    "        colour = word_colour(word);\n"
    "        stp = (word & 0x8000u) != 0u;\n"
    "    } else {\n"
    "        uv += vec2(u_shift);\n"
    "        int iu = int(floor(uv.x));\n"
    "        int iv = int(floor(uv.y));\n"
    "        float fx = uv.x - float(iu) - 0.5;\n"
    "        float fy = uv.y - float(iv) - 0.5;\n"
    "        int sx = fx < 0.0 ? -1 : 1;\n"
    "        int sy = fy < 0.0 ? -1 : 1;\n"
    "        fx = abs(fx);\n"
    "        fy = abs(fy);\n"
    "        uint c00 = fetch(iu, iv);\n"
    "        if (c00 == 0u) discard;\n"
    "        uint c10 = fetch(iu + sx, iv);\n"
    "        uint c01 = fetch(iu, iv + sy);\n"
    "        uint c11 = fetch(iu + sx, iv + sy);\n"
    "        float w00 = (1.0 - fx) * (1.0 - fy);\n"
    "        float w10 = c10 == 0u ? 0.0 : fx * (1.0 - fy);\n"
    "        float w01 = c01 == 0u ? 0.0 : (1.0 - fx) * fy;\n"
    "        float w11 = c11 == 0u ? 0.0 : fx * fy;\n"
    "        float sum = w00 + w10 + w01 + w11;\n"
    "        colour = (word_colour(c00) * w00 + word_colour(c10) * w10 +\n"
    "                  word_colour(c01) * w01 + word_colour(c11) * w11) / sum;\n"
    "        float mask = (float(c00 >> 15) * w00 + float(c10 >> 15) * w10 +\n"
    "                      float(c01 >> 15) * w01 + float(c11 >> 15) * w11) / sum;\n"
    "        stp = mask >= 0.5;\n"
    "    }\n"
    "    if (u_semipass == 1 && stp) discard;\n"
    "    if (u_semipass == 2 && !stp) discard;\n"
    "    if (v_raw == 0)\n"
    "        colour = clamp(colour * v_col.rgb * 2.0, 0.0, 1.0);\n"
    // One-pass blending: the fragment supplies the destination factor and pre-scales
    // the source (mode 0: B/2 + F/2, mode 1: B + F, mode 3: B + F/4); texels without the
    // semi-transparency bit replace the destination.
    "    float d = 0.0;\n"
    "    if (u_semimode == 4 && v_semi != 0 && stp) {\n"
    "        d = v_semi == 1 ? 0.5 : 1.0;\n"
    "        if (v_semi == 1) colour *= 0.5;\n"
    "        else if (v_semi == 4) colour *= 0.25;\n"
    "    }\n"
    "    frag = vec4(colour, (stp || u_maskset == 1) ? 1.0 : 0.0);\n"
    "    blend_factor = vec4(0.0, 0.0, 0.0, d);\n"
    "}\n";

// A fixed mapping of the 1024 x 512 VRAM area onto the whole target, without the wide uniforms of
// the drawing programs: x = 512 lands at clip 0. No texture coordinate is passed on, because the
// fragment stage works out its source texel from the window position.
const char* const kBlitVertex =
    "#version 330\n"
    "layout(location = 0) in vec2 a_pos;\n"
    "uniform float u_shift;\n"
    "void main() {\n"
    "    gl_Position = vec4((a_pos.x + u_shift) / 512.0 - 1.0,\n"
    "                       (a_pos.y + u_shift) / 256.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// The integer division turns target pixels into source texels: with u_src_div 4, fragments 8 to 11
// all read texel 2, and a divisor of 1 copies pixel for pixel. The divisor must not be 0.
// u_src_off is added after the division, so it counts source texels and not target pixels. Passes
// 1 and 2 discard opposite halves by the mask bit, so running both touches each pixel exactly
// once, and any other value copies everything in one go. The test uses the source's own bit,
// before u_maskset forces the written one.
const char* const kBlitFragment =
    "#version 330\n"
    "uniform sampler2D u_src;\n"
    "uniform int u_stp_pass;\n"
    "uniform int u_maskset;\n"
    "uniform int u_src_div;\n"
    "uniform ivec2 u_src_off;\n"
    "out vec4 o_col;\n"
    "void main() {\n"
    "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
    "    vec4 c = texelFetch(u_src, p / u_src_div + u_src_off, 0);\n"
    "    bool stp = c.a >= 0.5;\n"
    "    if (u_stp_pass == 1 && stp) discard;\n"
    "    if (u_stp_pass == 2 && !stp) discard;\n"
    "    o_col = vec4(c.rgb, (stp || u_maskset != 0) ? 1.0 : 0.0);\n"
    "}\n";

// Needs no vertex buffer: vertex numbers 0, 1 and 2 give clip corners (-1, -1), (3, -1) and (-1,
// 3), one triangle that covers the whole viewport after clipping. Draw exactly three vertices
// starting at 0; a core profile still wants a vertex array object bound. The viewport or scissor
// limits the area touched.
const char* const kFullScreenVertex =
    "#version 330\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// Each VRAM pixel is taken from the first texel of its S x S block, without averaging, so at scale
// 4 pixel 10 reads texel 40. Rounding to 8 bits before the shift brings every 5-bit level back
// unchanged: 20 / 31 is about 164.5 of 255, which gives 164 or 165, and both shift down to 20. The
// output is an unsigned integer, so the target has to be an integer texture.
const char* const kPackFragment =
    "#version 330\n"
    "uniform sampler2D u_hr;\n"
    "uniform int u_scale;\n"
    "out uint o_pix;\n"
    "void main() {\n"
    "    vec4 c = texelFetch(u_hr, ivec2(gl_FragCoord.xy) * u_scale, 0);\n"
    "    uint r = uint(c.r * 255.0 + 0.5) >> 3;\n"
    "    uint g = uint(c.g * 255.0 + 0.5) >> 3;\n"
    "    uint b = uint(c.b * 255.0 + 0.5) >> 3;\n"
    "    o_pix = r | (g << 5) | (b << 10) | (c.a >= 0.5 ? 0x8000u : 0u);\n"
    "}\n";

// u_src_off: the target column the source texture's column 0 stands for (a wide target
// is rebuilt in strips of the scratch texture's width).
const char* const kStencilFragment =
    "#version 330\n"
    "uniform sampler2D u_src;\n"
    "uniform ivec2 u_src_off;\n"
    "out vec4 o_col;\n"
    "void main() {\n"
    "    if (texelFetch(u_src, ivec2(gl_FragCoord.xy) - u_src_off, 0).a < 0.5) discard;\n"
    "    o_col = vec4(0.0);\n"
    "}\n";

// The same covering triangle, plus a texture coordinate. p.y is 1 at the top of the viewport, so 1
// - p.y makes the top edge sample u_uv_rect.y and the bottom edge u_uv_rect.w; swapping those two
// values turns the picture over. The coordinates run past the rectangle at the far corners, but
// that part is clipped away.
const char* const kPresentVertex =
    "#version 330\n"
    "uniform vec4 u_uv_rect;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "    v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, p.x), mix(u_uv_rect.y, u_uv_rect.w, 1.0 - p.y));\n"
    "}\n";

// u_sharp picks the scaler: 2 bicubic, 1 sharp bilinear, anything else the sampler's own filter.
// The first two place samples between texels, so they need linear filtering on the texture.
// Halfway between texels the bicubic middle weights are 0.5625 each, merged into one sample of
// weight 1.125, and the outer ones are -0.0625. At scale 4 the sharp band is 0.375: an offset of
// 0.2 snaps to the texel centre, while 0.4 samples at 0.6 across the texel. The clamp takes min
// and max because the rectangle may be given flipped. Scanlines come last, on the scaled colour.
const char* const kPresentFragment =
    "#version 330\n"
    "uniform sampler2D u_tex;\n"
    "uniform vec4 u_uv_rect;\n"
    "uniform vec2 u_tex_size;\n"
    "uniform vec2 u_sharp_scale;\n"
    "uniform int u_sharp;\n"
    DZ_GL_SCANLINES
    "in vec2 v_uv;\n"
    "out vec4 o_col;\n"
    // Catmull-Rom from nine bilinear samples: the two middle taps of each axis merge into
    // one sample placed by their weights.
    "vec4 bicubic(vec2 uv) {\n"
    "    vec2 sp = uv * u_tex_size;\n"
    "    vec2 t1 = floor(sp - 0.5) + 0.5;\n"
    "    vec2 f = sp - t1;\n"
    "    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));\n"
    "    vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);\n"
    "    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));\n"
    "    vec2 w3 = f * f * (-0.5 + 0.5 * f);\n"
    "    vec2 w12 = w1 + w2;\n"
    "    vec2 p0 = (t1 - 1.0) / u_tex_size;\n"
    "    vec2 p1 = (t1 + w2 / w12) / u_tex_size;\n"
    "    vec2 p2 = (t1 + 2.0) / u_tex_size;\n"
    "    vec4 c = texture(u_tex, vec2(p0.x, p0.y)) * (w0.x * w0.y);\n"
    "    c += texture(u_tex, vec2(p1.x, p0.y)) * (w12.x * w0.y);\n"
    "    c += texture(u_tex, vec2(p2.x, p0.y)) * (w3.x * w0.y);\n"
    "    c += texture(u_tex, vec2(p0.x, p1.y)) * (w0.x * w12.y);\n"
    "    c += texture(u_tex, vec2(p1.x, p1.y)) * (w12.x * w12.y);\n"
    "    c += texture(u_tex, vec2(p2.x, p1.y)) * (w3.x * w12.y);\n"
    "    c += texture(u_tex, vec2(p0.x, p2.y)) * (w0.x * w3.y);\n"
    "    c += texture(u_tex, vec2(p1.x, p2.y)) * (w12.x * w3.y);\n"
    "    c += texture(u_tex, vec2(p2.x, p2.y)) * (w3.x * w3.y);\n"
    "    return c;\n"
    "}\n"
    // Sharp bilinear: nearest inside each texel, a blend only in a band at its edges that
    // shrinks as the picture is scaled up.
    "vec4 sharp_bilinear(vec2 uv) {\n"
    "    vec2 scale = max(u_sharp_scale, vec2(1.0));\n"
    "    vec2 texel = uv * u_tex_size;\n"
    "    vec2 d = (texel - floor(texel)) - 0.5;\n"
    "    vec2 band = 0.5 - 0.5 / scale;\n"
    "    vec2 f = (d - clamp(d, -band, band)) * scale + 0.5;\n"
    "    vec2 s = (floor(texel) + f) / u_tex_size;\n"
    "    s = clamp(s, min(u_uv_rect.xy, u_uv_rect.zw), max(u_uv_rect.xy, u_uv_rect.zw));\n"
    "    return texture(u_tex, s);\n"
    "}\n"
    "void main() {\n"
    "    vec4 c;\n"
    "    if (u_sharp == 2) c = bicubic(v_uv);\n"
    "    else if (u_sharp == 1) c = sharp_bilinear(v_uv);\n"
    "    else c = texture(u_tex, v_uv);\n"
    "    c.rgb = scanlines(c.rgb, v_uv.y);\n"
    "    o_col = c;\n"
    "}\n";

// Frame blending: a cross-fade from the previous capture to the current one. In the
// change-adaptive mode a pixel that changes strongly switches at the midpoint instead of
// fading; scanlines as in the presentation program.
const char* const kInterpFragment =
    "#version 330\n"
    "uniform sampler2D u_prev;\n"
    "uniform sampler2D u_curr;\n"
    "uniform float u_alpha;\n"
    "uniform int u_blend_mode;\n"
    DZ_GL_SCANLINES
    "in vec2 v_uv;\n"
    "out vec4 o_col;\n"
    "void main() {\n"
    "    vec4 prev = texture(u_prev, v_uv);\n"
    "    vec4 curr = texture(u_curr, v_uv);\n"
    "    float a = u_alpha;\n"
    "    if (u_blend_mode == 1) {\n"
    "        vec3 d = abs(curr.rgb - prev.rgb);\n"
    "        float change = max(d.r, max(d.g, d.b));\n"
    "        float safe = 1.0 - smoothstep(0.08, 0.20, change);\n"
    "        a = mix(step(0.5, u_alpha), u_alpha, safe);\n"
    "    }\n"
    "    vec4 c = mix(prev, curr, a);\n"
    "    c.rgb = scanlines(c.rgb, v_uv.y);\n"
    "    o_col = c;\n"
    "}\n";

#undef DZ_GL_WIDE_X
#undef DZ_GL_SCANLINES

} // namespace gl::shaders
