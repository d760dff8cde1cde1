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

} // namespace gametest
