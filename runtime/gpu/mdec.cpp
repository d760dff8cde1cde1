// The MDEC model: command/parameter collection, run-length block decoding, the IDCT, colour
// conversion, output reads, the snapshot section and the debug accessors.
#include "runtime/gpu/mdec.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/platform/log.h"
#include "runtime/machine/device_ports.h"
#include "runtime/gpu/mdec_device_row.h"

namespace {

// Registers, tables, buffers and counters of the decoder live in this one struct, which the
// register port, the DMA entry points and the snapshot code all work on. A word written while idle
// becomes a command, later words fill input_halfwords, and the write that completes the count runs
// the command at once. A decode leaves its pixels in output_bytes, where reads drain them from
// output_pos up to output_size. When the two positions meet, both go back to zero and input is
// welcome again.
MdecState mdec;
// Kept outside the state struct, so neither a reset nor mdec_init nor a snapshot load sets it
// back.
u32 g_mdec_decode_count = 0;
// As an unsigned value this lies 1000 below 2^64, later than a realistic clock, so the "is it in
// the future" tests in the queries also catch the case of no decode yet.
constexpr u64 kNeverDecoded = static_cast<u64>(-1000);
u64 mdec_last_color_decode_cycle = kNeverDecoded;

// Maps a coefficient's place in the coded stream to its index in the 8x8 block. Place 1 goes to
// index 8, the start of the second row, so the block is filled down its first column before its
// first row; the scale table is stored with the same swap of rows and columns.
constexpr u8 zigzag_to_linear[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
    13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63,
};

// Read as a run and level this would be a run of 63, which leaves the block from any position, so
// it cannot be mistaken for a useful coefficient.
constexpr u16 kEndOfBlock = 0xFE00;
constexpr u32 kInputStartHalfwords = 256;
constexpr u32 kOutputStartBytes = 4096;
constexpr u32 kMaxSnapshotInput = 0x400000;
constexpr u32 kMaxSnapshotOutput = 0x800000;
// The most parameter halfwords one command can ask for (a decode of 0xFFFF words).
constexpr u32 kMaxExpectedHalfwords = 2 * MDEC_CMD_WORDS_MASK;

constexpr MdecKernels kVectorKernels = {mdec_idct_block_sse2, mdec_encode_row24_sse2};
constexpr MdecKernels kReferenceKernels = {mdec_idct_block_reference, mdec_encode_row24_reference};
// The pair that mdec_init checks against the reference forms. Tests can replace it to make that
// check fail on purpose.
MdecKernels s_vector_under_test = kVectorKernels;
MdecKernels s_kernels = kVectorKernels;
// Result of the start-up check. Either this flag or s_force_reference is enough to put the
// reference pair into s_kernels, so clearing the forced flag cannot bring back kernels that
// failed.
bool s_reference_path = false;
bool s_force_reference = false;

inline u64 now()
{
    return psx_cycle_count;
}

inline bool output_waiting()
{
    return mdec.output_pos < mdec.output_size;
}

// Moves bit 8 into the sign bit and shifts back arithmetically, so higher bits are lost: 300
// becomes 300 - 512 = -212.
inline i32 sext9(i32 v)
{
    return static_cast<i32>(static_cast<u32>(v) << 23) >> 23;
}

inline i32 sext10(u32 v)
{
    return static_cast<i32>(v << 22) >> 22;
}

// The wrap to nine bits comes before the clamp and the order shows in the result: 200 clamps to
// 127, but 300 wraps to -212 and ends at -128. The vector kernels have to reproduce this.
inline i32 clamp_sample(i32 v)
{
    return std::clamp(sext9(v), -128, 127);
}

// Grows a buffer by doubling from start until it holds need elements; false when the
// allocation fails (the buffer is then unchanged).
template <typename T>
bool grow(T*& buffer, u32& capacity, u64 need, u32 start)
{
    // Capacities count elements, not bytes. With a capacity of 256 and a need of 600 the loop goes
    // to 512 and then 1024. It runs in 64 bits so that doubling cannot wrap round to zero and loop
    // for ever; a result that no longer fits the 32-bit capacity is refused before any allocation.
    if (need <= capacity)
        return true;
    u64 cap = capacity ? capacity : start;
    while (cap < need)
        cap *= 2;
    if (cap > 0xFFFFFFFFu)
        return false;
    // realloc keeps the old contents but may move them, so a pointer into the buffer taken before
    // a call to grow must not be used after it.
    void* p = std::realloc(buffer, static_cast<size_t>(cap) * sizeof(T));
    if (!p)
        return false;
    buffer = static_cast<T*>(p);
    capacity = static_cast<u32>(cap);
    return true;
}

// ---- Output ----

// Room for n more bytes at the end of the output; false drops the unit.
u8* output_reserve(u32 n)
{
    // The sum is formed in 64 bits so it cannot wrap and pass as a small need. On failure
    // output_size stays as it was, so the units already written remain readable and later ones
    // still follow them without a gap. The returned pointer is good until the next reservation.
    if (!grow(mdec.output_bytes, mdec.output_capacity, u64{mdec.output_size} + n, kOutputStartBytes))
        return nullptr;
    u8* p = mdec.output_bytes + mdec.output_size;
    mdec.output_size += n;
    return p;
}

// ---- Block decoding ----

struct Cursor {
    // next() does no bounds check. Callers test more() first, and decode_rle_block relies on its
    // caller having done so for the block's first halfword.
    const i16* in;
    u32 pos;
    u32 end;
    bool more() const { return pos < end; }
    u16 next() { return static_cast<u16>(in[pos++]); }
};

// Level 3 with q 20 gives 60 >> 3 = 7, times 16 is 112, less 8 is 104. Level -3 gives -60 >> 3 =
// -8, because the shift rounds down, then -128 + 8 = -120, so the two signs are not mirror images.
// A q of zero, from a zero table entry or a zero block scale, bypasses the table and multiplies
// the level by 32.
i32 dequantise(i32 level, i32 q)
{
    i32 v;
    if (q != 0) {
        v = ((level * q) >> 3) * 16;
        if (level > 0)
            v -= 8;
        else if (level < 0)
            v += 8;
    } else {
        v = level * 32;
    }
    return std::clamp(v, -16384, 16383);
}

// Expands one block into coefficients, scales them and runs the active IDCT. The cursor is left on
// the first halfword not consumed, which is where the next block starts.
void decode_rle_block(Cursor& cur, const u8* quant, i8* samples)
{
    ++mdec.decode_blocks;
    // The stream names just the non-zero coefficients, so the rest must start at zero.
    alignas(16) i16 coeff[64] = {};
    // End markers in front of a block are padding and are skipped. This also takes care of the
    // marker that follows a block filled up to its last coefficient, since the loop below stops at
    // 63 without reading it.
    u16 dc = cur.next();
    while (dc == kEndOfBlock && cur.more())
        dc = cur.next();
    // The first halfword carries two values: the low ten bits are the signed DC level and the high
    // six a scale for the other coefficients. 0x0464 means level 100 and scale 1.
    const i32 dc_level = sext10(dc & 0x3FF);
    const i32 qscale = dc >> 10;
    // The DC term ignores the block scale, so dequantise cannot be used for it. Level 100 with a
    // table entry of 2 gives 100 * 2 * 16 - 8 = 3192.
    if (quant[0] != 0) {
        i32 v = dc_level * quant[0] * 16;
        if (dc_level > 0)
            v -= 8;
        else if (dc_level < 0)
            v += 8;
        coeff[0] = static_cast<i16>(std::clamp(v, -16384, 16383));
    } else {
        coeff[0] = static_cast<i16>(std::clamp(dc_level * 32, -16384, 16383));
    }
    u32 k = 0;
    while (cur.more() && k != 63) {
        const u16 code = cur.next();
        if (code == kEndOfBlock)
            break;
        // The high six bits count the zeros to skip. From k = 0 the code 0x0805 skips two and puts
        // level 5 at k = 3, which zigzag_to_linear sends to index 2.
        k += (code >> 10) + 1u;
        // A run that goes past the block ends it. The test has to come before k indexes the two
        // 64-entry tables.
        if (k > 63)
            break;
        // The quantisation table is indexed in coded order, while the coefficient is stored at its
        // linear index.
        const i32 v = dequantise(sext10(code & 0x3FF), i32{quant[k]} * qscale);
        coeff[zigzag_to_linear[k]] = static_cast<i16>(v);
    }
    s_kernels.idct(coeff, mdec.scale_table, samples);
}

// ---- Colour conversion ----

struct Rgb {
    i32 r, g, b;
};

// Fixed-point conversion with eight fraction bits and rounding. The masks on the two green
// products drop low bits before the sum and so change some results; a rewrite has to keep them, as
// the vector form is compared with this one byte for byte.
inline Rgb ycc_to_rgb(i32 y, i32 cb, i32 cr)
{
    const i32 r = y + ((cr * 359 + 128) >> 8);
    const i32 g = y + ((((cb * -88) & ~31) + ((cr * -183) & ~7) + 128) >> 8);
    const i32 b = y + ((cb * 454 + 128) >> 8);
    return Rgb{clamp_sample(r), clamp_sample(g), clamp_sample(b)};
}

// Shifts the sample to 0..255 and rounds to the nearest of 32 steps. The minimum is needed at the
// top: 127 + 128 + 4 = 259, and 259 >> 3 is 32, which would spill into the next colour field.
inline u32 to5(i32 component)
{
    return std::min<u32>(static_cast<u32>(component + 128 + 4) >> 3, 31);
}

// One 15-bit pixel, two bytes low first.
inline void emit_rgb_pixel(i32 y, i32 cb, i32 cr, u8* out)
{
    const Rgb c = ycc_to_rgb(y, cb, cr);
    u32 pixel = to5(c.r) | (to5(c.g) << 5) | (to5(c.b) << 10);
    if (mdec.output_bit15)
        pixel ^= 0x8000;
    // 0x4210 holds bits 4, 9 and 14, the top bit of each five-bit field. Flipping them turns the
    // offset form into two's complement: a sample of 0 is 16 after to5 and becomes 0 here.
    if (mdec.output_signed)
        pixel ^= 0x4210;
    out[0] = static_cast<u8>(pixel);
    out[1] = static_cast<u8>(pixel >> 8);
}

// The six decoded blocks of a colour macroblock to 16x16 pixels.
void emit_macroblock(const i8 (&blk)[6][64])
{
    // The stream order is Cr, Cb, then four luma blocks: top left, top right, bottom left, bottom
    // right. Each chroma sample covers 2x2 pixels.
    const i8* cr = blk[0];
    const i8* cb = blk[1];
    if (mdec.output_depth == MDEC_DEPTH_24BIT) {
        // 16 x 16 pixels of three bytes. The space is reserved in one piece, so a failed
        // allocation loses the whole macroblock and never leaves part of one.
        u8* out = output_reserve(768);
        if (!out)
            return;
        for (u32 y = 0; y < 16; ++y) {
            for (u32 half = 0; half < 2; ++half) {
                // One call converts eight pixels, half a line. For y = 9 and half = 1 the luma
                // comes from block 5, row 1, the chroma from index 8 * 4 + 4 = 36, and the output
                // starts at byte 9 * 48 + 24 = 456.
                const i8* luma = blk[2 + (y >> 3) * 2 + half] + 8 * (y & 7);
                const u32 chroma = 8 * (y >> 1) + 4 * half;
                s_kernels.row24(luma, cb + chroma, cr + chroma, mdec.output_signed != 0, out + y * 48 + half * 24);
            }
        }
        return;
    }
    u8* out = output_reserve(512);
    if (!out)
        return;
    for (u32 y = 0; y < 16; ++y) {
        for (u32 x = 0; x < 16; ++x) {
            // The same layout one pixel at a time: bit 3 of y and x picks the luma block, the low
            // three bits the sample within it.
            const i8* luma = blk[2 + (y >> 3) * 2 + (x >> 3)];
            const u32 chroma = 8 * (y >> 1) + (x >> 1);
            emit_rgb_pixel(luma[8 * (y & 7) + (x & 7)], cb[chroma], cr[chroma], out + (y * 16 + x) * 2);
        }
    }
}

// ---- Commands ----

void execute_decode()
{
    // Decodes the whole parameter buffer in one go. The output is complete when the write that
    // delivered the last parameter returns.
    ++g_mdec_decode_count;
    mdec.decode_macroblocks = mdec.decode_blocks = mdec.decode_stop_reason = mdec.decode_input_pos = 0;
    // Unread output of an earlier decode is discarded here. mdec_dma_write_words avoids that by
    // taking no input while output is waiting.
    mdec.output_size = mdec.output_pos = 0;
    mdec.decode_input_end = mdec.input_count;
    mdec.dma_out_words = mdec.dma_read_underflows = 0;
    // The cursor keeps a raw pointer to the input buffer. That holds because decoding grows the
    // output buffer alone.
    Cursor cur{mdec.input_halfwords, 0, mdec.input_count};

    if (mdec.output_depth == MDEC_DEPTH_4BIT || mdec.output_depth == MDEC_DEPTH_8BIT) {
        alignas(16) i8 samples[64];
        // Without colour each block stands alone and uses the luma table, so there is no
        // incomplete group to drop, and decode_macroblocks counts single blocks.
        while (cur.more()) {
            decode_rle_block(cur, mdec.quant_luma, samples);
            if (u8* out = output_reserve(64)) {
                for (u32 i = 0; i < 64; ++i)
                    out[i] = mdec.output_signed ? static_cast<u8>(samples[i]) : static_cast<u8>(samples[i] + 128);
            }
            ++mdec.decode_macroblocks;
        }
        mdec.decode_stop_reason = MDEC_STOP_DATA_USED;
        mdec.decode_input_pos = cur.pos;
        return;
    }

    alignas(16) i8 blocks[6][64];
    u32 stop = MDEC_STOP_DATA_USED;
    while (cur.more() && stop == MDEC_STOP_DATA_USED) {
        for (u32 b = 0; b < 6; ++b) {
            // The two chroma blocks come first in the stream and use their own table.
            decode_rle_block(cur, b < 2 ? mdec.quant_chroma : mdec.quant_luma, blocks[b]);
            // Running out after the sixth block is the normal end, so just the first five are
            // tested. Trailing end markers also leave this way: the Cr block swallows them all,
            // and the stop reason becomes MDEC_STOP_AFTER_CR with nothing emitted.
            if (b < 5 && !cur.more()) {
                // The data ended inside the macroblock: it is dropped.
                stop = MDEC_STOP_AFTER_CR + b;
                break;
            }
        }
        if (stop != MDEC_STOP_DATA_USED)
            break;
        emit_macroblock(blocks);
        ++mdec.decode_macroblocks;
    }
    mdec.decode_stop_reason = stop;
    mdec.decode_input_pos = cur.pos;
    // The single-component path has returned above, so the activity queries see just 15-bit and
    // 24-bit decodes. The time is taken even when no macroblock was completed.
    mdec_last_color_decode_cycle = now();
}

// Called by append_parameters once the expected count is reached, so the handlers can read their
// full parameter size without checking it.
void execute_command()
{
    const u32 cmd = mdec.command >> MDEC_CMD_SHIFT;
    if (cmd == MDEC_CMD_SET_QUANT) {
        const u8* bytes = reinterpret_cast<const u8*>(mdec.input_halfwords);
        // Two table entries are packed in each halfword, so one table is 32 halfwords. Without the
        // colour flag just one was sent, and it serves for chroma as well.
        std::memcpy(mdec.quant_luma, bytes, 64);
        if (mdec.command & MDEC_CMD_QUANT_COLOR)
            std::memcpy(mdec.quant_chroma, bytes + 64, 64);
        else
            std::memcpy(mdec.quant_chroma, mdec.quant_luma, 64);
    } else if (cmd == MDEC_CMD_SET_SCALE) {
        // Stores the matrix with rows and columns swapped, input 1 going to entry 8, and drops
        // three low bits from each entry. Both IDCT forms expect exactly this layout and scale.
        for (u32 i = 0; i < 64; ++i)
            mdec.scale_table[8 * (i % 8) + i / 8] = static_cast<i16>(mdec.input_halfwords[i] >> 3);
    } else if (cmd == MDEC_CMD_DECODE) {
        execute_decode();
    }
    // Must follow the handlers, since execute_decode takes the length of its data from
    // input_count. Clearing busy makes the next word a command again.
    mdec.expected_halfwords = mdec.input_count = 0;
    mdec.busy = mdec.input_full = 0;
}

void begin_command(u32 word)
{
    mdec.command = word;
    mdec.current_block = 4;
    mdec.busy = 1;
    mdec.input_full = 0;
    // The output format is taken from every command word, table uploads included, and shows in the
    // status word. Pixels already waiting are not affected, as they were converted when decoded.
    mdec.output_bit15 = (word & MDEC_CMD_BIT15) ? 1 : 0;
    mdec.output_signed = (word & MDEC_CMD_SIGNED) ? 1 : 0;
    mdec.output_depth = static_cast<u8>((word >> MDEC_CMD_DEPTH_SHIFT) & 3);
    mdec.input_count = 0;
    // Counts are in halfwords: a decode of 3 words expects 6, and a quantisation upload expects 32
    // or 64.
    switch (word >> MDEC_CMD_SHIFT) {
    case MDEC_CMD_DECODE: mdec.expected_halfwords = 2 * (word & MDEC_CMD_WORDS_MASK); break;
    case MDEC_CMD_SET_QUANT: mdec.expected_halfwords = (word & MDEC_CMD_QUANT_COLOR) ? 64 : 32; break;
    case MDEC_CMD_SET_SCALE: mdec.expected_halfwords = 64; break;
    default: mdec.expected_halfwords = 0; break;
    }
    // A command without parameters, such as a decode of zero words or an unknown code, is over at
    // once and never reaches execute_command. When the buffer does fit, it holds the full count,
    // and append_parameters depends on that because it writes without a capacity check.
    if (mdec.expected_halfwords == 0 ||
        !grow(mdec.input_halfwords, mdec.input_capacity, mdec.expected_halfwords, kInputStartHalfwords)) {
        mdec.expected_halfwords = mdec.input_count = 0;
        mdec.busy = 0;
    }
}

inline void append_parameters(u32 word)
{
    // Low half first. The high half is ignored when the count is already met, which can happen
    // after a snapshot with an odd count is loaded; taking it would carry input_count past the
    // expected value and the equality test below would never fire.
    mdec.input_halfwords[mdec.input_count++] = static_cast<i16>(word & 0xFFFF);
    if (mdec.input_count < mdec.expected_halfwords)
        mdec.input_halfwords[mdec.input_count++] = static_cast<i16>(word >> 16);
    if (mdec.input_count == mdec.expected_halfwords)
        execute_command();
}

void write_data(u32 word)
{
    // There is no marker that tells a command from a parameter; the meaning of a word depends on
    // this state alone.
    if (mdec.busy && mdec.input_count < mdec.expected_halfwords)
        append_parameters(word);
    else
        begin_command(word);
}

u32 status_word()
{
    const bool waiting = output_waiting();
    const bool collecting = mdec.busy && mdec.input_count < mdec.expected_halfwords;
    u32 s = 0;
    if (!waiting)
        s |= MDEC_STAT_OUT_EMPTY;
    // Input also reads as full while output is waiting, the same rule by which the DMA side
    // refuses words.
    if (waiting || (mdec.busy && mdec.input_count >= mdec.expected_halfwords))
        s |= MDEC_STAT_IN_FULL;
    if (mdec.busy)
        s |= MDEC_STAT_BUSY;
    // The enable bits gate just the two request flags. Data is requested while the output is empty
    // and the decoder is idle or still collecting.
    if (mdec.enable_dma_in && !waiting && (!mdec.busy || mdec.input_count < mdec.expected_halfwords))
        s |= MDEC_STAT_DATA_IN_REQ;
    if (mdec.enable_dma_out && waiting)
        s |= MDEC_STAT_DATA_OUT_REQ;
    s |= u32{mdec.output_depth} << MDEC_STAT_DEPTH_SHIFT;
    if (mdec.output_signed)
        s |= MDEC_STAT_SIGNED;
    if (mdec.output_bit15)
        s |= MDEC_STAT_BIT15;
    s |= u32{mdec.current_block & 7u} << MDEC_STAT_BLOCK_SHIFT;
    // Words still missing, less one, with halfwords rounded up to words. With 64 expected and 2
    // received that is (62 + 1) >> 1 = 31, reported as 30. When nothing is missing the field is
    // all ones, which is -1 in its width.
    if (collecting)
        s |= (((mdec.expected_halfwords - mdec.input_count + 1) >> 1) - 1) & MDEC_STAT_REMAINING_MASK;
    else
        s |= MDEC_STAT_REMAINING_MASK;
    mdec.last_status = s;
    return s;
}

// Clears registers, counters and pending data but keeps the three tables and both allocations. The
// buffer pointers have to be carried over the memset, otherwise the memory would leak.
void reset()
{
    MdecState kept = mdec;
    std::memset(&mdec, 0, sizeof mdec);
    mdec.input_halfwords = kept.input_halfwords;
    mdec.input_capacity = kept.input_capacity;
    mdec.output_bytes = kept.output_bytes;
    mdec.output_capacity = kept.output_capacity;
    std::memcpy(mdec.quant_luma, kept.quant_luma, sizeof mdec.quant_luma);
    std::memcpy(mdec.quant_chroma, kept.quant_chroma, sizeof mdec.quant_chroma);
    std::memcpy(mdec.scale_table, kept.scale_table, sizeof mdec.scale_table);
    mdec.output_depth = MDEC_DEPTH_15BIT;
    mdec.current_block = 4;
}

// ---- Start-up cross-check ----

struct Lcg {
    // A fixed seed gives the same sequence on each start, so a mismatch can be repeated.
    u32 s;
    u32 next() { return s = s * 1664525u + 1013904223u; }
};

// Uses whatever mdec.scale_table holds, so a non-zero pattern must be in place before the call;
// with a zero table every kernel would produce zeros and agree.
bool idct_agrees(const MdecKernels& vector)
{
    Lcg lcg{0xC0FFEE};
    alignas(16) i16 coeff[64];
    alignas(16) i8 a[64], b[64];
    for (u32 n = 0; n < 512; ++n) {
        for (u32 i = 0; i < 64; ++i) {
            const u32 s = lcg.next();
            // The first eight rounds set just the DC term, 0 to 700 in steps of 100, which takes
            // the short path of the reference form. The others draw coefficients from the full
            // 16-bit range.
            coeff[i] = n < 8 ? (i == 0 ? static_cast<i16>(100 * n) : i16{0}) : static_cast<i16>(static_cast<i32>(s >> 16) - 32768);
        }
        vector.idct(coeff, mdec.scale_table, a);
        mdec_idct_block_reference(coeff, mdec.scale_table, b);
        if (std::memcmp(a, b, sizeof a) != 0)
            return false;
    }
    return true;
}

bool colour_agrees(const MdecKernels& vector)
{
    Lcg lcg{0xBADC0DEE};
    for (u32 row = 0; row < 256 + 64; ++row) {
        // The first 256 rows check unsigned output, the last 64 signed output. Samples run from
        // -128 to 126.
        const bool sign = row >= 256;
        i8 y[8], cb[4], cr[4];
        for (u32 i = 0; i < 8; ++i)
            y[i] = static_cast<i8>(static_cast<i32>(lcg.next() % 255) - 128);
        for (u32 p = 0; p < 4; ++p) {
            cb[p] = static_cast<i8>(static_cast<i32>(lcg.next() % 255) - 128);
            cr[p] = static_cast<i8>(static_cast<i32>(lcg.next() % 255) - 128);
        }
        u8 a[24], b[24];
        vector.row24(y, cb, cr, sign, a);
        mdec_encode_row24_reference(y, cb, cr, sign, b);
        if (std::memcmp(a, b, sizeof a) != 0)
            return false;
    }
    return true;
}

// ---- Snapshot helpers ----

} // namespace

