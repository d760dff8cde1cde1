// What the game library's GTE routines compute, worked out in plain integer arithmetic for
// the tests to compare the routines with: 4.12 matrix products and their translation, a
// matrix times a short vector (the saturated and the full results), a matrix times a long
// vector at full precision, the transpose, the matrix stack, row and column scaling, and the
// rotation matrix from three angles with a sine and cosine table laid out as the game's
// (word i: the sine of angle i in its low half, the cosine in its high half; 4096 units a
// turn). Nothing here runs guest code or asks the GTE model.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_records.h"

namespace gametest::gte {

using Rotation = std::array<std::array<i16, 3>, 3>;  // 4.12
using Wide = std::array<std::array<i32, 3>, 3>;      // before the store keeps 16 bits
using Triple = std::array<i32, 3>;

// A value clamped to the signed 16-bit range.
i16 saturate16(i64 value);
// An arithmetic shift right (the sign fills in).
i64 shift_right(i64 value, u32 bits);

// A x B: element (i, j) the sum of a[i][k] b[k][j] shifted right by 12, saturated to s16.
Rotation product(const Rotation& a, const Rotation& b);
Rotation transpose(const Rotation& m);
Rotation identity();

// M v with v the short vector's x, y, z: each row's sum shifted right by 12, as a 32-bit
// word (the MAC results) and saturated to s16 (the IR results).
Triple apply_mac(const Rotation& m, const GteShortVector& v);
std::array<i16, 3> apply_saturated(const Rotation& m, const GteShortVector& v);
// The translation of the composition of two transforms: A (the low 16 bits of B's
// translation words, signed) shifted right by 12, plus A's translation, each wrapping in
// 32 bits.
Triple compose_translation(const GteMatrix& a, const GteMatrix& b);
// M v of a long vector at full precision, shifted right by 12 and taken modulo 2^32. Each
// component passes its part above 15 bits (with the sign of the component) through a
// 16-bit register, so only that part's low 16 bits, as a signed value, take part.
Triple apply_long(const Rotation& m, const GteLongVector& v);

// Row i multiplied by s[i], or column j by s[j]: the low 32 bits of each product, shifted
// right by 12 (what a store then keeps is the low 16 bits).
Wide scale_rows(const Rotation& m, const Triple& s);
Wide scale_columns(const Rotation& m, const Triple& s);
Rotation stored(const Wide& m);

// ---- Rotation from angles ----
// The test's own table in the game's layout: round(4096 sin) and round(4096 cos) of each of
// the 4096 angles of a turn.
std::vector<u32> sin_cos_table();
struct SinCos {
    i32 sine, cosine;
};
// An angle's sine and cosine as the library looks them up: the table entry of the angle's
// magnitude (its low 12 bits), the sine negated for a negative angle.
SinCos look_up(const std::vector<u32>& table, i16 angle);
// Rx(ax) Ry(ay) Rz(az) with the library's rounding: every two-factor product shifted right
// by 12 before it is combined, a three-factor term formed from an already shifted product,
// and each element keeping its low 16 bits.
Rotation rotation_from_angles(const std::array<i16, 3>& angles, const std::vector<u32>& table);
// The three elementary rotations of the same table entries, each 4.12.
Rotation rotation_x(const SinCos& a);
Rotation rotation_y(const SinCos& a);
Rotation rotation_z(const SinCos& a);

// ---- The matrix stack ----
// The registers of one push: control registers 0-7, register 4 as its low 16 bits.
GteRegisterSet pushed(const GteRegisterSet& registers);
// A push: the registers stored in the entry at the offset, the offset up by 32; false
// (nothing changed) when the offset is 640 or more.
bool push(GteMatrixStack& stack, const GteRegisterSet& registers);
// A pop: the offset down by 32 and the entry there, which stays; nothing (and no change)
// when the offset is 0 or below.
std::optional<GteRegisterSet> pop(GteMatrixStack& stack);

} // namespace gametest::gte
