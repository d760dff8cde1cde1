// The GPU, GTE and frame-record commands over a real loopback socket: a frame drawn
// through the GPU's ports (display set up on GP1, fills and a shaded quad on GP0), a GTE
// projection run on the registered context, frames recorded as the host frame would
// record them (history, fingerprints, display copies, a memory snapshot), the read watch
// of one armed frame, the dispatch tail, and the commands' refusals.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/diag/debug_server/debug_frame_record.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
#include "tests/runtime/diag/json_probe.h"
#include "tests/runtime/diag/served_machine.h"

namespace fs = std::filesystem;
using diag_test::json_text_value;

namespace {

// Drives the served machine from both ends: a test changes the machine directly, through port
// writes, registers and the frame counter, then sends a command with ask() and compares the reply
// text. Replies are checked whole, by one member cut out with a regular expression, or by
// expressions evaluated on the parsed JSON. draw_frame() gives two tests the same picture and
// command list, so their expected numbers all derive from the words it writes. The frame counter
// is shared by everything recorded, so a test sets it before the action it wants stamped.
constexpr u32 kGp0 = 0x1F801810;
constexpr u32 kGp1 = 0x1F801814;
// The commands below spell this address as text ("0x80020000"), so the two must change together.
// Its RAM offset, 0x20000, is also where the read watch's window begins.
constexpr u32 kSnapshotBase = 0x80020000;

// Returns the raw text of the first member with that name, at whatever depth it stands, so a
// string keeps its quotes: "hex" gives "\"001f\"", not 001f. An array ends at its first closing
// bracket, which cuts nested arrays short; those go through json_text_value instead. A missing
// member gives "(absent)", which then shows up in the failed comparison.
std::string member(const std::string& reply, const std::string& name)
{
    std::smatch m;
    const std::regex re("\"" + name + "\":(\"[^\"]*\"|[-0-9.]+|true|false|null|\\[[^\\]]*\\])");
    return std::regex_search(reply, m, re) ? m[1].str() : "(absent)";
}

// The complete reply including its line feed, so a refusal that carries an extra field or another
// id fails the comparison too.
std::string error_reply(const std::string& message)
{
    return "{\"id\":1,\"ok\":false,\"error\":\"" + message + "\"}\n";
}

// Quoted, with eight upper-case digits, as a JSON string appears in the probe's answers: hex(1000)
// is "0x000003E8" with the quotes. That is 12 characters and the terminator, within the 16 of the
// buffer.
std::string hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08X\"", v);
    return text;
}

// Adds to the served machine a read watch window, a known picture and the cleanup of the snapshot
// slots.
class DebugGpu : public ServedMachine {
protected:
    void SetUp() override
    {
        // The read watch's window (RAM offsets), read when the server starts.
        setenv("PSX_READ_WATCH", "0x20000,0x20010", 1);
        // Has to run between setenv and unsetenv, because the server takes the window from the
        // environment as it starts.
        ServedMachine::SetUp();
        // The environment belongs to the whole process; left set, the window would also reach
        // servers started by later tests.
        unsetenv("PSX_READ_WATCH");
    }
    void TearDown() override
    {
        // Switches off all four snapshot slots, so the one set by the recorded-frames test is not
        // still active when the refusal test expects none to be.
        for (int i = 0; i < 4; ++i)
            debug_frame_snapshot_set(i, false, 0);
        ServedMachine::TearDown();
    }

    // A 320 x 240 15-bit display at VRAM (0, 0), red left half and blue right half, and a
    // shaded quad inside a drawing area with an offset; every command in frame 500.
    void draw_frame(u64 frame)
    {
        // Set before the first port write, because the GP0 and GP1 records are stamped with the
        // frame counter: gpu_frame_dump and gp1_dump later look these words up by it.
        s_frame_count = frame;
        // Reset comes first, as it puts the other display settings back and blanks the display;
        // the last word, 0x03000000, turns it on again. The horizontal range is in video clocks, 8
        // to a pixel at this width: 608 + 320 * 8 = 3168. The vertical range is in lines: 16 + 240
        // = 256.
        for (u32 w : {0x00000000u, 0x05000000u, 0x06000000u | (608u + 320 * 8) << 12 | 608u,
                      0x07000000u | (16u + 240) << 10 | 16u, 0x08000001u, 0x03000000u})
            psx_write_word(kGp1, w);
        // Two fills of three words each: command with a BGR colour, position, size. Positions and
        // sizes hold y or height in the high half, so 0x00F000A0 is 160 wide and 240 high, and
        // 0x000000A0 starts the blue half at x = 160.
        for (u32 w : {0x020000FFu, 0x00000000u, 0x00F000A0u, 0x02FF0000u, 0x000000A0u, 0x00F000A0u})
            psx_write_word(kGp0, w);
        // Drawing area from (0, 0) to (319, 239), both inclusive, then the offset (10, 5) with y
        // from bit 11 up. The offset moves the quad below but not the fills, which take VRAM
        // positions.
        for (u32 w : {0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u | 5u << 11 | 10u})
            psx_write_word(kGp0, w);
        // Capturing is armed before the quad is sent, so that get_quads has it to report.
        ASSERT_EQ(ask("capture_quads"), "{\"id\":1,\"ok\":true}\n");
        for (u32 w : {0x380000FFu, 0x00000000u, 0x0000FF00u, 0x00000028u, 0x00FF0000u, 0x001E0000u, 0x00FFFFFFu,
                      0x001E0028u})
            psx_write_word(kGp0, w);
    }
    fs::path out_dir() const { return dir_.path() / "psx_debug_out"; }
};

