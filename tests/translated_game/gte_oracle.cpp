/*
 * Computes fixed-point 3x3 matrix results in plain integer arithmetic: products, vector
 * transforms, scaling, rotations from angles, and a bounded matrix stack. The functions differ
 * mainly in how they narrow a result: some clamp to 16 bits, some wrap at 32, some just drop the
 * high bits. A table from sin_cos_table goes into look_up, whose sine and cosine feed the rotation
 * builders. The scaling functions return wide elements, which stored cuts to 16 bits. Only push
 * and pop change state, and it belongs to the caller.
 */
#include "tests/translated_game/gte_oracle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "translated_game/gte_addresses.h"

namespace gametest::gte {

namespace {

// Fraction bits in a matrix element, so 4096 stands for 1.0 and a product of two such values needs
// one shift by 12.
constexpr u32 kFraction = 12;

// The low 32 bits of a product, as the CPU's multiplier leaves them in LO.
i32 low_product(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b));
}

// The negation of a 32-bit word, as the CPU's subtraction from zero gives it.
i32 negated(i32 v)
{
    // Going through unsigned keeps the most negative word defined: it negates to itself.
    return static_cast<i32>(0u - static_cast<u32>(v));
}

i32 wrap32(i64 v)
{
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(v)));
}

i16 low16(i32 v)
{
    return static_cast<i16>(static_cast<u16>(static_cast<u32>(v)));
}

std::array<i64, 3> components(const GteShortVector& v)
{
    return {v.x, v.y, v.z};
}

i64 row_dot(const Rotation& m, u32 row, const std::array<i64, 3>& v)
{
    return m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
}

u32 entry_of(i32 offset)
{
    // A misaligned offset aborts instead of rounding down to a neighbouring entry.
    if (offset < 0 || offset % static_cast<i32>(game::kGteMatrixBytes) != 0 ||
        offset > static_cast<i32>(game::kGteMatrixStackLimit)) {
        std::fprintf(stderr, "gte oracle: a stack offset of %d names no entry\n", offset);
        std::abort();
    }
    return static_cast<u32>(offset) / game::kGteMatrixBytes;
}

} // namespace

i16 saturate16(i64 value)
{
    return static_cast<i16>(value < -0x8000 ? -0x8000 : value > 0x7FFF ? 0x7FFF : value);
}

i64 shift_right(i64 value, u32 bits)
{
    // Rounds toward minus infinity, unlike a division: -1 shifted by 12 stays -1, where -1 / 4096
    // is 0.
    return value >> bits;
}

Rotation product(const Rotation& a, const Rotation& b)
{
    Rotation out{};
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j) {
            // Three full-size 16-bit products can exceed 31 bits, so the sum is held in 64 and
            // clamped only after the shift.
            i64 sum = 0;
            for (u32 k = 0; k < 3; ++k)
                sum += i64{a[i][k]} * b[k][j];
            out[i][j] = saturate16(shift_right(sum, kFraction));
        }
    return out;
}

Rotation transpose(const Rotation& m)
{
    Rotation out{};
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            out[i][j] = m[j][i];
    return out;
}

Rotation identity()
{
    Rotation out{};
    for (u32 i = 0; i < 3; ++i)
        out[i][i] = static_cast<i16>(game::kGteOne);
    return out;
}

Triple apply_mac(const Rotation& m, const GteShortVector& v)
{
    Triple out{};
    for (u32 i = 0; i < 3; ++i)
        out[i] = wrap32(shift_right(row_dot(m, i, components(v)), kFraction));
    return out;
}

std::array<i16, 3> apply_saturated(const Rotation& m, const GteShortVector& v)
{
    std::array<i16, 3> out{};
    // With 16-bit inputs the shifted sum stays within about 786432 either way, so the 32-bit wrap
    // in apply_mac loses nothing before the clamp.
    const Triple mac = apply_mac(m, v);
    for (u32 i = 0; i < 3; ++i)
        out[i] = saturate16(mac[i]);
    return out;
}

Triple compose_translation(const GteMatrix& a, const GteMatrix& b)
{
    // Only the low 16 bits of b's translation take part, read as signed: 40000 enters as -25536.
    // The translation of a is added at full width, and that sum wraps.
    const std::array<i64, 3> bt = {low16(b.t[0]), low16(b.t[1]), low16(b.t[2])};
    Triple out{};
    for (u32 i = 0; i < 3; ++i)
        out[i] = wrap32(i64{wrap32(shift_right(row_dot(a.m, i, bt), kFraction))} + a.t[i]);
    return out;
}

Triple apply_long(const Rotation& m, const GteLongVector& v)
{
    std::array<i64, 3> taken{};
    const i32 in[3] = {v.x, v.y, v.z};
    for (u32 i = 0; i < 3; ++i) {
        // The magnitude split at bit 15, both parts with the component's sign.
        const u32 magnitude = in[i] < 0 ? 0u - static_cast<u32>(in[i]) : static_cast<u32>(in[i]);
        const i64 sign = in[i] < 0 ? -1 : 1;
        const i64 high = sign * static_cast<i64>(magnitude >> 15);
        const i64 low = sign * static_cast<i64>(magnitude & 0x7FFF);
        // The high part is cut to 16 signed bits. -40000 splits into -1 and -7232 and comes back
        // whole, but 1073741824 has a high part of 32768, which turns into -32768 and flips the
        // sign.
        taken[i] = i64{low16(wrap32(high))} * 32768 + low;
    }
    Triple out{};
    for (u32 i = 0; i < 3; ++i)
        out[i] = wrap32(shift_right(row_dot(m, i, taken), kFraction));
    return out;
}