// ---- Kernels ----

void mdec_idct_block_reference(const i16* c, const i16* s, i8* samples)
{
    // With just the DC term set, the first pass leaves t non-zero in column 0 alone, so the second
    // can stop after one product. The shortcut saves time and leaves the result the same, which is
    // why the vector form can do without it.
    bool dc_only = true;
    for (u32 i = 1; i < 64 && dc_only; ++i)
        dc_only = c[i] == 0;
    i16 t[64];
    for (u32 k = 0; k < 8; ++k) {
        for (u32 j = 0; j < 8; ++j) {
            // Summed as unsigned because an overflow then wraps by definition, as the vector
            // additions do.
            u32 sum = 0;
            for (u32 m = 0; m < 8; ++m)
                sum += static_cast<u32>(i32{c[8 * k + m]} * s[8 * j + m]);
            // Adding 0x4000 before the shift rounds to nearest. The result is stored transposed,
            // so the second pass can again multiply along rows.
            t[8 * j + k] = static_cast<i16>(static_cast<u16>(static_cast<i32>(sum + 0x4000) >> 15));
        }
    }
    for (u32 k = 0; k < 8; ++k) {
        for (u32 j = 0; j < 8; ++j) {
            u32 sum = 0;
            for (u32 m = 0; m < (dc_only ? 1u : 8u); ++m)
                sum += static_cast<u32>(i32{t[8 * k + m]} * s[8 * j + m]);
            samples[8 * k + j] = static_cast<i8>(clamp_sample(static_cast<i32>(sum + 0x4000) >> 15));
        }
    }
}