TEST_F(DebugGpu, TheStateAndRecordsOfAFrameDrawnThroughThePorts)
{
    // Counts taken before drawing, so the checks test what this frame added (two fills, one quad)
    // and hold whatever the counters already contained.
    u64 fills = 0, unused = 0;
    gpu_get_gp0_stats(&unused, &fills, &unused, &unused, &unused);
    const u32 fill_ops = gpu_get_opcode_count(0x02), quad_ops = gpu_get_opcode_count(0x38);
    draw_frame(500);
    const std::string state = ask("gpu_state");
    ASSERT_EQ(member(state, "ok"), "true") << state;
    // The expression is Python over the parsed reply d, and the value is the JSON text of its
    // result, which is why strings and lists of strings carry escaped quotes. Values are
    // std::string because some are computed at run time.
    struct Expect {
        const char* expression;
        std::string value;
    };
    const Expect expects[] = {
        {"d['width']", "320"},
        {"d['height']", "240"},
        {"d['depth']", "15"},
        {"d['depth24']", "0"},
        {"d['disabled']", "0"},
        {"d['h_display']", "[608,3168]"},
        {"d['v_display']", "[16,256]"},
        {"d['gpustat']", hex(gpu_read_gpustat())},
        {"d['gp0_fill']", std::to_string(fills + 2)},
        {"d['draw_area']", "[0,0,319,239]"},
        {"d['draw_offset']", "[10,5]"},
        {"sorted(d['vertical_split'])", "[\"active\",\"left_age\",\"right_age\"]"},
        {"len(d['ws']['aspect_cone']['queue_highwater'])", "3"},
        {"list(d['ws']['terrain_angle'])", "[\"calls\",\"identity_43\",\"max_vanilla\",\"max_widened\"]"},
        {"list(d['ws'])[-3:]", "[\"auto_ui\",\"aspect_cone\",\"terrain_angle\"]"},
    };
    // The whole table goes to the probe in one call, and the answers come back in the order of the
    // expressions.
    std::vector<std::string> expressions;
    for (const Expect& e : expects)
        expressions.push_back(e.expression);
    test_support::TempDir json;
    test_support::write_file(json / "state.json", state.data(), state.size());
    const std::vector<std::string> values = diag_test::json_probe(json / "state.json", expressions);
    // Must stop the test on a mismatch, since the loop below indexes values by the size of the
    // table.
    ASSERT_EQ(values.size(), expressions.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], expects[i].value) << expects[i].expression << " in " << state;

    const std::string opcodes = ask("gpu_opcodes");
    EXPECT_EQ(json_text_value(opcodes, "(d['opcodes']['0x02'], d['opcodes']['0x38'])"),
              "[" + std::to_string(fill_ops + 2) + "," + std::to_string(quad_ops + 1) + "]")
        << opcodes;
    EXPECT_EQ(json_text_value(opcodes, "all(v > 0 for v in d['opcodes'].values())"), "true") << "unused ones left out";
    // The keys are two-digit hexadecimal of equal length, so sorting them as text is the same as
    // sorting by opcode.
    EXPECT_EQ(json_text_value(opcodes, "list(d['opcodes']) == sorted(d['opcodes'])"), "true") << "in opcode order";

    const std::string quads = ask("get_quads");
    EXPECT_EQ(quads, "{\"id\":1,\"ok\":true,\"count\":1,\"quads\":[{\"v\":[10,5,50,5,10,35,50,35],\"c\":[\"0x0000FF\","
                     "\"0x00FF00\",\"0xFF0000\",\"0xFFFFFF\"]}]}\n")
        << "the vertices with the drawing offset";

    const std::string ring = ask("gpu_ring_stats");
    EXPECT_EQ(member(ring, "capacity"), "1048576") << ring;
    EXPECT_EQ(member(ring, "max_words"), "12");
    EXPECT_EQ(member(ring, "newest_frame"), "500");
    // A lower bound only: 2 + 3 + 1 commands come from draw_frame, and the total is not tied to
    // this frame.
    EXPECT_GE(std::stoll(member(ring, "total")), 6) << "two fills, three settings, a quad";

    const std::string dump = ask("gpu_frame_dump", ",\"frame\":500");
    EXPECT_EQ(json_text_value(dump, "d['count']"), "6") << dump;
    EXPECT_EQ(json_text_value(dump, "[e['op'] for e in d['entries']]"),
              "[\"0x02\",\"0x02\",\"0xE3\",\"0xE4\",\"0xE5\",\"0x38\"]")
        << "oldest first";
    EXPECT_EQ(json_text_value(dump, "d['entries'][0]['w']"), "[\"0x020000FF\",\"0x00000000\",\"0x00F000A0\"]");
    EXPECT_EQ(json_text_value(dump, "d['entries'][5]['n']"), "8");
    EXPECT_EQ(member(ask("gpu_frame_dump", ",\"frame\":500,\"count\":2"), "count"), "2") << "at most count";
    // A frame without commands is answered with ok and an empty list; it is not an error.
    EXPECT_EQ(ask("gpu_frame_dump", ",\"frame\":499"),
              "{\"id\":1,\"ok\":true,\"frame\":499,\"count\":0,\"max_words\":12,\"entries\":[]}\n");

    // VRAM: red is 0x001F, blue 0x7C00; the right edge reads 0000 past the last column.
    EXPECT_EQ(ask("vram_peek", ",\"x\":158,\"y\":100,\"w\":4"),
              "{\"id\":1,\"ok\":true,\"x\":158,\"y\":100,\"w\":4,\"h\":1,\"hex\":\"001f001f7c007c00\"}\n");
    // Columns 1020 to 1023 exist and the next four do not. The hex text opens with a quote and has
    // four digits a pixel, so the outside pixels begin at 1 + 4 * 4 = 17 and fill 16 digits.
    const std::string edge = ask("vram_peek", ",\"x\":1020,\"y\":511,\"w\":8");
    EXPECT_EQ(member(edge, "hex").substr(17, 16), "0000000000000000") << edge;
    // A width above 128 is cut to 128 and a height of 0 becomes 1, so the text is 128 * 4 digits
    // and two quotes.
    const std::string clamped = ask("vram_peek", ",\"w\":200,\"h\":0");
    EXPECT_EQ(member(clamped, "w"), "128") << clamped;
    EXPECT_EQ(member(clamped, "h"), "1");
    EXPECT_EQ(member(clamped, "hex").size(), 2u + 128 * 4);

    // The GP1 words, as the bus wrote them while the server ran.
    const std::string gp1 = ask("gp1_dump");
    EXPECT_EQ(json_text_value(gp1, "[e['val'] for e in d['entries']]"),
              "[\"0x00000000\",\"0x05000000\",\"0x06C60260\",\"0x07040010\",\"0x08000001\",\"0x03000000\"]")
        << gp1;
    EXPECT_EQ(json_text_value(gp1, "(d['total'], d['available'], d['emitted'], d['entries'][0]['frame'])"),
              "[6,6,6,500]");
    // With newest set, count keeps the end of the list: the one entry is the last word written,
    // the display enable.
    const std::string last = ask("gp1_dump", ",\"newest\":1,\"count\":1");
    EXPECT_EQ(json_text_value(last, "[e['val'] for e in d['entries']]"), "[\"0x03000000\"]") << last;
    EXPECT_EQ(member(ask("gp1_dump", ",\"frame_lo\":501"), "emitted"), "0");
}

