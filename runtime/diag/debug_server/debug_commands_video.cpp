// The renderer, widescreen and presentation commands: the OpenGL renderer's switches and
// rings, the widescreen engine's and the GTE's widening controls and counters, the
// frontend's scanlines, present shots and present ring, and the screenshots of the
// displayed, widened and VRAM pictures. The renderer, the engine and the frontend own all
// of it; these handlers switch, read and format. Screenshots go only into the run's
// output folder, under the plain file name the client gives.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL_timer.h>

#include "runtime/machine/present_ring_entry.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/platform/host_files.h"
#include "runtime/platform/png_writer.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vk_renderer.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/gpu/ws_render_services.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"

namespace {

using ull = unsigned long long;

// Stands for a member the request doesn't carry. It is negative, so a handler that tests for zero
// or more treats an absent member and a negative one alike; handlers where a negative number is
// meaningful compare with kAbsent itself.
constexpr i32 kAbsent = INT_MIN;

i32 field(const char* request, const char* name)
{
    return json_get_int(request, name, kAbsent);
}

// The fallback passes through the same clamp, so the result is within lo..hi whatever the client
// sent. Handlers size buffers and loops from it: with a range of 1 to 4096, a request for 0 gives
// 1 and one for 9999 gives 4096.
i32 clamped(const char* request, const char* name, i32 fallback, i32 lo, i32 hi)
{
    return std::clamp(json_get_int(request, name, fallback), lo, hi);
}

// A widescreen-engine text that supplies the reply's members, in a buffer of its size.
template <typename Writer>
void send_spliced(int id, size_t capacity, Writer write)
{
    // The nothrow form returns null instead of throwing, so running out of memory becomes an error
    // reply.
    std::unique_ptr<char[]> text(new (std::nothrow) char[capacity]);
    if (!text) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    // Terminated before the call, so the %s below has a string to read even if the writer puts
    // nothing in the buffer.
    text[0] = '\0';
    write(text.get(), int(capacity));
    // The text lands straight after a comma and before the closing brace, so the writer must
    // supply bare members, without braces of its own.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s}", id, text.get());
}

// The file a screenshot command writes: the client's plain file name (or the command's
// default) inside the run's output folder.
bool shot_path(int id, const char* request, const char* fallback, std::string* path)
{
    char name[512];
    // A missing path and an empty one both take the command's default name.
    if (!json_get_str(request, "path", name, sizeof name) || !name[0])
        std::snprintf(name, sizeof name, "%s", fallback);
    // The output-folder rule is applied to the default name as well as the client's. A refusal is
    // answered here, so a caller that gets false just returns and must not reply again.
    if (!debug_server_output_path(name, path)) {
        debug_reply_error(id, "path must be a file name in the output folder");
        return false;
    }
    return true;
}

// 0x00RRGGBB pixels to the PNG's R, G, B bytes, then the picture over `path`; false with
// the reply sent.
bool write_png(int id, const std::string& path, const u32* pixels, int width, int height)
{
    std::vector<u8> rgb;
    std::vector<u8> png;
    try {
        // Both sides are widened to size_t before multiplying, so the product is not formed in
        // int. Callers must pass sizes of zero or more, because a negative one would turn into a
        // huge count.
        rgb.resize(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, "alloc failed");
        return false;
    }
    // The pixels are read as width x height values with no gap between rows, so a picture rendered
    // with a wider pitch would come out sheared.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        // The u8 casts keep the low eight bits after each shift: 0x00FF8040 becomes the bytes FF,
        // 80, 40. The top byte of the pixel is dropped.
        rgb[3 * i] = u8(pixels[i] >> 16);
        rgb[3 * i + 1] = u8(pixels[i] >> 8);
        rgb[3 * i + 2] = u8(pixels[i]);
    }
    if (!png_encode_rgb(rgb.data(), u32(width), u32(height), png)) {
        debug_reply_error(id, "png encode failed");
        return false;
    }
    // The file is written only after the whole PNG has been encoded in memory, so an encoding
    // failure leaves an existing picture of that name untouched.
    if (!host_write_file_atomic(path, png.data(), png.size(), nullptr, HostLinks::replace)) {
        debug_reply_error(id, "cannot open file");
        return false;
    }
    return true;
}

// Writes the picture and answers with its path and size (and the scale when one is given);
// a failed write has answered with its error.
void send_picture(int id, const std::string& path, const u32* pixels, int width, int height, int scale = 0)
{
    if (!write_png(id, path, pixels, width, height))
        return;
    // JSON needs backslashes and quotes escaped, and a Windows path contains backslashes, so the
    // path can't be put into the reply as it is.
    char escaped[1024];
    json_escape_string(escaped, path.c_str());
    // Left empty when no scale is given, so the member is missing from the reply rather than
    // reported as 0.
    char scale_member[32] = "";
    if (scale > 0)
        std::snprintf(scale_member, sizeof scale_member, ",\"scale\":%d", scale);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"width\":%d,\"height\":%d%s}", id, escaped, width,
                          height, scale_member);
}