namespace {

// Four dot products of one 8-element row a with rows b0..b3, each wrapping in 32 bits.
inline __m128i dot4(__m128i a, const __m128i* b)
{
    // Each madd leaves four partial sums for one row. The unpacks line up the partial sums of
    // different rows so that plain additions finish them, with the result for b0 in the lowest
    // lane. The aligned loads require b to lie on a 16-byte boundary.
    const __m128i p0 = _mm_madd_epi16(a, _mm_load_si128(b));
    const __m128i p1 = _mm_madd_epi16(a, _mm_load_si128(b + 1));
    const __m128i p2 = _mm_madd_epi16(a, _mm_load_si128(b + 2));
    const __m128i p3 = _mm_madd_epi16(a, _mm_load_si128(b + 3));
    const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(p0, p1), _mm_unpackhi_epi32(p0, p1));
    const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(p2, p3), _mm_unpackhi_epi32(p2, p3));
    return _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
}

} // namespace

void mdec_idct_block_sse2(const i16* c, const i16* s, i8* samples)
{
    // dot4 loads the table with aligned reads and the caller's pointer carries no such promise,
    // hence the copy.
    alignas(16) i16 scale[64];
    std::memcpy(scale, s, sizeof scale);
    const __m128i* srows = reinterpret_cast<const __m128i*>(scale);
    const __m128i round = _mm_set1_epi32(0x4000);

    // First pass, one row of coefficients at a time; the result is stored transposed.
    alignas(16) i16 t[64];
    for (u32 k = 0; k < 8; ++k) {
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8 * k));
        // A zero row gives zero for each sum even after rounding (0x4000 >> 15 is 0), so it can be
        // skipped without changing the result.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(row, _mm_setzero_si128())) == 0xFFFF) {
            for (u32 j = 0; j < 8; ++j)
                t[8 * j + k] = 0;
            continue;
        }
        __m128i lo = _mm_srai_epi32(_mm_add_epi32(dot4(row, srows), round), 15);
        __m128i hi = _mm_srai_epi32(_mm_add_epi32(dot4(row, srows + 4), round), 15);
        // Keep the low 16 bits of each sum, as a plain store of the sum would.
        lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
        hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
        alignas(16) i16 col[8];
        // The pack saturates, so the sums had to be cut to 16 bits first: 40000 must be stored as
        // -25536, as in the reference form, and not as 32767.
        _mm_store_si128(reinterpret_cast<__m128i*>(col), _mm_packs_epi32(lo, hi));
        for (u32 j = 0; j < 8; ++j)
            t[8 * j + k] = col[j];
    }

    // Second pass; bits 8-0 of each sum are the signed sample, clamped by the byte pack.
    const __m128i* trows = reinterpret_cast<const __m128i*>(t);
    // Two rows per turn, because the final byte pack takes sixteen values and yields samples 8k to
    // 8k + 15.
    for (u32 k = 0; k < 8; k += 2) {
        __m128i out[2];
        for (u32 r = 0; r < 2; ++r) {
            const __m128i row = _mm_load_si128(trows + k + r);
            __m128i lo = _mm_srai_epi32(_mm_add_epi32(dot4(row, srows), round), 15);
            __m128i hi = _mm_srai_epi32(_mm_add_epi32(dot4(row, srows + 4), round), 15);
            lo = _mm_srai_epi32(_mm_slli_epi32(lo, 23), 23);
            hi = _mm_srai_epi32(_mm_slli_epi32(hi, 23), 23);
            out[r] = _mm_packs_epi32(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + 8 * k), _mm_packs_epi16(out[0], out[1]));
    }
}