namespace {

// Element (i, j) by s[i] (rows) or s[j] (columns).
Wide scaled(const Rotation& m, const Triple& s, bool by_rows)
{
    Wide out{};
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            out[i][j] = low_product(m[i][j], s[by_rows ? i : j]) >> kFraction;
    return out;
}

} // namespace

Wide scale_rows(const Rotation& m, const Triple& s)
{
    return scaled(m, s, true);
}

Wide scale_columns(const Rotation& m, const Triple& s)
{
    return scaled(m, s, false);
}

// Drops the high bits without clamping, unlike product: 32768 is stored as -32768.
Rotation stored(const Wide& m)
{
    Rotation out{};
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
            out[i][j] = low16(m[i][j]);
    return out;
}

// ---- Rotation from angles ----

std::vector<u32> sin_cos_table()
{
    std::vector<u32> table(game::kGteSinCosEntries);
    const double turn = 2.0 * 3.14159265358979323846 / game::kGteSinCosEntries;
    for (u32 i = 0; i < table.size(); ++i) {
        const i32 s = static_cast<i32>(std::lround(4096.0 * std::sin(turn * i)));
        const i32 c = static_cast<i32>(std::lround(4096.0 * std::cos(turn * i)));
        // Sine sits in the low half and cosine in the high half. The mask stops a negative sine's
        // sign bits from overwriting the cosine.
        table[i] = (static_cast<u32>(s) & 0xFFFF) | static_cast<u32>(c) << 16;
    }
    return table;
}

SinCos look_up(const std::vector<u32>& table, i16 angle)
{
    const i32 a = angle;
    // The table is indexed by magnitude, and the sign goes back on the sine alone, since cosine is
    // even. Widening to 32 bits first lets -32768 be negated.
    const u32 index = static_cast<u32>(a < 0 ? -a : a) & game::kGteAngleMask;
    const u32 word = table.at(index);
    const i32 sine = static_cast<i16>(word & 0xFFFF);
    const i32 cosine = static_cast<i16>(word >> 16);
    return SinCos{a < 0 ? -sine : sine, cosine};
}

// Builds the X times Y times Z rotation directly, to within rounding. Each intermediate product is
// shifted on its own, so chaining product over the three single-axis matrices can differ in the
// last bits.
Rotation rotation_from_angles(const std::array<i16, 3>& angles, const std::vector<u32>& table)
{
    const SinCos x = look_up(table, angles[0]), y = look_up(table, angles[1]), z = look_up(table, angles[2]);
    auto mul = [](i32 a, i32 b) { return low_product(a, b) >> kFraction; };
    const i32 ny = negated(y.sine);
    Rotation m{};
    m[0][2] = low16(y.sine);
    // The negation comes before the shift, and the order shows: a raw product of 1 gives -1 this
    // way, but 0 if shifted first.
    m[1][2] = low16(negated(low_product(y.cosine, x.sine)) >> kFraction);
    m[2][2] = low16(mul(y.cosine, x.cosine));
    m[0][0] = low16(mul(z.cosine, y.cosine));
    m[0][1] = low16(negated(low_product(z.sine, y.cosine)) >> kFraction);
    const i32 p = mul(z.cosine, ny);
    m[1][0] = low16(mul(z.sine, x.cosine) - mul(p, x.sine));
    m[2][0] = low16(mul(p, x.cosine) + mul(z.sine, x.sine));
    const i32 q = mul(z.sine, ny);
    m[1][1] = low16(mul(q, x.sine) + mul(z.cosine, x.cosine));
    m[2][1] = low16(mul(z.cosine, x.sine) - mul(q, x.cosine));
    return m;
}

Rotation rotation_x(const SinCos& a)
{
    return Rotation{{{4096, 0, 0},
                     {0, static_cast<i16>(a.cosine), static_cast<i16>(-a.sine)},
                     {0, static_cast<i16>(a.sine), static_cast<i16>(a.cosine)}}};
}

Rotation rotation_y(const SinCos& a)
{
    return Rotation{{{static_cast<i16>(a.cosine), 0, static_cast<i16>(a.sine)},
                     {0, 4096, 0},
                     {static_cast<i16>(-a.sine), 0, static_cast<i16>(a.cosine)}}};
}

Rotation rotation_z(const SinCos& a)
{
    return Rotation{{{static_cast<i16>(a.cosine), static_cast<i16>(-a.sine), 0},
                     {static_cast<i16>(a.sine), static_cast<i16>(a.cosine), 0},
                     {0, 0, 4096}}};
}

// ---- The matrix stack ----

GteRegisterSet pushed(const GteRegisterSet& registers)
{
    GteRegisterSet out = registers;
    // Keeps the low half of word 4, so a sign-extended 0xFFFFFFFF is saved as 0x0000FFFF.
    out[4] &= 0xFFFF;
    return out;
}

bool push(GteMatrixStack& stack, const GteRegisterSet& registers)
{
    // A full stack refuses the push and stays unchanged.
    if (stack.offset >= static_cast<i32>(game::kGteMatrixStackLimit))
        return false;
    stack.entries[entry_of(stack.offset)] = pushed(registers);
    stack.offset += game::kGteMatrixBytes;
    return true;
}

std::optional<GteRegisterSet> pop(GteMatrixStack& stack)
{
    if (stack.offset <= 0)
        return std::nullopt;
    // The offset names the next free entry, so it steps back before the read. The popped entry's
    // contents stay in place until a later push overwrites them.
    stack.offset -= game::kGteMatrixBytes;
    return stack.entries[entry_of(stack.offset)];
}

} // namespace gametest::gte
