// The hand-off of game.toml's widescreen members: each member reaches the engine's list or
// switch it belongs to, and the two lists made only when they hold entries keep the
// engine's own otherwise.
#include <gtest/gtest.h>

#include "frontend/widescreen_handoff.h"
#include "runtime/config/config_loader.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/widescreen/ws_engine.h"

namespace {

using DUREzavorV4::GameConfig;

// Each site has an address of its own, so a list handed to the wrong place in the engine shows up
// as a wrong answer for a known address.
GameConfig every_list_filled()
{
    GameConfig g;
    g.cull_bias_sites = {0x80040010};
    g.cull_slti_sites = {0x80040020};
    g.cull_range_sites = {0x80040030};
    g.cull_slti_lower_sites = {0x80040040};
    g.cull_negsub_sites = {0x80040050};
    g.cull_vxrange_sites = {0x80040060};
    g.cull_depth_sites = {0x80040070};
    g.cull_plane_nx_sites = {0x80040080};
    g.cull_xclip_load_sites = {0x80040090};
    // These entries pair the address with an instruction word; the query must give both to match.
    g.signed_x_bound_sites = {{0x800400A0, 0x3C010140}};
    g.cull_keep_sites = {{0x800400B0, 0x0043082A, 1}};
    g.backdrop_x_sites = {0x800400C0};
    g.dome_call_sites = {0x800400D0, 0x800400E0};
    g.aspect_cone_sites.push_back({0x800400F0, 0x0082102A, 2000, 4, 5, 6, 7, true});
    g.cull_screen_w_imms = {0x200};
    g.cull_screen_h_imms = {0x100};
    return g;
}

TEST(WidescreenHandOff, EveryListReachesItsSitesInTheEngine)
{
    // The engine's lists are global and outlast this test, so a test that depends on their
    // contents has to do its own hand-off first.
    widescreen_hand_off(every_list_filled());

    struct Case {
        const char* list;
        int (*query)(u32);
        u32 pc;
    };
    // Only queries that take a bare address fit this table; sites that also need an instruction
    // word, and those read back through a state record, are checked one by one below.
    const Case cases[] = {
        {"bias", psx_ws_is_cull_bias_site, 0x80040010},
        {"slti", psx_ws_is_cull_slti_site, 0x80040020},
        {"range", psx_ws_is_cull_range_site, 0x80040030},
        {"slti lower", psx_ws_is_cull_slti_lower_site, 0x80040040},
        {"negsub", psx_ws_is_cull_negsub_site, 0x80040050},
        {"vxrange", psx_ws_is_cull_vxrange_site, 0x80040060},
        {"depth", psx_ws_is_cull_depth_site, 0x80040070},
        {"plane nx", psx_ws_is_cull_plane_nx_site, 0x80040080},
        {"xclip load", psx_ws_is_cull_xclip_load_site, 0x80040090},
        {"backdrop", psx_ws_is_backdrop_site, 0x800400C0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.query(c.pc)) << c.list;
        // The lists are not crossed: the bias site is in no other list.
        if (c.pc != 0x80040010) {
            // The bias row is skipped because its own query must answer true for this address.
            EXPECT_FALSE(c.query(0x80040010)) << c.list;
        }
    }
    EXPECT_TRUE(psx_ws_is_signed_x_bound_site(0x800400A0, 0x3C010140));
    EXPECT_FALSE(psx_ws_is_signed_x_bound_site(0x800400A0, 0x3C010141)) << "the expected word is checked";
    int keep = -1;
    EXPECT_TRUE(psx_ws_cull_keep_site(0x800400B0, 0x0043082A, 0, &keep));
    EXPECT_TRUE(psx_ws_is_cull_w_imm(0x200));
    EXPECT_FALSE(psx_ws_is_cull_w_imm(0x140)) << "a given list replaces the default immediates";

    WsAspectConeSiteDebug cone{};
    EXPECT_TRUE(gpu_ws_get_aspect_cone_site_debug(0x800400F0, &cone));

    GteWsState gte{};
    gte_precision_get_state(&gte);
    // An assertion that stops the test, since the next lines read entries 0 and 1.
    ASSERT_EQ(gte.dome_sites_n, 2u);
    // The mask drops the top three address bits, so 0x800400D0 compares as 0x000400D0 and the
    // check holds whichever of those bits the engine stores.
    EXPECT_EQ(gte.dome_sites[0] & 0x1FFFFFFF, 0x000400D0u);
    EXPECT_EQ(gte.dome_sites[1] & 0x1FFFFFFF, 0x000400E0u);
}

TEST(WidescreenHandOff, EmptyListsEmptyTheEngineButKeepItsImmediatesAndBackdrops)
{
    // Fills the engine first; otherwise the false answers below could come from lists that were
    // never set, and the immediates and backdrops would have nothing to keep.
    widescreen_hand_off(every_list_filled());
    GameConfig empty;
    // Both immediate lists must be empty for the engine to keep its own, so they are cleared
    // explicitly and the case does not depend on what a default GameConfig holds.
    empty.cull_screen_w_imms.clear();
    empty.cull_screen_h_imms.clear();
    widescreen_hand_off(empty);

    // These lists are handed over even when empty, which is how a second configuration removes the
    // sites of the first.
    EXPECT_FALSE(psx_ws_is_cull_bias_site(0x80040010));
    EXPECT_FALSE(psx_ws_is_cull_xclip_load_site(0x80040090));
    EXPECT_FALSE(psx_ws_is_signed_x_bound_site(0x800400A0, 0x3C010140));
    WsAspectConeSiteDebug cone{};
    EXPECT_FALSE(gpu_ws_get_aspect_cone_site_debug(0x800400F0, &cone));
    GteWsState gte{};
    gte_precision_get_state(&gte);
    EXPECT_EQ(gte.dome_sites_n, 0u);
    // Neither list is handed over when both are empty, nor the backdrop list: the engine
    // keeps what it had.
    EXPECT_TRUE(psx_ws_is_cull_w_imm(0x200));
    // Still true only because of the first hand-off: the empty backdrop list did not replace the
    // one holding this address.
    EXPECT_TRUE(psx_ws_is_backdrop_site(0x800400C0));
}

} // namespace
