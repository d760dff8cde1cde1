// The MDEC, the console's movie decoder: run-length coded, quantised DCT blocks come in
// through the command/parameter port (usually DMA channel 0), become 8x8 pixel blocks by an
// integer IDCT, are converted from YCbCr to RGB (or left monochrome) and wait as bytes that
// the guest reads back through the data port (usually DMA channel 1).
//
// Decoding is immediate: a command runs completely in the call that delivers its last
// parameter halfword. Pacing comes from the DMA channels: while output waits, channel 0 is
// held.
//
// Guest thread only.
#pragma once

#include <cstddef>

#include "runtime/platform/psx_types.h"

// The whole device state, one record.
struct MdecState {
    u32 command;
    u32 expected_halfwords;
    u32 input_count;
    i16* input_halfwords;   // owned, never shrunk
    u32 input_capacity;
    u8* output_bytes;       // owned, never shrunk
    u32 output_size;
    u32 output_pos;
    u32 output_capacity;
    u8 quant_luma[64];
    u8 quant_chroma[64];
    i16 scale_table[64];    // the received matrix transposed and divided by 8
    u8 output_bit15;
    u8 output_signed;
    u8 output_depth;        // 0 4-bit, 1 8-bit, 2 24-bit, 3 15-bit
    u8 current_block;       // always 4
    u8 busy;
    u8 input_full;          // always 0
    u8 enable_dma_in;
    u8 enable_dma_out;
    u32 last_status;
    u32 decode_macroblocks;
    u32 decode_blocks;
    u32 decode_stop_reason;
    u32 decode_input_pos;
    u32 decode_input_end;
    u32 dma_in_words;
    u32 dma_out_words;
    u32 dma_read_underflows;
};

// ---- Command word ----
inline constexpr u32 MDEC_CMD_SHIFT = 29;
inline constexpr u32 MDEC_CMD_DECODE = 1;
inline constexpr u32 MDEC_CMD_SET_QUANT = 2;
inline constexpr u32 MDEC_CMD_SET_SCALE = 3;
inline constexpr u32 MDEC_CMD_DEPTH_SHIFT = 27;
inline constexpr u32 MDEC_CMD_SIGNED = 1u << 26;
inline constexpr u32 MDEC_CMD_BIT15 = 1u << 25;
inline constexpr u32 MDEC_CMD_WORDS_MASK = 0xFFFF;
inline constexpr u32 MDEC_CMD_QUANT_COLOR = 1u << 0;

inline constexpr u32 MDEC_DEPTH_4BIT = 0;
inline constexpr u32 MDEC_DEPTH_8BIT = 1;
inline constexpr u32 MDEC_DEPTH_24BIT = 2;
inline constexpr u32 MDEC_DEPTH_15BIT = 3;

// ---- Control word ----
inline constexpr u32 MDEC_CTRL_RESET = 1u << 31;
inline constexpr u32 MDEC_CTRL_DMA_IN = 1u << 30;
inline constexpr u32 MDEC_CTRL_DMA_OUT = 1u << 29;

// ---- Status word ----
inline constexpr u32 MDEC_STAT_OUT_EMPTY = 1u << 31;
inline constexpr u32 MDEC_STAT_IN_FULL = 1u << 30;
inline constexpr u32 MDEC_STAT_BUSY = 1u << 29;
inline constexpr u32 MDEC_STAT_DATA_IN_REQ = 1u << 28;
inline constexpr u32 MDEC_STAT_DATA_OUT_REQ = 1u << 27;
inline constexpr u32 MDEC_STAT_DEPTH_SHIFT = 25;
inline constexpr u32 MDEC_STAT_SIGNED = 1u << 24;
inline constexpr u32 MDEC_STAT_BIT15 = 1u << 23;
inline constexpr u32 MDEC_STAT_BLOCK_SHIFT = 16;
inline constexpr u32 MDEC_STAT_REMAINING_MASK = 0xFFFF;

// decode_stop_reason values.
inline constexpr u32 MDEC_STOP_NONE = 0;
inline constexpr u32 MDEC_STOP_DATA_USED = 1;
inline constexpr u32 MDEC_STOP_AFTER_CR = 3;  // 4 after Cb, 5-7 after Y1-Y3

// Guest cycles of one display frame, as the activity test counts them.
inline constexpr u64 MDEC_FRAME_CYCLES = 338688;

// ---- Bus and DMA ----
void mdec_write(u32 address, u32 value);
u32 mdec_read(u32 address);
void mdec_dma_write_word(u32 word);
u32 mdec_dma_write_words(const u32* src, u32 n);
u32 mdec_dma_read_word();
u32 mdec_dma_read_words(u32* dst, u32 n);
bool mdec_dma_write_ready();
bool mdec_dma_read_ready();
void mdec_debug_dma_in_start(u32 address);
void mdec_debug_dma_in_end(u32 address, u32 words);
void mdec_debug_dma_out_start(u32 address);
void mdec_debug_dma_out_end(u32 address, u32 words);

// ---- Start-up and queries ----
void mdec_init();
u32 mdec_get_decode_count();
bool mdec_recently_active(u32 frames);
i64 mdec_color_age_cycles();
const MdecState& mdec_state();

// ---- Snapshot section 15 ----
class SnapshotCodec;
inline constexpr u32 kMdecSnapshotVersion = 1;
inline constexpr size_t kMdecSnapshotHeaderBytes = 340;
bool mdec_snapshot_section(SnapshotCodec& io);
size_t mdec_snapshot_bytes();
void mdec_snapshot_write(u8* out);
// The whole body is checked before anything is applied: a refused section leaves the
// decoder as it was.
bool mdec_snapshot_read(const u8* data, size_t size);

// ---- Kernels ----
// The IDCT of one block of coefficients C (array order) with the scale table S in stored
// form, giving 64 samples (-128..127, row-major), and the 24-bit conversion of eight pixels
// of a row (Y0-Y7, and four Cb and four Cr samples, one of each per pixel pair) into 24 bytes
// R, G, B. The vector forms
// run the decoder; the reference forms are the plain definition they are checked against.
using MdecIdctFn = void (*)(const i16* coefficients, const i16* scale, i8* samples);
using MdecRow24Fn = void (*)(const i8* y, const i8* cb, const i8* cr, bool output_signed, u8* out);
struct MdecKernels {
    MdecIdctFn idct;
    MdecRow24Fn row24;
};
void mdec_idct_block_reference(const i16* coefficients, const i16* scale, i8* samples);
void mdec_idct_block_sse2(const i16* coefficients, const i16* scale, i8* samples);
void mdec_encode_row24_reference(const i8* y, const i8* cb, const i8* cr, bool output_signed, u8* out);
void mdec_encode_row24_sse2(const i8* y, const i8* cb, const i8* cr, bool output_signed, u8* out);
// The kernels the decoder uses: the vector forms, or the reference forms when the start-up
// cross-check found them different.
const MdecKernels& mdec_active_kernels();
bool mdec_using_reference_path();
// Tests: the vector kernels mdec_init checks (null restores the built-in ones), and the
// reference path forced on for a decode to compare with.
void mdec_test_set_vector_kernels(const MdecKernels* kernels);
void mdec_test_force_reference_path(bool on);
