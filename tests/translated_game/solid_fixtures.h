// What the tests of the hit tests and the solid objects share: records with a position, an
// earlier position, flip bits and their two boxes laid out in RAM, the signed guest values
// read back, and the test's own working of one box axis from the boxes' rules.
#pragma once

#include <string>

#include "tests/translated_game/object_fixtures.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"  // the player fields the hit tests read and write

namespace gametest {

// A box's four signed bytes: half-width, half-height, x and y offsets of its centre.
struct Box {
    i8 w = 0, h = 0, ox = 0, oy = 0;
};

// A record as the box tests read it; its probe box and hitbox go to `boxes` and `boxes` + 8.
struct Body {
    i32 x = 0, y = 0;
    Box probe{}, hit{};
    u8 flip = 0;
    i32 prev_x = 0x7FFFFFFF, prev_y = 0x7FFFFFFF;  // the position itself when left so
};

inline std::string box_bytes(const Box& b)
{
    return std::string{static_cast<char>(b.w), static_cast<char>(b.h), static_cast<char>(b.ox),
                       static_cast<char>(b.oy), 0, 0, 0, 0};
}

inline void put_body(GameMachine& g, u32 record, u32 boxes, const Body& b)
{
    using namespace game;
    put_byte(g, record + kObjInUse, 1);
    g.put_half(record + kObjXPixel, static_cast<u16>(b.x));
    g.put_half(record + kObjYPixel, static_cast<u16>(b.y));
    put_byte(g, record + kObjFlip, b.flip);
    g.put_half(record + kObjPrevX, static_cast<u16>(b.prev_x == 0x7FFFFFFF ? b.x : b.prev_x));
    g.put_half(record + kObjPrevY, static_cast<u16>(b.prev_y == 0x7FFFFFFF ? b.y : b.prev_y));
    g.put_bytes(boxes, box_bytes(b.probe) + box_bytes(b.hit));
    g.put_word(record + kObjProbeBox, boxes);
    g.put_word(record + kObjHitbox, boxes + 8);
}

inline i32 half_at(const GameMachine& g, u32 address)
{
    return static_cast<i16>(g.half(address));
}

// Where the boxes of the two records of a case lie (free RAM above the game's data).
inline constexpr u32 kBoxesS = 0x801E0000;
inline constexpr u32 kBoxesO = 0x801E0010;

// One axis of two boxes by the rules the box tests share: the centres' difference d (O's
// less S's), the half sizes' sum, contact when |d| is at most the sum (touching counts), and
// the push that puts O's edge on S's: sum - d to the far side, -(sum + d) to the near side.
struct AxisContact {
    bool contact;
    i32 push;
    bool behind;  // O's centre lies before S's on the axis
};
inline AxisContact axis_contact(i32 s_centre, i32 s_half, i32 o_centre, i32 o_half)
{
    const i32 sum = s_half + o_half, d = o_centre - s_centre;
    if (d >= 0)
        return {d <= sum, d <= sum ? sum - d : 0, false};
    return {-d <= sum, -d <= sum ? -(sum + d) : 0, true};
}

// A centre on one axis: the offset added, or pixel - 1 - offset when mirrored.
inline i32 centre_of(i32 pixel, i8 offset, bool mirrored)
{
    return mirrored ? pixel - 1 - offset : pixel + offset;
}

} // namespace gametest
