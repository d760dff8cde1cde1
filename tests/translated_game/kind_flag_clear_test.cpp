// The per-kind flag clear: the byte of the record's kind goes to 0 and nothing else changes;
// v0 is the kind; six instructions, one of them a load.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/object_addresses.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/stage_opening_addresses.h"

namespace gametest {
namespace {

using namespace game;

TEST(KindFlagClear, ClearsTheByteOfTheRecordsKindAlone)
{
    struct Case {
        const char* what;
        u8 kind;
        u8 before;  // the flag byte of that kind before the call
        int calls;
    };
    const Case cases[] = {
        {"kind 0", 0, 1, 1}, {"kind 3", 3, 0x80, 1}, {"kind 2 already clear", 2, 0, 1}, {"kind 1 twice", 1, 7, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        const std::string flags = "\x11\x22\x33\x44\x55\x66";  // kinds -1 to 4
        g.put_bytes(kFourWayFlags - 1, flags);
        put_byte(g, kFourWayFlags + c.kind, c.before);
        std::string expected = g.bytes(kFourWayFlags - 1, 6);
        expected[1 + c.kind] = 0;
        g.put_bytes(kObjFixed96, std::string(kObjFixed96Bytes, '\x5A'));
        put_byte(g, kObjFixed96 + kObjKind, c.kind);
        const std::string record = g.bytes(kObjFixed96, kObjFixed96Bytes);
        for (int i = 0; i < c.calls; ++i)
            ASSERT_EQ(g.call(kKindFlagClear, {kObjFixed96}), End::Returned);
        EXPECT_EQ(g.bytes(kFourWayFlags - 1, 6), expected);
        EXPECT_EQ(g.bytes(kObjFixed96, kObjFixed96Bytes), record);
        EXPECT_EQ(g.r[2], c.kind);
    }
}

TEST(KindFlagClear, CostsItsSixInstructionsLessTheLoad)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kKindFlagClear, {kObjFixed96}), End::Returned);
    EXPECT_EQ(g.cycles(), 6u - 1u);
}

} // namespace
} // namespace gametest