// Defines the byte order, red first, and the exact values the vector form has to match. Unsigned
// output adds 128, so -128 becomes 0.
void mdec_encode_row24_reference(const i8* y, const i8* cb, const i8* cr, bool output_signed, u8* out)
{
    for (u32 i = 0; i < 8; ++i) {
        const Rgb c = ycc_to_rgb(y[i], cb[i / 2], cr[i / 2]);
        const i32 comp[3] = {c.r, c.g, c.b};
        for (u32 k = 0; k < 3; ++k)
            out[3 * i + k] = output_signed ? static_cast<u8>(comp[k]) : static_cast<u8>(comp[k] + 128);
    }
}

void mdec_encode_row24_sse2(const i8* y, const i8* cb, const i8* cr, bool output_signed, u8* out)
{
    // Widen the bytes to 16-bit lanes with their sign; each chroma sample serves two pixels.
    const __m128i zero = _mm_setzero_si128();
    // Unpacking puts the byte in the upper half of its lane; the arithmetic shift brings it down
    // and copies its sign.
    const __m128i vy = _mm_srai_epi16(_mm_unpacklo_epi8(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y))), 8);
    auto widen_pairs = [&](const i8* p) {
        i32 four;
        // Exactly four bytes are read. The chroma pointer can be at index 60 of a 64-byte block,
        // where an eight-byte load would run past the end.
        std::memcpy(&four, p, 4);
        const __m128i b = _mm_cvtsi32_si128(four);
        const __m128i doubled = _mm_unpacklo_epi8(b, b);  // b0 b0 b1 b1 b2 b2 b3 b3
        return _mm_srai_epi16(_mm_unpacklo_epi8(zero, doubled), 8);
    };
    const __m128i vcb = widen_pairs(cb), vcr = widen_pairs(cr);
    const __m128i bias = _mm_set1_epi16(128);

    // (cr * 359 + 128) >> 8 = cr + ((cr * 103 + 128) >> 8), which stays within 16 bits;
    // likewise (cb * 454 + 128) >> 8 = 2 cb + ((cb * -58 + 128) >> 8).
    const __m128i r_off = _mm_add_epi16(vcr, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(vcr, _mm_set1_epi16(103)), bias), 8));
    // The green terms are multiples of 8 whose sum can pass 16 bits; divided by 8 first
    // they cannot: (a + b + 128) >> 8 = (a / 8 + b / 8 + 16) >> 5.
    const __m128i g_cb = _mm_srai_epi16(_mm_and_si128(_mm_mullo_epi16(vcb, _mm_set1_epi16(-88)), _mm_set1_epi16(~31)), 3);
    const __m128i g_cr = _mm_srai_epi16(_mm_and_si128(_mm_mullo_epi16(vcr, _mm_set1_epi16(-183)), _mm_set1_epi16(~7)), 3);
    // With cb and cr both -128 the undivided products add up to 11264 + 23424 = 34688, too much
    // for a signed lane. Divided by 8 they give (1408 + 2928 + 16) >> 5 = 136, equal to (34688 +
    // 128) >> 8.
    const __m128i g_off = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(g_cb, g_cr), _mm_set1_epi16(16)), 5);
    // For cb = 100 this is 200 + ((-5800 + 128) >> 8) = 200 - 23 = 177, the same as (45400 + 128)
    // >> 8.
    const __m128i b_off = _mm_add_epi16(_mm_add_epi16(vcb, vcb),
                                        _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(vcb, _mm_set1_epi16(-58)), bias), 8));

    // Signed 9-bit, then clamped to a signed byte by the saturating pack.
    auto component = [&](__m128i off) { return _mm_srai_epi16(_mm_slli_epi16(_mm_add_epi16(vy, off), 7), 7); };
    __m128i rg = _mm_packs_epi16(component(r_off), component(g_off));
    __m128i bb = _mm_packs_epi16(component(b_off), component(b_off));
    if (!output_signed) {
        // On a signed byte, flipping the top bit equals adding 128: -128 becomes 0 and 127 becomes
        // 255.
        const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
        rg = _mm_xor_si128(rg, flip);
        bb = _mm_xor_si128(bb, flip);
    }
    alignas(16) u8 rgv[16], bv[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rgv), rg);
    _mm_store_si128(reinterpret_cast<__m128i*>(bv), bb);
    // Red sits in the low half of the first pack and green in the high half. Blue was packed with
    // itself, so just its first eight bytes are used.
    for (u32 i = 0; i < 8; ++i) {
        out[3 * i] = rgv[i];
        out[3 * i + 1] = rgv[8 + i];
        out[3 * i + 2] = bv[i];
    }
}