// The display through the GPU's display-pixel reader (which applies the display colour
// table), at most 640 x 512.
bool display_pixels(const GpuDisplayInfo& info, std::vector<u32>* out, int* width, int* height)
{
    *width = std::min(info.width, 640);
    *height = std::min(info.height, 512);
    // False means only that the allocation failed, and nothing has been sent by then: the caller
    // words the error. Callers must have ruled out negative sizes, since the cap above limits only
    // the upper end.
    try {
        out->assign(size_t(*width) * size_t(*height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The row stride of the output is the capped width, not info.width. For a display 700 wide,
    // pixel (0, 1) is stored at index 640, and the columns from 640 on are left out.
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x) {
            u8 r = 0, g = 0, b = 0;
            gpu_display_pixel_rgb(&info, x, y, &r, &g, &b);
            (*out)[size_t(y) * size_t(*width) + size_t(x)] = u32(r) << 16 | u32(g) << 8 | b;
        }
    return true;
}

// The names are part of the reply's format, and GL_PRES_BLENDED is reported as "interp". An
// unknown value gives "?", so the record still holds a valid string.
const char* gl_present_path(u8 path)
{
    switch (path) {
    case GL_PRES_VRAM: return "vram";
    case GL_PRES_WIDE: return "wide";
    case GL_PRES_CPU: return "cpu";
    case GL_PRES_BLANK: return "blank";
    case GL_PRES_BLENDED: return "interp";
    default: return "?";
    }
}

// Kinds count from 1, hence the subtraction: 1 is "flush", 11 is "diff", and 0 or anything above
// 11 gives "?". A new kind needs its name at the matching place in the table and a higher upper
// bound here.
const char* coherence_kind(u8 kind)
{
    static const char* const kNames[] = {"flush", "fill",   "copy_src", "copy", "draw", "pack",
                                         "ensure", "present", "upload",  "peek", "diff"};
    return kind >= 1 && kind <= 11 ? kNames[kind - 1] : "?";
}

// Unlike coherence_kind, these kinds count from 0, so 0 is "blank" and 3 is "canonical".
const char* frontend_present_path(u8 kind)
{
    static const char* const kNames[] = {"blank", "native43", "wide", "canonical"};
    return kind < 4 ? kNames[kind] : "?";
}

// Declared ahead because the handlers in dbgcmd call these two, while their bodies stand in the
// reopened unnamed namespace at the end.
void reply_screenshot_file(int id, const char* request);
void reply_wide_shot(int id, const char* request);

} // namespace

namespace dbgcmd {

// ---- OpenGL renderer ----

void cmd_gl_wide_fast(int id, const char* request)
{
    const i32 on = field(request, "on");
    // Without "on", or with a negative value, the command changes nothing and serves as a query.
    // The reply reads the switch back from the renderer instead of echoing the request.
    if (on >= 0)
        gl_renderer_set_wide_fast(on);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d}", id, gl_renderer_get_wide_fast());
}

void cmd_gl_interp(int id, const char*)
{
    int enabled = 0, suspended = 0, valid = 0;
    double host_hz = 0, target_hz = 0;
    uint64_t swaps = 0;
    gl_renderer_interpolation_diag(&enabled, &suspended, &valid, &host_hz, &target_hz, &swaps);
    // The cast to ull matches %llu on every platform, as uint64_t may be unsigned long on some of
    // them.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"suspended\":%d,\"history\":%d,\"host_hz\":%.3f,"
                          "\"target_hz\":%.3f,\"swaps\":%llu}",
                          id, enabled, suspended, valid, host_hz, target_hz, ull(swaps));
}

void cmd_gl_ws_ablate(int id, const char* request)
{
    const i32 mode = field(request, "mode");
    if (mode >= 0)
        gl_renderer_set_ws_ablate(mode);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, gl_renderer_get_ws_ablate());
}

void cmd_gl_vram_diff(int id, const char*)
{
    uint32_t count = 0;
    // An inverted box, with its minimum beyond the 1024 x 512 VRAM and its maximum at -1, stands
    // for an empty one.
    int32_t box[4] = {1024, 512, -1, -1};
    int32_t positions[16] = {};
    uint32_t values[8] = {};
    // The answer carries two facts: zero or less means there is no pipeline to compare, and a
    // positive value is the number of samples plus one. An answer of 1 is therefore a success with
    // no samples.
    const int answer = gl_renderer_vram_diff(&count, box, positions, values);
    if (answer <= 0) {
        debug_reply_error(id, "GL pipeline inactive");
        return;
    }
    // With no mismatches the box is set back to its empty form, so the client sees the same four
    // numbers whatever the call left there.
    if (count == 0) {
        box[0] = 1024;
        box[1] = 512;
        box[2] = box[3] = -1;
    }
    int dirty = 0;
    // The upload and pack summaries aren't needed here, so null is passed for both.
    gl_renderer_diag(&dirty, nullptr, nullptr);
    std::string reply;
    debug_appendf(reply,
                  "{\"id\":%d,\"ok\":true,\"mismatches\":%u,\"bbox\":[%d,%d,%d,%d],\"gpu_dirty\":%d,"
                  "\"samples_xy_fbo_cpu\":[",
                  id, count, box[0], box[1], box[2], box[3], dirty);
    // Takes the extra one off the answer, so 4 means three samples. The cap of 8 matches the
    // arrays, which hold eight values and eight x, y pairs.
    const int samples = std::min(answer - 1, 8);
    // Each value packs two 16-bit pixels, the framebuffer's in the low half and the CPU's in the
    // high half: 0x12347FFF is listed as "0x7FFF","0x1234".
    for (int i = 0; i < samples; ++i)
        debug_appendf(reply, "%s[%d,%d,\"0x%04X\",\"0x%04X\"]", i ? "," : "", positions[2 * i], positions[2 * i + 1],
                      values[i] & 0xFFFF, values[i] >> 16);
    reply += "]}";
    debug_server_send_line(reply.c_str());
}

