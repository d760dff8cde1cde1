// Fixed-width names used throughout the machine: guest words are u32, the guest clock is u64.
#pragma once

#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// Guest memory and the snapshot sections are little-endian, and so is the host: bytes are
// copied as they are. (Asked of the compiler's own macro: <bit> would cost every unit that
// includes this header, the translated routines among them, a noticeable part of its
// compile time.)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the machine needs a little-endian host");