const MdecKernels& mdec_active_kernels()
{
    return s_kernels;
}

bool mdec_using_reference_path()
{
    return s_reference_path;
}

void mdec_test_set_vector_kernels(const MdecKernels* kernels)
{
    // Does not touch s_kernels; the choice takes effect at the next mdec_init or
    // mdec_test_force_reference_path. A null pointer restores the built-in pair.
    s_vector_under_test = kernels ? *kernels : kVectorKernels;
}

void mdec_test_force_reference_path(bool on)
{
    s_force_reference = on;
    s_kernels = (on || s_reference_path) ? kReferenceKernels : s_vector_under_test;
}

// ---- Bus and DMA ----

void mdec_write(u32 address, u32 value)
{
    // Offset 0 within each eight bytes is the data port; other offsets reach the control register
    // on a write and the status on a read.
    if ((address & 7) == 0) {
        write_data(value);
        return;
    }
    // The reset zeroes both DMA enables, so it has to run before they are set from the same word.
    if (value & MDEC_CTRL_RESET)
        reset();
    mdec.enable_dma_in = (value & MDEC_CTRL_DMA_IN) ? 1 : 0;
    mdec.enable_dma_out = (value & MDEC_CTRL_DMA_OUT) ? 1 : 0;
}

u32 mdec_read(u32 address)
{
    // Reading the data port consumes output, exactly as a DMA read does.
    if ((address & 7) == 0)
        return mdec_dma_read_word();
    return status_word();
}