void cmd_gl_fbo_peek(int id, const char* request)
{
    const i32 x = json_get_int(request, "x", 0), y = json_get_int(request, "y", 0);
    // The size is clamped but the position is not. The limits hold the buffer to 128 x 128 words,
    // or 32 KB.
    const i32 w = clamped(request, "w", 8, 1, 128), h = clamped(request, "h", 1, 1, 128);
    std::unique_ptr<uint16_t[]> words(new (std::nothrow) uint16_t[size_t(w) * size_t(h)]);
    if (!words) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    // The peek stands last in the chain because || stops at the first true test, so a refused
    // rectangle never reaches the renderer. With w at 8, x = 1016 is the last column accepted, and
    // 1020 fails because 1028 is beyond 1024.
    if (x < 0 || y < 0 || x + w > 1024 || y + h > 512 || !gl_renderer_fbo_peek(x, y, w, h, words.get())) {
        debug_reply_error(id, "GL pipeline inactive or rect out of range");
        return;
    }
    int dirty = 0;
    GlUploadSummary uploads{};
    GlPackSummary pack{};
    // Read after the peek, so the dirty flag and both rectangles describe the renderer as the peek
    // left it.
    gl_renderer_diag(&dirty, &uploads, &pack);
    std::string reply;
    debug_appendf(reply,
                  "{\"id\":%d,\"ok\":true,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"gpu_dirty\":%d,"
                  "\"pending\":[%d,%d,%d,%d,%d],\"pack\":[%d,%d,%d,%d,%d],\"hex\":\"",
                  id, x, y, w, h, dirty, uploads.count, uploads.x0, uploads.y0, uploads.x1, uploads.y1, pack.pending,
                  pack.x0, pack.y0, pack.x1, pack.y1);
    // Each word takes exactly four digits with no separator, so the client splits the text by
    // length: 8 words make 32 digits.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        debug_appendf(reply, "%04x", unsigned(words[i]));
    reply += "\"}";
    debug_server_send_line(reply.c_str());
}

void cmd_gl_present_ring(int id, const char* request)
{
    const u32 n = u32(clamped(request, "n", 300, 1, 4096));
    const u64 total = gl_renderer_pres_total();
    // The window is the last n sequence numbers. With a total of 1000 and n at 300 it starts at
    // 700; with a total of 120 it starts at 0. Comparing first keeps the unsigned subtraction from
    // wrapping.
    const u64 first = total > n ? total - n : 0;
    std::string reply;
    debug_appendf(reply, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"now_ms\":%u,\"events\":[", id, ull(total),
                  unsigned(SDL_GetTicks()));
    // Tracks whether a record has been written, because the first sequence number may be skipped
    // and the comma can't depend on it.
    bool any = false;
    for (u64 seq = first; seq < total; ++seq) {
        GlPresRecord r{};
        // A record the ring can't supply is left out, not reported as an error. Each entry carries
        // its sequence number, so the client can see the gap.
        if (!gl_renderer_pres_get(seq, &r))
            continue;
        // Entries are arrays without member names, so clients rely on position: sequence, frame,
        // path, ticks, source rectangle, target rectangle, window colour, GL error, then the
        // source colour with its valid flag.
        debug_appendf(reply, "%s[%llu,%u,\"%s\",%u,[%d,%d,%d,%d],[%d,%d,%d,%d],[%u,%u,%u],%d,[%u,%u,%u,%u]]",
                      any ? "," : "", ull(seq), r.frame, gl_present_path(r.path), r.ticks, r.src_x, r.src_y, r.src_w,
                      r.src_h, r.dst_x, r.dst_y, r.dst_w, r.dst_h, r.window_rgb[0], r.window_rgb[1], r.window_rgb[2],
                      r.gl_error, r.source_rgb[0], r.source_rgb[1], r.source_rgb[2], r.source_valid);
        any = true;
    }
    reply += "]}";
    debug_server_send_line(reply.c_str());
}