TEST_F(DebugGpu, TheGteRegistersAfterAProjection)
{
    // Identity rotation, the vertex 1000 units ahead, H 500, the screen centre (160, 120).
    using namespace DUREzavor::GTE;
    // Each of these registers packs two matrix elements, the first in the low half. 0x1000 is 1.0
    // with 12 fraction bits, so this sets RT11 and RT22 to one and RT12 and RT23 to zero. The
    // matrix elements and translations not written here have to be zero for the expected result.
    for (u32 r : {kCtrlRT11RT12, kCtrlRT22RT23})
        gte_write_ctrl(ctx, r, 0x1000);
    gte_write_ctrl(ctx, kCtrlRT33, 0x1000);
    gte_write_ctrl(ctx, kCtrlTRZ, 1000);
    // The screen offsets have 16 fraction bits, hence the shift; H below is a plain integer.
    gte_write_ctrl(ctx, kCtrlOFX, 160u << 16);
    gte_write_ctrl(ctx, kCtrlOFY, 120u << 16);
    gte_write_ctrl(ctx, kCtrlH, 500);
    // Y is in the high half and X in the low: the vertex is (100, 50, 0), and TRZ alone puts it
    // 1000 units ahead.
    gte_write_data(ctx, kDataVXY0, 50u << 16 | 100u);
    gte_write_data(ctx, kDataVZ0, 0);
    // Bit 19 makes the command shift the 12 fraction bits out of its results. H / SZ is 500 /
    // 1000, so both coordinates are halved before the screen centre is added.
    gte_execute(ctx, 0x00080000 | kOpRTPS);

    const std::string state = ask("gte_state");
    // gte_exec is expected to be 0 even though a command has just run; the 32 control and 32 data
    // registers are always listed in full.
    EXPECT_EQ(json_text_value(state, "(d['gte_exec'], len(d['gte_ctrl']), len(d['gte_data']))"), "[0,32,32]") << state;
    EXPECT_EQ(json_text_value(state, "d['gte_ctrl'][7]"), hex(1000)) << "TRZ";
    EXPECT_EQ(json_text_value(state, "d['gte_data'][19]"), hex(1000)) << "SZ3";
    EXPECT_EQ(json_text_value(state, "d['gte_data'][14]"), hex(145u << 16 | 210u)) << "SXY2: 100/2 + 160, 50/2 + 120";
    // Compares with the live context as well, so the reply is tied to the registered registers and
    // not only to the computed number.
    EXPECT_EQ(json_text_value(state, "d['gte_data'][14]"), hex(ctx->cop2_data[kDataSXY2]));
    // Without a registered context the command refuses. The context is put back at once, because
    // what follows needs it.
    debug_server_set_cpu(nullptr);
    EXPECT_EQ(ask("gte_state"), error_reply("no cpu"));
    debug_server_set_cpu(ctx);

    // This GTE keeps no rings: fixed empty answers.
    const struct {
        const char* cmd;
        const char* fields;
        const char* reply;
    } empties[] = {
        {"gte_latch_dump", ",\"count\":999", "\"latch_total\":0,\"emitted\":0,\"entries\":[]}"},
        {"gte_frame_stats", "", "\"emitted\":0,\"frames\":[]}"},
        {"gte_intpl_dump", ",\"offset\":-4", "\"total\":0,\"emitted\":0,\"offset\":0,\"entries\":[]}"},
        {"gte_intpl_dump", ",\"offset\":3", "\"total\":0,\"emitted\":0,\"offset\":3,\"entries\":[]}"},
        {"gte_ring_dump", ",\"newest\":0", "\"total\":0,\"emitted\":0,\"entries\":[]}"},
    };
    // The fields are accepted but change nothing apart from offset, which is echoed back with a
    // negative value raised to 0.
    for (const auto& e : empties)
        EXPECT_EQ(ask(e.cmd, e.fields), std::string("{\"id\":1,\"ok\":true,") + e.reply + "\n") << e.cmd << e.fields;
}