void mdec_dma_write_word(u32 word)
{
    write_data(word);
}

// Returns how many words were taken, which may be fewer than n. It stops as soon as a decode has
// produced output, and the caller has to offer the rest again once that is drained.
u32 mdec_dma_write_words(const u32* src, u32 n)
{
    u32 i = 0;
    while (i < n) {
        if (output_waiting())
            break;
        if (!mdec.busy) {
            begin_command(src[i++]);
            continue;
        }
        const u32 missing = mdec.expected_halfwords - mdec.input_count;
        if (mdec.input_count >= mdec.expected_halfwords)
            break;
        // Rounded up to whole words, 64 missing halfwords being 32 words. The batch never reaches
        // past the current command, so the word that completes it is the last one appended and the
        // loop then looks at the output again.
        const u32 take = std::min(n - i, (missing + 1) / 2);
        for (u32 w = 0; w < take; ++w)
            append_parameters(src[i + w]);
        i += take;
    }
    return i;
}

u32 mdec_dma_read_word()
{
    ++mdec.dma_out_words;
    // Decoded units are 64, 512 or 768 bytes long, so a tail shorter than four bytes can come just
    // from a loaded snapshot. Its missing high bytes read as zero.
    const u32 left = mdec.output_size - std::min(mdec.output_pos, mdec.output_size);
    if (left == 0) {
        ++mdec.dma_read_underflows;
        mdec.output_size = mdec.output_pos = 0;
        return 0;
    }
    const u32 n = std::min<u32>(left, 4);
    u32 word = 0;
    std::memcpy(&word, mdec.output_bytes + mdec.output_pos, n);
    mdec.output_pos += n;
    // Going back to zero at the end is what makes the decoder report empty output and accept input
    // again.
    if (mdec.output_pos >= mdec.output_size)
        mdec.output_size = mdec.output_pos = 0;
    return word;
}