void cmd_gl_coh_ring(int id, const char* request)
{
    const u32 n = u32(clamped(request, "n", 200, 1, 8192));
    // The default of -1 switches the frame filter off, as does any negative value.
    const i32 frame_min = json_get_int(request, "frame_min", -1);
    const u64 total = gl_renderer_coh_total();
    const u64 first = total > n ? total - n : 0;
    // The list stops 128 bytes before the end of its (n + 1) x 64-byte buffer.
    const size_t budget = (size_t(n) + 1) * 64 - 128;
    std::string reply;
    debug_appendf(reply, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"events\":[", id, ull(total));
    // Marks where the list begins, so the budget is charged for the entries alone and not for the
    // reply's opening members.
    const size_t start = reply.size();
    std::string entry;
    bool any = false;
    for (u64 seq = first; seq < total; ++seq) {
        GlCohRecord r{};
        // The sign test comes first, so a negative frame_min is never converted to unsigned. The
        // filter works inside the window of the last n records; it doesn't reach further back to
        // find n matches.
        if (!gl_renderer_coh_get(seq, &r) || (frame_min >= 0 && r.frame < u32(frame_min)))
            continue;
        entry.clear();
        debug_appendf(entry, "%s[%llu,%u,\"%s\",%d,%d,%d,%d]", any ? "," : "", ull(seq), r.frame,
                      coherence_kind(r.kind), r.x0, r.y0, r.x1, r.y1);
        // Each entry is built apart and measured before it is added, so the list ends on a whole
        // entry and stays valid JSON. The walk runs from oldest to newest, so the newest records
        // are the ones left out when the budget is spent.
        if (reply.size() - start + entry.size() > budget)
            break;
        reply += entry;
        any = true;
    }
    reply += "]}";
    debug_server_send_line(reply.c_str());
}

void cmd_frame_perf(int id, const char*)
{
    // The renderer keeps no GPU timer samples, so it offers no aggregate to report.
    debug_reply_error(id, "no frame_perf samples (GL timer queries unavailable, or no GL frames yet)");
}

void cmd_vk_perf(int id, const char* request)
{
    constexpr int kCapacity = 49152;
    std::unique_ptr<char[]> text(new (std::nothrow) char[kCapacity]);
    if (!text) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    text[0] = '\0';
    vk_perf_json(text.get(), kCapacity, json_get_int(request, "count", 60));
    // The text is placed as the value of vk_perf, so an empty one is replaced by an empty array to
    // keep the reply valid JSON.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"vk_perf\":%s}", id, text[0] ? text.get() : "[]");
}

// ---- Widescreen ----

void cmd_ws_dome(int id, const char* request)
{
    // The defaults make a bare command switch the expansion on at 16:9. This command therefore has
    // no query form, and the reply repeats the request's values instead of reading them back.
    const i32 on = json_get_int(request, "on", 1), num = json_get_int(request, "num", 16),
              den = json_get_int(request, "den", 9);
    gte_ws_set_dome_expand(on, num, den);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"num\":%d,\"den\":%d}", id, on ? 1 : 0, num, den);
}

void cmd_ws_dome_probe(int id, const char* request)
{
    const i32 on = json_get_int(request, "on", -1), thr = json_get_int(request, "thr", -1);
    // The threshold is passed on only together with "on". Without "on" the command just dumps what
    // the probe holds.
    if (on >= 0)
        gte_dome_probe(on, thr);
    constexpr int kCapacity = 256;
    u32 sites[kCapacity], counts[kCapacity], maxima[kCapacity];
    // The count is used to index three arrays of 256, so it is held to 0..256 whatever the dump
    // returns.
    const int found = std::clamp(gte_dome_probe_dump(sites, counts, maxima, kCapacity), 0, kCapacity);
    int order[kCapacity];
    for (int i = 0; i < found; ++i)
        order[i] = i;
    // Sorts indexes, not the data, so the three parallel arrays stay matched. Equal counts keep
    // the dump's order: counts 5, 9, 5 give the order 1, 0, 2.
    std::stable_sort(order, order + found, [&](int a, int b) { return counts[a] > counts[b]; });
    std::string list;
    int listed = 0;
    for (int k = 0; k < found && listed < 48; ++k) {
        const int i = order[k];
        // Built separately so that an entry is added whole or not at all. The "n" in the reply
        // counts the entries listed, not the sites found.
        std::string entry;
        debug_appendf(entry, "%s{\"ra\":\"0x%08X\",\"n\":%u,\"max_sz\":%u}", listed ? "," : "", sites[i], counts[i],
                      maxima[i]);
        if (list.size() + entry.size() > 4016)
            break;
        list += entry;
        ++listed;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"n\":%d,\"funcs\":[%s]}", id, listed, list.c_str());
}

void cmd_ws_far_threshold(int id, const char* request)
{
    const i32 t = field(request, "t");
    // Compared with kAbsent rather than with zero, so a negative threshold is passed on to the
    // GTE.
    if (t != kAbsent)
        gte_ws_set_far_threshold(t);
    u32 lo = 0, hi = 0, n = 0, far = 0;
    gte_ws_get_sz_stats(&lo, &hi, &n, &far);
    // With no samples there is no minimum, so 0 is reported in place of whatever the statistics
    // hold for it.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"threshold\":%d,\"sz_min\":%u,\"sz_max\":%u,\"sz_n\":%u,"
                          "\"sz_far\":%u}",
                          id, gte_ws_get_far_threshold(), n ? lo : 0, hi, n, far);
}