TEST_F(DebugGpu, PreciseVertexAndGeometryCorrectionSwitches)
{
    // These switches are global to the process, so they are saved here and put back at the end.
    // The checks between are all EXPECT: a failing ASSERT would return before the restore and leak
    // the changed settings into other tests.
    const int geometry = gte_geometry_correction_enabled(), texture = gpu_texture_correction_enabled();
    const int cpu_mode = pgxp_cpu_mode();
    const float tolerance = pgxp_tolerance();

    EXPECT_EQ(member(ask("pgxp", ",\"tolerance\":0.25"), "tolerance"), "0.250");
    EXPECT_EQ(member(ask("pgxp", ",\"tolerance\":\"1.5\""), "tolerance"), "1.500") << "quoted";
    // A leading plus is not a JSON number. The setting stays at 1.5 and the command still answers
    // with the current value, as it does for the unreadable string in the next check.
    EXPECT_EQ(member(ask("pgxp", ",\"tolerance\":+0.75"), "tolerance"), "1.500") << "a plus sign leaves it";
    EXPECT_EQ(member(ask("pgxp", ",\"tolerance\":\"x\""), "tolerance"), "1.500");
    EXPECT_EQ(member(ask("pgxp", ",\"cpu_mode\":1"), "cpu_mode"), "1");
    EXPECT_EQ(member(ask("pgxp", ",\"cpu_mode\":0"), "cpu_mode"), "0");

    const std::string on = ask("pgxp", ",\"geometry\":1,\"texture\":1");
    EXPECT_EQ(member(on, "enabled"), "1") << "texture correction takes PGXP with it: " << on;
    const std::string stats = ask("geom_correction");
    // The parsed tolerance prints as 1.5, whereas member() returns the reply's own text, 1.500.
    EXPECT_EQ(json_text_value(stats, "(d['geometry_correction'], d['pgxp']['enabled'], d['pgxp']['tolerance'])"),
              "[1,1,1.5]")
        << stats;
    EXPECT_EQ(json_text_value(stats, "list(d['texcorr'])"),
              "[\"attempts\",\"armed\",\"no_correction\",\"no_source\",\"no_depth\"]");
    EXPECT_EQ(json_text_value(stats, "len(d['pgxp'])"), "13");
    // Only geometry is named, so the texture switch, turned on above, must survive; it is switched
    // off by itself afterwards.
    ask("pgxp", ",\"geometry\":0");
    EXPECT_EQ(member(ask("geom_correction"), "geometry_correction"), "0");
    EXPECT_EQ(gpu_texture_correction_enabled(), 1) << "geometry off keeps texture correction as it was";
    ask("pgxp", ",\"texture\":0");
    EXPECT_EQ(gpu_texture_correction_enabled(), 0);

    gte_geometry_correction_set(geometry);
    gpu_texture_correction_set(texture);
    pgxp_set_cpu_mode(cpu_mode);
    pgxp_set_tolerance(tolerance);
}

