// The renderer, widescreen and presentation commands over a real loopback socket: a frame
// drawn through the GPU's ports and written as PNG into the run's output folder (read back
// with a standard decoder), the widescreen engine's and the GTE's switches, the frontend's
// scanlines, present shot and present ring through the hooks it fills, and the OpenGL
// renderer's answers while no GL pipeline runs.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
#include <regex>
#include <string>

#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/present_ring_entry.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/widescreen/ws_engine.h"
#include "tests/runtime/diag/served_machine.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"

namespace fs = std::filesystem;

namespace {

// GP0 takes drawing and VRAM commands, GP1 takes display control. The tests write to these ports
// through the memory bus, as a game would.
constexpr u32 kGp0 = 0x1F801810;
constexpr u32 kGp1 = 0x1F801814;

// The value comes back as raw JSON text, so expected strings must include their quotes.
std::string error_of(const std::string& reply)
{
    return member(reply, "error");
}

// Stands in for the window side of the program. Its state is static and carries over from one test
// to the next, so a test that depends on a starting value must set it first.
struct FrontendDouble {
    static inline int scan_on = 0;
    static inline float strength = 0.5f;
    static inline std::string shot;
    static inline int native_wide = 0;
    static int set_scan(int on, float s)
    {
        scan_on = on;
        strength = s;
        return 1;
    }
    // The flag is the return value and the strength goes out through the pointer, as a fraction
    // where 0.25 is reported as 25 percent.
    static int get_scan(float* s)
    {
        *s = strength;
        return scan_on;
    }
    static int request(const char* path)
    {
        // Copies the text, so the test can read the path after the request has returned.
        shot = path;
        return 1;
    }
    static u64 ring_total() { return 5; }
    // With a total of 5 the sequence numbers run from 0 to 4. Entry 3 gets frame 103 and kind 3;
    // entry 4 gets frame 104 and kind 0. Clearing the entry first makes the fields not set here
    // read as 0 in the reply.
    static int ring_get(u64 seq, PresentRingEntry* out)
    {
        *out = PresentRingEntry{};
        out->frame = u32(100 + seq);
        out->display_w = 320;
        out->display_h = 240;
        out->source_w = 368;
        out->kind = u8(seq % 4);
        out->tag_age = 3;
        out->gte_verts = 77;
        return 1;
    }
};

class DebugVideo : public ServedMachine {
protected:
    void SetUp() override
    {
        ServedMachine::SetUp();
        g_debug_server_hooks.psx_video_set_scanlines = FrontendDouble::set_scan;
        g_debug_server_hooks.psx_video_get_scanlines = FrontendDouble::get_scan;
        g_debug_server_hooks.present_shot_request = FrontendDouble::request;
        g_debug_server_hooks.present_shot_seq = [] { return u32(41); };
        g_debug_server_hooks.present_ring_total = FrontendDouble::ring_total;
        g_debug_server_hooks.present_ring_get = FrontendDouble::ring_get;
        // The assignment doubles as the return value, so the setter reports the state it has just
        // stored.
        g_debug_server_hooks.psx_ws_set_native_wide = [](int on) { return FrontendDouble::native_wide = on; };
        g_debug_server_hooks.psx_ws_get_native_wide = [] { return FrontendDouble::native_wide; };
    }
    void TearDown() override
    {
        // The base class shuts down while the hooks are still filled; they are reset afterwards so
        // that the doubles do not reach later tests.
        ServedMachine::TearDown();
        machine_hooks_reset();
        debug_server_hooks_reset();
    }
    // A 320 x 240 15-bit display at VRAM (0, 0): a red left half and a blue right half,
    // drawn with GP0 fill commands.
    void draw_frame()
    {
        // A reset also turns the display off, which is why the sequence has to switch it on again
        // further down.
        psx_write_word(kGp1, 0x00000000);             // reset
        psx_write_word(kGp1, 0x05000000);             // display start (0, 0)
        // Horizontal range in video clocks: at 320 pixels a pixel lasts 8 clocks, so the display
        // runs from 608 to 608 + 2560 = 3168.
        psx_write_word(kGp1, 0x06000000 | (608 + 320 * 8) << 12 | 608);
        psx_write_word(kGp1, 0x07000000 | (16 + 240) << 10 | 16);
        psx_write_word(kGp1, 0x08000001);             // 320 wide, 240 lines, 15-bit
        psx_write_word(kGp1, 0x03000000);             // display on
        // A fill takes three words: command with colour, top left corner, size. Red is the low
        // byte of the colour, so 0x0000FF is red and 0xFF0000 is blue.
        psx_write_word(kGp0, 0x020000FF);             // fill red
        psx_write_word(kGp0, 0x00000000);
        // Height is in the upper half and width in the lower: 0xF0 = 240 and 0xA0 = 160.
        psx_write_word(kGp0, 0x00F000A0);             // 160 x 240
        psx_write_word(kGp0, 0x02FF0000);             // fill blue
        // Starts at x = 160, the column right after the red half, which ends at 159.
        psx_write_word(kGp0, 0x000000A0);
        psx_write_word(kGp0, 0x00F000A0);
    }
    fs::path out_dir() const { return dir_.path() / "psx_debug_out"; }
};

TEST_F(DebugVideo, AScreenshotOfTheDisplayLandsInTheOutputFolder)
{
    draw_frame();
    const std::string reply = ask("screenshot_file", "\"path\":\"frame.png\"");
    ASSERT_EQ(member(reply, "ok"), "true") << reply;
    EXPECT_EQ(member(reply, "width"), "320") << reply;
    EXPECT_EQ(member(reply, "height"), "240") << reply;
    int w = 0, h = 0, n = 0;
    // Asks for 3 channels whatever the file holds, because the pixel lookup below steps 3 bytes
    // per pixel.
    unsigned char* rgb = stbi_load((out_dir() / "frame.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr) << "no readable PNG in the output folder";
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // Captures by reference, so after the second load it reads the VRAM picture with that
    // picture's width.
    const auto px = [&](int x, int y) {
        const unsigned char* p = rgb + 3 * (size_t(y) * size_t(w) + size_t(x));
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    // VRAM keeps 5 bits per channel: 255 becomes 31, and 31 * 8 = 248 on the way out.
    EXPECT_EQ(px(10, 100), "248,0,0");
    EXPECT_EQ(px(300, 100), "0,0,248");
    stbi_image_free(rgb);

    // The VRAM buffer dump: 512 x 240 from the row asked.
    const std::string dump = ask("dump_buffer", "\"path\":\"vram.png\",\"y\":0");
    ASSERT_EQ(member(dump, "ok"), "true") << dump;
    rgb = stbi_load((out_dir() / "vram.png").string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 240);
    // Column 161 lies just inside the blue fill, which covers 160 to 319; column 400 lies beyond
    // both fills.
    EXPECT_EQ(px(161, 10), "0,0,248");
    EXPECT_EQ(px(400, 10), "0,0,0") << "outside the fills";
    stbi_image_free(rgb);

    const std::string hires = ask("screenshot_hires", "\"path\":\"hires.png\"");
    EXPECT_EQ(member(hires, "scale"), "1") << hires;
    EXPECT_TRUE(fs::exists(out_dir() / "hires.png"));
}

TEST_F(DebugVideo, ScreenshotsAreRefusedWhereTheyCannotBeTaken)
{
    // Every name that would leave the output folder is refused; nothing is written.
    for (const char* name : {"../escape.png", "/tmp/abs.png", "sub/dir.png", ".hidden.png"}) {
        const std::string reply = ask("screenshot_file", std::string("\"path\":\"") + name + "\"");
        EXPECT_EQ(member(reply, "ok"), "false") << name << " " << reply;
    }
    // From the output folder, "../escape.png" would land in its parent, so that is where the file
    // is looked for.
    EXPECT_FALSE(fs::exists(dir_.path() / "escape.png"));
    // Bit 0 set means off. The request below names no file, and the answer is about the display,
    // not about a missing path.
    psx_write_word(kGp1, 0x03000001);  // display off
    EXPECT_EQ(error_of(ask("screenshot_file")), "\"display disabled\"");
    // The reason depends on the active renderer: one with wide support complains that no wide
    // frame is engaged, the others that they have no compositor.
    EXPECT_EQ(error_of(ask("wide_shot")), gr_wide_supported() ? "\"native-wide not engaged (extra=0; need a wide "
                                                                "game frame)\""
                                                              : "\"active backend has no wide compositor\"");
    EXPECT_EQ(error_of(ask("wide_full")), "\"no wide surface (SW backend? native-wide engaged?)\"");
}

TEST_F(DebugVideo, WidescreenSwitchesAndTheirErrors)
{
    // The rows run in order and some read what an earlier one set: the bare ws_backdrop_margin
    // expects the 8 from the row above it. Odd inputs are normalised: tag_rects 5 becomes 1, lo
    // 0xFFFFFFFF loses its top three bits and gives 1fffffff, and clut 7FFF1 keeps 16 bits and
    // gives fff1. A margin of -1 clears the override, while -5 is refused.
    const struct {
        const char* cmd;
        const char* fields;
        const char* key;
        const char* value;
    } cases[] = {
        {"ws_margin", "", "error", "\"missing value (>=0 to force, -1 to clear)\""},
        {"ws_margin", "\"value\":-5", "error", "\"missing value (>=0 to force, -1 to clear)\""},
        {"ws_margin", "\"value\":24", "override", "24"},
        {"ws_margin", "\"value\":-1", "override", "-1"},
        {"ws_aspect", "\"num\":0,\"den\":3", "error", "\"need num>0 den>0 (4 3 = squash off)\""},
        {"ws_aspect", "\"num\":4,\"den\":3", "num", "4"},
        {"ws_hud_mode", "", "error", "\"missing tag_rects (0|1)\""},
        {"ws_hud_mode", "\"tag_rects\":5", "tag_rects", "1"},
        {"ws_census", "\"action\":\"on\"", "on", "1"},
        {"ws_census", "", "error", "\"missing start/end (or action on|off)\""},
        {"ws_backdrop_margin", "\"m\":-3", "mode", "\"whole-row\""},
        {"ws_backdrop_margin", "\"m\":0", "mode", "\"off\""},
        {"ws_backdrop_margin", "\"m\":8", "mode", "\"widen-cols\""},
        {"ws_backdrop_margin", "", "margin", "8"},
        {"ws_dome", "\"on\":1,\"num\":21,\"den\":9", "num", "21"},
        {"ws_aspect_cone_site", "", "error", "\"missing address\""},
        {"ws_aspect_cone_site", "\"address\":\"80012340\"", "error", "\"aspect-cone site not configured\""},
        {"ws_dbg_stretch", "\"mode\":2,\"lo\":\"0xFFFFFFFF\",\"clut\":\"7FFF1\"", "lo", "\"1fffffff\""},
        {"ws_dbg_stretch", "", "clut", "\"fff1\""},
        {"ws_backdrop_stretch", "\"thresh\":40", "thresh", "40"},
        {"ws_nw", "\"on\":1", "native_wide", "1"},
        {"qmv6_freshfix", "", "validate_bad", "-1"},
        {"gl_ws_ablate", "\"mode\":7", "mode", "0"},
        {"gl_wide_fast", "\"on\":0", "on", "0"},
        {"gl_vram_diff", "", "error", "\"GL pipeline inactive\""},
        {"gl_fbo_peek", "\"x\":1020,\"w\":8", "error", "\"GL pipeline inactive or rect out of range\""},
        {"frame_perf", "", "error",
         "\"no frame_perf samples (GL timer queries unavailable, or no GL frames yet)\""},
        {"vk_perf", "", "vk_perf", "[]"},
        {"gl_present_ring", "", "events", "[]"},
    };
    for (const auto& c : cases) {
        const std::string reply = ask(c.cmd, c.fields);
        EXPECT_EQ(member(reply, c.key), c.value) << c.cmd << " " << c.fields << ": " << reply;
    }
    // The table leaves gl_wide_fast at 0, ws_dbg_stretch in mode 2 and native wide on; these calls
    // switch them over so the settings do not linger.
    ask("gl_wide_fast", "\"on\":1");
    ask("ws_dbg_stretch", "\"mode\":0");
    ask("ws_nw", "\"on\":0");
    // Reading the depth statistics resets them.
    ask("ws_far_threshold", "\"t\":4000");
    // Sent without a value, the command keeps the threshold of 4000. With no samples since the
    // reset, the minimum reads 0 and not some large starting value.
    const std::string second = ask("ws_far_threshold");
    EXPECT_EQ(member(second, "threshold"), "4000") << second;
    EXPECT_EQ(member(second, "sz_n"), "0") << second;
    EXPECT_EQ(member(second, "sz_min"), "0") << second;
}

TEST_F(DebugVideo, PresentationGoesThroughTheFrontend)
{
    FrontendDouble::scan_on = 0;
    FrontendDouble::strength = 0.5f;
    // A percentage above 100 is ignored, not clamped: the strength stays at 50 and the reply is
    // still ok.
    EXPECT_EQ(ask("scanline", "\"pct\":150"), "{\"id\":1,\"ok\":true,\"scanlines\":0,\"strength_pct\":50}\n");
    EXPECT_EQ(ask("scanline", "\"on\":1,\"pct\":25"), "{\"id\":1,\"ok\":true,\"scanlines\":1,\"strength_pct\":25}\n");
    // Switching off without a percentage leaves the strength at 25.
    EXPECT_EQ(ask("scanline", "\"on\":0"), "{\"id\":1,\"ok\":true,\"scanlines\":0,\"strength_pct\":25}\n");

    const std::string shot = ask("present_shot", "\"path\":\"next.png\"");
    EXPECT_EQ(member(shot, "staged"), "true") << shot;
    EXPECT_EQ(member(shot, "seq"), "41") << shot;
    // The frontend receives the full path inside the output folder, not the bare name from the
    // request. Comparing as paths avoids depending on the separator style.
    EXPECT_EQ(fs::path(FrontendDouble::shot), out_dir() / "next.png");
    // Puts back the default hook to act as a frontend that cannot take shots; the fixture's
    // teardown resets the rest.
    g_debug_server_hooks.present_shot_request = debug_server_hooks_none().present_shot_request;
    EXPECT_EQ(error_of(ask("present_shot")),
              "\"present_shot unavailable (headless, or the Vulkan backend which has no present readback)\"");

    // Asking for 2 of 5 gives the newest two, sequence 3 and 4, oldest first. A row starts with
    // sequence, frame, kind name, source width and display size; further on, 3 is the tag age and
    // 77 the vertex count. Kind 3 prints as "canonical" and kind 0 as "blank".
    const std::string ring = ask("present_ring", "\"n\":2");
    EXPECT_EQ(member(ring, "total"), "5") << ring;
    EXPECT_NE(ring.find("\"events\":[[3,103,\"canonical\",368,320,240,0,0,0,3,0,77,0],"
                        "[4,104,\"blank\",368,320,240,0,0,0,3,0,77,0]]"),
              std::string::npos)
        << ring;
}

} // namespace