void cmd_ws_dbg_stretch(int id, const char* request)
{
    const i32 mode = json_get_int(request, "mode", -1), pct = json_get_int(request, "pct", -1);
    // Choosing a mode also turns the backdrop stretch on and sets its phase mode to 1. These are
    // the same globals cmd_ws_backdrop_stretch changes, so its earlier settings of the two are
    // overwritten.
    if (mode >= 0) {
        g_dbg_mode = mode;
        g_ws_bd_stretch_on = 1;
        g_ws_bd_phase_mode = 1;
    }
    if (pct >= 0)
        g_ws_bd_stretch_pct = pct;
    char text[40];
    u32 v = 0;
    // The mask drops the top three address bits, so the cached address 0x80012340 and the physical
    // 0x00012340 give the same bound. A missing or unreadable number leaves the old bound in
    // force, and the reply shows the value in use.
    if (json_get_str(request, "lo", text, sizeof text) && debug_parse_hex(text, &v))
        g_dbg_lo = v & 0x1FFFFFFF;
    if (json_get_str(request, "hi", text, sizeof text) && debug_parse_hex(text, &v))
        g_dbg_hi = v & 0x1FFFFFFF;
    if (json_get_str(request, "clut", text, sizeof text) && debug_parse_hex(text, &v))
        g_dbg_clut = u16(v);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"mode\":%d,\"on\":%d,\"pct\":%d,\"lo\":\"%08x\",\"hi\":\"%08x\","
                          "\"clut\":\"%04x\",\"matched\":%u,\"matched_tagged\":%u,\"applied\":%d}",
                          id, g_dbg_mode, g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_dbg_lo, g_dbg_hi,
                          unsigned(g_dbg_clut), g_dbg_match_n, g_dbg_match_tagged, g_bdg_applied);
}

void cmd_ws_backdrop_stretch(int id, const char* request)
{
    const i32 on = json_get_int(request, "on", -1), pct = json_get_int(request, "pct", -1),
              thresh = json_get_int(request, "thresh", -1), mode = json_get_int(request, "mode", -1);
    // Each setting is independent: an absent or negative one keeps its current value, so a bare
    // command only reports. The bounds in the reply are those set through cmd_ws_dbg_stretch.
    if (on >= 0)
        g_ws_bd_stretch_on = on;
    if (pct >= 0)
        g_ws_bd_stretch_pct = pct;
    if (thresh >= 0)
        g_ws_bd_phase_thresh = thresh;
    if (mode >= 0)
        g_ws_bd_phase_mode = mode;
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"on\":%d,\"pct\":%d,\"thresh\":%d,\"mode\":%d,\"dbg\":{\"applied\":%d,\"prims\":%d,"
        "\"wide_cur\":%d,\"base\":%d,\"wide_w\":%d,\"off\":%d,\"bd_lo\":\"%08x\",\"bd_hi\":\"%08x\","
        "\"src_lo\":\"%08x\",\"src_hi\":\"%08x\"}}",
        id, g_ws_bd_stretch_on, g_ws_bd_stretch_pct, g_ws_bd_phase_thresh, g_ws_bd_phase_mode, g_bdg_applied,
        g_bdg_prims, g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off, g_dbg_lo, g_dbg_hi, g_bdg_src_lo, g_bdg_src_hi);
}

void cmd_ws_backdrop_margin(int id, const char* request)
{
    const i32 m = field(request, "m");
    // Negative margins have a meaning here, so only a truly absent member counts as a query.
    if (m != kAbsent)
        g_ws_bd_margin = m;
    // The sign selects the mode: -1 reads as "whole-row", 0 as "off" and 16 as "widen-cols".
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"margin\":%d,\"mode\":\"%s\"}", id, g_ws_bd_margin,
                          g_ws_bd_margin < 0 ? "whole-row" : g_ws_bd_margin == 0 ? "off" : "widen-cols");
}

void cmd_ws_backdrop_ring(int id, const char*)
{
    send_spliced(id, 64 * 1024, [](char* out, int size) { psx_ws_backdrop_ring_json(out, size); });
}

void cmd_ws_nw(int id, const char* request)
{
    const i32 on = field(request, "on");
    if (on >= 0)
        g_debug_server_hooks.psx_ws_set_native_wide(on);
    // The snapshot is taken after the switch, so the reply shows the mode that follows from it.
    WsDebug d{};
    gpu_ws_get_debug(&d);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"native_wide\":%d,\"mode\":%d,\"nw_extra\":%d}", id,
                          g_debug_server_hooks.psx_ws_get_native_wide(), d.mode, ws_nw_extra());
}