TEST_F(DebugGpu, RecordedFramesAnswerTheFrameCommands)
{
    draw_frame(900);
    // All sixteen bytes differ, so a wrong offset or byte order shows in the hex: 0x55667788 at
    // offset 4 has to read back as 88776655.
    const u32 words[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    testbios::put_words(kSnapshotBase, words, 4);
    EXPECT_EQ(ask("set_snapshot", ",\"slot\":2,\"addr\":\"0x80020000\""),
              "{\"id\":1,\"ok\":true,\"slot\":2,\"addr\":\"0x80020000\"}\n");
    // Address 0 is accepted but leaves the slot inactive, as the next reply shows.
    EXPECT_EQ(ask("set_snapshot", ",\"slot\":3,\"addr\":\"0\""), "{\"id\":1,\"ok\":true,\"slot\":3,\"addr\":\"0x00000000\"}\n");
    EXPECT_EQ(ask("get_snapshots"), "{\"id\":1,\"ok\":true,\"snapshots\":[{\"slot\":0,\"addr\":\"0x00000000\",\"active\":0},"
                                    "{\"slot\":1,\"addr\":\"0x00000000\",\"active\":0},{\"slot\":2,\"addr\":\"0x80020000\","
                                    "\"active\":1},{\"slot\":3,\"addr\":\"0x00000000\",\"active\":0}]}\n");

    // Three frames as the host frame would record them; 1001 with its own registers.
    ctx->cop0[kCop0Sr] = 0x40000401;
    i_mask = 0x0D;
    // Each record call stores the current frame and then advances the counter, so three calls
    // store 1000, 1001 and 1002 and leave it at 1003. Registers changed between two calls
    // therefore show up in one record only.
    s_frame_count = 1000;
    debug_server_record_frame();
    ctx->gpr[4] = 0xA0A0A0A0;
    ctx->gpr[31] = 0x80012345;
    debug_server_record_frame();
    ctx->gpr[4] = 0;
    debug_server_record_frame();
    EXPECT_EQ(ask("frame"), "{\"id\":1,\"ok\":true,\"frame\":1003}\n");

    const std::string f = ask("get_frame", ",\"frame\":1001");
    ASSERT_EQ(member(f, "ok"), "true") << f;
    EXPECT_EQ(json_text_value(f, "(d['frame'], d['cop0_sr'], d['i_mask'], d['last_func'])"),
              "[1001,\"0x40000401\",\"0x0000000D\",\"(no tracking)\"]")
        << f;
    EXPECT_EQ(json_text_value(f, "d['display']"), "{\"x\":0,\"y\":0,\"w\":320,\"h\":240,\"disabled\":0}");
    EXPECT_EQ(json_text_value(f, "(d['gpr'][4], d['gpr'][31], len(d['gpr']))"), "[\"0xA0A0A0A0\",\"0x80012345\",32]");
    EXPECT_EQ(json_text_value(f, "list(d)[-5:]"),
              "[\"sio_ctrl\",\"dispatch_count\",\"total_dispatches\",\"last_func\",\"gpr\"]");
    // Two different refusals: 999 is within the span the buffer covers but its slot holds no such
    // record, while 1003 is the current frame and has not been recorded yet.
    EXPECT_EQ(ask("get_frame", ",\"frame\":999"), error_reply("frame record mismatch")) << "held but never recorded";
    EXPECT_EQ(ask("get_frame", ",\"frame\":1003"), error_reply("frame not in buffer"));

    // Both ends are included, and a frame without a record keeps its place as null, so positions
    // in the list still match frame numbers.
    const std::string ts = ask("frame_timeseries", ",\"start\":999,\"end\":1003");
    EXPECT_EQ(json_text_value(ts, "[None if e is None else e['f'] for e in d['ts']]"), "[null,1000,1001,1002,null]")
        << ts;
    // The interrupt status and pad values are borrowed from the reply for 1001, as nothing changes
    // them between the two records. "v" is printed unsigned, with all 32 bits set.
    EXPECT_EQ(json_text_value(ts, "d['ts'][1]"),
              "{\"f\":1000,\"v\":4294967295,\"sr\":\"0x40000401\",\"ist\":" + json_text_value(f, "d['i_stat']") +
                  ",\"imk\":\"0x0000000D\",\"pad\":" + json_text_value(f, "d['pad_buttons']") + ",\"dc\":0}");
    // Unlike the time series, this command marks a missing frame with an object saying available
    // is false.
    const std::string range = ask("frame_range", ",\"start\":1002,\"end\":1003");
    EXPECT_EQ(json_text_value(range, "d['frames'][1]"), "{\"frame\":1003,\"available\":false}") << range;
    EXPECT_EQ(json_text_value(range, "sorted(d['frames'][0])"), "[\"frame\",\"i_stat\",\"pad\",\"sr\",\"verify\"]");
    EXPECT_EQ(ask("frame_range", ",\"start\":5,\"end\":4"), "{\"id\":1,\"ok\":true,\"frames\":[]}\n");
    // 0 to 199 is exactly 200 frames, the most one request may cover; the refusal test asks for
    // one more.
    EXPECT_EQ(member(ask("frame_timeseries", ",\"start\":0,\"end\":199"), "ok"), "true");

    // Fingerprints: stamped with the frame after the record.
    const std::string fp = ask("frame_fingerprint");
    EXPECT_EQ(fp.substr(fp.size() - 2), "\n\n") << "the reply ends with a line feed of its own";
    EXPECT_EQ(json_text_value(fp, "(d['total'], d['available'], [e['frame'] for e in d['entries']])"),
              "[3,3,[1001,1002,1003]]")
        << fp;
    EXPECT_EQ(json_text_value(fp, "(d['entries'][0]['wr'], d['entries'][0]['wc'])"), "[\"0x14650fb0739d0383\",0]");
    // Both frame bounds are inclusive and either may be left out. A bare count keeps the oldest
    // entries, whereas disp_ring's count keeps the newest.
    const struct {
        const char* fields;
        const char* frames;
    } windows[] = {
        {",\"frame_lo\":1002", "[1002,1003]"},
        {",\"frame_lo\":1001,\"frame_hi\":1002", "[1001,1002]"},
        {",\"frame_hi\":1001", "[1001]"},
        {",\"count\":2", "[1001,1002]"},
    };
    for (const auto& w : windows)
        EXPECT_EQ(json_text_value(ask("frame_fingerprint", w.fields), "[e['frame'] for e in d['entries']]"), w.frames)
            << w.fields;

    // The memory snapshot of slot 2 within each frame's record.
    EXPECT_EQ(ask("read_frame_ram", ",\"frame\":1001,\"addr\":\"80020004\",\"len\":4"),
              "{\"id\":1,\"ok\":true,\"frame\":1001,\"addr\":\"0x80020004\",\"len\":4,\"hex\":\"88776655\"}\n");
    // The length is cut to 128 before the region check, so asking for 200 bytes from the base
    // succeeds.
    const std::string whole = ask("read_frame_ram", ",\"frame\":1001,\"addr\":\"0x80020000\",\"len\":200");
    EXPECT_EQ(member(whole, "len"), "128") << whole;
    EXPECT_EQ(member(whole, "hex").substr(1, 16), "4433221188776655");
    // 128 bytes from base + 1 end at base + 129, one past the snapshot, and the request is refused
    // whole, not shortened.
    EXPECT_EQ(ask("read_frame_ram", ",\"frame\":1001,\"addr\":\"0x80020001\",\"len\":128"),
              error_reply("address not in any snapshot region for this frame"))
        << "the bytes must lie inside the 128 taken";
    EXPECT_EQ(ask("read_frame_ram", ",\"frame\":998,\"addr\":\"0x80020000\""), error_reply("frame not in buffer"));

    // The display copies: one per frame, written into the output folder.
    EXPECT_EQ(ask("display_ring_stats"),
              "{\"id\":1,\"ok\":true,\"capacity\":64,\"valid\":3,\"oldest_frame\":1000,\"newest_frame\":1002}\n");
    const std::string png = ask("display_ring_get", ",\"frame\":1001,\"path\":\"f1001.png\"");
    EXPECT_EQ(png, "{\"id\":1,\"ok\":true,\"frame\":1001,\"path\":\"" + (out_dir() / "f1001.png").string() +
                       "\",\"width\":320,\"height\":240}\n");
    int w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load((out_dir() / "f1001.png").string().c_str(), &w, &h, &n, 3);
    // Stops the test here, because the pixel lookups below read through this pointer.
    ASSERT_NE(rgb, nullptr) << "no readable PNG";
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    const auto px = [&](int x, int y) {
        const unsigned char* p = rgb + 3 * (size_t(y) * size_t(w) + size_t(x));
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    // A full 5-bit channel is 31, and 31 << 3 = 248: the low three bits stay zero and are not
    // filled up to 255. x = 100 is in the red half and x = 300 in the blue.
    EXPECT_EQ(px(100, 200), "248,0,0");
    EXPECT_EQ(px(300, 200), "0,0,248");
    stbi_image_free(rgb);

    const std::string aux = ask("display_ring_aux", ",\"frame\":1002,\"path\":\"vram.bin\"");
    EXPECT_EQ(member(aux, "vram_words"), "524288") << aux;
    std::ifstream file(out_dir() / "vram.bin", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1048576u);
    // The byte offset of the pixel at (300, 200), blue in the PNG as well: VRAM lines are 1024
    // halfwords long, so 2 * (204800 + 300) = 410200.
    const size_t at = 2 * (200 * 1024 + 300);
    // The casts stop a signed char from being sign-extended, which would set the upper bits of the
    // combined value.
    EXPECT_EQ(u8(bytes[at]) | u8(bytes[at + 1]) << 8, 0x7C00) << "blue, little-endian";
    EXPECT_EQ(ask("display_ring_get", ",\"frame\":999,\"path\":\"x.png\""), error_reply("frame not in display ring"));
    // The ring has 64 slots and 1065 = 1001 + 64, so both frames fall on the same slot; the stored
    // frame number has to be compared, not just the slot used.
    EXPECT_EQ(ask("display_ring_aux", ",\"frame\":1065,\"path\":\"x.bin\""), error_reply("frame not in display ring"))
        << "the slot of 1001 holds 1001";
    for (const char* name : {"../escape.png", "/tmp/abs.png", "sub/x.png"})
        EXPECT_EQ(ask("display_ring_get", std::string(",\"frame\":1001,\"path\":\"") + name + "\""),
                  error_reply("path must be a file name in the output folder"))
            << name;
    // This is where "../escape.png" would have landed, one level above the output folder.
    EXPECT_FALSE(fs::exists(dir_.path() / "escape.png"));

    // The 24-bit picture of a frame is refused.
    psx_write_word(kGp1, 0x08000011);
    // Bit 4 of the mode word just written selects 24-bit colour. This call records frame 1003, so
    // the refusal is about its format and not about a missing frame.
    debug_server_record_frame();
    EXPECT_EQ(ask("display_ring_get", ",\"frame\":1003,\"path\":\"d24.png\""),
              error_reply("frame is 24bpp scanout (unsupported)"));
}

TEST_F(DebugGpu, TheReadWatchRecordsTheArmedFrameOnly)
{
    EXPECT_EQ(ask("record_frame", ",\"frame\":77"), "{\"id\":1,\"ok\":true,\"armed_frame\":77,\"cur_frame\":" +
                                                       std::to_string(s_frame_count) + "}\n");
    testbios::put_word(0x80020004, 0xCAFEF00D);
    testbios::put_word(0x8002000C, 0x0BADF00D);
    ctx->gpr[31] = 0x80031234;
    // The same watched address is read in the frames before, during and after the armed one; only
    // the read in frame 77 may be recorded. With the read at 0x8002000C that makes the total of 2.
    s_frame_count = 76;
    psx_read_word(0x80020004);
    s_frame_count = 77;
    psx_read_word(0x80020004);
    psx_read_word(0x80030000);  // outside the window
    psx_read_word(0x8002000C);
    s_frame_count = 78;
    psx_read_word(0x80020004);

    const std::string dump = ask("record_frame_dump");
    const std::string head = "{\"id\":1,\"ok\":true,\"frame\":77,\"total\":2,\"overflow\":0,\"offset\":0,\"entries\":[";
    EXPECT_EQ(dump.substr(0, head.size()), head) << dump;
    EXPECT_EQ(dump.substr(dump.size() - 2), "\n\n") << "the reply ends with a line feed of its own";
    // Addresses are recorded as RAM offsets without the segment bits, so 0x80020004 appears as
    // 0x00020004, the same form as the watch window.
    EXPECT_EQ(json_text_value(dump, "[(e['i'], e['kind'], e['addr'], e['val'], e['ra']) for e in d['entries']]"),
              "[[0,\"ramr\",\"0x00020004\",\"0xCAFEF00D\",\"0x80031234\"],[1,\"ramr\",\"0x0002000C\",\"0x0BADF00D\","
              "\"0x80031234\"]]")
        << dump;
    EXPECT_EQ(json_text_value(dump, "list(d['entries'][0])"), "[\"i\",\"kind\",\"addr\",\"val\",\"pc\",\"ra\",\"cyc\"]");
    // The offset skips records but does not renumber them: the first one returned still has index
    // 1.
    EXPECT_EQ(json_text_value(ask("record_frame_dump", ",\"offset\":1"), "[e['i'] for e in d['entries']]"), "[1]");
    // Kind 4 selects the RAM reads, and count then keeps the first of the two.
    EXPECT_EQ(json_text_value(ask("record_frame_dump", ",\"kind\":4,\"count\":1"), "[e['i'] for e in d['entries']]"),
              "[0]");
    EXPECT_EQ(json_text_value(ask("record_frame_dump", ",\"kind\":0"), "d['entries']"), "[]") << "no RAM writes";
    // A negative frame reads back as -1, and the call still empties the records, as the next check
    // shows.
    EXPECT_EQ(member(ask("record_frame", ",\"frame\":-5"), "armed_frame"), "-1");
    EXPECT_EQ(member(ask("record_frame_dump"), "total"), "0") << "arming clears the records";
}

TEST_F(DebugGpu, TheDispatchTailNewestOldestFirst)
{
    // Target, return address and stack pointer all change with i, so each entry can be told apart:
    // the stack pointers are 0x801FFF00, 0x801FFEF0 and 0x801FFEE0.
    for (u32 i = 0; i < 3; ++i) {
        ctx->gpr[31] = 0x80050000 + i;
        ctx->gpr[29] = 0x801FFF00 - 16 * i;
        fntrace_record(ctx, 0x80040000 + 0x10 * i);
    }
    const std::string reply = ask("disp_ring", ",\"count\":2");
    // The total is taken from the reply and not assumed to be 3, since the trace may already hold
    // entries. Sequence numbers start at 0, so the newest entry's is total - 1.
    const std::string total = json_text_value(reply, "d['total']");
    EXPECT_GE(std::stoll(total), 3) << reply;
    EXPECT_EQ(json_text_value(reply, "[(e['target'], e['ra'], e['sp']) for e in d['entries']]"),
              "[[\"0x80040010\",\"0x80050001\",\"0x801FFEF0\"],[\"0x80040020\",\"0x80050002\",\"0x801FFEE0\"]]")
        << reply;
    EXPECT_EQ(json_text_value(reply, "d['entries'][1]['seq']"), std::to_string(std::stoll(total) - 1));
    // A reply carries at most 128 entries, or all of them when there are fewer.
    EXPECT_EQ(json_text_value(ask("disp_ring", ",\"count\":1000"), "len(d['entries'])"),
              std::to_string(std::min<long long>(std::stoll(total), 128)));
}

TEST_F(DebugGpu, RefusalsOfTheFrameCommands)
{
    // The cases also fix the order of the checks: slot before address, frame before address or
    // path, and a bad file name before the lookup of a frame that is not there. A negative frame
    // counts as missing for gpu_frame_dump but as outside the buffer for get_frame.
    const struct {
        const char* cmd;
        const char* fields;
        const char* error;
    } cases[] = {
        {"gpu_frame_dump", "", "missing frame"},
        {"gpu_frame_dump", ",\"frame\":-1", "missing frame"},
        {"get_frame", "", "missing frame"},
        {"get_frame", ",\"frame\":5", "frame not in buffer"},
        {"get_frame", ",\"frame\":-5", "frame not in buffer"},
        {"frame_timeseries", "", "missing start/end"},
        {"frame_timeseries", ",\"start\":3", "missing start/end"},
        {"frame_timeseries", ",\"start\":0,\"end\":200", "max 200 frames per request"},
        {"frame_range", ",\"end\":3", "missing start/end"},
        {"frame_range", ",\"start\":-100000,\"end\":100", "max 200 frames per request"},
        {"read_frame_ram", "", "missing frame"},
        {"read_frame_ram", ",\"frame\":1", "missing addr"},
        {"read_frame_ram", ",\"frame\":1,\"addr\":\"zz\"", "missing addr"},
        {"read_frame_ram", ",\"frame\":1,\"addr\":\"0x80020000\"", "frame not in buffer"},
        {"set_snapshot", ",\"addr\":\"0x80020000\"", "invalid slot (0-3)"},
        {"set_snapshot", ",\"slot\":4,\"addr\":\"0x80020000\"", "invalid slot (0-3)"},
        {"set_snapshot", ",\"slot\":-1", "invalid slot (0-3)"},
        {"set_snapshot", ",\"slot\":0", "missing addr"},
        {"display_ring_get", "", "missing frame"},
        {"display_ring_get", ",\"frame\":1", "missing path"},
        {"display_ring_get", ",\"frame\":1,\"path\":\"\"", "missing path"},
        {"display_ring_get", ",\"frame\":1,\"path\":\"..\"", "path must be a file name in the output folder"},
        {"display_ring_aux", "", "missing frame"},
        {"display_ring_aux", ",\"frame\":1", "missing path"},
        {"display_ring_aux", ",\"frame\":1,\"path\":\"a/b\"", "path must be a file name in the output folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ask(c.cmd, c.fields), error_reply(c.error)) << c.cmd << c.fields;
    EXPECT_EQ(ask("get_snapshots").find("\"active\":1"), std::string::npos) << "no refusal set a slot";
    EXPECT_EQ(ask("display_ring_stats"),
              "{\"id\":1,\"ok\":true,\"capacity\":64,\"valid\":0,\"oldest_frame\":0,\"newest_frame\":0}\n")
        << "a new server starts with no display copies";
    // With nothing recorded the reply is still ok, and it keeps its extra line feed.
    EXPECT_EQ(ask("frame_fingerprint"), "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[]}\n\n");
}

} // namespace
