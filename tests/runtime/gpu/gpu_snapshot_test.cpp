// The GPU's snapshot section: its size, a save and load in the middle of an upload, the
// refusal of sections no GPU could have written, the renderer state pushed after a load,
// and the text dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <set>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/gpu/gpu.h"
#include "tests/runtime/gpu/gpu_test_support.h"

using namespace gpu_test;

namespace {

// Adds whole-state copies to the fixture. The section does not carry the pixels, so a test that
// needs them back has to keep a vram_copy next to its save.
class Snapshot : public GpuFixture {
protected:
    std::vector<uint8_t> save()
    {
        // The writer is given no length, so the buffer must have the full reported size before the
        // call.
        std::vector<uint8_t> s(gpu_snapshot_bytes());
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that has a result.
        EXPECT_EQ(gpu_snapshot_write(s.data()), 1);
        return s;
    }
    std::vector<u16> vram_copy() { return std::vector<u16>(gpu_get_vram(), gpu_get_vram() + 1024 * 512); }
};

TEST_F(Snapshot, SectionIs288BytesAndOtherSizesAreRefused)
{
    EXPECT_EQ(gpu_snapshot_bytes(), 288u);
    std::vector<uint8_t> s = save();
    // One spare byte, so that the call claiming 289 bytes still has that many behind its pointer.
    s.push_back(0);
    EXPECT_EQ(gpu_snapshot_read(s.data(), 287), 0);
    EXPECT_EQ(gpu_snapshot_read(s.data(), 289), 0);
    EXPECT_EQ(gpu_snapshot_read(s.data(), 288), 1);
}

TEST_F(Snapshot, FieldsAreLittleEndianInTheirOrder)
{
    // The vertical offset starts at bit 11, so this E5 word ends in 5 | 0x4800 = 0x4805. Being
    // sent last, it is the one left in the command buffer.
    send({cmd(0xE1, page_bits(7, 1, 2, 1)), cmd(0xE5, 5 | 9 << 11)});
    const std::vector<uint8_t> s = save();
    // Copies the four bytes out because a byte offset into the section promises no alignment for a
    // u32.
    auto word = [&](size_t offset) {
        u32 v;
        std::memcpy(&v, s.data() + offset, 4);
        return v;
    };
    // An offset is the sum of the widths before it. Up to the command buffer every field takes 4
    // bytes, so draw_offset_x, with 16 fields ahead of it, sits at 64.
    EXPECT_EQ(word(0), 7u);      // texpage_x
    EXPECT_EQ(word(4), 1u);      // texpage_y
    EXPECT_EQ(word(8), 2u);      // semi_transparency
    EXPECT_EQ(word(64), 5u);     // draw_offset_x
    EXPECT_EQ(word(68), 9u);     // draw_offset_y
    EXPECT_EQ(word(96), 1u);     // display_disabled
    EXPECT_EQ(word(144), 0xE5000000u | 5 | 9 << 11) << "gp0_cmd_buf[0], the last command";
}

// The section's fields in their order, each with its width; every one gets a value of its
// own, so a field moved, left out or written at the wrong width shifts what follows.
struct LayoutField {
    const char* name;
    // The width in the section, in bytes, kept apart from the member's own type: set converts the
    // value to whatever type the member has.
    int width;
    void (*set)(GpuState&, u32);
};
// The field's name is used twice, as text for failure messages and as the member to assign, so a
// row cannot report one field while setting another.
#define U32_FIELD(f) LayoutField{#f, 4, [](GpuState& g, u32 v) { g.f = decltype(g.f)(v); }}
#define U16_FIELD(f) LayoutField{#f, 2, [](GpuState& g, u32 v) { g.f = decltype(g.f)(v); }}
#define CMD_WORD(i) LayoutField{"gp0_cmd_buf" #i, 4, [](GpuState& g, u32 v) { g.gp0_cmd_buf[i] = v; }}
// The order of the rows is the section's layout, and reordering them changes every offset after
// the change. The first 56 fields fill 224 bytes; polyline_color takes only 2, so polyline_prev_x
// starts at 226, the offset the refusal test below writes to.
const LayoutField kLayout[] = {
    U32_FIELD(texpage_x), U32_FIELD(texpage_y), U32_FIELD(semi_transparency), U32_FIELD(texpage_colors),
    U32_FIELD(dither_enabled), U32_FIELD(draw_to_display), U32_FIELD(texture_disable),
    U32_FIELD(texture_window_value), U32_FIELD(set_mask_bit), U32_FIELD(check_mask_bit),
    U32_FIELD(interlace_field), U32_FIELD(reverse_flag), U32_FIELD(draw_area_left), U32_FIELD(draw_area_top),
    U32_FIELD(draw_area_right), U32_FIELD(draw_area_bottom), U32_FIELD(draw_offset_x), U32_FIELD(draw_offset_y),
    U32_FIELD(hres1), U32_FIELD(hres2), U32_FIELD(vres), U32_FIELD(video_mode), U32_FIELD(display_depth),
    U32_FIELD(vertical_interlace), U32_FIELD(display_disabled), U32_FIELD(irq1_flag), U32_FIELD(dma_direction),
    U32_FIELD(lcf), U32_FIELD(display_area_x), U32_FIELD(display_area_y), U32_FIELD(h_display_x1),
    U32_FIELD(h_display_x2), U32_FIELD(v_display_y1), U32_FIELD(v_display_y2), U32_FIELD(gpuread_latch),
    U32_FIELD(gp0_state), CMD_WORD(0), CMD_WORD(1), CMD_WORD(2), CMD_WORD(3), CMD_WORD(4), CMD_WORD(5),
    CMD_WORD(6), CMD_WORD(7), CMD_WORD(8), CMD_WORD(9), CMD_WORD(10), CMD_WORD(11), CMD_WORD(12), CMD_WORD(13),
    CMD_WORD(14), CMD_WORD(15), U32_FIELD(gp0_words_collected), U32_FIELD(gp0_words_needed),
    U32_FIELD(gp0_next_source_addr), U32_FIELD(gp0_cmd_source_addr), U16_FIELD(polyline_color),
    U32_FIELD(polyline_prev_x), U32_FIELD(polyline_prev_y), U16_FIELD(polyline_prev_c),
    U32_FIELD(polyline_semi_trans), U32_FIELD(polyline_has_prev), U16_FIELD(vram_write_x),
    U16_FIELD(vram_write_y), U16_FIELD(vram_write_w), U16_FIELD(vram_write_h), U16_FIELD(vram_write_col),
    U16_FIELD(vram_write_row), U32_FIELD(vram_write_remaining), U32_FIELD(vram_read_active),
    U16_FIELD(vram_read_x), U16_FIELD(vram_read_y), U16_FIELD(vram_read_w), U16_FIELD(vram_read_h),
    U16_FIELD(vram_read_col), U16_FIELD(vram_read_row), U32_FIELD(d24_upload_x1),
    U32_FIELD(d24_present_hold), U32_FIELD(d24_prev_disp_h),
};
#undef U32_FIELD
#undef U16_FIELD
#undef CMD_WORD

TEST_F(Snapshot, EveryFieldHasItsOwnPlaceAndWidth)
{
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < std::size(kLayout); ++i) {
        // Counts from 1 so that no byte is zero. The 79 rows keep k within one byte, which the
        // patterns below rely on.
        const u32 k = u32(i + 1);
        // Every byte non-zero and every value different from all the others.
        const u32 v = kLayout[i].width == 4 ? (k << 24 | k << 16 | 0xA5u << 8 | k) : (0x5Au << 8 | k);
        // The first field gets 0x0101A501 and is expected as the bytes 01 A5 01 01, low byte
        // first. These are not values a working GPU would hold; they are only written out here and
        // never loaded back.
        kLayout[i].set(g_gpu, v);
        for (int b = 0; b < kLayout[i].width; ++b)
            expected.push_back(uint8_t(v >> (8 * b)));
    }
    // Guards the table itself: a field added to the section without a row here stops the test
    // before the comparison by offset.
    ASSERT_EQ(expected.size(), 288u) << "the table above lists the whole section";
    const std::vector<uint8_t> s = save();
    ASSERT_EQ(s.size(), expected.size());
    // Compares field by field so that a failure names its field. If one is misplaced, the first
    // name reported is where the layout went wrong and the later ones follow from the shift.
    for (size_t i = 0, offset = 0; i < std::size(kLayout); offset += size_t(kLayout[i].width), ++i)
        EXPECT_TRUE(std::equal(s.begin() + long(offset), s.begin() + long(offset) + kLayout[i].width,
                               expected.begin() + long(offset)))
            << kLayout[i].name << " at offset " << offset;
}