void cmd_ws_census(int id, const char* request)
{
    // Starts empty so that a request without an action matches neither word and goes on to the
    // dump.
    char action[16] = "";
    json_get_str(request, "action", action, sizeof action);
    if (!std::strcmp(action, "on") || !std::strcmp(action, "off")) {
        // Only "on" and "off" get this far, and their second letters, n and f, tell them apart.
        const int on = action[1] == 'n' ? 1 : 0;
        gpu_ws_census_set(on);
        debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"on\":%d,\"seq\":%llu}", id, on, ull(gpu_ws_census_seq()));
        return;
    }
    const i32 start = field(request, "start"), end = field(request, "end");
    // An unknown action also ends up here, so it gets this error unless the request carries both
    // start and end.
    if (start == kAbsent || end == kAbsent) {
        debug_reply_error(id, "missing start/end (or action on|off)");
        return;
    }
    char name[256];
    if (!json_get_str(request, "out", name, sizeof name) || !name[0])
        std::snprintf(name, sizeof name, "psx_census.csv");
    std::string path;
    if (!debug_server_output_path(name, &path)) {
        debug_reply_error(id, "census dump: cannot open file");
        return;
    }
    const int rows = gpu_ws_census_dump(u32(start), u32(end), path.c_str());
    // Only a negative count is a failure. A range with no rows is answered as a success with 0.
    if (rows < 0) {
        debug_reply_error(id, "census dump: cannot open file");
        return;
    }
    char escaped[1024];
    json_escape_string(escaped, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"rows\":%d,\"path\":\"%s\",\"seq\":%llu}", id, rows, escaped,
                          ull(gpu_ws_census_seq()));
}

void cmd_ws_aspect(int id, const char* request)
{
    const i32 num = json_get_int(request, "num", 0), den = json_get_int(request, "den", 0);
    // The defaults of 0 send missing numbers down the same path as invalid ones, so a zero
    // denominator never reaches the GTE.
    if (num <= 0 || den <= 0) {
        debug_reply_error(id, "need num>0 den>0 (4 3 = squash off)");
        return;
    }
    gte_set_display_aspect(num, den);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d}", id, num, den);
}

void cmd_ws_hud_mode(int id, const char* request)
{
    const i32 tag = field(request, "tag_rects");
    // There is no query form: an absent tag_rects reads as a negative number and is refused too.
    if (tag < 0) {
        debug_reply_error(id, "missing tag_rects (0|1)");
        return;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"tag_rects\":%d}", id, gpu_ws_set_nw_hud_tag_rects(tag) ? 1 : 0);
}

void cmd_ws_margin(int id, const char* request)
{
    const i32 value = field(request, "value");
    if (value < -1) {  // absent reads as INT_MIN
        debug_reply_error(id, "missing value (>=0 to force, -1 to clear)");
        return;
    }
    // Accepts -1 to clear the override and zero or more to force a margin, so 0 forces no margin
    // and is not the same as clearing. The override is set before the snapshot, and the reply
    // reads both back.
    gpu_ws_set_margin_override(value);
    WsDebug d{};
    gpu_ws_get_debug(&d);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"override\":%d,\"x_margin\":%d,\"activation_margin\":%d,"
                          "\"active\":%u}",
                          id, g_ws.margin_override, d.x_margin, d.activation_margin, d.active);
}

void cmd_ws_aspect_cone_site(int id, const char* request)
{
    char text[32];
    u32 address = 0;
    if (!json_get_str(request, "address", text, sizeof text) || !text[0] || !debug_parse_hex(text, &address)) {
        debug_reply_error(id, "missing address");
        return;
    }
    WsAspectConeSiteDebug s{};
    // False means no site is configured at that address, which is an error and not a row of zero
    // counters.
    if (!gpu_ws_get_aspect_cone_site_debug(address, &s)) {
        debug_reply_error(id, "aspect-cone site not configured");
        return;
    }
    // Setting the top bit shows the address in its cached form, so a stored 0x00012340 is printed
    // as 0x80012340.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"address\":\"0x%08X\",\"calls\":%llu,\"identity_43\":%llu,"
                          "\"vanilla_keep\":%llu,\"visible_keep\":%llu,\"guard_keep\":%llu,\"hysteresis_keep\":%llu,"
                          "\"outside_reject\":%llu,\"queue_reject\":%llu}",
                          id, s.address | 0x80000000u, ull(s.calls), ull(s.identity_43), ull(s.vanilla_keep),
                          ull(s.visible_keep), ull(s.guard_keep), ull(s.hysteresis_keep), ull(s.outside_reject),
                          ull(s.queue_reject));
}

void cmd_ws_ui_groups(int id, const char*)
{
    send_spliced(id, 512 * 1024, [](char* out, int size) { psx_ws_ui_groups_json(out, size); });
}

void cmd_qmv6_freshfix(int id, const char* request)
{
    const i32 on = field(request, "on");
    if (on >= 0)
        gpu_ws_qmv6_set_freshfix(on);
    int total = 0;
    // Stays at -1, with a total of 0, when validation isn't requested. The validation runs after
    // any change of the switch above, so it checks under the new setting.
    i32 bad = -1;
    if (json_get_int(request, "validate", 0) > 0)
        total = gpu_ws_qmv6_validate(&bad);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freshfix\":%d,\"last_refill_cols\":%d,\"validate_total\":%d,"
                          "\"validate_bad\":%d}",
                          id, gpu_ws_qmv6_freshfix_get(), gpu_ws_qmv6_refill_cols(), total, bad);
}

// ---- Presentation and screenshots ----

