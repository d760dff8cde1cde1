// The envelope words unpacked into their nine fields and packed back, on the description's
// edge cases and against the tests' own codec.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kParams = 0x80140000, kWords = 0x80140040;

TEST(SoundEnvelopeWords, UnpackAndPack)
{
    GameMachine g;
    // Unpack of 0x80FF and 0xFFFF.
    ASSERT_EQ(g.call(kEnvelopeUnpack, {0x80FF, 0xFFFF, kParams}), End::Returned);
    EXPECT_EQ(g.bytes(kParams, 18), envelope_bytes({0, 0xF, 0xF, 0x7F, 0x1F, 0x8000, 0x8000, 0x20, 0x4000}));
    // Packing them back: bit 13 and the release-mode bit lost.
    ASSERT_EQ(g.call(kEnvelopePack, {kParams, kWords, kWords + 2}), End::Returned);
    EXPECT_EQ(g.half(kWords), 0x80FFu);
    EXPECT_EQ(g.half(kWords + 2), 0xDFDFu);
    struct Case {
        Envelope params;
        u16 low, high;
    } cases[] = {
        {{0x7F, 0xF, 0xF, 0, 0, 1, 0, 0, 0}, 0xFFFF, 0},
        {{200, 0, 0, 0, 0, 0, 0, 0, 0}, 72 << 8, 0},
        {{0, 0, 0, 0, 3, 0, 0, 1, 0}, 0, 3},
        {{0, 0, 0, 0x7F, 0, 0, 0x8000, 0, 1}, 0, 0xDFC0},
    };
    for (const Case& c : cases) {
        g.put_bytes(kParams, envelope_bytes(c.params));
        ASSERT_EQ(g.call(kEnvelopePack, {kParams, kWords, kWords + 2}), End::Returned);
        EXPECT_EQ(g.half(kWords), c.low);
        EXPECT_EQ(g.half(kWords + 2), c.high);
    }
    // Every low and high word the description's layout can hold, against the tests' unpack.
    for (u32 low : {0x0000u, 0x1234u, 0xFFFFu, 0x7F80u})
        for (u32 high : {0x0000u, 0xABCDu, 0x3FFFu}) {
            ASSERT_EQ(g.call(kEnvelopeUnpack, {low, high, kParams}), End::Returned);
            EXPECT_EQ(g.bytes(kParams, 18), envelope_bytes(unpack(static_cast<u16>(low), static_cast<u16>(high))));
        }
}

} // namespace