TEST_F(Snapshot, ALoadInTheMiddleOfAnUploadResumesIt)
{
    // The size word 0x00020004 means 4 wide and 2 high, 8 pixels in 4 data words. The head carries
    // one of them, so 3 are outstanding at the save. E6 with 1 makes the upload set bit 15 in each
    // pixel.
    const std::vector<uint32_t> head = {cmd(0xE6, 1), cmd(0xA0), V(10, 20), 0x00020004, 0x00020001};
    const std::vector<uint32_t> tail = {0x00040003, 0x00060005, 0x00080007};
    send(head);
    const std::vector<uint8_t> state = save();
    // Taken at the same moment as the section: pixel data and upload progress must match for the
    // resume to work.
    const std::vector<u16> vram_at_save = vram_copy();
    send(tail);
    const std::vector<u16> finished = vram_copy();
    // The last pixel is column 3 of row 1, at x 13 and y 21; its value 8 gains the mask bit and
    // reads 0x8008.
    ASSERT_EQ(finished[21 * 1024 + 13], 0x8008) << "the upload reached its last pixel";

    // Something else happens, then the saved state comes back with its VRAM.
    send({cmd(0xE6, 0), cmd(0x02, 0xFFFFFF), 0, 0x01FF03FF});
    // The disturbance overwrote VRAM and switched mask setting off. The pixels are put back by
    // hand; the mask mode must come from the section, or the remaining pixels would lack bit 15.
    std::memcpy(gpu_get_vram(), vram_at_save.data(), vram_at_save.size() * 2);
    ASSERT_EQ(gpu_snapshot_read(state.data(), u32(state.size())), 1);
    EXPECT_EQ(g_gpu.gp0_state, u32(GP0_CPU_TO_VRAM));
    EXPECT_EQ(g_gpu.vram_write_remaining, 3u);
    // Drops the calls the load itself makes to the renderer, so that only those of the resumed
    // upload are compared.
    rec.clear();
    send(tail);
    EXPECT_EQ(vram_copy(), finished);
    EXPECT_EQ(g_gpu.gp0_state, u32(GP0_WAIT_COMMAND));
    // The renderer gets the whole 4 by 2 rectangle in one transfer at the end, including the two
    // pixels that arrived before the save.
    EXPECT_EQ(rec.drawn(), (std::vector<std::string>{call("vram_transfer_in", {10, 20, 4, 2})}));
}