void cmd_scanline(int id, const char* request)
{
    float strength = 0;
    // The current state is read first, so a request that gives only "on" or only "pct" keeps the
    // other as it was.
    int on = g_debug_server_hooks.psx_video_get_scanlines(&strength);
    const i32 want_on = json_get_int(request, "on", -1), pct = json_get_int(request, "pct", -1);
    if (want_on >= 0)
        on = want_on ? 1 : 0;
    // A percentage outside 0 to 100 is ignored, not clamped: 150 leaves the strength alone.
    if (pct >= 0 && pct <= 100)
        strength = float(pct) / 100.0f;
    // The setter is called only when the request holds something usable, so a bare command doesn't
    // write the state back.
    if (want_on >= 0 || (pct >= 0 && pct <= 100))
        g_debug_server_hooks.psx_video_set_scanlines(on, strength);
    on = g_debug_server_hooks.psx_video_get_scanlines(&strength);
    // Rounds instead of truncating, because a percentage divided by 100 may be held as a float
    // slightly below its true value.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"scanlines\":%d,\"strength_pct\":%d}", id, on ? 1 : 0,
                          int(std::lround(strength * 100.0f)));
}

void cmd_present_shot(int id, const char* request)
{
    std::string path;
    if (!shot_path(id, request, "psx_present_shot.png", &path))
        return;
    // This only stages the shot, so the file may not exist yet when the reply arrives. The client
    // follows it through cmd_present_shot_seq, which reports the same sequence number and whether
    // the write succeeded.
    if (!g_debug_server_hooks.present_shot_request(path.c_str())) {
        debug_reply_error(id, "present_shot unavailable (headless, or the Vulkan backend which has no present "
                              "readback)");
        return;
    }
    char escaped[1024];
    json_escape_string(escaped, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"staged\":true,\"seq\":%u}", id, escaped,
                          g_debug_server_hooks.present_shot_seq());
}

void cmd_present_shot_seq(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"seq\":%u,\"wrote\":%d}", id, g_debug_server_hooks.present_shot_seq(),
                          g_debug_server_hooks.present_shot_ok());
}

void cmd_present_ring(int id, const char* request)
{
    const u32 n = u32(clamped(request, "n", 300, 1, 4096));
    const u64 total = g_debug_server_hooks.present_ring_total();
    // Uses the same window as cmd_gl_present_ring, but the ring is the frontend's and is reached
    // through the hooks.
    const u64 first = total > n ? total - n : 0;
    std::string reply;
    debug_appendf(reply, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"events\":[", id, ull(total));
    bool any = false;
    for (u64 seq = first; seq < total; ++seq) {
        PresentRingEntry e{};
        if (!g_debug_server_hooks.present_ring_get(seq, &e))
            continue;
        // Entries are read by position. The constant 0 after native43 fills the ninth place, so
        // taking it out would shift tag_age and everything after it.
        debug_appendf(reply, "%s[%llu,%u,\"%s\",%u,%u,%u,%u,%u,0,%d,%u,%u,%u]", any ? "," : "", ull(seq), e.frame,
                      frontend_present_path(e.kind), e.source_w, e.display_w, e.display_h, e.gameplay, e.native43,
                      e.tag_age, e.nw_offset2, e.gte_verts, e.ovh_prev);
        any = true;
    }
    reply += "]}";
    debug_server_send_line(reply.c_str());
}

void cmd_present_screenshot(int id, const char* request)
{
    // The wide picture needs both a backend that can compose it and extra columns in use;
    // otherwise the plain display is written. The choice also decides the default file name,
    // psx_wide.png or psx_screenshot.png.
    if (gr_wide_supported() && ws_nw_extra() > 0)
        reply_wide_shot(id, request);
    else
        reply_screenshot_file(id, request);
}

void cmd_screenshot_file(int id, const char* request)
{
    reply_screenshot_file(id, request);
}

void cmd_screenshot_hires(int id, const char* request)
{
    std::string path;
    if (!shot_path(id, request, "psx_screenshot_hires.png", &path))
        return;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.disabled || info.width <= 0 || info.height <= 0) {
        debug_reply_error(id, "display disabled");
        return;
    }
    // Only this scaled path refuses a 24-bit display; cmd_screenshot_file takes one through the
    // display-pixel reader.
    if (info.depth24) {
        debug_reply_error(id, "24bpp scanout (unsupported)");
        return;
    }
    // Held to at least 1, since the scale multiplies every size below and 0 would give an empty
    // picture.
    int scale = std::max(gr_scale(), 1);
    const int w = std::min(info.width, 640), h = std::min(info.height, 512);
    std::vector<u32> pixels;
    try {
        // Evaluated from left to right, the leading size_t makes the whole product size_t. A 640 x
        // 512 display at scale 4 needs 5,242,880 pixels.
        pixels.assign(size_t(w) * scale * size_t(h) * scale, 0);
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    // The second argument is the row pitch in bytes, hence the factor of 4 for each u32 pixel.
    // Anything short of the full count is treated as no scaled picture: 320 x 240 at scale 2 must
    // return 307,200.
    int got = gr_render_display_hires(pixels.data(), w * scale * 4, info.display_x, info.display_y, w, h);
    if (got < w * scale * h * scale) {
        // The renderer cannot supply the scaled picture: the display at scale 1.
        scale = 1;
        // The same buffer serves again, as the picture at scale 1 never needs more room. The scale
        // has already been set to 1, so the size and scale in the reply match what is written.
        got = gr_render_display(pixels.data(), w * 4, info.display_x, info.display_y, w, h);
    }
    if (got <= 0) {
        debug_reply_error(id, "no display surface");
        return;
    }
    send_picture(id, path, pixels.data(), w * scale, h * scale, scale);
}

