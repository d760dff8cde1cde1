// The code-module loader with the direct load stood in: the module booked (its number and
// entry) before the load starts, the load of the module's file into the module area, the
// module that is already current loaded again.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_game/cd_request_rig.h"

namespace {

using namespace gametest;
using namespace game;

TEST(ModuleLoad, BooksTheModuleThenLoadsItsFileIntoTheModuleArea)
{
    GameMachine g;
    for (u32 i = 0; i < kModules; ++i) {
        g.put_word(kModuleFiles + 4 * i, 120 + i);
        g.put_word(kModuleEntries + 4 * i, 0x801D8004 + 0x1C * i);
    }
    std::vector<u32> booked;
    g.record_calls(kCdFileLoad, 0, 0, [&](CPUState*) {
        booked.push_back(byte_of(g, kModuleCurrent));
        booked.push_back(g.word(kModuleEntry));
    });
    for (u32 module : {3u, 3u, 14u, 0u}) {
        SCOPED_TRACE(module);
        g.forget_calls();
        booked.clear();
        ASSERT_EQ(g.call(kModuleLoad, {module}), End::Returned);
        ASSERT_EQ(g.calls_of(kCdFileLoad).size(), 1u);
        EXPECT_EQ(g.calls_of(kCdFileLoad)[0].a[0], 120 + module);
        EXPECT_EQ(g.calls_of(kCdFileLoad)[0].a[1], kModuleArea);
        EXPECT_EQ(booked, (std::vector<u32>{module, 0x801D8004 + 0x1C * module})) << "booked before the load";
    }
}

} // namespace