TEST_F(Snapshot, ALoadPushesTheWholeDrawingStateToTheRenderer)
{
    // The offset is 11 bits signed: 0x7F0 is 2032, and 2032 - 2048 = -16. In the E6 word bit 0
    // sets the mask and bit 1 checks it, so 2 arrives as set_mask_bits(0, 1).
    send({cmd(0xE2, 0xABCDE), cmd(0xE3, 10 | 20 << 10), cmd(0xE4, 300 | 200 << 10), cmd(0xE5, 0x7F0 | 4 << 11),
          cmd(0xE6, 2)});
    const std::vector<uint8_t> state = save();
    // Moves the GPU away from the saved state, then the log is emptied, so the calls compared
    // below can only come from the load.
    gpu_reset_state(0);
    rec.clear();
    gpu_doubles::sync_target_calls = 0;
    ASSERT_EQ(gpu_snapshot_read(state.data(), u32(state.size())), 1);
    const std::vector<std::string> expected = {call("set_draw_area", {10, 20, 300, 200}),
                                               call("set_draw_offset", {-16, 4}),
                                               call("set_texture_window", {0xABCDE}), call("set_mask_bits", {0, 1})};
    EXPECT_EQ(rec.drawn(), expected);
    EXPECT_EQ(gpu_doubles::sync_target_calls, 1);
}