u32 mdec_dma_read_words(u32* dst, u32 n)
{
    u32 copied = 0;
    // Stops when the output runs out, so unlike the single-word read it never counts an underflow.
    while (copied < n && output_waiting()) {
        dst[copied++] = mdec_dma_read_word();
    }
    return copied;
}

// Mirrors the stop conditions of mdec_dma_write_words: when this is true, at least one word will
// be taken.
bool mdec_dma_write_ready()
{
    if (output_waiting())
        return false;
    if (!mdec.busy)
        return true;
    return mdec.input_count < mdec.expected_halfwords;
}

bool mdec_dma_read_ready()
{
    return output_waiting();
}

void mdec_debug_dma_in_start(u32) {}
void mdec_debug_dma_in_end(u32, u32 words)
{
    mdec.dma_in_words += words;
}
void mdec_debug_dma_out_start(u32) {}
void mdec_debug_dma_out_end(u32, u32) {}

// ---- Start-up and queries ----

void mdec_init()
{
    // The buffers are freed before the memset wipes their pointers, which makes a repeated call
    // possible. After it the capacities are zero and the first use allocates afresh.
    std::free(mdec.input_halfwords);
    std::free(mdec.output_bytes);
    std::memset(&mdec, 0, sizeof mdec);
    mdec.output_depth = MDEC_DEPTH_15BIT;
    mdec.current_block = 4;
    std::memset(mdec.quant_luma, 1, sizeof mdec.quant_luma);
    std::memset(mdec.quant_chroma, 1, sizeof mdec.quant_chroma);
    mdec_last_color_decode_cycle = kNeverDecoded;
    // A test pattern the cross-check runs the IDCT with.
    for (u32 i = 0; i < 64; ++i)
        mdec.scale_table[i] = static_cast<i16>((static_cast<i32>(i % 9) - 4) * 256);

    const bool idct_ok = idct_agrees(s_vector_under_test);
    // The pattern must not outlive the check. Until a program uploads its own table, a decode
    // yields zero samples.
    std::memset(mdec.scale_table, 0, sizeof mdec.scale_table);
    const bool colour_ok = colour_agrees(s_vector_under_test);
    // One failing kernel retires both, since they are switched as a pair.
    s_reference_path = !(idct_ok && colour_ok);
    if (s_reference_path) {
        // The decoder stays correct on the plain forms; only speed is lost.
        psx_log_error("MDEC: the vector %s differs from its reference form on this host; decoding with the "
                      "reference path",
                      idct_ok ? "colour conversion" : "IDCT");
    }
    s_kernels = (s_reference_path || s_force_reference) ? kReferenceKernels : s_vector_under_test;
    mdec.output_signed = 0;
    mdec.output_depth = MDEC_DEPTH_15BIT;
}

u32 mdec_get_decode_count()
{
    return g_mdec_decode_count;
}

bool mdec_recently_active(u32 frames)
{
    const u64 t = now();
    // False both when no colour decode has happened and when the clock now stands before the
    // recorded time; the subtraction below would wrap otherwise.
    if (t < mdec_last_color_decode_cycle)
        return false;
    // Half a frame of slack is added, so 2 frames accept an age of up to 2.5.
    return t - mdec_last_color_decode_cycle <= u64{frames} * MDEC_FRAME_CYCLES + MDEC_FRAME_CYCLES / 2;
}

i64 mdec_color_age_cycles()
{
    const u64 t = now();
    if (mdec_last_color_decode_cycle == kNeverDecoded || mdec_last_color_decode_cycle > t)
        return -1;
    return static_cast<i64>(t - mdec_last_color_decode_cycle);
}

const MdecState& mdec_state()
{
    // A live view, not a copy; later writes and reads change what it shows.
    return mdec;
}

// ---- Snapshot ----

