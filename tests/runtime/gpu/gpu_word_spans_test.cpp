// Words handed to the GP0 port in spans against the same words one by one: random command
// streams (every primitive kind, fills, copies, uploads of odd sizes with and without the
// mask bits, reads, polylines, stray words; the last upload left unfinished inside a row)
// cut into random spans, and into spans as a list's nodes hand them, must leave the same
// renderer calls, VRAM, dirty rows, snapshot section, counters, transfer histories and
// history ring as each word set as the source and written alone, and the same state of the
// port after every span.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "tests/runtime/gpu/fixed_rng.h"
#include "tests/runtime/gpu/gpu_test_support.h"

using namespace gpu_test;

namespace {

// What the stream leaves behind.
struct Left {
    std::vector<std::string> calls;
    std::vector<uint16_t> vram;
    std::vector<uint64_t> dirty;
    std::vector<uint8_t> section;
    std::vector<uint64_t> counts;
    std::vector<uint32_t> opcodes;
    std::vector<uint8_t> histories;
    std::vector<Gp0RingRecord> ring;
    // The port's state after each span: its state, the words collected, the words taken and
    // the source addresses of the next word and of the command.
    std::vector<int64_t> after_spans;
};

// Everything the spans left against what the words alone left.
void expect_same(const Left& spanned, const Left& alone)
{
    EXPECT_EQ(spanned.calls, alone.calls);
    EXPECT_TRUE(spanned.vram == alone.vram) << "VRAM";
    EXPECT_EQ(spanned.dirty, alone.dirty) << "dirty rows";
    EXPECT_EQ(spanned.section, alone.section) << "snapshot section";
    EXPECT_EQ(spanned.counts, alone.counts);
    EXPECT_TRUE(spanned.after_spans == alone.after_spans) << "the port's state after each span";
    EXPECT_EQ(spanned.opcodes, alone.opcodes);
    EXPECT_TRUE(spanned.histories == alone.histories) << "transfer histories";
    ASSERT_EQ(spanned.ring.size(), alone.ring.size());
    for (size_t i = 0; i < alone.ring.size(); ++i)
        EXPECT_EQ(std::memcmp(&spanned.ring[i], &alone.ring[i], sizeof(Gp0RingRecord)), 0) << "ring record " << i;
}

// The upper half of a texture word: the palette on the first vertex, the page on the second.
uint32_t upper(Rng& r, int vertex)
{
    if (vertex == 0)
        return clut_bits(r.in(0, 63) * 16, r.in(256, 511));
    return vertex == 1 ? page_bits(r.in(0, 15), r.in(0, 1), r.in(0, 3), r.in(0, 2)) : 0;
}

void add_vertices(Rng& r, std::vector<uint32_t>& out, int n, bool textured, bool shaded, bool first_shaded)
{
    for (int k = 0; k < n; ++k) {
        if (shaded && (k > 0 || first_shaded))
            out.push_back(r.next() & 0xFFFFFF);
        out.push_back(V(r.in(-40, 200), r.in(-40, 200)));
        if (textured)
            out.push_back(UV(r.in(0, 255), r.in(0, 255), upper(r, k)));
    }
}

// One random command (with its data, for transfers) at the end of `out`.
void add_command(Rng& r, std::vector<uint32_t>& out)
{
    const uint32_t colour = r.next() & 0xFFFFFF;
    switch (r.in(0, 13)) {
    case 0: {  // environment
        const uint8_t op = uint8_t(0xE1 + r.in(0, 5));
        uint32_t arg = r.next() & 0xFFFFFF;
        if (op == 0xE3)
            arg = 0;
        if (op == 0xE4)
            arg = 1023 | 511u << 10;
        out.push_back(cmd(op, arg));
        break;
    }
    case 1:  // fill
        out.insert(out.end(), {cmd(0x02, colour), V(r.in(0, 60) * 16, r.in(0, 500)), V(r.in(0, 40) * 16, r.in(0, 40))});
        break;
    case 2:
    case 3: {  // polygon
        const uint8_t op = uint8_t(0x20 | (r.next() & 0x1F));
        out.push_back(cmd(op, colour));
        add_vertices(r, out, (op & 0x08) ? 4 : 3, (op & 0x04) != 0, (op & 0x10) != 0, false);
        break;
    }
    case 4: {  // line or polyline
        const uint8_t op = uint8_t(0x40 | (r.next() & 0x1A));
        out.push_back(cmd(op, colour));
        const bool shaded = (op & 0x10) != 0;
        const int n = (op & 0x08) ? r.in(2, 6) : 2;
        add_vertices(r, out, n, false, shaded, false);
        if (op & 0x08)
            out.push_back(0x55555555);
        break;
    }
    case 5:
    case 6: {  // rectangle
        const uint8_t op = uint8_t(0x60 | (r.next() & 0x1F));
        out.push_back(cmd(op, colour));
        out.push_back(V(r.in(-20, 300), r.in(-20, 230)));
        if (op & 0x04)
            out.push_back(UV(r.in(0, 255), r.in(0, 255), clut_bits(r.in(0, 63) * 16, r.in(256, 511))));
        if ((op & 0x18) == 0)
            out.push_back(V(r.in(0, 80), r.in(0, 80)));
        break;
    }
    case 7:  // VRAM copy
        out.insert(out.end(), {cmd(0x80), V(r.in(0, 1023), r.in(0, 511)), V(r.in(0, 1023), r.in(0, 511)),
                               V(r.in(1, 40), r.in(1, 40))});
        break;
    case 8:
    case 9:
    case 10: {  // CPU-to-VRAM, sizes odd and even, near the edges at times
        const int w = r.one_in(4) ? r.in(1, 3) : r.in(1, 70), h = r.in(1, 12);
        const int x = r.one_in(3) ? r.in(1000, 1023) : r.in(0, 1023), y = r.one_in(3) ? r.in(505, 511) : r.in(0, 511);
        out.insert(out.end(), {cmd(0xA0), V(x, y), V(w, h)});
        for (int k = 0; k < (w * h + 1) / 2; ++k)
            out.push_back(r.next() | (r.one_in(3) ? 0x80008000u : 0));
        break;
    }
    case 11:  // VRAM-to-CPU (nothing reads the data: the GPU holds it)
        out.insert(out.end(), {cmd(0xC0), V(r.in(0, 1023), r.in(0, 511)), V(r.in(1, 8), r.in(1, 8))});
        break;
    case 12:  // mask bits
        out.push_back(cmd(0xE6, uint32_t(r.in(0, 3))));
        break;
    default:  // NOPs, a cache clear, stray words
        out.push_back(r.one_in(2) ? cmd(uint8_t(r.in(0, 1))) : cmd(uint8_t(r.in(0xF0, 0xFF)), colour));
        break;
    }
}

class WordSpans : public GpuFixture {
protected:
    // The stream from `address` on, in spans of the given lengths (each as one span, or each
    // word of it alone).
    Left feed(const std::vector<uint32_t>& words, const std::vector<uint32_t>& spans, bool as_spans,
              bool recording = true)
    {
        SetUp();
        gpu_diag_set_recording(recording); // the command record is compared too
        gpu_vram_dirty_set_tracking(1);
        gpu_vram_dirty_clear();
        const u32 base = 0x00012340;
        size_t at = 0;
        std::vector<int64_t> after_spans;
        for (uint32_t n : spans) {
            const u32 address = base + 4 * u32(at);
            if (as_spans) {
                gpu_write_gp0_words(address, words.data() + at, n);
            } else {
                for (uint32_t i = 0; i < n; ++i) {
                    gpu_set_gp0_source(i32(address + 4 * i));
                    gpu_write_gp0(words[at + i]);
                }
            }
            at += n;
            const GpuState& g = g_gpu;
            after_spans.insert(after_spans.end(), {int64_t(g.gp0_state), int64_t(g.gp0_words_collected),
                                                   int64_t(g.gp0_write_count), int64_t(g.gp0_next_source_addr),
                                                   int64_t(g.gp0_cmd_source_addr)});
        }
        Left out;
        out.after_spans = std::move(after_spans);
        out.calls = rec.calls;
        const u16* vram = gpu_get_vram();
        out.vram.assign(vram, vram + 1024 * 512);
        out.dirty.assign(gpu_vram_dirty_mask(), gpu_vram_dirty_mask() + 8);
        gpu_vram_dirty_set_tracking(0);
        out.section.resize(gpu_snapshot_bytes());
        EXPECT_EQ(gpu_snapshot_write(out.section.data()), 1);
        const GpuState& g = g_gpu;
        out.counts = {g.gp0_write_count, g.gp0_nop_count, g.gp0_fill_count, g.gp0_draw_count, g.gp0_env_count,
                      g.gp0_copy_count,  g.gp0_stray_count};
        out.opcodes.assign(std::begin(g.gp0_opcode_count), std::end(g.gp0_opcode_count));
        const auto* a0 = reinterpret_cast<const uint8_t*>(g.a0_history);
        out.histories.assign(a0, a0 + sizeof g.a0_history);
        const auto* c0 = reinterpret_cast<const uint8_t*>(g.c0_history_fwd);
        out.histories.insert(out.histories.end(), c0, c0 + sizeof g.c0_history_fwd);
        out.ring.resize(4096);
        out.ring.resize(size_t(std::max(0, gpu_gp0_ring_dump_frame(0, out.ring.data(), int(out.ring.size())))));
        gpu_diag_set_recording(true);
        return out;
    }
};

struct Case {
    const char* name;
    uint64_t seed;
    int commands;
    int longest_span;  // spans of 1 to this many words
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class WordSpansCases : public WordSpans, public ::testing::WithParamInterface<Case> {};

TEST_P(WordSpansCases, LeaveWhatTheWordsAloneLeave)
{
    const Case& c = GetParam();
    Rng r{c.seed};
    std::vector<uint32_t> words;
    for (int k = 0; k < c.commands; ++k)
        add_command(r, words);
    // Ending inside an upload's row: what is left is what its words so far wrote.
    words.insert(words.end(), {cmd(0xE6, 1), cmd(0xA0), V(200, 300), V(64, 4)});
    for (int k = 0; k < 32 + 13; ++k)
        words.push_back(r.next());
    std::vector<uint32_t> spans;
    for (size_t left = words.size(); left > 0;) {
        const uint32_t n = std::min<uint32_t>(uint32_t(left), uint32_t(r.in(1, c.longest_span)));
        spans.push_back(n);
        left -= n;
    }
    const Left alone = feed(words, spans, false);
    const Left spanned = feed(words, spans, true);
    ASSERT_GT(alone.calls.size(), size_t(c.commands / 4)) << "the stream drew";
    EXPECT_GT(alone.counts[0], 0u);
    expect_same(spanned, alone);
}

INSTANTIATE_TEST_SUITE_P(Streams, WordSpansCases,
                         ::testing::Values(Case{"OneWordSpans", 0x1234567, 300, 1},
                                           Case{"ShortSpans", 0x89ABCDE, 400, 7},
                                           Case{"PacketSizedSpans", 0x2468ACE, 400, 16},
                                           Case{"LongSpans", 0x13579BD, 400, 300},
                                           Case{"WholeStreamAtOnce", 0xFEDCBA9, 200, 1 << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// Spans as a list's nodes hand them: each command with its data as one span (so most are one
// whole command, taken at once), now and then two commands or one cut in two; with the whole
// command spans on and off, against the words alone.
TEST_F(WordSpans, PacketsLeaveWhatTheWordsAloneLeave)
{
    for (uint64_t seed : {0x51ull, 0xC0DE5ull}) {
        Rng r{seed};
        std::vector<uint32_t> words, spans;
        for (int k = 0; k < 500; ++k) {
            const size_t before = words.size();
            add_command(r, words);
            const uint32_t n = uint32_t(words.size() - before);
            if (r.one_in(8) && n > 1) {
                spans.insert(spans.end(), {1, n - 1});
            } else if (r.one_in(8) && !spans.empty()) {
                spans.back() += n;
            } else {
                spans.push_back(n);
            }
        }
        const Left alone = feed(words, spans, false);
        const u64 before = g_gp0_whole_command_spans;
        const Left whole = feed(words, spans, true);
        const u64 taken = g_gp0_whole_command_spans - before;
        g_gp0_whole_command_spans_enabled = 0;
        const Left general = feed(words, spans, true);
        g_gp0_whole_command_spans_enabled = 1;
        EXPECT_EQ(g_gp0_whole_command_spans - before, taken) << "taken while off";
        EXPECT_GT(taken, 150u) << "the whole commands were taken at once";
        ASSERT_GT(alone.calls.size(), 100u) << "the stream drew";
        expect_same(whole, alone);
        expect_same(general, alone);
    }
}

// Rectangles take a path of their own while nothing is recorded: a stream of every command
// kind, rectangles of every opcode among them, left with the recording off what it leaves
// with the recording on (which takes every command the general way), the record aside.
TEST_F(WordSpans, RectanglesUnrecordedLeaveWhatTheyLeaveRecorded)
{
    for (uint64_t seed : {0x6A7ull, 0x7F60ull}) {
        Rng r{seed};
        std::vector<uint32_t> words, spans;
        for (int k = 0; k < 2500; ++k) {
            const size_t before = words.size();
            add_command(r, words);
            spans.push_back(uint32_t(words.size() - before));
        }
        Left recorded = feed(words, spans, true, true);
        const Left unrecorded = feed(words, spans, true, false);
        ASSERT_GT(recorded.ring.size(), 100u) << "the recorded stream's record";
        EXPECT_TRUE(unrecorded.ring.empty()) << "a record made with the recording off";
        uint32_t rectangles = 0;
        for (int op = 0x60; op < 0x80; ++op) {
            EXPECT_GT(recorded.opcodes[size_t(op)], 0u) << "no rectangle of opcode " << op;
            rectangles += recorded.opcodes[size_t(op)];
        }
        EXPECT_GT(rectangles, 200u);
        ASSERT_GT(recorded.calls.size(), 100u) << "the stream drew";
        recorded.ring.clear();
        expect_same(unrecorded, recorded);
    }
}

} // namespace