TEST_F(Snapshot, SectionsNoGpuCouldHaveWrittenAreRefusedWhole)
{
    // Each case damages a fresh copy of this section in one field, so a refusal can have only that
    // cause. The polyline limits are the sums of two 11-bit signed values: 1023 + 1023 = 2046 and
    // -1024 - 1024 = -2048, hence 2047 and -2049 as the nearest values outside.
    const std::vector<uint8_t> good = save();
    struct Corruption {
        const char* what;
        size_t offset;
        u32 value;
    } const cases[] = {
        {"collector state 9", 140, 9},
        {"collecting a command that is already complete", 140, 1},
        {"texture page x 16", 0, 16},
        {"drawing area right 1024", 56, 1024},
        {"polyline progress 3", 240, 3},
        {"polyline previous x 0x7FFFFFFF", 226, 0x7FFFFFFF},
        {"polyline previous x 2047", 226, 2047},
        {"polyline previous y -2049", 230, u32(-2049)},
        {"polyline previous y 0x80000000", 230, 0x80000000},
    };
    for (const Corruption& c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        // Sets a marker in the live state. texpage_x is the section's first field, so a reader
        // that assigned while still checking would overwrite the 3 before it met the damaged
        // field.
        send({cmd(0xE1, 3)});
        EXPECT_EQ(gpu_snapshot_read(bad.data(), u32(bad.size())), 0) << c.what;
        EXPECT_EQ(g_gpu.texpage_x, 3u) << c.what << ": nothing may be assigned";
    }
    // An upload whose size says more pixels than VRAM has.
    send({cmd(0xA0), 0, 0x00010001});
    std::vector<uint8_t> upload = save();
    const u16 wide = 4000;
    // Exactly 2 bytes: the field is a u16, and a wider copy would also damage the height behind
    // it. 4000 is beyond the 1024 columns of a row.
    std::memcpy(upload.data() + 248, &wide, 2);  // vram_write_w
    EXPECT_EQ(gpu_snapshot_read(upload.data(), u32(upload.size())), 0);
    EXPECT_EQ(g_gpu.vram_write_w, 1);
}

// The farthest vertices a polyline can reach, each corner of the offset and coordinate
// ranges: a save in the middle of the line loads and the next segment draws from there.
TEST_F(Snapshot, APolylineAtItsFarthestVertexResumesAfterALoad)
{
    struct Corner {
        int offset;   // both axes
        int vertex;
        int reached;
    } const corners[] = {{-1024, -1024, -2048}, {1023, 1023, 2046}};
    for (const Corner& c : corners) {
        gpu_reset_state(0);
        // Masking with 0x7FF packs a negative offset into its 11 bits: -1024 becomes 0x400.
        send({cmd(0xE5, u32(c.offset & 0x7FF) | u32(c.offset & 0x7FF) << 11), cmd(0x48, 0xFF),
              V(c.vertex, c.vertex)});
        // The stored vertex already includes the drawing offset, which is why it can lie outside
        // the range of a single coordinate.
        ASSERT_EQ(g_gpu.polyline_prev_x, c.reached);
        const std::vector<uint8_t> state = save();
        gpu_reset_state(0);
        ASSERT_EQ(gpu_snapshot_read(state.data(), u32(state.size())), 1) << c.reached;
        rec.clear();
        // Steps 10 towards the centre so that the next vertex, -1014 or 1013, still fits the
        // coordinate range.
        const int next = c.vertex < 0 ? c.vertex + 10 : c.vertex - 10;
        // The second word ends the polyline, so exactly one segment is drawn.
        send({V(next, next), 0x55555555});
        // The segment runs from -2048 to -2038 or from 2046 to 2036. The offset is added to the
        // new vertex only; adding it again to the restored one would move the start. The colour's
        // red 0xFF becomes 0x1F in 5 bits.
        EXPECT_EQ(rec.drawn(), (std::vector<std::string>{call(
                                   "draw_line", {c.reached, c.reached, next + c.offset, next + c.offset, 0x1F})}))
            << c.reached;
    }
}