void cmd_wide_shot(int id, const char* request)
{
    reply_wide_shot(id, request);
}

void cmd_wide_full(int id, const char* request)
{
    std::string path;
    if (!shot_path(id, request, "psx_wide_full.png", &path))
        return;
    // The surface's size is known only after the dump, so the buffer is fixed at 4,194,304 pixels,
    // or 16 MB, and the renderer is told that limit.
    constexpr int kCapacity = 4194304;
    std::vector<u32> pixels;
    try {
        pixels.assign(kCapacity, 0);
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    int32_t width = 0, height = 0;
    const int got =
        gr_wide_dump_full(pixels.data(), kCapacity, &width, &height, json_get_int(request, "base_x", 0));
    // The product is taken in 64 bits so it can't overflow before the comparison. A size beyond
    // the buffer must be refused here, because send_picture reads width x height pixels.
    if (got <= 0 || width <= 0 || height <= 0 || i64(width) * height > kCapacity) {
        debug_reply_error(id, "no wide surface (SW backend? native-wide engaged?)");
        return;
    }
    send_picture(id, path, pixels.data(), width, height);
}

void cmd_dump_buffer(int id, const char* request)
{
    std::string path;
    if (!shot_path(id, request, "psx_buffer.png", &path))
        return;
    const i32 y = json_get_int(request, "y", 0);
    // Must come before the pixels are read, so that what the GL renderer has drawn is brought to
    // the CPU side first.
    gl_renderer_sync_cpu();
    // A hand-made display replaces the live one: a 512 x 240 window from the left edge of VRAM at
    // the line the client gives. This shows a buffer even when it isn't the one on screen.
    GpuDisplayInfo info{};
    info.display_x = 0;
    info.display_y = y;
    info.width = 512;
    info.height = 240;
    std::vector<u32> pixels;
    int w = 0, h = 0;
    if (!display_pixels(info, &pixels, &w, &h)) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    // Calls write_png directly because this reply reports the line y in place of a width and
    // height. On failure the error has already been sent.
    if (!write_png(id, path, pixels.data(), w, h))
        return;
    char escaped[1024];
    json_escape_string(escaped, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"path\":\"%s\",\"y\":%d}", id, escaped, y);
}

} // namespace dbgcmd

namespace {

void reply_screenshot_file(int id, const char* request)
{
    std::string path;
    if (!shot_path(id, request, "psx_screenshot.png", &path))
        return;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    // The size test protects the allocation in display_pixels, where a negative side would become
    // a huge unsigned count.
    if (info.disabled || info.width <= 0 || info.height <= 0) {
        debug_reply_error(id, "display disabled");
        return;
    }
    // Only a display that isn't 24-bit is synchronised first; a 24-bit one is read from the CPU
    // side as it stands.
    if (!info.depth24)
        gl_renderer_sync_cpu();
    std::vector<u32> pixels;
    int w = 0, h = 0;
    if (!display_pixels(info, &pixels, &w, &h)) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    // Passes the capped w and h from display_pixels, not the display's own size, since the buffer
    // holds only that many pixels.
    send_picture(id, path, pixels.data(), w, h);
}

void reply_wide_shot(int id, const char* request)
{
    std::string path;
    if (!shot_path(id, request, "psx_wide.png", &path))
        return;
    // Tested again although cmd_present_screenshot has already checked it, because cmd_wide_shot
    // comes here directly. The separate tests also give the client a distinct reason for each
    // refusal.
    if (!gr_wide_supported()) {
        debug_reply_error(id, "active backend has no wide compositor");
        return;
    }
    const int extra = ws_nw_extra();
    if (extra <= 0) {
        debug_reply_error(id, "native-wide not engaged (extra=0; need a wide game frame)");
        return;
    }
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.disabled || info.width <= 0 || info.height <= 0) {
        debug_reply_error(id, "display disabled");
        return;
    }
    const int scale = std::max(gr_scale(), 1);
    // The extra columns are added before scaling: a 320 x 240 display with 106 extra columns at
    // scale 2 gives 852 x 480. The 640 x 512 cap of the other screenshots isn't applied here.
    const int width = scale * (info.width + extra), height = scale * info.height;
    std::vector<u32> pixels;
    try {
        pixels.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, "alloc failed");
        return;
    }
    gl_renderer_sync_cpu();
    // The pitch is in bytes and must match the width the buffer was sized for. Zero or less means
    // the displayed buffer has no wide surface, so nothing is written to the file.
    if (gr_render_wide_display(pixels.data(), width * 4, info.display_x, info.display_y, info.height) <= 0) {
        debug_reply_error(id, "no wide surface for displayed buffer");
        return;
    }
    send_picture(id, path, pixels.data(), width, height);
}

} // namespace
