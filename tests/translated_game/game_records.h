// One fixture builder per kind of guest record the game's routines take or keep: the
// record's fields in, its guest bytes out (little-endian, as a std::string the machine and
// the image take), and for the records a routine writes, the fields read back from bytes.
// The layouts are the game library's (translated_game/*_addresses.h); every later game
// area adds its kinds here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "runtime/core/psx_types.h"

namespace gametest {

// ---- Little-endian pieces ----
std::string le16(u16 value);
std::string le32(u32 value);
u16 read_le16(const std::string& bytes, u32 at);
u32 read_le32(const std::string& bytes, u32 at);

// ---- `gte_matrix` (32 bytes) ----
struct GteMatrix {
    std::array<std::array<i16, 3>, 3> m{};  // 4.12 fixed point
    i16 pad = 0;
    std::array<i32, 3> t{};
    bool operator==(const GteMatrix&) const = default;
};
std::string gte_matrix_bytes(const GteMatrix& matrix);
GteMatrix gte_matrix_from(const std::string& bytes);  // 32 bytes
// The five words of the rotation part as the GTE's rotation registers take them: word i
// holds elements 2i (low half) and 2i+1 (high half), word 4 m[2][2] and the pad.
std::array<u32, 5> gte_matrix_words(const GteMatrix& matrix);

// ---- `gte_vector` ----
struct GteShortVector {
    i16 x = 0, y = 0, z = 0, pad = 0;
    bool operator==(const GteShortVector&) const = default;
};
struct GteLongVector {
    i32 x = 0, y = 0, z = 0;
    bool operator==(const GteLongVector&) const = default;
};
std::string gte_vector_bytes(const GteShortVector& v);  // 8 bytes
std::string gte_vector_bytes(const GteLongVector& v);   // 12 bytes
GteShortVector gte_short_vector_from(const std::string& bytes);
GteLongVector gte_long_vector_from(const std::string& bytes);

// ---- The GTE matrix stack ----
// The GTE's rotation and translation registers (control registers 0-7) as a push saves
// them: register 4 as its low 16 bits, zero-extended.
using GteRegisterSet = std::array<u32, 8>;
// The stack's offset word and its 20 entries (640 bytes), each laid out as a gte_matrix of
// the registers. Entries above the offset keep what they held.
struct GteMatrixStack {
    i32 offset = 0;  // 32 x the number of entries when only the routines change it
    std::array<GteRegisterSet, 20> entries{};
    bool operator==(const GteMatrixStack&) const = default;
};
std::string gte_matrix_stack_bytes(const GteMatrixStack& stack);  // the 640 bytes of entries
GteMatrixStack gte_matrix_stack_from(i32 offset, const std::string& entries);
std::string gte_stack_entry_bytes(const GteRegisterSet& registers);

// ---- The exception-handler patch: 14 words of code ----
using ExceptionPatch = std::array<u32, 14>;
std::string exception_patch_bytes(const ExceptionPatch& words);

// ---- Kernel-call stubs and critical-section wrappers: instruction words ----
// t2 := vector; jr t2; t1 := number; nop.
std::array<u32, 4> kernel_call_stub_words(u32 vector, u32 number);
// a0 := function; syscall; jr ra; nop (1 enters, 2 leaves).
std::array<u32, 4> critical_section_words(u32 function);
std::string words_bytes(const u32* words, size_t count);

// ---- `mdec_rl_buffer` ----
struct RlBuffer {
    u32 command = 0;              // low half: the data length in words
    std::vector<u16> halfwords;   // DC, AC and end-of-block half-words
};
std::string rl_buffer_bytes(const RlBuffer& buffer);
RlBuffer rl_buffer_from(const std::string& bytes, u32 halfwords);

// ---- `movie_frame` ----
struct MovieFrame {
    u16 length_words = 0;   // the decoder command's low half
    u16 command_high = 0;   // its high half
    u16 quant_scale = 0;
    u16 version = 0;
    std::vector<u16> stream;  // 16-bit units, each read from bit 15 down
};
std::string movie_frame_bytes(const MovieFrame& frame);

// ---- `anim_entry` (an animation script is a run of them) ----
struct AnimEntry {
    u16 frame = 0;     // bit 15 the end mark; after an end-marked entry, the loop count
    u8 duration = 0;   // 0 lasts 256 steps
    u8 param = 0;
};
std::string anim_script_bytes(const std::vector<AnimEntry>& entries);

// ---- `spawn_entry` ----
struct SpawnEntry {
    u8 flag = 0, kind = 0, param = 0, routine = 0;  // routine 0xFF ends the list
    i16 x = 0, y = 0;
};
std::string spawn_entry_bytes(const SpawnEntry& entry);
// ---- The sound banks: `bank_header` with its `program_record`s and `tone_record`s ----
struct BankTone {
    u8 priority = 0, mode = 0, volume = 127, pan = 64, center = 60, fine = 0, low = 0, high = 127;
    std::array<u8, 4> aux{};  // +8 to +11
    u8 bend_down = 0, bend_up = 0;
    std::array<u8, 2> gap{};  // +14, +15: no field
    u16 env1 = 0, env2 = 0, aux20 = 0, sample = 1;
    std::array<u8, 8> tail{};  // +24 to +31: no field
    bool operator==(const BankTone&) const = default;
};
std::string tone_record_bytes(const BankTone& tone);  // 32 bytes
BankTone tone_record_from(const std::string& bytes);
struct BankProgram {
    u8 volume = 127, aux2 = 0, aux3 = 0, pan = 64, spare = 0;
    u16 aux6 = 0;
    std::vector<BankTone> tones;  // `tone_count` is their number (at most 16)
};
struct BankHeader {
    u8 mark = 0x70;                     // byte +0
    i32 version = 5;
    u8 master_volume = 127;
    std::vector<BankProgram> programs;  // the rest of the program table empty
    u8 last_sample = 0;                 // +22
    std::vector<u16> sizes;             // the sample-size table's entries (in units), the rest 0
    i32 tone_blocks = -1;               // +18; -1: one block per program with tones
};
// The program limit (128 or 64) and the header's size (its tone area as the blocks at +18).
u32 bank_program_limit(const BankHeader& header);
u32 bank_header_bytes_size(const BankHeader& header);
// The header's bytes: the program records' +8 to +15 hold 0xEE (the open writes what it
// uses of them), a program's tone block its tones in a block of 16 (the rest zero).
std::string bank_header_bytes(const BankHeader& header);
// The byte sizes of the samples (entries 0 to `last_sample`).
std::vector<u32> bank_sample_bytes(const BankHeader& header);

// ---- `spu_block` (the SPU block table's entries) ----
struct SpuBlock {
    u32 word = 0, size = 0;
    bool operator==(const SpuBlock&) const = default;
};
std::string spu_blocks_bytes(const std::vector<SpuBlock>& blocks);
std::vector<SpuBlock> spu_blocks_from(const std::string& bytes);

// ---- `reverb_regs` and `reverb_attr` ----
struct ReverbRegs {
    u32 mask = 0;
    std::array<u16, 32> values{};
    bool operator==(const ReverbRegs&) const = default;
};
std::string reverb_regs_bytes(const ReverbRegs& regs);  // 68 bytes
ReverbRegs reverb_regs_from(const std::string& bytes);
struct ReverbAttr {
    u32 mask = 0;
    u32 type = 0;
    u16 depth_left = 0, depth_right = 0;
    u32 delay = 0, feedback = 0;
};
std::string reverb_attr_bytes(const ReverbAttr& attr);  // 20 bytes

} // namespace gametest