TEST_F(Snapshot, CosimDumpNamesEveryFieldOfTheSection)
{
    send({cmd(0xE1, 5)});
    char text[4096];
    gpu_cosim_dump(text, sizeof text);
    const std::string s = text;
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(s.rfind(" texpage_x 5 texpage_y 0 ", 0), 0u) << s;
    // Command words are printed in hexadecimal, while fields such as texpage_x are decimal.
    EXPECT_NE(s.find(" gp0_cmd_buf0 e1000005 gp0_cmd_buf1 "), std::string::npos);
    EXPECT_NE(s.find(" vram_read_row 0\n"), std::string::npos);
    EXPECT_EQ(s.find("s_d24"), std::string::npos);
    EXPECT_EQ(s.back(), '\n');
    char small[16];
    // Filled with x so that a missing terminator would show up in the string. Of the 16 bytes 15
    // hold text and the last ends it, so the dump is cut in the middle of a name.
    std::memset(small, 'x', sizeof small);
    gpu_cosim_dump(small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(" texpage_x 5 te"));
}

TEST_F(Snapshot, VramPeekStaysInsideVram)
{
    // The last pixel of VRAM, so both limits are tried at their highest valid value.
    gpu_get_vram()[511 * 1024 + 1023] = 0x4321;
    EXPECT_EQ(gpu_vram_peek(1023, 511), 0x4321);
    rec.clear();
    // Without a check on x this would be index 1024, the first pixel of row 1, a valid address but
    // the wrong pixel. The next call would be one past the end of VRAM.
    EXPECT_EQ(gpu_vram_peek(1024, 0), 0);
    EXPECT_EQ(gpu_vram_peek(0, 512), 0);
    // A refused coordinate must not be passed on to the renderer either.
    EXPECT_EQ(rec.vram_reads, 0);
}

} // namespace

namespace {

// Machine state enumerates the snapshot sections from the device table: every device with
// state has its section there, and each measures a non-empty body.
TEST(DeviceTableSections, EveryDeviceWithStateHasItsSection)
{
    const PsxDeviceTable& t = psx_device_table();
    CPUState cpu{};  // the CPU section describes the context it is handed
    std::set<std::string> with_section;
    for (u32 i = 0; i < t.count; ++i)
        if (t.entries[i].snapshot) {
            // The set merges equal names, so the count below answers present or absent and would
            // not notice two devices sharing a name.
            with_section.insert(t.entries[i].name);
            EXPECT_GT(snapshot_section_bytes(t.entries[i].snapshot, &cpu), 0u) << t.entries[i].name;
        }
    // The names are written out because the loop above sees only devices that have a section: one
    // that lost its own would simply be skipped there. A further device with a section passes
    // without being listed.
    for (const char* name : {"cpu", "ram", "scratchpad", "clock", "code pages", "icache", "sio", "cdrom", "dma",
                             "timers", "interrupts", "gpu", "mdec", "spu"})
        EXPECT_EQ(with_section.count(name), 1u) << name;
}

} // namespace