bool mdec_snapshot_section(SnapshotCodec& io)
{
    // The copy shares the two buffers with the decoder; they are filled only once the header
    // has been accepted, when nothing can fail any more.
    MdecState s = mdec;
    u32 version = kMdecSnapshotVersion;
    // Saving and loading run through the same calls, so their order is the layout of the section.
    // It also matters for the limits: decode_input_end, busy, input_count and output_size are
    // bounded by fields that come earlier.
    io.field(version, "version", kMdecSnapshotVersion, kMdecSnapshotVersion);
    io.field(s.command);
    io.field(s.expected_halfwords, "expected_halfwords", 0, kMaxExpectedHalfwords);
    io.field(s.last_status);
    io.field(s.decode_macroblocks);
    io.field(s.decode_blocks);
    io.field(s.decode_stop_reason, "decode_stop_reason", MDEC_STOP_NONE, MDEC_STOP_AFTER_CR + 4);
    io.field(s.decode_input_pos, "decode_input_pos", 0, kMaxSnapshotInput);
    io.field(s.decode_input_end, "decode_input_end", s.decode_input_pos, kMaxSnapshotInput);
    io.field(s.dma_in_words);
    io.field(s.dma_out_words);
    io.field(s.dma_read_underflows);
    io.field(s.output_pos, "output_pos", 0, kMaxSnapshotOutput);
    io.reserved(8);
    io.field(s.output_bit15, "output_bit15", 0, 1);
    io.field(s.output_signed, "output_signed", 0, 1);
    io.field(s.output_depth, "output_depth", MDEC_DEPTH_4BIT, MDEC_DEPTH_15BIT);
    // Nothing in the decoder sets another value than 4 here, nor anything but 0 in input_full, so
    // other values are refused.
    io.field(s.current_block, "current_block", 4, 4);
    // A collecting command always misses at least one halfword: it runs the moment the last
    // one arrives; anything else would leave channel 0 waiting for ever.
    io.field(s.busy, "busy", 0, s.expected_halfwords > 0 ? 1 : 0);
    io.field(s.input_full, "input_full", 0, 0);
    io.field(s.enable_dma_in, "enable_dma_in", 0, 1);
    io.field(s.enable_dma_out, "enable_dma_out", 0, 1);
    io.field(s.quant_luma);
    io.field(s.quant_chroma);
    io.field(s.scale_table);
    io.field(s.input_count, "input_count", 0, s.busy ? s.expected_halfwords - 1 : kMaxSnapshotInput);
    io.field(s.output_size, "output_size", s.output_pos, kMaxSnapshotOutput);
    const u64 t = now();
    // Kept as an age and not as a clock value, so that loading can place it relative to the clock
    // of that moment.
    u64 age = mdec_last_color_decode_cycle > t ? 1000 : t - mdec_last_color_decode_cycle;
    io.field(age);

    const u32 n = s.input_count, l = s.output_size;
    if (io.is_loading()) {
        // The section comes from a file: everything that sizes a buffer is checked before
        // anything changes, the buffers' bytes are there.
        io.check_field(io.remaining() >= 2 * u64{n}, "input_count");
        // Both payloads lie one after the other: two bytes per input halfword, then the output
        // bytes.
        io.check_field(io.remaining() >= 2 * u64{n} + l, "output_size");
        // A command caught while collecting needs room for its full count, not just for what has
        // arrived, because append_parameters does not check the capacity. At least one element is
        // requested so the pointer is not null.
        const u64 input_need = std::max<u64>({n, s.busy ? s.expected_halfwords : 0u, 1u});
        if (!io.ok() || !grow(mdec.input_halfwords, mdec.input_capacity, input_need, kInputStartHalfwords) ||
            !grow(mdec.output_bytes, mdec.output_capacity, std::max<u64>(l, 1), kOutputStartBytes))
            return false;
        // grow may have moved the buffers, so the copy takes the new pointers; the old ones would
        // otherwise be put back when the copy is committed.
        s.input_halfwords = mdec.input_halfwords;
        s.input_capacity = mdec.input_capacity;
        s.output_bytes = mdec.output_bytes;
        s.output_capacity = mdec.output_capacity;
    }
    io.array(s.input_halfwords, n);
    io.bytes(s.output_bytes, l);
    io.ignore_rest();
    if (!io.accept(true))
        return false;
    if (!io.is_loading())
        return true;
    mdec = s;
    const u64 a = std::min<u64>(age, u64{1} << 40);
    // If the age reaches back before cycle 0, the time is set to 0 so the subtraction cannot wrap
    // into the future.
    mdec_last_color_decode_cycle = a >= t ? 0 : t - a;
    return true;
}

size_t mdec_snapshot_bytes()
{
    const u64 size = kMdecSnapshotHeaderBytes + 2 * u64{mdec.input_count} + mdec.output_size;
    // Zero stands for a section too large for 32 bits, and mdec_snapshot_write then writes
    // nothing.
    return size > 0xFFFFFFFFu ? 0 : snapshot_section_bytes(mdec_snapshot_section);
}

void mdec_snapshot_write(u8* out)
{
    const size_t size = mdec_snapshot_bytes();
    if (out && size != 0)
        snapshot_section_write(mdec_snapshot_section, out, size);
}

bool mdec_snapshot_read(const u8* data, size_t size)
{
    return snapshot_section_read(mdec_snapshot_section, data, size);
}

namespace {
// The machine's bus and clock reach the MDEC through its row of the device table, DMA and
// the interrupt controller through its ports: both filled here whenever this module is part
// of the program.
[[maybe_unused]] const bool s_ports_filled = [] {
    // Runs during static initialisation, before mdec_init can have been called, so it hands over
    // nothing but function addresses. Bulk writes have a port, while bulk reads have none here.
    psx_device_register(mdec_device_row<mdec_read, mdec_write>());
    g_device_ports.mdec_dma_write_ready = mdec_dma_write_ready;
    g_device_ports.mdec_dma_write_word = mdec_dma_write_word;
    g_device_ports.mdec_dma_write_words = mdec_dma_write_words;
    g_device_ports.mdec_dma_read_ready = mdec_dma_read_ready;
    g_device_ports.mdec_dma_read_word = mdec_dma_read_word;
    g_device_ports.mdec_debug_dma_in_start = mdec_debug_dma_in_start;
    g_device_ports.mdec_debug_dma_in_end = mdec_debug_dma_in_end;
    g_device_ports.mdec_debug_dma_out_start = mdec_debug_dma_out_start;
    g_device_ports.mdec_debug_dma_out_end = mdec_debug_dma_out_end;
    return true;
}();
} // namespace
